// The script tool window opened through its export on the simulated sensor: compile and trees,
// ticks and runs that reach the sensor, the restricted mode of scrambled scripts, the close notice,
// settings, recent files, pages and the jump to a compile error.
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "platform/core/in_place_save.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/qt/window_frame.h"
#include "quillet/script_scrambler.h"
#include "quillet/tool/output_panes.h"
#include "lumera/shared/num_edit.h"
#include "quillet/editui/button_popup.h"
#include "quillet/editui/edit_button_bar.h"
#include "quillet/editui/reg_access_dlg.h"
#include "quillet/tool/script_tab_pane.h"
#include "quillet/tool/script_wizard_dlg.h"
#include "quillet/tool/tree_options_ctrl.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/splitter_panel.h"
#include "tessel/ui/tip_list_box.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_drop_events.h"
#include "tests/support/enter_probe.h"
#include "tests/support/cut_save.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/owned_files.h"
#include "tests/support/plain_file_access.h"
#include "tests/support/window_framed.h"
#include "tool_window_fixture.h"

namespace quillet::test {
namespace {

using Tool = ToolWindowTest;

// Reads the first column depth first, each group before its flags, so the list tells the order on
// screen but not the nesting. The const_cast is needed because QTreeWidgetItemIterator takes a
// non-const tree; nothing is changed through it.
QStringList treeTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it != nullptr; ++it)
        texts << (*it)->text(0);
    return texts;
}

// Texts from the top row down. An empty list gives an empty result, so callers compare it as it
// is.
QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

TEST_F(Tool, OpensWithoutAFileAtItsInitialCaption)
{
    // The text "NULL" stands for no file. The tool gives the same word back from currentFile() and
    // in the empty slots of its recent list, so the tests compare with it and not with an empty
    // string.
    CScriptToolDlg* dlg = open("NULL");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "ZTScript [Ver 1.1.2]");
    EXPECT_EQ(dlg->mode(), FullTool);
    EXPECT_EQ(dlg->currentFile(), "NULL");
    EXPECT_EQ(dlg->rootWindow(), static_cast<QWidget*>(dlg->splitter(ScriptToolSettings::Final)));
    // The outermost splitter has to fill the client area; a gap here would mean that the layout
    // did not run on the first show.
    EXPECT_EQ(dlg->rootWindow()->geometry(), dlg->rect());
    // Nothing stored yet: List and H/W ticked, File not.
    EXPECT_EQ(dlg->listFilePane()->GetRunOutputOptions(), 3);
}

TEST_F(Tool, OpensAScriptAndShowsItsDefinitionTrees)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + sample());
    // Opening puts the file in front of the recent list, so slot 0 names the file opened last.
    EXPECT_EQ(dlg->recentFiles().slots[0], sample());
    // The walk flattens three groups with their flags. A leading space marks a group: its text is
    // what follows the opening mark in the script, space included, while a flag's name comes
    // without one.
    EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()),
              (QStringList{" Test pattern", "BARS", "RAMP", "FLAT", " Frame size", "VGA", "QVGA", " Extras", "HIGH_GAIN",
                           "LONG_EXPOSURE"}));
    CTreeOptionsCtrl* tree = dlg->defineTreePane()->tree();
    // The flags are children of the groups, and findItems looks at the top level alone unless
    // MatchRecursive is given.
    const auto bars = tree->findItems("BARS", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(tree->GetCheckState(bars.front()), 1);
    EXPECT_EQ(tree->GetCheckState(tree->findItems("RAMP", Qt::MatchExactly | Qt::MatchRecursive).front()), 0);
    // Groups show picture 8 of the strip, the folder, on a transparent ground; flags show none.
    const QImage folderPicture = tree->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
    ASSERT_FALSE(folderPicture.isNull());
    // The point (8, 10) lies inside the drawn folder and the corner (0, 0) outside it, so the pair
    // tells both that the right picture was cut from the strip and that its ground colour was
    // masked out.
    EXPECT_EQ(folderPicture.pixelColor(8, 10), QColor(240, 200, 80));
    EXPECT_EQ(folderPicture.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(bars.front()->icon(0).isNull());
    EXPECT_EQ(listTexts(dlg->definedRegPane()->list()), (QStringList{"CHIP 0 [0]", "GAIN 10 [10]"}));
    // Filling the panes must leave the edit page in front.
    EXPECT_EQ(dlg->tabPane()->currentPage(), static_cast<QWidget*>(dlg->tabPane()->editPage()));
    EXPECT_TRUE(editorText(editPage(dlg)).startsWith("// Sample register script"));
    // The log ends with this total, and the verdict stands on the line before it. That is why
    // other tests read the line at size() - 2 for "[Fail]   " or "[OK! Success]".
    EXPECT_EQ(logLines(dlg).back(), "Total : [0] Errors [0] Warnings");
}

// A script whose save a kill cut in place (it has a second name) opens as it is, with one box that says
// the save was cut and names the copy of the old script.
TEST_F(Tool, AScriptWhoseSaveAKillCutOpensWithTheCopyOfItsOldContentNamed)
{
    const std::string old = "#define FIRST\n42 5000 1 ff\n// the script as it was saved before the kill\n";
    const std::filesystem::path file = folder.write("cut/a.ztt", old);
    // The hard link is what makes the save go in place: putting a new file under the first name
    // would leave the second name on the old content.
    std::filesystem::create_hard_link(file, file.parent_path() / "second-name.ztt");
    // Taken after the link is made and before the cut, so that the one new entry found afterwards
    // can be the kept copy and nothing else.
    const auto before = zt::test::folderEntries(file.parent_path());
    ASSERT_TRUE(zt::test::cutInPlaceSave(file, "#define SECOND\n42 5000 2 ff\n"));
    const std::filesystem::path copy = zt::test::keptCopyIn(file.parent_path(), before);
    ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old script";
    // Boxes gathered so far are dropped, so that the comparison below sees just those of the open.
    boxes.clear();
    CScriptToolDlg* dlg = open(file.string());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The file " + file.string() + " may be damaged.\n"
                                                      + platform::cutSaveReason(copy) + "."});
    EXPECT_EQ(dlg->currentFile(), file.string());
    // The editor is compared with the file as it now lies on disk, whatever the cut left there,
    // and not with the old or the new text: the tool names the copy but does not put it back by
    // itself.
    EXPECT_EQ(editorText(editPage(dlg)).toStdString(), folder.read("cut/a.ztt"));
    // read() takes a path below the test folder, so the copy's full path is made relative first.
    EXPECT_EQ(folder.read(copy.lexically_relative(folder.path()).string()), old);
}

TEST_F(Tool, TickingAFlagAndRunningWritesTheSensorAndFillsTheOutputs)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    // RAMP sits in one group with BARS, which the script starts with. Ticking RAMP unticks BARS,
    // as the lookup below shows, so no second click is needed to turn BARS off.
    clickTreeItem(dlg->defineTreePane()->tree(), "RAMP");
    clickTreeItem(dlg->defineTreePane()->tree(), "QVGA");
    clickTreeItem(dlg->defineTreePane()->tree(), "LONG_EXPOSURE");
    // The clicks have already changed the table by the time it is read; no run is needed for that.
    // Find gives a negative index for a name that is not defined, so GetEnabled is asked about
    // RAMP alone, which must be there.
    const CDefineTable& major = dlg->commands().majorDefines();
    EXPECT_EQ(major.GetEnabled(major.Find("RAMP")), 1);
    EXPECT_LT(major.Find("BARS"), 0) << "an unticked flag is not found as defined";

    QTest::mouseClick(barButton(dlg, CMainButtonBar::RunId), Qt::LeftButton);
    EXPECT_EQ(sensor(0x5000), 2);
    // QVGA is 320 by 240: 1 in 0x3808 and 0x40 in 0x3809 make 0x140, which is 320, and 0xf0 in
    // 0x380b is 240.
    EXPECT_EQ(sensor(0x3808), 1);
    EXPECT_EQ(sensor(0x3809), 0x40);
    EXPECT_EQ(sensor(0x380b), 0xf0);
    EXPECT_EQ(sensor(0x3500), 4);
    EXPECT_EQ(sensor(0x350a), 0x10);
    const QStringList list = listTexts(dlg->listFilePane()->list());
    EXPECT_TRUE(list.contains("42 5000 2 ff")) << list.join('|').toStdString();
    EXPECT_TRUE(list.contains("42 3500 4 ff"));
    // The line of BARS must be absent as well: a run that took both branches would end with the
    // right sensor value if RAMP came last, and the list is what would show it.
    EXPECT_FALSE(list.contains("42 5000 1 ff"));
    EXPECT_EQ(logLines(dlg).at(0), "ZTSCript Engine start Register command processing..........");
    EXPECT_EQ(logLines(dlg).back(), "Total : [0] Errors [0] Warnings");
}

TEST_F(Tool, RunWithFileOutputShowsTheGrownFileOnTheRunOptionPage)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    // The bus is left out on purpose, so that the sensor can be checked as untouched while the
    // list and the file are filled.
    dlg->listFilePane()->SetRunOutputOptions(RunOutputList | RunOutputFile);
    const int before = sensor(0x5000);
    // Two runs are needed to tell appending from overwriting: after one run both would leave the
    // same file.
    dlg->Run(0);
    dlg->Run(0);
    EXPECT_EQ(sensor(0x5000), before) << "no bus output chosen";
    // No output file stored yet: the page names the default file of the working folder.
    EXPECT_EQ(dlg->tabPane()->runOptionPage()->outputFileName(), "tmpout.txt");
    const std::string out = (dlg->workingFolder() / "tmpout.txt").string();
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first header must stand at offset 0. The search on the next line starts at 1, so it
    // passes over that header and finds one just if the second run added its own.
    EXPECT_EQ(text.find("@@ Res 2592 x 1944 [YUV]"), 0u);
    EXPECT_NE(text.find("@@ Res", 1), std::string::npos) << "two runs, two headers";
    // The page has to show the file as it is after the second run; a view filled once and not
    // refreshed would hold the first half of the text.
    EXPECT_EQ(dlg->tabPane()->runOptionPage()->viewText().toStdString(), text);
}

TEST_F(Tool, RunForTheToolListsTheFrameLinesFirst)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    dlg->listFilePane()->SetRunOutputOptions(RunOutputList);
    QTest::mouseClick(barButton(dlg, CMainButtonBar::RunQusoId), Qt::LeftButton);
    const QStringList list = listTexts(dlg->listFilePane()->list());
    ASSERT_GE(list.size(), 3);
    // The values are the frame size in hex: a20 is 2592 and 798 is 1944, the same size that the
    // output file's header gives for this script. They come before the script's own lines, hence
    // mid(0, 3).
    EXPECT_EQ(list.mid(0, 3), (QStringList{"102 82 a20 ffff", "102 83 798 ffff", "102 80 0 ffff"}));
}

TEST_F(Tool, NoOutputChosenRunsNothing)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    // No bit set means neither list nor bus nor file. The tool must refuse before it starts, so
    // the list stays empty and the one box is the whole effect.
    dlg->listFilePane()->SetRunOutputOptions(0);
    dlg->Run(0);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No output option is selected\nPlease check output option"});
    EXPECT_EQ(dlg->listFilePane()->list()->count(), 0);
}

