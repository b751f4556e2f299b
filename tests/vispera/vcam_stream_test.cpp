// The virtual camera's pin over fake services: construction, media types, capabilities, the pin
// category, mode selection, sample delivery and the frame callback's words.
#include "vispera/vcam_stream.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/message_box_recorder.h"
#include "tests/support/wait.h"
#include "tests/vispera/vcam_fakes.h"

namespace vispera {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Builds the camera's pin on fake services and checks it through its own interface and the words
// of its shared record. The broker, detector and graph all report to the world object, so a test
// can compare the exact calls or break one service before make(). Frames go in through the world's
// callback and come out through FillBuffer, which waits for the callback to fill its sample. The
// world and the filter lock belong to the fixture and outlive the streams made in the test bodies.
class StreamTest : public ::testing::Test {
protected:
    std::unique_ptr<CZTTLVCamStream> make() { return std::make_unique<CZTTLVCamStream>(test::fakeServices(world), filterLock); }
    std::int32_t w(const CZTTLVCamStream& s, int n) { return loadWord(s.record(), n); }

    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    test::FakeWorld world;
    std::mutex filterLock;
};

TEST_F(StreamTest, ConstructionResetsTheRecordAndAppliesModeZero)
{
    auto s = make();
    ASSERT_TRUE(s->ready());
    std::int32_t* rec = s->record();
    EXPECT_EQ(rec[0], 16);
    // These words start at 640 x 480 although chapter 0 has just set the frame size to 320 x 240;
    // the two are kept apart.
    EXPECT_EQ(rec[146], 640);
    EXPECT_EQ(rec[147], 480);
    EXPECT_EQ(rec[193], 100);
    EXPECT_EQ(rec[195], 100);
    EXPECT_EQ(rec[196], 3);
    EXPECT_EQ(rec[176], 25);
    EXPECT_EQ(s->frameWidth(), 320);
    EXPECT_EQ(s->frameHeight(), 240);
    // The whole list is compared, so an added, missing or reordered call fails: the camera first,
    // then the detector's setup, then the chapter.
    EXPECT_EQ(world.log(), (std::vector<std::string>{"ZTCamConnect", "DBParameterAutoInit", "SensorDetect",
                                                      "SendNavroChapter 0"}));
    // Destroying the stream must release the graph and give the camera index back to the broker.
    s.reset();
    EXPECT_TRUE(world.graphReleased);
    EXPECT_EQ(world.log().back(), "ZTCamDisconnect 0");
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(StreamTest, FailedConstructionLeavesEveryFlaggedMethodFailing)
{
    const std::function<void(test::FakeWorld&)> faults[] = {
        [](auto& w) { w.graphBuilds = false; }, [](auto& w) { w.brokerThere = false; },
        [](auto& w) { w.detectorThere = false; }, [](auto& w) { w.cameraIndex = -1; },
        [](auto& w) { w.blockThere = false; }};
    for (const auto& fault : faults) {
        // Restores the services so that each round fails for one reason alone.
        world.graphBuilds = world.brokerThere = world.detectorThere = world.blockThere = true;
        world.cameraIndex = 0;
        fault(world);
        auto s = make();
        EXPECT_FALSE(s->ready());
        EXPECT_EQ(s->QueryInterface(IID_IVCamReg), nullptr) << "only the base pin answers";
    }
    auto s = make();  // still blocks missing from the last fault
    // Drops what construction itself reported; from here one box belongs to one call.
    boxes.clear();
    MediaType t;
    int a = 0, b = 0;
    VideoStreamConfigCaps caps;
    std::uint32_t n = 0;
    MediaSample sample;
    const struct {
        std::function<HRESULT()> call;
        const char* text;
    } cases[] = {
        {[&] { return s->Notify(); }, "S77aaaaaon Error"},
        {[&] { return s->OnThreadCreate(); }, "SFF77aaaaaon Error"},
        {[&] { return s->SetFormat(&t); }, "S11aaaaaon Error"},
        {[&] { return s->GetNumberOfCapabilities(&a, &b); }, "SFF99aaaaaon Error"},
        {[&] { return s->GetStreamCaps(1, &t, &caps); }, "SFF88aaaaaon Error"},
        {[&] { return s->Set(AMPROPSETID_Pin, 0); }, "SFF55aaaaaon Error"},
        {[&] { return s->Get(AMPROPSETID_Pin, 0, nullptr, 0, &n); }, "SFF77aaaaaon Error"},
        {[&] { return s->QuerySupported(AMPROPSETID_Pin, 0, &n); }, "SFF66aaaaaon Error"},
        {[&] { return s->FillBuffer(&sample); }, "S88aaaaaon Error"},
        {[&] { return s->SetMediaType(t); }, "S66aaaaaon Error"},
        {[&] { return s->CheckMediaType(t); }, "S33aaaaaon Error"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_EQ(c.call(), E_FAIL) << c.text;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.text;
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
        EXPECT_EQ(boxes.boxes()[0].caption, "Error");
    }
    // These two answer even on a stream that is not ready.
    EXPECT_EQ(s->GetMediaType(0, &t), S_OK);
    EXPECT_EQ(s->GetFormat(&t), S_OK);
}

TEST_F(StreamTest, MediaTypes)
{
    auto s = make();
    MediaType t;
    EXPECT_EQ(s->GetMediaType(-1, &t), E_INVALIDARG);
    EXPECT_EQ(s->GetMediaType(9, &t), VFW_S_NO_MORE_ITEMS);
    for (int i = 0; i <= 8; ++i) {
        ASSERT_EQ(s->GetMediaType(i, &t), S_OK) << i;
        // The index does not scale the size here as it does in GetStreamCaps: of 1 to 8 only 4
        // gives 640 x 480.
        const bool vga = i == 0 || i == 4;  // 0 is the current type, 640 x 480 at start
        EXPECT_EQ(t.format.bmiHeader.biWidth, vga ? 640 : 320) << i;
        EXPECT_EQ(t.format.bmiHeader.biHeight, vga ? 480 : 240) << i;
        EXPECT_EQ(t.format.bmiHeader.biBitCount, 24);
        EXPECT_EQ(t.subtype, MEDIASUBTYPE_RGB24);
        EXPECT_EQ(t.formattype, FORMAT_VideoInfo);
        // Times are in units of 100 ns, so this is a tenth of a second a frame.
        EXPECT_EQ(t.format.AvgTimePerFrame, 1000000);
        EXPECT_EQ(t.lSampleSize, t.format.bmiHeader.biSizeImage);
        EXPECT_EQ(t.format.rcSource, Rect{});
    }
    s->GetMediaType(0, &t);
    EXPECT_EQ(s->CheckMediaType(t), S_OK);
    MediaType other;
    s->GetMediaType(1, &other);
    // The type at index 1 is 320 x 240 and differs from the current 640 x 480 one, so it is
    // refused.
    EXPECT_EQ(s->CheckMediaType(other), E_INVALIDARG);
    EXPECT_EQ(s->SetMediaType(t), S_OK);
    EXPECT_EQ(s->currentType().format.bmiHeader.biWidth, 320) << "the current frame size goes into the header";
}

TEST_F(StreamTest, DecideBufferSizeNeedsTheWholeImage)
{
    // Grants a fixed size whatever is asked for and echoes the other properties.
    struct Allocator : MemAllocator {
        long grant;
        explicit Allocator(long g) : grant(g) {}
        HRESULT SetProperties(const AllocatorProperties& r, AllocatorProperties* a) override
        {
            *a = r;
            a->cbBuffer = grant;
            return S_OK;
        }
    };
    auto s = make();
    const long image = long(s->currentType().format.bmiHeader.biSizeImage);
    Allocator small(image - 1), enough(image + 10);
    EXPECT_EQ(s->DecideBufferSize(small), E_FAIL);
    EXPECT_EQ(s->DecideBufferSize(enough), S_OK);
    // Word 4 takes the size that was granted, not the one requested.
    EXPECT_EQ(w(*s, 4), image + 10);
}

TEST_F(StreamTest, StreamCapabilities)
{
    auto s = make();
    int count = 0, size = 0;
    EXPECT_EQ(s->GetNumberOfCapabilities(&count, &size), S_OK);
    // Eight sizes are reported, yet the indexes 0 to 8 are answered. From 1 on the size is the
    // index times 80 x 60, so 8 gives 640 x 480, and 0 gives 320 x 240 here.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(size, 128);
    const struct {
        int i, width, height;
    } cases[] = {{0, 320, 240}, {1, 80, 60}, {4, 320, 240}, {8, 640, 480}};
    for (const auto& c : cases) {
        MediaType t;
        VideoStreamConfigCaps caps;
        ASSERT_EQ(s->GetStreamCaps(c.i, &t, &caps), S_OK);
        EXPECT_EQ(t.format.bmiHeader.biWidth, c.width) << c.i;
        EXPECT_EQ(t.format.bmiHeader.biHeight, c.height) << c.i;
        EXPECT_EQ(caps.InputSize, (Size{640, 480}));
        EXPECT_EQ(caps.MinOutputSize, (Size{80, 60}));
        EXPECT_EQ(caps.CropGranularityY, 60);
        EXPECT_EQ(caps.MinFrameInterval, 200000);
        EXPECT_EQ(caps.MaxFrameInterval, 50000000);
        // The smallest size at the longest interval: 80 * 60 * 24 bits every 5 s is 23040 a
        // second. The largest at 20 ms is 640 * 480 * 24 * 50 = 368640000.
        EXPECT_EQ(caps.MinBitsPerSecond, 23040);
        EXPECT_EQ(caps.MaxBitsPerSecond, 368640000);
    }
    MediaType t;
    VideoStreamConfigCaps caps;
    EXPECT_EQ(s->GetStreamCaps(9, &t, &caps), E_INVALIDARG);
    EXPECT_EQ(s->GetStreamCaps(-1, &t, &caps), E_INVALIDARG);
}

TEST_F(StreamTest, SetFormatKeepsTheFrameSizeAndDuration)
{
    auto s = make();
    int reconnects = 0;
    // SetFormat asks for a reconnection through this callback while the pin is connected.
    s->setConnected(true, [&] { ++reconnects; });
    MediaType t;
    VideoStreamConfigCaps caps;
    s->GetStreamCaps(8, &t, &caps);
    t.format.AvgTimePerFrame = 333333;
    t.format.rcSource = {0, 0, 8, 8};
    t.bFixedSizeSamples = true;
    ASSERT_EQ(s->SetFormat(&t), S_OK);
    EXPECT_EQ(reconnects, 1);
    // The caller's own structure is changed as well.
    EXPECT_FALSE(t.bFixedSizeSamples);
    const MediaType& cur = s->currentType();
    // Capability 8 asked for 640 x 480, but the current frame size wins; from the request the
    // duration is kept.
    EXPECT_EQ(cur.format.bmiHeader.biWidth, 320);
    EXPECT_EQ(cur.format.AvgTimePerFrame, 333333);
    EXPECT_EQ(cur.format.rcSource, Rect{});
    MediaType got;
    ASSERT_EQ(s->GetFormat(&got), S_OK);
    EXPECT_EQ(got.format.AvgTimePerFrame, 1000000) << "GetFormat sets the standard duration again";
    EXPECT_EQ(s->SetFormat(nullptr), E_POINTER);
}

TEST_F(StreamTest, PinCategoryProperty)
{
    auto s = make();
    const Guid other{1, 2, 3, {}};
    std::uint8_t data[20] = {};
    std::uint32_t returned = 0, support = 0;
    // The property set is checked first, then the id, the pointers and last the buffer size.
    EXPECT_EQ(s->Get(other, 0, data, 20, &returned), E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(s->Get(AMPROPSETID_Pin, 1, data, 20, &returned), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(s->Get(AMPROPSETID_Pin, 0, nullptr, 20, nullptr), E_POINTER);
    // A GUID has 16 bytes, so 15 are one too few; with 20 the call still reports 16 returned.
    EXPECT_EQ(s->Get(AMPROPSETID_Pin, 0, data, 15, &returned), E_UNEXPECTED);
    EXPECT_EQ(s->Get(AMPROPSETID_Pin, 0, data, 20, &returned), S_OK);
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(std::memcmp(data, &PIN_CATEGORY_CAPTURE, 16), 0);
    EXPECT_EQ(s->QuerySupported(AMPROPSETID_Pin, 0, &support), S_OK);
    EXPECT_EQ(support, 1u);
    EXPECT_EQ(s->QuerySupported(other, 0, &support), E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(s->Set(AMPROPSETID_Pin, 0), E_NOTIMPL);
    EXPECT_EQ(s->Notify(), E_NOTIMPL);
}

TEST_F(StreamTest, ModeSelection)
{
    auto s = make();
    // A value no count can have, to show that the other register leaves the output alone.
    int count = -7;
    s->ReadModeReg(0x301, 0, &count, 0);
    EXPECT_EQ(count, -7);
    s->ReadModeReg(0x300, 0, &count, 0);
    EXPECT_EQ(count, 3);
    // Requests are limited to the chapters 0 to 3, so -5 selects 0 and 99 selects 3. Chapter 3 has
    // no size and gets 4 x 4 instead of keeping the 640 x 480 of the mode before it.
    const struct {
        int asked, chapter, width, height, format, order, fps;
    } cases[] = {{-5, 0, 320, 240, 0, 0, 25}, {2, 2, 320, 240, 1, 2, 15}, {1, 1, 640, 480, 0, 1, 30},
                 {3, 3, 4, 4, 2, 0, 1500}, {99, 3, 4, 4, 2, 0, 1500}};
    for (const auto& c : cases) {
        world.calls.clear();
        EXPECT_EQ(s->WriteModeReg(0x300, 0x77, c.asked, 0xFFFF), S_OK);
        EXPECT_EQ(world.log(), std::vector<std::string>{"SendNavroChapter " + std::to_string(c.chapter)}) << c.asked;
        EXPECT_EQ(s->frameWidth(), c.width) << c.asked;
        EXPECT_EQ(s->frameHeight(), c.height) << c.asked;
        EXPECT_EQ(w(*s, 128), c.format);
        EXPECT_EQ(w(*s, 129), c.order);
        EXPECT_EQ(w(*s, 176), c.fps);
    }
    world.calls.clear();
    s->WriteModeReg(0x301, 0, 1, 0);
    EXPECT_TRUE(world.log().empty());
    std::string name;
    s->GetModeName(2, &name);
    EXPECT_EQ(name, "QVGA Bayer\r\n");
}

TEST_F(StreamTest, PagesAndPageState)
{
    auto s = make();
    std::vector<Guid> pages;
    EXPECT_EQ(s->GetPages(&pages), S_OK);
    EXPECT_EQ(pages, std::vector<Guid>{CLSID_ZTDBProp});
    EXPECT_EQ(w(*s, 247), 2);
    // Construction connects once, so the second connection comes from GetPages.
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "ZTCamConnect"), 2);
}

// The frame callback: the size words, the header rule and the hand-over into a published sample.
class GrabberTest : public StreamTest {
protected:
    // Sets up a 4 x 2 picture with bytes copied straight through, no flip and no header, so that
    // output bytes can be compared with input bytes. The record pointer is valid as long as the
    // stream lives.
    void SetUp() override
    {
        s = make();
        ASSERT_TRUE(s->ready());
        rec = s->record();
        rec[word::kWidth] = 4;
        rec[word::kHeight] = 2;
        rec[word::kPixelFormat] = 102;
        rec[word::kNoFlip] = 1;
        rec[word::kNoHeader] = 1;
    }
    // A frame of 4 x 2 RGB copy data (16 bytes: expected length w x h x 2) after an optional header.
    Bytes frame(std::uint8_t first, std::int32_t headerLength = -1)
    {
        Bytes f;
        if (headerLength >= 0) {
            // The header is zero but for its first four bytes, which give the data length. Any
            // length from 0 up adds one; -1 leaves it out.
            f.assign(kFrameHeaderBytes, 0);
            std::memcpy(f.data(), &headerLength, 4);
        }
        for (int i = 0; i < 16; ++i)
            f.push_back(std::uint8_t(first + i));
        return f;
    }
    // Takes the frame by value, so each call hands over a buffer of its own that may be changed in
    // place.
    HRESULT feed(Bytes f) { return world.callback->BufferCB(0, f.data(), long(f.size())); }

    // A member of the derived fixture, so it is destroyed before the world and the lock in the
    // base, which its destructor still needs to log the disconnect and release the graph.
    std::unique_ptr<CZTTLVCamStream> s;
    std::int32_t* rec = nullptr;
};

TEST_F(GrabberTest, PublishedSampleReceivesThePicture)
{
    Bytes out(24, 0xEE);
    MediaSample sample{out.data(), out.size()};
    // Frames already flowing before the sample is published must not release it unfilled.
    std::atomic<bool> done{false};
    std::thread producer([&] {
        while (!done) {
            feed(frame(1));
            std::this_thread::sleep_for(2ms);
        }
    });
    // Waits for two counted frames, so that the sample is published into a running stream.
    for (const zt::test::Deadline limit(60s); loadWord(rec, word::kFrameCount) < 2 && !limit.passed();)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(loadWord(rec, word::kFrameCount), 2) << "frames flow";
    ASSERT_EQ(s->OnThreadCreate(), S_OK);
    ASSERT_EQ(s->FillBuffer(&sample), S_OK);
    done = true;
    // Joined before the results are read, so no frame can arrive during the checks.
    producer.join();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), frame(1));
    EXPECT_EQ(sample.start, 0);
    EXPECT_EQ(sample.end, 1000000);
    EXPECT_TRUE(sample.syncPoint);
    // The raw length is 4 * 2 * 2 = 16 and the picture length 4 * 2 * 3 = 24.
    EXPECT_EQ(rec[word::kExpectedLength], 16);
    EXPECT_EQ(rec[word::kRgbLength], 24);
    EXPECT_GE(rec[word::kFrameCount], 1);

    // Once withdrawn, the sample is never written again.
    feed(frame(50));
    // The frame fed above starts with 50; the 1 shows that it did not reach the old buffer.
    EXPECT_EQ(out[0], 1);
}

TEST_F(GrabberTest, WithoutFramesSamplesGoOutAfterTheWait)
{
    Bytes out(24, 0xEE);
    MediaSample sample{out.data(), out.size()};
    s->OnThreadCreate();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(s->FillBuffer(&sample), S_OK);
    ASSERT_EQ(s->FillBuffer(&sample), S_OK);
    // Each call waits about a second for a frame, then returns S_OK with the buffer untouched.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 1900ms);
    EXPECT_EQ(out, Bytes(24, 0xEE));
    // The clock moves on for samples without a picture too: the second starts where the first
    // ended.
    EXPECT_EQ(sample.start, 1000000);
    EXPECT_EQ(sample.end, 2000000);
}

TEST_F(GrabberTest, HeaderRuleAndLengthCheck)
{
    rec[word::kNoHeader] = 0;
    rec[word::kCheckLength] = 1;
    EXPECT_EQ(feed(frame(10, 16)), S_OK);
    // The header's 16 equals the expected 4 * 2 * 2, so the frame is accepted.
    EXPECT_EQ(rec[word::kDataLength], 16);
    rec[word::kRgbProbePos] = 0;
    feed(frame(30, 99));  // wrong length: counted and not shown
    EXPECT_EQ(rec[word::kRefused], 1);
    EXPECT_EQ(rec[word::kDataLength], 99);
    EXPECT_EQ(rec[word::kRgbProbe], 10) << "the previous picture stays";
    rec[word::kCheckLength] = 0;
    feed(frame(30, 99));
    EXPECT_EQ(rec[word::kRgbProbe], 30);
    // The raw position counts from the start of the frame, header included: 512 header bytes, then
    // the fourth data byte, 40 + 3 = 43.
    rec[word::kRawProbePos] = 512 + 3;
    rec[word::kRgbProbePos] = 1 << 20;  // outside: keeps its value
    feed(frame(40, 16));
    EXPECT_EQ(rec[word::kRawProbe], 43);
    EXPECT_EQ(rec[word::kRgbProbe], 30);
}

TEST_F(GrabberTest, DebugStopsAndBadInput)
{
    rec[word::kRgbProbePos] = 0;
    feed(frame(1));
    // A 9 in any one of these words keeps the frame from the picture, so the probe still reads 1
    // from the first frame.
    for (int stop = 96; stop <= 100; ++stop) {
        rec[stop] = 9;
        feed(frame(std::uint8_t(stop)));
        EXPECT_EQ(rec[word::kRgbProbe], 1) << stop;
        rec[stop] = 0;
    }
    EXPECT_EQ(world.callback->BufferCB(0, nullptr, 0), E_POINTER);
    const struct {
        int width, height;
    } sizes[] = {{0, 2}, {-4, 2}, {4, 1 << 20}, {100000, 100000}};
    // A size that is zero, negative or too large is passed over with S_OK and the old picture
    // stays. 100000 x 100000 would also overflow a 32-bit product.
    for (const auto& z : sizes) {
        rec[word::kWidth] = z.width;
        rec[word::kHeight] = z.height;
        EXPECT_EQ(feed(frame(70)), S_OK);
        EXPECT_EQ(rec[word::kRgbProbe], 1) << z.width << "x" << z.height;
    }
    rec[word::kWidth] = 64;
    rec[word::kHeight] = 64;
    // At 64 x 64 the expected length is 8192 bytes, but just 16 are there.
    EXPECT_EQ(feed(frame(80)), S_OK) << "a frame shorter than its size is copied as far as it goes";
    EXPECT_EQ(rec[word::kRgbProbe], 80);
}

TEST_F(GrabberTest, StopSwitchesOfTheHandOver)
{
    Bytes out(24, 0xEE);
    rec[word::kDebugStop0 + 6] = 9;  // copy, but no signal
    std::atomic<bool> done{false};
    std::thread producer([&] {
        while (!done) {
            feed(frame(5));
            std::this_thread::sleep_for(5ms);
        }
    });
    MediaSample sample{out.data(), out.size()};
    const auto t0 = std::chrono::steady_clock::now();
    s->FillBuffer(&sample);
    // The picture is copied but the waiting call is not told, so it runs into its time limit of
    // about a second.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 950ms);
    EXPECT_EQ(out[0], 5);
    // The two switches are tried one at a time, so this one is cleared before the other is set.
    rec[word::kDebugStop0 + 6] = 0;
    rec[word::kDebugStop0 + 5] = 9;  // signal, but no copy
    out.assign(24, 0xEE);
    sample = {out.data(), out.size()};
    s->FillBuffer(&sample);
    done = true;
    producer.join();
    // The call was signalled without a copy, so the fill value is still there.
    EXPECT_EQ(out[0], 0xEE);
}

}  // namespace
}  // namespace vispera
