// The files a drag and drop names, read from its URI list's bytes: every name stays the file it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/export.h"

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

namespace platform {

// Why an entry of a drop names no file that can be opened here.
enum class DropRefusal {
    NotAFile, // another scheme ("https:", "data:")
    OtherHost, // a file: URI of another computer
    Undecodable, // a '%' without two hex digits, a NUL byte, a query or fragment, no absolute path
};

struct RefusedDropEntry {
    std::string entry; // the line of the URI list as it stands
    DropRefusal reason;
};

// A drop as the list gives it. File names are the bytes the URIs percent-encode: a name that is not
// UTF-8 ("caf\xE9.ztt") is carried as it is, never through a text type that would replace its bytes.
struct PLATFORM_API FileDrop {
    std::vector<std::string> files; // local files, in drop order
    std::vector<RefusedDropEntry> refused;

    // The box of a drop with refused entries, in the window's own words around the first of them
    // ("Fail to open file " + entry + "!"), then its reason on a line of its own and how many more there
    // are. A very long entry (a "data:" URI can be megabytes) is shown by its start.
    std::string refusalText(const std::string& before, const std::string& after) const;
};

// A "text/uri-list": lines apart by CR LF or LF, '#' lines are comments. file: URIs with an empty host
// or "localhost" name local files; anything else is refused.
PLATFORM_API FileDrop parseFileUriList(std::string_view list);

// The drop's URI list, read as bytes; empty when the drag offers none.
PLATFORM_API FileDrop fileDrop(const QMimeData* mime);

// True when a drag offers a URI list: a window that takes dropped files accepts it, then opens the files
// or says why it cannot.
PLATFORM_API bool offersFileDrop(const QMimeData* mime);

// A window's drag and drop of files: the drag is taken where it offers a URI list; the drop gives its
// files, or nullopt once a box with refusalText(before, after) and `icon` has said which entry cannot be
// opened and why (then none of them is).
PLATFORM_API void acceptFileDrag(QDragEnterEvent* event);
PLATFORM_API std::optional<std::vector<std::string>> takeFileDrop(QDropEvent* event, const std::string& before,
                                                                  const std::string& after, unsigned icon = 0);

} // namespace platform
