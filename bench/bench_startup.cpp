// Start-up time of the shipped program against a bare wxWidgets program showing one empty frame,
// measured from outside: from just before exec until the X server maps the process's first
// top-level window (what the user sees), and the CPU time the process has used by then. Both
// programs run interleaved in one run, each start a second start (the first start answers the
// first-start windows and warms the caches). Target: the program at most 1.3 times the bare
// frame.
//
// Run under a display, e.g. `xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_startup`.
// A window manager is started when `evilwm` is installed and none runs yet (GLX_BENCH_WM=none
// leaves it out); GLX_DESIGNER_BIN and GLX_BARE_BIN name other binaries to compare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// CPU time of every thread of the process so far (utime + stime of /proc/PID/stat).
double CpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields after the command name start at field 3 (state); utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Display_ {
public:
    Display_() : m_dpy(XOpenDisplay(nullptr)) {
        if (!m_dpy) return;
        m_pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", False);
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
        XSync(m_dpy, False);
    }
    ~Display_() {
        if (m_dpy) XCloseDisplay(m_dpy);
    }
    bool Ok() const { return m_dpy != nullptr; }

    // Starts the program and waits until a top-level window of it is mapped.
    std::optional<Sample> Measure(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
        Drain();
        const Clock::time_point t0 = Clock::now();
        pid_t pid = Spawn(argv, dir);
        if (pid <= 0) return std::nullopt;
        std::optional<Sample> result;
        const Clock::time_point deadline = t0 + std::chrono::seconds(60);
        while (!result && Clock::now() < deadline) {
            if (!XPending(m_dpy)) {
                int fd = ConnectionNumber(m_dpy);
                fd_set set;
                FD_ZERO(&set);
                FD_SET(fd, &set);
                timeval tv{0, 100 * 1000};
                select(fd + 1, &set, nullptr, nullptr, &tv);
                if (waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;  // ended unmapped
                continue;
            }
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            Window w = 0;
            if (ev.type == CreateNotify) {
                // Follow the new top-level window itself: under a window manager it is mapped
                // inside the manager's frame, which the root does not report.
                XSelectInput(m_dpy, ev.xcreatewindow.window, StructureNotifyMask);
                XWindowAttributes attr;
                if (XGetWindowAttributes(m_dpy, ev.xcreatewindow.window, &attr) && attr.map_state != IsUnmapped)
                    w = ev.xcreatewindow.window;
            } else if (ev.type == MapNotify) {
                w = ev.xmap.window;
            }
            if (w && PidOf(w) == pid) {
                const Clock::time_point t1 = Clock::now();
                result = Sample{std::chrono::duration<double, std::milli>(t1 - t0).count(), CpuMs(pid)};
            }
        }
        Stop(pid);
        return result;
    }

private:
    void Drain() {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
        }
    }
    long PidOf(Window w) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_dpy, w, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    Display* m_dpy;
    Atom m_pidAtom = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A small window manager for the run, when one is installed and none runs yet.
pid_t StartWindowManager() {
    const std::string wm = EnvOr("GLX_BENCH_WM", "/usr/bin/evilwm");
    if (wm == "none" || access(wm.c_str(), X_OK) != 0) return 0;
    std::vector<std::string> argv{wm};
    // Xvfb has no font server; evilwm falls back to the one built-in font only when told.
    if (std::filesystem::path(wm).filename() == "evilwm") argv.insert(argv.end(), {"-fn", "fixed"});
    pid_t pid = Spawn(argv, std::filesystem::temp_directory_path());
    usleep(300 * 1000);
    if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;  // another manager runs already
    return pid;
}

void BM_StartupToMainWindowMapped(benchmark::State& state) {
    const std::string designer = EnvOr("GLX_DESIGNER_BIN", GLX_DESIGNER_BIN);
    const std::string bare = EnvOr("GLX_BARE_BIN", GLX_BARE_BIN);
    auto dir = std::filesystem::temp_directory_path() / "glx_bench_startup";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    Display_ display;
    if (!display.Ok()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const pid_t wm = StartWindowManager();
    state.SetLabel(wm ? "with window manager" : "without window manager");

    // The first start answers the first-start windows and leaves the memory file of a program
    // that knows this PC; the first start of each program also fills the file caches.
    std::string firstStart = "cd '" + dir.string() + "' && '" GLX_AUTOTEST_BIN "' 1 --agree dealer >/dev/null 2>&1";
    if (std::system(firstStart.c_str()) != 0 || !display.Measure({bare}, dir) || !display.Measure({designer}, dir)) {
        state.SkipWithError("a program failed to start");
        if (wm) Stop(wm);
        return;
    }

    std::vector<double> bareWall, bareCpu, wall, cpu;
    for (auto _ : state) {
        // The log starts empty each time; the memory file of the first run stays.
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename() != "GLX_Designer_Mem.json") std::filesystem::remove_all(e.path());
        // Alternate which program goes first, so neither always follows the other.
        const bool bareFirst = bareWall.size() % 2 == 0;
        std::optional<Sample> b, d;
        if (bareFirst) b = display.Measure({bare}, dir);
        d = display.Measure({designer}, dir);
        if (!bareFirst) b = display.Measure({bare}, dir);
        if (!b || !d) {
            state.SkipWithError("a program failed to show its window");
            break;
        }
        bareWall.push_back(b->wallMs);
        bareCpu.push_back(b->cpuMs);
        wall.push_back(d->wallMs);
        cpu.push_back(d->cpuMs);
    }
    if (!wall.empty()) {
        state.counters["bare_ms"] = Median(bareWall);
        state.counters["designer_ms"] = Median(wall);
        state.counters["wall_ratio"] = Median(wall) / Median(bareWall);
        state.counters["bare_cpu_ms"] = Median(bareCpu);
        state.counters["designer_cpu_ms"] = Median(cpu);
        state.counters["cpu_ratio"] = Median(cpu) / Median(bareCpu);
        state.counters["target_ratio"] = 1.3;
    }
    if (wm) Stop(wm);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_StartupToMainWindowMapped)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
