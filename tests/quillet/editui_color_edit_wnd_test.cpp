// The colour edit window widget: keys, notices, scroll bars, wheel, mouse, menu and painting.
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/script_pane_command.h"
#include "tests/quillet/editui_fixture.h"

namespace quillet::test {
namespace {

// Drives a colour edit window the way a user would, with keys, wheel, clicks, scroll bar actions
// and menu entries, and then reads the result from its model, its scroll bar, the clipboard or a
// grabbed image. The fixture builds the window under the recording owner, attaches a colorizer
// with the script keywords and drops the notices caused by the setup. Positions are pairs of
// column and line, both from zero. Mouse and paint tests work out their pixels from the model's
// character width and line height, so they hold for whatever size the font gets.
class ColorEditWndTest : public WidgetTest {
protected:
    ColorEditWndTest()
    {
        // 12050 is the control id that comes back in the change notices, and 4 is the tab width,
        // which the typed tab and the loaded tab below both show.
        wnd = new ColorEditWnd(&owner, QRect(0, 0, 300, 200), 12050, 4, 100, "Courier New", true);
        wnd->AddCharSpacing(2);
        wnd->SetColorizer(&colorizer);
        // The keywords are added after the colorizer was handed to the window and still take
        // effect: the paint test finds #define in blue.
        colorizer.AddKeywords(ScriptEditKeywords());
        owner.notices.clear();
    }

    std::string line(int i) const { return wnd->model().store().line(i); }
    // Both the message and wParam must match; lParam is not looked at. Each match adds 1, since a
    // bool counts as 0 or 1 in the sum.
    int countNotices(unsigned msg, platform::WParam wParam) const
    {
        int n = 0;
        for (const auto& notice : owner.notices)
            n += notice.msg == msg && notice.wParam == wParam;
        return n;
    }

