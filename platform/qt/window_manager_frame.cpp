// Asking the window manager, before a window is shown, what decoration it will put around it, and the
// window system where a shown window is.
#include "platform/qt/window_manager_frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <utility>

#include "platform/qt/x11_connection.h"

#ifdef ZT_X11
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace platform {

#ifdef ZT_X11

namespace {

// How long a window manager may take to answer: it answers as it reads the request, so only a busy
// or hung manager takes longer, and the window is then placed without its answer.
constexpr std::chrono::milliseconds kAnswerWait{ 250 };

// The 32-bit values of a window's property of the given type; none when it has no such property.
std::vector<std::uint32_t> property(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->type == type && reply->format == 32) {
        const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(first, first + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The frame extents a manager set on a window, in the toolkit's pixels; nothing before it sets them.
std::optional<QMargins> extentsOf(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents, qreal ratio)
{
    // Left, right, top, bottom, in the window system's pixels.
    const std::vector<std::uint32_t> v = property(connection, window, extents, XCB_ATOM_CARDINAL);
    if (v.size() != 4)
        return std::nullopt;
    const auto scaled = [ratio](std::uint32_t pixels) { return qRound(std::min(pixels, 65535u) / ratio); };
    return QMargins(scaled(v[0]), scaled(v[2]), scaled(v[1]), scaled(v[3]));
}

// Whether a window manager runs: it alone redirects the root window's structure requests.
bool managerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
    const bool redirected = reply && (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(reply);
    return redirected;
}

// A window that the manager is asked about in place of the program's window: unmapped, never
// shown, with the hints of the program's window that tell the manager how to decorate it. Asked
// about the program's own window, a manager may set it up as it would to show it, and tell the
// program so after the program has placed it.
class Probe {
public:
    Probe(xcb_connection_t* connection, xcb_window_t root, xcb_window_t like, const QSize& size)
        : connection_(connection)
        , id_(xcb_generate_id(connection))
    {
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id_, root, 0, 0,
            static_cast<std::uint16_t>(std::clamp(size.width(), 1, 65535)),
            static_cast<std::uint16_t>(std::clamp(size.height(), 1, 65535)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        for (const char* name :
            { "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS", "_NET_WM_STATE", "WM_NORMAL_HINTS" })
            copyProperty(like, x11Atom(connection, name));
    }
    ~Probe()
    {
        xcb_destroy_window(connection_, id_);
        xcb_flush(connection_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    xcb_window_t id() const { return id_; }

private:
    void copyProperty(xcb_window_t from, xcb_atom_t name)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, from, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply && reply->type != XCB_ATOM_NONE)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id_, name, reply->type, reply->format,
                static_cast<std::uint32_t>(xcb_get_property_value_length(reply) * 8 / reply->format),
                xcb_get_property_value(reply));
        std::free(reply);
    }

    xcb_connection_t* connection_;
    xcb_window_t id_;
};

} // namespace

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t x11Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

static std::optional<QMargins> x11AskForFrame(QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window.isWindow())
        return std::nullopt;
    // Made, so that it has the hints the manager decorates by.
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    if (!managerRuns(connection, root))
        return QMargins();

    static bool unanswered = false;
    if (unanswered)
        return std::nullopt;
    const xcb_atom_t request = x11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = x11Atom(connection, "_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported
        = property(connection, root, x11Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (request == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), request) == supported.end())
        return std::nullopt;

    const qreal ratio = window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1.0;
    const Probe probe(connection, root, id, window.size() * ratio);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe.id();
    message.type = request;
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        if (std::optional<QMargins> told = extentsOf(connection, probe.id(), extents, ratio))
            return told;
        if (std::chrono::steady_clock::now() >= deadline) {
            unanswered = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

static std::optional<QMargins> x11ManagedDecoration(const QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!connection || !id || !window.isWindow())
        return std::nullopt;
    // Asked often (each time a window is placed or follows another): the name is looked up once.
    static const xcb_atom_t extents = x11Atom(connection, "_NET_FRAME_EXTENTS");
    return extentsOf(
        connection, id, extents, window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1.0);
}

static std::optional<QRect> x11ClientArea(const QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!connection || !id)
        return std::nullopt;
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    xcb_translate_coordinates_reply_t* on = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (!on)
        return std::nullopt;
    const QPoint corner(on->dst_x, on->dst_y);
    std::free(on);
    const qreal ratio = window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1.0;
    return QRect(corner / ratio, size / ratio);
}

static std::optional<ManagedState> x11State(const QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!connection || !id || !window.isWindow())
        return std::nullopt;
    // Asked at every move of a window that another follows: the names are looked up once.
    static const xcb_atom_t netState = x11Atom(connection, "_NET_WM_STATE");
    static const xcb_atom_t shaded = x11Atom(connection, "_NET_WM_STATE_SHADED");
    static const xcb_atom_t hidden = x11Atom(connection, "_NET_WM_STATE_HIDDEN");
    static const xcb_atom_t vertical = x11Atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    static const xcb_atom_t fullScreen = x11Atom(connection, "_NET_WM_STATE_FULLSCREEN");
    ManagedState state;
    for (const std::uint32_t value : property(connection, id, netState, XCB_ATOM_ATOM)) {
        state.shaded = state.shaded || value == shaded;
        state.hidden = state.hidden || value == hidden;
        state.maximisedVertically = state.maximisedVertically || value == vertical;
        state.fullScreen = state.fullScreen || value == fullScreen;
    }
    return state;
}

#else

static std::optional<ManagedState> x11State(const QWidget&)
{
    return std::nullopt;
}

static std::optional<QMargins> x11AskForFrame(QWidget&)
{
    return std::nullopt;
}

static std::optional<QMargins> x11ManagedDecoration(const QWidget&)
{
    return std::nullopt;
}

static std::optional<QRect> x11ClientArea(const QWidget&)
{
    return std::nullopt;
}

#endif

namespace {

WindowManagerHook& hook()
{
    static WindowManagerHook installed;
    return installed;
}

} // namespace

void setWindowManagerHook(WindowManagerHook replacement)
{
    hook() = std::move(replacement);
}

std::optional<QMargins> askWindowManagerForFrame(QWidget& window)
{
    return hook().askForFrame ? hook().askForFrame(window) : x11AskForFrame(window);
}

std::optional<QMargins> managedDecoration(const QWidget& window)
{
    return hook().managedDecoration ? hook().managedDecoration(window) : x11ManagedDecoration(window);
}

std::optional<QRect> windowSystemClientArea(const QWidget& window)
{
    return hook().clientArea ? hook().clientArea(window) : x11ClientArea(window);
}

ManagedState managedState(const QWidget& window)
{
    if (const std::optional<ManagedState> told = x11State(window))
        return *told;
    const Qt::WindowStates states = window.windowState();
    ManagedState state;
    state.hidden = states.testFlag(Qt::WindowMinimized);
    state.maximisedVertically = states.testFlag(Qt::WindowMaximized);
    state.fullScreen = states.testFlag(Qt::WindowFullScreen);
    return state;
}

} // namespace platform
