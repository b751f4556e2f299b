// The host's register dialog over the bus gate's read and write exports.
#include "host/register_dialog.h"

#include <climits>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "host/host_font.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/text_fit.h"

namespace {

// Arguments of the latest readRegister call, in the order id, register, mask. They live at file
// level so that a plain function can pass them to the tests, and they keep their values from one
// test to the next.
int lastRead[3];
int readRegister(int id, int reg, int mask)
{
    lastRead[0] = id;
    lastRead[1] = reg;
    lastRead[2] = mask;
    // A negative result shows how the dialog formats the sign bit: -2 has to appear as FFFFFFFE.
    return -2;
}

int lastWrite[4];
// Counts calls across tests in the same process, so a test that expects no write zeroes it first.
int writes = 0;
int writeRegister(int id, int reg, int value, int mask)
{
    ++writes;
    lastWrite[0] = id;
    lastWrite[1] = reg;
    lastWrite[2] = value;
    lastWrite[3] = mask;
    return 1;
}

// Echoes the mask, so a table row picks the result to be displayed through its mask field:
// DDDDDDDD comes back as 0xDDDDDDDD.
int readMask(int, int, int mask)
{
    return mask;
}

int writeLowest(int, int, int, int)
{
    // INT_MIN has the longest decimal form of a 32-bit int, 11 characters with its sign, which
    // makes the write status as long as it can get.
    return INT_MIN;
}

TEST(RegisterDialog, ParsesHexAsTyped)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Surrounding spaces and a 0x prefix are accepted, but at least one digit must follow. Eight
    // digits fill the 32 bits, so FFFFFFFF is -1; a ninth digit or a minus sign is refused.
    const Case cases[] = {
        {"3A", 0x3A},  {"0x3a", 0x3A}, {" ff ", 0xFF},         {"FFFFFFFF", -1}, {"", std::nullopt},
        {"0x", std::nullopt}, {"12G", std::nullopt}, {"123456789", std::nullopt}, {"-1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::parseHex(c.text), c.value) << c.text;
}

TEST(RegisterDialog, ReadsAndWritesThroughTheExports)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    std::vector<std::string> reports;
    host::RegisterDialog dialog(nullptr, readRegister, writeRegister,
                                [&](const std::string& line) { reports.push_back(line); });
    dialog.deviceEdit()->setText("43");
    dialog.registerEdit()->setText("3808");
    dialog.maskEdit()->setText("FFFF");
    QTest::mouseClick(dialog.readButton(), Qt::LeftButton);
    EXPECT_EQ(lastRead[0], 0x43);
    EXPECT_EQ(lastRead[1], 0x3808);
    EXPECT_EQ(lastRead[2], 0xFFFF);
    // The read result replaces the value field's text, without the 0x prefix that the reported
    // line carries.
    EXPECT_EQ(dialog.valueEdit()->text(), "FFFFFFFE");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "ReadRBUSMP(0x43, 0x3808, 0xFFFF) = 0xFFFFFFFE");

    // The register field is left alone, so the write below still goes to 3808 from the read.
    dialog.deviceEdit()->setText("42");
    dialog.valueEdit()->setText("0x2");
    dialog.maskEdit()->setText("F0");
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(lastWrite[0], 0x42);
    EXPECT_EQ(lastWrite[1], 0x3808);
    EXPECT_EQ(lastWrite[2], 2);
    EXPECT_EQ(lastWrite[3], 0xF0);
    // A write's result is shown in decimal, unlike a read's, which is in hex.
    EXPECT_EQ(dialog.status(), "WriteRBUSMP(0x42, 0x3808, 0x2, 0xF0) = 1");
}

