// The white-balance dialog: the sensor's AWB window registers, its chart with the live white pixels,
// the white-pixel classification handed to the capture engine, and the configuration's extra rows.
#include "pictal/awb_ctl_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "lumera/shared/num_edit.h"
#include "lumera/shared/system_functions.h"
#include "pictal/awb_chart.h"
#include "pictal/body_drag.h"
#include "pictal/dialog_support.h"
#include "pictal/spin_scroll_bar.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

using pictal::AwbValue;

using pictal::named;

namespace {

// Has to hold the 49,152-byte region, the white-pixel parameters and the 256 x 256 map of 65,536
// bytes. The region and map alone take 114,688.
constexpr std::size_t kBlockSize = 114704;

// One register edit: the model value it stands for and its place in the group's grid. The row is
// counted below the column headings, and the label goes into the column to the left.
struct EditPlace {
    AwbValue value;
    int item;  // the user value the edit reports
    const char* name;
    int row, column;
};

// The thirteen register edits as the "Sensor AWB Register" group shows them.
constexpr EditPlace kEdits[] = {
    {AwbValue::Top, 22, "Top", 0, 1},    {AwbValue::Bot, 5, "Bot", 1, 1},      {AwbValue::DayLmt, 6, "DAY LMT", 0, 3},
    {AwbValue::DaySpt, 7, "DAY SPT", 1, 3}, {AwbValue::Ky, 13, "KY", 2, 3},    {AwbValue::Fc, 9, "Fc", 3, 3},
    {AwbValue::ALmt, 3, "A LMT", 0, 5},  {AwbValue::ASpt, 4, "A SPT", 1, 5},  {AwbValue::Kx, 12, "KX", 2, 5},
    {AwbValue::Ec, 8, "Ec", 3, 5},       {AwbValue::Xct, 2, "XCT", 0, 7},     {AwbValue::Yct, 11, "YCT", 1, 7},
    {AwbValue::Ss, 10, "SS", 2, 7},
};

}  // namespace

// The constructor is private, which std::make_unique could not reach, hence the plain new. The
// caller owns the dialog.
std::unique_ptr<CAwbCtlDlg> CAwbCtlDlg::CreateModeless(const std::string& cfgPath)
{
    return std::unique_ptr<CAwbCtlDlg>(new CAwbCtlDlg(cfgPath));
}

