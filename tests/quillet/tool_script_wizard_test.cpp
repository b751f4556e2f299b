// The run-option page: the record it fills and shows, its frame, footer and replacement rules and
// its output file view.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "lumera/shared/num_edit.h"
#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/tool/script_wizard_dlg.h"
#include "quillet_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"

namespace quillet {
namespace {

// Each test drives a real page inside a shown parent widget and checks what comes back. A record
// goes in through SetOptions or the controls are worked by id, then read() collects the state with
// GetOptions, so both directions of the transfer are exercised. SetUp has to create the page
// before a test looks up its controls. Tests that need files write them to the fixture's folder
// first, because the page loads its output view when it is given a name.
class RunOptionPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(700, 500);
        // A fatal failure here makes gtest skip the test body, so no test goes on to use a page
        // that was not created.
        ASSERT_TRUE(page->Create(&parent, folder.path()));
        page->setGeometry(parent.rect());
        parent.show();
    }

    // Controls carry their decimal id as object name. An id that is unknown, or a W that does not
    // match, gives null, and most callers dereference the result unchecked.
    template <typename W = QWidget>
    W* control(int id) const
    {
        return page->findChild<W*>(QString::number(id));
    }
    void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }
    RunOptionRecord read()
    {
        RunOptionRecord record;
        page->GetOptions(record);
        return record;
    }

    // Declared first because members are built in order and a QWidget needs a living application.
    // Destruction runs backwards: the parent takes the page with it before the folder goes.
    QApplication& app = zt::test::qtApp();
    test::ScriptFolder folder;
    QWidget parent;
    CScriptWizardDlg* page = new CScriptWizardDlg;  // owned by its parent once created
};

TEST_F(RunOptionPage, FrameSizeComesFromTheTableOrTheTypedSize)
{
    page->SetOptions(RunOptionRecord{});
    // Row 3 of the table stands for 2592 x 1944; the typed edits stay disabled while the table
    // decides.
    control<QComboBox>(CScriptWizardDlg::ResolutionListId)->setCurrentIndex(3);
    EXPECT_EQ(read().GetRunWidth(), 2592);
    EXPECT_EQ(read().GetRunHeight(), 1944);
    EXPECT_TRUE(control(CScriptWizardDlg::ResolutionListId)->isEnabled());
    EXPECT_FALSE(control(CScriptWizardDlg::XSizeId)->isEnabled());

    click(CScriptWizardDlg::SelectionId);
    EXPECT_FALSE(control(CScriptWizardDlg::ResolutionListId)->isEnabled());
    EXPECT_TRUE(control(CScriptWizardDlg::XSizeId)->isEnabled());
    control<QLineEdit>(CScriptWizardDlg::XSizeId)->setText("800");
    control<QLineEdit>(CScriptWizardDlg::YSizeId)->setText("600");
    const RunOptionRecord typed = read();
    // This word decides which source GetRunWidth and GetRunHeight use: at 1 they give the typed
    // 800 x 600.
    EXPECT_EQ(typed.words[RunOptionRecord::UseTypedSize], 1);
    EXPECT_EQ(typed.GetRunWidth(), 800);
    EXPECT_EQ(typed.GetRunHeight(), 600);

    click(CScriptWizardDlg::StandardId);
    EXPECT_EQ(read().words[RunOptionRecord::UseTypedSize], 0);
    EXPECT_EQ(control<QPushButton>(CScriptWizardDlg::SelectionId)->isChecked(), false);
}

TEST_F(RunOptionPage, FormatListGivesCodeAndHeaderName)
{
    page->SetOptions(RunOptionRecord{});
    auto* formats = control<QComboBox>(CScriptWizardDlg::FormatListId);
    // The row is not the code: row 8 yields format code 16.
    formats->setCurrentIndex(8);
    EXPECT_EQ(formats->currentText(), "PlugIn Mode");
    EXPECT_EQ(read().GetRunFormatCode(), 16);
    EXPECT_EQ(read().GetRunFormatName(), "PlugIn Mode");
    // The list is editable, so its text can match no row. The index is then -1, and the name falls
    // back to "YUV" instead of reading outside the table.
    formats->setEditText("no such format");
    EXPECT_EQ(read().words[RunOptionRecord::FormatIndex], -1);
    EXPECT_EQ(read().GetRunFormatName(), "YUV");
}

