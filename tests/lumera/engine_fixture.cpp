// A capture engine on a private instance with recorders for the dialog and the host.
#include "tests/lumera/engine_fixture.h"

#include <algorithm>

namespace lumera::test {

// Recording comes first, so a message is kept whether or not it is answered. Without an engine
// pointer, as for the host, the recorder only listens. Silencing the notices does not stop it from
// showing pending message boxes.
platform::LParam Recorder::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    received.push_back({ msg, wParam, lParam });
    if (engine && msg == kFrameNotice && answerNotices)
        engine->frameNoticeHandled();
    if (engine && msg == kMsgShowPendingBoxes)
        engine->showPendingMessageBoxes();
    return 0;
}

std::vector<Message> Recorder::take()
{
    std::vector<Message> out;
    out.swap(received);
    return out;
}

// Compares the code and wParam but not lParam, and leaves the record in place, so counts add up
// until take() empties it.
int Recorder::count(unsigned msg, platform::WParam wParam) const
{
    return static_cast<int>(std::count_if(received.begin(), received.end(),
        [&](const Message& m) { return m.msg == msg && m.wParam == wParam; }));
}

// The environment must exist before the engine, and the settings must be open before a word is
// set.
void EngineTest::SetUp()
{
    env = std::make_unique<zt::test::TestEnv>();
    engine = std::make_unique<CaptureEngine>();
    ASSERT_TRUE(engine->openSettings(0));
    engine->initDenoise();
    ASSERT_TRUE(engine->allocateBuffers());
    dialog.engine = engine.get();
    dialogHandle = platform::registerTarget(&dialog, false);
    hostHandle = platform::registerTarget(&host, false);
    engine->setDialogWindow(dialogHandle);
    engine->setHostWindow(hostHandle);
    setWord(vs::kLengthCheck, 1);
}

void EngineTest::TearDown()
{
    // The recorders go first: the dialog recorder keeps a raw engine pointer that dangles once the
    // engine is reset.
    platform::unregisterTarget(dialogHandle);
    platform::unregisterTarget(hostHandle);
    engine->closeDenoise();
    engine.reset();
    env.reset();
}

void EngineTest::configure(int format, int width, int height)
{
    setWord(vs::kPixelFormat, format);
    setWord(vs::kWidth, width);
    setWord(vs::kHeight, height);
}

void EngineTest::deliver(std::vector<std::uint8_t>& frame)
{
    deliver(frame.data(), static_cast<std::uint32_t>(frame.size()), static_cast<std::uint32_t>(frame.size()));
}

void EngineTest::deliver(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength)
{
    engine->onFrameCaptured(buffer, length, dataLength);
    // Dispatching here lets a test check the recorded messages as soon as deliver returns.
    platform::dispatchPendingMessages();
}

} // namespace lumera::test
