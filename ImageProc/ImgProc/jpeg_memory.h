// libjpeg data source and destination over memory blocks, moving data in 4096-byte chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace imgproc {

// Installs the memory source on a decompress object: the whole block of size bytes is the
// compressed stream (not copied up front). A stream that ends early gets an end-of-image marker.
void JpegMemorySource(j_decompress_ptr cinfo, const std::uint8_t* data, std::size_t size);

// Installs the memory destination on a compress object: the compressed stream is written to out
// from its start. A stream longer than capacity bytes fails through the error manager instead of
// running past the buffer.
void JpegMemoryDestination(j_compress_ptr cinfo, std::uint8_t* out, std::size_t capacity);

// Bytes written by the memory destination; valid once the compression has finished.
std::size_t GetJpegMemoryDestinationSize(j_compress_ptr cinfo);

} // namespace imgproc
