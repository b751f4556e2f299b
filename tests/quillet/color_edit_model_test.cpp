// The colour edit window's model: editing, undo and redo, keys, clipboard text and view arithmetic.
#include "quillet/edit/color_edit_model.h"

#include <gtest/gtest.h>

namespace {

using quillet::ColorEditModel;
using quillet::EditKey;
using quillet::TextPos;

// Stands in for the parent, the owner and the clipboard at once. An empty optional means that the
// clipboard holds no text.
struct RecordingHost : quillet::ColorEditHost {
    void notifyParent(int code) override { notices.push_back(code); }
    void notifyOwner() override { ++ownerNotices; }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    std::optional<std::string> clipboardText() override { return clipboard; }
    std::vector<int> notices;
    int ownerNotices = 0;
    std::optional<std::string> clipboard;
};

struct Editor {
    // The 4 is the tab width that the tab tests rely on.
    explicit Editor(const std::string& text = {}) : model(4, &host)
    {
        // Text starts 10 pixels in and a cell is 10 wide, so (400 - 10) / 10 gives the 39 columns.
        model.setClientSize(400, 100);  // 10 lines of 10 pixels, 39 visible columns
        // The text is loaded as an ordinary edit, so the history and the notices are cleared after
        // it; otherwise the first undo of a test would take the loaded text away.
        model.InsertBlock(text);
        model.EmptyUndoBuffer();
        model.setCaret({0, 0});
        // setCaret leaves the anchor where it was. Tests set both to the same place, or a
        // selection would remain and the next edit would work on it.
        model.setAnchor({0, 0});
        host.notices.clear();
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < model.GetLineCount(); ++i)
            out.push_back(model.store().line(i));
        return out;
    }
    // Sends one character at a time, so each becomes its own undo step with its own change notice.
    void type(const std::string& text)
    {
        for (char c : text)
            model.Char(c);
    }
    void key(EditKey k, bool control = false, bool shift = false) { model.KeyDown(k, control, shift); }
    // Takes the way of a real shortcut: the letter with Control becomes a command id, and the
    // model runs that command.
    void command(char letter) { model.Command(quillet::acceleratorCommand(letter, true)); }

    // Must stay declared before the model, which receives its address during construction; members
    // are built in the order of declaration.
    RecordingHost host;
    ColorEditModel model;
};

using Lines = std::vector<std::string>;

TEST(ColorEditModel, TypingIntoAnEmptyWindowGoesIntoLineZero)
{
    Editor e;
    // A document without text still has one line, the empty one.
    EXPECT_EQ(e.lines(), Lines{""});
    e.type("ab");
    EXPECT_EQ(e.lines(), Lines{"ab"});
    EXPECT_EQ(e.model.caret(), (TextPos{2, 0}));
    EXPECT_EQ(e.host.notices, (std::vector<int>{quillet::EN_CHANGE, quillet::EN_CHANGE}));
}

TEST(ColorEditModel, UndoTakesBackOneCharacterAtATimeAndRedoReplaysThemInOrder)
{
    Editor e;
    e.type("ab");
    e.command('Z');
    EXPECT_EQ(e.lines(), Lines{"a"});
    e.command('Z');
    EXPECT_EQ(e.lines(), Lines{""});
    // The history ends at the two typed characters, because the constructor emptied what came
    // before.
    EXPECT_FALSE(e.model.canUndo());
    e.command('A');  // Control+A is Redo
    EXPECT_EQ(e.lines(), Lines{"a"});
    e.command('A');
    EXPECT_EQ(e.lines(), Lines{"ab"});
    EXPECT_EQ(e.model.caret(), (TextPos{2, 0}));
    e.command('Z');
    // The text is "a" after the undo, so "x" gives "ax", and the undone "b" can no longer come
    // back.
    e.type("x");  // a new action drops what could be redone
    EXPECT_FALSE(e.model.canRedo());
    EXPECT_FALSE(e.model.CommandEnabled(quillet::ID_EDIT_REDO, false));
    EXPECT_EQ(e.lines(), Lines{"ax"});
}