// A run whose script, or a file it includes, cannot be used (gone since the open, a folder, a NUL byte,
// not readable by its user) touches nothing: neither the sensor (the frame registers of the tool mode
// nor the lines before the include) nor the output file, which stays as it was or absent, so that the
// run option page is not told of a new output either. One box says which file and why; the run fails.
TEST_F(Tool, ARunThatCannotUseItsScriptWritesNothing)
{
    enum class Becomes { Gone, Folder, NulBytes, Unreadable, IncludeGone, IncludeNulBytes };
    struct Case {
        const char* name;
        Becomes becomes;
    };
    // Each row is run four times below, by two buttons with and without an output file, which
    // makes 24 runs for the six rows.
    const Case cases[] = {
        {"the script gone", Becomes::Gone},
        {"the script a folder", Becomes::Folder},
        {"a NUL byte in the script", Becomes::NulBytes},
        {"the script not readable", Becomes::Unreadable},
        {"its include gone", Becomes::IncludeGone},
        {"a NUL byte in its include", Becomes::IncludeNulBytes},
    };
    // The length is given because a plain C string would end at the NUL: 12 characters, the NUL
    // and a line end make 14, and the second line's 13 bring it to 27. The lines around the NUL
    // are good ones, so a tool that cut the text there would write 5 to the sensor.
    const std::string nulBytes("42 5000 5 ff\0\n42 5001 5 ff\n", 27);
    // Held for the whole test. The unreadable case works just where permission bits bind the
    // process, which is not so for root; the EACCES assertion below checks that it holds.
    const zt::test::PlainFileAccess asTheUser;
    // The path is worked out here without the tool, and each case then asserts that the tool's
    // working folder leads to the same file. Without that the checks could watch a file the tool
    // does not use.
    const std::filesystem::path out = std::filesystem::current_path() / "tmpout.txt";
    // The size and the value 9 differ from what the scripts here could write, so an appended run
    // and a rewritten file would both show.
    const std::string earlier = "@@ Res 640 x 480 [YUV]\n42 5000 9 ff\n\n";
    // The sensor as it is before each run: the frame registers and the script's first two.
    const struct {
        int id, reg, value;
    } before[] = {
        {0x102, 0x82, 0x111}, {0x102, 0x83, 0x222}, {0x102, 0x80, 7}, {0x42, 0x5000, 0x33}, {0x42, 0x5001, 0x44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the table names the folder, case0, case1 and so on, so a case finds
        // nothing that an earlier one removed or locked.
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto inc = folder.write(dir + "/inc.ztt", "42 5001 2 ff\n");
        const auto script = folder.write(dir + "/s.ztt", "42 5000 2 ff\n#include \"inc.ztt\"\n42 5001 3 ff\n");
        // The script is still good at this point. The damage comes after the open, so it is the
        // run that must notice it, not the compile made on opening.
        CScriptToolDlg* dlg = open(script.string());
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->workingFolder() / "tmpout.txt", out);
        dlg->listFilePane()->SetRunOutputOptions(RunOutputList | RunOutputHardware | RunOutputFile);
        // The name the box must show: the full path for the script itself, but for an include the
        // name as the #include line has it, which two cases below put in its place.
        std::string written = script.string();
        // This is the reason for the two NUL byte cases; the other four replace it in the switch.
        std::string reason = "It holds a NUL byte, which a script cannot hold.";
        switch (c.becomes) {
        case Becomes::Gone:
            std::filesystem::remove(script);
            reason = "No such file or directory.";
            break;
        case Becomes::Folder:
            // The file has to go first, since a folder cannot be made under a name that is taken.
            std::filesystem::remove(script);
            std::filesystem::create_directory(script);
            reason = "Is a directory.";
            break;
        case Becomes::NulBytes: folder.write(dir + "/s.ztt", nulBytes); break;
        case Becomes::Unreadable:
            // With no option given, permissions() replaces the whole mode, so the read bit is gone
            // and the file can just be written by its owner.
            std::filesystem::permissions(script, std::filesystem::perms::owner_write);
            ASSERT_EQ(platform::readableFileError(script.string()), EACCES) << "the case needs a file its user cannot read";
            reason = "Permission denied.";
            break;
        case Becomes::IncludeGone:
            std::filesystem::remove(inc);
            written = "inc.ztt";
            reason = "No such file or directory.";
            break;
        case Becomes::IncludeNulBytes:
            folder.write(dir + "/inc.ztt", nulBytes);
            written = "inc.ztt";
            break;
        }
        // Both buttons are tried because the second also writes the frame registers of id 0x102
        // ahead of the script, which must not happen either.
        for (const int button : {CMainButtonBar::RunId, CMainButtonBar::RunQusoId}) {
            for (const bool existing : {false, true}) {
                SCOPED_TRACE(button == CMainButtonBar::RunId ? "Run" : "Run for QusoTool");
                SCOPED_TRACE(existing ? "an output file" : "no output file");
                // Each round starts without the file, whatever the round before left, and the next
                // step puts the earlier text back where the round wants one.
                std::filesystem::remove(out);
                if (existing)
                    folder.write("tmpout.txt", earlier);
                // The registers are set anew for each run, to values that neither the scripts nor
                // the frame lines hold, so any single write shows.
                for (const auto& r : before)
                    ASSERT_EQ(WriteRBUSMP(r.id, r.reg, r.value, 0xFFFF), 1);
                boxes.clear();
                QTest::mouseClick(barButton(dlg, button), Qt::LeftButton);
                EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Fail to open file " + written + "!\n" + reason});
                // The read takes the id with 1 added: what was written under 0x42 is read back
                // under 0x43.
                for (const auto& r : before)
                    EXPECT_EQ(ReadRBUSMP(r.id + 1, r.reg, 0xFFFF), r.value) << std::hex << r.id << ' ' << r.reg;
                EXPECT_EQ(std::filesystem::exists(out), existing);
                if (existing) {
                    EXPECT_EQ(folder.read("tmpout.txt"), earlier);
                }
                EXPECT_EQ(dlg->listFilePane()->list()->count(), 0);
                // The last line is the total and the one before it the verdict, so a run that
                // stopped without a word in the log would fail here.
                EXPECT_EQ(logLines(dlg).at(logLines(dlg).size() - 2), "[Fail]   ");
            }
        }
        dlg->close();
    }
}

// Run's Yes saves the edit and compiles it before the run: an include that cannot be used is named in
// the compile's box, and the run, which refuses it too, does not name it again.
TEST_F(Tool, RunsYesOverAnIncludeThatCannotBeUsedSaysItOnce)
{
    const auto script = folder.write("s.ztt", "42 5000 1 ff\n");
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    dlg->listFilePane()->SetRunOutputOptions(RunOutputList | RunOutputHardware | RunOutputFile);
    // 0x33 is in neither the saved script, which has 1, nor the edit, which has 2. If it is still
    // there afterwards, no line ran, not even the one that stands before the #include.
    ASSERT_EQ(WriteRBUSMP(0x42, 0x5000, 0x33, 0xFF), 1);
    // The edit is what brings the bad include in; the file as opened was good.
    replaceEditorText(editPage(dlg), "42 5000 2 ff\n#include \"gone.ztt\"\n");
    boxes.clear();
    boxes.setAnswer(platform::IDYES);
    dlg->Run(1);
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"The scripted was modified \nDo you want to Save and Complie before Run?",
                                        "Fail to open file gone.ztt!\nNo such file or directory."}));
    // The save is not undone when the compile fails: Yes has written the edit to disk and the run
    // is refused after that.
    EXPECT_EQ(folder.read("s.ztt"), "42 5000 2 ff\n#include \"gone.ztt\"\n");
    EXPECT_EQ(sensor(0x5000), 0x33);
    EXPECT_FALSE(std::filesystem::exists(dlg->workingFolder() / "tmpout.txt"));
    EXPECT_EQ(logLines(dlg).at(logLines(dlg).size() - 2), "[Fail]   ");
    dlg->close();
}

// Whether a check button is drawn ticked: the tick is the only yellow on its blue shading.
bool drawnTicked(QWidget* button)
{
    // grab() paints the widget into a picture, so this tests what is drawn and not what GetCheck()
    // says.
    const QImage image = button->grab().toImage();
    int yellow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison counts as 0 or 1. Red above 200 with green above 180 and blue below
            // 140 takes yellow in and leaves out white, whose blue is high, and the blue shading,
            // whose red is low.
            yellow += c.red() > 200 && c.green() > 180 && c.blue() < 140;
        }
    // A few pixels blended at an edge could pass by chance, so a tick needs at least five.
    return yellow > 4;
}

TEST_F(Tool, OutputButtonsAreDrawnInTheStateTheRunUses)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    CListFilePane* pane = dlg->listFilePane();
    // The order matters: position i in this array is bit i of the options, List 1, H/W 2 and File
    // 4, and the checks below shift by i.
    const int ids[3] = {CListFilePane::ListId, CListFilePane::HardwareId, CListFilePane::FileId};
    const std::filesystem::path out = dlg->workingFolder() / "tmpout.txt";
    // A step names the button to click and the whole state after it. From 3, List off gives 2, H/W
    // off 0, File on 4, H/W on 6 and List on 7, so nothing chosen and everything chosen both
    // occur.
    struct Step {
        int click;
        int bits;
    };
    // From the default List and H/W, each click toggles one button.
    for (const Step step : {Step{CListFilePane::ListId, 2}, Step{CListFilePane::HardwareId, 0},
                            Step{CListFilePane::FileId, 4}, Step{CListFilePane::HardwareId, 6},
                            Step{CListFilePane::ListId, 7}}) {
        SCOPED_TRACE(step.bits);
        QTest::mouseClick(pane->findChild<QPushButton*>(QString::number(step.click)), Qt::LeftButton);
        ASSERT_EQ(pane->GetRunOutputOptions(), step.bits);
        for (int i = 0; i < 3; ++i) {
            // Each button is checked by its state and by its picture, because the two can part: a
            // button may hold the new state and still be drawn in the old one.
            auto* button = pane->findChild<tessel::CShadedButton*>(QString::number(ids[i]));
            EXPECT_EQ(button->GetCheck(), (step.bits >> i) & 1) << ids[i];
            EXPECT_EQ(drawnTicked(button), ((step.bits >> i) & 1) != 0) << ids[i];
        }

        // BARS writes 1 to this register, so 9 tells that no run reached the sensor. It is set
        // again in each step, since the step before may have left 1.
        ASSERT_EQ(WriteRBUSMP(0x42, 0x5000, 9, 0xFF), 1);
        // The output file grows from step to step, so growth is measured against its size just
        // before the run. A missing file counts as 0.
        const auto fileSize = std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0;
        boxes.clear();
        QTest::mouseClick(barButton(dlg, CMainButtonBar::RunId), Qt::LeftButton);
        // The emptiness test comes first because front() on an empty vector is undefined.
        const bool refused = !boxes.texts().empty()
            && boxes.texts().front() == "No output option is selected\nPlease check output option";
        EXPECT_EQ(refused, step.bits == 0);
        EXPECT_EQ(sensor(0x5000), (step.bits & RunOutputHardware) ? 1 : 9) << "BARS reaches the sensor only with H/W";
        EXPECT_EQ(listTexts(pane->list()).contains("42 5000 1 ff"), (step.bits & RunOutputList) != 0);
        const auto grown = std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0;
        EXPECT_EQ(grown > fileSize, (step.bits & RunOutputFile) != 0);
        // Without this the lines of one step would still be listed in the next and hide a run that
        // lists nothing.
        pane->Clear();
    }
}

TEST_F(Tool, EnterInAnEditOfAnyPageClicksNoButton)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    CScriptTabPane* tab = dlg->tabPane();
    // The ids of the page buttons on the tab pane: 1056 is the register page, 1059 the run option
    // page and 1058 the edit page. The edit page's own bar uses the same numbers for other
    // buttons.
    for (const int page : {1056, 1059, 1058}) {
        SCOPED_TRACE(page);
        QTest::mouseClick(tab->findChild<QPushButton*>(QString::number(page)), Qt::LeftButton);
        QWidget* current = tab->currentPage();
        for (const zt::test::EnterPress& press : zt::test::pressEnterInEveryEdit(dlg, "1"))
            EXPECT_EQ(press.clicked, QStringList()) << press.name.toStdString();
        // An Enter taken for a button's click could change the page, close the window or ask for a
        // file. The page and the window are checked here, the file question after the loop.
        EXPECT_EQ(tab->currentPage(), current);
        EXPECT_TRUE(current->isVisible());
        EXPECT_TRUE(dlg->isVisible());
    }
    EXPECT_TRUE(dialogs.requests().empty());
}

// A push button given the focus and Enter: what its click does to the sensor, the pages or the hooks.
class EnterOnAButton;
using ButtonStep = std::function<void(EnterOnAButton&, CScriptToolDlg*)>;

// One row of the table. The button is looked up by a function because it exists just once the
// dialog is open; before sets the scene ahead of the key press, and expect looks at the outcome.
// Both steps are given the fixture, since they are not members of it.
struct ButtonCase {
    const char* name;
    std::function<QPushButton*(CScriptToolDlg*)> button;
    Qt::Key key;
    ButtonStep before;
    ButtonStep expect;
};

// GoogleTest calls this to print the parameter; without it the function objects would be printed
// as raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

// The using lines make these helpers public here. The lambdas in the table below are no members of
// the fixture and could not call them otherwise.
class EnterOnAButton : public Tool, public ::testing::WithParamInterface<ButtonCase> {
public:
    using Tool::barButton;
    using Tool::boxes;
    using Tool::clickTreeItem;
    using Tool::dialogs;
    using Tool::sensor;
};

