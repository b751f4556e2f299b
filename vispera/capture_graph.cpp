// The capture graph over the capture driver.
#include "vispera/capture_graph.h"

#include <atomic>

#include "outside/grabline/grabline.h"

namespace vispera {

namespace {

// The driver calls a plain function: one virtual camera stream per process.
std::atomic<CSampleGrabberCB*> g_callback{nullptr};

void onDriverFrame(std::uint8_t* buffer, std::uint32_t, std::uint32_t dataLength)
{
    if (CSampleGrabberCB* cb = g_callback.load())
        cb->BufferCB(0.0, buffer, long(dataLength));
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
