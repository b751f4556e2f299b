// Two-byte RGB frame formats, packed RGB444, panel depth emulation and grey conversions.
#pragma once

#include <cstdint>

namespace imgproc {

// Unpackers to RGB24 (B, G, R) with filled rows unless named Tight (packed rows).
void Rgb565ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Rgb565BeToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void Rgb565BeToRgb24Tight(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void Rgb555ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Rgb555BeToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void Rgb444PackedToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Packers from RGB24 with filled rows.
void Rgb24ToRgb565(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void Rgb24ToRgb444Packed(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Depth emulation on RGB24 with filled rows: every byte masked to the panel's depth.
void EmulateRgb565Depth(std::uint8_t* image, int w, int h);
void EmulateRgb565DepthCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void EmulateRgb555Depth(std::uint8_t* image, int w, int h);
void EmulateRgb666Depth(std::uint8_t* image, int w, int h);
void EmulateRgb444Depth(std::uint8_t* image, int w, int h);

// Grey: (3R + 6G + B) / 10 in place on filled rows; one byte to three on packed rows.
void Rgb24ToGreyInPlace(std::uint8_t* image, int w, int h);
void Grey8ToRgb24Tight(std::uint8_t* dst, const std::uint8_t* src, int w, int h);

} // namespace imgproc
