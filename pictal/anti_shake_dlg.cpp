// The anti-shake dialog: hands a burst capture to the outside capture program, then shows the
// steadiest frame of the frame file in its preview window.
#include "pictal/anti_shake_dlg.h"

#include <cstdio>
#include <string_view>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "pictal/spin_scroll_bar.h"
#include "platform/core/file_replace.h"
#include "platform/core/settings.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"

namespace {

// Runs a burst capture by exchanging a registered window message with another program.
// OnSnapshot() writes the handover file and broadcasts the request; the answer reaches
// handleMessage(), which picks a record by the checked mode and passes it to ShowFrame().
// ShowFrame() keeps the JPEG in shown_ for saving and gives it to the preview window for decoding.
// capturing_ blocks a second request until the answer or a reset. While the dialog is visible, a
// 200 ms timer watches the snapshot key and triggers the same path as the button.
constexpr int kImageWidth = 2048;
constexpr int kImageHeight = 1536;
constexpr int kSnapshotKeyRegister = 15;
constexpr int kSnapshotKeyUp = 0x08;  // bit 3 set while the key is not pressed

}  // namespace

// The buffer has room for the largest accepted picture at 3 bytes a pixel, 2048 * 1536 * 3 =
// 9437184, plus 8 bytes. It is allocated once and reused by each decode.
CAntiShakeDisplayWnd::CAntiShakeDisplayWnd() : buffer_(std::size_t(kImageWidth) * kImageHeight * 3 + 8)
{
    setWindowTitle("PreView");
    setGeometry(5, 5, 91, 143);
}

bool CAntiShakeDisplayWnd::ShowJpeg(const std::vector<std::uint8_t>& jpeg)
{
    // The size is read and checked before decoding, so an oversized picture never reaches the
    // fixed buffer. On failure image_ keeps the previous picture.
    int w = 0, h = 0;
    if (jpeg.empty() || !imgproc::GetJpegImageSize(nullptr, jpeg.data(), w, h, int(jpeg.size())) || w <= 0 ||
        h <= 0 || w > kImageWidth || h > kImageHeight)
        return false;
    if (!imgproc::DecodeJpegBufferIjl(buffer_.data(), buffer_.size(), jpeg.data(), int(jpeg.size())))
        return false;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16. At
    // the full width of 2048 the row is 6144 bytes and needs no padding.
    const int stride = (w * 3 + 3) & ~3;
    // A QImage built on outside memory does not own it; copy() detaches the picture from buffer_,
    // which the next decode overwrites.
    image_ = QImage(buffer_.data(), w, h, stride, QImage::Format_BGR888).copy();
    update();
    return true;
}

void CAntiShakeDisplayWnd::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    // Stretches the picture to the window without keeping its proportions and leaves the bottom 20
    // pixels free; a window lower than that gets height 0, not a negative one.
    painter.drawImage(QRect(0, 0, width(), std::max(height() - 20, 0)), image_);
}

void CAntiShakeDisplayWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

std::unique_ptr<CAntiShakeDlg> CAntiShakeDlg::CreateModeless2(const std::string& first, const std::string& folder)
{
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<CAntiShakeDlg>(new CAntiShakeDlg(first, folder));
}

