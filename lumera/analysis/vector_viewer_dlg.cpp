// CVectorViewerDlg: the vector viewer window.
#include "lumera/analysis/vector_viewer_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/analysis/analysis_line.h"
#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/graph_save.h"
#include "lumera/analysis/line_mode_controls.h"
#include "lumera/analysis/vector_plot.h"
#include "lumera/capture_engine.h"
#include "platform/core/file_replace.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

namespace {

// Runs the vectorscope window: a control panel on the left and, to its right, a graph redrawn by a
// timer from the current display frame. Create builds the widgets and then sets their starting
// state; showing and hiding switch the timer together with this viewer's bit in the shared
// analysis line flag. RedrawGraph keeps the finished picture in shown_, and paintEvent copies it
// to the window, adding calibration marks when Position View is checked. Typed numbers reach the
// fields through takeValues and return through showValues.
constexpr const char* kPositionsFilter = "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||";

// Paints from back to front: background, dotted grid, labels, white cross and frame, then the
// target discs, so that later parts stay visible over earlier ones.
void drawVectorGraticule(QPainter& p, int W, int H)
{
    const QColor back(78, 180, 78);
    p.setPen(back);
    p.setBrush(back);
    p.drawRect(0, 0, W, H);
    const int L = VectorPlot::kLeft, T = VectorPlot::kTop, R = VectorPlot::right(W), B = VectorPlot::bottom(H);
    p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    for (int i = 0; i <= 8; ++i) {
        const int y = T + i * (B - T) / 8;
        p.drawLine(L, y, R, y);
        const int x = L + i * (R - L) / 8;
        p.drawLine(x, T, x, B);
    }
    p.setPen(QColor(200, 200, 200));
    // Labels run from -1.00 at index 0 to 1.00 at index 8; index 6 gives 0.50. The vertical axis
    // asks for 8 - i because y grows downwards and the top must read 1.00.
    const auto label = [](int i) {
        return i == 4 ? QString("0") : QString::asprintf("%1.2f", (i - 4) / 4.0);
    };
    for (int i = 0; i <= 8; ++i) {
        const int y = i * (B - T) / 8 + 13;
        p.drawText(QRect(3, y, 35, 20), Qt::AlignRight | Qt::AlignVCenter, label(8 - i));
        // The text is right-aligned in a box 30 wide, so the short "0" gets a box 12 pixels
        // further left to sit near the centre line.
        const int x = (i == 4 ? L - 25 : L - 13) + i * (R - L) / 8;
        p.drawText(QRect(x, B + 10, 30, 30), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label(i));
    }
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(L, T + (B - T) / 2, R, T + (B - T) / 2);
    p.drawLine(L + (R - L) / 2, T, L + (R - L) / 2, B);
    p.drawRect(L, T, R - L, B - T);
    for (const VectorPlot::Target& t : VectorPlot::targets()) {
        const QColor c(t.colour.r, t.colour.g, t.colour.b);
        p.setPen(c);
        p.setBrush(c);
        const PlotPoint at = VectorPlot::chromaPoint(t.r, t.g, t.b, W, H);
        p.drawEllipse(QRect(QPoint(at.x - 5, at.y - 5), QPoint(at.x + 5, at.y + 5)));
    }
}

} // namespace

CVectorViewerDlg::CVectorViewerDlg(AllFormatViewerDlg& owner)
    : AnalysisDialog(owner, 137, "Vector Viewer")
{
}

