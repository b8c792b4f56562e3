// App installs, uninstalls and the reboot against the fake device's component service, in both
// service variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "AppInstaller.h"
#include "DealerAppPackages.h"
#include "DevicePorts.h"
#include "DeviceTestFixture.h"
#include "FakeDeviceInstall.h"
#include "LogCapture.h"
#include "UtilFileSystem.h"
#include "WordingData.h"

namespace glx::test {

namespace {

using namespace InstallConst;

// Both the fake service and every request built by Request use these credentials.
const std::string USER = "svc-user";
const std::string PASSWORD = "Pw-4711-secret";
// Request names of the two embedded dealer apps. DealerAppPackage looks up its bytes by these
// names.
const std::string METERPOST = "MeterPost App";
const std::string DEALERDESK = "DealerDesk Utils";

// Scans the generated wording data for the set named "common" and maps each id to the first text
// of its entry. The installer builds its report words from this map.
std::shared_ptr<const std::map<std::string, std::string>> EnglishCommonTexts() {
    auto out = std::make_shared<std::map<std::string, std::string>>();
    const WordingDataView data = GetWordingData();
    for (size_t s = 0; s < data.count; ++s) {
        if (std::string(data.sets[s].name) != "common") continue;
        for (size_t i = 0; i < data.sets[s].count; ++i) (*out)[data.sets[s].ids[i]] = data.sets[s].texts[i][0];
    }
    return out;
}

// What the installer told its surroundings.
struct Told {
    std::vector<WordRef> statuses;
    std::vector<std::pair<std::string, std::vector<std::string>>> errors;
    // One host per priority-list request, so a test can see whether the list was asked for.
    std::vector<std::string> priorityAsked;
    std::optional<std::string> priority;  // the priority document the device answers
};

class InstallTest : public DeviceTest {
protected:
    // The device is declared first, so it is destroyed after the service that holds a reference to
    // it.
    struct Rig {
        std::unique_ptr<FakeDevice> device;
        std::unique_ptr<FakeDeviceInstall> service;
    };
    // The credentials in the options are always overwritten, so the service checks the same ones
    // that Request sends.
    Rig Start(FakeDeviceInstall::Options options = {}) {
        Rig r;
        r.device = Device();
        options.user = USER;
        options.password = PASSWORD;
        r.service = std::make_unique<FakeDeviceInstall>(*r.device, options);
        r.service->RemapPorts();
        return r;
    }

    // Waits of 10 ms keep polling and retries quick. pollLimit caps how long one confirmation may
    // keep polling.
    AppInstaller Installer(std::chrono::milliseconds pollLimit = std::chrono::seconds(5)) {
        InstallServices s;
        // One installer may serve several devices at once: its reports come from their threads.
        s.reportStatus = [this](const WordRef& w) {
            std::lock_guard<std::mutex> lk(toldMutex);
            told.statuses.push_back(w);
        };
        s.raiseError = [this](const std::string& code, const std::vector<std::string>& args) {
            std::lock_guard<std::mutex> lk(toldMutex);
            told.errors.emplace_back(code, args);
        };
        s.commonTexts = [] { return EnglishCommonTexts(); };
        // The user and password arguments are ignored. The answer is whatever priority document
        // the test put in told.
        s.priorityList = [this](const std::string& host, const std::string&, const std::string&) {
            std::lock_guard<std::mutex> lk(toldMutex);
            told.priorityAsked.push_back(host);
            return told.priority;
        };
        s.embeddedPackage = [](const std::string& app) { return std::string(DealerAppPackage(app)); };
        InstallTiming t;
        t.pollWait = std::chrono::milliseconds(10);
        t.retryWait = std::chrono::milliseconds(10);
        t.pollLimit = pollLimit;
        return AppInstaller(s, t);
    }

    // The host matches the fake device. After the remap in Start, the program's ports lead to it.
    InstallRequest Request(std::vector<std::string> apps) {
        InstallRequest r;
        r.host = "127.0.0.1";
        r.userName = USER;
        r.password = PASSWORD;
        r.apps = std::move(apps);
        return r;
    }

