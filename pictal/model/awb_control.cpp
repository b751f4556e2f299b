// What the white-balance dialog reads from and writes to the sensor, its value display and block use.
#include "pictal/model/awb_control.h"

#include <algorithm>
#include <cstdio>

#include "pictal/model/c_numbers.h"
#include "pictal/model/saturate.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace pictal {

namespace {

// Moves the white-balance values between sensor registers and the parameter record the chart draws
// from, formats the dialog's value lines and edits the white-pixel parameter block. readConfig has
// to run before a transfer, since it loads the register roles, the ranges and the extra rows.
// Reading and writing then walk one table that pairs a value with its role and with the choice
// between field and plain access, followed by three flag bits and the rows. The block functions
// keep no state and accept a null block.
struct ValueRole {
    AwbValue value;
    int role;
    bool field;
};

// The order in which "Read from Sensor" and "Write to Sensor" move the thirteen values.
constexpr ValueRole kAccessOrder[] = {
    {AwbValue::Xct, AwbXct, false},      {AwbValue::Yct, AwbYct, false},      {AwbValue::Ky, AwbKy, false},
    {AwbValue::Kx, AwbKx, false},        {AwbValue::Ec, AwbEc, true},         {AwbValue::Fc, AwbFc, true},
    {AwbValue::DayLmt, AwbDayLmt, false}, {AwbValue::DaySpt, AwbDaySpt, false}, {AwbValue::ALmt, AwbALmt, false},
    {AwbValue::ASpt, AwbASpt, false},    {AwbValue::Top, AwbTop, false},      {AwbValue::Bot, AwbBot, false},
    {AwbValue::Ss, AwbSs, true},
};

// Text beyond 63 characters is cut off, so this suits only short labels with numbers.
std::string format(const char* fmt, auto... args)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

}  // namespace

// The bus id is stored before the file is read, so that a 0x700 line can still replace it.
AwbControl::AwbControl(int busId, const std::string& cfgPath) : cfgPath_(cfgPath)
{
    config_.busId = busId;
}

int AwbControl::readConfig()
{
    // The copying below runs even when the file could not be opened; the limits then come from the
    // bindings already held.
    const int r = config_.read(cfgPath_);
    params_.eightBit = config_.eightBitWindow();
    params_.maxEc = config_.maxEc();
    params_.maxFc = config_.maxFc();
    params_.maxSs = config_.maxSs();
    params_.windowScale = config_.windowScale;
    // The row values get the length of the configuration lists, because the transfers index both
    // with the same i. Earlier row values are lost.
    rowValues.assign(config_.edits.size(), 0);
    rowChecks.assign(config_.checks.size(), false);
    return r;
}

int& AwbControl::value(AwbValue v)
{
    AwbChartParams& p = params_;
    // The order has to match the AwbValue enumerators, whose number is the index here. The
    // returned reference points into the parameter record, so assigning to it changes what the
    // chart sees.
    int* const fields[] = {&p.top, &p.bot, &p.dayLmt, &p.daySpt, &p.ky, &p.kx, &p.aLmt,
                           &p.aSpt, &p.ec, &p.fc, &p.xct, &p.yct, &p.ss};
    return *fields[int(v)];
}

int AwbControl::maximum(AwbValue v) const
{
    switch (v) {
    case AwbValue::Ec:
        return params_.maxEc;
    case AwbValue::Fc:
        return params_.maxFc;
    case AwbValue::Ss:
        return params_.maxSs;
    default:
        return 255;
    }
}

void AwbControl::setModeChapter(bool debugMode)
{
    SendRegFileVer4(cfgPath_, debugMode ? 1 : 2, 0);
}

void AwbControl::readFromSensor()
{
    const int bus = config_.busId;
    SendRegFileVer4(cfgPath_, 3, 0);
    for (const ValueRole& r : kAccessOrder) {
        const RegisterRole& role = config_.role(r.role);
        value(r.value) = r.field ? ReadRoleField(bus, role) : ReadRole(bus, role);
    }
    params_.awb4x = ReadRoleField(bus, config_.role(Awb4x));
    slope4x = ReadRoleField(bus, config_.role(AwbSlope4x));
    slope8x = ReadRoleField(bus, config_.role(AwbSlope8x));
    // Has to follow both slope reads, as the mode is derived from them.
    updateSlopeMode();
    // Ranges are applied after the raw reads: an Ss of 200 becomes 63 in the narrow window format.
    for (const ValueRole& r : kAccessOrder)
        value(r.value) = ClampInt(value(r.value), 0, maximum(r.value));

    for (std::size_t i = 0; i < config_.edits.size(); ++i) {
        const CfgRegisterEdit& e = config_.edits[i];
        rowValues[i] = std::min<int>(ReadRBUSF(bus, e.reg, e.fieldMask()), e.maximum);
    }
    for (std::size_t i = 0; i < config_.checks.size(); ++i) {
        const CfgBitCheck& c = config_.checks[i];
        // Checked only when the read returns exactly 1.
        rowChecks[i] = ReadRBUSF(bus, c.reg, c.fieldMask()) == 1;
    }
}

