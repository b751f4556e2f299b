// The frame pipeline: capture request gates, host callbacks, the image plug-in, the stream-out,
// the frame-rate measure, the image exchange request and the refusal of short frames.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lumera/image_exchange.h"
#include "lumera/pipeline_routines.h"
#include "outside/plinthif/plinthif.h"
#include "platform/core/instance.h"
#include "platform/core/process.h"
#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"
#include "tests/lumera/engine_fixture.h"
#include "tests/support/wait.h"

namespace lumera::test {
namespace {

using platform::WM_USER;

// The pattern rises by 13 per byte, and i / 256 adds one more for each further block of 256.
// Without that term it would repeat after 256 bytes; with it and seed 1, v[0] is 1 but v[256] is
// 2, so a copy that is off by one block does not compare equal.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 256);
    return v;
}

// Message boxes are answered with IDOK and their texts kept in boxes, so a test can check what
// would have been shown without a dialog stopping it.
class PipelineTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        previousHook
            = platform::setMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
                  boxes.push_back(text);
                  return platform::IDOK;
              });
    }
    void TearDown() override
    {
        // The hook's lambda holds this, so it must be gone before the fixture is destroyed; a box
        // raised later would otherwise write into a dead boxes vector.
        platform::setMessageBoxHook(previousHook);
        EngineTest::TearDown();
    }
    std::vector<std::string> boxes;
    platform::MessageBoxHook previousHook;
};

// A skipped frame neither counts as processed nor reaches the dialog. With a skip of 2 and frames
// of 2000 bytes, above the minimum of 1000, frames 1 and 2 are used up and frame 3 sends the
// request. Firing clears the pending word and the code, and the code moves to the last-request
// word.
TEST_F(PipelineTest, CaptureRequestSkipsFramesThenFires)
{
    configure(103, 64, 8);
    setWord(vs::kRequestMinLength, 1000);
    setWord(vs::kRequestSkip, 2);
    setWord(vs::kRequestCode, 0x110); // JPEG still, posted
    setWord(vs::kRequestPending, 1);
    auto frame = bytes(2000);
    for (int i = 0; i < 2; ++i) {
        deliver(frame);
        EXPECT_EQ(word(vs::kProcessedFrames), 0);
        EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestCapture), 0);
    }
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestCapture), 1);
    EXPECT_EQ(word(vs::kRequestPending), 0);
    EXPECT_EQ(word(vs::kRequestCode), 0);
    EXPECT_EQ(word(vs::kLastRequestCode), 0x110);
}

// Each 500-byte frame misses the minimum of 1000 and raises the failure count. The request
// survives 256 misses; the next one gives it up, which clears the pending word, the code and the
// count, sets the failed word and, as the fail message is switched on, shows one box. The dialog
// never gets the request.
TEST_F(PipelineTest, CaptureRequestFailsOnThe257thFrame)
{
    configure(103, 64, 8);
    setWord(vs::kRequestMinLength, 1000);
    setWord(vs::kRequestCode, 0x110);
    setWord(vs::kRequestFailMessage, 1);
    setWord(vs::kRequestPending, 1);
    auto frame = bytes(500);
    for (int i = 0; i < 256; ++i)
        deliver(frame);
    EXPECT_EQ(word(vs::kRequestFailures), 256);
    EXPECT_EQ(word(vs::kRequestPending), 1);
    deliver(frame);
    EXPECT_EQ(word(vs::kRequestPending), 0);
    EXPECT_EQ(word(vs::kRequestCode), 0);
    EXPECT_EQ(word(vs::kRequestFailures), 0);
    EXPECT_EQ(word(vs::kRequestFailed), 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{ "Capture Fail!\n Please try again.." }));
    EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestCapture), 0);
}

