// Placing top-level windows once, by their outer frame: the window manager's decoration included.
#include "platform/qt/window_frame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "platform/qt/native_window_watch.h"
#include "platform/qt/window_manager_frame.h"

namespace platform {

namespace {

// The window's own decoration: how far its frame reaches past its client area on each side, as the
// toolkit has it.
QMargins toolkitDecoration(const QWidget& window)
{
    const QRect frame = window.frameGeometry(), client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom());
}

// The decoration the window shows with, if it shows with one: what its window manager published for
// it, else the toolkit's account. A hidden window's frame is what the window system last gave it, not
// what it shows with; a frame that does not enclose the client is no decoration either, but the window
// system's account of a window a manager is still framing (its frame 1 px high for a moment, say).
std::optional<QMargins> shownDecoration(const QWidget& window)
{
    if (!window.isVisible())
        return std::nullopt;
    if (std::optional<QMargins> managed = managedDecoration(window))
        return managed;
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame.size() != client.size() && frame.contains(client))
        return toolkitDecoration(window);
    return std::nullopt;
}

// Whether the window shows with a decoration.
bool framed(const QWidget& window)
{
    return shownDecoration(window).has_value();
}

constexpr char kWatchName[] = "platform.framedWatch";

// Runs the actions waiting for a window's decoration once, in the order they were asked for, once the
// window is on the screen with it: at its first exposure, or the first move or resize after that, that
// has it. A window manager may report a window somewhere while it frames it (reparented at a place of
// its own, before it moves the frame where the window goes); only the exposure follows that.
class FramedWatch : public QObject {
public:
    explicit FramedWatch(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        setObjectName(kWatchName);
        window.installEventFilter(this);
        watchNativeWindow();
    }

    // A later action of the same name replaces the earlier one and takes its turn after the others.
    void add(const char* name, std::function<void()> action)
    {
        std::erase_if(actions_, [&](const Named& a) { return a.name == name; });
        actions_.push_back({ name, std::move(action) });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &window_ && type == QEvent::Show)
            watchNativeWindow();
        const bool settles = (watched == native_ && type == QEvent::Expose)
            || (watched == &window_ && (type == QEvent::Move || type == QEvent::Resize));
        if (!settles || !native_ || !native_->isExposed() || !framed(window_) || !placeKnown())
            return false;
        window_.removeEventFilter(this);
        native_->removeEventFilter(this);
        run();
        return false;
    }

private:
    // Whether the toolkit has the window where the window system has it. A manager may tell the
    // program of a place it has not given the window (fluxbox sends such accounts while it frames one):
    // acting on that place would move the window from where it shows.
    bool placeKnown() const
    {
        const std::optional<QRect> actual = windowSystemClientArea(window_);
        return !actual || *actual == window_.geometry();
    }

    // The window system's window, made at the latest by the first showing, tells the exposure.
    void watchNativeWindow() { platform::watchNativeWindow(window_, native_, *this); }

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
    QPointer<QWindow> native_;
    std::vector<Named> actions_;
};

// The decoration of a window that shows with one; none else.
QMargins ownDecoration(const QWidget& window)
{
    return shownDecoration(window).value_or(QMargins());
}

// Windows a window manager decorates alike: of one type, and either resizable or not (a manager may
// give a resizable window a handle or grips to size it by, as fluxbox does).
enum class Type { Frameless, Titled, Untitled, Tool };

struct Kind {
    Type type;
    bool resizable;
    bool operator==(const Kind&) const = default;
};

Type typeOf(const QWidget& window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return Type::Frameless;
    case Qt::Tool:
        return flags & Qt::FramelessWindowHint ? Type::Frameless : Type::Tool;
    default:
        break;
    }
    if (flags & Qt::FramelessWindowHint)
        return Type::Frameless;
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowTitleHint) ? Type::Titled
                                                                               : Type::Untitled;
}

