// The colour matrix dialog offscreen on the simulated sensor: the matrix read, computed, written,
// saved and loaded, the presets kept across a reopening, and the adjustment row.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "lumera/shared/num_edit.h"
#include "pictal/cmat_dlg.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/pictal/ui/body_drag_probe.h"
#include "tests/pictal/ui/docked_panel.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/timer_wait.h"

namespace {

// Coefficients at 0x5300..0x5308 with sign positions 0..8, the sign byte at 0x5309 and sign bit 8 in
// bit 0 of 0x530a; the switches in 0x530c. Chapter 1 and 2 lines are copied around saved matrices.
constexpr const char* kCmatCfg =
    "0 5300 ff 0\n1 5301 ff 1\n2 5302 ff 2\n3 5303 ff 3\n4 5304 ff 4\n5 5305 ff 5\n6 5306 ff 6\n7 5307 ff 7\n"
    "8 5308 ff 8\n9 5309 ff 0\na 530a 1 0\n10 530c 1 0\n11 530c 2 0\n"
    "@@ before\n42 5310 1 ff\n/* 42 5312 1 ff */\n@@ after\n42 5311 2 ff\n@@\n@@\n";

// Widget ids in table order, so that index i here is also sign position i and register 0x5300 + i.
// The ids are not contiguous: 1073 is followed by 1076, and 1074 belongs to a decimal edit.
constexpr int kCoefficientEdits[9] = {1073, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083};

// Gives each test a simulated sensor and a folder of its own, and finds the dialog's controls by
// their numeric ids.
class MatrixDlgTest : public zt::test::SensorTest {
protected:
    // The current folder is kept in the initializer list, before the body switches to the test's
    // folder; the destructor needs the old one to go back to.
    MatrixDlgTest() : SensorTest([] { zt::test::qtApp(); }), previous_(std::filesystem::current_path())
    {
        // The dialog writes its work files into the current folder.
        std::filesystem::current_path(folder);
        // The command "true" exits at once, so an editor started through VISUAL opens nothing and
        // holds up no test.
        setenv("VISUAL", "true", 1);
    }
    ~MatrixDlgTest() override { std::filesystem::current_path(previous_); }

    // The configuration is always written to cmat.cfg in the test's folder, so a second open in
    // the same test replaces the file the first one was opened with. The folder is passed with a
    // trailing slash.
    std::unique_ptr<CColorMatrixDlg> open(const char* cfg = kCmatCfg)
    {
        return CColorMatrixDlg::CreateModeless2(writeFile("cmat.cfg", cfg), folder.string() + "/");
    }
    // Controls carry their id as object name. A missing id, or one of another widget type, is
    // recorded as a failure with the id, and null goes back to the caller.
    template <typename T>
    static T* child(QWidget& dlg, int id)
    {
        T* w = dlg.findChild<T*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static lumera::CNumEdit* coefficient(QWidget& dlg, int i) { return child<lumera::CNumEdit>(dlg, kCoefficientEdits[i]); }
    static std::array<QString, 9> shown(QWidget& dlg)
    {
        std::array<QString, 9> out;
        for (int i = 0; i < 9; ++i)
            out[std::size_t(i)] = coefficient(dlg, i)->text();
        return out;
    }
    // Check boxes and radio buttons toggle when their box or text is hit, not anywhere in a widened cell.
    static void clickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    static void click(QWidget& dlg, int id) { QTest::mouseClick(child<QPushButton>(dlg, id), Qt::LeftButton); }
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is sent by hand after the index is in place.
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Puts a matrix on the sensor as magnitudes and a sign mask, where bit i makes coefficient i
    // negative. A mask of 0x101 becomes 0x01 in 0x5309 and 1 in 0x530a, which makes coefficients 0
    // and 8 negative.
    static void setMatrix(const int (&magnitudes)[9], int signs)
    {
        for (int i = 0; i < 9; ++i)
            setReg(0x5300 + i, magnitudes[i]);
        setReg(0x5309, signs & 0xFF);
        setReg(0x530a, signs >> 8);
    }

private:
    std::filesystem::path previous_;
};

TEST_F(MatrixDlgTest, ShowsTheSensorsMatrixAndWritesTheCalculatedOne)
{
    // 0x198 has bits 3, 4, 7 and 8 set, so these four coefficients are shown with a minus.
    setMatrix({0x26, 0x4C, 0x0E, 0x26, 0x4C, 0x72, 0x5A, 0x4C, 0x0E}, 0x198);
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), "ZT Color Matrix Ctrl Oct.18,09");
    EXPECT_EQ(shown(*dlg), (std::array<QString, 9>{"26", "4c", "e", "-26", "-4c", "72", "5a", "-4c", "-e"}));
    auto* finals = child<QComboBox>(*dlg, 2026);
    EXPECT_EQ(finals->itemText(0), "Original Sensor Value");
    // The edits show hexadecimal, the preset holds signed decimal numbers: "-4c" is -76.
    EXPECT_EQ(dlg->presets().final.at(0).values, (std::array<std::int32_t, 9>{38, 76, 14, -38, -76, 114, 90, -76, -14}));
    const std::string derived = readFile(path("cmat.tmp"));
    ASSERT_FALSE(derived.empty()) << "the correction behind the sensor's matrix";
    EXPECT_EQ(derived.substr(0, derived.find(' ')), child<QLineEdit>(*dlg, 1074)->text().toStdString())
        << "the decimal edits show it";

