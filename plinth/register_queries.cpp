// Queries on a register text file: chapter count, base information, file kind, register and line lists.
#include "plinth/register_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

#include "plinth/connection.h"
#include "plinth/plinth.h"
#include "plinth/register_text_file.h"

namespace {

using plinth::ChapterWalk;
using plinth::LineVisitor;
using plinth::RegisterLine;
using plinth::WalkOptions;

// Opens a file for a list export; on failure says what the export returns: -1 quietly when showErr
// is 0, else the message and failValue.
std::optional<plinth::LineReader> openForList(const std::string& path, int showErr, int failValue, int& result,
                                              std::size_t piece = plinth::LineReader::kDefaultPiece)
{
    auto reader = plinth::LineReader::open(path, piece);
    if (!reader) {
        // result is written only on failure, so callers may read it just when the returned reader
        // is empty.
        if (showErr == 0) {
            result = -1;
        } else {
            plinth::showCantFind(path);
            result = failValue;
        }
    }
    return reader;
}

// Gathers the picture settings from the lines a walk hands over. Several line shapes can carry the
// same setting, and a later line overwrites an earlier one. An output that no line mentions keeps
// the caller's value.
class BaseInfo : public LineVisitor {
public:
    BaseInfo(int* width, int* height, int* format, int* order, int* rate)
        : width_(width), height_(height), format_(format), order_(order), rate_(rate)
    {
    }

    // Size lines are converted with FakeHextoDec, while virtual register values are taken as they
    // are: a width of 640 is 0x640 on a 0x99 line but 0x280 on a 0x102 line.
    Action registerLine(const RegisterLine& line, bool) override
    {
        if (line.id == VirtualRegisterId) {
            // Registers 0x80 to 0x83 are the state words 128 to 131, where the pseudo commands
            // store format, order, width and height.
            switch (line.reg) {
            case 0x82: set(width_, line.value); break;
            case 0x83: set(height_, line.value); break;
            case 0x80: set(format_, line.value); break;
            case 0x81: set(order_, line.value); break;
            case 0xB0: set(rate_, line.value); break;
            default: break;
            }
        } else if (line.id == SizeCommandId) {
            set(width_, FakeHextoDec(line.reg));
            set(height_, FakeHextoDec(line.value));
        } else if (line.id == FormatCommandId) {
            set(format_, line.reg);
        } else if (line.id == DriverCommandId && line.reg == 0x99) {
            set(width_, FakeHextoDec(line.value));
            set(height_, FakeHextoDec(line.mask));
        } else if (line.id == DriverCommandId && line.reg == 0x98) {
            set(format_, line.value);
            set(order_, line.mask);
        }
        return Action::Handled;
    }

private:
    // Lets a caller pass null for a setting it does not need.
    static void set(int* out, int value)
    {
        if (out)
            *out = value;
    }

    int* width_;
    int* height_;
    int* format_;
    int* order_;
    int* rate_;
};

// RegisterList leaves these ids out in both its modes. On a 0x99 or 0x98 line the reg field is a
// width or a format code, which would otherwise be listed as a register number.
bool isHeaderId(int id)
{
    return id == SizeCommandId || id == FormatCommandId || id == DriverDeviceId;
}

// Register numbers of a chapter, in file order, with or without duplicates.
class RegisterList : public LineVisitor {
public:
    // count is the number of entries already in regs and so the index of the next one; a negative
    // count starts at 0.
    RegisterList(int* regs, int count, bool unique, bool busOnly)
        : regs_(regs), count_(std::max(count, 0)), unique_(unique), busOnly_(busOnly)
    {
    }

    // Includes the entries that were there at the start, not just those added by the walk.
    int count() const { return count_; }