    Told told;  // guarded by toldMutex while installs run
    // The mutex is needed because SeveralDevicesAtOnceWithOneInstaller runs two installs of one
    // installer on two threads.
    std::mutex toldMutex;
};

// The four calls one app install makes, in order. The second carries the package, and the fourth
// is the confirmation that is polled.
const std::vector<std::string> INSTALL_ONE = {FakeDeviceInstall::CALL_INSTALL_1, FakeDeviceInstall::CALL_INSTALL_2,
                                              FakeDeviceInstall::CALL_INSTALL_3, FakeDeviceInstall::CALL_INSTALL_4};

// Joins call sequences so a whole run's expected order reads as one list.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// With the install service, one probe comes first and is answered with 401 in one variant. Each
// app then takes four calls, and one reboot follows both apps. Without the service there is no
// probe.
TEST_F(InstallTest, BothDealerAppsInstallThenOneReboot) {
    struct Case {
        std::string name;
        FakeDeviceInstall::Options options;
        bool vmPort;
        std::vector<std::string> calls;
    };
    FakeDeviceInstall::Options vm;
    FakeDeviceInstall::Options vm401;
    vm401.probeAnswers401 = true;
    FakeDeviceInstall::Options noVm;
    noVm.vm = false;
    const std::vector<std::string> withProbe =
        Concat({{FakeDeviceInstall::CALL_PROBE}, INSTALL_ONE, INSTALL_ONE, {FakeDeviceInstall::CALL_REBOOT}});
    const std::vector<std::string> withoutProbe = Concat({INSTALL_ONE, INSTALL_ONE, {FakeDeviceInstall::CALL_REBOOT}});
    for (const Case& c : std::vector<Case>{{"install service", vm, true, withProbe},
                                           {"install service answering 401", vm401, true, withProbe},
                                           {"no install service", noVm, false, withoutProbe}}) {
        SCOPED_TRACE(c.name);
        told = {};
        Rig rig = Start(c.options);
        LogCapture log;
        std::map<std::string, bool> detail;
        InstallRequest req = Request({METERPOST, DEALERDESK});
        req.resultDetail = &detail;
        auto [err, report] = Installer().Install(req);
        ASSERT_FALSE(err) << err->id;
        // The report shows display names from the common texts. It lists the second requested app
        // first, so its order is not the request order. The detail map is keyed by the requested
        // names.
        EXPECT_EQ(report, "    Success: GLX Designer Utility\n    Success: MeterPost App");
        EXPECT_EQ(detail, (std::map<std::string, bool>{{METERPOST, true}, {DEALERDESK, true}}));
        // One component id for each installed app. The fake service records them as installed.
        EXPECT_EQ(rig.service->Installed(), (std::set<std::string>{"1679849472", "1679849216"}));
        EXPECT_EQ(rig.service->Calls(), c.calls);
        EXPECT_EQ(rig.service->Reboots(), 1);
        for (const auto& e : rig.service->Journal()) {
            SCOPED_TRACE(e.path);
            // Without the service, every call still goes to the install port except the probe, and
            // its path begins with /rws/glx/atom/. With the service, every call uses that port.
            EXPECT_EQ(e.vmPort, c.vmPort || e.call == FakeDeviceInstall::CALL_PROBE);
            if (!c.vmPort) EXPECT_EQ(e.path.rfind("/rws/glx/atom/", 0), 0u);
            if (e.call == FakeDeviceInstall::CALL_PROBE) {
                // The probe is the only call without a Basic authorization header.
                EXPECT_EQ(e.authorization, "");  // asked without credentials
            } else {
                EXPECT_EQ(e.authorization.rfind("Basic ", 0), 0u);
            }
            // Only the package upload declares the zip content type. The first two calls alone
            // carry the apk request header.
            if (e.call == FakeDeviceInstall::CALL_INSTALL_2) EXPECT_EQ(e.contentType, CONTENT_TYPE_ZIP);
            const bool apkHeader =
                e.call == FakeDeviceInstall::CALL_INSTALL_1 || e.call == FakeDeviceInstall::CALL_INSTALL_2;
            EXPECT_EQ(e.apkRequest, apkHeader ? "enable" : "");
        }
        // No request reached the device's plain HTTP port.
        EXPECT_EQ(rig.device->PlainHits(), 0u);
        // The password must never show up in the log, whatever was logged during the run.
        EXPECT_EQ(log.Text().find(PASSWORD), std::string::npos);
        EXPECT_TRUE(told.errors.empty());
        // The status order is: the install target first, step one of the first app second, and the
        // reboot last. "install_done" comes somewhere in between.
        ASSERT_GE(told.statuses.size(), 3u);
        EXPECT_EQ(told.statuses.front(), WordRef("install_app_to", {"MeterPost App", "127.0.0.1"}));
        EXPECT_EQ(told.statuses[1], WordRef("install_step1", {"MeterPost App"}));
        EXPECT_EQ(told.statuses.back(), WordRef("rebooting", {"127.0.0.1"}));
        EXPECT_NE(std::find(told.statuses.begin(), told.statuses.end(), WordRef("install_done")), told.statuses.end());
    }
}

// With two pending answers, the confirmation is asked for three times: twice still pending, then
// done.
TEST_F(InstallTest, ConfirmationPollsUntilTheDeviceHasFinished) {
    FakeDeviceInstall::Options o;
    o.pendingPolls = 2;
    Rig rig = Start(o);
    InstallRequest req = Request({METERPOST});
    req.reset = false;
    auto [err, report] = Installer().Install(req);
    ASSERT_FALSE(err);
    const auto calls = rig.service->Calls();
    // This counts only the confirmation calls, so retries of other calls do not change the number.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), FakeDeviceInstall::CALL_INSTALL_4), 3);
    EXPECT_EQ(rig.service->Reboots(), 0);  // reset false skips the reboot
}

// The device never finishes, so the 400 ms poll limit ends the run. The time window shows the
// limit is kept: no sooner than about 350 ms and far below the 5 s default.
TEST_F(InstallTest, AConfirmationThatNeverCompletesFailsAtTheLimit) {
    FakeDeviceInstall::Options o;
    o.pendingPolls = 1000000;
    Rig rig = Start(o);
    const auto started = std::chrono::steady_clock::now();
    auto [err, report] = Installer(std::chrono::milliseconds(400)).Install(Request({METERPOST}));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(err, WordRef(INTERNAL_ERROR));  // no app installed
    EXPECT_FALSE(report);
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(3));
    ASSERT_EQ(told.errors.size(), 1u);
    // One failure is raised, with the app's display name and the host as arguments.
    EXPECT_EQ(told.errors[0].first, FERROR_INSTALL_FAILED);
    EXPECT_EQ(told.errors[0].second, (std::vector<std::string>{"MeterPost App", "127.0.0.1"}));
    EXPECT_EQ(rig.service->Reboots(), 0);
}

// The confirmation is retried after 404 or 500 only in the variant without the service. Four bad
// answers followed by a good one take five calls. Five bad answers fail at five calls, so there is
// no sixth try. A 403, or any failure with the service, stops after one call.
TEST_F(InstallTest, BusyAnswersAreRetriedOnlyWithoutTheInstallService) {
    struct Case {
        std::string name;
        bool vm;
        int status;
        int times;
        bool succeeds;
        int confirmations;
    };
    for (const Case& c : std::vector<Case>{{"443, four 404", false, 404, 4, true, 5},
                                           {"443, five 404", false, 404, 5, false, 5},
                                           {"443, four 500", false, 500, 4, true, 5},
                                           {"443, one 403", false, 403, 1, false, 1},
                                           {"51443, one 404", true, 404, 1, false, 1}}) {
        SCOPED_TRACE(c.name);
        told = {};
        FakeDeviceInstall::Options o;
        o.vm = c.vm;
        Rig rig = Start(o);
        // The confirmation answers with this status for the first `times` calls, as the counts in
        // the cases show.
        rig.service->InjectStatus(FakeDeviceInstall::CALL_INSTALL_4, c.status, c.times);
        InstallRequest req = Request({METERPOST});
        req.reset = false;
        auto [err, report] = Installer().Install(req);
        EXPECT_EQ(!err, c.succeeds);
        const auto calls = rig.service->Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), FakeDeviceInstall::CALL_INSTALL_4), c.confirmations);
    }
}

