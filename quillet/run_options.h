// Run outputs and the run-option record of a script run, with the resolution and format tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quillet {

// RunOutputOptions bits.
enum RunOutputOptions : int {
    RunOutputList = 0x1,
    RunOutputHardware = 0x2,
    RunOutputFile = 0x4,
    RunOutputReadBack = 0x8,
};
constexpr int DefaultRunOutputs = RunOutputList | RunOutputHardware;
constexpr int DumpRunOutputs = RunOutputList | RunOutputFile | RunOutputReadBack;

struct ResolutionEntry {
    const char* text;
    int width;
    int height;
};
extern const std::array<ResolutionEntry, 15> ResolutionTable;

struct FormatEntry {
    const char* listText;
    const char* headerName;
    int code;
};
extern const std::array<FormatEntry, 9> FormatTable;

struct RunOptionRecord {
    static constexpr int WordCount = 15;
    enum Word {
        Footer = 0, UseTypedSize = 1, Width = 2, Height = 3, ResolutionIndex = 4, FormatIndex = 5,
        Replace1On = 6, Replace1From = 7, Replace1To = 8, Replace2On = 9, Replace2From = 10, Replace2To = 11,
        Replace3On = 12, Replace3From = 13, Replace3To = 14,
    };

    std::array<std::int32_t, WordCount> words = Defaults();
    std::string outputFile;

    static std::array<std::int32_t, WordCount> Defaults();

    int GetRunWidth() const;
    int GetRunHeight() const;
    std::string GetRunFormatName() const;
    int GetRunFormatCode() const;
    bool IsRunOptionFlagSet() const { return words[Footer] == 1; }
    int MapDeviceId(int id) const;

    // The stored text form: words 1..14 then word 0, signed decimal, single blanks.
    std::string FormatRunOptions() const;
    // Fills the record from the stored text and file name; "NULL" texts give the defaults, and the
    // default file is "tmp.txt" in the working folder.
    void ParseRunOptions(const std::string& text, const std::string& fileName, const std::string& workingFolder);
};

}  // namespace quillet
