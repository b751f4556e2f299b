// The output window control dialog: six spins step the sensor's window, written at every step; Enter in
// an edit writes the numbers typed.
#include "pictal/window_ctl_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "pictal/spin_scroll_bar.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/qt/file_dialog.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

using pictal::SpinScrollBar;
using pictal::WindowControl;

// Keeps a WindowControl model, four edits and the sensor in step. A spin or Enter first takes the
// typed numbers into the model, then has the model write them, and last shows what the model
// holds, so the edits can change under the user. Construction must end with OnInitDialog, which
// reads the configuration and then the registers into widgets that have to exist by then. The
// register file is also what Debug opens and what a save starts from.
std::unique_ptr<CWindowCtlDlg> CWindowCtlDlg::CreateModeless(int range)
{
    return std::unique_ptr<CWindowCtlDlg>(new CWindowCtlDlg({}, {}, range));
}

std::unique_ptr<CWindowCtlDlg> CWindowCtlDlg::CreateModeless2(const std::string& regFile, const std::string& second)
{
    return std::unique_ptr<CWindowCtlDlg>(new CWindowCtlDlg(regFile, second, WindowControl::kDefaultRange));
}

CWindowCtlDlg::CWindowCtlDlg(const std::string& regFile, const std::string& second, int range)
    : QDialog(nullptr), platform::MessageWindow(this), regFile_(regFile), second_(second)
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Window Control 1.1");
    // Columns 1 and 2 hold the horizontal edits and spins, 3 and 4 the vertical ones, with the
    // labels in 0 and 5. Rows 1 to 4 are start, end, shift and size.
    auto* grid = new QGridLayout(this);
    const auto label = [this](const char* text, int id) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::number(id));
        return l;
    };
    // All six spins share this one handler and are told apart by the id they pass.
    const auto step = [this](int id, int code) { OnVScroll(id, code); };
    grid->addWidget(label("Horizontal", 2016), 0, 1);
    grid->addWidget(label("Vertical", 2017), 0, 3);
    // The index into these ids is the one takeEdits and showValues use for the model's values, so
    // the three orders must change together.
    const int editIds[4] = {2006, 2009, 2012, 2014};
    for (int i = 0; i < 4; ++i) {
        edits_[i] = new QLineEdit("0", this);
        edits_[i]->setObjectName(QString::number(editIds[i]));
        // Letters are refused, but an empty edit or a lone minus sign can still stand there while
        // typing; takeEdits copes with those.
        edits_[i]->setValidator(new QIntValidator(edits_[i]));
        edits_[i]->installEventFilter(this);
    }
    grid->addWidget(label("Start", 2021), 1, 0);
    grid->addWidget(edits_[0], 1, 1);
    grid->addWidget(new SpinScrollBar(WindowControl::HStartSpin, step, this), 1, 2);
    grid->addWidget(edits_[2], 1, 3);
    grid->addWidget(new SpinScrollBar(WindowControl::VStartSpin, step, this), 1, 4);
    // Kept as members because OnInitDialog may rename them.
    endLabels_[0] = label("End", 2022);
    endLabels_[1] = label("End", 2024);
    grid->addWidget(endLabels_[0], 2, 0);
    grid->addWidget(edits_[1], 2, 1);
    grid->addWidget(new SpinScrollBar(WindowControl::HEndSpin, step, this), 2, 2);
    grid->addWidget(endLabels_[1], 2, 5);
    grid->addWidget(edits_[3], 2, 3);
    grid->addWidget(new SpinScrollBar(WindowControl::VEndSpin, step, this), 2, 4);
    grid->addWidget(label("Shift", 2023), 3, 0);
    grid->addWidget(new SpinScrollBar(WindowControl::HShiftSpin, step, this), 3, 2);
    grid->addWidget(label("Shift", 2025), 3, 5);
    grid->addWidget(new SpinScrollBar(WindowControl::VShiftSpin, step, this), 3, 4);
    grid->addWidget(label("Size", 2026), 4, 0);
    width_ = label("640", 2018);
    height_ = label("480", 2019);
    grid->addWidget(width_, 4, 1);
    grid->addWidget(height_, 4, 3);

    auto* readAll = new QPushButton("Real All", this);
    readAll->setObjectName("2020");
    changeDisplay_ = new QCheckBox("Change Display ", this);
    changeDisplay_->setObjectName("2032");
    auto* debug = new QPushButton("Debug", this);
    debug->setObjectName("2075");
    auto* save = new QPushButton("Save to File", this);
    save->setObjectName("2080");
    grid->addWidget(readAll, 5, 0);
    grid->addWidget(changeDisplay_, 5, 1);
    grid->addWidget(debug, 5, 3);
    grid->addWidget(save, 5, 4, 1, 2);
    connect(readAll, &QPushButton::clicked, this, &CWindowCtlDlg::ReadAll);
    connect(debug, &QPushButton::clicked, this, &CWindowCtlDlg::OnDebug);
    connect(save, &QPushButton::clicked, this, [this] {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogMode::Save;
        request.parent = this;
        request.filter = "ALL Files(*.*) | *.*; |txt Files(*.txt) | *.txt; ||";
        const QString path = platform::chooseFile(request);
        // An empty path means no file was chosen, and nothing is saved.
        if (!path.isEmpty())
            SaveToFile(path.toStdString());
    });

    InitRBUSDriverMaster(MasterInitCode);
    model_ = std::make_unique<WindowControl>(GetRBUSID(), regFile_);
    // Set before OnInitDialog, whose readConfig may replace it; set afterwards, it would override
    // the configuration.
    model_->range = range;
    OnInitDialog();
}

