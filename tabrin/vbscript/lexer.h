// The VBScript tokenizer: words, numbers, strings, operators and statement ends, with their lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tabrin/vbscript/value.h"

namespace tabrin::vbscript {

enum class Tok { End, Newline, Word, Number, String, Op };

struct Token {
    Tok kind = Tok::End;
    std::string text;   // Word: lower case; String: the value; Op: the operator
    std::string spelt;  // Word: as written
    Value number;
    int line = 0;
    bool spaceBefore = false;  // "a (b)" versus "a(b)"
    // Newline: the first of the statement ends merged into it was ':' ("Then :" then the line end).
    bool colonFirst = false;
};

// Tokenizes the whole text; lines count from firstLine. Throws ScriptError (compile) on a bad token.
std::vector<Token> tokenize(std::string_view text, int firstLine = 1);

}  // namespace tabrin::vbscript
