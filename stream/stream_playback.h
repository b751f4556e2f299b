// StreamPlayback: the stream player's reading of a stream file, one record a step, with the index
// of frame records and register logs that seeking uses. Nothing in the file is trusted: lengths
// are checked against the file and the buffers. A frame record that cannot be shown is skipped and
// counted, so that the player tells about it once; other records it skips carry a message.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/unique_fd.h"

namespace stream {

constexpr std::uint32_t kRecordMagic = 0xFF77FF77;
constexpr int kMaxIndexedFrames = 1024;
// No record larger than this is read (the size of the player's record buffers).
constexpr std::uint32_t kMaxRecordBytes = 37355520;
constexpr int kYuvRecordWidth = 320;
constexpr int kYuvRecordHeight = 240;

// The shown frame: B, G, R pixels, rows padded to 4 bytes, the first row shown at the bottom.
struct FrameImage {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
};

class StreamPlayback {
public:
    enum class Step { Frame, RegisterLog, Damaged, Skipped, End };

    // Why the file at `path` is no stream to play, in words for a box; empty when it is one: a regular
    // file that begins with a whole record. Reads the first record's header only, and never waits on
    // what is no file (a FIFO without a writer, a device).
    static std::string checkStreamFile(const std::string& path);

    // Opens the file for a play-through from its start; false when it cannot be opened.
    bool begin(const std::string& path);
    // Reads the next record. Frame and RegisterLog have been shown (image(), registerLog());
    // Damaged is a frame record that cannot be shown (counted in damagedFrames()); Skipped carries
    // message(); End closes the file (frameCount() holds the frames indexed).
    Step next();
    bool playing() const { return file_.valid(); }
    // Ends the play-through where it stands; what was read stays indexed.
    void stop();
    // Frame records read in this play-through (the current frame number while playing).
    int framesRead() const { return framesRead_; }
    int frameCount() const { return frameCount_; }
    // Frame records of this play-through that could not be shown, and what to tell about them
    // (empty when there were none).
    int damagedFrames() const { return damagedFrames_; }
    std::string damagedReport() const;

    // `ShowRecord`: shows indexed frame n and, when one follows it, its register log. false when n
    // is not indexed, was found damaged, or cannot be read back.
    bool show(int n);

    const FrameImage& image() const { return image_; }
    const std::string& registerLog() const { return log_; }
    bool hasRegisterLog() const { return hasLog_; }
    const std::string& message() const { return message_; }
    const std::string& path() const { return path_; }
    // The errno of the last register log's save to "Stream.tmp" (0 when it was saved), and what to
    // tell about it (empty when it was saved). The log is listed all the same.
    int logFileError() const { return logFileError_; }
    std::string logFileReport() const;

    // `SaveFrameBmp`: the shown frame as a 24-bit BMP, saved whole. 0 when saved; kNoFrameShown; else
    // the errno of the failed save (a file that was there is kept).
    static constexpr int kNoFrameShown = -1;
    int saveBmp(const std::string& path) const;

private:
    struct IndexEntry {
        std::uint8_t type = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t regFlag = 0;
        std::uint32_t regOffset = 0;
        std::uint32_t regLength = 0;
        // Found unshowable while playing: never decoded again.
        bool damaged = false;
    };
    // Counts a frame record and indexes it while the index has room; returns its number.
    int indexFrame(int type, std::uint64_t offset, std::uint32_t length);
    Step damaged(int frame);
    bool showFrame(int type, const std::vector<std::uint8_t>& payload);
    bool readPayload(int fd, std::uint64_t offset, std::uint32_t length);
    void passThroughLogFile(const std::vector<std::uint8_t>& payload);

    std::string path_;
    platform::UniqueFd file_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t position_ = 0;
    std::array<IndexEntry, kMaxIndexedFrames> index_{};
    int framesRead_ = 0;
    int frameCount_ = 0;
    int damagedFrames_ = 0;
    std::vector<std::uint8_t> record_;
    std::vector<std::uint8_t> decoded_;
    FrameImage image_;
    std::string log_;
    bool hasLog_ = false;
    int logFileError_ = 0;
    std::string message_;
};

} // namespace stream
