// Dragging a dialog by its body: the window follows the pointer once it moves with the button held.
#include "pictal/body_drag.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "platform/qt/screen_fit.h"

namespace pictal {

namespace {

// How long a move waits for the window system to tell that the last one is done before it is asked
// for all the same, should that news never come (a manager that neither carries out a move nor tells
// the client so): long enough that a manager that is only slow is not sent moves that pile up.
constexpr int kAnswerWaitMs = 250;

// Follows one press on the window's body. The window moves itself rather than asking the window
// manager for its move: a manager asked when the button is already up (a quick click, a tap that
// crossed the drag distance) stays in its move until the next click anywhere. The moves go to the
// control under the press and reach the dialog only when that control leaves them, so the whole
// application is watched, from the press to the release.
//
// Each move of a top-level window is a request the window manager carries out in turn, and a busy
// manager falls behind a pointer that moves on every few milliseconds: the window would still be
// going through places long passed after the release. So one move at a time is asked for: until the
// window system tells where the window went, only the latest place is kept, and asked for then. At
// the release the latest place is asked for at once.
class BodyDragTracker : public QObject {
public:
    explicit BodyDragTracker(QWidget& window)
        : QObject(&window), window_(window), gesture_(QApplication::startDragDistance())
    {
        noAnswer_.setSingleShot(true);
        noAnswer_.setInterval(kAnswerWaitMs);
        connect(&noAnswer_, &QTimer::timeout, this, [this] { answered(); });
    }
    ~BodyDragTracker() override { stopWatching(); }

    void press(QPoint pointer)
    {
        gesture_.press(pointer, window_.pos());
        waiting_.reset();
        awaiting_ = false;
        noAnswer_.stop();
        if (!watching_) {
            qApp->installEventFilter(this);
            watching_ = true;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A move or a release passed on from a control to its parents is seen again, which repeats nothing.
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint pointer = move->globalPosition().toPoint();
            if (const std::optional<QPoint> to
                = gesture_.moved(pointer, move->buttons() & Qt::LeftButton, areaAt(pointer)))
                goTo(*to);
            else if (!gesture_.pressed())
                finish();
            break;
        }
        case QEvent::MouseButtonRelease:
            gesture_.release();
            finish();
            break;
        case QEvent::Move:
            // The window system tells the window (not its widget, which has moved on) where it went:
            // the move asked for is done.
            if (watched == window_.windowHandle() && event->spontaneous())
                answered();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static QRect areaAt(QPoint pointer) { return platform::screenAreaFor(QRect(pointer, QSize(1, 1))); }

    void goTo(QPoint to)
    {
        waiting_ = to;
        if (!awaiting_)
            askForWaiting();
    }

    void answered()
    {
        awaiting_ = false;
        noAnswer_.stop();
        askForWaiting();
    }

    void askForWaiting()
    {
        if (!waiting_)
            return;
        const QPoint to = *waiting_;
        waiting_.reset();
        // Where the window is already, nothing is asked and no news comes.
        if (to == window_.pos())
            return;
        // Set first: a window system that tells at once does so from within the move.
        awaiting_ = true;
        noAnswer_.start();
        window_.move(to);
    }

    // The press is over: its last place is asked for now, whether the last move is done or not.
    void finish()
    {
        askForWaiting();
        stopWatching();
    }

    void stopWatching()
    {
        if (watching_ && qApp)
            qApp->removeEventFilter(this);
        watching_ = false;
    }

    QWidget& window_;
    BodyDragGesture gesture_;
    // The latest place not yet asked for, and whether the window system is yet to tell about the last.
    std::optional<QPoint> waiting_;
    bool awaiting_ = false;
    QTimer noAnswer_;
    bool watching_ = false;
};

}  // namespace

void BodyDragGesture::press(QPoint pointer, QPoint window)
{
    press_ = Press{pointer, window};
}

std::optional<QPoint> BodyDragGesture::moved(QPoint pointer, bool held, const QRect& area)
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
    QPoint to = press_->window + travel;
    if (!area.isEmpty())
        to.setY(std::max(to.y(), area.top()));
    return to;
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
