// The read-back readers: registers of a chapter read back, compared and written to a result file.
#include "plinth/register_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "plinth/register_text_file.h"

namespace {

using plinth::LineVisitor;
using plinth::RegisterLine;
using plinth::WalkOptions;

// A result file is saved whole when the reader ends: a failed save leaves the file that was there
// as it was, never the lines written up to a full disk.
using ResultFile = std::optional<platform::ReplacingFile>;

// 0 when the result file is ready to be written, else the errno of its creation.
int openResult(ResultFile& result, const std::string& out)
{
    if (out.empty())
        return ENOENT;
    result.emplace(out);
    return result->isOpen() ? 0 : result->error();
}

// "Can't find" fits only a result file whose folder is not there; a save that failed otherwise (a full
// disk, a read-only folder) says that it could not be saved, naming the folder a bare name lands in.
void showResultFailed(const std::string& out, int error)
{
    platform::messageBox(
        platform::notFoundOrSaveFailedText("Can't find '" + out + "' file", platform::pathWithFolder(out), error));
}

constexpr int kOptionMessages = 1;
constexpr int kOptionList = 2;
constexpr int kOptionOnlyDifferences = 4;

// A value read back as it stands in a result line and as it is compared: some readers print a
// negative read as "-" and its magnitude, and compare the magnitude.
struct ReadValue {
    std::uint32_t shown;
    bool negative;
};

ReadValue readValue(int v, bool signedReads)
{
    const auto word = static_cast<std::uint32_t>(v);
    if (signedReads && v < 0)
        return {0u - word, true};
    return {word, false};
}

// The shapes of result lines: e r v m, then a tail.
void writeResult(std::FILE* out, int e, int r, ReadValue v, int m, const char* tail, int x = 0)
{
    if (!out)
        return;
    std::fprintf(out, "%x %x %s%x %x", static_cast<unsigned>(e), static_cast<unsigned>(r), v.negative ? "-" : "",
                 v.shown, static_cast<unsigned>(m));
    std::fprintf(out, tail, static_cast<unsigned>(x));
    std::fputc('\n', out);
}

constexpr const char* kEqualTail = "   ";
constexpr const char* kListTail = " ; %x  ";

bool equalUnderMask(ReadValue v, int x, int m)
{
    return (static_cast<std::uint32_t>(x) & static_cast<std::uint32_t>(m)) == (v.shown & static_cast<std::uint32_t>(m));
}

// How the members of the read-compare family differ.
struct CompareMember {
    enum class Parser { Plain, Mode4 };
    enum class Read { Bus, PseudoWhole, PseudoMasked };

    plinth::Dialect dialect;
    Parser parser;
    Read read;
    bool pseudoWrite;
    WalkOptions::Sleeps sleeps;
    const char* diffTail;
    bool diffFails;  // a difference makes the result -1
    bool signedReads;
};

class ReadCompare : public LineVisitor {
public:
    ReadCompare(const CompareMember& member, std::FILE* out, bool nullMode, int options)
        : member_(member), out_(out), nullMode_(nullMode), options_(options)
    {
    }

    int result() const { return result_; }

    void textLine(std::string_view text) override
    {
        if (out_)
            std::fwrite(text.data(), 1, text.size(), out_);
    }

    Action registerLine(const RegisterLine& line, bool inComment) override
    {
        const int consumed = member_.parser == CompareMember::Parser::Plain
                                 ? SFormatParsing(line.id, line.reg, line.value, line.mask)
                                 : SFormatParsing2(line.id, line.reg, line.value, line.mask, 4);
        if (consumed != 0 || inComment)
            return Action::Skipped;
        if (line.id > 0 && (line.id & 1) != 0)
            return readBack(line);
        if (member_.pseudoWrite)
            WriteRBUSMP(line.id, line.reg, line.value, line.mask);
        else
            WriteRBUSM(line.id, line.reg, line.value, line.mask);
        return Action::Handled;
    }

private:
    Action readBack(const RegisterLine& line)
    {
        const int e = line.id - 1;
        const ReadValue v = readValue(readRegister(e, line), member_.signedReads);
        const bool equal = equalUnderMask(v, line.value, line.mask);
        if (nullMode_) {
            if (!equal) {
                result_ = -1;
                return Action::Stop;
            }
        } else if (options_ & kOptionList) {
            writeResult(out_, e, line.reg, v, line.mask, kListTail, line.value);
        } else if (equal) {
            writeResult(out_, e, line.reg, v, line.mask, kEqualTail);
        } else {
            writeResult(out_, e, line.reg, v, line.mask, member_.diffTail, line.value);
            if (member_.diffFails)
                result_ = -1;
        }
        return Action::Handled;
    }

    int readRegister(int e, const RegisterLine& line) const
    {
        switch (member_.read) {
        case CompareMember::Read::Bus:
            return ReadRBUS(e, line.reg);
        case CompareMember::Read::PseudoWhole:
            return ReadRBUSMP(e, line.reg, 0xFFFF);
        case CompareMember::Read::PseudoMasked:
            break;
        }
        const int v = ReadRBUSMP(e, line.reg, line.mask);
        if (line.mask == 0xFF || line.mask == 0xFFFF || v < 0)
            return v;
        const auto mask = static_cast<std::uint32_t>(line.mask);
        // A virtual register comes back whole; its bits under the mask are already in place.
        if (e == VirtualRegisterId)
            return static_cast<int>(static_cast<std::uint32_t>(v) & mask);
        // A field read comes back shifted down to bit 0: put it back in place, so that the
        // comparison and the result line both see the register's bits under the mask.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        return static_cast<int>((static_cast<std::uint32_t>(v) << shift) & mask);
    }

