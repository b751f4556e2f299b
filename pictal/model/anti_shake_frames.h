// The anti-shake frame file "Anti.bin" and hand-over file "ImgSave.ogg": records read with bounds,
// the trailer values and the two rules that pick a frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictal {

struct AntiShakeRecord {
    std::array<std::uint32_t, 6> header{};  // h0..h5; h1 the frame count, h5 the JPEG length
    std::vector<std::uint8_t> jpeg;         // the JPEG with its trailer
};

class AntiShakeFrames {
public:
    static constexpr std::size_t kFrameBufferSize = 2640000;  // the largest record the dialog holds
    static constexpr int kMaxRecords = 100;
    static constexpr const char* kFrameFileName = "Anti.bin";
    static constexpr const char* kHandoverFileName = "ImgSave.ogg";
    static constexpr int kMaxFrameCount = 20;

    // folder holds both files (a trailing separator is optional).
    explicit AntiShakeFrames(const std::string& folder);

    const std::string& frameFilePath() const { return frameFile_; }
    std::string handoverFilePath() const;

    // Record `index` (0-based); nullopt when the file cannot be opened ("file open error"), the index
    // is below 0 or beyond the file, a record is cut short or says it is longer than the frame buffer.
    std::optional<AntiShakeRecord> loadRecord(int index) const;
    // "Antishake": the first record with the largest trailer value A; -1, silently, when the file
    // cannot be opened.
    int chooseLargestTrailer() const;
    // "Antishake2": the first record with the longest JPEG; -1 when the file cannot be opened
    // ("WrongFILE"). A JPEG cut short ("bb") ends the search with the best record before it.
    int chooseLargestJpeg() const;

    // The hand-over file, saved whole: the frame file path twice as archive strings. 0, or the errno
    // of the failed save (the old file kept).
    int writeHandover() const;

    // The frame count a snapshot request carries.
    static int clampFrameCount(int count) { return count < 0 ? 0 : (count > kMaxFrameCount ? kMaxFrameCount : count); }

private:
    std::string folder_;
    std::string frameFile_;
};

// The index just after the JPEG end marker 0xFF 0xD9 searched in the last 512 bytes; -n when none.
long long FindJpegEnd(const std::uint8_t* bytes, std::size_t n);
// Values A and B of a record's trailer (B is 0 when fewer than nine bytes follow the marker).
std::array<std::uint32_t, 2> TrailerValues(const std::vector<std::uint8_t>& jpeg);

}  // namespace pictal
