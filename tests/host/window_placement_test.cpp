// Every window the host opens through the libraries' exports, with the sample files, where the window
// system decorates windows: each is placed once, before it shows, and does not move or change size
// once framed; its frame, the decoration included, lies within the screen, on the smallest screen a
// desktop has and on one smaller still.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"
#include "tests/support/window_framed.h"

namespace {

std::string placeText(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

// Where each top-level window was when the window system first showed it (its first exposure):
// what a user first sees of it.
class ShownAt : public QObject {
public:
    ShownAt() { qApp->installEventFilter(this); }
    ~ShownAt() override { qApp->removeEventFilter(this); }

    // The client area the window first showed with; empty when it did not show.
    QRect first(const QWidget* window) const
    {
        const auto it = shown_.find(window);
        return it == shown_.end() ? QRect() : it->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == watched && !shown_.contains(top))
                    shown_.emplace(top, top->geometry());
        return false;
    }

private:
    std::map<const QWidget*, QRect> shown_;
};

struct PlacementCase {
    std::string window;
    QSize screen;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.window << " on " << c.screen.width() << "x" << c.screen.height();
}

std::vector<PlacementCase> placementCases()
{
    std::vector<PlacementCase> cases;
    for (const QSize screen : {QSize(1024, 768), QSize(800, 600)})
        for (const std::string& name : zt::test::windowNames(ZT_SAMPLE_DIR))
            cases.push_back({name, screen});
    return cases;
}

class WindowPlacement : public zt::test::HostMenuTest, public testing::WithParamInterface<PlacementCase> {
protected:
    WindowPlacement() : HostMenuTest(GetParam().screen) {}
};

TEST_P(WindowPlacement, PlacedOnceWithinTheScreen)
{
    if (QApplication::primaryScreen()->size() != GetParam().screen)
        GTEST_SKIP() << "needs a process of its own for its screen";
    // The host window is framed before a user opens anything from its menu.
    ASSERT_TRUE(zt::test::waitFramed(*window));
    const ShownAt shown;
    ASSERT_TRUE(openWindow(GetParam().window, [](QWidget&) {}));

    std::string faults;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || existedBefore(top) || qobject_cast<QMenu*>(top))
            continue;
        const QString title = top->windowTitle();
        const QRect first = shown.first(top);
        // A window that the window system does not decorate (a frameless panel) has nothing to wait for.
        if (!(top->windowFlags() & Qt::FramelessWindowHint) && !zt::test::waitFramed(*top))
            faults += title.toStdString() + ": not framed\n";
        if (!first.isEmpty() && top->geometry() != first)
            faults += title.toStdString() + ": showed at " + placeText(first) + ", then at " +
                      placeText(top->geometry()) + "\n";
        for (const zt::test::TextFitFault& fault : zt::test::screenFaults(*top))
            faults += zt::test::describe({fault});
    }
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(HostMenu, WindowPlacement, testing::ValuesIn(placementCases()),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return info.param.window + "_on" + std::to_string(info.param.screen.width()) + "x" +
                                    std::to_string(info.param.screen.height());
                         });

}  // namespace
