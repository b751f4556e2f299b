// The simulated sensor's register model in its shared block.
#include "outside/rbuscore/sim_sensor.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/instance.h"
#include "platform/core/shared_block.h"

namespace outside {

// A slot of the shared block's register table. Outside the anonymous namespace: the block's
// layout, a member type of SimSensor, holds an array of them.
struct SimRegisterEntry {
    std::uint64_t key;    // 0: free; else KeyUsed | device << 16 | register
    std::uint32_t value;  // ValueValid | 16-bit value; without ValueValid the reset value holds
    std::uint32_t reserved;
};

namespace {

constexpr char BlockName[] = "ZT_SIM_SENSOR";
// Must stay a power of two, because slots are wrapped with Capacity - 1 as a mask.
constexpr std::uint32_t Capacity = 1u << 16;  // registers that can hold a written value
// Fresh has to be 0, as does a free key: a new block is expected to start zero-filled, and nothing
// here clears the table.
constexpr std::uint32_t StateFresh = 0, StateFormatting = 1, StateReady = 2;
// Tells a written 0 from a register never written: the first is stored as 0x80000000, the second
// as 0.
constexpr std::uint32_t ValueValid = 0x80000000u;
// Keeps the key of device 0, register 0 from looking like a free slot.
constexpr std::uint64_t KeyUsed = 1ull << 63;

struct ResetValue {
    int device;
    int reg;
    int value;
    bool readOnly;
};

// Values a register reads until it is written, and again after a driver reset for the driver's
// own. Sizes span two registers: 0x02 and 0x80 make 640. The window ends are split into the upper
// bits and the lowest three. The matrix is scaled by 128, so its first row 38, 76, 14 adds up to
// 128. Its signs are one bit per coefficient: 0x98 sets bits 3, 4 and 7, and the extra register
// holds the sign of coefficient 8.
constexpr ResetValue ResetValues[] = {
    {SimSensor::SensorId, simreg::kChipIdHigh, 0x56, true},  // chip id high
    {SimSensor::SensorId, simreg::kChipIdLow, 0x40, true},  // chip id low
    {SimSensor::SensorId, simreg::kRevision, 0x01, true},  // revision
    {SimSensor::SensorId, simreg::kWidthHigh, 0x02, false}, // width 640
    {SimSensor::SensorId, simreg::kWidthLow, 0x80, false},
    {SimSensor::SensorId, simreg::kHeightHigh, 0x01, false}, // height 480
    {SimSensor::SensorId, simreg::kHeightLow, 0xE0, false},
    {SimSensor::SensorId, simreg::kExposureHigh, 0x02, false}, // exposure 512 lines
    {SimSensor::SensorId, simreg::kExposureLow, 0x00, false},
    {SimSensor::SensorId, simreg::kGain, 0x10, false}, // analog gain 1.0x
    // Output window: the whole array.
    {SimSensor::SensorId, simreg::kWindowHEndHigh, simreg::kArrayWidth >> 3, false},
    {SimSensor::SensorId, simreg::kWindowHEndLow, simreg::kArrayWidth & 7, false},
    {SimSensor::SensorId, simreg::kWindowVEndHigh, simreg::kArrayHeight >> 3, false},
    {SimSensor::SensorId, simreg::kWindowVEndLow, simreg::kArrayHeight & 7, false},
    // AWB window around unity ratios; unity channel gains.
    {SimSensor::SensorId, simreg::kAwbXct, 0x80, false},
    {SimSensor::SensorId, simreg::kAwbYct, 0x80, false},
    {SimSensor::SensorId, simreg::kAwbDayLimit, 0x50, false},
    {SimSensor::SensorId, simreg::kAwbDaySpot, 0x70, false},
    {SimSensor::SensorId, simreg::kAwbALimit, 0xB0, false},
    {SimSensor::SensorId, simreg::kAwbASpot, 0x98, false},
    {SimSensor::SensorId, simreg::kAwbBottom, 0x10, false},
    {SimSensor::SensorId, simreg::kAwbTop, 0xF0, false},
    {SimSensor::SensorId, simreg::kAwbKy, 0x08, false},
    {SimSensor::SensorId, simreg::kAwbKx, 0x08, false},
    {SimSensor::SensorId, simreg::kAwbBandWidths, 0x44, false},
    {SimSensor::SensorId, simreg::kAwbBoxSize, 0x08, false},
    {SimSensor::SensorId, simreg::kRedGain, simreg::kUnityChannelGain, false},
    {SimSensor::SensorId, simreg::kGreenGain, simreg::kUnityChannelGain, false},
    {SimSensor::SensorId, simreg::kBlueGain, simreg::kUnityChannelGain, false},
    // Lens correction off, centred.
    {SimSensor::SensorId, simreg::kLensXCentre, 0x80, false},
    {SimSensor::SensorId, simreg::kLensYCentre, 0x80, false},
    // The colour matrix on, holding the standard conversion (0.299, 0.587, 0.114 and the colour
    // differences scaled by 1/1.772 and 1/1.402): negative are coefficients 3, 4, 7 and 8.
    {SimSensor::SensorId, simreg::kMatrixFirst + 0, 38, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 1, 76, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 2, 14, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 3, 22, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 4, 43, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 5, 64, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 6, 64, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 7, 54, false},
    {SimSensor::SensorId, simreg::kMatrixFirst + 8, 10, false},
    {SimSensor::SensorId, simreg::kMatrixSigns, 0x98, false},
    {SimSensor::SensorId, simreg::kMatrixSign8, 0x01, false},
    {SimSensor::SensorId, simreg::kMatrixControl, 0x01, false},
    // Gamma on, the curve of exponent 0.45.
    {SimSensor::SensorId, simreg::kGammaSlope, 0x1E, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 0, 0x27, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 1, 0x35, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 2, 0x49, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 3, 0x64, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 4, 0x6F, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 5, 0x78, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 6, 0x81, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 7, 0x89, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 8, 0x90, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 9, 0x97, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 10, 0xA4, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 11, 0xB0, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 12, 0xC5, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 13, 0xD8, false},
    {SimSensor::SensorId, simreg::kGammaFirstPoint + 14, 0xE9, false},
    {SimSensor::SensorId, simreg::kGammaControl, 0x01, false},
    {SimSensor::DriverId, 0x1001, 0x0102, false},
    {SimSensor::DriverId, 0x0F, 0x08, false},
};

// Null means the register has no listed reset value; read() then gives 0 and write() treats it as
// writable.
const ResetValue* findReset(int device, int reg)
{
    for (const ResetValue& r : ResetValues)
        if (r.device == device && r.reg == reg)
            return &r;
    return nullptr;
}

int deviceOf(int id)
{
    // Even and odd ids of one device share their registers.
    return id & ~1;
}

std::uint64_t keyOf(int device, int reg)
{
    // Device 0x88 with register 0x0F gives 0x800000000088000F. The device goes through uint32_t so
    // that a negative id cannot spread its sign over the upper bits.
    return KeyUsed | (std::uint64_t(std::uint32_t(device)) << 16) | std::uint64_t(reg & 0xFFFF);
}

// Mixes the key so that neighbouring registers spread over the table. Processes sharing a block
// must all compute the same slot, or they would search different places for one register.
std::uint32_t slotOf(std::uint64_t key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return std::uint32_t(key) & (Capacity - 1);
}

}  // namespace

// The memory layout shared between processes, so any change to it must reach all of them together.
// The header fields fill 64 bytes, 3 x 4 plus 13 x 4, and the 16-byte entries follow.
struct SimSensor::Layout {
    std::uint32_t state;
    std::int32_t addressBits;
    std::int32_t currentId;
    std::uint32_t reserved[13];
    SimRegisterEntry entries[Capacity];
};

SimSensor* SimSensor::instance()
{
    // One sensor per instance name; views are kept for the life of the process so that a pointer
    // handed out once stays valid.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SimSensor>> sensors;
    std::lock_guard lock(mutex);
    std::unique_ptr<SimSensor>& sensor = sensors[platform::instanceName()];
    if (!sensor) {
        auto block = platform::SharedBlock::createOrOpen(BlockName, sizeof(Layout));
        // The map keeps a null entry for this name, so the next call tries to open the block
        // again.
        if (!block)
            return nullptr;
        sensor.reset(new SimSensor(std::move(block)));
    }
    return sensor.get();
}

SimSensor::SimSensor(std::unique_ptr<platform::SharedBlock> block)
    : block_(std::move(block)), layout_(static_cast<Layout*>(block_->data()))
{
    std::atomic_ref state(layout_->state);
    std::uint32_t expected = StateFresh;
    // Exactly one process wins this exchange and fills in the defaults. The others, and those
    // opening a block already in use, leave its contents alone, so register values carry over
    // between programs.
    if (state.compare_exchange_strong(expected, StateFormatting)) {
        std::atomic_ref(layout_->addressBits).store(16);
        std::atomic_ref(layout_->currentId).store(SensorId);
        // Stored last with release order: whoever sees StateReady also sees both defaults.
        state.store(StateReady, std::memory_order_release);
        return;
    }
    // Another process is formatting the block right now; it takes microseconds.
    for (int i = 0; i < 1000 && state.load(std::memory_order_acquire) != StateReady; ++i)
        platform::sleepMs(1);
}

SimSensor::~SimSensor() = default;

namespace {

// The entry of a key, claiming a free one when `claim` is set; nullptr when absent or the table is full.
SimRegisterEntry* findEntry(SimRegisterEntry* entries, std::uint64_t key, bool claim)
{
    // Starts at the key's hashed slot and steps forward, wrapping from 65535 to 0, for at most one
    // round of the table.
    std::uint32_t slot = slotOf(key);
    for (std::uint32_t probe = 0; probe < Capacity; ++probe, slot = (slot + 1) & (Capacity - 1)) {
        std::atomic_ref k(entries[slot].key);
        std::uint64_t current = k.load(std::memory_order_acquire);
        if (current == key)
            return &entries[slot];
        // Keys are never removed, so a free slot ends the search: the key would have been placed
        // here at the latest.
        if (current == 0) {
            if (!claim)
                return nullptr;
            // When another thread or process takes the slot first, the failed exchange loads its
            // key into current. If that is the same key the entry is shared; otherwise the search
            // moves on to the next slot.
            if (k.compare_exchange_strong(current, key) || current == key)
                return &entries[slot];
        }
    }
    return nullptr;
}

}  // namespace

// A written value comes first, then the reset value, then 0. Reading never claims a slot, so
// polling unknown registers cannot fill the table.
int SimSensor::read(int id, int reg) const
{
    const int device = deviceOf(id);
    reg &= 0xFFFF;
    if (device == DriverId && reg == AddressModeReg)
        return addressBits() == 8 ? 1 : 2;
    if (const SimRegisterEntry* e = findEntry(layout_->entries, keyOf(device, reg), false)) {
        // The cast is there because atomic_ref needs a non-const object; the value is only loaded.
        const std::uint32_t v =
            std::atomic_ref(const_cast<SimRegisterEntry*>(e)->value).load(std::memory_order_acquire);
        // The flag is missing while a writer has claimed the entry but not yet stored its value,
        // and after resetDriver().
        if (v & ValueValid)
            return int(v & 0xFFFF);
    }
    const ResetValue* r = findReset(device, reg);
    return r ? r->value : 0;
}

// False means only that the table is full. Writes to read-only registers and unknown address modes
// are dropped but still count as success.
bool SimSensor::write(int id, int reg, int value)
{
    const int device = deviceOf(id);
    reg &= 0xFFFF;
    // Handled apart from the table, because the mode lives in layout_->addressBits, which
    // setAddressBits() changes as well.
    if (device == DriverId && reg == AddressModeReg) {
        // The driver's address mode: 1 selects 8-bit, 2 16-bit register addresses.
        if (value == 1 || value == 2)
            setAddressBits(value == 1 ? 8 : 16);
        return true;
    }
    if (const ResetValue* r = findReset(device, reg); r && r->readOnly)
        return true;
    SimRegisterEntry* e = findEntry(layout_->entries, keyOf(device, reg), true);
    if (!e)
        return false;
    // Flag and value go out in one store, so a reader sees the old or the new value, never a mix.
    // Value 0x12345 is kept as 0x80002345.
    std::atomic_ref(e->value).store(ValueValid | std::uint32_t(value & 0xFFFF), std::memory_order_release);
    return true;
}

int SimSensor::addressBits() const
{
    // Whatever is not 8 counts as 16, including the 0 of a block not yet formatted.
    return std::atomic_ref(layout_->addressBits).load() == 8 ? 8 : 16;
}

bool SimSensor::setAddressBits(int bits)
{
    if (bits != 8 && bits != 16)
        return false;
    std::atomic_ref(layout_->addressBits).store(bits);
    return true;
}

int SimSensor::currentId() const
{
    return std::atomic_ref(layout_->currentId).load();
}

void SimSensor::setCurrentId(int id)
{
    std::atomic_ref(layout_->currentId).store(id);
}

void SimSensor::resetDriver()
{
    // Dropping the valid flag lets every driver register read its reset value again.
    for (SimRegisterEntry& e : layout_->entries) {
        // The key stays in place, since freeing it would cut the search path of keys stored behind
        // it. Shifting and masking drops the used flag: 0x800000000088000F gives device 0x88. The
        // address width and current id are not touched.
        const std::uint64_t key = std::atomic_ref(e.key).load(std::memory_order_acquire);
        if (key != 0 && ((key >> 16) & 0xFFFFFFFFu) == std::uint32_t(DriverId))
            std::atomic_ref(e.value).store(0, std::memory_order_release);
    }
}

// Adds one to the 8-bit frame counter and returns the new count. The counter is an ordinary driver
// register, so read() shows it to every process sharing the block.
int SimSensor::advanceFrameCounter()
{
    SimRegisterEntry* e = findEntry(layout_->entries, keyOf(DriverId, FrameCounterReg), true);
    // With a full table the counter cannot advance, and its present reading is returned.
    if (!e)
        return read(DriverId, FrameCounterReg);
    std::atomic_ref value(e->value);
    std::uint32_t old = value.load(std::memory_order_acquire);
    std::uint32_t next;
    do {
        // Without the flag counting starts from 0, so the first frame after a driver reset is 1.
        // After 0xFF the count wraps to 0.
        const std::uint32_t count = (old & ValueValid) ? (old & 0xFF) : 0;
        next = ValueValid | ((count + 1) & 0xFF);
    } while (!value.compare_exchange_weak(old, next, std::memory_order_acq_rel));
    return int(next & 0xFF);
}

}  // namespace outside
