// Frame intake: deliveries without a buffer, header skip and marker, size changes, the busy and
// pending-notice counters, the hand-over modes, the resolution check and the length check.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "lumera/pipeline_routines.h"
#include "tests/lumera/engine_fixture.h"
#include "tests/support/wait.h"

namespace lumera::test {
namespace {

using platform::WM_USER;

std::vector<std::uint8_t> ramp(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    // The i / 251 term breaks the 256-byte period of i * 7. Byte 512 is 3584 + 2, which is 2
    // modulo 256, while byte 0 is 0; without the term both would be 0 and a skip of 512 could not
    // be told from no skip.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return v;
}

// The intake is watched through the unconverted copy of format 103, shown upright.
class IntakeTest : public EngineTest {
protected:
    // The base set-up creates the engine, so it has to run before a word can be set.
    void SetUp() override
    {
        EngineTest::SetUp();
        setWord(vs::kOrientation, 1);
    }
};

TEST_F(IntakeTest, DeliveryWithoutABufferOnlyNotifiesTheHost)
{
    const struct {
        // Both cases pass a null buffer; the length alone decides the code, with 0 reported as
        // empty and 100 as bad.
        std::uint32_t length;
        platform::WParam code;
    } cases[] = { { 0, kHostEmptyDelivery }, { 100, kHostBadDelivery } };
    for (const auto& c : cases) {
        deliver(nullptr, c.length, c.length);
        // Comparing the whole list proves that exactly one message went out, and taking it leaves
        // the next case a clean record.
        EXPECT_EQ(host.take(), (std::vector<Message>{ { WM_USER, c.code, 0 } }));
        EXPECT_EQ(word(vs::kOfferedFrames), 0);
        EXPECT_TRUE(dialog.take().empty());
    }
}

TEST_F(IntakeTest, HeaderSkipIsClampedTo0To512)
{
    configure(103, 64, 8);
    const struct {
        std::int32_t skip;
        // A skip of 600 is cut to 512 and leaves 1488 of the 2000 bytes, -4 becomes 0 and leaves
        // them all, and 10 is used as it is and leaves 1990.
        std::size_t expectedStart;
    } cases[] = { { 600, 512 }, { -4, 0 }, { 10, 10 } };
    for (const auto& c : cases) {
        setWord(vs::kHeaderSkip, c.skip);
        auto frame = ramp(2000);
        deliver(frame);
        EXPECT_EQ(buffers().processed()[0], frame[c.expectedStart]) << c.skip;
        EXPECT_EQ(word(vs::kDataLength), static_cast<std::int32_t>(2000 - c.expectedStart));
    }
}

TEST_F(IntakeTest, SyncMarkerIsSkippedAndRecorded)
{
    configure(103, 64, 8);
    setWord(vs::kRequestMode, 2);
    // The marker takes four bytes, and the length word adds to that: with 0 the image starts at
    // byte 4, with 1 at byte 5. A frame without the marker is read from byte 0 and clears the seen
    // flag left by the case before it.
    const struct {
        bool marker;
        std::int32_t length217;
        std::size_t start;
    } cases[] = { { true, 0, 4 }, { true, 1, 5 }, { false, 0, 0 } };
    for (const auto& c : cases) {
        setWord(vs::kSyncMarkerLength, c.length217);
        auto frame = ramp(100);
        if (c.marker) {
            frame[0] = 0x55, frame[1] = 0xAA, frame[2] = 0xFF, frame[3] = 0x00;
        }
        deliver(frame);
        EXPECT_EQ(word(vs::kMarkerSeen), c.marker ? 1 : 0);
        EXPECT_EQ(buffers().processed()[0], frame[c.start]);
    }
}

// The size alone drives the growth, since only 5000 bytes are delivered and the frame still counts
// as processed. The two notices bracket the re-allocation, the capacity word must follow the real
// capacity, and the point moves to the centre of the new size, 2592 / 2 = 1296 and 1944 / 2 = 972.
TEST_F(IntakeTest, SizeChangeBeyondTheCapacityReallocatesAndTellsTheHost)
{
    configure(103, 2592, 1944);
    auto frame = ramp(5000);
    deliver(frame);
    EXPECT_EQ(host.count(WM_USER, kHostBeforeRealloc), 1);
    EXPECT_EQ(host.count(WM_USER, kHostAfterRealloc), 1);
    EXPECT_GE(buffers().capacity(), rgb24Stride(2592) * 1944 + 32);
    EXPECT_EQ(word(vs::kBufferCapacity), static_cast<std::int32_t>(buffers().capacity()));
    EXPECT_EQ(word(vs::kPointX), 1296);
    EXPECT_EQ(word(vs::kPointY), 972);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
}

TEST_F(IntakeTest, ReaderHoldingTheLockSeesWholeDisplayFrames)
{
    // Each frame is one flat grey; a reader of the display buffer must never see two of them.
    constexpr int kW = 512;
    constexpr int kH = 256;
    const std::size_t bytes = rgb24Stride(kW) * kH;
    // Each case sends the frame to the display by another route, and each must write under the
    // lock the reader takes. A flat frame should stay flat through averaging and the noise filter
    // too, so the same check serves all four.
    const struct {
        const char* what;
        std::int32_t handOver;
        std::int32_t averaging;
        std::int32_t noiseFilter;
    } cases[] = {
        { "display copy", 1, 0, 0 },
        { "raw pass-through", 0x11, 0, 0 },
        { "frame averaging", 1, 32, 0 },
        { "noise filter", 1, 0, 1 },
    };
    for (const auto& c : cases) {
        configure(103, kW, kH);
        setWord(vs::kLengthCheck, 0);
        setWord(vs::kHandOverMode, c.handOver);
        setWord(vs::kFrameAveraging, c.averaging);
        setWord(vs::kNoiseFilter, c.noiseFilter);
        std::atomic<bool> running{ true };
        // The driver calls the engine directly because deliver() would also dispatch the messages
        // on this thread, and that is the reader's part here.
        std::thread driver([&] {
            std::vector<std::uint8_t> frame(bytes);
            for (int i = 0; i < 60; ++i) {
                // The grey runs from 16 to 193 over the 60 frames and neighbours differ by 3, so a
                // buffer holding parts of two frames can't pass as flat.
                std::memset(frame.data(), 16 + 3 * (i % 64), frame.size());
                engine->onFrameCaptured(frame.data(), static_cast<std::uint32_t>(bytes),
                    static_cast<std::uint32_t>(bytes));
            }
            running = false;
        });
        int torn = 0;
        int reads = 0;
        // The reader is the UI thread: between reads it handles the notices the driver waits for.
        do {
            {
                // The display pointer is fetched under the lock, and the inner scope releases it
                // before the messages are dispatched, so the driver isn't held up during that
                // time.
                auto lock = engine->buffers().lockForReading();
                const std::uint8_t* d = engine->buffers().display();
                if (!std::all_of(d, d + bytes, [&](std::uint8_t v) { return v == d[0]; }))
                    ++torn;
                ++reads;
            }
            platform::dispatchPendingMessages();
        } while (running);
        driver.join();
        // Notices queued after the last pass of the loop are drained here, so they don't spill
        // into the next case.
        platform::dispatchPendingMessages();
        EXPECT_EQ(torn, 0) << c.what << " in " << reads << " reads";
        EXPECT_EQ(word(vs::kIntakeBusy), 0) << c.what;
    }
}

// The reader holds the lock for at least 100 ms while this thread delivers a larger size. It sets
// done before the lock is released at the end of the lambda, so done being true when deliver
// returns proves that the re-allocation waited.
TEST_F(IntakeTest, ReallocationWaitsForAReader)
{
    configure(103, 64, 8);
    auto frame = ramp(512);
    deliver(frame);
    std::atomic<bool> reading{ false };
    std::atomic<bool> done{ false };
    std::uint32_t sum = 0;
    std::thread reader([&] {
        auto lock = engine->buffers().lockForReading();
        const std::uint8_t* display = engine->buffers().display();
        // Set only once the lock is held, so the main thread can't start the larger delivery too
        // early.
        reading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int i = 0; i < 512; ++i)
            sum += display[i]; // still the buffer it locked
        done = true;
    });
    while (!reading)
        std::this_thread::yield();
    configure(103, 2592, 1944);
    deliver(frame); // re-allocates once the reader lets go
    EXPECT_TRUE(done.load());
    // The sum is a plain integer, so it may be read only after the join.
    reader.join();
    EXPECT_GT(sum, 0u);
    EXPECT_EQ(host.count(platform::WM_USER, kHostAfterRealloc), 1);
}

TEST_F(IntakeTest, SizeChangeThatFitsOnlyBroadcastsWhenAsked)
{
    const unsigned ztDisplay = platform::registerWindowMessage("ZT Display");
    Recorder topLevel;
    // This recorder is registered with true, unlike the dialog and the host, and is the one
    // expected to get the broadcast.
    const platform::WindowHandle top = platform::registerTarget(&topLevel, true);
    setWord(vs::kSizeBroadcast, 1);
    configure(103, 320, 240);
    auto frame = ramp(1000);
    deliver(frame);
    // The broadcast may arrive later than the messages deliver() dispatches, so the test pumps
    // until it is there.
    zt::test::pumpUntil([&] { return topLevel.count(ztDisplay, 80) != 0; });
    EXPECT_EQ(host.count(WM_USER, kHostBeforeRealloc), 0);
    EXPECT_EQ(topLevel.count(ztDisplay, 80), 1);
    EXPECT_EQ(engine->frameWidth(), 320);
    // The recorder is a local object and must be unregistered before it goes out of scope.
    platform::unregisterTarget(top);
}

// The filter width only grows here: 4096 from the set-up, 5000 for the wider frame, and still 5000
// when the width drops to 640.
TEST_F(IntakeTest, WiderFramesReinitialiseTheDenoiseFilter)
{
    EXPECT_EQ(word(vs::kDenoiseWidth), 4096);
    configure(103, 5000, 8);
    auto frame = ramp(1000);
    deliver(frame);
    EXPECT_EQ(word(vs::kDenoiseWidth), 5000);
    configure(103, 640, 8);
    deliver(frame);
    EXPECT_EQ(word(vs::kDenoiseWidth), 5000);
}

// Covers a negative side, a single zero side, one very long side and two large sides together.
// Each is reported as a bad delivery and turned away before the frame is counted as offered.
TEST_F(IntakeTest, ImpossibleSizesAreRefused)
{
    const struct {
        int width, height;
    } cases[] = { { -640, 480 }, { 0, 480 }, { 100000, 10 }, { 16384, 16384 } };
    for (const auto& c : cases) {
        configure(103, c.width, c.height);
        auto frame = ramp(100);
        deliver(frame);
        EXPECT_EQ(host.count(WM_USER, kHostBadDelivery), 1) << c.width << "x" << c.height;
        // Emptied for each size, so that the count of 1 belongs to that size alone.
        host.take();
        EXPECT_EQ(word(vs::kOfferedFrames), 0);
    }
}

// The defaults tell no size; the sensor's frames come before a start-up file tells it. They are not
// bad deliveries: dropped without a notice, and the first frame after the size line is processed.
TEST_F(IntakeTest, FramesBeforeAnySizeIsToldAreDroppedSilently)
{
    // Both passes share one engine, so the processed count is compared with its value at the start
    // of the pass. Unlike 0 x 480 in the test above, 0 x 0 brings no bad-delivery notice, whether
    // the size is fixed or not.
    for (const int fixedSize : { 0, 1 }) {
        SCOPED_TRACE(fixedSize);
        setWord(vs::kFixedSize, fixedSize);
        configure(102, 0, 0);
        // 256 bytes is the exact length of a 16 x 8 frame at two bytes a pixel, so the length
        // check lets it through once the size is set.
        auto frame = ramp(16 * 8 * 2);
        const int processed = word(vs::kProcessedFrames);
        deliver(frame);
        EXPECT_TRUE(host.take().empty());
        EXPECT_TRUE(dialog.take().empty());
        EXPECT_EQ(word(vs::kProcessedFrames), processed);
        EXPECT_EQ(word(vs::kIntakeBusy), 0);

        configure(102, 16, 8);
        deliver(frame);
        EXPECT_EQ(engine->frameWidth(), 16);
        EXPECT_EQ(word(vs::kProcessedFrames), processed + 1);
        EXPECT_EQ(host.count(WM_USER, kHostBadDelivery), 0);
        host.take();
        dialog.take();
    }
}

// With a fixed size the buffers are not grown: 4000 x 3000 gives a bad delivery and no
// re-allocation notice. The refusal doesn't stick, as 100 x 50 is then taken and puts the point at
// 50 / 2 = 25.
TEST_F(IntakeTest, FixedSizeThatDoesNotFitTheBuffersIsRefused)
{
    setWord(vs::kFixedSize, 1);
    configure(103, 4000, 3000);
    auto frame = ramp(100);
    deliver(frame);
    EXPECT_EQ(host.count(WM_USER, kHostBadDelivery), 1);
    EXPECT_EQ(host.count(WM_USER, kHostBeforeRealloc), 0);
    configure(103, 100, 50);
    deliver(frame);
    EXPECT_EQ(engine->frameWidth(), 100);
    EXPECT_EQ(word(vs::kPointY), 25);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
}

TEST_F(IntakeTest, FrameDuringAnotherIsRefusedAndCounted)
{
    configure(103, 64, 8);
    auto frame = ramp(512);
    deliver(frame);
    // Setting the word by hand stands for a frame in progress without a second thread. The refused
    // delivery lowers it from 8 to 7 and adds one to the refused count.
    setWord(vs::kIntakeBusy, 8); // a frame is being handled
    deliver(frame);
    EXPECT_EQ(word(vs::kRefusedBusy), 1);
    EXPECT_EQ(word(vs::kIntakeBusy), 7);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
}

// The first notice stays open, so frames 2 to 9 go without one, and the tenth sends a notice again
// although none was answered.
TEST_F(IntakeTest, UnansweredNoticesLetEightFramesPassSilently)
{
    configure(103, 64, 8);
    dialog.answerNotices = false;
    auto frame = ramp(512);
    for (int i = 0; i < 10; ++i)
        deliver(frame);
    EXPECT_EQ(dialog.count(kFrameNotice, 0), 2); // frames 1 and 10
    EXPECT_EQ(word(vs::kWithoutNotice), 8);
    dialog.answerNotices = true;
}

// The recorder answers while deliver() dispatches, so the pending count is back at 0 before the
// next frame arrives.
TEST_F(IntakeTest, AnsweredNoticesGoOutForEveryFrame)
{
    configure(103, 64, 8);
    auto frame = ramp(512);
    for (int i = 0; i < 5; ++i)
        deliver(frame);
    EXPECT_EQ(dialog.count(kFrameNotice, 0), 5);
    EXPECT_EQ(word(vs::kPendingNotices), 0);
    EXPECT_EQ(host.count(WM_USER, kHostFrameProcessed), 5);
}

TEST_F(IntakeTest, HandOverModes)
{
    configure(103, 64, 8);
    const struct {
        std::int32_t mode;
        bool shown;
        bool notice;
        bool processed;
    } cases[] = { { 0x110, false, false, false }, { 0x11, true, true, false }, { 0x10, true, false, false },
        { 0x1, true, true, true }, { 0x0, true, false, true } };
    for (const auto& c : cases) {
        std::memset(buffers().display(), 0, 512);
        const std::int32_t processedBefore = word(vs::kProcessedFrames);
        setWord(vs::kHandOverMode, c.mode);
        auto frame = ramp(512);
        // The ramp starts with 0, the same as the cleared display, so a distinct first byte is
        // needed to tell whether the frame was shown.
        frame[0] = 0x5A;
        deliver(frame);
        EXPECT_EQ(buffers().display()[0] == 0x5A, c.shown) << std::hex << c.mode;
        EXPECT_EQ(dialog.count(kFrameNotice, 0), c.notice ? 1 : 0) << std::hex << c.mode;
        EXPECT_EQ(word(vs::kProcessedFrames) - processedBefore, c.processed ? 1 : 0) << std::hex << c.mode;
        dialog.take();
    }
}

TEST_F(IntakeTest, RawPassThroughNeverCopiesMoreThanTheFrame)
{
    configure(103, 64, 8);
    setWord(vs::kHandOverMode, 0x10);
    auto frame = ramp(64);
    // The smaller of the two lengths wins: 64 bytes are copied and recorded, not the 5000000
    // claimed.
    deliver(frame.data(), 64, 5000000); // data length beyond the buffer
    EXPECT_EQ(word(vs::kDataLength), 64);
    EXPECT_EQ(0, std::memcmp(buffers().display(), frame.data(), 64));
}

// The first frame of the new size is given up while the dialog is asked for the resolution. The
// busy word must be back at 0 on that path too, or the next frame would be refused. The second
// frame has the same size, so it is processed without another request.
TEST_F(IntakeTest, ResolutionChangeDropsOneFrameAndAsksTheDialog)
{
    setWord(vs::kDriverRevision, 769);
    configure(103, 64, 8);
    auto frame = ramp(512);
    deliver(frame);
    EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestResolution), 1);
    EXPECT_EQ(word(vs::kResolutionValid), 0);
    EXPECT_EQ(word(vs::kProcessedFrames), 0);
    EXPECT_EQ(word(vs::kIntakeBusy), 0);
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestResolution), 1);
}

