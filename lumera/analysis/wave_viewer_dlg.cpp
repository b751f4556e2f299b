// CWaveViewerDlg: the wave viewer window.
#include "lumera/analysis/wave_viewer_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/analysis/analysis_line.h"
#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/graph_save.h"
#include "lumera/analysis/line_mode_controls.h"
#include "lumera/analysis/wave_plot.h"
#include "lumera/capture_engine.h"

namespace lumera {

namespace {

// Runs the waveform window: a control panel on the left and a graph of the selected colour
// channels on the right. Create builds the widgets and then sets their starting state;
// startRunning raises this viewer's bit in the shared analysis line flag and starts the timer,
// whose ticks call RedrawGraph. No picture is kept: paintEvent renders from a new snapshot, so a
// channel box only has to request a repaint. The graticule is drawn first and the curves go over
// it.
void drawWaveGraticule(QPainter& p, int W, int H)
{
    const QColor back(255, 255, 160);
    p.setPen(back);
    p.setBrush(back);
    p.drawRect(0, 0, W, H);
    const int L = WavePlot::kLeft, T = WavePlot::kTop, R = WavePlot::right(W), B = WavePlot::bottom(H);
    p.setPen(QPen(QColor(124, 124, 124), 1, Qt::DotLine));
    for (int i = 0; i <= 8; ++i) {
        const int y = T + i * (B - T) / 8;
        p.drawLine(L, y, R, y);
    }
    for (int i = 0; i <= 10; ++i) {
        const int x = L + i * (R - L) / 10;
        p.drawLine(x, T, x, B);
    }
    p.setPen(QColor(55, 90, 10));
    for (int i = 0; i <= 8; ++i) {
        p.drawText(QRect(0, i * (B - T) / 8 + 13, 30, 20), Qt::AlignRight | Qt::AlignVCenter,
            QString::number((8 - i) * 32));
        // The middle label sits under the centre line, like the others under theirs.
        const QString bottom = i == 4 ? QString("0") : QString::asprintf("%1.2f", (i - 4) / 4.0);
        p.drawText(QRect(i * (R - L) / 8 + 27, B + 10, 30, 30), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
            bottom);
    }
    p.setPen(QPen(QColor(50, 110, 10), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(L, T + (B - T) / 2, R, T + (B - T) / 2);
    p.drawLine(L + (R - L) / 2, T, L + (R - L) / 2, B);
    p.drawRect(L, T, R - L, B - T);
}

} // namespace

CWaveViewerDlg::CWaveViewerDlg(AllFormatViewerDlg& owner)
    : AnalysisDialog(owner, 138, "Wave Viewer")
{
}

// OnInitDialog uses the controls without checking the pointers, so it has to follow their
// construction.
void CWaveViewerDlg::Create()
{
    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, WavePlot::kGraphLeft - 4, 400);
    auto* column = new QVBoxLayout(panel);
    // Narrow margins: the panel ends where the graph starts, and the longest line mode must show.
    column->setContentsMargins(2, 2, 2, 2);

    // The doubled ampersand displays as one; a single one would mark a keyboard shortcut.
    auto* modeGroup = new QGroupBox("Mode && Pos", panel);
    auto* modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->setContentsMargins(4, 4, 4, 4);
    line_ = new LineModeControls(modeGroup,
        { "Horizontal", "Vertical", "Diagonal(TL<->BR)", "Diagonal(TR<->BL)", "Hori Average", "Vert Average" },
        [this] { return state(); }, [this] { return QSize(engine().frameWidth(), engine().frameHeight()); });
    modeLayout->addWidget(line_);
    column->addWidget(modeGroup);

    auto* channelGroup = new QGroupBox("Channel Select", panel);
    auto* channelLayout = new QHBoxLayout(channelGroup);
    static constexpr const char* names[] = { "R", "G", "B" };
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(names[i], channelGroup);
        box->setObjectName(QString::number(1160 + i));
        connect(box, &QCheckBox::clicked, this, [this] { update(); });
        channelLayout->addWidget(box);
        // The boxes appear as R, G, B but are stored in reverse, because the profile's channels
        // come as blue, green, red: R at i = 0 goes to slot 2.
        channels_[static_cast<std::size_t>(2 - i)] = box;
    }
    luma_ = new QCheckBox("Y", channelGroup);
    luma_->setObjectName("1163");
    channelLayout->addWidget(luma_);
    column->addWidget(channelGroup);

