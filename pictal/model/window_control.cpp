// The output window dialog's model: its field set, reading and writing the window, size and steps.
#include "pictal/model/window_control.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "pictal/model/control_cfg_file.h"
#include "platform/core/messages.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace pictal {

namespace {

constexpr std::array<std::pair<int, int>, WindowControl::FieldCount> kDefaultFields = {{
    {0x32, 0x07}, {0x17, 0xFF}, {0x32, 0x38}, {0x18, 0xFF}, {0x03, 0x07}, {0x19, 0xFF}, {0x03, 0x38}, {0x1A, 0xFF},
}};

// A shift outside the number's bits leaves the high part out.
bool usable(int shift)
{
    return shift >= 0 && shift < 31;
}

int combined(int high, int shift, int low)
{
    return usable(shift) ? int(std::min<long long>((long long)high << shift, INT_MAX)) | low : low;
}

// The bits of a value its two fields give back: the low field's from bit 0 up, the high field's from
// the shift up. Where they overlap both carry the same bits; a bit neither holds (a gap in a mask, or a
// shift beyond the low field's width) never reaches the sensor.
std::uint32_t heldBits(const RegisterRole& low, const RegisterRole& high, int shift)
{
    std::uint64_t bits = std::uint32_t(FieldMaximum(low.mask));
    if (usable(shift))
        bits |= std::uint64_t(std::uint32_t(FieldMaximum(high.mask))) << shift;
    return std::uint32_t(bits & INT_MAX);
}

// The largest number up to value made of held bits only, so the registers read back what the dialog
// shows; a number beyond the fields stops at the largest they hold, one below 0 at 0.
int held(int value, std::uint32_t bits)
{
    std::uint32_t v = std::uint32_t(std::max(value, 0));
    if (const std::uint32_t lost = v & ~bits) {
        const std::uint32_t top = std::uint32_t(1) << (std::bit_width(lost) - 1);
        v = (v & ~(top | (top - 1))) | (bits & (top - 1));
    }
    return int(v);
}

// Each of the four values with the fields and the shift it is split over, in the order of the writes.
template <typename F>
void forEachValue(WindowControl& w, F f)
{
    using W = WindowControl;
    f(w.hStart, w.fields[W::HStartLow], w.fields[W::HStartHigh], w.hStartShift);
    f(w.hEnd, w.fields[W::HEndLow], w.fields[W::HEndHigh], w.hEndShift);
    f(w.vStart, w.fields[W::VStartLow], w.fields[W::VStartHigh], w.vStartShift);
    f(w.vEnd, w.fields[W::VEndLow], w.fields[W::VEndHigh], w.vEndShift);
}

int stepped(int value, int scrollCode)
{
    if (scrollCode == 0 && value < INT_MAX)
        return value + 1;
    if (scrollCode == 1 && value > INT_MIN)
        return value - 1;
    return value;
}

}  // namespace

WindowControl::WindowControl(int busId, const std::string& cfgPath) : busId_(busId), cfgPath_(cfgPath)
{
    for (int i = 0; i < FieldCount; ++i)
        fields[i].bind(kDefaultFields[i].first, kDefaultFields[i].second);
}

int WindowControl::readConfig()
{
    for (int i = 0; i < FieldCount; ++i)
        fields[i].bind(kDefaultFields[i].first, kDefaultFields[i].second);
    sizeMode = 0;
    range = kDefaultRange;
    hStartShift = vStartShift = hEndShift = vEndShift = 3;
    hScale = vScale = 1;
    const auto lines = ReadDialogCfg(cfgPath_, 255);
    if (!lines)
        return 0;
    for (const std::string& line : *lines) {
        const auto cfg = ParseCfgLine(line, 3);
        if (!cfg)
            continue;
        const int a = cfg->a;
        switch (cfg->id) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
            fields[cfg->id - 1].bind(a, cfg->b);
            break;
        case 0x10: range = a; break;
        case 0x11: hStartShift = a; break;
        case 0x12: hEndShift = a; break;
        case 0x13: vStartShift = a; break;
        case 0x14: vEndShift = a; break;
        case 0x15: sizeMode = a; break;
        case 0x16: hScale = a & 0xFF; break;
        case 0x17: vScale = a & 0xFF; break;
        default: break;
        }
    }
    return 1;
}

int WindowControl::width() const
{
    if (sizeMode)
        return int(std::clamp<long long>((long long)hEnd * hScale, INT_MIN, INT_MAX));
    const long long end = hEnd < hStart ? (long long)hEnd + range : hEnd;
    return int(std::clamp<long long>(end - hStart, INT_MIN, INT_MAX));
}

int WindowControl::height() const
{
    const long long h = sizeMode ? (long long)vEnd * vScale : (long long)vEnd - vStart;
    return int(std::clamp<long long>(h, INT_MIN, INT_MAX));
}

void WindowControl::readAll()
{
    SendRegFileVer4(cfgPath_, 2, 0);
    int v[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        v[i] = ReadRoleField(busId_, fields[i]);
    hStart = combined(v[HStartHigh], hStartShift, v[HStartLow]);
    hEnd = combined(v[HEndHigh], hEndShift, v[HEndLow]);
    vStart = combined(v[VStartHigh], vStartShift, v[VStartLow]);
    vEnd = combined(v[VEndHigh], vEndShift, v[VEndLow]);
}

void WindowControl::writeAll(bool changeDisplay)
{
    holdValues();
    forEachValue(*this, [this](int value, const RegisterRole& low, const RegisterRole& high, int shift) {
        WriteRoleField(busId_, low, value & FieldMaximum(low.mask));
        WriteRoleField(busId_, high, usable(shift) ? (value >> shift) & FieldMaximum(high.mask) : 0);
    });
    if (!changeDisplay)
        return;
    if (auto* block = static_cast<std::int32_t*>(DisplayDDEInit())) {
        // An end at or before its start still leaves a picture: the viewers are told of at least one
        // column and line, never of a size below 1.
        block[2] = std::max(width(), 1);
        block[3] = std::max(height(), 1);
        platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 1, 0);
    }
}

bool WindowControl::step(int spin, int code)
{
    switch (spin) {
    case HStartSpin:
        hStart = stepped(hStart, code);
        break;
    case HEndSpin:
        hEnd = stepped(hEnd, code);
        break;
    case HShiftSpin:
        hStart = stepped(hStart, code);
        // The shift stops the end at 0; only the end's own spin wraps it.
        hEnd = std::max(stepped(hEnd, code), 0);
        break;
    case VStartSpin:
        vStart = stepped(vStart, code);
        break;
    case VEndSpin:
        vEnd = stepped(vEnd, code);
        break;
    case VShiftSpin:
        vStart = stepped(vStart, code);
        vEnd = stepped(vEnd, code);
        break;
    default:
        return false;
    }
    holdValues();
    return true;
}

void WindowControl::holdValues()
{
    if (hEnd < 0)
        hEnd = range;
    forEachValue(*this, [](int& value, const RegisterRole& low, const RegisterRole& high, int shift) {
        value = held(value, heldBits(low, high, shift));
    });
}

}  // namespace pictal
