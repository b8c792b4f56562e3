// Start-up time of the program against a bare wxWidgets program showing one empty frame:
// from process start to the main window shown. Target: at most 1.5 times the bare program.
// Run under a display, e.g. `xvfb-run -a build/bench/bench_startup`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Milliseconds from just before the process is started to the moment it reports its window shown.
double TimeToShown(const std::string& command, const std::filesystem::path& dir) {
    const auto stamp = dir / "shown.stamp";
    std::filesystem::remove(stamp);
    auto t0 = std::chrono::system_clock::now().time_since_epoch();
    std::string cmd = "cd '" + dir.string() + "' && " + command + " '" + stamp.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    long long shown = 0;
    std::ifstream(stamp) >> shown;
    return (shown - std::chrono::duration_cast<std::chrono::nanoseconds>(t0).count()) / 1e6;
}

void BM_StartupToMainWindow(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "glx_bench_startup";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A first run answers the first-start windows; the measured runs are the everyday start of
    // a program that knows this PC, straight to the main window.
    if (TimeToShown("'" GLX_AUTOTEST_BIN "' 1 --agree dealer --stamp", dir) < 0) {
        state.SkipWithError("the program failed to start (no display?)");
        return;
    }
    double bare = 0, designer = 0;
    int n = 0;
    for (auto _ : state) {
        // The log starts empty each time; the memory file of the first run stays.
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename() != "GLX_Designer_Mem.json") std::filesystem::remove_all(e.path());
        double b = TimeToShown("'" GLX_BARE_BIN "'", dir);
        double d = TimeToShown("'" GLX_AUTOTEST_BIN "' 1 --stamp", dir);
        if (b < 0 || d < 0) {
            state.SkipWithError("a program failed to start (no display?)");
            break;
        }
        bare += b;
        designer += d;
        ++n;
    }
    if (n > 0) {
        state.counters["bare_ms"] = bare / n;
        state.counters["designer_ms"] = designer / n;
        state.counters["ratio"] = designer / bare;
        state.counters["target_ratio"] = 1.5;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_StartupToMainWindow)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