    Action registerLine(const RegisterLine& line, bool inComment) override
    {
        // With busOnly_, ids from 0x100 up are dropped too, which removes driver commands, virtual
        // registers and raw driver lines.
        if (inComment || isHeaderId(line.id) || (busOnly_ && line.id >= DriverCommandId))
            return Action::Skipped;
        // Without an array nothing is counted either, so count() keeps its start value.
        if (!regs_)
            return Action::Handled;
        // The search also covers the caller's earlier entries. With 0x10 and 0x12 already listed,
        // lines for 0x12 and 0x14 add only 0x14, at index 2, and count() becomes 3.
        if (unique_ && std::find(regs_, regs_ + count_, line.reg) != regs_ + count_)
            return Action::Handled;
        regs_[count_++] = line.reg;
        return Action::Handled;
    }

private:
    int* regs_;
    int count_;
    bool unique_;
    bool busOnly_;
};

// The lines of a chapter as text: register lines in one shape, sleep lines as they stand.
class LineList : public LineVisitor {
public:
    // The add callback gets the index and text of each line, so one class serves both the array
    // and the vector exports.
    template <typename Add>
    explicit LineList(Add add) : add_(std::move(add))
    {
    }

    int count() const { return count_; }

    void sleepLine(std::string_view line, bool inChapter, bool inComment) override
    {
        // A sleep line comes with its own chapter flag, so both flags are tested here; a register
        // line needs only the comment test.
        if (inChapter && !inComment)
            append(std::string(line));
    }

    Action registerLine(const RegisterLine& line, bool inComment) override
    {
        if (inComment)
            return Action::Skipped;
        // Four fields of at most 8 hex digits, three spaces and the terminator need 36 characters.
        // Through the casts a negative field prints as its 32-bit pattern, -1 as ffffffff.
        char text[64];
        std::snprintf(text, sizeof text, "%x %x %x %x", static_cast<unsigned>(line.id), static_cast<unsigned>(line.reg),
                      static_cast<unsigned>(line.value), static_cast<unsigned>(line.mask));
        append(text);
        return Action::Handled;
    }

private:
    void append(std::string text)
    {
        // The count grows even when the callback has no place to store the text, so the string
        // exports return the right number for a null destination.
        add_(count_, std::move(text));
        ++count_;
    }

    std::function<void(int, std::string)> add_;
    int count_ = 0;
};

constexpr std::size_t kStringListPiece = 1023;

// Shared body of the string list exports. A file that cannot be opened gives -1 quietly, or 0
// after the message, so with messages on 0 can also mean that no lines were found.
template <typename Add>
int listStrings(const std::string& path, int chapter, ChapterWalk::Rule rule, int showErr, Add add)
{
    int failed = 0;
    auto reader = openForList(path, showErr, 0, failed, kStringListPiece);
    if (!reader)
        return failed;
    WalkOptions options;
    options.chapter = chapter;
    // A negative chapter asks for the whole file, whichever rule the export passed.
    options.rule = chapter < 0 ? ChapterWalk::Rule::WholeFile : rule;
    options.sleeps = WalkOptions::Sleeps::Never;
    LineList list(std::move(add));
    plinth::walkRegisterFile(*reader, options, list);
    return list.count();
}

}  // namespace

// Classifies each piece on its own without tracking comment blocks, so titles inside them count
// too, as they do in the function lists. A result of -1 means the file was not opened, 0 that it
// has no titles.
ZT_EXPORT int GetNumofChapterVer1(std::string path, int showErr)
{
    auto reader = plinth::LineReader::open(path);
    if (!reader) {
        if (showErr)
            plinth::showCantFind(path);
        return -1;
    }
    int chapters = 0;
    std::string piece;
    while (reader->next(piece))
        if (plinth::classify(plinth::skipLeadingRun(piece)) == plinth::LineKind::Chapter)
            ++chapters;
    return chapters;
}

ZT_EXPORT void GetBaseInfoVer4(std::string path, int chapter, int showErr, int* width, int* height, int* format,
                               int* order, int* rate)
{
    // The display flags are cleared even if the file then fails to open. In that case the outputs
    // are not written, so the caller should preset them.
    plinth::clearDisplayLinkFlags();
    auto reader = plinth::LineReader::open(path);
    if (!reader) {
        if (showErr)
            plinth::showCantFind(path);
        return;
    }
    WalkOptions options;
    options.chapter = chapter;
    options.registerLinesStart = false;
    options.sleeps = WalkOptions::Sleeps::Never;
    BaseInfo info(width, height, format, order, rate);
    plinth::walkRegisterFile(*reader, options, info);
}

