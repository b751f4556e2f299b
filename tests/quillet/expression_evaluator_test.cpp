// Precedence, wrap-around, failures and messages of the script expression evaluator.
#include "quillet/expression_evaluator.h"

#include <gtest/gtest.h>

#include "quillet/variable_table.h"

namespace quillet {
namespace {

// Numbers inside the expression are hexadecimal, while the value here is an ordinary C++ constant:
// "10" pairs with 16.
struct ValueCase {
    const char* expression;
    std::int32_t value;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ValueCase; a failing case is then named by its expression.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.expression;
}

class EvaluatorValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EvaluatorValues, Computes)
{
    CVariableTable variables;
    variables.Add("X", 3);
    // The trailing underscore makes this a name rather than hex digits, so FF_ + ABC is 7 + 0xABC.
    variables.Add("FF_", 7);
    variables.Add("MIN", INT32_MIN);
    ExpressionEvaluator evaluator;
    // No case expects 12345, so a success code that leaves the result unwritten still fails the
    // comparison.
    std::int32_t result = 12345;
    ASSERT_EQ(evaluator.Evaluate(GetParam().expression, &variables, &result), 0)
        << GetParam().expression << ": " << evaluator.GetMessage();
    EXPECT_EQ(result, GetParam().value) << GetParam().expression;
}

// Several results differ from C. A leading minus acts as 0 minus what follows, so -1 >> 1 is 0 -
// (1 >> 1) = 0, and 2 * -3 is 2 * 0 - 3 = -3; parentheses restore the sign. && does not bind
// looser than ==, hence 0 for 1 == 1 && 2 == 2. Shift counts wrap at 32: 20 is 0x20, which shifts
// by 0. Arithmetic keeps the low 32 bits, so 10000 * 10000, being 2^32, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Script, EvaluatorValues,
    ::testing::Values(ValueCase{"1+2*3", 7}, ValueCase{"(1+2)*3", 9}, ValueCase{"8-2-1", 5}, ValueCase{"2 * -3", -3},
                      ValueCase{"2*(-5)", -10}, ValueCase{"-(5)", -5}, ValueCase{"-1 >> 1", 0},
                      ValueCase{"(-1) >> 1", -1}, ValueCase{"10", 16}, ValueCase{"0x10", 16}, ValueCase{"1.5", 1},
                      ValueCase{"FF_", 7}, ValueCase{"FF_ + ABC", 7 + 0xABC}, ValueCase{"1 == 1 && 2 == 2", 0},
                      ValueCase{"1 << 20", 1}, ValueCase{"1 << 1f", INT32_MIN}, ValueCase{"(0-7) / 2", -3},
                      ValueCase{"(0-7) \\ 2", -3}, ValueCase{"(0-7) % 2", -1}, ValueCase{"5 !| 2", ~7},
                      ValueCase{"6 !& 3", ~2}, ValueCase{"X < -1", 0}, ValueCase{"X >= 3", 1},
                      ValueCase{"X != 3 || X <= 2", 1}, ValueCase{"X ^ 1", 2}, ValueCase{"X & 2 | 4", 6},
                      ValueCase{"7FFFFFFF + 1", INT32_MIN}, ValueCase{"MIN - 1", INT32_MAX},
                      ValueCase{"10000 * 10000", 0}, ValueCase{"MIN * (0-1)", INT32_MIN}, ValueCase{"MIN * -1", -1},
                      ValueCase{"MIN >> 1f", -1}, ValueCase{"-1 << 0", -1}, ValueCase{"MIN / 1", INT32_MIN},
                      ValueCase{"X > 2 && X < 4", 1}, ValueCase{"123456789", 0x23456789}));

struct FailureCase {
    const char* expression;
    int code;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.expression;
}

class EvaluatorFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EvaluatorFailures, FailsWithCodeAndMessage)
{
    CVariableTable variables;
    // The name is also a hex digit, and the variable wins: a % (a - 1) divides by zero only
    // because a is 1, not 0xA.
    variables.Add("a", 1);
    // The lowest value divided by -1 has no 32-bit result; both / and % must report that as an
    // error.
    variables.Add("MIN", INT32_MIN);
    ExpressionEvaluator evaluator;
    std::int32_t result = 0;
    // Not an ASSERT, so the message is still checked when the code differs.
    EXPECT_EQ(evaluator.Evaluate(GetParam().expression, &variables, &result), GetParam().code)
        << GetParam().expression;
    EXPECT_EQ(evaluator.GetMessage(), GetParam().message) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    Script, EvaluatorFailures,
    ::testing::Values(
        FailureCase{"a<-1", 3, "[Syntax Error] can not recognize operand"},
        FailureCase{"a==-1", 3, "[Syntax Error] can not recognize operand"},
        FailureCase{"!a", 3, "[Syntax Error] can not recognize operand"},
        FailureCase{"(1", 1, "[Syntax Error] the number of '(' ')' doen not match"},
        FailureCase{"1)", 1, "[Syntax Error] the number of '(' ')' doen not match"},
        FailureCase{"1 2", 4, "[illegal grammer] undefined variable[2]"},
        FailureCase{"a a", 4, "[Unknown Error]"},
        FailureCase{"5 +", 1, "[illegal grammer] undefined variable[5]"},
        FailureCase{"_1", 3, "[Syntax Error] can not recognize operand[_1]"},
        FailureCase{"#5", 3, "[Syntax Error] can not recognize operand"},
        FailureCase{"a / 0", ExpressionEvaluator::ArithmeticError, "[Arithmetic Error] division by zero"},
        FailureCase{"a % (a - 1)", ExpressionEvaluator::ArithmeticError, "[Arithmetic Error] division by zero"},
        FailureCase{"MIN / (0-1)", ExpressionEvaluator::ArithmeticError, "[Arithmetic Error] division overflow"},
        FailureCase{"MIN % (0-1)", ExpressionEvaluator::ArithmeticError, "[Arithmetic Error] division overflow"},
        FailureCase{"", 1, "[Syntax Error] expression has no operand"},
        FailureCase{" ( ) ", 1, "[Syntax Error] expression has no operand"}));

TEST(ExpressionEvaluator, PostfixFormAndOperatorMatching)
{
    ExpressionEvaluator evaluator;
    std::string postfix;
    ASSERT_EQ(evaluator.ToPostfix("-5 + X*2", postfix), 0);
    // The inserted 0 turns the leading minus into a subtraction, and a space precedes each token.
    EXPECT_EQ(postfix, " 0 5 - X 2 * +");
    // The return value identifies the operator and is not its length, which is 2 here.
    EXPECT_EQ(ExpressionEvaluator::MatchOperator("<<3"), 5);
    // "<-" is not split into "<" and a sign, which is why a<-1 fails but X < -1 evaluates.
    EXPECT_EQ(ExpressionEvaluator::MatchOperator("<-1"), -1);
    EXPECT_EQ(ExpressionEvaluator::MatchOperator("x"), -1);
    // Dots, underscores and digits belong to the operand; the count stops at the plus.
    EXPECT_EQ(ExpressionEvaluator::OperandLength("a.b_1+2"), 5);
}

}  // namespace
}  // namespace quillet
