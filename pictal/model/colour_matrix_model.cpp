// The colour matrix dialog's model: the register table its configuration fills, sign packing, 16-bit
// and indirect register access, and the matrix calculations ("Matrix Cal", derivation, adjustment).
#include "pictal/model/colour_matrix_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ImageProc/ImgProc/colour_science.h"
#include "ImageProc/ImgProc/yuv444.h"
#include "pictal/model/c_numbers.h"
#include "pictal/model/control_cfg_file.h"
#include "pictal/model/saturate.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace pictal {

namespace {

// Converts a 3x3 colour matrix between its signed coefficients c, its register values v, the
// sensor and text files. readConfig fills the register table, sign positions and limit that the
// rest depends on. packSigns turns c into v before a write or save, and unpackSigns turns v into c
// after a read or load. calculateMatrix builds c from hue, gain, the correction cc and the
// matrices a and b; deriveCorrection goes back from c to q and cc. adjustCorrection starts from q,
// so a derivation has to come first.
constexpr double kPi = 3.141592;  // the value the calculations have always used
// Coefficients 3 to 5 go with kUScale and 6 to 8 with kVScale: dividing leads to YCbCr rows,
// multiplying leads back.
constexpr double kUScale = 1.772;
constexpr double kVScale = 1.402;

double radians(int degrees)
{
    return degrees * kPi / 180.0;
}

Matrix3 multiply(const Matrix3& x, const Matrix3& y)
{
    Matrix3 r;
    imgproc::MultiplyMatrix3x3(r.data(), x.data(), y.data());
    return r;
}

// adjugate(m) / det(m); the adjugate alone when the determinant is exactly 0.
Matrix3 inverse(const Matrix3& m)
{
    Matrix3 adj;
    imgproc::AdjugateMatrix3x3(adj.data(), m.data());
    // The adjugate times the matrix is the determinant times the identity, so element 0 is the
    // determinant. For diag(2, 3, 4) the adjugate is diag(12, 8, 6) and element 0 is 24.
    const double det = multiply(adj, m)[0];
    if (det != 0)
        for (double& e : adj)
            e /= det;
    return adj;
}

}  // namespace

ColourMatrixModel::ColourMatrixModel(int deviceId, const std::string& cfgPath) : device(deviceId), cfgPath_(cfgPath)
{
    // 255 marks a coefficient without a sign position.
    signPosition.fill(255);
}

int ColourMatrixModel::readConfig()
{
    // The defaults are set before the file is opened, so a failed read leaves no coefficient
    // registers configured. Values not reset here, such as scale, device and b, stay until a line
    // replaces them.
    for (Entry& e : main)
        e.reg = -1;
    signPosition.fill(255);
    sixteenBit = false;
    limit = 255;
    debugMode = false;
    indirect = false;
    indexPort = {0x96, 0xFF};
    dataPort = {0x97, 0xFF};
    const auto lines = ReadDialogCfg(cfgPath_, 255);
    if (!lines)
        return 0;
    for (const std::string& line : *lines)
        if (!line.empty() && IsHexDigit(line[0]))
            applyConfigLine(line);
    return 1;
}

void ColourMatrixModel::applyConfigLine(const std::string& line)
{
    std::uint32_t id = 0;
    const char* afterId = nullptr;
    if (ScanHexNumbers(line.c_str(), &id, 1, &afterId) != 1)
        return;
    // These ids are handled first because their numbers are decimal, while the register lines
    // below go through ParseCfgLine.
    if (id >= 0x20 && id <= 0x4E) {
        // "%x %d %d": id, numerator, denominator, the two read where the id's scan stopped.
        std::int32_t nd[2];
        if (ScanDecNumbers(afterId, nd, 2) != 2)
            return;
        // A denominator of 0 or less counts as 1: "3 2" gives 1.5, "3 0" gives 3.
        const double value = double(nd[0]) / std::max(nd[1], 1);
        // The low hex digit selects the element, and 9 to F fold onto 8: 0x2B sets element 8. The
        // ids 0x2F and 0x3F match no branch below and change nothing.
        const std::size_t element = std::min<std::size_t>((id & 0xF), 8);
        if (id <= 0x2E)
            ccPresetOverride[element] = value;
        else if (id >= 0x30 && id <= 0x3E)
            yuvPresetOverride[element] = value;
        else if (id >= 0x40)
            b[element] = value;
        return;
    }
    // The entries 0..8 carry a sign position in the fourth field; every other id needs three fields.
    const auto cfg = ParseCfgLine(line, id <= 8 ? 4 : 3);
    if (!cfg)
        return;
    if (id < kEntries) {
        main[id] = {cfg->a, cfg->b};
        if (id <= 8)
            signPosition[id] = std::uint8_t(cfg->extra);
    } else if (id == 16) {
        colourMatrixOn = {cfg->a, cfg->b};
    } else if (id == 17) {
        doublerOn = {cfg->a, cfg->b};
    } else if (id == 24) {
        scale = cfg->a;
    } else if (id >= 0x100 && id < 0x100 + kEntries) {
        // One low-byte line switches the whole matrix to 16 bits and sets the limit to 65535. A
        // 0x701 line therefore has to come after the low-byte lines for its own limit to last.
        low[id - 0x100] = {cfg->a, cfg->b};
        sixteenBit = true;
        limit = 65535;
    } else if (id == 0x700) {
        device = cfg->a;
    } else if (id == 0x701) {
        limit = std::max(cfg->a, 0);
    } else if (id == 0x8FF) {
        debugMode = true;
    } else if (id == 0x900) {
        indirect = true;
    } else if (id == 0x901) {
        indexPort = {cfg->a, cfg->b};
    } else if (id == 0x902) {
        dataPort = {cfg->a, cfg->b};
    }
}

