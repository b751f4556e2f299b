// CHistogramDlg: the histogram viewer window.
#include "lumera/analysis/histogram_dlg.h"

#include <functional>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/analysis/graph_save.h"
#include "lumera/capture_engine.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/screen_fit.h"

namespace lumera {

namespace {

QColor qColour(const PlotColour& c)
{
    return QColor(c.r, c.g, c.b);
}

void drawHistogramGraticule(QPainter& p, int W, int H, bool raw)
{
    const QColor back(255, 160, 160);
    p.setPen(back);
    p.setBrush(back);
    p.drawRect(0, 0, W, H);
    const int L = HistogramPlot::kLeft, T = HistogramPlot::kTop;
    const int R = HistogramPlot::right(W), B = HistogramPlot::bottom(H);
    p.setPen(QPen(QColor(224, 224, 224), 1, Qt::DotLine));
    for (int i = 0; i <= 8; ++i) {
        // Multiplying before dividing puts the ninth line exactly on the bottom edge: with a
        // height of 300 the lines fall at 0, 37, 75 and so on up to 300.
        const int y = T + i * (B - T) / 8;
        p.drawLine(L, y, R, y);
        const int x = L + i * (R - L) / 8;
        p.drawLine(x, T, x, B);
    }
    p.setPen(QColor(55, 90, 10));
    for (int i = 0; i <= 8; ++i) {
        // Label boxes drift right by 2 pixels per step on top of the grid spacing. For a plot 720
        // wide they start at 5, 97 and finally 741.
        const int x = i * (R - L) / 8 + 5 + 2 * i;
        p.drawText(QRect(x, B + 10, 30, 30), Qt::AlignRight | Qt::AlignVCenter,
            QString::number(HistogramPlot::binLabel(i, raw)));
    }
    p.setPen(QPen(QColor(64, 64, 64), 1));
    // The brush still holds the background colour; left in place, it would fill the frame and wipe
    // out the grid.
    p.setBrush(Qt::NoBrush);
    p.drawRect(L, T, R - L, B - T);
}

// The client below the controls: the graph, which covers it whole.
class GraphArea : public QWidget {
public:
    GraphArea(QWidget* parent, std::function<QImage()> render)
        : QWidget(parent)
        , render_(std::move(render))
    {
        setObjectName("graph");
        // Qt does not clear the widget before a paint, so the rendered image has to cover it
        // whole. It does, because graphOfClient takes off the same kGraphTop that the control
        // strip is high.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The graph is rendered from the engine's current tables at each paint and not kept, so asking
    // for a repaint is enough to refresh it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, render_());
    }

private:
    std::function<QImage()> render_;
};

} // namespace

CHistogramDlg::CHistogramDlg(AllFormatViewerDlg& owner)
    : AnalysisDialog(owner, 139, "Histogram Viewer")
{
}

void CHistogramDlg::Create()
{
    // The controls span the client above the graph, which fills it below them. The client is never
    // narrower than the controls need: where the window has less room, it scrolls.
    client_ = new platform::ScrollingClient(*this);
    QWidget* content = client_->content();
    auto* top = new QWidget(content);
    top->setFixedHeight(HistogramPlot::kGraphTop);
    graph_ = new GraphArea(content, [this] { return graphOfClient(HistogramPlot::kGraphTop); });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(graph_, 1);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 2, 4, 2);

    // The boxes are created without text, since their captions depend on the data mode and come
    // from setCaptions.
    const auto makeGroup = [&](const char* caption, int first) {
        auto* group = new QGroupBox(caption, top);
        auto* grid = new QHBoxLayout(group);
        for (int k = 0; k < 4; ++k) {
            auto* box = new QCheckBox(group);
            box->setObjectName(QString::number(first + k));
            connect(box, &QCheckBox::clicked, this, [this] { RedrawGraph(); });
            grid->addWidget(box);
            // Ids 1080 to 1083 fill slots 0 to 3 with the PDF curves, 1084 to 1087 slots 4 to 7
            // with the CDF ones. RenderGraph takes its tables and check marks in this same order.
            curves_[static_cast<std::size_t>(first - 1080 + k)] = box;
        }
        row->addWidget(group);
    };
    makeGroup("PDF", 1080);
    makeGroup("CDF", 1084);

