// The stream and AVI recording.
#include "lumera/capture/stream_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "lumera/capture/capture_naming.h"
#include "lumera/capture/still_capture.h"
#include "lumera/capture/still_files.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "lumera/engine_globals.h"
#include "lumera/pipeline_routines.h"
#include "lumera/shared/file_functions.h"
#include "platform/core/clock.h"
#include "platform/core/fd_write.h"
#include "plinth/register_files.h"

namespace lumera {

namespace {

// Records frames into a stream file or an AVI. The UI thread starts and ends a recording, while
// the capture context calls write() for a frame. The atomic state_ decides who may use the files:
// write() holds them while it is kWriting or kStopping, and end() closes them once it has reached
// kIdle. An error or the frame limit does not close anything; it posts a command to the target
// window, and the recording stays armed until end() is called. The error text has a mutex of its
// own because both threads use it.
constexpr int kCapEndCommand = 1082;

} // namespace

StreamRecorder::StreamRecorder(CaptureEngine& engine)
    : engine_(engine)
{
}

StreamRecorder::~StreamRecorder()
{
    // The capture driver is stopped before the viewer's parts go: no writer runs any more.
    closeFiles();
}

std::string StreamRecorder::error() const
{
    std::lock_guard lock(errorMutex_);
    return error_;
}

// Takes no lock, so it may run only while no write can be under way. Both handles are left empty,
// which makes a second call harmless.
void StreamRecorder::closeFiles()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (avi_)
        avi_->close();
    avi_.reset();
}

bool StreamRecorder::prepareStart()
{
    // After an end() that timed out the state stays kStopping until the writer is done, and the
    // writer still uses the files until then.
    if (state_.load() != kIdle) {
        std::lock_guard lock(errorMutex_);
        error_ = "the last recording is still being written";
        return false;
    }
    // Closes what a timed-out end() had to leave open.
    closeFiles();
    aviFull_ = false;
    std::lock_guard lock(errorMutex_);
    error_.clear();
    return true;
}

bool StreamRecorder::startStream(const std::string& path, FileCreation creation)
{
    if (!prepareStart())
        return false;
    fd_ = ::open(path.c_str(), creationFlags(creation), 0644);
    if (fd_ < 0) {
        std::lock_guard lock(errorMutex_);
        error_ = std::strerror(errno);
        return false;
    }
    position_ = 0;
    lastRecordPosition_ = 0;
    // Comes last: once the state is kArmed the capture context may write, and it needs the
    // descriptor and both positions in place.
    state_.store(kArmed);
    return true;
}

bool StreamRecorder::startAvi(const std::string& path, int width, int height, int rate,
    std::uint64_t maxFileBytes, FileCreation creation)
{
    if (!prepareStart())
        return false;
    // Kept local until it is open, so a failed start leaves no half-made writer in avi_.
    auto avi = std::make_unique<AviWriter>();
    if (!avi->open(path, width, height, rate, maxFileBytes, creation)) {
        std::lock_guard lock(errorMutex_);
        error_ = avi->error();
        return false;
    }
    avi_ = std::move(avi);
    state_.store(kArmed);
    return true;
}

StreamRecorder::EndResult StreamRecorder::end(int waitMs)
{
    int seen = state_.load();
    for (;;) {
        if (seen == kIdle)
            break;
        // A failed exchange puts the current state into `seen`, and the loop decides again from
        // that. A successful one keeps any further write from beginning.
        if (seen == kArmed && state_.compare_exchange_strong(seen, kIdle))
            break;
        // The writer finds its own change back to kArmed refused and stores kIdle instead, which
        // the wait below looks for.
        if (seen == kWriting && state_.compare_exchange_strong(seen, kStopping))
            seen = kStopping;
        if (seen == kStopping) {
            for (int waited = 0; state_.load() != kIdle; waited += 10) {
                // Checked before each sleep: with waitMs 25 it sleeps at 0, 10 and 20 and gives up
                // at 30.
                if (waited >= waitMs)
                    return EndResult::TimedOut;
                platform::sleepMs(10);
            }
            break;
        }
    }
    if (fd_ < 0 && !avi_)
        return EndResult::NotRecording;
    bool ok = true;
    if (fd_ >= 0)
        ok = ::close(fd_) == 0;
    fd_ = -1;
    if (avi_) {
        // close() stands first so that it runs even when `ok` is already false.
        ok = avi_->close() && ok;
        avi_.reset();
    }
    if (!ok) {
        std::lock_guard lock(errorMutex_);
        // A reason the writer has already left is kept.
        if (error_.empty())
            error_ = std::strerror(errno);
    }
    return ok ? EndResult::Closed : EndResult::CloseFailed;
}

