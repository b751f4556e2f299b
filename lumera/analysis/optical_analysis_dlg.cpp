// COpticalAnalysisDlg and COpticalGraph: the optical analysis window.
#include "lumera/analysis/optical_analysis_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/graph_save.h"
#include "lumera/capture_engine.h"
#include "lumera/shared/num_edit.h"

namespace lumera {

namespace {

// Shows the level map, legend and centre of the display frame and refreshes them on a 700 ms
// timer. The dialog's controls write threshold, channel and auto flag straight into the analysis
// object owned by the graph. A tick takes over the auto level if wanted and calls Redraw, which
// runs Render and keeps the picture for later paints. Render is more than drawing: it takes a
// snapshot, moves the analysis one step on and publishes the centre in the viewer state.
QColor qColour(const PlotColour& c)
{
    return QColor(c.r, c.g, c.b);
}

} // namespace

// The engine's frame size at this moment only sets the starting box; later steps use the size of
// each snapshot.
COpticalGraph::COpticalGraph(COpticalAnalysisDlg& dialog, QWidget* parent)
    : QWidget(parent)
    , dialog_(dialog)
    , analysis_(std::make_unique<OpticalAnalysis>(dialog.engine().frameWidth(), dialog.engine().frameHeight()))
{
    setObjectName("1181");
    setFixedSize(480, 360);
}

// Each call advances the smoothing, so it belongs on a tick or a save, not on a plain repaint.
QImage COpticalGraph::Render()
{
    const int W = width(), H = height();
    QImage bitmap(W, H, QImage::Format_RGB32);
    QPainter p(&bitmap);
    const FrameSnapshot frame = TakeDisplaySnapshot(dialog_.engine());
    OpticalAnalysis& a = *analysis_;

    // At 480 x 360 the map takes 320 x 240, the legend starts at x = 326 and the results panel at
    // y = 246.
    const QRect legend(2 * W / 3 + 6, 0, W - (2 * W / 3 + 6), 2 * H / 3);
    const QColor legendBack(20, 20, 60);
    p.setPen(legendBack);
    p.setBrush(legendBack);
    p.drawRect(legend);
    for (int i = 0; i < 10; ++i) {
        const int top = legend.top() + 12 + 21 * i;
        p.setPen(legendBack);
        // Rows near the threshold turn red: at 144 these are the rows with levels 153 and 139, at
        // distances 9 and 5.
        p.setBrush(qColour(OpticalAnalysis::bandColour(OpticalAnalysis::legendLevel(i), a.threshold)));
        p.drawRect(legend.left() + 12, top, 40, 16);
        p.setPen(QColor(220, 220, 20));
        p.drawText(QRect(legend.left() + 56, top, 120, 16), Qt::AlignLeft | Qt::AlignVCenter,
            OpticalAnalysis::legendText(i));
    }

    const QRect results(0, 2 * H / 3 + 6, W, H - (2 * H / 3 + 6));
    const QColor resultsBack(40, 40, 40);
    p.setPen(resultsBack);
    p.setBrush(resultsBack);
    p.drawRect(results);
    p.setPen(QColor(80, 250, 80));
    const ViewerState s = dialog_.state();
    // Without a frame the percentages fall back to the engine's size.
    const int w = frame.empty() ? dialog_.engine().frameWidth() : frame.width;
    const int h = frame.empty() ? dialog_.engine().frameHeight() : frame.height;
    // levelMap runs further down, so these words and the panel text carry the centre of the
    // previous step, while the cross shows the new one.
    s.set(kOpticalCentreXWord, a.centreX);
    s.set(kOpticalCentreYWord, a.centreY);
    const std::string lines[] = { a.centreText(), a.horizontalText(w), a.verticalText(h) };
    for (int i = 0; i < 3; ++i)
        p.drawText(QRect(results.left() + 10, results.top() + 10 + 21 * i, W - 20, 16),
            Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(lines[i]));

    const int mw = 2 * W / 3, mh = 2 * H / 3;
    std::vector<PlotColour> map;
    a.levelMap(frame, mw, mh, &map);
    // levelMap leaves the vector empty for a frame without pixels; box and cross are then skipped
    // too.
    if (!map.empty()) {
        QImage level(mw, mh, QImage::Format_RGB32);
        for (int y = 0; y < mh; ++y) {
            // A line of Format_RGB32 is an array of QRgb values, so it can be written directly.
            auto* line = reinterpret_cast<QRgb*>(level.scanLine(y));
            for (int x = 0; x < mw; ++x) {
                const PlotColour& c = map[static_cast<std::size_t>(y) * mw + x];
                line[x] = qRgb(c.r, c.g, c.b);
            }
        }
        p.drawImage(0, 0, level);
        p.setPen(QPen(QColor(124, 124, 124), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The dotted lines follow the box of this frame alone, whereas the cross follows the
        // smoothed box and so moves more slowly.
        const PlotPoint lo = a.toMap(a.current.minX, a.current.minY);
        const PlotPoint hi = a.toMap(a.current.maxX, a.current.maxY);
        p.drawLine(lo.x, 0, lo.x, mh);
        p.drawLine(hi.x, 0, hi.x, mh);
        p.drawLine(0, lo.y, mw, lo.y);
        p.drawLine(0, hi.y, mw, hi.y);
        const PlotPoint centre = a.toMap(a.centreX, a.centreY);
        p.setPen(QPen(QColor(40, 40, 255), 1));
        p.drawLine(0, centre.y, mw, centre.y);
        p.drawLine(centre.x, 0, centre.x, mh);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(QPoint(centre.x - 4, centre.y - 4), QPoint(centre.x + 4, centre.y + 4)));
    }
    return bitmap;
}

void COpticalGraph::Redraw()
{
    // update only schedules a paint, which then copies this picture.
    shown_ = Render();
    update();
}

bool COpticalGraph::SaveGraph(const std::string& path)
{
    // Saves a newly rendered picture, not the one on screen, and so makes one more analysis step.
    return SaveGraphBmp(Render(), path);
}

void COpticalGraph::paintEvent(QPaintEvent*)
{
    // A repaint shows the last drawing; only a tick (or the first paint) moves the analysis on.
    if (shown_.isNull())
        shown_ = Render();
    QPainter(this).drawImage(0, 0, shown_);
}

COpticalAnalysisDlg::COpticalAnalysisDlg(AllFormatViewerDlg& owner)
    : AnalysisDialog(owner, 144, "Optical Analysis ")
{
}

COpticalAnalysisDlg::~COpticalAnalysisDlg() = default;

void COpticalAnalysisDlg::Create()
{
    auto* grid = new QGridLayout(this);
    graph_ = new COpticalGraph(*this, this);
    grid->addWidget(graph_, 0, 0, 8, 1);
    slider_ = new QSlider(Qt::Vertical, this);
    slider_->setObjectName("1180");
    slider_->setRange(0, 100);
    slider_->setInvertedAppearance(true); // position 0 at the top
    slider_->setTickPosition(QSlider::NoTicks);
    // valueChanged also fires when code moves the slider, so code that sets it blocks signals
    // first.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) { onSlider(position); });
    grid->addWidget(slider_, 0, 1, 8, 1);
    edit_ = new CNumEdit(this);
    edit_->setObjectName("1073");
    grid->addWidget(edit_, 0, 2);
    auto_ = new QCheckBox("Auto Threshold", this);
    auto_->setObjectName("1081");
    // clicked comes from the user only; setChecked does not emit it, which is why OnInitDialog
    // sets the analysis fields itself.
    connect(auto_, &QCheckBox::clicked, this, [this] { graph_->analysis().autoFlag = auto_->isChecked(); });
    grid->addWidget(auto_, 1, 2);
    static constexpr const char* names[] = { "R", "G", "B" };
    for (int i = 0; i < 3; ++i) {
        channels_[i] = new QRadioButton(names[i], this);
        channels_[i]->setObjectName(QString::number(1197 + i));
        // The buttons run R, G, B but the pixel bytes B, G, R, so button 0 selects byte 2.
        connect(channels_[i], &QRadioButton::clicked, this, [this, i] { graph_->analysis().channel = 2 - i; });
        grid->addWidget(channels_[i], 2 + i, 2);
    }
    run_ = new QCheckBox("Run Optical Analysis", this);
    run_->setObjectName("1080");
    // Setting the check mark in code does not reach this handler either, so ShowViewer and
    // HideViewer handle the timer themselves.
    connect(run_, &QCheckBox::clicked, this, [this] {
        if (run_->isChecked())
            setWindowTimer(kTimer, 700);
        else
            killWindowTimer(kTimer);
    });
    grid->addWidget(run_, 5, 2);
    auto* save = new QPushButton("Graph Save", this);
    save->setObjectName("1079");
    connect(save, &QPushButton::clicked, this, [this] {
        SaveGraphAs(this, [this] { return graph_->Render(); });
    });
    grid->addWidget(save, 6, 2);
    auto* list = new QListWidget(this);
    list->setObjectName("1182");
    grid->addWidget(list, 7, 2);
    grid->addWidget(makeTopFocusBox(), 8, 2);
    // Needs the controls and the graph created above.
    OnInitDialog();
    finishCreate();
}

bool COpticalAnalysisDlg::OnInitDialog()
{
    edit_->Init(144, 255, 0);
    {
        // Unblocked, position 56 would run onSlider, set the threshold to 44 * 255 / 100 = 112 and
        // rewrite the edit.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(56);
    }
    run_->setChecked(true);
    auto_->setChecked(true);
    channels_[1]->setChecked(true);
    graph_->analysis().autoFlag = true;
    graph_->analysis().channel = 1;
    return true;
}

void COpticalAnalysisDlg::ShowViewer()
{
    show();
    // Stops a timer that may still run, so that showing the window again begins a full 700 ms
    // period.
    killWindowTimer(kTimer);
    run_->setChecked(true);
    setWindowTimer(kTimer, 700);
}

void COpticalAnalysisDlg::HideViewer()
{
    hide();
    run_->setChecked(false);
    killWindowTimer(kTimer);
}

void COpticalAnalysisDlg::onClose()
{
    HideViewer();
    // Clears the bit with value 8 in the owner's window flags. HideViewer alone leaves it set, so
    // only closing the window drops it.
    owner().setAnalysisWindowFlags(owner().analysisWindowFlags() & ~8);
}

void COpticalAnalysisDlg::showThreshold()
{
    edit_->SetValue(graph_->analysis().threshold);
}

void COpticalAnalysisDlg::onSlider(int position)
{
    // The top position 0 gives 255, position 25 gives 191 and position 100 gives 0.
    graph_->analysis().threshold = OpticalAnalysis::thresholdForSlider(position);
    showThreshold();
}

void COpticalAnalysisDlg::onTimer(unsigned id)
{
    if (id != kTimer)
        return;
    OpticalAnalysis& a = graph_->analysis();
    if (auto_->isChecked()) {
        a.autoFlag = true;
        // Uses the level found by the previous step; Redraw below finds the next one, so the
        // threshold trails the picture by one tick.
        a.threshold = a.autoLevel;
        showThreshold();
        // Without the block the rounding of the slider would feed back: level 144 gives position
        // 43, which onSlider would turn into 145.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(OpticalAnalysis::sliderForLevel(a.autoLevel));
    }
    // Runs with a manual threshold too, so the centre keeps following the frames.
    graph_->Redraw();
}

} // namespace lumera
