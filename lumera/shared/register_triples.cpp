// Register-triple readers.
#include "lumera/shared/register_triples.h"

#include <cctype>
#include <cstdio>

#include "tessel/regcontrol/text_file.h"

namespace lumera {

namespace {

// Calls store(register, value) for every line the readers take; -1 when the file does not open.
template <typename Store>
int readTriples(const std::string& path, Store store)
{
    const tessel::FilePtr file = tessel::openFile(path, "r");
    if (!file)
        return -1;
    std::string line;
    while (tessel::readLine(file.get(), line)) {
        // Blank, indented and most remark lines drop out here. The cast is needed because isxdigit
        // is undefined for negative char values.
        if (line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])))
            continue;
        unsigned device = 0, reg = 0, value = 0;
        // Text after the third number is ignored: "60 0C 1FF x" stores 511 in register 12.
        if (std::sscanf(line.c_str(), "%X %X %X", &device, &reg, &value) != 3)
            continue;
        if (device == kDriverDeviceId)
            continue;
        store(reg, value);
    }
    return 1;
}

} // namespace

int ReadRegisterTriplesWithList(std::string path, std::span<std::uint8_t> list, std::span<std::uint8_t> table)
{
    return readTriples(path, [&](unsigned reg, unsigned value) {
        if (reg == 0x12 && value == 0x80)
            return;
        if (reg >= table.size())
            return;
        // On a repeated register the last value wins, while its place in the list stays that of
        // its first line.
        table[reg] = static_cast<std::uint8_t>(value);
        if (list.empty() || reg > 0xFF)
            return;
        // The count is read from the list and not reset here, so the caller must set list[0]
        // beforehand; registers already listed are kept and added to.
        const unsigned count = list[0];
        for (unsigned i = 1; i <= count && i < list.size(); ++i)
            if (list[i] == reg)
                return;
        // Keeps the count from wrapping in its byte and the write inside the list: a list of 4
        // bytes holds three registers.
        if (count < 0xFF && count + 1 < list.size()) {
            list[0] = static_cast<std::uint8_t>(count + 1);
            list[count + 1] = static_cast<std::uint8_t>(reg);
        }
    });
}

int ReadRegisterTriplesWords(std::string path, std::span<std::uint32_t> table)
{
    return readTriples(path, [&](unsigned reg, unsigned value) {
        // Unlike the list reader, this one also stores register 0x12 with value 0x80.
        if (reg < table.size())
            table[reg] = value;
    });
}

int ReadRegisterTriplesBytes(std::string path, std::span<std::uint8_t> table)
{
    return readTriples(path, [&](unsigned reg, unsigned value) {
        if (reg < table.size())
            table[reg] = static_cast<std::uint8_t>(value);
    });
}

} // namespace lumera
