// File-name and text functions on the last path component.
#include "lumera/shared/path_text.h"

#include "tessel/regcontrol/path_text.h"

namespace lumera {

namespace {

// Index where the last component starts.
std::size_t nameStart(const std::string& path)
{
    // Only '/' separates. A path ending in it yields its own length, so the name is empty.
    const std::size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? 0 : sep + 1;
}

// Index of the extension's dot, or npos: the last dot of the last component, not its first character.
std::size_t extensionDot(const std::string& path)
{
    const std::size_t start = nameStart(path);
    const std::size_t dot = path.find_last_of('.');
    // Comparing with start rejects two cases at once: in "/a.b/file" the dot at 2 lies before
    // start 5, and in "/a/.cfg" dot and start are both 3.
    return dot != std::string::npos && dot > start ? dot : std::string::npos;
}

} // namespace

// The extension is appended as given, so it must bring its own dot; an empty one just strips the
// old.
std::string ChangeExtension(std::string name, std::string extension)
{
    return StripExtension(std::move(name)) + extension;
}

std::string ChangeExtensionToExe(std::string name)
{
    return ChangeExtension(std::move(name), ".exe");
}

// Only the last extension goes: "a.tar.gz" becomes "a.tar".
std::string StripExtension(std::string text)
{
    const std::size_t dot = extensionDot(text);
    return dot == std::string::npos ? text : text.substr(0, dot);
}

std::string InsertBeforeExtension(std::string name, std::string text)
{
    const std::size_t dot = extensionDot(name);
    return dot == std::string::npos ? name + text : name.insert(dot, text);
}

std::string ReplaceFileTitle(std::string path, std::string title)
{
    // Both positions are taken from the unchanged path. For "/pics/shot.bmp" start is 6 and dot is
    // 10, so the title "new" gives "/pics/new.bmp"; a path ending in "/" simply gets the title
    // appended.
    const std::size_t start = nameStart(path);
    const std::size_t dot = extensionDot(path);
    return path.substr(0, start) + title + (dot == std::string::npos ? std::string() : path.substr(dot));
}

std::string GetFileTitleFromPath(std::string path)
{
    return StripExtension(GetFileNameFromPath(std::move(path)));
}

std::string GetFileNameFromPath(std::string path)
{
    return path.substr(nameStart(path));
}

std::string GetFolderFromPath(std::string path)
{
    // The separator itself is dropped, so "/shot.bmp" gives "" just as "shot.bmp" does; callers
    // can't tell the root from no folder.
    const std::size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string CutPrefixLength(std::string text, std::string prefix)
{
    return tessel::DropPrefixLength(text, prefix);
}

int HexTextToInt(std::string text)
{
    return tessel::HexTextToInt(text);
}

std::string IntToHexText(int value)
{
    return tessel::IntToHexText(value);
}

int HasAllBits(int value, int mask)
{
    return tessel::AllBitsSet(value, mask) ? 1 : 0;
}

} // namespace lumera
