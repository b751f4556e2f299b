// CImageProcessDlg: the image processing window.
#include "lumera/analysis/image_process_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "lumera/analysis/image_file_viewer.h"
#include "lumera/analysis/image_process.h"
#include "lumera/capture_engine.h"
#include "platform/core/file_replace.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

namespace {

// Builds the image processing window and ties its controls to the viewer's settings words. A click
// on a switch or a choice in a list writes its words at once, and GetStatus goes the other way,
// setting the controls from the words. Text files go through ImageProcessFiles straight into the
// same words, while picture files go through the ImageFileViewer this dialog owns. Create must run
// first, since the other methods use the widgets it makes.
struct Switch {
    int id;
    const char* caption;
    int word;
};

// The order sets the layout: entry i goes to row i / 2, column i % 2, so entry 5, "Vertical Flip",
// sits in row 2, column 1. The eight entries fill rows 0 to 3, and the import buttons start at row
// 4; a ninth entry would need those rows moved down.
constexpr Switch kProcessing[] = {
    { 1174, "Simple Interpolation", vs::kBayerConversionSelect },
    { 1165, "Simple AWB", vs::kRgbWhiteBalance },
    { 1166, "S/W Color Matrix", vs::kColorMatrixOn },
    { 1167, "S/W Gamma", vs::kToneCurveOn },
    { 1175, "Mirror", vs::kMirror },
    { 1176, "Vertical Flip", vs::kOrientation },
    { 1177, "Center View", vs::kCentrePixel },
    { 1179, "LSB/MSB Swap", vs::kReverseBits },
};
// Kept out of the table because it belongs to the analysis group, but made by the same addSwitch,
// so GetStatus refreshes it with the others.
constexpr Switch kSeparate = { 1187, "4 Channel Seperate", vs::kQuadrants };

constexpr const char* kTextFilter = "ALL Files(*.*) | *.*; |DAT Files(*.txt) | *.txt; ||";
constexpr const char* kImageFilter = "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||";

} // namespace

CImageProcessDlg::CImageProcessDlg(AllFormatViewerDlg& owner)
    : AnalysisDialog(owner, 140, "Image Processing")
    , imageFiles_(std::make_unique<ImageFileViewer>(owner))
{
}

// Defined here, where ImageFileViewer is a complete type, as the unique_ptr needs in order to
// delete it.
CImageProcessDlg::~CImageProcessDlg() = default;

void CImageProcessDlg::Create()
{
    auto* column = new QVBoxLayout(this);
    auto* processing = new QGroupBox("S/W Image processing", this);
    auto* grid = new QGridLayout(processing);
    const auto addSwitch = [this](const Switch& s, QWidget* parent) {
        auto* box = new QCheckBox(s.caption, parent);
        box->setObjectName(QString::number(s.id));
        // Qt emits clicked for the user's action but not for setChecked, so GetStatus can update
        // the boxes without writing the words back. The word is copied into the handler, which
        // outlives this call.
        connect(box, &QCheckBox::clicked, this, [this, box, word = s.word] { state().set(word, box->isChecked() ? 1 : 0); });
        // Keyed by settings word, so each switch needs a word of its own; GetStatus walks this
        // map.
        switches_[s.word] = box;
        return box;
    };
    int row = 0;
    for (const Switch& s : kProcessing) {
        grid->addWidget(addSwitch(s, processing), row / 2, row % 2);
        ++row;
    }
    const auto button = [](const char* caption, int id, QWidget* parent) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::number(id));
        return b;
    };
    auto* importMatrix = button("Import Clr Mtx", 1079, processing);
    auto* importKnots = button("Im ZTFmt", 1080, processing);
    auto* importTable = button("Im GenFmt", 1081, processing);
    auto* exportTable = button("Out GenFmt", 1082, processing);
    grid->addWidget(importMatrix, 4, 0);
    grid->addWidget(importKnots, 4, 1);
    grid->addWidget(importTable, 5, 0);
    grid->addWidget(exportTable, 5, 1);
    // The three imports share one signature, so one helper asks for the path and runs whichever it
    // is given; a cancelled dialog gives an empty path and changes nothing. The handlers below
    // copy the helper, because it is a local that ends with Create.
    const auto runImport = [this](bool (*import)(const std::string&, const ViewerState&)) {
        if (const std::string path = askTextFile(false); !path.empty())
            import(path, state());
    };
    connect(importMatrix, &QPushButton::clicked, this, [runImport] { runImport(&ImageProcessFiles::ImportColorMatrix); });
    connect(importKnots, &QPushButton::clicked, this, [runImport] { runImport(&ImageProcessFiles::ImportKnotCurve); });
    connect(importTable, &QPushButton::clicked, this, [runImport] { runImport(&ImageProcessFiles::ImportCurveTable); });
    connect(exportTable, &QPushButton::clicked, this, [this] {
        int error = 0;
        // An empty path stops the test before the export, so cancelling shows no message. The
        // message appears only when a chosen file could not be saved, with the error the export
        // reported.
        if (const std::string path = askTextFile(true);
            !path.empty() && !ImageProcessFiles::ExportCurveTable(path, state(), &error))
            platform::messageBox(platform::saveFailedText(path, error));
    });
    import_ = new QCheckBox("Image Import Enable", processing);
    import_->setObjectName("1180");
    connect(import_, &QCheckBox::clicked, this, [this] { onImportToggle(); });
    grid->addWidget(import_, 6, 0, 1, 2);
    path_ = new QLineEdit(processing);
    path_->setObjectName("1073");
    browse_ = button("..", 1139, processing);
    connect(browse_, &QPushButton::clicked, this, [this] { chooseImageFile(); });
    auto* to8 = button("24->8", 1201, processing);
    connect(to8, &QPushButton::clicked, this, [this] { imageFiles_->ConvertTo8Bit(); });
    grid->addWidget(path_, 7, 0);
    grid->addWidget(browse_, 7, 1);
    grid->addWidget(to8, 8, 0);
    column->addWidget(processing);

    auto* analysis = new QGroupBox("Image Analysis", this);
    auto* analysisGrid = new QGridLayout(analysis);
    analysisGrid->addWidget(new QLabel("RGB Channel", analysis), 0, 0);
    channels_ = new QComboBox(analysis);
    channels_->setObjectName("1172");
    channels_->addItems({ "All Channels", "R Channel", "G Channel", "B Channel" });
    analysisGrid->addWidget(channels_, 0, 1);
    analysisGrid->addWidget(new QLabel("Bit Selection ", analysis), 1, 0);
    bits_ = new QComboBox(analysis);
    bits_->setObjectName("1171");
    bits_->addItems({ "All Bits", "Bit 7 Display", "Bit 6 Display", "Bit 5 Display", "Bit 4 Display", "Bit 3 Display",
        "Bit 2 Display", "Bit 1 Display", "Bit 0 Display" });
    analysisGrid->addWidget(bits_, 1, 1);
    analysisGrid->addWidget(addSwitch(kSeparate, analysis), 2, 0, 1, 2);
    // Qt emits activated only for a choice by the user, so the setCurrentIndex calls in
    // OnInitDialog and GetStatus do not reach onListChange and overwrite the words.
    connect(channels_, &QComboBox::activated, this, [this] { onListChange(); });
    connect(bits_, &QComboBox::activated, this, [this] { onListChange(); });
    column->addWidget(analysis);

    auto* bottom = new QHBoxLayout;
    auto* status = button("Get Status", 1196, this);
    connect(status, &QPushButton::clicked, this, [this] { GetStatus(); });
    bottom->addWidget(status);
    bottom->addWidget(makeTopFocusBox(1178));
    column->addLayout(bottom);
    // Comes after all the widgets are made, since it uses both lists, the path field, the browse
    // button and, through GetStatus, the switch boxes.
    OnInitDialog();
    finishCreate();
}

