// The colour matrix dialog: the sensor's 3 x 3 colour matrix read, computed from hue, gains, rotations
// and a colour correction, nudged by colour, kept in preset lists, saved, loaded and written.
#include "pictal/cmat_dlg.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "lumera/shared/num_edit.h"
#include "pictal/model/c_numbers.h"
#include "pictal/model/saturate.h"
#include "pictal/body_drag.h"
#include "pictal/dialog_support.h"
#include "pictal/spin_scroll_bar.h"
#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_owner.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

using pictal::ColourMatrixModel;
using pictal::MatrixRows;

using pictal::named;

namespace {

// Row-major, so the coefficient in row r and column c has index 3 * r + c: row 1, column 2 is
// entry 5, the edit 1079. The ids are not one unbroken run (1073 is followed by 1076), which is
// why they are looked up here and not computed.
constexpr int kCoefficientEdits[9] = {1073, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083};
constexpr int kCorrectionEdits[9] = {1074, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092};
// The four level tables below run in parallel: one index stands for the same colour in each of
// them, in levels_, in levelEdits_ and in swatches_. Keep their order together. Customer has to
// stay last, since readCustomerColour repaints the swatch at kLevels - 1.
constexpr int kLevelEdits[CColorMatrixDlg::kLevels] = {1105, 1106, 1107, 1108, 1109, 1110, 1111};
constexpr int kLevelSpins[CColorMatrixDlg::kLevels] = {1030, 1031, 1032, 1033, 1034, 1035, 1036};
constexpr int kSwatches[CColorMatrixDlg::kLevels] = {1277, 1278, 1279, 1280, 1281, 1282, 1283};
constexpr const char* kLevelNames[CColorMatrixDlg::kLevels] = {"R", "G", "B", "Y", "M", "C", "Customer"};

// The widest text each kind of number edit shows: the hue rotations run from -180 to 180, the levels
// from 0 to 512, the coefficients are hexadecimal within a 16-bit limit, the decimals have six places.
constexpr const char* kWidestGain = "000.00";
constexpr const char* kWidestAngle = "-000";
constexpr const char* kWidestDecimal = "-00.000000";
constexpr const char* kWidestCoefficient = "-0000";
constexpr const char* kWidestLevel = "0000";
constexpr const char* kWidestRadius = "-00000";

// An edit as wide as the widest number it shows rather than a line edit's usual seventeen characters,
// so that the dialog fits a 1024-pixel screen.
template <typename Edit>
Edit* numberEdit(Edit* edit, const char* widest)
{
    // The size hint holds the frame and margins plus seventeen 'x', so taking the text part out
    // and adding the widest text keeps the frame. With an 'x' of 7 pixels and a hint of 131, a
    // 28-pixel text gives 131 - 119 + 28 = 40. The width is fixed from the font the edit has now,
    // so a later font change would not widen it.
    const QFontMetrics metrics(edit->font());
    const int usual = metrics.horizontalAdvance(QString(17, QLatin1Char('x')));
    edit->setFixedWidth(edit->sizeHint().width() - usual + metrics.horizontalAdvance(QLatin1String(widest)));
    return edit;
}

int typedInt(const QLineEdit* edit, int old)
{
    return pictal::TruncToInt(pictal::TypedNumber(edit, old));
}

QString decimal(double v, int decimals)
{
    return QString::fromStdString(pictal::FixedText(v, decimals));
}

// A colour swatch of the adjustment row: a frame its dialog fills with the colour of its level.
class Swatch : public QWidget {
public:
    Swatch(int id, const CColorMatrixDlg* dialog, int which, QWidget* parent)
        : QWidget(parent), dialog_(dialog), which_(which)
    {
        setObjectName(QString::number(id));
        setFixedSize(20, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is asked for at each paint and not stored, so whoever changes a level or the
        // customer colour must call update() on the swatch or the old colour stays on screen.
        const auto [r, g, b] = dialog_->swatchColour(which_);
        QPainter(this).fillRect(rect(), QColor(r, g, b));
    }

private:
    const CColorMatrixDlg* dialog_;
    int which_;
};

}  // namespace

// The caller owns the dialog. Closing it just hides it (see closeEvent), so the object lives until
// the returned pointer is dropped.
std::unique_ptr<CColorMatrixDlg> CColorMatrixDlg::CreateModeless2(const std::string& cfgPath,
                                                                  const std::string& folder)
{
    return std::unique_ptr<CColorMatrixDlg>(new CColorMatrixDlg(cfgPath, folder));
}

std::unique_ptr<CColorMatrixDlg> CColorMatrixDlg::CreateTest()
{
    // "C:\TCLR.cfg" with the folder "C:\": the drive root is the instance's data folder.
    const std::string root = platform::dataDir().string() + "/";
    return CreateModeless2(root + "TCLR.cfg", root);
}

// Builds the controls and connects them, then runs OnInitDialog, which creates model_ and fills in
// the values. The handlers connected here use model_ without a check, which holds because they run
// on a user's action, after it has been made.
CColorMatrixDlg::CColorMatrixDlg(const std::string& cfgPath, const std::string& folder)
    : QDialog(nullptr),
      platform::MessageWindow(this),
      cfgPath_(cfgPath),
      folder_(folder),
      // The sensor may have been changed meanwhile: its set-up chapter and the configuration are
      // taken again.
      clickActivation_(this, [this] {
          SendRegFileVer4(cfgPath_, 4, 0);
          ReadConfig();
      })
{
    // Made with no owner: a window of its own, which the host can be brought above.
    platform::makeWindowOfItsOwn(*this);
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Color Matrix Ctrl Oct.18,09");
    QWidget* content = (new platform::ScrollingClient(*this))->content();
    // Rows of the grid: the switches, then Sat/Hue beside the colour correction, then the final
    // matrix beside the RGB to YUV list, then the adjustment strip. The Control group fills column
    // 2 over all four rows.
    auto* top = new QGridLayout(content);
    // The spin bars share this one callback, and OnVScroll tells them apart by id alone. A new
    // spin bar therefore needs a case there as well, or its steps change nothing.
    const auto step = [this](int id, int code) { OnVScroll(id, code); };
    const auto spin = [step](int id, QWidget* parent) { return new pictal::SpinScrollBar(id, step, parent); };

    matrixOn_ = named(new QCheckBox("ColorMatrix On", content), 1126);
    doublerOn_ = named(new QCheckBox("Doubler On", content), 1130);
    auto* switches = new QHBoxLayout;
    switches->addWidget(matrixOn_);
    switches->addWidget(doublerOn_);
    switches->addStretch();
    top->addLayout(switches, 0, 0, 1, 2);

    auto* satHue = new QGroupBox("Sat/Hue ..", content);
    auto* satGrid = new QGridLayout(satHue);
    struct Param {
        QLineEdit** edit;
        const char* label;
        int id, spin;
        const char* initial;
        const char* widest;
    };
    // Each entry holds the address of the member pointer, so the loop can create the edit and
    // store it in one go. The initial texts are more than display: the first takeEdits, run by
    // deriveCorrection during OnInitDialog, reads them into the model.
    const Param params[] = {{&globalGain_, "Global Gain", 1084, 1025, "1.00", kWidestGain},
                            {&hue_, "Hue", 1093, 1026, "0", kWidestAngle},
                            {&freshCb_, "Fresh Cb ", 1115, 1029, "0", kWidestAngle},
                            {&freshCr_, "Fresh Cr", 1123, 1037, "0", kWidestAngle}};
    int row = 0;
    for (const Param& p : params) {
        *p.edit = numberEdit(named(new QLineEdit(p.initial, satHue), p.id), p.widest);
        satGrid->addWidget(new QLabel(p.label, satHue), row, 0);
        satGrid->addWidget(*p.edit, row, 1);
        satGrid->addWidget(spin(p.spin, satHue), row, 2);
        ++row;
    }
    // The empty column 3 takes up the spare width, so the edits and their spin bars stay together
    // at the left.
    satGrid->setColumnStretch(3, 1);
    top->addWidget(satHue, 1, 0);

    auto* corr = new QGroupBox("Color Correction (Decimal)", content);
    auto* corrGrid = new QGridLayout(corr);
    for (int i = 0; i < 9; ++i) {
        auto* edit = named(new QLineEdit(corr), kCorrectionEdits[i]);
        correction_[std::size_t(i)] = numberEdit(edit, kWidestDecimal);
        corrGrid->addWidget(correction_[std::size_t(i)], i / 3, i % 3);
    }
    correctionList_ = named(new QComboBox(corr), 2024);
    // Editable because the text typed here becomes the name of the preset when Store (2027) is
    // pressed.
    correctionList_->setEditable(true);
    auto* loadCorr = named(new QPushButton("Load", corr), 1272);
    auto* saveCorr = named(new QPushButton("Save", corr), 1267);
    auto* corrCal = named(new QPushButton("Color Corr Cal", corr), 1139);
    auto* storeCorr = named(new QPushButton("Store", corr), 2027);
    corrGrid->addWidget(loadCorr, 3, 0);
    corrGrid->addWidget(saveCorr, 3, 1);
    corrGrid->addWidget(corrCal, 3, 2);
    corrGrid->addWidget(correctionList_, 4, 0, 1, 2);
    corrGrid->addWidget(storeCorr, 4, 2);
    top->addWidget(corr, 1, 1);

    auto* toYuv = new QGroupBox("RGB 2 YUV(Decmial)", content);
    auto* toYuvGrid = new QGridLayout(toYuv);
    rgbToYuvList_ = named(new QComboBox(toYuv), 2025);
    toYuvGrid->addWidget(rgbToYuvList_, 0, 0);
    top->addWidget(toYuv, 2, 1, Qt::AlignTop);

    auto* finalBox = new QGroupBox("Final Matrix(Hex)", content);
    auto* finalGrid = new QGridLayout(finalBox);
    auto* matrixCal = named(new QPushButton("Matrix Cal", finalBox), 1118);
    // The four radio buttons exclude one another because they share finalBox as parent. The row
    // layout they are added to does not change that parent, but moving one into a container of its
    // own would let two be checked at once.
    ycbcr_ = named(new QRadioButton("YCbCr(0.53*U,0.7*V)", finalBox), 1134);
    yuv_ = named(new QRadioButton("YUV", finalBox), 1119);
    rgb_ = named(new QRadioButton("RGB", finalBox), 1120);
    rgbNoDoubler_ = named(new QRadioButton("RGB(No Doubler)", finalBox), 1121);
    finalList_ = named(new QComboBox(finalBox), 2026);
    auto* storeFinal = named(new QPushButton("Store", finalBox), 2028);
    auto* localGain = named(new QPushButton("Local Gain", finalBox), 1117);
    // The rows of buttons have layouts of their own: sharing the matrix's columns, their wide texts
    // widened two coefficient columns and left the middle one squeezed.
    auto* modeRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{matrixCal, ycbcr_, yuv_, rgb_, rgbNoDoubler_})
        modeRow->addWidget(w);
    modeRow->addStretch();
    finalGrid->addLayout(modeRow, 0, 0, 1, 8);
    const int labelIds[3] = {1133, 1131, 1132};
    const char* labelTexts[3] = {"Y", "U", "V"};
    for (int r = 0; r < 3; ++r) {
        rowLabels_[std::size_t(r)] = named(new QLabel(labelTexts[r], finalBox), labelIds[r]);
        finalGrid->addWidget(rowLabels_[std::size_t(r)], r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // The range and the change callback of these edits are set in OnInitDialog, because
            // both need things that do not exist yet here, such as the model's limit.
            auto* edit = named(new lumera::CNumEdit(finalBox), kCoefficientEdits[3 * r + c]);
            coefficients_[std::size_t(3 * r + c)] = numberEdit(edit, kWidestCoefficient);
            finalGrid->addWidget(edit, r + 1, c + 1);
        }
    }
    uGain_ = numberEdit(named(new QLineEdit("1.00", finalBox), 1103), kWidestGain);
    vGain_ = numberEdit(named(new QLineEdit("1.00", finalBox), 1102), kWidestGain);
    // The grid rows 2 and 3 put the U and V gains beside the second and third rows of the matrix,
    // since row 0 holds the mode buttons.
    finalGrid->addWidget(named(new QLabel("U", finalBox), 1136), 2, 4);
    finalGrid->addWidget(uGain_, 2, 5);
    finalGrid->addWidget(spin(1028, finalBox), 2, 6);
    finalGrid->addWidget(named(new QLabel("V", finalBox), 1135), 3, 4);
    finalGrid->addWidget(vGain_, 3, 5);
    finalGrid->addWidget(spin(1027, finalBox), 3, 6);
    finalGrid->setColumnStretch(7, 1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(finalList_, 1);
    listRow->addWidget(storeFinal);
    listRow->addWidget(localGain);
    finalGrid->addLayout(listRow, 4, 0, 1, 8);
    top->addWidget(finalBox, 2, 0);

    auto* adjust = new QWidget(content);
    auto* adjustGrid = new QGridLayout(adjust);
    adjustGrid->setContentsMargins(0, 0, 0, 0);
    struct ButtonSpec {
        const char* caption;
        int id;
    };
    const ButtonSpec adjustButtons[] = {{"Mat Adjust Start", 1268}, {"For wrong detect", 1266},
                                        {"Paremeter Reset", 1271},  {"Original", 1270},
                                        {"Send", 1269}};
    // Likewise the buttons above the seven level columns, which stay of one width.
    auto* adjustRow = new QHBoxLayout;
    for (const ButtonSpec& b : adjustButtons)
        adjustRow->addWidget(named(new QPushButton(b.caption, adjust), b.id));
    radiusEdit_ = numberEdit(named(new QLineEdit("50", adjust), 1122), kWidestRadius);
    adjustRow->addWidget(new QLabel("Radius", adjust));
    adjustRow->addWidget(radiusEdit_);
    adjustRow->addWidget(spin(1104, adjust));
    customerBox_ = named(new QCheckBox("Customer", adjust), 1276);
    adjustRow->addWidget(customerBox_);
    adjustRow->addStretch();
    adjustGrid->addLayout(adjustRow, 0, 0, 1, kLevels);
    for (int i = 0; i < kLevels; ++i) {
        swatches_[std::size_t(i)] = new Swatch(kSwatches[i], this, i, adjust);
        auto* edit = named(new QLineEdit("200", adjust), kLevelEdits[i]);
        levelEdits_[std::size_t(i)] = numberEdit(edit, kWidestLevel);
        adjustGrid->addWidget(new QLabel(kLevelNames[i], adjust), 1, i);
        adjustGrid->addWidget(swatches_[std::size_t(i)], 2, i);
        auto* cell = new QHBoxLayout;
        cell->addWidget(levelEdits_[std::size_t(i)]);
        cell->addWidget(spin(kLevelSpins[i], adjust));
        cell->addStretch();
        adjustGrid->addLayout(cell, 3, i);
        adjustGrid->setColumnStretch(i, 1);
    }
    top->addWidget(adjust, 3, 0, 1, 2);

    // One column of buttons beside the groups keeps the dialog narrow enough for a 1024-pixel screen.
    auto* control = new QGroupBox("Control", content);
    auto* controlColumn = new QVBoxLayout(control);
    const ButtonSpec controlButtons[] = {{"Reset", 2096},         {"RBUS Write", 1113},   {"RBUS Read", 1112},
                                         {"Load from File", 1116}, {"Save to File", 1114}, {"Value Back up", 2109},
                                         {"Send Back up", 2111},  {"Debug", 2031}};
    for (const ButtonSpec& b : controlButtons)
        controlColumn->addWidget(named(new QPushButton(b.caption, control), b.id));
    controlColumn->addStretch();
    top->addWidget(control, 0, 2, 4, 1);

    const auto onClick = [this](int id, auto handler) {
        // The button is found by its id as object name, so it must have been created before this
        // is called. For an id with no button findChild gives null, and connect then prints a
        // warning and connects nothing.
        connect(findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this, handler);
    };
    onClick(1112, [this] { RBusRead(); });
    onClick(1113, [this] { RBusWrite(); });
    onClick(1269, [this] { RBusWrite(); });
    // What is typed is taken before the calculation, or the model would work from older values.
    // showEdits then rewrites the settings as the numbers in use, and the resulting coefficients
    // are shown last.
    onClick(1118, [this] {
        editsToCoefficients();
        takeEdits();
        showEdits();
        model_->calculateMatrix();
        coefficientsToEdits();
    });
    onClick(1117, [this] {
        editsToCoefficients();
        takeEdits();
        model_->localGain();
        coefficientsToEdits();
    });
    onClick(1266, [this] { deriveCorrection(); });
    onClick(1139, [this] { deriveCorrection(); });
    // The order matters: the matrix is read from the sensor and saved as the original before
    // deriveCorrection works on the model. The levels are reset before it too, because its
    // takeEdits reads them back from their edits.
    onClick(1268, [this] {
        RBusRead();
        resetLevels();
        editsToCoefficients();
        model_->saveRegisterFile(kOriginalFile);
        deriveCorrection();
    });
    // Works from the file that Mat Adjust Start saved and is given nothing of this dialog, so the
    // model and the edits keep what they had.
    onClick(1270, [] { ColourMatrixModel::restoreOriginal(kOriginalFile); });
    onClick(1271, [this] { resetLevels(); });
    // Reset goes back to the values OnInitDialog backed up, while Send Back up writes those of the
    // last Value Back up. Until that button is pressed both backups are the same. Neither write
    // refreshes the coefficient edits.
    onClick(2096, [this] { model_->writeMatrixRegisters(firstBackup_); });
    onClick(2109, [this] { secondBackup_ = model_->v; });
    onClick(2111, [this] { model_->writeMatrixRegisters(secondBackup_); });
    onClick(2031, [this] { platform::openInTextEditor(platform::toNativePath(cfgPath_)); });
    const auto chooseFile = [this](platform::FileDialogMode mode, const char* filter) {
        return pictal::ChooseFile(this, mode, filter);
    };
    onClick(1114, [this, chooseFile] {
        // debugMode is looked at when the button is clicked, so the filter offered matches the
        // branch SaveToFile then takes. An empty path means that no file was chosen, and nothing
        // is done.
        const std::string path =
            chooseFile(platform::FileDialogMode::Save, model_->debugMode
                                                           ? "ALL Files(*.*) | *.*; |txt Files(*.txt) | *.txt; ||"
                                                           : "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||");
        if (!path.empty())
            SaveToFile(path);
    });
    onClick(1116, [this, chooseFile] {
        const std::string path =
            chooseFile(platform::FileDialogMode::Open, "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||");
        if (!path.empty())
            LoadFromFile(path);
    });
    onClick(1272, [this, chooseFile] {
        const std::string path = chooseFile(platform::FileDialogMode::Open, "");
        if (!path.empty())
            LoadCorrection(path);
    });
    onClick(1267, [this, chooseFile] {
        const std::string path = chooseFile(platform::FileDialogMode::Save, "");
        if (!path.empty())
            SaveCorrection(path);
    });
    // The name is read from the combo box before fillPresets clears the box and with it the typed
    // text. The new entry is then selected by hand; setCurrentIndex does not emit activated, so
    // the handler below does not run for it.
    onClick(2027, [this] {
        takeEdits();
        presets_.insertCorrection(model_->cc, correctionList_->currentText().toStdString());
        fillPresets(1);
        correctionList_->setCurrentIndex(int(pictal::MatrixPresets::kCorrectionInsert));
    });
    onClick(2028, [this] {
        editsToCoefficients();
        presets_.insertFinal(model_->c, pictal::MatrixPresets::finalName(model_->c));
        fillPresets(4);
        finalList_->setCurrentIndex(int(pictal::MatrixPresets::kFinalInsert));
    });
    connect(correctionList_, &QComboBox::activated, this, [this](int index) {
        // Taken before the preset is copied in: the other way round, the old correction texts
        // would overwrite the preset's values in cc.
        takeEdits();
        // The index can lie past the presets: Enter in an editable combo box adds the typed text
        // as a new item at the end and activates it, and that item has no preset behind it.
        if (index < 0 || std::size_t(index) >= presets_.correction.size())
            return;
        model_->cc = presets_.correction[std::size_t(index)].values;
        showCorrection();
    });
    connect(rgbToYuvList_, &QComboBox::activated, this, [this](int index) {
        // showEdits below rewrites all the setting edits from the model, so anything typed but not
        // yet taken would be lost without this. The coefficients stay as they are until the matrix
        // is calculated.
        takeEdits();
        if (index < 0 || std::size_t(index) >= presets_.rgbToYuv.size())
            return;
        model_->a = presets_.rgbToYuv[std::size_t(index)].values;
        showEdits();
    });
    connect(finalList_, &QComboBox::activated, this, [this](int index) {
        takeEdits();
        // No selection counts as the first entry. The size check still follows, because the list
        // of final matrices may be empty.
        const std::size_t i = index < 0 ? 0 : std::size_t(index);
        if (i >= presets_.final.size())
            return;
        model_->c = presets_.final[i].values;
        coefficientsToEdits();
    });
    // clicked is emitted for the user's clicks but not for setChecked, so setting these boxes from
    // code writes nothing to the sensor.
    connect(matrixOn_, &QCheckBox::clicked, this, [this](bool on) { model_->writeSwitch(model_->colourMatrixOn, on); });
    connect(doublerOn_, &QCheckBox::clicked, this, [this](bool on) { model_->writeSwitch(model_->doublerOn, on); });
    // Switching on writes both registers before the timer starts, and switching off stops the
    // timer before they are cleared, so no poll is started by this box while they are at 0. The
    // timer calls readCustomerColour every 500 ms.
    connect(customerBox_, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            killWindowTimer(kCustomerTimer);
        WriteRBUSMP(VirtualRegisterId, 0x106, on ? 1 : 0, 0xFFFF);
        WriteRBUSMP(VirtualRegisterId, 0x110, on ? 1 : 0, 0xFFFF);
        if (on)
            setWindowTimer(kCustomerTimer, 500);
    });
    for (QRadioButton* radio : {ycbcr_, yuv_, rgb_, rgbNoDoubler_})
        connect(radio, &QRadioButton::clicked, this, [this] { updateRows(); });
    // On a screen smaller than that, the docked list shrinks the dialog to fit (OnInitDialog) and its
    // controls scroll.
    resize(content->sizeHint());
    OnInitDialog();
}

