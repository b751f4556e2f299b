// The definition tree of a script with many #define groups: the kinds and the placement the builder
// computes, showing them in the Major Def pane, and collecting the ticks after a toggle.
#include <cstdlib>
#include <map>
#include <string>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "quillet/tool/define_tree_builder.h"
#include "quillet/tool/define_tree_pane.h"

namespace {

constexpr int FlagsPerGroup = 4;

// Groups of a few flags each, with a top-level flag between the groups, as a define block of a
// large sensor script compiles to.
quillet::CDefineTable makeTable(int groups)
{
    quillet::CDefineTable table(1);
    int id = 2;
    for (int g = 0; g < groups; ++g) {
        const int group = id++;
        table.AddGroup(0, group, false, " Group " + std::to_string(g));
        for (int f = 0; f < FlagsPerGroup; ++f)
            table.AddDefine(group, id++, f == 0, "FLAG_" + std::to_string(g) + "_" + std::to_string(f));
        table.AddDefine(0, id++, g % 2 == 0, "TOP_" + std::to_string(g));
    }
    return table;
}

// Each size is built once; the benchmarks copy it, outside the timing, for each run.
const quillet::CDefineTable& script(int groups)
{
    static std::map<int, quillet::CDefineTable> tables;
    auto found = tables.find(groups);
    if (found == tables.end())
        found = tables.emplace(groups, makeTable(groups)).first;
    return found->second;
}

void setEntries(benchmark::State& state, int groups)
{
    state.counters["entries"] = static_cast<double>(script(groups).GetCount());
}

// What a compiled table goes through before the pane fills its tree: kinds, then placement.
void BM_PrepareAndFill(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        quillet::CDefineTable table = script(groups);
        state.ResumeTiming();
        quillet::DefineTreeBuilder::PrepareKinds(table);
        benchmark::DoNotOptimize(quillet::DefineTreeBuilder::Fill(table, quillet::DefineTreeStyle::All));
    }
    setEntries(state, groups);
}

// The Major Def pane shown as the tool shows it after a compile, up to its tree laid out.
void BM_ShowMajorDefines(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    QWidget owner;
    owner.resize(400, 600);
    quillet::CDefineTreePane pane;
    pane.Create(&owner, nullptr, 1);
    pane.setGeometry(0, 0, 400, 600);
    owner.show();
    for (auto _ : state) {
        state.PauseTiming();
        quillet::CDefineTable table = script(groups);
        state.ResumeTiming();
        pane.ShowAll(table);
        QApplication::processEvents();
    }
    setEntries(state, groups);
}

// What every toggle of an item costs: each tick of the tree back into its entry.
void BM_CollectChecks(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    QWidget owner;
    quillet::CDefineTreePane pane;
    pane.Create(&owner, nullptr, 1);
    quillet::CDefineTable table = script(groups);
    pane.ShowAll(table);
    for (auto _ : state)
        pane.CollectChecks();
    setEntries(state, groups);
}

BENCHMARK(BM_PrepareAndFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMajorDefines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectChecks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