// The rows mix Key_Return with Key_Enter, the key of the number pad: Qt reports them as two keys,
// and a button must take both.
const ButtonCase kButtonCases[] = {
    {"RunWritesTheSensor", [](CScriptToolDlg* dlg) { return EnterOnAButton::barButton(dlg, CMainButtonBar::RunId); }, Qt::Key_Return,
     [](EnterOnAButton& t, CScriptToolDlg* dlg) {
         t.clickTreeItem(dlg->defineTreePane()->tree(), "RAMP");
         // Ticking the flag must not write by itself. If the sensor held 2 already, the check
         // after the key press would prove nothing.
         EXPECT_NE(t.sensor(0x5000), 2);
     },
     [](EnterOnAButton& t, CScriptToolDlg*) { EXPECT_EQ(t.sensor(0x5000), 2); }},
    {"RunWithoutOutputSaysSo", [](CScriptToolDlg* dlg) { return EnterOnAButton::barButton(dlg, CMainButtonBar::RunId); },
     Qt::Key_Enter, [](EnterOnAButton&, CScriptToolDlg* dlg) { dlg->listFilePane()->SetRunOutputOptions(0); },
     [](EnterOnAButton& t, CScriptToolDlg*) {
         // The box shows that the click reached the run, which then refused because the step
         // before had cleared the outputs.
         EXPECT_EQ(t.boxes.texts(), std::vector<std::string>{"No output option is selected\nPlease check output option"});
     }},
    {"OpenAsksForAScript", [](CScriptToolDlg* dlg) { return EnterOnAButton::barButton(dlg, CMainButtonBar::OpenId); },
     Qt::Key_Return, [](EnterOnAButton& t, CScriptToolDlg*) { t.dialogs.cancel(); },
     [](EnterOnAButton& t, CScriptToolDlg*) { EXPECT_EQ(t.dialogs.requests().size(), 1u); }},
    {"PageButtonShowsItsPage", [](CScriptToolDlg* dlg) { return dlg->tabPane()->findChild<QPushButton*>("1056"); },
     Qt::Key_Return, [](EnterOnAButton&, CScriptToolDlg*) {},
     [](EnterOnAButton&, CScriptToolDlg* dlg) {
         // The edit page is in front after the open, so finding the register page here means the
         // key has switched it.
         EXPECT_EQ(dlg->tabPane()->currentPage(), static_cast<QWidget*>(dlg->tabPane()->registerPage()));
     }},
};

TEST_P(EnterOnAButton, ClicksTheFocusedButton)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    QPushButton* button = GetParam().button(dlg);
    ASSERT_NE(button, nullptr);
    // This has to come after the open and before the key press: it ticks flags, clears outputs or
    // queues the dialog's answer for the dialog under test.
    GetParam().before(*this, dlg);
    // The result lists the names of the buttons clicked, so the comparison demands one click, on
    // this button and on no other.
    EXPECT_EQ(zt::test::pressEnterOnButton(button, GetParam().key), QStringList{button->objectName()});
    GetParam().expect(*this, dlg);
    EXPECT_TRUE(dlg->isVisible());
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(ScriptTool, EnterOnAButton, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tool, AChangedScriptAsksBeforeRunning)
{
    // The saved file writes 3 and the edit 2, so the sensor tells which of the two was run.
    const auto script = folder.write("s.ztt", "42 5000 3 ff\n");
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    replaceEditorText(editPage(dlg), "42 5000 2 ff\n");
    ASSERT_TRUE(dlg->tabPane()->IsScriptModified());

    // Cancel, No and Yes follow each other on the same edit. The first two leave it unsaved on
    // screen, which is why the Yes at the end still has something to save.
    boxes.setAnswer(platform::IDCANCEL);
    dlg->Run(0);
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{"The scripted was modified \nDo you want to Save and Complie before Run?"});
    EXPECT_EQ(dlg->listFilePane()->list()->count(), 0);

    boxes.setAnswer(platform::IDNO);
    dlg->Run(0);
    EXPECT_EQ(sensor(0x5000), 3) << "No runs the file as saved";

    boxes.setAnswer(platform::IDYES);
    // Yes saves, compiles and then runs, so the new value must be both in the sensor and in the
    // file.
    dlg->Run(0);
    EXPECT_EQ(sensor(0x5000), 2);
    EXPECT_EQ(folder.read("s.ztt"), "42 5000 2 ff\n");
}

// At the program's end a Yes whose save meets a full disk keeps the program, and the script as it was,
// with a box that says why; a No then lets the program end with the script untouched.
TEST_F(Tool, AYesAtTheEndWhoseSaveFailsKeepsTheProgramAndTheScript)
{
    const std::string original = "42 5000 3 ff\n";
    const auto script = folder.write("s.ztt", original);
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    // Two lines of 13 bytes, 26 in all, against 13 in the file: the edit has to be longer than the
    // limit set below.
    replaceEditorText(editPage(dlg), "42 5000 2 ff\n42 5001 4 ff\n");
    // Compared after the failed save, to show that no half-written or temporary file stays beside
    // the script.
    const auto entries = zt::test::folderEntries(folder.path());
    boxes.clear();
    boxes.setAnswer(platform::IDYES);
    {
        // The limit is the old script's size, 13 bytes, so the longer edit cannot be written. It
        // holds for this block alone, and the checks after it run without it. A write past such a
        // limit fails as "File too large", which the box repeats.
        const zt::test::FileSizeLimit fullDisk(original.size());
        EXPECT_FALSE(dlg->queryEndSession());
    }
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Save changes to s.ztt?",
                                                       "Cannot save the file " + script.string() + ".\nFile too large."}));
    EXPECT_EQ(folder.read("s.ztt"), original);
    EXPECT_EQ(zt::test::folderEntries(folder.path()), entries);
    // The mark must survive a failed save; without it the next question about the edit would not
    // come and the text would be lost.
    EXPECT_TRUE(dlg->tabPane()->IsScriptModified());

    boxes.setAnswer(platform::IDNO);
    EXPECT_TRUE(dlg->queryEndSession());
    EXPECT_EQ(folder.read("s.ztt"), original);
    // Two boxes came from the Yes, the question and the failure. The No adds its question and
    // nothing more.
    EXPECT_EQ(boxes.texts().size(), 3u);
    // The window outlives the test: its edit is let go, so that nothing later asks about it.
    dlg->tabPane()->LoadScript(script.string());
    EXPECT_FALSE(dlg->tabPane()->IsScriptModified());
}

// A Save As that meets a full disk leaves the tool on the file its title shows, with the edit on screen
// and still changed: the next Save && Compile, Run or Save Encryption writes the edit into that file,
// and the Save As target, one that was there or a new name, stays as it was.
TEST_F(Tool, AFailedSaveAsLeavesTheEditOnTheFileTheTitleShows)
{
    enum class Then { SaveAndCompile, Run, SaveEncryption };
    struct Case {
        const char* name;
        bool targetExists;
        Then then;
    };
    const Case cases[] = {
        {"onto a file, then Save && Compile", true, Then::SaveAndCompile},
        {"to a new name, then Save && Compile", false, Then::SaveAndCompile},
        {"onto a file, then Run", true, Then::Run},
        {"to a new name, then Save Encryption", false, Then::SaveEncryption},
    };
    const std::string other = "42 5000 1 ff\n";
    const QString edit = "42 5000 3 ff\n42 5001 a2 ff\n";
    for (const Case& c : cases) {
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto script = folder.write(dir + "/s.ztt", "42 5000 3 ff\n");
        // The new name is just a path here and no file is made, so the check at the end can tell
        // whether the failed save left one behind.
        const auto target = c.targetExists ? folder.write(dir + "/other.ztt", other) : folder.path() / dir / "new.ztt";
        CScriptToolDlg* dlg = open(script.string());
        ASSERT_NE(dlg, nullptr) << c.name;
        const QString title = dlg->windowTitle();
        // Ids on the edit page's own bar: 1056 is Save && Compile, 1058 Save As and 1059 Save
        // Encryption.
        const auto click = [&](int id) { QTest::mouseClick(editPage(dlg)->buttonBar()->button(id), Qt::LeftButton); };
        replaceEditorText(editPage(dlg), edit);
        // Taken after the scripts are written and before the Save As, so leftovers of the failed
        // save show up as extra names.
        const auto entries = zt::test::folderEntries(folder.path() / dir);
        boxes.clear();
        // The answer is queued before the click, because the click opens the file dialog and waits
        // for it.
        dialogs.answer(QString::fromStdString(target.string()));
        {
            // Four bytes are fewer than the edit has, so the save to the new target fails part of
            // the way. The block ends the limit before the later save, which has to succeed.
            const zt::test::FileSizeLimit fullDisk(4);
            click(1058);
        }
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + target.string() + ".\nFile too large."})
            << c.name;
        EXPECT_EQ(dlg->windowTitle(), title) << c.name;
        // The name the next save will use. Had it moved to the target with the failed save, the
        // steps below would write the edit into the wrong file.
        EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), script.string()) << c.name;
        EXPECT_TRUE(dlg->tabPane()->IsScriptModified()) << c.name;

        boxes.clear();
        // Just the Run case meets a question; the other two must show no box at all, which their
        // branches check.
        boxes.setAnswer(platform::IDYES);
        const std::string scrambled = (folder.path() / dir / "s.bin").string();
        switch (c.then) {
        case Then::SaveAndCompile:
            click(1056);
            EXPECT_TRUE(boxes.texts().empty()) << c.name;
            break;
        case Then::Run:
            dlg->Run(0);
            EXPECT_EQ(boxes.texts().size(), 1u) << c.name << ": the question before the run, nothing more";
            // Register 0x5001 stands in the edit's second line and not in the file as opened, so
            // 0xa2 shows that the edit was saved, compiled and run.
            EXPECT_EQ(sensor(0x5001), 0xa2) << c.name;
            break;
        case Then::SaveEncryption:
            // Save Encryption asks for the name of the scrambled copy. The plain edit is still
            // saved into s.ztt first, as the common checks below confirm.
            dialogs.answer(QString::fromStdString(scrambled));
            click(1059);
            EXPECT_TRUE(boxes.texts().empty()) << c.name;
            EXPECT_EQ(ScriptScrambler().IsScrambled(scrambled), 1) << c.name;
            break;
        }
        EXPECT_EQ(folder.read(dir + "/s.ztt"), edit.toStdString()) << c.name;
        if (c.targetExists) {
            EXPECT_EQ(folder.read(dir + "/other.ztt"), other) << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
        }
        EXPECT_EQ(editorText(editPage(dlg)), edit) << c.name;
        EXPECT_FALSE(dlg->tabPane()->IsScriptModified()) << c.name;
        EXPECT_EQ(dlg->windowTitle(), title) << c.name;
        auto after = zt::test::folderEntries(folder.path() / dir);
        // The scrambled copy is the one new file allowed, in the case that makes it. For the other
        // cases erase() finds nothing and does nothing.
        after.erase("s.bin");
        EXPECT_EQ(after, entries) << c.name;
        dlg->close();
    }
}

// Opening another file asks about the changed script before the tool moves: where the edit stays (a
// Cancel, or a Yes whose save failed), the title, the trees and every later save stay on its file too.
TEST_F(Tool, AnOpenThatKeepsTheEditKeepsTheToolOnItsFile)
{
    // answer is the reply to the question about the edit, fullDisk makes the save after a Yes
    // fail, and moves says whether the tool must end on the other file. Two rows answer Yes and
    // differ in fullDisk alone.
    struct Case {
        const char* name;
        int answer;
        bool fullDisk;
        bool moves;
    };
    const Case cases[] = {
        {"Cancel", platform::IDCANCEL, false, false},
        {"Yes, the save fails", platform::IDYES, true, false},
        {"No", platform::IDNO, false, true},
        {"Yes", platform::IDYES, false, true},
    };
    const QString edit = "42 5000 3 ff\n#define EDITED\n";
    for (const Case& c : cases) {
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto a = folder.write(dir + "/a.ztt", "#define FIRST\n42 5000 1 ff\n");
        const auto b = folder.write(dir + "/b.ztt", "#define SECOND\n42 5000 2 ff\n");
        CScriptToolDlg* dlg = open(a.string());
        ASSERT_NE(dlg, nullptr) << c.name;
        // Title and tree are kept to compare with later, because an open that is given up must
        // leave both as they were and not merely put the file name back.
        const QString titleA = dlg->windowTitle();
        const QStringList treeA = treeTexts(dlg->defineTreePane()->tree());
        replaceEditorText(editPage(dlg), edit);
        boxes.clear();
        boxes.setAnswer(c.answer);
        {
            // The three rows that need no failure get RLIM_INFINITY, which is no limit. The block
            // ends it before the later Save && Compile.
            const zt::test::FileSizeLimit fullDisk(c.fullDisk ? 4 : RLIM_INFINITY);
            dlg->OpenFile(b.string());
        }
        // Asserted, since the next line calls front().
        ASSERT_GE(boxes.texts().size(), 1u) << c.name;
        EXPECT_EQ(boxes.texts().front(), "Save changes to a.ztt?") << c.name << ": asked once";
        // The failed save adds its own box after the question; the other answers bring the
        // question alone.
        EXPECT_EQ(boxes.texts().size(), c.fullDisk ? 2u : 1u) << c.name;
        if (c.moves) {
            EXPECT_EQ(dlg->currentFile(), b.string()) << c.name;
            EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), b.string()) << c.name;
            EXPECT_EQ(editorText(editPage(dlg)), "#define SECOND\n42 5000 2 ff\n") << c.name;
            // Just a Yes may change the file that is left: after a No it holds its old text and
            // the edit is gone.
            EXPECT_EQ(folder.read(dir + "/a.ztt"),
                      c.answer == platform::IDYES ? edit.toStdString() : "#define FIRST\n42 5000 1 ff\n")
                << c.name;
        } else {
            EXPECT_EQ(dlg->windowTitle(), titleA) << c.name;
            EXPECT_EQ(dlg->currentFile(), a.string()) << c.name;
            EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), treeA) << c.name;
            EXPECT_EQ(editorText(editPage(dlg)), edit) << c.name;
            EXPECT_TRUE(dlg->tabPane()->IsScriptModified()) << c.name;
            // The next Save && Compile writes the file the title shows.
            boxes.clear();
            // This save shows where the tool really stands. If the open had moved its file name
            // while the text stayed, the edit would land in b.ztt.
            QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
            EXPECT_EQ(folder.read(dir + "/a.ztt"), edit.toStdString()) << c.name;
            EXPECT_EQ(folder.read(dir + "/b.ztt"), "#define SECOND\n42 5000 2 ff\n") << c.name;
            EXPECT_EQ(dlg->windowTitle(), titleA) << c.name;
        }
        dlg->close();
    }
}