CColorMatrixDlg::~CColorMatrixDlg() = default;

// Runs in a fixed order: the driver is initialised before its id is asked for, the model exists
// before the configuration is read, and the configuration is read before the presets, limits and
// switches that depend on the model are set up.
void CColorMatrixDlg::OnInitDialog()
{
    // Only the starting choice: ReadConfig below replaces it with RGB when the model is in signed
    // or sixteen-bit mode.
    ycbcr_->setChecked(true);
    yuv_->hide();
    InitRBUSDriverMaster(MasterInitCode);
    model_ = std::make_unique<ColourMatrixModel>(GetRBUSID(), cfgPath_);
    model_->scale = 128;
    presets_ = pictal::MatrixPresets(platform::toNativePath(folder_) + pictal::MatrixPresets::kFileName);
    // An unreadable preset file is reported and the dialog carries on. The fixed entries and the
    // original matrix are put into the lists further down.
    if (!presets_.load())
        platform::messageBox(presets_.file().unreadableText());
    SendRegFileVer4(cfgPath_, 4, 0);
    ReadConfig();
    presets_.setFixedEntries(model_.get());
    model_->rbusRead();
    // Must come between the register read and fillPresets(7): here c still holds the sensor's own
    // matrix, while fillPresets(7) replaces it with the first final preset.
    presets_.setOriginal(model_->c);
    for (int i = 0; i < 9; ++i) {
        lumera::CNumEdit* edit = coefficients_[std::size_t(i)];
        edit->InitWithIndex(std::intptr_t(messageHandle()), 0, model_->limit, -model_->limit, i + 1);
        edit->SetChangeCallback(pictal::SendEditChange<kCoefficientChanged, false>);
    }
    // A switch with a mask of 0 has no bit to set, so its box is disabled.
    matrixOn_->setEnabled(model_->colourMatrixOn.mask != 0);
    doublerOn_->setEnabled(model_->doublerOn.mask != 0);
    fillPresets(7);
    for (int i = 0; i < 9; ++i)
        coefficients_[std::size_t(i)]->setEnabled(model_->main[std::size_t(i)].configured());
    resetLevels();
    // Read a second time because fillPresets(7) left a preset's values in c. The edits must show
    // the sensor's matrix before deriveCorrection, which begins by taking the coefficients from
    // them.
    RBusRead();
    deriveCorrection();
    // Both backups start from the state just read, so Send Back up has something to write even if
    // Value Back up was never pressed.
    firstBackup_ = secondBackup_ = model_->v;
    fileList_.open(this, "ZT4120AWBFileList");
}

