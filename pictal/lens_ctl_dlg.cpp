// The lens correction dialog: centre, gains and offset stepped and written at once, mode bits, presets.
#include "pictal/lens_ctl_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "pictal/spin_scroll_bar.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"

using pictal::LensControl;
using pictal::LensMode;

namespace {

// Connects the lens correction controls to LensControl and shows its values as hexadecimal text.
// One table describes a row per role, and the constructor, the edit transfers and the spin handler
// all walk it. Before a step, store, preset load or write, takeEdits moves the typed numbers into
// the model; afterwards the edits are filled again from the model's values. OnInitDialog needs the
// finished widgets and creates the model, so it closes the constructor. Presets are kept in the
// model while the dialog is in use and saved when it is closed.
struct RoleControls {
    int role;
    int edit;
    int spin;
    int value;  // the static showing the register
    const char* label;
};

// The order here is the order of the rows on screen. The role is also the index into edits_ and
// spins_, so it must stay below their size of 7.
constexpr RoleControls kRoles[] = {
    {pictal::LensXCentre, 1235, 2023, 2033, "x_center"},   {pictal::LensYCentre, 1236, 2024, 2034, "y_center"},
    {pictal::LensOffset, 1238, 2025, 2035, "Offset"},      {pictal::LensGlobalGain, 1237, 2026, 2036, "Global Gain"},
    {pictal::LensBGain, 1239, 2027, 1348, "B Gain"},        {pictal::LensRGain, 1240, 2028, 1349, "R Gain"},
};

// The cast shows a negative value as its unsigned bit pattern. There is no prefix: 255 gives "ff",
// the form takeEdits parses back.
QString hex(int v)
{
    return QString::number(unsigned(v), 16);
}

}  // namespace

// The caller gets sole ownership; the dialog has no Qt parent.
std::unique_ptr<CLensCtlDlg> CLensCtlDlg::CreateModeless2(const std::string& cfgPath, const std::string& folder)
{
    return std::unique_ptr<CLensCtlDlg>(new CLensCtlDlg(cfgPath, folder));
}