void StreamRecorder::postCapEnd()
{
    // Posted, not sent: the UI thread may be waiting in end() for this very write, and waiting for
    // it here would block both.
    if (const platform::WindowHandle target = target_.load())
        platform::postMessage(target, WM_COMMAND, kCapEndCommand, 0);
}

void StreamRecorder::stopWithError(std::string text)
{
    {
        std::lock_guard lock(errorMutex_);
        // The first error wins, and its command is posted once.
        if (!error_.empty())
            return;
        error_ = std::move(text);
    }
    postCapEnd();
}

// `head` and `payload` form one record payload, which spares copying them together. A 54-byte head
// and 32 bytes of pixels give a length field of 86 and, with the header, 102 bytes in the file.
bool StreamRecorder::writeRecord(std::uint32_t type, const std::uint8_t* head, std::size_t headLength,
    const std::uint8_t* payload, std::size_t length)
{
    std::uint8_t header[16] = {};
    const std::uint32_t fields[4] = { kStreamRecordMagic, type, static_cast<std::uint32_t>(headLength + length), 0 };
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 4; ++i)
            header[4 * f + i] = static_cast<std::uint8_t>(fields[f] >> (8 * i));
    if (!platform::writeFully(fd_, header, sizeof header) || !platform::writeFully(fd_, head, headLength)
        || !platform::writeFully(fd_, payload, length)) {
        // The part that reached the disk is cut off again, so that the file ends on its last whole
        // record: a reader takes a cut record for damage, or stops at it.
        const int error = errno;
        (void)::ftruncate(fd_, static_cast<off_t>(position_));
        (void)::lseek(fd_, static_cast<off_t>(position_), SEEK_SET);
        errno = error;
        return false;
    }
    position_ += sizeof header + headLength + length;
    return true;
}

bool StreamRecorder::writeRecord(std::uint32_t type, const std::uint8_t* payload, std::size_t length)
{
    return writeRecord(type, nullptr, 0, payload, length);
}