// Runs at start-up and again after each click activation. Signed and sixteen-bit mode both end
// with RGB checked. The setChecked calls emit no clicked signal, so updateRows has to be called at
// the end to bring the model's rows and the labels into line.
void CColorMatrixDlg::ReadConfig()
{
    model_->readConfig();
    if (model_->signedMode()) {
        rgb_->setChecked(true);
        ycbcr_->setChecked(false);
        ycbcr_->setEnabled(false);
        rgbNoDoubler_->setEnabled(false);
        doublerOn_->hide();
        for (QWidget* w : {static_cast<QWidget*>(hue_), static_cast<QWidget*>(freshCb_),
                           static_cast<QWidget*>(freshCr_), static_cast<QWidget*>(rgbToYuvList_)})
            w->setEnabled(false);
        // These are the spin bars of hue, Fresh Cb and Fresh Cr. They are disabled with their
        // edits, as a step on them would still change the model's values through OnVScroll.
        for (int id : {1026, 1029, 1037})
            findChild<QScrollBar*>(QString::number(id))->setEnabled(false);
    }
    if (model_->sixteenBit) {
        ycbcr_->setChecked(false);
        ycbcr_->hide();
        rgbNoDoubler_->hide();
        // This is what clears YCbCr if it was checked: Qt ignores setChecked(false) on the checked
        // button of an exclusive set, and lets go of it only when another one is checked.
        rgb_->setChecked(true);
    }
    updateRows();
}

