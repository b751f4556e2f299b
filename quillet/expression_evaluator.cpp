// The script expression evaluator.
#include "quillet/expression_evaluator.h"

#include <cstring>
#include <limits>
#include <vector>

#include "quillet/hex_text.h"
#include "quillet/variable_table.h"

namespace quillet {

// Turns an infix integer expression into blank-separated postfix text, then runs that text on a
// value stack. Evaluate chains the two steps and stops at the first non-zero code; both find their
// tokens with MatchOperator and OperandLength. A table index is an operator's identity throughout:
// the Op constants, the operator stack and apply rely on the order of this table. Higher
// precedence binds tighter, and the levels are not those of C: shifts (17) come before + and -
// (16), and comparisons (13) after && and || (14), so 1==2&&3 groups as 1==(2&&3).
const ScriptOperator ScriptOperatorTable[22] = {
    {"!<>=*/%+-^&|\\", -1},
    {"*", 19}, {"/", 19}, {"\\", 19}, {"%", 18}, {"<<", 17}, {">>", 17}, {"-", 16}, {"+", 16},
    {"^", 15}, {"&", 15}, {"|", 15}, {"!|", 15}, {"&&", 14}, {"||", 14}, {"!&", 15},
    {"==", 13}, {"<", 13}, {">", 13}, {">=", 13}, {"!=", 13}, {"<=", 13},
};

namespace {

constexpr int OpMul = 1, OpDiv = 2, OpBackslash = 3, OpMod = 4, OpShl = 5, OpShr = 6, OpSub = 7, OpAdd = 8,
              OpXor = 9, OpAnd = 10, OpOr = 11, OpNor = 12, OpLogAnd = 13, OpLogOr = 14, OpNand = 15,
              OpEq = 16, OpLt = 17, OpGt = 18, OpGe = 19, OpNe = 20, OpLe = 21;

bool isOperatorChar(char c)
{
    // strchr also finds the terminating zero, so without the first test '\0' would count as an
    // operator.
    return c != '\0' && std::strchr(ScriptOperatorTable[0].text, c) != nullptr;
}

// Applies operator k; false when the result does not exist (division by zero, INT_MIN / -1).
bool apply(int k, std::int32_t a, std::int32_t b, std::int32_t& out, std::string& message)
{
    // Multiply, add, subtract and left shift work on unsigned copies because signed overflow is
    // undefined; 0x7FFFFFFF + 1 wraps to -2147483648.
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (k) {
    case OpMul: out = static_cast<std::int32_t>(ua * ub); return true;
    case OpDiv:
    case OpBackslash:
    case OpMod:
        if (b == 0) {
            message = "[Arithmetic Error] division by zero";
            return false;
        }
        if (a == std::numeric_limits<std::int32_t>::min() && b == -1) {
            message = "[Arithmetic Error] division overflow";
            return false;
        }
        out = k == OpMod ? a % b : a / b;
        return true;
    // Only the low five bits of the count are used, as shifting by 32 or more is undefined: 1 <<
    // 33 gives 2.
    case OpShl: out = static_cast<std::int32_t>(ua << (ub & 31u)); return true;
    case OpShr: out = a >> (ub & 31u); return true;
    case OpSub: out = static_cast<std::int32_t>(ua - ub); return true;
    case OpAdd: out = static_cast<std::int32_t>(ua + ub); return true;
    case OpXor: out = a ^ b; return true;
    case OpAnd: out = a & b; return true;
    case OpOr: out = a | b; return true;
    case OpNor: out = ~(a | b); return true;
    case OpLogAnd: out = (a != 0 && b != 0) ? 1 : 0; return true;
    case OpLogOr: out = (a != 0 || b != 0) ? 1 : 0; return true;
    case OpNand: out = ~(a & b); return true;
    case OpEq: out = a == b; return true;
    case OpLt: out = a < b; return true;
    case OpGt: out = a > b; return true;
    case OpGe: out = a >= b; return true;
    case OpNe: out = a != b; return true;
    case OpLe: out = a <= b; return true;
    default: return false;
    }
}

bool isSpace(char c)
{
    return isScriptSpace(c);
}

}  // namespace

// Takes the whole run of operator characters and needs an exact match, so "<=" is not read as "<"
// and then "=". For the same reason "+-" with no blank between matches nothing and gives -1.
int ExpressionEvaluator::MatchOperator(std::string_view rest)
{
    std::size_t n = 0;
    while (n < rest.size() && isOperatorChar(rest[n]))
        ++n;
    if (n == 0)
        return -1;
    const std::string_view run = rest.substr(0, n);
    for (int k = 1; k < 22; ++k) {
        if (run == ScriptOperatorTable[k].text)
            return k;
    }
    return -1;
}

int ExpressionEvaluator::OperandLength(std::string_view rest)
{
    int n = 0;
    for (char c : rest) {
        if (!(isScriptLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_'))
            break;
        ++n;
    }
    return n;
}

// Operands go straight to the output, while operators wait on a stack until a weaker or equal one,
// a ")" or the end releases them. Returns 1 for unbalanced parentheses and 3 for text that is
// neither operator nor operand. Missing or surplus operands are left for EvaluatePostfix to find.
int ExpressionEvaluator::ToPostfix(const std::string& infix, std::string& postfix)
{
    // The operator stack holds table indices; 0 stands for "(".
    constexpr int Open = 0;
    postfix.clear();
    std::vector<int> stack;
    auto popToOutput = [&] {
        // The blank keeps neighbouring operators apart; "+*" run together would match no table
        // entry.
        postfix += ' ';
        postfix += ScriptOperatorTable[stack.back()].text;
        stack.pop_back();
    };
    bool lastWasOperator = false;
    std::size_t i = 0;
    while (i < infix.size()) {
        if (isSpace(infix[i])) {
            ++i;
            continue;
        }
        const std::string_view rest = std::string_view(infix).substr(i);
        if (infix[i] == '(') {
            stack.push_back(Open);
            ++i;
        } else if (infix[i] == ')') {
            while (!stack.empty() && stack.back() != Open)
                popToOutput();
            if (stack.empty()) {
                message_ = "[Syntax Error] the number of '(' ')' doen not match";
                return 1;
            }
            stack.pop_back();
            ++i;
        } else if (const int k = MatchOperator(rest); k > 0) {
            // A leading sign has no left operand and gets a 0 to work on: "-3" becomes "0 3 -".
            if (postfix.empty() || lastWasOperator)
                postfix += " 0";
            const int precedence = ScriptOperatorTable[k].precedence;
            // Popping on equal precedence groups operators from the left: 8-3-2 becomes "8 3 - 2
            // -", which is 3.
            while (!stack.empty() && stack.back() != Open && ScriptOperatorTable[stack.back()].precedence >= precedence)
                popToOutput();
            stack.push_back(k);
            lastWasOperator = true;
            i += std::strlen(ScriptOperatorTable[k].text);
        } else {
            const int n = OperandLength(rest);
            if (n == 0) {
                message_ = "[Syntax Error] can not recognize operand";
                return 3;
            }
            postfix += ' ';
            postfix.append(rest.substr(0, n));
            lastWasOperator = false;
            i += n;
        }
    }
    while (!stack.empty()) {
        if (stack.back() == Open) {
            message_ = "[Syntax Error] the number of '(' ')' doen not match";
            return 1;
        }
        popToOutput();
    }
    return 0;
}

// Returns 1 when an operator lacks an operand or there is no operand at all, 3 for an unreadable
// operand, 4 when values are left over, as from "1 2", and ArithmeticError when apply fails. The
// result is written only on success.
int ExpressionEvaluator::EvaluatePostfix(const std::string& postfix, const CVariableTable* variables,
                                         std::int32_t* result)
{
    std::vector<std::int32_t> stack;
    std::size_t i = 0;
    while (i < postfix.size()) {
        if (isSpace(postfix[i])) {
            ++i;
            continue;
        }
        const std::string_view rest = std::string_view(postfix).substr(i);
        if (const int k = MatchOperator(rest); k > 0) {
            if (stack.empty())
                return 1;
            // The right operand was pushed last, so it comes off first: "7 2 -" is 7 - 2.
            const std::int32_t b = stack.back();
            stack.pop_back();
            if (stack.empty())
                return 1;
            const std::int32_t a = stack.back();
            stack.pop_back();
            std::int32_t value = 0;
            if (!apply(k, a, b, value, message_))
                return ArithmeticError;
            stack.push_back(value);
            i += std::strlen(ScriptOperatorTable[k].text);
            continue;
        }
        const int n = OperandLength(rest);
        if (n == 0) {
            message_ = "[Syntax Error] can not recognize operand";
            return 3;
        }
        const std::string operand(rest.substr(0, n));
        std::int32_t value = 0;
        // A variable wins over a number of the same spelling, so one named "beef" hides 0xbeef.
        // Bare digits are hexadecimal, "10" being 16. The undefined-variable text stays in
        // message_ even when scanHex then succeeds, so success is told by the return code and not
        // by the message.
        if (variables == nullptr || variables->GetValue(operand, value) < 0) {
            message_ = "[illegal grammer] undefined variable[" + operand + "]";
            const auto number = scanHex(operand);
            if (!number) {
                message_ = "[Syntax Error] can not recognize operand[" + operand + "]";
                return 3;
            }
            value = *number;
        }
        stack.push_back(value);
        i += n;
    }
    // "()" ends up here, since ToPostfix turns it into empty text without an error.
    if (stack.empty()) {
        message_ = "[Syntax Error] expression has no operand";
        return 1;
    }
    const std::int32_t value = stack.back();
    stack.pop_back();
    if (!stack.empty())
        return 4;
    if (result != nullptr)
        *result = value;
    return 0;
}

int ExpressionEvaluator::Evaluate(const std::string& expression, const CVariableTable* variables,
                                  std::int32_t* result)
{
    std::string postfix;
    const int code = ToPostfix(expression, postfix);
    if (code != 0)
        return code;
    return EvaluatePostfix(postfix, variables, result);
}

}  // namespace quillet
