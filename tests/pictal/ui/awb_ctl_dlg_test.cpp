// The white-balance dialog offscreen on the simulated sensor: registers, rows, broadcasts, the block.
#include <bit>
#include <cstdlib>
#include <fstream>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "lumera/shared/nw_dib.h"
#include "lumera/shared/num_edit.h"
#include "pictal/awb_chart.h"
#include "pictal/awb_ctl_dlg.h"
#include "platform/core/shared_block.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/pictal/ui/body_drag_probe.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"
#include "tests/support/timer_wait.h"
#include "tests/support/wait.h"

namespace {

// Threshold, window and slope registers at 0x5100.., two configuration rows, and chapter 5 reading
// the centre back for "Save to File(by..".
constexpr const char* kAwbCfg =
    "// AWB\n"
    "1 5106 ff 0\n2 5107 ff 0\n3 5102 ff 0\n4 5103 ff 0\n5 5104 ff 0\n6 5105 ff 0\n7 5108 ff 0\n8 5109 ff 0\n"
    "9 510a f 0\na 510a f0 0\nb 5100 ff 0\nc 5101 ff 0\nd 510b 3f 0\n12 510c 1 0\n13 510c 2 0\n14 510c 4 0\n"
    "200 5110 f0 Gain\n202 0 0 0\n201 5111 8 Mirror\n"
    "@@\n@@\n@@\n@@\n@@\n43 5100 0 ff\n43 5101 0 ff\n";

class AwbDlgTest : public zt::test::SensorTest {
protected:
    // The members are set up in the order of their declaration, so recorder exists before its
    // address is registered. The comma expression drains first, which keeps broadcasts of earlier
    // tests out of the record.
    AwbDlgTest() : SensorTest([] { zt::test::qtApp(); }), display_((drain(), platform::registerTarget(&recorder, true)))
    {
    }
    ~AwbDlgTest() override { platform::unregisterTarget(display_); }

