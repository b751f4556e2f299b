// Placing windows by their outer frame.
#include "platform/qt/window_frame.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QEvent>
#include <QMetaObject>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace platform {

namespace {

bool framed(const QWidget& window)
{
    return window.frameGeometry().size() != window.geometry().size();
}

constexpr char kWatchName[] = "platform.framedWatch";

// Runs the actions waiting for a window's decoration once, in the order they were asked for, at the
// first show, move or resize of the window that has it: a placement runs before a fit asked after it.
class FramedWatch : public QObject {
public:
    explicit FramedWatch(QWidget& window) : QObject(&window), window_(window)
    {
        setObjectName(kWatchName);
        window.installEventFilter(this);
    }

    // A later action of the same name replaces the earlier one and takes its turn after the others.
    void add(const char* name, std::function<void()> action)
    {
        std::erase_if(actions_, [&](const Named& a) { return a.name == name; });
        actions_.push_back({name, std::move(action)});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // A window moved before it was first shown has its frame's corner there only once the showing
        // is done: until then its decoration reaches past that corner. The moves and sizes the
        // showing sends on its way are passed by.
        const bool shown = type == QEvent::Show || ((type == QEvent::Move || type == QEvent::Resize) &&
                                                    window_.isVisible());
        if (watched != &window_ || !shown || !framed(window_))
            return false;
        window_.removeEventFilter(this);
        if (type == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
        else
            run();
        return false;
    }

private:
    void run()
    {
        // Done: a later wait gets a watch of its own.
        setObjectName(QString());
        deleteLater();
        const std::vector<Named> actions = std::move(actions_);
        for (const Named& a : actions)
            a.action();
    }

    struct Named {
        std::string name;
        std::function<void()> action;
    };

    QWidget& window_;
    std::vector<Named> actions_;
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
    if (framed(window))
        return;
    // Only a FramedWatch has the name.
    QObject* named = window.findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly);
    auto* watch = named ? static_cast<FramedWatch*>(named) : new FramedWatch(window);
    watch->add(name, std::move(action));
}

bool waitsForFrame(const QWidget& window)
{
    return window.findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly) != nullptr;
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