    choose(child<QComboBox>(*dlg, 2024), 1);  // "Base Matrix"
    // With the sensor cleared, a write by Matrix Cal would show up at once; without this the old
    // magnitudes could hide it.
    setMatrix({0, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
    click(*dlg, 1118);
    EXPECT_EQ(shown(*dlg), (std::array<QString, 9>{"26", "4c", "e", "-16", "-2b", "40", "40", "-36", "-a"}));
    EXPECT_EQ(reg(0x5303), 0) << "Matrix Cal writes nothing";
    click(*dlg, 1113);
    // The magnitudes of the calculated table without their signs. Its coefficients 3, 4, 7 and 8
    // are negative, which gives 0x98 in the sign byte and the ninth sign in 0x530a.
    const int magnitudes[9] = {0x26, 0x4C, 0x0E, 0x16, 0x2B, 0x40, 0x40, 0x36, 0x0A};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(reg(0x5300 + i), magnitudes[i]) << i;
    EXPECT_EQ(reg(0x5309), 0x98);
    // Only bit 0 of this register is a sign, so the others are masked out.
    EXPECT_EQ(reg(0x530a) & 1, 1) << "sign bit 8";

    clickBox(child<QRadioButton>(*dlg, 1120));
    EXPECT_EQ(child<QLabel>(*dlg, 1133)->text(), "G");
    EXPECT_EQ(child<QLabel>(*dlg, 1132)->text(), "R");
}

TEST_F(MatrixDlgTest, AnArrowKeyOnACoefficientWritesTheWholeTable)
{
    setMatrix({0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x10}, 0);
    auto dlg = open();
    // Setting the text from code presses no key. The value therefore waits in the edit until the
    // arrow key on another coefficient sends the table.
    coefficient(*dlg, 1)->setText("-5");
    QTest::keyClick(coefficient(*dlg, 4), Qt::Key_Up);
    // One Up step adds 1 to the hexadecimal value, 0x10 to 0x11. The -5 typed at index 1 arrives
    // as magnitude 5 with sign bit 1, which is 0x02.
    EXPECT_EQ(reg(0x5304), 0x11);
    EXPECT_EQ(reg(0x5301), 5);
    EXPECT_EQ(reg(0x5309), 0x02) << "the typed negative coefficient went with it";
}

// The matrix is read as a table: its three columns, and the seven level columns under the adjustment
// buttons, keep one width (give or take the layout's spare pixel) whatever the texts of the rows
// around them.
TEST_F(MatrixDlgTest, MatrixAndLevelColumnsShareOneWidth)
{
    auto dlg = open();
    dlg->show();
    const int coefficientWidth = coefficient(*dlg, 0)->width();
    for (int i = 1; i < 9; ++i)
        EXPECT_NEAR(coefficient(*dlg, i)->width(), coefficientWidth, 1) << "coefficient " << i;
    // Equal widths alone would also hold for columns squeezed too narrow, so the shared width must
    // also fit the edit's minimum.
    EXPECT_GE(coefficientWidth, coefficient(*dlg, 0)->minimumSizeHint().width());
    const int levelWidth = child<QLineEdit>(*dlg, 1105)->width();
    for (int id = 1106; id <= 1111; ++id)
        EXPECT_NEAR(child<QLineEdit>(*dlg, id)->width(), levelWidth, 1) << "level edit " << id;
}

// The controls lie on a client that scrolls on small screens: a click between them is still the
// dialog's, and brings its panel up.
TEST_F(MatrixDlgTest, AClickBetweenItsControlsBringsThePanelUp)
{
    auto dlg = open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QWidget* panel = platform::widgetFromHandle(dlg->fileList().handle());
    ASSERT_NE(panel, nullptr);
    const QPoint corner(2, 2);
    // childAt gives null where no child lies, and then the dialog itself takes the click.
    QWidget* under = dlg->childAt(corner);
    if (!under)
        under = dlg.get();
    ASSERT_FALSE(qobject_cast<QAbstractButton*>(under)) << "no control at the corner";
    // Counting begins after the dialog is shown, so raises during the opening do not satisfy the
    // check.
    zt::test::RaiseCounter raised(panel);
    // The click goes straight to the widget named, in that widget's own coordinates, so the
    // dialog's corner has to be mapped into it.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(dlg.get(), corner));
    EXPECT_GE(raised.count, 1);
}

// Its body drags it; a tap on it leaves the window manager no move to finish.
TEST_F(MatrixDlgTest, TheBodyDragsTheDialogOnlyWhenThePointerMoves)
{
    auto dlg = open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QPoint body(2, 2);
    ASSERT_FALSE(qobject_cast<QAbstractButton*>(dlg->childAt(body))) << "no control there";
    zt::test::expectBodyDragsOnlyWhenMoved(*dlg, body);
}

// A body drag keeps up with the pointer on a busy window system and never takes the title bar above
// the screen; the docked panel follows.
TEST_F(MatrixDlgTest, TheBodyDragKeepsUpWithThePointerAndStopsAtTheScreensTop)
{
    auto dlg = open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QWidget* panel = platform::widgetFromHandle(dlg->fileList().handle());
    ASSERT_NE(panel, nullptr);
    // Pending events are handled first so that the panel can follow the move. QRect's bottomLeft
    // is the last row inside the frame: a frame at y 100 that is 300 high ends at 399, and the
    // panel must start at 400.
    const auto expectDocked = [&] {
        QApplication::processEvents();
        EXPECT_EQ(panel->frameGeometry().topLeft(), dlg->frameGeometry().bottomLeft() + QPoint(0, 1));
    };
    const QPoint body(2, 2);
    zt::test::expectBodyDragKeepsUpWithThePointer(*dlg, body);
    expectDocked();
    zt::test::expectBodyDragStopsAtTheScreensTop(*dlg, body);
    expectDocked();
}

TEST_F(MatrixDlgTest, SaveThenLoadRestoresEveryCoefficient)
{
    // The mask 0x101 makes the first and last coefficients negative, so both sign registers have
    // to survive the round trip.
    setMatrix({0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF}, 0x101);
    zt::test::FileDialogRecorder files;
    const std::string saved = path("mat.old.dat");
    // Answers are used up in order: the first serves the save, the second the load.
    files.answer(QString::fromStdString(saved));
    files.answer(QString::fromStdString(saved));
    auto dlg = open();
    const auto original = shown(*dlg);
    EXPECT_EQ(original[0], "-7f");
    click(*dlg, 1114);
    const std::string text = readFile(saved);
    // A match at position 0 means the saved file starts with the line copied from the chapter
    // before the matrix.
    EXPECT_EQ(text.rfind("42 5310 1 ff\n", 0), 0u) << text;
    EXPECT_EQ(text.find("5312"), std::string::npos) << "comments are not copied";
    EXPECT_NE(text.find("42 5300 7f ff\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("42 5311 2 ff\n")) << text;
    // One line copied from before the matrix, eleven for the nine magnitudes and two sign
    // registers, and one copied from after it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 11 + 1);
    ASSERT_NE(zt::test::panelList(dlg->fileList().handle()), nullptr) << "the file list panel docks under the dialog";
    EXPECT_EQ(zt::test::panelTopName(dlg->fileList().handle()), "mat.old") << "and lists the saved file first";

    // Every coefficient is cleared first, so the comparison after the load passes only if the file
    // brings the values back.
    for (int i = 0; i < 9; ++i)
        coefficient(*dlg, i)->SetValue(0);
    click(*dlg, 1116);
    EXPECT_EQ(shown(*dlg), original);
    auto* finals = child<QComboBox>(*dlg, 2026);
    // The preset is named up to the first dot of mat.old.dat, while the panel's list drops only
    // the last extension and shows "mat.old". The loaded matrix goes in at index 1, behind the
    // sensor's own entry, and becomes the current one.
    EXPECT_EQ(finals->itemText(1), "mat");
    EXPECT_EQ(finals->currentIndex(), 1);
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[1].filter, "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||");
    dlg->close();
    EXPECT_EQ(zt::test::storedPanelFile("ZT4120AWBFileList", 0), saved) << "the panel keeps it under its list name";
}

// Stores two matrices and one correction, closes the dialog, changes the sensor and opens a second
// dialog on the same folder. The first must be closed before the second opens, since the second
// finds the presets only through what the first left behind.
TEST_F(MatrixDlgTest, StoredPresetsSurviveClosingAndReopening)
{
    setMatrix({0x20, 0, 0, 0, 0x20, 0, 0, 0, 0x20}, 0);
    {
        auto dlg = open();
        dlg->show();
        coefficient(*dlg, 0)->setText("-26");
        click(*dlg, 2028);
        coefficient(*dlg, 0)->setText("11");
        click(*dlg, 2028);
        auto* finals = child<QComboBox>(*dlg, 2026);
        // The sensor's entry and the two stored ones. The newest goes in at index 1, so "-26"
        // stored first has moved on to index 2. An entry stored without a typed name is called by
        // its nine coefficients, each followed by a space.
        ASSERT_EQ(finals->count(), 3);
        EXPECT_EQ(finals->itemText(1), "11 0 0 0 20 0 0 0 20 ");
        EXPECT_EQ(finals->itemText(2), "-26 0 0 0 20 0 0 0 20 ");
        auto* corrections = child<QComboBox>(*dlg, 2024);
        child<QLineEdit>(*dlg, 1074)->setText("0.5");
        corrections->setEditText("Half red");
        click(*dlg, 2027);
        EXPECT_EQ(corrections->itemText(2), "Half red");
        dlg->close();
        EXPECT_FALSE(dlg->isVisible());
    }
    // Changed while no dialog is open, to tell an entry 0 read afresh from one restored out of the
    // presets.
    setMatrix({0x30, 0, 0, 0, 0x30, 0, 0, 0, 0x30}, 0);
    auto again = open();
    auto* finals = child<QComboBox>(*again, 2026);
    ASSERT_EQ(finals->count(), 3);
    EXPECT_EQ(finals->itemText(2), "-26 0 0 0 20 0 0 0 20 ");
    EXPECT_EQ(again->presets().final[0].values[0], 0x30) << "entry 0 is the sensor's matrix now";
    choose(finals, 2);
    EXPECT_EQ(coefficient(*again, 0)->text(), "-26");
    EXPECT_EQ(reg(0x5300), 0x30) << "choosing a preset writes nothing";
    choose(child<QComboBox>(*again, 2024), 2);
    // The value typed as "0.5" comes back with six decimals.
    EXPECT_EQ(child<QLineEdit>(*again, 1074)->text(), "0.500000");
}

// Follows one adjustment round: Original has nothing to send until Mat Adjust Start has saved the
// matrix. After that the level changes the coefficients in the dialog, Send writes them, and
// Original puts the saved ones back on the sensor.
TEST_F(MatrixDlgTest, OriginalSendsBackTheMatrixSavedAtAdjustStart)
{
    setMatrix({0x40, 0, 0, 0, 0x40, 0, 0, 0, 0x40}, 0);
    auto dlg = open();
    click(*dlg, 1270);
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts().back(), "Can't find 'matori.tmp' file") << "nothing saved yet: it says so";

    // Must come before the level is touched, because the matrix saved here is the one Original
    // sends later.
    click(*dlg, 1268);  // Mat Adjust Start
    clickBox(child<QRadioButton>(*dlg, 1120));
    // The bar runs against the level: one step down raises it from 200 to 204.
    child<QScrollBar>(*dlg, 1030)->triggerAction(QAbstractSlider::SliderSingleStepSub);  // R level 204
    EXPECT_EQ(child<QLineEdit>(*dlg, 1105)->text(), "204");
    const auto adjusted = shown(*dlg);
    EXPECT_NE(adjusted[0], "40");
    click(*dlg, 1269);  // Send
    EXPECT_NE(reg(0x5300), 0x40);
    click(*dlg, 1270);  // Original
    EXPECT_EQ(reg(0x5300), 0x40);
    EXPECT_EQ(reg(0x5304), 0x40);

    // This button returns the level to its starting 200.
    click(*dlg, 1271);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1105)->text(), "200");
}

