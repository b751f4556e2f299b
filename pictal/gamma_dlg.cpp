// The gamma dialog: fifteen tone-curve points and the slope on the sensor, edited one at a time or
// spread, generated from an exponent, shifted, scaled, or taken from the example table.
#include "pictal/gamma_dlg.h"

#include <cstdio>

#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "lumera/shared/num_edit.h"
#include "pictal/dialog_support.h"
#include "pictal/gamma_curve.h"
#include "pictal/model/c_numbers.h"
#include "pictal/model/saturate.h"
#include "pictal/spin_scroll_bar.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

using pictal::GammaModel;

using pictal::named;

namespace {

// Ties the gamma window's edits, graph and strip to the registers reached through GammaModel. A
// user action takes typed text into model_ where it is needed, lets the model compute or transfer,
// and ends in showValues and redraw, which carry model_->y back to the screen. The model's y holds
// the numbers shown in the edits times 64. The constructor lays out the widgets and then runs
// OnInitDialog, which creates model_, so no handler that uses it may run earlier. Two saved copies
// of y serve the backup buttons and the offset and slope steps.
constexpr int kPointEdits[GammaModel::kPoints] = {2037, 2038, 2039, 2040, 2041, 2042, 2043, 2044,
                                                  2045, 2046, 2047, 2048, 2049, 2050, 2051, 2052};
// Entry k belongs to the same point as entry k of kPointEdits, so both tables must keep the
// model's point order. The ids run on by one except for the last, 2053.
constexpr int kRegisterLabels[GammaModel::kPoints] = {2054, 2055, 2056, 2057, 2058, 2059, 2060, 2061,
                                                      2062, 2063, 2064, 2065, 2066, 2067, 2068, 2053};

// A register above 0xFFFF is split into two halves of 16 bits: 0x30121234 gives "3012:1234", while
// 0x3a gives "0x3a". The halves are not padded, so 0x30120005 gives "3012:5".
QString registerText(std::uint32_t r)
{
    char text[32];
    if (r > 0xFFFF)
        std::snprintf(text, sizeof text, "%x:%x", r >> 16, r & 0xFFFF);
    else
        std::snprintf(text, sizeof text, "0x%x", r);
    return text;
}

}  // namespace

// The caller owns the dialog: it has no Qt parent that would delete it.
std::unique_ptr<CGammaDlg> CGammaDlg::CreateModeless(const std::string& cfgPath)
{
    return std::unique_ptr<CGammaDlg>(new CGammaDlg(cfgPath, ""));
}

// The folder given here is where loadExampleTable writes and reads the example table.
std::unique_ptr<CGammaDlg> CGammaDlg::CreateModeless2(const std::string& cfgPath, const std::string& folder)
{
    return std::unique_ptr<CGammaDlg>(new CGammaDlg(cfgPath, folder));
}

