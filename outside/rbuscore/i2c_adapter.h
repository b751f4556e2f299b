// An I2C adapter as the i2c-dev interface offers it: combined transfers of several messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace outside {

// One message of a combined transfer (the kernel's i2c_msg): written bytes, or `data.size()` bytes
// to read into `data`.
struct I2cMessage {
    std::uint16_t address = 0;  // 7-bit
    bool read = false;
    std::vector<std::uint8_t> data;
};

class I2cAdapter {
public:
    virtual ~I2cAdapter() = default;
    // One I2C_RDWR transfer: the messages go out with repeated starts and one stop; false when the
    // adapter refused or a device did not answer.
    virtual bool transfer(std::vector<I2cMessage>& messages) = 0;
};

// The adapter of a /dev/i2c-N node; nullptr when it cannot be opened.
std::unique_ptr<I2cAdapter> openI2cDevAdapter(const std::string& path);

}  // namespace outside
