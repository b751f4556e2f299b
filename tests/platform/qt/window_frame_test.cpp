// Placing windows by their outer frame, offscreen, where the window system frames a window it shows.
#include "platform/qt/window_frame.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/qt/window_manager_frame.h"
#include "tests/support/qt_app.h"
#include "tests/support/window_framed.h"

namespace {

// Window system answers a test gives, in place of the offscreen platform's, for the test's length.
struct WindowManagerAnswers {
    explicit WindowManagerAnswers(platform::WindowManagerHook hook)
    {
        platform::setWindowManagerHook(std::move(hook));
    }
    ~WindowManagerAnswers() { platform::setWindowManagerHook({}); }
    WindowManagerAnswers(const WindowManagerAnswers&) = delete;
    WindowManagerAnswers& operator=(const WindowManagerAnswers&) = delete;
};

bool fixedSize(const QWidget& window)
{
    return window.minimumSize() == window.maximumSize();
}

TEST(WindowFrame, ATopLevelWindowsFrameCoversTheRectangle)
{
    zt::test::qtApp();
    const QRect frame(100, 50, 300, 200);

    QWidget shown;
    shown.show();
    ASSERT_NE(shown.frameGeometry().size(), shown.size()) << "a shown window has a decoration";
    platform::setFrameGeometry(shown, frame);
    EXPECT_EQ(shown.frameGeometry(), frame);
    EXPECT_LT(shown.width(), 300) << "the client area is the frame less the decoration";

    // Placed before it is shown, with the decoration a shown window of its kind has: it shows where it
    // was placed, as large, and is not placed again.
    QWidget hidden;
    platform::setFrameGeometry(hidden, frame);
    const QRect placed = hidden.geometry();
    hidden.show();
    ASSERT_TRUE(zt::test::waitFramed(hidden));
    EXPECT_EQ(hidden.frameGeometry(), frame);
    EXPECT_EQ(hidden.geometry(), placed) << "shown once where it was placed";
    platform::setFrameGeometry(hidden, QRect(10, 20, 30, 40));
    EXPECT_EQ(hidden.frameGeometry(), QRect(10, 20, 30, 40)) << "a later placement wins";

    // A program that gives the client area keeps it: the decoration goes around it.
    QWidget client;
    platform::placeWindow(client, frame.topLeft(), frame.size(), platform::SizeOf::Client);
    const QRect clientPlaced = client.geometry();
    EXPECT_EQ(clientPlaced.size(), frame.size());
    client.show();
    ASSERT_TRUE(zt::test::waitFramed(client));
    EXPECT_EQ(client.geometry(), clientPlaced) << "shown once where it was placed";
    EXPECT_EQ(client.frameGeometry().topLeft(), frame.topLeft());

    // Sized otherwise meanwhile: the later size stands.
    QWidget resized;
    platform::setFrameGeometry(resized, frame);
    resized.resize(120, 80);
    resized.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&resized));
    EXPECT_EQ(resized.size(), QSize(120, 80));
}

// What waits for the decoration runs in the order it was asked for, a replaced action last: a fit
// asked after a placement fits the placed window.
TEST(WindowFrame, ActionsWaitingForTheDecorationRunInTheOrderAsked)
{
    zt::test::qtApp();
    QWidget window;
    std::vector<std::string> ran;
    platform::whenFramed(window, "place", [&] { ran.push_back("first place"); });
    platform::whenFramed(window, "fit", [&] { ran.push_back("fit"); });
    platform::whenFramed(window, "place", [&] { ran.push_back("second place"); });
    window.show();
    EXPECT_TRUE(ran.empty()) << "the showing is done first";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(ran, (std::vector<std::string>{ "fit", "second place" }));

    platform::whenFramed(window, "fit", [&] { ran.push_back("late fit"); });
    window.resize(200, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 2u) << "nothing waits once the decoration is known";
}

