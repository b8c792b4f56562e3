// An encrypted G2 preference CSV with a 4 MB wallpaper and a 1 MB launcher database, read and
// written back by glx-cli, against what decrypting and decoding the same payload takes with the
// system's tools (`openssl enc -d` piped into `base64 -d`).
//
// Targets: `glx-cli inspect` within 3 times the tools' time; peak memory of glx-cli (`inspect`
// and `convert`) below 6 times the file's size. Run: build/bench/bench_cli_g2
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "LauncherDbWriter.h"
#include "PlainImage.h"
#include "PrefCsvWriter.h"
#include "TestFiles.h"
#include "UtilEncryption.h"

namespace fs = std::filesystem;
using namespace glx;
using namespace glx::test;

namespace {

const std::string kKey = "Bench#Key-4096";

struct Fixture {
    fs::path dir;
    std::uintmax_t csvSize = 0;
    std::string keyHex, ivHex;

    bool keep = false;

    // GLX_BENCH_FIXTURE_DIR: write the files there and keep them (to profile glx-cli on them).
    Fixture() {
        if (const char* kept = std::getenv("GLX_BENCH_FIXTURE_DIR"); kept && *kept) {
            dir = kept;
            keep = true;
        } else {
            dir = fs::temp_directory_path() / ("glx_bench_cli_g2_" + std::to_string(getpid()));
            fs::remove_all(dir);
        }
        fs::create_directories(dir);
        std::mt19937 rng(7);

        // A photo-like wallpaper: noise does not compress, so 1400 x 780 RGBA gives about 4 MB.
        PlainImage wp;
        wp.width = 1400;
        wp.height = 780;
        const size_t n = static_cast<size_t>(wp.width) * static_cast<size_t>(wp.height);
        wp.rgb.resize(n * 3);
        wp.alpha.assign(n, 255);
        for (auto& b : wp.rgb) b = static_cast<unsigned char>(rng());
        const std::string png = UtilPng::Encode(wp).first;

        // A launcher database of about 1 MB: five pages of apps, each with its own icon.
        LauncherDbWriter db = LauncherDbWriter::Current();
        for (int i = 0; i < 60; ++i) {
            PlainImage icon;
            icon.width = icon.height = 74;
            icon.rgb.resize(74 * 74 * 3);
            icon.alpha.assign(74 * 74, 255);
            for (auto& b : icon.rgb) b = static_cast<unsigned char>(rng());
            db.Add(FavoriteRow::App(i + 1, i / 12, i % 4, (i / 4) % 3, "App " + std::to_string(i),
                                    "#Intent;component=com.example.app" + std::to_string(i) + "/.Main;end")
                       .Icon(UtilPng::Encode(icon).first));
        }
        const std::string dbBytes = db.Build();

        PrefCsvWriter w = PrefCsvWriter::G2().Encrypted(kKey);
        w.Section("#general", {{"2", "100141", "1"}});
        w.Section("# home screen 10200000", {{"11", "10200000", UtilEncryption::Base64Encrypt(dbBytes)},
                                             {"11", "10200005", UtilEncryption::Base64Encrypt(png)}});
        const std::string csv = w.Build();
        WriteAll((dir / "device.csv").string(), csv);
        WriteAll((dir / "key.txt").string(), kKey + "\n");
        csvSize = fs::file_size(dir / "device.csv");

        // The same payload for the tools: the encrypted wallpaper and database values as binary.
        const std::string key = UtilEncryption::SHA256Hash(kKey);
        keyHex = ToHex(key);
        ivHex = ToHex(UtilEncryption::CreateAESIv(key));
        const std::string payloads[] = {UtilEncryption::Base64Encrypt(dbBytes), UtilEncryption::Base64Encrypt(png)};
        for (int i = 0; i < 2; ++i) {
            const std::string hex =
                *UtilEncryption::AESEncrypt2(payloads[i], key, true, UtilEncryption::CreateAESIv(key)).value;
            WriteAll((dir / ("cipher" + std::to_string(i) + ".bin")).string(), FromHex(hex));
        }
    }
    ~Fixture() {
        if (!keep) fs::remove_all(dir);
    }

    static std::string ToHex(const std::string& bytes) {
        static const char* d = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += d[c >> 4];
            out += d[c & 15];
        }
        return out;
    }
    static std::string FromHex(const std::string& hex) {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

// Runs a shell command; wall time in ms and the child's peak resident size in bytes.
struct RunResult {
    double ms = -1;
    long peakBytes = 0;
};

RunResult Run(const std::string& command) {
    RunResult r;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.peakBytes = usage.ru_maxrss * 1024L;
    return r;
}

std::string Tools() {
    Fixture& f = Data();
    std::string cmd;
    for (const char* name : {"cipher0.bin", "cipher1.bin"}) {
        if (!cmd.empty()) cmd += " && ";
        cmd += "openssl enc -d -aes-256-cbc -K " + f.keyHex + " -iv " + f.ivHex + " -in '" + (f.dir / name).string() +
               "' | base64 -d > /dev/null";
    }
    return cmd;
}

std::string Inspect() {
    Fixture& f = Data();
    return "exec '" GLX_CLI_BIN "' inspect '" + (f.dir / "device.csv").string() + "' < '" +
           (f.dir / "key.txt").string() + "' > /dev/null";
}

void BM_InspectEncryptedG2(benchmark::State& state) {
    double cli = 0, tools = 0;
    long peak = 0;
    int n = 0;
    for (auto _ : state) {
        RunResult t = Run(Tools());
        RunResult c = Run(Inspect());
        if (t.ms < 0 || c.ms < 0) {
            state.SkipWithError("glx-cli or openssl/base64 failed");
            return;
        }
        tools += t.ms;
        cli += c.ms;
        peak = std::max(peak, c.peakBytes);
        ++n;
    }
    const double size = static_cast<double>(Data().csvSize);
    state.counters["file_MB"] = size / 1e6;
    state.counters["cli_ms"] = cli / n;
    state.counters["tools_ms"] = tools / n;
    state.counters["ratio"] = cli / tools;
    state.counters["target_ratio"] = 3;
    state.counters["peak_x_file"] = static_cast<double>(peak) / size;
    state.counters["target_peak_x_file"] = 6;
}

// `convert` holds the file, its decoded pictures and the file written back: the same peak
// memory target as `inspect`, for both kinds of output.
void RunConvert(benchmark::State& state, const std::string& out) {
    Fixture& f = Data();
    const std::string cmd = "exec '" GLX_CLI_BIN "' convert '" + (f.dir / "device.csv").string() + "' '" +
                            (f.dir / out).string() + "' --force < '" + (f.dir / "key.txt").string() + "' > /dev/null";
    double ms = 0;
    long peak = 0;
    int n = 0;
    for (auto _ : state) {
        RunResult c = Run(cmd);
        if (c.ms < 0) {
            state.SkipWithError("glx-cli convert failed");
            return;
        }
        ms += c.ms;
        peak = std::max(peak, c.peakBytes);
        ++n;
    }
    state.counters["file_MB"] = static_cast<double>(f.csvSize) / 1e6;
    state.counters["cli_ms"] = ms / n;
    state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(f.csvSize);
    state.counters["target_peak_x_file"] = 6;
}

void BM_ConvertEncryptedG2BackToCard(benchmark::State& state) {
    RunConvert(state, "out.csv");
}
void BM_ConvertEncryptedG2ToSaveFile(benchmark::State& state) {
    RunConvert(state, "out.DZN_CFG");
}

}  // namespace

BENCHMARK(BM_InspectEncryptedG2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertEncryptedG2BackToCard)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertEncryptedG2ToSaveFile)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
