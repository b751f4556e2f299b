// A bus gate stand-in for the host tests: answers a few exports and records what it was given.
#include <cstdint>

#include "platform/core/export.h"

namespace {
std::uint32_t lastInitCode = 0;
int lastWrite[4] = {};
}  // namespace

ZT_EXPORT int InitRBUSDriverMaster(std::uint32_t code)
{
    lastInitCode = code;
    return 1;
}

ZT_EXPORT int GetRBUSID()
{
    return 0x42;
}

ZT_EXPORT int ReadRBUSMP(int id, int reg, int mask)
{
    return (id << 16 | reg) & mask;
}

ZT_EXPORT int WriteRBUSMP(int id, int reg, int value, int mask)
{
    lastWrite[0] = id;
    lastWrite[1] = reg;
    lastWrite[2] = value;
    lastWrite[3] = mask;
    return 1;
}

// For the tests only: what the host passed.
ZT_EXPORT std::uint32_t FakeLastInitCode()
{
    return lastInitCode;
}

ZT_EXPORT const int* FakeLastWrite()
{
    return lastWrite;
}