void ColourMatrixModel::packSigns()
{
    // In signed mode the registers carry the sign themselves, so v[9] and v[10] are left as they
    // were.
    if (signedMode()) {
        for (int i = 0; i < 9; ++i)
            v[i] = ClampInt(c[i], -limit, limit);
        return;
    }
    // The magnitude is taken in 64 bits, because the most negative int has no positive counterpart
    // in 32.
    for (int i = 0; i < 9; ++i)
        v[i] = int(std::min<long long>(std::llabs(c[i]), limit));
    std::uint32_t word = 0;
    // Builds the sign word from bit 8 down, looking up the first coefficient that names each
    // position; a position nobody names takes the sign of coefficient 0. With positions 0 to 8 in
    // order and c[1] and c[8] negative, the word is 0x102.
    for (int k = 8; k >= 0; --k) {
        const auto* owner = std::find(signPosition.begin(), signPosition.end(), std::uint8_t(k));
        const int i = owner == signPosition.end() ? 0 : int(owner - signPosition.begin());
        if (c[i] < 0)
            word += 1;
        if (k != 0)
            word <<= 1;
    }
    // The low eight signs go into entry 9. The ninth becomes the full mask of entry 10, so a
    // masked write sets that field; unpackSigns takes any nonzero value there as set.
    v[9] = std::int32_t(word & 0xFF);
    v[10] = (word & 0x100) ? main[10].mask : 0;
}

void ColourMatrixModel::unpackSigns()
{
    if (signedMode()) {
        for (int i = 0; i < 9; ++i)
            c[i] = v[i];
        return;
    }
    const std::uint32_t word = std::uint32_t(v[9]) | (v[10] != 0 ? 0x100u : 0u);
    for (int i = 0; i < 9; ++i) {
        // The & 31 keeps the shift defined. An unassigned position of 255 looks at bit 31, which
        // is clear when v[9] holds only eight bits, so that coefficient stays positive.
        const bool negative = (word >> (signPosition[i] & 31)) & 1u;
        // Magnitudes were read from registers; the negation of the most negative int saturates.
        c[i] = negative ? (v[i] == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -v[i]) : v[i];
    }
}

int ColourMatrixModel::readCoefficientRegister(int reg, int mask)
{
    // Chapter 2 of the configuration is sent before each single register read, not once per
    // matrix.
    SendRegFileVer4(cfgPath_, 2, 0);
    if (!indirect)
        return ReadRBUSMP(device, reg, mask);
    // The index port has to receive the register number first, as the data port access that
    // follows does not name the register.
    WriteRBUSMP(device, indexPort.reg, reg, indexPort.mask);
    return ReadRBUSMP(device, dataPort.reg, mask);
}

void ColourMatrixModel::writeCoefficientRegister(int reg, int mask, int value)
{
    SendRegFileVer4(cfgPath_, 3, 0);
    if (!indirect) {
        WriteRBUSMP(device, reg, value, mask);
        return;
    }
    // Indirect writes use the full 16-bit mask on both ports; the caller's mask counts only for
    // direct access.
    WriteRBUSMP(device, indexPort.reg, reg, 0xFFFF);
    WriteRBUSMP(device, dataPort.reg, value, 0xFFFF);
}

