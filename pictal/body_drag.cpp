// Dragging a dialog by its body: the window follows the pointer once it moves with the button held.
#include "pictal/body_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace pictal {

namespace {

// Follows one press on the window's body. The window moves itself rather than asking the window
// manager for its move: a manager asked when the button is already up (a quick click, a tap that
// crossed the drag distance) stays in its move until the next click anywhere. The moves go to the
// control under the press and reach the dialog only when that control leaves them, so the whole
// application is watched, from the press to the release.
class BodyDragTracker : public QObject {
public:
    explicit BodyDragTracker(QWidget& window)
        : QObject(&window), window_(window), gesture_(QApplication::startDragDistance())
    {
    }
    ~BodyDragTracker() override { stopWatching(); }

    void press(QPoint pointer)
    {
        gesture_.press(pointer, window_.pos());
        if (!watching_) {
            qApp->installEventFilter(this);
            watching_ = true;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A move or a release passed on from a control to its parents is seen again, which repeats nothing.
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (const std::optional<QPoint> to
                = gesture_.moved(move->globalPosition().toPoint(), move->buttons() & Qt::LeftButton))
                window_.move(*to);
            else if (!gesture_.pressed())
                stopWatching();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            gesture_.release();
            stopWatching();
        }
        return false;
    }

private:
    void stopWatching()
    {
        if (watching_ && qApp)
            qApp->removeEventFilter(this);
        watching_ = false;
    }

    QWidget& window_;
    BodyDragGesture gesture_;
    bool watching_ = false;
};

}  // namespace

void BodyDragGesture::press(QPoint pointer, QPoint window)
{
    press_ = Press{pointer, window};
}

std::optional<QPoint> BodyDragGesture::moved(QPoint pointer, bool held)
{
    if (!press_)
        return std::nullopt;
    if (!held) {
        // The release went elsewhere (another window took it): this press is over.
        press_.reset();
        return std::nullopt;
    }
    const QPoint travel = pointer - press_->pointer;
    if (!press_->dragging && travel.manhattanLength() < threshold_)
        return std::nullopt;
    press_->dragging = true;
    return press_->window + travel;
}

void dragByBody(QWidget& window, const QMouseEvent& press)
{
    if (press.button() != Qt::LeftButton)
        return;
    // No meta-object of its own, so found by type rather than by findChild.
    BodyDragTracker* tracker = nullptr;
    for (QObject* child : window.children())
        if ((tracker = dynamic_cast<BodyDragTracker*>(child)))
            break;
    if (!tracker)
        tracker = new BodyDragTracker(window);
    tracker->press(press.globalPosition().toPoint());
}

}  // namespace pictal
