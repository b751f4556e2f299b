// What a panel's edit field computes from typed text, its limits and its bit field.
#include <gtest/gtest.h>

#include "tabrin/panel/spin_value.h"

namespace tabrin {
namespace {

// Types text into a SpinValue and checks the text it shows and the 32-bit word it stores into. The
// word stays with the test, and the field reaches it through the pointer given to SetStorage.
// CommitText reads, limits and stores; RefreshFromStorage goes the other way and shows what the
// word now holds.
TEST(SpinValue, HexadecimalFieldShowsAndStores)
{
    std::int32_t word = 0;
    SpinValue f;
    f.SetStorage(&word);
    f.Init(255, 16777215, 0);
    EXPECT_EQ(f.text(), "ff");
    f.CommitText("1F");
    EXPECT_EQ(word, 31);
    EXPECT_EQ(f.text(), "1f");
}

TEST(SpinValue, DecimalFieldIsClampedToItsLimits)
{
    std::int32_t word = 0;
    SpinValue f;
    f.SetStorage(&word);
    f.SetFormat(1);
    // Arguments are the value, the maximum and the minimum, in that order.
    f.Init(15, 20, 10);
    f.CommitText("25");
    EXPECT_EQ(word, 20);
    EXPECT_EQ(f.text(), "20");
    f.CommitText("abc");
    EXPECT_EQ(word, 10);  // unreadable reads 0, clamped to the minimum
}

TEST(SpinValue, HundredthsField)
{
    std::int32_t word = 7;
    SpinValue f;
    f.SetStorage(&word);
    f.SetFormat(2);
    f.Init(0, 16777215, 0);
    // Stored as whole hundredths: 1.234 becomes 123 and the third decimal is lost.
    f.CommitText("1.234");
    EXPECT_EQ(word, 123);
    EXPECT_EQ(f.text(), "1.23");
    // -0.5 reads -49: the field blanks and nothing is stored.
    EXPECT_EQ(f.ReadValue("-0.5"), -49);
    f.CommitText("-0.5");
    EXPECT_EQ(f.text(), "");
    EXPECT_EQ(word, 123);
}

TEST(SpinValue, BitFieldOfAVariable)
{
    std::int32_t word = 0x1234;
    SpinValue f;
    f.SetStorage(&word);
    f.Init(word, 16777215, 0);
    // The lowest mask bit is bit 4, so 0x1234 shows as 3. Stepping to 4 puts 0x40 back under the
    // mask and leaves the other digits alone, giving 0x1244.
    f.SetMask(0x0F0);
    EXPECT_EQ(f.shift(), 4);
    f.RefreshFromStorage();
    EXPECT_EQ(f.text(), "3");
    f.Step(f.text(), +1);
    EXPECT_EQ(word, 0x1244);
}

TEST(SpinValue, ZeroMaskNeverShiftsByTheWordWidth)
{
    std::int32_t word = 0x5A5A;
    SpinValue f;
    f.SetStorage(&word);
    f.Init(word, 16777215, 0);
    // With no bit set the shift comes out as 32, and C++ leaves a 32-bit shift by 32 undefined, so
    // this case must not shift. Nothing is stored and the field reads 0.
    f.SetMask(0);
    EXPECT_EQ(f.shift(), 32);
    f.CommitText("7f");
    EXPECT_EQ(word, 0x5A5A);
    f.RefreshFromStorage();
    EXPECT_EQ(f.text(), "0");
    // The other extreme, a single top bit: 1 lands in bit 31 and the rest of the word is kept.
    f.SetMask(static_cast<int>(0x80000000u));
    f.CommitText("1");
    EXPECT_EQ(static_cast<std::uint32_t>(word), 0x80005A5Au);
}

TEST(SpinValue, StepsOnAnEmptyField)
{
    SpinValue f;
    f.Init(0, 100, 5);
    // An empty field counts as -1, so one step up gives 0 and one step down gives -2.
    f.Step("", +1);
    EXPECT_EQ(f.text(), "5");  // 0 clamped to the minimum
    f.Step("", -1);
    EXPECT_EQ(f.text(), "");   // -2 blanks the field
    EXPECT_EQ(f.value(), -2);
}

TEST(SpinValue, TypingHoldsOffRefreshes)
{
    std::int32_t word = 3;
    SpinValue f;
    f.SetStorage(&word);
    f.Init(3, 100, 0);
    f.setTyping(true);
    word = 9;
    f.RefreshFromStorage();
    EXPECT_EQ(f.text(), "3");
    f.CommitText("4");
    EXPECT_FALSE(f.typing());
    // The commit stored 4, so the word is changed again to prove that refreshes work once typing
    // has ended.
    word = 9;
    f.RefreshFromStorage();
    EXPECT_EQ(f.text(), "9");
}

}  // namespace
}  // namespace tabrin