void ColourMatrixModel::readMatrixRegisters()
{
    for (std::size_t i = 0; i < kEntries; ++i) {
        const Entry& e = main[i];
        if (!e.configured())
            v[i] = 0;
        else if (!sixteenBit || i >= 9)
            v[i] = readCoefficientRegister(e.reg, e.mask);
        else
            v[i] = (readCoefficientRegister(e.reg, e.mask) << 8) +
                   (low[i].configured() ? readCoefficientRegister(low[i].reg, low[i].mask) : 0);
    }
}

void ColourMatrixModel::writeMatrixRegisters(const std::array<std::int32_t, 16>& values)
{
    for (std::size_t i = 0; i <= 10; ++i) {
        const Entry& e = main[i];
        if (!e.configured())
            continue;
        if (!sixteenBit || i >= 9) {
            writeCoefficientRegister(e.reg, e.mask, values[i]);
            continue;
        }
        // Shifting and masking splits a negative value into its two's complement bytes: -2 is sent
        // as 0xFF and 0xFE.
        writeCoefficientRegister(e.reg, e.mask, (values[i] >> 8) & 0xFF);
        if (low[i].configured())
            writeCoefficientRegister(low[i].reg, low[i].mask, values[i] & 0xFF);
    }
}

void ColourMatrixModel::rbusRead()
{
    readMatrixRegisters();
    unpackSigns();
}

void ColourMatrixModel::rbusWrite()
{
    // Has to come first, because the write sends v and not c.
    packSigns();
    writeMatrixRegisters();
}

void ColourMatrixModel::writeSwitch(const Entry& entry, bool on)
{
    // Switching on writes the mask itself, which sets every bit of the field. An entry with no
    // register or an empty mask is skipped.
    if (entry.configured() && entry.mask != 0)
        WriteRBUSMP(device, entry.reg, on ? (entry.mask & 0xFFFF) : 0, entry.mask);
}

Matrix3 ColourMatrixModel::buildCorrection() const
{
    if (!signedMode())
        return cc;
    const double g = globalGain;
    Matrix3 t;
    // Up to 1 the gain blends cc with a matrix of 0.333 throughout, reaching cc at 1. Above 1 it
    // stretches the distance from the identity: at gain 2 a diagonal 1.5 becomes 2.0 and an
    // off-diagonal -0.25 becomes -0.5. Rows of cc that sum to 1 thus keep that sum, apart from the
    // rounding in 0.333.
    for (int i = 0; i < 9; ++i) {
        const bool diagonal = i == 0 || i == 4 || i == 8;
        if (g <= 1.0)
            t[i] = (1 - g) * 0.333 + cc[i] * g;
        else
            t[i] = diagonal ? (cc[i] - 1) * g + 1 : cc[i] * g;
    }
    return t;
}

void ColourMatrixModel::calculateMatrix()
{
    const double h = radians(hue), cb = radians(freshCb), cr = radians(freshCr);
    // Rotates the two chroma rows by the hue angle and leaves the first row alone.
    Matrix3 hm = kIdentity3;
    hm[4] = std::cos(h);
    hm[5] = -std::sin(h);
    hm[7] = std::sin(h);
    hm[8] = std::cos(h);
    // Without signed mode the gain scales the chroma rows here; in signed mode buildCorrection
    // applies it, so it enters only once.
    if (!signedMode())
        for (int i = 3; i < 9; ++i)
            hm[i] *= globalGain;
    // c1 tilts one chroma axis and c2 the other. At zero angles both are the identity, and p is hm
    // times a.
    Matrix3 c1 = kIdentity3;
    c1[4] = std::cos(cb);
    c1[5] = -std::sin(cb);
    Matrix3 c2 = kIdentity3;
    c2[7] = std::sin(cr);
    c2[8] = std::cos(cr);
    // The order matters, since matrix products do not commute: a column vector meets b first, then
    // the correction, a, c2, c1 and last hm.
    const Matrix3 p = multiply(multiply(multiply(hm, c1), c2), a);
    const Matrix3 f = multiply(multiply(p, buildCorrection()), b);
    for (int i = 0; i < 9; ++i)
        c[i] = ClampInt(RoundHalfUpToInt(scale * f[i]), -limit, limit);
    // Recomputed from f and not from the rounded c, so rounding and limiting happen once. With
    // scale 256, an f of 0.886 in row 1 gives 226.8 / 1.772 = 128.
    if (rows == MatrixRows::YCbCr)
        for (int i = 3; i < 9; ++i)
            c[i] = ClampInt(RoundHalfUpToInt(scale * f[i] / (i < 6 ? kUScale : kVScale)), -limit, limit);
}

void ColourMatrixModel::localGain()
{
    // Works on the current c, so repeated calls multiply up. The first row is untouched, and no
    // limit applies until packSigns.
    for (int i = 3; i < 9; ++i)
        c[i] = RoundHalfUpToInt(c[i] * (i < 6 ? uGain : vGain));
}

