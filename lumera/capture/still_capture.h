// Still capture on the engine's buffers: the register dump, the BMP, JPEG and raw stills and the
// copies into the host's capture buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumera/capture/file_creation.h"

namespace lumera {

class CaptureEngine;

enum StillFormat { kStillBmp = 0, kStillJpeg = 1, kStillRaw = 2 };

// The boxes of a still (a file or register dump that could not be saved, a broken JPEG frame, no host
// buffer) come up once the capture has ended and the UI thread is back in its event loop: until then
// the capture holds the frames, and a requested still the capture context too.
class StillCapture {
public:
    explicit StillCapture(CaptureEngine& engine)
        : engine_(engine)
    {
    }

    // `MakeStillRegisterDump`: reads back the registers of the register folder's "ReadReg.ztt" into
    // the dump file of the dump folder and keeps its text; empty when any step fails.
    void makeRegisterDump();
    void clearRegisterDump() { dump_.clear(); }
    const std::vector<std::uint8_t>& registerDump() const { return dump_; }
    std::string registerDumpPath() const;

    // Waits, at most a second, for a frame that is in the pipeline.
    void waitForPipeline() const;

    // `SaveStill`: false when the file could not be written (then a box says why, no name is recorded
    // and the host hears nothing; a file that was there is kept as it was).
    bool saveStill(const std::string& path, int format, FileCreation creation = FileCreation::Replace);
    // `SaveStillByFlags`: 8 into the host's buffer, else files by 4 BMP, 2 raw, 1 JPEG; a box for each
    // file that could not be written.
    bool saveStillByFlags(const std::string& path, int flags, FileCreation creation = FileCreation::Replace);
    // `SaveDisplayBmp`.
    bool saveDisplayBmp(const std::string& path);

private:
    // Runs a still writer, given where to put the errno; a still that could not be saved is always
    // said, with the reason: an automatic name would otherwise pass without a word.
    template <class Write> bool writeReported(const std::string& path, Write write);
    // Whether there is a picture to write to `path`; a box says so when there is none.
    bool havePicture(const std::string& path, const std::vector<std::uint8_t>& picture);
    std::vector<std::uint8_t> rawFrame() const;
    std::vector<std::uint8_t> displayImage() const;
    std::vector<std::uint8_t> jpegImage() const;

    CaptureEngine& engine_;
    std::vector<std::uint8_t> dump_;
};

// The files a still of `format` writes under `path`: one for the formats of `SaveStill`, those of the
// flags from 3 on (none into the host's buffer).
std::vector<std::string> StillFiles(const std::string& path, int format);

// The text of a whole file, or nothing when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

} // namespace lumera
