// Records of a register database: headers, function and register records, limits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

constexpr std::int32_t kRegDBSignature = 11081993;
constexpr int kRegDBTypeText = 1;
constexpr int kRegDBTypeV2 = 2;
constexpr int kRegDBTypeV3 = 3;
// Laid out as type 3, with the record counts in the first two header values.
constexpr int kRegDBTypeV4 = 4;

constexpr int kRegDBFunctionRecords = 1024;
constexpr int kRegDBRegisterRecords = 512;
constexpr int kRegDBTableCapacity = 1032;
constexpr std::int32_t kRegDBMaxBlob = 0x3c0000;
constexpr int kRegDBModeChapterFlag = 0x80;
constexpr int kRegDBAllRegistersId = -2;

// What a reader accepts: the room of its tables and the size of its blob buffers.
struct RegDBLimits {
    int tableCapacity = kRegDBTableCapacity;
    std::int32_t maxBlob = kRegDBMaxBlob;
};

// A blob moved into the side file.
struct BlobRef {
    std::int32_t length = 0;
    std::int32_t position = 0;
};

// Group 0: {signature, type, address width, data width, prefix script}; groups 1-6: the
// identification groups {device id, register, expected value, mask, script}.
struct RegDBHeaderGroup {
    std::int32_t deviceId = 0;
    std::int32_t reg = 0;
    std::int32_t value = 0;
    std::int32_t mask = 0;
    BlobRef script;
    std::string label;
};

// The working header (type-3 layout, blobs replaced by side-file references).
struct RegDBHeader {
    std::array<RegDBHeaderGroup, 7> groups{};
    std::array<std::int32_t, 6> values{};
    std::array<std::int32_t, 4> extra{};
    std::array<std::string, 4> strings{};

    std::int32_t signature() const { return groups[0].deviceId; }
    std::int32_t type() const { return groups[0].reg; }
    std::int32_t addressWidth() const { return groups[0].value; }
    const std::string& name() const { return strings[0]; }
};

struct RegDBHeaderV2 {
    std::int32_t signature = 0;
    std::int32_t type = 0;
    std::array<std::uint32_t, 6> idWords{};
    std::array<std::int32_t, 6> values{};
    std::array<std::uint8_t, 4> bytes{};
    std::array<std::string, 4> strings{};
};

struct RegDBFunctionRecord {
    std::string name;
    std::int32_t parentId = -1;
    std::int32_t id = -1;
    std::int32_t reserved = 0;
    std::int32_t imageControlType = 0;
    std::uint8_t flags = 0;
    std::uint8_t placed = 0;
    std::array<BlobRef, 4> helpImages{};
    std::array<std::string, 4> helpNames{};
    std::array<BlobRef, 4> samples{};
    std::array<std::string, 4> sampleNames{};
};

struct RegDBRegisterRecord {
    std::string name;
    std::array<std::string, 8> bitNames{};
    std::int32_t address = -1;
    std::array<std::uint8_t, 12> bytes{};
    std::array<std::int32_t, 6> usageIds{};
    std::array<std::uint8_t, 6> usageMasks{};
    std::array<std::string, 6> usageTexts{};
    std::array<std::uint8_t, 6> usageBytes{};
    BlobRef helpImage;
    std::string helpName;

    std::uint8_t defaultValue() const { return bytes[0]; }
    std::uint8_t recommendedValue() const { return bytes[2]; }
};

// A loaded database: the header and both tables (sized to the table capacity, free slots kept).
struct RegDBData {
    int type = 0;
    RegDBHeader header;
    RegDBHeaderV2 headerV2;
    std::vector<RegDBFunctionRecord> functions;
    int functionCount = 0;
    std::vector<RegDBRegisterRecord> registers;
    int registerCount = 0;
};

}  // namespace tessel
