// Colourisers of the colour edit window.
#include "quillet/edit/line_colorizer.h"

#include <algorithm>
#include <fstream>

#include "platform/core/paths.h"
#include "quillet/hex_text.h"

namespace quillet {

namespace {

// Colours one line per call: the colours are reset to the default, one per character, and ranges
// are then painted over them. The base colouriser paints keywords only. The other two first call
// ScanLine, which returns the column of a mark, leaves its kind in markKind_ and updates
// inBlockComment_. That flag survives the call, so the result for a line depends on the lines
// coloured before it, and they need to be passed in text order.
bool startsAt(const std::string& text, std::size_t at, const char* mark)
{
    return text.compare(at, std::char_traits<char>::length(mark), mark) == 0;
}

// Kinds of the first mark found on a line.
constexpr int kNoMark = 0;
constexpr int kLineComment = 1;
constexpr int kBlockOpens = 4;
constexpr int kBlockCloses = 5;
constexpr int kChapter = 10;
constexpr int kNote = 11;

}  // namespace

void CLineColorizer::resetColors(const std::string& text, LineColors& colours)
{
    colours.assign(text.size(), kDefaultTextColor);
}

void CLineColorizer::fill(LineColors& colours, std::size_t from, std::size_t to, ColorRef colour)
{
    // Only the end is clamped; a start at or past it paints nothing.
    to = std::min(to, colours.size());
    for (std::size_t i = from; i < to; ++i)
        colours[i] = colour;
}

void CLineColorizer::Colorize(const std::string& text, LineColors& colours, int position, int mode)
{
    resetColors(text, colours);
    keywordPass(text, colours, position, mode);
}

// Mode 1 searches the text before `position`, other modes the text from there to the end. With
// position 6, "delay // x" is searched in columns 0 to 5 in mode 1.
void CLineColorizer::keywordPass(const std::string& text, LineColors& colours, int position, int mode) const
{
    const std::size_t at = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(text.size())));
    std::size_t i = mode == 1 ? 0 : at;
    const std::size_t end = mode == 1 ? at : text.size();
    while (i < end) {
        const char c = text[i];
        // Characters that cannot start a word are passed one at a time, so in "(delay" the word
        // begins at the d. Once begun, it takes in everything up to a space, so "delay)" is looked
        // up with its bracket.
        if (!isScriptAlnum(c) && c != '#' && c != ';' && c != '{' && c != '}') {
            ++i;
            continue;
        }
        // A word runs to the next space; a tab belongs to it.
        std::size_t stop = i;
        while (stop < end && text[stop] != ' ')
            ++stop;
        std::size_t first = i;
        std::size_t last = stop;
        while (first < last && isScriptSpace(text[first]))
            ++first;
        while (last > first && isScriptSpace(text[last - 1]))
            --last;
        // Trimming affects the lookup alone; the paint covers the untrimmed run from i to stop.
        if (IsKeyword(text.substr(first, last - first)))
            fill(colours, i, stop, kKeywordColor);
        i = stop;
    }
}

// Words are separated by whitespace and join those already held. A null or empty path, or a file
// that does not open, leaves the keywords as they were.
void CLineColorizer::LoadFromFile(const char* path)
{
    if (!path || !*path)
        return;
    std::ifstream in = platform::openReadableStream(path);
    if (!in)
        return;
    std::string word;
    while (in >> word)
        keywords_.add(word);
}

void CLineColorizer::AddKeywords(const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        keywords_.add(word);
}

// Stops at the first mark from the left and returns its column. 0 means either a mark at column 0
// or none at all, so callers have to look at markKind_ as well. For "ab // c" it returns 3 with
// kLineComment.
int CRegFileColorizer::ScanLine(const std::string& text)
{
    markKind_ = kNoMark;
    // The other marks take two characters, so a lone semicolon is the only one a single character
    // can form.
    if (text.size() == 1) {
        markKind_ = text[0] == ';' ? kLineComment : kNoMark;
        return 0;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (startsAt(text, i, "@@")) {
            markKind_ = kChapter;
        } else if (startsAt(text, i, "//")) {
            markKind_ = kLineComment;
        } else if (startsAt(text, i, "/*")) {
            markKind_ = kBlockOpens;
            // Stays set after the call, which is how the lines that follow are known to lie in the
            // comment.
            inBlockComment_ = 1;
        } else if (startsAt(text, i, ";;")) {
            // Tested before the single semicolon, which would otherwise match first and turn every
            // note into a line comment.
            markKind_ = kNote;
        } else if (text[i] == ';') {
            markKind_ = kLineComment;
        } else if (startsAt(text, i, "*/")) {
            markKind_ = kBlockCloses;
            inBlockComment_ = 0;
        } else {
            continue;
        }
        return static_cast<int>(i);
    }
    return 0;
}

