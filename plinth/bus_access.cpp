// Register bus access: plain, masked, field and shifted reads and writes, with the monitor notice.
#include "plinth/bus_access.h"

#include <bit>
#include <cstdint>

#include "outside/rbuscore/rbus_backend.h"
#include "outside/rbuscore/rbuscore.h"
#include "plinth/plinth.h"
#include "plinth/rbus_notice.h"

namespace plinth {

namespace {

// An odd (read) id is announced as the even id of its device.
std::uint32_t evenId(int id)
{
    return std::uint32_t(id) & ~1u;
}

int ReadBusAndNotify(int id, int reg)
{
    const int v = ReadZTRBUS(id, reg);
    // The notice tells a read from a write twice: by the odd id in the upper half of the second
    // word and by 0x80000 set in the value. Reading register 0x12 of id 0x40 gives 0x00410012. The
    // caller gets the value without that mark.
    if (monitorOn())
        postRbusNotice(std::uint32_t(v) | 0x80000u, ((evenId(id) + 1) << 16) | std::uint32_t(reg));
    return v;
}

int WriteBusAndNotify(int id, int reg, int value)
{
    const int r = WriteZTRBUS(id, reg, value);
    if (monitorOn())
        postRbusNotice(std::uint32_t(value), (evenId(id) << 16) | std::uint32_t(reg));
    return r;
}

int shiftOf(int mask)
{
    // The remainder keeps the shift below 32, as a shift by 33 would be undefined: a mask of 0
    // shifts by 1, and the masking leaves 0 anyway.
    return fieldPosition(mask) % 32;
}

}  // namespace

int fieldPosition(int mask)
{
    return mask == 0 ? 33 : std::countr_zero(std::uint32_t(mask));
}

int ExtractField(int value, int mask)
{
    return (value & mask) >> shiftOf(mask);
}

int InsertField(int fieldValue, int mask)
{
    // Field bits that do not fit the mask are dropped: with mask 0x70, 5 gives 0x50 and 9 gives
    // 0x10.
    return int((std::uint32_t(fieldValue) << shiftOf(mask)) & std::uint32_t(mask));
}

int ReadDriverMasked(int reg, int mask)
{
    return ReadRBUSM(DriverDeviceId, reg, mask);
}

int WriteDriverMasked(int reg, int value, int mask)
{
    return WriteRBUSM(DriverDeviceId, reg, value, mask);
}

}  // namespace plinth

using namespace plinth;

int ReadRBUS(int id, int reg)
{
    return ReadBusAndNotify(id, reg);
}

int ReadRBUSM(int id, int reg, int mask)
{
    const int v = ReadRBUS(id, reg);
    // A full mask returns the value as read, so 0xFF does not cut a wider value to its low byte.
    return mask == 0xFF || mask == 0xFFFF ? v : ExtractField(v, mask);
}

int ReadRBUSF(int id, int reg, int mask)
{
    return ReadRBUSM(id, reg, mask);
}

int ReadRBUSMP(int id, int reg, int mask)
{
    int v = 0;
    // Nonzero means the parser has handled the read; zero falls through to the plain masked read.
    if (SFormatReadParsing(id, reg, &v, mask))
        return v;
    return ReadRBUSM(id, reg, mask);
}

int ReadRBUSMPss(int id, int reg, int mask)
{
    return ReadRBUSMP(id, reg, mask);
}

int WriteRBUS(int id, int reg, int value)
{
    return WriteBusAndNotify(id, reg, value);
}

int WriteRBUSM(int id, int reg, int value, int mask)
{
    // No bits of the old value are kept here, so neither the read nor the lock is needed.
    if ((mask & 0xFF) == 0xFF)
        return WriteRBUS(id, reg, value);
    // Other programs may set other bits of the same register meanwhile.
    const outside::BusLock held = outside::lockRbus();
    const int old = ReadRBUS(id, reg);
    // `value` is already in register position: old 0xA5, value 0x30 and mask 0x70 give 0x30 | 0x85
    // = 0xB5. The lock is held until the write has returned.
    return WriteRBUS(id, reg, (value & mask) | (old & ~mask));
}

int WriteRBUSMP(int id, int reg, int value, int mask)
{
    if (const int r = SFormatParsing(id, reg, value, mask))
        return r;
    return WriteRBUSM(id, reg, value, mask);
}

int WriteRBUSS(int id, int reg, int fieldValue, int mask)
{
    if (mask == 0xFF)
        return WriteRBUS(id, reg, fieldValue);
    const outside::BusLock held = outside::lockRbus();
    const int old = ReadRBUS(id, reg);
    // Unlike in WriteRBUSM, the value counts from bit 0 of the field: 3 with mask 0x70 is written
    // as 0x30.
    return WriteRBUS(id, reg, InsertField(fieldValue, mask) | (old & ~mask));
}

int WriteRBUSF(int id, int reg, int mask, int value)
{
    // Mask and value change places here; both are int, so the compiler does not catch a mix-up.
    return WriteRBUSM(id, reg, value, mask);
}

int WriteRBUSFP(int id, int reg, int mask, int value)
{
    return WriteRBUSMP(id, reg, value, mask);
}

int WriteRBUSFS(int id, int reg, int mask, int fieldValue)
{
    return WriteRBUSS(id, reg, fieldValue, mask);
}

int ReadDriver(int reg)
{
    return ReadRBUS(DriverDeviceId, reg);
}

int WriteDriver(int reg, int value)
{
    return WriteRBUS(DriverDeviceId, reg, value);
}

int GetRBUSID()
{
    return GetZTRBUSID();
}

int ChangeRBUSID(int id)
{
    return ChangeZTRBUSID(id);
}

int SetRBUSAddrLength(int bits)
{
    return SetZTRBUSAddrLength(bits);
}

int DriverReset()
{
    // Goes straight to the backend, so no notice is posted from here.
    return ZTDriverReset();
}

int RBUSDriverRelease()
{
    return ZTRBUSRelease();
}
