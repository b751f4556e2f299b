// Windows kept within the screen they open on, their content scrolling where it is larger.
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"
#include "tests/support/window_framed.h"

namespace {

// The available area of the screen a shown window lies on; empty when the window never shows.
QRect screenAreaOfAShownWindow()
{
    zt::test::qtApp();
    QWidget probe;
    probe.show();
    if (!QTest::qWaitForWindowExposed(&probe))
        return {};
    return platform::screenAreaFor(probe.frameGeometry());
}

TEST(ScreenFit, FramesLieWithinTheAreaMovedInOnlyAsFarAsNeeded)
{
    const QRect screen(0, 0, 1920, 1200);
    const QRect laptop(0, 0, 1280, 800);
    const QRect belowPanel(0, 30, 1280, 770);
    const struct {
        const char* name;
        QRect frame;
        QRect area;
        QRect fitted;
    } cases[] = {
        {"fits", QRect(100, 100, 360, 320), screen, QRect(100, 100, 360, 320)},
        {"as large as the area", QRect(0, 0, 1920, 1200), screen, QRect(0, 0, 1920, 1200)},
        {"at the far corner", QRect(1520, 900, 400, 300), screen, QRect(1520, 900, 400, 300)},
        {"past the right edge", QRect(1800, 50, 400, 300), screen, QRect(1520, 50, 400, 300)},
        {"past the lower edge", QRect(100, 1000, 400, 300), screen, QRect(100, 900, 400, 300)},
        {"past the left and upper edges", QRect(-50, -20, 400, 300), screen, QRect(0, 0, 400, 300)},
        {"beside a host window", QRect(733, 0, 724, 484), laptop, QRect(556, 0, 724, 484)},
        {"wholly off the screen", QRect(-1000, -1000, 10, 10), screen, QRect(0, 0, 10, 10)},
        {"too high", QRect(50, 50, 400, 1416), screen, QRect(50, 0, 400, 1200)},
        {"too wide and too high", QRect(50, 50, 2400, 1500), screen, QRect(0, 0, 1920, 1200)},
        {"too wide, past the lower edge", QRect(-10, 700, 1400, 200), laptop, QRect(0, 600, 1280, 200)},
        {"past the panel above", QRect(10, 0, 300, 200), belowPanel, QRect(10, 30, 300, 200)},
        {"too high for an area below a panel", QRect(10, 40, 300, 900), belowPanel, QRect(10, 30, 300, 770)},
        {"too wide on a second screen", QRect(1500, 10, 2000, 100), QRect(1920, 0, 1280, 1024),
         QRect(1920, 10, 1280, 100)},
        {"past the edge of a screen left of the first", QRect(-300, 100, 400, 300), QRect(-1280, 0, 1280, 1024),
         QRect(-400, 100, 400, 300)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::fitFrameInto(c.frame, c.area), c.fitted) << c.name;
}

TEST(ScreenFit, AWindowLargerThanItsScreenOpensWithinIt)
{
    zt::test::qtApp();
    QWidget window;
    window.move(50, 50);
    window.resize(2400, 1500);
    platform::fitToScreen(window);
    const QRect area = platform::screenAreaFor(window.frameGeometry());
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "before the window system frames it";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.frameGeometry().size(), window.size()) << "a shown window has a decoration";
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "with its decoration";
    EXPECT_EQ(window.frameGeometry().size(), area.size());
}

// A program places and moves windows by their outer frame: past the edge, the frame is moved in, the
// decoration included once the window system adds it; within the screen it goes where it was asked.
TEST(ScreenFit, APlaceAProgramAsksForEndsWithinTheScreen)
{
    const QRect area = screenAreaOfAShownWindow();
    ASSERT_FALSE(area.isEmpty());
    const QSize size(400, 300);
    const QPoint past = area.topRight() + QPoint(-200, 20);

    // Placed before it is shown: the decoration comes with the showing.
    QWidget placed;
    platform::placeWithinScreen(placed, QRect(past, size));
    EXPECT_TRUE(area.contains(placed.frameGeometry()));
    placed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&placed));
    ASSERT_NE(placed.frameGeometry().size(), placed.size()) << "a shown window has a decoration";
    EXPECT_EQ(placed.frameGeometry(), QRect(QPoint(area.right() + 1 - size.width(), past.y()), size));

    // Moved once shown, keeping its size.
    const QSize framed = placed.frameGeometry().size();
    platform::moveWithinScreen(placed, area.bottomLeft() + QPoint(30, -10));
    EXPECT_EQ(placed.frameGeometry(), QRect(QPoint(area.left() + 30, area.bottom() + 1 - framed.height()), framed));
    platform::moveWithinScreen(placed, area.topLeft() + QPoint(30, 40));
    EXPECT_EQ(placed.frameGeometry(), QRect(area.topLeft() + QPoint(30, 40), framed)) << "within: where it was asked";

    // Larger than the screen: as large as the screen.
    platform::placeWithinScreen(placed, QRect(area.topLeft() + QPoint(10, 10), area.size() + QSize(100, 100)));
    EXPECT_EQ(placed.frameGeometry(), area);

    // A child window goes where it is asked: its parent holds it.
    QWidget child(&placed);
    platform::placeWithinScreen(child, QRect(5000, 10, 50, 20));
    EXPECT_EQ(child.geometry(), QRect(5000, 10, 50, 20));
}