void AwbControl::writeToSensor()
{
    const int bus = config_.busId;
    SendRegFileVer4(cfgPath_, 4, 0);
    for (const ValueRole& r : kAccessOrder) {
        const RegisterRole& role = config_.role(r.role);
        // Only the local copy is limited; the stored parameter keeps its value.
        const int v = std::clamp(value(r.value), 0, maximum(r.value));
        if (r.field)
            WriteRoleField(bus, role, v);
        else
            WriteRole(bus, role, v);
    }
    WriteRoleField(bus, config_.role(AwbSlope8x), slope8x ? 1 : 0);
    WriteRoleField(bus, config_.role(AwbSlope4x), slope4x ? 1 : 0);
    WriteRoleField(bus, config_.role(Awb4x), params_.awb4x ? 1 : 0);

    for (std::size_t i = 0; i < config_.edits.size(); ++i) {
        const CfgRegisterEdit& e = config_.edits[i];
        // A row whose maximum is 0 has an empty mask and is not written. A maximum of 0x0F with
        // shift 4 gives mask 0xF0.
        if (e.fieldMask() != 0)
            WriteRBUSFS(bus, e.reg, e.fieldMask(), ClampInt(rowValues[i], 0, e.maximum));
    }
    for (std::size_t i = 0; i < config_.checks.size(); ++i) {
        const CfgBitCheck& c = config_.checks[i];
        WriteRBUSFS(bus, c.reg, c.fieldMask(), rowChecks[i] ? 1 : 0);
    }
}

void AwbControl::updateSlopeMode()
{
    // The 8x flag wins when both are 1. Modes 2, 1 and 0 select the divisors 32, 64 and 128 in
    // DeriveAwb.
    params_.slopeMode = slope8x == 1 ? 2 : (slope4x == 1 ? 1 : 0);
}

int AwbControl::stepRadius(int radius, int scrollCode)
{
    // Limiting first brings a stray start value into range before the step; codes other than 0 and
    // 1 only limit.
    radius = std::clamp(radius, 0, kMaxRadius);
    if (scrollCode == 0)
        ++radius;
    else if (scrollCode == 1)
        --radius;
    return std::clamp(radius, 0, kMaxRadius);
}

std::array<std::string, 3> AwbControl::valueLines(int mode, const std::uint8_t* wp, const AwbChartParams& p)
{
    if (mode == 0) {
        const int r = wp ? wp[8] : 0, g = wp ? wp[9] : 0, b = wp ? wp[10] : 0;
        // The count is stored high byte first: 00 00 01 2C is 300. Widening to unsigned before the
        // shift keeps a high top byte from overflowing a signed int.
        const std::uint32_t count =
            wp ? (std::uint32_t(wp[11]) << 24) | (std::uint32_t(wp[12]) << 16) | (std::uint32_t(wp[13]) << 8) | wp[14]
               : 0;
        // Ratios are cut to thousandths, then shown with two decimals: G 150 over R 100 gives
        // 1500, shown as 1.50.
        const int gr = g * 1000 / std::max(r, 1), gb = g * 1000 / std::max(b, 1);
        return {format("R=%x ", r) + FixedText(gr / 1000.0, 2), format("G=%x %d", g, int(count)),
                format("B=%x ", b) + FixedText(gb / 1000.0, 2)};
    }
    // Nothing sets R, G and B of these modes; a zero never becomes a divisor.
    const double r = std::max(p.r, 1), g = std::max(p.g, 1), b = std::max(p.b, 1);
    switch (mode) {
    // Only the divisors are raised to 1; the numerators stay raw, so all zeros show as 0.000.
    case 1:
    case 4:
        return {"G/R = " + FixedText(p.g / r, 3), "G = 1.0", "G/B = " + FixedText(p.g / b, 3)};
    case 2:
    case 5: {
        const double m = std::max({p.r, p.g, p.b});
        return {"Max/R = " + FixedText(m / r, 3), "Max/G = " + FixedText(m / g, 3), "Max/B = " + FixedText(m / b, 3)};
    }
    default:
        return {format("R = %d", p.r), format("G = %d", p.g), format("B = %d", p.b)};
    }
}

void AwbControl::setThresholds(std::uint8_t* wp, int top, int bot)
{
    if (!wp)
        return;
    // Only the low eight bits are kept: 256 would be stored as 0.
    wp[5] = std::uint8_t(top);
    wp[6] = std::uint8_t(bot);
}

AwbControl::HandedWindow AwbControl::handedWindow(const std::uint8_t* wp)
{
    if (!wp)
        return {};
    // Copies the map, so later changes to the block do not reach it. The block has to hold at
    // least 16 + 65536 bytes.
    return {wp[0], wp[5], wp[6], std::vector<std::uint8_t>(wp + kMapOffset, wp + kMapOffset + kMapBytes)};
}

void AwbControl::handBack(std::uint8_t* wp, const HandedWindow& window)
{
    // The size test also rejects the empty window that handedWindow returns for a null block.
    if (!wp || window.map.size() != std::size_t(kMapBytes))
        return;
    wp[0] = window.scale;
    wp[5] = window.top;
    wp[6] = window.bot;
    std::copy(window.map.begin(), window.map.end(), wp + kMapOffset);
}

void AwbControl::setClassification(bool on)
{
    // Addressed to the virtual register device, not to the configured bus id.
    WriteRBUSMP(VirtualRegisterId, kClassificationOn, on ? 1 : 0, 0xFFFF);
}

}  // namespace pictal
