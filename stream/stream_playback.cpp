// StreamPlayback: reading and indexing a stream file.
#include "stream/stream_playback.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"
#include "platform/core/fd_write.h"
#include "platform/core/file_replace.h"

namespace stream {

namespace {

// Walks a file of records, each a 16-byte header and a payload, and turns frame payloads into a B,
// G, R image. begin() opens the file and each next() handles one record, noting in index_ where
// frame payloads and the logs after them lie. stop(), which next() also calls at the end, closes
// the file and sets frameCount_, the bound for the frames show() can seek to. Playing and seeking
// share readPayload and showFrame, and header lengths are compared with the file size and
// kMaxRecordBytes before next() reads a payload.
constexpr int kTypeJpeg = 13, kTypeBmp = 14, kTypeYuv = 16, kTypeSensorJpeg = 17, kTypeRegisterLog = 255;
constexpr std::size_t kBmpHeaders = 54;
constexpr const char* kRegisterLogFile = "Stream.tmp";
constexpr const char* kCutRecordText = "The stream ends inside a record";
constexpr std::size_t kRecordHeader = 16;
// Beside the errno values of openStream: a FIFO, a device or a socket, which no recording is.
constexpr int kNotAFile = -1;

// Builds the value byte by byte, so host byte order and alignment do not matter: 77 FF 77 FF in
// the file gives kRecordMagic.
std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{ p[0] } | (std::uint32_t{ p[1] } << 8) | (std::uint32_t{ p[2] } << 16) | (std::uint32_t{ p[3] } << 24);
}

// Rounds a row of 3-byte pixels up to a multiple of 4: width 5 needs 15 bytes and gets 16, width
// 320 needs 960 and stays there.
std::size_t stride(int width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{ 3 };
}

// Keep in step with the branches of showFrame: a type added here alone would reach its last branch
// and count as damaged.
bool isFrameType(int type)
{
    return type == kTypeJpeg || type == kTypeBmp || type == kTypeYuv || type == kTypeSensorJpeg;
}

// The stream file, opened without blocking and kept only when it is a regular file: a FIFO or a
// device at its path, also one put there after a check, is refused at once instead of waited on.
// `error` (when given) says why not: an errno or kNotAFile.
platform::UniqueFd openStream(const std::string& path, std::uint64_t& size, int* error = nullptr)
{
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    int why = 0;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode))
        why = S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
    if (why != 0) {
        if (error)
            *error = why;
        return {};
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

} // namespace

