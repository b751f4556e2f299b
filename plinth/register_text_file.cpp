// The register text file: line reading, line kinds, register-line fields, dialects and chapters.
#include "plinth/register_text_file.h"

#include <cstdint>
#include <filesystem>

#include "platform/core/clock.h"
#include "platform/core/in_place_save.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"

namespace plinth {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<LineReader> LineReader::open(const std::string& path, std::size_t piece)
{
    if (path.empty())
        return std::nullopt;
    const auto found = platform::findReadableFile(path);
    if (!found)
        return std::nullopt;
    auto in = std::make_unique<std::ifstream>(*found, std::ios::binary);
    if (!*in)
        return std::nullopt;
    platform::reportCutSave(*found);
    // Editors on Windows may start a UTF-8 file with a byte-order mark; it is no part of the first line.
    char bom[3] = {};
    // A file under three bytes fails this read and sets the stream's fail bit; without clear() the
    // seekg would do nothing and the short file would read as empty.
    if (!in->read(bom, 3) || bom[0] != '\xEF' || bom[1] != '\xBB' || bom[2] != '\xBF') {
        in->clear();
        in->seekg(0);
    }
    return LineReader(std::move(in), piece < 2 ? 2 : piece);
}

bool LineReader::next(std::string& piece)
{
    piece.clear();
    std::streambuf* buf = in_->rdbuf();
    while (piece.size() < piece_) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        // sgetc only peeks, so the "\n" is still there for the next turn of the loop; a lone "\r"
        // is kept as text.
        if (c == '\r' && buf->sgetc() == '\n')
            continue;  // CRLF reads as "\n"
        piece.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    // A blank line comes back as "\n", so an empty piece can only mean the end; a last line
    // without a line end is still returned.
    return !piece.empty();
}

std::string_view skipLeadingRun(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '#' || line[i] == '\t'))
        ++i;
    return line.substr(i);
}

LineKind classify(std::string_view line)
{
    const std::string_view head = line.substr(0, 2);
    if (head == "@@")
        return LineKind::Chapter;
    if (head == "/*")
        return LineKind::CommentStart;
    if (head == "*/")
        return LineKind::CommentEnd;
    if (head == "sl")
        return LineKind::Sleep;
    if (head == "**")
        return LineKind::Text;
    if (!line.empty() && (isHexDigit(line[0]) || line[0] == '#'))
        return LineKind::Register;
    return LineKind::Other;
}

int sleepMilliseconds(std::string_view line)
{
    std::size_t i = line.substr(0, 2) == "sl" ? 2 : 0;
    while (i < line.size() && isScanSpace(line[i]))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        negative = line[i++] == '-';
    long long ms = 0;
    // Once ms reaches the int limit, further digits are passed over without being added, so a long
    // number cannot overflow and ends up as 0x7FFFFFFF.
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        ms = ms < 0x7FFFFFFF ? ms * 10 + (line[i] - '0') : ms;
    if (negative)
        return 0;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

int scanHexFields(std::string_view text, int* out, int max)
{
    std::size_t i = 0;
    int n = 0;
    while (n < max) {
        while (i < text.size() && isScanSpace(text[i]))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';
        // The prefix is skipped only when a hex digit follows; in "0xZ" the 0 is read as a field
        // of its own and the scan stops at the x.
        if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            isHexDigit(text[i + 2]))
            i += 2;
        if (i >= text.size() || !isHexDigit(text[i]))
            break;
        std::uint64_t value = 0;
        // Past 32 bits the value stops growing and is clamped below: 123456789 gives FFFFFFFF, not
        // its low 32 bits.
        for (; i < text.size() && isHexDigit(text[i]); ++i)
            value = value > 0xFFFFFFFFu ? value : value * 16 + static_cast<unsigned>(hexValue(text[i]));
        std::uint32_t word = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
        // Negation in unsigned arithmetic wraps without overflow: "-1" becomes FFFFFFFF, which is
        // -1 as an int.
        if (negative)
            word = 0u - word;
        out[n++] = static_cast<int>(word);
    }
    return n;
}