// Yes to the question before a run saves the edit first; a save that fails runs nothing, in the old
// state or at all: the box says why and the edit stays on screen. An edit with no file to go to is
// not saved into a file named after the empty slot.
TEST_F(Tool, ARunWhoseSaveFailsRunsNothing)
{
    const std::string original = "42 5000 7 ff\n";
    const auto script = folder.write("s.ztt", original);
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    const int before = sensor(0x5000);
    // The saved file would write 7, so the sensor must not hold it already, or a run of the old
    // state could not be seen.
    ASSERT_NE(before, 7);
    replaceEditorText(editPage(dlg), "42 5000 2 ff\n");
    boxes.clear();
    boxes.setAnswer(platform::IDYES);
    {
        // Four bytes cannot hold the edit's 13, so the save behind the Yes fails.
        const zt::test::FileSizeLimit fullDisk(4);
        dlg->Run(0);
    }
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"The scripted was modified \nDo you want to Save and Complie before Run?",
                                                       "Cannot save the file " + script.string() + ".\nFile too large."}));
    EXPECT_EQ(sensor(0x5000), before);
    EXPECT_EQ(dlg->listFilePane()->list()->count(), 0);
    EXPECT_EQ(folder.read("s.ztt"), original);
    EXPECT_EQ(editorText(editPage(dlg)), "42 5000 2 ff\n");
    EXPECT_TRUE(dlg->tabPane()->IsScriptModified());
    // The edit is let go with a No and a fresh load, so that this window, which lives on, asks
    // nothing more.
    boxes.setAnswer(platform::IDNO);
    dlg->tabPane()->LoadScript(script.string());

    // The second half takes a tool with no file: the Yes has nowhere to save, so the box asks for
    // a file and the run stops there.
    CScriptToolDlg* untitled = open("NULL");
    ASSERT_NE(untitled, nullptr);
    replaceEditorText(editPage(untitled), "42 5000 2 ff\n");
    const auto entries = zt::test::folderEntries(folder.path());
    boxes.clear();
    boxes.setAnswer(platform::IDYES);
    untitled->Run(0);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"The scripted was modified \nDo you want to Save and Complie before Run?",
                                                       "Please Open file"}));
    // The folder's names must be the same as before, which a save to a file called after the empty
    // slot would break.
    EXPECT_EQ(zt::test::folderEntries(folder.path()), entries);
    EXPECT_EQ(sensor(0x5000), before);
    EXPECT_TRUE(untitled->tabPane()->IsScriptModified());
    boxes.setAnswer(platform::IDNO);
    untitled->tabPane()->LoadScript(script.string());
}

// The editor's own Open moves all of the tool as the tool's Open does: the question about the edit
// once, then the title, the trees, the recent list and every later save on the file it opened.
TEST_F(Tool, TheEditorsOpenMovesTheWholeTool)
{
    struct Case {
        const char* name;
        int answer;
        bool moves;
    };
    const Case cases[] = {
        {"Cancel", platform::IDCANCEL, false},
        {"No", platform::IDNO, true},
        {"Yes", platform::IDYES, true},
    };
    const std::string textA = "#define FIRST\n42 5000 1 ff\n";
    const std::string textB = "#define SECOND\n42 5000 2 ff\n";
    const QString edit = "#define EDITED\n42 5000 5 ff\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto a = folder.write(dir + "/sa.ztt", textA);
        const auto b = folder.write(dir + "/b.ztt", textB);
        CScriptToolDlg* dlg = open(a.string());
        ASSERT_NE(dlg, nullptr);
        const QString titleA = dlg->windowTitle();
        const QStringList treeA = treeTexts(dlg->defineTreePane()->tree());
        // Edited before the Open, so that the tool has something to ask about in each of the three
        // cases.
        replaceEditorText(editPage(dlg), edit);
        boxes.clear();
        boxes.setAnswer(c.answer);
        dialogs.answer(QString::fromStdString(b.string()));
        // The click goes to the toolbar inside the editor, not to the tool's own Open button. The
        // open therefore starts in the editor, and the rest of the tool has to follow.
        clickEditorToolbar(editPage(dlg), "Open");
        // Compared as a whole list: a second question, one from the editor and one from the tool,
        // would fail here.
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to sa.ztt?"});
        EXPECT_EQ(folder.read(dir + "/sa.ztt"), c.answer == platform::IDYES ? edit.toStdString() : textA);
        if (!c.moves) {
            EXPECT_EQ(dlg->windowTitle(), titleA);
            EXPECT_EQ(dlg->currentFile(), a.string());
            EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), a.string());
            EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), treeA);
            EXPECT_EQ(editorText(editPage(dlg)), edit);
            EXPECT_TRUE(dlg->tabPane()->IsScriptModified());
            // Cancel leaves the edit in place, so it is dropped here before the window is closed.
            boxes.setAnswer(platform::IDNO);
            dlg->tabPane()->LoadScript(a.string());
            dlg->close();
            continue;
        }
        EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + b.string());
        EXPECT_EQ(dlg->currentFile(), b.string());
        EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), b.string());
        // The tree shows b.ztt's define, so the open compiled the new file too and did not just
        // load its text.
        EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), QStringList{"SECOND"});
        EXPECT_EQ(dlg->recentFiles().slots[0], b.string());
        EXPECT_EQ(editorText(editPage(dlg)).toStdString(), textB);

        // Every button of the edit page, Run and the close now act on b.ztt; sa.ztt is left alone.
        const std::string saved = folder.read(dir + "/sa.ztt");
        // Each save from here on has its own value, 6, 7, 8, 9 and a, so the file tells which step
        // wrote it and none can pass on the work of the one before.
        replaceEditorText(editPage(dlg), "42 5000 6 ff\n");
        boxes.clear();
        QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
        EXPECT_EQ(folder.read(dir + "/b.ztt"), "42 5000 6 ff\n");
        replaceEditorText(editPage(dlg), "42 5000 7 ff\n");
        boxes.setAnswer(platform::IDYES);
        dlg->Run(0);
        EXPECT_EQ(folder.read(dir + "/b.ztt"), "42 5000 7 ff\n");
        // The run after the Yes uses what it has just saved, so the sensor and the file agree on
        // 7.
        EXPECT_EQ(sensor(0x5000), 7);
        replaceEditorText(editPage(dlg), "42 5000 8 ff\n");
        const std::string scrambled = (folder.path() / dir / "b.bin").string();
        dialogs.answer(QString::fromStdString(scrambled));
        QTest::mouseClick(editPage(dlg)->buttonBar()->button(1059), Qt::LeftButton);
        EXPECT_EQ(folder.read(dir + "/b.ztt"), "42 5000 8 ff\n");
        EXPECT_EQ(ScriptScrambler().IsScrambled(scrambled), 1);
        replaceEditorText(editPage(dlg), "42 5000 9 ff\n");
        clickEditorToolbar(editPage(dlg), "Save");
        EXPECT_EQ(folder.read(dir + "/b.ztt"), "42 5000 9 ff\n");
        replaceEditorText(editPage(dlg), "42 5000 a ff\n");
        boxes.clear();
        boxes.setAnswer(platform::IDYES);
        // The program's end is let through when the Yes could save. The question names b.ztt,
        // which shows that the editor's document moved too.
        EXPECT_TRUE(dlg->queryEndSession());
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to b.ztt?"});
        EXPECT_EQ(folder.read(dir + "/b.ztt"), "42 5000 a ff\n");
        EXPECT_EQ(folder.read(dir + "/sa.ztt"), saved);
        EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + b.string());
        dlg->close();
    }
}

// The editor's New leaves the tool with no file: nothing writes the new text over the file before, the
// buttons that save to the tool's file say so, and the editor's Save, which names the file, moves the
// tool to it.
TEST_F(Tool, TheEditorsNewLeavesTheToolWithNoFile)
{
    const std::string text = "#define FIRST\n42 5000 1 ff\n";
    const auto a = folder.write("sa.ztt", text);
    CScriptToolDlg* dlg = open(a.string());
    ASSERT_NE(dlg, nullptr);
    const QString titleA = dlg->windowTitle();
    replaceEditorText(editPage(dlg), "42 5000 3 ff\n");
    // New is tried with a Cancel first, which must change nothing, and then with a No on the same
    // edit.
    boxes.setAnswer(platform::IDCANCEL);
    clickEditorToolbar(editPage(dlg), "New");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to sa.ztt?"});
    EXPECT_EQ(dlg->windowTitle(), titleA);
    EXPECT_EQ(dlg->currentFile(), a.string());
    EXPECT_EQ(editorText(editPage(dlg)), "42 5000 3 ff\n");
    EXPECT_TRUE(dlg->tabPane()->IsScriptModified());

    boxes.clear();
    boxes.setAnswer(platform::IDNO);
    clickEditorToolbar(editPage(dlg), "New");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to sa.ztt?"});
    // After the No the title goes back to the one a tool without a file has, and the file names,
    // the tree and the text are emptied with it.
    EXPECT_EQ(dlg->windowTitle(), CScriptToolDlg::InitialCaption);
    EXPECT_EQ(dlg->currentFile(), "NULL");
    EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), "NULL");
    EXPECT_TRUE(treeTexts(dlg->defineTreePane()->tree()).isEmpty());
    EXPECT_EQ(editorText(editPage(dlg)), "");

    const int before = sensor(0x5000);
    // The new text needs to count as changed, or Run would not ask and the answers below would not
    // be tested.
    replaceEditorText(editPage(dlg), "#define NEW\n42 5000 4 ff\n");
    const auto entries = zt::test::folderEntries(folder.path());
    boxes.clear();
    // Both buttons save to the tool's file before they do their work, and there is none, so each
    // shows the same box and stops.
    QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
    QTest::mouseClick(editPage(dlg)->buttonBar()->button(1059), Qt::LeftButton);
    EXPECT_TRUE(dialogs.requests().empty()) << "no file is asked for a scrambled copy of no file";
    boxes.setAnswer(platform::IDYES);
    dlg->Run(0);
    // The order is that of the clicks: one box for each of the two buttons, then Run's question
    // and, after its Yes, the box that no file is there to save to.
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"Please Open file", "Please Open file",
                                        "The scripted was modified \nDo you want to Save and Complie before Run?",
                                        "Please Open file"}));
    EXPECT_EQ(sensor(0x5000), before);
    // The file the tool had before New is the one in danger here: a name kept by mistake would
    // have been overwritten by any of the three.
    EXPECT_EQ(folder.read("sa.ztt"), text);
    EXPECT_EQ(zt::test::folderEntries(folder.path()), entries);
    EXPECT_TRUE(dlg->tabPane()->IsScriptModified());

    // The editor's Save asks for the name and the tool follows it. A new script has CR LF line ends.
    const auto named = folder.path() / "named.ztt";
    dialogs.answer(QString::fromStdString(named.string()));
    clickEditorToolbar(editPage(dlg), "Save");
    EXPECT_EQ(folder.read("named.ztt"), "#define NEW\r\n42 5000 4 ff\r\n");
    EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + named.string());
    EXPECT_EQ(dlg->currentFile(), named.string());
    // The editor's Save has given the text a name, and the tool compiles it then, since the tree
    // now shows the define typed after New.
    EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), QStringList{"NEW"});
    EXPECT_EQ(dlg->recentFiles().slots[0], named.string());
    EXPECT_FALSE(dlg->tabPane()->IsScriptModified());
    replaceEditorText(editPage(dlg), "42 5000 5 ff\n");
    QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
    // The file has CR LF line ends since its first save, and a later save through the other button
    // keeps them.
    EXPECT_EQ(folder.read("named.ztt"), "42 5000 5 ff\r\n");
    EXPECT_EQ(folder.read("sa.ztt"), text);
    dlg->close();
}

