// Raw sample formats of the sensor: 10- and 12-bit reduction, unpacking, bit planes, bit reversal
// and the lost-bit test.
#pragma once

#include <cstdint>

namespace imgproc {

// Reduction to 8 bits, in place on n bytes.
void Raw10ToHigh8Bit(std::uint8_t* buf, int n);
void Raw10ToLow8Bit(std::uint8_t* buf, int n);
void Raw12ToHigh8Bit(std::uint8_t* buf, int n);
void Raw12ToLow8Bit(std::uint8_t* buf, int n);

// Bit b of every sample shown as 0xFF (set) or 0, in place; an unknown b leaves buf unchanged.
void Raw10BitPlaneToMask(std::uint8_t* buf, int n, int b);
void Raw12BitPlaneToMask(std::uint8_t* buf, int n, int b);

// Packed 10-bit (four samples in five bytes) to two-byte samples; dst holds capacity bytes.
// Each returns the number of bytes written (whole groups of 8 that fit).
int UnpackRaw10To16LeLowBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16BeLowBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16LeLeft(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16BeLeft(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16BeRight(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16LeRight(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16BeHighBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);
int UnpackRaw10To16LeHighBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n);

// Two-byte samples.
void Raw16SelectByte(std::uint8_t* buf, int n, int which);
void Raw16BeLowBitsToLeRight(std::uint8_t* buf, int w, int h);
void Raw16ToGreyRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void Raw16BeShiftRight4(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Bit reversal.
int ReverseBits8(int v);
int ReverseBits10(int v);
void ReverseBitsInBytes(std::uint8_t* buf, int n);

// Lost-bit test: bit k of the result is 1 when data line k never changed.
int FindStuckDataBits(const std::uint8_t* buf, int n);
int FindStuckDataBitsRgb24(const std::uint8_t* buf, int w, int h);

} // namespace imgproc