// Turns the checked radio button into the model's row kind and names the matrix rows to match. The
// RGB rows are labelled R, G, B in signed mode but G, B, R otherwise, so the first row stands for
// a different colour in the two. With no button checked, the rows stay as they were.
void CColorMatrixDlg::updateRows()
{
    if (ycbcr_->isChecked() || yuv_->isChecked()) {
        model_->rows = ycbcr_->isChecked() ? MatrixRows::YCbCr : MatrixRows::Yuv;
        setRowLabels("Y", "U", "V");
    } else if (rgb_->isChecked()) {
        model_->rows = MatrixRows::Rgb;
        if (model_->signedMode())
            setRowLabels("R", "G", "B");
        else
            setRowLabels("G", "B", "R");
    } else if (rgbNoDoubler_->isChecked()) {
        model_->rows = MatrixRows::RgbNoDoubler;
        setRowLabels("G", "B", "R");
    }
}

void CColorMatrixDlg::setRowLabels(const char* a, const char* b, const char* c)
{
    rowLabels_[0]->setText(a);
    rowLabels_[1]->setText(b);
    rowLabels_[2]->setText(c);
}

// Brings the settings, correction, levels and radius from the edits into the model and the
// dialog's members. Call it before changing any of them in code, since a later call would put the
// old text back over the change. The nine matrix coefficients are not included;
// editsToCoefficients takes those.
void CColorMatrixDlg::takeEdits()
{
    ColourMatrixModel& m = *model_;
    m.globalGain = pictal::TypedNumber(globalGain_, m.globalGain);
    m.hue = typedInt(hue_, m.hue);
    m.freshCb = typedInt(freshCb_, m.freshCb);
    m.freshCr = typedInt(freshCr_, m.freshCr);
    m.uGain = pictal::TypedNumber(uGain_, m.uGain);
    m.vGain = pictal::TypedNumber(vGain_, m.vGain);
    for (std::size_t i = 0; i < 9; ++i)
        m.cc[i] = pictal::TypedNumber(correction_[i], m.cc[i]);
    for (std::size_t i = 0; i < levelEdits_.size(); ++i)
        levels_[i] = typedInt(levelEdits_[i], levels_[i]);
    radius_ = typedInt(radiusEdit_, radius_);
}