CAntiShakeDlg::CAntiShakeDlg(const std::string& first, const std::string& folder)
    : QDialog(nullptr),
      platform::MessageWindow(this),
      first_(first),
      frames_(folder),
      preview_(std::make_unique<CAntiShakeDisplayWnd>()),
      ztDisplay_(platform::registerWindowMessage("ZT Display"))
{
    // Made with no owner: a window of its own, which the host can be brought above.
    platform::makeWindowOfItsOwn(*this);
    setObjectName(QString::number(kTemplate));
    setWindowTitle("Antishake v0.1");
    // Gives a control its numeric id as object name and returns it with its own type, so creation
    // and naming fit in one expression.
    const auto named = [](auto* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    nonAntishake_ = named(new QRadioButton("Non Antishake", this), 2090);
    antishake_ = named(new QRadioButton("Antishake", this), 2091);
    antishake2_ = named(new QRadioButton("Antishake2", this), 2095);
    count_ = named(new QLineEdit("8", this), 2093);
    count_->setValidator(new QIntValidator(count_));
    auto* spin = new pictal::SpinScrollBar(2094, [this](int, int code) { OnVScroll(code); }, this);
    auto* snapshot = named(new QPushButton("Snapshot", this), 2089);
    auto* reset = named(new QPushButton("Reset", this), 2096);
    auto* saveAs = named(new QPushButton("Save as", this), 2101);
    auto* showFirst = named(new QPushButton("Non Antishake", this), 2099);
    auto* showSteadiest = named(new QPushButton(" AntiShake", this), 2100);
    debug_ = named(new QCheckBox("Debug", this), 2097);
    auto* topFocus = named(new QCheckBox("Top Focus", this), 2102);
    debugLines_[0] = named(new QLabel(this), 2092);
    debugLines_[1] = named(new QLabel(this), 2098);

    auto* grid = new QGridLayout(this);
    grid->addWidget(nonAntishake_, 0, 0);
    grid->addWidget(antishake_, 1, 0);
    grid->addWidget(antishake2_, 2, 0);
    grid->addWidget(count_, 0, 1);
    grid->addWidget(spin, 0, 2);
    grid->addWidget(snapshot, 1, 1, 1, 2);
    grid->addWidget(reset, 2, 1, 1, 2);
    grid->addWidget(showFirst, 3, 0);
    grid->addWidget(showSteadiest, 3, 1, 1, 2);
    grid->addWidget(saveAs, 4, 0);
    grid->addWidget(debug_, 4, 1);
    grid->addWidget(topFocus, 4, 2);
    grid->addWidget(debugLines_[0], 5, 0, 1, 3);
    grid->addWidget(debugLines_[1], 6, 0, 1, 3);

    connect(snapshot, &QPushButton::clicked, this, &CAntiShakeDlg::OnSnapshot);
    connect(reset, &QPushButton::clicked, this, &CAntiShakeDlg::OnReset);
    connect(showFirst, &QPushButton::clicked, this, [this] { ShowFrame(0); });
    connect(showSteadiest, &QPushButton::clicked, this, [this] { ShowFrame(frames_.chooseLargestTrailer()); });
    connect(saveAs, &QPushButton::clicked, this, &CAntiShakeDlg::OnSaveAs);
    connect(debug_, &QCheckBox::toggled, this, [this](bool on) {
        debugLines_[0]->setVisible(on);
        debugLines_[1]->setVisible(on);
        antishake2_->setVisible(on);
    });
    // The mode buttons react to clicked, which setChecked() does not emit, so checking the default
    // mode below loads no frame. Outside debug mode a click only selects what the next capture
    // shows.
    connect(antishake_, &QRadioButton::clicked, this, [this] {
        if (debug_->isChecked())
            ShowFrame(frames_.chooseLargestTrailer());
    });
    connect(nonAntishake_, &QRadioButton::clicked, this, [this] {
        if (debug_->isChecked())
            ShowFrame(0);
    });
    connect(antishake2_, &QRadioButton::clicked, this, [this] {
        if (debug_->isChecked())
            ShowFrame(frames_.chooseLargestJpeg());
    });
    // "Top Focus" keeps the dialog above other windows while it is checked.
    connect(topFocus, &QCheckBox::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        // Qt hides a window when its flags change, so it has to be shown again.
        show();
    });

    InitRBUSDriverMaster(MasterInitCode);
    busId_ = GetRBUSID();
    antishake_->setChecked(true);
    // The debug controls start hidden; OnVScroll() reveals the check box, and checking that
    // reveals the rest.
    debug_->hide();
    debugLines_[0]->hide();
    debugLines_[1]->hide();
    antishake2_->hide();
    debugCode_ = platform::AppProfile("pictal").getInt("AntiShake", "DebugCode", kDefaultDebugCode);
}

CAntiShakeDlg::~CAntiShakeDlg() = default;

void CAntiShakeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the dialog during a capture does not start the key poll; the answer in
    // handleMessage() does so later.
    if (!capturing_)
        setWindowTimer(kPollTimer, 200);
}

void CAntiShakeDlg::hideEvent(QHideEvent* event)
{
    // A hidden dialog polls nothing.
    killWindowTimer(kPollTimer);
    QDialog::hideEvent(event);
}

// Text that is no number, including an empty field, counts as 0.
int CAntiShakeDlg::frameCount()
{
    bool ok = false;
    const int n = count_->text().toInt(&ok);
    return ok ? n : 0;
}

platform::LParam CAntiShakeDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == platform::WM_TIMER && wParam == kPollTimer) {
        // The key bit is low while pressed: a register value of 0xF7 masks to 0 and triggers, 0xFF
        // masks to 8 and does not. The timer is stopped first so that a held key does not trigger
        // again on the next tick.
        if ((ReadDriver(kSnapshotKeyRegister) & kSnapshotKeyUp) == 0) {
            killWindowTimer(kPollTimer);
            OnSnapshot();
        }
        return 0;
    }
    // Only the pair 19 and 64 reports a finished capture. The dialog's own broadcasts use the same
    // message with 8 as first value and are dropped here.
    if (msg != ztDisplay_ || wParam != 19 || lParam != 64)
        return 0;
    // The mode is read when the answer arrives, so changing the selection during a capture changes
    // which frame is shown. Non Antishake takes record 0.
    const int index = antishake_->isChecked()    ? frames_.chooseLargestTrailer()
                      : antishake2_->isChecked() ? frames_.chooseLargestJpeg()
                                                 : 0;
    ShowFrame(index);
    // Cleared whether or not ShowFrame() found a record, so an unreadable result does not block
    // the next snapshot.
    capturing_ = false;
    if (isVisible())
        setWindowTimer(kPollTimer, 200);
    return 0;
}

