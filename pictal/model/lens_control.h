// What the lens correction dialog reads, steps and writes, its presets file and its saved register lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictal/model/preset_file.h"
#include "pictal/model/register_role.h"

namespace pictal {

enum LensRole : int {
    LensXCentre = 1,
    LensYCentre = 2,
    LensOffset = 3,
    LensGlobalGain = 4,
    LensBGain = 5,
    LensRGain = 6,
    LensEnable = 7,
    LensEachGain = 8,
    LensGainMode = 9,
    LensDistanceMode = 10,
    LensRoleCount = 11,
};

// The dialog's register values, in the order of a preset record.
struct LensPreset {
    std::int32_t globalGain = 0, bGain = 0, rGain = 0, offset = 0, xCentre = 0, yCentre = 0;
    std::int32_t enable = 0, eachGain = 0, gainMode = 0, distanceMode = 0;
    bool operator==(const LensPreset&) const = default;
};

enum class LensMode { Normal, Distance, Gain };

class LensControl {
public:
    static constexpr std::size_t kLineLimit = 255;
    static constexpr int kValueMax = 255;  // roles 1..6 are byte registers
    static constexpr std::size_t kMaxPresets = 12;
    static constexpr const char* kPresetFileName = "LENS4120.icf";

    LensControl(int busId, const std::string& cfgPath, const std::string& presetFolder);

    // 1 when read, 0 (after "Can not find CFG file") when the file cannot be opened.
    int readConfig();
    const RegisterRole& role(int id) const { return roles_.at(std::size_t(id)); }
    // The sensor has an each-gain bit when role 8 names a mask.
    bool hasEachGain() const { return roles_[LensEachGain].mask != 0; }
    int deviceId() const { return deviceId_; }
    const std::string& presetPath() const { return presetFile_.path(); }

    LensPreset values;

    // "Read from Sensor" (chapter 3 first) and "Write to Sensor" (chapter 2 first).
    void readFromSensor();
    void writeToSensor();
    // One register of roles 1..6: the value of a scroll step (code 0 up, 1 down; 0..255), written at once.
    int& value(int role);
    void step(int role, int scrollCode);
    // Roles 1..6 held to what their byte registers take.
    void clampValues();
    // The radio buttons and check boxes write their bits at once and keep the values in step with them,
    // so that "Write to Sensor" and a stored preset carry the mode the dialog shows.
    void setMode(LensMode mode);
    void setEnable(bool on);
    void setEachGain(bool on);

    // Presets: names and records, newest first.
    std::vector<std::string> presetNames;
    std::vector<LensPreset> presets;
    // Reads the preset file; a missing file, or one that cannot be read whole, gives no presets
    // (presetFile() tells which).
    void loadPresets();
    const PresetFile& presetFile() const { return presetFile_; }
    // The close's save of the preset file (see PresetFile::save), whole: 0, or the error of the failed
    // save (the old file kept).
    int savePresets();
    // "<<": the current values as preset 0 named by the combo box text; the oldest beyond twelve is dropped.
    void storePreset(const std::string& name);
    // The values of preset n (each gain from the record only when the sensor has the bit, else 1).
    bool selectPreset(std::size_t n);

    // "Save to file": six lines "device register value mask" for roles 1, 2, 4, 3, 5, 6 (unbound roles
    // left out), saved whole; 0, or the errno of the failed save (the old file kept).
    int saveRegisterFile(const std::string& path) const;

    // The hexadecimal number of an edit's text; nullopt when it holds none.
    static std::optional<int> parseHex(const std::string& text);

private:
    int busId_;
    int deviceId_ = 0x60;
    std::string cfgPath_;
    PresetFile presetFile_;
    std::array<RegisterRole, LensRoleCount> roles_{};
};

}  // namespace pictal
