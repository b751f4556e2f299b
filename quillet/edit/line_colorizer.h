// Colourisers of the colour edit window: one colour per character of a line, keyword sets.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quillet {

using ColorRef = std::uint32_t;  // 0x00BBGGRR
using LineColors = std::vector<ColorRef>;

constexpr ColorRef kDefaultTextColor = 0x000000;
constexpr ColorRef kKeywordColor = 0xFF0000;
constexpr ColorRef kRegFileCommentColor = 0x50A050;
constexpr ColorRef kRegFileNoteColor = 0xB40000;  // from ";;" on
constexpr ColorRef kRegFileChapterColor = 0x0014B4;
constexpr ColorRef kScriptCommentColor = 0x007800;

// Exact, case-sensitive words.
class CKeywordSet {
public:
    void add(const std::string& word) { words_.insert(word); }
    bool contains(const std::string& word) const { return words_.count(word) != 0; }
    bool empty() const { return words_.empty(); }

private:
    std::set<std::string> words_;
};

// Marks the words of its keyword set.
class CLineColorizer {
public:
    virtual ~CLineColorizer() = default;
    // Makes `colours` hold one entry per character of `text` and colours them. Mode 1 limits the
    // keyword pass to [0, position), any other mode to [position, end).
    virtual void Colorize(const std::string& text, LineColors& colours, int position, int mode);
    // Adds the white-space separated words of a file; nothing for an empty path or an unreadable file.
    virtual void LoadFromFile(const char* path);
    virtual bool IsKeyword(const std::string& word) const { return keywords_.contains(word); }
    void AddKeywords(const std::vector<std::string>& words);

protected:
    static void resetColors(const std::string& text, LineColors& colours);
    static void fill(LineColors& colours, std::size_t from, std::size_t to, ColorRef colour);
    void keywordPass(const std::string& text, LineColors& colours, int position, int mode) const;

private:
    CKeywordSet keywords_;
};

// A colouriser that scans each line for its first comment mark and carries the block-comment state
// from line to line, in the order the lines are coloured.
class CMarkColorizer : public CLineColorizer {
public:
    int markKind() const { return markKind_; }
    bool inBlockComment() const { return inBlockComment_ != 0; }

protected:
    int inBlockComment_ = 0;
    int markKind_ = 0;
};

// Register text files: chapter lines, ";" "//" ";;" comments and "/*" "*/" blocks.
class CRegFileColorizer : public CMarkColorizer {
public:
    void Colorize(const std::string& text, LineColors& colours, int position, int mode) override;
    // Position of the first mark and its kind (markKind()); updates the block-comment state.
    int ScanLine(const std::string& text);
};

// Register scripts: comments, blocks and keywords; ";{", ";}" and ";#" start no comment.
class CScriptColorizer : public CMarkColorizer {
public:
    void Colorize(const std::string& text, LineColors& colours, int position, int mode) override;
    int ScanLine(const std::string& text);
};

// The words the script edit pane gives its colouriser, in order.
const std::vector<std::string>& ScriptEditKeywords();

}  // namespace quillet
