// The anti-shake frame file "Anti.bin" and hand-over file "ImgSave.ogg": records read with bounds,
// the trailer values and the two rules that pick a frame.
#include "pictal/model/anti_shake_frames.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "tessel/regcontrol/archive.h"

namespace pictal {

namespace {

// Reads frame records one after another from a file and picks one, either by the largest value
// stored behind its JPEG data or by the largest JPEG. A record is a header of six little-endian
// 32-bit numbers followed by as many JPEG bytes as the last of them says. Since lengths vary, a
// record can be reached only by reading those before it. Both rules share readRecord and stop at
// the first record it cannot read whole, keeping the best so far.
std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// NoHeader also covers the normal end of the file; ShortJpeg means a header was read but its data
// is too long or incomplete.
enum class RecordRead { Ok, NoHeader, ShortJpeg };

// The next record. A JPEG longer than the frame buffer cannot be held and counts as cut short.
RecordRead readRecord(std::FILE* f, AntiShakeRecord& record)
{
    std::uint8_t head[24];
    if (std::fread(head, 1, sizeof head, f) != sizeof head)
        return RecordRead::NoHeader;
    for (int i = 0; i < 6; ++i)
        record.header[std::size_t(i)] = le32(head + 4 * i);
    const std::uint32_t length = record.header[5];
    // Tested before the resize, so a damaged length cannot ask for a huge allocation.
    if (length > AntiShakeFrames::kFrameBufferSize)
        return RecordRead::ShortJpeg;
    record.jpeg.resize(length);
    // A length of 0 reads nothing and counts as Ok with an empty JPEG.
    return std::fread(record.jpeg.data(), 1, length, f) == length ? RecordRead::Ok : RecordRead::ShortJpeg;
}

// An empty folder stays empty, so the file names are then relative; "a" becomes "a/", and "a/" is
// left as it is.
std::string withSeparator(const std::string& folder)
{
    const std::string native = platform::toNativePath(folder);
    return native.empty() || native.back() == '/' ? native : native + "/";
}

}  // namespace

AntiShakeFrames::AntiShakeFrames(const std::string& folder)
    : folder_(withSeparator(folder)), frameFile_(folder_ + kFrameFileName)
{
}

std::string AntiShakeFrames::handoverFilePath() const
{
    return folder_ + kHandoverFileName;
}

// Index 2 reads three records into the same object and returns the last. A negative index or a
// file that ends too early gives nullopt without a message; only a failed open is announced.
std::optional<AntiShakeRecord> AntiShakeFrames::loadRecord(int index) const
{
    const platform::FilePtr f = platform::openReadableFile(frameFile_);
    if (!f) {
        platform::messageBox("file open error");
        return std::nullopt;
    }
    if (index < 0)
        return std::nullopt;
    AntiShakeRecord record;
    for (int i = 0; i <= index; ++i)
        if (readRecord(f.get(), record) != RecordRead::Ok)
            return std::nullopt;
    return record;
}

// Returns -1 only if the file cannot be opened. With no records, or with trailers that are all 0,
// the answer is 0, and of equal values the earliest wins.
int AntiShakeFrames::chooseLargestTrailer() const
{
    const platform::FilePtr f = platform::openReadableFile(frameFile_);
    if (!f)
        return -1;
    AntiShakeRecord record;
    std::uint32_t best = 0;
    int bestIndex = 0;
    std::uint32_t limit = kMaxRecords;
    for (std::uint32_t i = 0; i < limit && readRecord(f.get(), record) == RecordRead::Ok; ++i) {
        // The first record's second header number gives the record count, capped at kMaxRecords.
        if (i == 0)
            limit = std::min<std::uint32_t>(record.header[1], kMaxRecords);
        const std::uint32_t a = TrailerValues(record.jpeg)[0];
        if (a > best) {
            best = a;
            bestIndex = int(i);
        }
    }
    return bestIndex;
}

// Starting from -1 lets even an empty JPEG count as a candidate. Equal sizes keep the earlier
// record, and a file without records gives 0.
int AntiShakeFrames::chooseLargestJpeg() const
{
    const platform::FilePtr f = platform::openReadableFile(frameFile_);
    if (!f) {
        platform::messageBox("WrongFILE");
        return -1;
    }
    AntiShakeRecord record;
    long long best = -1;
    int bestIndex = 0;
    std::uint32_t limit = kMaxRecords;
    for (std::uint32_t i = 0; i < limit; ++i) {
        const RecordRead read = readRecord(f.get(), record);
        if (read == RecordRead::ShortJpeg)
            platform::messageBox("bb");
        if (read != RecordRead::Ok)
            break;
        // Taken anew from each record, so a later header can end or extend the loop, up to
        // kMaxRecords.
        limit = std::min<std::uint32_t>(record.header[1], kMaxRecords);
        if (record.header[5] > best) {
            best = record.header[5];
            bestIndex = int(i);
        }
    }
    return bestIndex;
}

// The frame file's path is written twice, as two strings. The result of commit is passed on to the
// caller.
int AntiShakeFrames::writeHandover() const
{
    tessel::ArchiveWriter out;
    out.writeString(frameFile_);
    out.writeString(frameFile_);
    platform::ReplacingFile file(handoverFilePath());
    file.write(out.bytes().data(), out.bytes().size());
    return file.commit();
}

// Looks for the JPEG end marker FF D9 in the last 512 bytes and returns the offset just behind the
// first one there. With 1000 bytes the search starts at 488, and a marker at 990 gives 992.
// Without a marker the result is the negated size.
long long FindJpegEnd(const std::uint8_t* bytes, std::size_t n)
{
    const std::size_t start = n > 512 ? n - 512 : 0;
    for (std::size_t i = start; i + 1 < n; ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9)
            return (long long)i + 2;
    return -(long long)n;
}

std::array<std::uint32_t, 2> TrailerValues(const std::vector<std::uint8_t>& jpeg)
{
    const std::size_t n = jpeg.size();
    if (n < 5)
        return {0, 0};
    const long long end = FindJpegEnd(jpeg.data(), n);
    // The upper limit leaves room for the first value, and a missing marker, being negative,
    // becomes 0. With n = 1000 and end = 992, a comes from bytes 993 to 996, and b would need byte
    // 1000, so it is 0.
    const std::size_t p = std::size_t(std::clamp<long long>(end, 0, (long long)n - 5));
    const std::uint32_t a = le32(&jpeg[p + 1]);
    const std::uint32_t b = p + 9 <= n ? le32(&jpeg[p + 5]) : 0;
    return {a, b};
}

}  // namespace pictal