// The counterpart of takeEdits, again without the matrix coefficients. The next takeEdits reads
// this text back, so digits beyond the two decimals of a gain or the six of a correction do not
// outlast a round trip.
void CColorMatrixDlg::showEdits()
{
    const ColourMatrixModel& m = *model_;
    globalGain_->setText(decimal(m.globalGain, 2));
    hue_->setText(QString::number(m.hue));
    freshCb_->setText(QString::number(m.freshCb));
    freshCr_->setText(QString::number(m.freshCr));
    uGain_->setText(decimal(m.uGain, 2));
    vGain_->setText(decimal(m.vGain, 2));
    showCorrection();
    for (std::size_t i = 0; i < levelEdits_.size(); ++i)
        levelEdits_[i]->setText(QString::number(levels_[i]));
    radiusEdit_->setText(QString::number(radius_));
}

void CColorMatrixDlg::showCorrection()
{
    for (std::size_t i = 0; i < 9; ++i)
        correction_[i]->setText(decimal(model_->cc[i], 6));
}

void CColorMatrixDlg::editsToCoefficients()
{
    for (std::size_t i = 0; i < 9; ++i)
        model_->c[i] = coefficients_[i]->GetValue();
}

void CColorMatrixDlg::coefficientsToEdits()
{
    for (std::size_t i = 0; i < 9; ++i)
        coefficients_[i]->SetValue(model_->c[i]);
}

