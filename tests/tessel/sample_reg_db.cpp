// The sample register database of the simulated sensor.
#include "tests/tessel/sample_reg_db.h"

namespace zt::test {

namespace {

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

tessel::RegDBFunctionSpec function(const char* name, int parent, int id)
{
    tessel::RegDBFunctionSpec f;
    f.name = name;
    f.parentId = parent;
    f.id = id;
    return f;
}

tessel::RegDBRegisterSpec reg(int address, const char* name, std::uint8_t dflt,
                              std::vector<std::pair<int, std::uint8_t>> usage, std::array<std::string, 8> bits = {})
{
    tessel::RegDBRegisterSpec r;
    r.address = address;
    r.name = name;
    r.defaultValue = dflt;
    r.recommendedValue = dflt;
    r.usage = std::move(usage);
    r.bitNames = std::move(bits);
    return r;
}

}  // namespace

tessel::RegDBContent sampleRegDB()
{
    tessel::RegDBContent db;
    db.type = 3;
    db.addressWidth = 16;
    db.dataWidth = 8;
    db.name = "SimSensor";
    // Chip id high, chip id low and revision of the sensor on device 0x42.
    db.groups[0] = {0x42, 0x300A, 0x56, 0xFF, "", "Chip ID high"};
    db.groups[1] = {0x42, 0x300B, 0x40, 0xFF, "", "Chip ID low"};
    db.groups[2] = {0x42, 0x300C, 0x01, 0xFF, "", "Revision"};

    auto modes = function("Sensor Modes", 0, 1);
    modes.flags = 0x80;
    modes.samples[0] = kModeChapters;
    modes.sampleNames[0] = "Modes";
    auto output = function("Output", 0, 2);
    auto size = function("Output Size", 2, 3);
    size.samples[0] = "42 3808 02\n42 3809 80\n42 380a 01\n42 380b e0\n";
    size.sampleNames[0] = "VGA";
    size.samples[1] = "42 3808 01\n42 3809 40\n42 380a 00\n42 380b f0\n";
    size.sampleNames[1] = "QVGA";
    auto format = function("Output Format", 2, 4);
    format.samples[0] = "42 4300 00\n";
    format.sampleNames[0] = "YUV422";
    format.samples[1] = "42 4300 01\n";
    format.sampleNames[1] = "Bayer";
    auto exposure = function("Exposure", 0, 5);
    auto gain = function("Analog Gain", 5, 6);
    gain.samples[0] = "42 350a 10\n";
    gain.sampleNames[0] = "1x";
    gain.samples[1] = "42 350a 20\n";
    gain.sampleNames[1] = "2x";
    auto pattern = function("Test Pattern", 0, 7);
    pattern.samples[0] = "42 5000 00\n";
    pattern.sampleNames[0] = "Test chart";
    pattern.samples[1] = "42 5000 01\n";
    pattern.sampleNames[1] = "Colour bars";
    pattern.samples[2] = "42 5000 03\n";
    pattern.sampleNames[2] = "Flat grey";
    auto all = function("All Registers", 0, -2);
    db.functions = {modes, output, size, format, exposure, gain, pattern, all};

    db.registers = {
        reg(0x300A, "Chip ID high byte", 0x56, {}),
        reg(0x300B, "Chip ID low byte", 0x40, {}),
        reg(0x300C, "Chip revision", 0x01, {}),
        reg(0x3500, "Exposure high byte (lines)", 0x02, {{5, 0xFF}}),
        reg(0x3501, "Exposure low byte (lines)", 0x00, {{5, 0xFF}}),
        reg(0x350A, "Analog gain, 16 per unit", 0x10, {{6, 0xFF}},
            {"Gain fraction 1/16", "Gain fraction 1/8", "Gain fraction 1/4", "Gain fraction 1/2", "Gain x1",
             "Gain x2", "Gain x4", "Gain x8"}),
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
             "", ""}),
    };
    return db;
}

}  // namespace zt::test
