// The gamma dialog's model: its register sets, point access on the sensor and the curve tools
// (spreading edits, normalising, power curve, offset, slope) and the example table "GamEx.ogg".
#include "pictal/model/gamma_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pictal/model/control_cfg_file.h"
#include "pictal/model/saturate.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace pictal {

namespace {

// Keeps a sixteen-place tone curve in y, as register values times 64, and carries it between the
// sensor, the editing tools and a text table. Configuration lines fill the register sets;
// selectRegisterSet copies one into reg and regNamed, which point access works from. The edits and
// curve tools change y, pass it through normalizeCurve and then write it out, while
// applyExampleRow stops at y and leaves the writing to its caller. Places 0 to 14 hold the points
// and place 15 the slope, but each row below gives the slope first.
constexpr const char* kExampleRows[] = {
    "4120 General                   40   8 15 24 45 55 6a 78 87 96 a3 b4 c3 d6 e6 f2",
    "4120 Outdoor                   24   4 07 10 28 36 44 52 60 6c 78 8c 9e bb d2 e5",
    "4120 Indoor                    20   8 16 2c 48 55 6a 76 80 8c 96 a3 af c4 d7 e8",
    "4120 Lowlight                  20  1b 26 3c 5a 68 76 80 88 8f 96 a3 af c4 d7 e8",
    "4120 Linear                    40   4  8 10 20 28 30 38 40 48 50 60 70 90 b0 d0",
    "3819 General                   40   8 15 24   38  45 55 6a 78 87   a3 b4 c3 d6 e6 f2",
    "3819 Outdoor                   24   4 07 10   1c  28 36 44 52 60   78 8c 9e bb d2 e5",
    "3819 Indoor                    20   8 16 2c   3a  48 55 6a 76 80   96 a3 af c4 d7 e8",
    "3819 Lowlight                  20  1b 26 3c   4d  5a 68 76 80 88   96 a3 af c4 d7 e8",
    "3819 Linear                    40   4  8 10    18 20 28 30 38 40     50 60 70 90 b0 d0",
};

// Takes a signed number so that a result below zero is still negative here and becomes 0;
// converted to unsigned first, it would come out as full scale.
std::uint32_t clampPoint(long long v)
{
    return std::uint32_t(std::clamp<long long>(v, 0, GammaModel::kFullScale));
}

// A row's model code and name, and where its numbers start.
struct ExampleRow {
    std::uint32_t model = 0;
    std::string name;
    // Points into the string given to splitRow, so it holds only while that line is alive and
    // unchanged.
    const char* numbers = nullptr;
};

std::optional<ExampleRow> splitRow(const std::string& line)
{
    ExampleRow row;
    if (ScanHexNumbers(line.c_str(), &row.model, 1) != 1)
        return std::nullopt;
    // The numbers follow where the name's scan stopped: the name may touch the model code or be set
    // off by any blank, so searching for it again could miss.
    std::size_t end = 0;
    row.name = ScanLabel(line, 1, 255, &end);
    if (row.name.empty())
        return std::nullopt;
    row.numbers = line.c_str() + end;
    return row;
}

std::string examplePath(const std::string& folder)
{
    return platform::toNativePath(folder) + GammaModel::kExampleFileName;
}

}  // namespace

GammaModel::GammaModel(int deviceId, const std::string& cfgPath) : device(deviceId), cfgPath_(cfgPath)
{
    for (int k = 0; k < 15; ++k)
        reg[k] = std::uint32_t(0x7B + k);
    reg[kSlope] = 0x7A;
    // The preset registers go into the working copy and not into sets[0], so selecting set 0
    // without configured lines replaces them with unnamed slots.
    regNamed.fill(true);
    sets[0].name = "Default Sensor Gamma";
    sets[0].defined = true;
}

int GammaModel::readConfig()
{
    // Lines can turn on indirect access, the 3819 model code and the gamma switch but not turn
    // them off, so a second read must start from the defaults.
    indirect = false;
    indexPort = 0x90;
    dataPort = 0x91;
    modelCode = 0x4120;
    gammaOnConfigured = false;
    const auto lines = ReadDialogCfg(cfgPath_, 255);
    if (!lines)
        return 0;
    for (std::string line : *lines)
        applyConfigLine(RemoveWhiteSpace(line.data()));
    // Selecting copies the set into reg, so it has to follow the last line.
    selectRegisterSet(0);
    return 1;
}