// Takes everything typed before the model derives the correction, then shows both the correction
// and the coefficients, so the edits agree with the model whichever of them it changed.
void CColorMatrixDlg::deriveCorrection()
{
    editsToCoefficients();
    takeEdits();
    showEdits();
    model_->deriveCorrection(kCorrectionFile);
    showCorrection();
    coefficientsToEdits();
}

// Sets levels_ and the edits together, because takeEdits would otherwise bring the old levels back
// from the text. The customer colour falls back to an even 200, 200, 200 until the next poll reads
// it. The correction is left alone.
void CColorMatrixDlg::resetLevels()
{
    levels_.fill(200);
    customer_ = {200, 200, 200};
    for (QLineEdit* edit : levelEdits_)
        edit->setText("200");
    for (QWidget* swatch : swatches_)
        swatch->update();
}

// lists is a set of bits: 1 for the corrections, 2 for RGB to YUV, 4 for the final matrices.
// Clearing a box drops its selection, so callers that refill one list select an entry themselves.
// The value 7 also selects the first entry of each list and loads it into the model, overwriting
// cc, a and c.
void CColorMatrixDlg::fillPresets(int lists)
{
    const auto fill = [](QComboBox* box, const auto& list) {
        box->clear();
        for (const auto& entry : list)
            box->addItem(QString::fromStdString(entry.name));
    };
    if (lists & 1)
        fill(correctionList_, presets_.correction);
    if (lists & 2)
        fill(rgbToYuvList_, presets_.rgbToYuv);
    if (lists & 4)
        fill(finalList_, presets_.final);
    if (lists != 7)
        return;
    correctionList_->setCurrentIndex(0);
    rgbToYuvList_->setCurrentIndex(0);
    finalList_->setCurrentIndex(0);
    // at(0) throws if one of these two lists is empty, so both need an entry before fillPresets(7)
    // is called. The final list may be empty, and c is then kept.
    model_->cc = presets_.correction.at(0).values;
    model_->a = presets_.rgbToYuv.at(0).values;
    if (!presets_.final.empty())
        model_->c = presets_.final[0].values;
}

