// A rollout: one configuration uploaded by `glx-cli upload` to 100 loopback fake G2 devices that
// answer every request after a fixed delay, with --jobs 1, 8 and 32.
//
// Targets: with --jobs N the upload takes at most 1.2 x ceil(100 / N) x the time of one device
// alone; one device alone takes at most 1.1 x the sum of its requests' delays and its poll waits;
// the peak memory of a run grows with N, not with the number of devices (10 and 100 devices at the
// same N stay within 25% of each other). The upload runs in this process, so the device ports
// reach the fakes. Run: build/bench/bench_rollout [delay-ms [N...]] (default 50 ms; N 1, 8 and
// 32, and the memory comparison, which runs only with the default N).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppSettings.h"
#include "CertPinStore.h"
#include "DeviceCommands.h"
#include "FakeDevice.h"
#include "FakeDeviceItems.h"
#include "LauncherDbWriter.h"
#include "PictureFixtures.h"
#include "PrefCsvWriter.h"
#include "TestFiles.h"
#include "UtilDebug.h"
#include "UtilNetwork.h"

using namespace glx;
using namespace glx::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int DEVICES = 100;
const std::string USER = "admin";
const std::string PASSWORD = "Rollout-Pa55";
const std::chrono::milliseconds POLL{100};

std::string DeviceCsv() {
    const std::string db =
        LauncherDbWriter::Current()
            .Add(FavoriteRow::App(5, 0, 0, 0, "Notes", "#Intent;component=com.example.notes/.Main;end"))
            .Build();
    PrefCsvWriter w = PrefCsvWriter::G2();
    w.Section("#general", {{"2", "100141", "1"}});
    w.Section("#notify", {{"7", "877416243", "Toner low"}});
    w.Section("#home", {{"11", "10200000", B64(db)}, {"11", "10200005", B64(SolidPng(1024, 560, 90, true))}});
    return w.Build();
}

struct Outcome {
    double seconds = 0;      // the whole command
    double firstDevice = 0;  // the first device's own part
    long peakGrowthKiB = 0;  // the uploader's peak memory above its size at the start
    bool ok = false;
};

// Runs the upload in a child process, so that its peak memory is its own and not the fake
// devices' (they keep serving from this process; the child inherits the moved device ports).
Outcome Upload(const std::string& file, const std::vector<std::string>& hosts, int jobs, const TempDir& dir) {
    std::vector<std::string> args{file};
    args.insert(args.end(), hosts.begin(), hosts.end());
    args.insert(args.end(), {"--jobs", std::to_string(jobs), "--user", USER});
    const std::string out = dir / "result.json";
    std::fflush(nullptr);
    // What a child that does nothing counts as its peak: the part of this process it starts with.
    rusage idle{};
    if (const pid_t nothing = fork(); nothing == 0) {
        _exit(0);
    } else {
        int st = 0;
        wait4(nothing, &st, 0, &idle);
    }
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::istringstream in(PASSWORD + "\n");
        std::FILE* results = std::fopen(out.c_str(), "w");
        cli::DeviceCommandContext c{in, results, stderr, CsvTransportTiming{POLL, std::chrono::seconds(360)}};
        const int status = cli::RunUpload(args, c);
        std::fclose(results);
        _exit(status);
    }
    int status = -1;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Outcome o;
    o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    o.peakGrowthKiB = usage.ru_maxrss - idle.ru_maxrss;
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const nlohmann::json result = nlohmann::json::parse(ReadAll(out), nullptr, false);
    if (result.is_object() && !result["devices"].empty())
        o.firstDevice = result["devices"][0]["duration"].get<double>();
    return o;
}

}  // namespace

