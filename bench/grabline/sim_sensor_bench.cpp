// One frame of the simulated sensor (`SimSensorSource::next`: chart, image control, encoding) per
// output format, with its image control at the defaults and with gains, lens, matrix and gamma at
// work, paired in alternating rounds with a plain copy of the bytes the frame delivers. "tuning" moves
// the red gain before each frame, as a user dragging its slider does: nothing kept from the frame
// before holds then.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "bench/private_instance.h"
#include "outside/grabline/sim_sensor_source.h"
#include "outside/rbuscore/sim_sensor.h"

namespace {

namespace reg = outside::simreg;
constexpr int kSensor = outside::SimSensor::SensorId;

struct Spec {
    int format, width, height;
    bool control;
};

struct Bench {
    outside::SimSensor* sensor = nullptr;
    std::unique_ptr<grabline::SimSensorSource> source;
    grabline::Frame frame;
    std::vector<std::uint8_t> from, to;

    void write(int r, int value) { sensor->write(kSensor, r, value); }

    // Sets the registers for the case and makes one frame, so that both sides copy the same bytes.
    bool prepare(const Spec& s)
    {
        if (!sensor) {
            sensor = outside::SimSensor::instance();
            if (!sensor)
                return false;
            source = std::make_unique<grabline::SimSensorSource>(*sensor);
        }
        write(reg::kWidthHigh, s.width >> 8);
        write(reg::kWidthLow, s.width & 0xFF);
        write(reg::kHeightHigh, s.height >> 8);
        write(reg::kHeightLow, s.height & 0xFF);
        write(reg::kFormat, s.format);
        write(reg::kPattern, 0);
        // Gains off unity, lens shading on, chroma doubled and a gamma point moved; their reset values
        // leave the picture as drawn.
        write(reg::kRedGain, s.control ? 0x50 : reg::kUnityChannelGain);
        write(reg::kGreenGain, reg::kUnityChannelGain);
        write(reg::kBlueGain, s.control ? 0x58 : reg::kUnityChannelGain);
        write(reg::kLensControl, s.control ? 1 : 0);
        write(reg::kLensGain, s.control ? 0x40 : 0);
        write(reg::kMatrixControl, s.control ? 3 : 1);
        write(reg::kGammaFirstPoint + 7, s.control ? 0x98 : 0x89);
        if (!source->next(frame) || frame.bytes.empty())
            return false;
        from.assign(frame.bytes.size(), 0x5A);
        to.assign(frame.bytes.size(), 0);
        return source->imageControl() == grabline::ImageControlSettings{} ? !s.control : s.control;
    }
    void next() { source->next(frame); }
    void tune()
    {
        write(reg::kRedGain, ++tuned % 2 ? 0x51 : 0x50);
        source->next(frame);
    }
    int tuned = 0;
    void copy() { std::memcpy(to.data(), from.data(), from.size()); }
};

void registerCases()
{
    static zt::bench::PrivateInstance instance("simsensor-", { "ZT_SIM_SENSOR" });
    static Bench bench;
    static std::vector<std::unique_ptr<Spec>> specs;
    const struct {
        const char* name;
        int format;
    } formats[] = { { "Yuyv", 0 }, { "Bayer8", 1 }, { "Rgb565", 2 } };
    for (const auto& [w, h] : { std::pair{ 640, 480 }, std::pair{ 1920, 1080 } })
        for (const bool control : { false, true })
            for (const auto& f : formats) {
                specs.push_back(std::make_unique<Spec>(Spec{ f.format, w, h, control }));
                const Spec* spec = specs.back().get();
                zt::bench::PairedRounds::instance().add(
                    control ? "next+control" : "next", f.name, "memcpy",
                    std::to_string(w) + "x" + std::to_string(h), [] { bench.next(); }, [] { bench.copy(); },
                    [spec] { return bench.prepare(*spec); });
            }
    for (const auto& f : formats) {
        specs.push_back(std::make_unique<Spec>(Spec{ f.format, 1920, 1080, true }));
        const Spec* spec = specs.back().get();
        zt::bench::PairedRounds::instance().add(
            "next+tuning", f.name, "memcpy", "1920x1080", [] { bench.tune(); }, [] { bench.copy(); },
            [spec] { return bench.prepare(*spec); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    return zt::bench::runBenchmarks(argc, argv);
}
