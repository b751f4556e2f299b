// The capture context's hand-overs to the UI thread: the host's old buffers stay valid until it has
// handled notice 112, and a UI thread that stops the driver never waits on the capture context.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "outside/grabline/grabline.h"
#include "tests/lumera/engine_fixture.h"
#include "tests/support/wait.h"

namespace lumera::test {
namespace {

using Clock = std::chrono::steady_clock;

// Sends give up after five seconds; a stop must never come near that.
constexpr auto kWellBelowTheSendLimit = std::chrono::milliseconds(2500);

class HandOverTest : public EngineTest { };

// A host that reads the display buffer it was given when it is told of a re-allocation.
class ReadingHost : public platform::MessageTarget {
public:
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam) override
    {
        if (msg != platform::WM_USER)
            return 0;
        if (wParam == kHostBeforeRealloc) {
            before = engine->buffers().display();
            firstByte = before[0]; // freed memory here would stop the test under ASan
            sawBefore = true;
        } else if (wParam == kHostAfterRealloc) {
            after = engine->buffers().display();
        }
        return 0;
    }
    CaptureEngine* engine = nullptr;
    const std::uint8_t* before = nullptr;
    const std::uint8_t* after = nullptr;
    std::uint8_t firstByte = 0;
    bool sawBefore = false;
};

TEST_F(HandOverTest, HostReadsTheOldBufferWhileHandlingTheReallocationNotice)
{
    ReadingHost reading;
    reading.engine = engine.get();
    const platform::WindowHandle readingHandle = platform::registerTarget(&reading, false);
    engine->setHostWindow(readingHandle);
    setWord(vs::kLengthCheck, 0);
    configure(103, 64, 8);
    std::vector<std::uint8_t> small(64 * 8 * 3, 0x5A);
    deliver(small);
    const std::uint8_t* old = engine->buffers().display();
    ASSERT_EQ(old[0], 0x5A);

    configure(103, 2592, 1944); // beyond the initial capacity
    std::vector<std::uint8_t> big(2592 * 1944 * 3, 1);
    std::atomic<bool> done{ false };
    std::thread driver([&] {
        engine->onFrameCaptured(big.data(), static_cast<std::uint32_t>(big.size()), static_cast<std::uint32_t>(big.size()));
        done = true;
    });
    while (!done)
        platform::waitForMessages(10), platform::dispatchPendingMessages();
    driver.join();
    EXPECT_TRUE(reading.sawBefore);
    EXPECT_EQ(reading.before, old);
    EXPECT_EQ(reading.firstByte, 0x5A);
    EXPECT_NE(reading.after, nullptr);
    EXPECT_NE(reading.after, old);
    // Word 171 holds width x height x 3 + 32 (the frame's own length here is smaller).
    EXPECT_EQ(word(vs::kBufferCapacity), 2592 * 1944 * 3 + 32);
    platform::unregisterTarget(readingHandle);
}

TEST_F(HandOverTest, StopReleasesACaptureContextWaitingForTheUiThread)
{
    // Sent frame notices, host notices and a sent capture request all wait for this thread, which
    // does not pump: only the stop can let the capture context go.
    struct Case {
        const char* what;
        std::int32_t handOver;
        bool captureRequest;
    };
    const Case cases[] = {
        { "sent frame notice", 2, false },
        { "host notice 64", 0, false },
        { "sent capture request", 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->resumeHandOvers();
        configure(103, 64, 8);
        setWord(vs::kLengthCheck, 0);
        setWord(vs::kHandOverMode, c.handOver);
        engine->setHostWindow(c.handOver == 0 && !c.captureRequest ? hostHandle : 0);
        if (c.captureRequest) {
            setWord(vs::kRequestPending, 1);
            setWord(vs::kRequestCode, 0x01); // bit 8 clear: sent
        }
        std::vector<std::uint8_t> frame(64 * 8 * 3, 7);
        platform::dispatchPendingMessages(); // nothing of ours waits before the frame
        std::atomic<bool> done{ false };
        std::thread driver([&] {
            engine->onFrameCaptured(frame.data(), static_cast<std::uint32_t>(frame.size()),
                static_cast<std::uint32_t>(frame.size()));
            done = true;
        });
        // The capture context has handed its message over to this thread and waits for it.
        EXPECT_TRUE(platform::waitForMessages(20000));
        const auto start = Clock::now();
        engine->stopHandOvers();
        driver.join();
        EXPECT_LT(Clock::now() - start, kWellBelowTheSendLimit);
        // A request cut short is never delivered late; the report of a processed frame is, and a
        // stopped engine takes no frame.
        dialog.take();
        host.take();
        platform::dispatchPendingMessages();
        EXPECT_EQ(dialog.count(kFrameNotice, 0), 0);
        EXPECT_EQ(dialog.count(kMsgCaptureRequest, kRequestCapture), 0);
        const std::int32_t processed = word(vs::kProcessedFrames);
        if (engine->hostWindow() != 0)
            EXPECT_EQ(host.take(), (std::vector<Message>{ { platform::WM_USER, kHostFrameProcessed, processed } }));
        else
            EXPECT_EQ(host.count(platform::WM_USER, kHostFrameProcessed), 0);
        engine->onFrameCaptured(frame.data(), static_cast<std::uint32_t>(frame.size()),
            static_cast<std::uint32_t>(frame.size()));
        EXPECT_EQ(word(vs::kProcessedFrames), processed);
        setWord(vs::kRequestPending, 0);
    }
}

// The host counts frames by notice 64: every processed frame reaches it once, in order, with the
// count of word 184, also the frame whose notice was waiting for this thread when it stopped.
TEST_F(HandOverTest, EveryProcessedFrameReachesTheHostAcrossStops)
{
    configure(103, 64, 8);
    setWord(vs::kLengthCheck, 0);
    setWord(vs::kHandOverMode, 0);
    std::vector<std::uint8_t> frame(64 * 8 * 3, 9);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        engine->resumeHandOvers();
        std::atomic<bool> running{ true };
        std::thread driver([&] {
            while (running)
                engine->onFrameCaptured(frame.data(), static_cast<std::uint32_t>(frame.size()),
                    static_cast<std::uint32_t>(frame.size()));
        });
        const std::int32_t atStart = word(vs::kProcessedFrames);
        for (const zt::test::Deadline limit(std::chrono::seconds(20));
             word(vs::kProcessedFrames) < atStart + 2 && !limit.passed();)
            platform::waitForMessages(5), platform::dispatchPendingMessages();
        EXPECT_GE(word(vs::kProcessedFrames), atStart + 2);
        // Not pumping now: the driver's next frame waits for this thread when the stop comes.
        EXPECT_TRUE(platform::waitForMessages(20000));
        engine->stopHandOvers();
        running = false;
        driver.join();
        platform::dispatchPendingMessages();
    }
    const std::int32_t processed = word(vs::kProcessedFrames);
    ASSERT_GT(processed, 4);
    std::vector<Message> expected;
    for (std::int32_t n = 1; n <= processed; ++n)
        expected.push_back({ platform::WM_USER, kHostFrameProcessed, n });
    EXPECT_EQ(host.take(), expected);
}

TEST_F(HandOverTest, DriverStopsAtOnceWhileFramesWaitForTheUiThread)
{
    // The real driver thread on the simulated sensor, frames sent to a UI thread that is busy
    // stopping the driver: every stop returns well before any send could time out.
    setWord(vs::kLengthCheck, 0);
    configure(0, 640, 480);
    setWord(vs::kHandOverMode, 2);
    CaptureEngine::setCurrent(engine.get());
    platform::dispatchPendingMessages();
    for (int round = 0; round < 5; ++round) {
        engine->resumeHandOvers();
        ASSERT_GT(InitZTDXDriver2(0, kStartFrameWidth, kStartFrameHeight, OnFrameCaptured), 0);
        EXPECT_TRUE(platform::waitForMessages(20000)) << "a frame waits for this thread";
        const auto start = Clock::now();
        engine->stopHandOvers();
        FinishZTDXDriver();
        EXPECT_LT(Clock::now() - start, kWellBelowTheSendLimit) << "round " << round;
        platform::dispatchPendingMessages();
    }
    CaptureEngine::setCurrent(nullptr);
}

TEST_F(HandOverTest, RawHistogramRunsOnAPacked10BitFrameOfExactSize)
{
    configure(1, 64, 8);
    setWord(vs::kLengthCheck, 0);
    setWord(vs::kHistogramSource, 2);
    setWord(vs::kSelection + 2, 63);
    setWord(vs::kSelection + 3, 7);
    std::vector<std::uint8_t> packed(64 * 8 * 5 / 4, 0x40); // exactly the packed size
    deliver(packed);
    const std::uint8_t* tables = engine->buffers().histogram() + 32768;
    EXPECT_TRUE(std::any_of(tables, tables + 4096, [](std::uint8_t v) { return v != 0; }));
}

} // namespace
} // namespace lumera::test