// Settings are read anew for each frame. A skipped frame also gives true, so write() still checks
// the frame limit for it.
bool StreamRecorder::writeFrameRecords()
{
    const ViewerState s = engine_.state();
    const FrameBuffers& b = engine_.buffers();
    const int type = s.get(vs::kRecordType);
    const int w = engine_.frameWidth();
    const int h = engine_.frameHeight();
    const std::size_t image = rgb24Stride(w) * static_cast<std::size_t>(std::max(h, 0));

    if (type == kRecordAvi) {
        if (!avi_ || s.get(vs::kAviStop) == 1)
            return true;
        if (image != avi_->frameBytes() || image > b.capacity())
            return true; // a frame of another size has no place in this file
        switch (avi_->writeFrame(b.display())) {
        case AviWriter::Result::Written:
            return true;
        case AviWriter::Result::Full:
            // Set before the command is posted, so that its receiver can tell a full file from a
            // failed one.
            aviFull_ = true;
            stopWithError("The AVI file has reached its size limit");
            return true;
        case AviWriter::Result::Failed:
            stopWithError(avi_->error());
            return false;
        }
        return true;
    }
    if (fd_ < 0)
        return true;
    // Goes back to where the last frame record began, so the new frame replaces it and the log
    // behind it; records before that stay.
    if (s.get(vs::kOverwrite) == 1) {
        if (::lseek(fd_, static_cast<off_t>(lastRecordPosition_), SEEK_SET) < 0)
            return false;
        position_ = lastRecordPosition_;
    }
    const std::uint64_t start = position_;
    bool ok = true;
    switch (type) {
    case kRecordRaw:
    case kRecordSensorJpeg: {
        const std::size_t length
            = std::min(static_cast<std::size_t>(std::max(s.get(vs::kDataLength), 0)), b.capacity());
        lastRecordPosition_ = start;
        ok = writeRecord(static_cast<std::uint32_t>(type), b.raw(), length);
        break;
    }
    case kRecordJpeg: {
        if (image == 0 || image > b.capacity())
            break;
        const int quality = std::clamp(s.get(vs::kJpegQuality), 0, 100);
        s.set(vs::kJpegQuality, quality);
        // The slack leaves room for tiny pictures, whose JPEG headers and tables outgrow the
        // pixels.
        work_.resize(image + 65536);
        // Rows in the buffer's order, bottom row first: the player shows them upright.
        const int length = imgproc::EncodeRgb24ToJpegMemory(work_.data(), work_.size(), b.processed(), w, h, 1, quality);
        if (length <= 0)
            break; // no record carries a failed encoder's length
        lastRecordPosition_ = start;
        ok = writeRecord(kRecordJpeg, work_.data(), static_cast<std::size_t>(length));
        break;
    }
    case kRecordBmp: {
        if (image == 0 || image > b.capacity())
            break;
        const auto headers = BmpHeaders(w, h, true);
        lastRecordPosition_ = start;
        ok = writeRecord(kRecordBmp, headers.data(), headers.size(), b.display(), image);
        break;
    }
    default:
        break;
    }
    // Also reached when no frame record was written, as with kRecordNoVideo; the log then stands
    // alone.
    if (ok && s.get(vs::kRegisterLog) == 1) {
        const std::vector<std::uint8_t> log = registerLog(s.get(vs::kRecordIndex));
        ok = writeRecord(kRecordRegisterLog, log.data(), log.size());
    }
    // Overwrite mode: what the older, longer records left behind is cut off.
    if (ok && s.get(vs::kOverwrite) == 1)
        ok = ::ftruncate(fd_, static_cast<off_t>(position_)) == 0;
    if (!ok)
        stopWithError(std::strerror(errno));
    return ok;
}

int StreamRecorder::write()
{
    int expected = kArmed;
    if (!state_.compare_exchange_strong(expected, kWriting))
        return -1;
    const ViewerState s = engine_.state();
    s.set(vs::kWriterBusy, 1);
    // Once an error is recorded nothing more is written, though the index goes on counting.
    const bool ok = error().empty() && writeFrameRecords();
    // The index is raised only afterwards: with a limit of 100, the frame at index 99 posts the
    // command.
    if (ok && s.get(vs::kRecordIndex) + 1 >= s.get(vs::kRecordLimit))
        postCapEnd();
    s.add(vs::kRecordIndex, 1);
    s.set(vs::kWriterBusy, 0);
    expected = kWriting;
    // After kIdle is stored end() may close the files, so nothing below may touch them.
    if (!state_.compare_exchange_strong(expected, kArmed))
        state_.store(kIdle); // the end is waiting for this write
    return 1;
}

// Frame 0 is read with the list of the register folder, later frames with "cap.cfg". A failure
// gives an empty text, which the caller still writes as a record without payload.
std::vector<std::uint8_t> StreamRecorder::registerLog(int frameIndex)
{
    const EngineGlobals& g = engineGlobals();
    const std::string list = frameIndex == 0 ? inFolder(g.registerFolder, "ReadReg.ztt") : inFolder(g.toolFolder, "cap.cfg");
    const std::string result = inFolder(g.toolFolder, "capdump.txt");
    std::vector<std::uint8_t> text;
    if (!FileExists(list))
        return text;
    // -2 is also a result file that could not be saved: what it holds then is an older frame's log.
    const int read = RWRegFileVer7(list, result, 0, 2);
    if (read == 0 || read == -2 || !ReadWholeFile(result, text))
        text.clear();
    return text;
}

} // namespace lumera