// In mode 2 the frame's first four bytes decide. The plain frame starts 1, 14, 27, 40 and is
// counted as a failure, but the request stays pending; the frame that starts 55 AA FF 00 fires it.
TEST_F(PipelineTest, MarkerConditionWaitsForTheMarker)
{
    configure(103, 64, 8);
    setWord(vs::kRequestMode, 2);
    setWord(vs::kRequestCode, 0x101);
    setWord(vs::kRequestPending, 1);
    auto plain = bytes(600);
    deliver(plain);
    EXPECT_EQ(word(vs::kRequestFailures), 1);
    auto marked = bytes(600);
    marked[0] = 0x55, marked[1] = 0xAA, marked[2] = 0xFF, marked[3] = 0x00;
    deliver(marked);
    EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestCapture), 1);
    EXPECT_EQ(word(vs::kRequestPending), 0);
}

// last starts at 0xAB, so the zero expected by the test can come only from a callback that really
// read the byte. Assigning {} brings that start value back, which matters because the object is
// shared by several tests.
struct RawSeen {
    std::vector<std::uint8_t> head;
    std::uint32_t size = 0;
    std::uint8_t last = 0xAB;
    int calls = 0;
} rawSeen;

void rawCallback(std::uint8_t* frame, std::uint32_t size)
{
    ++rawSeen.calls;
    rawSeen.size = size;
    rawSeen.head.assign(frame, frame + 16);
    rawSeen.last = frame[size - 1]; // the whole figure must be readable
}

// With a raw callback set, frames go to it and are counted in their own word, while the processed
// count and the host notice stay untouched. The size passed is a fixed figure and not the 512
// bytes delivered: the frame's own last byte is 245, yet the last byte of the reported size reads
// as zero.
TEST_F(PipelineTest, RawCallbackTakesTheFrameInsteadOfThePipeline)
{
    const unsigned ztDisplay = platform::registerWindowMessage("ZT Display");
    Recorder topLevel;
    const platform::WindowHandle top = platform::registerTarget(&topLevel, true);
    rawSeen = {};
    engine->setRawFrameCallback(rawCallback);
    configure(103, 64, 8);
    auto frame = bytes(512);
    for (int i = 0; i < 3; ++i)
        deliver(frame);
    // The display messages arrive through the message queue, so the test has to pump until three
    // are there before it looks at them.
    zt::test::pumpUntil([&] { return topLevel.received.size() >= 3; });
    EXPECT_EQ(rawSeen.calls, 3);
    EXPECT_EQ(rawSeen.size, kRawCallbackFigure);
    EXPECT_EQ(rawSeen.head, std::vector<std::uint8_t>(frame.begin(), frame.begin() + 16));
    EXPECT_EQ(rawSeen.last, 0);
    EXPECT_EQ(word(vs::kRawCallbackFrames), 3);
    EXPECT_EQ(word(vs::kProcessedFrames), 0);
    EXPECT_EQ(host.count(WM_USER, kHostFrameProcessed), 0);
    // The number sent along is the count before the frame is added: three frames give 0, 1, 2
    // while the word ends at 3. Filtering by message and wParam keeps other traffic to this target
    // out of the comparison.
    std::vector<platform::LParam> counters;
    for (const Message& m : topLevel.received)
        if (m.msg == ztDisplay && m.wParam == 48)
            counters.push_back(m.lParam);
    EXPECT_EQ(counters, (std::vector<platform::LParam>{ 0, 1, 2 }));
    // topLevel is a local object, so it has to leave the target registry before the test returns.
    platform::unregisterTarget(top);
}

struct ProcessedSeen {
    std::uint8_t* image = nullptr;
    std::uint32_t width = 0, height = 0;
    std::uint8_t first = 0;
} processedSeen;

// The first byte is read during the call and kept, so the check does not depend on what the buffer
// holds later.
void processedCallback(std::uint8_t* image, std::uint32_t width, std::uint32_t height)
{
    processedSeen = {image, width, height, image[0]};
}

