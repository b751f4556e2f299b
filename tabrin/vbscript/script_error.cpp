// Script errors.
#include "tabrin/vbscript/script_error.h"

namespace tabrin::vbscript {

// Maps error numbers to text and throws them as RuntimeError. The one-argument raise looks the
// text up by number, the other takes the caller's own, and a number with no case still gets a
// generic text, so the description is never empty by default. For reporting, message() builds one
// line from a ScriptError's fields.
std::string standardDescription(int number)
{
    switch (number) {
    case ErrInvalidCall: return "Invalid procedure call or argument";
    case ErrOverflow: return "Overflow";
    case ErrOutOfMemory: return "Out of memory";
    case ErrSubscript: return "Subscript out of range";
    case ErrFixedArray: return "This array is fixed or temporarily locked";
    case ErrDivisionByZero: return "Division by zero";
    case ErrTypeMismatch: return "Type mismatch";
    case ErrOutOfStack: return "Out of stack space";
    case ErrInvalidNull: return "Invalid use of Null";
    case ErrObjectRequired: return "Object required";
    case ErrNoSuchMember: return "Object doesn't support this property or method";
    case ErrWrongArguments: return "Wrong number of arguments or invalid property assignment";
    case ErrUndefinedVariable: return "Variable is undefined";
    case ErrIllegalAssignment: return "Illegal assignment";
    case ErrSyntax: return "Syntax error";
    case ErrTimeout: return "Script timed out";
    default: return "Unknown runtime error";
    }
}

void raise(int number)
{
    throw RuntimeError{number, standardDescription(number)};
}

void raise(int number, std::string description)
{
    throw RuntimeError{number, std::move(description)};
}

std::string ScriptError::message() const
{
    std::string text = compile ? "VBScript compilation error " : "VBScript runtime error ";
    text += std::to_string(number);
    if (line > 0)
        text += " at line " + std::to_string(line);
    text += ": " + description;
    return text;
}

}  // namespace tabrin::vbscript
