// The dialogs offscreen on the simulated sensor: what the user does reaches the registers and files.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "pictal/lens_ctl_dlg.h"
#include "pictal/reg_check_dlg.h"
#include "pictal/window_ctl_dlg.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"

namespace {

class DialogTest : public zt::test::SensorTest {
protected:
    DialogTest() : SensorTest([] { zt::test::qtApp(); }) {}

    template <typename T>
    static T* child(QWidget& dialog, int id)
    {
        T* w = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // The scroll bars serve as spin arrows: a step towards the top lowers the bar's own value, and
    // the dialogs answer by raising theirs, as from 16 to 17 in the window test.
    static void lineUp(QWidget& dialog, int id) { child<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepSub); }
    static void lineDown(QWidget& dialog, int id)
    {
        child<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
};

TEST_F(DialogTest, RegisterCheckListsDifferencesAndTheBanner)
{
    setReg(0x5700, 0x10);
    const std::string file = writeFile("check.txt", "43 5700 12 ff\nnote after\n");
    auto dlg = CRegCheckDlg::CreateModeless2(file, "");
    EXPECT_EQ(dlg->windowTitle(), "Register Check 0.0.1");
    QTest::mouseClick(child<QPushButton>(*dlg, 2083), Qt::LeftButton);
    auto* list = child<QListWidget>(*dlg, 2082);
    // One difference makes four rows, with the difference at 1 and the file's own note at 3. When
    // the register matches, the banner takes row 1 and there are three.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(1)->text(), "In addr(0x5700) : Read Value(0x10) is different with Recommendation(0x12)");
    EXPECT_EQ(list->item(3)->text(), "note after");

    setReg(0x5700, 0x12);
    QTest::mouseClick(child<QPushButton>(*dlg, 2083), Qt::LeftButton);
    ASSERT_EQ(list->count(), 3) << "the list starts again";
    EXPECT_EQ(list->item(1)->text(), "%        The Setting is Perfect!!        %");
}

TEST_F(DialogTest, WindowSpinsWriteEveryStepAndChangeTheDisplay)
{
    // Each position is split over two registers: the high one counts eights and the other holds
    // the low three bits. So 2 * 8 = 16 and 82 * 8 = 656 give a width of 640, and 61 * 8 = 488
    // with a start of 0 gives the height.
    setReg(0x3800, 2);  // H start 0x10
    setReg(0x3802, 82);  // H end 656
    setReg(0x3806, 61);  // V end 488
    const std::string cfg = writeFile("wnd.cfg", "1 3801 7 0\n2 3800 ff 0\n3 3803 7 0\n4 3802 ff 0\n5 3805 7 0\n"
                                                 "6 3804 ff 0\n7 3807 7 0\n8 3806 ff 0\n");
    auto dlg = CWindowCtlDlg::CreateModeless2(cfg, "");
    EXPECT_EQ(child<QLineEdit>(*dlg, 2006)->text(), "16");
    EXPECT_EQ(child<QLabel>(*dlg, 2018)->text(), "640");
    EXPECT_EQ(child<QLabel>(*dlg, 2019)->text(), "488");

    // 17 is 2 * 8 + 1, so the low register takes 1, and the width falls to 656 - 17 = 639.
    lineUp(*dlg, 2007);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2006)->text(), "17");
    EXPECT_EQ(reg(0x3801), 1);
    EXPECT_EQ(child<QLabel>(*dlg, 2018)->text(), "639");

    // Typed only, not stepped: the start of 8 reaches its registers with the step of the V end, as
    // 1 * 8 + 0. The end goes from 488 to 487 = 60 * 8 + 7, and the height is 487 - 8 = 479.
    child<QLineEdit>(*dlg, 2012)->setText("8");
    child<QCheckBox>(*dlg, 2032)->setChecked(true);
    lineDown(*dlg, 2013);
    EXPECT_EQ(reg(0x3807), 7) << "V end 487";
    EXPECT_EQ(reg(0x3805), 0) << "V start 8 as typed: low bits 0";
    EXPECT_EQ(reg(0x3804), 1);
    const auto* block = static_cast<const std::int32_t*>(DisplayDDEInit());
    EXPECT_EQ(block[2], 639);
    EXPECT_EQ(block[3], 479);
}

TEST_F(DialogTest, WindowEndSpinWrapsAtTheRange)
{
    auto dlg = CWindowCtlDlg::CreateModeless(1280);
    EXPECT_EQ(dlg->model().range, 1520) << "the caller's range is replaced";
    child<QLineEdit>(*dlg, 2009)->setText("0");
    lineDown(*dlg, 2008);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2009)->text(), "1520");
}

// The last four lines share register 0x5200 through the masks 1, 2, 4 and 8, so each mode bit is
// an item of its own.
constexpr const char* kLensCfg = "1 5202 ff 0\n2 5203 ff 0\n3 5204 ff 0\n4 5205 ff 0\n5 5206 ff 0\n6 5207 ff 0\n"
                                 "7 5200 1 0\n8 5200 2 0\n9 5200 4 0\na 5200 8 0\n";