// With no file (a new tool, or after the editor's New) the buttons that act on the script say so, as the
// edit page's do, and read and write nothing: no compile of a file named "NULL", no run output, no dump.
TEST_F(Tool, WithoutAFileTheScriptButtonsAskForOne)
{
    const auto a = folder.write("sa.ztt", "#define FIRST\n42 5000 1 ff\n");
    // A fresh tool and one emptied by New reach the same state by different ways, so both are put
    // through the same clicks.
    for (const bool afterNew : {false, true}) {
        SCOPED_TRACE(afterNew ? "after the editor's New" : "a new tool");
        CScriptToolDlg* dlg = open(afterNew ? a.string() : "NULL");
        ASSERT_NE(dlg, nullptr);
        if (afterNew)
            clickEditorToolbar(editPage(dlg), "New");
        ASSERT_EQ(dlg->currentFile(), "NULL");
        // With every output on, a run that went ahead in spite of the missing file would leave a
        // trace in the list or the folder.
        dlg->listFilePane()->SetRunOutputOptions(RunOutputList | RunOutputHardware | RunOutputFile);
        // Log and folder are recorded after New, which may write to them itself, and before the
        // clicks.
        const QStringList lines = logLines(dlg);
        const auto entries = zt::test::folderEntries(folder.path());
        boxes.clear();
        QTest::mouseClick(barButton(dlg, CMainButtonBar::CompileId), Qt::LeftButton);
        QTest::mouseClick(barButton(dlg, CMainButtonBar::RunId), Qt::LeftButton);
        QTest::mouseClick(barButton(dlg, CMainButtonBar::RunQusoId), Qt::LeftButton);
        // The three buttons are clicked, while the dump goes in as the message that the tab pane
        // takes. That makes four commands and so four equal boxes.
        platform::sendMessage(dlg->tabPane()->messageHandle(), ScriptPaneCommand, CmdDump, 0);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>(4, "Please Open file"));
        EXPECT_EQ(zt::test::folderEntries(folder.path()), entries);
        EXPECT_EQ(logLines(dlg), lines);
        EXPECT_EQ(dlg->listFilePane()->list()->count(), 0);
        dlg->close();
    }
}

// An open whose file cannot be read (gone since it was listed, or a folder), or not held by the editor
// as the text it is (NUL bytes, a script saved as UTF-16 by another editor), leaves all of the tool as
// it was, the edit and its mark too, with one box that says why; the file is left as it is, and the next
// Save && Compile, the editor's Save and the close's Yes write the edit into the file the title shows.
TEST_F(Tool, AnOpenThatCannotReadItsFileLeavesTheToolAsItWas)
{
    // The five ways a file can get into the tool; each has its own entry, so each is tested for
    // leaving the tool alone on failure.
    enum class Through { ToolOpen, RecentFile, EditorOpen, Drop, Export };
    enum class Becomes { Gone, Folder, NulBytes, Utf16 };
    struct Case {
        const char* name;
        Through through;
        Becomes becomes;
    };
    const Case cases[] = {
        {"recent file, gone", Through::RecentFile, Becomes::Gone},
        {"the editor's Open, a folder", Through::EditorOpen, Becomes::Folder},
        {"dropped, gone", Through::Drop, Becomes::Gone},
        {"the export, gone", Through::Export, Becomes::Gone},
        {"the tool's Open, NUL bytes", Through::ToolOpen, Becomes::NulBytes},
        {"recent file, NUL bytes", Through::RecentFile, Becomes::NulBytes},
        {"the editor's Open, NUL bytes", Through::EditorOpen, Becomes::NulBytes},
        {"dropped, NUL bytes", Through::Drop, Becomes::NulBytes},
        {"the export, NUL bytes", Through::Export, Becomes::NulBytes},
        {"the tool's Open, UTF-16", Through::ToolOpen, Becomes::Utf16},
        {"recent file, UTF-16", Through::RecentFile, Becomes::Utf16},
        {"the editor's Open, UTF-16", Through::EditorOpen, Becomes::Utf16},
        {"dropped, UTF-16", Through::Drop, Becomes::Utf16},
        {"the export, UTF-16", Through::Export, Becomes::Utf16},
    };
    // A script with two NUL bytes in its first line; the same script as another editor saves it in
    // UTF-16 (a byte-order mark, a NUL after every ASCII character).
    std::string nulBytes("#define SECOND\0\0 ; from a tool that pads\n", 41);
    // The first line has 41 bytes and each added one 38, so 31 lines are added and the file ends
    // at 1219 bytes. The two NUL bytes lie near its start, with a long readable rest behind them.
    while (nulBytes.size() < 1202)
        nulBytes += "42 5000 2 ff ; the rest of the script\n";
    const std::string utf16 = zt::test::asUtf16("#define SECOND\r\n42 5000 2 ff\r\n");
    const std::string textA = "#define FIRST\n42 5000 1 ff\n";
    const QString edit = "#define EDITED\n42 5000 3 ff\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto b = folder.write(dir + "/b.ztt", "#define SECOND\n");
        const auto a = folder.write(dir + "/sa.ztt", textA);
        // b.ztt is opened first and a second, which leaves b.ztt in slot 1 of the recent list,
        // where the recent file cases look for it.
        CScriptToolDlg* dlg = open(b.string());
        ASSERT_NE(dlg, nullptr);
        dlg->OpenFile(a.string());
        const QString title = dlg->windowTitle();
        const QStringList tree = treeTexts(dlg->defineTreePane()->tree());
        const QStringList lines = logLines(dlg);
        replaceEditorText(editPage(dlg), edit);
        // Stays empty for a file that is gone or has become a folder, and so also tells below
        // whether there is content to write and to compare.
        std::string bytes;
        switch (c.becomes) {
        case Becomes::Gone: std::filesystem::remove(b); break;
        case Becomes::Folder:
            std::filesystem::remove(b);
            std::filesystem::create_directory(b);
            break;
        case Becomes::NulBytes: bytes = nulBytes; break;
        case Becomes::Utf16: bytes = utf16; break;
        }
        if (!bytes.empty())
            folder.write(dir + "/b.ztt", bytes);
        boxes.clear();
        // A No would let the edit go. It is set so that a tool which asked before it had looked at
        // the file would lose the edit and fail the checks.
        boxes.setAnswer(platform::IDNO);
        switch (c.through) {
        case Through::ToolOpen:
            dialogs.answer(QString::fromStdString(b.string()));
            QTest::mouseClick(barButton(dlg, CMainButtonBar::OpenId), Qt::LeftButton);
            break;
        case Through::RecentFile:
            ASSERT_EQ(dlg->recentFiles().slots[1], b.string());
            // The slot's number is added to the command, so this opens slot 1, just as a click in
            // the popup does.
            platform::sendMessage(dlg->messageHandle(), ScriptPaneCommand, CmdRecentFile + 1, 0);
            break;
        case Through::EditorOpen:
            dialogs.answer(QString::fromStdString(b.string()));
            clickEditorToolbar(editPage(dlg), "Open");
            break;
        case Through::Drop:
            dlg->OnDropFiles({b.string()});
            break;
        case Through::Export:
            // The export given an existing window returns its handle even when the file cannot be
            // opened; the failure is told by the box alone.
            ASSERT_EQ(ZTDSTessel(dlg->messageHandle(), host, b.string(), 1), dlg->messageHandle());
            break;
        }
        const std::string reason = c.becomes == Becomes::Gone     ? "No such file or directory."
                                   : c.becomes == Becomes::Folder ? "Is a directory."
                                                                  : "It holds a NUL byte, which a script cannot hold.";
        // Exactly one box, about the file. The question about the edit must not come, so the file
        // has to be tried before the user is asked to give anything up.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Fail to open file " + b.string() + "!\n" + reason);
        // The mask 0xF0 keeps the icon part of a message box type and drops the buttons.
        EXPECT_EQ(boxes.boxes()[0].type & 0xF0, platform::MB_ICONWARNING);
        EXPECT_EQ(dlg->windowTitle(), title);
        EXPECT_EQ(dlg->currentFile(), a.string());
        EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), a.string());
        EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), tree);
        EXPECT_EQ(logLines(dlg), lines);
        EXPECT_EQ(editorText(editPage(dlg)), edit);
        EXPECT_TRUE(dlg->tabPane()->IsScriptModified());

        boxes.clear();
        boxes.setAnswer(platform::IDCANCEL);
        // Cancel at the program's end holds the program back and leaves the edit unsaved, so the
        // Save && Compile that follows still has it to write.
        EXPECT_FALSE(dlg->queryEndSession());
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to sa.ztt?"});
        QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
        EXPECT_EQ(folder.read(dir + "/sa.ztt"), edit.toStdString());
        // Three texts for three ways to save: EDITED through the page's button, SAVED through the
        // editor's toolbar, ASKED through the closing question.
        replaceEditorText(editPage(dlg), "#define SAVED\n");
        clickEditorToolbar(editPage(dlg), "Save");
        EXPECT_EQ(folder.read(dir + "/sa.ztt"), "#define SAVED\n");
        replaceEditorText(editPage(dlg), "#define ASKED\n");
        boxes.setAnswer(platform::IDYES);
        EXPECT_TRUE(dlg->queryEndSession());
        EXPECT_EQ(folder.read(dir + "/sa.ztt"), "#define ASKED\n");
        if (!bytes.empty()) {
            // The unusable file must come through byte for byte, also after three saves that could
            // have gone to it.
            EXPECT_EQ(folder.read(dir + "/b.ztt"), bytes);
        }
        EXPECT_EQ(dlg->windowTitle(), title);
        dlg->close();
    }
}

// The text of a file its user may write but not read (the test reads it as the owner may once the
// read bit is back).
std::string readWriteOnly(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    // The read bit is added to the mode and taken off again at the end, so the file is unreadable
    // for the tool's next step and its mode is the same as before.
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::remove);
    return text;
}

