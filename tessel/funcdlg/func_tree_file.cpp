// The tree dialog's reading of a function file: title grammar, the tree built from parent and own
// ids, a function's lines and comments, the send that holds the preview, the dump and register help.
#include "tessel/funcdlg/func_tree_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/file_replace.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/function_file.h"
#include "tessel/regcontrol/file_name_rules.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel::funcdlg {

namespace {

constexpr std::size_t kMaxTitleText = 768;
constexpr std::size_t kLongPiece = 1023;
constexpr int kViewerStateWord = 0xA0;
constexpr int kHoldPreview = 0x110;

// Line ends are not blanks, and parseTreeTitle relies on that: digits directly before a line end
// form no number.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The cast matters because std::isdigit is undefined for negative values, which a plain char
// outside ASCII can have.
bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads pieces of up to `limit` characters (a longer line comes as several), CR LF read as LF.
bool readPiece(std::FILE* file, std::string& piece, std::size_t limit)
{
    piece.clear();
    int c = 0;
    // The size is tested before a character is fetched, so none is lost at the limit. With a limit
    // of 1023, a line of 1500 characters plus LF comes as 1023 and then 478.
    while (piece.size() < limit && (c = std::fgetc(file)) != EOF) {
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') {
                piece += '\n';
                break;
            }
            // A CR without LF stays in the piece, and the character after it goes back to the
            // stream for the next turn.
            if (next != EOF)
                std::ungetc(next, file);
        }
        piece += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // An empty line still yields "\n", so false means the file has no more characters.
    return !piece.empty();
}

// The chapter counter under the leading-block rule: lines that open the leading block before the
// first title make the lines before it chapter 1.
class LeadingBlockWalk {
public:
    explicit LeadingBlockWalk(int chapter) : chapter_(chapter) {}

    // A title; false when reading stops there.
    bool title()
    {
        // The title that reaches the wanted chapter starts it, and the next title ends it. For
        // chapter 2 in a file without a leading block, the first title counts 1, the second counts
        // 2 and starts, the third returns false. With a leading block counted as 1, the first
        // title already starts chapter 2.
        seenTitle_ = true;
        ++count_;
        if (started_)
            return false;
        if (count_ >= chapter_)
            started_ = true;
        return true;
    }
    void openingLine()
    {
        // Takes effect once, before the first title; later calls change nothing. Callers use it
        // before inChapter, so that the line opening chapter 1 belongs to it.
        if (!seenTitle_ && count_ == 0)
            count_ = 1;
    }
    // Stays true once the chapter is reached; the end is signalled by title() returning false.
    bool inChapter() const { return count_ >= chapter_; }
    // A leading block has no title to start it, so the first processed line does. Without this,
    // the first title would start chapter 1 anew and its lines would be taken in too.
    void handled() { started_ = true; }

private:
    int chapter_;
    int count_ = 0;
    bool started_ = false;
    bool seenTitle_ = false;
};

// Puts virtual register 160 back when the send ends, whichever way it ends.
class PreviewHold {
public:
    // The old value is read in the initializer, before the body overwrites the register; the
    // destructor writes that value back.
    PreviewHold() : saved_(ReadRBUSMP(VirtualRegisterId, kViewerStateWord, 0xFFFF))
    {
        WriteRBUSMP(VirtualRegisterId, kViewerStateWord, kHoldPreview, 0xFFFF);
    }
    ~PreviewHold() { WriteRBUSMP(VirtualRegisterId, kViewerStateWord, saved_, -1); }
    PreviewHold(const PreviewHold&) = delete;
    PreviewHold& operator=(const PreviewHold&) = delete;

private:
    int saved_;
};

}  // namespace