TEST(ColorEditModel, TabFillsToTheNextStop)
{
    struct Case {
        int column;
        std::size_t spaces;
    };
    // The number of spaces is 4 - column % 4: column 3 needs 1, column 5 needs 3, and a column
    // already on a stop gets a full 4.
    for (const Case& c : {Case{0, 4}, Case{3, 1}, Case{4, 4}, Case{5, 3}}) {
        Editor e(std::string(static_cast<std::size_t>(c.column), 'x'));
        e.model.setCaret({c.column, 0});
        e.model.setAnchor({c.column, 0});
        e.type("\t");
        EXPECT_EQ(e.lines()[0].size(), static_cast<std::size_t>(c.column) + c.spaces) << c.column;
        EXPECT_EQ(e.lines()[0].find('\t'), std::string::npos);
    }
}

TEST(ColorEditModel, BackspaceAtColumnZeroJoinsOntoThePreviousLine)
{
    Editor e("l0\nl1\nline2\nl3");
    e.model.setCaret({0, 3});
    e.model.setAnchor({0, 3});
    e.key(EditKey::Backspace);
    EXPECT_EQ(e.lines(), (Lines{"l0", "l1", "line2l3"}));
    // The caret lands at the seam, after the five characters of "line2", and undo puts it back at
    // the start of the split-off line.
    EXPECT_EQ(e.model.caret(), (TextPos{5, 2}));
    e.command('Z');
    EXPECT_EQ(e.lines(), (Lines{"l0", "l1", "line2", "l3"}));
    EXPECT_EQ(e.model.caret(), (TextPos{0, 3}));
}

TEST(ColorEditModel, DeleteAtTheEndRecordsNothingButStillNotifies)
{
    Editor e("ab");
    e.model.setCaret({2, 0});
    e.model.setAnchor({2, 0});
    e.key(EditKey::Delete);
    EXPECT_EQ(e.lines(), Lines{"ab"});
    EXPECT_FALSE(e.model.canUndo());
    // The notices tell of the key press, not of a change: parent and owner each get one though the
    // text is the same.
    EXPECT_EQ(e.host.notices, std::vector<int>{quillet::EN_CHANGE});
    EXPECT_EQ(e.host.ownerNotices, 1);
}

TEST(ColorEditModel, PasteSplitsTheLineAndDropsCarriageReturns)
{
    Editor e("XY");
    e.model.setCaret({1, 0});
    e.model.setAnchor({1, 0});
    e.host.clipboard = std::string("ab\r\ncd");
    e.command('V');
    EXPECT_EQ(e.lines(), (Lines{"Xab", "cdY"}));
    // A paste with a line feed puts the caret at the end of the last line, past the old tail "Y".
    // Directly after the pasted "cd" it would be column 2.
    EXPECT_EQ(e.model.caret(), (TextPos{3, 1}));
    e.command('Z');  // one action
    EXPECT_EQ(e.lines(), Lines{"XY"});
}

TEST(ColorEditModel, PasteWithoutLineFeedLeavesTheCaretAfterThePastedText)
{
    Editor e("hello");
    e.model.setCaret({2, 0});
    e.model.setAnchor({2, 0});
    e.host.clipboard = std::string("\tZ");
    e.command('V');
    EXPECT_EQ(e.lines(), Lines{"he  Zllo"});  // the tab fills from column 2
    // Here the caret stops right after the paste: the tab adds two spaces up to column 4, "Z"
    // takes column 4, and the tail "llo" stays to its right.
    EXPECT_EQ(e.model.caret(), (TextPos{5, 0}));
}

TEST(ColorEditModel, PasteEndingInALineFeedLeavesTheCaretPastTheLastLine)
{
    Editor e("ab");
    e.model.setCaret({2, 0});
    e.model.setAnchor({2, 0});
    e.host.clipboard = std::string("c\n");
    e.command('V');
    EXPECT_EQ(e.lines(), Lines{"abc"});
    EXPECT_EQ(e.model.caret(), (TextPos{0, 1}));
    e.type("d");  // becomes a new last line
    EXPECT_EQ(e.lines(), (Lines{"abc", "d"}));
    e.model.setCaret({0, 2});
    e.key(EditKey::Right);  // first back to the end of the last line
    EXPECT_EQ(e.model.caret(), (TextPos{1, 1}));
}

