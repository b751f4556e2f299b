// The simulated sensor's frames stay the same, byte for byte, over sizes, formats and their orders and
// raw packings, output windows, mirror, patterns, brightness, the moving mark and every image control,
// also when the settings change between frames of one source.
//
// The frames are pinned by digests in tests/data/grabline/sim_sensor_frames.txt, recorded from the
// simulated sensor as it drew them before its frame path was made fast: a digest per case keeps the
// fixture small where whole frames would take hundreds of megabytes, and unlike a slow copy of the old
// code kept here, it cannot drift with it. A new case needs its digest: run this test with
// ZT_RECORD_SIM_FRAMES=<file> on a build whose frames are known good and put the file in place.
// JPEG bytes depend on the libjpeg in use, so for JPEG the picture fed to it is pinned, and the frame
// must be what libjpeg makes of that picture. Each picture must also be what the image control's pass
// over the whole chart gives.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "outside/grabline/sim_sensor_source.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/shared_block.h"
#include "tests/support/test_env.h"

namespace grabline {
namespace {
// Its own namespace: the test program is built as one unit with the other grabline tests.
namespace pinned {

constexpr int kSensor = outside::SimSensor::SensorId;
constexpr const char* kFixture = "grabline/sim_sensor_frames.txt";

using Writes = std::vector<std::pair<int, int>>;

// One frame of a case: the registers written first, the frames skipped before it (they move the
// mark), and the raw layout of the camera's settings words.
struct Step {
    Writes writes;
    int skip = 0;
    RawPacking raw = RawPacking::None;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

Writes size(int width, int height)
{
    return { { reg::kWidthHigh, width >> 8 }, { reg::kWidthLow, width & 0xFF },
        { reg::kHeightHigh, height >> 8 }, { reg::kHeightLow, height & 0xFF } };
}

// [x0, x1) x [y0, y1) of the array, each value its high register << 3 | its low register's bits 0-2.
Writes window(int x0, int x1, int y0, int y1)
{
    return { { reg::kWindowHStartHigh, x0 >> 3 }, { reg::kWindowHStartLow, x0 & 7 },
        { reg::kWindowHEndHigh, x1 >> 3 }, { reg::kWindowHEndLow, x1 & 7 },
        { reg::kWindowVStartHigh, y0 >> 3 }, { reg::kWindowVStartLow, y0 & 7 },
        { reg::kWindowVEndHigh, y1 >> 3 }, { reg::kWindowVEndLow, y1 & 7 } };
}

Writes operator+(Writes a, const Writes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Writes format(int f, int order = 0)
{
    return { { reg::kFormat, f }, { reg::kOrder, order } };
}

// Image-control settings, each on its own and together.
std::vector<std::pair<std::string, Writes>> controls()
{
    const Writes lens{ { reg::kLensControl, 1 }, { reg::kLensGain, 0x40 } };
    Writes matrixSigns;
    // Every coefficient's sign turned, the ninth through its own register.
    matrixSigns.push_back({ reg::kMatrixSigns, 0x5A });
    matrixSigns.push_back({ reg::kMatrixSign8, 1 });
    matrixSigns.push_back({ reg::kMatrixFirst + 0, 50 });
    matrixSigns.push_back({ reg::kMatrixFirst + 4, 30 });
    matrixSigns.push_back({ reg::kMatrixFirst + 8, 90 });
    Writes gammaPoints{ { reg::kGammaSlope, 0x50 } };
    for (int k = 0; k < 15; ++k)
        gammaPoints.push_back({ reg::kGammaFirstPoint + k, 0x10 + k * 0x0F });
    return {
        { "gainR", { { reg::kRedGain, 0x60 } } },
        { "gainG", { { reg::kGreenGain, 0x20 } } },
        { "gainB", { { reg::kBlueGain, 0xFF } } },
        { "gainZero", { { reg::kRedGain, 0 }, { reg::kGreenGain, 0x41 } } },
        { "lens", lens },
        { "lensEach",
            lens
                + Writes{ { reg::kLensControl, 3 }, { reg::kLensRedGain, 0x80 },
                    { reg::kLensBlueGain, 0x10 } } },
        { "lensShowGain", lens + Writes{ { reg::kLensControl, 5 } } },
        { "lensShowDistance", lens + Writes{ { reg::kLensControl, 9 } } },
        { "lensShowBoth", lens + Writes{ { reg::kLensControl, 15 }, { reg::kLensRedGain, 0x20 } } },
        { "lensCentreOffset",
            lens
                + Writes{ { reg::kLensXCentre, 0x20 }, { reg::kLensYCentre, 0xF0 },
                    { reg::kLensOffset, 0x60 }, { reg::kLensGain, 0xFF } } },
        { "lensOff", { { reg::kLensControl, 0 }, { reg::kLensGain, 0x40 } } },
        { "matrixOff", { { reg::kMatrixControl, 0 } } },
        { "matrixChroma", { { reg::kMatrixControl, 3 } } },
        { "matrixSigns", matrixSigns },
        { "matrixSignsChroma", matrixSigns + Writes{ { reg::kMatrixControl, 3 } } },
        { "gammaOff", { { reg::kGammaControl, 0 } } },
        { "gammaPoints", gammaPoints },
        { "gammaOffMatrixOff", { { reg::kGammaControl, 0 }, { reg::kMatrixControl, 0 } } },
        { "all",
            lens
                + Writes{ { reg::kRedGain, 0x50 }, { reg::kBlueGain, 0x58 }, { reg::kMatrixControl, 3 },
                    { reg::kGammaFirstPoint + 7, 0x98 } } },
        { "allEach",
            lens + gammaPoints + matrixSigns
                + Writes{ { reg::kLensControl, 3 }, { reg::kLensBlueGain, 0x90 }, { reg::kRedGain, 0x30 },
                    { reg::kMatrixControl, 3 } } },
    };
}

Writes control(const std::string& name)
{
    for (const auto& [n, writes] : controls())
        if (n == name)
            return writes;
    ADD_FAILURE() << "no control " << name;
    return {};
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    const auto add = [&](std::string name, Step step) {
        all.push_back({ std::move(name), { std::move(step) } });
    };
    const std::vector<std::pair<int, int>> sizes{ { 1, 1 }, { 2, 1 }, { 3, 2 }, { 17, 9 }, { 33, 31 },
        { 64, 48 }, { 161, 7 }, { 640, 480 }, { 1921, 3 }, { 5, 1201 } };

    // Every format and order on a few sizes, the moving mark a few frames on.
    for (const auto& [w, h] : { std::pair{ 33, 31 }, std::pair{ 64, 48 }, std::pair{ 640, 480 } })
        for (int f = 0; f <= 6; ++f)
            for (int order = 0; order < 4; ++order)
                add("size" + std::to_string(w) + "x" + std::to_string(h) + "/format" + std::to_string(f)
                        + "/order" + std::to_string(order),
                    { size(w, h) + format(f, order), 3 });
    for (const auto& [w, h] : sizes)
        for (const int f : { 0, 1, 2, 3, 4, 5 })
            add("size" + std::to_string(w) + "x" + std::to_string(h) + "/format" + std::to_string(f),
                { size(w, h) + format(f, 1) });
    for (const auto& [w, h] : sizes)
        for (const RawPacking raw : { RawPacking::Packed10, RawPacking::TwoByte12 })
            for (int phase = 0; phase < 4; ++phase)
                add("size" + std::to_string(w) + "x" + std::to_string(h) + "/raw"
                        + (raw == RawPacking::Packed10 ? "10" : "12") + "/phase" + std::to_string(phase),
                    { size(w, h) + format(1, phase), 1, raw });

    // Patterns, brightness and the mark along its way (it wraps round the array).
    for (int pattern = 0; pattern < 4; ++pattern)
        for (const int f : { 0, 1, 2 })
            add("pattern" + std::to_string(pattern) + "/format" + std::to_string(f),
                { size(97, 75) + format(f) + Writes{ { reg::kPattern, pattern } }, 2 });
    const struct {
        int exposure, gain;
    } brightness[] = { { 0x200, 0x10 }, { 0x100, 0x10 }, { 0x200, 0x08 }, { 0x400, 0x10 }, { 0, 0x10 },
        { 0x333, 0x17 }, { 0xFFFF, 0xFFFF }, { 0x10, 0x01 } };
    for (const auto& b : brightness)
        for (const int f : { 0, 1, 2 })
            add("exposure" + std::to_string(b.exposure) + "/gain" + std::to_string(b.gain) + "/format"
                    + std::to_string(f),
                { size(120, 90) + format(f)
                        + Writes{ { reg::kExposureHigh, b.exposure >> 8 },
                            { reg::kExposureLow, b.exposure & 0xFF }, { reg::kGain, b.gain } },
                    1 });
    for (const int frame : { 0, 1, 7, 100, 374, 375, 376, 1000 })
        add("mark" + std::to_string(frame), { size(160, 120) + format(0), frame });

    // Output windows and mirror, also windows beyond the array and ones that end before they start.
    const struct {
        const char* name;
        int x0, x1, y0, y1;
    } windows[] = { { "full", 0, 1600, 0, 1200 }, { "left", 0, 800, 0, 1200 },
        { "centre", 400, 1200, 300, 900 }, { "markRows", 0, 1600, 560, 640 }, { "odd", 13, 1077, 7, 1111 },
        { "beyond", 1500, 2047, 1100, 2047 }, { "backwards", 900, 100, 700, 20 },
        { "tiny", 799, 801, 599, 601 } };
    for (const auto& win : windows)
        for (const bool mirror : { false, true })
            for (const int f : { 0, 1, 2 })
                add(std::string("window/") + win.name + (mirror ? "/mirror" : "") + "/format"
                        + std::to_string(f),
                    { size(150, 101) + format(f) + window(win.x0, win.x1, win.y0, win.y1)
                            + Writes{ { reg::kMirror, mirror ? reg::kMirrorBit : 0 } },
                        5 });

    // Image control, over formats, and with windows, mirror, a dim picture and other patterns.
    for (const auto& [name, writes] : controls()) {
        for (const int f : { 0, 1, 2, 3, 4, 5, 6 })
            add("control/" + name + "/format" + std::to_string(f),
                { size(129, 97) + format(f, 2) + writes, 4 });
        add("control/" + name + "/window",
            { size(200, 150) + format(0) + window(300, 1500, 100, 1000) + writes, 2 });
        add("control/" + name + "/mirror",
            { size(64, 64) + format(2) + Writes{ { reg::kMirror, reg::kMirrorBit } } + writes, 9 });
        add("control/" + name + "/dim",
            { size(80, 60) + format(1) + Writes{ { reg::kExposureHigh, 1 }, { reg::kGain, 0x1C } } + writes,
                1 });
        add("control/" + name + "/bars",
            { size(80, 60) + format(0) + Writes{ { reg::kPattern, 1 } } + writes });
        add("control/" + name + "/ramp",
            { size(80, 60) + format(0) + Writes{ { reg::kPattern, 2 } } + writes });
    }

    // The size that is slow to draw, with and without image control.
    for (const int f : { 0, 1, 2 }) {
        add("hd/format" + std::to_string(f), { size(1920, 1080) + format(f), 11 });
        add("hd/control/format" + std::to_string(f), { size(1920, 1080) + format(f) + control("all"), 11 });
    }
    add("hd/controlEach/format0", { size(1920, 1080) + format(0, 3) + control("allEach"), 200 });
    add("hd/window/mirror",
        { size(1920, 1080) + format(2, 1) + window(100, 1500, 50, 1150)
            + Writes{ { reg::kMirror, reg::kMirrorBit } } });

    // One source through changes between frames: size, format, controls on and off and back.
    Case sequence{ "sequence", {} };
    sequence.steps.push_back({ size(64, 48) + format(0) });
    sequence.steps.push_back({ control("all") });
    sequence.steps.push_back({ size(65, 47) });
    sequence.steps.push_back({ format(1, 3) + Writes{ { reg::kLensControl, 0 } } });
    sequence.steps.push_back({ Writes{ { reg::kRedGain, 0x40 }, { reg::kBlueGain, 0x40 } } });
    sequence.steps.push_back({ Writes{ { reg::kMatrixControl, 1 }, { reg::kGammaFirstPoint + 7, 0x90 } } });
    sequence.steps.push_back({ Writes{ { reg::kPattern, 2 } } + format(2) });
    sequence.steps.push_back({ Writes{ { reg::kExposureHigh, 1 } } });
    sequence.steps.push_back({ Writes{ { reg::kLensControl, 1 }, { reg::kPattern, 0 } }, 20 });
    sequence.steps.push_back({ window(0, 800, 0, 600) + size(640, 480) });
    sequence.steps.push_back(
        { Writes{ { reg::kMirror, reg::kMirrorBit } } + format(1), 0, RawPacking::Packed10 });
    sequence.steps.push_back({ format(0) });
    all.push_back(sequence);
    return all;
}

std::uint64_t digest(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v)
{
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// "<case>#<frame>" to "<frame length> <frame digest> <picture digest>", "jpeg <picture digest>" for
// JPEG, or "none <picture digest>" when no frame came.
using Digests = std::map<std::string, std::string>;

void setRaw(platform::SharedBlock& settings, RawPacking raw)
{
    auto* words = static_cast<std::int32_t*>(settings.data());
    words[(128 + 216 * 4) / 4] = raw == RawPacking::None ? 0 : 1;
    words[(128 + 219 * 4) / 4] = raw == RawPacking::TwoByte12 ? 1 : 0;
}

// Each case starts from the sensor's reset values of every register the cases write.
void run(const Case& c, const Writes& reset, outside::SimSensor* sensor, platform::SharedBlock* settings,
    Digests& out)
{
    for (const auto& [r, value] : reset)
        sensor->write(kSensor, r, value);
    SimSensorSource source(*sensor);
    Frame frame;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const Step& step = c.steps[k];
        for (const auto& [r, value] : step.writes)
            sensor->write(kSensor, r, value);
        setRaw(*settings, step.raw);
        if (step.skip > 0) {
            // A frame of no size moves the mark without drawing.
            const int width = sensor->read(kSensor, reg::kWidthLow);
            const int widthHigh = sensor->read(kSensor, reg::kWidthHigh);
            sensor->write(kSensor, reg::kWidthLow, 0);
            sensor->write(kSensor, reg::kWidthHigh, 0);
            for (int i = 0; i < step.skip; ++i)
                ASSERT_FALSE(source.next(frame));
            sensor->write(kSensor, reg::kWidthLow, width);
            sensor->write(kSensor, reg::kWidthHigh, widthHigh);
        }
        const std::vector<std::uint8_t> picture = source.picture();
        const std::string at = c.name + "#" + std::to_string(k);
        // The frame's rows and the image control's pass over a whole picture give the same.
        const ChartParams drawn = source.chartParams();
        std::vector<std::uint8_t> whole = renderChart(drawn);
        ImageControl control;
        control.configure(source.imageControl());
        control.apply(whole.data(), drawn.width, drawn.height, chartGeometry(drawn));
        EXPECT_TRUE(whole == picture)
            << at << ": the picture differs from the chart through the image control";
        // A raw packing of fewer than four samples makes no frame.
        if (!source.next(frame)) {
            out[at] = "none " + hex(digest(picture));
            continue;
        }
        ASSERT_EQ(frame.dataLength, frame.bytes.size());
        const ChartParams p = source.chartParams();
        if (source.encoding().format == 6) {
            EXPECT_EQ(frame.bytes, encodeFrame(picture, p.width, p.height, source.encoding()))
                << at << ": the JPEG of another picture";
            out[at] = "jpeg " + hex(digest(picture));
            continue;
        }
        out[at] = std::to_string(frame.bytes.size()) + " " + hex(digest(frame.bytes)) + " "
            + hex(digest(picture));
    }
}

TEST(SimSensorFrames, StayTheSameByteForByte)
{
    zt::test::TestEnv env;
    outside::SimSensor* sensor = outside::SimSensor::instance();
    ASSERT_TRUE(sensor);
    auto settings = platform::SharedBlock::createOrOpen("xxxx_VCam_Register", 16384);
    ASSERT_TRUE(settings);
    const std::vector<Case> all = cases();
    std::map<int, int> resetValues;
    for (const Case& c : all)
        for (const Step& step : c.steps)
            for (const auto& [r, value] : step.writes)
                resetValues.emplace(r, sensor->read(kSensor, r));
    const Writes reset(resetValues.begin(), resetValues.end());

    Digests actual;
    for (const Case& c : all) {
        run(c, reset, sensor, settings.get(), actual);
        if (HasFatalFailure())
            return;
    }
    if (const char* record = std::getenv("ZT_RECORD_SIM_FRAMES")) {
        std::ofstream file(record);
        for (const auto& [name, line] : actual)
            file << name << " " << line << "\n";
        ASSERT_TRUE(file.good()) << record;
        GTEST_SKIP() << "recorded " << actual.size() << " frames into " << record;
    }
    std::ifstream file(zt::test::dataFile(kFixture));
    ASSERT_TRUE(file.is_open()) << kFixture;
    Digests expected;
    std::string line;
    while (std::getline(file, line)) {
        const auto space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        expected[line.substr(0, space)] = line.substr(space + 1);
    }
    EXPECT_EQ(actual.size(), expected.size()) << "every case has its digest and every digest its case";
    for (const auto& [name, want] : expected) {
        const auto got = actual.find(name);
        if (got == actual.end())
            ADD_FAILURE() << name << ": no such case";
        else
            EXPECT_EQ(got->second, want) << name << ": length, frame and picture digest";
    }
}

} // namespace pinned
} // namespace
} // namespace grabline