RegFuncItem parseTreeTitle(const std::string& afterMarks, int& counter)
{
    const std::string text = skipLeadingRun(afterMarks).substr(0, kMaxTitleText);
    std::size_t pos = 0;
    std::vector<long> numbers;
    while (numbers.size() < 3 && pos < text.size() && isDigit(text[pos])) {
        std::size_t end = pos;
        long value = 0;
        while (end < text.size() && isDigit(text[end])) {
            // Capped at 0x10000, one past the largest 16-bit id: a long digit run cannot overflow
            // and is still recognisable as out of range.
            value = std::min(value * 10 + (text[end] - '0'), 0x10000L);
            ++end;
        }
        // Digits that run into the name or the line end form no number.
        if (end >= text.size() || !isBlank(text[end]))
            break;
        numbers.push_back(value);
        pos = end;
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    }
    // Skips a third number's leftovers and digits that formed no number, so a name does not begin
    // with a digit or blank. "0 7 Gamma; note" gives parent 0, id 7 and name "Gamma".
    while (pos < text.size() && (isDigit(text[pos]) || isBlank(text[pos])))
        ++pos;
    const std::size_t nameEnd = text.find_first_of(";\r\n\x03", pos);
    RegFuncItem item;
    item.name = text.substr(pos, nameEnd == std::string::npos ? std::string::npos : nameEnd - pos);
    const bool hasParent = !numbers.empty() && numbers[0] <= 0xFFFF;
    // The order is parent, then id. A title with a single number therefore has no id of its own:
    // that number is dropped, and the item gets the next free counter value and parent 0.
    const bool hasId = numbers.size() >= 2 && numbers[1] <= 0xFFFF;
    if (hasId) {
        item.id = static_cast<std::uint16_t>(numbers[1]);
        item.parent = hasParent ? static_cast<std::uint16_t>(numbers[0]) : 0;
        // Moves the counter past an explicit id so that later automatic ids do not repeat it: id 7
        // with the counter at 1 makes the next automatic id 8.
        if (numbers[1] >= counter)
            counter = static_cast<int>(numbers[1]) + 1;
    } else {
        item.id = static_cast<std::uint16_t>(counter++);
        item.parent = 0;
    }
    return item;
}

TreeItems readTreeItems(const std::string& path)
{
    TreeItems result;
    const FilePtr file = openFile(path, "r");
    if (!file)
        return result;
    // Lets the caller tell a file that could not be opened from one without functions.
    result.opened = true;
    RegFuncItem first;
    // Slot 0 is prepared for register lines before the first title. If a title comes first, j is
    // still 0 and the title overwrites this entry.
    first.id = 1;
    first.name = kDefaultControl;
    std::vector<RegFuncItem> items{first};
    int j = 0;
    int counter = 1;
    std::string piece;
    while (readLine(file.get(), piece)) {
        const std::string line = skipLeadingRun(piece);
        if (startsWith(line, "@@")) {
            if (j >= kMaxTreeItems)
                continue;  // the table holds 512 functions; later titles are ignored
            RegFuncItem item = parseTreeTitle(line.substr(2), counter);
            item.index = static_cast<std::uint16_t>(j);
            // A third "@" sets the item's flag; two leave it 0.
            item.flag = startsWith(line, "@@@") ? 1 : 0;
            if (j < static_cast<int>(items.size()))
                items[std::size_t(j)] = item;
            else
                items.push_back(item);
            ++j;
        } else if (isRegisterStart(line) && j == 0) {
            j = 1;  // item 0 stays for the lines before the first title
        }
    }
    // With neither a title nor a register line, j is 0 and the prepared default entry is dropped,
    // giving an empty list.
    items.resize(std::size_t(j));
    result.items = std::move(items);
    return result;
}

