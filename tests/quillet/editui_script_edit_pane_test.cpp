// The script edit pane: its file commands, the compile log and the line jump, with the editor.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QTest>

#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/compile_log_wnd.h"
#include "quillet/editui/edit_button_bar.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/error_list_dlg.h"
#include "quillet/editui/line_number_static.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/editui/script_edit_pane.h"
#include "quillet/editui/script_rich_edit.h"
#include "quillet/script_scrambler.h"
#include "tests/quillet/editui_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/full_disk.h"

namespace quillet::test {
namespace {

class ScriptEditPaneTest : public WidgetTest {
protected:
    ScriptEditPaneTest()
    {
        EXPECT_TRUE(pane.Create(&owner));
        pane.setGeometry(0, 0, 600, 400);
        owner.notices.clear();
    }

    void click(int id) { QTest::mouseClick(pane.buttonBar()->button(id), Qt::LeftButton); }
    CNWEditView* view() { return pane.editorHost()->view(); }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        QListWidget* list = pane.compileLog()->errorList()->list();
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(pane.compileLog()->errorList()->list()->record(i)->text);
        return lines;
    }

    CScriptEditPane pane;
};

TEST_F(ScriptEditPaneTest, SaveAndCompileWritesTheLoadedLineEndsAndAsksTheParentToCompile)
{
    const struct {
        const char* name;
        const char* bytes;
        const char* saved;
    } cases[] = {
        {"lf.ztt", "60 01 02\n#define A 1\n", "x60 01 02\n#define A 1\n"},
        {"crlf.ztt", "60 01 02\r\n#define A 1\r\n", "x60 01 02\r\n#define A 1\r\n"},
        {"cr.ztt", "60 01 02\r#define A 1", "x60 01 02\r#define A 1"},
    };
    for (const auto& c : cases) {
        const std::string file = writeFile(c.name, c.bytes);
        pane.OpenInEditor(file);
        EXPECT_EQ(pane.path(), file);
        EXPECT_FALSE(pane.IsEditorModified());
        view()->insertAt("x", 0, 0);
        EXPECT_TRUE(pane.IsEditorModified());
        owner.notices.clear();
        click(1056);
        EXPECT_EQ(readFile(file), c.saved) << c.name;
        EXPECT_FALSE(pane.IsEditorModified());
        EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{0x1000}) << c.name;
    }
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(ScriptEditPaneTest, WithoutAFileTheFileCommandsAskForOne)
{
    zt::test::FileDialogRecorder dialogs;
    click(1056);
    click(1057);
    click(1059);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Please Open file", "Please Open file", "Please Open file"}));
    EXPECT_TRUE(paneCommands().empty());
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(ScriptEditPaneTest, SaveAsMovesThePaneToTheNewFile)
{
    const std::string first = writeFile("first.ztt", "a\n");
    pane.OpenInEditor(first);
    view()->insertAt("b", 0, 0);
    zt::test::FileDialogRecorder dialogs;
    const std::string second = path("second.ztt");
    dialogs.answer(QString::fromStdString(second));
    click(1058);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].mode, platform::FileDialogMode::Save);
    EXPECT_EQ(dialogs.requests()[0].filter,
              "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||");
    EXPECT_EQ(pane.path(), second);
    EXPECT_EQ(readFile(second), "ba\n");
    EXPECT_EQ(readFile(first), "a\n");
    EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{0x1003});
    // Save && Compile now works on the new file.
    view()->insertAt("c", 0, 0);
    click(1056);
    EXPECT_EQ(readFile(second), "cba\n");
    EXPECT_EQ(readFile(first), "a\n");
    // A cancelled dialog changes nothing.
    dialogs.cancel();
    click(1058);
    EXPECT_EQ(pane.path(), second);
}