    // Looks a field up by its object name. A missing one is reported by name but still returned as
    // null, as an ASSERT cannot be used in a function that returns a value; callers use the
    // pointer unchecked.
    static lumera::CNumEdit* edit(QWidget& dlg, const char* name)
    {
        auto* e = dlg.findChild<lumera::CNumEdit*>(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // The same lookup for controls whose object name is their number in decimal, with T as the
    // widget type expected.
    template <typename T>
    static T* child(QWidget& dlg, int id)
    {
        T* w = dlg.findChild<T*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // A check box toggles when its box or text is hit, not anywhere in a cell the layout widened.
    static void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    static void typeAndEnter(lumera::CNumEdit* e, const QString& text)
    {
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // The classification map's entry under a point (x, y) of the chart's value plane: the chart picture
    // is 266 pixels wide, the map 256.
    static std::uint8_t mapAt(CAwbCtlDlg& dlg, int x, int y)
    {
        // The block holds 49152 bytes of region (128 x 128 pixels of 3 bytes), then 16 bytes of
        // parameters, then the 256 x 256 map, stored row by row. Each coordinate is multiplied
        // before it is divided, to keep its precision: picture column 133 gives 133 * 256 / 266 =
        // 128.
        const pictal::AwbChartGeometry& g = dlg.chart().geometry();
        const std::uint8_t* map = dlg.block() + 49152 + 16;
        return map[(g.valueToY(y) * 256 / 266) * 256 + g.valueToX(x) * 256 / 266];
    }
    // Delivers what earlier tests of this process broadcast.
    static void drain() { zt::test::pumpFor(std::chrono::milliseconds(50)); }
    // The "ZT Display" notices this process received, as (wParam, lParam).
    std::vector<std::pair<long long, long long>> displayNotices()
    {
        drain();
        std::vector<std::pair<long long, long long>> out;
        // The target is sent other messages too, so they are filtered by the id registered for the
        // name.
        for (const auto& m : recorder.received())
            if (m.msg == platform::registerWindowMessage("ZT Display"))
                out.emplace_back((long long)m.wParam, (long long)m.lParam);
        return out;
    }

    zt::test::RecordingTarget recorder;

private:
    platform::WindowHandle display_;
};

TEST_F(AwbDlgTest, ShowsTheSensorAndWritesWhatIsTyped)
{
    setReg(0x5100, 0x84);  // XCT
    setReg(0x5108, 0x85);  // KY
    setReg(0x510a, 0xA3);  // Ec 3, Fc 10
    setReg(0x510b, 0x3F);  // SS 63 (4-bit window format: at most 63)
    setReg(0x510c, 0x06);  // slp 4x and slp 8x
    // The row's mask is f0, so it shows only the a. The low 5 belongs to no row and has to survive
    // the write further down.
    setReg(0x5110, 0xA5);  // "Gain" row: a
    setReg(0x5111, 0x08);  // "Mirror" row checked
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    EXPECT_EQ(dlg->windowTitle(), "ZT AWB Control 1.2.3");
    EXPECT_EQ(edit(*dlg, "XCT")->text(), "84");
    EXPECT_EQ(edit(*dlg, "KY")->text(), "85");
    EXPECT_EQ(edit(*dlg, "Ec")->text(), "3");
    EXPECT_EQ(edit(*dlg, "Fc")->text(), "a");
    EXPECT_EQ(edit(*dlg, "SS")->text(), "3f");
    EXPECT_TRUE(child<QCheckBox>(*dlg, 1338)->isEnabled()) << "the file names role 20";
    EXPECT_TRUE(child<QCheckBox>(*dlg, 1338)->isChecked());
    // Both the 4x and the 8x bit are set, and 8x decides: mode 2. Once 8x is cleared, the 4x bit
    // left over gives mode 1.
    EXPECT_EQ(dlg->model().params().slopeMode, 2);
    EXPECT_EQ(child<lumera::CNumEdit>(*dlg, 70320)->text(), "a");
    EXPECT_EQ(child<QLabel>(*dlg, 70384)->text(), "Gain");
    EXPECT_TRUE(child<QCheckBox>(*dlg, 70256)->isChecked());
    EXPECT_EQ(child<QCheckBox>(*dlg, 70256)->text(), "Mirror");

    typeAndEnter(edit(*dlg, "XCT"), "12c");  // 300: beyond the register
    typeAndEnter(edit(*dlg, "Ec"), "7");
    EXPECT_EQ(dlg->model().params().xct, 300) << "the parameters take the number as typed";
    // Set without Enter, unlike the two edits above; the row's number must reach the register all
    // the same.
    child<lumera::CNumEdit>(*dlg, 70320)->setText("6");
    child<QCheckBox>(*dlg, 70256)->setChecked(false);
    clickBox(child<QCheckBox>(*dlg, 1338));  // slp 8x off
    EXPECT_EQ(dlg->model().params().slopeMode, 1);
    EXPECT_EQ(reg(0x5100), 0x84) << "nothing reaches the sensor before Write";
    QTest::mouseClick(child<QPushButton>(*dlg, 1117), Qt::LeftButton);
    // 300 is 0x12c. Cutting it to eight bits would have left 2c, so ff shows that it was limited
    // instead.
    EXPECT_EQ(reg(0x5100), 0xFF) << "clamped to the register's width";
    // Ec and Fc share this register: the new 7 goes into the low half while Fc's a stays in the
    // high half.
    EXPECT_EQ(reg(0x510a), 0xA7);
    EXPECT_EQ(reg(0x510c), 0x02);
    // The typed 6 replaces the a under mask f0, and the low 5 is kept as read.
    EXPECT_EQ(reg(0x5110), 0x65);
    EXPECT_EQ(reg(0x5111), 0x00);

    // Changed behind the dialog's back, so only a new read can show it. The same read replaces the
    // typed 12c with the ff that the register really holds.
    setReg(0x5101, 0x33);
    QTest::mouseClick(child<QPushButton>(*dlg, 1116), Qt::LeftButton);
    EXPECT_EQ(edit(*dlg, "YCT")->text(), "33");
    EXPECT_EQ(edit(*dlg, "XCT")->text(), "ff");
}

// Its body drags it; a tap on it (above the chart) leaves the window manager no move to finish.
TEST_F(AwbDlgTest, TheBodyDragsTheDialogOnlyWhenThePointerMoves)
{
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QPoint body(2, 2);
    // Checks the premise first: a button or an edit at this point would take the press itself, and
    // the drag would prove nothing about the body.
    QWidget* under = dlg->childAt(body);
    ASSERT_FALSE(qobject_cast<QAbstractButton*>(under) || qobject_cast<QLineEdit*>(under)) << "no control there";
    zt::test::expectBodyDragsOnlyWhenMoved(*dlg, body);
}

// A body drag keeps up with the pointer on a busy window system and never takes the title bar above
// the screen.
TEST_F(AwbDlgTest, TheBodyDragKeepsUpWithThePointerAndStopsAtTheScreensTop)
{
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QPoint body(2, 2);
    zt::test::expectBodyDragKeepsUpWithThePointer(*dlg, body);
    // Carries on from wherever the first drag left the window; the helper takes its starting
    // position anew.
    zt::test::expectBodyDragStopsAtTheScreensTop(*dlg, body);
}

TEST_F(AwbDlgTest, RegionBroadcastsFollowTheRadiusAndCloseSays17)
{
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    dlg->show();
    auto* spin = child<QScrollBar>(*dlg, 1089);
    // On a scroll bar the subtracting step is the upward one, so it raises the radius, here from
    // 32 to 33.
    spin->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1122)->text(), "33");
    child<QLineEdit>(*dlg, 1122)->setText("128");
    spin->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1122)->text(), "128") << "the region holds 128 x 128 pixels";
    child<QLineEdit>(*dlg, 1122)->setText("0");
    spin->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1122)->text(), "0");
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    const auto notices = displayNotices();
    // wParam 16 carries the region with the radius in both halves of lParam: 33 * 65536 + 33 =
    // 2162721. Setting the text to a limit and stepping against it give a single notice between
    // them. The 17 comes from closing.
    const std::vector<std::pair<long long, long long>> expected = {
        {16, 32 * 65536 + 32}, {16, 33 * 65536 + 33}, {16, 128 * 65536 + 128}, {16, 0}, {17, 0}};
    EXPECT_EQ(notices, expected);
}

