// Helpers of the register database tests: small databases, a recording bus, recorded messages.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tessel/regcontrol/reg_db_writer.h"
#include "tessel/regcontrol/sensor_id_script.h"
#include "tests/support/message_box_recorder.h"

namespace zt::test {

// A small archive database identified by device 0x42 register 0x300A holding chipId.
tessel::RegDBContent smallRegDB(int type, const std::string& name, int chipId = 0x56);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// Offset of the first occurrence of text in bytes (the test fails when missing).
std::size_t offsetOf(const std::vector<std::uint8_t>& bytes, const std::string& text);
void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value);

// Registers of any device read back what was written (reads go to the even device id).
class FakeBus : public tessel::SensorIdBus {
public:
    void writeDriver(int reg, int value) override { driver[reg] = value; log.push_back({0x88, reg}); }
    int readRBUS(int id, int reg) override
    {
        ++reads;
        return regs[{id & ~1, reg}];
    }
    void writeRBUS(int id, int reg, int value) override
    {
        regs[{id, reg}] = value;
        log.push_back({id, reg});
    }

    std::map<std::pair<int, int>, int> regs;
    std::map<int, int> driver;
    std::vector<std::pair<int, int>> log;
    int reads = 0;
};

}  // namespace zt::test