// The run succeeds while one app installs. The failed app appears as "Failure" in the report and
// in one raised error, and the reboot still comes last.
TEST_F(InstallTest, OneFailingAppStillRebootsAndIsReported) {
    FakeDeviceInstall::Options o;
    o.failingProducts = {"1679849472"};
    Rig rig = Start(o);
    auto [err, report] = Installer().Install(Request({METERPOST, DEALERDESK}));
    ASSERT_FALSE(err);
    EXPECT_EQ(report, "    Success: GLX Designer Utility\n    Failure: MeterPost App");
    EXPECT_EQ(rig.service->Reboots(), 1);
    EXPECT_EQ(rig.service->Calls().back(), FakeDeviceInstall::CALL_REBOOT);
    ASSERT_EQ(told.errors.size(), 1u);
    EXPECT_EQ(told.errors[0].second, (std::vector<std::string>{"MeterPost App", "127.0.0.1"}));
}

// A refused reboot gives GENERAL_FAILURE with only the host as argument. A failure in the install
// steps gives INTERNAL_ERROR with app and host. In every case no report is returned.
TEST_F(InstallTest, RunFailures) {
    struct Case {
        std::string name;
        std::string call;
        int status;
        ErrorInfo error;
        std::string ferror;
        std::vector<std::string> args;
    };
    for (const Case& c : std::vector<Case>{
             {"reboot refused",
              FakeDeviceInstall::CALL_REBOOT,
              500,
              WordRef(GENERAL_FAILURE),
              FERROR_INSTALL_REBOOT_FAILED,
              {"127.0.0.1"}},
             // 201 without a Location header: there is no install URL to go on with.
             {"no install location",
              FakeDeviceInstall::CALL_INSTALL_1,
              201,
              WordRef(INTERNAL_ERROR),
              FERROR_INSTALL_FAILED,
              {"MeterPost App", "127.0.0.1"}},
             {"package refused",
              FakeDeviceInstall::CALL_INSTALL_2,
              415,
              WordRef(INTERNAL_ERROR),
              FERROR_INSTALL_FAILED,
              {"MeterPost App", "127.0.0.1"}},
             // 200 without a document.
             {"unreadable confirmation",
              FakeDeviceInstall::CALL_INSTALL_4,
              200,
              WordRef(INTERNAL_ERROR),
              FERROR_INSTALL_FAILED,
              {"MeterPost App", "127.0.0.1"}},
         }) {
        SCOPED_TRACE(c.name);
        told = {};
        Rig rig = Start();
        rig.service->InjectStatus(c.call, c.status);
        auto [err, report] = Installer().Install(Request({METERPOST}));
        EXPECT_EQ(err, c.error);
        EXPECT_FALSE(report);
        ASSERT_EQ(told.errors.size(), 1u);
        EXPECT_EQ(told.errors[0].first, c.ferror);
        EXPECT_EQ(told.errors[0].second, c.args);
    }
}

