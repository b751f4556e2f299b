// HeaderWizardDlg: controls and results.
#include "lumera/capture/header_wizard_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace lumera {

namespace {

// Asks for a frame size and a format and hands them back as one HeaderChoice. The choice starts
// with a preset size and follows the list as the user picks from it; OK then puts in the typed
// size, if that radio is checked, and the format. The send-only button accepts at once with its
// own code. Controls carry their numeric ids as object names, and onOk() finds the radios by them,
// so the ids used in both places must agree.
struct Size {
    int width, height;
};
constexpr Size kWizardSizePresets[] = { { 2048, 1536 }, { 1600, 1200 }, { 1280, 1024 }, { 1280, 960 },
    { 1024, 768 }, { 800, 600 }, { 640, 480 }, { 320, 240 }, { 160, 120 }, { 80, 60 }, { 352, 288 }, { 176, 144 },
    { 88, 72 } };
// Index 7 is 320 x 240; an entry inserted before it shifts the initial size.
constexpr int kInitialPreset = 7;
// The format radios in the order of their codes 0 to 6.
constexpr int kFormatRadios[] = { 1143, 1144, 1084, 1146, 1147, 1149, 1150 };
// Parallel to kFormatRadios: the index is the format code, and the loops over both tables run to a
// fixed 7.
constexpr const char* kFormatTexts[] = { "YUV", "RGB raw", "RGB565", "RGB422", "RGB555", "RGB444", "Jpeg" };

} // namespace

HeaderWizardDlg::HeaderWizardDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("135");
    setWindowTitle("All format Viewer Header Creat Wizard");
    const auto place = [](QWidget* w, int id, int x, int y, int width) {
        w->setObjectName(QString::number(id));
        w->setGeometry(x, y, width, 22);
    };
    // All radios share the dialog as parent, where Qt would make them exclude one another; the two
    // groups keep size kind and format independent.
    auto* sizeKind = new QButtonGroup(this);
    auto* standard = new QRadioButton("Standard Size", this);
    place(standard, 1141, 10, 10, 120);
    auto* specific = new QRadioButton("Specific Size", this);
    place(specific, 1142, 10, 40, 120);
    sizeKind->addButton(standard);
    sizeKind->addButton(specific);
    sizes_ = new QComboBox(this);
    place(sizes_, 1148, 140, 10, 130);
    for (const Size& s : kWizardSizePresets)
        sizes_->addItem(QString::asprintf("%d x %d", s.width, s.height));
    sizes_->setCurrentIndex(kInitialPreset);
    // Setting the index from code does not emit activated, so the initial size is put into the
    // choice by hand.
    choice_.width = kWizardSizePresets[kInitialPreset].width;
    choice_.height = kWizardSizePresets[kInitialPreset].height;
    connect(sizes_, &QComboBox::activated, this, [this] { onSizeChosen(); });
    width_ = new QLineEdit("640", this);
    place(width_, 1073, 140, 40, 60);
    height_ = new QLineEdit("480", this);
    place(height_, 1074, 210, 40, 60);
    for (QLineEdit* e : { width_, height_ })
        e->setValidator(new QIntValidator(1, 65535, e));
    auto* formats = new QButtonGroup(this);
    for (int i = 0; i < 7; ++i) {
        auto* r = new QRadioButton(kFormatTexts[i], this);
        // Four radios to a row: number 5 lands in column 1 of the second row, at x 80, y 101.
        place(r, kFormatRadios[i], 10 + (i % 4) * 70, 75 + (i / 4) * 26, 68);
        formats->addButton(r);
    }
    auto* ok = new QPushButton("OK", this);
    place(ok, 1, 10, 140, 80);
    auto* cancel = new QPushButton("Cancel", this);
    place(cancel, 2, 100, 140, 80);
    auto* sendOnly = new QPushButton("Register Send only", this);
    place(sendOnly, 1079, 190, 140, 130);
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sendOnly, &QPushButton::clicked, this, [this] { onSendOnly(); });
}

void HeaderWizardDlg::onSizeChosen()
{
    const int i = sizes_->currentIndex();
    if (i >= 0 && i < static_cast<int>(std::size(kWizardSizePresets))) {
        choice_.width = kWizardSizePresets[i].width;
        choice_.height = kWizardSizePresets[i].height;
    }
}

void HeaderWizardDlg::onOk()
{
    // With this radio unchecked, the choice keeps the preset size, even if the edits were changed.
    if (auto* specific = findChild<QRadioButton*>("1142"); specific && specific->isChecked()) {
        choice_.width = width_->text().toInt();
        choice_.height = height_->text().toInt();
    }
    // No format radio is checked at the start, so OK without picking one means format 0.
    choice_.format = 0;
    for (int i = 0; i < 7; ++i)
        if (auto* r = findChild<QRadioButton*>(QString::number(kFormatRadios[i])); r && r->isChecked()) {
            choice_.format = i;
            break;
        }
    accept();
}

void HeaderWizardDlg::onSendOnly()
{
    // The size stays in the choice, but the header text leaves it out for this code.
    choice_.format = kHeaderSendOnly;
    accept();
}

std::optional<HeaderChoice> HeaderWizardDlg::ask(QWidget* parent)
{
    HeaderWizardDlg wizard(parent);
    if (wizard.exec() != QDialog::Accepted)
        return std::nullopt;
    // The result is a copy, so it outlives the wizard on the stack.
    return wizard.choice();
}

} // namespace lumera