// Tells the kind of a file in one number: -1 for a path under three characters, -2 when it cannot
// be opened, 80 when it has a chapter title, else the count of plain register lines above a code
// in the low bits.
ZT_EXPORT int InternalCheckRegFile(std::string path)
{
    if (path.size() < 3)
        return -1;
    auto reader = plinth::LineReader::open(path);
    if (!reader)
        return -2;
    std::uint32_t count = 0;
    std::uint32_t code = 120;
    std::string piece;
    while (reader->next(piece)) {
        const plinth::LineKind kind = plinth::classify(piece);
        // One title settles the answer, so reading stops and the count so far is dropped.
        if (kind == plinth::LineKind::Chapter)
            return 80;
        if (kind != plinth::LineKind::Register)
            continue;
        const bool hashed = piece[0] == '#';
        int fields[3];
        const int read = plinth::scanHexFields(std::string_view(piece).substr(hashed ? 1 : 0), fields, 3);
        // The format line "# 98 code" has no value field.
        if (read >= 2 && fields[0] == FormatCommandId)
            code = static_cast<std::uint32_t>(fields[1]);
        // A hashed line may set the code but is not counted; a plain line counts only with id,
        // register and value all present.
        if (!hashed && read == 3)
            ++count;
    }
    // Ten plain lines and a "# 98 5" line give (10 << 8) | 5 = 2565; without a format line the
    // code stays 120.
    return static_cast<int>((count << 8) | code);
}

ZT_EXPORT int GetRegListVer4(std::string path, int chapter, int showErr, int* regs)
{
    int failed = 0;
    auto reader = openForList(path, showErr, 0, failed);
    if (!reader)
        return failed;
    WalkOptions options;
    options.chapter = chapter;
    options.skipLeadingRun = false;
    // Starts at index 0, keeps duplicates and lets command and virtual register lines in, unlike
    // GetRegListVer5.
    RegisterList list(regs, 0, false, false);
    plinth::walkRegisterFile(*reader, options, list);
    return list.count();
}

ZT_EXPORT int GetRegListVer5(std::string path, int chapter, int showErr, int* regs, int count)
{
    int failed = 0;
    // After the message a missing file returns count, so the caller's list keeps its length. The
    // quiet -1 has to be checked before the result is passed on as the next count.
    auto reader = openForList(path, showErr, count, failed);
    if (!reader)
        return failed;
    WalkOptions options;
    options.chapter = chapter;
    options.rule = chapter < 0 ? ChapterWalk::Rule::WholeFile : ChapterWalk::Rule::Standard;
    options.sleeps = WalkOptions::Sleeps::Never;
    RegisterList list(regs, count, true, true);
    plinth::walkRegisterFile(*reader, options, list);
    return list.count();
}

ZT_EXPORT int GetRegListStringVer5(std::string path, int chapter, std::string* lines, int showErr)
{
    return listStrings(path, chapter, ChapterWalk::Rule::Standard, showErr,
                       [lines](int i, std::string text) {
                           // With null lines the call only counts, which lets a caller size the
                           // array before a second call.
                           if (lines)
                               lines[i] = std::move(text);
                       });
}

ZT_EXPORT int GetRegListStringVer6(std::string path, int chapter, std::string* lines, int showErr)
{
    // Differs from GetRegListStringVer5 only in the chapter rule, which a negative chapter
    // overrides.
    return listStrings(path, chapter, ChapterWalk::Rule::LeadingBlock, showErr,
                       [lines](int i, std::string text) {
                           if (lines)
                               lines[i] = std::move(text);
                       });
}

ZT_EXPORT int GetRegListStringVer6a(std::string path, int chapter, std::vector<std::string>* list, int showErr)
{
    return listStrings(path, chapter, ChapterWalk::Rule::LeadingBlock, showErr,
                       [list](int, std::string text) {
                           // Lines are appended after what the vector already holds; the result
                           // counts only the lines of this call, not the vector's size.
                           if (list)
                               list->push_back(std::move(text));
                       });
}