TEST_F(DialogTest, LensShowsTheSensorAndStepsOneRegister)
{
    setReg(0x5202, 0xFF);
    setReg(0x5203, 0x11);
    setReg(0x5200, 0x0B);  // enable, each gain, distance
    auto dlg = CLensCtlDlg::CreateModeless2(writeFile("lens.cfg", kLensCfg), folder.string() + "/");
    EXPECT_EQ(child<QLineEdit>(*dlg, 1235)->text(), "ff");
    EXPECT_EQ(child<QLabel>(*dlg, 2033)->text(), "0x5202");
    EXPECT_TRUE(child<QCheckBox>(*dlg, 1081)->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*dlg, 1139)->isChecked());
    EXPECT_EQ(child<QLabel>(*dlg, 1257)->text(), "       G Gain");

    lineUp(*dlg, 2023);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1235)->text(), "ff") << "stays at ff";
    // The edit already shows ff, so this step changes no value; clearing the register first shows
    // that the step writes all the same.
    setReg(0x5202, 0);
    lineUp(*dlg, 2023);
    EXPECT_EQ(reg(0x5202), 0xFF) << "written again";

    // Bar 2025 steps a register other than 0x5203. The step takes the typed 40 into the dialog but
    // does not send it; the Write button then does.
    child<QLineEdit>(*dlg, 1236)->setText("40");
    lineDown(*dlg, 2025);
    EXPECT_EQ(reg(0x5203), 0x11) << "only the stepped register is written";
    QTest::mouseClick(child<QPushButton>(*dlg, 1162), Qt::LeftButton);
    EXPECT_EQ(reg(0x5203), 0x40) << "the typed value joined at the step";

    QTest::mouseClick(child<QRadioButton>(*dlg, 1140), Qt::LeftButton);
    // 0x0D leaves out the each-gain bit 2. From 0x0B the click clears distance 8 and sets gain 4,
    // and enable 1 stays: 4 + 1 = 5.
    EXPECT_EQ(reg(0x5200) & 0x0D, 0x05);
}

TEST_F(DialogTest, LensPresetsSurviveClosingAndReopening)
{
    const std::string cfg = writeFile("lens.cfg", kLensCfg);
    {
        // The first dialog is closed and destroyed within the block, so the second can know the
        // preset only from what was saved at close.
        auto dlg = CLensCtlDlg::CreateModeless2(cfg, folder.string() + "/");
        // Shown first, or isVisible() would be false at the end whether or not close() hid the
        // dialog.
        dlg->show();
        auto* combo = child<QComboBox>(*dlg, 2029);
        combo->setEditText("Bright");
        child<QLineEdit>(*dlg, 1235)->setText("33");
        lineDown(*dlg, 2024);  // takes the edits
        QTest::mouseClick(child<QPushButton>(*dlg, 2030), Qt::LeftButton);
        EXPECT_EQ(combo->count(), 1);
        dlg->close();
        EXPECT_FALSE(dlg->isVisible()) << "closing hides";
    }
    // With the register at 0, the checks below tell loading apart from writing: it stays 0 after
    // LoadPreset and becomes 0x33 after the Write button.
    setReg(0x5202, 0);
    auto again = CLensCtlDlg::CreateModeless2(cfg, folder.string() + "/");
    auto* combo = child<QComboBox>(*again, 2029);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "Bright");
    again->LoadPreset(0);
    EXPECT_EQ(child<QLineEdit>(*again, 1235)->text(), "33");
    EXPECT_EQ(reg(0x5202), 0) << "selecting a preset writes nothing";
    QTest::mouseClick(child<QPushButton>(*again, 1162), Qt::LeftButton);
    EXPECT_EQ(reg(0x5202), 0x33);
}

// Typed into one of the six edits, Enter pressed, then "Write to Sensor": the register takes what the
// edit shows, and the edit shows what the register took.
struct LensTyped {
    const char* name;
    int edit;
    int reg;
    const char* typed;
    // The byte the register must hold after the write. typed and shown are hex text, so 1ff is 511
    // and is clamped to 255, shown as ff.
    int written;
    const char* shown;
};

void PrintTo(const LensTyped& c, std::ostream* os)
{
    *os << c.name;
}

// In the zz row the sensor holds 0x11 when the dialog reads it and 0x22 just before the write; the
// dialog's 0x11 goes back over the 0x22.
constexpr LensTyped kLensTyped[] = {
    {"XCentre", 1235, 0x5202, "40", 0x40, "40"},
    {"YCentre", 1236, 0x5203, "40", 0x40, "40"},
    {"Offset", 1238, 0x5204, "40", 0x40, "40"},
    {"GlobalGain", 1237, 0x5205, "40", 0x40, "40"},
    {"BGain", 1239, 0x5206, "40", 0x40, "40"},
    {"RGain", 1240, 0x5207, "40", 0x40, "40"},
    // No number: the value stays as last read, as a step keeps it.
    {"NoNumberKeepsTheValue", 1237, 0x5205, "zz", 0x11, "11"},
    {"BeyondAByteIsClamped", 1236, 0x5203, "1ff", 0xFF, "ff"},
    {"BelowZeroIsClamped", 1238, 0x5204, "-3", 0, "0"},
};