// Puts a CR before each LF, so "a\n" becomes "a\r\n". A CR already there is not looked for, so the
// input must have bare line feeds.
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (const char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// A save that gives the edit a name the tool cannot read (the user's own file, write-only) has made
// that the tool's file all the same: the title, the recent list, every later save, Run and the close's
// question name it; its compile says at once that it cannot be read and fails, the trees show nothing
// of the file before, and where the tool reads it again (the compile, Run, the scrambled copy) it says so
// there.
TEST_F(Tool, ASaveToAFileTheToolCannotReadMovesTheWholeToolToIt)
{
    // One way starts from a file that is open, through Save As. The other three start from an
    // untitled text, and two of those reach the save by a Yes to a question.
    enum class Way { SaveAs, EditorSave, DefineCompileYes, CloseYes };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {
        {"the edit page's Save As", Way::SaveAs},
        {"the editor's Save of an untitled text", Way::EditorSave},
        {"a Yes to Define Compile's question about an untitled text", Way::DefineCompileYes},
        {"a Yes to the close's question about an untitled text", Way::CloseYes},
    };
    const zt::test::PlainFileAccess asTheUser;
    const std::string textA = "#define FIRST\n42 5000 11 ff\n";
    const std::string edit = "#define EDITED\n42 5000 3 ff\n";
    // 0x22 is in none of the scripts: sa.ztt has 11, read as hex, and the edits have 3 to 8. It is
    // set once, because no step in the whole loop may change it.
    ASSERT_EQ(WriteRBUSMP(0x42, 0x5000, 0x22, 0xFF), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto a = folder.write(dir + "/sa.ztt", textA);
        const auto w = folder.write(dir + "/w.ztt", "old\n");
        // Writable and not readable: the save succeeds and the compile that follows it cannot open
        // the file.
        std::filesystem::permissions(w, std::filesystem::perms::owner_write);
        ASSERT_EQ(platform::readableFileError(w.string()), EACCES) << "the case needs a file its user cannot read";
        CScriptToolDlg* dlg = open(a.string());
        ASSERT_NE(dlg, nullptr);
        // An untitled text is saved with CR LF line ends, sa.ztt's with its own.
        const bool untitled = c.way != Way::SaveAs;
        // Gives the bytes a save should leave on disk, with CR LF for a text that began untitled
        // and unchanged for one that came from sa.ztt.
        const auto saved = [&](const std::string& text) { return untitled ? withCrLf(text) : text; };
        if (untitled) {
            clickEditorToolbar(editPage(dlg), "New");
            ASSERT_EQ(dlg->currentFile(), "NULL");
        }
        replaceEditorText(editPage(dlg), QString::fromStdString(edit));
        boxes.clear();
        boxes.setAnswer(platform::IDYES);
        dialogs.answer(QString::fromStdString(w.string()));
        // The boxes expected, in order. Two ways ask about the untitled text first; each of the
        // four then tells once that the file cannot be read.
        std::vector<std::string> shown;
        switch (c.way) {
        case Way::SaveAs:
            QTest::mouseClick(editPage(dlg)->buttonBar()->button(1058), Qt::LeftButton);
            break;
        case Way::EditorSave:
            clickEditorToolbar(editPage(dlg), "Save");
            break;
        case Way::DefineCompileYes:
            // On the tool's main bar 1058 is Define Compile, not the Save As that has this number
            // on the edit page.
            QTest::mouseClick(barButton(dlg, 1058), Qt::LeftButton);
            shown.push_back("Save changes to Untitled?");
            break;
        case Way::CloseYes:
            EXPECT_TRUE(dlg->queryEndSession());
            shown.push_back("Save changes to Untitled?");
            break;
        }
        const std::string cannotRead = "Fail to open file " + w.string() + "!\nPermission denied.";
        shown.push_back(cannotRead);
        EXPECT_EQ(boxes.texts(), shown);
        EXPECT_EQ(logLines(dlg).at(logLines(dlg).size() - 2), "[Fail]   ");
        EXPECT_EQ(readWriteOnly(w), saved(edit));
        EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + w.string());
        EXPECT_EQ(dlg->currentFile(), w.string());
        EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), w.string());
        EXPECT_EQ(dlg->recentFiles().slots[0], w.string());
        // The tree must not go on showing FIRST from sa.ztt, since the tool now stands on another
        // file whose defines it could not read.
        EXPECT_TRUE(treeTexts(dlg->defineTreePane()->tree()).isEmpty());
        EXPECT_EQ(editorText(editPage(dlg)).toStdString(), edit);
        // The save itself went well, so the text no longer counts as changed, although the compile
        // failed.
        EXPECT_FALSE(dlg->tabPane()->IsScriptModified());

        // Every later save, Run and the close's question write w.ztt; sa.ztt is left alone.
        const auto editTo = [&](const std::string& text) {
            // Sets the next text and drops the boxes so far, so that each step below checks its
            // own alone.
            replaceEditorText(editPage(dlg), QString::fromStdString(text));
            boxes.clear();
        };
        editTo("42 5000 4 ff\n");
        QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
        EXPECT_EQ(readWriteOnly(w), saved("42 5000 4 ff\n"));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{cannotRead}) << "once for the compile's two passes";
        EXPECT_EQ(logLines(dlg).at(logLines(dlg).size() - 2), "[Fail]   ");

        editTo("42 5000 5 ff\n");
        clickEditorToolbar(editPage(dlg), "Save");
        EXPECT_EQ(readWriteOnly(w), saved("42 5000 5 ff\n"));
        // The editor's Save writes the file without a compile when the name stays the same, so
        // nothing tries to read it and no box comes.
        EXPECT_TRUE(boxes.texts().empty());

        editTo("42 5000 6 ff\n");
        const auto scrambled = folder.path() / dir / "w.bin";
        dialogs.answer(QString::fromStdString(scrambled.string()));
        QTest::mouseClick(editPage(dlg)->buttonBar()->button(1059), Qt::LeftButton);
        EXPECT_EQ(readWriteOnly(w), saved("42 5000 6 ff\n"));
        // The copy is made from the file on disk, which is saved first and then cannot be read
        // back, so the scrambled file is not started.
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Read File problem"});
        EXPECT_FALSE(std::filesystem::exists(scrambled));

        editTo("42 5000 7 ff\n");
        boxes.setAnswer(platform::IDYES);
        dlg->Run(0);
        EXPECT_EQ(readWriteOnly(w), saved("42 5000 7 ff\n"));
        // The Run saved 7 to w.ztt and could not read it. Falling back to sa.ztt would have left
        // 0x11 here, and running the text on screen 7.
        EXPECT_EQ(sensor(0x5000), 0x22) << "neither sa.ztt nor the edit ran";
        EXPECT_EQ(boxes.texts(),
                  (std::vector<std::string>{"The scripted was modified \nDo you want to Save and Complie before Run?",
                                            cannotRead}))
            << "once for the compile and the run it goes on to";
        EXPECT_EQ(logLines(dlg).at(logLines(dlg).size() - 2), "[Fail]   ");

        editTo("42 5000 8 ff\n");
        boxes.setAnswer(platform::IDYES);
        EXPECT_TRUE(dlg->queryEndSession());
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to w.ztt?"});
        EXPECT_EQ(readWriteOnly(w), saved("42 5000 8 ff\n"));

        EXPECT_EQ(folder.read(dir + "/sa.ztt"), textA);
        EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + w.string());
        // Mode 0200 is write for the owner and nothing else. readWriteOnly puts that back after
        // each look, so a different mode here would come from a save.
        EXPECT_EQ(zt::test::factsOf(w).mode, 0200u) << "the saves keep the file as the user set it";
        dlg->close();
    }
}

// With a script that includes another file, the editor shows the included one; a Define Compile over
// its edit asks once. Cancel compiles nothing and keeps the edit; No compiles the files as they are on
// disk (the included one changed there meanwhile); Yes saves the included file and compiles the edit.
TEST_F(Tool, DefineCompileAsksOnceAboutTheEditAndCancelCompilesNothing)
{
    struct Case {
        const char* name;
        int answer;
    };
    const Case cases[] = {
        {"Cancel", platform::IDCANCEL},
        {"No", platform::IDNO},
        {"Yes", platform::IDYES},
    };
    // Three texts compete for inc.ztt: INC as first opened, ON_DISK as changed behind the tool,
    // and EDITED on screen. Each has its own define, so the tree tells which one was compiled.
    const std::string mainText = "#define MAIN\n#include \"inc.ztt\"\n42 5000 1 ff\n";
    const std::string incText = "#define INC\n";
    const std::string onDisk = "#define ON_DISK\n";
    const std::string edit = "#define EDITED\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "case" + std::to_string(&c - cases);
        const auto main = folder.write(dir + "/main.ztt", mainText);
        const auto inc = folder.write(dir + "/inc.ztt", incText);
        CScriptToolDlg* dlg = open(main.string());
        ASSERT_NE(dlg, nullptr);
        // The title and currentFile() stay on main.ztt while the editor holds the include, so the
        // question and the save are about inc.ztt.
        ASSERT_EQ(dlg->tabPane()->GetScriptFileName(), inc.string());
        const QString title = dlg->windowTitle();
        const QStringList tree = treeTexts(dlg->defineTreePane()->tree());
        ASSERT_EQ(tree, (QStringList{"MAIN", "INC"}));
        replaceEditorText(editPage(dlg), QString::fromStdString(edit));
        // Changed after the edit was typed, so that No and Cancel can be told apart from a tool
        // that compiles what it still has in memory.
        folder.write(dir + "/inc.ztt", onDisk);
        const QStringList lines = logLines(dlg);
        boxes.clear();
        boxes.setAnswer(c.answer);
        QTest::mouseClick(barButton(dlg, 1058), Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to inc.ztt?"});
        EXPECT_EQ(dlg->windowTitle(), title);
        EXPECT_EQ(dlg->currentFile(), main.string());
        EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), inc.string());
        EXPECT_EQ(folder.read(dir + "/main.ztt"), mainText);
        switch (c.answer) {
        case platform::IDCANCEL:
            EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), tree);
            // Compared with the log before the click: a compile adds lines to it, so an unchanged
            // log means that none was started.
            EXPECT_EQ(logLines(dlg), lines);
            EXPECT_EQ(editorText(editPage(dlg)).toStdString(), edit);
            EXPECT_TRUE(dlg->tabPane()->IsScriptModified());
            EXPECT_EQ(folder.read(dir + "/inc.ztt"), onDisk);
            dlg->tabPane()->LoadScript(inc.string());
            break;
        case platform::IDNO:
            EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), (QStringList{"MAIN", "ON_DISK"}));
            // No gives up the edit, and the compile loads the include again, so the editor now
            // shows the text from disk.
            EXPECT_EQ(editorText(editPage(dlg)).toStdString(), onDisk);
            EXPECT_FALSE(dlg->tabPane()->IsScriptModified());
            EXPECT_EQ(folder.read(dir + "/inc.ztt"), onDisk);
            break;
        default:
            EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), (QStringList{"MAIN", "EDITED"}));
            EXPECT_EQ(editorText(editPage(dlg)).toStdString(), edit);
            EXPECT_FALSE(dlg->tabPane()->IsScriptModified());
            // Yes writes the edit over the version changed on disk in the meantime.
            EXPECT_EQ(folder.read(dir + "/inc.ztt"), edit);
            break;
        }
        dlg->close();
    }
}

// An include the editor cannot hold (a NUL byte) is not loaded into it, cut, during the compile: the
// editor stays on the script it holds, the compile fails at the #include line, and a Save && Compile
// leaves the include as it is.
TEST_F(Tool, AnIncludeWithANulByteFailsTheCompileAndStaysOutOfTheEditor)
{
    // The length counts the two NUL bytes, 14 + 2 + 12 + 13 = 41; without it the string would end
    // after PADDED. The last line is a good one, so a text cut at the NUL could be told from the
    // whole.
    const std::string include("#define PADDED\0\0 ; the rest\n42 5000 9 ff\n", 41);
    folder.write("padded.ztt", include);
    const std::string text = "#define FIRST\n#include \"padded.ztt\"\n";
    const auto main = folder.write("main.ztt", text);
    CScriptToolDlg* dlg = open(main.string());
    ASSERT_NE(dlg, nullptr);
    const QStringList lines = logLines(dlg);
    ASSERT_GE(lines.size(), 2);
    // The #include stands on the script's second line, and the log gives the reason in brackets,
    // while the box below puts it on a line of its own.
    EXPECT_TRUE(lines.contains("[Error]  : Fail to open file padded.ztt! (It holds a NUL byte, which a script cannot "
                               "hold) at Line[2]"))
        << lines.join('|').toStdString();
    EXPECT_EQ(lines.at(lines.size() - 2), "[Fail]   ");
    // Opening a good include moves the editor to it; here the editor has to stay on main.ztt, or
    // the next save would go to the padded file.
    EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), main.string());
    EXPECT_EQ(editorText(editPage(dlg)).toStdString(), text);
    boxes.clear();
    QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Fail to open file padded.ztt!\nIt holds a NUL byte, which a script cannot hold."});
    // Both files are compared after a Save && Compile: the include keeps its NUL bytes, and
    // main.ztt is written with the text it already had.
    EXPECT_EQ(folder.read("padded.ztt"), include);
    EXPECT_EQ(folder.read("main.ztt"), text);
    dlg->close();
}

// A scrambled script is the tool's to run, never the editor's, which cannot hold its bytes: opened in
// the full tool it compiles and runs, while the editor lets go of its file (after the question) and
// holds none, so no save writes over the scrambled file.
TEST_F(Tool, AScrambledScriptOpenedInTheFullToolIsRunNotEdited)
{
    const auto plain = folder.write("plain.ztt", "#define SECRET\n42 5000 4 ff\n");
    const std::string scrambled = (folder.path() / "plain.bin").string();
    // Write returns 1 when the scrambled copy was made; the test cannot go on without it.
    ASSERT_EQ(ScriptScrambler().Write(plain.string(), scrambled), 1);
    const std::string bytes = folder.read("plain.bin");
    const auto a = folder.write("sa.ztt", "#define FIRST\n");
    CScriptToolDlg* dlg = open(a.string());
    ASSERT_NE(dlg, nullptr);
    replaceEditorText(editPage(dlg), "#define EDITED\n");
    boxes.clear();
    boxes.setAnswer(platform::IDNO);
    // The file is dropped on a tool already open. The mode was settled when the window was made,
    // so it stays the full tool, whereas a window opened on such a file becomes the restricted
    // one.
    dlg->OnDropFiles({scrambled});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to sa.ztt?"});
    EXPECT_EQ(dlg->mode(), FullTool);
    EXPECT_EQ(dlg->currentFile(), scrambled);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + scrambled);
    EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), QStringList{"SECRET"});
    const QStringList lines = logLines(dlg);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(lines.size() - 2), "[OK! Success]");
    // Tool and editor part here: the tool stands on the scrambled file, and the editor on none.
    EXPECT_EQ(dlg->tabPane()->GetScriptFileName(), "NULL");
    EXPECT_EQ(editorText(editPage(dlg)), "");

    boxes.clear();
    QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Please Open file"});
    // The run below must be what puts 4 in the register, so it may not be there beforehand.
    ASSERT_NE(sensor(0x5000), 4);
    dlg->Run(0);
    EXPECT_EQ(sensor(0x5000), 4);
    EXPECT_TRUE(dlg->queryEndSession());
    // Compared byte for byte with the copy made before the open, after a Save && Compile, a run
    // and the closing question have each had their chance to write.
    EXPECT_EQ(folder.read("plain.bin"), bytes);
    EXPECT_EQ(folder.read("sa.ztt"), "#define FIRST\n");
    dlg->close();
}

// A run's output file and the register dump that cannot be written say so with the warning icon, as
// every failed save does.
TEST_F(Tool, AnOutputThatCannotBeWrittenIsAWarning)
{
    const auto script = folder.write("s.ztt", "42 5000 1 ff\n");
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    dlg->listFilePane()->SetRunOutputOptions(RunOutputList | RunOutputFile);
    // With a limit of 0 not one byte can be written, so both the run's output and the dump fail.
    // It lasts to the end of the test.
    const zt::test::FileSizeLimit fullDisk(0);
    boxes.clear();
    dlg->Run(0);
    platform::sendMessage(dlg->tabPane()->messageHandle(), ScriptPaneCommand, CmdDump, 0);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    // rfind with position 0 looks at the start of the text alone, so this asks whether the box
    // begins with these words; what follows depends on the path.
    EXPECT_EQ(shown[0].text.rfind("Cannot write the output file ", 0), 0u) << shown[0].text;
    EXPECT_EQ(shown[1].text.rfind("Cannot save the file ", 0), 0u) << shown[1].text;
    for (const auto& box : shown)
        EXPECT_EQ(box.type & 0xF0, platform::MB_ICONWARNING) << box.text;
    dlg->close();
}

