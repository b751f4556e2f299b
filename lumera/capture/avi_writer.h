// A RIFF AVI file of uncompressed 24-bit frames with its index, written frame by frame.
#pragma once

#include <cstdint>
#include <string>

#include "lumera/capture/file_creation.h"

namespace lumera {

// Beyond this the sizes of the file's chunks no longer fit every reader (they are 32-bit, and many
// readers take them as signed).
constexpr std::uint64_t kAviMaxFileBytes = 0x7FFFFFFF;

class AviWriter {
public:
    enum class Result { Written, Full, Failed };

    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file for frames of width x height bottom-up B, G, R with rows padded to 4 bytes, at
    // `rate` frames a second. false when the file cannot be created.
    bool open(const std::string& path, int width, int height, int rate,
        std::uint64_t maxFileBytes = kAviMaxFileBytes, FileCreation creation = FileCreation::Replace);
    bool isOpen() const { return fd_ >= 0; }
    // One frame of frameBytes() bytes. Full: the frame and the index would pass the size limit, so
    // nothing was written and the file can still be closed whole.
    Result writeFrame(const std::uint8_t* frame);
    // Writes the index and the sizes; false on a write error. The file is closed in any case.
    bool close();

    std::uint32_t frameBytes() const { return frameBytes_; }
    std::uint32_t frames() const { return frames_; }
    const std::string& error() const { return error_; }

private:
    bool writeAt(std::uint64_t position, const void* data, std::size_t size);
    bool append(const void* data, std::size_t size);
    bool fail();

    int fd_ = -1;
    std::string error_;
    std::uint64_t size_ = 0;
    std::uint64_t maxBytes_ = kAviMaxFileBytes;
    std::uint32_t frameBytes_ = 0;
    std::uint32_t frames_ = 0;
    std::string index_;
};

} // namespace lumera
