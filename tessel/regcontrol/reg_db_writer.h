// Writing register database files of every type (fixtures and the shipped sample database).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tessel {

struct RegDBIdGroupSpec {
    int deviceId = 0;
    int reg = 0;
    int value = 0;
    int mask = 0;
    std::string script;
    std::string label;
};

struct RegDBFunctionSpec {
    std::string name;
    int parentId = 0;
    int id = 0;
    int imageControlType = 0;
    std::uint8_t flags = 0;
    std::array<std::string, 4> helpImages{};
    std::array<std::string, 4> helpNames{};
    std::array<std::string, 4> samples{};
    std::array<std::string, 4> sampleNames{};
};

struct RegDBRegisterSpec {
    std::string name;
    std::array<std::string, 8> bitNames{};
    int address = 0;
    std::uint8_t defaultValue = 0;
    std::uint8_t recommendedValue = 0;
    // {function id, bit mask}, at most six.
    std::vector<std::pair<int, std::uint8_t>> usage;
    std::string helpImage;
    std::string helpName;
};

struct RegDBContent {
    int type = 3;
    int addressWidth = 16;
    int dataWidth = 8;
    std::string name;
    // Archive databases.
    std::string prefixScript;
    std::array<RegDBIdGroupSpec, 6> groups{};
    std::vector<RegDBFunctionSpec> functions;
    std::vector<RegDBRegisterSpec> registers;
    // Text databases: the identification script and the chaptered mode lines.
    std::string textScript;
    std::string textChapters;
};

// The bytes of the file. Types 2 and 3 fill the tables up to 1024 functions and 512 registers with
// free slots; type 4 writes the records given and their counts in its header.
std::vector<std::uint8_t> EncodeRegDB(const RegDBContent& content);
// Saves the database whole; false when it cannot be saved, with the save's error (which
// platform::saveFailedText words) in `error`.
bool WriteRegDB(const std::filesystem::path& path, const RegDBContent& content, int* error = nullptr);

}  // namespace tessel
