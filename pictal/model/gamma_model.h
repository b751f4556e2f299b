// The gamma dialog's model: its register sets, point access on the sensor and the curve tools
// (spreading edits, normalising, power curve, offset, slope) and the example table "GamEx.ogg".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictal {

class GammaModel {
public:
    static constexpr int kPoints = 16;  // points 1..15 and the slope (index 15)
    static constexpr int kSlope = 15;
    static constexpr int kSets = 3;
    static constexpr std::uint32_t kFullScale = 16320;  // 255 x 64
    static constexpr const char* kExampleFileName = "GamEx.ogg";
    static constexpr int kSignedDevice = 0x102;

    using Points = std::array<std::uint32_t, kPoints>;

    // A register number per point; a number with a non-zero upper half names a pair (upper half the
    // high byte's register, lower half the low byte's). A slot no line named has no register.
    struct RegisterSet {
        std::array<std::uint32_t, kPoints> regs{};
        std::array<bool, kPoints> named{};
        std::string name;
        bool defined = false;
    };

    GammaModel(int deviceId, const std::string& cfgPath);

    // Reads the configuration and selects set 0; 0 after "Can not find CFG file" (the preset registers
    // 0x7B..0x89 and 0x7A stay).
    int readConfig();
    void selectRegisterSet(int set);
    // The scroll bar of the register sets: up or down to the next defined set (0 going down stays 0).
    void stepRegisterSet(bool up);

    std::array<RegisterSet, kSets> sets;
    int currentSet = 0;
    std::array<std::uint32_t, kPoints> reg{};
    std::array<bool, kPoints> regNamed{};
    std::array<int, 15> inputLevels = {4, 8, 16, 32, 40, 48, 56, 64, 72, 80, 96, 112, 144, 176, 208};
    int device;
    bool indirect = false;
    int indexPort = 0x90;
    int dataPort = 0x91;
    int slopeFactor = 40;  // K
    int modelCode = 0x4120;
    bool gammaOnConfigured = false;
    int gammaOnReg = 0, gammaOnMask = 0;
    bool gammaOnState = false;  // read when the configuration names the switch

    // The value limit L: 65535 when point 1's register is a pair, else 255.
    std::uint32_t limit() const { return (reg[0] >> 16) != 0 ? 65535 : 255; }

    Points y{};
    int selected = 7;
    double exponent = 0.45;
    int offset = 0;
    double slopeScale = 1.0;

    // Chapter 2 before every read, chapter 3 before every write; values are clamped to the register's
    // width.
    int readGammaRegister(std::uint32_t r);
    void writeGammaRegister(std::uint32_t r, std::uint32_t value);
    // Points without a register read and write nothing.
    void readAllPoints();
    void writeAllPoints(const Points& values);
    void writePoint(int k);
    void writeGammaOn(bool on);
    // "Load from File": chapter 0 of a register file to the sensor, then the points read back.
    void loadFromFile(const std::string& path);

    void normalizeCurve(bool monotone);
    void spreadChange(int index, int value, int step);
    // A point edit: spread to the neighbours and write all, or ("each ctl") set one point and write it.
    void pointEdited(int index, int value, bool eachControl);
    void computePowerCurve();
    void applyOffset(const Points& base);
    void applySlope(const Points& base);

    // Rewrites the example table in folder with its ten rows, whole; 0, or the errno of the failed save
    // (the old table kept).
    static int writeExampleTable(const std::string& folder);
    // Names of the rows of this model code; nullopt when the table cannot be read.
    std::optional<std::vector<std::string>> exampleNames(const std::string& folder) const;
    // The points of the n-th row of this model code (nothing is written to the sensor); false, after
    // "something wrong", when there is no such row or it holds fewer than sixteen numbers.
    bool applyExampleRow(const std::string& folder, int n);

private:
    void applyConfigLine(const char* line);

    std::string cfgPath_;
};

}  // namespace pictal