// Save As onto a file that is there, on a full disk: that file stays as it was and the box says why;
// the tool is not told of a new file, and the pane stays on its file, so that the next Save && Compile
// writes the edit there.
TEST_F(ScriptEditPaneTest, SaveAsOntoAFileThatIsThereKeepsItWhenTheSaveFails)
{
    std::filesystem::create_directories(env.root() / "scripts");
    const std::string first = writeFile("scripts/first.ztt", "a\n");
    const std::string other = "42 5000 01\n42 5001 02\n";
    const std::string second = writeFile("scripts/second.ztt", other);
    pane.OpenInEditor(first);
    view()->insertAt("42 5000 03\n42 5001 04\n42 5002 05\n", 0, 0);
    zt::test::FileDialogRecorder dialogs;
    dialogs.answer(QString::fromStdString(second));
    const auto entries = zt::test::folderEntries(env.root() / "scripts");
    {
        const zt::test::FileSizeLimit fullDisk(other.size());
        click(1058);
    }
    EXPECT_EQ(readFile(second), other);
    EXPECT_EQ(readFile(first), "a\n");
    EXPECT_EQ(zt::test::folderEntries(env.root() / "scripts"), entries);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + second + ".\nFile too large."});
    EXPECT_TRUE(paneCommands().empty());
    EXPECT_TRUE(pane.IsEditorModified());
    EXPECT_EQ(pane.path(), first);

    click(1056);
    EXPECT_EQ(readFile(first), "42 5000 03\n42 5001 04\n42 5002 05\na\n");
    EXPECT_EQ(readFile(second), other);
    EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{0x1000});
}

// An open the editor refuses (its save question cancelled, the edit kept) keeps the pane on the file
// whose edit is on screen: Save && Compile writes the edit there, not into the file that was not opened.
TEST_F(ScriptEditPaneTest, AnOpenTheEditorRefusesKeepsThePaneOnItsFile)
{
    const std::string first = writeFile("first.ztt", "a\n");
    const std::string second = writeFile("second.ztt", "b\n");
    pane.OpenInEditor(first);
    view()->insertAt("x", 0, 0);
    boxes.setAnswer(platform::IDCANCEL);
    pane.OpenInEditor(second);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to first.ztt?"});
    EXPECT_EQ(pane.path(), first);
    EXPECT_TRUE(pane.IsEditorModified());

    click(1056);
    EXPECT_EQ(readFile(first), "xa\n");
    EXPECT_EQ(readFile(second), "b\n");
    EXPECT_FALSE(pane.IsEditorModified());
}

// The move the tool makes asks about the edit once, and takes the answer as done only once the new file
// is in: a No followed by a file that can no longer be read (gone while the question was up) drops
// nothing, the mark included, and the box says why.
TEST_F(ScriptEditPaneTest, AMoveToAFileThatCannotBeReadKeepsTheEditItsMarkAndItsFile)
{
    const std::string first = writeFile("first.ztt", "a\n");
    const std::string second = writeFile("second.ztt", "b\n");
    const std::string going = writeFile("going.ztt", "g\n");
    pane.OpenInEditor(first);
    view()->insertAt("x", 0, 0);
    boxes.setAnswer(platform::IDNO);
    platform::MessageBoxHook recorder;
    recorder = platform::setMessageBoxHook([&](const std::string& text, const std::string& caption, unsigned type) {
        std::filesystem::remove(going);
        return recorder(text, caption, type);
    });
    const bool moved = pane.MoveTo(going);
    platform::setMessageBoxHook(std::move(recorder));
    EXPECT_FALSE(moved);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Save changes to first.ztt?",
                                                       "Cannot open the file " + going + ".\nNo such file or directory."}));
    EXPECT_EQ(pane.path(), first);
    EXPECT_EQ(view()->text(), "xa\n");
    EXPECT_TRUE(pane.IsEditorModified());

    boxes.clear();
    EXPECT_TRUE(pane.MoveTo(second));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to first.ztt?"}) << "asked once";
    EXPECT_EQ(pane.path(), second);
    EXPECT_EQ(view()->text(), "b\n");
    EXPECT_FALSE(pane.IsEditorModified());
    EXPECT_EQ(readFile(first), "a\n");

    // No file: the editor is empty and untitled, and nothing saves to a file.
    view()->insertAt("y", 0, 0);
    EXPECT_TRUE(pane.MoveTo({}));
    EXPECT_EQ(pane.path(), "NULL");
    EXPECT_EQ(view()->text(), "");
    EXPECT_EQ(pane.SaveEditor(), 0);
    EXPECT_EQ(readFile(second), "b\n");
}

