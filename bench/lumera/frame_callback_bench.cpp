// The capture engine's frame callback (intake, conversion, default adjustment chain, display copy)
// per format and size, paired in alternating rounds with a plain copy of the frame bytes and the
// display bytes.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/lumera/engine_case.h"
#include "bench/paired_rounds.h"

namespace {

using zt::bench::Case;

// The settings block and the denoise filter are process-wide, so one engine lives at a time: the
// case whose rounds run now.
struct Spec {
    int format, bayerSelect, width, height;
};

Case* activate(const Spec* spec)
{
    static const Spec* current = nullptr;
    static std::unique_ptr<Case> active;
    if (current != spec) {
        active.reset();
        current = nullptr;
        auto c = std::make_unique<Case>();
        if (!c->start(spec->format, spec->bayerSelect, spec->width, spec->height))
            return nullptr;
        active = std::move(c);
        current = spec;
    }
    return active.get();
}

void registerCases()
{
    static zt::bench::PrivateInstance instance("", {lumera::vcamSettingsName(0)});
    static std::vector<std::unique_ptr<Spec>> specs;
    const struct {
        const char* name;
        int format, bayerSelect;
    } kinds[] = {
        {"Yuyv", 0, 0},         {"BayerBilinear", 1, 4}, {"BayerSharpen", 1, 2},
        {"BayerDenoise", 1, 3}, {"Rgb565", 2, 0},        {"Jpeg", 6, 0},
    };
    for (const auto& k : kinds)
        for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
            specs.push_back(std::make_unique<Spec>(Spec{k.format, k.bayerSelect, w, h}));
            const Spec* spec = specs.back().get();
            zt::bench::PairedRounds::instance().add(
                "callback", k.name, "memcpy", std::to_string(w) + "x" + std::to_string(h),
                [spec] { activate(spec)->deliver(); }, [spec] { activate(spec)->copy(); },
                [spec] { return activate(spec) != nullptr; });
        }
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    return zt::bench::runBenchmarks(argc, argv);
}