CLensCtlDlg::CLensCtlDlg(const std::string& cfgPath, const std::string& folder)
    : QDialog(nullptr), platform::MessageWindow(this), cfgPath_(cfgPath), folder_(folder)
{
    // Made with no owner: a window of its own, which the host can be brought above.
    platform::makeWindowOfItsOwn(*this);
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Lens Correction 1.0");
    auto* grid = new QGridLayout(this);
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    const auto step = [this](int id, int code) { OnVScroll(id, code); };
    int row = 0;
    for (const RoleControls& r : kRoles) {
        auto* label = new QLabel(r.label, this);
        // This label is kept because setEachGainLook changes its text.
        if (r.role == pictal::LensGlobalGain) {
            globalLabel_ = label;
            named(label, 1257);
        }
        edits_[r.role] = new QLineEdit("0", this);
        named(edits_[r.role], r.edit);
        spins_[r.role] = new pictal::SpinScrollBar(r.spin, step, this);
        grid->addWidget(label, row, 0);
        grid->addWidget(edits_[r.role], row, 1);
        grid->addWidget(spins_[r.role], row, 2);
        // No pointer to this label is stored; OnInitDialog finds it again by its id to fill in the
        // register address.
        grid->addWidget(named(new QLabel(this), r.value), row, 3);
        ++row;
    }
    enable_ = new QCheckBox("Lens Correction Enable", this);
    normal_ = new QRadioButton("Normal", this);
    distance_ = new QRadioButton("Distance", this);
    gain_ = new QRadioButton("Gain", this);
    eachGain_ = new QCheckBox("Each Gain", this);
    named(enable_, 1081);
    named(normal_, 1138);
    named(distance_, 1139);
    named(gain_, 1140);
    named(eachGain_, 1260);
    grid->addWidget(enable_, 0, 4);
    grid->addWidget(normal_, 1, 4);
    grid->addWidget(distance_, 2, 4);
    grid->addWidget(gain_, 3, 4);
    grid->addWidget(eachGain_, 4, 4);

    presets_ = new QComboBox(this);
    // Editable so that a new name can be typed; StorePreset takes the name from this text.
    presets_->setEditable(true);
    named(presets_, 2029);
    auto* store = new QPushButton("<<", this);
    auto* read = new QPushButton("Read from Sensor", this);
    auto* write = new QPushButton("Write to Sensor", this);
    auto* save = new QPushButton("Save to file", this);
    auto* debug = new QPushButton("Debug", this);
    named(store, 2030);
    named(read, 1161);
    named(write, 1162);
    named(save, 1160);
    named(debug, 2077);
    grid->addWidget(presets_, row, 0, 1, 2);
    grid->addWidget(store, row, 2);
    grid->addWidget(read, row + 1, 0);
    grid->addWidget(write, row + 1, 1);
    grid->addWidget(save, row + 1, 3);
    grid->addWidget(debug, row + 1, 4);

    connect(read, &QPushButton::clicked, this, &CLensCtlDlg::ReadFromSensor);
    connect(write, &QPushButton::clicked, this, &CLensCtlDlg::WriteToSensor);
    connect(store, &QPushButton::clicked, this, &CLensCtlDlg::StorePreset);
    connect(debug, &QPushButton::clicked, this, &CLensCtlDlg::OnDebug);
    connect(presets_, &QComboBox::activated, this, &CLensCtlDlg::LoadPreset);
    connect(save, &QPushButton::clicked, this, [this] {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogMode::Save;
        request.parent = this;
        request.filter = "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||";
        const QString path = platform::chooseFile(request);
        if (!path.isEmpty())
            SaveToFile(path.toStdString());
    });
    // Picking a mode also ticks the enable box. That tick comes from setChecked, which sends no
    // clicked signal, so the setEnable handler does not run and the model just gets setMode.
    const auto mode = [this](LensMode m) {
        enable_->setChecked(true);
        model_->setMode(m);
    };
    connect(normal_, &QRadioButton::clicked, this, [mode] { mode(LensMode::Normal); });
    connect(distance_, &QRadioButton::clicked, this, [mode] { mode(LensMode::Distance); });
    connect(gain_, &QRadioButton::clicked, this, [mode] { mode(LensMode::Gain); });
    connect(enable_, &QCheckBox::clicked, this, [this](bool on) { model_->setEnable(on); });
    // The model gets the new state first, then the label and the B and R controls follow it.
    connect(eachGain_, &QCheckBox::clicked, this, [this](bool on) {
        model_->setEachGain(on);
        setEachGainLook(on);
    });
    OnInitDialog();
}

// Driver, id, model, configuration and presets come in this order because each step uses the one
// before. The register labels need the configured roles, and the sensor is read last to fill the
// edits.
void CLensCtlDlg::OnInitDialog()
{
    InitRBUSDriverMaster(MasterInitCode);
    model_ = std::make_unique<LensControl>(GetRBUSID(), cfgPath_, folder_);
    model_->readConfig();
    model_->loadPresets();
    // A non-empty text says that the preset file could not be read; it is shown and the dialog
    // carries on.
    if (const std::string box = model_->presetFile().unreadableText(); !box.empty())
        platform::messageBox(box);
    fillPresets();
    for (const RoleControls& r : kRoles)
        findChild<QLabel*>(QString::number(r.value))->setText("0x" + hex(model_->role(r.role).reg));
    if (!model_->hasEachGain()) {
        eachGain_->setEnabled(false);
        setEachGainLook(true);
    }
    ReadFromSensor();
}

// Every message is answered with 0: the controls here report through Qt signals and the spin
// callback.
platform::LParam CLensCtlDlg::handleMessage(unsigned, platform::WParam, platform::LParam)
{
    return 0;
}

// With separate gains on, the global gain row is labelled as the green gain and the B and R rows
// become usable. It touches widgets and not the model, so display can call it freely.
void CLensCtlDlg::setEachGainLook(bool on)
{
    globalLabel_->setText(on ? "       G Gain" : "Global Gain");
    for (int role : {pictal::LensBGain, pictal::LensRGain}) {
        edits_[role]->setEnabled(on);
        spins_[role]->setEnabled(on);
    }
}