TEST(ColorEditModel, CopyJoinsLinesWithCrLfAndCutIsOneAction)
{
    Editor e("first\nmiddle\nlast");
    e.model.setAnchor({2, 0});
    // The caret is set below the anchor, a selection made downwards. Undo has to bring back both
    // ends and this direction.
    e.model.setCaret({2, 2});
    e.command('C');
    // The lines are stored without their ends; the copy puts CR LF between them, whatever
    // separated them on loading.
    EXPECT_EQ(e.host.clipboard, std::string("rst\r\nmiddle\r\nla"));
    e.command('X');
    EXPECT_EQ(e.lines(), Lines{"fist"});
    EXPECT_EQ(e.model.caret(), (TextPos{2, 0}));
    e.command('Z');
    EXPECT_EQ(e.lines(), (Lines{"first", "middle", "last"}));
    // The old selection is shown again.
    EXPECT_EQ(e.model.caret(), (TextPos{2, 2}));
    EXPECT_EQ(e.model.anchor(), (TextPos{2, 0}));
}

TEST(ColorEditModel, ShiftExtendsAndAPlainMoveCollapses)
{
    Editor e("abcd\nxyz");
    e.model.setCaret({2, 0});
    e.model.setAnchor({2, 0});
    e.key(EditKey::Down, false, true);
    EXPECT_EQ(e.model.anchor(), (TextPos{2, 0}));
    EXPECT_EQ(e.model.caret(), (TextPos{2, 1}));
    EXPECT_TRUE(e.model.IsSelected(3, 0));
    EXPECT_TRUE(e.model.IsSelected(1, 1));
    // The selection ends before the caret: with the caret at column 2, "y" at column 1 is in it
    // and "z" is not.
    EXPECT_FALSE(e.model.IsSelected(2, 1));
    e.key(EditKey::Left);
    // The plain move starts from the caret, 2 to 1, and not from either end of the selection; the
    // anchor then follows.
    EXPECT_EQ(e.model.caret(), (TextPos{1, 1}));
    EXPECT_EQ(e.model.anchor(), e.model.caret());
}

TEST(ColorEditModel, NavigationKeys)
{
    struct Case {
        EditKey key;
        bool control;
        TextPos from;
        TextPos to;
    };
    // The two lines are 6 and 7 characters long, which are the end columns below. Comma and plus
    // count as stops: a word move takes such a character by itself, while a space is passed
    // together with the word beyond it.
    const Case cases[] = {
        {EditKey::Left, false, {0, 1}, {6, 0}},   // to the end of the previous line
        {EditKey::Left, false, {0, 0}, {0, 0}},
        {EditKey::Right, false, {6, 0}, {0, 1}},  // past the end to the next line
        {EditKey::Right, false, {7, 1}, {7, 1}},  // stays at the end of the last line
        {EditKey::Up, false, {7, 1}, {6, 0}},     // column at most the line's length
        {EditKey::Down, false, {3, 1}, {3, 1}},   // no line below
        {EditKey::End, false, {1, 0}, {6, 0}},
        {EditKey::End, true, {1, 0}, {7, 1}},
        {EditKey::Home, true, {4, 1}, {0, 0}},
        {EditKey::Left, true, {6, 0}, {5, 0}},    // word left: a stop directly left lands on it
        {EditKey::Left, true, {5, 0}, {3, 0}},    // "ab cd|," -> "ab |cd,"
        {EditKey::Left, true, {3, 0}, {0, 0}},    // over the space and "ab" to the line start
        {EditKey::Left, true, {7, 1}, {6, 1}},    // a stop directly left of the caret: lands on it
        {EditKey::Right, true, {0, 0}, {2, 0}},   // word right: "ab| cd"
        {EditKey::Right, true, {2, 0}, {5, 0}},   // over the space and "cd"
        {EditKey::Right, true, {5, 0}, {6, 0}},   // a stop at the caret: one past it
        {EditKey::Right, true, {6, 0}, {0, 1}},   // at the line's end: next line
    };
    for (const Case& c : cases) {
        // A new editor for every row, so no caret or scroll position carries over.
        Editor e("ab cd,\nx = y +");
        e.model.setCaret(c.from);
        e.model.setAnchor(c.from);
        e.key(c.key, c.control);
        EXPECT_EQ(e.model.caret(), c.to) << static_cast<int>(c.key) << " ctrl " << c.control << " from "
                                          << c.from.column << "," << c.from.line;
    }
}