TEST_F(AwbDlgTest, AwbPixelHandsTheWindowToTheEngine)
{
    setReg(0x5100, 128);  // XCT
    setReg(0x5101, 128);  // YCT
    setReg(0x510b, 8);  // SS
    setReg(0x5107, 0xF0);  // Top
    setReg(0x5106, 0x10);  // Bot
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    ASSERT_NE(dlg->block(), nullptr);
    std::uint8_t* params = dlg->block() + 49152;
    std::uint8_t* map = params + 16;
    // The block is shared memory and may hold an earlier map; clearing it makes every non-zero
    // entry the work of the click below.
    std::fill(map, map + 65536, 0);
    clickBox(child<QCheckBox>(*dlg, 2088));
    EXPECT_EQ(params[5], 0xF0);
    EXPECT_EQ(params[6], 0x10);
    EXPECT_EQ(params[0], 0);
    // This virtual register is the engine's switch: 1 while the box is checked, 0 once it is
    // cleared.
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0xCB, 0xFFFF), 1);

    // The SS box spans values 120..136 around the centre.
    EXPECT_NE(mapAt(*dlg, 128, 128), 0) << "the centre is white";
    EXPECT_NE(mapAt(*dlg, 123, 133), 0);
    EXPECT_EQ(mapAt(*dlg, 250, 250), 0);
    EXPECT_EQ(mapAt(*dlg, 128, 10), 0);
    EXPECT_EQ(map[0], 0);
    const pictal::AwbChartGeometry& g = dlg->chart().geometry();
    const QImage picture = dlg->chart().Picture();
    // (124, 124) lies inside the box but off both lines of the cross, while (128, 124) lies on the
    // vertical one. The mask drops the alpha byte that QImage::pixel returns along with the
    // colour.
    EXPECT_EQ(picture.pixel(g.valueToX(124), g.valueToY(124)) & 0xFFFFFF, 0x787878u) << "the SS box is grey";
    EXPECT_EQ(picture.pixel(g.valueToX(128), g.valueToY(124)) & 0xFFFFFF, 0xFFFF00u) << "its cross is yellow";
    EXPECT_EQ(picture.pixel(g.valueToX(250), g.valueToY(250) + 1) & 0xFFFFFF, 0u);

    clickBox(child<QCheckBox>(*dlg, 2088));
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0xCB, 0xFFFF), 0);
    EXPECT_NE(mapAt(*dlg, 128, 128), 0) << "unchecking leaves the map";
}

