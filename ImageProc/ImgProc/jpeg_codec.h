// JPEG coding in memory through libjpeg: decoders bounded by the destination's capacity and an
// encoder bounded by the output's capacity.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace imgproc {

// The library's standard error manager with a recovery point beside it.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf recovery;
};

// Fills m with the standard error manager, errors exiting through JpegErrorExit and messages
// kept quiet (failures are reported by the result only).
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& m);

// Does not return: jumps to the recovery point of the object's JpegErrorManager.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo);

// Decodes into dst as packed rows R, G, B (a grey JPEG comes out with each grey byte three
// times). Returns dst, or null (width and height 0) when dst is null, the data is not a JPEG of
// one or three components, or the image needs more than capacity bytes.
std::uint8_t* DecodeJpegMemoryToRgb24(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* jpeg, int& width,
                                      int& height, int length);

// The same as B, G, R rows, last image row first, rows padded to 4 bytes. The JPEG data is left as it was.
std::uint8_t* DecodeJpegMemoryToDib(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* jpeg, int& width,
                                    int& height, int length);

// 1 with the size from the file's header; 0 (width and height 0) when it cannot be opened or read.
int GetJpegFileSize(const char* path, int& width, int& height);

// Compresses a w x h image as baseline JPEG into out: colour (non-zero) reads B, G, R pixels with
// filled rows, grey (0) one byte a pixel with rows of w. The source is not modified. Returns the
// byte count; 0 when src is null or a size is not positive; -1 on a coder error, including a
// stream longer than capacity.
int EncodeRgb24ToJpegMemory(std::uint8_t* out, std::size_t capacity, const std::uint8_t* src, int w, int h,
                            int colour, int quality);

// src is a bottom-up B, G, R image with packed rows; work (3*w*h bytes) receives it top-down as R, G, B.
int EncodeBottomUpBgrToJpegMemory(std::uint8_t* out, std::size_t capacity, std::uint8_t* work,
                                  const std::uint8_t* src, int w, int h, int colour, int quality);

namespace detail {

// How a decoder wants its rows: colour space and components of the output, row stride and order.
struct JpegRowPlan {
    J_COLOR_SPACE space;
    int components;
    std::size_t stride;
    bool bottomUp;
};

// Chooses the plan from the header (size, components, colour space); false refuses the image.
using JpegPlanFn = bool (*)(int w, int h, int components, J_COLOR_SPACE jpegSpace, JpegRowPlan& plan);

// Reads the header and reports the size; then, when dst is not null, decodes into dst by the
// plan, refusing an image that needs more than capacity bytes. False on any failure.
bool decodeJpegMemory(const std::uint8_t* jpeg, int length, std::uint8_t* dst, std::size_t capacity,
                      JpegPlanFn plan, int& width, int& height);

} // namespace detail

} // namespace imgproc