void GammaModel::applyConfigLine(const char* line)
{
    if (*line == 'n' || *line == 'N') {
        std::int32_t set = -1;
        if (ScanDecNumbers(line + 1, &set, 1) != 1 || set < 0 || set >= kSets)
            return;
        // "%c %d %s": the name is the word after the set number.
        const char* p = line + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '+' || *p == '-')
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        sets[std::size_t(set)].name = ScanLabel(p, 0);
        sets[std::size_t(set)].defined = true;
        return;
    }
    if (!IsHexDigit(*line))
        return;
    const auto cfg = ParseCfgLine(line, 3);
    if (!cfg)
        return;
    const std::uint32_t id = cfg->id;
    const auto value = std::uint32_t(cfg->a);
    if (id <= 0x2F) {
        RegisterSet& set = sets[id >> 4];
        // The low digit counts points from 1 and uses 0 for the slope: id 0x11 is set 1, slot 0,
        // and id 0x10 is set 1, slot (0 + 15) % 16 = 15.
        const std::size_t slot = ((id & 15) + 15) % 16;
        std::uint32_t& r = set.regs[slot];
        // Each line fills one half of the number and keeps the other, so a pair takes two lines in
        // either order: 0x12 with mask 0xFFFF0000 and 0x13 with another mask give 0x00120013.
        r = std::uint32_t(cfg->b) == 0xFFFF0000u ? (r & 0xFFFFu) | (value << 16) : (r & 0xFFFF0000u) | (value & 0xFFFFu);
        set.named[slot] = true;
    } else if (id == 0x200) {
        gammaOnConfigured = true;
        gammaOnReg = cfg->a;
        gammaOnMask = cfg->b;
        // Read while lines are still being parsed, so it uses the device number known at this
        // point.
        gammaOnState = ReadRBUSMP(device, gammaOnReg, gammaOnMask) != 0;
    } else if (id >= 0x300 && id <= 0x320) {
        // Ids past 0x30E share the last place, 0x310 giving min(16, 14) = 14, so the last such
        // line wins.
        inputLevels[std::min<std::size_t>(id - 0x300, 14)] = cfg->a;
        modelCode = 0x3819;
    } else if (id == 0x700) {
        device = cfg->a;
    } else if (id == 0x800) {
        slopeFactor = cfg->a;
    } else if (id == 0x900) {
        indirect = true;
    } else if (id == 0x901) {
        indexPort = cfg->a;
    } else if (id == 0x902) {
        dataPort = cfg->a;
    }
}

void GammaModel::selectRegisterSet(int set)
{
    currentSet = std::clamp(set, 0, kSets - 1);
    reg = sets[std::size_t(currentSet)].regs;
    regNamed = sets[std::size_t(currentSet)].named;
}

void GammaModel::stepRegisterSet(bool up)
{
    auto s = std::uint8_t(currentSet);
    do {
        // Going down from 0 wraps the byte to 255, and 255 % 3 = 0, so the step ends on set 0
        // again. The loop ends because the constructor marks set 0 defined and both directions
        // reach it.
        s = std::uint8_t((up ? s + 1 : s - 1) & 0xFF) % kSets;
    } while (!sets[s].defined);
    selectRegisterSet(s);
}

int GammaModel::readGammaRegister(std::uint32_t r)
{
    SendRegFileVer4(cfgPath_, 2, 0);
    // Tested before the pair case: the whole number goes to the index port and is not split into
    // two registers.
    if (indirect) {
        WriteRBUSMP(device, indexPort, int(r), 0xFFFF);
        return ReadRBUSMP(device, dataPort, 0xFFFF);
    }
    if (r >> 16)
        return (ReadRBUSMP(device, int(r >> 16), 0xFFFF) << 8) | ReadRBUSMP(device, int(r & 0xFFFF), 0xFFFF);
    return ReadRBUSMP(device, int(r), 0xFFFF);
}

