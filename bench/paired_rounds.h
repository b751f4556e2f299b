// Ours against a peer in alternating rounds of one process: each benchmark iteration calls both once
// (the order swaps every round), the ratio is taken per round and its median is what counts, so that
// load from other processes on a shared machine falls on both sides alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace zt::bench {

class PairedRounds {
public:
    using Body = std::function<void()>;
    // A body that times itself (a program from its start to a line it prints, without its teardown):
    // the seconds that count.
    using TimedBody = std::function<double()>;
    // Called before the rounds of each run; false skips the run with an error.
    using Prepare = std::function<bool()>;

    static PairedRounds& instance()
    {
        static PairedRounds rounds;
        return rounds;
    }

    // Registers "<group>/<ours>~<peer>/<size>". The summary line keeps the registration order. The
    // benchmark is returned for settings such as a fixed number of rounds.
    benchmark::internal::Benchmark* add(const std::string& group, const std::string& ours, const std::string& peer,
                                        const std::string& size, Body oursBody, Body peerBody, Prepare prepare = {})
    {
        return addTimed(group, ours, peer, size, timed(std::move(oursBody)), timed(std::move(peerBody)),
                        std::move(prepare));
    }

    benchmark::internal::Benchmark* addTimed(const std::string& group, const std::string& ours,
                                             const std::string& peer, const std::string& size, TimedBody oursBody,
                                             TimedBody peerBody, Prepare prepare = {})
    {
        const std::string name = group + "/" + ours + "~" + peer + "/" + size;
        order_.push_back(name);
        Record& rec = records_[name];
        rec.group = group + " " + size;
        rec.ours = ours;
        rec.peer = peer;
        return benchmark::RegisterBenchmark(name.c_str(), [&rec, oursBody, peerBody, prepare](benchmark::State& st) {
            if (prepare && !prepare()) {
                st.SkipWithError("could not prepare the run");
                return;
            }
            for (auto _ : st) {
                const bool oursFirst = rec.ours_s.size() % 2 == 0;
                double t[2];
                for (int i = 0; i < 2; ++i) {
                    const bool runOurs = (i == 0) == oursFirst;
                    t[runOurs ? 0 : 1] = (runOurs ? oursBody : peerBody)();
                }
                rec.ours_s.push_back(t[0]);
                rec.peer_s.push_back(t[1]);
            }
            const Summary s = rec.summary();
            st.counters["ours_ms"] = s.ours * 1e3;
            st.counters["peer_ms"] = s.peer * 1e3;
            st.counters["ratio"] = s.ratio;
            st.counters["diff_ms"] = s.difference * 1e3;
        })->Unit(benchmark::kMillisecond);
    }

    // Printed by the program itself after the run, whatever reporter or aggregate flags were given.
    void printSummary() const
    {
        bool any = false;
        for (const std::string& name : order_) {
            const Record& rec = records_.at(name);
            if (rec.ours_s.empty())
                continue;
            if (!any)
                std::printf("\nPaired rounds: our time / peer time, median of the per-round ratios (below 1.0 = "
                            "faster than the peer) and of the differences\n%-22s %-28s %-22s %8s %10s %10s %10s "
                            "%7s\n",
                            "group", "ours", "peer", "ratio", "ours ms", "peer ms", "diff ms", "rounds");
            any = true;
            const Summary s = rec.summary();
            std::printf("%-22s %-28s %-22s %7.2fx %10.3f %10.3f %10.3f %7zu\n", rec.group.c_str(),
                        rec.ours.c_str(), rec.peer.c_str(), s.ratio, s.ours * 1e3, s.peer * 1e3, s.difference * 1e3,
                        rec.ours_s.size());
        }
        std::fflush(stdout);
    }

private:
    using Clock = std::chrono::steady_clock;

    static TimedBody timed(Body body)
    {
        return [body = std::move(body)] {
            const auto t0 = Clock::now();
            body();
            benchmark::ClobberMemory();
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
    }

    struct Summary {
        double ours, peer, ratio, difference;
    };

    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    }

    struct Record {
        std::string group, ours, peer;
        std::vector<double> ours_s, peer_s;

        Summary summary() const
        {
            std::vector<double> ratios(ours_s.size());
            std::vector<double> differences(ours_s.size());
            for (std::size_t i = 0; i < ratios.size(); ++i) {
                ratios[i] = peer_s[i] > 0 ? ours_s[i] / peer_s[i] : 0.0;
                differences[i] = ours_s[i] - peer_s[i];
            }
            return {median(ours_s), median(peer_s), median(std::move(ratios)), median(std::move(differences))};
        }
    };

    std::vector<std::string> order_;
    std::map<std::string, Record> records_;
};

// Initialises Google Benchmark, runs what the filter selects, then prints the paired summary.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PairedRounds::instance().printSummary();
    return 0;
}

} // namespace zt::bench
