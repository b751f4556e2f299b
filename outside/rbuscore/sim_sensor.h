// The simulated sensor: one register model per instance, kept in a named shared block so that
// every process sees the same sensor.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class SharedBlock;
}

namespace outside {

// The simulated sensor's register map (device SimSensor::SensorId).
namespace simreg {
constexpr int kChipIdHigh = 0x300A;
constexpr int kChipIdLow = 0x300B;
constexpr int kRevision = 0x300C;
constexpr int kExposureHigh = 0x3500;
constexpr int kExposureLow = 0x3501;
constexpr int kGain = 0x350A;  // 16 per unit
constexpr int kWidthHigh = 0x3808;
constexpr int kWidthLow = 0x3809;
constexpr int kHeightHigh = 0x380A;
constexpr int kHeightLow = 0x380B;
constexpr int kFormat = 0x4300;  // PixelFormatCode numbering
constexpr int kOrder = 0x4301;   // component order or Bayer phase
constexpr int kPattern = 0x5000; // 0 chart, 1 colour bars, 2 grey ramp, 3 flat grey

// The pixel array the output window cuts from; the window is scaled to the output size.
constexpr int kArrayWidth = 1600;
constexpr int kArrayHeight = 1200;
// Output window, [start, end) in array pixels: each value is its high register << 3 | bits 0-2 of its
// low register.
constexpr int kWindowHStartHigh = 0x3800;
constexpr int kWindowHStartLow = 0x3801;
constexpr int kWindowHEndHigh = 0x3802;
constexpr int kWindowHEndLow = 0x3803;
constexpr int kWindowVStartHigh = 0x3804;
constexpr int kWindowVStartLow = 0x3805;
constexpr int kWindowVEndHigh = 0x3806;
constexpr int kWindowVEndLow = 0x3807;

// White balance: the AWB window the sensor would judge white pixels by (held for the tools, the
// picture does not use it) and the channel gains, 64 per unit.
constexpr int kAwbXct = 0x5100;
constexpr int kAwbYct = 0x5101;
constexpr int kAwbDayLimit = 0x5102;
constexpr int kAwbDaySpot = 0x5103;
constexpr int kAwbALimit = 0x5104;
constexpr int kAwbASpot = 0x5105;
constexpr int kAwbBottom = 0x5106;
constexpr int kAwbTop = 0x5107;
constexpr int kAwbKy = 0x5108;
constexpr int kAwbKx = 0x5109;
constexpr int kAwbBandWidths = 0x510A;  // Ec bits 0-3, Fc bits 4-7
constexpr int kAwbBoxSize = 0x510B;
constexpr int kAwbScales = 0x510C;  // awb 4x, slope 4x, slope 8x in bits 0-2
constexpr int kMirror = 0x5111;     // bit 3 mirrors the picture left to right
constexpr int kMirrorBit = 0x08;
constexpr int kRedGain = 0x5114;
constexpr int kGreenGain = 0x5115;
constexpr int kBlueGain = 0x5116;
constexpr int kUnityChannelGain = 0x40;

// Lens shading correction: a radial gain around a centre (x, y in 1/256 of the array), starting at
// an offset radius (1/256 of the half diagonal).
constexpr int kLensControl = 0x5200;  // bit 0 enable, 1 each gain, 2 show the gain, 3 show the distance
constexpr int kLensXCentre = 0x5202;
constexpr int kLensYCentre = 0x5203;
constexpr int kLensOffset = 0x5204;
constexpr int kLensGain = 0x5205;  // all channels, or green with each gain
constexpr int kLensBlueGain = 0x5206;
constexpr int kLensRedGain = 0x5207;

// Colour matrix from gamma-corrected R, G, B to Y, Cb, Cr, 128 per unit, sign and magnitude: nine
// magnitudes, the signs of coefficients 0-7 in the sign register, that of coefficient 8 in bit 0 of
// the next one.
constexpr int kMatrixFirst = 0x5300;
constexpr int kMatrixSigns = 0x5309;
constexpr int kMatrixSign8 = 0x530A;
constexpr int kMatrixControl = 0x530C;  // bit 0 matrix on, bit 1 chroma doubled

// Gamma: the slope beyond the last point (64 per unit) and points 1-15, the outputs at the input
// levels 4, 8, 16, 32, 40, 48, 56, 64, 72, 80, 96, 112, 144, 176 and 208.
constexpr int kGammaSlope = 0x5400;
constexpr int kGammaFirstPoint = 0x5401;
constexpr int kGammaControl = 0x5480;  // bit 0 gamma on
}  // namespace simreg


class SimSensor {
public:
    static constexpr int SensorId = 0x42;  // 0x43 reads the same device
    static constexpr int DriverId = 0x88;
    static constexpr int FrameCounterReg = 0x1002;
    static constexpr int AddressModeReg = 0x13;

    // This process's view of the instance's sensor; nullptr when its block cannot be had.
    static SimSensor* instance();

    ~SimSensor();
    SimSensor(const SimSensor&) = delete;
    SimSensor& operator=(const SimSensor&) = delete;

    // Register access with the full address (no address width applied); an odd id addresses the
    // device of the even id below it. Values are 16 bits; a register never written reads its reset
    // value or 0.
    int read(int id, int reg) const;
    // false when the register table is full. Read-only registers keep their value and report true.
    bool write(int id, int reg, int value);

    // The bus settings of the driver: register-address width (8 or 16) and current device id.
    int addressBits() const;
    bool setAddressBits(int bits);
    int currentId() const;
    void setCurrentId(int id);

    // Restores the driver's own registers to their reset values.
    void resetDriver();
    // Advances the driver's 8-bit frame counter and returns its new value.
    int advanceFrameCounter();

private:
    struct Layout;
    explicit SimSensor(std::unique_ptr<platform::SharedBlock> block);

    std::unique_ptr<platform::SharedBlock> block_;
    Layout* layout_;
};

}  // namespace outside