void GammaModel::writeGammaRegister(std::uint32_t r, std::uint32_t value)
{
    SendRegFileVer4(cfgPath_, 3, 0);
    if (indirect) {
        WriteRBUSMP(device, indexPort, int(r), 0xFFFF);
        WriteRBUSMP(device, dataPort, int(std::min(value, limit())), 0xFFFF);
        return;
    }
    // 0x1234 goes out as 0x12 to the upper half's register, then 0x34 to the lower's. limit()
    // looks at point 1's register and not at r, so a pair needs its own cap.
    if (r >> 16) {
        value = std::min<std::uint32_t>(value, 0xFFFF);
        WriteRBUSMP(device, int(r >> 16), int((value & 0xFF00) >> 8), 0xFFFF);
        WriteRBUSMP(device, int(r & 0xFFFF), int(value & 0xFF), 0xFFFF);
        return;
    }
    WriteRBUSMP(device, int(r), int(std::min(value, limit())), 0xFFFF);
}

void GammaModel::readAllPoints()
{
    for (int k = 0; k < kPoints; ++k)
        if (regNamed[k])
            y[k] = std::uint32_t(std::clamp(readGammaRegister(reg[k]), 0, 0xFFFF)) << 6;
}

// The shift drops what is below one register step: 700 is written as 10, while the curve itself
// keeps 700.
void GammaModel::writeAllPoints(const Points& values)
{
    for (int k = 0; k < kPoints; ++k)
        if (regNamed[k])
            writeGammaRegister(reg[k], values[k] >> 6);
}

void GammaModel::writePoint(int k)
{
    if (k < 0 || k >= kPoints)
        return;
    if (regNamed[k])
        writeGammaRegister(reg[k], y[k] >> 6);
    // The selection moves even when the point has no register; applySlope takes its fixed point
    // from it.
    selected = k;
}

void GammaModel::writeGammaOn(bool on)
{
    if (gammaOnConfigured)
        WriteRBUSMP(device, gammaOnReg, on ? (gammaOnMask & 0xFFFF) : 0, gammaOnMask);
}

void GammaModel::loadFromFile(const std::string& path)
{
    SendRegFileVer4(path, 0, 0);
    readAllPoints();
}

// One pass caps the points and, when monotone on an 8-bit curve, holds each between its finished
// left neighbour and its untouched right one: 10, 30, 20 becomes 10, 20, 20. The left neighbour
// wins a conflict, so a high first point lifts those after it.
void GammaModel::normalizeCurve(bool monotone)
{
    const std::uint32_t l = limit();
    for (int k = 0; k < kPoints; ++k) {
        y[k] = std::min(y[k], l * 64);
        if (monotone && l == 255 && k < 15) {
            const int p = std::max(k - 1, 0), n = std::min(k + 1, 14);
            y[k] = std::max(y[p], std::min(y[k], y[n]));
        }
    }
    // Replaces whatever slope the caller had set. With point 15 at 242 and K at 40 it is 14 * 40 /
    // 30 = 18; at 0 the result 341 is held to 255.
    if (l == 255) {
        // The last segment's gradient from point 15 to 256, in 1/64 units when K is 40.
        const long long slope = (255LL - (y[14] >> 6) + 1) * slopeFactor / 30;
        y[kSlope] = std::uint32_t(std::clamp<long long>(slope, 0, l)) << 6;
    }
    if (device == kSignedDevice)
        y[kSlope] = kFullScale;
}

// Moves the point to value and drags the others along, less with distance. A change of 640 gives
// the neighbours 320, then 213; one of 128 or less loses step per place instead, so 128 with step
// 16 gives 112, 96 and reaches 0 eight places away.
void GammaModel::spreadChange(int index, int value, int step)
{
    if (index < 0 || index >= kPoints)
        return;
    step = std::max(step, 1);
    // Taken before the loop, which changes y[index] too.
    const long long d = (long long)value * 64 - y[index];
    const long long magnitude = std::llabs(d);
    const int sign = d > 0 ? 1 : -1;
    for (int k = 0; k < kPoints; ++k) {
        const int distance = std::abs(index - k);
        long long share = magnitude > 128 ? magnitude / (distance + 1) : magnitude - (long long)step * distance;
        share = std::max(share, 0LL);
        // A point pulled below zero stays at zero rather than wrapping round to the top.
        y[k] = std::uint32_t(std::clamp<long long>((long long)y[k] + sign * share, 0, 0xFFFFFFFFLL));
    }
    normalizeCurve(true);
}

