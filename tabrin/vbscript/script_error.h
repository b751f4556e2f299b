// Script errors: the number, text and line that a failed compilation or run reports.
#pragma once

#include <cstdint>
#include <string>

namespace tabrin::vbscript {

// Run-time error numbers the language gives.
enum ErrorNumber {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrSubscript = 9,
    ErrFixedArray = 10,
    ErrDivisionByZero = 11,
    ErrTypeMismatch = 13,
    ErrOutOfStack = 28,
    ErrInvalidNull = 94,
    ErrObjectRequired = 424,
    ErrNoSuchMember = 438,
    ErrWrongArguments = 450,
    ErrUndefinedVariable = 500,
    ErrIllegalAssignment = 501,
    ErrSyntax = 1002,
    ErrNotSupported = 1050,  // outside the language subset panels run
    ErrTimeout = 1051,
};

struct ScriptError {
    int number = 0;
    std::string description;
    int line = 0;          // 1-based line of the code that failed; 0 when not known
    bool compile = false;  // a compilation (syntax) error rather than a run-time error

    // The one-line report the panel shows.
    std::string message() const;
};

// Thrown by the interpreter; On Error Resume Next catches it. Err.Raise may give its own source and
// help; the interpreter's own errors leave them empty.
struct RuntimeError {
    int number;
    std::string description;
    std::string source = {};
    std::string helpFile = {};
    std::int32_t helpContext = 0;
};

// Thrown when the time-out stops a script; nothing in the script can catch it.
struct ScriptAbort {
    ScriptError error;
};

[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, std::string description);
std::string standardDescription(int number);

}  // namespace tabrin::vbscript