// Where a program gives the client area, the window keeps it and the decoration goes around it; only
// the frame, decoration included, is moved in where it would reach past the screen's edge, before the
// window shows, so that it shows once where it goes.
TEST(ScreenFit, AClientAreaAProgramGivesKeepsItsSizeWithItsFrameWithinTheScreen)
{
    zt::test::qtApp();
    QWidget probe;
    probe.show();
    ASSERT_TRUE(zt::test::waitFramed(probe));
    const QRect area = platform::screenAreaFor(probe.frameGeometry());
    ASSERT_FALSE(area.isEmpty());
    const QSize client(300, 200);
    const struct {
        const char* name;
        QPoint corner;
    } cases[] = {
        { "within the screen", area.topLeft() + QPoint(10, 10) },
        { "at the screen's corner, its decoration past it", area.bottomRight() - QPoint(299, 199) },
        { "above the screen", area.topLeft() + QPoint(10, -5) },
    };
    for (const auto& c : cases) {
        QWidget window;
        platform::placeClientWithinScreen(window, c.corner, client);
        const QRect placed = window.geometry();
        window.show();
        ASSERT_TRUE(zt::test::waitFramed(window)) << c.name;
        EXPECT_EQ(window.size(), client) << c.name;
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.name;
        EXPECT_EQ(window.geometry(), placed) << c.name << ": shown once where it was placed";
    }
}

// A window moved before the window system made it has its frame's corner there, as Qt keeps it, also
// where the decoration was asked for before it shows.
TEST(ScreenFit, AWindowMovedBeforeItIsMadeKeepsItsFramesCorner)
{
    zt::test::qtApp();
    QWidget probe;
    probe.show();
    ASSERT_TRUE(zt::test::waitFramed(probe));
    QWidget window;
    window.resize(200, 100);
    window.move(40, 60);
    EXPECT_EQ(platform::expectedFrame(window).topLeft(), QPoint(40, 60));
    platform::fitToScreen(window);
    window.show();
    ASSERT_TRUE(zt::test::waitFramed(window));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(40, 60));
    EXPECT_EQ(window.size(), QSize(200, 100));
}

TEST(ScreenFit, AWindowThatFitsKeepsItsSizeAndPlaceAndAChildIsLeftAlone)
{
    zt::test::qtApp();
    QWidget window;
    window.setGeometry(100, 100, 360, 320);
    auto* child = new QWidget(&window);
    child->setGeometry(0, 0, 5000, 5000);
    platform::fitToScreen(window);
    platform::fitToScreen(*child);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.geometry(), QRect(100, 100, 360, 320));
    EXPECT_EQ(child->geometry(), QRect(0, 0, 5000, 5000));
}