TEST_F(MatrixDlgTest, CustomerColourComesFromTheEngine)
{
    auto dlg = open();
    dlg->show();
    // The three values reach the swatch as a tenth of what is written: 1000, 500 and 20 are
    // compared as 100, 50 and 2.
    WriteRBUSMP(VirtualRegisterId, 0x111, 1000, 0xFFFF);
    WriteRBUSMP(VirtualRegisterId, 0x112, 500, 0xFFFF);
    WriteRBUSMP(VirtualRegisterId, 0x113, 20, 0xFFFF);
    WriteRBUSMP(VirtualRegisterId, 0x11D, 1, 0xFFFF);
    auto* customer = child<QCheckBox>(*dlg, 1276);
    clickBox(customer);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0x106, 0xFFFF), 1);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0x110, 0xFFFF), 1);
    // The colour arrives by polling, so the test waits for it to change instead of reading it
    // right after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->swatchColour(6)[2] < 100; }, 20000));
    EXPECT_EQ(dlg->swatchColour(6), pictal::ColourMatrixModel::swatchColour(6, 200, {100, 50, 2}));

    dlg->close();
    // 900 would give 90 in place of 2, so a poll made while the dialog is hidden could not go
    // unnoticed.
    WriteRBUSMP(VirtualRegisterId, 0x113, 900, 0xFFFF);
    // The customer colour's polling period.
    ASSERT_TRUE(zt::test::pumpThroughTimerPeriod(std::chrono::milliseconds(500)));
    EXPECT_EQ(dlg->swatchColour(6), pictal::ColourMatrixModel::swatchColour(6, 200, {100, 50, 2}))
        << "a hidden dialog polls nothing";
    dlg->show();
    // Shown again, the dialog picks up the value written while it was hidden, without another
    // click on the check box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->swatchColour(6)[2] > 2; }, 20000));
    clickBox(customer);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0x106, 0xFFFF), 0);
}