TEST_F(RunOptionPage, GetAfterSetGivesEveryWordBack)
{
    const auto out = folder.write("out.txt", "old output\n");
    RunOptionRecord record;
    // No word is zero, since a zero switch would leave its box alone and the round trip would then
    // depend on the page's earlier state.
    record.words = {1, 1, 800, 600, 7, 5, 1, 0x42, 0x60, 1, 0x10, 0x20, 1, 0xFFFF, 0x1};
    record.outputFile = out.string();
    page->SetOptions(record);
    const RunOptionRecord back = read();
    EXPECT_EQ(back.words, record.words);
    EXPECT_EQ(back.outputFile, record.outputFile);
    EXPECT_EQ(page->viewText(), "old output\n");
}

TEST_F(RunOptionPage, ZerosLeaveBoxesAsTheyWere)
{
    RunOptionRecord on;
    on.words[RunOptionRecord::Replace2On] = 1;
    page->SetOptions(on);
    RunOptionRecord off;
    off.words[RunOptionRecord::Footer] = 0;
    // SetOptions can tick a box but a 0 does not untick it: Replace2On survives from the first
    // record, and Footer stays ticked too. A page that is given a second record therefore keeps
    // switches from the first.
    page->SetOptions(off);
    EXPECT_EQ(read().words[RunOptionRecord::Replace2On], 1);
    EXPECT_EQ(read().words[RunOptionRecord::Footer], 1);
}

TEST_F(RunOptionPage, ReplacementEditsFollowTheirBoxesAndStayInRange)
{
    page->SetOptions(RunOptionRecord{});
    auto* from = control<lumera::CNumEdit>(CScriptWizardDlg::FromEdit1Id);
    EXPECT_FALSE(from->isEnabled());
    click(CScriptWizardDlg::Replace1Id);
    EXPECT_TRUE(from->isEnabled());
    EXPECT_FALSE(control(CScriptWizardDlg::FromEdit1Id + 1)->isEnabled());
    // The edits read hexadecimal: 0x12345 is above the limit and becomes 0xFFFF. Read as decimal
    // it would have fitted, and cutting it to 16 bits would have given 0x2345.
    from->setText("12345");
    EXPECT_EQ(read().words[RunOptionRecord::Replace1From], 0xFFFF);
    EXPECT_EQ(read().words[RunOptionRecord::Replace1On], 1);
}

TEST_F(RunOptionPage, UntickedFooterHidesTheFrameSectionButKeepsItsValues)
{
    RunOptionRecord record;
    record.words[RunOptionRecord::ResolutionIndex] = 9;
    page->SetOptions(record);
    // isVisible needs every ancestor shown as well, which is why SetUp shows the parent.
    EXPECT_TRUE(control(CScriptWizardDlg::ResolutionListId)->isVisible());
    EXPECT_EQ(control(CScriptWizardDlg::FooterId)->width(), 36);
    click(CScriptWizardDlg::FooterId);
    EXPECT_FALSE(control(CScriptWizardDlg::ResolutionListId)->isVisible());
    EXPECT_FALSE(control(CScriptWizardDlg::FormatListId)->isVisible());
    EXPECT_EQ(control(CScriptWizardDlg::FooterId)->width(), CScriptWizardDlg::ColumnWidth);
    const RunOptionRecord back = read();
    EXPECT_EQ(back.words[RunOptionRecord::Footer], 0);
    // Row 9 means a width of 640; hiding the list does not reset its choice.
    EXPECT_EQ(back.GetRunWidth(), 640);
    EXPECT_FALSE(back.IsRunOptionFlagSet());
}

TEST_F(RunOptionPage, AMissingOutputFileShowsTheDefaultName)
{
    RunOptionRecord record;
    // The folder "gone" is never made, so the file cannot be opened and SetOptions replaces the
    // name.
    record.outputFile = (folder.path() / "gone" / "out.txt").string();
    page->SetOptions(record);
    EXPECT_EQ(page->outputFileName(), "tmpout.txt");
}

TEST_F(RunOptionPage, ClearEmptiesTheFileAndTheChosenFileIsShown)
{
    const auto out = folder.write("run.txt", "@@ Res 640 x 480 [YUV]\n");
    zt::test::FileDialogRecorder dialogs;
    // The answer is queued before the click, because the button asks for a name while the click is
    // being handled.
    dialogs.answer(QString::fromStdString(out.string()));
    click(CScriptWizardDlg::FileButtonId);
    EXPECT_EQ(page->outputFileName(), out.string());
    EXPECT_EQ(page->viewText(), "@@ Res 640 x 480 [YUV]\n");
    // Fatal, as the next check indexes the first request.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].filter,
              "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||");

    click(CScriptWizardDlg::ClearId);
    EXPECT_EQ(folder.read("run.txt"), "");
    EXPECT_EQ(page->viewText(), "");

    const std::string other = (folder.path() / "other.txt").string();
    dialogs.answer(QString::fromStdString(other));
    click(CScriptWizardDlg::SaveAsId);
    EXPECT_EQ(page->outputFileName(), other);
    EXPECT_FALSE(std::filesystem::exists(other)) << "Save as writes nothing";
}