TEST(RegisterDialog, BadFieldsCallNothing)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    host::RegisterDialog dialog(nullptr, readRegister, writeRegister, nullptr);
    writes = 0;
    // Only the value is bad here, the other fields being as the dialog filled them. It is repaired
    // before the register is emptied, so each message is tied to a single bad field.
    dialog.valueEdit()->setText("zz");
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(dialog.status(), "The value must be a hexadecimal number");
    dialog.valueEdit()->setText("1");
    dialog.registerEdit()->setText("");
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(dialog.status(), "Device id, register and mask must be hexadecimal numbers");

    // Without a write function the dialog still opens and reads; just the write button is
    // disabled.
    host::RegisterDialog readOnly(nullptr, readRegister, nullptr, nullptr);
    EXPECT_TRUE(readOnly.readButton()->isEnabled());
    EXPECT_FALSE(readOnly.writeButton()->isEnabled());
}

// Every line the dialog can show, at its longest and with wide digits, reads whole at the host's
// font in the dialog as it opened: a window manager may keep a shown window's size, so the dialog
// is held at it. What the user typed stays.
TEST(RegisterDialog, EveryResultShowsWholeAsTheDialogOpened)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    // Set before any dialog is built, so that the opening size is worked out with the font the
    // texts are measured in.
    host::applyHostFont();
    struct Case {
        const char* device;
        const char* reg;
        const char* value;
        const char* mask;
        bool write;
        const char* status;
    };
    const Case cases[] = {
        {"42", "3800", "0", "FF", false, "ReadRBUSMP(0x42, 0x3800, 0xFF) = 0xFF"},
        {"FFFFFFFF", "FFFFFFFF", "0", "FFFFFFFF", false,
         "ReadRBUSMP(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) = 0xFFFFFFFF"},
        {"DDDDDDDD", "DDDDDDDD", "0", "DDDDDDDD", false,
         "ReadRBUSMP(0xDDDDDDDD, 0xDDDDDDDD, 0xDDDDDDDD) = 0xDDDDDDDD"},
        {"FFFFFFFF", "FFFFFFFF", "FFFFFFFF", "FFFFFFFF", true,
         "WriteRBUSMP(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) = -2147483648"},
        {"DDDDDDDD", "DDDDDDDD", "DDDDDDDD", "DDDDDDDD", true,
         "WriteRBUSMP(0xDDDDDDDD, 0xDDDDDDDD, 0xDDDDDDDD, 0xDDDDDDDD) = -2147483648"},
        {"42", "3800", "zz", "FF", true, "The value must be a hexadecimal number"},
        {"42", "", "0", "FF", false, "Device id, register and mask must be hexadecimal numbers"},
    };
    for (const Case& c : cases) {
        // A new dialog for each row, so that no size or text carries over from an earlier result.
        host::RegisterDialog dialog(nullptr, readMask, writeLowest, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Taken once the window is exposed, so this is the size it really opened at. From here a
        // long status can't make room for itself by enlarging the dialog.
        dialog.setFixedSize(dialog.size());
        dialog.deviceEdit()->setText(c.device);
        dialog.registerEdit()->setText(c.reg);
        dialog.valueEdit()->setText(c.value);
        dialog.maskEdit()->setText(c.mask);
        QTest::mouseClick(c.write ? dialog.writeButton() : dialog.readButton(), Qt::LeftButton);
        // Lets pending layout and paint events run, so the fit is measured on the dialog as it
        // then stands.
        QApplication::processEvents();
        EXPECT_EQ(dialog.status(), c.status);
        const auto faults = zt::test::textFitFaults(dialog);
        EXPECT_TRUE(faults.empty()) << c.status << "\n" << zt::test::describe(faults);
        EXPECT_EQ(dialog.deviceEdit()->text(), c.device);
        EXPECT_EQ(dialog.registerEdit()->text(), c.reg);
        EXPECT_EQ(dialog.maskEdit()->text(), c.mask);
        // A successful read overwrites the value field with its result, so the typed value is
        // expected to remain only after a write, including the refused "zz".
        if (c.write) {
            EXPECT_EQ(dialog.valueEdit()->text(), c.value) << c.status;
        }
    }
}

}  // namespace