TEST_F(MatrixDlgTest, CorrectionFilesLoadAndBadOnesAreRefused)
{
    zt::test::FileDialogRecorder files;
    const std::string good = writeFile("warm.txt", "1.5 -0.25 -0.25\n0 1 0\n0 0 1\n");
    // "nan" is text that number parsers commonly accept, so the file is refused only if the values
    // themselves are checked.
    const std::string bad = writeFile("bad.txt", "1.5 nan -0.25\n0 1 0\n0 0 1\n");
    files.answer(QString::fromStdString(good));
    files.answer(QString::fromStdString(bad));
    auto dlg = open();
    click(*dlg, 1272);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1074)->text(), "1.500000");
    EXPECT_EQ(child<QComboBox>(*dlg, 2024)->itemText(2), "warm");
    click(*dlg, 1272);
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts().back(), "Can not find file");
    // The refused file leaves the correction loaded before it in place.
    EXPECT_EQ(child<QLineEdit>(*dlg, 1074)->text(), "1.500000");
}

TEST_F(MatrixDlgTest, SixteenBitAndVirtualDeviceConfigurationsChangeTheControls)
{
    // Entry 100 takes the place of the sign entries here. Two radio buttons disappear, and only
    // coefficients with an entry of their own can be edited: 0 has one, 1 has none.
    auto wide = open("0 5300 ff 0\n100 5320 ff 0\n@@\n");
    EXPECT_TRUE(child<QRadioButton>(*wide, 1120)->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*wide, 1134)->isHidden());
    EXPECT_TRUE(child<QRadioButton>(*wide, 1121)->isHidden());
    EXPECT_TRUE(coefficient(*wide, 0)->isEnabled());
    EXPECT_FALSE(coefficient(*wide, 1)->isEnabled()) << "entry 1 is not configured";

    // Entry 700 selects the virtual device. Its labels differ as well: 1133 reads "R" here, but
    // "G" after the same radio button is clicked in the sensor configuration.
    auto virt = open("0 10 ffff 0\n700 102 0 0\n@@\n");
    EXPECT_TRUE(child<QRadioButton>(*virt, 1120)->isChecked());
    EXPECT_FALSE(child<QLineEdit>(*virt, 1093)->isEnabled());
    EXPECT_FALSE(child<QComboBox>(*virt, 2025)->isEnabled());
    EXPECT_EQ(child<QLabel>(*virt, 1133)->text(), "R");
    EXPECT_EQ(child<QLabel>(*virt, 1131)->text(), "G");
}