    // Two rows, each radio beside its area text: four stacked rows do not fit above the graph.
    auto* area = new QGroupBox("Calculated Area", top);
    auto* areaLayout = new QGridLayout(area);
    fullArea_ = new QRadioButton("Full Area", area);
    fullArea_->setObjectName("1203");
    selectedArea_ = new QRadioButton("Selected Area", area);
    selectedArea_->setObjectName("1204");
    from_ = new QLabel("From (x: 0) (y:0)", area);
    from_->setObjectName("1205");
    to_ = new QLabel("to", area);
    to_->setObjectName("1206");
    auto* areaGroup = new QButtonGroup(area);
    areaGroup->addButton(fullArea_);
    areaGroup->addButton(selectedArea_);
    // Room for the widest corners, of the largest frame the engine takes: the texts change with every
    // move of the selection and must neither be cut nor shift the row.
    const QFontMetrics metrics(from_->font());
    from_->setMinimumWidth(metrics.horizontalAdvance(
        QString::fromStdString(HistogramPlot::areaFromText(kMaxFrameSide, kMaxFrameSide))));
    to_->setMinimumWidth(metrics.horizontalAdvance(
        QString::fromStdString(HistogramPlot::areaToText(kMaxFrameSide, kMaxFrameSide))));
    areaLayout->addWidget(fullArea_, 0, 0);
    areaLayout->addWidget(selectedArea_, 1, 0);
    areaLayout->addWidget(from_, 0, 1);
    areaLayout->addWidget(to_, 1, 1);
    row->addWidget(area);
    // These listen to clicked, which setChecked does not emit. onTimer can therefore move the
    // radios to match the viewer state without writing that state again.
    connect(fullArea_, &QRadioButton::clicked, this, [this] { onFullArea(); });
    connect(selectedArea_, &QRadioButton::clicked, this, [this] { onSelectedArea(); });

    auto* mode = new QGroupBox("Data Mode", top);
    auto* modeLayout = new QVBoxLayout(mode);
    rgb24_ = new QRadioButton("RGB24", mode);
    rgb24_->setObjectName("1207");
    raw10_ = new QRadioButton("Raw 10Bit", mode);
    raw10_->setObjectName("1208");
    modeLayout->addWidget(rgb24_);
    modeLayout->addWidget(raw10_);
    row->addWidget(mode);
    connect(rgb24_, &QRadioButton::clicked, this, [this] { onRgb24(); });
    connect(raw10_, &QRadioButton::clicked, this, [this] { onRaw10(); });

    auto* right = new QVBoxLayout;
    run_ = new QCheckBox("Histo View Run", top);
    run_->setObjectName("1159");
    connect(run_, &QCheckBox::clicked, this, [this] { onRun(); });
    auto* save = new QPushButton("Graph Save", top);
    save->setObjectName("1079");
    connect(save, &QPushButton::clicked, this, [this] { SaveGraph(); });
    topFocusBox_ = makeTopFocusBox();
    right->addWidget(run_);
    right->addWidget(save);
    right->addWidget(topFocusBox_);
    row->addLayout(right);

    setSizeGripEnabled(true);
    // The grip lies in the window's corner: a scroll bar shown alone ends before it, so that its arrow
    // stays within reach.
    client_->setCornerWidget(new QWidget);
    OnInitDialog();
    // Its captions are in: 810 x 400 and as wide as its controls, as when they lay on the window
    // itself; shrunk where the screen has less room.
    resize(QSize(810, 400).expandedTo(content->minimumSizeHint()));
    platform::fitToScreen(*this);
    finishCreate();
}

// The mode radio is set before setCaptions, which reads it through raw(). The first three PDF
// curves start checked, and the area radio follows the selection flag already in the viewer state.
bool CHistogramDlg::OnInitDialog()
{
    rgb24_->setChecked(true);
    for (int k = 0; k < 3; ++k)
        curves_[static_cast<std::size_t>(k)]->setChecked(true);
    setCaptions();
    topFocusBox_->hide();
    if (state().get(vs::kSelectionOn) == 1)
        selectedArea_->setChecked(true);
    else
        fullArea_->setChecked(true);
    return true;
}

bool CHistogramDlg::raw() const
{
    return raw10_->isChecked();
}

// The source value in the viewer state is 1 for RGB24 and 2 for raw; HideViewer and an unchecked
// run box set it to 0.
void CHistogramDlg::writeRequest()
{
    state().set(vs::kHistogramSource, raw() ? 2 : 1);
}

// Checking the run box from code does not call onRun, so the request and the timer are set here as
// well.
void CHistogramDlg::ShowViewer()
{
    show();
    run_->setChecked(true);
    writeRequest();
    setWindowTimer(kTimer, 700);
}

void CHistogramDlg::HideViewer()
{
    state().set(vs::kHistogramSource, 0);
    killWindowTimer(kTimer);
    run_->setChecked(false);
    hide();
}

void CHistogramDlg::onClose()
{
    HideViewer();
    // Clears this window's bit and keeps the others, so flags of 7 become 3.
    owner().setAnalysisWindowFlags(owner().analysisWindowFlags() & ~4);
}

void CHistogramDlg::onRun()
{
    if (run_->isChecked()) {
        writeRequest();
        setWindowTimer(kTimer, 700);
    } else {
        state().set(vs::kHistogramSource, 0);
        killWindowTimer(kTimer);
    }
}

