// The white-balance dialog's configuration: its register roles and the configuration-driven rows.
#include "pictal/model/awb_config.h"

#include "pictal/model/control_cfg_file.h"

namespace pictal {

int AwbConfig::read(const std::string& path)
{
    const auto lines = ReadDialogCfg(path, kLineLimit);
    if (!lines)
        return 0;
    edits.clear();
    checks.clear();
    slotCount = 0;
    for (const std::string& line : *lines)
        if (!line.empty() && IsHexDigit(line[0]))
            apply(line);
    return 1;
}

void AwbConfig::apply(const std::string& line)
{
    // Every line this dialog uses gives an id, a register (or value) and a mask; the label of a row
    // line takes the place of the fourth number.
    const auto cfg = ParseCfgLine(line, 3);
    if (!cfg)
        return;
    const std::uint32_t id = cfg->id;
    if (id < 0x200) {
        if (id >= 1 && id <= 20 && !(id >= 14 && id <= 17))
            roles_[id].bind(cfg->a, cfg->b);
        else if (id == AwbWindowScale)
            windowScale = cfg->a;
        else if (id == 0x100)
            deviceId = cfg->a;
        return;
    }
    switch (id) {
    case 0x200:
        if (edits.size() < kMaxRows) {
            const int shift = LowestSetBit(std::uint32_t(cfg->b));
            edits.push_back({cfg->a, std::uint8_t(shift),
                             std::uint8_t(std::uint32_t(cfg->b) >> (shift & 31)), ScanLabel(line, 3), slotCount});
        }
        ++slotCount;
        break;
    case 0x201:
        if (checks.size() < kMaxRows)
            checks.push_back({cfg->a, std::uint8_t(LowestSetBit(std::uint32_t(cfg->b))), ScanLabel(line, 3),
                              slotCount});
        ++slotCount;
        break;
    case 0x202:
        ++slotCount;
        break;
    case 0x700:
        busId = cfg->a;
        break;
    default:
        break;
    }
}

}  // namespace pictal
