// Reading register database files.
#include "tessel/regcontrol/reg_db_file.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "tessel/regcontrol/text_file.h"

namespace tessel {
namespace fs = std::filesystem;

// Tries the binary form first, two 32-bit words holding signature and type, and then the text
// form, two decimal numbers. The type is returned as found, without a range check;
// readHeaderByType is where unknown types are refused.
int GetRegDBType(const fs::path& path)
{
    const FilePtr file = openFile(path, "rb");
    if (!file)
        return -1;
    std::uint8_t b[8];
    if (std::fread(b, 1, 8, file.get()) == 8) {
        // Assembles a little-endian word byte by byte, whatever the host's byte order: the
        // signature 11081993 is stored as 09 19 A9 00. The top byte is widened to unsigned before
        // the shift, so it never shifts into the sign bit of an int.
        const auto word = [&](int i) {
            return static_cast<std::int32_t>(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) |
                                             (static_cast<std::uint32_t>(b[i + 3]) << 24));
        };
        if (word(0) == kRegDBSignature)
            return word(4);
    }
    // The binary attempt has consumed bytes and may have hit the end of a short file; rewind
    // resets the position and clears the end-of-file state before the text attempt.
    std::rewind(file.get());
    int signature = 0;
    int type = 0;
    if (std::fscanf(file.get(), "%d %d", &signature, &type) == 2 && signature == kRegDBSignature)
        return type;
    return -1;
}

// Signature and type are required, width and name optional. The signature is stored but not
// compared with kRegDBSignature, so that test is left to the caller.
bool ReadTextDBHeadLine(const fs::path& path, TextDBHeadLine& head)
{
    const FilePtr file = openFile(path, "r");
    std::string line;
    if (!file || !readLine(file.get(), line))
        return false;
    char name[256] = {};
    unsigned width = 0;
    // The limit of 255 leaves room for the terminator in name, which ends at the first blank. The
    // width is hexadecimal, so "10" means 16.
    const int n = std::sscanf(line.c_str(), "%d %d %x %255s", &head.signature, &head.type, &width, name);
    if (n < 2)
        return false;
    head.addressWidth = n >= 3 ? static_cast<int>(width) : 0;
    head.name = name;
    return true;
}

namespace {

// Moves one blob from the archive to the side file and leaves its place in ref. The callers ignore
// the result and test ar.ok() later, which is why a failed side-file write is also reported to the
// reader through ar.fail. The caller's buffer is reused from blob to blob.
bool readBlobToSide(ArchiveReader& ar, BlobSideFile& side, BlobRef& ref, std::vector<std::uint8_t>& buffer,
                    const RegDBLimits& limits, std::string* error)
{
    if (!ar.readBlob(buffer, limits.maxBlob))
        return false;
    if (!side.append(buffer, ref, error))
        return ar.fail(error ? *error : "cannot write the side file");
    return true;
}

// Hands the reader's message to the caller and returns false in every case, so it can end a return
// expression.
bool failWith(ArchiveReader& ar, std::string* error)
{
    if (error && !ar.ok())
        *error = ar.error();
    return false;
}

}  // namespace

// The order of the reads is the file layout and must not change. Single results are not tested;
// the one ar.ok() at the end decides for the whole header, so after false the header may be partly
// filled.
bool ReadHeaderV3(ArchiveReader& ar, BlobSideFile& side, RegDBHeader& header, const RegDBLimits& limits,
                  std::string* error)
{
    std::vector<std::uint8_t> buffer;
    header = RegDBHeader{};
    for (auto& g : header.groups) {
        ar.readInt32(g.deviceId);
        ar.readInt32(g.reg);
        ar.readInt32(g.value);
        ar.readInt32(g.mask);
        readBlobToSide(ar, side, g.script, buffer, limits, error);
        ar.readString(g.label);
    }
    for (auto& v : header.values)
        ar.readInt32(v);
    for (auto& v : header.extra) {
        // The value is read unsigned and kept as the same 32 bits, so 0xFFFFFFFF is stored as -1.
        std::uint32_t u = 0;
        ar.readUInt32(u);
        v = static_cast<std::int32_t>(u);
    }
    for (auto& s : header.strings)
        ar.readString(s);
    return ar.ok() || failWith(ar, error);
}

