// Still capture on the engine's buffers.
#include "lumera/capture/still_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ImageProc/ImgProc/geometry_marks.h"
#include "ImageProc/ImgProc/jpeg_codec.h"
#include "lumera/capture/capture_naming.h"
#include "lumera/capture/still_files.h"
#include "lumera/capture_engine.h"
#include "lumera/engine_globals.h"
#include "lumera/pipeline_routines.h"
#include "lumera/shared/file_functions.h"
#include "lumera/shared/path_text.h"
#include "platform/core/clock.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "plinth/register_files.h"

namespace lumera {

namespace {

// Saves the engine's current frame as raw bytes, as a BMP of the display image or as a JPEG
// encoded from that image. The picture is first copied out under the buffers' reading lock, then
// checked for being empty and only then written, so the lock is not held during disk work.
// makeRegisterDump() fills the dump that later BMP and JPEG saves pass to their writers, so it has
// to run before them. Failed saves are reported through boxes posted to the UI thread.
bool isJpegFormat(int format)
{
    return format == 6 || format == 7 || format == 8;
}

} // namespace

// Below 3 the format names one file, the path as given; from 3 up it is a set of flags, so 5 gives
// a .bmp and a .jpg. Flag 8 sends the picture to the host's buffer, hence no files. The extensions
// must match those saveStillByFlags() writes, or the test for free names looks at the wrong files.
std::vector<std::string> StillFiles(const std::string& path, int format)
{
    if (format < 3)
        return { path };
    std::vector<std::string> files;
    if (format & 8)
        return files;
    if (format & 4)
        files.push_back(ChangeExtension(path, ".bmp"));
    if (format & 2)
        files.push_back(ChangeExtension(path, ".raw"));
    if (format & 1)
        files.push_back(ChangeExtension(path, ".jpg"));
    return files;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in = platform::openReadableStream(path);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is no error, so an empty file gives true and no bytes.
    return !in.bad();
}

template <class Write> bool StillCapture::writeReported(const std::string& path, Write write)
{
    int error = 0;
    const bool written = write(&error);
    // A writer that fails but leaves the error at 0 gets no box; the caller still sees false.
    if (!written && error != 0)
        engine_.postBoxOnUiThread(platform::saveFailedText(path, error));
    return written;
}

std::string StillCapture::registerDumpPath() const
{
    return inFolder(engineGlobals().dumpFolder, "RBUSMDump.txt");
}

void StillCapture::makeRegisterDump()
{
    // Cleared first, so that no early return leaves an earlier still's registers to go into this
    // one.
    dump_.clear();
    const std::string list = inFolder(engineGlobals().registerFolder, "ReadReg.ztt");
    const std::string path = registerDumpPath();
    // FileExists opens the list: what the read-back then cannot do is save the dump.
    if (!FileExists(list))
        return;
    // The read-back shows no box itself: it would come up while the capture holds the frames. Why
    // the dump was not saved comes up with the still's boxes; the file there is an earlier dump.
    constexpr int kListing = 2;
    if (RWRegFileVer7(list, path, 0, kListing) == -2) {
        // Taken at once, before another call can overwrite errno.
        const int error = errno;
        // The dump folder is the current one unless the host named one: the box says which.
        engine_.postBoxOnUiThread(platform::saveFailedText(platform::pathWithFolder(path), error));
        return;
    }
    // A failed read may have filled part of the vector; half a dump is dropped.
    if (!ReadWholeFile(path, dump_))
        dump_.clear();
}

void StillCapture::waitForPipeline() const
{
    // Waits at most 100 times 10 ms, about a second, and then goes on even if the pipeline is
    // still busy.
    for (int i = 0; i < 100 && engine_.state().get(vs::kPipelineBusy) == 1; ++i)
        platform::sleepMs(10);
}

std::vector<std::uint8_t> StillCapture::rawFrame() const
{
    const ViewerState s = engine_.state();
    const FrameBuffers& b = engine_.buffers();
    if (!b.allocated())
        return {};
    const std::size_t capacity = b.capacity();
    // A negative length from the state becomes 0; a large one is cut to the buffer's capacity
    // below.
    std::size_t length = static_cast<std::size_t>(std::max(s.get(vs::kDataLength), 0));
    if (isJpegFormat(s.get(vs::kPixelFormat))) {
        // A JPEG frame has its own length, which replaces the state's. If the stream looks broken,
        // the state's length stays and the capture goes on after the box.
        const int jpeg = JpegStreamLength(b.raw(), capacity, engine_.frameWidth(), engine_.frameHeight());
        if (jpeg < 0)
            engine_.postBoxOnUiThread("The Jpeg image seems be broken  \n Anyway QusoTool will capture image ");
        else
            length = static_cast<std::size_t>(jpeg);
    }
    length = std::min(length, capacity);
    const auto lock = b.lockForReading();
    // The returned vector is built before the lock is released.
    return { b.raw(), b.raw() + length };
}

std::vector<std::uint8_t> StillCapture::displayImage() const
{
    const FrameBuffers& b = engine_.buffers();
    // The image is taken whole or not at all: a frame size that needs more than the buffer holds
    // gives an empty vector, which callers treat as no picture.
    const std::size_t bytes = rgb24Stride(engine_.frameWidth()) * static_cast<std::size_t>(engine_.frameHeight());
    if (!b.allocated() || bytes > b.capacity())
        return {};
    const auto lock = b.lockForReading();
    return { b.display(), b.display() + bytes };
}

std::vector<std::uint8_t> StillCapture::jpegImage() const
{
    const int w = engine_.frameWidth();
    const int h = engine_.frameHeight();
    const std::vector<std::uint8_t> display = displayImage();
    if (display.empty())
        return {};
    // Upright rows for the encoder; the display buffer stays as it is.
    std::vector<std::uint8_t> upright(display.size());
    imgproc::FlipRgb24VerticalCopy(display.data(), upright.data(), w, h);
    const ViewerState s = engine_.state();
    const int quality = std::clamp(s.get(vs::kJpegQuality), 0, 100);
    // The clamped quality goes back into the state, so a setting of 150 reads as 100 afterwards.
    s.set(vs::kJpegQuality, quality);
    // The extra 65536 bytes leave room for a JPEG larger than its pixels, as headers alone can
    // make it for a tiny picture.
    std::vector<std::uint8_t> jpeg(display.size() + 65536);
    const int length = imgproc::EncodeRgb24ToJpegMemory(jpeg.data(), jpeg.size(), upright.data(), w, h, 1, quality);
    if (length <= 0)
        return {};
    jpeg.resize(static_cast<std::size_t>(length));
    return jpeg;
}

bool StillCapture::havePicture(const std::string& path, const std::vector<std::uint8_t>& picture)
{
    if (!picture.empty())
        return true;
    // No frame to take (the viewer closed while its file dialog was up, the encoder gave nothing):
    // an empty file would pass for a still, and no file at all without a word for a save that worked.
    engine_.postBoxOnUiThread(platform::saveFailedText(path, ENODATA));
    return false;
}

bool StillCapture::saveStill(const std::string& path, int format, FileCreation creation)
{
    bool written = false;
    if (format == kStillRaw) {
        const std::vector<std::uint8_t> raw = rawFrame();
        // A raw still returns here: it takes no register dump, and only JPEG and BMP stills go on
        // to record their name and tell the host.
        return havePicture(path, raw)
            && writeReported(path, [&](int* error) { return WriteRawStillFile(path, raw, creation, error); });
    } else if (format == kStillJpeg) {
        const std::vector<std::uint8_t> jpeg = jpegImage();
        written = havePicture(path, jpeg) && writeReported(path, [&](int* error) {
            return WriteJpegStillFile(path, jpeg, dump_, creation, error);
        });
    } else if (format == kStillBmp) {
        const std::vector<std::uint8_t> image = displayImage();
        written = havePicture(path, image) && writeReported(path, [&](int* error) {
            return WriteBmpStillFile(
                path, image.data(), engine_.frameWidth(), engine_.frameHeight(), dump_, creation, error);
        });
    }
    // An unknown format also ends here, with no box.
    if (!written)
        return false;
    EngineGlobals& g = engineGlobals();
    {
        // The name is set before the host is told, so its handler finds the new path, and the lock
        // ends first, so reading the name there does not wait on this thread.
        std::lock_guard lock(g.nameMutex);
        g.capturedName = path;
    }
    if (const platform::WindowHandle host = engine_.hostWindow())
        platform::sendMessage(host, platform::WM_USER, kHostStillSaved, 0);
    return true;
}

bool StillCapture::saveStillByFlags(const std::string& path, int flags, FileCreation creation)
{
    if (flags & 8) {
        std::uint8_t* target = engineGlobals().hostCaptureBuffer.load();
        if (!target) {
            engine_.postBoxOnUiThread("Capturing buffer is not initialized");
            return false;
        }
        // The host's buffer holds a display image or a raw frame, as the export's contract says.
        std::vector<std::uint8_t> product;
        // One picture fits the buffer's use, so the first flag set wins: 4, then 2, then 1. With
        // 14, only the display image is taken.
        if (flags & 4)
            product = displayImage();
        else if (flags & 2)
            product = rawFrame();
        else if (flags & 1)
            product = jpegImage();
        if (!product.empty())
            std::memcpy(target, product.data(), product.size());
        return true;
    }
    // The flagged kinds are tried one after another, whatever became of the one before. The
    // earlier result stands last in each condition, so it cannot skip a write: with flags 6 and a
    // failed BMP, the raw file is still written and the result is false.
    bool ok = true;
    if (flags & 4) {
        const std::vector<std::uint8_t> image = displayImage();
        const std::string bmp = ChangeExtension(path, ".bmp");
        ok = havePicture(bmp, image) && writeReported(bmp, [&](int* error) {
            return WriteBmpStillFile(
                bmp, image.data(), engine_.frameWidth(), engine_.frameHeight(), dump_, creation, error);
        }) && ok;
    }
    if (flags & 2) {
        const std::string raw = ChangeExtension(path, ".raw");
        const std::vector<std::uint8_t> frame = rawFrame();
        ok = havePicture(raw, frame)
            && writeReported(raw, [&](int* error) { return WriteRawStillFile(raw, frame, creation, error); })
            && ok;
    }
    if (flags & 1) {
        const std::vector<std::uint8_t> jpeg = jpegImage();
        const std::string jpg = ChangeExtension(path, ".jpg");
        ok = havePicture(jpg, jpeg)
            && writeReported(jpg, [&](int* error) { return WriteJpegStillFile(jpg, jpeg, dump_, creation, error); })
            && ok;
    }
    return ok;
}

bool StillCapture::saveDisplayBmp(const std::string& path)
{
    // Neither a box nor the register dump is involved here; false is all the caller learns of a
    // missing picture or a failed write.
    const std::vector<std::uint8_t> image = displayImage();
    return !image.empty() && WriteBmpFile(path, image.data(), engine_.frameWidth(), engine_.frameHeight());
}

} // namespace lumera