// Moved before it is first shown, a window has its frame's corner there: what waits for the
// decoration finds the window where it was put, not its decoration past the corner.
TEST(WindowFrame, AWindowMovedBeforeItsShowIsFramedWhereItWasMoved)
{
    zt::test::qtApp();
    QWidget window;
    window.move(0, 0);
    window.resize(200, 100);
    QRect framedAt;
    platform::whenFramed(window, "look", [&] { framedAt = window.frameGeometry(); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(framedAt.isNull());
    EXPECT_EQ(framedAt.topLeft(), QPoint(0, 0));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(0, 0));
}

// A window manager may report a window at a place of its own while it frames it (reparented where it
// makes its frame, before it moves that frame where the window goes): what waits for the decoration (a
// fit within the screen, a placement) acts once the window shows, where it shows.
TEST(WindowFrame, WhatWaitsForTheDecorationRunsOnceTheWindowShows)
{
    zt::test::qtApp();
    QWidget window;
    window.resize(200, 100);
    platform::moveWithinScreen(window, QPoint(300, 200));
    bool exposed = false;
    QRect seen;
    platform::whenFramed(window, "look", [&] {
        exposed = window.windowHandle()->isExposed();
        seen = window.frameGeometry();
    });
    window.show();
    ASSERT_TRUE(zt::test::waitFramed(window));
    EXPECT_TRUE(exposed);
    EXPECT_EQ(seen, window.frameGeometry());
    EXPECT_EQ(seen.topLeft(), QPoint(300, 200));
}

// A window whose decoration nothing tells (no window of its kind shows) is placed by its frame as if it
// had none; a window system that does not take that place (here: one that keeps the decoration from
// reaching past the screen's edge, as some window managers choose a place of their own) shows it
// elsewhere. Once framed it still gets the frame it was given, where it shows.
TEST(WindowFrame, AWindowShownElsewhereThanPutGetsItsFrameWhereItShows)
{
    zt::test::qtApp();
    QWidget window;
    window.winId();
    const QRect frame(0, 0, 640, 480);
    platform::setFrameGeometry(window, frame);
    ASSERT_EQ(window.size(), frame.size()) << "no decoration is known before the window shows";
    window.show();
    ASSERT_TRUE(zt::test::waitFramed(window));
    EXPECT_EQ(window.frameGeometry(), frame);
}

// A manager may decorate a window it lets the user size otherwise than one of a fixed size (fluxbox
// gives the former a handle along its bottom): a window takes the decoration of a shown window only
// where both are resizable or both are not, and a manager's published decoration goes before the
// toolkit's account of it.
TEST(WindowFrame, AWindowTakesTheDecorationOfAShownWindowOnlyOfItsKindAndSize)
{
    zt::test::qtApp();
    const QMargins fixedDecoration(1, 20, 1, 1), resizableDecoration(1, 20, 1, 4);
    const WindowManagerAnswers answers({ .askForFrame = [](QWidget&) { return std::optional<QMargins>(); },
        .managedDecoration = [&](const QWidget& window) -> std::optional<QMargins> {
            if (!window.isVisible())
                return std::nullopt;
            return fixedSize(window) ? fixedDecoration : resizableDecoration;
        },
        .clientArea = {} });
    struct Case {
        const char* name;
        bool shownFixed;
        bool placedFixed;
        QMargins expected;
        bool placedBypassesManager = false;
    };
    for (const Case& c : { Case{ "fixed after fixed", true, true, fixedDecoration },
             Case{ "resizable after resizable", false, false, resizableDecoration },
             Case{ "resizable after fixed", true, false, QMargins() },
             Case{ "fixed after resizable", false, true, QMargins() },
             Case{ "one no manager frames (docked) after its kind", false, false, QMargins(), true } }) {
        SCOPED_TRACE(c.name);
        QWidget shown;
        shown.resize(200, 100);
        if (c.shownFixed)
            shown.setFixedSize(200, 100);
        shown.show();
        ASSERT_TRUE(zt::test::waitFramed(shown));
        ASSERT_EQ(platform::expectedFrame(shown),
            shown.geometry().marginsAdded(platform::expectedDecoration(shown)));
        EXPECT_EQ(platform::expectedDecoration(shown), c.shownFixed ? fixedDecoration : resizableDecoration);

        QWidget placed;
        placed.resize(300, 150);
        if (c.placedFixed)
            placed.setFixedSize(300, 150);
        if (c.placedBypassesManager)
            placed.setWindowFlags(placed.windowFlags() | Qt::X11BypassWindowManagerHint);
        EXPECT_EQ(platform::expectedDecoration(placed), c.expected);
    }
}

// A window manager may tell the program its window is at a place it has not given it (fluxbox does while
// it frames a window): what waits for the decoration waits until the toolkit has the window where the
// window system has it, else a placement acting on that place would move the window from where it
// shows (by a pixel or two, past the screen's top edge).
TEST(WindowFrame, WhatWaitsForTheDecorationWaitsForTheWindowsActualPlace)
{
    zt::test::qtApp();
    bool stale = true;
    const WindowManagerAnswers answers({ .askForFrame = {},
        .managedDecoration = {},
        .clientArea = [&](const QWidget& window) -> std::optional<QRect> {
            return stale ? window.geometry().translated(0, -1) : window.geometry();
        } });
    QWidget window;
    window.resize(200, 100);
    int ran = 0;
    platform::whenFramed(window, "look", [&] { ++ran; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.frameGeometry().size(), window.size()) << "framed";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0) << "the toolkit's place is not the window's yet";
    EXPECT_TRUE(platform::waitsForFrame(window));

    stale = false;
    window.move(window.pos() + QPoint(0, 1));
    ASSERT_TRUE(zt::test::waitFramed(window));
    EXPECT_EQ(ran, 1);
}

// Placed by its frame before anything tells its decoration, a window that shows once a window of its
// kind has shown is placed with that window's decoration before it shows: it shows once, at the frame
// it was given, and is not sized again.
TEST(WindowFrame, AWindowPlacedBeforeItsDecorationIsKnownShowsOnceWithIt)
{
    zt::test::qtApp();
    const QRect frame(40, 30, 640, 480);
    QWidget placed;
    placed.winId();
    platform::setFrameGeometry(placed, frame);
    ASSERT_EQ(placed.size(), frame.size()) << "no decoration is known yet";

    QWidget other;
    other.show();
    ASSERT_TRUE(zt::test::waitFramed(other));
    const QMargins decoration = platform::expectedDecoration(other);
    ASSERT_FALSE(decoration.isNull());

    // What the window is when it first shows, and each later place and size it gets.
    struct Changes : QObject {
        QWidget* window = nullptr;
        std::optional<QRect> exposed;
        std::vector<QRect> after;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == window->windowHandle() && event->type() == QEvent::Expose && !exposed)
                exposed = window->geometry();
            else if (watched == window && exposed
                && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
                after.push_back(window->geometry());
            return false;
        }
    } changes;
    changes.window = &placed;
    const QRect expected = frame.marginsRemoved(decoration);
    placed.installEventFilter(&changes);
    placed.windowHandle()->installEventFilter(&changes);
    placed.show();
    ASSERT_TRUE(zt::test::waitFramed(placed));
    EXPECT_EQ(changes.exposed, expected) << "shown with its decoration";
    EXPECT_EQ(placed.frameGeometry(), frame);
    EXPECT_EQ(placed.geometry(), expected);
    EXPECT_TRUE(changes.after.empty()) << "moved or sized after it showed";
}

