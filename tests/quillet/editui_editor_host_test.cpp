// The document editor: colouring in the view, go-to-line, the save question, saving an untitled
// document, a save that fails, find and replace, and its keys.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QMenu>
#include <QPrinterInfo>
#include <QTest>
#include <QToolBar>

#include "quillet/edit/color_edit_model.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/find_replace_dlg.h"
#include "quillet/editui/line_number_static.h"
#include "quillet/editui/nw_edit_doc.h"
#include "quillet/editui/nw_edit_view.h"
#include "tests/quillet/editui_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/full_disk.h"

namespace quillet::test {
namespace {

class EditorHostTest : public WidgetTest {
protected:
    // The base class has made the Qt application and shown the owner before this body runs. As a
    // member of the derived class, host is also destroyed before the owner it was created on.
    EditorHostTest()
    {
        host.Create(&owner);
        host.resize(500, 300);
    }

    CNWEditView* view() { return host.view(); }
    CNWEditDoc* doc() { return host.hostWnd()->frame()->document(); }
    // Colour class of every character of a line, after the whole text is coloured.
    std::string classes(int line)
    {
        // Scintilla styles text lazily, as far as it has to be shown. Without this call for the
        // whole text (0 to -1) the style bytes of lines further down could still be old.
        view()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        const long from = view()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        // This position lies before the line end characters, so the result has one letter for each
        // byte of the line and none for its "\n".
        const long to = view()->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        std::string out;
        // The low two bits of a style byte pick the letter: 0 gives n, 1 k, 2 c and 3 s. The mask
        // also keeps the index inside the four letters.
        for (long p = from; p < to; ++p)
            out += "nkcs"[view()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, p) & 3];
        return out;
    }
    std::pair<int, int> cursor()
    {
        int line = 0;
        int index = 0;
        view()->getCursorPosition(&line, &index);
        return {line, index};
    }