CGammaDlg::CGammaDlg(const std::string& cfgPath, const std::string& folder)
    : QDialog(nullptr), platform::MessageWindow(this), cfgPath_(cfgPath), folder_(folder)
{
    // Made with no owner: a window of its own, which the host can be brought above.
    platform::makeWindowOfItsOwn(*this);
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Gamma 1.2.2");
    // Its controls lie on a client area that scrolls where the screen has less room than they take.
    auto* client = new platform::ScrollingClient(*this);
    QWidget* content = client->content();
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(client->windowMargins());
    // The spin bars share this one callback, and OnVScroll tells them apart by id, so an id
    // changed here must change there too.
    const auto step = [this](int id, int code) { OnVScroll(id, code); };

    setName_ = named(new QLineEdit(content), 2078);
    setName_->setReadOnly(true);
    grid->addWidget(setName_, 0, 0, 1, 3);
    grid->addWidget(new pictal::SpinScrollBar(2079, step, content), 0, 3);
    gammaOn_ = named(new QCheckBox("Gamma ON", content), 2085);
    grid->addWidget(gammaOn_, 0, 4);
    eachControl_ = named(new QCheckBox("each ctl", content), 2069);
    grid->addWidget(eachControl_, 0, 5);

    for (int k = 0; k < GammaModel::kPoints; ++k) {
        // Eight points go in a block three columns wide, below the set name's row: k = 10 lands in
        // row 3 with its caption in column 3, its edit in 4 and its register label in 5.
        const int row = 1 + k % 8, column = (k / 8) * 3;
        const QString caption = k == GammaModel::kSlope ? QString("Slope") : QString("Gam%1").arg(k + 1);
        points_[std::size_t(k)] = named(new lumera::CNumEdit(content), kPointEdits[k]);
        labels_[std::size_t(k)] = named(new QLabel(content), kRegisterLabels[k]);
        grid->addWidget(new QLabel(caption, content), row, column);
        grid->addWidget(points_[std::size_t(k)], row, column + 1);
        grid->addWidget(labels_[std::size_t(k)], row, column + 2);
    }

    curve_ = new CGammaCurve(2005, 270, 270, content);
    strip_ = new CGammaCurve(2007, 270, 30, content);
    grid->addWidget(curve_, 1, 6, 8, 4);
    grid->addWidget(strip_, 9, 6, 1, 4);

    expControl_ = named(new QCheckBox("Exp Ctrl", content), 2086);
    exponent_ = named(new QLineEdit("0.45", content), 2103);
    exponentSpin_ = new pictal::SpinScrollBar(2104, step, content);
    offset_ = named(new QLineEdit("0", content), 2105);
    slope_ = named(new QLineEdit("1.00", content), 2107);
    reference_ = named(new QComboBox(content), 2088);
    examples_ = named(new QComboBox(content), 2087);
    grid->addWidget(expControl_, 9, 0);
    grid->addWidget(exponent_, 9, 1);
    grid->addWidget(exponentSpin_, 9, 2);
    grid->addWidget(new QLabel("Gamma Offset", content), 10, 0);
    grid->addWidget(offset_, 10, 1);
    grid->addWidget(new pictal::SpinScrollBar(2106, step, content), 10, 2);
    grid->addWidget(new QLabel("Gamma Slope", content), 11, 0);
    grid->addWidget(slope_, 11, 1);
    grid->addWidget(new pictal::SpinScrollBar(2108, step, content), 11, 2);
    grid->addWidget(reference_, 11, 3);
    grid->addWidget(new QLabel("Ex Table", content), 10, 3);
    grid->addWidget(examples_, 10, 4, 1, 2);

    // A null action marks a button whose handler needs a lambda; it is connected further down by
    // its id.
    struct Button {
        const char* caption;
        int id;
        void (CGammaDlg::*action)();
    };
    const Button buttons[] = {
        {"Reset", 2096, nullptr},         {"RBUS Write", 2071, &CGammaDlg::RBusWrite},
        {"RBUS Read", 2070, &CGammaDlg::RBusRead}, {"Save to File", 2072, nullptr},
        {"Load from File", 2073, nullptr}, {"Value Back up", 2109, nullptr},
        {"Send Back up", 2111, nullptr},  {"Graph Save", 2074, nullptr},
        {"Config Debug", 2076, nullptr},
    };
    int column = 0;
    for (const Button& b : buttons) {
        auto* button = named(new QPushButton(b.caption, content), b.id);
        // Five buttons to a row: the ninth, with column at 8, goes to row 13, column 9.
        grid->addWidget(button, 12 + column / 5, 6 + column % 5);
        ++column;
        if (b.action)
            connect(button, &QPushButton::clicked, this, b.action);
    }
    // Finds a button by its object name, the id as decimal text. An id missing from the table
    // above would give a null pointer to connect.
    const auto button = [this](int id) { return findChild<QPushButton*>(QString::number(id)); };
    // firstBackup_ is filled once, in OnInitDialog, so Reset sends the values read as the dialog
    // opened, whatever was backed up since.
    connect(button(2096), &QPushButton::clicked, this, [this] { model_->writeAllPoints(firstBackup_); });
    // This copy is also what the offset and slope spin bars work from, so a backup moves their
    // starting point to the present curve.
    connect(button(2109), &QPushButton::clicked, this, [this] { secondBackup_ = model_->y; });
    connect(button(2111), &QPushButton::clicked, this, [this] { model_->writeAllPoints(secondBackup_); });
    connect(button(2072), &QPushButton::clicked, this, [this] {
        const std::string path = pictal::ChooseFile(this, platform::FileDialogMode::Save,
                                                    "ALL Files(*.*) | *.*; |txt Files(*.txt) | *.txt; ||");
        if (!path.empty())
            SaveToFile(path);
    });
    connect(button(2073), &QPushButton::clicked, this, [this] {
        const std::string path = pictal::ChooseFile(this, platform::FileDialogMode::Open,
                                                    "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||");
        if (!path.empty())
            LoadFromFile(path);
    });
    connect(button(2074), &QPushButton::clicked, this, [this] {
        const std::string path = pictal::ChooseFile(this, platform::FileDialogMode::Save);
        if (path.empty())
            return;
        if (const int error = curve_->SaveGraph(path))
            platform::messageBox(platform::saveFailedText(path, error));
    });
    connect(button(2076), &QPushButton::clicked, this,
            [this] { platform::openInTextEditor(platform::toNativePath(cfgPath_)); });
    // The clicked signal comes from the user and not from setChecked, so showing the configured
    // state in OnInitDialog writes nothing through this handler.
    connect(gammaOn_, &QCheckBox::clicked, this, [this](bool on) { model_->writeGammaOn(on); });
    // Switching on computes the curve at once from the typed parameters. Switching off just greys
    // the exponent controls and leaves the points as they are.
    connect(expControl_, &QCheckBox::clicked, this, [this](bool on) {
        exponent_->setEnabled(on);
        exponentSpin_->setEnabled(on);
        if (!on)
            return;
        takeParameters();
        model_->computePowerCurve();
        showValues();
        redraw();
    });
    // Fifteen entries are offered, so the index is held to 0..14 before it picks the edit that
    // gets the focus.
    connect(reference_, &QComboBox::activated, this, [this](int index) {
        model_->selected = index;
        points_[std::size_t(std::clamp(index, 0, 14))]->setFocus();
        redraw();
    });
    connect(examples_, &QComboBox::activated, this, &CGammaDlg::ApplyExampleRow);
    OnInitDialog();
    // Its texts are in: sized as a dialog laid out on itself opens; on a smaller screen the docked list
    // shrinks it and its controls scroll.
    resize(client->openingSize());
}