// Builds the controls, connects them, and only then runs OnInitDialog, which fills the edits, the
// chart and the row area and so needs them all to exist.
CAwbCtlDlg::CAwbCtlDlg(const std::string& cfgPath)
    : QDialog(nullptr),
      platform::MessageWindow(this),
      cfgPath_(cfgPath),
      model_(std::make_unique<pictal::AwbControl>(0, cfgPath)),
      ztDisplay_(platform::registerWindowMessage("ZT Display"))
{
    // Made with no owner: a window of its own, which the host can be brought above.
    platform::makeWindowOfItsOwn(*this);
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT AWB Control 1.2.3");
    // Its controls lie on a client area that scrolls where the screen has less room than they take.
    auto* client = new platform::ScrollingClient(*this);
    QWidget* content = client->content();
    auto* top = new QGridLayout(content);
    top->setContentsMargins(client->windowMargins());

    auto* control = new QGroupBox("Control", content);
    auto* controlGrid = new QGridLayout(control);
    auto* normal = named(new QRadioButton("Normal Mode", control), 1114);
    auto* debugMode = named(new QRadioButton("Debug Mode", control), 1115);
    auto* read = named(new QPushButton("Read from Sensor", control), 1116);
    auto* write = named(new QPushButton("Write to Sensor", control), 1117);
    auto* save = named(new QPushButton("Save to File(by..", control), 1130);
    auto* graphSave = named(new QPushButton("GraphSave", control), 2074);
    auto* debugButton = named(new QPushButton("DEBUG", control), 2022);
    auto* connectButton = named(new QPushButton("Connect", control), 2023);
    controlGrid->addWidget(normal, 0, 0);
    controlGrid->addWidget(debugMode, 1, 0);
    controlGrid->addWidget(read, 0, 1);
    controlGrid->addWidget(write, 1, 1);
    controlGrid->addWidget(save, 2, 1);
    controlGrid->addWidget(graphSave, 2, 0);
    controlGrid->addWidget(debugButton, 3, 0);
    controlGrid->addWidget(connectButton, 3, 1);
    controlGrid->addWidget(new QLabel("The sensor is not updated until \"Write to Sensor\" is clicked.", control), 4,
                           0, 1, 2);

    auto* display = new QGroupBox("Display", content);
    auto* displayGrid = new QGridLayout(display);
    radiusEdit_ = named(new QLineEdit("32", display), 1122);
    auto* radiusSpin = new pictal::SpinScrollBar(1089, [this](int, int code) { OnVScroll(code); }, display);
    displayModes_ = named(new QComboBox(display), 1253);
    auto* swAwb = named(new QCheckBox("S/W AWB", display), 1113);
    awbPixel_ = named(new QCheckBox("AWB Pixel", display), 2088);
    displayGrid->addWidget(new QLabel("Radius", display), 0, 0);
    displayGrid->addWidget(radiusEdit_, 0, 1);
    displayGrid->addWidget(radiusSpin, 0, 2);
    displayGrid->addWidget(displayModes_, 1, 0, 1, 3);
    displayGrid->addWidget(swAwb, 2, 0);
    displayGrid->addWidget(awbPixel_, 2, 1, 1, 2);

    auto* debugBox = new QGroupBox("Debug Info", content);
    auto* debugGrid = new QGridLayout(debugBox);
    debugInfo_ = named(new QCheckBox("Debug Info", debugBox), 1080);
    debugGrid->addWidget(debugInfo_, 0, 0);
    const char* initial[3] = {"R = 0", "G = 0", "B = 0"};
    for (int i = 0; i < 3; ++i) {
        valueLines_[std::size_t(i)] = named(new QLineEdit(initial[i], debugBox), 1123 + i);
        debugGrid->addWidget(valueLines_[std::size_t(i)], i + 1, 0);
    }

    auto* registers = new QGroupBox("Sensor AWB Register", content);
    auto* regGrid = new QGridLayout(registers);
    const char* columns[4] = {"Data Threshold", "DAY", "A", "CWF"};
    // Headings land in grid columns 1, 3, 5 and 7, above the edits.
    for (int c = 0; c < 4; ++c)
        regGrid->addWidget(new QLabel(columns[c], registers), 0, 2 * c + 1);
    for (const EditPlace& e : kEdits) {
        auto* edit = new lumera::CNumEdit(registers);
        edit->setObjectName(e.name);
        // Stored by the value's number, so the order of kEdits does not matter as long as each
        // AwbValue appears once.
        edits_[std::size_t(e.value)] = edit;
        // Only the last word is shown, as the column heading gives the rest: "DAY LMT" is labelled
        // "LMT" under "DAY". The object name keeps the full text.
        const QString label = QString(e.name).section(' ', -1);
        regGrid->addWidget(new QLabel(label, registers), e.row + 1, e.column - 1);
        regGrid->addWidget(edit, e.row + 1, e.column);
    }

    auto* awbCtrl = new QGroupBox("AWB Ctrl", content);
    auto* ctrlGrid = new QGridLayout(awbCtrl);
    awb4x_ = named(new QCheckBox("awb 4x", awbCtrl), 1333);
    slope4x_ = named(new QCheckBox("slp 4x", awbCtrl), 1334);
    slope8x_ = named(new QCheckBox("slp 8x", awbCtrl), 1338);
    ctrlGrid->addWidget(awb4x_, 0, 0);
    ctrlGrid->addWidget(slope4x_, 0, 1);
    ctrlGrid->addWidget(slope8x_, 0, 2);
    rowArea_ = new QWidget(awbCtrl);
    // createRows casts this widget's layout to QGridLayout, so it must stay a grid.
    new QGridLayout(rowArea_);
    ctrlGrid->addWidget(rowArea_, 1, 0, 1, 3);

    // The chart keeps a reference to the model's parameters, so the handlers below change them in
    // the model and just ask for a redraw.
    chart_ = new CAwbChart(2021, model_->params(), content);
    top->addWidget(chart_, 0, 0, 3, 1);
    top->addWidget(control, 0, 1);
    top->addWidget(display, 1, 1);
    top->addWidget(debugBox, 2, 1);
    top->addWidget(registers, 0, 2, 2, 1);
    top->addWidget(awbCtrl, 2, 2);

    connect(normal, &QRadioButton::clicked, this, [this] { model_->setModeChapter(false); });
    connect(debugMode, &QRadioButton::clicked, this, [this] { model_->setModeChapter(true); });
    connect(read, &QPushButton::clicked, this, &CAwbCtlDlg::ReadFromSensor);
    connect(write, &QPushButton::clicked, this, &CAwbCtlDlg::WriteToSensor);
    // clicked comes from the user's action and not from setChecked, here and for the other boxes.
    // showValues can therefore set the boxes without running these handlers.
    connect(debugInfo_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            setWindowTimer(kValueTimer, 500);
        else
            killWindowTimer(kValueTimer);
    });
    connect(swAwb, &QCheckBox::clicked, this, [this](bool on) { model_->params().swAwb = on ? 1 : 0; });
    connect(displayModes_, &QComboBox::activated, this, &CAwbCtlDlg::OnDisplayMode);
    connect(awb4x_, &QCheckBox::clicked, this, [this](bool on) {
        model_->params().awb4x = on ? 1 : 0;
        chart_->Redraw();
    });
    connect(slope4x_, &QCheckBox::clicked, this, &CAwbCtlDlg::onSlopeClicked);
    connect(slope8x_, &QCheckBox::clicked, this, &CAwbCtlDlg::onSlopeClicked);
    connect(awbPixel_, &QCheckBox::clicked, this, &CAwbCtlDlg::OnAwbPixel);
    connect(save, &QPushButton::clicked, this, [this] {
        const std::string path = pictal::ChooseFile(this, platform::FileDialogMode::Save,
                                                    "ALL Files(*.*) | *.*; |txt Files(*.txt) | *.txt; ||");
        // An empty path means that no file was chosen, and nothing is written.
        if (!path.empty())
            SaveToFile(path);
    });
    connect(graphSave, &QPushButton::clicked, this, [this] {
        const std::string path = pictal::ChooseFile(this, platform::FileDialogMode::Save);
        if (!path.empty())
            GraphSave(path);
    });
    connect(debugButton, &QPushButton::clicked, this,
            [this] { platform::openInTextEditor(platform::toNativePath(cfgPath_)); });
    normal->setChecked(true);
    OnInitDialog();
    // The configuration's rows are in: sized as a dialog laid out on itself opens, within the screen.
    resize(client->openingSize());
    platform::fitToScreen(*this);
}