    QAction* toolbarAction(const QString& text)
    {
        // The tool bar is looked up by its object name. A text that no action has gives null, so
        // callers must use the exact text, as in the list checked by the toolbar test.
        for (QAction* action : host.findChild<QToolBar*>("128")->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    CEditorHostDlg host;
};

// Pages of a PDF file, counted by their page objects.
int pdfPages(const std::string& bytes)
{
    int pages = 0;
    // "/Type /Page" is also the start of "/Type /Pages", the node that groups the pages. Comparing
    // twelve characters adds 0 for such a node and 1 for a real page, so one group node with two
    // pages gives 2.
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

TEST_F(EditorHostTest, TheViewColoursScriptLinesAndCarriesBlockComments)
{
    host.OpenFile(writeFile("c.ztt", "#define GAIN 10 ; note\n;{ Setup\n/* open\nstill */ delay\n60 01 02\n"));
    EXPECT_EQ(classes(0), "kkkkkkknnnnnnnnncccccc");
    EXPECT_EQ(classes(1), "kknnnnnn");
    EXPECT_EQ(classes(2), "ccccccc");
    EXPECT_EQ(classes(3), "ccccccccnkkkkk");
    EXPECT_EQ(classes(4), "nnnnnnnn");
    // Opening a comment above recolours the lines below it.
    view()->insertAt("/*", 4, 0);
    EXPECT_EQ(classes(4), "cccccccccc");
    view()->insertAt("*/", 4, 2);
    EXPECT_EQ(classes(4), "ccccnnnnnnnn");
    view()->insertAt("/*", 0, 0);
    EXPECT_EQ(classes(1), "cccccccc");
}

TEST_F(EditorHostTest, GoToLineMovesTheCaretAndMarksTheGutter)
{
    host.OpenFile(writeFile("g.ztt", "a\nb\nc\nd\n"));
    // A selection is set up first, because the jump has to drop it and not stretch it to the new
    // line.
    view()->setSelection(0, 0, 1, 1);
    host.SendCommand(0x410, 3);
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    EXPECT_FALSE(view()->hasSelectedText());
    EXPECT_EQ(CLineNumberStatic::markedLine(), 3);
    host.SendCommand(0x410, 1);
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(CLineNumberStatic::markedLine(), 1);
    host.SendCommand(0x410, 0);
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    host.SendCommand(0x410, 4);
    host.SendCommand(0x410, -1);  // nothing for a negative line
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    EXPECT_EQ(CLineNumberStatic::markedLine(), 4);
}

TEST_F(EditorHostTest, OpeningOverAChangedDocumentAsksFirst)
{
    const std::string first = writeFile("first.ztt", "one\n");
    const std::string second = writeFile("second.ztt", "two\n");
    host.OpenFile(first);
    view()->insertAt("x", 0, 0);
    boxes.setAnswer(platform::IDCANCEL);
    // Cancel gives up the open as a whole: text and path stay those of the first file, and the
    // edit is still there for the next question.
    host.OpenFile(second);
    EXPECT_EQ(view()->text(), "xone\n");
    EXPECT_EQ(doc()->path(), first);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Save changes to first.ztt?");
    boxes.setAnswer(platform::IDYES);
    // Yes writes the changed text to the first file before the second one replaces it in the view.
    // That is why "xone\n" is on disk while the view shows "two\n".
    host.OpenFile(second);
    EXPECT_EQ(readFile(first), "xone\n");
    EXPECT_EQ(view()->text(), "two\n");
    view()->insertAt("y", 0, 0);
    boxes.setAnswer(platform::IDNO);
    // No throws the "y" away, so the second file keeps its bytes. The first file comes back with
    // the "x" that the Yes above saved, and a freshly opened document is not modified.
    host.OpenFile(first);
    EXPECT_EQ(readFile(second), "two\n");
    EXPECT_EQ(view()->text(), "xone\n");
    EXPECT_FALSE(host.IsModified());
}

// A file the editor cannot read, or cannot hold as the text it is (NUL bytes; a script another editor
// saved as UTF-16), is said in one box with the reason on a line of its own, before the save question:
// the document keeps its text, its file and its mark, and the file is left as it is.
TEST_F(EditorHostTest, AFileThatCannotBeOpenedLeavesTheDocument)
{
    const std::string nul = "It holds a NUL byte, which a script cannot hold.";
    // The NUL case passes its length, 21, because a string made from the bare literal would end at
    // the first NUL and hold just "keep".
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"missing.ztt", {}, "No such file or directory."},
        {"folder.ztt", {}, "Is a directory."},
        {"nul.ztt", std::string("keep\0\0 this\nand this\n", 21), nul},
        {"utf16.ztt", zt::test::asUtf16("key\n"), nul},
    };
    const std::string keep = writeFile("keep.ztt", "keep\n");
    host.OpenFile(keep);
    view()->insertAt("x", 0, 0);
    std::filesystem::create_directory(path("folder.ztt"));
    // If the save question were asked before the file was tried, this No would let the open go on
    // and a second box would be recorded. The check for exactly one box catches that order.
    boxes.setAnswer(platform::IDNO);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty bytes mean that no file is written: the path is then either missing or the folder
        // made above. The check of the file's bytes at the end of the loop is left out for the
        // same two cases.
        const std::string file = c.bytes.empty() ? path(c.name) : writeFile(c.name, c.bytes);
        boxes.clear();
        EXPECT_EQ(host.OpenFile(file), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Cannot open the file " + file + ".\n" + c.reason);
        // The mask keeps the icon part of the box type, so the check does not depend on the
        // buttons.
        EXPECT_EQ(boxes.boxes()[0].type & 0xF0, platform::MB_ICONWARNING);
        EXPECT_EQ(view()->text(), "xkeep\n");
        EXPECT_EQ(doc()->path(), keep);
        EXPECT_TRUE(host.IsModified());
        if (!c.bytes.empty()) {
            EXPECT_EQ(readFile(file), c.bytes);
        }
    }
    // A save that cannot write reports it and says so to the caller.
    boxes.clear();
    EXPECT_EQ(host.SaveFile(path("no/such/folder/x.ztt")), 0);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(EditorHostTest, SavingAnUntitledDocumentAsksForAName)
{
    zt::test::FileDialogRecorder dialogs;
    view()->setText("60 01 02\r\n61 03 04");
    const std::string target = path("named.ztt");
    // The answer has to be there before the save starts, since DoFileSave asks for the name and
    // finishes within the one call.
    dialogs.answer(QString::fromStdString(target));
    EXPECT_TRUE(doc()->DoFileSave());
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].mode, platform::FileDialogMode::Save);
    EXPECT_EQ(dialogs.requests()[0].fileName, "Untitled");
    // The text is written as it stands: the "\r\n" is kept, and no line end is added after the
    // last line.
    EXPECT_EQ(readFile(target), "60 01 02\r\n61 03 04");
    EXPECT_EQ(doc()->path(), target);
    // Cancelled: nothing is written.
    host.OpenFile({});
    // Opening an empty path made the document untitled again, so the next save has to ask and
    // cannot go to named.ztt.
    view()->setText("x");
    dialogs.cancel();
    EXPECT_FALSE(doc()->DoFileSave());
    EXPECT_TRUE(doc()->path().empty());
}

// A window that follows the document's file hears of every save that named the untitled document,
// whoever asked for it: the toolbar's Save, or a Yes to the question an open asks first. A save to the
// name it has, or a name not given, is no news.
TEST_F(EditorHostTest, EverySaveThatNamesTheDocumentIsHeard)
{
    zt::test::FileDialogRecorder dialogs;
    std::vector<std::string> named;
    // The names are collected in order. Each later check compares the list or its size, so a
    // notice too many is found as well as a missing one.
    host.hostWnd()->frame()->SetNamedHandler([&](const std::string& path) { named.push_back(path); });
    const std::string next = writeFile("next.ztt", "next\n");

    view()->setText("one\r\n");
    dialogs.answer(QString::fromStdString(path("toolbar.ztt")));
    toolbarAction("Save")->trigger();
    EXPECT_EQ(named, std::vector<std::string>{path("toolbar.ztt")});
    view()->insertAt("x", 0, 0);
    toolbarAction("Save")->trigger();
    EXPECT_EQ(named.size(), 1u) << "saved to the name it has";

    host.OpenFile({});
    view()->setText("two\r\n");
    boxes.setAnswer(platform::IDYES);
    dialogs.answer(QString::fromStdString(path("asked.ztt")));
    // The open runs through three steps: the question, the save of "two\r\n" under the name given,
    // then the load of next.ztt. The handler hears asked.ztt and not next.ztt, because loading a
    // file is not a save that names one.
    EXPECT_EQ(host.OpenFile(next), 1);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to Untitled?"});
    EXPECT_EQ(readFile(path("asked.ztt")), "two\r\n");
    EXPECT_EQ(named, (std::vector<std::string>{path("toolbar.ztt"), path("asked.ztt")}));

    host.OpenFile({});
    view()->setText("three\r\n");
    dialogs.cancel();
    // The Yes set above still answers the question, so this reaches the name dialog. Cancelling
    // there makes SaveModified return false, and no name is reported.
    EXPECT_FALSE(host.SaveModified());
    EXPECT_EQ(named.size(), 2u);
}

// On a full disk the editor's Save, and its Save As onto a file that is there, keep that file as it
// was, say why in the box, leave no temporary file and keep the edit; with room again the save goes
// through.
TEST_F(EditorHostTest, ASaveThatFailsKeepsTheFileItWasToReplace)
{
    const struct {
        const char* name;
        bool untitled;  // Save asks for a name, and the user picks the existing file
    } cases[] = {{"Save", false}, {"Save As", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so the listings compared below hold nothing from the
        // other case.
        const std::filesystem::path folder = env.root() / (c.untitled ? "save_as" : "save");
        std::filesystem::create_directories(folder);
        const std::string target = (folder / "kept.ztt").string();
        const std::string original = "60 01 02\r\n61 03 04\r\n";
        std::ofstream(target, std::ios::binary) << original;
        zt::test::FileDialogRecorder dialogs;
        if (c.untitled) {
            host.OpenFile({});
            view()->setText("42 5000 01\r\n42 5001 02\r\n42 5002 03\r\n");
            // Two answers are needed: the failed save leaves the document untitled, so the second
            // Save asks for the name again.
            dialogs.answer(QString::fromStdString(target));
            dialogs.answer(QString::fromStdString(target));
        } else {
            host.OpenFile(target);
            view()->insertAt("42 5000 01\r\n42 5001 02\r\n", 0, 0);
        }
        const std::string edited = view()->text().toStdString();
        // The limit below is the size of the original, 20 bytes. The edited text is 44 bytes for
        // Save and 36 for Save As, so writing it has to hit the limit; a shorter text would simply
        // be saved.
        ASSERT_GT(edited.size(), original.size());
        const auto entries = zt::test::folderEntries(folder);
        boxes.clear();
        {
            // The limit lasts until the end of this block. The checks and the second Save after it
            // run with room again.
            const zt::test::FileSizeLimit fullDisk(original.size());
            toolbarAction("Save")->trigger();
        }
        EXPECT_EQ(readFile(target), original);
        EXPECT_EQ(zt::test::folderEntries(folder), entries);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + target + ".\nFile too large."});
        EXPECT_TRUE(doc()->IsModified());
        // A failed Save As must not take over the name the user picked, or the document would pass
        // for the file it never reached.
        EXPECT_EQ(doc()->path(), c.untitled ? std::string() : target);

        toolbarAction("Save")->trigger();
        EXPECT_EQ(readFile(target), edited);
        EXPECT_FALSE(doc()->IsModified());
        EXPECT_EQ(doc()->path(), target);
        EXPECT_EQ(zt::test::folderEntries(folder), entries);
        // Still the one box from the failed save: a save that works says nothing.
        EXPECT_EQ(boxes.texts().size(), 1u);
    }
}

