// The function slider dialog offscreen on the simulated sensor: default position, sends per
// position, listed lines and their writes, and the hand-over to the capture engine.
#include <cerrno>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/file_replace.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/func_ctrl_slider_dlg.h"
#include "tessel/funcdlg/phone_link.h"
#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/text_file.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using namespace tessel::funcdlg;

using outside::simreg::kGain;

// Moves the slider of the function slider dialog and checks that each position lists and sends its
// own chapter of the function file. Opening a dialog only places the slider; a move, Refresh or
// ApplyIndex does the sending, so tests set the registers first and compare them afterwards. The
// hand-over tests further down build on this fixture and add a target that records the notice to
// the capture engine.
class FuncSliderDlgTest : public zt::test::SensorTest {
protected:
    FuncSliderDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}
    ~FuncSliderDlgTest() override
    {
        // The QPointer is null for a dialog that has already been deleted, and deleting null does
        // nothing.
        for (auto& d : dialogs)
            delete d.data();
    }

    // Flag 0 is the simple display and the default here; flag 1 opens the narrower full display.
    CFuncCtrlSliderDlg* open(const std::string& file, int flag = 0)
    {
        CFuncCtrlSliderDlg* dlg = CFuncCtrlSliderDlg::CreateModeless(nullptr, file, flag, 0);
        dialogs.emplace_back(dlg);
        dlg->show();
        return dlg;
    }
    static QSlider* slider(QWidget* dlg) { return dlg->findChild<QSlider*>("1036"); }
    static QString nameBox(QWidget* dlg) { return dlg->findChild<QLineEdit*>("1037")->text(); }
    static QStringList lines(QWidget* dlg)
    {
        auto* list = dlg->findChild<QListWidget*>("1004");
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    std::vector<QPointer<CFuncCtrlSliderDlg>> dialogs;
};

TEST_F(FuncSliderDlgTest, StartsAtTheDefaultAndSendsNothingUntilMoved)
{
    setReg(kGain, 0x11);
    // The three at signs mark Mid as the default position. The leading line with 77 stands before
    // every title, so no position may ever send it.
    const std::string file = writeFile("levels.txt", "42 350a 77\n@@ Low\n42 350a 10\n@@@ Mid\n42 350a 20\n@@ High\n42 350a 30\n");
    CFuncCtrlSliderDlg* dlg = open(file);
    EXPECT_EQ(dlg->windowTitle(), "levels v1.0.5");
    EXPECT_EQ(slider(dlg)->value(), 1);
    // Positions count from 0, so three titles give a maximum of 2.
    EXPECT_EQ(slider(dlg)->maximum(), 2);
    // The name stays empty until a position is applied, although the slider already stands on Mid.
    EXPECT_EQ(nameBox(dlg), "");
    EXPECT_EQ(reg(kGain), 0x11);

    QTest::keyClick(slider(dlg), Qt::Key_Down);  // one step towards the end, as a trackbar steps
    EXPECT_EQ(dlg->currentIndex(), 2);
    EXPECT_EQ(nameBox(dlg), "High");
    // The field added at the end is ff in this dialog, where the function list dialog adds ffff.
    EXPECT_EQ(lines(dlg), QStringList{"42 350a 30 ff"});
    EXPECT_EQ(reg(kGain), 0x30);
    slider(dlg)->setValue(0);
    EXPECT_EQ(reg(kGain), 0x10) << "the line before the first title belongs to no position";
}

TEST_F(FuncSliderDlgTest, ShippedGainSliderReachesEveryStep)
{
    const std::string file = std::string(ZT_SOURCE_DIR) + "/data/functions/sim_gain_slider.txt";
    CFuncCtrlSliderDlg* dlg = open(file);
    ASSERT_EQ(dlg->count(), 6);
    EXPECT_EQ(slider(dlg)->value(), 2);
    const int gains[] = {0x10, 0x20, 0x30, 0x40, 0x60, 0x80};
    // The order jumps about and begins away from the default 2, so every setValue is a real
    // change; QSlider reports no change when it is given the value it already has.
    for (int position : {5, 0, 3, 1, 4, 2}) {
        slider(dlg)->setValue(position);
        EXPECT_EQ(reg(kGain), gains[position]) << position;
    }
}

