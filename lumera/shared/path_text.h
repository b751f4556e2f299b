// File-name and text functions. They act on the last path component: an extension starts at the
// name's last dot (a leading dot starts no extension), and a dot in a folder name is never taken.
#pragma once

#include <string>

namespace lumera {

// The path with its extension (or none) replaced by `extension` (".jpg").
std::string ChangeExtension(std::string name, std::string extension);
std::string ChangeExtensionToExe(std::string name);
std::string StripExtension(std::string text);
// "shot.bmp" + "_001" -> "shot_001.bmp"; without an extension the text is appended.
std::string InsertBeforeExtension(std::string name, std::string text);
// The path's file title replaced, folder and extension kept.
std::string ReplaceFileTitle(std::string path, std::string title);
// The last component without its extension.
std::string GetFileTitleFromPath(std::string path);
std::string GetFileNameFromPath(std::string path);
// Everything before the last "/" ("" when there is none).
std::string GetFolderFromPath(std::string path);
// The text without as many leading characters as the prefix has; unchanged when shorter.
std::string CutPrefixLength(std::string text, std::string prefix);
// Scanned as "%x" scans: 0 when the text starts with no hexadecimal number.
int HexTextToInt(std::string text);
std::string IntToHexText(int value);
int HasAllBits(int value, int mask);

} // namespace lumera