// The frame is exactly 64 x 8 x 3 = 1536 bytes and orientation 1 leaves the rows in place, so the
// first byte of the image must be the frame's first byte. The pointer handed over is the engine's
// processed buffer itself, and the frame still counts as processed, unlike with the raw callback.
TEST_F(PipelineTest, ProcessedCallbackSeesTheProcessedImage)
{
    processedSeen = {};
    engine->setProcessedFrameCallback(processedCallback);
    configure(103, 64, 8);
    setWord(vs::kOrientation, 1);
    auto frame = bytes(64 * 8 * 3, 7);
    deliver(frame);
    EXPECT_EQ(processedSeen.image, buffers().processed());
    EXPECT_EQ(processedSeen.width, 64u);
    EXPECT_EQ(processedSeen.height, 8u);
    EXPECT_EQ(processedSeen.first, frame[0]);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
}

TEST_F(PipelineTest, StreamRecordWriterRunsAfterTheDisplayCopyWhileARecordingIsArmed)
{
    std::vector<std::uint8_t> displayAtWrite;
    int writes = 0;
    // The writer copies the start of the display buffer at the moment it is called, which is what
    // lets the test tell whether the display copy came first.
    engine->setStreamRecordWriter([&] {
        ++writes;
        displayAtWrite.assign(buffers().display(), buffers().display() + 3);
        return 1;
    });
    configure(103, 64, 8);
    setWord(vs::kOrientation, 1);
    auto frame = bytes(64 * 8 * 3, 7);
    // Record types -1 and 9 do not arm a recording, so the writer must stay silent; 10, 13 and 17
    // below do.
    for (int type : {-1, 9}) {
        setWord(vs::kRecordType, type);
        deliver(frame);
    }
    EXPECT_EQ(writes, 0);
    for (int type : {10, 13, 17}) {
        setWord(vs::kRecordType, type);
        // Each frame takes its type as seed, so successive pictures differ: the last one starts
        // 17, 30, 43 and the one before it 13, 26, 39. A writer called ahead of the display copy
        // would see the older three.
        frame = bytes(frame.size(), static_cast<std::uint8_t>(type));
        deliver(frame);
    }
    EXPECT_EQ(writes, 3);
    // The writer sees this frame's display image, not the previous one.
    EXPECT_EQ(displayAtWrite, std::vector<std::uint8_t>(frame.begin(), frame.begin() + 3));
}

void dropEverything(std::int32_t* settings, std::uint8_t*)
{
    settings[vs::kPreVerdict] = 0x99;
}

// The verdict set by the pre-processing entry is acted on before the raw callback is reached, so
// that callback sees nothing. The dropped frame still counts as offered, and the busy word must be
// released or later frames would be kept out.
TEST_F(PipelineTest, PreProcessingVerdictDropsTheFrame)
{
    rawSeen = {};
    engine->setRawFrameCallback(rawCallback);
    PostmillEntryPoints entry;
    entry.pre = dropEverything;
    engine->setPostmill(entry);
    configure(103, 64, 8);
    auto frame = bytes(512);
    deliver(frame);
    EXPECT_EQ(rawSeen.calls, 0);
    EXPECT_EQ(word(vs::kPipelineBusy), 0);
    EXPECT_EQ(word(vs::kOfferedFrames), 1);
    EXPECT_EQ(dialog.count(kFrameNotice, 0), 1); // the intake's notice still goes out
}