// An empty app list fails before any request reaches the service, both for install and for
// uninstall.
TEST_F(InstallTest, AppListsLatestAndEmpty) {
    Rig rig = Start();
    AppInstaller installer = Installer();
    LogCapture log;
    EXPECT_EQ(installer.Install(Request({})).first, WordRef(INTERNAL_ERROR));
    EXPECT_TRUE(log.Has("No app specified to install."));
    EXPECT_EQ(installer.Uninstall(Request({})).first, WordRef(INTERNAL_ERROR));
    EXPECT_TRUE(log.Has("No app specified to uninstall."));
    EXPECT_TRUE(rig.service->Journal().empty());

    InstallRequest first = Request({DEALERDESK});
    first.reset = false;
    ASSERT_FALSE(installer.Install(first).first);
    // The second device of a multi-device install gets the list of the first.
    InstallRequest again = Request({METERPOST});
    // resave makes this installer use the list it kept from the earlier Install. The report names
    // that earlier app, not the one in this request.
    again.resave = true;
    again.reset = false;
    auto [err, report] = installer.Install(again);
    ASSERT_FALSE(err);
    EXPECT_EQ(report, "    Success: GLX Designer Utility");
}

// fullNames gives one package path for each app, by position. A missing file fails only its own
// app, and the uploaded bytes are those of the file.
TEST_F(InstallTest, PackagesFromThePc) {
    Rig rig = Start();
    const std::string zip = dir / "custom.zip";
    const std::string bytes(DealerAppPackage(DEALERDESK));
    ASSERT_FALSE(UtilFileSystem::WriteFile(zip, bytes, true));
    InstallRequest req = Request({"Custom Tool", "Missing Tool"});
    req.fullNames = std::vector<std::string>{zip, dir / "missing.zip"};
    std::map<std::string, bool> detail;
    req.resultDetail = &detail;
    auto [err, report] = Installer().Install(req);
    ASSERT_FALSE(err);
    EXPECT_EQ(report, "    Success: Custom Tool\n    Failure: Missing Tool");
    EXPECT_EQ(rig.service->LastPackage(), bytes);
    EXPECT_EQ(detail, (std::map<std::string, bool>{{"Custom Tool", true}, {"Missing Tool", false}}));
}

