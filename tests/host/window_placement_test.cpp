// Every window the host opens through the libraries' exports, with the sample files, where the window
// system decorates windows: each is placed once, before it shows, and does not move or change size
// once framed; it keeps the client area it has where nothing decorates it, unless its frame would not
// fit the screen; its frame, the decoration included, lies within the screen, on the smallest screen
// a desktop has and on one smaller still.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "tests/support/fresh_process.h"
#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"
#include "tests/support/window_framed.h"

namespace {

namespace fs = std::filesystem;

std::string placeText(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+"
        + std::to_string(r.y());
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
        if (event->type() == QEvent::Expose && watched->isWindowType()
            && static_cast<QWindow*>(watched)->isExposed())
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
    for (const QSize screen : { QSize(1024, 768), QSize(800, 600) })
        for (const std::string& name : zt::test::windowNames(ZT_SAMPLE_DIR))
            cases.push_back({ name, screen });
    return cases;
}

class WindowPlacement : public zt::test::HostMenuTest, public testing::WithParamInterface<PlacementCase> {
protected:
    WindowPlacement()
        : HostMenuTest(GetParam().screen)
    {
    }
};

// A window by its title and its object name.
std::string keyOf(const QWidget& window)
{
    return (window.windowTitle() + " [" + window.objectName() + "]").toStdString();
}

// The windows the case opened.
std::vector<QWidget*> opened(const std::function<bool(QWidget*)>& existedBefore)
{
    std::vector<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !existedBefore(top) && !qobject_cast<QMenu*>(top))
            windows.push_back(top);
    return windows;
}

// Windows whose outer frame is the size the program gives (the preview, a panel's "Win" line): their
// client area is smaller by the decoration.
bool frameSized(const QWidget& window)
{
    return window.windowTitle() == "ZViewer ." || window.windowTitle().startsWith("ZT Machine");
}

constexpr char kRecordVariable[] = "ZT_TEST_UNDECORATED_CLIENTS";

TEST_P(WindowPlacement, PlacedOnceWithinTheScreenKeepingItsClient)
{
    if (QApplication::primaryScreen()->size() != GetParam().screen)
        GTEST_SKIP() << "needs a process of its own for its screen";
    const auto before = [this](QWidget* top) { return existedBefore(top); };

    // The same windows where nothing decorates them, as without a window manager, in a process of
    // their own: their client areas.
    // The new process runs this test again up to here: it writes where this one reads.
    const fs::path record = env.root() / "undecorated_clients.txt";
    ::setenv(zt::test::kUndecoratedVariable, "1", 1);
    ::setenv(kRecordVariable, record.c_str(), 0);
    zt::test::inFreshProcess([&] {
        ASSERT_TRUE(openWindow(GetParam().window, [](QWidget&) {}));
        std::ofstream out(std::getenv(kRecordVariable));
        for (QWidget* top : opened(before))
            out << keyOf(*top) << "\t" << top->width() << " " << top->height() << "\n";
        // The process ends here, without the fixture's tear-down.
        closeOpened();
    });
    ::unsetenv(zt::test::kUndecoratedVariable);
    ::unsetenv(kRecordVariable);
    std::map<std::string, QSize> undecorated;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.rfind('\t');
        int width = 0, height = 0;
        if (tab != std::string::npos && std::sscanf(line.c_str() + tab + 1, "%d %d", &width, &height) == 2)
            undecorated.emplace(line.substr(0, tab), QSize(width, height));
    }

    // The host window is framed before a user opens anything from its menu.
    ASSERT_TRUE(zt::test::waitFramed(*window));
    const ShownAt shown;
    ASSERT_TRUE(openWindow(GetParam().window, [](QWidget&) {}));
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    std::string faults;
    for (QWidget* top : opened(before)) {
        const std::string key = keyOf(*top);
        const QRect first = shown.first(top);
        // A window that the window system does not decorate (a frameless panel) has nothing to wait for.
        if (!(top->windowFlags() & Qt::FramelessWindowHint) && !zt::test::waitFramed(*top))
            faults += key + ": not framed\n";
        if (!first.isEmpty() && top->geometry() != first)
            faults
                += key + ": showed at " + placeText(first) + ", then at " + placeText(top->geometry()) + "\n";
        for (const zt::test::TextFitFault& fault : zt::test::screenFaults(*top))
            faults += zt::test::describe({ fault });
        // Smaller only where its frame, with the windows docked to it, takes the whole screen.
        const auto it = undecorated.find(key);
        QRect frame = top->frameGeometry();
        for (QWidget* other : opened(before))
            if (other->frameGeometry().intersects(top->frameGeometry().adjusted(-1, -1, 1, 1)))
                frame |= other->frameGeometry();
        if (it != undecorated.end() && !frameSized(*top)
            && ((top->width() < it->second.width() && frame.width() < area.width())
                || (top->height() < it->second.height() && frame.height() < area.height())))
            faults += key + ": client " + placeText(top->geometry()) + ", without decoration "
                + std::to_string(it->second.width()) + "x" + std::to_string(it->second.height()) + "\n";
    }
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(HostMenu, WindowPlacement, testing::ValuesIn(placementCases()),
    [](const testing::TestParamInfo<PlacementCase>& info) {
        return info.param.window + "_on" + std::to_string(info.param.screen.width()) + "x"
            + std::to_string(info.param.screen.height());
    });

} // namespace