// A window is of a fixed size once its layout has set its limits, or by what its layout will set them
// to, before it is first laid out.
bool resizable(const QWidget& window)
{
    if (window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint)
        return false;
    if (const QLayout* layout = window.layout(); layout && layout->sizeConstraint() == QLayout::SetFixedSize)
        return false;
    return window.minimumSize() != window.maximumSize();
}

Kind kindOf(const QWidget& window)
{
    return { typeOf(window), resizable(window) };
}

constexpr char kAskedFlags[] = "platform.decorationAskedFor";
constexpr char kAnswer[] = "platform.decorationAnswer";

// The window manager's answer for the window as it is now, asked once for each set of window flags.
std::optional<QMargins> managerAnswer(QWidget& window)
{
    const int flags = static_cast<int>(window.windowFlags());
    if (const QVariant asked = window.property(kAskedFlags); !asked.isValid() || asked.toInt() != flags) {
        // Asking makes the window; a window moved before it was made has its frame's corner where it
        // was moved, and keeps it there as a made window, whose position is its client's.
        const bool made = window.testAttribute(Qt::WA_WState_Created);
        const QPoint corner = window.pos();
        const std::optional<QMargins> told = askWindowManagerForFrame(window);
        if (told && !made && window.testAttribute(Qt::WA_WState_Created)
            && window.testAttribute(Qt::WA_Moved))
            window.setGeometry(QRect(corner + QPoint(told->left(), told->top()), window.size()));
        window.setProperty(kAskedFlags, flags);
        window.setProperty(kAnswer,
            told ? QVariant(QRect(QPoint(told->left(), told->top()), QPoint(told->right(), told->bottom())))
                 : QVariant());
    }
    const QVariant answer = window.property(kAnswer);
    if (!answer.isValid())
        return std::nullopt;
    const QRect r = answer.toRect();
    return QMargins(r.left(), r.top(), r.right(), r.bottom());
}

// The decoration the window is expected to have; nothing when nothing tells.
std::optional<QMargins> decorationOf(QWidget& window)
{
    // No window manager frames a window that bypasses it (a docked window).
    if (!window.isWindow() || (window.windowFlags() & Qt::X11BypassWindowManagerHint))
        return QMargins();
    if (std::optional<QMargins> shown = shownDecoration(window))
        return shown;
    if (std::optional<QMargins> told = managerAnswer(window))
        return told;
    const Kind kind = kindOf(window);
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && kindOf(*other) == kind)
            if (std::optional<QMargins> shown = shownDecoration(*other))
                return shown;
    return std::nullopt;
}

struct Placement {
    QPoint corner;
    QSize size;
    SizeOf sizeOf;
    std::function<QRect(const QRect&, const QMargins&)> adjust;
};

// Where a placement put a window: its client area, its frame's corner and the decoration it was
// placed with, when known.
struct Placed {
    QRect client;
    QPoint frameCorner;
    std::optional<QMargins> decoration;
};

Placed apply(QWidget& window, const Placement& p)
{
    const std::optional<QMargins> known = decorationOf(window);
    const QMargins m = known.value_or(QMargins());
    const QSize around(m.left() + m.right(), m.top() + m.bottom());
    QRect frame(p.corner, p.sizeOf == SizeOf::Frame ? p.size : p.size + around);
    if (p.adjust)
        frame = p.adjust(frame, m);
    const QSize client(
        std::max(frame.width() - around.width(), 0), std::max(frame.height() - around.height(), 0));
    if (known || window.testAttribute(Qt::WA_WState_Created)) {
        // Made by the window system first, so that its position is its client's from now on, as
        // for any window it has made, until it is framed.
        window.winId();
        window.setGeometry(QRect(frame.topLeft() + QPoint(m.left(), m.top()), client));
        // Nothing tells the decoration of a made window that is still to show: the window manager is
        // asked to keep its frame's corner there, as for a window not yet made; asked to keep its
        // client there, it would have the decoration reach past that corner, maybe past the screen's
        // edge, where a manager may choose a place of its own.
        if (!known && !window.isVisible()) {
            window.windowHandle()->setGeometry(window.geometry());
            window.windowHandle()->setFramePosition(frame.topLeft());
        }
    } else {
        // Nothing tells the decoration: a window not yet made is moved by its frame's corner, which
        // the window system keeps there as it frames the window.
        window.resize(client);
        window.move(frame.topLeft());
    }
    return { window.geometry(), frame.topLeft(), known };
}

