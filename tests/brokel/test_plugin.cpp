// A camera plug-in for the tests: a register file of 256 words on bus 0x60; bus 0x66 fails.
#include "brokel/camera_plugin.h"
#include "plinth/plinth.h"

namespace {
// The exported bus calls share one register array and a connected flag: reads and writes are
// refused with -1 until RBUSConnect accepts its code, and RBUSDisConnect clears the flag but
// leaves the register values.
int registers[256];
int connected = 0;
}

#ifdef FOREIGN_PLUGIN
// Flips two bits, so the tag is sure to differ from the broker's.
constexpr int Family = brokel::CameraPluginFamilyTag ^ 0x0101;
#else
constexpr int Family = brokel::CameraPluginFamilyTag;
#endif

extern "C" __attribute__((visibility("default"))) int GetCamType()
{
    // Family goes above the low 16 bits, which hold 7.
    return (Family << 16) | 7;
}

extern "C" __attribute__((visibility("default"))) int RBUSConnect(int code)
{
    connected = code == int(MasterInitCode) ? 1 : 0;
    return connected ? 1 : -1;
}

extern "C" __attribute__((visibility("default"))) int RBUSWrite(int busId, int addr, int data)
{
    if (!connected || busId == 0x66 || addr < 0 || addr > 255)
        return -1;
    registers[addr] = data;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int RBUSRead(int busId, int addr, int* data)
{
    if (!connected || busId == 0x67 || addr < 0 || addr > 255)
        return -1;
    *data = registers[addr];
    return 1;
}

extern "C" __attribute__((visibility("default"))) int RBUSDisConnect()
{
    connected = 0;
    return 1;
}
