// Tells a dialog when a mouse click on it activates it, as opposed to the keyboard or a program.
#include "pictal/click_activation.h"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pictal {

namespace {

bool recent(const QElapsedTimer& timer)
{
    return timer.isValid() && timer.elapsed() <= QApplication::doubleClickInterval();
}

}  // namespace

ClickActivation::ClickActivation(QWidget* dialog, std::function<void()> onClickActivation)
    : dialog_(dialog), onClickActivation_(std::move(onClickActivation))
{
    qApp->installEventFilter(this);
}

bool ClickActivation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && watched == dialog_) {
        activated();
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press that a control passes on to its parents is seen again, which repeats nothing.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == dialog_)
            pressed();
    }
    return false;
}

void ClickActivation::activated()
{
    if (recent(pressedInactive_))
        fire(pressedInactive_);
    else
        activated_.start();
}

void ClickActivation::pressed()
{
    if (!dialog_->isActiveWindow())
        pressedInactive_.start();
    else if (recent(activated_))
        fire(activated_);
}

void ClickActivation::fire(QElapsedTimer& pending)
{
    pending.invalidate();
    onClickActivation_();
}

}  // namespace pictal