TEST(ColorEditModel, ReadOnlyBlocksEditsButNotNavigationOrUndo)
{
    Editor e("ab");
    e.model.setCaret({2, 0});
    e.model.setAnchor({2, 0});
    // Typed before the lock, so that there is an action left for the undo below.
    e.type("c");
    e.model.SetReadOnly(true);
    e.type("d");
    e.key(EditKey::Backspace);
    e.host.clipboard = std::string("zz");
    e.command('V');
    e.command('X');
    EXPECT_EQ(e.lines(), Lines{"abc"});
    e.key(EditKey::Home);
    EXPECT_EQ(e.model.caret(), (TextPos{0, 0}));
    // Undo changes the text even while it is read-only; only new edits are refused.
    e.command('Z');
    EXPECT_EQ(e.lines(), Lines{"ab"});
}

TEST(ColorEditModel, UndoWithNothingToUndoStillNotifies)
{
    Editor e("ab");
    e.command('Z');
    EXPECT_EQ(e.lines(), Lines{"ab"});
    // As with Delete at the end of the text, the notice comes although nothing happened.
    EXPECT_EQ(e.host.notices, std::vector<int>{quillet::EN_CHANGE});
}

TEST(ColorEditModel, EnterSplitsAndControlEnterAsksForAnEnterCharacter)
{
    Editor e("abcd");
    e.model.setCaret({2, 0});
    e.model.setAnchor({2, 0});
    // The key press itself never splits the line. With Control held it only asks the caller to
    // post an Enter character, and the split is made when that character arrives through Char.
    EXPECT_EQ(e.model.KeyDown(EditKey::Enter, true, false), quillet::KeyResult::PostEnter);
    EXPECT_EQ(e.model.KeyDown(EditKey::Enter, false, false), quillet::KeyResult::Handled);
    EXPECT_EQ(e.model.KeyDown(EditKey::Other, false, false), quillet::KeyResult::Unhandled);
    e.type("\r");
    // One split after two Enter keys and one "\r" shows that only the character acted.
    EXPECT_EQ(e.lines(), (Lines{"ab", "cd"}));
    EXPECT_EQ(e.model.caret(), (TextPos{0, 1}));
    e.model.SetReadOnly(true);
    // While read-only the key is simply used up, so the caller posts no character.
    EXPECT_EQ(e.model.KeyDown(EditKey::Enter, true, false), quillet::KeyResult::Handled);
}

TEST(ColorEditModel, MouseMapsToTheNearestBoundaryAndClampsBelowTheText)
{
    Editor e("abcdef\nxy");
    // Cells are 10 pixels wide from x = 10: x = 26 is in the right half of "b".
    e.model.MouseDown(26, 3, false);
    // 26 - 10 = 16 lies in cell 1 past its middle, so the nearest boundary is 2.
    EXPECT_EQ(e.model.caret(), (TextPos{2, 0}));
    e.model.MouseUp();
    e.model.MouseDown(95, 85, false);  // below the last line, beyond its end
    EXPECT_EQ(e.model.caret(), (TextPos{2, 1}));
    e.model.MouseUp();
    // Dragging: beyond the press point a cell counts once entered, before it once left.
    e.model.MouseDown(31, 3, false);  // press in "c"'s left half: caret 2
    e.model.MouseMove(42, 3);         // into "d": floor((32 + 10) / 10) - 1 = 3
    EXPECT_EQ(e.model.caret(), (TextPos{3, 0}));
    e.model.MouseMove(18, 3);         // left of the press: ceil((8 - 10) / 10) = 0
    EXPECT_EQ(e.model.caret(), (TextPos{0, 0}));
    // Dragging moves the caret alone; the anchor stays at the press, even when the pointer crosses
    // it.
    EXPECT_EQ(e.model.anchor(), (TextPos{2, 0}));
    e.model.MouseUp();
    // After the release a move is no drag any more and must change nothing.
    e.model.MouseMove(60, 3);
    EXPECT_EQ(e.model.caret(), (TextPos{0, 0}));
}

