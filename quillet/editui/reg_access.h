// What the register access page computes: one register read and written at a time, the bit
// buttons, the target presets, the keep-reading period and the register help lookup.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quillet {

// The bus calls the page makes (pseudo-command parsing variants).
class RegAccessBus {
public:
    virtual ~RegAccessBus() = default;
    virtual int read(int id, int reg, int mask) = 0;
    virtual void write(int id, int reg, int value, int mask) = 0;
    virtual int currentId() = 0;  // the bus core's current device id
    virtual void driverReset() = 0;
};

// Through the bus gate's exports.
class PlinthRegAccessBus : public RegAccessBus {
public:
    int read(int id, int reg, int mask) override;
    void write(int id, int reg, int value, int mask) override;
    int currentId() override;
    void driverReset() override;
};

enum class RegTarget { Sensor = 0, Ozar = 1, Driver = 2 };

class RegAccess {
public:
    static constexpr int kMaxData = 0x7FFFFFFF;
    static constexpr int kMaxField = 0xFFFF;
    static constexpr int kDefaultPeriod = 500;

    explicit RegAccess(RegAccessBus& bus) : bus_(bus) {}

    // Any id but the driver, size and format commands.
    static bool IsPlainDeviceId(int id);
    // The keep-reading period for virtual register 13: 0 gives 500 ms, a negative value 0 ms.
    static int KeepReadPeriod(int value);

    // The fields, clamped to their ranges when set.
    int id() const { return id_; }
    int addr() const { return addr_; }
    int data() const { return data_; }
    int mask() const { return mask_; }
    void setId(int id);
    void setAddr(int addr);
    void setData(int data);
    void setMask(int mask);
    bool directAccess() const { return directAccess_; }
    void setDirectAccess(bool on) { directAccess_ = on; }
    RegTarget target() const { return target_; }

    // Data := the register; the target's memory keeps Addr and Data. Returns the value read.
    int Read();
    void Write();
    // The timer's read: Data only.
    void KeepRead();
    // The eight bit buttons' states (bit 7 .. 0) become Data's low byte; Data's other bits and so
    // the register's stay as they are. Then Write.
    void ComposeBits(int byte);
    // The states the bit buttons show.
    int bits() const { return data_ & 0xFF; }
    void SelectTarget(RegTarget target);
    // F3: 0x88 -> the bus core's id, 0x100 -> 0x88, any other -> 0x102.
    void CycleId();

private:
    void remember();

    RegAccessBus& bus_;
    int id_ = 0x60;
    int addr_ = 0;
    int data_ = 0;
    int mask_ = 0xFFFF;
    bool directAccess_ = false;
    RegTarget target_ = RegTarget::Sensor;
    struct Memory {
        int addr = 0;
        int data = 0;
    };
    std::array<Memory, 3> memory_{};
};

// The help of a register from a register help file: a heading, then the lines after every
// matching "**" header; empty when the path is "NULL", the file cannot be read or nothing matches.
// The device id is compared by its low byte; 0 matches every header.
std::vector<std::string> LookupRegisterHelp(const std::string& helpPath, int deviceId, int reg);

}  // namespace quillet