// Each control must exist before OnInitDialog runs, since that method uses the pointers without
// checking them.
void CVectorViewerDlg::Create()
{
    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, VectorPlot::kGraphLeft - 4, 480);
    auto* column = new QVBoxLayout(panel);

    auto* basic = new QGroupBox("Basic control", panel);
    auto* basicLayout = new QVBoxLayout(basic);
    // The controls receive callbacks instead of values, so the state and frame size can be read at
    // the time they are needed.
    line_ = new LineModeControls(basic,
        { "Horizontal", "Vertical", "Diagonal(TL<->BR)", "Diagonal(TR<->BL)" }, [this] { return state(); },
        [this] { return QSize(engine().frameWidth(), engine().frameHeight()); });
    basicLayout->addWidget(line_);
    column->addWidget(basic);

    auto* advance = new QGroupBox("Advance control", panel);
    // The point radios have a grid of their own: sharing columns with the edits below squeezed them.
    auto* advanceLayout = new QVBoxLayout(advance);
    auto* pointGrid = new QGridLayout;
    auto* grid = new QGridLayout;
    advanceLayout->addLayout(pointGrid);
    advanceLayout->addLayout(grid);
    static constexpr int pointIds[] = { 1221, 1226, 1227, 1228, 1229, 1230, 1231 };
    static constexpr const char* pointNames[] = { "A", "B", "C", "D", "E", "F", "Center" };
    for (int i = 0; i < 7; ++i) {
        auto* radio = new QRadioButton(pointNames[i], advance);
        radio->setObjectName(QString::number(pointIds[i]));
        // The index is stored, not the control id: 0 to 5 for A to F and 6 for Center.
        connect(radio, &QRadioButton::clicked, this, [this, i] { selected_ = i; });
        // Four cells make a row, so F (i = 5) goes to row 1, column 1, and Center spans the two
        // columns after it.
        pointGrid->addWidget(radio, i / 4, i % 4, 1, i == 6 ? 2 : 1);
        points_[static_cast<std::size_t>(i)] = radio;
    }
    const auto edit = [&](const char* caption, int id, int row) {
        grid->addWidget(new QLabel(caption, advance), row, 0, 1, 2);
        auto* e = new QLineEdit(advance);
        e->setObjectName(QString::number(id));
        grid->addWidget(e, row, 2);
        return e;
    };
    xEdit_ = edit("X pos", 1235, 0);
    yEdit_ = edit("Y pos", 1236, 1);
    recSize_ = edit("Rec Size", 1237, 2);
    grid->addWidget(makeStepScrollBar(advance, 1269,
                        [this](int delta) {
                            // Typed text is taken in first; otherwise showValues would overwrite
                            // it with the old fields. The size stops at 0 when stepped down.
                            takeValues();
                            positions_.recSize = std::max(positions_.recSize + delta, 0);
                            showValues();
                        }),
        2, 3);
    calibration_ = new QCheckBox("Position Calibration", advance);
    calibration_->setObjectName("1244");
    positionView_ = new QCheckBox("Position View", advance);
    positionView_->setObjectName("1271");
    for (QCheckBox* box : { calibration_, positionView_ })
        connect(box, &QCheckBox::clicked, this, [this] {
            // A click on either box commits the typed numbers and writes back the accepted ones,
            // so text that is not a number reverts to the last value.
            takeValues();
            showValues();
        });
    grid->addWidget(calibration_, 3, 0, 1, 4);
    grid->addWidget(positionView_, 4, 0, 1, 4);
    auto* save = new QPushButton("Save", advance);
    save->setObjectName("1243");
    connect(save, &QPushButton::clicked, this, [this] { SavePositions(); });
    auto* load = new QPushButton("Load", advance);
    load->setObjectName("1245");
    connect(load, &QPushButton::clicked, this, [this] { LoadPositions(); });
    grid->addWidget(save, 5, 0, 1, 2);
    grid->addWidget(load, 5, 2, 1, 2);
    column->addWidget(advance);

    running_ = new QCheckBox("Running Vector View", panel);
    running_->setObjectName("1270");
    // The clicked signal comes from the user, not from setChecked, so ShowViewer and HideViewer
    // have to start and stop the timer themselves.
    connect(running_, &QCheckBox::clicked, this, [this] {
        if (running_->isChecked())
            setWindowTimer(kTimer, 500);
        else
            killWindowTimer(kTimer);
    });
    column->addWidget(running_);
    topFocusBox_ = makeTopFocusBox();
    column->addWidget(topFocusBox_);
    auto* graphSave = new QPushButton("Graph Save", panel);
    graphSave->setObjectName("1246");
    connect(graphSave, &QPushButton::clicked, this, [this] { SaveGraph(); });
    column->addWidget(graphSave);
    column->addStretch();

    resize(790, 480);
    setSizeGripEnabled(true);
    OnInitDialog();
    finishCreate();
}

bool CVectorViewerDlg::OnInitDialog()
{
    selected_ = 6;
    // setChecked does not run the clicked handler, so selected_ is set separately to agree with
    // the radio.
    points_[6]->setChecked(true);
    positions_ = CalibrationPositions{};
    calibration_->setChecked(true);
    line_->initialise();
    showValues();
    topFocusBox_->hide();
    return true;
}

// A field changes only when its text parses as an int; an empty or malformed edit keeps the old
// value. A negative size becomes 0, for which no calibration mark is found.
void CVectorViewerDlg::takeValues()
{
    bool ok = false;
    if (const int v = xEdit_->text().toInt(&ok); ok)
        xPos_ = v;
    if (const int v = yEdit_->text().toInt(&ok); ok)
        yPos_ = v;
    if (const int v = recSize_->text().toInt(&ok); ok)
        positions_.recSize = std::max(v, 0);
}

void CVectorViewerDlg::showValues()
{
    xEdit_->setText(QString::number(xPos_));
    yEdit_->setText(QString::number(yPos_));
    recSize_->setText(QString::number(positions_.recSize));
}

void CVectorViewerDlg::ShowViewer()
{
    show();
    running_->setChecked(true);
    const ViewerState s = state();
    // Value 2 in the flag is this viewer's; the OR keeps value 1, which the wave viewer uses.
    s.set(vs::kAnalysisLineOn, s.get(vs::kAnalysisLineOn) | 2);
    setWindowTimer(kTimer, 700);
    // The window comes up with a graph, not with an empty plot until the first tick.
    RedrawGraph();
}

