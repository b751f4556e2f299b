// The built-in functions and constants of the language subset.
#pragma once

#include <string_view>

#include "tabrin/vbscript/nodes.h"

namespace tabrin::vbscript {

struct Builtin {
    BuiltinFn fn;
    int minArgs;
    int maxArgs;  // -1: any number
};

// nullptr when the name is no built-in function.
const Builtin* findBuiltin(std::string_view lowerName);
// nullptr when the name is no built-in constant (vbCrLf, vbTab, ...).
const Value* builtinConstant(std::string_view lowerName);
// True for the functions panels may not use (objects, run-time code).
bool isRefusedFunction(std::string_view lowerName);

}  // namespace tabrin::vbscript
