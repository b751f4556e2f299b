// Owned windows: a top-level window that stays with the window whose handle opened it.
#include "platform/qt/window_owner.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/qt/message_window.h"

namespace platform {

namespace {

// Lives as a child of the owned window. The window system reads the owner when a window is shown (Qt
// xcb sets WM_TRANSIENT_FOR then; without it a dialog is transient for the hidden client leader, which
// a window manager does not stack it above). The native window's show event comes just before that,
// and after the widget's own, in which a dialog places itself: it keeps the place it has unowned.
class OwnerLink : public QObject {
public:
    OwnerLink(QWidget& window, WindowHandle owner) : QObject(&window), window_(window), owner_(owner)
    {
        window.installEventFilter(this);
        watchNativeWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (watched == &window_)
            watchNativeWindow();  // a change of window flags makes a new one
        else if (watched == window_.windowHandle())
            apply();
        return false;
    }

private:
    void watchNativeWindow()
    {
        if (QWindow* native = window_.windowHandle())
            native->installEventFilter(this);
    }

    void apply() const
    {
        QWindow* ownerWindow = nullptr;
        // Looked up at every show through the handle: an owner that has gone by then owns nothing.
        if (QWidget* ownerWidget = window_.isWindow() ? widgetFromHandle(owner_) : nullptr) {
            QWidget* top = ownerWidget->window();
            if (top != &window_) {
                top->winId();
                ownerWindow = top->windowHandle();
            }
        }
        window_.windowHandle()->setTransientParent(ownerWindow);
    }

    QWidget& window_;
    WindowHandle owner_;
};

}  // namespace

void setWindowOwner(QWidget& window, WindowHandle owner)
{
    // No meta-object of its own, so told apart by type rather than by findChildren.
    const QObjectList children = window.children();
    for (QObject* child : children)
        delete dynamic_cast<OwnerLink*>(child);
    if (owner != 0)
        new OwnerLink(window, owner);
}

void makeWindowOfItsOwn(QWidget& window)
{
    setWindowOwner(window, 0);
    // A dialog's hints (title, system menu, close button) are kept: a plain window would be given the
    // buttons to minimise and maximise it only when it had no hints at all.
    window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
}

}  // namespace platform
