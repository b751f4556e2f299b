// Writing register database files of every type.
#include "tessel/regcontrol/reg_db_writer.h"

#include <cstdio>

#include "platform/core/file_replace.h"
#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

namespace {

// Turns a RegDBContent into the bytes of a database file and saves them. The text type is one head
// line followed by the script and the chapters. The archive types go through an ArchiveWriter:
// signature, type, a header whose layout depends on the type, then the function records and the
// register records. The order of the writes is the file layout, so a reader has to take the fields
// in the same sequence. Everything is encoded in memory before the target file is touched.
void writeFunction(ArchiveWriter& w, const RegDBFunctionSpec& f)
{
    w.writeString(f.name);
    w.writeInt32(f.parentId);
    w.writeInt32(f.id);
    w.writeInt32(0);
    w.writeInt32(f.imageControlType);
    w.writeByte(f.flags);
    w.writeByte(0);
    for (int k = 0; k < 4; ++k) {
        w.writeBlob(f.helpImages[k]);
        w.writeString(f.helpNames[k]);
    }
    for (int k = 0; k < 4; ++k) {
        w.writeBlob(f.samples[k]);
        w.writeString(f.sampleNames[k]);
    }
}

void writeRegister(ArchiveWriter& w, const RegDBRegisterSpec& r)
{
    w.writeString(r.name);
    for (const auto& s : r.bitNames)
        w.writeString(s);
    w.writeInt32(r.address);
    // The default value sits at byte 0 and the recommended one at byte 2; the other ten stay zero.
    std::uint8_t bytes[12] = {};
    bytes[0] = r.defaultValue;
    bytes[2] = r.recommendedValue;
    w.writeBytes(bytes, sizeof bytes);
    // Six usage slots are written whatever the list holds, so the number of fields per record
    // stays fixed. With two usages, slots 2 to 5 get id -1 and mask 0; entries past the sixth are
    // not written.
    for (std::size_t k = 0; k < 6; ++k) {
        const bool used = k < r.usage.size();
        w.writeInt32(used ? r.usage[k].first : -1);
        w.writeByte(used ? r.usage[k].second : 0);
        w.writeString("");
        w.writeByte(0);
    }
    w.writeBlob(r.helpImage);
    w.writeString(r.helpName);
}

std::vector<std::uint8_t> encodeText(const RegDBContent& c)
{
    char head[320];
    // The signature and type are decimal but the address width is hex, so a width of 16 is written
    // as 10.
    std::snprintf(head, sizeof head, "%d %d %x %s\n", kRegDBSignature, kRegDBTypeText,
                  static_cast<unsigned>(c.addressWidth), c.name.c_str());
    const std::string text = head + c.textScript + c.textChapters;
    return {text.begin(), text.end()};
}

}  // namespace

std::vector<std::uint8_t> EncodeRegDB(const RegDBContent& c)
{
    if (c.type == kRegDBTypeText)
        return encodeText(c);
    ArchiveWriter w;
    w.writeInt32(kRegDBSignature);
    w.writeInt32(c.type);
    if (c.type == kRegDBTypeV2) {
        for (int i = 0; i < 6; ++i) {
            const RegDBIdGroupSpec& g = c.groups[i];
            // Packs a group from the top byte down as device, register, value, mask, each cut to 8
            // bits: 0x42, 0x0A, 0x26 and 0xFF give 0x420A26FF. The last two groups carry the
            // device alone, so 0x42 gives 0x42000000.
            std::uint32_t word = static_cast<std::uint32_t>(g.deviceId & 0xFF) << 24;
            if (i < 4)
                word |= static_cast<std::uint32_t>(g.reg & 0xFF) << 16 | static_cast<std::uint32_t>(g.value & 0xFF) << 8 |
                        static_cast<std::uint32_t>(g.mask & 0xFF);
            w.writeUInt32(word);
        }
        for (int i = 0; i < 6; ++i)
            w.writeInt32(0);
        for (int i = 0; i < 4; ++i)
            w.writeByte(0);
        w.writeString(c.name);
        for (int i = 0; i < 3; ++i)
            w.writeString("");
    } else {
        w.writeInt32(c.addressWidth);
        w.writeInt32(c.dataWidth);
        w.writeBlob(c.prefixScript);
        w.writeString("");
        for (const auto& g : c.groups) {
            w.writeInt32(g.deviceId);
            w.writeInt32(g.reg);
            w.writeInt32(g.value);
            w.writeInt32(g.mask);
            w.writeBlob(g.script);
            w.writeString(g.label);
        }
        const bool counted = c.type == kRegDBTypeV4;
        // Type 4 stores its real counts; other types write 0 here, as their tables have a fixed
        // size.
        w.writeInt32(counted ? static_cast<std::int32_t>(c.functions.size()) : 0);
        w.writeInt32(counted ? static_cast<std::int32_t>(c.registers.size()) : 0);
        for (int i = 0; i < 4; ++i)
            w.writeInt32(0);
        for (int i = 0; i < 4; ++i)
            w.writeUInt32(0);
        w.writeString(c.name);
        for (int i = 0; i < 3; ++i)
            w.writeString("");
    }
    const bool counted = c.type == kRegDBTypeV4;
    // With a fixed size, 3 given functions are followed by 1021 free slots, and records beyond the
    // fixed size are not written.
    const std::size_t functions = counted ? c.functions.size() : kRegDBFunctionRecords;
    const std::size_t registers = counted ? c.registers.size() : kRegDBRegisterRecords;
    RegDBFunctionSpec freeFunction;
    freeFunction.parentId = -1;
    // An id of -1 is what FindFunctionIndex takes for a free slot.
    freeFunction.id = -1;
    for (std::size_t i = 0; i < functions; ++i)
        writeFunction(w, i < c.functions.size() ? c.functions[i] : freeFunction);
    RegDBRegisterSpec freeRegister;
    // CompactRegisterTable drops registers with this address.
    freeRegister.address = -1;
    for (std::size_t i = 0; i < registers; ++i)
        writeRegister(w, i < c.registers.size() ? c.registers[i] : freeRegister);
    return w.bytes();
}

bool WriteRegDB(const std::filesystem::path& path, const RegDBContent& content, int* error)
{
    const std::vector<std::uint8_t> bytes = EncodeRegDB(content);
    platform::ReplacingFile file(path);
    file.write(bytes.data(), bytes.size());
    // The result of commit alone decides success, 0 meaning saved.
    const int failed = file.commit();
    if (error)
        *error = failed;
    return failed == 0;
}

}  // namespace tessel