TEST_F(EditorHostTest, FindAndReplace)
{
    host.OpenFile(writeFile("f.ztt", "gain 1\nGain 2\ngain 3\n"));
    view()->setFindText("gain", true, false);
    EXPECT_TRUE(view()->FindNext(true));
    EXPECT_EQ(cursor().first, 0);
    EXPECT_TRUE(view()->FindNext(true));
    EXPECT_EQ(cursor().first, 2);
    EXPECT_TRUE(view()->FindNext(false));
    EXPECT_EQ(cursor().first, 0);
    view()->setFindText("gain", false, false);
    // Without matching case, "Gain" counts too, so three places are replaced, each by "level"
    // exactly as given.
    EXPECT_EQ(view()->ReplaceAll("level"), 3);
    EXPECT_EQ(view()->text(), "level 1\nlevel 2\nlevel 3\n");
    view()->setFindText("nothing", false, false);
    EXPECT_FALSE(view()->FindNext(true));
}

TEST_F(EditorHostTest, KeysOpenTheFindDialogAndRunFindNext)
{
    host.OpenFile(writeFile("k.ztt", "abc\nabc\n"));
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    // Find and replace dialogs share one class and differ by object name. This search needs no
    // name because only the find dialog has been opened so far; the replace dialog further down is
    // asked for as "8602".
    auto* dialog = view()->findChild<CFindReplaceDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "8601");
    dialog->setFindText("abc");
    EXPECT_TRUE(dialog->OnFindNext());
    EXPECT_EQ(cursor().first, 0);
    QTest::keyClick(view(), Qt::Key_F3);
    EXPECT_EQ(cursor().first, 1);
    QTest::keyClick(view(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(cursor().first, 0);
    QTest::keyClick(view(), Qt::Key_H, Qt::ControlModifier);
    auto* replace = view()->findChild<CFindReplaceDlg*>("8602");
    ASSERT_NE(replace, nullptr);
}

TEST_F(EditorHostTest, PrintWithoutAPrinterWritesThePagesToANamedPdf)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed: Print asks through the print dialog";
    std::string longScript;
    for (int i = 0; i < 200; ++i)
        longScript += "60 " + std::to_string(1000 + i) + " 01 ; line\n";
    host.OpenFile(writeFile("long.ztt", longScript));
    zt::test::FileDialogRecorder dialogs;
    // Cancelling still records the request, which shows the proposed name: the script's name with
    // its extension changed to pdf. It also must not raise a box, as the check for no boxes below
    // covers this call too.
    dialogs.cancel();
    toolbarAction("Print")->trigger();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].mode, platform::FileDialogMode::Save);
    EXPECT_EQ(dialogs.requests()[0].fileName, "long.pdf");

    const std::string longPdf = path("long.pdf");
    dialogs.answer(QString::fromStdString(longPdf));
    toolbarAction("Print")->trigger();
    const std::string longBytes = readFile(longPdf);
    // Searching backwards from position 0 can match at the very start only, so this tests that the
    // file begins with the PDF mark.
    EXPECT_EQ(longBytes.rfind("%PDF-", 0), 0u);

    host.OpenFile(writeFile("short.ztt", "60 01 02\n"));
    const std::string shortPdf = path("short.pdf");
    dialogs.answer(QString::fromStdString(shortPdf));
    toolbarAction("Print")->trigger();
    EXPECT_EQ(pdfPages(readFile(shortPdf)), 1);
    EXPECT_GT(pdfPages(longBytes), 1) << "every line is printed";
    EXPECT_TRUE(boxes.texts().empty());

    dialogs.answer(QString::fromStdString(path("no/such/folder/x.pdf")));
    toolbarAction("Print")->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Failed to start print job."});
}

TEST_F(EditorHostTest, ToolbarHoldsTheFrameCommandsAndAboutShowsTheVersion)
{
    QStringList texts;
    for (QAction* action : host.findChild<QToolBar*>("128")->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{"New", "Open", "Save", "Undo", "Redo", "Find", "Find Previous", "Find Next", "Replace",
                                  "Cut", "Copy", "Paste", "Print", "About"}));
    toolbarAction("About")->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ZTScript [Ver 1.1.2]"});
}

TEST_F(EditorHostTest, ContextMenuHoldsTheEditAndFindCommands)
{
    // The menu is built without being shown, so its commands can be read from the data of its
    // actions and no popup waits for input.
    const std::unique_ptr<QMenu> menu = view()->buildContextMenu();
    std::vector<int> ids;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            ids.push_back(a->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR,
                                     ID_EDIT_SELECT_ALL, ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_FIND_PREVIOUS,
                                     ID_EDIT_REPLACE}));
}

}  // namespace
}  // namespace quillet::test
