// A small vertical scroll bar used as a spin: it reports line up (code 0) and line down (code 1) as
// the dialogs' scroll handlers expect, and never moves its own thumb.
#include "pictal/spin_scroll_bar.h"

namespace pictal {

SpinScrollBar::SpinScrollBar(int id, std::function<void(int, int)> onStep, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setObjectName(QString::number(id));
    setRange(0, 2);
    setValue(1);
    setFixedSize(16, 24);
    connect(this, &QAbstractSlider::actionTriggered, this, [this, id, onStep](int action) {
        // The up arrow of a vertical bar steps towards the minimum: the classic "line up".
        const int code = action == SliderSingleStepSub ? kLineUp : action == SliderSingleStepAdd ? kLineDown : -1;
        setSliderPosition(1);
        if (code >= 0)
            onStep(id, code);
    });
}

}  // namespace pictal
