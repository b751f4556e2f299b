// The output window dialog opened through its export on the simulated sensor: numbers typed into its
// four edits reach the sensor's window registers with Enter, held as a step holds them.
#include <array>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "platform/qt/message_window.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"

extern "C" platform::WindowHandle ZT4120WndCtl2(platform::WindowHandle, std::string, std::string);

namespace {

namespace reg = outside::simreg;
using Window = std::array<int, 4>;  // H start, H end, V start, V end

constexpr int kHStart = 2006, kHEnd = 2009, kVStart = 2012, kVEnd = 2014;

// The shipped sample's fields (the simulated sensor's window registers) with the wrap-around range
// set to the pixel array's width, 1600.
const std::string kWindowCfg = "1 3801 7 0\n2 3800 ff 0\n3 3803 7 0\n4 3802 ff 0\n5 3805 7 0\n"
                                   "6 3804 ff 0\n7 3807 7 0\n8 3806 ff 0\n10 640 0 0\n";

class WindowDlgTest : public zt::test::SensorTest {
protected:
    WindowDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}
    ~WindowDlgTest() override
    {
        if (dlg_)
            dlg_->close();
    }

    // Puts the window on the sensor and opens the dialog on it, with kWindowCfg and the lines given.
    QWidget& open(const Window& onSensor, const std::string& moreCfg = {})
    {
        return openWith(onSensor, writeFile("wnd.cfg", kWindowCfg + moreCfg));
    }
    QWidget& openWith(const Window& onSensor, const std::string& cfgPath)
    {
        setWindow(onSensor);
        const platform::WindowHandle handle = ZT4120WndCtl2(0, cfgPath, "");
        dlg_ = platform::widgetFromHandle(handle);
        EXPECT_NE(dlg_, nullptr);
        return *dlg_;
    }

    // The sensor's window: each value its high register << 3 | bits 0-2 of its low register.
    static Window sensorWindow()
    {
        const auto value = [](int high, int low) { return reg(high) << 3 | (reg(low) & 7); };
        return {value(reg::kWindowHStartHigh, reg::kWindowHStartLow), value(reg::kWindowHEndHigh, reg::kWindowHEndLow),
                value(reg::kWindowVStartHigh, reg::kWindowVStartLow), value(reg::kWindowVEndHigh, reg::kWindowVEndLow)};
    }
    static void setWindow(const Window& w)
    {
        const int regs[4][2] = {{reg::kWindowHStartHigh, reg::kWindowHStartLow},
                                {reg::kWindowHEndHigh, reg::kWindowHEndLow},
                                {reg::kWindowVStartHigh, reg::kWindowVStartLow},
                                {reg::kWindowVEndHigh, reg::kWindowVEndLow}};
        for (int i = 0; i < 4; ++i) {
            setReg(regs[i][0], w[i] >> 3);
            setReg(regs[i][1], w[i] & 7);
        }
    }