    CScriptColorizer colorizer;
    ColorEditWnd* wnd;
};

TEST_F(ColorEditWndTest, TypedKeysEditTheTextAndNotifyParentAndOwner)
{
    QTest::keyClicks(wnd, "ab");
    QTest::keyClick(wnd, Qt::Key_Return);
    QTest::keyClick(wnd, Qt::Key_Tab);
    QTest::keyClicks(wnd, "c");
    // Fatal, because line(1) is read below and exists only if Enter broke the line.
    ASSERT_EQ(wnd->GetLineCount(), 2) << line(0);
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(line(1), "    c");
    // As in Win32, a WM_COMMAND from a control carries the control id in the low word of wParam
    // and the notice code in the high word.
    const platform::WParam change = 12050 | (EN_CHANGE << 16);
    // One change per key: a, b, Enter, Tab and c. The tab counts once although it puts in four
    // spaces.
    EXPECT_EQ(countNotices(WM_COMMAND, change), 5);
    for (const auto& notice : owner.notices) {
        if (notice.msg == WM_COMMAND) {
            EXPECT_EQ(notice.lParam, static_cast<platform::LParam>(wnd->messageHandle()));
        }
    }
    // The owner hears about every handled key down (Enter is one; plain characters are not).
    EXPECT_EQ(countNotices(ScriptPaneCommand, 0x2000), 1);
    QTest::keyClick(wnd, Qt::Key_Left);
    EXPECT_EQ(countNotices(ScriptPaneCommand, 0x2000), 2);
}

TEST_F(ColorEditWndTest, ControlKeysRunTheAcceleratorTable)
{
    QTest::keyClicks(wnd, "ab");
    // Each typed character is its own undo step, so "ab" takes two undos to empty and two redos to
    // come back.
    QTest::keyClick(wnd, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line(0), "a");
    QTest::keyClick(wnd, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line(0), "");
    // Control+A is Redo, not Select All.
    QTest::keyClick(wnd, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(line(0), "a");
    // Caret and anchor together mean that nothing is selected, which Select All would have
    // changed.
    EXPECT_EQ(wnd->model().caret(), wnd->model().anchor());
    QTest::keyClick(wnd, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(line(0), "ab");
    // Control+Enter breaks the line like Enter, through a posted character.
    QTest::keyClick(wnd, Qt::Key_Home);
    // Home and Right put the caret between a and b, so the break leaves one letter on each line.
    QTest::keyClick(wnd, Qt::Key_Right);
    QTest::keyClick(wnd, Qt::Key_Return, Qt::ControlModifier);
    // The character is only posted, so the line is still whole until the event loop has run.
    QCoreApplication::processEvents();
    ASSERT_EQ(wnd->GetLineCount(), 2);
    EXPECT_EQ(line(0), "a");
    EXPECT_EQ(line(1), "b");
}

TEST_F(ColorEditWndTest, PageDownStopsAtTheLastPage)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\n";
    wnd->LoadText(text);
    // A final line break does not open another line, so 100 breaks give 100 lines, not 101.
    ASSERT_EQ(wnd->GetLineCount(), 100);
    const int visible = wnd->model().visibleLines();
    // With all lines in view, or hardly any, the paging below would prove nothing, so the test
    // stops here if the window has the wrong size.
    ASSERT_GT(visible, 2);
    ASSERT_LT(visible, 100);
    QScrollBar* bar = wnd->verticalScrollBar();
    int previous = -1;
    // The loop ends when a page step no longer moves the view. The start value of -1 lets it run
    // at least once, and 200 steps are the limit should it never settle.
    for (int i = 0; i < 200 && wnd->GetFirstVisibleLine() != previous; ++i) {
        previous = wnd->GetFirstVisibleLine();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_LE(wnd->GetFirstVisibleLine(), 100 - visible);
    }
    // The last page is full: its first line is the count less the visible lines, so with 10
    // visible it would be 90.
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 100 - visible);
    EXPECT_EQ(bar->value(), wnd->GetFirstVisibleLine());
    // Line down at the bottom moves nothing; the bottom request shows the same page.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 100 - visible);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 100 - visible);
    EXPECT_GE(countNotices(ScriptPaneCommand, 0x2000), 3);
}

TEST_F(ColorEditWndTest, WheelScrollsFiveLinesPerMessage)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "x\n";
    wnd->LoadText(text);
    const auto wheel = [this](int delta) {
        const QPointF at(20, 20);
        QWheelEvent event(at, wnd->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The event goes to the viewport, where a Qt scroll area gets its wheel input, and
        // sendEvent returns only after it is handled, so the position can be checked at once.
        QApplication::sendEvent(wnd->viewport(), &event);
    };
    wheel(-240);  // two notches towards the user
    // Two notches in one message still scroll five lines, not ten: the distance does not grow with
    // the delta.
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 5);
    wheel(-30);  // a quarter notch
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 5);
    wheel(120);
    EXPECT_EQ(wnd->GetFirstVisibleLine(), 0);
}

TEST_F(ColorEditWndTest, ClicksPlaceTheCaretOnTheGrid)
{
    wnd->LoadText("abcdef\nxy\n");
    const int cw = wnd->model().charWidth();
    const int lh = wnd->model().lineHeight();
    // The right half of a cell puts the caret after its character.
    QTest::mouseClick(wnd->viewport(), Qt::LeftButton, {}, QPoint(kTextMargin + 2 * cw + cw * 3 / 4, lh / 2));
    // The click falls three quarters into column 2, the cell of "c", and rounds up to column 3.
    EXPECT_EQ(wnd->model().caret(), (TextPos{3, 0}));
    // Below the text: the last line, at most at its end.
    QTest::mouseClick(wnd->viewport(), Qt::LeftButton, {}, QPoint(kTextMargin + 5 * cw, lh * 6));
    EXPECT_EQ(wnd->model().caret(), (TextPos{2, 1}));
    QTest::mouseDClick(wnd->viewport(), Qt::LeftButton, {}, QPoint(kTextMargin + cw, lh / 2));
    EXPECT_EQ(wnd->model().caret(), (TextPos{0, 0}));
    // A double click selects the word with the caret at its start and the anchor at its end, the
    // reverse of a drag to the right.
    EXPECT_EQ(wnd->model().anchor(), (TextPos{6, 0}));
}

