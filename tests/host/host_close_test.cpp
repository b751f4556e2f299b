// Closing the host's main window stops the program: an edit in the script tool, shown or hidden, is asked
// about before anything closes; every window opened from its menu closes its own way (the viewer sends
// its end register file and stops its capture, the tools tell the host), then the program ends; a window
// whose user keeps it open keeps the host open too.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "host/last_window.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/full_disk.h"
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

// The script tool with an edit typed into its script, on the copy of the sample script; another window
// was opened before it, so that it comes first in the order the windows close.
class ScriptEditAtClose : public HostClose, public testing::WithParamInterface<bool> {
protected:
    ScriptEditAtClose()
        : script(samples / "scripts" / "sim_sensor.ztt")
        , original(readFile(script))
    {
    }

    ~ScriptEditAtClose() override
    {
        // The tool outlives the test with the libraries: its edit is let go by opening the file again,
        // so that no later close asks about it.
        boxes.setAnswer(platform::IDNO);
        openWindow("ZTDSTessel", [](QWidget&) {});
    }

    static std::string readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    static QWidget* topLevel(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name)
                return top;
        return nullptr;
    }

    // Opens the tool and types into its script; with `shown` false the tool is then closed by its own
    // close, which keeps the edit.
    void openToolAndType(bool shown)
    {
        ASSERT_TRUE(openWindow("ZT4120WndCtl", [](QWidget&) {}));
        ASSERT_TRUE(openWindow("ZTDSTessel", [](QWidget&) {}));
        tool = topLevel("12000");
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isVisible());
        // The edit page shows with the opened file.
        typeIntoShownEditor(kTyped);
        if (!shown) {
            tool->close();
            ASSERT_FALSE(tool->isVisible());
        }
        ASSERT_EQ(readFile(script), original);
        boxes.clear();
    }

    // Types into the tool's one document editor on screen (the current page's).
    void typeIntoShownEditor(const char* text)
    {
        QWidget* editor = nullptr;
        for (QWidget* child : tool->findChildren<QWidget*>())
            if (child->inherits("QsciScintilla") && child->isVisible()) {
                ASSERT_EQ(editor, nullptr) << "two editors on screen";
                editor = child;
            }
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
    }

    static constexpr const char* kTyped = "; tuned by hand ";
    const std::string kQuestion = "Save changes to sim_sensor.ztt?";
    const fs::path script;
    const std::string original;
    QPointer<QWidget> tool;
};

TEST_P(ScriptEditAtClose, CancelKeepsEverythingAndYesSavesTheEditBeforeTheEnd)
{
    const bool shown = GetParam();
    openToolAndType(shown);
    const std::vector<std::string> before = shownWindows();
    ASSERT_EQ(before.size(), shown ? 3u : 2u) << testing::PrintToString(before);

    // Cancel: asked with the editor's own question, before any window closed; all stay as they were.
    const CloseOrder closes;
    boxes.setAnswer(platform::IDCANCEL);
    window->windowHandle()->close();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{ kQuestion });
    EXPECT_TRUE(window->isVisible()) << "the host closed after a cancel";
    EXPECT_EQ(shownWindows(), before);
    EXPECT_EQ(closes.names(), QStringList{ window->objectName() }) << "a window closed before the question";
    EXPECT_EQ(readFile(script), original);

    // Yes: the kept edit is written, and the program ends.
    boxes.setAnswer(platform::IDYES);
    EXPECT_EQ(closeHostAndRun(), 0) << testing::PrintToString(shownWindows());
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{ kQuestion, kQuestion }));
    EXPECT_EQ(readFile(script), kTyped + original);
    EXPECT_TRUE(shownWindows().empty()) << testing::PrintToString(shownWindows());
}

TEST_P(ScriptEditAtClose, NoLetsTheEditGoOnceAndTheProgramEnds)
{
    openToolAndType(GetParam());
    boxes.setAnswer(platform::IDNO);
    EXPECT_EQ(closeHostAndRun(), 0) << testing::PrintToString(shownWindows());
    // Asked once: the tool's close on the way down does not ask again.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{ kQuestion });
    EXPECT_EQ(readFile(script), original);
    EXPECT_TRUE(shownWindows().empty()) << testing::PrintToString(shownWindows());
}

// A Yes whose save meets a full disk keeps the program, every window and the script as it was, with a
// box that says why; the next close's No lets the program end with the script still the original.
TEST_P(ScriptEditAtClose, AYesWhoseSaveFailsKeepsTheProgramAndANoThenEndsIt)
{
    openToolAndType(GetParam());
    const std::vector<std::string> before = shownWindows();
    const auto entries = zt::test::folderEntries(script.parent_path());
    boxes.setAnswer(platform::IDYES);
    {
        const zt::test::FileSizeLimit fullDisk(original.size());
        window->windowHandle()->close();
    }
    EXPECT_EQ(boxes.texts(),
        (std::vector<std::string>{
            kQuestion, "Cannot save the file " + script.string() + ".\nFile too large." }));
    EXPECT_TRUE(window->isVisible()) << "the host closed after a failed save";
    EXPECT_EQ(shownWindows(), before);
    EXPECT_EQ(readFile(script), original);
    EXPECT_EQ(zt::test::folderEntries(script.parent_path()), entries);

    boxes.setAnswer(platform::IDNO);
    EXPECT_EQ(closeHostAndRun(), 0) << testing::PrintToString(shownWindows());
    EXPECT_EQ(boxes.texts().size(), 3u);
    EXPECT_EQ(readFile(script), original);
    EXPECT_TRUE(shownWindows().empty()) << testing::PrintToString(shownWindows());
}

// The run option page's editor shows the run's output file, which a user may edit too: it is asked
// about after the script.
TEST_F(ScriptEditAtClose, AnEditedOutputFileIsAskedAboutAfterTheScript)
{
    openToolAndType(true);
    const fs::path output = env.root() / "run_output.txt";
    std::ofstream(output, std::ios::binary) << "42 5000 01\n";
    // The ids are used again on other pages: the buttons are told by their text too.
    const auto click = [this](const char* id, const char* text) {
        for (QPushButton* button : tool->findChildren<QPushButton*>(id))
            if (button->text() == text)
                return QTest::mouseClick(button, Qt::LeftButton);
        ADD_FAILURE() << "no button " << text;
    };
    click("1059", "Run Option");
    files.answer(QString::fromStdString(output.string()));
    click("12026", "Output file Name");
    typeIntoShownEditor("; checked ");
    boxes.clear();

    // A cancel at the script's question asks nothing more.
    boxes.setAnswer(platform::IDCANCEL);
    window->windowHandle()->close();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{ kQuestion });
    EXPECT_TRUE(window->isVisible());

    boxes.setAnswer(platform::IDYES);
    EXPECT_EQ(closeHostAndRun(), 0) << testing::PrintToString(shownWindows());
    EXPECT_EQ(
        boxes.texts(), (std::vector<std::string>{ kQuestion, kQuestion, "Save changes to run_output.txt?" }));
    EXPECT_EQ(readFile(script), kTyped + original);
    EXPECT_EQ(readFile(output), "; checked 42 5000 01\n");
}

INSTANTIATE_TEST_SUITE_P(ToolWindow, ScriptEditAtClose, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Shown" : "Hidden"; });

} // namespace