CGammaDlg::~CGammaDlg() = default;

// The order counts: the driver is initialised before its id goes to the model, the configuration
// is read before the register names are shown, and the points are read before they are shown and
// backed up.
void CGammaDlg::OnInitDialog()
{
    InitRBUSDriverMaster(MasterInitCode);
    model_ = std::make_unique<GammaModel>(GetRBUSID(), cfgPath_);
    model_->readConfig();
    // Without a configured gamma switch the box is disabled and stays clear, whatever gammaOnState
    // holds.
    gammaOn_->setEnabled(model_->gammaOnConfigured);
    gammaOn_->setChecked(model_->gammaOnConfigured && model_->gammaOnState);
    for (int k = 0; k < GammaModel::kPoints; ++k) {
        lumera::CNumEdit* edit = points_[std::size_t(k)];
        // The index k identifies the edit when it reports a change: handleMessage takes the
        // point's index from wParam.
        edit->InitWithIndex(std::intptr_t(messageHandle()), 0, 65535, 0, k);
        edit->SetChangeCallback(pictal::SendEditChange<kPointChanged>);
    }
    // Without a configuration the preset registers stay: the set is shown, not selected again.
    showRegisterSet();
    model_->readAllPoints();
    showValues();
    // Both widgets keep pointers into the model, so model_ must not be replaced after this without
    // attaching them again.
    curve_->Attach(messageHandle(), &model_->y, &model_->selected, &model_->inputLevels, 0);
    strip_->Attach(messageHandle(), &model_->y, &model_->selected, &model_->inputLevels, 1);
    exponent_->setEnabled(false);
    exponentSpin_->setEnabled(false);
    for (int k = 1; k <= 15; ++k)
        reference_->addItem(QString("G%1").arg(k));
    // Index 7 is the entry "G8"; the model and the combo box are set together so that graph and
    // list agree from the start.
    model_->selected = 7;
    reference_->setCurrentIndex(7);
    loadExampleTable();
    // Taken after readAllPoints, so that Reset, Send Back up and the first offset or slope step
    // have the sensor's values to work from even if nothing was backed up by hand.
    firstBackup_ = secondBackup_ = model_->y;
    redraw();
    fileList_.open(this, "ZT4120GAMFileList");
}

