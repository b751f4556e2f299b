// Docked windows: a top-level window that lies against its dialog and is part of it for the user.
#include "platform/qt/docked_window.h"

#include <algorithm>
#include <utility>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/qt/native_window_watch.h"
#include "platform/qt/x11_connection.h"

#ifdef ZT_X11
#include <cstdlib>
#endif

namespace platform {

DockChange planDock(const std::vector<StackedWindow>& bottomUp, std::uint32_t docked,
    std::uint32_t dialogFrame, const ManagedState& dialogState, bool wanted)
{
    const auto find = [&](std::uint32_t id) {
        return std::find_if(
            bottomUp.begin(), bottomUp.end(), [id](const StackedWindow& w) { return w.id == id; });
    };
    const auto dock = find(docked), frame = find(dialogFrame);
    DockChange change;
    if (dock == bottomUp.end() || frame == bottomUp.end() || dock == frame)
        return change;
    // A manager rolls a dialog up by shrinking its frame to the title bar, which stays shown.
    const bool show = wanted && frame->mapped && !dialogState.shaded && !dialogState.hidden;
    if (show != dock->mapped)
        change.map = show;
    if (wanted && dock != frame + 1)
        change.restackAbove = dialogFrame;
    return change;
}

namespace {

// Lives as a child of the docked window. The window manager never sees the docked window, so the
// stacking and showing it would give an owned window are kept here: from the window system's own news
// of every top-level window restacked, moved, shown or hidden (the root window's substructure), which
// also tells of a dialog raised by the manager without the program asking; and from the news of the
// dialog's state, which the manager changes without moving or hiding its frame (rolling it up).
class DockLink : public QObject, public QAbstractNativeEventFilter {
public:
    DockLink(QWidget& window, QWidget& dialog, std::function<void()> stateChanged)
        : QObject(&window)
        , window_(window)
        , dialog_(&dialog)
        , stateChanged_(std::move(stateChanged))
    {
        window.installEventFilter(this);
        watchNativeWindow();
#ifdef ZT_X11
        if (xcb_connection_t* connection = x11Connection()) {
            netWmState_ = x11Atom(connection, "_NET_WM_STATE");
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
#endif
    }
    ~DockLink() override
    {
#ifdef ZT_X11
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
#endif
    }
    DockLink(const DockLink&) = delete;
    DockLink& operator=(const DockLink&) = delete;

    // Whether the stacking was read (and kept): false where the window system has none to read.
    bool keep()
    {
#ifdef ZT_X11
        pending_ = false;
        xcb_connection_t* connection = x11Connection();
        if (!connection || !dialog_ || !window_.testAttribute(Qt::WA_WState_Created)
            || !dialog_->testAttribute(Qt::WA_WState_Created))
            return false;
        const auto docked = static_cast<xcb_window_t>(window_.winId());
        // The dialog's outermost window: the root's child that holds it (a window manager's frame).
        xcb_window_t frame = static_cast<xcb_window_t>(dialog_->winId());
        xcb_window_t root = XCB_WINDOW_NONE;
        for (;;) {
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr);
            if (!tree)
                return true;
            root = tree->root;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == root || parent == XCB_WINDOW_NONE)
                break;
            frame = parent;
        }
        std::vector<xcb_window_t> children;
        if (xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
            const xcb_window_t* first = xcb_query_tree_children(tree);
            children.assign(first, first + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        watchRoot(connection, root);
        std::vector<StackedWindow> bottomUp;
        bottomUp.reserve(children.size());
        for (const xcb_window_t id : children) {
            // Only the two windows' states matter; the others stand for their place.
            bool mapped = false;
            if (id == docked || id == frame) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, id), nullptr);
                mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
                std::free(attributes);
            }
            bottomUp.push_back({ id, mapped });
        }
        const DockChange change
            = planDock(bottomUp, docked, frame, managedState(*dialog_), window_.isVisible());
        if (change.restackAbove) {
            const std::uint32_t values[] = { *change.restackAbove, XCB_STACK_MODE_ABOVE };
            xcb_configure_window(
                connection, docked, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        if (change.map) {
            // Behind Qt's back: for the program the window stays shown, only off the screen with its dialog.
            if (*change.map)
                xcb_map_window(connection, docked);
            else
                xcb_unmap_window(connection, docked);
        }
        xcb_flush(connection);
        return true;
#else
        return false;
#endif
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#ifdef ZT_X11
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (dialog_ && notify->atom == netWmState_ && netWmState_ != XCB_ATOM_NONE
                && notify->window == static_cast<xcb_window_t>(dialog_->internalWinId()) && !statePending_) {
                // Answered once the toolkit has read the event too.
                statePending_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        statePending_ = false;
                        keep();
                        if (stateChanged_)
                            stateChanged_();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        if (root_ == XCB_WINDOW_NONE)
            return false;
        xcb_window_t parent = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY:
            parent = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->event;
            break;
        case XCB_MAP_NOTIFY:
            parent = reinterpret_cast<const xcb_map_notify_event_t*>(event)->event;
            break;
        case XCB_UNMAP_NOTIFY:
            parent = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event;
            break;
        case XCB_REPARENT_NOTIFY:
            parent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->event;
            break;
        default:
            break;
        }
        // A burst (a drag moves a window many times) is answered once, after it.
        if (parent == root_ && !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { keep(); }, Qt::QueuedConnection);
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_) {
            switch (event->type()) {
            case QEvent::Show:
                watchNativeWindow(); // a change of window flags makes a new one
                // Mapped once the show is done: placed in the stacking then.
                QMetaObject::invokeMethod(
                    this, [this] { keep(); }, Qt::QueuedConnection);
                break;
            case QEvent::Hide:
                // Hidden with the keyboard, it gives it back where it came from rather than leave it to
                // whatever the window system picks; once the hiding is done, which may drop the
                // keyboard before or after it.
                if (native_ && QGuiApplication::focusWindow() == native_)
                    QMetaObject::invokeMethod(
                        this, [this] { giveKeyboardBack(); }, Qt::QueuedConnection);
                break;
            default:
                break;
            }
        } else if (watched == native_ && event->type() == QEvent::MouseButtonPress
            && !window_.isActiveWindow()) {
            // No window manager gives it the keyboard on a click.
            window_.activateWindow();
        }
        return false;
    }

private:
    void giveKeyboardBack()
    {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!window_.isVisible() && (!focus || focus == native_) && dialog_ && dialog_->isVisible())
            dialog_->activateWindow();
    }