std::optional<RegisterLine> parseRegisterLine(std::string_view line, const Dialect& dialect)
{
    if (!line.empty() && line[0] == '#')
        line.remove_prefix(1);
    int fields[4] = {0, 0, 0, -1};
    const int read = scanHexFields(line, fields, dialect.hasMask ? 4 : 3);
    if (read < 3)
        return std::nullopt;
    RegisterLine result{fields[0], fields[1], fields[2], fields[3]};
    // A mask written as FFFFFFFF arrives as -1 and so takes the default, just like a missing one.
    if (read < 4 || result.mask < 0)
        result.mask = dialect.maskDefault;
    // The limit is numeric, not a bitwise cut: with a ceiling of FF, a mask of 100 becomes FF, not
    // 0.
    if (result.mask > dialect.maskCeiling)
        result.mask = dialect.maskCeiling;
    return result;
}

bool ChapterWalk::chapterLine()
{
    seenChapterLine_ = true;
    if (rule_ == Rule::WholeFile) {
        count_ = 0;
        return true;
    }
    // For chapter 2 the first "@@" makes the count 1, the second makes it 2 and sets started_, and
    // the third returns false, which ends the reading.
    ++count_;
    if (started_)
        return false;
    if (count_ >= chapter_)
        started_ = true;
    return true;
}

void ChapterWalk::registerLine()
{
    // Counts the leading block once, at its first register line, so a file that opens with "@@" is
    // numbered as under Standard.
    if (rule_ == Rule::LeadingBlock && !seenChapterLine_ && !leadingCounted_) {
        leadingCounted_ = true;
        count_ = 1;
    }
}

void walkRegisterFile(LineReader& reader, const WalkOptions& options, LineVisitor& visitor)
{
    ChapterWalk walk(options.chapter, options.rule);
    bool inComment = false;
    std::string piece;
    while (reader.next(piece)) {
        const std::string_view line = options.skipLeadingRun ? skipLeadingRun(piece) : std::string_view(piece);
        switch (classify(line)) {
        case LineKind::Chapter:
            if (!visitor.chapterLine(line))
                return;
            if (options.countChapters && !walk.chapterLine())
                return;
            break;
        case LineKind::CommentStart:
            inComment = true;
            break;
        case LineKind::CommentEnd:
            inComment = false;
            break;
        case LineKind::Sleep:
            visitor.sleepLine(line, walk.inChapter(), inComment);
            // Comment blocks do not hold back a sleep, and Anywhere also performs those of
            // chapters that are being passed over.
            if (options.sleeps == WalkOptions::Sleeps::Anywhere ||
                (options.sleeps == WalkOptions::Sleeps::InChapter && walk.inChapter()))
                platform::sleepMs(sleepMilliseconds(line));
            break;
        case LineKind::Text:
            visitor.textLine(line.substr(2));
            break;
        case LineKind::Register: {
            const auto fields = parseRegisterLine(line, options.dialect);
            if (!fields)
                break;
            // Has to come before inChapter(), because it may be what makes the leading block
            // chapter 1; lines that failed to parse never get here and do not count.
            walk.registerLine();
            if (!walk.inChapter())
                break;
            const LineVisitor::Action action = visitor.registerLine(*fields, inComment);
            if (action == LineVisitor::Action::Stop)
                return;
            // Skipped lines do not start the chapter. With chapter 0, a first "@@" after nothing
            // but skipped lines is therefore not the end; reading goes on to the next "@@".
            if (action == LineVisitor::Action::Handled && options.registerLinesStart)
                walk.markStarted();
            break;
        }
        case LineKind::Other:
            break;
        }
    }
}

void showCantFind(const std::string& path)
{
    platform::messageBox("Can't find '" + path + "' file");
}

}  // namespace plinth
