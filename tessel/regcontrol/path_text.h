// Path strings, hexadecimal text and the message-queue pass of the register control.
#pragma once

#include <string>

namespace tessel {

// Read as "%x" reads it: leading blanks, an optional sign and 0x, then hexadecimal digits (low 32
// bits kept, all ones beyond 64 bits); 0 when the text does not begin with a hexadecimal number.
int HexTextToInt(const std::string& text);
std::string IntToHexText(int n);

// Cut at the first '.', unless that '.' is the first character.
std::string StripExtension(const std::string& path);
std::string ReplaceExtension(const std::string& path, const std::string& ext);
std::string MakeExeName(const std::string& path);
std::string InsertBeforeExtension(const std::string& path, const std::string& text);
// Drops as many leading characters as prefix has (unchanged when path is shorter); not compared.
std::string DropPrefixLength(const std::string& path, const std::string& prefix);
std::string GetFileTitleFromPath(const std::string& path);
std::string GetFileNameFromPath(const std::string& path);
std::string GetFolderFromPath(const std::string& path);
bool AllBitsSet(int value, int mask);

// Each pass delivers the messages waiting for the calling thread; fewer than 1 pass counts as 1.
void AllowMessageProcessing(int passes);

}  // namespace tessel
