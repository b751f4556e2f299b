// Compile and list-run of a generated 100,000-line script with nested conditionals and includes,
// against reading the same files with std::getline; and compile and run of scripts with many defines,
// whose cost per line should not grow with their number.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quillet/register_bus.h"
#include "quillet/script_tool_commands.h"

namespace {

// Generates scripts on disk and times ScriptToolCommands compiling and running them, with a bus
// that does nothing and a host that counts what it receives. One large script is kept for the
// whole process and compared with std::getline passes over the same files. The scripts with many
// defines are made anew for each call of manyDefines and report a time per line instead. The run
// benchmarks compile once before their timed loop.
constexpr int PartCount = 100;
constexpr int LinesPerPart = 1000;

// Answers with fixed values and does not sleep, so the timings hold no device, file comparison or
// delay.
class NullBus : public quillet::RegisterBus {
public:
    int write(int, int, int, int) override { return 1; }
    int read(int, int, int) override { return 0; }
    void sleep(int) override {}
    bool compareFile(const std::string&, const std::string&, int, int) override { return true; }
};

// Keeps counts instead of the text, so the listing costs no storage; the benchmarks read both
// counts afterwards to tell whether the work was really done.
class ListHost : public quillet::ScriptToolHost {
public:
    void logError(const std::string&, std::uint32_t) override { ++errors; }
    void addListLine(const std::string& line) override { bytes += line.size(); }
    void messageBox(const std::string&) override {}
    std::size_t bytes = 0;
    int errors = 0;
};

// One part file: blocks of nested #ifdef / #if with register lines, assignments and read-backs.
std::string partText(int part)
{
    std::string text;
    int lines = 0;
    auto line = [&](const std::string& s) {
        text += s;
        text += '\n';
        ++lines;
    };
    // A block is 12 lines, and stopping at 988 keeps the last one inside the part: 83 blocks give
    // 996 lines, and four filler lines bring it to exactly 1000. The line total in Script relies
    // on this.
    for (int block = 0; lines < LinesPerPart - 12; ++block) {
        line("#ifdef MODE_A");
        line("#if GAIN > 4 && STEP < 1000");
        line("60 " + std::to_string(3000 + block % 100) + " " + std::to_string(block % 256) + " ff ; reg");
        line("GAIN = GAIN + 1");
        line("#elseif GAIN == 2");
        line("60 3500 2 ff");
        line("#else");
        line("60 3501 " + std::to_string(part % 16) + "0");
        line("#endif");
        line("#elseifdef MODE_B");
        line("60 3502 1 ff");
        line("#endif");
    }
    while (lines < LinesPerPart)
        line("; filler");
    return text;
}

// The main file and its 100 parts. lines counts the text of all files once: 4 head lines, then 4
// in main and 1000 in the part for each include, 4 + 100 * 1004 = 100404. The folder is removed
// with the object.
struct Script {
    std::filesystem::path folder;
    std::filesystem::path main;
    std::vector<std::filesystem::path> files;
    long long lines = 0;