    const CompareMember& member_;
    std::FILE* out_;
    bool nullMode_;
    int options_;
    int result_ = 1;
};

int readCompare(const CompareMember& member, const std::string& in, const std::string& out, int chapter,
                int options)
{
    const bool nullMode = out == "NULL";
    // A result file that cannot be saved is -2, as one that cannot be created; errno tells why.
    const auto resultFailed = [&](int error) {
        if (options & kOptionMessages)
            showResultFailed(out, error);
        errno = error;
        return -2;
    };
    ResultFile result;
    if (!nullMode) {
        if (const int error = openResult(result, out))
            return resultFailed(error);
    }
    auto reader = plinth::LineReader::open(in);
    if (!reader) {
        if (options & kOptionMessages)
            plinth::showCantFind(in);
        // The result file is left empty, as the reader started it.
        if (const int error = result ? result->commit() : 0)
            return resultFailed(error);
        return -2;
    }
    WalkOptions walk;
    walk.chapter = chapter;
    walk.dialect = member.dialect;
    walk.sleeps = member.sleeps;
    ReadCompare visitor(member, result ? result->stream() : nullptr, nullMode, options);
    plinth::walkRegisterFile(*reader, walk, visitor);
    if (const int error = result ? result->commit() : 0)
        return resultFailed(error);
    return visitor.result();
}

using Parser = CompareMember::Parser;
using Read = CompareMember::Read;
using Sleeps = WalkOptions::Sleeps;
constexpr const char* kLowerDiff = " ; %x :diff";
constexpr const char* kUpperDiff = " ; %x :DIFF";

//                            dialect               parser         read-back           pseudo write
//                            sleeps              difference mark  fails  signed reads
constexpr CompareMember kVer4{plinth::kRegFileVer4, Parser::Plain, Read::Bus,          false,
                              Sleeps::Anywhere,   kLowerDiff,      false, false};
constexpr CompareMember kVer5{plinth::kRegFileVer5, Parser::Plain, Read::Bus,          false,
                              Sleeps::InChapter,  kUpperDiff,      true,  false};
constexpr CompareMember kVer6{plinth::kRegFileVer5, Parser::Mode4, Read::Bus,          false,
                              Sleeps::Anywhere,   kUpperDiff,      true,  false};
constexpr CompareMember kVer7{plinth::kRegFileVer5, Parser::Mode4, Read::PseudoWhole,  false,
                              Sleeps::Anywhere,   kUpperDiff,      true,  false};
constexpr CompareMember kVer8{plinth::kRegFileVer5, Parser::Mode4, Read::PseudoMasked, true,
                              Sleeps::Anywhere,   kUpperDiff,      true,  true};

// Reads every register of a chapter back with the line's own id; nothing is written to the bus.
class ChapterReadBack : public LineVisitor {
public:
    ChapterReadBack(std::FILE* out, int options) : out_(out), options_(options) {}

    Action registerLine(const RegisterLine& line, bool inComment) override
    {
        switch (line.id) {
        case DriverCommandId:
        case SizeCommandId:
        case FormatCommandId:
        case DriverDeviceId:
            return Action::Skipped;
        default:
            break;
        }
        if (inComment)
            return Action::Skipped;
        const ReadValue v = readValue(ReadRBUS(line.id, line.reg), true);
        const bool equal = equalUnderMask(v, line.value, line.mask);
        if (options_ & kOptionList) {
            if (equal)
                writeResult(out_, line.id, line.reg, v, line.mask, kEqualTail);
            else
                writeResult(out_, line.id, line.reg, v, line.mask, kLowerDiff, line.value);
        } else if (options_ & kOptionOnlyDifferences) {
            if (!equal)
                writeResult(out_, line.id, line.reg, v, line.mask, kLowerDiff, line.value);
        } else {
            writeResult(out_, line.id, line.reg, v, line.mask, kListTail, line.value);
        }
        return Action::Handled;
    }

private:
    std::FILE* out_;
    int options_;
};

}  // namespace

ZT_EXPORT void ReadRegFileVer4(std::string in, std::string out, int chapter, int options)
{
    // No result code to tell a failed save by, and the callers open the file next: a result file
    // that cannot be saved is told whatever the options, or its old lines would pass for this read,
    // and errno says so to a caller that would open it.
    const auto resultFailed = [&](int error) {
        showResultFailed(out, error);
        errno = error;
    };
    ResultFile result;
    if (const int error = openResult(result, out))
        return resultFailed(error);
    auto reader = plinth::LineReader::open(in);
    if (reader) {
        WalkOptions walk;
        walk.chapter = chapter;
        walk.rule = plinth::ChapterWalk::Rule::LeadingBlock;
        ChapterReadBack visitor(result->stream(), options);
        plinth::walkRegisterFile(*reader, walk, visitor);
    } else if (options & kOptionMessages) {
        plinth::showCantFind(in);
    }
    // A missing register file leaves the result file empty, as the reader started it.
    if (const int error = result->commit())
        return resultFailed(error);
    errno = 0;
}

ZT_EXPORT int RWRegFileVer4(std::string in, std::string out, int chapter, int options)
{
    return readCompare(kVer4, in, out, chapter, options);
}

ZT_EXPORT int RWRegFileVer5(std::string in, std::string out, int chapter, int options)
{
    return readCompare(kVer5, in, out, chapter, options);
}

ZT_EXPORT int RWRegFileVer6(std::string in, std::string out, int chapter, int options)
{
    return readCompare(kVer6, in, out, chapter, options);
}

ZT_EXPORT int RWRegFileVer7(std::string in, std::string out, int chapter, int options)
{
    return readCompare(kVer7, in, out, chapter, options);
}

ZT_EXPORT int RWRegFileVer8(std::string in, std::string out, int chapter, int options)
{
    return readCompare(kVer8, in, out, chapter, options);
}