// This layout starts with plain signature and type words and holds no blobs, so it needs no side
// file. The error text stays in the reader, where readHeaderByType fetches it.
bool ReadHeaderV2(ArchiveReader& ar, RegDBHeaderV2& header)
{
    header = RegDBHeaderV2{};
    ar.readInt32(header.signature);
    ar.readInt32(header.type);
    for (auto& w : header.idWords)
        ar.readUInt32(w);
    for (auto& v : header.values)
        ar.readInt32(v);
    for (auto& b : header.bytes)
        ar.readByte(b);
    for (auto& s : header.strings)
        ar.readString(s);
    return ar.ok();
}

void ConvertRegDBHeaderV2(const RegDBHeaderV2& v2, RegDBHeader& header)
{
    header = RegDBHeader{};
    header.groups[0].deviceId = v2.signature;
    // The result has the type-3 layout and says so; readHeaderByType puts kRegDBTypeV2 back
    // afterwards, so that a loaded header still tells its real type.
    header.groups[0].reg = kRegDBTypeV3;
    header.groups[0].value = 8;
    header.groups[0].mask = 8;
    for (int i = 0; i < 6; ++i) {
        // Each word packs four bytes, highest first: 0x300A56FF gives device id 0x30, register
        // 0x0A, value 0x56 and mask 0xFF. Word i goes to group i + 1, as group 0 holds the
        // signature.
        const std::uint32_t w = v2.idWords[i];
        auto& g = header.groups[i + 1];
        g.deviceId = static_cast<std::int32_t>((w >> 24) & 0xFF);
        // Only the first four words carry a register, value and mask. Groups 5 and 6 take just the
        // device id and keep zeros in the rest.
        if (i < 4) {
            g.reg = static_cast<std::int32_t>((w >> 16) & 0xFF);
            g.value = static_cast<std::int32_t>((w >> 8) & 0xFF);
            g.mask = static_cast<std::int32_t>(w & 0xFF);
        }
    }
    header.values = v2.values;
    for (int i = 0; i < 4; ++i)
        header.extra[i] = v2.bytes[i];
    header.strings = v2.strings;
}

bool ReadFunctionRecords(ArchiveReader& ar, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                         std::string* error)
{
    std::vector<std::uint8_t> buffer;
    // data.functions must already hold at least functionCount elements; readDatabase sizes it
    // before the call. The loop ends at the first record that fails.
    for (int i = 0; i < data.functionCount && ar.ok(); ++i) {
        RegDBFunctionRecord& r = data.functions[i];
        ar.readString(r.name);
        ar.readInt32(r.parentId);
        ar.readInt32(r.id);
        ar.readInt32(r.reserved);
        ar.readInt32(r.imageControlType);
        ar.readByte(r.flags);
        ar.readByte(r.placed);
        // Blob and name alternate in the file: four help pairs, then four sample pairs.
        for (int k = 0; k < 4; ++k) {
            readBlobToSide(ar, side, r.helpImages[k], buffer, limits, error);
            ar.readString(r.helpNames[k]);
        }
        for (int k = 0; k < 4; ++k) {
            readBlobToSide(ar, side, r.samples[k], buffer, limits, error);
            ar.readString(r.sampleNames[k]);
        }
    }
    return ar.ok() || failWith(ar, error);
}