CAwbCtlDlg::~CAwbCtlDlg() = default;

// Prepares the bus, configuration, shared block and controls in that order, and ends with the
// first read from the sensor.
void CAwbCtlDlg::OnInitDialog()
{
    // The driver is set up before its bus id is asked for and before any register is read.
    InitRBUSDriverMaster(MasterInitCode);
    model_->config().busId = GetRBUSID();
    model_->config().windowScale = 1;
    // Stays disabled until the configuration has been read and tells whether it has an 8x slope.
    slope8x_->setEnabled(false);
    model_->readConfig();
    slope8x_->setEnabled(model_->config().hasSlope8x());
    model_->params().radius = radius_;

    // The dialog's own view: a closed dialog that the library destroys unmaps it.
    blockMapping_ = lumera::OpenOrCreateOwnedBlock("ZT_MEM_IMAGEDATA", kBlockSize);
    // Null when the block could not be had. The dialog still opens then: the registers work, but
    // the chart has no white pixels and classification cannot be turned on.
    block_ = blockMapping_ ? static_cast<std::uint8_t*>(blockMapping_->data()) : nullptr;
    for (const EditPlace& e : kEdits) {
        lumera::CNumEdit* edit = edits_[std::size_t(e.value)];
        // Each edit gets its range from the model and reports changes to this dialog's message
        // handle, where they arrive as kEditChanged.
        edit->InitWithIndex(std::intptr_t(messageHandle()), 0, model_->maximum(e.value), 0, e.item);
        edit->SetChangeCallback(pictal::SendEditChange<kEditChanged>);
    }
    broadcastRegion();
    chart_->SetupGeometry(block_);
    displayModes_->addItem("RGB for white pixel");
    for (int i = 0; i < 5; ++i)
        displayModes_->addItem("n/a");
    displayModes_->setCurrentIndex(0);
    // The rows must exist before the first read, because showValues fills the row widgets it
    // finds.
    createRows();
    ReadFromSensor();
}

