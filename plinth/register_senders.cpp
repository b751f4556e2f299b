// The senders: a register text file, or one chapter of it, written to the sensor.
#include "plinth/register_files.h"

#include <climits>

#include "platform/core/ui_hooks.h"
#include "plinth/connection.h"
#include "plinth/plinth.h"
#include "plinth/register_text_file.h"

namespace {

using plinth::LineVisitor;
using plinth::RegisterLine;
using plinth::WalkOptions;

// Pseudo lines are performed even inside comment blocks; a comment block only holds back bus writes.
class PseudoAwareSender : public LineVisitor {
public:
    Action registerLine(const RegisterLine& line, bool inComment) override
    {
        // SFormatParsing stands first so that short-circuiting cannot keep it from running on a
        // commented line. A nonzero return means the line was consumed, and Skipped then leaves
        // the chapter unstarted.
        if (SFormatParsing(line.id, line.reg, line.value, line.mask) != 0 || inComment)
            return Action::Skipped;
        WriteRBUSM(line.id, line.reg, line.value, line.mask);
        return Action::Handled;
    }
};

// The oldest dialect: no pseudo lines, no masks, no chapters.
class PlainSender : public LineVisitor {
public:
    Action registerLine(const RegisterLine& line, bool inComment) override
    {
        if (inComment)
            return Action::Skipped;
        WriteRBUS(line.id, line.reg, line.value);
        return Action::Handled;
    }
};

// Chapters did not exist yet: a "@@" line means the file was meant for a newer sender.
class UnchapteredSender : public PseudoAwareSender {
public:
    bool chapterLine(std::string_view) override
    {
        platform::messageBox("This error is due to [Tessel.lib removed]");
        // Returning false ends the walk at this line; register lines above it have already been
        // written.
        return false;
    }
};

void sendChapter(const std::string& path, const std::string& shownName, const WalkOptions& options, bool showErr)
{
    // Made before the file is looked for, so it takes effect even when the open below fails.
    plinth::clearDisplayLinkFlags();
    auto reader = plinth::LineReader::open(path);
    if (!reader) {
        // The message names shownName, not path, because SendRegFileVer7 opens a file other than
        // the one its caller named.
        if (showErr)
            plinth::showCantFind(shownName);
        return;
    }
    PseudoAwareSender sender;
    plinth::walkRegisterFile(*reader, options, sender);
}

WalkOptions chapterOptions(int chapter, plinth::ChapterWalk::Rule rule, const plinth::Dialect& dialect)
{
    WalkOptions options;
    options.chapter = chapter;
    options.rule = rule;
    options.dialect = dialect;
    return options;
}

void sendUnchaptered(const std::string& path, int noMsg, const WalkOptions& options, LineVisitor& sender)
{
    auto reader = plinth::LineReader::open(path);
    if (!reader) {
        if (noMsg != 1)
            plinth::showCantFind(path);
        return;
    }
    plinth::walkRegisterFile(*reader, options, sender);
}

}  // namespace

ZT_EXPORT void SendRBUSFile(std::string path, int noMsg)
{
    WalkOptions options;
    options.dialect = plinth::kRegFileVer1;
    // Lines are taken as they stand: one '#' before the fields is passed over by
    // parseRegisterLine, while a line that starts with a blank is no register line and is ignored.
    options.skipLeadingRun = false;
    // With chapter left at 0 and "@@" lines uncounted, every register line is in the chapter.
    options.countChapters = false;
    PlainSender sender;
    sendUnchaptered(path, noMsg, options, sender);
}

ZT_EXPORT void SendRegFileVer2(std::string path, int noMsg)
{
    WalkOptions options;
    options.countChapters = false;
    UnchapteredSender sender;
    sendUnchaptered(path, noMsg, options, sender);
}

ZT_EXPORT void SendRegFileVer4(std::string path, int chapter, int showErr)
{
    sendChapter(path, path, chapterOptions(chapter, plinth::ChapterWalk::Rule::Standard, plinth::kRegFileVer4),
                showErr != 0);
}

ZT_EXPORT void SendRegFileVer4a(std::string path, int chapter, int showErr)
{
    // Register lines before the first "@@" are chapter 1 here, so that "@@" opens chapter 2;
    // SendRegFileVer4 would count the same "@@" as chapter 1.
    sendChapter(path, path, chapterOptions(chapter, plinth::ChapterWalk::Rule::LeadingBlock, plinth::kRegFileVer4),
                showErr != 0);
}

ZT_EXPORT void SendRegFileVer5(std::string path, int chapter, int showErr)
{
    // Chapters counted from 0 here; sleeps of earlier chapters are not performed.
    const int next = chapter < INT_MAX ? chapter + 1 : chapter;
    // Chapter 0 becomes 1, the lines after the first "@@". INT_MAX is passed on unchanged, as
    // adding one would overflow a signed int.
    WalkOptions options = chapterOptions(next, plinth::ChapterWalk::Rule::Standard, plinth::kRegFileVer4);
    options.sleeps = WalkOptions::Sleeps::InChapter;
    sendChapter(path, path, options, showErr != 0);
}

ZT_EXPORT void SendRegFileVer8(std::string path, int chapter, int showErr)
{
    // This dialect limits masks to a byte: a missing mask becomes FF, and a larger one such as
    // FFFF is cut to FF.
    sendChapter(path, path, chapterOptions(chapter, plinth::ChapterWalk::Rule::Standard, plinth::kRegFileVer5),
                showErr != 0);
}

ZT_EXPORT void SendRegFileVer7(std::string shownName, std::string folder, std::string, int chapter, int showErr)
{
    // The name is joined with no separator, so folder has to end with one.
    sendChapter(folder + "SendRegFileVer7.ogg", shownName,
                chapterOptions(chapter, plinth::ChapterWalk::Rule::Standard, plinth::kRegFileVer5), showErr != 0);
}

ZT_EXPORT int SendRegFile(std::string)
{
    return 1;
}

ZT_EXPORT void AFAF(std::string, std::string) {}
