// Dropped files from the URI list's bytes; QUrl::toLocalFile would turn a name that is not UTF-8 into U+FFFD.
#include "platform/qt/file_drop.h"

#include <optional>
#include <string>
#include <utility>

#include <QByteArray>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QString>

#include "platform/core/ascii_case.h"
#include "platform/core/bom_text.h"
#include "platform/core/ui_hooks.h"

namespace platform {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// What a box shows of a refused entry: enough to tell what it is, a box's worth.
constexpr std::size_t kShownEntry = 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes a path of a URI encodes; nullopt when an escape is broken or a byte could not be in a name.
std::optional<std::string> decodePath(std::string_view path)
{
    std::string name;
    name.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char byte = path[i];
        if (byte == '%') {
            const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
            const int low = i + 2 < path.size() ? hexValue(path[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            byte = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (byte == '\0')
            return std::nullopt;
        name += byte;
    }
    return name;
}

// The local file one entry names, or why it names none.
std::optional<DropRefusal> readEntry(std::string_view entry, std::string& file)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || !equalsIgnoreAsciiCase(entry.substr(0, colon), "file"))
        return DropRefusal::NotAFile;
    std::string_view rest = entry.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoreAsciiCase(host, "localhost"))
            return DropRefusal::OtherHost;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // A query or a fragment is no part of a name: a name with '?' or '#' comes escaped.
    if (!rest.starts_with('/') || rest.find_first_of("?#") != std::string_view::npos)
        return DropRefusal::Undecodable;
    std::optional<std::string> name = decodePath(rest);
    if (!name)
        return DropRefusal::Undecodable;
    file = std::move(*name);
    return std::nullopt;
}

const char* reasonText(DropRefusal reason)
{
    switch (reason) {
    case DropRefusal::NotAFile:
        return "It is not a file on this computer.";
    case DropRefusal::OtherHost:
        return "It is a file on another computer.";
    case DropRefusal::Undecodable:
        return "It does not name a file.";
    }
    return "";
}

} // namespace

std::string FileDrop::refusalText(const std::string& before, const std::string& after) const
{
    if (refused.empty())
        return {};
    std::string entry = refused.front().entry;
    if (entry.size() > kShownEntry) {
        entry.resize(utf8CutAt(entry, kShownEntry));
        entry += "...";
    }
    // Appended piece by piece: GCC 12 takes "..." + std::string for an overlapping copy.
    std::string text = before;
    text += entry;
    text += after;
    text += '\n';
    text += reasonText(refused.front().reason);
    if (refused.size() > 1) {
        text += "\nand ";
        text += std::to_string(refused.size() - 1);
        text += " more";
    }
    return text;
}

FileDrop parseFileUriList(std::string_view list)
{
    FileDrop drop;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string file;
        if (const std::optional<DropRefusal> refusal = readEntry(line, file))
            drop.refused.push_back({ std::string(line), *refusal });
        else
            drop.files.push_back(std::move(file));
    }
    return drop;
}

FileDrop fileDrop(const QMimeData* mime)
{
    if (!offersFileDrop(mime))
        return {};
    const QByteArray list = mime->data(kUriList);
    return parseFileUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

bool offersFileDrop(const QMimeData* mime)
{
    return mime != nullptr && mime->hasFormat(kUriList);
}

void acceptFileDrag(QDragEnterEvent* event)
{
    if (offersFileDrop(event->mimeData()))
        event->acceptProposedAction();
}

std::optional<std::vector<std::string>> takeFileDrop(QDropEvent* event, const std::string& before,
                                                     const std::string& after, unsigned icon)
{
    FileDrop drop = fileDrop(event->mimeData());
    event->acceptProposedAction();
    if (!drop.refused.empty()) {
        messageBox(drop.refusalText(before, after), {}, icon);
        return std::nullopt;
    }
    return std::move(drop.files);
}

} // namespace platform