void CAntiShakeDlg::OnSnapshot()
{
    if (capturing_) {
        platform::messageBox("on capturing processing.. pls try later");
        return;
    }
    // The handover file has to exist before the request is broadcast. If writing it fails,
    // capturing_ stays false and nothing is sent.
    if (const int error = frames_.writeHandover(); error != 0) {
        platform::messageBox(platform::withFileErrorText("Can not create '" + frames_.handoverFilePath() + "' file", error));
        return;
    }
    // Set before the broadcast, so an answer cannot arrive first and have its reset of the flag
    // overwritten.
    capturing_ = true;
    int count = 1;
    if (antishake_->isChecked() || antishake2_->isChecked()) {
        count = pictal::AntiShakeFrames::clampFrameCount(frameCount());
        // The clamped value goes back into the field, so the user sees the count actually
        // requested. The non-antishake mode leaves the field alone and asks for 1 frame.
        count_->setText(QString::number(count));
    }
    platform::broadcastMessage(ztDisplay_, 8, count);
}

void CAntiShakeDlg::OnReset()
{
    platform::broadcastMessage(ztDisplay_, 8, 153);
    killWindowTimer(kPollTimer);
    // Restarts the key poll only for a visible dialog, and clears the capture flag without waiting
    // for an answer.
    if (isVisible())
        setWindowTimer(kPollTimer, 200);
    capturing_ = false;
}

void CAntiShakeDlg::OnVScroll(int code)
{
    int n = frameCount();
    if (code == pictal::SpinScrollBar::kLineUp) {
        // Compared before the step, so the field must hold the code itself: with the default, 4719
        // and one press up shows the Debug box. The minimum below then limits the number as usual.
        if (n == debugCode_)
            debug_->show();
        n = std::min(n + 1, pictal::AntiShakeFrames::kMaxFrameCount);
    } else if (code == pictal::SpinScrollBar::kLineDown) {
        n = std::max(n - 1, 0);
    }
    count_->setText(QString::number(n));
    if (!debug_->isChecked())
        return;
    // In debug mode the number doubles as a record index, so stepping browses the frame file. If
    // the record cannot be loaded, the second line keeps its old text.
    const int length = ShowFrame(n);
    if (const auto record = frames_.loadRecord(n)) {
        const auto values = pictal::TrailerValues(record->jpeg);
        char text[96];
        std::snprintf(text, sizeof text, "%d  %x  %x %x  %x", n, unsigned(length), values[0], values[0], values[1]);
        debugLines_[1]->setText(text);
    }
}

int CAntiShakeDlg::ShowFrame(int index)
{
    const auto record = frames_.loadRecord(index);
    // A missing record leaves shown_, the preview and the debug line as they were.
    if (!record)
        return -1;
    const auto& h = record->header;
    char text[128];
    std::snprintf(text, sizeof text, "%d | %x %x %x %x %x %x", index, h[0], h[1], h[2], h[3], h[4], h[5]);
    debugLines_[0]->setText(text);
    shown_ = record->jpeg;
    preview_->ShowJpeg(shown_);
    preview_->show();
    // The length says that a record was loaded, not that it could be decoded: the result of
    // ShowJpeg() is not passed on.
    return int(shown_.size());
}

void CAntiShakeDlg::OnSaveAs()
{
    if (shown_.empty()) {
        platform::messageBox("No frame is shown: there is nothing to save.");
        return;
    }
    // The frame shown at the press is saved, whatever arrives while the file dialog is up.
    const std::vector<std::uint8_t> frame = shown_;
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = this;
    const QString path = platform::chooseFile(request);
    // An empty path means the file dialog was cancelled, which ends the save without a message.
    if (path.isEmpty())
        return;
    const std::string target = path.toStdString();
    // The view only points into frame, which therefore has to live until replaceFile() returns.
    const std::string_view bytes(reinterpret_cast<const char*>(frame.data()), frame.size());
    if (const int error = platform::replaceFile(target, bytes); error != 0)
        platform::messageBox(platform::saveFailedText(target, error));
}
