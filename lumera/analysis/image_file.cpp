// Image files for the engine's import mode.
#include "lumera/analysis/image_file.h"

#include <algorithm>
#include <fstream>

#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "lumera/capture_engine.h"
#include "lumera/pipeline_routines.h"
#include "platform/core/paths.h"

namespace lumera {

namespace {

// Reads a BMP or JPEG file into a top-down RGB24 picture with padded rows. LoadImageFile looks at
// the first two bytes and passes the path on to one of two loaders, which open the file again and
// check the stated sizes against the file and the capacity before allocating pixels. Each loader
// fills a local picture and moves it into the caller's as its last step, so a failure leaves the
// old picture alone. ImageGreenTo8Bit later packs such a picture into single green samples.
constexpr std::size_t kBmpFileHeader = 14;
constexpr std::size_t kBmpInfoHeader = 40;

// Assembles a little-endian value byte by byte, so neither alignment nor the host's byte order
// matters. The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 does
// not fit an int.
std::uint32_t get32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Bytes of a width x height picture in the engine's layout, or 0 for a size no frame has.
std::size_t imageBytes(std::int64_t width, std::int64_t height)
{
    // The sides arrive as 64-bit values and are bounded before the narrowing to int below. Both
    // loaders report the 0 as Broken.
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return 0;
    return rgb24Stride(static_cast<int>(width)) * static_cast<std::size_t>(height);
}

// Reverses the row order of a picture.
void flipRows(ImportedImage& image)
{
    const std::size_t stride = rgb24Stride(image.width);
    const auto row = [&](int r) { return image.pixels.begin() + static_cast<std::ptrdiff_t>(r * stride); };
    // Stopping at half the height swaps each pair once; with 5 rows, 0 and 4 then 1 and 3 change
    // places and row 2 stays.
    for (int r = 0; r < image.height / 2; ++r)
        std::swap_ranges(row(r), row(r + 1), row(image.height - 1 - r));
}

} // namespace

std::string ImageFileMessage(ImageFileResult result)
{
    switch (result) {
    case ImageFileResult::NotSupported:
        return "Not Supported File Type";
    case ImageFileResult::Broken:
        return "Broken Image File";
    case ImageFileResult::TooLarge:
        return "Image Too Large";
    default:
        return {};
    }
}

ImageFileResult LoadImageFile(const std::string& path, std::size_t capacity, ImportedImage& image)
{
    std::ifstream file = platform::openReadableStream(path);
    if (!file)
        return ImageFileResult::CannotOpen;
    // Zeroed first, so a file shorter than two bytes matches neither signature and ends as
    // NotSupported.
    char magic[2] = {};
    file.read(magic, 2);
    file.close();
    if (magic[0] == 'B' && magic[1] == 'M')
        return LoadBmpImageFile(path, capacity, image);
    if (static_cast<std::uint8_t>(magic[0]) == 0xFF && static_cast<std::uint8_t>(magic[1]) == 0xD8)
        return LoadJpegImageFile(path, capacity, image);
    return ImageFileResult::NotSupported;
}

ImageFileResult LoadBmpImageFile(const std::string& path, std::size_t capacity, ImportedImage& image)
{
    std::ifstream file = platform::openReadableStream(path);
    // Seeking on a stream that did not open fails too, so the one test below covers both the open
    // and the seek.
    file.seekg(0, std::ios::end);
    if (!file)
        return ImageFileResult::CannotOpen;
    const std::streamoff fileSize = file.tellg();
    file.seekg(0);
    std::uint8_t header[kBmpFileHeader + kBmpInfoHeader];
    if (fileSize < static_cast<std::streamoff>(sizeof header) || !file.read(reinterpret_cast<char*>(header), sizeof header))
        return ImageFileResult::Broken;
    const std::uint8_t* info = header + kBmpFileHeader;
    const std::uint32_t offset = get32(header + 10);
    const std::uint32_t infoSize = get32(info);
    const auto width = static_cast<std::int32_t>(get32(info + 4));
    const auto height = static_cast<std::int32_t>(get32(info + 8));
    const std::uint16_t planes = get16(info + 12);
    const std::uint16_t bits = get16(info + 14);
    const std::uint32_t compression = get32(info + 16);
    // Info headers longer than 40 bytes are accepted, because they begin with the same fields at
    // the same positions.
    if (infoSize < kBmpInfoHeader || planes != 1)
        return ImageFileResult::Broken;
    if (bits != 24 || compression != 0)
        return ImageFileResult::NotSupported;
    // A negative height is a top-down picture.
    const bool topDown = height < 0;
    // Widened before the negation, because -2147483648 has no positive counterpart in 32 bits.
    const std::int64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    const std::size_t bytes = imageBytes(width, rows);
    if (bytes == 0)
        return ImageFileResult::Broken;
    if (bytes > capacity)
        return ImageFileResult::TooLarge;
    // The pixels must start after both headers and end inside the file. A 2 x 2 picture has rows
    // of 8 bytes, so with offset 54 the file needs at least 54 + 16 = 70 bytes.
    if (offset < kBmpFileHeader + infoSize || static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(bytes) > fileSize)
        return ImageFileResult::Broken;

    ImportedImage read;
    read.width = width;
    read.height = static_cast<int>(rows);
    read.pixels.resize(bytes);
    // File rows are padded to 4 bytes like the engine's, so the rows copy as they are.
    file.seekg(offset);
    if (!file.read(reinterpret_cast<char*>(read.pixels.data()), static_cast<std::streamsize>(bytes)))
        return ImageFileResult::Broken;
    // A positive height means the file stores the bottom row first, while ImportedImage wants the
    // top row first.
    if (!topDown)
        flipRows(read);
    image = std::move(read);
    return ImageFileResult::Loaded;
}

ImageFileResult LoadJpegImageFile(const std::string& path, std::size_t capacity, ImportedImage& image)
{
    std::ifstream file = platform::openReadableStream(path);
    file.seekg(0, std::ios::end);
    if (!file)
        return ImageFileResult::CannotOpen;
    const std::streamoff fileSize = file.tellg();
    if (fileSize <= 0)
        return ImageFileResult::Broken;
    // Checked before the file is read into memory. The INT32_MAX limit is there because the
    // decoder takes the length as an int.
    if (static_cast<std::uint64_t>(fileSize) > capacity || fileSize > INT32_MAX)
        return ImageFileResult::TooLarge;
    std::vector<std::uint8_t> jpeg(static_cast<std::size_t>(fileSize));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(jpeg.data()), fileSize))
        return ImageFileResult::Broken;
    const int length = static_cast<int>(fileSize);
    int width = 0, height = 0;
    // The size is read ahead of decoding so that the pixel buffer can be checked against the
    // capacity and allocated first.
    if (!imgproc::GetJpegImageSize(nullptr, jpeg.data(), width, height, length))
        return ImageFileResult::Broken;
    const std::size_t bytes = imageBytes(width, height);
    if (bytes == 0)
        return ImageFileResult::Broken;
    if (bytes > capacity)
        return ImageFileResult::TooLarge;
    // Width and height stay 0 here for the decoder to fill in; if they then differ from the size
    // the buffer was made for, the file counts as Broken.
    ImportedImage read;
    read.pixels.resize(bytes);
    // The decoder gets the real size of the buffer; a JPEG of other than one or three channels needs
    // more and fails.
    if (!imgproc::DecodeJpegToDib(read.pixels.data(), read.pixels.size(), jpeg.data(), read.width, read.height, length)
        || read.width != width || read.height != height)
        return ImageFileResult::Broken;
    image = std::move(read);
    return ImageFileResult::Loaded;
}

void ImageGreenTo8Bit(ImportedImage& image)
{
    // Source rows are padded but the samples are packed without gaps: at width 2 the stride is 8,
    // so sample 2, the first of row 1, comes from byte 8 + 1 = 9. A buffer too short for its
    // stated size is left unchanged.
    const std::size_t stride = rgb24Stride(image.width);
    if (image.pixels.size() < stride * static_cast<std::size_t>(image.height))
        return;
    std::size_t k = 0;
    // Sample k never lies beyond the pixel it comes from, so the rewrite runs in place.
    for (int r = 0; r < image.height; ++r)
        for (int x = 0; x < image.width; ++x)
            image.pixels[k++] = image.pixels[static_cast<std::size_t>(r) * stride + 3 * static_cast<std::size_t>(x) + 1];
}

} // namespace lumera