// Format 16 carries one byte per pixel, 8 x 4 = 32 bytes, and the plug-in repeats that byte in all
// three colour channels. A display row is 8 x 3 = 24 bytes, so pixel x = 2, y = 1 occupies display
// bytes 30 to 32 and must equal frame[10].
TEST_F(PipelineTest, PostmillIsBoundByNameAndConvertsItsFormat)
{
    PostmillBinding binding;
    ASSERT_EQ(LoadPostmill(platform::programDir() / kPostmillFileName, binding), 0);
    engine->setPostmill(binding.entry);
    setWord(vs::kOrientation, 1);
    configure(16, 8, 4);
    setWord(vs::kLengthCheck, 0);
    auto frame = bytes(32);
    deliver(frame);
    ASSERT_EQ(word(vs::kProcessedFrames), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(buffers().display()[y * 24 + x * 3 + c], frame[y * 8 + x]) << x << "," << y;
    configure(17, 8, 4); // a plug-in format it does not know: dropped at mid-processing
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(word(vs::kPipelineBusy), 0);
}

// Result 1 stands for a library that is not there, result 2 for one that loads but does not bind
// as the plug-in. In the second case the binding still holds the module.
TEST_F(PipelineTest, PostmillLoadResults)
{
    PostmillBinding binding;
    EXPECT_EQ(LoadPostmill(env->root() / "none" / kPostmillFileName, binding), 1);
    EXPECT_EQ(LoadPostmill(platform::programDir() / "libplinthif.so", binding), 2);
    EXPECT_TRUE(binding.module);
}

// No plug-in is set, so nothing converts format 20 and the 0x10 fill remains, yet the later steps
// run on it. Byte 461760 is 240 x 1920 + 320 x 3, the centre pixel: its first and third bytes turn
// 0xFF, the next pixel keeps 0x10, and the display receives the mark too.
TEST_F(PipelineTest, PlugInFormatWithoutMidProcessingStillRunsTheChain)
{
    configure(20, 640, 480);
    setWord(vs::kLengthCheck, 0);
    setWord(vs::kOrientation, 1);
    setWord(vs::kCentrePixel, 1);
    std::memset(buffers().processed(), 0x10, rgb24Stride(640) * 480);
    auto frame = bytes(640 * 480 * 2);
    deliver(frame);
    EXPECT_EQ(buffers().processed()[461760], 0xFF);
    EXPECT_EQ(buffers().processed()[461762], 0xFF);
    EXPECT_EQ(buffers().processed()[461763], 0x10);
    EXPECT_EQ(buffers().display()[461760], 0xFF);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
}

TEST_F(PipelineTest, UnconvertedFramesAreCopiedByTheirDataLength)
{
    // Format, Bayer conversion, bytes in the driver buffer, data length the driver reports.
    const struct {
        int format;
        int bayerSelect;
        std::uint32_t length;
        std::uint32_t dataLength;
    } cases[] = {
        { 103, 0, 64 * 8 * 2, 64 * 8 * 2 },
        { 102, 0, 64 * 8 * 2, 64 * 8 + 10 },
        { 1, 0x55, 64 * 8 * 2, 64 * 8 * 2 },
        { 1, 0x55, 64 * 8 * 2, 64 * 8 + 10 },
        { 1, 0x55, 64 * 8 + 20, 64 * 8 * 3 }, // a data length beyond the buffer is not read
    };
    setWord(vs::kLengthCheck, 0);
    setWord(vs::kOrientation, 1);
    for (const auto& c : cases) {
        configure(c.format, 64, 8);
        setWord(vs::kBayerConversionSelect, c.bayerSelect);
        // The fill covers 2048 bytes, beyond the longest copy of 1024, so the byte right after the
        // copied part shows whether the engine wrote too far.
        std::memset(buffers().processed(), 0xEE, 64 * 8 * 4);
        auto frame = bytes(c.length, static_cast<std::uint8_t>(c.format + c.dataLength));
        deliver(frame.data(), c.length, c.dataLength);
        // The smaller of the two lengths wins. In the second case 522 of 1024 bytes are copied; in
        // the last one the driver reports 1536 but the buffer holds 532, so 532 are copied.
        const std::size_t copied = std::min(c.length, c.dataLength);
        const std::uint8_t* m = buffers().processed();
        EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + copied, m)) << c.format << " " << c.dataLength;
        EXPECT_EQ(m[copied], 0xEE) << c.format << " " << c.dataLength;
    }
}