// The fixture turns the check on. A 300-byte frame is dropped and a 256-byte one passes; with the
// check off, 300 bytes pass as well.
TEST_F(IntakeTest, LengthCheckDropsFramesOfAnotherLength)
{
    configure(102, 16, 8); // expected 16 x 8 x 2 = 256 bytes
    auto frame = ramp(300);
    deliver(frame);
    EXPECT_EQ(word(vs::kExpectedLength), 256);
    EXPECT_EQ(word(vs::kProcessedFrames), 0);
    frame.resize(256);
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    setWord(vs::kLengthCheck, 0);
    frame.resize(300);
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 2);
}

// A paused frame leaves the processed count at 1 and must still release the busy word, or frames
// would be refused after processing resumes.
TEST_F(IntakeTest, ProcessingPausedDropsFrames)
{
    configure(103, 64, 8);
    auto frame = ramp(512);
    deliver(frame);
    setWord(vs::kProcessingEnabled, 0);
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(word(vs::kIntakeBusy), 0);
}

TEST_F(IntakeTest, ImportedImageIsProcessedInsteadOfTheFrame)
{
    configure(103, 16, 4);
    auto frame = ramp(512);
    deliver(frame);
    // Five bytes more than the 16 x 4 x 3 = 192 the frame size needs; the surplus is cut, so the
    // data length becomes 192 and not 197.
    const auto imported = ramp(16 * 4 * 3 + 5);
    engine->setImageImport(true, imported);
    deliver(frame);
    EXPECT_EQ(word(vs::kDataLength), 16 * 4 * 3);
    EXPECT_EQ(0, std::memcmp(buffers().display(), imported.data(), 16 * 4 * 3));
    EXPECT_EQ(word(vs::kProcessedFrames), 2);
    // With 10 bytes against the 192 needed the delivery is dropped: the engine doesn't fall back
    // to the live frame while import is on, so the count stays at 2.
    engine->setImageImport(true, std::vector<std::uint8_t>(10)); // too small for the frame size
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 2);
    engine->setImageImport(false, {});
    deliver(frame);
    EXPECT_EQ(buffers().display()[0], frame[0]);
}

// The delivery ends before the offered count is raised, so a driver that still sends after the
// release changes nothing there.
TEST_F(IntakeTest, EngineWithoutBuffersIgnoresFrames)
{
    engine->releaseBuffers();
    auto frame = ramp(512);
    deliver(frame);
    EXPECT_EQ(word(vs::kOfferedFrames), 0);
}

} // namespace
} // namespace lumera::test
