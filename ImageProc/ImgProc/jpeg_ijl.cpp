// The Intel JPEG Library's decode calls over libjpeg.
#include "ImageProc/ImgProc/jpeg_ijl.h"

#include "ImageProc/ImgProc/jpeg_codec.h"

namespace imgproc {

namespace {

// One channel comes out as B, G, R; three as B, G, R; four as four channels; any other count as
// the JPEG's own channels. Rows are padded to 4 bytes.
bool ijlPlan(int w, int, int components, J_COLOR_SPACE jpegSpace, detail::JpegRowPlan& plan)
{
    int channels;
    J_COLOR_SPACE space;
    if (components == 1 || components == 3) {
        channels = 3;
        space = JCS_EXT_BGR;
    } else if (components == 4 && (jpegSpace == JCS_CMYK || jpegSpace == JCS_YCCK)) {
        channels = 4;
        space = JCS_CMYK;
    } else {
        channels = components;
        space = jpegSpace;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(channels);
    plan = {space, channels, (bytes + 3) & ~static_cast<std::size_t>(3), false};
    return true;
}

} // namespace

int DecodeJpegBufferIjl(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* jpeg, int length)
{
    int w = 0, h = 0;
    return DecodeJpegToDib(dst, capacity, jpeg, w, h, length);
}

int GetJpegImageSize(const void*, const std::uint8_t* jpeg, int& width, int& height, int length)
{
    width = height = 0;
    int w = 0, h = 0;
    if (!detail::decodeJpegMemory(jpeg, length, nullptr, 0, ijlPlan, w, h))
        return 0;
    width = w;
    height = h;
    return 1;
}

int DecodeJpegToDib(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* jpeg, int& width, int& height,
                    int length)
{
    width = height = 0;
    if (!dst)
        return 0;
    return detail::decodeJpegMemory(jpeg, length, dst, capacity, ijlPlan, width, height) ? 1 : 0;
}

} // namespace imgproc
