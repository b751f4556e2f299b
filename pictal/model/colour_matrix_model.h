// The colour matrix dialog's model: the register table its configuration fills, sign packing, 16-bit
// and indirect register access, and the matrix calculations ("Matrix Cal", derivation, adjustment).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pictal {

using Matrix3 = std::array<double, 9>;  // row-major

constexpr Matrix3 kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The row format the radio buttons select.
enum class MatrixRows { YCbCr, Yuv, Rgb, RgbNoDoubler };

class ColourMatrixModel {
public:
    static constexpr std::size_t kEntries = 12;
    static constexpr int kSignedDevice = 0x102;  // virtual registers hold signed coefficients

    struct Entry {
        int reg = -1;  // below 0: not configured
        int mask = 0;
        bool configured() const { return reg >= 0; }
    };

    // The dialog's start: the bus device id of the gate and the configuration file.
    ColourMatrixModel(int deviceId, const std::string& cfgPath);

    // Resets the table (registers, sign positions, 16-bit mode, M, debug, indirect access and ports) and
    // reads the configuration; 1 when read, 0 after "Can not find CFG file".
    int readConfig();

    // Register table.
    std::array<Entry, kEntries> main{};
    std::array<Entry, kEntries> low{};
    std::array<std::uint8_t, 9> signPosition{};
    Entry colourMatrixOn, doublerOn;
    bool indirect = false;
    Entry indexPort{0x96, 0xFF};
    Entry dataPort{0x97, 0xFF};
    bool sixteenBit = false;
    int limit = 255;  // M
    int scale = 128;  // S
    int device;
    bool debugMode = false;
    // Elements of entry 0 of the colour-correction and RGB-to-YUV preset lists that the configuration sets.
    std::array<std::optional<double>, 9> ccPresetOverride{}, yuvPresetOverride{};
    bool signedMode() const { return device == kSignedDevice; }

    // Coefficients and register values.
    std::array<int, 9> c{};
    std::array<std::int32_t, 16> v{};

    void packSigns();
    void unpackSigns();
    void readMatrixRegisters();
    void writeMatrixRegisters(const std::array<std::int32_t, 16>& values);
    void writeMatrixRegisters() { writeMatrixRegisters(v); }
    int readCoefficientRegister(int reg, int mask);
    void writeCoefficientRegister(int reg, int mask, int value);
    // "RBUS Read" and "RBUS Write" without the edits.
    void rbusRead();
    void rbusWrite();
    // "ColorMatrix On" and "Doubler On"; an unconfigured switch writes nothing.
    void writeSwitch(const Entry& entry, bool on);

    // Matrices and parameters.
    Matrix3 a{0.3, 0.59, 0.11, -0.3, -0.59, 0.89, 0.7, -0.59, -0.11};
    Matrix3 cc = kIdentity3;
    Matrix3 q{};
    Matrix3 b = kIdentity3;
    Matrix3 d{};
    double globalGain = 1.0;
    int hue = 0, freshCb = 0, freshCr = 0;
    double uGain = 1.0, vGain = 1.0;
    MatrixRows rows = MatrixRows::YCbCr;

    // "Matrix Cal": the coefficients from hue, gains, rotations, A, the correction and B.
    void calculateMatrix();
    Matrix3 buildCorrection() const;
    // "Local Gain": the U and V rows times their gains (not clamped; the edits clamp what they show).
    void localGain();
    // "For wrong detect" / "Color Corr Cal": Q and CC from the coefficients, saved whole to cmatPath;
    // false, after a box ("Can not find '<file>' file" when its folder is missing, else that the save
    // failed) with the reason, when that file cannot be saved.
    bool deriveCorrection(const std::string& cmatPath);
    // One "Mat Adjust" step from Q, then the coefficients of the adjusted matrix.
    void adjustCorrection(double dr, double dg, double db);
    void adjustedToCoefficients();
    // (dr, dg, db) of adjustment level `which` (0..6: R, G, B, Y, M, C, Customer) at `level`; nullopt
    // when the customer colour is black.
    static std::optional<std::array<double, 3>> levelDelta(int which, int level, int customerR, int customerG,
                                                           int customerB);

    // The colour of adjustment swatch `which` (0..6: R, G, B, Y, M, C, Customer) at its level: the first
    // six are their level limited to 255 in their channels; the customer swatch is the customer colour
    // with its chroma scaled by the level (200 keeps it).
    static std::array<int, 3> swatchColour(int which, int level, const std::array<int, 3>& customer);

    // The colour the engine picked: virtual registers 0x111..0x113 divided by ten `exponent` times
    // (0x11D). Any process can set the exponent; beyond ten divisions every 32-bit value is 0.
    static std::array<int, 3> customerColour(int exponent, int r, int g, int b);

    // "Save to File": chapter 1 of the configuration, a line per configured entry, chapter 2, saved
    // whole; 0, or the errno of the failed save (the old file kept).
    int saveRegisterFile(const std::string& path);
    // "Load from File": register values of the file's lines into the table, then the coefficients; false
    // when it cannot be opened.
    bool loadRegisterFile(const std::string& path);
    // "Original": sends the register file that "Mat Adjust Start" saved; false (after "Can't find '%s'
    // file") when it is not there.
    static bool restoreOriginal(const std::string& savedPath);

    const std::string& cfgPath() const { return cfgPath_; }

private:
    void applyConfigLine(const std::string& line);

    std::string cfgPath_;
};

// The text of a colour-correction file (three rows "%f %f %f").
std::string CorrectionFileText(const Matrix3& m);
// The nine numbers of a colour-correction file; nullopt when it cannot be read, holds fewer than nine
// numbers or a value that is not finite.
std::optional<Matrix3> ReadCorrectionFile(const std::string& path);

}  // namespace pictal
