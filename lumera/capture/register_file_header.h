// The all-format header of a register text file: the frame size and format the sensor delivers
// after the file has been sent ("# 99 w h", "# 98 f f"), read, checked and appended.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumera {

// Format codes a header can name besides the frame formats 0 to 6.
constexpr int kHeaderFunctionFile = 80;
constexpr int kHeaderSendOnly = 119;
constexpr int kHeaderNoFormat = 120;

// "YUV", "RGBRAW", ..., "Func", "Send"; "None" for any other code.
std::string FormatName(int code);

// (register lines << 8) | format, the format 120 when the file names none; -1 for a path shorter
// than 3 characters, -2 when the file cannot be opened.
int ReadRegisterFileInfo(const std::string& path);

struct HeaderChoice {
    int width = 0;
    int height = 0;
    int format = 0;
};
// Asked when the file has no header: nothing (the user declined) or the header to append.
using HeaderWizard = std::function<std::optional<HeaderChoice>()>;

// (register lines << 8) | format; a file with "@@" chapters is a function file (80). Without a
// header the user is asked and `wizard` runs; its header is appended, the file saved whole. -1 when the
// path is too short, the file cannot be opened ("Can't find '%s' file"), no header was made, or the
// file could not be saved with it (a box says why; the file stays as it was).
int CheckRegisterFileHeader(const std::string& path, const HeaderWizard& wizard);

// The header's text as appended to the file.
std::string AllFormatHeaderText(const HeaderChoice& choice);

// Sends every "device register value" line (hexadecimal) of the file to the bus; other lines are
// skipped. false ("Can't find %s file") when the file cannot be opened.
bool SendRegisterTriples(const std::string& path);

} // namespace lumera
