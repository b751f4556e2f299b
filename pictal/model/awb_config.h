// The white-balance dialog's configuration: its register roles and the configuration-driven rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pictal/model/register_role.h"

namespace pictal {

// Role ids of the white-balance configuration lines.
enum AwbRole : int {
    AwbBot = 1,
    AwbTop = 2,
    AwbDayLmt = 3,
    AwbDaySpt = 4,
    AwbALmt = 5,
    AwbASpt = 6,
    AwbKy = 7,
    AwbKx = 8,
    AwbEc = 9,
    AwbFc = 10,
    AwbXct = 11,
    AwbYct = 12,
    AwbSs = 13,
    Awb4x = 18,
    AwbSlope4x = 19,
    AwbSlope8x = 20,
    AwbWindowScale = 21,
    AwbRoleCount = 22,
};

// A labelled register edit (id 0x200): a bit field shown as a number.
struct CfgRegisterEdit {
    int reg = 0;
    std::uint8_t shift = 0;
    std::uint8_t maximum = 0;
    std::string label;
    std::uint8_t slot = 0;

    int fieldMask() const { return int(std::uint32_t(maximum) << (shift & 31)); }
};

// A labelled bit check box (id 0x201).
struct CfgBitCheck {
    int reg = 0;
    std::uint8_t bit = 0;
    std::string label;
    std::uint8_t slot = 0;

    int fieldMask() const { return int(1u << (bit & 31)); }
};

class AwbConfig {
public:
    static constexpr std::size_t kLineLimit = 511;
    static constexpr std::size_t kMaxRows = 64;

    // 1 when read; 0 (after "Can not find CFG file") when the file cannot be opened, keeping the
    // bindings this configuration already has. Roles a file does not name keep their earlier binding.
    int read(const std::string& path);

    const RegisterRole& role(int id) const { return roles_.at(std::size_t(id)); }
    // The 8-bit window format: the mask of role 10 is 255 or more (a signed comparison).
    bool eightBitWindow() const { return roles_[AwbFc].mask >= 255; }
    int maxEc() const { return eightBitWindow() ? 255 : 15; }
    int maxFc() const { return eightBitWindow() ? 255 : 15; }
    int maxSs() const { return eightBitWindow() ? 255 : 63; }
    // "slp 8x" is offered only when the file names role 20.
    bool hasSlope8x() const { return roles_[AwbSlope8x].bound; }

    int windowScale = 1;
    int deviceId = 0x60;
    // The bus device id of every access; id 0x700 of the file replaces the one the dialog started with.
    int busId = 0;
    std::vector<CfgRegisterEdit> edits;
    std::vector<CfgBitCheck> checks;
    std::uint8_t slotCount = 0;

private:
    void apply(const std::string& line);

    std::array<RegisterRole, AwbRoleCount> roles_{};
};

}  // namespace pictal
