// What the white-balance dialog reads from and writes to the sensor, its value display and block use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictal/model/awb_config.h"

namespace pictal {

// The chart's parameter record: the thirteen window registers and what steers the drawing.
struct AwbChartParams {
    bool eightBit = false;
    int maxEc = 15, maxFc = 15, maxSs = 63;
    int top = 0, bot = 0, dayLmt = 0, daySpt = 0, ky = 0, kx = 0, aLmt = 0, aSpt = 0, ec = 0, fc = 0, xct = 0,
        yct = 0, ss = 0;
    int windowScale = 1;
    int awb4x = 0;
    int slopeMode = 0;
    int radius = 32;
    int r = 0, g = 0, b = 0;  // display modes 1 to 5
    int swAwb = 0;
};

// The thirteen register edits in the order of the parameter record, with the role each is bound to.
enum class AwbValue { Top, Bot, DayLmt, DaySpt, Ky, Kx, ALmt, ASpt, Ec, Fc, Xct, Yct, Ss };

class AwbControl {
public:
    static constexpr int kMaxRadius = 128;  // the block's region holds 128 x 128 pixels
    static constexpr int kWhitePixelOffset = 49152;
    static constexpr int kClassificationOn = 0xCB;

    // The dialog's start: the bus id of the gate; then the configuration file.
    AwbControl(int busId, const std::string& cfgPath);

    AwbConfig& config() { return config_; }
    const AwbConfig& config() const { return config_; }
    AwbChartParams& params() { return params_; }
    const AwbChartParams& params() const { return params_; }
    int readConfig();

    int& value(AwbValue v);
    int maximum(AwbValue v) const;

    // "Read from Sensor": chapter 3, the registers into the parameters (each clamped into its edit's
    // range), the slope bits; then the configuration rows.
    void readFromSensor();
    // "Write to Sensor": chapter 4, the parameters (clamped to their registers' widths), the three bits
    // from the check boxes, then the configuration rows.
    void writeToSensor();
    void setModeChapter(bool debugMode);

    int slope4x = 0, slope8x = 0;
    // The values of the configuration rows as the dialog shows them (edits, then check boxes).
    std::vector<int> rowValues;
    std::vector<bool> rowChecks;

    // The radius after a scroll step (code 0 up, 1 down), limited to 0..128.
    static int stepRadius(int radius, int scrollCode);
    // lParam of "ZT Display" 16.
    static long long regionParam(int radius) { return (long long)radius * 65536 + radius; }

    // The three value lines of display mode 0..5; mode 0 reads the white-pixel means and count.
    static std::array<std::string, 3> valueLines(int mode, const std::uint8_t* whitePixelParams,
                                                 const AwbChartParams& p);
    // "AWB Pixel" checked: thresholds into bytes 5 and 6 of the white-pixel parameters (the classification
    // map is the chart's); then virtual register 0xCB on. Unchecked: 0xCB off only.
    static void setThresholds(std::uint8_t* whitePixelParams, int top, int bot);
    static void setClassification(bool on);

    // What "AWB Pixel" handed the engine at the moment of checking: the ratio scale (byte 0), the
    // thresholds (bytes 5 and 6) and the classification map (from byte 16) of the white-pixel
    // parameters. Another dialog's hand-over replaces them in the block; a dialog still checked puts
    // its own back when that dialog closes.
    struct HandedWindow {
        std::uint8_t scale = 0, top = 0, bot = 0;
        std::vector<std::uint8_t> map;
    };
    static constexpr int kMapOffset = 16;
    static constexpr int kMapBytes = 256 * 256;
    static HandedWindow handedWindow(const std::uint8_t* whitePixelParams);
    static void handBack(std::uint8_t* whitePixelParams, const HandedWindow& window);

private:
    void updateSlopeMode();

    AwbConfig config_;
    std::string cfgPath_;
    AwbChartParams params_;
};

}  // namespace pictal