// Without common texts the installer has no words for its report lines. The install still
// succeeds, the report is empty, and one error goes out through reportError.
TEST_F(InstallTest, WithoutTheCommonTextsTheReportIsEmpty) {
    Rig rig = Start();
    InstallServices s;
    s.embeddedPackage = [](const std::string& app) { return std::string(DealerAppPackage(app)); };
    std::vector<ErrorInfo> reported;
    s.reportError = [&](const ErrorInfo& e) { reported.push_back(e); };
    InstallRequest req = Request({METERPOST});
    req.reset = false;
    auto [err, report] = AppInstaller(s).Install(req);
    EXPECT_FALSE(err);
    EXPECT_EQ(report, "");
    EXPECT_EQ(reported.size(), 1u);
}

// Both apps start out installed, and each confirmation is pending once. Uninstalling never reboots
// and, once confirmed, never asks for the priority list.
TEST_F(InstallTest, UninstallBothVariants) {
    for (bool vm : {true, false}) {
        SCOPED_TRACE(vm ? "install service" : "no install service");
        told = {};
        FakeDeviceInstall::Options o;
        o.vm = vm;
        o.pendingPolls = 1;
        Rig rig = Start(o);
        rig.service->SetInstalled({"1679849472", "1679849216"});
        auto [err, report] = Installer().Uninstall(Request({METERPOST, DEALERDESK}));
        ASSERT_FALSE(err);
        EXPECT_EQ(report, "    Success: GLX Designer Utility\n    Success: MeterPost App");
        EXPECT_TRUE(rig.service->Installed().empty());
        EXPECT_EQ(rig.service->Reboots(), 0);
        for (const auto& e : rig.service->Journal()) {
            if (e.call == FakeDeviceInstall::CALL_UNINSTALL_1)
                EXPECT_EQ(e.path, std::string(vm ? "" : "/rws/glx") + "/atom/component/" +
                                      (e.path.find("1679849472") != std::string::npos ? "1679849472" : "1679849216"));
            if (e.call == FakeDeviceInstall::CALL_UNINSTALL_2) EXPECT_EQ(e.apkRequest, "enable");
        }
        EXPECT_EQ(told.statuses.front(), WordRef("uninstall_app_from", {"MeterPost App", "127.0.0.1"}));
        EXPECT_TRUE(told.priorityAsked.empty());
    }
}

// A failed uninstall confirmation is checked against the priority list only without the service.
// It counts as success only when a list came back and no longer names the app's package.
TEST_F(InstallTest, UnconfirmedUninstallIsCheckedAgainstThePriorityList) {
    struct Case {
        std::string name;
        bool vm;
        std::optional<std::string> priority;
        bool succeeds;
    };
    // One list without the uninstalled app's package and one that still names it.
    const std::string without = R"({"apps": [{"package": "jp.co.velmo.hubix.dealerdesk"}]})";
    const std::string with = R"({"apps": [{"package": "jp.co.velmo.hubix.meterpost"}]})";
    for (const Case& c : std::vector<Case>{{"443, app gone from the list", false, without, true},
                                           {"443, app still listed", false, with, false},
                                           {"443, no list", false, std::nullopt, false},
                                           {"51443: the confirmation stands", true, without, false}}) {
        SCOPED_TRACE(c.name);
        told = {};
        told.priority = c.priority;
        FakeDeviceInstall::Options o;
        o.vm = c.vm;
        Rig rig = Start(o);
        rig.service->SetInstalled({"1679849472"});
        rig.service->InjectStatus(FakeDeviceInstall::CALL_UNINSTALL_2, 500);
        auto [err, report] = Installer().Uninstall(Request({METERPOST}));
        EXPECT_EQ(!err, c.succeeds);
        EXPECT_EQ(told.priorityAsked.size(), c.vm ? 0u : 1u);
        if (!c.succeeds) {
            ASSERT_EQ(told.errors.size(), 1u);
            EXPECT_EQ(told.errors[0].first, FERROR_UNINSTALL_FAILED);
        }
    }
}