bool ColourMatrixModel::deriveCorrection(const std::string& cmatPath)
{
    // Solves k = a * q * b for q by multiplying with the inverses on both sides. Hue rotation and
    // gain are not undone, so whatever c contains of them ends up in q.
    const Matrix3 ainv = inverse(a);
    Matrix3 k;
    // Fixed first-row values for entries without a register, since readMatrixRegisters yields 0
    // for those.
    constexpr double kUnconfigured[3] = {2.0, 63.0, 60.0};
    for (int i = 0; i < 3; ++i)
        k[i] = main[i].configured() ? c[i] : kUnconfigured[i];
    // Reverses the chroma division of calculateMatrix before the scale is removed: 128 in row 1
    // becomes 226.8, then 0.886 at scale 256.
    for (int i = 3; i < 9; ++i)
        k[i] = rows == MatrixRows::Rgb ? c[i] : c[i] * (i < 6 ? kUScale : kVScale);
    for (double& e : k)
        e /= std::max(scale, 1);
    q = multiply(multiply(ainv, k), inverse(b));
    // Both are set before the file is saved, so the new correction is in force even when false is
    // returned.
    cc = q;
    const std::string file = CorrectionFileText(q);
    if (const int error = platform::replaceFile(platform::toNativePath(cmatPath), file); error != 0) {
        platform::messageBox(platform::notFoundOrSaveFailedText("Can not find '" + cmatPath + "' file", cmatPath, error));
        return false;
    }
    return true;
}

void ColourMatrixModel::adjustCorrection(double dr, double dg, double db)
{
    // Starts from the derived matrix each time, so successive adjustments replace each other and
    // do not add up.
    d = q;
    // What the diagonal gains, the other two elements lose in halves, which keeps the row sum: dr
    // 0.2 turns 1, 0, 0 into 1.2, -0.1, -0.1.
    d[0] += dr;
    d[1] -= dr / 2;
    d[2] -= dr / 2;
    d[3] -= dg / 2;
    d[4] += dg;
    d[5] -= dg / 2;
    d[6] -= db / 2;
    d[7] -= db / 2;
    d[8] += db;
    adjustedToCoefficients();
}

void ColourMatrixModel::adjustedToCoefficients()
{
    // For the other row kinds d is scaled and truncated directly, with neither a nor the limit
    // applied.
    if (rows != MatrixRows::YCbCr) {
        for (int i = 0; i < 9; ++i)
            c[i] = TruncToInt(scale * d[i]);
        return;
    }
    const Matrix3 e = multiply(a, d);
    for (int i = 0; i < 9; ++i)
        c[i] = TruncToInt(scale * e[i]);
    // Divides the values already truncated above: 226.8 became 226, and 226 / 1.772 = 127.5 rounds
    // to 128.
    for (int i = 3; i < 9; ++i)
        c[i] = ClampInt(RoundHalfUpToInt(c[i] / (i < 6 ? kUScale : kVScale)), -limit, limit);
}

std::optional<std::array<double, 3>> ColourMatrixModel::levelDelta(int which, int level, int r, int g, int b)
{
    // Level 200 is neutral: 250 gives +1, 0 gives -4.
    const double x = (level - 200) / 50.0;
    switch (which) {
    case 0:
        return std::array<double, 3>{x, 0, 0};
    case 1:
        return std::array<double, 3>{0, x, 0};
    case 2:
        return std::array<double, 3>{0, 0, x};
    case 3:
        return std::array<double, 3>{x, x, 0};
    case 4:
        return std::array<double, 3>{x, 0, x};
    case 5:
        return std::array<double, 3>{0, x, x};
    default: {
        // Splits the change by each channel's share of the colour: 100, 50, 50 at level 250 gives
        // 0.5, 0.25, 0.25. Black has no shares, hence nullopt.
        const double s = double(r) + g + b;
        if (s == 0)
            return std::nullopt;
        return std::array<double, 3>{x * r / s, x * g / s, x * b / s};
    }
    }
}