// Makes one widget for each configured register edit and bit check. The vectors keep the
// configuration's order, so index i means the same row in the widgets and in the model's rowValues
// and rowChecks.
void CAwbCtlDlg::createRows()
{
    auto* grid = static_cast<QGridLayout*>(rowArea_->layout());
    const pictal::AwbConfig& config = model_->config();
    for (std::size_t i = 0; i < config.edits.size(); ++i) {
        const pictal::CfgRegisterEdit& row = config.edits[i];
        auto* edit = new lumera::CNumEdit(rowArea_);
        edit->setObjectName(QString::number(70320 + i));
        edit->setFixedWidth(40);
        // Row edits report from 256 up, clear of the numbers 2 to 22 that the register edits use.
        edit->InitWithIndex(std::intptr_t(messageHandle()), 0, row.maximum, 0, int(256 + i));
        edit->SetChangeCallback(pictal::SendEditChange<kEditChanged>);
        auto* label = named(new QLabel(QString::fromStdString(row.label), rowArea_), int(70384 + i));
        auto* cell = new QHBoxLayout;
        cell->addWidget(edit);
        cell->addWidget(label);
        // Slots fill two columns from left to right: slot 5 goes to row 2, column 1.
        grid->addLayout(cell, row.slot >> 1, row.slot & 1);
        rowEdits_.push_back(edit);
    }
    for (std::size_t i = 0; i < config.checks.size(); ++i) {
        const pictal::CfgBitCheck& row = config.checks[i];
        auto* check = named(new QCheckBox(QString::fromStdString(row.label), rowArea_), int(70256 + i));
        grid->addWidget(check, row.slot >> 1, row.slot & 1);
        rowChecks_.push_back(check);
    }
}

void CAwbCtlDlg::broadcastRegion()
{
    platform::broadcastMessage(
        ztDisplay_, kRegionRequest, platform::LParam(pictal::AwbControl::regionParam(radius_)));
}

platform::LParam CAwbCtlDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    // The message does not say here which edit changed; all thirteen register edits are taken
    // again. The configured rows are not, and wait for the write.
    if (msg == kEditChanged) {
        takeEdits();
        return 0;
    }
    // The message number is registered at run time, so it is compared here and cannot be a case
    // label.
    if (msg == ztDisplay_ && wParam == kClosedNotice) {
        onClosedNotice();
        return 0;
    }
    if (msg == platform::WM_TIMER && wParam == kChartTimer)
        chart_->Redraw();
    else if (msg == platform::WM_TIMER && wParam == kValueTimer) {
        // Without a block the value lines are still made, from a null pointer and the parameters
        // alone.
        const std::uint8_t* params = block_ ? block_ + pictal::AwbControl::kWhitePixelOffset : nullptr;
        const auto lines = pictal::AwbControl::valueLines(displayMode_, params, model_->params());
        for (std::size_t i = 0; i < 3; ++i)
            valueLines_[i]->setText(QString::fromStdString(lines[i]));
    }
    return 0;
}