TEST_F(InstallTest, TheStatusLinkMustBeAPathOnTheDevice) {
    // Each link is refused before any status request: one with no scheme but a host, a full URL, a
    // relative path, and, for the empty entry, a rooted path with a space.
    for (const std::string href : {"//evil.example/status", "https://evil.example/status", "status/UN-1", ""}) {
        SCOPED_TRACE(href);
        told = {};
        FakeDeviceInstall::Options o;
        // The empty case uses "/x y" instead of an empty link.
        o.relatedHref = href.empty() ? "/x y" : href;
        Rig rig = Start(o);
        rig.service->SetInstalled({"1679849472"});
        LogCapture log;
        auto [err, report] = Installer().Uninstall(Request({METERPOST}));
        EXPECT_TRUE(err);
        EXPECT_TRUE(log.Has("No uri for checking status found."));
        const auto calls = rig.service->Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), FakeDeviceInstall::CALL_UNINSTALL_2), 0);
    }
}

TEST_F(InstallTest, SeveralDevicesAtOnceWithOneInstaller) {
    Rig first = Start();
    FakeDevice::Options b;
    b.host = "127.0.0.2";
    // The second device listens on another loopback address with the same port numbers, so the
    // remap made for the first device also reaches it.
    b.httpPort = first.device->HttpPort();
    b.httpsPort = first.device->HttpsPort();
    b.g1Port = first.device->G1Port();
    FakeDevice second(b);
    ASSERT_TRUE(second.Started());
    FakeDeviceInstall::Options o;
    // The second service shares the first's install port number and polls three times. The two
    // runs then differ in timing.
    o.vmPort = first.service->VmPort();
    o.user = USER;
    o.password = PASSWORD;
    o.pendingPolls = 3;
    FakeDeviceInstall secondService(second, o);
    AppInstaller installer = Installer();
    InstallResult a;
    InstallResult c;
    // One installer runs two installs at once on two threads. Each device must get both apps and
    // exactly one reboot.
    std::thread t([&] { a = installer.Install(Request({METERPOST, DEALERDESK})); });
    InstallRequest other = Request({METERPOST, DEALERDESK});
    other.host = "127.0.0.2";
    c = installer.Install(other);
    t.join();
    EXPECT_FALSE(a.first);
    EXPECT_FALSE(c.first);
    EXPECT_EQ(first.service->Installed().size(), 2u);
    EXPECT_EQ(secondService.Installed().size(), 2u);
    EXPECT_EQ(first.service->Reboots(), 1);
    EXPECT_EQ(secondService.Reboots(), 1);
}

TEST_F(InstallTest, AChangedCertificateOnTheInstallPortStopsTheRun) {
    Rig rig = Start();
    auto device = rig.device.get();
    // The install port once showed another certificate.
    const int vmPort = DevicePorts::Map(INSTALL_PORT);
    // A different 64-character fingerprint is pinned for the mapped install port, so the device's
    // real certificate no longer matches the pin. CheckOrPin reports Pinned for a first entry.
    ASSERT_EQ(pins->CheckOrPin("127.0.0.1:" + std::to_string(vmPort), std::string(64, 'a')).verdict,
              CertPinStore::Verdict::Pinned);
    auto [err, report] = Installer().Install(Request({METERPOST, DEALERDESK}));
    EXPECT_EQ(err, WordRef(INTERNAL_ERROR));
    // Each of the two apps fails with its own raised error, and no request reaches the service.
    EXPECT_EQ(told.errors.size(), 2u);
    EXPECT_TRUE(rig.service->Journal().empty());
    EXPECT_TRUE(device->Journal().empty());  // nor tried on the HTTPS port
}

}  // namespace glx::test
