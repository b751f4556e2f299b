// Function lists: the named register functions that the "@@" title lines of a file describe.
#include "plinth/register_files.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "plinth/register_text_file.h"

namespace {

constexpr long long kMaxFuncId = 0xFFFF;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The blank-separated words of a line.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            result.push_back(line.substr(start, i - start));
    }
    return result;
}

// A decimal number at the start of a word; nullopt when the word does not begin with one. Values
// far out of range saturate (they are out of range either way).
std::optional<long long> decimal(std::string_view word)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        negative = word[i++] == '-';
    if (i >= word.size() || word[i] < '0' || word[i] > '9')
        return std::nullopt;
    long long value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
        value = value < (1LL << 40) ? value * 10 + (word[i] - '0') : value;
    return negative ? -value : value;
}

struct Title {
    std::string_view line;  // from the "@@" on, line end included
    std::uint16_t id;
    std::uint16_t parent;
    bool flagged;
    std::string_view name;
};

// Walks the title lines (comment blocks included) and numbers them: entry 0 is left free when
// register lines come before the first title, so that entry k is chapter k + 1 of such files.
int walkTitles(plinth::LineReader& reader, const std::function<void(int, const Title&)>& store)
{
    long long next = 1;
    int n = 0;
    std::string piece;
    while (reader.next(piece)) {
        const std::string_view line = plinth::skipLeadingRun(piece);
        const plinth::LineKind kind = plinth::classify(line);
        if (kind == plinth::LineKind::Register) {
            if (n == 0 && plinth::parseRegisterLine(line, plinth::kRegFileVer4))
                n = 1;
            continue;
        }
        if (kind != plinth::LineKind::Chapter)
            continue;
        // Marker, name, parent and id; like a scan, the first field that is not a number ends it.
        const std::vector<std::string_view> fields = words(line);
        std::optional<long long> parent = fields.size() > 2 ? decimal(fields[2]) : std::nullopt;
        std::optional<long long> id = parent && fields.size() > 3 ? decimal(fields[3]) : std::nullopt;
        if (!parent || *parent < 0 || *parent > kMaxFuncId)
            parent = 0;
        if (!id || *id < 0 || *id > kMaxFuncId) {
            id = next++;
        } else if (*id >= next) {
            next = *id + 1;
        }
        Title title{line, static_cast<std::uint16_t>(*id), static_cast<std::uint16_t>(*parent),
                    line.size() > 2 && line[2] == '@', fields.size() > 1 ? fields[1] : std::string_view()};
        store(n, title);
        ++n;
    }
    return n;
}

int funcList(const std::string& path, RegFuncItem* items, int noMsg, bool withNames)
{
    auto reader = plinth::LineReader::open(path);
    if (!reader) {
        if (noMsg == 1)
            return -1;
        plinth::showCantFind(path);
        return 0;
    }
    return walkTitles(*reader, [items, withNames](int slot, const Title& title) {
        if (!items)
            return;
        RegFuncItem& item = items[slot];
        item.id = title.id;
        item.parent = title.parent;
        item.index = static_cast<std::uint16_t>(slot);
        item.flag = title.flagged ? 1 : 0;
        if (withNames)
            item.name = std::string(title.name);
    });
}

}  // namespace

ZT_EXPORT int GetZTFuncList(std::string path, std::string* titles, int* count, int noMsg)
{
    auto reader = plinth::LineReader::open(path);
    if (!reader) {
        if (noMsg == 1)
            return -1;
        plinth::showCantFind(path);
        if (count)
            *count = 0;
        return 0;
    }
    int lastFlagged = 0;
    const int slots = walkTitles(*reader, [titles, &lastFlagged](int slot, const Title& title) {
        if (title.flagged)
            lastFlagged = slot;
        if (!titles)
            return;
        std::string_view text = title.line.substr(std::min<std::size_t>(title.line.size(), title.flagged ? 4 : 3));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        titles[slot] = std::string(text);
    });
    if (count)
        *count = slots;
    return lastFlagged;
}

ZT_EXPORT int GetZTFuncListVer2(std::string path, RegFuncItem* items, int noMsg)
{
    return funcList(path, items, noMsg, true);
}

ZT_EXPORT int GetZTFuncListVer2a(std::string path, RegFuncItem* items, int noMsg)
{
    return funcList(path, items, noMsg, false);
}

ZT_EXPORT int GetGrandParentFunc(RegFuncItem* items, int id, int count)
{
    if (id < 0)
        return -1;
    if (id == 0 || !items)
        return 0;
    for (int i = 0; i < count; ++i)
        if (items[i].id == id)
            return items[i].parent;
    return 0;
}

ZT_EXPORT int GetSelectedFunc(RegFuncItem* all, RegFuncItem* out, int parent, int count)
{
    if (parent < 0)
        return -1;
    if (!all || !out)
        return 0;
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        if (all[i].parent != parent)
            continue;
        out[copied].id = all[i].id;
        out[copied].parent = all[i].parent;
        out[copied].index = all[i].index;
        out[copied].name = all[i].name;
        ++copied;
    }
    return copied;
}