// Whatever Save gives the untitled script its name tells the tool, as Save As does: the editor's own
// Save and a Yes to the question of a move; the tool follows the editor's file from then on.
TEST_F(ScriptEditPaneTest, ASaveThatNamesTheUntitledScriptMovesTheTool)
{
    zt::test::FileDialogRecorder dialogs;
    const std::string next = writeFile("next.ztt", "next\n");
    struct Case {
        const char* name;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"the editor's Save", [&] { pane.editorHost()->hostWnd()->frame()->OnFileSave(); }},
        {"a Yes to the question of a move", [&] { EXPECT_TRUE(pane.MoveTo(next)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pane.MoveTo({}));
        view()->insertAt("x", 0, 0);
        const std::string named = path("named" + std::to_string(&c - cases) + ".ztt");
        dialogs.answer(QString::fromStdString(named));
        boxes.setAnswer(platform::IDYES);
        owner.notices.clear();
        c.save();
        EXPECT_EQ(readFile(named), "x");
        EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{0x1003});
    }
}

// A move to a file the editor cannot hold as the text it is (NUL bytes; a script another editor saved
// as UTF-16) or cannot read is said in one box, before any question: the pane stays on its file with
// the edit and its mark, the file is left as it is, and Save && Compile writes the edit where it belongs.
TEST_F(ScriptEditPaneTest, AMoveToAFileTheEditorCannotHoldAsksNothingAndKeepsThePane)
{
    const std::string nul = "It holds a NUL byte, which a script cannot hold.";
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"nul.ztt", std::string("60 01\0\0 02\n60 03 04\n", 20), nul},
        {"utf16.ztt", zt::test::asUtf16("60 1\r\n"), nul},
        {"missing.ztt", {}, "No such file or directory."},
    };
    const std::string first = writeFile("first.ztt", "a\n");
    pane.OpenInEditor(first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.bytes.empty() ? path(c.name) : writeFile(c.name, c.bytes);
        view()->insertAt("x", 0, 0);
        const QString edit = view()->text();
        boxes.clear();
        boxes.setAnswer(platform::IDNO);
        EXPECT_FALSE(pane.MoveTo(file));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Cannot open the file " + file + ".\n" + c.reason);
        EXPECT_EQ(boxes.boxes()[0].type & 0xF0, platform::MB_ICONWARNING);
        EXPECT_EQ(pane.path(), first);
        EXPECT_EQ(view()->text(), edit);
        EXPECT_TRUE(pane.IsEditorModified());
        owner.notices.clear();
        click(1056);
        EXPECT_EQ(readFile(first), edit.toStdString());
        EXPECT_FALSE(pane.IsEditorModified());
        if (!c.bytes.empty()) {
            EXPECT_EQ(readFile(file), c.bytes);
        }
    }
}

TEST_F(ScriptEditPaneTest, SaveEncryptionSavesTheScriptFirstThenScramblesIt)
{
    const std::string script = writeFile("s.ztt", "60 01 02\n");
    pane.OpenInEditor(script);
    view()->insertAt("#define A 1\n", 0, 0);
    zt::test::FileDialogRecorder dialogs;
    const std::string bin = path("s.bin");
    dialogs.answer(QString::fromStdString(bin));
    click(1059);
    EXPECT_EQ(dialogs.requests().at(0).filter, "bin Files(*.bin) | *.bin; |ALL Files(*.*) | *.*; |");
    EXPECT_EQ(readFile(script), "#define A 1\n60 01 02\n");
    const ScriptScrambler scrambler;
    EXPECT_EQ(scrambler.IsScrambled(bin), 1);
    std::string bytes = readFile(bin);
    ASSERT_GE(bytes.size(), 8u);
    scrambler.Unscramble(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(std::string(bytes.c_str()), "#define A 1\n60 01 02\n");
    EXPECT_EQ(pane.path(), script);
}

TEST_F(ScriptEditPaneTest, DoubleClickedErrorLineMovesTheEditorAndMarksTheGutter)
{
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + std::to_string(i) + "\n";
    pane.OpenInEditor(writeFile("long.ztt", text));
    pane.LogCompileStart("long.ztt");
    pane.AddCompileMessage("[Error]  : Unknown word at Line[12]", 0x4040FF);
    pane.LogResult(1, 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"ZTSCript Engine start compiling...........",
                                                    "..now working on file[long.ztt]",
                                                    "[Error]  : Unknown word at Line[12]", "[Fail]   ",
                                                    "Total : [1] Errors [0] Warnings"}));
    QListWidget* list = pane.compileLog()->errorList()->list();
    ASSERT_TRUE(list->isVisible());
    ASSERT_GT(list->viewport()->height(), 40) << list->geometry().height() << " " << pane.compileLog()->geometry().height();
    const auto doubleClick = [&](int row) {
        list->setCurrentRow(row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    doubleClick(0);  // a start line names no line
    int line = -1;
    int index = -1;
    view()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    doubleClick(2);
    view()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 11);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(CLineNumberStatic::markedLine(), 12);
}