    running_ = new QCheckBox("Run Wave Viewer ", panel);
    running_->setObjectName("1080");
    // Switching off undoes both effects of startRunning, the flag bit and the timer, but leaves
    // the window open.
    connect(running_, &QCheckBox::clicked, this, [this] {
        if (running_->isChecked()) {
            startRunning();
        } else {
            const ViewerState s = state();
            s.set(vs::kAnalysisLineOn, s.get(vs::kAnalysisLineOn) & 0xFE);
            killWindowTimer(kTimer);
        }
    });
    column->addWidget(running_);
    topFocusBox_ = makeTopFocusBox();
    column->addWidget(topFocusBox_);
    auto* save = new QPushButton("Graph Save", panel);
    save->setObjectName("1079");
    connect(save, &QPushButton::clicked, this, [this] { SaveGraph(); });
    column->addWidget(save);
    column->addStretch();

    resize(790, 400);
    setSizeGripEnabled(true);
    OnInitDialog();
    finishCreate();
}

bool CWaveViewerDlg::OnInitDialog()
{
    for (QCheckBox* box : channels_)
        box->setChecked(true);
    line_->initialise();
    luma_->hide();
    topFocusBox_->hide();
    return true;
}

// Shared by the check box and ShowViewer, so both ways of starting set the flag, the position
// control and the timer alike.
void CWaveViewerDlg::startRunning()
{
    const ViewerState s = state();
    s.set(vs::kAnalysisLineOn, s.get(vs::kAnalysisLineOn) | 1);
    // The control shows the coordinate that places the line: the row for a horizontal line, the
    // column for other shapes.
    line_->setPosition(s.get(vs::kAnalysisLineShape) == kLineHorizontal ? s.get(vs::kPointY) : s.get(vs::kPointX));
    setWindowTimer(kTimer, 700);
}

void CWaveViewerDlg::ShowViewer()
{
    show();
    // setChecked does not emit clicked, so the box alone would not start anything and startRunning
    // is called directly.
    running_->setChecked(true);
    startRunning();
}

void CWaveViewerDlg::HideViewer()
{
    hide();
    running_->setChecked(false);
    const ViewerState s = state();
    // Clears value 1 and keeps the vector viewer's value 2: a flag of 3 becomes 2.
    s.set(vs::kAnalysisLineOn, s.get(vs::kAnalysisLineOn) & 0xFE);
    killWindowTimer(kTimer);
}

void CWaveViewerDlg::onClose()
{
    HideViewer();
    // In the window flags this viewer is value 2, although it owns value 1 in the line flag.
    owner().setAnalysisWindowFlags(owner().analysisWindowFlags() & ~2);
}

void CWaveViewerDlg::onTimer(unsigned id)
{
    if (id == kTimer)
        RedrawGraph();
}

QImage CWaveViewerDlg::RenderGraph(const FrameSnapshot& frame, int mode, int column, int row,
                                   const std::array<bool, 3>& channels, int W, int H)
{
    // The size is held to at least 1 x 1 so that the painter gets a valid image for a zero or
    // negative W or H.
    QImage graph(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    QPainter p(&graph);
    drawWaveGraticule(p, W, H);
    // The pens, the channel switches and the profile share one index order, blue, green, red. Red
    // is drawn last and covers the others where curves meet.
    static const QColor pens[] = { QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 0) };
    const auto values = WavePlot::profile(frame, mode, column, row);
    for (std::size_t c = 0; c < 3; ++c) {
        if (!channels[c])
            continue;
        p.setPen(QPen(pens[c], 1));
        QPolygon polygon;
        // An empty frame gives an empty polygon, so the graticule stands alone.
        for (const PlotPoint& pt : WavePlot::curve(values[c], W, H))
            polygon << QPoint(pt.x, pt.y);
        p.drawPolyline(polygon);
    }
    return graph;
}

// Reads the boxes, the line state and the window size at the time of the call, so painting and
// saving follow the current settings.
QImage CWaveViewerDlg::currentGraph()
{
    const ViewerState s = state();
    std::array<bool, 3> shown{};
    for (std::size_t c = 0; c < 3; ++c)
        shown[c] = channels_[c]->isChecked();
    return RenderGraph(TakeDisplaySnapshot(engine()), AnalysisLine::mode(s), s.get(vs::kPointX), s.get(vs::kPointY),
        shown, width() - WavePlot::kGraphLeft, height());
}

void CWaveViewerDlg::paintEvent(QPaintEvent*)
{
    // At a width of 160 or less the graph would have no columns, so nothing is rendered.
    if (width() <= WavePlot::kGraphLeft)
        return;
    QPainter(this).drawImage(WavePlot::kGraphLeft, 0, currentGraph());
}

void CWaveViewerDlg::SaveGraph()
{
    // The graph is passed as a callback and is rendered when SaveGraphAs calls it, not before.
    SaveGraphAs(this, [this] { return currentGraph(); });
}

} // namespace lumera