// A frame that cannot be converted leaves the previous picture as it is shown (it is not flipped
// or adjusted a second time), and still counts and reaches the host like any processed frame.
TEST_F(PipelineTest, FramesThatDoNotConvertKeepThePreviousImageAndCount)
{
    // The first six cases have far too few bytes for 640 x 480, where even one byte per pixel
    // takes 307200. The JPEG cases are long enough and fail on their contents instead.
    const struct {
        const char* what;
        int format;
        std::size_t length;
    } cases[] = {
        { "YUV shorter than its format", 0, 1000 },
        { "Bayer shorter than its format", 1, 1000 },
        { "RGB565 shorter than its format", 2, 1000 },
        { "RGB422 shorter than its format", 3, 1000 },
        { "RGB555 shorter than its format", 4, 1000 },
        { "RGB444 shorter than its format", 5, 1000 },
        { "JPEG that does not decode", 6, 640 * 480 },
        { "JPEG with side data that does not unpack", 7, 640 * 480 },
        { "JPEG in lines that does not decode", 8, 640 * 480 },
    };
    setWord(vs::kLengthCheck, 0);
    setWord(vs::kOrientation, 0); // the display flips every converted frame
    const std::size_t imageBytes = rgb24Stride(640) * 480;
    // The pattern makes a flip visible: its first row starts with 3 and its last with 139, so
    // turning the old picture over once more would change the display.
    const std::vector<std::uint8_t> previous = bytes(imageBytes, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.format, 640, 480);
        std::memcpy(buffers().processed(), previous.data(), imageBytes);
        std::memcpy(buffers().display(), previous.data(), imageBytes);
        // The processed count runs on from case to case, so each case is checked against the value
        // just before its own frame.
        const std::int32_t before = word(vs::kProcessedFrames);
        auto frame = bytes(c.length, 0x21);
        deliver(frame);
        EXPECT_EQ(word(vs::kProcessedFrames), before + 1);
        const auto notices = host.take();
        EXPECT_EQ(notices, (std::vector<Message>{ { WM_USER, kHostFrameProcessed, before + 1 } }))
            << "a buffer was given: one notice 64 and no notice 160";
        EXPECT_EQ(word(vs::kPipelineBusy), 0);
        EXPECT_TRUE(std::equal(previous.begin(), previous.end(), buffers().display()));
    }
}

// Kind 0 streams the frame as delivered and kind 1 the processed image. The bind word is a
// one-time request: the first frame binds the area, clears it and sets the bound word. The header
// holds the byte count, the kind and a frame count, in that order.
TEST_F(PipelineTest, StreamOutCopiesWithinTheAreaAndTheSource)
{
    configure(103, 64, 8);
    setWord(vs::kStreamOutOn, 1);
    setWord(vs::kStreamOutBind, 1);
    setWord(vs::kStreamOutKind, 0);
    auto frame = bytes(700, 9);
    deliver(frame);
    EXPECT_EQ(word(vs::kStreamOutBound), 1);
    EXPECT_EQ(word(vs::kStreamOutBind), 0);
    const std::uint32_t* header = GetZTIF_pUserHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(header[0], 700u);
    EXPECT_EQ(header[1], 0u);
    EXPECT_EQ(header[2], 0u); // word 184 before this frame's increment
    EXPECT_EQ(0, std::memcmp(GetZTIF_pVideoStream(), frame.data(), frame.size()));

    setWord(vs::kStreamOutKind, 1);
    // The requested size is far larger than the source, so the copy is held to the image size of
    // 64 x 8 x 3 = 1536 bytes. The comparison stops at 700 because the frame filled no more of the
    // processed image than that.
    setWord(vs::kStreamOutBytes, 0x7FFFFFFF);
    deliver(frame);
    EXPECT_EQ(header[1], 1u);
    EXPECT_EQ(header[0], 64u * 8 * 3);
    EXPECT_EQ(0, std::memcmp(GetZTIF_pVideoStream(), buffers().processed(), 700));

    setWord(vs::kStreamOutKind, 2); // no side-data unpacking happened: nothing written
    deliver(frame);
    EXPECT_EQ(header[1], 1u);
}