    void watchNativeWindow() { platform::watchNativeWindow(window_, native_, *this); }

#ifdef ZT_X11
    // The window system tells this program of the root's children only when asked, for as long as it
    // runs; the events it was asked for already are kept.
    void watchRoot(xcb_connection_t* connection, xcb_window_t root)
    {
        if (root == root_)
            return;
        root_ = root;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr);
        if (!attributes)
            return;
        if (!(attributes->your_event_mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)) {
            const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        }
        std::free(attributes);
    }

    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t netWmState_ = XCB_ATOM_NONE;
#endif

    QWidget& window_;
    QPointer<QWidget> dialog_;
    QPointer<QWindow> native_;
    std::function<void()> stateChanged_;
    bool pending_ = false;
    bool statePending_ = false;
};

DockLink* linkOf(QWidget& window)
{
    // No meta-object of its own, so told apart by type rather than by findChild.
    for (QObject* child : window.children())
        if (auto* link = dynamic_cast<DockLink*>(child))
            return link;
    return nullptr;
}

} // namespace

void dockWindow(QWidget& window, QWidget& dialog, std::function<void()> stateChanged)
{
    delete linkOf(window);
    window.setWindowFlags(window.windowFlags() | Qt::X11BypassWindowManagerHint);
    new DockLink(window, dialog, std::move(stateChanged));
}

void raiseDocked(QWidget& window)
{
    DockLink* link = linkOf(window);
    if (!link || !link->keep())
        window.raise();
}

} // namespace platform