// The selection can change outside this window, so each tick brings the radios and the corner
// texts in line with the viewer state besides repainting the graph. The four values from
// kSelection on are the start x, start y, end x and end y.
void CHistogramDlg::onTimer(unsigned id)
{
    if (id != kTimer)
        return;
    RedrawGraph();
    const ViewerState s = state();
    const bool selected = s.get(vs::kSelectionOn) != 0;
    // The radios exclude each other: whichever is checked here unchecks its partner, so the pair
    // ends up right in both cases.
    selectedArea_->setChecked(selected);
    fullArea_->setChecked(!selected);
    from_->setText(QString::fromStdString(
        HistogramPlot::areaFromText(s.get(vs::kSelection), s.get(vs::kSelection + 1))));
    to_->setText(QString::fromStdString(
        HistogramPlot::areaToText(s.get(vs::kSelection + 2), s.get(vs::kSelection + 3))));
}

// Besides switching the selection off, this stores the whole frame as the area; a 640 x 480 frame
// gives the corners 0, 0 and 640, 480.
void CHistogramDlg::onFullArea()
{
    const ViewerState s = state();
    s.set(vs::kSelectionOn, 0);
    s.set(vs::kSelection, 0);
    s.set(vs::kSelection + 1, 0);
    // The frame size itself: the pipeline's histogram area ends before its end corner.
    s.set(vs::kSelection + 2, s.get(vs::kWidth));
    s.set(vs::kSelection + 3, s.get(vs::kHeight));
}

void CHistogramDlg::onSelectedArea()
{
    // Only the flag changes. The corners stay as stored, so directly after Full Area the selected
    // area is still the whole frame.
    state().set(vs::kSelectionOn, 1);
}

void CHistogramDlg::onRgb24()
{
    state().set(vs::kHistogramSource, 1);
    setCaptions();
    RedrawGraph();
}

void CHistogramDlg::onRaw10()
{
    // The message informs and does not refuse: the mode changes to raw afterwards whatever the
    // sensor's format is.
    if (state().get(vs::kPixelFormat) != 1)
        platform::messageBox("Sensor is not RGB Raw mode\nAnyway Tool will show using given sensor data");
    state().set(vs::kHistogramSource, 2);
    setCaptions();
    RedrawGraph();
}

void CHistogramDlg::setCaptions()
{
    // Four names serve eight boxes: slot 5 takes name 1, the same channel as slot 1.
    const auto names = HistogramPlot::channelNames(raw());
    for (std::size_t k = 0; k < 8; ++k)
        curves_[k]->setText(names[k % 4]);
}

// Works from its arguments alone and reads no control, so the window and the saved file share it.
// Curves are drawn in slot order, which puts the CDF curves over the PDF ones.
QImage CHistogramDlg::RenderGraph(
    const HistogramTables& tables, const std::array<bool, 8>& checked, bool raw, int W, int H)
{
    // At least one pixel each way, because an image without width or height is null and cannot be
    // painted on.
    QImage graph(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    QPainter p(&graph);
    drawHistogramGraticule(p, W, H, raw);
    for (std::size_t k = 0; k < 8; ++k) {
        // Without bins there is nothing to plot, and the empty graticule is what remains.
        if (!checked[k] || tables.bins == 0)
            continue;
        p.setPen(QPen(qColour(HistogramPlot::curveColour(static_cast<int>(k), raw)), 1));
        const Polyline points = HistogramPlot::curve(tables.tables[k], W, H);
        QPolygon polygon;
        polygon.reserve(static_cast<int>(points.size()));
        for (const PlotPoint& pt : points)
            polygon << QPoint(pt.x, pt.y);
        p.drawPolyline(polygon);
    }
    return graph;
}

QSize CHistogramDlg::clientSize() const
{
    // The size of the scrolled content, not of the visible part: a graph saved from a small,
    // scrolling window is still complete.
    return client_->content()->size();
}

QImage CHistogramDlg::graphOfClient(int top)
{
    std::array<bool, 8> checked{};
    for (std::size_t k = 0; k < 8; ++k)
        checked[k] = curves_[k]->isChecked();
    // Read once, so the tables, the curve colours and the axis labels belong to the same mode.
    const bool isRaw = raw();
    const QSize client = clientSize();
    return RenderGraph(
        ReadHistogramTables(engine(), isRaw), checked, isRaw, client.width(), client.height() - top);
}

void CHistogramDlg::RedrawGraph()
{
    graph_->update();
}

// The graph is rendered after the file name is chosen, so it holds the tables of that moment and
// not of the button press. It starts at kSaveTop where the window uses kGraphTop, and the two
// heights are set apart by those constants. The result needs no handling, since SaveGraphAs
// reports a failed save itself.
void CHistogramDlg::SaveGraph()
{
    SaveGraphAs(this, [this] { return graphOfClient(HistogramPlot::kSaveTop); });
}

} // namespace lumera