void GammaModel::pointEdited(int index, int value, bool eachControl)
{
    if (!eachControl) {
        spreadChange(index, value, 16);
        writeAllPoints(y);
        return;
    }
    if (index < 0 || index >= kPoints)
        return;
    y[index] = std::uint32_t(std::clamp(value, 0, 0xFFFF)) << 6;
    normalizeCurve(false);
    writePoint(index);
    // normalizeCurve derives the slope from point 15, so moving that point changes the slope
    // register as well.
    if (index == 14)
        writePoint(kSlope);
}

void GammaModel::computePowerCurve()
{
    for (int k = 0; k < kPoints; ++k) {
        // The slope has no input level, so 0 stands in. For a point at level 64 and exponent 0.45
        // the next line gives 256 * 0.536 = 137.
        const double x = k < 15 ? inputLevels[std::size_t(k)] : 0;
        const int v = ClampInt(TruncToInt(256.0 * std::pow(x / 256.0, exponent)), 0, 255);
        y[k] = std::uint32_t(v) << 6;
    }
    normalizeCurve(false);
    writeAllPoints(y);
}

// Works from base rather than y, so offsets do not add up and clamping is not lasting: 250 with
// offset 10 stops at 255, and offset 0 brings back 250.
void GammaModel::applyOffset(const Points& base)
{
    for (int k = 0; k < kPoints; ++k)
        y[k] = clampPoint((long long)base[k] + (long long)offset * 64);
    normalizeCurve(false);
    writeAllPoints(y);
}

// Scales each point's distance from the selected one, which stays put: with 80 selected and a
// scale of 1.5, a point at 100 moves to 80 + 30 = 110.
void GammaModel::applySlope(const Points& base)
{
    selected = std::clamp(selected, 0, kPoints - 1);
    const long long ref = base[std::size_t(selected)];
    for (int k = 0; k < kPoints; ++k) {
        const long long step = TruncToInt(double(((long long)base[k] - ref) >> 6) * slopeScale);
        y[k] = clampPoint(step * 64 + ref);
    }
    normalizeCurve(false);
    writeAllPoints(y);
}

int GammaModel::writeExampleTable(const std::string& folder)
{
    std::string text;
    for (const char* row : kExampleRows)
        text += std::string(row) + "\n";
    return platform::replaceFile(examplePath(folder), text);
}

// A name's position here is the n that applyExampleRow expects, so both must skip the same rows.
std::optional<std::vector<std::string>> GammaModel::exampleNames(const std::string& folder) const
{
    const auto lines = ReadTextLines(examplePath(folder), 255);
    if (!lines)
        return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& line : *lines)
        if (const auto row = splitRow(line); row && row->model == std::uint32_t(modelCode))
            names.push_back(row->name);
    return names;
}

bool GammaModel::applyExampleRow(const std::string& folder, int n)
{
    const auto lines = ReadTextLines(examplePath(folder), 255);
    if (!lines || n < 0)
        return false;
    int counted = 0;
    for (const std::string& line : *lines) {
        const auto row = splitRow(line);
        // The count must come last in this test: it then advances only for readable rows of this
        // model.
        if (!row || row->model != std::uint32_t(modelCode) || counted++ != n)
            continue;
        std::uint32_t numbers[kPoints];
        // All sixteen numbers are read aside first, so a short row leaves y untouched.
        if (ScanHexNumbers(row->numbers, numbers, kPoints) != kPoints)
            break;
        y[kSlope] = std::min<std::uint32_t>(numbers[0], 0xFFFF) << 6;
        for (int k = 0; k < 15; ++k)
            y[k] = std::min<std::uint32_t>(numbers[k + 1], 0xFFFF) << 6;
        return true;
    }
    platform::messageBox("something wrong");
    return false;
}

}  // namespace pictal
