// What the lens correction dialog reads, steps and writes, its presets file and its saved register lines.
#include "pictal/model/lens_control.h"

#include <algorithm>
#include <cstdio>

#include "pictal/model/control_cfg_file.h"
#include "pictal/model/saturate.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/archive.h"

namespace pictal {

namespace {

// Holds one set of lens values and moves it between the sensor, a preset file and a text file of
// register lines. readConfig binds the roles to registers, so it comes before sensor access. The
// six roles listed here are whole values reached through wholeField; the enable, each-gain and
// mode flags are handled as fields. step and the set methods write at once, whereas selectPreset
// and clampValues change only values and need writeToSensor to reach the sensor. The order of this
// list is also the order of the saved lines.
constexpr int kWholeRoles[] = {LensXCentre, LensYCentre, LensGlobalGain, LensOffset, LensBGain, LensRGain};

// The ten words of a preset record, in file order.
constexpr std::int32_t LensPreset::*kRecordFields[] = {
    &LensPreset::globalGain, &LensPreset::bGain,   &LensPreset::rGain,    &LensPreset::offset,
    &LensPreset::xCentre,    &LensPreset::yCentre, &LensPreset::enable,   &LensPreset::eachGain,
    &LensPreset::gainMode,   &LensPreset::distanceMode,
};

// Gives a member pointer so that one loop can serve all six values. Any role outside the six falls
// through to rGain, so callers must pass roles 1 to 6 only.
std::int32_t LensPreset::*wholeField(int role)
{
    switch (role) {
    case LensXCentre:
        return &LensPreset::xCentre;
    case LensYCentre:
        return &LensPreset::yCentre;
    case LensOffset:
        return &LensPreset::offset;
    case LensGlobalGain:
        return &LensPreset::globalGain;
    case LensBGain:
        return &LensPreset::bGain;
    default:
        return &LensPreset::rGain;
    }
}

}  // namespace

LensControl::LensControl(int busId, const std::string& cfgPath, const std::string& presetFolder)
    : busId_(busId), cfgPath_(cfgPath), presetFile_(platform::toNativePath(presetFolder + kPresetFileName))
{
}

int LensControl::readConfig()
{
    const auto lines = ReadDialogCfg(cfgPath_, kLineLimit);
    if (!lines)
        return 0;
    for (const std::string& line : *lines) {
        const auto cfg = ParseCfgLine(line, 3);
        if (!cfg)
            continue;
        if (cfg->id >= 1 && cfg->id < LensRoleCount)
            roles_[cfg->id].bind(cfg->a, cfg->b);
        else if (cfg->id == 0x100)
            deviceId_ = cfg->a;
    }
    return 1;
}

int& LensControl::value(int role)
{
    return values.*wholeField(role);
}

void LensControl::readFromSensor()
{
    SendRegFileVer4(cfgPath_, 3, 0);
    for (int r : kWholeRoles)
        value(r) = ReadRole(busId_, roles_[r]);
    values.distanceMode = ReadRoleField(busId_, roles_[LensDistanceMode]);
    values.gainMode = ReadRoleField(busId_, roles_[LensGainMode]);
    values.enable = ReadRoleField(busId_, roles_[LensEnable]);
    // Without the bit 1 is stored, as selectPreset does, so a preset made from these values says
    // that each gain is corrected.
    values.eachGain = hasEachGain() ? ReadRoleField(busId_, roles_[LensEachGain]) : 1;
}

void LensControl::writeToSensor()
{
    SendRegFileVer4(cfgPath_, 2, 0);
    // The six values go out before the enable bit, so a correction switched on here already has
    // its numbers.
    for (int r : kWholeRoles)
        WriteRole(busId_, roles_[r], value(r));
    WriteRoleField(busId_, roles_[LensEnable], values.enable);
    WriteRoleField(busId_, roles_[LensDistanceMode], values.distanceMode);
    WriteRoleField(busId_, roles_[LensGainMode], values.gainMode);
    WriteRoleField(busId_, roles_[LensEachGain], values.eachGain);
}

void LensControl::step(int role, int scrollCode)
{
    int& v = value(role);
    if (scrollCode == 0 && v < kValueMax)
        ++v;
    else if (scrollCode == 1 && v > 0)
        --v;
    // Needed although both steps test the range, since an edit or a preset may have left v outside
    // it: 300 stepped down is 299 and then 255. Other scroll codes still clamp and write.
    v = ClampInt(v, 0, kValueMax);
    WriteRole(busId_, roles_[role], v);
}

void LensControl::clampValues()
{
    for (int r : kWholeRoles)
        value(r) = ClampInt(value(r), 0, kValueMax);
}

// Normal clears both mode bits, and the other two set one each, so they exclude each other.
// Choosing any mode also switches the correction on.
void LensControl::setMode(LensMode mode)
{
    values.enable = 1;
    values.distanceMode = mode == LensMode::Distance ? 1 : 0;
    values.gainMode = mode == LensMode::Gain ? 1 : 0;
    WriteRoleField(busId_, roles_[LensEnable], values.enable);
    WriteRoleField(busId_, roles_[LensDistanceMode], values.distanceMode);
    WriteRoleField(busId_, roles_[LensGainMode], values.gainMode);
}

void LensControl::setEnable(bool on)
{
    values.enable = on ? 1 : 0;
    WriteRoleField(busId_, roles_[LensEnable], values.enable);
}

void LensControl::setEachGain(bool on)
{
    // Without the bit the sensor always corrects each gain.
    if (!hasEachGain())
        return;
    values.eachGain = on ? 1 : 0;
    WriteRoleField(busId_, roles_[LensEachGain], values.eachGain);
}

// The file has a fixed layout: the count, twelve names, then twelve records of ten words, whatever
// the count says. Everything is read aside, and the lists, emptied at the start, are filled only
// once finishRead accepts the whole.
void LensControl::loadPresets()
{
    presetNames.clear();
    presets.clear();
    const platform::FilePtr f = presetFile_.open();
    if (!f)
        return;
    tessel::ArchiveReader in(f.get());
    std::int32_t count = 0;
    std::vector<std::string> names(kMaxPresets);
    std::vector<LensPreset> records(kMaxPresets);
    in.readInt32(count);
    for (std::string& name : names)
        in.readString(name);
    for (LensPreset& record : records)
        for (auto field : kRecordFields)
            in.readInt32(record.*field);
    if (!presetFile_.finishRead(in))
        return;
    // A count of -1 gives no presets and one of 40 gives twelve. Both lists are cut by the same n,
    // so a name and its record keep the same index.
    const std::size_t n = std::size_t(std::clamp<std::int32_t>(count, 0, kMaxPresets));
    presetNames.assign(names.begin(), names.begin() + std::ptrdiff_t(n));
    presets.assign(records.begin(), records.begin() + std::ptrdiff_t(n));
}

// Pads to twelve places with empty names and zero records, as loadPresets expects: three presets
// are written as count 3, three names, nine empty ones, and the records likewise.
int LensControl::savePresets()
{
    tessel::ArchiveWriter out;
    out.writeInt32(std::int32_t(presets.size()));
    for (std::size_t i = 0; i < kMaxPresets; ++i)
        out.writeString(i < presetNames.size() ? presetNames[i] : std::string());
    for (std::size_t i = 0; i < kMaxPresets; ++i) {
        const LensPreset record = i < presets.size() ? presets[i] : LensPreset{};
        for (auto field : kRecordFields)
            out.writeInt32(record.*field);
    }
    return presetFile_.save(out.bytes());
}

// Both lists get the entry at the front and are cut together, or names and records would drift
// apart. This marks the file as changed; savePresets does the writing.
void LensControl::storePreset(const std::string& name)
{
    presets.insert(presets.begin(), values);
    presetNames.insert(presetNames.begin(), name);
    presetFile_.markChanged();
    if (presets.size() > kMaxPresets) {
        presets.resize(kMaxPresets);
        presetNames.resize(kMaxPresets);
    }
}

bool LensControl::selectPreset(std::size_t n)
{
    if (n >= presets.size())
        return false;
    values = presets[n];
    // The record may carry 0 from a sensor that has the bit.
    if (!hasEachGain())
        values.eachGain = 1;
    return true;
}

int LensControl::saveRegisterFile(const std::string& path) const
{
    std::string text;
    for (int r : kWholeRoles) {
        const RegisterRole& role = roles_[r];
        if (!role.bound)
            continue;
        // Four numbers of up to eight hex digits, three blanks, a newline and the terminator take
        // 37 characters at most.
        char line[64];
        std::snprintf(line, sizeof line, "%x %x %x %x\n", unsigned(deviceId_), unsigned(role.reg),
                      unsigned(ClampInt(values.*wholeField(r), 0, kValueMax)), unsigned(role.mask));
        text += line;
    }
    return platform::replaceFile(platform::toNativePath(path), text);
}

std::optional<int> LensControl::parseHex(const std::string& text)
{
    std::uint32_t v = 0;
    if (ScanHexNumbers(text.c_str(), &v, 1) != 1)
        return std::nullopt;
    // No range is applied: ff gives 255, and a number above 7fffffff turns negative, so callers
    // need a clamp before using it as a register value.
    return int(v);
}

}  // namespace pictal
