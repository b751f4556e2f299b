// Run outputs and the run-option record.
#include "quillet/run_options.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace quillet {

// Holds the settings of a run as fifteen 32-bit words and turns them into a picture size, a format
// and device ids. ParseRunOptions fills the words from stored text, and FormatRunOptions writes
// them in the same order. ResolutionIndex and FormatIndex are positions in the two tables here, so
// moving an entry changes what stored records mean.
const std::array<ResolutionEntry, 15> ResolutionTable{{
    {"14M(4416x3312)", 4416, 3312},
    {" 9M(3428x2616)", 3428, 2616},
    {" 8M(3264x2448)", 3264, 2448},
    {" 5M(2592x1944)", 2592, 1944},
    {" 3M(2048x1536)", 2048, 1536},
    {"1180P(1920x1180)", 1920, 1180},
    {"UXGA(1600x1200)", 1600, 1200},
    {"SXGA(1280x1024)", 1280, 1024},
    {"720P(1280x720", 1280, 720},
    {"VGA(640x480)", 640, 480},
    {"QVGA(320x240)", 320, 240},
    {"QQVGA(160x120)", 160, 120},
    {"CIF(352x288)", 352, 288},
    {"QCIF(176x144)", 176, 144},
    {"QQCIF(88x72)", 88, 72},
}};

// The code is not the position: the last entry is index 8 but has code 16.
const std::array<FormatEntry, 9> FormatTable{{
    {"YUV    ", "YUV", 0},
    {"RGB raw", "RGB raw", 1},
    {"RGB 565", "RGB 565", 2},
    {"RGB 422", "RGB 422", 3},
    {"RGB 555", "RGB 555", 4},
    {"RGB 444", "RGB 444", 5},
    {"Jpeg    ", "Jpeg", 6},
    {"Jpeg Thumb", "Jpeg Thumb", 7},
    {"PlugIn Mode", "PlugIn Mode", 16},
}};

namespace {

const ResolutionEntry* resolution(int index)
{
    return index >= 0 && index < static_cast<int>(ResolutionTable.size()) ? &ResolutionTable[index] : nullptr;
}

const FormatEntry& format(int index)
{
    return index >= 0 && index < static_cast<int>(FormatTable.size()) ? FormatTable[index] : FormatTable[0];
}

}  // namespace

std::array<std::int32_t, RunOptionRecord::WordCount> RunOptionRecord::Defaults()
{
    std::array<std::int32_t, WordCount> w{};
    w[Footer] = 1;
    w[Width] = 640;
    w[Height] = 480;
    // UseTypedSize is left 0, so the size comes from this index: a default record runs at
    // 2592x1944, not at the 640x480 above.
    w[ResolutionIndex] = 3;
    return w;
}

int RunOptionRecord::GetRunWidth() const
{
    if (words[UseTypedSize] == 1)
        return words[Width];
    const auto* r = resolution(words[ResolutionIndex]);
    return r ? r->width : 640;
}

int RunOptionRecord::GetRunHeight() const
{
    if (words[UseTypedSize] == 1)
        return words[Height];
    const auto* r = resolution(words[ResolutionIndex]);
    return r ? r->height : 640;
}

std::string RunOptionRecord::GetRunFormatName() const
{
    return format(words[FormatIndex]).headerName;
}

int RunOptionRecord::GetRunFormatCode() const
{
    return format(words[FormatIndex]).code;
}

int RunOptionRecord::MapDeviceId(int id) const
{
    // Each On word is followed by its From and To, hence on + 1 and on + 2. The first match
    // returns, so replacements do not chain: with 0x20 to 0x30 and 0x30 to 0x40 both on, 0x20
    // gives 0x30.
    for (int on : {Replace1On, Replace2On, Replace3On}) {
        if (words[on] == 1 && id == words[on + 1])
            return words[on + 2];
    }
    return id;
}

std::string RunOptionRecord::FormatRunOptions() const
{
    std::string text;
    // Index 15 wraps to word 0, which puts Footer last: the defaults give "0 640 480 3", ten zeros
    // and "1".
    for (int i = 1; i <= WordCount; ++i) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(words[i % WordCount]);
    }
    return text;
}

void RunOptionRecord::ParseRunOptions(const std::string& text, const std::string& fileName,
                                      const std::string& workingFolder)
{
    // Starting from the defaults lets a short text set only the words it reaches.
    words = Defaults();
    if (text.rfind("NULL", 0) != 0) {
        const char* p = text.c_str();
        for (int i = 1; i <= WordCount; ++i) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(p, &end, 10);
            if (end == p)
                break;
            // A number outside the int32 range leaves its word at the default but is still passed
            // over, so later words keep their places.
            if (errno == 0 && value >= INT32_MIN && value <= INT32_MAX)
                words[i % WordCount] = static_cast<std::int32_t>(value);
            p = end;
        }
        // IsRunOptionFlagSet compares with 1, so other non-zero values are brought to 1.
        if (words[Footer] != 0)
            words[Footer] = 1;
    }
    if (fileName.rfind("NULL", 0) == 0)
        outputFile = (std::filesystem::path(workingFolder) / "tmp.txt").string();
    else
        outputFile = fileName;
}

}  // namespace quillet
