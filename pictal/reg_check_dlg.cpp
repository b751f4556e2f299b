// The register check dialog: runs the recommended setting against the sensor and lists differences.
#include "pictal/reg_check_dlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"

// Holds the path of a register file and a bus id, and offers two actions on them. Construction
// builds the widgets, then starts the RBUS driver and reads the bus id. Check passes both to a
// RegisterCheck and copies its lines into the list, while Debug opens the same file in a text
// editor. Window messages are all answered with 0.
std::unique_ptr<CRegCheckDlg> CRegCheckDlg::CreateModeless2(const std::string& first, const std::string& second)
{
    return std::unique_ptr<CRegCheckDlg>(new CRegCheckDlg(first, second));
}

CRegCheckDlg::CRegCheckDlg(const std::string& first, const std::string& second)
    : QDialog(nullptr), platform::MessageWindow(this), path_(first), second_(second), list_(new QListWidget(this))
{
    // Made with no owner: a window of its own, which the host can be brought above.
    platform::makeWindowOfItsOwn(*this);
    setObjectName(QString::number(kTemplate));
    setWindowTitle("Register Check 0.0.1");
    list_->setObjectName("2082");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* check = new QPushButton("Check", this);
    check->setObjectName("2083");
    auto* debug = new QPushButton("Debug", this);
    debug->setObjectName("2084");
    connect(check, &QPushButton::clicked, this, &CRegCheckDlg::OnCheck);
    connect(debug, &QPushButton::clicked, this, &CRegCheckDlg::OnDebug);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(check);
    buttons->addWidget(debug);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(platform::DialogUnits::of(*this).size(352, 151));

    // The driver is started before the bus id is asked for. The id is read just once, so OnCheck
    // uses the same one for as long as the dialog lives.
    InitRBUSDriverMaster(MasterInitCode);
    busId_ = GetRBUSID();
}

platform::LParam CRegCheckDlg::handleMessage(unsigned, platform::WParam, platform::LParam)
{
    return 0;
}

void CRegCheckDlg::OnCheck()
{
    // Emptied first, so that a second press shows the new run alone.
    list_->clear();
    // The checker lives for one press, so no lines carry over from the run before.
    pictal::RegisterCheck check(busId_);
    check.checkFile(path_, 0, 0);
    for (const std::string& line : check.lines)
        list_->addItem(QString::fromStdString(line));
}

void CRegCheckDlg::OnDebug()
{
    platform::openInTextEditor(platform::toNativePath(path_));
}
