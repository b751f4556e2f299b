// Helpers of the register database tests.
#include "tests/tessel/reg_db_fixture.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace zt::test {

// Builds small register databases in memory and handles the files that tests store them in.
// smallRegDB fills one database whose identification, functions and register agree with each
// other, and adds a text script for type 1. The file helpers work in binary mode, so bytes pass
// unchanged. To damage a stored database, a test finds a field with offsetOf and overwrites it
// with putInt32.
tessel::RegDBContent smallRegDB(int type, const std::string& name, int chipId)
{
    tessel::RegDBContent db;
    db.type = type;
    db.addressWidth = type == 2 ? 8 : 16;
    db.name = name;
    const int reg = type == 2 ? 0x0A : 0x300A;
    db.groups[0] = {0x42, reg, chipId, 0xFF, "", "id"};
    tessel::RegDBFunctionSpec modes;
    modes.name = "Modes";
    modes.parentId = 0;
    modes.id = 1;
    modes.flags = 0x80;
    modes.samples[0] = "@@ Mode of " + name + "\n42 0100 01\n";
    tessel::RegDBFunctionSpec leaf;
    leaf.name = "Leaf";
    leaf.parentId = 1;
    leaf.id = 2;
    leaf.helpImages[0] = "help image of " + name;
    db.functions = {modes, leaf};
    tessel::RegDBRegisterSpec r;
    r.name = "Register of " + name;
    r.address = 0x0100;
    r.defaultValue = 0x11;
    r.recommendedValue = 0x22;
    // Ties the register to function 2, the leaf, with mask 0x0F, so the leaf's parent reaches it
    // only through its subtree.
    r.usage = {{2, 0x0F}};
    db.registers = {r};
    if (type == 1) {
        char line[64];
        std::snprintf(line, sizeof line, "43 %x %x ff\n", static_cast<unsigned>(reg), static_cast<unsigned>(chipId));
        db.textScript = line;
        db.textChapters = "@@ Mode of " + name + "\n42 0100 01\n";
    }
    return db;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t offsetOf(const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    const auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    // EXPECT_NE lets the helper run on: a missing text returns bytes.size(), an offset that
    // putInt32 then rejects by throwing from at().
    EXPECT_NE(it, bytes.end()) << text;
    return static_cast<std::size_t>(it - bytes.begin());
}

void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    // Stores the low byte first: 0x0102 becomes 02 01 00 00. The unsigned cast keeps the shift
    // well defined for negative values.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

}  // namespace zt::test