bool CImageProcessDlg::OnInitDialog()
{
    shown_ = false;
    bits_->setCurrentIndex(0);
    channels_->setCurrentIndex(0);
    // The path field and the browse button are usable only while the import box is ticked;
    // onImportToggle switches them together.
    path_->setEnabled(false);
    browse_->setEnabled(false);
    GetStatus();
    return true;
}

void CImageProcessDlg::ShowDialog()
{
    show();
    shown_ = true;
}

void CImageProcessDlg::HideDialog()
{
    hide();
    shown_ = false;
}

void CImageProcessDlg::GetStatus()
{
    const ViewerState s = state();
    // Only the value 1 shows as ticked; any other value, even a nonzero one, shows as clear.
    for (const auto& [word, box] : switches_)
        box->setChecked(s.get(word) == 1);
    bits_->setCurrentIndex(0);
    // Falls back to entry 0, the "All" choice, when the view is off or the stored value has no
    // entry. With nine bit entries, 8 is the highest index shown and 9 gives 0.
    const auto index = [](int on, int value, int count) { return on != 0 && value >= 0 && value < count ? value : 0; };
    channels_->setCurrentIndex(index(s.get(vs::kChannelViewOn), s.get(vs::kChannel), channels_->count()));
    bits_->setCurrentIndex(index(s.get(vs::kBitPlaneOn), s.get(vs::kBitSelector), bits_->count()));
}

void CImageProcessDlg::onListChange()
{
    const ViewerState s = state();
    const int bit = bits_->currentIndex();
    // Entry 0 only switches the view off and leaves the selector word at its last value. The
    // selector holds the list index, not the bit number: "Bit 5 Display" is entry 3 and stores 3.
    s.set(vs::kBitPlaneOn, bit > 0 ? 1 : 0);
    if (bit > 0)
        s.set(vs::kBitSelector, bit);
    const int channel = channels_->currentIndex();
    s.set(vs::kChannelViewOn, channel > 0 ? 1 : 0);
    if (channel > 0)
        s.set(vs::kChannel, channel);
}

void CImageProcessDlg::onImportToggle()
{
    const bool on = import_->isChecked();
    path_->setEnabled(on);
    browse_->setEnabled(on);
    if (on) {
        // Must come before OpenImageFile: entering stores the live frame size, and opening a
        // picture overwrites those words. In the other order, leaving would restore the picture's
        // size instead of the live one.
        imageFiles_->EnterImageFileMode();
        // Text typed into the field takes effect here, when the box is ticked; an empty field
        // enters the mode without opening a file.
        imagePath_ = path_->text().toStdString();
        if (!imagePath_.empty())
            imageFiles_->OpenImageFile(imagePath_);
    } else {
        imageFiles_->LeaveImageFileMode();
    }
}

void CImageProcessDlg::chooseImageFile()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Open;
    request.parent = this;
    request.filter = kImageFilter;
    const QString chosen = platform::chooseFile(request);
    // Cancelling keeps the current picture and path.
    if (chosen.isEmpty())
        return;
    imagePath_ = chosen.toStdString();
    // The browse button is enabled only in import mode, so the live frame size has already been
    // stored when this replaces it.
    imageFiles_->OpenImageFile(imagePath_);
    path_->setText(chosen);
}

std::string CImageProcessDlg::askTextFile(bool save)
{
    // Returns an empty string when the user cancels, which the callers test before touching a
    // file.
    platform::FileDialogRequest request;
    request.mode = save ? platform::FileDialogMode::Save : platform::FileDialogMode::Open;
    request.parent = this;
    request.filter = kTextFilter;
    return platform::chooseFile(request).toStdString();
}

} // namespace lumera