TEST_F(MatrixDlgTest, AMissingConfigurationOpensWithEveryCoefficientDisabled)
{
    // Calls the factory directly, because open() would create the configuration file that has to
    // be absent.
    auto dlg = CColorMatrixDlg::CreateModeless2(path("none.cfg"), folder.string() + "/");
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts()[0], "Can not find CFG file");
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(coefficient(*dlg, i)->isEnabled()) << i;
}

// Tells activations and clicks apart by clearing 0x5320 and looking whether the set-up line puts
// its 5 back. The click and the activation may come in either order, but have to lie close
// together to count as one act.
TEST_F(MatrixDlgTest, OnlyAClickThatActivatesTheDialogSendsItsSetUpChapterAgain)
{
    // The set-up line stands after the fourth "@@", so the empty chapters before it have to stay
    // for it to be found there.
    const char* cfg = "0 5300 ff 0\n@@\n@@\n@@\n@@ set-up\n42 5320 5 ff\n";
    QWidget other;
    other.show();
    auto dlg = open(cfg);
    dlg->show();
    ASSERT_EQ(reg(0x5320), 5) << "sent when the dialog opened";
    QWidget* panel = platform::widgetFromHandle(dlg->fileList().handle());
    ASSERT_NE(panel, nullptr);
    // A failed ASSERT returns from this lambda only; the test goes on with the failure recorded.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    };
    const QPoint corner(2, 2);

    activate(other);
    setReg(0x5320, 0);
    zt::test::RaiseCounter raised(panel);
    activate(*dlg);  // by the keyboard or a program
    EXPECT_EQ(reg(0x5320), 0) << "an activation without a click reads nothing";
    EXPECT_GE(raised.count, 1) << "but brings the panel up";
    // An activation directly followed by a click counts as caused by it, as the last case below
    // shows. Waiting beyond the double-click interval lets the activation grow old, so that the
    // next click falls on a dialog that is simply active.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, corner);
    EXPECT_EQ(reg(0x5320), 0) << "nor does a click on the dialog already active";

    // The click first, then the activation it causes.
    activate(other);
    // Press and release are sent apart so that the activation falls between them, while the button
    // is still down.
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, corner);
    activate(*dlg);
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, corner);
    EXPECT_EQ(reg(0x5320), 5);

    // The activation first, as window managers that focus a window before handing it the click do.
    setReg(0x5320, 0);
    // Taking the activation away first is needed, since activating a dialog that is already active
    // would change nothing.
    activate(other);
    activate(*dlg);
    QTest::mouseClick(dlg->findChild<QPushButton*>("1112"), Qt::LeftButton);
    EXPECT_EQ(reg(0x5320), 5) << "a click on a control counts as well";
}

}  // namespace