std::array<int, 3> CColorMatrixDlg::swatchColour(int which) const
{
    // The clamp keeps the index into levels_ in range, so a negative number uses the first level
    // and one too large the last. The model still gets the number as it was passed.
    return ColourMatrixModel::swatchColour(which, levels_[std::size_t(std::clamp(which, 0, kLevels - 1))], customer_);
}

void CColorMatrixDlg::readCustomerColour()
{
    // Read in a statement of its own, so it comes before the other three. Those are read as
    // arguments of one call, whose order C++ leaves open, so nothing may depend on which comes
    // first.
    const int n = ReadRBUSMP(VirtualRegisterId, 0x11D, 0xFFFF);
    customer_ = ColourMatrixModel::customerColour(n, ReadRBUSMP(VirtualRegisterId, 0x111, 0xFFFF),
                                                  ReadRBUSMP(VirtualRegisterId, 0x112, 0xFFFF),
                                                  ReadRBUSMP(VirtualRegisterId, 0x113, 0xFFFF));
    swatches_[kLevels - 1]->update();
}

// A change in one coefficient edit writes at once, and RBusWrite takes all nine from the edits,
// not just the one that changed. The edits are set up with indices 1 to 9, within the bound of 16.
// The customer timer's ticks arrive here as well.
platform::LParam CColorMatrixDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    if (msg == kCoefficientChanged && wParam < 16)
        RBusWrite();
    else if (msg == platform::WM_TIMER && wParam == kCustomerTimer)
        readCustomerColour();
    return 0;
}

void CColorMatrixDlg::RBusRead()
{
    model_->rbusRead();
    coefficientsToEdits();
}

void CColorMatrixDlg::RBusWrite()
{
    // The edits are the source, not the c held in the model: a preset or a calculation reaches the
    // sensor this way only after coefficientsToEdits has shown it.
    editsToCoefficients();
    model_->rbusWrite();
}

void CColorMatrixDlg::OnVScroll(int scrollBarId, int code)
{
    // Typed values are taken first, so a step starts from what the edit shows and showEdits does
    // not wipe out typing in the other edits.
    takeEdits();
    const bool up = code == pictal::SpinScrollBar::kLineUp, down = code == pictal::SpinScrollBar::kLineDown;
    if (!up && !down)
        return;
    const int sign = up ? 1 : -1;
    ColourMatrixModel& m = *model_;
    const auto level = std::find(std::begin(kLevelSpins), std::end(kLevelSpins), scrollBarId);
    if (level != std::end(kLevelSpins)) {
        const auto i = std::size_t(level - std::begin(kLevelSpins));
        // Levels move by 4 and stop at the ends: 200 goes up to 204, 510 up to 512, and 2 down to
        // 0.
        levels_[i] = std::clamp(levels_[i] + 4 * sign, 0, 512);
        showEdits();
        // The model may give no change for a level; then the new level is shown and its swatch
        // repainted, but the correction and the coefficients stay.
        if (const auto delta = ColourMatrixModel::levelDelta(int(i), levels_[i], customer_[0], customer_[1],
                                                             customer_[2])) {
            m.adjustCorrection((*delta)[0], (*delta)[1], (*delta)[2]);
            coefficientsToEdits();
        }
        swatches_[i]->update();
        return;
    }
    switch (scrollBarId) {
    case 1025:
        // Gains move by 0.1 and stop at 0, with no upper limit: 1.00 goes up to 1.10, and 0.05
        // goes down to 0.
        m.globalGain = std::max(m.globalGain + 0.1 * sign, 0.0);
        break;
    case 1028:
        m.uGain = std::max(m.uGain + 0.1 * sign, 0.0);
        break;
    case 1027:
        m.vGain = std::max(m.vGain + 0.1 * sign, 0.0);
        break;
    case 1026:
        // The angles stop at the ends and do not wrap round: a step up from 180 stays at 180.
        m.hue = std::clamp(m.hue + sign, -180, 180);
        break;
    case 1029:
        m.freshCb = std::clamp(m.freshCb + sign, -180, 180);
        break;
    case 1037:
        m.freshCr = std::clamp(m.freshCr + sign, -180, 180);
        break;
    case 1104:
        // Added as long long because stepping up from INT_MAX would overflow an int, which is
        // undefined. The clamp then makes the conversion back exact.
        radius_ = int(std::clamp<long long>((long long)radius_ + sign, INT_MIN, INT_MAX));
        break;
    default:
        return;
    }
    showEdits();
    // After a step of one of the three angles the coefficients typed are taken into c as well.
    // Nothing is calculated here.
    if (scrollBarId == 1026 || scrollBarId == 1029 || scrollBarId == 1037)
        editsToCoefficients();
}

