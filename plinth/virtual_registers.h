// Virtual registers: the ViewerState words of the camera settings block, stored here and read
// through the broker.
#pragma once

namespace plinth {

inline constexpr int SleepRegister = 0x670;  // sleeps the value in milliseconds, stores nothing
inline constexpr int WaitRegister = 0x671;   // stores the value, then waits until it is 0 or below

// Stores into this process's settings block (register clamped to 0..4063); without a block only
// the sleep happens.
void WriteVirtualRegister(int reg, int value);
// Reads word `reg` of camera slot 0 through the broker; 0 without an answer.
void ReadVirtualRegister(int reg, int* out, int mask);
// Delivers every message waiting for the calling thread.
void PumpMessages();

}  // namespace plinth