// Changes the registers and their labels but reads nothing from the sensor; the caller follows
// with RBusRead to get the new set's values.
void CGammaDlg::SelectRegisterSet(int set)
{
    model_->selectRegisterSet(set);
    showRegisterSet();
}

// currentSet indexes sets without a check here, so it must be a valid index before the call.
void CGammaDlg::showRegisterSet()
{
    setName_->setText(QString::fromStdString(model_->sets[std::size_t(model_->currentSet)].name));
    for (int k = 0; k < GammaModel::kPoints; ++k)
        labels_[std::size_t(k)]->setText(registerText(model_->reg[std::size_t(k)]));
    showValues();
}

// The table is written before its names are read. If no names come back, a placeholder entry is
// shown and the box disabled, and ApplyExampleRow relies on that disabled state to refuse the
// placeholder.
void CGammaDlg::loadExampleTable()
{
    GammaModel::writeExampleTable(folder_);
    examples_->clear();
    const auto names = model_->exampleNames(folder_);
    if (!names) {
        examples_->addItem("No Example Table");
        examples_->setCurrentIndex(0);
        examples_->setEnabled(false);
        return;
    }
    for (const std::string& name : *names)
        examples_->addItem(QString::fromStdString(name));
    examples_->setCurrentIndex(0);
}

// Drops the six fraction bits of y: 6400 shows as 100, and so does 6420.
void CGammaDlg::showValues()
{
    for (int k = 0; k < GammaModel::kPoints; ++k)
        points_[std::size_t(k)]->SetValue(int(model_->y[std::size_t(k)] >> 6));
}

// The reverse of showValues, with the range held to 16 bits first: 100 becomes 6400, -5 becomes 0
// and 70000 becomes 65535 x 64 = 4194240, which fits the 32-bit element. Fraction bits are lost on
// the way, so a y of 6420 shown as 100 comes back as 6400.
void CGammaDlg::takePoints()
{
    for (int k = 0; k < GammaModel::kPoints; ++k)
        model_->y[std::size_t(k)] = std::uint32_t(std::clamp(points_[std::size_t(k)]->GetValue(), 0, 0xFFFF)) << 6;
}

// The model's present values go along with the texts to TypedNumber. It must run before a
// computation that uses the parameters, or a number just typed would be missed.
void CGammaDlg::takeParameters()
{
    model_->exponent = pictal::TypedNumber(exponent_, model_->exponent);
    model_->offset = pictal::TruncToInt(pictal::TypedNumber(offset_, model_->offset));
    model_->slopeScale = pictal::TypedNumber(slope_, model_->slopeScale);
}

// The first register decides the mode for graph and strip alike, by the same limit registerText
// uses for its two-part form.
void CGammaDlg::redraw()
{
    const bool sixteenBit = model_->reg[0] > 0xFFFF;
    curve_->Redraw(sixteenBit);
    strip_->Redraw(sixteenBit);
}