// The outer frame a window that keeps its place and size keeps: its client area where the window system
// has it, with the decoration the window manager gave it, whatever the toolkit's account of either (a
// manager may tell the toolkit only the client, or a client place it has not given the window yet).
TEST(WindowFrame, TheOuterFrameIsTheWindowSystemsClientWithTheManagersDecoration)
{
    zt::test::qtApp();
    const QMargins managed(1, 20, 1, 4);
    std::optional<QPoint> clientAt;
    const WindowManagerAnswers answers(
        { .askForFrame = [&](QWidget&) { return std::optional<QMargins>(managed); },
            .managedDecoration = [&](const QWidget&) { return std::optional<QMargins>(managed); },
            .clientArea = [&](const QWidget& window) -> std::optional<QRect> {
                if (!clientAt)
                    return std::nullopt;
                return QRect(*clientAt, window.size());
            } });
    QWidget window;
    platform::setFrameGeometry(window, QRect(100, 50, 300, 200));
    EXPECT_EQ(platform::outerFrame(window), QRect(100, 50, 300, 200)) << "not shown yet";
    window.show();
    ASSERT_TRUE(zt::test::waitFramed(window));
    ASSERT_NE(window.frameGeometry(), QRect(100, 50, 300, 200)) << "the toolkit's own decoration differs";
    EXPECT_EQ(platform::outerFrame(window), QRect(100, 50, 300, 200));

    clientAt = window.geometry().topLeft() + QPoint(0, 1);
    EXPECT_EQ(platform::outerFrame(window), QRect(100, 51, 300, 200)) << "where the window system has it";
    clientAt.reset();
    window.hide();
    EXPECT_EQ(platform::outerFrame(window), QRect(100, 50, 300, 200)) << "hidden: where it was last";

    QWidget child(&window);
    child.setGeometry(5, 6, 70, 80);
    EXPECT_EQ(platform::outerFrame(child), QRect(5, 6, 70, 80));
}

TEST(WindowFrame, AChildWindowsGeometryIsItsFrame)
{
    zt::test::qtApp();
    QWidget parent;
    QWidget child(&parent);
    parent.show();
    platform::setFrameGeometry(child, QRect(5, 6, 70, 80));
    EXPECT_EQ(child.geometry(), QRect(5, 6, 70, 80));
}

} // namespace
