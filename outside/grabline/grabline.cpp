// Stand-in for the capture driver: a thread that delivers the source's frames to the callback.
#include "outside/grabline/grabline.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "outside/grabline/sim_sensor_source.h"
#include "outside/grabline/v4l2_source.h"
#include "outside/rbuscore/sim_sensor.h"

namespace grabline {

FrameSource::~FrameSource() = default;

namespace {

struct Driver {
    // A driver still running at process exit is stopped before its thread object goes.
    ~Driver();

    std::mutex control; // serialises starts and stops from outside the driver thread
    std::atomic<std::thread::id> threadId{};
    std::mutex mutex; // guards the fields below
    std::condition_variable wake;
    std::thread thread;
    bool stopping = false;
    bool frameDueNow = false; // a resolution change restarts the stream's pacing
    std::unique_ptr<FrameSource> nextSource;
    std::atomic<std::uint32_t> resolution{ 0 };
    std::atomic<std::uint32_t> lengthCheck{ 0 };
};

Driver& driver()
{
    static Driver d;
    return d;
}

void run(std::unique_ptr<FrameSource> source, GrablineFrameCallback callback)
{
    Driver& d = driver();
    d.threadId = std::this_thread::get_id();
    Frame frame;
    auto due = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(d.mutex);
            d.wake.wait_until(lock, due, [&] { return d.stopping || d.frameDueNow; });
            if (d.stopping)
                return;
            if (d.frameDueNow) {
                d.frameDueNow = false;
                due = std::chrono::steady_clock::now();
            }
        }
        due += std::chrono::milliseconds(source->intervalMs());
        const auto now = std::chrono::steady_clock::now();
        if (due < now)
            due = now;
        if (!source->next(frame))
            continue;
        const std::uint32_t expected = d.lengthCheck.load();
        if (expected != 0 && frame.dataLength != expected)
            callback(nullptr, frame.dataLength, frame.dataLength);
        else
            callback(frame.bytes.data(), static_cast<std::uint32_t>(frame.bytes.size()), frame.dataLength);
    }
}

bool onDriverThread(const Driver& d)
{
    return d.threadId.load() == std::this_thread::get_id();
}

void requestStop(Driver& d)
{
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.wake.notify_all();
}

// Stops the thread and waits for it; the caller holds `control` and is not the driver thread.
void stop(Driver& d)
{
    requestStop(d);
    std::thread thread;
    {
        std::lock_guard lock(d.mutex);
        thread = std::move(d.thread);
    }
    if (thread.joinable())
        thread.join();
    d.threadId = std::thread::id{};
}

Driver::~Driver()
{
    if (!onDriverThread(*this))
        stop(*this);
}

} // namespace

void setFrameSource(std::unique_ptr<FrameSource> source)
{
    std::lock_guard lock(driver().mutex);
    driver().nextSource = std::move(source);
}

std::uint32_t resolutionCode()
{
    return driver().resolution.load();
}

std::uint32_t lengthCheck()
{
    return driver().lengthCheck.load();
}

} // namespace grabline

int InitZTDXDriver2(platform::WindowHandle, int, int, GrablineFrameCallback callback)
{
    using namespace grabline;
    if (!callback)
        return 0;
    Driver& d = driver();
    // From the callback itself a restart cannot wait for its own thread.
    if (onDriverThread(d))
        return 0;
    std::lock_guard control(d.control);
    stop(d);
    std::unique_ptr<FrameSource> source;
    {
        std::lock_guard lock(d.mutex);
        source = std::move(d.nextSource);
    }
    if (!source)
        source = configuredFrameSource();
    if (!source) {
        outside::SimSensor* sensor = outside::SimSensor::instance();
        if (!sensor)
            return 0;
        source = std::make_unique<SimSensorSource>(*sensor);
    }
    std::lock_guard lock(d.mutex);
    d.stopping = false;
    d.frameDueNow = false;
    d.thread = std::thread(run, std::move(source), callback);
    return 1;
}

void FinishZTDXDriver()
{
    using namespace grabline;
    Driver& d = driver();
    // From the callback: no further callback follows once it returns.
    if (onDriverThread(d)) {
        requestStop(d);
        return;
    }
    std::lock_guard control(d.control);
    stop(d);
}

void ChangeDriverRes(std::uint32_t resolutionCode)
{
    // The viewer refuses the first frame of a new size until the driver is set to it, as a capture
    // card restarts its stream on a new resolution: the next frame is made at once, not one frame
    // interval after the refused one.
    grabline::Driver& d = grabline::driver();
    d.resolution = resolutionCode;
    {
        std::lock_guard lock(d.mutex);
        d.frameDueNow = true;
    }
    d.wake.notify_all();
}

void SetLengthCheck(std::uint32_t expectedLength)
{
    grabline::driver().lengthCheck = expectedLength;
}