// Times are whole milliseconds per frame and rates are frames per thousand seconds. At 800 the
// interval counts from zero: 800 / 24 gives 33, and 1000000 / 33 gives 30303. The sensor side has
// no frames to divide by and takes the full 800, hence 1250.
TEST_F(PipelineTest, FrameRateFromProcessedAndDriverFrames)
{
    std::int64_t now = 100;
    engine->setClock([&] { return now; });
    configure(103, 64, 8);
    auto frame = bytes(512);
    for (int i = 0; i < 24; ++i)
        deliver(frame);
    now = 800;
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrameMs), 33);
    EXPECT_EQ(word(vs::kProcessedRate), 30303);
    EXPECT_EQ(word(vs::kSensorFrameMs), 800); // no driver-side frames counted
    EXPECT_EQ(word(vs::kSensorRate), 1250);

    setWord(vs::kDriverRevision, 772);
    setWord(vs::kDriverResCode, static_cast<std::int32_t>(DriverResCodeForBytes(0)));
    setWord(vs::kDriverCounterLast, 250);
    engine->setDriverFrameCounterReader([] { return 10; }); // wrapped: 16 frames
    // The second interval is again 800 ms. The driver's counter went from 250 through 255 to 10,
    // which is 16 steps modulo 256, so 800 / 16 = 50 ms and a rate of 20000. The value read
    // becomes the start for the next interval.
    now = 1600;
    deliver(frame);
    EXPECT_EQ(word(vs::kSensorFrameMs), 50);
    EXPECT_EQ(word(vs::kSensorRate), 20000);
    EXPECT_EQ(word(vs::kDriverCounterLast), 10);
}

// The busy word is set by hand to stand for a frame still in the pipeline, and processFrame is
// called directly. The second frame is counted as offered and then turned away.
TEST_F(PipelineTest, SecondProcessFrameIsKeptOut)
{
    setWord(vs::kPipelineBusy, 1);
    auto frame = bytes(64);
    engine->processFrame(frame.data(), frame.size());
    EXPECT_EQ(word(vs::kOfferedFrames), 1);
    EXPECT_EQ(word(vs::kProcessedFrames), 0);
}

// The request needs the named shared block to exist already. While it does not, the call returns 0
// and leaves the exchange off, and the last argument selects which of the two messages appears.
TEST_F(PipelineTest, ImageExchangeRequest)
{
    EXPECT_EQ(RequestImageExchange(*engine, 0x00800080, true), 0);
    EXPECT_EQ(RequestImageExchange(*engine, 0x00800080, false), 0);
    EXPECT_EQ(boxes,
        (std::vector<std::string>{ "AWB Partial copy Memory Error 1", "AWB Partial copy Memory Error 2" }));
    EXPECT_EQ(word(vs::kExchangeOn), 0);

    // The test plays the other side and creates the block; holding it in a local keeps it open for
    // the requests below.
    auto block = platform::SharedBlock::createOrOpen(kImageExchangeName, kImageExchangeSize);
    ASSERT_TRUE(block);
    // The low 16 bits give the width and the high 16 bits the height, read as signed: 0x00400040
    // is 64 x 64, while 0xFFFF0010 gives width 16 and height -1, which is stored as it is.
    const struct {
        platform::LParam lParam;
        std::int32_t width, height;
    } cases[] = { { 0x00800080, 128, 128 }, { 0x00400040, 64, 64 },
        { static_cast<platform::LParam>(0xFFFF0010), 16, -1 } };
    for (const auto& c : cases) {
        EXPECT_EQ(RequestImageExchange(*engine, c.lParam, true), 1);
        EXPECT_EQ(word(vs::kExchangeWidth), c.width);
        EXPECT_EQ(word(vs::kExchangeHeight), c.height);
        EXPECT_EQ(word(vs::kExchangeOn), 1);
    }
    EXPECT_TRUE(engine->hasImageExchange());
    StopImageExchange(*engine);
    EXPECT_EQ(word(vs::kExchangeOn), 0);
}

} // namespace
} // namespace lumera::test