// A number typed into a register edit without Enter: "Write to Sensor" writes it all the same.
struct AwbTyped {
    const char* edit;
    int reg;
    int mask;
};

void PrintTo(const AwbTyped& c, std::ostream* os)
{
    *os << c.edit;
}

// Addresses and masks repeat those of kAwbCfg and have to be changed together with it. Ec and Fc
// are the two halves of one register.
const AwbTyped kAwbTyped[] = {
    {"Top", 0x5107, 0xFF},     {"Bot", 0x5106, 0xFF},  {"DAY LMT", 0x5102, 0xFF}, {"DAY SPT", 0x5103, 0xFF},
    {"A LMT", 0x5104, 0xFF},   {"A SPT", 0x5105, 0xFF}, {"KY", 0x5108, 0xFF},     {"KX", 0x5109, 0xFF},
    {"Ec", 0x510a, 0x0F},      {"Fc", 0x510a, 0xF0},   {"XCT", 0x5100, 0xFF},     {"YCT", 0x5101, 0xFF},
    {"SS", 0x510b, 0x3F},
};

class AwbWriteTest : public AwbDlgTest, public ::testing::WithParamInterface<AwbTyped> {};

TEST_P(AwbWriteTest, WriteToSensorWritesWhatTheEditShows)
{
    const AwbTyped& c = GetParam();
    // All registers start at 0, so any bit found outside the edit's mask was put there by the
    // write.
    for (int r = 0x5100; r <= 0x510b; ++r)
        setReg(r, 0);
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    dlg->show();
    lumera::CNumEdit* e = edit(*dlg, c.edit);
    e->setFocus();
    // With the old text selected, the typed 5 replaces it instead of being added to it.
    e->selectAll();
    QTest::keyClicks(e, "5");
    QTest::mouseClick(child<QPushButton>(*dlg, 1117), Qt::LeftButton);
    // The mask's trailing zeros give the field's position: f0 has four, so a register of 0x50
    // yields 5.
    const int shift = std::countr_zero(unsigned(c.mask));
    EXPECT_EQ((reg(c.reg) & c.mask) >> shift, 5);
    EXPECT_EQ(reg(c.reg) & ~c.mask, 0) << "the other registers' bits as read";
}

INSTANTIATE_TEST_SUITE_P(Awb, AwbWriteTest, ::testing::ValuesIn(kAwbTyped), [](const auto& info) {
    std::string name = info.param.edit;
    // GoogleTest allows no spaces in a test name, so "DAY LMT" becomes "DAYLMT".
    std::erase(name, ' ');
    return name;
});