// Replaces the values in the model, so typed numbers not yet taken are overwritten on screen.
void CLensCtlDlg::ReadFromSensor()
{
    model_->readFromSensor();
    display();
}

// The edits are taken and limited before the transfer, so what is sent is what stays on screen.
void CLensCtlDlg::WriteToSensor()
{
    takeEditsToWrite();
    model_->writeToSensor();
}

// Text is read as hexadecimal: "1f" gives 31. Where parseHex finds no number the model keeps its
// value for that role, and the other roles are still taken.
void CLensCtlDlg::takeEdits()
{
    for (const RoleControls& r : kRoles)
        if (const auto v = LensControl::parseHex(edits_[r.role]->text().toStdString()))
            model_->value(r.role) = *v;
}

// A write sends what the edits show: the numbers typed (a text without one keeps the value, as a step
// does), held to a byte and shown back as they go out.
void CLensCtlDlg::takeEditsToWrite()
{
    takeEdits();
    // Limiting must come between taking and showing, or the edits would differ from the values
    // about to be sent.
    model_->clampValues();
    showEdits();
}

void CLensCtlDlg::showEdits()
{
    for (const RoleControls& r : kRoles)
        edits_[r.role]->setText(hex(model_->value(r.role)));
}

// Fills the controls from the model without writing back, as setChecked does not trigger the
// clicked handlers.
void CLensCtlDlg::display()
{
    showEdits();
    const pictal::LensPreset& v = model_->values;
    enable_->setChecked(v.enable != 0);
    eachGain_->setChecked(v.eachGain != 0);
    setEachGainLook(v.eachGain != 0);
    // Distance wins over gain when both flags are set, and Normal needs both clear, so exactly one
    // of the three conditions is true. That one clears the others, since Qt does not let the
    // checked button of an exclusive group be unchecked directly.
    distance_->setChecked(v.distanceMode != 0);
    gain_->setChecked(v.distanceMode == 0 && v.gainMode != 0);
    normal_->setChecked(v.distanceMode == 0 && v.gainMode == 0);
}

// All edits are taken first, so the step starts from the typed number. Only the stepped role's
// edit is then rewritten; an id that matches no row steps nothing.
void CLensCtlDlg::OnVScroll(int scrollBarId, int code)
{
    takeEdits();
    for (const RoleControls& r : kRoles)
        if (r.spin == scrollBarId) {
            model_->step(r.role, code);
            edits_[r.role]->setText(hex(model_->value(r.role)));
        }
}

// Items follow presetNames one to one, because LoadPreset passes the list index straight to
// selectPreset.
void CLensCtlDlg::fillPresets()
{
    presets_->clear();
    for (const std::string& name : model_->presetNames)
        presets_->addItem(QString::fromStdString(name));
}

// Edits are taken first so that typed numbers are stored. The name must be read before
// fillPresets, which clears the list and with it the typed text.
void CLensCtlDlg::StorePreset()
{
    takeEdits();
    model_->storePreset(presets_->currentText().toStdString());
    fillPresets();
    presets_->setCurrentIndex(0);
}

// The sign is tested before the cast, which would turn -1 into a huge index. If the model refuses
// the preset, the controls stay as they are.
void CLensCtlDlg::LoadPreset(int index)
{
    takeEdits();
    if (index >= 0 && model_->selectPreset(std::size_t(index)))
        display();
}

// The file gets the same limited values a sensor write would send. Any result but 0 is an error
// number and is told with the path.
void CLensCtlDlg::SaveToFile(const std::string& path)
{
    takeEditsToWrite();
    if (const int error = model_->saveRegisterFile(path); error != 0)
        platform::messageBox(platform::saveFailedText(path, error));
}

void CLensCtlDlg::OnDebug()
{
    platform::openInTextEditor(platform::toNativePath(cfgPath_));
}

// Presets reach their file here. A failed save is told but does not keep the window open; the
// dialog is hidden, not destroyed, so the presets stay in the model.
void CLensCtlDlg::closeEvent(QCloseEvent* event)
{
    if (const int error = model_->savePresets(); error != 0)
        platform::messageBox(platform::saveFailedText(model_->presetFile().path(), error));
    event->ignore();
    hide();
}