void CVectorViewerDlg::HideViewer()
{
    hide();
    running_->setChecked(false);
    const ViewerState s = state();
    // Clears value 2 alone within the low byte: a flag of 3 becomes 1, so a running wave viewer
    // keeps its line.
    s.set(vs::kAnalysisLineOn, s.get(vs::kAnalysisLineOn) & 0xFD);
    killWindowTimer(kTimer);
}

void CVectorViewerDlg::onClose()
{
    HideViewer();
    // The window flags pair the viewers the other way round from the line flag: here this window
    // is value 1.
    owner().setAnalysisWindowFlags(owner().analysisWindowFlags() & ~1);
}

void CVectorViewerDlg::onTimer(unsigned id)
{
    if (id == kTimer)
        RedrawGraph();
}

QImage CVectorViewerDlg::RenderGraph(const FrameSnapshot& frame, int mode, int column, int row, int W, int H)
{
    // A bitmap of at least 1 x 1 keeps the image non-null, so the painter has something to open
    // even when W or H is zero or negative.
    QImage graph(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    QPainter p(&graph);
    drawVectorGraticule(p, W, H);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // An empty frame yields no samples and leaves the bare graticule. Both rectangle corners are
    // inclusive, so a dot covers 3 x 3 pixels.
    for (const PlotPoint& dot : VectorPlot::samples(frame, mode, column, row, W, H))
        p.drawEllipse(QRect(QPoint(dot.x - 1, dot.y - 1), QPoint(dot.x + 1, dot.y + 1)));
    return graph;
}

// Takes a new snapshot on each call, so a saved graph may show a later frame than the one on
// screen.
QImage CVectorViewerDlg::currentGraph()
{
    const ViewerState s = state();
    return RenderGraph(TakeDisplaySnapshot(engine()), AnalysisLine::mode(s), s.get(vs::kPointX), s.get(vs::kPointY),
        width() - VectorPlot::kGraphLeft, height());
}

void CVectorViewerDlg::RedrawGraph()
{
    // At this width or less no room is left beside the panel, and the previous picture is kept.
    if (width() <= VectorPlot::kGraphLeft)
        return;
    shown_ = currentGraph();
    update();
}

void CVectorViewerDlg::markCalibrationPoints(QImage& client)
{
    // One snapshot serves the whole loop, so the marks all describe the same frame. Positions
    // whose square holds no pixel are skipped.
    const FrameSnapshot frame = TakeDisplaySnapshot(engine());
    QPainter p(&client);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    for (const PlotPoint& at : positions_.points)
        if (const auto mark
            = VectorPlot::calibrationMark(frame, at.x, at.y, positions_.recSize, client.width(), client.height()))
            p.drawEllipse(QRect(QPoint(mark->x - 5, mark->y - 5), QPoint(mark->x + 5, mark->y + 5)));
}

void CVectorViewerDlg::paintEvent(QPaintEvent*)
{
    // Until the first RedrawGraph there is no picture to copy.
    if (shown_.isNull())
        return;
    QPainter p(this);
    if (positionView_->isChecked()) {
        // The marks are drawn in client coordinates over the graph.
        QImage client(size(), QImage::Format_RGB32);
        client.fill(palette().window().color());
        // The temporary painter ends with this statement, which matters because
        // markCalibrationPoints opens its own painter on the same image and only one may be active
        // at a time.
        QPainter(&client).drawImage(VectorPlot::kGraphLeft, 0, shown_);
        markCalibrationPoints(client);
        // Copies just the part right of the panel, from the same x in the client image, so the
        // marks keep their places.
        p.drawImage(VectorPlot::kGraphLeft, 0, client, VectorPlot::kGraphLeft, 0);
        return;
    }
    p.drawImage(VectorPlot::kGraphLeft, 0, shown_);
}

void CVectorViewerDlg::SaveGraph()
{
    SaveGraphAs(this, [this] { return currentGraph(); });
}

void CVectorViewerDlg::SavePositions()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = this;
    request.filter = kPositionsFilter;
    const std::string path = platform::chooseFile(request).toStdString();
    if (path.empty())
        return;
    // The edits are read after a file has been chosen: cancelling leaves the fields alone, while a
    // save includes a size typed but not yet taken.
    takeValues();
    if (int error = 0; !SaveCalibrationPositions(path, positions_, &error))
        platform::messageBox(platform::saveFailedText(path, error));
}

void CVectorViewerDlg::LoadPositions()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Open;
    request.parent = this;
    request.filter = kPositionsFilter;
    const std::string path = platform::chooseFile(request).toStdString();
    if (path.empty())
        return;
    // After a successful load the size edit shows the loaded value. X and Y are not part of
    // positions_ and return to their stored numbers.
    if (LoadCalibrationPositions(path, positions_))
        showValues();
}

} // namespace lumera
