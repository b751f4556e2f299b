// Pseudo device lines: driver control, format and size commands, driver commands and virtual
// registers, performed instead of a bus write.
#include <atomic>
#include <cstdio>

#include "outside/rbuscore/rbuscore.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "plinth/bus_access.h"
#include "plinth/connection.h"
#include "plinth/plinth.h"
#include "plinth/virtual_registers.h"

namespace plinth {

namespace {

// Carries out register lines whose device id stands for a command instead of a bus device. Both
// write exports call parse and differ only in the Variant they hand it; parse picks the action by
// id and leaves the finer choice to driverControl or driverCommand. Format and size settings end
// up as words of the shared viewer state. A result of 1 means the line was taken here, 0 that its
// id or command is unknown.
constexpr int FormatWord = 128;
constexpr int ComponentOrderWord = 129;
constexpr int WidthWord = 130;
constexpr int HeightWord = 131;
constexpr int InterpolationWord = 132;
constexpr int DepthEffectWord = 144;

void store(int word, int value)
{
    // Without a settings block the value is dropped, yet the line still counts as handled.
    if (std::int32_t* state = viewerState())
        std::atomic_ref(state[word]).store(value);
}

void storeSize(int width, int height)
{
    store(WidthWord, width);
    store(HeightWord, height);
}

struct Variant {
    bool plainDriverLines;   // every 0x88 line is a masked driver write
    bool postSizeNotice;     // a 0x99 line broadcasts "ZT VCam"
    bool markSizeCommand;    // a 0x100 command 0x99 line sets bit 0 of the display flags
};

int driverControl(int reg, int value, int mask)
{
    switch (reg) {
    case 0:
        ChangeZTRBUSID(value);
        break;
    case 0x0F:
        if (value == 0x1F)
            DriverReset();
        else if (value != 0 && value != 0x1D)
            WriteDriverMasked(reg, value, mask);
        break;
    case 0x13:
        if (value == 2)
            SetZTRBUSAddrLength(16);
        break;
    // Listed so that they do not fall to the default, which would write them to the driver.
    case 0x1B:
    case 0xF0:
    case 0xF1:
    case 0xFE:
        break;
    default:
        WriteDriverMasked(reg, value, mask);
    }
    return 1;
}

int driverCommand(int command, int value, int mask, const Variant& variant)
{
    switch (command) {
    case 0:
        ChangeZTRBUSID(value);
        return 1;
    case 6:
        platform::sleepMs(value);
        return 1;
    case 0x12:
        ZTDriverReset();
        return 1;
    case 0x96:
        store(DepthEffectWord, value);
        return 1;
    case 0x97:
        return 1;
    case 0x98:
        // The mask is no bit mask here: its low four bits are the component order and bit 7
        // switches interpolation, so 0x82 stores order 2 and interpolation 1.
        store(FormatWord, value);
        store(ComponentOrderWord, mask & 0xF);
        store(InterpolationWord, (mask & 0x80) ? 1 : 0);
        return 1;
    case 0x99:
        // The mask carries the height: value 0x640 with mask 0x480 stores 640 by 480.
        storeSize(FakeHextoDec(value), FakeHextoDec(mask));
        if (variant.markSizeCommand)
            if (std::int32_t* display = displayLinkBlock())
                std::atomic_ref(display[0]).fetch_or(1);
        return 1;
    default:
        return 0;
    }
}

int parse(int id, int reg, int value, int mask, const Variant& variant)
{
    switch (id) {
    case VirtualRegisterId:
        WriteVirtualRegister(reg, value);
        return 1;
    case SizeCommandId: {
        const int width = FakeHextoDec(reg);
        const int height = FakeHextoDec(value);
        storeSize(width, height);
        // Height goes in the upper 16 bits and width in the lower: 640 by 480 is sent as
        // 0x01E00280. The unsigned arithmetic avoids signed overflow for large heights.
        if (variant.postSizeNotice)
            platform::broadcastMessage(platform::registerWindowMessage("ZT VCam"), 16,
                                       platform::LParam(std::int32_t((std::uint32_t(height) << 16) + std::uint32_t(width))));
        return 1;
    }
    case FormatCommandId:
        store(FormatWord, reg);
        return 1;
    case RawDriverId:
        WriteDriverMasked(reg, value, mask);
        return 1;
    case DriverDeviceId:
        if (variant.plainDriverLines) {
            WriteDriverMasked(reg, value, mask);
            return 1;
        }
        return driverControl(reg, value, mask);
    case DriverCommandId:
        return driverCommand(reg, value, mask, variant);
    default:
        return 0;
    }
}

}  // namespace

}  // namespace plinth

using namespace plinth;

int SFormatParsing(int id, int reg, int value, int mask)
{
    return parse(id, reg, value, mask, {false, true, false});
}

int SFormatParsing2(int id, int reg, int value, int mask, int mode)
{
    return parse(id, reg, value, mask, {mode == 3, false, true});
}

int SFormatReadParsing(int id, int reg, int* out, int mask)
{
    // An outside caller may pass no place for the value: the read still happens, nothing is stored.
    int value = 0;
    // Both virtual register ids read the same way; an id not handled here returns 0 and leaves
    // *out untouched.
    if (id == VirtualRegisterId || id == VirtualRegisterReadId)
        ReadVirtualRegister(reg, &value, mask);
    else if (id == RawDriverId)
        value = ReadDriverMasked(reg, mask);
    else
        return 0;
    if (out)
        *out = value;
    return 1;
}

// Prints n in hex and reads the digits back as decimal, stopping at the first letter: 0x1920 gives
// 1920, 0x12A4 gives 12 and 0xA0 gives 0.
int FakeHextoDec(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(n));
    int result = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        result = result * 10 + (*p - '0');
    return result;
}