TEST_F(Tool, ACompileErrorLineCanBeJumpedTo)
{
    const auto script = folder.write("bad.ztt", "42 5000 1 ff\n#define V 1\nV 5\n42 5002 1 ff\n");
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    const QStringList lines = logLines(dlg);
    // indexOf with a pattern wants the whole line to match, hence the ".*" behind the tag.
    const int error = static_cast<int>(lines.indexOf(QRegularExpression("^\\[Error\\].*")));
    ASSERT_GE(error, 0) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[error].endsWith("at Line[3]")) << lines[error].toStdString();
    EXPECT_EQ(lines.at(lines.size() - 2), "[Fail]   ");
    tessel::CIconListBox* log = logList(dlg);
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QRect cell = log->visualItemRect(log->item(error));
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, cell.center());
    // caretLine counts from 1, as the log does, so the two numbers can be compared as they are.
    EXPECT_EQ(caretLine(dlg), 3);
}

TEST_F(Tool, AScrambledScriptOpensTheRestrictedTool)
{
    // The group closed with ";} public" is shown in the restricted tool, and the one closed with a
    // bare ";}" is not. RAMP is commented out, so it starts unticked. The #ifdef below writes 2
    // with RAMP and 1 without, which lets the sensor tell whether the tick counted.
    const auto plain = folder.write("plain.ztt",
                                    ";{ Pattern\n#define BARS\n;#define RAMP\n;} public\n;{ Hidden\n#define SECRET\n;}\n"
                                    "#ifdef RAMP\n42 5000 2 ff\n#else\n42 5000 1 ff\n#endif\n");
    const std::string scrambled = (folder.path() / "plain.bin").string();
    ASSERT_EQ(ScriptScrambler().Write(plain.string(), scrambled), 1);
    CScriptToolDlg* dlg = open(scrambled);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->mode(), RestrictedTool);
    // The frame's size is known just once the window system has put its frame around the window,
    // so the width is read after this wait.
    ASSERT_TRUE(zt::test::waitFramed(*dlg));
    EXPECT_EQ(dlg->frameGeometry().width(), 240);
    // The define tree is the root by itself here, in place of the splitters of the full tool, so
    // it takes up the whole window.
    EXPECT_EQ(dlg->rootWindow(), static_cast<QWidget*>(dlg->defineTreePane()));
    EXPECT_FALSE(dlg->tabPane()->isVisible());
    EXPECT_FALSE(dlg->defineTreePane()->buttonBar()->isVisible());
    EXPECT_EQ(dlg->defineTreePane()->header()->text(), "Send");
    // SECRET and its group must not appear at all. The group's text keeps the space after the
    // opening mark.
    EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), (QStringList{" Pattern", "BARS", "RAMP"}));

    clickTreeItem(dlg->defineTreePane()->tree(), "RAMP");
    // With the button bar hidden, the header is what runs the script: it reads "Send", and a click
    // on it writes to the sensor.
    QTest::mouseClick(dlg->defineTreePane()->header(), Qt::LeftButton);
    EXPECT_EQ(sensor(0x5000), 2);

    dlg->close();
    EXPECT_EQ(closeNotices(), 1);
    EXPECT_FALSE(platform::RegistryKey(ScriptToolSettings::KeyPath).exists()) << "mode 2 saves nothing";
}

TEST_F(Tool, ClosingHidesPostsOneNoticeAndAReshowOpensTheNewFile)
{
    CScriptToolDlg* dlg = open("NULL");
    ASSERT_NE(dlg, nullptr);
    // The handle is taken before the close, since the export needs it to find the hidden window
    // again.
    const platform::WindowHandle handle = dlg->messageHandle();
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(closeNotices(), 1);

    zt::test::RecordingTarget secondHost;
    const platform::WindowHandle second = platform::registerTarget(&secondHost);
    // The call names a second host, which takes the first one's place for later notices.
    EXPECT_EQ(ZTDSTesselEx(handle, second, sample(), 7, 2), handle);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->mode(), FullTool) << "an existing dialog keeps its mode";
    EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + sample());
    dlg->close();
    // The notice is posted and not sent, so the queue has to be emptied before the counts are
    // read.
    platform::dispatchPendingMessages();
    QApplication::processEvents();
    // Still 1, the one from the first close.
    EXPECT_EQ(closeNotices(), 1) << "the second close goes to the host of the latest call";
    ASSERT_EQ(secondHost.count(), 1u);
    EXPECT_EQ(secondHost.received().front().msg, 0x40Fu);
    EXPECT_EQ(secondHost.received().front().wParam, 153u);

    // A reshow with no file (the host's file dialog cancelled) shows the tool as it was, without a word.
    EXPECT_EQ(ZTDSTesselEx(handle, second, "NULL", 7, 2), handle);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->currentFile(), sample());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + sample());
    EXPECT_EQ(dlg->recentFiles().slots[0], sample());
    EXPECT_TRUE(boxes.texts().empty());
    dlg->close();
    platform::unregisterTarget(second);
}

// The library keeps its tool windows to the end of the process, the closed ones hidden.
int toolWindows()
{
    // Earlier tests leave hidden windows of this type behind, so the number means something just
    // when compared with one taken before.
    int tools = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        tools += dynamic_cast<CScriptToolDlg*>(w) != nullptr;
    return tools;
}

TEST_F(Tool, AHandleThatIsNoToolWindowIsNeverTouched)
{
    CScriptToolDlg* dlg = open("NULL");
    ASSERT_NE(dlg, nullptr);
    const int tools = toolWindows();
    const platform::WindowHandle real = dlg->messageHandle();
    zt::test::RecordingTarget other;
    const platform::WindowHandle foreign = platform::registerTarget(&other);
    // This handle was good once and is then taken back, which is how a host would come to hold a
    // stale one.
    const platform::WindowHandle gone = platform::registerTarget(&other);
    platform::unregisterTarget(gone);
    // Three kinds of wrong handle: a live target that is no tool window, one already taken back,
    // and a number far from the real one.
    for (platform::WindowHandle stale : {foreign, gone, real + 1000}) {
        EXPECT_EQ(ZTDSTessel(stale, host, sample(), 1), 0u);
        EXPECT_EQ(ZTDSTesselEx(stale, host, sample(), 0, 1), 0u);
    }
    // The live target must not get a message either, since it belongs to someone else.
    EXPECT_EQ(other.count(), 0u);
    EXPECT_EQ(dlg->currentFile(), "NULL") << "no other dialog was used in its place";
    EXPECT_EQ(toolWindows(), tools) << "a stale handle opened a window";
    platform::unregisterTarget(foreign);
}

TEST_F(Tool, SettingsAreSavedOnCloseAndRestoredByTheNextWindow)
{
    CScriptToolDlg* first = open(sample());
    ASSERT_NE(first, nullptr);
    // The frame is set from the outside, decoration included, because that is what is stored and
    // compared when the next window opens.
    platform::setFrameGeometry(*first, QRect(100, 50, 900, 700));
    // Differs from the default 3, so the second window can have this value just from the stored
    // settings.
    first->listFilePane()->SetRunOutputOptions(RunOutputFile);
    first->close();

    CScriptToolDlg* second = open("NULL");
    ASSERT_NE(second, nullptr);
    // The settings must pass through the store, which a window used again would not show.
    ASSERT_NE(second, first);
    ASSERT_TRUE(zt::test::waitFramed(*second));
    EXPECT_EQ(second->frameGeometry(), QRect(100, 50, 900, 700)) << "the outer frame is kept";
    EXPECT_EQ(second->recentFiles().slots[0], sample());
    EXPECT_EQ(second->recentFiles().slots[1], "NULL");
    EXPECT_EQ(second->listFilePane()->GetRunOutputOptions(), RunOutputFile);
    const platform::RegistryKey key(ScriptToolSettings::KeyPath);
    EXPECT_EQ(key.getString("QusoScriptOption").value_or(""), "0 640 480 3 0 0 0 0 0 0 0 0 0 0 1");
    // The text has left, top, width and height in that order, the same numbers as set above.
    EXPECT_EQ(key.getString("Window_Rect").value_or(""), "100 50 900 700");
}

TEST_F(Tool, RecentFilesPopUpAndOpenTheirSlot)
{
    const auto a = folder.write("a.ztt", "42 5000 1 ff\n");
    const auto b = folder.write("b.ztt", "42 5000 2 ff\n");
    CScriptToolDlg* dlg = open(a.string());
    ASSERT_NE(dlg, nullptr);
    // After this slot 0 holds b.ztt and slot 1 a.ztt, and the other four are empty.
    dlg->OpenFile(b.string());
    QPushButton* recent = barButton(dlg, CMainButtonBar::RecentId);
    // The button is clicked twice in a row, and the popup must be on screen after the second
    // click.
    QTest::mouseClick(recent, Qt::LeftButton);
    QTest::mouseClick(recent, Qt::LeftButton);
    CButtonPopup* popup = dlg->defineTreePane()->buttonBar()->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The popup opens with its corner at the button's upper right corner, in screen coordinates
    // because it is a window of its own.
    EXPECT_EQ(popup->pos(), recent->mapToGlobal(QPoint(recent->width(), 0)));
    // Six slots of 33 pixels each, so 198 high, whether or not a slot has a file.
    EXPECT_EQ(popup->size(), QSize(220, 6 * 33));
    ASSERT_EQ(popup->buttonCount(), 6);
    EXPECT_EQ(popup->button(1)->text().toStdString(), a.string());
    // An empty slot holds "NULL" in the list and shows as a blank button.
    EXPECT_EQ(popup->button(2)->text(), "");

    QTest::mouseClick(popup->button(2), Qt::LeftButton);
    EXPECT_EQ(dlg->currentFile(), b.string()) << "an empty slot opens nothing";
    QTest::mouseClick(recent, Qt::LeftButton);
    QTest::mouseClick(popup->button(1), Qt::LeftButton);
    EXPECT_EQ(dlg->currentFile(), a.string());
    EXPECT_EQ(editorText(editPage(dlg)), "42 5000 1 ff\n");
    EXPECT_FALSE(popup->isVisible());
    // The list follows the files opened since it was made.
    QTest::mouseClick(recent, Qt::LeftButton);
    // Opening a.ztt from slot 1 moves it to the front and pushes b.ztt down by one, without
    // listing either twice.
    EXPECT_EQ(popup->button(0)->text().toStdString(), a.string());
    EXPECT_EQ(popup->button(1)->text().toStdString(), b.string());
}

TEST_F(Tool, OpenAsksForAScriptWithTheToolsFilter)
{
    const auto a = folder.write("a.ztt", "42 5000 1 ff\n");
    CScriptToolDlg* dlg = open("NULL");
    ASSERT_NE(dlg, nullptr);
    // The answers are used in the order they are queued: the first click is cancelled and the
    // second is given a.ztt.
    dialogs.cancel();
    dialogs.answer(QString::fromStdString(a.string()));
    QTest::mouseClick(barButton(dlg, CMainButtonBar::OpenId), Qt::LeftButton);
    EXPECT_EQ(dlg->currentFile(), "NULL");
    QTest::mouseClick(barButton(dlg, CMainButtonBar::OpenId), Qt::LeftButton);
    EXPECT_EQ(dlg->currentFile(), a.string());
    ASSERT_EQ(dialogs.requests().size(), 2u);
    // The filter of the first request, the cancelled one, is checked, since it is set before the
    // answer is known.
    EXPECT_EQ(dialogs.requests()[0].filter,
              "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||");
}

TEST_F(Tool, PageButtonsSwitchPagesAndKeysReachTheCurrentPage)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    CScriptTabPane* tab = dlg->tabPane();
    // Kept to show that a tour of the other pages gives the same text back.
    const QString script = editorText(editPage(dlg));
    QTest::mouseClick(tab->findChild<QPushButton*>("1056"), Qt::LeftButton);
    EXPECT_EQ(tab->currentPage(), static_cast<QWidget*>(tab->registerPage()));
    EXPECT_TRUE(tab->registerPage()->isVisible());
    EXPECT_FALSE(tab->editPage()->isVisible());
    QTest::mouseClick(tab->findChild<QPushButton*>("1059"), Qt::LeftButton);
    EXPECT_EQ(tab->currentPage(), static_cast<QWidget*>(tab->runOptionPage()));
    QTest::mouseClick(tab->findChild<QPushButton*>("1058"), Qt::LeftButton);
    EXPECT_EQ(tab->currentPage(), static_cast<QWidget*>(tab->editPage()));
    EXPECT_EQ(editorText(editPage(dlg)), script);

    setEditorCaretLine(editPage(dlg), 1);
    // The key goes to the dialog and not to the editor, so it moves the caret just if the tool
    // hands it on to the page in front.
    QTest::keyClick(dlg, Qt::Key_Down);
    EXPECT_EQ(caretLine(dlg), 2) << "the key went on to the edit page";
}

