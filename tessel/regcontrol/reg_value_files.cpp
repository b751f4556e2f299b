// Reading register values of 8-bit sensors from plain register files.
#include "tessel/regcontrol/reg_value_files.h"

#include <cctype>
#include <cstdio>
#include <functional>

#include "tessel/regcontrol/text_file.h"

namespace tessel {

namespace {

// Calls visit(reg, value) for every register line of the file that is not a driver line.
int forEachRegisterLine(const std::string& path, const std::function<void(unsigned, unsigned)>& visit)
{
    const FilePtr file = openFile(path, "r");
    if (!file)
        return -1;
    std::string line;
    while (readLine(file.get(), line)) {
        // The first column must hold a hex digit, so blank, indented and ';' lines drop out here.
        // A word such as "Address" gets past this test but fails the scan below.
        if (line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])))
            continue;
        unsigned id = 0, reg = 0, value = 0;
        if (std::sscanf(line.c_str(), "%x %x %x", &id, &reg, &value) != 3)
            continue;
        // The limit on reg keeps the callers' 256-entry arrays in bounds; value has no limit here.
        if (id == 0x88 || reg > 0xFF)
            continue;
        visit(reg, value);
    }
    return 1;
}

}  // namespace

int ReadRegTableFile(const std::string& path, std::uint8_t* regList, std::uint8_t* values)
{
    // The list is emptied even when the file cannot be opened. Entries of values that no line
    // names keep what the caller put there.
    regList[0] = 0;
    return forEachRegisterLine(path, [&](unsigned reg, unsigned value) {
        if (reg == 0x12 && value == 0x80)
            return;
        // Stored before the duplicate check, so the last line gives the value and the first gives
        // the place in the list.
        values[reg] = static_cast<std::uint8_t>(value);
        for (int i = 1; i <= regList[0]; ++i)
            if (regList[i] == reg)
                return;
        // The count is itself a byte, so it must stop at 255.
        if (regList[0] < 255)
            regList[++regList[0]] = static_cast<std::uint8_t>(reg);
    });
}

int ReadRegValues(const std::string& path, int* values)
{
    // Keeps the whole value: 1FF stays 0x1FF here, while the byte versions store 0xFF.
    return forEachRegisterLine(path, [&](unsigned reg, unsigned value) { values[reg] = static_cast<int>(value); });
}

int ReadRegValueBytes(const std::string& path, std::uint8_t* values)
{
    return forEachRegisterLine(path,
                               [&](unsigned reg, unsigned value) { values[reg] = static_cast<std::uint8_t>(value); });
}

}  // namespace tessel