void CWindowCtlDlg::OnInitDialog()
{
    // Comes first, so that sizeMode is tested with the configuration applied.
    model_->readConfig();
    if (model_->sizeMode) {
        // The lookup goes by the object name each SpinScrollBar makes from its id, so two of the
        // spin ids must be 2010 and 2015 for it to find a bar.
        for (const char* id : {"2010", "2015"})
            findChild<QScrollBar*>(id)->setEnabled(false);
        endLabels_[0]->setText("Size");
        endLabels_[1]->setText("Size");
    }
    ReadAll();
}

// Enter in an edit writes what the four edits show, held as a step holds it, without stepping. The edit's own
// handling would pass it on only for a complete number, and to no effect.
bool CWindowCtlDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && std::ranges::find(edits_, watched) != std::end(edits_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeEdits();
            writeShown();
            // Taking the event here keeps the key from the edit and from the dialog, where Enter
            // could press a default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

platform::LParam CWindowCtlDlg::handleMessage(unsigned, platform::WParam, platform::LParam)
{
    return 0;
}

void CWindowCtlDlg::ReadAll()
{
    model_->readAll();
    showValues();
}

void CWindowCtlDlg::takeEdits()
{
    // Same order as edits_: entry 1 is the horizontal end, entry 2 the vertical start.
    int* values[4] = {&model_->hStart, &model_->hEnd, &model_->vStart, &model_->vEnd};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = edits_[i]->text().toInt(&ok);
        // Text that is no whole number, such as an empty edit, leaves the model's value as it was.
        // The other edits are still taken.
        if (ok)
            *values[i] = v;
    }
}

// Nothing is connected to the edits' text changes, so setting them here starts no further write.
void CWindowCtlDlg::showValues()
{
    const int values[4] = {model_->hStart, model_->hEnd, model_->vStart, model_->vEnd};
    for (int i = 0; i < 4; ++i)
        edits_[i]->setText(QString::number(values[i]));
    width_->setText(QString::number(model_->width()));
    height_->setText(QString::number(model_->height()));
}

void CWindowCtlDlg::OnVScroll(int spin, int code)
{
    // Taken before the step, so it starts from what the user sees: with 10 in the model and 100
    // typed, the step works on 100.
    takeEdits();
    // On a false result nothing is written or redrawn, though the typed numbers are in the model
    // already.
    if (model_->step(spin, code))
        writeShown();
}

// The edits and sizes show the values as held for the registers, which is what reads back.
void CWindowCtlDlg::writeShown()
{
    // The box is read at each write, so ticking it has no effect until the next step or Enter.
    model_->writeAll(changeDisplay_->isChecked());
    showValues();
}

void CWindowCtlDlg::OnDebug()
{
    platform::openInTextEditor(platform::toNativePath(regFile_));
}

// Reads regFile_ and writes the result to the given path. The editor opens only on a positive
// result, so a failed save opens nothing.
void CWindowCtlDlg::SaveToFile(const std::string& path)
{
    // Messages on: a result file that cannot be saved is told, with the reason.
    if (RWRegFileVer4(regFile_, path, 1, 3) > 0)
        platform::openInTextEditor(path);
}