// Receives the edits' change reports and the graph's picks; other messages are ignored with 0. An
// edited point goes through pointEdited, which is told whether "each ctl" is on and may therefore
// change further points, so the whole set is shown again.
platform::LParam CGammaDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == kPointChanged) {
        const int index = int(wParam);
        model_->pointEdited(index, int(lParam), eachControl_->isChecked());
        showValues();
        redraw();
    } else if (msg == CGammaCurve::kPointPicked) {
        // The picked index is read from model_->selected, whose address the graph was given. A
        // value outside 0..14 moves no focus, and the list is held to its nearest entry.
        if (model_->selected >= 0 && model_->selected < 15)
            points_[std::size_t(model_->selected)]->setFocus();
        reference_->setCurrentIndex(std::clamp(model_->selected, 0, 14));
        showValues();
    }
    return 0;
}

// Replaces the model's points with the sensor's, so numbers typed but not yet written are lost
// from the edits.
void CGammaDlg::RBusRead()
{
    model_->readAllPoints();
    showValues();
    redraw();
}

// Takes the edits first, so the sensor gets the numbers on screen even if a change was not yet
// reported. The redraw follows because y may have changed.
void CGammaDlg::RBusWrite()
{
    takePoints();
    model_->writeAllPoints(model_->y);
    redraw();
}

// Typed parameters are taken before the code is looked at, so a step starts from the text on
// screen: 0.45 and a line up give 0.46. Codes other than line up and line down change nothing
// further.
void CGammaDlg::OnVScroll(int scrollBarId, int code)
{
    takeParameters();
    const bool up = code == pictal::SpinScrollBar::kLineUp, down = code == pictal::SpinScrollBar::kLineDown;
    if (!up && !down)
        return;
    switch (scrollBarId) {
    // Stepping the set ends in RBusRead, which shows and draws by itself, hence the return in
    // place of the break.
    case 2079:
        model_->stepRegisterSet(up);
        SelectRegisterSet(model_->currentSet);
        RBusRead();
        return;
    case 2104:
        model_->exponent += up ? 0.01 : -0.01;
        // The next step reads this text back, so rounding to two places also keeps the inexact
        // binary 0.01 from adding up over many steps.
        exponent_->setText(QString::fromStdString(pictal::FixedText(model_->exponent, 2)));
        model_->computePowerCurve();
        break;
    case 2106:
        model_->offset += up ? 1 : -1;
        offset_->setText(QString::number(model_->offset));
        // The model is handed the backup and the total offset, not the present y, so repeated
        // steps do not pile up: three steps up from 0 apply 3 to the backup.
        model_->applyOffset(secondBackup_);
        break;
    case 2108:
        // The floor keeps the factor positive: a step down from 0.01 stays at 0.01. Like the
        // offset, the slope is applied to the backup.
        model_->slopeScale = std::max(model_->slopeScale + (up ? 0.01 : -0.01), 0.01);
        slope_->setText(QString::fromStdString(pictal::FixedText(model_->slopeScale, 2)));
        model_->applySlope(secondBackup_);
        break;
    default:
        return;
    }
    showValues();
    redraw();
}

// The three outcomes differ: -2 leaves at once, a positive result opens the file in the text
// editor and lists it, and any other result lists it without opening.
void CGammaDlg::SaveToFile(const std::string& path)
{
    // Messages on: a result file that cannot be saved is told, with the reason, and not listed.
    const int result = RWRegFileVer8(cfgPath_, path, 1, 3);
    if (result == -2)
        return;
    if (result > 0)
        platform::openInTextEditor(platform::toNativePath(path));
    fileList_.addFile(path);
}

void CGammaDlg::LoadFromFile(const std::string& path)
{
    model_->loadFromFile(path);
    showValues();
    redraw();
}

// A negative index or the disabled placeholder is refused before the model is asked. If the model
// reports false, the display is left alone.
void CGammaDlg::ApplyExampleRow(int index)
{
    if (index < 0 || !examples_->isEnabled())
        return;
    if (model_->applyExampleRow(folder_, index)) {
        showValues();
        redraw();
    }
}

// Ignoring the event and hiding keeps the dialog object, with its model and backups, until its
// owner destroys it; only the file list is closed here.
void CGammaDlg::closeEvent(QCloseEvent* event)
{
    fileList_.close();
    event->ignore();
    hide();
}
