// JPEG coding in memory through libjpeg.
#include "ImageProc/ImgProc/jpeg_codec.h"

#include <cstring>
#include <filesystem>

#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/jpeg_memory.h"
#include "ImageProc/ImgProc/rgb_rows.h"

namespace imgproc {

namespace {

using std::size_t;
using std::uint8_t;

// Turns pixel rows into a JPEG stream in memory and back, and reads an image's size from memory or
// from a file. The decoding entry points pass decodeJpegMemory a plan function that picks the
// output layout from the header, while the encoding ones describe their source rows to
// compressRows. Both drivers hand libjpeg up to 16 row pointers at a time. Each libjpeg object is
// paired with a JpegErrorManager, and its setjmp has to run before the first library call that can
// fail, because errors come back as a longjmp.
constexpr int kRowBatch = 16;

// Replaces the standard output_message, which would print to stderr, so warnings such as a
// truncated stream pass silently.
void quietMessage(j_common_ptr) {}

// Everything between setjmp and a possible longjmp here is plain data: no destructor is skipped.
int compressRows(uint8_t* out, size_t capacity, const uint8_t* src, size_t stride, int w, int h, J_COLOR_SPACE inSpace,
                 int inComponents, bool grey, int quality)
{
    jpeg_compress_struct cinfo;
    // Zeroing lets the recovery branch call jpeg_destroy_compress even when creation itself
    // failed: a null memory manager makes it a no-op.
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    cinfo.err = InitJpegErrorManager(err);
    if (setjmp(err.recovery)) {
        jpeg_destroy_compress(&cinfo);
        return -1;
    }
    jpeg_create_compress(&cinfo);
    JpegMemoryDestination(&cinfo, out, capacity);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = inComponents;
    cinfo.in_color_space = inSpace;
    // The defaults depend on in_color_space, so they come after it, and before the colour space
    // and quality calls, whose settings they would overwrite.
    jpeg_set_defaults(&cinfo);
    if (grey && inSpace != JCS_GRAYSCALE)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    // TRUE keeps the quantisation tables within the 8-bit range that baseline JPEG allows.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[kRowBatch];
    // jpeg_write_scanlines advances next_scanline, which drives the loop: 40 rows go out as 16, 16
    // and 8.
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION first = cinfo.next_scanline;
        JDIMENSION n = 0;
        for (; n < kRowBatch && first + n < cinfo.image_height; ++n)
            rows[n] = const_cast<JSAMPROW>(src + stride * (first + n));
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_compress(&cinfo);
    // Finishing flushes the last partial chunk, so the total is complete only now. It must be read
    // before the destroy call, which frees the destination structure along with the object's
    // pools.
    const size_t written = GetJpegMemoryDestinationSize(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return static_cast<int>(written);
}

bool rgbPlan(int w, int, int components, J_COLOR_SPACE, detail::JpegRowPlan& plan)
{
    if (components != 1 && components != 3)
        return false;
    plan = {JCS_RGB, 3, 3 * static_cast<size_t>(w), false};
    return true;
}

bool dibPlan(int w, int, int components, J_COLOR_SPACE, detail::JpegRowPlan& plan)
{
    if (components != 1 && components != 3)
        return false;
    // JCS_EXT_BGR makes the library write B, G, R itself, so no swap pass follows.
    plan = {JCS_EXT_BGR, 3, static_cast<size_t>(filledStride(w)), true};
    return true;
}

uint8_t* decodeOrNull(uint8_t* dst, size_t capacity, const uint8_t* jpeg, int& width, int& height, int length,
                      detail::JpegPlanFn plan)
{
    width = height = 0;
    if (!dst)
        return nullptr;
    // Locals receive the size because decodeJpegMemory can report it and still fail; the caller's
    // values then stay 0.
    int w = 0, h = 0;
    if (!detail::decodeJpegMemory(jpeg, length, dst, capacity, plan, w, h))
        return nullptr;
    width = w;
    height = h;
    return dst;
}

} // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& m)
{
    jpeg_error_mgr* pub = jpeg_std_error(&m.pub);
    // Set after jpeg_std_error, which fills in the whole table and would undo both overrides.
    pub->error_exit = JpegErrorExit;
    pub->output_message = quietMessage;
    return pub;
}

void JpegErrorExit(j_common_ptr cinfo)
{
    // The cast holds because pub is the first member of JpegErrorManager. The function that called
    // setjmp must still be running.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->recovery, 1);
}

namespace detail {

bool decodeJpegMemory(const uint8_t* jpeg, int length, uint8_t* dst, size_t capacity, JpegPlanFn plan, int& width,
                      int& height)
{
    width = height = 0;
    if (!jpeg || length <= 0)
        return false;
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    cinfo.err = InitJpegErrorManager(err);
    if (setjmp(err.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    JpegMemorySource(&cinfo, jpeg, static_cast<size_t>(length));
    jpeg_read_header(&cinfo, TRUE);
    // Stored before the plan is consulted, so an image refused later still leaves its size in
    // width and height.
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    // With no destination this is a size query: the plan is not called and may be one that would
    // refuse the image.
    if (!dst) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    JpegRowPlan p{};
    bool ok = plan(width, height, cinfo.num_components, cinfo.jpeg_color_space, p);
    if (ok) {
        cinfo.out_color_space = p.space;
        // Works out the output size for the chosen colour space without decoding, so the checks
        // below run before any byte of dst is written.
        jpeg_calc_output_dimensions(&cinfo);
        const size_t need = p.stride * cinfo.output_height;
        // The library writes output_width * output_components bytes per row, so the count must
        // match the plan and the row must fit its stride. A 5 x 2 image with a stride of 16 needs
        // 32 bytes of capacity.
        ok = cinfo.output_components == p.components
             && static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(p.components) <= p.stride
             && need <= capacity;
    }
    if (!ok) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const JDIMENSION rowsTotal = cinfo.output_height;
    JSAMPROW rows[kRowBatch];
    while (cinfo.output_scanline < rowsTotal) {
        const JDIMENSION first = cinfo.output_scanline;
        JDIMENSION n = 0;
        for (; n < kRowBatch && first + n < rowsTotal; ++n) {
            // Bottom-up output sends the first decoded row to the end of dst: with 40 rows,
            // decoded row 16 lands in row 23.
            const JDIMENSION row = p.bottomUp ? rowsTotal - 1 - (first + n) : first + n;
            rows[n] = dst + p.stride * row;
        }
        // The library may deliver fewer rows than asked; the next pass rebuilds the pointers from
        // output_scanline, so none is skipped.
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace detail

uint8_t* DecodeJpegMemoryToRgb24(uint8_t* dst, size_t capacity, const uint8_t* jpeg, int& width, int& height,
                                 int length)
{
    return decodeOrNull(dst, capacity, jpeg, width, height, length, rgbPlan);
}

uint8_t* DecodeJpegMemoryToDib(uint8_t* dst, size_t capacity, const uint8_t* jpeg, int& width, int& height,
                               int length)
{
    return decodeOrNull(dst, capacity, jpeg, width, height, length, dibPlan);
}

int GetJpegFileSize(const char* path, int& width, int& height)
{
    width = height = 0;
    if (!path)
        return 0;
    // A folder opens for reading here and a FIFO blocks: only a regular file is read. (The image
    // library stays free of the platform layer, so the check is its own.)
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    cinfo.err = InitJpegErrorManager(err);
    // file is set before setjmp and not changed afterwards, so its value is still defined after
    // the jump and it can be closed here.
    if (setjmp(err.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return 1;
}

int EncodeRgb24ToJpegMemory(uint8_t* out, size_t capacity, const uint8_t* src, int w, int h, int colour, int quality)
{
    if (!src || w <= 0 || h <= 0)
        return 0;
    if (!out)
        return -1;
    // libjpeg reads B, G, R directly, so the caller's image keeps its byte order.
    if (colour)
        return compressRows(out, capacity, src, static_cast<size_t>(filledStride(w)), w, h, JCS_EXT_BGR, 3, false,
                            quality);
    return compressRows(out, capacity, src, static_cast<size_t>(w), w, h, JCS_GRAYSCALE, 1, true, quality);
}

int EncodeBottomUpBgrToJpegMemory(uint8_t* out, size_t capacity, uint8_t* work, const uint8_t* src, int w, int h,
                                  int colour, int quality)
{
    if (!work || !src || w <= 0 || h <= 0)
        return 0;
    if (!out)
        return -1;
    // compressRows steps forward through memory with an unsigned stride and cannot walk rows
    // upwards, so the flip is done into work first.
    FlipSwapToTight(src, work, w, h);
    // The work image is R, G, B: grey is made from it by the coder.
    return compressRows(out, capacity, work, 3 * static_cast<size_t>(w), w, h, JCS_RGB, 3, colour == 0, quality);
}

} // namespace imgproc
