// The exports of the register bus gate: bus access, pseudo commands, start-up and shared blocks.
#pragma once

#include <cstdint>

#include "platform/core/export.h"

// The code every caller passes to InitRBUSDriverMaster; the bus core takes it as the master-mode key.
inline constexpr std::uint32_t MasterInitCode = 0x5A544D31;

// Device ids with a meaning beyond the bus (an even id writes, the next odd id reads the same device).
inline constexpr int DriverDeviceId = 0x88;       // the camera driver's own registers
inline constexpr int FormatCommandId = 0x98;      // reg is the frame format code
inline constexpr int SizeCommandId = 0x99;        // reg and value are width and height in "hex-decimal"
inline constexpr int DriverCommandId = 0x100;     // reg is a command number
inline constexpr int VirtualRegisterId = 0x102;   // store (and read) a virtual register
inline constexpr int VirtualRegisterReadId = 0x103;
inline constexpr int RawDriverId = 0x188;         // plain masked driver register access

// Bus access.
ZT_EXPORT int ReadRBUS(int id, int reg);
ZT_EXPORT int ReadRBUSM(int id, int reg, int mask);
ZT_EXPORT int ReadRBUSF(int id, int reg, int mask);
ZT_EXPORT int ReadRBUSMP(int id, int reg, int mask);
ZT_EXPORT int ReadRBUSMPss(int id, int reg, int mask);
ZT_EXPORT int WriteRBUS(int id, int reg, int value);
ZT_EXPORT int WriteRBUSM(int id, int reg, int value, int mask);
ZT_EXPORT int WriteRBUSMP(int id, int reg, int value, int mask);
ZT_EXPORT int WriteRBUSS(int id, int reg, int fieldValue, int mask);
ZT_EXPORT int WriteRBUSF(int id, int reg, int mask, int value);
ZT_EXPORT int WriteRBUSFP(int id, int reg, int mask, int value);
ZT_EXPORT int WriteRBUSFS(int id, int reg, int mask, int fieldValue);
ZT_EXPORT int ReadDriver(int reg);
ZT_EXPORT int WriteDriver(int reg, int value);
ZT_EXPORT int GetRBUSID();
ZT_EXPORT int ChangeRBUSID(int id);
ZT_EXPORT int SetRBUSAddrLength(int bits);
ZT_EXPORT int DriverReset();
ZT_EXPORT int RBUSDriverRelease();

// Pseudo commands.
ZT_EXPORT int SFormatParsing(int id, int reg, int value, int mask);
ZT_EXPORT int SFormatParsing2(int id, int reg, int value, int mask, int mode);
ZT_EXPORT int SFormatReadParsing(int id, int reg, int* out, int mask);
ZT_EXPORT int FakeHextoDec(int n);

// Start-up, broker connection and shared blocks.
ZT_EXPORT int InitRBUSDriverMaster(std::uint32_t code);
ZT_EXPORT int InitRBUSDriver();
ZT_EXPORT int InitZTDriver();
ZT_EXPORT void* GetOzarReg();
ZT_EXPORT void* DisplayDDEInit();
ZT_EXPORT void* DisplayDDECheck();
ZT_EXPORT const char* PTH_GetTitleName();