void CAwbCtlDlg::onClosedNotice()
{
    // A hidden dialog shows no pixels, so it leaves the engine as the closing dialog set it.
    if (!isVisible())
        return;
    // The close notice of another white-balance dialog stops the engine's cut-out, which this one
    // still reads: it asks for its region again.
    broadcastRegion();
    // That dialog also turned the white-pixel statistics off, and its hand-over may have replaced
    // this one's window: with "AWB Pixel" still checked here, the engine gets this window again.
    if (awbPixel_->isChecked() && block_ && !handed_.map.empty()) {
        // The window goes back into the block before classification is turned on, so the engine
        // does not start with the other dialog's map.
        pictal::AwbControl::handBack(block_ + pictal::AwbControl::kWhitePixelOffset, handed_);
        pictal::AwbControl::setClassification(true);
    }
}

void CAwbCtlDlg::takeEdits()
{
    // The number as typed, not clamped: the write clamps it to the register's width.
    for (const EditPlace& e : kEdits)
        model_->value(e.value) = edits_[std::size_t(e.value)]->GetValue();
}

void CAwbCtlDlg::takeRadius()
{
    // Text that is not a whole number, an empty edit included, gives 0. The number is not clamped
    // here, so callers that need a range must apply it themselves.
    bool ok = false;
    const int typed = radiusEdit_->text().toInt(&ok);
    radius_ = ok ? typed : 0;
}

// Copies the model to the controls, the reverse of what WriteToSensor gathers. The model's row
// vectors must be at least as long as the widget vectors, as they are indexed without a check.
void CAwbCtlDlg::showValues()
{
    for (const EditPlace& e : kEdits)
        edits_[std::size_t(e.value)]->SetValue(model_->value(e.value));
    awb4x_->setChecked(model_->params().awb4x == 1);
    slope4x_->setChecked(model_->slope4x == 1);
    slope8x_->setChecked(model_->slope8x == 1);
    for (std::size_t i = 0; i < rowEdits_.size(); ++i)
        rowEdits_[i]->SetValue(model_->rowValues[i]);
    for (std::size_t i = 0; i < rowChecks_.size(); ++i)
        rowChecks_[i]->setChecked(model_->rowChecks[i]);
}

void CAwbCtlDlg::ReadFromSensor()
{
    // Register values come from the sensor and replace what was typed, while the radius comes from
    // its own edit. The model has to be read before its values are shown.
    model_->readFromSensor();
    takeRadius();
    showValues();
}

void CAwbCtlDlg::WriteToSensor()
{
    // What the edits show goes out, a number typed without Enter too.
    takeEdits();
    // The only place where the configured rows are taken from their widgets; until then a change
    // in them is just on the screen.
    for (std::size_t i = 0; i < rowEdits_.size(); ++i)
        model_->rowValues[i] = rowEdits_[i]->GetValue();
    for (std::size_t i = 0; i < rowChecks_.size(); ++i)
        model_->rowChecks[i] = rowChecks_[i]->isChecked();
    model_->slope4x = slope4x_->isChecked() ? 1 : 0;
    model_->slope8x = slope8x_->isChecked() ? 1 : 0;
    model_->writeToSensor();
}

void CAwbCtlDlg::onSlopeClicked()
{
    model_->slope4x = slope4x_->isChecked() ? 1 : 0;
    model_->slope8x = slope8x_->isChecked() ? 1 : 0;
    // The 8x slope wins: both boxes checked give mode 2, the 4x box alone gives 1, and neither
    // gives 0.
    model_->params().slopeMode = model_->slope8x ? 2 : (model_->slope4x ? 1 : 0);
    chart_->Redraw();
}