TEST_F(FuncSliderDlgTest, FileWithoutTitlesAndRefresh)
{
    setReg(kGain, 0x11);
    const std::string file = writeFile("none.txt", "42 350a 55\n");
    CFuncCtrlSliderDlg* dlg = open(file);
    EXPECT_EQ(dlg->count(), 0);
    // With no titles there is no position to send. Refresh then falls back to chapter 1, which
    // shows the default name but has no lines, so the 55 in the file never reaches the sensor.
    QTest::mouseClick(dlg->findChild<QPushButton*>("1034"), Qt::LeftButton);
    EXPECT_EQ(nameBox(dlg), "Default Control ");
    EXPECT_TRUE(lines(dlg).isEmpty());
    EXPECT_EQ(reg(kGain), 0x11) << "chapter 1 is empty under the standard rule";

    writeFile("none.txt", "@@ a\n42 350a 21\n@@ b\n42 350a 22\n@@ c\n42 350a 23\n");
    QTest::mouseClick(dlg->findChild<QPushButton*>("1034"), Qt::LeftButton);
    EXPECT_EQ(dlg->count(), 3);
    // No title is marked as the default here, and the dialog settles on index 1 of the three.
    EXPECT_EQ(nameBox(dlg), "b");
    EXPECT_EQ(reg(kGain), 0x22) << "Refresh sends the default position";
}

TEST_F(FuncSliderDlgTest, AFolderOrAFifoIsNoFunctionFile)
{
    std::filesystem::create_directories(path("folder.txt"));
    ASSERT_EQ(::mkfifo(path("fifo.txt").c_str(), 0600), 0);
    for (const char* name : {"folder.txt", "fifo.txt"}) {
        SCOPED_TRACE(name);
        boxes.clear();
        CFuncCtrlSliderDlg* dlg = open(path(name));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find '" + path(name) + "' file"});
        // An unreadable source leaves the slider with the single position 0.
        EXPECT_EQ(slider(dlg)->maximum(), 0);
    }
}

TEST_F(FuncSliderDlgTest, MissingFileAndCommentedLines)
{
    CFuncCtrlSliderDlg* missing = open(path("gone.txt"));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find '" + path("gone.txt") + "' file"});
    EXPECT_EQ(slider(missing)->maximum(), 0);

    setReg(kGain, 0x11);
    // Listing and sending treat the comment block differently, so the line inside it must appear
    // in the list while the gain keeps 0x11.
    const std::string file = writeFile("c.txt", "@@ a\n/*\n42 350a 66\n*/\n@@ b\n");
    CFuncCtrlSliderDlg* dlg = open(file);
    dlg->ApplyIndex(0);
    EXPECT_EQ(lines(dlg), QStringList{"42 350a 66 ff"}) << "listed, comment block notwithstanding";
    EXPECT_EQ(reg(kGain), 0x11) << "but not sent";
}

TEST_F(FuncSliderDlgTest, ClickedLinesGoThroughThePseudoAwareWrite)
{
    setReg(kGain, 0x11);
    const std::string file = writeFile("p.txt", "@@ a\n99 640 480 ffff\n42 350a 2c\n");
    CFuncCtrlSliderDlg* dlg = open(file);
    dlg->ApplyIndex(0);
    // ApplyIndex has just sent the whole chapter and left 0x2c in the gain. Setting it back makes
    // the write by the second click visible.
    setReg(kGain, 0x11);
    auto* list = dlg->findChild<QListWidget*>("1004");
    // Row 0 is the size line: picking it must leave the gain alone and put nothing on the bus.
    list->setCurrentRow(0);
    EXPECT_EQ(ReadRBUS(0x98, 0x640), 0);
    EXPECT_EQ(reg(kGain), 0x11);
    list->setCurrentRow(1);
    EXPECT_EQ(reg(kGain), 0x2c);
}

TEST_F(FuncSliderDlgTest, WidthAndCloseNotice)
{
    const std::string file = writeFile("w.txt", "@@ a\n");
    CFuncCtrlSliderDlg* simple = open(file, 0);
    CFuncCtrlSliderDlg* full = open(file, 1);
    // Full is the narrower one here: 2/3 of 2/3 is 4/9, so a template width of 900 would give 600
    // for simple and 400 for full.
    EXPECT_EQ(full->width(), simple->width() * 2 / 3) << "4/9 of the template against 2/3";

    zt::test::RecordingTarget owner;
    const platform::WindowHandle handle = platform::registerTarget(&owner, false);
    simple->setOwner(handle);
    // The id set here comes back as wParam of the close notice.
    simple->setNotifyId(4);
    // A plain Qt close has to notify the owner just as a close message from the host does, and
    // exactly once.
    simple->close();
    ASSERT_EQ(owner.count(), 1u);
    EXPECT_EQ(owner.received()[0].msg, 0x412u);
    EXPECT_EQ(owner.received()[0].wParam, 4u);
    platform::unregisterTarget(handle);
}

