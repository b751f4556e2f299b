// The register check dialog's model: runs a chapter of a register file against the sensor and lists
// every difference.
#include "pictal/model/register_check.h"

#include <cstdio>

#include "pictal/model/control_cfg_file.h"
#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"

namespace pictal {

// Makes one pass in file order, so writes and sleeps take effect before the read-backs on later
// lines. Each call resets differences but appends to lines, so a second run's output follows the
// first's.
int RegisterCheck::checkFile(const std::string& path, int chapter, int flags)
{
    differences = 0;
    const auto file = ReadTextLines(path, 255);
    if (!file) {
        if (flags & 1)
            platform::messageBox("Can't find '" + path + "' file");
        return -2;
    }
    int count = 0;
    bool inside = false, active = true, lastDiffered = false;
    for (const std::string& line : *file) {
        if (line.starts_with("@@")) {
            ++count;
            if (inside)
                break;
            // With chapter 2, the second "@@" sets inside and the third ends the loop.
            if (chapter <= count)
                inside = true;
            continue;
        }
        if (line.starts_with("**")) {
            lines.push_back(line.substr(2));
            continue;
        }
        if (line.starts_with("/*")) {
            active = false;
            continue;
        }
        if (line.starts_with("*/")) {
            active = true;
            continue;
        }
        if (line.starts_with("sl")) {
            std::int32_t ms = 0;
            if (ScanDecNumbers(line.c_str() + 2, &ms, 1) == 1 && ms > 0)
                platform::sleepMs(ms);
            continue;
        }
        const bool hash = !line.empty() && line[0] == '#';
        // Text after a differing register is listed with it as its note. A line starting with a
        // hex digit or '#' never counts as text, even if it yields too few numbers below.
        if (line.empty() || !(hash || IsHexDigit(line[0]))) {
            if (active && lastDiffered)
                lines.push_back(line);
            continue;
        }
        if (chapter > count)
            continue;
        std::uint32_t f[4] = {0, 0, 0, 0xFF};
        const int n = ScanHexNumbers(line.c_str() + (hash ? 1 : 0), f, 4);
        if (n < 3)
            continue;
        const int id = int(f[0]), reg = int(f[1]), value = int(f[2]);
        // Registers here are bytes: a missing, negative or wider mask is 0xFF.
        const int mask = n == 4 && f[3] <= 0xFF ? int(f[3]) : 0xFF;
        if (id == SizeCommandId || id == FormatCommandId)
            continue;
        if (id == DriverDeviceId) {
            WriteDriver(reg, value);
            continue;
        }
        if (!active)
            continue;
        // Needed for chapter 0, whose lines precede any "@@": without it the first "@@" would
        // start another chapter instead of stopping.
        inside = true;
        if ((id & 1) == 0) {
            WriteRBUSM(busId_, reg, value, mask);
            continue;
        }
        const int read = ReadRBUS(busId_, reg);
        // Only masked bits count: value 0x1F against read 0x0F under mask 0x0F is equal. The
        // message below shows both numbers unmasked.
        lastDiffered = (value & mask) != (read & mask);
        if (!lastDiffered)
            continue;
        char text[160];
        lines.push_back(std::string(69, '#'));
        std::snprintf(text, sizeof text, "In addr(0x%x) : Read Value(0x%x) is different with Recommendation(0x%x)",
                      unsigned(reg), unsigned(read), unsigned(value));
        lines.push_back(text);
        lines.push_back(line);
        ++differences;
    }
    if (differences == 0) {
        lines.push_back(std::string(21, '%'));
        lines.push_back("%        The Setting is Perfect!!        %");
        lines.push_back(std::string(21, '%'));
    }
    return 1;
}

}  // namespace pictal
