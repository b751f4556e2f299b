// The still files: BMP and JPEG with the register trailer, raw.
#include "lumera/capture/still_files.h"

#include <algorithm>

#include "lumera/pipeline_routines.h"
#include "platform/core/file_replace.h"

namespace lumera {

namespace {

// Turns captured pictures into still files. Each still writer gathers its file as a list of byte
// spans (headers, pixels, register trailer) and hands it to WriteWholeFile, which saves them in
// that order. The spans point at the caller's pixels and at arrays local to the writer, so nothing
// is joined in memory first. BMP header numbers go out little-endian, the two numbers closing the
// trailer big-endian.
void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putBe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::span<const std::uint8_t> imageBytes(const std::uint8_t* pixels, int width, int height)
{
    return { pixels, rgb24Stride(width) * static_cast<std::size_t>(std::max(height, 0)) };
}

} // namespace

std::array<std::uint8_t, kBmpHeadersSize> BmpHeaders(int width, int height, bool imageSizeField)
{
    // Rows are stored with their padding, so the sizes count the padded rows: a width that is not a
    // multiple of 4 stays unsheared in every reader.
    const auto image = static_cast<std::uint32_t>(rgb24Stride(width) * static_cast<std::size_t>(std::max(height, 0)));
    std::array<std::uint8_t, kBmpHeadersSize> h{};
    h[0] = 'B';
    h[1] = 'M';
    // Headers and padded rows only, without a trailer: 5 by 2 pixels make 2 rows of 16 bytes, so
    // 32 + 54 = 86.
    putLe32(&h[2], image + kBmpHeadersSize);
    putLe32(&h[10], kBmpHeadersSize);
    putLe32(&h[14], 40);
    putLe32(&h[18], static_cast<std::uint32_t>(width));
    // A positive height tells readers that the bottom row comes first.
    putLe32(&h[22], static_cast<std::uint32_t>(height));
    h[26] = 1;
    h[28] = 24;
    if (imageSizeField)
        putLe32(&h[34], image);
    return h;
}

// Behind 1000 image bytes, a 100-byte dump is followed by the tag and the numbers 100 and 1000.
// The last 16 bytes are thus enough to find the dump from the end of the file.
std::vector<std::uint8_t> StillRegisterTrailer(std::span<const std::uint8_t> dump, std::uint32_t imageSize)
{
    std::vector<std::uint8_t> t(dump.begin(), dump.end());
    t.insert(t.end(), kStillTrailerTag.begin(), kStillTrailerTag.end());
    t.resize(t.size() + 8);
    putBe32(&t[t.size() - 8], static_cast<std::uint32_t>(dump.size()));
    putBe32(&t[t.size() - 4], imageSize);
    return t;
}

bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
    FileCreation creation, int* error)
{
    platform::ReplacingFile file(path, existingFile(creation));
    for (const auto& part : parts)
        if (!part.empty() && !file.write(part.data(), part.size()))
            break;
    // Reached after a failed write too: the loop only stops early, and the result comes from here,
    // 0 meaning saved.
    const int failed = file.commit();
    if (error)
        *error = failed;
    return failed == 0;
}

bool WriteBmpStillFile(const std::string& path, const std::uint8_t* pixels, int width, int height,
    std::span<const std::uint8_t> dump, FileCreation creation, int* error)
{
    const auto headers = BmpHeaders(width, height, false);
    const auto image = imageBytes(pixels, width, height);
    // The dump offset counts from the start of the file, so the headers belong in it.
    const auto trailer = StillRegisterTrailer(dump, static_cast<std::uint32_t>(image.size() + kBmpHeadersSize));
    return WriteWholeFile(path, { headers, image, trailer }, creation, error);
}

bool WriteBmpFile(const std::string& path, const std::uint8_t* pixels, int width, int height, int* error)
{
    const auto headers = BmpHeaders(width, height, false);
    return WriteWholeFile(path, { headers, imageBytes(pixels, width, height) }, FileCreation::Replace, error);
}

bool WriteJpegStillFile(const std::string& path, std::span<const std::uint8_t> jpeg,
    std::span<const std::uint8_t> dump, FileCreation creation, int* error)
{
    const auto trailer = StillRegisterTrailer(dump, static_cast<std::uint32_t>(jpeg.size()));
    return WriteWholeFile(path, { jpeg, trailer }, creation, error);
}

bool WriteRawStillFile(const std::string& path, std::span<const std::uint8_t> bytes, FileCreation creation,
    int* error)
{
    return WriteWholeFile(path, { bytes }, creation, error);
}

} // namespace lumera