// The log as the monitor lists it: saved to "Stream.tmp" in the current folder and read back. A log
// that cannot be saved is listed from the record itself, and the failure kept to be told.
void StreamPlayback::passThroughLogFile(const std::vector<std::uint8_t>& payload)
{
    const std::string_view bytes(reinterpret_cast<const char*>(payload.data()), payload.size());
    logFileError_ = platform::replaceFile(kRegisterLogFile, bytes);
    if (logFileError_ != 0) {
        log_.assign(bytes);
        return;
    }
    std::ifstream in(kRegisterLogFile, std::ios::binary);
    log_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string StreamPlayback::logFileReport() const
{
    if (logFileError_ == 0)
        return {};
    std::error_code ec;
    // The relative name is made absolute so that the message names the folder; if that fails, the
    // bare name is used.
    const std::filesystem::path where = std::filesystem::absolute(kRegisterLogFile, ec);
    return platform::saveFailedText(ec ? std::string(kRegisterLogFile) : where.string(), logFileError_);
}

std::string StreamPlayback::checkStreamFile(const std::string& path)
{
    std::uint64_t size = 0;
    int error = 0;
    const platform::UniqueFd fd = openStream(path, size, &error);
    if (!fd.valid())
        return error == kNotAFile ? "Not a stream file" : platform::fileErrorText(error);
    std::uint8_t header[kRecordHeader];
    const ssize_t got = size < sizeof header ? 0 : platform::readFullyAt(fd.get(), header, sizeof header, 0);
    if (got < 0)
        return platform::fileErrorText(errno);
    if (got != static_cast<ssize_t>(sizeof header) || le32(header) != kRecordMagic)
        return "Not a stream file";
    // The subtraction cannot wrap, as a size under 16 has been turned away: in a 100-byte file the
    // first payload may take up to 84.
    if (le32(header + 8) > size - sizeof header)
        return kCutRecordText;
    return {};
}

bool StreamPlayback::begin(const std::string& path)
{
    file_.reset();
    path_ = path;
    framesRead_ = 0;
    damagedFrames_ = 0;
    file_ = openStream(path, fileSize_);
    position_ = 0;
    return file_.valid();
}

// Without an open file this does nothing, so a second call keeps the count. After 1500 frames
// frameCount_ becomes 1024, the size of the index.
void StreamPlayback::stop()
{
    if (!file_.valid())
        return;
    frameCount_ = std::min(framesRead_, kMaxIndexedFrames);
    file_.reset();
}

// Fills record_, replacing the previous payload; a short read counts as failure. The caller must
// have checked length against kMaxRecordBytes, as that much is allocated.
bool StreamPlayback::readPayload(int fd, std::uint64_t offset, std::uint32_t length)
{
    record_.resize(length);
    return platform::readFullyAt(fd, record_.data(), length, static_cast<off_t>(offset))
        == static_cast<ssize_t>(length);
}

int StreamPlayback::indexFrame(int type, std::uint64_t offset, std::uint32_t length)
{
    const int i = framesRead_++;
    // Writing the whole entry also clears the log and damage marks of an earlier play-through.
    // Frames past the index are still numbered and played, but cannot be sought.
    if (i < kMaxIndexedFrames)
        index_[static_cast<std::size_t>(i)]
            = { static_cast<std::uint8_t>(type), static_cast<std::uint32_t>(offset), length, 0, 0, 0, false };
    return i;
}

StreamPlayback::Step StreamPlayback::damaged(int frame)
{
    if (frame < kMaxIndexedFrames)
        index_[static_cast<std::size_t>(frame)].damaged = true;
    ++damagedFrames_;
    return Step::Damaged;
}

std::string StreamPlayback::damagedReport() const
{
    if (damagedFrames_ == 0)
        return {};
    return "Damaged frame records skipped: " + std::to_string(damagedFrames_) + " of " + std::to_string(framesRead_);
}

StreamPlayback::Step StreamPlayback::next()
{
    message_.clear();
    if (!file_.valid())
        return Step::End;
    const auto finish = [this] {
        stop();
        return Step::End;
    };
    std::uint8_t header[kRecordHeader];
    // position_ passes fileSize_ only for a cut record, and that closes the file, so this cannot
    // wrap. With 10 bytes left there is no room for a header and the pass ends.
    if (fileSize_ - position_ < sizeof header)
        return finish();
    if (platform::readFullyAt(file_.get(), header, sizeof header, static_cast<off_t>(position_))
            != static_cast<ssize_t>(sizeof header)
        || le32(header) != kRecordMagic)
        return finish();
    const int type = static_cast<int>(le32(header + 4));
    const std::uint32_t length = le32(header + 8);
    const std::uint64_t payloadAt = position_ + sizeof header;
    const bool cut = length > fileSize_ - payloadAt;
    // Moved on before the record is judged, so that the next call steps over a damaged or skipped
    // one.
    position_ = payloadAt + length;
    if (isFrameType(type)) {
        const int i = indexFrame(type, payloadAt, length);
        // finish() runs after indexFrame so that frameCount_ takes in this frame; the caller gets
        // Damaged now and End next time.
        if (cut) {
            finish();
            return damaged(i);
        }
        if (length > kMaxRecordBytes)
            return damaged(i);
        if (!readPayload(file_.get(), payloadAt, length))
            return finish();
        if (!showFrame(type, record_))
            return damaged(i);
        hasLog_ = false;
        return Step::Frame;
    }
    if (cut) {
        message_ = kCutRecordText;
        finish();
        return Step::Skipped;
    }
    if (length > kMaxRecordBytes) {
        message_ = "Record too large, skipped";
        return Step::Skipped;
    }
    if (type != kTypeRegisterLog) {
        message_ = "Not Support Type";
        return Step::Skipped;
    }
    // The log belongs to the frame read before it: after three frames that is entry 2. A second
    // log for the same frame replaces the first here.
    const int j = framesRead_ > 0 ? framesRead_ - 1 : 0;
    if (j < kMaxIndexedFrames) {
        index_[static_cast<std::size_t>(j)].regFlag = 1;
        index_[static_cast<std::size_t>(j)].regOffset = static_cast<std::uint32_t>(payloadAt);
        index_[static_cast<std::size_t>(j)].regLength = length;
    }
    if (!readPayload(file_.get(), payloadAt, length))
        return finish();
    passThroughLogFile(record_);
    hasLog_ = true;
    return Step::RegisterLog;
}

bool StreamPlayback::showFrame(int type, const std::vector<std::uint8_t>& payload)
{
    FrameImage shown;
    if (type == kTypeJpeg || type == kTypeSensorJpeg) {
        int w = 0, h = 0;
        std::vector<std::uint8_t>& rgb = decoded_;
        rgb.resize(kMaxRecordBytes);
        if (!imgproc::DecodeJpegMemoryToRgb24(rgb.data(), rgb.size(), payload.data(), w, h, static_cast<int>(payload.size()))
            || w <= 0 || h <= 0)
            return false;
        // Rows stay in the file's order; R, G, B become B, G, R with padded rows.
        shown.width = w;
        shown.height = h;
        shown.pixels.assign(stride(w) * static_cast<std::size_t>(h), 0);
        for (int y = 0; y < h; ++y) {
            // Source rows are packed and target rows padded: at width 5, row 1 starts at byte 15
            // in rgb and at byte 16 in pixels.
            const std::uint8_t* s = rgb.data() + static_cast<std::size_t>(y) * w * 3;
            std::uint8_t* d = shown.pixels.data() + static_cast<std::size_t>(y) * stride(w);
            for (int x = 0; x < w; ++x) {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        }
    } else if (type == kTypeBmp) {
        if (payload.size() < kBmpHeaders || payload[0] != 'B' || payload[1] != 'M')
            return false;
        const auto w = static_cast<std::int32_t>(le32(payload.data() + 18));
        const auto h = static_cast<std::int32_t>(le32(payload.data() + 22));
        const std::uint32_t dataAt = le32(payload.data() + 10);
        // Zero and negative sizes are refused, so a bitmap with a negative height is not shown.
        if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || (payload[28] | (payload[29] << 8)) != 24 || dataAt < kBmpHeaders)
            return false;
        const std::size_t bytes = stride(w) * static_cast<std::size_t>(h);
        // Compared in two steps because the unsigned subtraction would wrap if dataAt lay past the
        // end. A 2x2 bitmap has rows of 8 bytes, so with dataAt 54 the payload needs 70.
        if (dataAt > payload.size() || payload.size() - dataAt < bytes)
            return false;
        shown.width = w;
        shown.height = h;
        shown.pixels.assign(payload.begin() + dataAt, payload.begin() + dataAt + static_cast<std::ptrdiff_t>(bytes));
    } else if (type == kTypeYuv) {
        if (payload.size() < std::size_t{ kYuvRecordWidth } * kYuvRecordHeight * 2)
            return false;
        shown.width = kYuvRecordWidth;
        shown.height = kYuvRecordHeight;
        shown.pixels.assign(stride(kYuvRecordWidth) * kYuvRecordHeight, 0);
        imgproc::Yuv422ToRgb24C(payload.data(), shown.pixels.data(), kYuvRecordWidth, kYuvRecordHeight, 0);
    } else {
        return false;
    }
    // Replaced only now, so a payload that fails leaves the former picture. image_ must stay at
    // one address, because the player dialog hands a pointer to it to the display window once.
    image_ = std::move(shown);
    return true;
}

bool StreamPlayback::show(int n)
{
    message_.clear();
    if (n < 0 || n >= std::min(frameCount_, kMaxIndexedFrames))
        return false;
    const IndexEntry e = index_[static_cast<std::size_t>(n)];
    // Cut and oversized frames are marked damaged too, so the lengths read below stay within
    // kMaxRecordBytes.
    if (e.damaged)
        return false;
    std::uint64_t size = 0;
    // Opened afresh from path_, so seeking works after stop() has closed file_.
    const platform::UniqueFd in = openStream(path_, size);
    if (!in.valid() || !readPayload(in.get(), e.offset, e.length) || !showFrame(e.type, record_))
        return false;
    hasLog_ = false;
    // showFrame has taken what it needs, so record_ can be reused for the log. If the log cannot
    // be read, the frame still counts as shown, without one.
    if (e.regFlag == 1 && readPayload(in.get(), e.regOffset, e.regLength)) {
        passThroughLogFile(record_);
        hasLog_ = true;
    }
    return true;
}

int StreamPlayback::saveBmp(const std::string& path) const
{
    if (image_.pixels.empty())
        return kNoFrameShown;
    const auto bytes = static_cast<std::uint32_t>(image_.pixels.size());
    std::uint8_t h[kBmpHeaders] = {};
    const auto put = [&h](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    h[0] = 'B';
    h[1] = 'M';
    // For a 2x2 frame, 16 pixel bytes give a file size of 70. The pixels already have padded rows
    // in B, G, R order, so they are appended unchanged.
    put(2, bytes + kBmpHeaders);
    put(10, kBmpHeaders);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(image_.width));
    put(22, static_cast<std::uint32_t>(image_.height));
    h[26] = 1;
    h[28] = 24;
    std::string file(reinterpret_cast<const char*>(h), sizeof h);
    file.append(reinterpret_cast<const char*>(image_.pixels.data()), bytes);
    return platform::replaceFile(path, file);
}

} // namespace stream
