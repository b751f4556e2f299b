// What the output list and variable list ask register help for, and the two-window container of
// the panes.
#include <optional>
#include <ostream>
#include <string>

#include <QTest>
#include <gtest/gtest.h>

#include "quillet/editui/split_pair_wnd.h"
#include "quillet/tool/output_panes.h"
#include "tessel/ui/tip_list_box.h"
#include "tests/support/counting_delegate.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace quillet {
namespace {

struct HelpCase {
    const char* line;
    std::optional<platform::LParam> output;
    std::optional<platform::LParam> variable;
};

void PrintTo(const HelpCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class RegisterHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(RegisterHelp, ReadsTheLeadingNumbers)
{
    const HelpCase& c = GetParam();
    EXPECT_EQ(OutputLineHelp(c.line), c.output) << c.line;
    EXPECT_EQ(VariableLineHelp(c.line), c.variable) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisterHelp,
                         ::testing::Values(HelpCase{"102 670 5 ffff ;(5)msdelay", 0x1020670, 0x102},
                                           HelpCase{"42 3808 1 ff", 0x423808, 0x42},
                                           HelpCase{"GAIN 10 [10]", std::nullopt, std::nullopt},
                                           HelpCase{"C0 10 [10]", 0xC00010, 0xC0},
                                           HelpCase{"42", std::nullopt, 0x42},
                                           HelpCase{"", std::nullopt, std::nullopt}));

TEST(SplitPair, LaysOutSideBySideOrStacked)
{
    zt::test::qtApp();
    QWidget owner;
    auto* pair = new CSplitPairWnd;
    ASSERT_TRUE(pair->Create(&owner));
    pair->setGeometry(0, 0, 400, 300);
    auto* first = new QWidget;
    auto* second = new QWidget;
    pair->SetPanes(first, second, 30, 0);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 30, 300));
    EXPECT_EQ(second->geometry(), QRect(30, 0, 370, 300));
    pair->SetPanes(first, second, 30, 1);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(second->geometry(), QRect(0, 30, 400, 270));
    EXPECT_EQ(first->parentWidget(), pair);
}

// A run adds its output lines in one go: the list measures each about once, not every line it holds
// for each line added, and shows the newest selected when the event loop turns.
TEST(ListFilePane, MeasuresARunsLinesOnceAndSelectsTheNewest)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    QWidget owner;
    owner.resize(300, 200);
    auto* pane = new CListFilePane;
    ASSERT_TRUE(pane->Create(&owner));
    pane->setGeometry(owner.rect());
    owner.show();
    zt::test::expectRowsMeasuredOnce(*pane->list(), 300,
                                     [&](int i) { pane->AddLine("42 " + std::to_string(3000 + i) + " 1 ff"); });
}

}  // namespace
}  // namespace quillet