    template <typename T>
    static T* child(QWidget& dialog, int id)
    {
        T* w = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static QString text(QWidget& dialog, int id) { return child<QLineEdit>(dialog, id)->text(); }
    static Window shown(QWidget& dialog)
    {
        return {text(dialog, kHStart).toInt(), text(dialog, kHEnd).toInt(), text(dialog, kVStart).toInt(),
                text(dialog, kVEnd).toInt()};
    }
    // Replaces the edit's text by typing (an empty text clears it).
    static void type(QWidget& dialog, int id, const char* typed)
    {
        auto* edit = child<QLineEdit>(dialog, id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    static void enter(QWidget& dialog, int id, Qt::Key key = Qt::Key_Return)
    {
        QTest::keyClick(child<QLineEdit>(dialog, id), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    static void lineUp(QWidget& dialog, int id)
    {
        child<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    static void lineDown(QWidget& dialog, int id)
    {
        child<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }

private:
    QPointer<QWidget> dlg_;
};

constexpr Window kOpened = {16, 656, 8, 488};  // 640 x 480
// Set behind the dialog's back after it read the window: Enter must write every value it shows.
constexpr Window kChanged = {1, 1599, 1, 1199};

struct Typing {
    int edit;
    const char* text;
};

struct TypedCase {
    const char* name;
    std::vector<Typing> typed;  // Enter is pressed in the last edit
    Qt::Key key;
    Window written;
    int width, height;
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

const TypedCase kTyped[] = {
    {"HorizontalStart", {{kHStart, "400"}}, Qt::Key_Return, {400, 656, 8, 488}, 256, 480},
    {"HorizontalEnd", {{kHEnd, "1203"}}, Qt::Key_Return, {16, 1203, 8, 488}, 1187, 480},
    {"VerticalStart", {{kVStart, "123"}}, Qt::Key_Return, {16, 656, 123, 488}, 640, 365},
    {"VerticalEnd", {{kVEnd, "900"}}, Qt::Key_Return, {16, 656, 8, 900}, 640, 892},
    {"KeypadEnter", {{kVEnd, "901"}}, Qt::Key_Enter, {16, 656, 8, 901}, 640, 893},
    // Typed without Enter in one edit, then Enter in another: both numbers go out. The end before the
    // start wraps around the range.
    {"EveryEditShownIsWritten", {{kHEnd, "200"}, {kHStart, "1000"}}, Qt::Key_Return, {1000, 200, 8, 488}, 800, 480},
    // Held where a step holds them.
    {"HorizontalStartBelowZeroStopsAtZero", {{kHStart, "-7"}}, Qt::Key_Return, {0, 656, 8, 488}, 656, 480},
    {"HorizontalEndBelowZeroWrapsToTheRange", {{kHEnd, "-1"}}, Qt::Key_Return, {16, 1600, 8, 488}, 1584, 480},
    {"VerticalStartBelowZeroStopsAtZero", {{kVStart, "-40"}}, Qt::Key_Return, {16, 656, 0, 488}, 640, 488},
    {"VerticalEndBelowZeroStopsAtZero", {{kVEnd, "-2"}}, Qt::Key_Return, {16, 656, 8, 0}, 640, -8},
    // Beyond what its two registers hold (high register << 3 | 3 low bits): the largest they hold.
    {"HorizontalStartBeyondItsRegisters", {{kHStart, "5000"}}, Qt::Key_Return, {2047, 656, 8, 488}, 209, 480},
    {"HorizontalEndBeyondItsRegisters", {{kHEnd, "2048"}}, Qt::Key_Return, {16, 2047, 8, 488}, 2031, 480},
    {"VerticalStartBeyondItsRegisters", {{kVStart, "4096"}}, Qt::Key_Return, {16, 656, 2047, 488}, 640,
     -1559},
    {"VerticalEndBeyondItsRegisters", {{kVEnd, "99999"}}, Qt::Key_Return, {16, 656, 8, 2047}, 640, 2039},
    {"EveryEditBeyondItsRegisters", {{kHStart, "3000"}, {kHEnd, "4000"}, {kVStart, "2100"}, {kVEnd, "9999"}},
     Qt::Key_Return, {2047, 2047, 2047, 2047}, 0, 0},
    // No number: the value stays as read, as a step keeps it.
    {"EmptyKeepsTheValue", {{kHEnd, ""}}, Qt::Key_Return, kOpened, 640, 480},
    {"ALoneMinusKeepsTheValue", {{kVStart, "-"}}, Qt::Key_Return, kOpened, 640, 480},
};

class WindowTypedTest : public WindowDlgTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(WindowTypedTest, EnterWritesTheValuesShownWithoutStepping)
{
    const TypedCase& c = GetParam();
    QWidget& dlg = open(kOpened);
    ASSERT_EQ(shown(dlg), kOpened);
    setWindow(kChanged);
    for (const Typing& t : c.typed)
        type(dlg, t.edit, t.text);
    enter(dlg, c.typed.back().edit, c.key);

    EXPECT_EQ(sensorWindow(), c.written);
    EXPECT_EQ(shown(dlg), c.written) << "the edits show what went out";
    EXPECT_EQ(child<QLabel>(dlg, 2018)->text(), QString::number(c.width));
    EXPECT_EQ(child<QLabel>(dlg, 2019)->text(), QString::number(c.height));
    EXPECT_TRUE(dlg.isVisible()) << "Enter does not close the dialog";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowTypedTest, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

std::string shippedCfg(const std::string& name)
{
    return std::string(ZT_SOURCE_DIR) + "/data/pictal/" + name;
}

// A number typed, then a step at the top of the registers: the values stay where the registers hold
// them.
struct SteppedCase {
    const char* name;
    const char* sampleCfg;  // a shipped configuration instead of kWindowCfg
    Typing typed;
    int spin;
    bool up;
    Window written;
    int width, height;
};

void PrintTo(const SteppedCase& c, std::ostream* os)
{
    *os << c.name;
}

const SteppedCase kStepped[] = {
    {"HorizontalStartUpAtTheTop", nullptr, {kHStart, "2047"}, 2007, true, {2047, 656, 8, 488}, 209, 480},
    {"HorizontalShiftUpStopsTheEnd", nullptr, {kHEnd, "2047"}, 2010, true, {17, 2047, 8, 488}, 2030, 480},
    {"VerticalShiftUpStopsTheEnd", nullptr, {kVEnd, "2047"}, 2015, true, {16, 656, 9, 2047}, 640, 2038},
    // The sample's range, 0x800, is one beyond what the end's registers hold.
    {"EndDownAtZeroWrapsToTheRangeHeld", "SimWindow.cfg", {kHEnd, "0"}, 2008, false, {16, 2047, 8, 488}, 2031,
     480},
};

class WindowSteppedTest : public WindowDlgTest, public ::testing::WithParamInterface<SteppedCase> {};

TEST_P(WindowSteppedTest, AStepStopsAtTheLargestTheRegistersHold)
{
    const SteppedCase& c = GetParam();
    QWidget& dlg = c.sampleCfg ? openWith(kOpened, shippedCfg(c.sampleCfg)) : open(kOpened);
    ASSERT_EQ(shown(dlg), kOpened);
    type(dlg, c.typed.edit, c.typed.text);
    if (c.up)
        lineUp(dlg, c.spin);
    else
        lineDown(dlg, c.spin);

    EXPECT_EQ(sensorWindow(), c.written);
    EXPECT_EQ(shown(dlg), c.written) << "the edits show what went out";
    EXPECT_EQ(child<QLabel>(dlg, 2018)->text(), QString::number(c.width));
    EXPECT_EQ(child<QLabel>(dlg, 2019)->text(), QString::number(c.height));
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSteppedTest, ::testing::ValuesIn(kStepped),
                         [](const auto& info) { return std::string(info.param.name); });

// "Change Display " ticked and Enter: the display block gets a picture of at least one column and line,
// and "ZT Display" 1 tells the other windows.
struct DisplayCase {
    const char* name;
    const char* moreCfg;
    std::vector<Typing> typed;
    int width, height;  // in the display block
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

const DisplayCase kDisplay[] = {
    {"StartBeyondItsRegisters", "", {{kHStart, "5000"}}, 209, 480},
    {"VerticalEndBeforeItsStart", "", {{kVEnd, "4"}}, 640, 1},
    {"EndsAtTheStarts", "", {{kHEnd, "16"}, {kVEnd, "8"}}, 1, 1},
    {"EndBeforeTheStartWithNoRange", "10 0 0 0\n", {{kHEnd, "10"}}, 1, 480},
    {"SizeModeWithNoEnd", "15 1 0 0\n", {{kHEnd, "0"}}, 1, 488},
};

class WindowDisplayTest : public WindowDlgTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(WindowDisplayTest, TheDisplayGetsAtLeastOneColumnAndLine)
{
    const DisplayCase& c = GetParam();
    zt::test::RecordingTarget notices;
    const struct Registered {
        platform::WindowHandle handle;
        ~Registered() { platform::unregisterTarget(handle); }
    } registered{platform::registerTarget(&notices, true)};
    const unsigned ztDisplay = platform::registerWindowMessage("ZT Display");
    QWidget& dlg = open(kOpened, c.moreCfg);
    auto* block = static_cast<std::int32_t*>(DisplayDDEInit());
    ASSERT_NE(block, nullptr);
    block[2] = block[3] = -77;
    child<QCheckBox>(dlg, 2032)->setChecked(true);
    for (const Typing& t : c.typed)
        type(dlg, t.edit, t.text);
    enter(dlg, c.typed.back().edit);

    EXPECT_EQ(block[2], c.width);
    EXPECT_EQ(block[3], c.height);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& m : notices.received())
                if (m.msg == ztDisplay && m.wParam == 1 && m.lParam == 0)
                    return true;
            return false;
        },
        20000))
        << "\"ZT Display\" 1 arrives";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowDisplayTest, ::testing::ValuesIn(kDisplay),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowDlgTest, AStepStepsFromTheNumberTyped)
{
    QWidget& dlg = open(kOpened);
    type(dlg, kHStart, "400");
    lineUp(dlg, 2007);
    EXPECT_EQ(text(dlg, kHStart), "401");
    EXPECT_EQ(sensorWindow(), (Window{401, 656, 8, 488}));

    type(dlg, kVEnd, "900");
    enter(dlg, kVEnd);
    lineUp(dlg, 2013);
    EXPECT_EQ(sensorWindow(), (Window{401, 656, 8, 901}));
    EXPECT_EQ(child<QLabel>(dlg, 2019)->text(), "893");
}

TEST_F(WindowDlgTest, AStepHoldsTheOtherNumbersTypedAsItWritesThem)
{
    QWidget& dlg = open(kOpened);
    type(dlg, kVStart, "-3");
    type(dlg, kHEnd, "-1");
    lineUp(dlg, 2007);
    EXPECT_EQ(shown(dlg), (Window{17, 1600, 0, 488}));
    EXPECT_EQ(sensorWindow(), (Window{17, 1600, 0, 488}));
}

TEST_F(WindowDlgTest, EnterChangesTheDisplayWhenTicked)
{
    QWidget& dlg = open(kOpened);
    child<QCheckBox>(dlg, 2032)->setChecked(true);
    type(dlg, kHStart, "336");
    enter(dlg, kHStart);
    const auto* block = static_cast<const std::int32_t*>(DisplayDDEInit());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[2], 320);
    EXPECT_EQ(block[3], 480);
}

}  // namespace