// A window of 300 x 200 whose content reaches 600 pixels down, with a bar at its lower end.
class ScrollingClientTest : public testing::Test {
protected:
    ScrollingClientTest()
    {
        window.resize(300, 200);
        client = new platform::ScrollingClient(window);
        client->onContentResized([this](const QSize& size) { laidOut = size; });
        bar = new QSlider(Qt::Horizontal, client->content());
        bar->setRange(0, 10);
        bar->setValue(5);
        bar->setGeometry(10, 560, 200, 30);
        (new QPushButton("Default All", client->content()))->setGeometry(0, 0, 80, 30);
        client->setContentMinimum(QSize(280, 600));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A turn of the wheel down over the bar, as the window system delivers it.
    void turnWheelOverBar()
    {
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        QWheelEvent turn(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &turn);
    }

    // The application before any widget.
    const bool appMade_ = (zt::test::qtApp(), true);
    QWidget window;
    platform::ScrollingClient* client = nullptr;
    QSlider* bar = nullptr;
    QSize laidOut;
};

TEST_F(ScrollingClientTest, ContentLowerThanTheWindowScrollsAndKeepsItsControlsWithinReach)
{
    EXPECT_EQ(client->geometry(), window.rect());
    EXPECT_TRUE(client->verticalScrollBar()->isVisible());
    EXPECT_EQ(laidOut, QSize(client->viewport()->width(), 600)) << "the content keeps its height, fills the width";
    EXPECT_EQ(zt::test::describe(zt::test::unreachableControls(window)), "");

    // Higher than the content: it fills the window, nothing scrolls.
    window.resize(400, 700);
    QApplication::processEvents();
    EXPECT_FALSE(client->verticalScrollBar()->isVisible());
    EXPECT_EQ(laidOut, QSize(400, 700));
}

// Narrowed to the screen, a window whose content then scrolls sideways gets the height of that bar too,
// as far as the screen has room, so that it does not scroll up and down as well; where the screen has no
// room left, it scrolls both ways.
TEST(ScrollingClient, AWindowNarrowedToTheScreenDoesNotScrollUpAndDown)
{
    const QRect area = screenAreaOfAShownWindow();
    ASSERT_FALSE(area.isEmpty());
    for (const int high : { 300, area.height() }) {
        QWidget window;
        auto* client = new platform::ScrollingClient(window);
        client->setContentMinimum(QSize(area.width() + 200, high));
        window.resize(client->content()->minimumSize());
        platform::fitToScreen(window);
        window.show();
        ASSERT_TRUE(zt::test::waitFramed(window));
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window.frameGeometry())) << high;
        EXPECT_GT(client->horizontalScrollBar()->maximum(), 0) << high;
        EXPECT_EQ(client->verticalScrollBar()->maximum() > 0, high == area.height()) << high;
    }
}

TEST_F(ScrollingClientTest, TheWheelOverABarScrollsUntilTheBarHasTheFocus)
{
    // The window gave its first control the focus as it opened: the user's click went elsewhere.
    bar->clearFocus();
    turnWheelOverBar();
    EXPECT_GT(client->verticalScrollBar()->value(), 0) << "the wheel scrolls the content";
    EXPECT_EQ(bar->value(), 5) << "and leaves the bar where it was";

    bar->setFocus();
    turnWheelOverBar();
    EXPECT_NE(bar->value(), 5) << "a bar with the focus takes the wheel's turns";

    // Nothing to scroll: the bar takes them as in any window.
    window.resize(400, 700);
    QApplication::processEvents();
    bar->clearFocus();
    bar->setValue(5);
    turnWheelOverBar();
    EXPECT_NE(bar->value(), 5);
}

}  // namespace
