// The all-format header of register text files.
#include "lumera/capture/register_file_header.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "lumera/capture/still_capture.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "tessel/regcontrol/text_file.h"

namespace lumera {

namespace {

// One line of at most 255 characters; the rest of a longer line is passed over. The line ends at its
// newline whatever bytes come before it, a NUL byte included.
bool readLine(std::FILE* file, std::string& line)
{
    if (!tessel::readLine(file, line))
        return false;
    // A piece without a newline is either the start of a longer line or the end of the file, so
    // pieces are dropped until a newline or a failed read. back() needs at least one character
    // from every successful read.
    for (std::string rest; line.back() != '\n' && tessel::readLine(file, rest);)
        if (rest.back() == '\n')
            break;
    return true;
}

// The line scan both readers share: counts register lines and takes the format of a "98" line.
void scanLine(const char* line, int& registerLines, int& format)
{
    const unsigned char first = static_cast<unsigned char>(line[0]);
    // Lines that start with anything else, a blank or ";" included, neither count nor name a
    // format.
    if (first != '#' && !std::isxdigit(first))
        return;
    unsigned id = 0, value = 0, second = 0;
    int scanned = 0;
    if (first == '#') {
        char mark = 0;
        // The mark takes one conversion, so one is subtracted to leave the count of numbers: "# 98
        // 6 6" gives 3, as "98 6 6" does in the other branch.
        scanned = std::sscanf(line, "%c %X %X %X", &mark, &id, &value, &second) - 1;
    } else {
        scanned = std::sscanf(line, "%X %X %X", &id, &value, &second);
        // The first character alone decides: a line of words that begins with a letter from A to F
        // counts as well.
        ++registerLines;
    }
    // The last such line in the file wins. The value is read as hexadecimal, so "# 98 77 77" gives
    // 119, the send-only code.
    if (scanned >= 2 && id == 0x98)
        format = static_cast<int>(value);
}

// The file with the header behind it, saved whole: a full disk must not leave the user's register file
// with half a header. 0 or the errno.
int appendHeader(const std::string& path, const std::string& header)
{
    // The path found here is both read and replaced, so the header goes into the very file the
    // bytes came from.
    const auto found = platform::findReadableFile(path);
    if (!found)
        return ENOENT;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(found->string(), bytes))
        return EIO;
    bytes.insert(bytes.end(), header.begin(), header.end());
    return platform::replaceFile(*found, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

std::string FormatName(int code)
{
    switch (code) {
    case 0:
        return "YUV";
    case 1:
        return "RGBRAW";
    case 2:
        return "RGB565";
    case 3:
        return "RGB422";
    case 4:
        return "RGB555";
    case 5:
        return "RGB444";
    case 6:
        return "JPEG";
    case kHeaderFunctionFile:
        return "Func";
    case kHeaderSendOnly:
        return "Send";
    default:
        return "None";
    }
}

int ReadRegisterFileInfo(const std::string& path)
{
    if (path.size() < 3)
        return -1;
    const tessel::FilePtr file = tessel::openFile(path, "r");
    if (!file)
        return -2;
    int lines = 0;
    int format = kHeaderNoFormat;
    std::string line;
    while (readLine(file.get(), line))
        scanLine(line.c_str(), lines, format);
    // The format sits in the low byte and the count above it: 3 register lines without a header
    // give 3 * 256 + 120 = 888. Chapters are not looked at here, unlike in
    // CheckRegisterFileHeader.
    return (lines << 8) | format;
}

std::string AllFormatHeaderText(const HeaderChoice& choice)
{
    char text[160];
    // The leading newline keeps the header off the last line of a file that does not end in one.
    int n = std::snprintf(text, sizeof text, "\n; Created by Tools \n");
    if (choice.format != kHeaderSendOnly)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "# 99 %d %d\n", choice.width, choice.height);
    // Sizes are written in decimal but the format in hexadecimal, because scanLine() reads it that
    // way: 119 goes out as 77 and comes back as 119.
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "# 98 %x %x\n", choice.format, choice.format);
    return text;
}

int CheckRegisterFileHeader(const std::string& path, const HeaderWizard& wizard)
{
    if (path.size() < 3)
        return -1;
    int lines = 0;
    // Negative means no header was seen, which sets the asking below in motion; kHeaderNoFormat
    // would not.
    int format = -1;
    {
        // The block closes the file before appendHeader() replaces it.
        const tessel::FilePtr file = tessel::openFile(path, "r");
        if (!file) {
            char text[600];
            std::snprintf(text, sizeof text, "Can't find '%s' file", path.c_str());
            platform::messageBox(text);
            return -1;
        }
        std::string line;
        while (readLine(file.get(), line)) {
            // A chapter sets the function file code, but a "98" line further down still overrides
            // it.
            if (tessel::isChapterLine(line))
                format = kHeaderFunctionFile;
            scanLine(line.c_str(), lines, format);
        }
    }
    if (format < 0) {
        const int answer = platform::messageBox(
            "There is no header information!!\n Do you want to create header info in your Register file?", "",
            platform::MB_YESNO);
        // An empty wizard counts as a refusal, since calling it would throw.
        if (answer != platform::IDYES || !wizard)
            return -1;
        const std::optional<HeaderChoice> choice = wizard();
        if (!choice)
            return -1;
        if (const int error = appendHeader(path, AllFormatHeaderText(*choice)); error != 0) {
            platform::messageBox(platform::saveFailedText(path, error));
            return -1;
        }
        // The line count still holds: the appended lines start with ";" or "#", which scanLine()
        // does not count.
        format = choice->format;
    }
    return (lines << 8) | format;
}

bool SendRegisterTriples(const std::string& path)
{
    const tessel::FilePtr file = tessel::openFile(path, "r");
    if (!file) {
        char text[600];
        std::snprintf(text, sizeof text, "Can't find %s file", path.c_str());
        platform::messageBox(text);
        return false;
    }
    std::string line;
    while (readLine(file.get(), line)) {
        unsigned id = 0, reg = 0, value = 0;
        // All three numbers are required, and the first character must be a hexadecimal digit, so
        // header lines with "#" are not sent to the bus.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && std::sscanf(line.c_str(), "%X %X %X", &id, &reg, &value) == 3)
            WriteRBUSMP(static_cast<int>(id), static_cast<int>(reg), static_cast<int>(value), 0xFFFF);
    }
    return true;
}

} // namespace lumera
