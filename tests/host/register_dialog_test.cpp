// The host's register dialog over the bus gate's read and write exports.
#include "host/register_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

int lastRead[3];
int readRegister(int id, int reg, int mask)
{
    lastRead[0] = id;
    lastRead[1] = reg;
    lastRead[2] = mask;
    return -2;
}

int lastWrite[4];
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

TEST(RegisterDialog, ParsesHexAsTyped)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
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
    EXPECT_EQ(dialog.valueEdit()->text(), "FFFFFFFE");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "ReadRBUSMP(0x43, 0x3808, 0xFFFF) = 0xFFFFFFFE");

    dialog.deviceEdit()->setText("42");
    dialog.valueEdit()->setText("0x2");
    dialog.maskEdit()->setText("F0");
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(lastWrite[0], 0x42);
    EXPECT_EQ(lastWrite[1], 0x3808);
    EXPECT_EQ(lastWrite[2], 2);
    EXPECT_EQ(lastWrite[3], 0xF0);
    EXPECT_EQ(dialog.status(), "WriteRBUSMP(0x42, 0x3808, 0x2, 0xF0) = 1");
}

TEST(RegisterDialog, BadFieldsCallNothing)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    host::RegisterDialog dialog(nullptr, readRegister, writeRegister, nullptr);
    writes = 0;
    dialog.valueEdit()->setText("zz");
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(dialog.status(), "The value must be a hexadecimal number");
    dialog.valueEdit()->setText("1");
    dialog.registerEdit()->setText("");
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(dialog.status(), "Device id, register and mask must be hexadecimal numbers");

    host::RegisterDialog readOnly(nullptr, readRegister, nullptr, nullptr);
    EXPECT_TRUE(readOnly.readButton()->isEnabled());
    EXPECT_FALSE(readOnly.writeButton()->isEnabled());
}

}  // namespace