// Takes the items by value because it rewrites parents. The nodes come out depth first, each
// holding its item's index and its parent's node index. Ids 1, 2, 3, 4 with parents 0, 1, 2, 1
// give parent nodes -1, 0, 1, 0.
std::vector<TreeNode> buildTree(std::vector<RegFuncItem> items)
{
    const std::size_t n = items.size();
    std::vector<bool> placed(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (items[i].parent == 0)
            continue;
        bool found = false;
        // An item is not accepted as its own parent. A parent id that no other item carries is set
        // to 0, so the item becomes a root instead of vanishing.
        for (std::size_t k = 0; k < n && !found; ++k)
            found = k != i && items[k].id == items[i].parent;
        if (!found)
            items[i].parent = 0;
    }
    std::vector<TreeNode> nodes;
    for (std::size_t r = 0; r < n; ++r) {
        if (items[r].parent != 0)
            continue;
        nodes.push_back({int(r), -1});
        int current = int(nodes.size()) - 1;
        int depth = 1;
        // A walk without recursion: go down to the first unplaced child, or climb to the parent
        // node when there is none. Climbing from the root brings depth to 0 and ends this tree.
        while (depth > 0) {
            const int currentId = items[std::size_t(nodes[std::size_t(current)].item)].id;
            std::size_t child = n;
            for (std::size_t k = 0; k < n; ++k) {
                // The scan restarts at the first item after each climb, so placed is what prevents
                // a child from being added twice; siblings keep their file order.
                if (!placed[k] && items[k].parent == currentId) {
                    child = k;
                    break;
                }
            }
            if (child < n) {
                placed[child] = true;
                nodes.push_back({int(child), current});
                current = int(nodes.size()) - 1;
                ++depth;
            } else {
                current = nodes[std::size_t(current)].parentNode;
                --depth;
            }
        }
    }
    return nodes;
}

ChapterContent readTreeChapter(const std::string& path, int chapter)
{
    ChapterContent content;
    const FilePtr file = openFile(path, "r");
    if (!file)
        return content;
    LeadingBlockWalk walk(chapter);
    bool inComment = false;
    std::string piece;
    while (readPiece(file.get(), piece, kLongPiece)) {
        const std::string line = skipLeadingRun(piece);
        // Titles are tested ahead of the comment state, so one inside a comment block still
        // counts, as it does in readTreeItems, which tracks no comment blocks.
        if (startsWith(line, "@@")) {
            if (!walk.title())
                break;
            continue;
        }
        if (startsWith(line, "/*")) {
            inComment = true;
            continue;
        }
        if (startsWith(line, "*/")) {
            inComment = false;
            continue;
        }
        if (inComment)
            continue;
        const bool sleep = startsWith(line, "sl");
        const bool comment = startsWith(line, ";;");
        const auto reg = sleep || comment || !isRegisterStart(line) ? std::nullopt : parseFileLine(line, 0xFFFF, 0xFFFF);
        // Drops blank lines, plain text and register lines that do not parse; these do not open
        // the leading block either.
        if (!sleep && !comment && !reg)
            continue;
        walk.openingLine();
        if (!walk.inChapter())
            continue;
        if (comment) {
            // Cuts off the two semicolons; the rest of the piece, including its line end, is kept.
            content.comments.push_back(line.substr(2));
        } else {
            // Register lines are rebuilt from the parsed numbers, whereas pause lines are kept as
            // they were read.
            content.lines.push_back(reg ? formatRegLine(*reg) : line);
            walk.handled();
        }
    }
    return content;
}

void sendTreeChapter(const std::string& path, int chapter, int total, const std::function<void(int)>& progress)
{
    // Created before anything else, so the register is restored after the last progress call and
    // also if a callback throws.
    const PreviewHold hold;
    progress(0);
    if (const FilePtr file = openFile(path, "r")) {
        LeadingBlockWalk walk(chapter);
        bool inComment = false;
        int written = 0;
        int shown = 0;
        std::string piece;
        while (readLine(file.get(), piece)) {
            const std::string line = skipLeadingRun(piece);
            if (startsWith(line, "@@")) {
                if (!walk.title())
                    break;
            } else if (startsWith(line, "/*")) {
                inComment = true;
            } else if (startsWith(line, "*/")) {
                inComment = false;
            } else if (startsWith(line, "sl")) {
                walk.openingLine();
                if (walk.inChapter() && !inComment) {
                    platform::sleepMs(sleepOf(line));
                    walk.handled();
                }
            } else if (isRegisterStart(line)) {
                const auto reg = parseFileLine(line, 0xFFFF, 0xFFFF);
                if (!reg)
                    continue;
                walk.openingLine();
                // A nonzero result from SFormatParsing keeps the line from the bus write below,
                // and such a line does not count towards the progress.
                if (!walk.inChapter() || SFormatParsing(reg->id, reg->reg, reg->value, reg->mask) != 0 || inComment)
                    continue;
                // Whole percent of the lines written before this one: 3 of 8 gives 3 * 10000 / 8 =
                // 3750, then 37. A total of 0 is taken as 1 to avoid dividing by zero, and the
                // callback runs when the percentage changes.
                const int p = (written * 10000 / std::max(total, 1)) / 100;
                if (p != shown) {
                    shown = p;
                    progress(p);
                }
                WriteRBUSM(reg->id, reg->reg, reg->value, reg->mask);
                ++written;
                walk.handled();
            }
        }
    }
    // Reported even when the file could not be opened, so a progress display always reaches its
    // end on a normal return.
    progress(100);
}

