// The recording the frame pipeline feeds: stream records (JPEG, BMP, raw frames and register logs)
// or AVI frames, written on the capture context and ended on the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumera/capture/avi_writer.h"
#include "lumera/capture/file_creation.h"
#include "platform/core/messages.h"

namespace lumera {

class CaptureEngine;

// `StreamRecord` header: {magic, type, payload length, 0}, little-endian.
constexpr std::uint32_t kStreamRecordMagic = 0xFF77FF77;
enum StreamRecordType : int {
    kRecordNoVideo = 10,
    kRecordJpeg = 13,
    kRecordBmp = 14,
    kRecordAvi = 15,
    kRecordRaw = 16,
    kRecordSensorJpeg = 17,
    kRecordRegisterLog = 255,
};

namespace vs {
constexpr int kWriterBusy = 1556;
constexpr int kAviStop = 1557;
constexpr int kOverwrite = 1560;
} // namespace vs

class StreamRecorder {
public:
    explicit StreamRecorder(CaptureEngine& engine);
    ~StreamRecorder();
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    // The window that receives the "Cap End" command (frame limit reached, write error).
    void setCommandTarget(platform::WindowHandle target) { target_ = target; }

    // UI thread, while nothing is recording: creates the file and arms the writer. false (nothing
    // armed) when the file cannot be created; error() says why.
    bool startStream(const std::string& path, FileCreation creation = FileCreation::Replace);
    bool startAvi(const std::string& path, int width, int height, int rate,
        std::uint64_t maxFileBytes = kAviMaxFileBytes, FileCreation creation = FileCreation::Replace);

    // `WriteStreamRecord` on the capture context: -1 when nothing is armed or a write is under way,
    // else 1.
    int write();

    enum class EndResult { NotRecording, Closed, TimedOut, CloseFailed };
    // UI thread: disarms, waits (at most `waitMs`) for a write under way and closes the file. On a
    // time-out the file stays open until the writer is done and the next start closes it.
    EndResult end(int waitMs);

    // Why the last recording ended early or could not start ("" when it did not).
    std::string error() const;
    bool aviFull() const { return aviFull_.load(); }

    // `CaptureRegisterLog`: the register log text of that frame (empty when none can be made).
    static std::vector<std::uint8_t> registerLog(int frameIndex);

private:
    enum State : int { kIdle, kArmed, kWriting, kStopping };
    bool writeRecord(std::uint32_t type, const std::uint8_t* payload, std::size_t length);
    bool writeRecord(std::uint32_t type, const std::uint8_t* head, std::size_t headLength,
        const std::uint8_t* payload, std::size_t length);
    bool writeFrameRecords();
    void stopWithError(std::string text);
    void postCapEnd();
    void closeFiles();
    bool prepareStart();

    CaptureEngine& engine_;
    std::atomic<int> state_{ kIdle };
    std::atomic<platform::WindowHandle> target_{ 0 };
    std::atomic<bool> aviFull_{ false };
    int fd_ = -1;
    std::uint64_t position_ = 0;
    std::uint64_t lastRecordPosition_ = 0;
    std::unique_ptr<AviWriter> avi_;
    std::vector<std::uint8_t> work_;
    mutable std::mutex errorMutex_;
    std::string error_;
};

} // namespace lumera
