// LineModeControls: mode list, position edit and scroll bar of the vector and wave viewers.
#include "lumera/analysis/line_mode_controls.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "lumera/analysis/analysis_line.h"

namespace lumera {

// Lets the user pick an analysis line mode and move the line by typing or by arrow steps. A mode
// change or a step first takes over the typed position, then passes it with the current frame size
// to AnalysisLine, and the returned position goes back to the edit. State and frame size are
// fetched through callbacks at each use, so both callbacks must be set.
QScrollBar* makeStepScrollBar(QWidget* parent, int id, std::function<void(int)> onStep)
{
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setObjectName(QString::number(id));
    // The middle value leaves room for a step either way.
    bar->setRange(0, 2);
    bar->setValue(1);
    bar->setPageStep(1);
    QObject::connect(bar, &QScrollBar::actionTriggered, parent, [bar, onStep = std::move(onStep)](int action) {
        // The arrow at the top is "line up".
        if (action == QAbstractSlider::SliderSingleStepSub)
            onStep(1);
        else if (action == QAbstractSlider::SliderSingleStepAdd)
            onStep(-1);
        // Qt emits actionTriggered before the slider position becomes the value, so resetting it
        // here keeps the value at 1. Page steps and drags also snap back, without a report.
        bar->setSliderPosition(1);
    });
    return bar;
}

LineModeControls::LineModeControls(QWidget* parent, const QStringList& modes, std::function<ViewerState()> state,
                                   std::function<QSize()> frameSize)
    : QWidget(parent)
    , state_(std::move(state))
    , frameSize_(std::move(frameSize))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    list_ = new QComboBox(this);
    list_->setObjectName("1164");
    list_->addItems(modes);
    edit_ = new QLineEdit("0", this);
    edit_->setObjectName("1074");
    scroll_ = makeStepScrollBar(this, 1089, [this](int delta) {
        takeEdit();
        const QSize size = frameSize_();
        setPosition(AnalysisLine::step(state_(), position_, delta, size.width(), size.height()));
    });
    scroll_->setFixedHeight(edit_->sizeHint().height());
    grid->addWidget(list_, 0, 0, 1, 3);
    grid->addWidget(new QLabel("Pos", this), 1, 0);
    grid->addWidget(edit_, 1, 1);
    grid->addWidget(scroll_, 1, 2);
    connect(list_, &QComboBox::activated, this, [this](int index) { onModeChange(index); });
}

void LineModeControls::initialise()
{
    const ViewerState s = state_();
    // Read before the word is overwritten below. A word of 0 gives -1 and is clamped to 0; 4 gives
    // index 3. setCurrentIndex does not emit activated, so onModeChange does not run.
    list_->setCurrentIndex(std::clamp(s.get(vs::kAnalysisLineShape) - 1, 0, 3));
    setPosition(frameSize_().height() / 2);
    s.set(vs::kAnalysisLineShape, 1);
}

void LineModeControls::setPosition(int position)
{
    position_ = position;
    edit_->setText(QString::number(position));
}

void LineModeControls::takeEdit()
{
    bool ok = false;
    // Text that is not an integer leaves the last position in force.
    const int typed = edit_->text().trimmed().toInt(&ok);
    if (ok)
        position_ = typed;
}

void LineModeControls::onModeChange(int index)
{
    takeEdit();
    const QSize size = frameSize_();
    setPosition(AnalysisLine::selectMode(state_(), index, size.width(), size.height()));
}

} // namespace lumera
