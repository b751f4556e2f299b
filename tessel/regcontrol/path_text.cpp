// Path strings, hexadecimal text and the message-queue pass.
#include "tessel/regcontrol/path_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/core/ui_hooks.h"

namespace tessel {

namespace {

// Position of the last separator when it stands at index 1 or later.
std::size_t lastSeparator(const std::string& path)
{
    const std::size_t pos = path.find_last_of('/');
    // A separator at index 0 counts as none, so GetFileNameFromPath returns "/a" unchanged.
    return pos != std::string::npos && pos >= 1 ? pos : std::string::npos;
}

}  // namespace

int HexTextToInt(const std::string& text)
{
    // The cast through 32 bits lets the upper half of the range come out negative: "ffffffff"
    // gives -1.
    return static_cast<int>(static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16)));
}

std::string IntToHexText(int n)
{
    // 32 bits need at most 8 digits and the terminator. Negative numbers print as their bit
    // pattern, so -1 gives "ffffffff", which HexTextToInt turns back into -1.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(n));
    return buffer;
}

std::string StripExtension(const std::string& path)
{
    const std::size_t dot = path.find('.');
    return dot == std::string::npos || dot == 0 ? path : path.substr(0, dot);
}

std::string ReplaceExtension(const std::string& path, const std::string& ext)
{
    // ext brings its own dot. "a.tar.gz" with ".exe" becomes "a.exe", and a path without a dot
    // just gains the extension.
    return StripExtension(path) + ext;
}

std::string MakeExeName(const std::string& path)
{
    return ReplaceExtension(path, ".exe");
}

std::string InsertBeforeExtension(const std::string& path, const std::string& text)
{
    // Here a leading dot does count, unlike in StripExtension: "_1" turns ".cfg" into "_1.cfg" and
    // "a.tar.gz" into "a_1.tar.gz".
    const std::size_t dot = path.find('.');
    if (dot == std::string::npos)
        return path + text;
    return path.substr(0, dot) + text + path.substr(dot);
}

std::string DropPrefixLength(const std::string& path, const std::string& prefix)
{
    // The size test keeps substr from throwing on a start beyond the end; equal lengths give "".
    return path.size() < prefix.size() ? path : path.substr(prefix.size());
}

std::string GetFileTitleFromPath(const std::string& path)
{
    return GetFileNameFromPath(StripExtension(path));
}

std::string GetFileNameFromPath(const std::string& path)
{
    const std::size_t sep = lastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string GetFolderFromPath(const std::string& path)
{
    const std::size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

bool AllBitsSet(int value, int mask)
{
    // A mask of 0 gives true for every value.
    return (value & mask) == mask;
}

void AllowMessageProcessing(int passes)
{
    for (int i = 0; i < (passes < 1 ? 1 : passes); ++i)
        platform::pumpWaitingMessages();
}

}  // namespace tessel
