// The capture graph over the capture driver.
#include "vispera/capture_graph.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "outside/grabline/grabline.h"

namespace vispera {

namespace {

// The driver calls a plain function: one virtual camera stream per process.
std::atomic<CSampleGrabberCB*> g_callback{nullptr};

// The camera's raw video carries a 512-byte header whose first word is the frame's data length;
// the driver's frames get one, so the header switches of the record mean what they say.
void onDriverFrame(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength)
{
    CSampleGrabberCB* cb = g_callback.load();
    if (!cb)
        return;
    if (!buffer) {
        cb->BufferCB(0.0, nullptr, 0);
        return;
    }
    static std::vector<std::uint8_t> framed;  // the driver's thread only
    const std::uint32_t bytes = std::min(length, dataLength);
    framed.resize(std::size_t(kFrameHeaderBytes) + bytes);
    std::memset(framed.data(), 0, kFrameHeaderBytes);
    std::memcpy(framed.data(), &bytes, sizeof bytes);
    std::memcpy(framed.data() + kFrameHeaderBytes, buffer, bytes);
    cb->BufferCB(0.0, framed.data(), long(framed.size()));
}

class GrablineCaptureGraph final : public CaptureGraph {
public:
    ~GrablineCaptureGraph() override { release(); }

    bool build(CSampleGrabberCB& callback) override
    {
        g_callback = &callback;
        built_ = InitZTDXDriver2(0, 2048, 1536, onDriverFrame) > 0;
        if (!built_)
            g_callback = nullptr;
        return built_;
    }

    void release() override
    {
        if (!built_)
            return;
        FinishZTDXDriver();
        g_callback = nullptr;
        built_ = false;
    }

    bool built() const override { return built_; }

private:
    bool built_ = false;
};

}  // namespace

std::unique_ptr<CaptureGraph> makeGrablineCaptureGraph()
{
    return std::make_unique<GrablineCaptureGraph>();
}

}  // namespace vispera
