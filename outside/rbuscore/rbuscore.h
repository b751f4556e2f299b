// The bus core's calls: master initialisation, register read and write, device id, address width,
// driver reset and release.
#pragma once

#include <cstdint>

// Results: 1 success; negative failure. Reads return the register value (0..0xFFFF), -1 on failure.
extern "C" {
int InitZTRBUSMaster(std::uint32_t code);
int ReadZTRBUS(int id, int reg);
int WriteZTRBUS(int id, int reg, int value);
int GetZTRBUSID();
int ChangeZTRBUSID(int id);
int SetZTRBUSAddrLength(int bits);
int ZTDriverReset();
int ZTRBUSRelease();
}
