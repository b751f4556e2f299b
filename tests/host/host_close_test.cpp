// Closing the host's main window stops the program: every window opened from its menu closes its own
// way (the viewer sends its end register file and stops its capture, the tools tell the host), then the
// program ends; a window whose user keeps it open keeps the host open too.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "host/last_window.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;

// The sensor register the viewer's end register file sets (lens shading, off from the start).
constexpr int kEndFileRegister = 0x5200;
// The viewer's stamp in the shared settings, cleared as the last step of its close.
constexpr int kEngineStampWord = 2431;

// A window that asks its user before it closes, as an editor with unsaved changes does.
class AskingWindow : public QWidget {
public:
    AskingWindow() { setWindowTitle("unsaved"); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (platform::messageBox("Save the changes?", "unsaved", platform::MB_YESNO) == platform::IDNO)
            event->ignore();
    }
};

// The top-level windows by name, in the order they are asked to close.
class CloseOrder : public QObject {
public:
    CloseOrder() { qApp->installEventFilter(this); }
    ~CloseOrder() override { qApp->removeEventFilter(this); }

    // Whether the window named `first` was asked before any named `then`.
    bool before(const QString& first, const QString& then) const
    {
        const qsizetype a = names_.indexOf(first), b = names_.indexOf(then);
        return a >= 0 && b >= 0 && a < b;
    }
    const QStringList& names() const { return names_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            names_ << watched->objectName();
        return false;
    }

private:
    QStringList names_;
};

class HostClose : public zt::test::HostMenuTest {
protected:
    HostClose()
    {
        // Beside the start-up file the viewer reads from the folder it starts in.
        std::ofstream(env.root() / "Init" / "CFG" / "ZTEndFW.bin") << "42 5200 01\n";
    }

    bool logged(const std::string& start) const
    {
        for (const std::string& line : shownLines())
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

    std::vector<std::string> shownLines() const
    {
        const QAbstractItemModel& model = *window->statusList()->model();
        std::vector<std::string> lines;
        for (int row = 0; row < model.rowCount(); ++row)
            lines.push_back(model.index(row, 0).data().toString().toStdString());
        return lines;
    }

    int read(int id, int reg) const
    {
        const auto readRegister = reinterpret_cast<int (*)(int, int, int)>(
            window->libraries().resolve("libplinth.so", "ReadRBUSMP"));
        return readRegister ? readRegister(id, reg, 0xFFFF) : -1;
    }

    // The titles of the top-level windows on screen.
    static std::vector<std::string> shownWindows()
    {
        std::vector<std::string> titles;
        for (const QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                titles.push_back(
                    top->windowTitle().toStdString() + " (" + top->objectName().toStdString() + ")");
        return titles;
    }

    // Closes the host's main window through the window system, as its close box does, and runs the
    // program's event loop with the host's end watch: the loop's exit code, 2 when it was still running
    // after a minute.
    int closeHostAndRun()
    {
        const host::LastWindowWatch lastWindow;
        QTimer::singleShot(0, window.get(), [this] { window->windowHandle()->close(); });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        fallback.start(60000);
        return QApplication::exec();
    }
};

TEST_F(HostClose, EveryWindowClosesItsOwnWayAndTheProgramEnds)
{
    const auto none = [](QWidget&) {};
    // The viewer with an analysis window, white balance, colour matrix, Window Control and a script
    // tool with no changes.
    for (const char* name :
        { "HistogramViewer", "ZT4120AWBCtl", "ZT4120MTXCtl", "ZT4120WndCtl", "ZTDSTessel" })
        ASSERT_TRUE(openWindow(name, none)) << name;
    const fs::path presets = samples / "pictal" / "CMat4120.icf";
    ASSERT_FALSE(fs::exists(presets));
    // Read through the broker, which a busy machine may answer late: waited for, not read once.
    ASSERT_TRUE(zt::test::pumpUntil([&] { return read(VirtualRegisterReadId, kEngineStampWord) != 0; }))
        << "the viewer is not running";
    ASSERT_EQ(read(0x43, kEndFileRegister), 0);
    const std::string scriptToolClosed = "WM_USER+15 wParam=153 (0x99) lParam=0 (0x0)";
    const std::string whiteBalanceClosed = "ZT Display wParam=17 (0x11) lParam=0 (0x0)";
    ASSERT_FALSE(logged(scriptToolClosed));
    ASSERT_FALSE(logged(whiteBalanceClosed));

    const CloseOrder closes;
    EXPECT_EQ(closeHostAndRun(), 0) << "the program ran on with these windows on screen:\n"
                                    << testing::PrintToString(shownWindows());
    EXPECT_TRUE(shownWindows().empty()) << testing::PrintToString(shownWindows());
    // A dialog closes the windows it made itself: the viewer's dialog its preview and analysis window,
    // the colour matrix dialog its docked file list.
    for (const auto& [dialog, made] :
        { std::pair{ "102", "CDisplayWnd" }, { "102", "139" }, { "136", "1005" } })
        EXPECT_TRUE(closes.before(dialog, made))
            << dialog << " " << made << ": " << closes.names().join(", ").toStdString();
    // The viewer's close: the end register file went to the sensor, and the close ran to its end, past
    // the capture's stop.
    EXPECT_EQ(read(0x43, kEndFileRegister), 1);
    EXPECT_EQ(read(VirtualRegisterReadId, kEngineStampWord), 0);
    // The colour matrix dialog's close wrote its presets.
    EXPECT_TRUE(fs::exists(presets));
    // The script tool's notice to the host and the white balance dialog's to every window, posted.
    EXPECT_TRUE(zt::test::pumpUntil([&] { return logged(scriptToolClosed) && logged(whiteBalanceClosed); }))
        << testing::PrintToString(shownLines());
}

TEST_F(HostClose, AWindowItsUserKeepsKeepsTheHostOpen)
{
    ASSERT_TRUE(openWindow("ZT4120WndCtl", [](QWidget&) {}));
    AskingWindow asking;
    asking.show();
    boxes.clear();

    boxes.setAnswer(platform::IDNO);
    window->windowHandle()->close();
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{ "Save the changes?" });
    EXPECT_TRUE(window->isVisible()) << "the host closed with a window its user kept";
    EXPECT_TRUE(asking.isVisible());

    // Asked again, the user lets it go: the program ends.
    boxes.setAnswer(platform::IDYES);
    EXPECT_EQ(closeHostAndRun(), 0) << testing::PrintToString(shownWindows());
    EXPECT_EQ(boxes.texts().size(), 2u);
    EXPECT_TRUE(shownWindows().empty()) << testing::PrintToString(shownWindows());
}

} // namespace