void CColorMatrixDlg::SaveToFile(const std::string& path)
{
    if (model_->debugMode) {
        // Messages on: a result file that cannot be saved is told, with the reason, and not listed.
        const int result = RWRegFileVer8(cfgPath_, path, 1, 3);
        // With -2 the file is left out of the list. Any other result lists it, but only a positive
        // one opens it in the editor, so 0 is listed without being opened.
        if (result == -2)
            return;
        if (result > 0)
            platform::openInTextEditor(platform::toNativePath(path));
    } else {
        // The model saves its own values, so the typed coefficients must be in it first.
        editsToCoefficients();
        // A file that could not be saved is not listed as if it held the matrix.
        if (const int error = model_->saveRegisterFile(path); error != 0) {
            platform::messageBox(platform::saveFailedText(path, error));
            return;
        }
    }
    fileList_.addFile(path);
}

void CColorMatrixDlg::LoadFromFile(const std::string& path)
{
    // In debug mode the file goes straight to the sensor and the matrix is read back from there.
    // Otherwise it is loaded into the model and becomes a final preset named after the path.
    if (model_->debugMode) {
        SendRegFileVer4(path, 1, 0);
        RBusRead();
        return;
    }
    // A file that cannot be loaded ends here without a message, and the preset list and the edits
    // stay as they are.
    if (!model_->loadRegisterFile(path))
        return;
    presets_.insertFinal(model_->c, pictal::PresetTitleFromPath(path));
    fillPresets(4);
    finalList_->setCurrentIndex(int(pictal::MatrixPresets::kFinalInsert));
    coefficientsToEdits();
}

void CColorMatrixDlg::LoadCorrection(const std::string& path)
{
    // No value means the file could not be used; the message is shown and the correction and its
    // presets are untouched. No takeEdits is needed on this path, as showCorrection rewrites only
    // the correction edits.
    const auto m = pictal::ReadCorrectionFile(path);
    if (!m) {
        platform::messageBox("Can not find file");
        return;
    }
    model_->cc = *m;
    showCorrection();
    presets_.insertCorrection(*m, pictal::PresetTitleFromPath(path));
    fillPresets(1);
    correctionList_->setCurrentIndex(int(pictal::MatrixPresets::kCorrectionInsert));
}

void CColorMatrixDlg::SaveCorrection(const std::string& path)
{
    // Saves the correction as it is typed now. An error of 0 from replaceFile means success, and
    // nothing is said then.
    takeEdits();
    if (const int error = platform::replaceFile(platform::toNativePath(path), pictal::CorrectionFileText(model_->cc));
        error != 0)
        platform::messageBox(platform::notFoundOrSaveFailedText("Can not find 'crossmat.dat' file", path, error));
}

void CColorMatrixDlg::mousePressEvent(QMouseEvent* e)
{
    // A press on the client area drags the dialog as its caption would.
    pictal::dragByBody(*this, *e);
    QDialog::mousePressEvent(e);
}

// Together with hideEvent this limits the polling to the time the dialog is visible. The box stays
// checked while hidden, so showing the dialog again takes the polling up where it stopped.
void CColorMatrixDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (customerBox_->isChecked())
        setWindowTimer(kCustomerTimer, 500);
}

void CColorMatrixDlg::hideEvent(QHideEvent* e)
{
    killWindowTimer(kCustomerTimer);
    QDialog::hideEvent(e);
}

void CColorMatrixDlg::closeEvent(QCloseEvent* e)
{
    // A failed save is reported but does not keep the dialog open.
    if (const int error = presets_.save(); error != 0)
        platform::messageBox(platform::saveFailedText(presets_.file().path(), error));
    fileList_.close();
    // Ignoring the event stops Qt from closing the window itself, and hide() takes it off the
    // screen instead, which also ends the customer timer through hideEvent. A caller of close()
    // gets false although the dialog has gone.
    e->ignore();
    hide();
}
