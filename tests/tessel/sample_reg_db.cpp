// The sample register database of the simulated sensor.
#include "tests/tessel/sample_reg_db.h"

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "ImageProc/ImgProc/jpeg_codec.h"

namespace zt::test {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// A synthetic picture, w x h, compressed as a JPEG the way a database editor stores help images.
std::string jpegPicture(int w, int h, const std::function<Rgb(int x, int y)>& colour)
{
    // Rows are packed at three bytes a pixel with no padding between them, which the index
    // computed below relies on.
    std::vector<std::uint8_t> bgr(std::size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            std::uint8_t* p = &bgr[std::size_t((y * w + x) * 3)];
            // The buffer is ordered blue, green, red, while Rgb holds red first, so the outer two
            // components change places.
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
        }
    // Room for the raw size plus 4096 bytes: 96 * 72 * 3 + 4096 = 24832 for the pictures here. The
    // extra keeps the headers from overflowing the buffer when a picture is very small.
    std::vector<std::uint8_t> jpeg(std::size_t(w * h * 3 + 4096));
    const int n = imgproc::EncodeRgb24ToJpegMemory(jpeg.data(), jpeg.size(), bgr.data(), w, h, 1, 85);
    // Only the first n bytes are the JPEG and the rest of the buffer is unused. A result of 0 or
    // less gives an empty string, that is, no picture.
    return n > 0 ? std::string(jpeg.begin(), jpeg.begin() + n) : std::string();
}

// 96 divides evenly into 8 bars of 12 pixels and 4 patches of 24, and the height 72 into 3 rows of
// 24, so no stripe or patch comes out narrower than the others.
constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 72;

// The simulated sensor's test patterns as it draws them, small.
std::string chartPicture()
{
    static const Rgb patches[] = {{115, 82, 68},  {194, 150, 130}, {98, 122, 157}, {87, 108, 67},
                                  {133, 128, 177}, {103, 189, 170}, {214, 126, 44}, {80, 91, 166},
                                  {193, 90, 99},  {94, 60, 108},   {157, 188, 64}, {224, 163, 46}};
    // The patches lie row by row, four to a row. For x = 50, y = 30 the row is 30 * 3 / 72 = 1 and
    // the column 50 * 4 / 96 = 2, which picks patch 6, {214, 126, 44}.
    return jpegPicture(kPictureWidth, kPictureHeight, [](int x, int y) {
        return patches[(y * 3 / kPictureHeight) * 4 + x * 4 / kPictureWidth];
    });
}

std::string barsPicture()
{
    static const Rgb bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                               {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    // Each bar is 12 pixels wide: x = 11 still gives bar 0, x = 12 gives bar 1, and the last
    // column, 95, gives 760 / 96 = 7, black.
    return jpegPicture(kPictureWidth, kPictureHeight, [](int x, int) { return bars[x * 8 / kPictureWidth]; });
}

std::string rampPicture()
{
    return jpegPicture(kPictureWidth, kPictureHeight, [](int x, int) {
        // Dividing by the width less one makes the last column reach full white: x = 0 gives 0, x
        // = 47 gives 126 and x = 95 gives 255.
        const auto v = std::uint8_t(x * 255 / (kPictureWidth - 1));
        return Rgb{v, v, v};
    });
}

// Output level against input for the gain steps x1, x2, x4, x8.
std::string gainPicture()
{
    return jpegPicture(kPictureWidth, kPictureHeight, [](int x, int y) {
        // Picture rows count downwards, so y is turned over to put level 0 at the bottom.
        const int level = kPictureHeight - 1 - y;
        // Each gain draws its line where the scaled input, capped at the top level 71, is within
        // one pixel of this level. At x = 40 gain 2 gives 40 * 2 * 72 / 96 = 60, which is row 11.
        // Where lines meet, the smaller gain comes first and wins.
        for (int gain : {1, 2, 4, 8})
            if (std::abs(std::min(x * gain * kPictureHeight / kPictureWidth, kPictureHeight - 1) - level) <= 1)
                return Rgb{255, std::uint8_t(255 - gain * 24), 64};
        return Rgb{24, 32, 48};
    });
}

// A control configuration file of the image-control dialogs, as shipped in data/pictal.
std::string controlConfig(const char* name)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string and no error.
    std::ifstream in(std::string(ZT_SOURCE_DIR) + "/data/pictal/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The operating modes; sizes and formats follow the sensor's output registers.
const char* kModeChapters =
    "@@ VGA 640x480 YUV422\n"
    "42 3808 02\n42 3809 80\n42 380a 01\n42 380b e0\n42 4300 00\n42 4301 00\n"
    "99 640 480\n100 98 0 0\n102 b0 1e\n"
    "@@ VGA 640x480 Bayer\n"
    "42 3808 02\n42 3809 80\n42 380a 01\n42 380b e0\n42 4300 01\n42 4301 00\n"
    "99 640 480\n100 98 1 0\n102 b0 1e\n"
    "@@ QVGA 320x240 RGB565\n"
    "42 3808 01\n42 3809 40\n42 380a 00\n42 380b f0\n42 4300 02\n42 4301 00\n"
    "99 320 240\n100 98 2 0\n102 b0 1e\n";

// Mind the order of the arguments: the parent's id comes before the function's own. Parent 0
// places the function at the top level. Samples, help pictures and flags are filled in by the
// caller.
tessel::RegDBFunctionSpec function(const char* name, int parent, int id)
{
    tessel::RegDBFunctionSpec f;
    f.name = name;
    f.parentId = parent;
    f.id = id;
    return f;
}

// Each usage pair is a function id and the mask of the bits that function owns in the register. A
// negative recommended value, which is the default argument, means the same as dflt: 0x3501
// recommends its default 0x00, while 0x3500 has default 0x02 and recommends 0x01.
tessel::RegDBRegisterSpec reg(int address, const char* name, std::uint8_t dflt,
                              std::vector<std::pair<int, std::uint8_t>> usage, std::array<std::string, 8> bits = {},
                              int recommended = -1)
{
    tessel::RegDBRegisterSpec r;
    r.address = address;
    r.name = name;
    r.defaultValue = dflt;
    r.recommendedValue = recommended < 0 ? dflt : std::uint8_t(recommended);
    r.usage = std::move(usage);
    r.bitNames = std::move(bits);
    return r;
}

}  // namespace

// Builds the whole database in memory. Functions refer to their parent by id, and registers refer
// to functions by the ids in their usage, so an id has to be changed in all these places together.
// The model tests select functions by these ids and count the registers.
tessel::RegDBContent sampleRegDB()
{
    tessel::RegDBContent db;
    db.type = 3;
    db.addressWidth = 16;
    db.dataWidth = 8;
    db.name = "SimSensor";
    // Chip id high, chip id low and revision of the sensor on device 0x42.
    db.groups[0] = {0x42, 0x300A, 0x56, 0xFF, "", "Chip ID high"};
    // The fields are device, register, value and mask, then two texts. The value repeats the
    // default that 0x300B has in the register list below.
    db.groups[1] = {0x42, 0x300B, 0x40, 0xFF, "", "Chip ID low"};
    db.groups[2] = {0x42, 0x300C, 0x01, 0xFF, "", "Revision"};

    auto modes = function("Sensor Modes", 0, 1);
    modes.flags = 0x80;
    // One sample carries all three modes as "@@" chapters. The register bytes are hexadecimal, but
    // the sizes on the lines starting with 99 are decimal, and the two must agree.
    modes.samples[0] = kModeChapters;
    modes.sampleNames[0] = "Modes";
    auto output = function("Output", 0, 2);
    // Each size and format ends with the line that tells the capture side, which refuses frames of
    // another length.
    auto size = function("Output Size", 2, 3);
    // Width and height are split into high and low bytes: 0x0280 is 640 and 0x01E0 is 480, the
    // size repeated on the last line. For QVGA 0x0140 is 320 and 0x00F0 is 240.
    size.samples[0] = "42 3808 02\n42 3809 80\n42 380a 01\n42 380b e0\n99 640 480\n";
    size.sampleNames[0] = "VGA";
    size.samples[1] = "42 3808 01\n42 3809 40\n42 380a 00\n42 380b f0\n99 320 240\n";
    size.sampleNames[1] = "QVGA";
    auto format = function("Output Format", 2, 4);
    // The first number after 98 repeats the format written to 0x4300, here 0 for YUV422 and below
    // 1 for Bayer.
    format.samples[0] = "42 4300 00\n98 0 0\n";
    format.sampleNames[0] = "YUV422";
    format.samples[1] = "42 4300 01\n98 1 0\n";
    format.sampleNames[1] = "Bayer";
    auto exposure = function("Exposure", 0, 5);
    auto gain = function("Analog Gain", 5, 6);
    // The register counts 16 per unit of gain, so 0x10 is 1x and 0x20 is 2x.
    gain.samples[0] = "42 350a 10\n";
    gain.sampleNames[0] = "1x";
    gain.samples[1] = "42 350a 20\n";
    gain.sampleNames[1] = "2x";
    gain.helpImages[0] = gainPicture();
    gain.helpNames[0] = "Gain steps.jpg";
    auto pattern = function("Test Pattern", 0, 7);
    pattern.samples[0] = "42 5000 00\n";
    pattern.sampleNames[0] = "Test chart";
    pattern.samples[1] = "42 5000 01\n";
    pattern.sampleNames[1] = "Colour bars";
    // The slot number is not the register value: slot 2 writes 3, the flat grey pattern.
    pattern.samples[2] = "42 5000 03\n";
    pattern.sampleNames[2] = "Flat grey";
    pattern.helpImages = {chartPicture(), barsPicture(), rampPicture(), ""};
    pattern.helpNames = {"Test chart.jpg", "Colour bars.jpg", "Grey ramp.jpg", ""};

    // Functions tied to the image-control dialogs: the fourth sample is the dialog's configuration.
    auto imageControl = function("Image Control", 0, 8);
    // The ids continue from the parent's 8. A null config marks a function that gets no
    // configuration sample.
    const struct {
        const char* name;
        int id;
        int type;
        const char* config;
    } controls[] = {
        {"Gamma", 9, 1, "SimGamma.cfg"},          {"Output Window", 10, 2, "SimWindow.cfg"},
        {"Colour Matrix", 11, 3, "SimCMat.cfg"},  {"White Balance", 12, 4, "SimAWB.cfg"},
        {"Lens Correction", 13, 5, "SimLens.cfg"}, {"Display Notice", 14, 6, nullptr},
    };
    std::vector<tessel::RegDBFunctionSpec> controlFunctions;
    for (const auto& c : controls) {
        auto f = function(c.name, 8, c.id);
        f.imageControlType = c.type;
        // Both assignments build a string from the name, which a null pointer does not allow.
        if (c.config) {
            f.samples[3] = controlConfig(c.config);
            f.sampleNames[3] = c.config;
        }
        controlFunctions.push_back(f);
    }
    // No register names -2 in its usage, yet the model lists the whole database for it. The id is
    // therefore special and not just the next free one.
    auto all = function("All Registers", 0, -2);
    db.functions = {modes, output, size, format, exposure, gain, pattern, imageControl};
    // The order of this list is the order of the tree. Parents stand before their children, and
    // "All Registers" is added after the dialog functions to come last.
    db.functions.insert(db.functions.end(), controlFunctions.begin(), controlFunctions.end());
    db.functions.push_back(all);

    // The order here is also the order of the rows. An empty usage, as for the chip id registers,
    // keeps a register out of the rows of ordinary functions.
    db.registers = {
        reg(0x300A, "Chip ID high byte", 0x56, {}),
        reg(0x300B, "Chip ID low byte", 0x40, {}),
        reg(0x300C, "Chip revision", 0x01, {}),
        reg(0x3500, "Exposure high byte (lines)", 0x02, {{5, 0xFF}}, {}, 0x01),
        reg(0x3501, "Exposure low byte (lines)", 0x00, {{5, 0xFF}}),
        reg(0x350A, "Analog gain, 16 per unit", 0x10, {{6, 0xFF}},
            {"Gain fraction 1/16", "Gain fraction 1/8", "Gain fraction 1/4", "Gain fraction 1/2", "Gain x1",
             "Gain x2", "Gain x4", "Gain x8"},
            0x20),
        reg(0x3808, "Output width high byte", 0x02, {{3, 0xFF}}),
        reg(0x3809, "Output width low byte", 0x80, {{3, 0xFF}}),
        reg(0x380A, "Output height high byte", 0x01, {{3, 0xFF}}),
        reg(0x380B, "Output height low byte", 0xE0, {{3, 0xFF}}),
        reg(0x4300, "Output format", 0x00, {{4, 0x07}},
            {"Format bit 0", "Format bit 1", "Format bit 2: 0 YUV422, 1 Bayer, 2 RGB565, 3 RGB422, 4 RGB555, "
                                            "5 RGB444, 6 JPEG",
             "", "", "", "", ""}),
        reg(0x4301, "Component order / Bayer phase", 0x00, {{4, 0x03}},
            {"Order bit 0", "Order bit 1", "", "", "", "", "", ""}),
        reg(0x5000, "Test pattern", 0x00, {{7, 0x03}},
            {"Pattern bit 0", "Pattern bit 1: 0 chart, 1 colour bars, 2 grey ramp, 3 flat grey", "", "", "", "",
             "", ""},
            0x01),
    };
    // These indices count the list above from 0: 5 is the gain register 0x350A and 12 the test
    // pattern 0x5000. A register inserted before them shifts the pictures to the wrong entries
    // unless the indices change too.
    db.registers[5].helpImage = gainPicture();
    db.registers[5].helpName = "Gain steps.jpg";
    db.registers[12].helpImage = barsPicture();
    db.registers[12].helpName = "Colour bars.jpg";
    return db;
}

}  // namespace zt::test
