// A capture engine on a private instance, with a plain receiver standing in for the viewer
// dialog and the host window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumera/capture_engine.h"
#include "platform/core/messages.h"
#include "tests/support/test_env.h"

namespace lumera::test {

struct Message {
    unsigned msg;
    platform::WParam wParam;
    platform::LParam lParam;
    bool operator==(const Message&) const = default;
};

// Records what it receives; answers frame notices like the dialog unless told to stay silent.
class Recorder : public platform::MessageTarget {
public:
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;
    std::vector<Message> take();
    int count(unsigned msg, platform::WParam wParam) const;

    CaptureEngine* engine = nullptr;
    bool answerNotices = true;
    std::vector<Message> received;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets format and size words; the next frame follows them.
    void configure(int format, int width, int height);
    // One driver delivery on this thread, then the queued messages are delivered.
    void deliver(std::vector<std::uint8_t>& frame);
    void deliver(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength);
    FrameBuffers& buffers() { return engine->buffers(); }
    std::int32_t word(int n) const { return engine->state().get(n); }
    void setWord(int n, std::int32_t v) const { engine->state().set(n, v); }

    std::unique_ptr<zt::test::TestEnv> env;
    std::unique_ptr<CaptureEngine> engine;
    Recorder dialog;
    Recorder host;
    platform::WindowHandle dialogHandle = 0;
    platform::WindowHandle hostHandle = 0;
};

} // namespace lumera::test