TEST_F(AwbDlgTest, AwbPixelHandsTheWindowTheEditsShow)
{
    setReg(0x5100, 128);  // XCT
    setReg(0x5101, 128);  // YCT
    setReg(0x510b, 8);  // SS
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    ASSERT_NE(dlg->block(), nullptr);
    dlg->show();
    for (const char* centre : {"XCT", "YCT"}) {
        edit(*dlg, centre)->setFocus();
        edit(*dlg, centre)->selectAll();
        // The edits are hexadecimal, so 40 is 64. With SS at 8 the box spans 56 to 72 on both
        // axes, which leaves the old centre of 128 outside.
        QTest::keyClicks(edit(*dlg, centre), "40");  // typed, Enter not pressed
    }
    clickBox(child<QCheckBox>(*dlg, 2088));
    EXPECT_NE(mapAt(*dlg, 64, 64), 0) << "the typed centre is white";
    EXPECT_EQ(mapAt(*dlg, 128, 128), 0) << "the centre as read is not";
    EXPECT_EQ(reg(0x5100), 128) << "nothing reaches the sensor before Write";
}

TEST(AwbChartMap, MergedPixelsKeepOnlySharedColourBits)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.setPixel(0, 0, qRgb(0, 0, 255));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    picture.setPixel(2, 0, qRgb(255, 0, 0));
    picture.setPixel(3, 0, qRgb(0, 0, 255));  // red and blue share no bit
    // Four columns shrink to two and both rows stay. The left pair is blue and blue, which leaves
    // blue and gives 1; the right pair is red and blue, whose bitwise AND is 0, so it counts as
    // black.
    EXPECT_EQ(CAwbChart::MapOfNonBlack(picture, 2), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    QImage tall(4, 4, QImage::Format_RGB32);
    tall.fill(Qt::black);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when setPixel changes it.
    QPainter(&tall).drawImage(0, 0, picture);
    tall.setPixel(0, 1, qRgb(0, 0, 255));
    tall.setPixel(1, 1, qRgb(0, 0, 255));
    tall.setPixel(0, 2, qRgb(0, 0, 255));
    EXPECT_EQ(CAwbChart::MapOfNonBlack(tall, 2), (std::vector<std::uint8_t>{1, 0, 0, 0}))
        << "a block with one black pixel is black";
    // Enlarging takes the other path: two blue pixels stretched to 4 x 4 give sixteen ones.
    EXPECT_EQ(CAwbChart::MapOfNonBlack(picture.copy(0, 0, 2, 1), 4), (std::vector<std::uint8_t>(16, 1)))
        << "a stretch repeats pixels";
}

TEST_F(AwbDlgTest, ValueDisplayRunsOnlyWhileShownAndChecked)
{
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    ASSERT_NE(dlg->block(), nullptr);
    std::uint8_t* params = dlg->block() + 49152;
    // Bytes 8 to 10 are the red, green and blue values. Bytes 11 to 14 are one number, highest
    // byte first: 0x000003E8 is 1000, shown beside G. The other two lines show green divided by
    // their colour: 0x80 / 0x40 = 2.00 and 0x80 / 0x20 = 4.00.
    params[8] = 0x40, params[9] = 0x80, params[10] = 0x20;
    params[11] = 0, params[12] = 0, params[13] = 0x03, params[14] = 0xE8;
    dlg->show();
    clickBox(child<QCheckBox>(*dlg, 1080));
    ASSERT_TRUE(child<QCheckBox>(*dlg, 1080)->isChecked());
    auto* line1 = child<QLineEdit>(*dlg, 1123);
    // The starting text has spaces around the equals sign and the refreshed one has none, so a
    // change of text means the timer has fired.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line1->text() != "R = 0"; }, 20000));
    EXPECT_EQ(line1->text(), "R=40 2.00");
    EXPECT_EQ(child<QLineEdit>(*dlg, 1124)->text(), "G=80 1000");
    EXPECT_EQ(child<QLineEdit>(*dlg, 1125)->text(), "B=20 4.00");

    dlg->close();
    // Without this change a refresh after closing would write the same text again and go
    // unnoticed.
    params[8] = 0;
    // The value display's period.
    ASSERT_TRUE(zt::test::pumpThroughTimerPeriod(std::chrono::milliseconds(500)));
    EXPECT_EQ(line1->text(), "R=40 2.00") << "a hidden dialog reads nothing";
}

