// The VBScript engine against CPython 3 on the same three programs (an arithmetic loop, string
// building, a function-call loop), in alternating rounds of one run. Python times its own function
// with perf_counter, so its start-up is not counted; ours is timed around Eval of the same function,
// compiled once before, as a panel evaluates its command texts. Both results must agree.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "tabrin/vbscript/engine.h"

namespace {

// Runs the same small program in the VBScript engine and in a CPython process, and compares time
// and result. Each Program holds both sources, which have to compute the same value, because
// compare stops the benchmark when the result texts differ. For each iteration runPython starts an
// interpreter and reads back one line, then the engine evaluates Run() under its own clock. The
// engine and its added code are shared by the iterations of a run.
struct Program {
    const char* vbscript;  // defines Run()
    const char* python;    // defines run()
};

// The modulus keeps s below 1000003, so no intermediate sum exceeds 4000002. Python's range leaves
// out its end, hence 1000001 for a loop to 1000000.
const Program arithmetic = {
    "Function Run()\n"
    "  Dim i, s\n"
    "  s = 0\n"
    "  For i = 1 To 1000000\n"
    "    s = (s + i * 3) Mod 1000003\n"
    "  Next\n"
    "  Run = s\n"
    "End Function\n",
    "def run():\n"
    "    s = 0\n"
    "    for i in range(1, 1000001):\n"
    "        s = (s + i * 3) % 1000003\n"
    "    return s\n",
};

// i = 1 appends "B1" and i = 26 appends "A26". Returning the length, 1288895, keeps the result
// short enough for the one-line buffers in runPython.
const Program stringBuilding = {
    "Function Run()\n"
    "  Dim i, s\n"
    "  s = \"\"\n"
    "  For i = 1 To 200000\n"
    "    s = s & Chr(65 + i Mod 26) & i\n"
    "  Next\n"
    "  Run = Len(s)\n"
    "End Function\n",
    "def run():\n"
    "    s = ''\n"
    "    for i in range(1, 200001):\n"
    "        s += chr(65 + i % 26) + str(i)\n"
    "    return len(s)\n",
};

const Program functionCalls = {
    "Function AddMod(a, b)\n"
    "  AddMod = (a + b) Mod 1000\n"
    "End Function\n"
    "Function Run()\n"
    "  Dim i, s\n"
    "  s = 0\n"
    "  For i = 1 To 1000000\n"
    "    s = AddMod(s, i)\n"
    "  Next\n"
    "  Run = s\n"
    "End Function\n",
    "def add_mod(a, b):\n"
    "    return (a + b) % 1000\n"
    "def run():\n"
    "    s = 0\n"
    "    for i in range(1, 1000001):\n"
    "        s = add_mod(s, i)\n"
    "    return s\n",
};

struct PythonRound {
    double seconds;
    std::string result;
};

// One round of CPython: a fresh interpreter runs the function once and reports its time and result.
PythonRound runPython(const Program& program)
{
    std::string script = program.python;
    // repr keeps the full precision of the time. The space between the two values is what sscanf
    // splits on, so a result must not contain spaces.
    script += "import time\n"
              "t = time.perf_counter()\n"
              "r = run()\n"
              "t = time.perf_counter() - t\n"
              "print(repr(t), r)\n";
    std::string path = "/tmp/zt_bench_tabrin_" + std::to_string(::getpid()) + ".py";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    // popen starts a shell, so a python3 that is not installed shows up as missing output, which
    // the check after the read catches.
    FILE* pipe = ::popen(("python3 " + path).c_str(), "r");
    if (!pipe)
        throw std::runtime_error("python3 cannot be started");
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    // Removed before the output is checked, so the file does not stay behind when that check
    // throws.
    std::remove(path.c_str());
    double seconds = 0;
    char result[128] = {};
    if (!got || std::sscanf(line, "%lf %127s", &seconds, result) != 2)
        throw std::runtime_error("python3 gave no result");
    return {seconds, result};
}

void compare(benchmark::State& state, const Program& program)
{
    tabrin::vbscript::Engine engine;
    engine.setTimeout(0);
    if (!engine.addCode(program.vbscript)) {
        state.SkipWithError(engine.lastError().message().c_str());
        return;
    }
    double ours = 0, python = 0;
    for (auto _ : state) {
        // Python finishes before our clock starts, so its process does not compete with the timed
        // Eval.
        const PythonRound py = runPython(program);
        const auto start = std::chrono::steady_clock::now();
        tabrin::vbscript::Value v;
        const bool ok = engine.eval("Run()", &v);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok || v.toString() != py.result) {
            state.SkipWithError("the two interpreters disagree");
            return;
        }
        // UseManualTime makes this the reported time, which leaves out the Python process and the
        // comparison.
        state.SetIterationTime(seconds);
        ours += seconds;
        python += py.seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["vbscript_ms"] = ours / n * 1e3;
    state.counters["cpython_ms"] = python / n * 1e3;
    // A ratio of the totals: 2 s against 1 s over ten rounds gives 200 ms, 100 ms and 2.0, where
    // above 1 means slower than CPython.
    state.counters["x_cpython"] = ours / python;
}

void BM_ArithmeticLoop(benchmark::State& state)
{
    compare(state, arithmetic);
}

void BM_StringBuilding(benchmark::State& state)
{
    compare(state, stringBuilding);
}

void BM_FunctionCalls(benchmark::State& state)
{
    compare(state, functionCalls);
}

// The fixed count means ten interpreter starts per run, however short the manual time is.
BENCHMARK(BM_ArithmeticLoop)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuilding)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionCalls)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