// The ZTPhone button hands the function file over to the capture engine.
class FuncHandOverTest : public FuncSliderDlgTest {
protected:
    // The target is declared before the handle and so exists when it is registered here.
    FuncHandOverTest() : handle(platform::registerTarget(&target, true)) {}
    // This body runs before the base destructor deletes the dialogs and before the target itself
    // is destroyed, so the handle never outlives its target.
    ~FuncHandOverTest() override { platform::unregisterTarget(handle); }

    // The notice is posted and not sent, so events are pumped until it turns up or the wait ends.
    // Only a message with wParam 19 and lParam 4 counts; others are passed over.
    bool noticeArrived()
    {
        // Messages are registered by name, so this text must match the one used by the dialog's
        // side.
        const unsigned display = platform::registerWindowMessage("ZT Display");
        return zt::test::pumpUntil([&] {
            for (const auto& m : target.received())
                if (m.msg == display && m.wParam == 19 && m.lParam == 4)
                    return true;
            return false;
        });
    }

    zt::test::RecordingTarget target;
    platform::WindowHandle handle;
};

TEST_F(FuncHandOverTest, MissingFileIsNotCreatedButTheNoticeIsPosted)
{
    CFuncCtrlSliderDlg* dlg = open(writeFile("f.txt", "@@ a\n"));
    QTest::mouseClick(dlg->findChild<QPushButton*>("1038"), Qt::LeftButton);
    // The hand-over only updates a file that already exists; without one the click leaves the disk
    // alone and still posts the notice.
    EXPECT_FALSE(fs::exists(phoneLinkPath()));
    EXPECT_TRUE(noticeArrived());
}

TEST_F(FuncHandOverTest, ExistingFileGetsTheFileAndTheDialogsNameOnly)
{
    // 300 bytes are more than the two short strings need, so content that was overwritten in place
    // without being cut would leave a tail for the last check to find.
    std::ofstream(phoneLinkPath(), std::ios::binary) << std::string(300, 'x');
    const std::string file = writeFile("f.txt", "@@ a\n");
    CFuncCtrlSliderDlg* dlg = open(file);
    dlg->setName("gain");
    QTest::mouseClick(dlg->findChild<QPushButton*>("1038"), Qt::LeftButton);
    const tessel::FilePtr link = tessel::openFile(phoneLinkPath(), "rb");
    ASSERT_TRUE(link);
    tessel::ArchiveReader reader(link.get());
    std::string first, second;
    // The reading order matters: the function file's path comes first, then the dialog's name.
    ASSERT_TRUE(reader.readString(first) && reader.readString(second));
    EXPECT_EQ(first, file);
    EXPECT_EQ(second, "gain");
    EXPECT_EQ(reader.remaining(), 0u) << "no tail of the longer earlier content";
    EXPECT_TRUE(noticeArrived());
}

TEST_F(FuncHandOverTest, AFullDiskKeepsTheOldHandOver)
{
    const std::string old(300, 'x');
    std::ofstream(phoneLinkPath(), std::ios::binary) << old;
    // This hides the fixture's own folder of the same name: the listing has to cover the place of
    // the hand-over file, where a temporary file could be left.
    const fs::path folder = fs::path(phoneLinkPath()).parent_path();
    const auto before = zt::test::folderEntries(folder);
    CFuncCtrlSliderDlg* dlg = open(writeFile("f.txt", "@@ a\n"));
    boxes.clear();
    {
        // With at most 8 bytes per file the new hand-over cannot be written. The limit covers the
        // click alone, so it ends before the checks.
        zt::test::FileSizeLimit full(8);
        QTest::mouseClick(dlg->findChild<QPushButton*>("1038"), Qt::LeftButton);
    }
    // EFBIG is the error a write gets when it passes the file size limit, so the box must give
    // that reason together with the path.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{platform::saveFailedText(phoneLinkPath(), EFBIG)});
    std::ifstream in(phoneLinkPath(), std::ios::binary);
    // The old content must survive byte for byte, so the new one may not be written over it before
    // it is complete.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_EQ(zt::test::folderEntries(folder), before) << "no temporary file left";
    EXPECT_TRUE(noticeArrived()) << "the capture engine is told all the same";
}

}  // namespace