std::array<int, 3> ColourMatrixModel::swatchColour(int which, int level, const std::array<int, 3>& customer)
{
    const int v = std::clamp(level, 0, 255);
    switch (which) {
    case 0:
        return {v, 0, 0};
    case 1:
        return {0, v, 0};
    case 2:
        return {0, 0, v};
    case 3:
        return {v, v, 0};
    case 4:
        return {v, 0, v};
    case 5:
        return {0, v, v};
    default: {
        // Keeps the brightness and scales both chroma parts by level / 200, so 200 shows the
        // colour unchanged and 100 halves its chroma. The unclamped level is used here, with
        // 64-bit products, and the result is limited at the end.
        const imgproc::YvuPixel yuv = imgproc::RgbToYuvPixel(customer[0], customer[1], customer[2]);
        const int u = int((long long)yuv.u * level / 200), vv = int((long long)yuv.v * level / 200);
        const imgproc::RgbPixel rgb = imgproc::YuvToRgbPixel(yuv.y, u, vv);
        return {std::clamp(rgb.r, 0, 255), std::clamp(rgb.g, 0, 255), std::clamp(rgb.b, 0, 255)};
    }
    }
}

std::array<int, 3> ColourMatrixModel::customerColour(int exponent, int r, int g, int b)
{
    // The exponent counts decimal places to drop: 12345 with exponent 2 becomes 123.
    const int n = std::clamp(exponent, 0, 10);
    std::array<int, 3> rgb{};
    const int in[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        double v = in[i];
        for (int k = 0; k < n; ++k)
            v /= 10.0;
        rgb[std::size_t(i)] = TruncToInt(v);
    }
    return rgb;
}

int ColourMatrixModel::saveRegisterFile(const std::string& path)
{
    // Refreshes v from c, so the file holds the present coefficients and not the last values read.
    packSigns();
    std::string text;
    // The configuration's chapter 1 goes before the register lines and chapter 2 after them; a
    // chapter that cannot be read adds nothing.
    for (const std::string& line : ReadChapterLines(cfgPath_, 1).value_or(std::vector<std::string>{}))
        text += line + "\n";
    char line[96];
    for (std::size_t i = 0; i < kEntries; ++i) {
        if (!main[i].configured())
            continue;
        // A negative value is written as 32-bit hex, -2 as fffffffe, and the cast in
        // loadRegisterFile turns it back into -2.
        std::snprintf(line, sizeof line, "%x %x %x %x\n", unsigned(device), unsigned(main[i].reg), unsigned(v[i]),
                      unsigned(main[i].mask));
        text += line;
    }
    for (const std::string& chapterLine : ReadChapterLines(cfgPath_, 2).value_or(std::vector<std::string>{}))
        text += chapterLine + "\n";
    return platform::replaceFile(platform::toNativePath(path), text);
}

bool ColourMatrixModel::loadRegisterFile(const std::string& path)
{
    const auto lines = ReadTextLines(path, 255);
    if (!lines)
        return false;
    for (const std::string& line : *lines) {
        std::uint32_t fields[3];
        if (line.empty() || !IsHexDigit(line[0]) || ScanHexNumbers(line.c_str(), fields, 3) != 3)
            continue;
        // Matches on the register number alone, without comparing the device. The first entry with
        // that number takes the value, a later line for it overwrites, and entries the file does
        // not mention keep their v.
        for (std::size_t i = 0; i < kEntries; ++i)
            if (main[i].configured() && std::uint32_t(main[i].reg) == fields[1]) {
                v[i] = std::int32_t(fields[2]);
                break;
            }
    }
    unpackSigns();
    return true;
}

bool ColourMatrixModel::restoreOriginal(const std::string& savedPath)
{
    if (!NWFileCheck(savedPath, 1)) {
        platform::messageBox("Can't find '" + savedPath + "' file");
        return false;
    }
    // Sends the saved file without touching c or v; rbusRead is what brings the restored values
    // into the model.
    SendRegFileVer4(savedPath, 0, 1);
    return true;
}

std::string CorrectionFileText(const Matrix3& m)
{
    std::string text;
    // One matrix row per line with six decimals, a form ReadCorrectionFile can read back.
    for (int r = 0; r < 3; ++r)
        text += FixedText(m[3 * r], 6) + " " + FixedText(m[3 * r + 1], 6) + " " + FixedText(m[3 * r + 2], 6) + "\n";
    return text;
}

std::optional<Matrix3> ReadCorrectionFile(const std::string& path)
{
    const auto lines = ReadTextLines(path, 4096);
    if (!lines)
        return std::nullopt;
    // Joining the lines lets the nine numbers break anywhere, as ParseDouble skips line ends like
    // blanks. Text after the ninth number is ignored; too few numbers, or an infinite or NaN one,
    // reject the file.
    std::string text;
    for (const std::string& line : *lines)
        text += line + "\n";
    Matrix3 m;
    const char* p = text.c_str();
    for (double& e : m) {
        const auto value = ParseDouble(p);
        if (!value || !std::isfinite(*value))
            return std::nullopt;
        e = *value;
    }
    return m;
}

}  // namespace pictal