int dumpTreeChapter(const std::string& path, int chapter, const std::string& out)
{
    platform::ReplacingFile saved(out);
    std::FILE* dump = saved.stream();
    const FilePtr file = openFile(path, "r");
    // An early exit also goes through commit, whose result is the return value on both paths.
    if (!dump || !file)
        return saved.commit();
    LeadingBlockWalk walk(chapter);
    bool inComment = false;
    std::string piece;
    while (readLine(file.get(), piece)) {
        const std::string line = skipLeadingRun(piece);
        if (startsWith(line, "@@")) {
            if (!walk.title())
                break;
        } else if (startsWith(line, "/*")) {
            inComment = true;
        } else if (startsWith(line, "*/")) {
            inComment = false;
        } else if (startsWith(line, "sl")) {
            platform::sleepMs(sleepOf(line));
        } else if (isRegisterStart(line)) {
            const auto reg = parseFileLine(line, 0xFFFF, 0xFFFF);
            if (!reg)
                continue;
            walk.openingLine();
            if (!walk.inChapter() || inComment)
                continue;
            // Lines with these four command ids are neither read from the bus nor written to the
            // dump.
            if (reg->id == DriverCommandId || reg->id == SizeCommandId || reg->id == FormatCommandId ||
                reg->id == DriverDeviceId)
                continue;
            const int value = ReadRBUSMP(reg->id, reg->reg, reg->mask);
            // The negation is done in unsigned arithmetic, where even the smallest int has a
            // defined result. A value of -18 is printed as "-12" in hex.
            const unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
            // The value just read takes the file value's place, and the file's own value follows
            // the semicolon: id 1a, register 20, read 7, mask ff, file value 5 gives "1a 20 7 ff ;
            // 5".
            std::fprintf(dump, value < 0 ? "%x %x -%x %x ; %x  \n" : "%x %x %x %x ; %x  \n", unsigned(reg->id),
                         unsigned(reg->reg), magnitude, unsigned(reg->mask), unsigned(reg->value));
            walk.handled();
        }
    }
    return saved.commit();
}

std::vector<std::string> readRegisterHelp(const std::string& helpPath, int id, int reg)
{
    std::vector<std::string> found;
    // The literal text "NULL" as a path stands for no help file, and the list comes back empty.
    if (helpPath == "NULL")
        return found;
    const FilePtr file = openFile(helpPath, "r");
    if (!file)
        return found;
    bool collecting = false;
    std::string piece;
    while (readPiece(file.get(), piece, kLongPiece)) {
        if (startsWith(piece, "**")) {
            unsigned headReg = 0, headId = 0;
            // The header holds the register first and the id second, both in hex, the reverse of
            // this function's parameters. The "**" must be at the very start of the line, as no
            // leading characters are skipped here.
            const bool head = std::sscanf(piece.c_str() + 2, "%x %x", &headReg, &headId) == 2;
            const bool same = head && int(headReg) == reg && int(headId) == id;
            // Another register's header ends the text. A "**" line without two numbers, or a
            // repeated header of the same register, is kept as help text.
            if (collecting && head && !same)
                break;
            if (!collecting && same) {
                collecting = true;
                char title[64];
                // At most 29 characters fit into the buffer here; the file's title, whose length
                // is open, is appended as a string. The resulting line replaces the header in the
                // output.
                std::snprintf(title, sizeof title, "Reg[0x%x] info from DB[", unsigned(reg));
                found.push_back(title + LastComponentTitle(helpPath) + "]");
                continue;
            }
        }
        if (collecting)
            found.push_back(piece);
    }
    return found;
}

}  // namespace tessel::funcdlg
