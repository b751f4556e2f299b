// CNumEdit driven with keys and the wheel, as a user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "lumera/shared/num_edit.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

// Drives a number field through key presses, wheel events and direct calls, then checks the text
// it shows and the values it reports. Reports reach the record callback, which appends them to the
// shared calls list; SetUp empties that list, so a test sees only its own. The callback has to be
// set after Init or SetRange, because both leave the field without one.
struct Call {
    std::intptr_t index;
    int user;
    int value;
};
std::vector<Call> calls;

int record(std::intptr_t index, int user, int value)
{
    calls.push_back({ index, user, value });
    // A value unlike the -1 of a field without callback, so a test can see that NotifyChange hands
    // the callback's result on.
    return 7;
}

class NumEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is built, and the test bodies
        // build theirs after SetUp.
        zt::test::qtApp();
        calls.clear();
    }
    zt::test::TestEnv env;
};

TEST_F(NumEdit, ShowsNothingUntilInitialisedThenHex)
{
    CNumEdit edit;
    EXPECT_EQ(edit.text(), "");
    edit.Init(0x20, 0xFF, 0);
    EXPECT_EQ(edit.text(), "20");
    // The upper bound comes first, then the lower: this is -16 to 0, so -5 stays and shows with
    // its sign. With 0 to 0xFF below, the same -5 is raised to 0.
    edit.SetRange(0, -16);
    edit.SetValue(-5);
    EXPECT_EQ(edit.text(), "-5");
    edit.SetRange(0xFF, 0);
    edit.SetValue(-5);
    EXPECT_EQ(edit.text(), "0");
    edit.SetMode(CNumEdit::kDecimal);
    edit.SetValue(200);
    EXPECT_EQ(edit.text(), "200");
}

TEST_F(NumEdit, KeyFilterDropsWhatIsNoDigit)
{
    CNumEdit edit;
    edit.Init(0, 0xFFFF, 0);
    // Init has put a 0 in the field, which would otherwise stand among the typed characters.
    edit.clear();
    QTest::keyClicks(&edit, "g .F f-1z");
    EXPECT_EQ(edit.text(), "Ff-1");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "Ff-");
}

TEST_F(NumEdit, ArrowsStepWithinTheBoundsAndNotify)
{
    CNumEdit edit;
    // Value and upper bound are both 65535, so the Up key cannot move. It still notifies, while
    // the SetValue below does not: hence exactly two calls.
    edit.InitWithIndex(42, 0xFFFF, 65535, 0, 3);
    edit.SetChangeCallback(record);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "ffff");
    edit.SetValue(0);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), "0");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 42);
    EXPECT_EQ(calls[0].user, 3);
    EXPECT_EQ(calls[0].value, 0xFFFF);
    EXPECT_EQ(calls[1].value, 0);
}

TEST_F(NumEdit, EnterReportsTheNumberAsTyped)
{
    CNumEdit edit;
    edit.Init(0, 0xFF, 0);
    edit.SetChangeCallback(record);
    // 0x1FF is 511, above the bound of 255. Enter neither clamps the reported value nor rewrites
    // the text.
    edit.setText("1ff");
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 0x1FF);
    EXPECT_EQ(edit.text(), "1ff");
}

TEST_F(NumEdit, EnterGoesNoFurtherThanTheOwnersNotice)
{
    // Even a default button of the dialog stays unclicked: Enter in the edit only reports the value.
    QDialog dialog;
    auto* button = new QPushButton("Reset", &dialog);
    // In a QDialog, an Enter key that the focused child leaves unhandled clicks the default
    // button, so clicks would count any key that got through.
    button->setDefault(true);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* edit = new CNumEdit(&dialog);
    edit->move(0, 40);
    edit->Init(0, 0xFF, 0);
    edit->SetChangeCallback(record);
    dialog.show();
    edit->setFocus();
    edit->setText("2a");
    QTest::keyClick(edit, Qt::Key_Return);
    // The keypad key has its own key code, so it is checked apart from Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(edit->text(), "2a");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(NumEdit, OneWheelMessageIsOneStep)
{
    CNumEdit edit;
    edit.Init(0x10, 0xFF, 0);
    edit.SetChangeCallback(record);
    const QPointF at(2, 2);
    // 360 is three notches of 120 in one event, yet the value moves by one, from 0x10 to 0x11.
    QWheelEvent up(at, at, QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&edit, &up);
    EXPECT_EQ(edit.text(), "11");
    QWheelEvent down(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&edit, &down);
    EXPECT_EQ(edit.text(), "10");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(NumEdit, InitialisingDisarmsTheCallback)
{
    CNumEdit edit;
    edit.Init(1, 0xFF, 0);
    EXPECT_EQ(edit.NotifyChange(), -1);
    edit.SetChangeCallback(record);
    EXPECT_EQ(edit.NotifyChange(), 7);
    edit.SetRange(0xFF, 0);
    EXPECT_EQ(edit.NotifyChange(), -1);
    EXPECT_EQ(calls.size(), 1u);
    // Text without a digit, empty or a lone minus, reads as 0.
    edit.setText("");
    EXPECT_EQ(edit.GetValue(), 0);
    edit.setText("-");
    EXPECT_EQ(edit.GetValue(), 0);
}

} // namespace
} // namespace lumera