TEST(ColorEditModel, DoubleClickSelectsTheWordOrOneOtherCharacter)
{
    Editor e("ab cd+ef");
    // x = 45 is 35 pixels into the text, in the cell of "c" at column 3. The word covers columns 3
    // and 4, with the caret put at its start and the anchor behind its end.
    e.model.DoubleClick(10 + 35, 2);  // in "cd"
    EXPECT_EQ(e.model.caret(), (TextPos{3, 0}));
    EXPECT_EQ(e.model.anchor(), (TextPos{5, 0}));
    Editor signs("x ++ y");
    // 36 - 10 = 26 lies in the right half of the first "+", so boundary 3 is hit and the character
    // after it is selected. The equal sign next to it is not joined as a word would be.
    signs.model.DoubleClick(36, 2);  // between the two '+'
    EXPECT_EQ(signs.model.caret(), (TextPos{3, 0}));
    EXPECT_EQ(signs.model.anchor(), (TextPos{4, 0}));
}

TEST(ColorEditModel, WheelMovesFiveLinesPerMessage)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line\n";
    Editor e(text);
    e.model.MouseWheel(-120, false, false);  // towards the user: down
    EXPECT_EQ(e.model.firstLine(), 5);
    struct Case {
        int delta;
        int firstLine;
    };
    // The size of the delta does not multiply the step: -240 moves five lines, from 5 to 10, just
    // as -120 did. A delta of 30 moves nothing, and at the top a further 120 stays at 0.
    for (const Case& c : {Case{-240, 10}, Case{30, 10}, Case{120, 5}, Case{120, 0}, Case{120, 0}}) {
        e.model.MouseWheel(c.delta, false, false);
        EXPECT_EQ(e.model.firstLine(), c.firstLine) << c.delta;
    }
    // With the first flag set the wheel does not scroll.
    e.model.MouseWheel(-120, true, false);
    EXPECT_EQ(e.model.firstLine(), 0);
    // Seven messages were sent by now, and the owner heard of six.
    EXPECT_EQ(e.host.ownerNotices, 6);
}

TEST(ColorEditModel, TypingPastTheRightEdgeKeepsAQuarterOfTheViewFree)
{
    Editor e;
    e.type(std::string(40, 'x'));  // 39 visible columns
    // Showing the caret after 40 characters needs a scroll by 1; a quarter of the 39 columns, 9,
    // is added, so the view starts at column 10 and does not move with every key.
    EXPECT_EQ(e.model.firstColumn(), 1 + 39 / 4);
    EXPECT_EQ(e.model.horizontalBar().maximum, 39);
    e.key(EditKey::Home);
    EXPECT_EQ(e.model.firstColumn(), 0);
}

TEST(ColorEditModel, CaretOnTheLastLineBelowTheViewScrollsIntoView)
{
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "l\n";
    Editor e(text + "last");  // 11 lines, 10 fit
    e.key(EditKey::End, true);
    EXPECT_EQ(e.model.caret(), (TextPos{4, 10}));
    EXPECT_EQ(e.model.firstLine(), 1);
    // The maximum is the index of the last line, not the number of lines, and the page is the
    // number of lines that fit.
    EXPECT_EQ(e.model.verticalBar().maximum, 10);
    EXPECT_EQ(e.model.verticalBar().page, 10);
}

TEST(ColorEditModel, ResetContentLeavesOneEmptyLineAndNoHistory)
{
    Editor e("a\nb");
    // Gives the history an entry, so that the reset has something to drop.
    e.type("x");
    e.model.ResetContent();
    EXPECT_EQ(e.lines(), Lines{""});
    EXPECT_FALSE(e.model.canUndo());
    EXPECT_FALSE(e.model.canRedo());
    EXPECT_EQ(e.model.caret(), (TextPos{0, 0}));
}

}  // namespace