TEST_F(AwbDlgTest, SavesTheChapterReadBackAndTheChartPicture)
{
    // VISUAL names the user's editor by Unix convention, and the command true exits at once, so an
    // editor started on the dump would not hold up the test. The setting lasts for the rest of the
    // process.
    setenv("VISUAL", "true", 1);
    setReg(0x5100, 0x5A);
    setReg(0x5101, 0xA5);
    zt::test::FileDialogRecorder files;
    const std::string dump = path("dump.txt"), bmp = path("chart.bmp");
    // Answers are handed out in the order given: the text dump is saved first, the picture second.
    files.answer(QString::fromStdString(dump));
    files.answer(QString::fromStdString(bmp));
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    QTest::mouseClick(child<QPushButton>(*dlg, 1130), Qt::LeftButton);
    const std::string text = readFile(dump);
    EXPECT_NE(text.find("5a"), std::string::npos) << text;
    EXPECT_NE(text.find("a5"), std::string::npos) << text;
    QTest::mouseClick(child<QPushButton>(*dlg, 2074), Qt::LeftButton);
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].filter, "ALL Files(*.*) | *.*; |txt Files(*.txt) | *.txt; ||");
    std::ifstream in(bmp, std::ios::binary);
    lumera::CNWDIB dib;
    ASSERT_GT(dib.Read(in), 0u);
    EXPECT_EQ(dib.Width(), 266);
    EXPECT_EQ(dib.Height(), 266);
}

TEST_F(AwbDlgTest, AMissingConfigurationIsReportedAndTheDialogStillOpens)
{
    auto dlg = CAwbCtlDlg::CreateModeless(path("none.cfg"));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Can not find CFG file");
    EXPECT_FALSE(child<QCheckBox>(*dlg, 1338)->isEnabled());
    // Looked up directly, because child() would report the missing row as a failure, and here its
    // absence is what is expected.
    EXPECT_EQ(dlg->findChild<lumera::CNumEdit*>("70320"), nullptr);
    // A role without a line in the file could fall back to address 0; a known value there would
    // reveal such a write.
    setReg(0, 0x77);
    QTest::mouseClick(child<QPushButton>(*dlg, 1117), Qt::LeftButton);
    EXPECT_EQ(reg(0), 0x77) << "unbound roles write nothing";
}

TEST_F(AwbDlgTest, WithoutTheImageBlockTheClassificationStaysOff)
{
    // A foreign block of that name too small to hold the region, the parameters and the map.
    const auto foreign = platform::SharedBlock::createOrOpen("ZT_MEM_IMAGEDATA", 64);
    // Kept in a variable so that the small block still exists when the dialog opens the name. The
    // dialog needs 49152 + 16 + 65536 = 114704 bytes, far more than these 64.
    ASSERT_NE(foreign, nullptr);
    auto dlg = CAwbCtlDlg::CreateModeless(writeFile("awb.cfg", kAwbCfg));
    EXPECT_EQ(dlg->block(), nullptr);
    dlg->show();
    clickBox(child<QCheckBox>(*dlg, 2088));
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0xCB, 0xFFFF), 0);
    clickBox(child<QCheckBox>(*dlg, 1080));
    auto* line2 = child<QLineEdit>(*dlg, 1124);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line2->text() != "G = 0"; }, 20000));
    // The display runs without the block and shows zeros; the ratio with a red of 0 reads 0.00.
    EXPECT_EQ(line2->text(), "G=0 0");
    EXPECT_EQ(child<QLineEdit>(*dlg, 1123)->text(), "R=0 0.00");
    EXPECT_FALSE(dlg->chart().Picture().isNull());
}

}  // namespace
