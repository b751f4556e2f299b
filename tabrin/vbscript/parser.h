// Turns VBScript text into the compiled tree, resolving names to slots where it can.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "tabrin/vbscript/nodes.h"

namespace tabrin::vbscript {

// One piece of code added to an engine: its procedures and its global statements live as long as
// the engine, since later code may call them.
struct Chunk {
    std::vector<std::unique_ptr<Procedure>> procedures;
    Block globals;
};

// Compiles code into a chunk and registers its procedures; throws ScriptError on a compilation error
// (nothing of the chunk is registered then).
std::unique_ptr<Chunk> compileCode(Runtime& rt, std::string_view code, int firstLine = 1);
// Compiles one expression in the global scope; throws ScriptError.
ExprPtr compileExpression(Runtime& rt, std::string_view text);

}  // namespace tabrin::vbscript