constexpr char kBeforeShowName[] = "platform.placementBeforeShow";

// Runs an action once, as the window is about to show: its show event comes before the window system
// is asked to show it.
class BeforeShow : public QObject {
public:
    BeforeShow(QWidget& window, std::function<void()> action)
        : QObject(&window)
        , action_(std::move(action))
    {
        setObjectName(kBeforeShowName);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            setObjectName(QString());
            deleteLater();
            action_();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

QMargins expectedDecoration(QWidget& window)
{
    return decorationOf(window).value_or(QMargins());
}

QRect expectedFrame(QWidget& window)
{
    if (!window.isWindow())
        return window.frameGeometry();
    if (std::optional<QMargins> shown = shownDecoration(window))
        return window.geometry().marginsAdded(*shown);
    const QMargins m = expectedDecoration(window);
    if (!window.testAttribute(Qt::WA_WState_Created))
        return QRect(window.pos(), window.size() + QSize(m.left() + m.right(), m.top() + m.bottom()));
    return window.geometry().marginsAdded(m);
}

QRect outerFrame(QWidget& window)
{
    if (!window.isWindow())
        return window.frameGeometry();
    if (window.isVisible())
        if (const std::optional<QRect> client = windowSystemClientArea(window))
            return client->marginsAdded(expectedDecoration(window));
    return expectedFrame(window);
}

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

void placeWindow(QWidget& window, const QPoint& corner, const QSize& size, SizeOf sizeOf,
    std::function<QRect(const QRect&, const QMargins&)> adjust)
{
    if (!window.isWindow()) {
        window.setGeometry(QRect(corner, size));
        return;
    }
    delete window.findChild<BeforeShow*>(kBeforeShowName, Qt::FindDirectChildrenOnly);
    Placement placement{ corner, size, sizeOf, std::move(adjust) };
    auto placed = std::make_shared<Placed>(apply(window, placement));
    QWidget* target = &window;
    // Placed before its decoration was known, a window that is to show may have it known by the time
    // it shows (a window of its kind shows meanwhile): placed with it before the window system shows
    // it, unless it was placed otherwise meanwhile.
    if (!placed->decoration && !window.isVisible())
        new BeforeShow(window, [target, placement, placed] {
            if (target->geometry() == placed->client && decorationOf(*target))
                *placed = apply(*target, placement);
        });
    // Framed otherwise than expected: placed again with the decoration it got, unless it was sized
    // otherwise meanwhile (that size stands).
    whenFramed(
        window, "platform.framePlacement", [target, placement = std::move(placement), placed]() mutable {
            if (placed->decoration == ownDecoration(*target) || target->size() != placed->client.size())
                return;
            // Where it was put (a window whose decoration was not known has its frame's corner there), it
            // goes where it was asked; elsewhere (a window manager may refuse a place and choose one, as
            // for a frame past the screen's edge; the program may have moved it), it stays where it is.
            const bool asPut = target->geometry() == placed->client
                || (!placed->decoration && target->pos() == placed->frameCorner);
            if (!asPut)
                placement.corner = target->pos();
            apply(*target, placement);
        });
}

void setFrameGeometry(QWidget& window, const QRect& frame)
{
    placeWindow(window, frame.topLeft(), QSize(std::max(frame.width(), 0), std::max(frame.height(), 0)),
        SizeOf::Frame);
}

} // namespace platform