TEST_F(ScriptEditPaneTest, ResultLineSaysSuccessExactlyWithoutErrors)
{
    pane.LogRunStart("run.ztt");
    pane.LogResult(0, 3);
    pane.LogResult(2, 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"ZTSCript Engine start Register command processing..........",
                                                    "..now working on file[run.ztt]", "[OK! Success]",
                                                    "Total : [0] Errors [3] Warnings", "[Fail]   ",
                                                    "Total : [2] Errors [0] Warnings"}));
}

TEST_F(ScriptEditPaneTest, OnlyTheBarTheEditorAndTheLogAreSeen)
{
    pane.resize(600, 401);
    EXPECT_TRUE(pane.buttonBar()->isVisible());
    EXPECT_TRUE(pane.editorHost()->isVisible());
    EXPECT_TRUE(pane.compileLog()->isVisible());
    EXPECT_FALSE(pane.colorEditor()->isVisible());
    EXPECT_FALSE(pane.gutter()->isVisible());
    EXPECT_FALSE(pane.richEdit()->isVisible());
    EXPECT_EQ(pane.buttonBar()->geometry(), QRect(0, 0, 60, 401));
    // The editor stands above the log, at 70 percent.
    EXPECT_LT(pane.editorHost()->geometry().bottom(), pane.compileLog()->geometry().top());
    EXPECT_NEAR(pane.editorHost()->height(), 0.7 * 401, 12);
}

TEST_F(ScriptEditPaneTest, SelectAllSelectsTheWholeScript)
{
    pane.OpenInEditor(writeFile("a.ztt", "60 01 02\n61 03 04\n"));
    click(1060);
    EXPECT_EQ(view()->selectedText(), "60 01 02\n61 03 04\n");
}

TEST_F(ScriptEditPaneTest, KeysReachTheColourEditorAndItsMovesReachTheGutter)
{
    pane.colorEditor()->LoadText("a\nb\nc\n");
    QTest::keyClick(&pane, Qt::Key_Down);
    EXPECT_EQ(pane.colorEditor()->model().caret(), (TextPos{0, 1}));
    EXPECT_EQ(pane.gutter()->lastLine(), 2);
    EXPECT_EQ(pane.gutter()->firstLine(), pane.colorEditor()->GetFirstVisibleLine());
}

TEST(MessageLineNumber, ReadsTheNumberAfterLineBracket)
{
    const struct {
        const char* text;
        std::optional<int> line;
    } cases[] = {
        {"[Error]  : bad at Line[12]", 12}, {"[Warning]: x at Line[0]", 0}, {"Line[5]", std::nullopt},
        {"x Line[]", std::nullopt},         {"x Line[7", std::nullopt},     {"x Line[ab]", std::nullopt},
        {"[OK! Success]", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageLineNumber(c.text), c.line) << c.text;
}

TEST_F(ScriptEditPaneTest, GutterShowsTheRowsThatFitAndTheMarkedLine)
{
    CLineNumberStatic gutter(&owner);
    gutter.setGeometry(0, 0, 30, 100);
    gutter.SetLineRange(0, 2);
    CLineNumberStatic::SetMarkedLine(2);
    auto rows = gutter.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[1].rect, QRect(0, 17, 26, 16));
    EXPECT_FALSE(rows[0].marked);
    EXPECT_TRUE(rows[1].marked);
    gutter.resize(30, 40);
    EXPECT_EQ(gutter.rows().size(), 2u);  // a third row would not fit whole
    const QImage image = gutter.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(1, 20)), QColor(0xFF, 0xFF, 0x00));  // 0x00FFFF behind the marked number
    EXPECT_EQ(QColor(image.pixel(1, 5)), QColor(0x1E, 0x46, 0x6E));
}

}  // namespace
}  // namespace quillet::test