// Emptying the output file is a save: one that cannot be made says why and shows nothing new.
TEST_F(RunOptionPage, AClearThatCannotSaveSaysWhy)
{
    zt::test::MessageBoxRecorder boxes;
    const std::string out = (folder.path() / "gone" / "run.txt").string();
    // Typed straight into the edit, because SetOptions would swap a missing file for the default
    // name.
    control<QLineEdit>(CScriptWizardDlg::FileNameId)->setText(QString::fromStdString(out));
    click(CScriptWizardDlg::ClearId);
    // Comparing the whole list also proves that just one box appeared.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + out + ".\nNo such file or directory."});
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone"));
    EXPECT_EQ(page->outputFileName(), out);
}

TEST_F(RunOptionPage, ARelativeNameIsAFileOfTheWorkingFolder)
{
    folder.write("rel.txt", "from the working folder\n");
    RunOptionRecord record;
    record.outputFile = "rel.txt";
    page->SetOptions(record);
    EXPECT_EQ(page->outputFileName(), "rel.txt");
    EXPECT_EQ(page->viewText(), "from the working folder\n");
}

TEST_F(RunOptionPage, KeepsAHiddenColourEditWindowThatColoursRegisterFiles)
{
    ColorEditWnd* hidden = page->colorEditor();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->parentWidget(), page);
    EXPECT_FALSE(hidden->isVisible());
    hidden->show();
    // The size must differ from the 700 x 500 set in SetUp, or Qt sends no resize event and the
    // window stays shown.
    page->resize(800, 600);
    EXPECT_FALSE(hidden->isVisible()) << "every resize hides it again";

    hidden->LoadText("@@ Mode\n60 01 02 ; x\n");
    const ColorLineStore& store = hidden->model().store();
    // One colour per character: "@@ Mode" has 7, all in the chapter colour. In the next line only
    // the tail from the semicolon is a comment.
    EXPECT_EQ(store.colors(0), LineColors(7, kRegFileChapterColor));
    EXPECT_EQ(store.colors(1).back(), kRegFileCommentColor);
    EXPECT_EQ(store.colors(1).front(), kDefaultTextColor);
}

// The page below its column's last control: the column scrolls, the wheel over a list that has not
// the focus scrolls the column rather than changing the list, and the last row comes into view.
TEST_F(RunOptionPage, ALowPageScrollsItsColumn)
{
    page->SetOptions(RunOptionRecord{});
    parent.resize(651, 150);
    page->setGeometry(parent.rect());
    auto* column = page->findChild<QScrollArea*>();
    ASSERT_NE(column, nullptr);
    QScrollBar* bar = column->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "the column's controls reach below the page";
    auto* resolutions = control<QComboBox>(CScriptWizardDlg::ResolutionListId);
    const int chosen = resolutions->currentIndex();
    const QPoint at = resolutions->rect().center();
    // As the application does for a wheel turn from the window system, which a sent event is not: a
    // widget that takes the focus from the wheel gets it first. Focus counts in the active window.
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    // WheelFocus is a mask that includes the StrongFocus bits, so a plain non-zero test would also
    // accept a list that takes focus only by click or tab.
    if ((resolutions->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        resolutions->setFocus(Qt::MouseFocusReason);
    // An angle of -120 is one notch towards the user. A list that ignores the event lets Qt pass
    // it up to the scroll area.
    QWheelEvent down(at, resolutions->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(resolutions, &down);
    EXPECT_EQ(resolutions->currentIndex(), chosen);
    EXPECT_GT(bar->value(), 0);

    bar->setValue(bar->maximum());
    QWidget* last = control(CScriptWizardDlg::Replace1Id + 2);
    // Mapped to page coordinates, since the control's own position is relative to the scrolled
    // content.
    const QRect shown(last->mapTo(page, QPoint()), last->size());
    EXPECT_TRUE(page->rect().contains(shown)) << "Replace 3 at " << shown.y() << " of " << page->height();
    // The editor keeps the rest of the page, right of the column and its bar.
    EXPECT_EQ(page->editor()->geometry().left(), column->geometry().right() + 1);
}

}  // namespace
}  // namespace quillet