void CRegFileColorizer::Colorize(const std::string& text, LineColors& colours, int, int)
{
    resetColors(text, colours);
    // Has to run before inBlockComment_ is read, because the scan may open or close the block on
    // this very line.
    const std::size_t mark = static_cast<std::size_t>(ScanLine(text));
    if (inBlockComment_)
        fill(colours, markKind_ == kBlockOpens ? mark : 0, text.size(), kRegFileCommentColor);
    else if (markKind_ == kBlockCloses)
        fill(colours, 0, mark + 2, kRegFileCommentColor);
    else if (markKind_ == kChapter)
        fill(colours, mark, text.size(), kRegFileChapterColor);
    else if (markKind_ == kNote)
        fill(colours, mark, text.size(), kRegFileNoteColor);
    else if (markKind_ == kLineComment)
        fill(colours, mark, text.size(), kRegFileCommentColor);
}

// Works like the CRegFileColorizer scan, but has no chapter or note marks, so ";;" counts as a
// line comment here.
int CScriptColorizer::ScanLine(const std::string& text)
{
    markKind_ = kNoMark;
    if (text.size() == 1) {
        markKind_ = text[0] == ';' ? kLineComment : kNoMark;
        return 0;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (startsAt(text, i, "//")) {
            markKind_ = kLineComment;
        } else if (startsAt(text, i, "/*")) {
            markKind_ = kBlockOpens;
            inBlockComment_ = 1;
        } else if (text[i] == ';') {
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            // These pairs begin script words such as ";{" and ";#define", so the semicolon is no
            // comment and the scan goes on. A semicolon ending a longer line gets '\0' as its next
            // character and does start one.
            if (next == '{' || next == '}' || next == '#')
                continue;
            markKind_ = kLineComment;
        } else if (startsAt(text, i, "*/")) {
            markKind_ = kBlockCloses;
            inBlockComment_ = 0;
        } else {
            continue;
        }
        return static_cast<int>(i);
    }
    return 0;
}

void CScriptColorizer::Colorize(const std::string& text, LineColors& colours, int, int)
{
    resetColors(text, colours);
    const int mark = ScanLine(text);
    const std::size_t at = static_cast<std::size_t>(mark);
    if (inBlockComment_) {
        fill(colours, markKind_ == kBlockOpens ? at : 0, text.size(), kScriptCommentColor);
        // Returning here keeps keyword colour out of the block comment.
        return;
    }
    if (markKind_ == kBlockCloses) {
        fill(colours, 0, at + 2, kScriptCommentColor);
        keywordPass(text, colours, mark, 0);
    } else if (markKind_ == kLineComment) {
        fill(colours, at, text.size(), kScriptCommentColor);
        // Mode 1 ends the search at the mark, so keywords are painted before the comment and never
        // over it. It also cuts a word there: "delay//x" is looked up as "delay".
        keywordPass(text, colours, mark, 1);
    } else {
        keywordPass(text, colours, 0, 0);
    }
}

const std::vector<std::string>& ScriptEditKeywords()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The entries starting with a semicolon rely on the exception in
    // CScriptColorizer::ScanLine; a new one with another second character would be taken for a
    // comment.
    static const std::vector<std::string> words = {
        "Murdale", "#ifcon",  "#elseifcon", "#define",     ";#define", "#undef", "#if",   "#elseif",
        "#ifdef",  "#ifndef", "#elseifdef", "#elseifndef", "#else",    "#endif", "#include", "#if",
        "delay",   "public",  "private",    "chk",         ";{",       ";}",     ";{{",   ";}}",
    };
    return words;
}

}  // namespace quillet