class LensWriteTest : public DialogTest, public ::testing::WithParamInterface<LensTyped> {
protected:
    static void typeAndEnter(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_P(LensWriteTest, WriteToSensorWritesWhatTheEditShows)
{
    const LensTyped& c = GetParam();
    // All six start alike, so the loop at the end catches a typed value that landed in a
    // neighbouring register.
    for (int r = 0x5202; r <= 0x5207; ++r)
        setReg(r, 0x11);
    setReg(0x5200, 0x02);  // each gain on: the B and R gain edits are enabled
    auto dlg = CLensCtlDlg::CreateModeless2(writeFile("lens.cfg", kLensCfg), folder.string() + "/");
    dlg->show();
    auto* edit = child<QLineEdit>(*dlg, c.edit);
    ASSERT_TRUE(edit->isEnabled());
    typeAndEnter(edit, c.typed);
    EXPECT_EQ(reg(c.reg), 0x11) << "Enter writes nothing";
    setReg(c.reg, 0x22);  // changed behind the dialog's back: the write must replace it
    QTest::mouseClick(child<QPushButton>(*dlg, 1162), Qt::LeftButton);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    for (int r = 0x5202; r <= 0x5207; ++r)
        EXPECT_EQ(reg(r), r == c.reg ? c.written : 0x11) << std::hex << r;
}

INSTANTIATE_TEST_SUITE_P(Lens, LensWriteTest, ::testing::ValuesIn(kLensTyped),
                         [](const auto& info) { return std::string(info.param.name); });

// A mode button or check box clicked writes its bits at once; "Write to Sensor" then writes them as
// the dialog shows them, not as they were last read. Bits: enable 1, each gain 2, gain 4, distance 8.
struct LensClicked {
    const char* name;
    int control;
    int before;
    int after;
};

void PrintTo(const LensClicked& c, std::ostream* os)
{
    *os << c.name;
}

// Distance and gain exclude each other: on Gain, 0x0B (8 + 2 + 1) becomes 0x07 (4 + 2 + 1), and
// Normal then leaves neither, 0x03. Distance also sets enable: 0x02 becomes 8 + 2 + 1 = 0x0B.
constexpr LensClicked kLensClicked[] = {
    {"Distance", 1139, 0x02, 0x0B},
    {"Gain", 1140, 0x0B, 0x07},
    {"Normal", 1138, 0x07, 0x03},
    {"EnableOff", 1081, 0x03, 0x02},
    {"EnableOn", 1081, 0x02, 0x03},
    {"EachGainOff", 1260, 0x03, 0x01},
};

class LensModeTest : public DialogTest, public ::testing::WithParamInterface<LensClicked> {};

TEST_P(LensModeTest, WriteToSensorKeepsTheClickedBits)
{
    const LensClicked& c = GetParam();
    setReg(0x5200, c.before);
    auto dlg = CLensCtlDlg::CreateModeless2(writeFile("lens.cfg", kLensCfg), folder.string() + "/");
    dlg->show();
    auto* button = child<QAbstractButton>(*dlg, c.control);
    // Hit the box itself: the layout may make the button wider than its text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    ASSERT_EQ(reg(0x5200), c.after) << "the click writes the bits";
    // Kept to show that the Write button does not set the control back to what was read at
    // opening.
    const bool checked = button->isChecked();
    QTest::mouseClick(child<QPushButton>(*dlg, 1162), Qt::LeftButton);
    EXPECT_EQ(reg(0x5200), c.after);
    EXPECT_EQ(button->isChecked(), checked);
}

INSTANTIATE_TEST_SUITE_P(Lens, LensModeTest, ::testing::ValuesIn(kLensClicked),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, LensSaveToFileSavesWhatTheEditsShow)
{
    setReg(0x5202, 0x11);
    zt::test::FileDialogRecorder files;
    const std::string saved = path("lens.dat");
    files.answer(QString::fromStdString(saved));
    auto dlg = CLensCtlDlg::CreateModeless2(writeFile("lens.cfg", "1 5202 ff 0\n"), folder.string() + "/");
    child<QLineEdit>(*dlg, 1235)->setText("80");
    QTest::mouseClick(child<QPushButton>(*dlg, 1160), Qt::LeftButton);
    ASSERT_EQ(files.requests().size(), 1u);
    // The saved line has the value before the mask, 80 then ff, where the configuration line has
    // the mask first. The edit was only typed into, with no step, so the save itself takes its
    // text.
    EXPECT_EQ(readFile(saved), "60 5202 80 ff\n");
    EXPECT_EQ(reg(0x5202), 0x11) << "saving writes nothing to the sensor";
}

}  // namespace
