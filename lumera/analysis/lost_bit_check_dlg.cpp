// CLostBitCheckDlg: the lost-bit check window.
#include "lumera/analysis/lost_bit_check_dlg.h"

#include <cstdio>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lumera/capture_engine.h"

namespace lumera {

// Turns a mask of failed data lines into text and runs the check that delivers such a mask. The
// button registers the window with the engine and sets a request word in the viewer state; the
// answer comes back later as a kMsgLostBit message, whose wParam is the mask. Only the low eight
// bits count: 0x81 reports D7:1 and D0:1 with the rest 0.
std::string LostBitResultText(unsigned mask)
{
    mask &= 0xFF;
    if (mask == 0)
        return "Perfect!!... All Connections are OK";
    const auto d = [mask](int n) { return static_cast<int>((mask >> n) & 1); };
    // The longest text has 45 characters, so it fits.
    char text[96];
    std::snprintf(text, sizeof text, "Fail: D7:%d D6:%d D5:%d D4:%d D3:%d D2:%d D1:%d D0:%d", d(7), d(6), d(5),
        d(4), d(3), d(2), d(1), d(0));
    return text;
}

CLostBitCheckDlg::CLostBitCheckDlg(AllFormatViewerDlg& owner)
    : AnalysisDialog(owner, 143, "DLI(Lost Bit)Check")
{
}

void CLostBitCheckDlg::Create()
{
    auto* layout = new QVBoxLayout(this);
    auto* start = new QPushButton("DLI(Lost Bits) Check ", this);
    start->setObjectName("1079");
    connect(start, &QPushButton::clicked, this, [this] { StartCheck(); });
    resultLabel_ = new QLabel(this);
    resultLabel_->setObjectName("1175");
    layout->addWidget(start);
    layout->addWidget(resultLabel_);
    layout->addWidget(makeTopFocusBox());
    setFixedSize(510, 130);
    finishCreate();
}

void CLostBitCheckDlg::StartCheck()
{
    // The handle goes in before the request, so the answer has a window to go to.
    engine().setLostBitDialog(messageHandle());
    state().set(vs::kLostBitRequest, 1);
}

void CLostBitCheckDlg::OnLostBitResult(platform::WParam mask)
{
    result_ = LostBitResultText(static_cast<unsigned>(mask));
    resultLabel_->setText(QString::fromStdString(result_));
}

platform::LParam CLostBitCheckDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == kMsgLostBit) {
        OnLostBitResult(wParam);
        return 0;
    }
    return AnalysisDialog::handleMessage(msg, wParam, lParam);
}

void CLostBitCheckDlg::onClose()
{
    // Handle 0 withdraws the window from the engine; HideViewer leaves the registration in place.
    engine().setLostBitDialog(0);
}

} // namespace lumera
