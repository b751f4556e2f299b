// The register script tokenizer: token kinds, tokens and the reader over one script text.
#pragma once

#include <cstdint>
#include <string>

namespace quillet {

enum ScriptTokenKind : std::int32_t {
    TokName = 0,
    TokNumber = 1,
    TokHexName = 2,
    TokQuoted = 3,
    TokHash = 4,
    TokInclude = 5,
    TokDefine = 6,
    TokUndef = 7,
    TokIfdef = 8,
    TokIfndef = 9,
    TokElseifdef = 10,
    TokElseifndef = 11,
    TokIf = 12,
    TokElseif = 13,
    TokElse = 14,
    TokEndif = 15,
    TokDelay = 16,
    TokOther = 17,
    TokEnd = 18,
    TokLineEnd = 19,
    TokComment = 20,
    TokHashComment = 21,
    TokGroupOpen = 22,
    TokGroupClose = 23,
    TokPublic = 25,
    TokPrivate = 26,
    TokEqual = 27,
    TokBar = 28,
    TokAmpersand = 29,
    TokIfcon = 30,
    TokElseifcon = 31,
    TokChk = 32,
};

struct ScriptToken {
    std::int32_t kind = TokEnd;
    std::string text;
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::int32_t startOffset = 0;

    const std::string& GetText() const { return text; }
    void GetPosition(int& lineOut, int& columnOut) const
    {
        lineOut = line;
        columnOut = column;
    }
};

// Reads tokens from a NUL-terminated script text that the caller owns and keeps alive. The text
// is written to by BlankGroupMarker, so it must be a private, mutable copy.
class ScriptTokenizer {
public:
    explicit ScriptTokenizer(char* text);

    void NextToken(ScriptToken& slot);
    // Raw characters up to a comment, a line end or the end of the text; the cursor stops there.
    const std::string& ReadRestOfLine();
    std::string GetRestOfLine() const { return restOfLine_; }
    std::string GetCommentText() const { return commentText_; }
    void BlankGroupMarker();

    static bool IsWordChar(char c);

private:
    enum class CommentMode { RestOfLine, Block };

    char peek(int ahead = 0) const { return text_[cursor_ + ahead]; }
    void take();
    void newLine();
    void ReadWord();
    void ReadNumber();
    void ReadQuoted();
    void SkipComment(CommentMode mode);

    char* text_;
    std::int32_t cursor_ = 0;
    std::int32_t line_ = 0;
    std::int32_t column_ = 0;
    std::string commentText_;
    std::string restOfLine_;
    std::string token_;
    std::int32_t kind_ = TokEnd;
};

}  // namespace quillet