TEST_F(ColorEditWndTest, ContextMenuFollowsTheCommandState)
{
    // Builds a new menu on every call, so the enabled flags are those of the moment. Separators
    // are left out, so an index here is not an index into the menu's actions.
    const auto states = [this] {
        std::vector<std::pair<std::string, bool>> items;
        const std::unique_ptr<QMenu> menu = wnd->buildContextMenu();
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items.emplace_back(a->text().toStdString(), a->isEnabled());
        return items;
    };
    // The clipboard is shared with the rest of the desktop, and text left on it would enable
    // Paste.
    QApplication::clipboard()->clear();
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(states(), (Items{{"Undo(Ctrl + Z)", false},
                               {"Redo(Ctrl + A)", false},
                               {"Cut(Ctrl + X)", false},
                               {"&Copy(Ctrl + C)", false},
                               {"Paste(Ctrl + V)", false},
                               {"Select &All", true}}));
    QTest::keyClicks(wnd, "abc");
    // Selects the "c", which is what turns Cut and Copy on.
    QTest::keyClick(wnd, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(states(), (Items{{"Undo(Ctrl + Z)", true},
                               {"Redo(Ctrl + A)", false},
                               {"Cut(Ctrl + X)", true},
                               {"&Copy(Ctrl + C)", true},
                               {"Paste(Ctrl + V)", false},
                               {"Select &All", true}}));
    // Cut through the menu puts the selection on the clipboard and Paste comes back on.
    const std::unique_ptr<QMenu> menu = wnd->buildContextMenu();
    // Cut is third in the item list but has index 3 here, because actions() also counts the
    // separator before it.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(QApplication::clipboard()->text(), "c");
    EXPECT_TRUE(states()[4].second);
}

TEST_F(ColorEditWndTest, PaintsKeywordsCommentsAndTheSelectionInTheirColours)
{
    wnd->LoadText("#define X 1 ;note\n");
    const int cw = wnd->model().charWidth();
    const int lh = wnd->model().lineHeight();
    // Tells whether at least one pixel of a character cell on the first line passes the test. A
    // glyph covers only part of its cell, so no fixed pixel could be relied on.
    const auto cellHas = [&](const QImage& image, int column, auto test) {
        for (int y = 0; y < lh; ++y)
            for (int x = kTextMargin + column * cw; x < kTextMargin + (column + 1) * cw; ++x)
                if (test(QColor(image.pixel(x, y))))
                    return true;
        return false;
    };
    // These are ranges, not exact colours, because smoothed glyph edges blend with the background.
    const auto blue = [](const QColor& c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; };
    const auto green = [](const QColor& c) { return c.green() > 80 && c.red() < 60 && c.blue() < 60; };
    const auto dark = [](const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    QImage image = wnd->viewport()->grab().toImage();
    // Columns count from 0: # is 0, d is 1, X is 8, the semicolon 12 and n 13.
    EXPECT_TRUE(cellHas(image, 1, blue));    // "d" of #define
    EXPECT_FALSE(cellHas(image, 8, blue));   // "X"
    EXPECT_TRUE(cellHas(image, 8, dark));
    EXPECT_TRUE(cellHas(image, 13, green));  // "n" of the note
    EXPECT_EQ(QColor(image.pixel(5, lh / 2)), QColor(Qt::white));
    wnd->model().SelectAll();
    // grab paints the widget anew, so the selection shows without waiting for a paint event.
    image = wnd->viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(kTextMargin + 8 * cw, 0)), QColor(Qt::black));  // selected cell
    // Even with everything selected, the area right of and below the text keeps the plain
    // background.
    EXPECT_EQ(QColor(image.pixel(image.width() - 3, lh * 3)), QColor(Qt::white));
}

TEST_F(ColorEditWndTest, LoadedTextHasNoUndoAndReadsBack)
{
    wnd->LoadText("one\r\n\ttwo\r\nthree");
    // The tab becomes four spaces on loading and is not turned back, while the CRLF breaks and the
    // missing final break are kept.
    EXPECT_EQ(wnd->Text(), "one\r\n    two\r\nthree");
    // Loading is not an undo step, so Undo cannot take the user back to an empty window.
    EXPECT_FALSE(wnd->model().canUndo());
    EXPECT_EQ(wnd->model().caret(), (TextPos{0, 0}));
}

}  // namespace
}  // namespace quillet::test
