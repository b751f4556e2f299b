// Placing windows by their outer frame.
#include "platform/qt/window_frame.h"

#include <algorithm>

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace platform {

namespace {

bool framed(const QWidget& window)
{
    return window.frameGeometry().size() != window.geometry().size();
}

// Runs its action once, at the first show, move or resize of the window that has the decoration.
class FramedWatch : public QObject {
public:
    FramedWatch(QWidget& window, const char* name, std::function<void()> action)
        : QObject(&window), window_(window), action_(std::move(action))
    {
        setObjectName(name);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != &window_ || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) ||
            !framed(window_))
            return false;
        window_.removeEventFilter(this);
        deleteLater();
        action_();
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> action_;
};

void apply(QWidget& window, const QRect& frame)
{
    const QSize decoration = window.frameGeometry().size() - window.geometry().size();
    window.resize(std::max(frame.width() - decoration.width(), 0), std::max(frame.height() - decoration.height(), 0));
    window.move(frame.topLeft());
}

}  // namespace

void whenFramed(QWidget& window, const char* name, std::function<void()> action)
{
    for (QObject* pending : window.findChildren<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        window.removeEventFilter(pending);
        delete pending;
    }
    if (!framed(window))
        new FramedWatch(window, name, std::move(action));
}

void setFrameGeometry(QWidget& window, const QRect& frame)
{
    if (!window.isWindow()) {
        window.setGeometry(frame);
        return;
    }
    // Placed again once the decoration is known, unless it was moved or sized otherwise meanwhile.
    // pos() is the frame's corner, which framing does not move; a caller's move() does.
    QWidget* target = &window;
    const QSize placed(std::max(frame.width(), 0), std::max(frame.height(), 0));
    whenFramed(window, "platform.framePlacement", [target, frame, placed] {
        if (target->size() == placed && target->pos() == frame.topLeft())
            apply(*target, frame);
    });
    apply(window, frame);
}

}  // namespace platform
