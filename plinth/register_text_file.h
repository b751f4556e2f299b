// The register text file: line reading, line kinds, register-line fields, dialects and chapters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plinth {

// Reads a text file the way the tools always have: line by line, a line end of CRLF or LF turned
// into "\n", and a line longer than the reader's limit handed out as several pieces, each of them
// then handled as a line of its own.
class LineReader {
public:
    static constexpr std::size_t kDefaultPiece = 255;

    // Opens the path as given, else the entry that matches it ignoring case. nullopt when neither
    // opens for reading.
    static std::optional<LineReader> open(const std::string& path, std::size_t piece = kDefaultPiece);

    // The next piece, its "\n" kept when the line ended within it; false at the end of the file.
    bool next(std::string& piece);

private:
    LineReader(std::unique_ptr<std::ifstream> in, std::size_t piece) : in_(std::move(in)), piece_(piece) {}

    std::unique_ptr<std::ifstream> in_;
    std::size_t piece_;
};

// Skips the leading run of blanks, tabs and '#'.
std::string_view skipLeadingRun(std::string_view line);

enum class LineKind { Chapter, CommentStart, CommentEnd, Sleep, Text, Register, Other };

// Only the first two characters decide. A line that begins with '#' is a register line too (seen
// only by readers that take lines as they stand: the '#' is read before the fields).
LineKind classify(std::string_view line);

// Milliseconds of a sleep line ("sl" and a decimal number); 0 for a missing or negative number.
int sleepMilliseconds(std::string_view line);

// A register line: device id, register, value and mask.
struct RegisterLine {
    int id = 0;
    int reg = 0;
    int value = 0;
    int mask = 0;
};

// The mask rules of a dialect.
struct Dialect {
    bool hasMask;   // false: three fields, the mask is left at maskDefault
    int maskDefault;
    int maskCeiling;
};

inline constexpr Dialect kRegFileVer1{false, 0xFFFF, 0xFFFF};
inline constexpr Dialect kRegFileVer4{true, 0xFFFF, 0xFFFF};   // also Ver2
inline constexpr Dialect kRegFileVer5{true, 0xFF, 0xFF};

// Reads the hexadecimal fields of a register line (a leading '#' is passed over). Lines whose first
// three fields are not all hexadecimal numbers (text that happens to begin with a to f) give nullopt.
std::optional<RegisterLine> parseRegisterLine(std::string_view line, const Dialect& dialect);

// Up to `max` hexadecimal fields in the manner of "%X %X ...": blanks skipped, an optional sign and
// "0x", values wrapped to 32 bits. Returns how many were read.
int scanHexFields(std::string_view text, int* out, int max);

// The chapter counter of the chaptered readers.
class ChapterWalk {
public:
    enum class Rule {
        Standard,      // chapter N: the lines after the N-th "@@" up to the next one
        LeadingBlock,  // register lines before the first "@@" are chapter 1
        WholeFile,     // every "@@" resets the counter; reading never stops early
    };

    ChapterWalk(int chapter, Rule rule) : chapter_(chapter), rule_(rule) {}

    // A "@@" line; false when reading stops there.
    bool chapterLine();
    // A register line, before deciding whether it belongs to the chapter.
    void registerLine();
    // Whether the lines met now belong to the chosen chapter.
    bool inChapter() const { return count_ >= chapter_; }
    // A line of the chapter has been handled: the next "@@" ends the chapter.
    void markStarted() { started_ = true; }

private:
    int chapter_;
    Rule rule_;
    int count_ = 0;
    bool started_ = false;
    bool seenChapterLine_ = false;
    bool leadingCounted_ = false;
};

// How a chaptered reader walks a file.
struct WalkOptions {
    enum class Sleeps { Anywhere, InChapter, Never };

    int chapter = 0;
    ChapterWalk::Rule rule = ChapterWalk::Rule::Standard;
    Dialect dialect = kRegFileVer4;
    bool skipLeadingRun = true;
    bool countChapters = true;       // false: "@@" lines separate nothing
    bool registerLinesStart = true;  // false: only "@@" lines start the chapter
    Sleeps sleeps = Sleeps::Anywhere;
};

// What a reader does with the lines the walk meets.
class LineVisitor {
public:
    enum class Action { Skipped, Handled, Stop };

    virtual ~LineVisitor() = default;
    // A "@@" line, before chapter counting; false stops reading.
    virtual bool chapterLine(std::string_view) { return true; }
    // The rest of a "**" line, line end included.
    virtual void textLine(std::string_view) {}
    // A sleep line (performed by the walk as the options say).
    virtual void sleepLine(std::string_view, bool /*inChapter*/, bool /*inComment*/) {}
    // A register line of the chosen chapter; Handled starts the chapter, Stop ends the reading.
    virtual Action registerLine(const RegisterLine& line, bool inComment) = 0;
};

// Reads the file to the end or to the stop and hands every line to the visitor.
void walkRegisterFile(LineReader& reader, const WalkOptions& options, LineVisitor& visitor);

// "Can't find '%s' file" for the path.
void showCantFind(const std::string& path);

}  // namespace plinth