void CAwbCtlDlg::OnVScroll(int code)
{
    // Reads the edit first, so that the step starts from a number just typed and not from the last
    // radius used.
    takeRadius();
    radius_ = pictal::AwbControl::stepRadius(radius_, code);
    model_->params().radius = radius_;
    radiusEdit_->setText(QString::number(radius_));
    // The engine is asked for the new region before the chart is drawn again with the new radius.
    broadcastRegion();
    chart_->Redraw();
}

void CAwbCtlDlg::OnDisplayMode(int index)
{
    takeRadius();
    displayMode_ = index;
    // Only the model's radius is clamped. A typed -5 gives the model 0, while radius_ keeps -5.
    model_->params().radius = std::clamp(radius_, 0, pictal::AwbControl::kMaxRadius);
}

void CAwbCtlDlg::OnAwbPixel(bool checked)
{
    if (checked && block_) {
        // The engine gets the window the edits show, a number typed without Enter too.
        takeEdits();
        // Thresholds and map are both in the block before classification is turned on below, so
        // the engine does not classify with a half-written window.
        pictal::AwbControl::setThresholds(block_ + pictal::AwbControl::kWhitePixelOffset,
                                          model_->value(AwbValue::Top), model_->value(AwbValue::Bot));
        chart_->CompileWindowMap();
        // Keeps what was handed over, so that onClosedNotice can put it back after another dialog
        // has overwritten the block.
        handed_ = pictal::AwbControl::handedWindow(block_ + pictal::AwbControl::kWhitePixelOffset);
    } else {
        // An empty hand-over is the sign that there is nothing to put back.
        handed_ = {};
    }
    // Without a block there is no map for the engine to classify with.
    pictal::AwbControl::setClassification(checked && block_);
}

void CAwbCtlDlg::SaveToFile(const std::string& path)
{
    // Messages on: a result file that cannot be saved is told, with the reason.
    if (RWRegFileVer4(cfgPath_, path, 5, 3) > 0)
        platform::openInTextEditor(platform::toNativePath(path));
}

bool CAwbCtlDlg::GraphSave(const std::string& path)
{
    // Zero means saved. Anything else is an errno value that goes into the message text.
    if (const int error = chart_->SaveBitmap(path)) {
        platform::messageBox(platform::saveFailedText(path, error));
        return false;
    }
    return true;
}

void CAwbCtlDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The chart is redrawn on a timer only when there is a block to read pixels from.
    if (block_)
        setWindowTimer(kChartTimer, 800);
    // Hiding stopped this timer but left the box checked, so showing the dialog again has to
    // restart it.
    if (debugInfo_->isChecked())
        setWindowTimer(kValueTimer, 500);
}

void CAwbCtlDlg::hideEvent(QHideEvent* event)
{
    // A hidden dialog draws and reads nothing.
    killWindowTimer(kChartTimer);
    killWindowTimer(kValueTimer);
    QDialog::hideEvent(event);
}

void CAwbCtlDlg::closeEvent(QCloseEvent* event)
{
    killWindowTimer(kValueTimer);
    // Left on, the white-pixel statistics would turn every preview frame and still into the pixel
    // mask with no dialog left to say why. A dialog still open with "AWB Pixel" checked turns them on
    // again when it sees the close notice.
    if (awbPixel_->isChecked()) {
        // setChecked does not emit clicked, so OnAwbPixel does not run. The two lines after it do
        // that work: they forget the hand-over and turn classification off.
        awbPixel_->setChecked(false);
        handed_ = {};
        pictal::AwbControl::setClassification(false);
    }
    // Sent after classification is off. In the other order, a dialog that turns it on again in
    // answer to the notice would have it switched off behind its back.
    platform::broadcastMessage(ztDisplay_, kClosedNotice, 0);
    // The close is refused and the dialog only hidden, so its controls and model keep their state
    // for the next show. hideEvent then stops the chart timer.
    event->ignore();
    hide();
}

void CAwbCtlDlg::mousePressEvent(QMouseEvent* event)
{
    // A press on the client area drags the dialog as its caption would.
    pictal::dragByBody(*this, *event);
    QDialog::mousePressEvent(event);
}