    Script()
    {
        folder = std::filesystem::temp_directory_path() / ("quillet-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder / "parts");
        main = folder / "main.ztt";
        std::ofstream out(main);
        const char* head = "#define MODE_A\n;#define MODE_B\n#define GAIN 5\n#define STEP 0\n";
        out << head;
        lines += 4;
        files.push_back(main);
        for (int p = 0; p < PartCount; ++p) {
            const auto name = "parts/p" + std::to_string(p) + ".ztt";
            // The temporary stream closes at the end of this statement, so the part is on disk at
            // once; main.ztt is flushed when the constructor returns.
            std::ofstream(folder / name) << partText(p);
            files.push_back(folder / name);
            // STEP goes up once after each include, from 0 to 100, so it stays under the limit of
            // 1000 that the parts test.
            out << "#ifndef MODE_B\n#include \"" << name << "\"\n#endif\nSTEP = STEP + 1\n";
            lines += 4 + LinesPerPart;
        }
    }
    ~Script()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Script& script()
{
    static Script s;
    return s;
}

double getlineSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    std::size_t total = 0;
    for (const auto& f : script().files) {
        std::ifstream in(f);
        std::string line;
        while (std::getline(in, line))
            total += line.size();
    }
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shortest of 20 passes, as other load can only lengthen a pass. It is taken once and kept, so
// the x_getline figures of a process share one base.
double bestGetlineSeconds()
{
    static const double best = [] {
        double b = 1e9;
        for (int i = 0; i < 20; ++i)
            b = std::min(b, getlineSeconds());
        return b;
    }();
    return best;
}

// Times each call of work with its own clock and derives both counters from the mean. With a mean
// of 0.05 s, 100404 lines give about 2 million lines per second; against a best getline pass of
// 0.01 s, x_getline is 5. That base is fetched after the loop, so its passes stay out of the
// total.
template <typename Work>
void measure(benchmark::State& state, Work&& work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = total / static_cast<double>(state.iterations());
    state.counters["lines_per_s"] = static_cast<double>(script().lines) / perRun;
    state.counters["x_getline"] = perRun / bestGetlineSeconds();
}

void BM_Getline(benchmark::State& state)
{
    measure(state, [] { getlineSeconds(); });
}

void BM_Compile(benchmark::State& state)
{
    NullBus bus;
    ListHost host;
    quillet::ScriptToolCommands commands(&bus, &host, script().folder, quillet::ScriptScrambler::DefaultTable());
    commands.SetScriptPath(script().main.string());
    measure(state, [&] { commands.DefineCompile(); });
    // Errors add up over all iterations, so a single one in any compile fails the benchmark.
    if (host.errors != 0)
        state.SkipWithError("the generated script does not compile cleanly");
}

void BM_ListRun(benchmark::State& state)
{
    NullBus bus;
    ListHost host;
    quillet::ScriptToolCommands commands(&bus, &host, script().folder, quillet::ScriptScrambler::DefaultTable());
    commands.SetScriptPath(script().main.string());
    commands.DefineCompile();
    // An empty listing also counts as failure below, since a run that skipped everything would
    // look fast.
    measure(state, [&] { commands.Run(quillet::ScriptToolCommands::RunMode, quillet::RunOutputList); });
    if (host.errors != 0 || host.bytes == 0)
        state.SkipWithError("the generated script did not run cleanly");
}

// A script that defines `count` flags, each in a group of its own with an unticked choice beside it,
// and `count` variables, then tests each flag and steps each variable once.
struct ManyDefines {
    std::filesystem::path folder;
    std::filesystem::path main;
    long long lines = 0;

    explicit ManyDefines(int count)
    {
        folder = std::filesystem::temp_directory_path()
                 / ("quillet-defines-bench-" + std::to_string(count) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        main = folder / "main.ztt";
        std::ofstream out(main);
        for (int i = 0; i < count; ++i)
            out << ";{ Group " << i << "\n#define FLAG_" << i << "\n;#define OTHER_" << i << "\n;} public\n"
                << "#define VAR_" << i << " " << i % 256 << "\n";
        for (int i = 0; i < count; ++i) {
            out << "#ifdef FLAG_" << i << "\n60 " << 3000 + i % 256 << " 1 ff\n#endif\n";
            out << "VAR_" << i << " = VAR_" << i << " + 1\n";
        }
        // Five lines per flag in the first loop and four in the second: a count of 1000 gives 9000
        // lines.
        lines = 9LL * count;
    }
    ~ManyDefines()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void manyDefines(benchmark::State& state, bool run)
{
    const ManyDefines script(static_cast<int>(state.range(0)));
    NullBus bus;
    ListHost host;
    quillet::ScriptToolCommands commands(&bus, &host, script.folder, quillet::ScriptScrambler::DefaultTable());
    commands.SetScriptPath(script.main.string());
    if (run)
        commands.DefineCompile();
    for (auto _ : state) {
        if (run)
            commands.Run(quillet::ScriptToolCommands::RunMode, quillet::RunOutputList);
        else
            commands.DefineCompile();
    }
    if (host.errors != 0 || (run && host.bytes == 0))
        state.SkipWithError("the generated script did not compile and run cleanly");
    // The rate flag multiplies the lines by the iterations and divides by the time; kInvert turns
    // that into seconds per line. 9000 lines in 9 ms show as 1 microsecond. Similar values for
    // 1000 and 10000 defines mean the cost grows in line with the script.
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(script.lines),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

void BM_CompileManyDefines(benchmark::State& state)
{
    manyDefines(state, false);
}

void BM_RunManyDefines(benchmark::State& state)
{
    manyDefines(state, true);
}

BENCHMARK(BM_Getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileManyDefines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunManyDefines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