TEST_F(Tool, RegisterAccessPageReadsWritesAndAsksTheTool)
{
    // Each entry has a line with "**", the register and the id, and its text below. Two entries
    // are written, so that the lookup has to choose the one for 350a.
    const auto help = folder.write("sensor.hlp", "** 350a 42\nGain step\n** 3500 42\nOther\n");
    // The help file's path is stored before the tool opens, so that the page can find it there.
    ASSERT_TRUE(platform::RegistryKey("Software\\Velkaro App\\ZTDB").setString("ZTSensorRegHelp", help.string()));
    const auto script = folder.write("d.ztt", "42 5000 1 ff\n42 350a 10 ff\n");
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    CScriptTabPane* tab = dlg->tabPane();
    QTest::mouseClick(tab->findChild<QPushButton*>("1056"), Qt::LeftButton);
    CRegAccessDlg* page = tab->registerPage();
    ASSERT_EQ(tab->currentPage(), static_cast<QWidget*>(page));
    ASSERT_TRUE(page->isVisible());
    const auto click = [page](int id) { QTest::mouseClick(page->button(id), Qt::LeftButton); };
    const auto field = [page](int id) { return page->field(id); };

    click(CRegAccessDlg::kSensor);
    EXPECT_EQ(field(CRegAccessDlg::kIdField)->value(), 0x42);
    // The value is put into the sensor directly and differs from the script's 10, so the page can
    // have 0x25 just by reading.
    WriteRBUSMP(0x42, 0x350a, 0x25, 0xFF);
    field(CRegAccessDlg::kAddrField)->SetValue(0x350a);
    click(CRegAccessDlg::kRead);
    EXPECT_EQ(field(CRegAccessDlg::kDataField)->value(), 0x25);
    // The read's help request went round through the tab pane.
    ASSERT_EQ(page->helpList()->count(), 2);
    // The heading names the register that was read and the help file, sensor.hlp, without its
    // ending.
    EXPECT_EQ(page->helpList()->record(0)->text, "Reg[0x350a] info from DB[sensor]");

    field(CRegAccessDlg::kDataField)->SetValue(0x5a);
    click(CRegAccessDlg::kWrite);
    EXPECT_EQ(sensor(0x350a), 0x5a);

    // Dump and Comp reach the tool window.
    WriteRBUSMP(0x42, 0x5000, 1, 0xFF);
    click(CRegAccessDlg::kDump);
    // The script gives the registers and the sensor their values: 350a appears with 5a, as just
    // written through the page, and not with the script's 10.
    EXPECT_EQ(folder.read("Dump.txt"), "42 5000 1 ff\n42 350a 5a ff\n\n");
    // One of the two registers is changed after the dump, so the comparison has one difference to
    // report and one register to leave out.
    WriteRBUSMP(0x42, 0x5000, 7, 0xFF);
    click(CRegAccessDlg::kComp);
    const std::string comp = folder.read("Comp.txt");
    EXPECT_NE(comp.find("5000"), std::string::npos) << comp;
    EXPECT_EQ(comp.find("350a"), std::string::npos) << comp;

    // A key pressed on the tool window reaches the page: F3 turns the sensor's id into 0x102.
    QTest::keyClick(dlg, Qt::Key_F3);
    EXPECT_EQ(field(CRegAccessDlg::kIdField)->value(), 0x102);
}

TEST_F(Tool, UnknownCommandsAndTwoDroppedFilesChangeNothing)
{
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    const QStringList list = listTexts(dlg->listFilePane()->list());
    // A command number the window has no action for must be passed over, without a change to the
    // file or the list.
    platform::sendMessage(dlg->messageHandle(), ScriptPaneCommand, 0x8123, 5);
    platform::sendMessage(dlg->messageHandle(), ScriptPaneCommand, CmdRecentFile + 3, 0);  // an empty slot
    EXPECT_EQ(dlg->currentFile(), sample());
    EXPECT_EQ(listTexts(dlg->listFilePane()->list()), list);

    const auto one = folder.write("one.ztt", "42 5000 1 ff\n");
    dlg->OnDropFiles({one.string(), sample()});
    // Two files at once are refused as a whole; neither is opened, even though the second is the
    // one already open.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Don't put 2 or more file at the same time"});
    EXPECT_EQ(dlg->currentFile(), sample());
    dlg->OnDropFiles({one.string()});
    EXPECT_EQ(dlg->currentFile(), one.string());
}

// A file dropped on the define tree is opened by its whole path, however long: where the path's first
// 1024 bytes name another file, that file is left alone.
TEST_F(Tool, AFileDroppedWithALongPathIsTheOneOpened)
{
    // Folders deep enough that <deep>/s is 1024 bytes long; <deep>/s.ztt is the dropped file.
    std::string deep = folder.path().string();
    // left is how many bytes the path still lacks. It is unsigned, so the test folder's own path
    // has to be shorter than 1022 bytes.
    for (std::size_t left = 1022 - deep.size(); left > 0;) {
        // Each round adds a slash and a name. Names stay at 200 or less, below the usual limit of
        // 255. With 202 bytes left, a name of 200 would leave 1, a slash with no name behind it,
        // so 100 is taken and the next round adds the other 100.
        const std::size_t name = left - 1 <= 200 ? left - 1 : (left - 201 >= 2 ? 200 : 100);
        deep += '/';
        deep.append(name, 'd');
        left -= name + 1;
    }
    ASSERT_EQ(deep.size(), 1022u);
    std::filesystem::create_directories(deep);
    const std::string other = deep + "/s";
    const std::string dropped = deep + "/s.ztt";
    // The stream is a temporary, so each file is written and closed at the end of its statement,
    // before the tool opens it.
    std::ofstream(other) << "#define CUT\n";
    std::ofstream(dropped) << "#define WHOLE\n";
    // 1022 bytes and "/s" make 1024, so a path cut at that length would name the other file and
    // open it without any error.
    ASSERT_EQ(dropped.substr(0, 1024), other);

    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QWidget* target = dlg->defineTreePane()->tree()->viewport();
    const QPoint at = target->rect().center();
    // Qt delivers a drop to a widget that has accepted the drag first, so the enter event is sent
    // and checked before the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(dlg->currentFile(), dropped);
    // The two files have different defines, so the tree confirms by content what currentFile()
    // says by name.
    EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), QStringList{"WHOLE"});
    dlg->close();
}

// A file whose name is not UTF-8, dropped as a file manager drops it (the name's bytes escaped in the URI
// list), is the file opened and the one the saves write: alone, beside a file with U+FFFD in that place,
// and as a symbolic link, whose file is written and which stays a link.
TEST_F(Tool, ADroppedNameThatIsNotUtf8IsTheFileOpenedAndSaved)
{
    enum Kind { Alone, Beside, Link };
    for (const Kind kind : {Alone, Beside, Link}) {
        const std::string dir = kind == Alone ? "alone" : kind == Beside ? "beside" : "link";
        SCOPED_TRACE(dir);
        // The byte E9 followed by a dot is not valid UTF-8. Decoded to a QString and back, it
        // would come out as U+FFFD, whose bytes are EF BF BD, and that is the other file's name. A
        // path that took this way would open and overwrite the wrong file.
        const std::string latinName = dir + "/caf\xE9.ztt";
        const std::string otherName = dir + "/caf\xEF\xBF\xBD.ztt";
        // In the link case the content is in target.ztt and the odd name is the link, so the saves
        // are checked at the target.
        const std::string fileName = kind == Link ? dir + "/target.ztt" : latinName;
        const std::string latin = (folder.path() / latinName).string();
        folder.write(fileName, "#define LATIN\n42 5000 1 ff\n");
        if (kind == Link)
            std::filesystem::create_symlink("target.ztt", latin);
        if (kind != Alone)
            folder.write(otherName, "#define OTHER\n42 5000 2 ff\n");

        CScriptToolDlg* dlg = open(sample());
        ASSERT_NE(dlg, nullptr);
        boxes.clear();
        QWidget* tree = dlg->defineTreePane()->tree()->viewport();
        // The drop goes in as the raw URI list, with the name's bytes escaped, as it would come
        // from another program.
        ASSERT_TRUE(zt::test::dropUriList(tree, zt::test::fileUriList({latin})));
        EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
        EXPECT_EQ(dlg->currentFile(), latin);
        EXPECT_EQ(dlg->recentFiles().slots[0], latin);
        EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), QStringList{"LATIN"});

        // Two saves by two ways, the page's button and the editor's toolbar, since each might turn
        // the name into bytes on its own.
        replaceEditorText(editPage(dlg), "#define COMPILED\n42 5000 3 ff\n");
        QTest::mouseClick(editPage(dlg)->buttonBar()->button(1056), Qt::LeftButton);
        EXPECT_EQ(folder.read(fileName), "#define COMPILED\n42 5000 3 ff\n");
        replaceEditorText(editPage(dlg), "#define SAVED\n42 5000 4 ff\n");
        clickEditorToolbar(editPage(dlg), "Save");
        EXPECT_EQ(folder.read(fileName), "#define SAVED\n42 5000 4 ff\n");
        if (kind != Alone) {
            EXPECT_EQ(folder.read(otherName), "#define OTHER\n42 5000 2 ff\n");
        }
        // A save that put a new file in the link's place would leave a plain file here and the
        // target unchanged.
        EXPECT_EQ(std::filesystem::is_symlink(latin), kind == Link);
        EXPECT_TRUE(boxes.texts().empty());
        dlg->close();
    }
}

// A drop that names anything but files on this computer says so and opens nothing, not even the file
// dropped with it.
TEST_F(Tool, ADropOfWhatIsNoFileHereSaysSoAndOpensNothing)
{
    const std::string a = folder.write("a.ztt", "#define A\n").string();
    CScriptToolDlg* dlg = open(sample());
    ASSERT_NE(dlg, nullptr);
    const QStringList trees = treeTexts(dlg->defineTreePane()->tree());
    struct Case {
        std::string list;
        std::string box;
    };
    // A web address, a file URI with another host's name behind a good local file, and a URI whose
    // "%zz" is no valid escape. The second row is the one that shows that the good file is not
    // opened either.
    const Case cases[] = {
        {"https://example.com/a.ztt\r\n",
         "Fail to open file https://example.com/a.ztt!\nIt is not a file on this computer."},
        {zt::test::fileUri(a) + "\r\nfile://lab/a.ztt\r\n",
         "Fail to open file file://lab/a.ztt!\nIt is a file on another computer."},
        {"file://" + folder.path().string() + "/a%zz.ztt\r\n",
         "Fail to open file file://" + folder.path().string() + "/a%zz.ztt!\nIt does not name a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        boxes.clear();
        // The drop is taken by the widget even though nothing is opened: that is how the tool gets
        // to say why.
        EXPECT_TRUE(zt::test::dropUriList(dlg->defineTreePane()->tree()->viewport(), c.list));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes().front().text, c.box);
        EXPECT_EQ(boxes.boxes().front().type, platform::MB_ICONWARNING);
        EXPECT_EQ(dlg->currentFile(), sample());
        EXPECT_EQ(treeTexts(dlg->defineTreePane()->tree()), trees);
    }
    dlg->close();
}

TEST_F(Tool, DumpRecordsTheSensorAndCompareFindsTheChanges)
{
    const auto script = folder.write("d.ztt", "42 5000 1 ff\n42 350a 10 ff\n");
    CScriptToolDlg* dlg = open(script.string());
    ASSERT_NE(dlg, nullptr);
    // Nothing has been dumped yet, so there is nothing to compare with, and the box has an empty
    // name between its brackets.
    platform::sendMessage(dlg->tabPane()->messageHandle(), ScriptPaneCommand, CmdCompare, 0);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't not find []"});

    // Both values differ from those in the script, 1 and 10, so a dump that copied the script's
    // lines would not match the text below.
    WriteRBUSMP(0x42, 0x5000, 3, 0xFF);
    WriteRBUSMP(0x42, 0x350a, 0x20, 0xFF);
    platform::sendMessage(dlg->tabPane()->messageHandle(), ScriptPaneCommand, CmdDump, 0);
    EXPECT_EQ(folder.read("Dump.txt"), "42 5000 3 ff\n42 350a 20 ff\n\n");
    // From 3 to 2 on one register; 0x350a keeps the 20 that was dumped and so must not be in the
    // comparison.
    WriteRBUSMP(0x42, 0x5000, 2, 0xFF);
    platform::sendMessage(dlg->tabPane()->messageHandle(), ScriptPaneCommand, CmdCompare, 0);
    const std::string comp = folder.read("Comp.txt");
    EXPECT_NE(comp.find("5000"), std::string::npos) << comp;
    EXPECT_EQ(comp.find("350a"), std::string::npos) << comp;
}

}  // namespace
}  // namespace quillet::test
