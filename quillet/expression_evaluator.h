// The script expression evaluator: 32-bit integer expressions through a postfix form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

class CVariableTable;

struct ScriptOperator {
    const char* text;
    int precedence;
};

// Entry 0 is the operator character set; entries 1..21 are the operators.
extern const ScriptOperator ScriptOperatorTable[22];

class ExpressionEvaluator {
public:
    // Result codes besides 0 (success), 1, 3 and 4: arithmetic that has no 32-bit result.
    static constexpr int ArithmeticError = 5;

    virtual ~ExpressionEvaluator() = default;

    int Evaluate(const std::string& expression, const CVariableTable* variables, std::int32_t* result);
    int ToPostfix(const std::string& infix, std::string& postfix);
    int EvaluatePostfix(const std::string& postfix, const CVariableTable* variables, std::int32_t* result);
    static int MatchOperator(std::string_view rest);
    static int OperandLength(std::string_view rest);

    const std::string& GetMessage() const { return message_; }

private:
    std::string message_ = "[Unknown Error]";
};

}  // namespace quillet