int Run(int argc, char** argv) {
    const std::chrono::milliseconds delay{argc > 1 ? std::atoi(argv[1]) : 50};
    UtilDebug::SetDebugOutput(false);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TempDir dir;
    WriteAll(dir / "settings.json", R"({"priority_aes_key": "0123456789abcdef", "access_token": "bench-token"})");
    AppSettings::LoadInstance(dir / "settings.json");
    UtilNetwork::SetPinStore(std::make_shared<CertPinStore>(dir / "certs.json"));

    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::vector<std::unique_ptr<FakeDeviceItems>> items;
    std::vector<std::string> hosts;
    for (int i = 0; i < DEVICES; ++i) {
        FakeDevice::Options o;
        o.host = "127.0.0." + std::to_string(i + 1);
        o.user = USER;
        o.password = PASSWORD;
        o.csv = DeviceCsv();
        o.progressSteps = {};
        o.callDelay = delay;
        o.g1Open = false;
        if (i > 0) {
            o.httpPort = devices[0]->HttpPort();
            o.httpsPort = devices[0]->HttpsPort();
        }
        devices.push_back(std::make_unique<FakeDevice>(o));
        if (!devices.back()->Started()) {
            std::fprintf(stderr, "device %d did not start\n", i + 1);
            return 1;
        }
        FakeDeviceItems::Options io;
        io.user = USER;
        io.password = PASSWORD;
        io.accessToken = "bench-token";
        io.priorityKey = "0123456789abcdef";
        items.push_back(std::make_unique<FakeDeviceItems>(*devices.back(), io));
        hosts.push_back(o.host);
    }
    devices[0]->RemapPorts();

    // The configuration to roll out: the first device's, downloaded once.
    {
        std::istringstream in(PASSWORD + "\n");
        std::FILE* results = std::fopen((dir / "download.json").c_str(), "w");
        cli::DeviceCommandContext c{in, results, stderr, CsvTransportTiming{POLL, std::chrono::seconds(360)}};
        const int status = cli::RunDownload({hosts[0], dir / "fleet", "--user", USER}, c);
        std::fclose(results);
        if (status != 0) {
            std::fprintf(stderr, "the download failed:\n%s\n", ReadAll(dir / "download.json").c_str());
            return 1;
        }
    }
    const std::string file = dir / "fleet.DZN_CFG";

    // One device alone, against what its requests and polls must take.
    const size_t heardBefore = devices[1]->Journal().size();
    const size_t pollsBefore = devices[1]->Calls(FakeDevice::SoapCall("isProcessCompleted")).size();
    const Outcome one = Upload(file, {hosts[1]}, 1, dir);
    const size_t requests = devices[1]->Journal().size() - heardBefore;
    const size_t polls = devices[1]->Calls(FakeDevice::SoapCall("isProcessCompleted")).size() - pollsBefore;
    const double floor = std::chrono::duration<double>(delay * requests + POLL * polls).count();
    bool met = one.ok && one.firstDevice <= 1.1 * floor;
    std::printf(
        "one device: %.3f s of its own for %zu requests and %zu polls (floor %.3f s, ratio %.3f, target <= 1.1); "
        "%.3f s with loading and submitting the file%s\n",
        one.firstDevice, requests, polls, floor, one.firstDevice / floor, one.seconds, one.ok ? "" : " FAILED");

    std::vector<int> jobList;
    for (int i = 2; i < argc; ++i) jobList.push_back(std::atoi(argv[i]));
    const bool allJobs = jobList.empty();
    if (allJobs) jobList = {1, 8, 32};
    for (int jobs : jobList) {
        const Outcome all = Upload(file, hosts, jobs, dir);
        const double bound = 1.2 * std::ceil(static_cast<double>(DEVICES) / jobs) * one.seconds;
        const bool ok = all.ok && all.seconds <= bound;
        met = met && ok;
        std::printf("--jobs %2d: %7.3f s for %d devices (bound %.3f s, ratio %.3f), peak memory +%ld KiB%s\n", jobs,
                    all.seconds, DEVICES, bound,
                    all.seconds / (std::ceil(static_cast<double>(DEVICES) / jobs) * one.seconds), all.peakGrowthKiB,
                    all.ok ? "" : " FAILED");
    }
    if (!allJobs) {
        std::printf("%s\n", met ? "all targets met" : "TARGETS MISSED");
        return met ? 0 : 1;
    }
    // Memory follows N, not the number of devices.
    const Outcome few = Upload(file, std::vector<std::string>(hosts.begin(), hosts.begin() + 10), 8, dir);
    const Outcome many = Upload(file, hosts, 8, dir);
    const bool flat = many.peakGrowthKiB <= few.peakGrowthKiB * 1.25;
    met = met && flat;
    std::printf("--jobs  8: peak memory +%ld KiB for 10 devices, +%ld KiB for %d devices%s\n", few.peakGrowthKiB,
                many.peakGrowthKiB, DEVICES, flat ? "" : " (grows with the devices)");
    std::printf("%s\n", met ? "all targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rollout: %s\n", e.what());
        return 1;
    }
}