bool ReadRegisterRecords(ArchiveReader& ar, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                         std::string* error)
{
    std::vector<std::uint8_t> buffer;
    for (int i = 0; i < data.registerCount && ar.ok(); ++i) {
        RegDBRegisterRecord& r = data.registers[i];
        ar.readString(r.name);
        for (auto& s : r.bitNames)
            ar.readString(s);
        ar.readInt32(r.address);
        // A fixed run of 12 bytes, the size of the array; defaultValue() and recommendedValue()
        // pick theirs from it by index.
        ar.readBytes(r.bytes.data(), r.bytes.size());
        // The four parts of one usage lie together in the file, so the arrays are filled side by
        // side and not one after the other.
        for (int k = 0; k < 6; ++k) {
            ar.readInt32(r.usageIds[k]);
            ar.readByte(r.usageMasks[k]);
            ar.readString(r.usageTexts[k]);
            ar.readByte(r.usageBytes[k]);
        }
        readBlobToSide(ar, side, r.helpImage, buffer, limits, error);
        ar.readString(r.helpName);
    }
    return ar.ok() || failWith(ar, error);
}

namespace {

// The layout is chosen by the type argument. Types 3 and 4 share one header reader, and a text
// database (type 1) ends in the unknown-type error.
bool readHeaderByType(ArchiveReader& ar, int type, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                      std::string* error)
{
    data.type = type;
    if (type == kRegDBTypeV2) {
        if (!ReadHeaderV2(ar, data.headerV2))
            return failWith(ar, error);
        ConvertRegDBHeaderV2(data.headerV2, data.header);
        data.header.groups[0].reg = kRegDBTypeV2;
    } else if (type == kRegDBTypeV3 || type == kRegDBTypeV4) {
        if (!ReadHeaderV3(ar, side, data.header, limits, error))
            return false;
    } else {
        if (error)
            *error = "unknown database type " + std::to_string(type);
        return false;
    }
    // Works for all layouts, because the conversion of a type-2 header also puts its signature
    // into group 0.
    if (data.header.signature() != kRegDBSignature) {
        if (error)
            *error = "the signature is missing";
        return false;
    }
    return true;
}

bool readDatabase(const fs::path& path, int type, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                  std::string* error, bool headerOnly)
{
    const FilePtr file = openFile(path, "rb");
    if (!file) {
        if (error)
            *error = "cannot open the file";
        return false;
    }
    ArchiveReader ar(file.get());
    if (!readHeaderByType(ar, type, side, data, limits, error))
        return false;
    // Tables and counts in data stay as they were before the call.
    if (headerOnly)
        return true;
    int functions = kRegDBFunctionRecords;
    int registers = kRegDBRegisterRecords;
    if (type == kRegDBTypeV4) {
        functions = data.header.values[0];
        registers = data.header.values[1];
    }
    // The counts may come from the file, so they are checked before they drive the record loops.
    // With the default capacity of 1032, a count of 1032 passes and 1033 is refused.
    if (functions < 0 || functions > limits.tableCapacity || registers < 0 || registers > limits.tableCapacity) {
        if (error)
            *error = "record counts " + std::to_string(functions) + " and " + std::to_string(registers) +
                     " exceed the tables of " + std::to_string(limits.tableCapacity);
        return false;
    }
    // Sized to the capacity and not to the count: 1024 functions in 1032 slots leave 8 free ones,
    // recognisable by their default id of -1. Assigning fresh records also clears an earlier load.
    data.functions.assign(static_cast<std::size_t>(limits.tableCapacity), RegDBFunctionRecord{});
    data.registers.assign(static_cast<std::size_t>(limits.tableCapacity), RegDBRegisterRecord{});
    data.functionCount = functions;
    data.registerCount = registers;
    // The register records follow the function records in the same stream, so the second reader
    // can only start where the first one ended successfully.
    return ReadFunctionRecords(ar, side, data, limits, error) && ReadRegisterRecords(ar, side, data, limits, error);
}

}  // namespace

bool ReadRegDBHeader(const fs::path& path, int type, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
                     std::string* error)
{
    return readDatabase(path, type, side, data, limits, error, true);
}

bool ReadRegDB(const fs::path& path, int type, BlobSideFile& side, RegDBData& data, const RegDBLimits& limits,
               std::string* error)
{
    return readDatabase(path, type, side, data, limits, error, false);
}

}  // namespace tessel
