// glx-cli download and upload against loopback fake devices: the commands run in this process so
// that the device ports reach the fakes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <sstream>

#include "AppSettings.h"
#include "ConfigManagerNames.h"
#include "DeviceCommands.h"
#include "DeviceTestFixture.h"
#include "FakeDeviceItems.h"
#include "LauncherDbWriter.h"
#include "LogCapture.h"
#include "NetDataNames.h"
#include "PictureFixtures.h"
#include "PrefCsvWriter.h"
#include "UtilFileSystem.h"

using namespace glx;
using namespace glx::test;
using namespace std::chrono_literals;

namespace {

const std::string USER = "admin";
const std::string PASSWORD = "Fleet-Pa55!";
const std::string TOKEN = "cli-test-token";
const std::string AES_KEY = "fedcba9876543210";

// The installation's settings of this test program: read once, before the first command.
class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        WriteAll(dir / "settings.json", nlohmann::json{{"priority_aes_key", AES_KEY}, {"access_token", TOKEN}}.dump());
        AppSettings::LoadInstance(dir / "settings.json");
    }
    TempDir dir;
};
[[maybe_unused]] auto* const g_settings = ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

std::string DeviceCsv() {
    const std::string db =
        LauncherDbWriter::Current()
            .Add(FavoriteRow::App(5, 0, 0, 0, "Notes", "#Intent;component=com.example.notes/.Main;end"))
            .Add(FavoriteRow::Folder(10, 1, 0, 0, "Tools"))
            .Build();
    PrefCsvWriter w = PrefCsvWriter::G2();
    w.Section("#general", {{"2", "100141", "1"}});
    w.Section("#notify", {{"7", "877416243", "Toner low"}, {"7", "877426332", "sales@dealer.example"}});
    w.Section("# home screen 10200000",
              {{"11", "10200000", B64(db)}, {"11", "10200005", B64(SolidPng(1024, 560, 90, true))}});
    return w.Build();
}

struct CliResult {
    int status = -1;
    nlohmann::json result;
    std::string err;
};

class CliDeviceTest : public DeviceTest {
protected:
    // A G2 device holding DeviceCsv(), with its item services; on 127.0.0.(index+1).
    FakeDevice& AddDevice(const std::string& type = "G2") {
        FakeDevice::Options o;
        o.host = "127.0.0." + std::to_string(devices.size() + 1);
        o.machineType = type;
        o.user = USER;
        o.password = PASSWORD;
        o.csv = DeviceCsv();
        o.progressSteps = {"50"};
        if (!devices.empty()) {
            o.httpPort = devices[0]->HttpPort();
            o.httpsPort = devices[0]->HttpsPort();
            o.g1Port = devices[0]->G1Port();
        }
        devices.push_back(Device(o));
        FakeDeviceItems::Options io;
        io.user = USER;
        io.password = PASSWORD;
        io.accessToken = TOKEN;
        io.priorityKey = AES_KEY;
        items.push_back(std::make_unique<FakeDeviceItems>(*devices.back(), io));
        return *devices.back();
    }

    CliResult Cli(const std::string& command, std::vector<std::string> args,
                  const std::string& input = PASSWORD + "\n") {
        std::istringstream in(input);
        const std::string out = dir / "out.json", err = dir / "err.txt";
        std::FILE* o = std::fopen(out.c_str(), "w+");
        std::FILE* e = std::fopen(err.c_str(), "w+");
        cli::DeviceCommandContext c{in, o, e, CsvTransportTiming{5ms, 2000ms}};
        CliResult r;
        r.status = command == "download" ? cli::RunDownload(args, c) : cli::RunUpload(args, c);
        std::fclose(o);
        std::fclose(e);
        const std::string text = ReadAll(out);
        r.result = nlohmann::json::parse(text, nullptr, false);
        r.err = ReadAll(err);
        return r;
    }

    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::vector<std::unique_ptr<FakeDeviceItems>> items;
};

std::map<std::string, nlohmann::json> ItemsOf(const nlohmann::json& list) {
    std::map<std::string, nlohmann::json> out;
    for (const auto& i : list) out[i["item"].get<std::string>()] = i;
    return out;
}

}  // namespace

TEST_F(CliDeviceTest, DownloadThenUploadToAFleetKeepsTheDeviceFile) {
    FakeDevice& source = AddDevice();
    LogCapture log;
    const std::string saved = dir / "fleet";
    CliResult d = Cli("download", {source.Host(), saved, "--user", USER});
    ASSERT_EQ(d.status, 0) << d.result.dump(2) << d.err;
    EXPECT_TRUE(d.result["ok"]);
    EXPECT_EQ(d.result["machine_type"], "G2");
    EXPECT_EQ(d.result["items"].size(), 7u);
    for (const auto& i : d.result["items"]) EXPECT_TRUE(i["ok"]) << i.dump();
    EXPECT_EQ(d.result["out"], saved + ".DZN_CFG");
    ASSERT_TRUE(std::filesystem::exists(saved + ".DZN_CFG"));

    // Three devices, two at a time: each gets the same file and every item.
    AddDevice();
    AddDevice();
    AddDevice();
    for (size_t i = 1; i < devices.size(); ++i) devices[i]->SetCsv(FakeDevice::DefaultCsv());
    CliResult u = Cli("upload", {saved + ".DZN_CFG", devices[1]->Host(), devices[2]->Host(), devices[3]->Host(),
                                 "--jobs", "2", "--user", USER, "--verbose"});
    ASSERT_EQ(u.status, 0) << u.result.dump(2) << u.err;
    ASSERT_EQ(u.result["devices"].size(), 3u);
    // Each device's progress is its own, however the workers interleave.
    for (size_t i = 1; i < devices.size(); ++i)
        EXPECT_NE(u.err.find(devices[i]->Host() + ": " + Common::DS_DATA_MASTER), std::string::npos) << u.err;
    for (size_t i = 1; i < devices.size(); ++i) {
        const nlohmann::json& dev = u.result["devices"][i - 1];
        EXPECT_EQ(dev["host"], devices[i]->Host());
        EXPECT_TRUE(dev["ok"]);
        EXPECT_EQ(devices[i]->Csv(), source.Csv()) << "device " << i;
        EXPECT_EQ(devices[i]->Reboots(), 1);
        EXPECT_EQ(items[i]->Received("smtp").size(), 1u);
        EXPECT_EQ(items[i]->Received("priority").size(), 1u);
    }
    // No secret travelled in the clear or reached the log.
    for (const auto& dev : devices)
        for (const auto& e : dev->Journal()) {
            if (e.scheme == "http") {
                EXPECT_EQ(e.Header("Authorization"), "") << e.path;
                EXPECT_EQ(e.body.find("PWD="), std::string::npos) << e.path;
            }
        }
    const std::string text = log.Text();
    for (const std::string& secret : {PASSWORD, TOKEN, AES_KEY}) EXPECT_EQ(text.find(secret), std::string::npos);
}

TEST_F(CliDeviceTest, DownloadFromG1IntoAnSdCardFile) {
    FakeDevice& g1 = AddDevice("G1");
    g1.SetCsv(PrefCsvWriter::G1()
                  .Section("#general", {{"2", "10200000", "0"}})
                  .Section("#home",
                           {{"11", "52001",
                             B64(LauncherDbWriter::Current().Add(FavoriteRow::Folder(10, 0, 0, 0, "Tools")).Build())},
                            {"11", "52005", B64(SolidPng(800, 480, 20, true))}})
                  .Build());
    const std::string out = dir / "card.csv";
    CliResult d = Cli("download", {g1.Host(), out, "--items", "layout", "--user", USER});
    EXPECT_EQ(d.result["machine_type"], "G1");
    ASSERT_EQ(d.result["items"].size(), 1u);
    EXPECT_TRUE(d.result["items"][0]["ok"]) << d.result.dump(2);
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(g1.Calls(FakeDevice::CALL_G1_EXPORT).size() >= 1u);
}

TEST_F(CliDeviceTest, UploadReportsEveryDeviceAndItemInHostOrder) {
    FakeDevice& source = AddDevice();
    const std::string saved = dir / "fleet.DZN_CFG";
    ASSERT_EQ(Cli("download", {source.Host(), saved, "--user", USER}).status, 0);

    FakeDevice& busy = AddDevice();         // another client holds the lock
    FakeDevice& priority500 = AddDevice();  // the priority service is busy
    FakeDevice& stalled = AddDevice();      // the import's progress stops
    FakeDevice& reset = AddDevice();        // the SMTP connection drops mid-answer
    FakeDevice& faulted = AddDevice();      // the SOAP service answers with a fault
    busy.SetBusy(true);
    priority500.InjectFault(FakeDeviceItems::CALL_PRIORITY_SET,
                            FakeDevice::Fault{FakeDevice::Fault::Kind::Status, 500});
    stalled.InjectFault(FakeDevice::SoapCall("isProcessCompleted"), [] {
        FakeDevice::Fault f{FakeDevice::Fault::Kind::Status, 200};
        f.body = FakeDevice::SoapResponse("isProcessCompleted",
                                          "<returnValue>false</returnValue><options><item><propName>progress</propName>"
                                          "<propVal>10</propVal></item></options>");
        f.contentType = "text/xml";
        return f;
    }());
    reset.InjectFault(FakeDeviceItems::CALL_SMTP_PUT, FakeDevice::Fault{FakeDevice::Fault::Kind::Reset});
    faulted.InjectFault(FakeDevice::SoapCall("getUploadProcessUrl"),
                        FakeDevice::Fault{FakeDevice::Fault::Kind::SoapFault});

    std::vector<std::string> hosts;
    for (size_t i = 1; i < devices.size(); ++i) hosts.push_back(devices[i]->Host());
    WriteAll(dir / "hosts.txt", "# fleet\n" + hosts[0] + "\n" + hosts[1] + "  # second\n\n" + hosts[2] + "\n" +
                                    hosts[3] + "\n" + hosts[4] + "\n");
    CliResult u = Cli("upload", {saved, "--hosts", dir / "hosts.txt", "--jobs", "3", "--user", USER});
    EXPECT_EQ(u.status, 1);
    ASSERT_EQ(u.result["devices"].size(), hosts.size()) << u.result.dump(2);
    for (size_t i = 0; i < hosts.size(); ++i) EXPECT_EQ(u.result["devices"][i]["host"], hosts[i]);
    for (const auto& dev : u.result["devices"]) EXPECT_FALSE(dev["ok"]) << dev["host"];

    auto b = ItemsOf(u.result["devices"][0]["items"]);
    EXPECT_EQ(b[Common::IO_ITEM_MASTER]["id"], Common::FERROR_UPLOAD_FAILED);
    EXPECT_EQ(b[Common::IO_ITEM_NOTIFICATION]["id"], Common::FERROR_UPLOAD_FAILED);
    EXPECT_TRUE(b[Common::IO_ITEM_SMTP]["ok"]);  // a failed item does not stop the others
    EXPECT_EQ(busy.OpenSessions(), 0u);

    auto p = ItemsOf(u.result["devices"][1]["items"]);
    EXPECT_EQ(p[Common::IO_ITEM_PRIORITY]["id"], Common::FERROR_UPLOAD_FAILED_FOR_BUSY);
    EXPECT_EQ(p[Common::IO_ITEM_PRIORITY]["text"], "Uploading of \"Function Priority\" failed. (" + hosts[1] + ")");
    EXPECT_TRUE(p[Common::IO_ITEM_MASTER]["ok"]);

    auto s = ItemsOf(u.result["devices"][2]["items"]);
    EXPECT_EQ(s[Common::IO_ITEM_MASTER]["id"], Common::FERROR_UPLOAD_FAILED);
    EXPECT_EQ(stalled.Reboots(), 0);
    EXPECT_EQ(stalled.OpenSessions(), 0u);

    auto r = ItemsOf(u.result["devices"][3]["items"]);
    EXPECT_FALSE(r[Common::IO_ITEM_SMTP]["ok"]);
    EXPECT_TRUE(r[Common::IO_ITEM_MASTER]["ok"]);

    auto f = ItemsOf(u.result["devices"][4]["items"]);
    EXPECT_FALSE(f[Common::IO_ITEM_MASTER]["ok"]);
    EXPECT_EQ(faulted.OpenSessions(), 0u);
    EXPECT_EQ(faulted.Csv(), DeviceCsv());
    for (const auto& [name, item] : f) EXPECT_TRUE(item.contains("duration"));
}

TEST_F(CliDeviceTest, UnknownDeviceOrWrongGenerationSendsNothing) {
    FakeDevice& source = AddDevice();
    const std::string saved = dir / "fleet.DZN_CFG";
    ASSERT_EQ(Cli("download", {source.Host(), saved, "--user", USER}).status, 0);
    FakeDevice& g1 = AddDevice("G1");
    FakeDevice& silent = AddDevice();
    silent.InjectFault(FakeDevice::CALL_DEVICE_INFO, FakeDevice::Fault{FakeDevice::Fault::Kind::Status, 500});
    const size_t heard = g1.Journal().size();
    CliResult u = Cli("upload", {saved, g1.Host(), silent.Host(), "--user", USER, "--items", "layout,smtp"});
    EXPECT_EQ(u.status, 1);
    EXPECT_EQ(u.result["items"], nlohmann::json({Common::IO_ITEM_MASTER, Common::IO_ITEM_SMTP}));
    EXPECT_EQ(u.result["devices"][0]["error"]["id"], Common::FERROR_DIFFERENT_MACHINE_TYPE);
    EXPECT_EQ(u.result["devices"][1]["error"]["id"], Common::FERROR_IDENTIFY_MACHINE_TYPE);
    EXPECT_EQ(g1.Journal().size(), heard + 1);  // the identification only
    EXPECT_TRUE(items[2]->Received("smtp").empty());
}

TEST_F(CliDeviceTest, UsageErrorsExitWithTwo) {
    const std::string file = dir / "x.DZN_CFG";
    WriteAll(file, "x");
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"upload", {file}},
             {"upload", {file, "192.168.000.010", "192.168.0.10"}},
             {"upload", {file, "192.168.0.300"}},
             {"upload", {file, "10.0.0.1", "--jobs", "0"}},
             {"upload", {file, "10.0.0.1", "--jobs", "65"}},
             {"upload", {file, "10.0.0.1", "--items", "layout,wallpaper"}},
             {"upload", {file, "10.0.0.1", "--hosts", dir / "missing.txt"}},
             {"upload", {file, "10.0.0.1", "--password", "x"}},
             {"download", {"10.0.0.1"}},
             {"download", {"host.example", dir / "o.csv"}},
         }) {
        CliResult r = Cli(command, args);
        EXPECT_EQ(r.status, 2) << command << " " << args.back();
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(Cli("upload", {"--help"}).status, 0);
}

TEST(CliDeviceProcess, HelpAndUsageFromTheProgram) {
    auto run = [](const std::string& args) {
        std::string out;
        const std::string cmd = std::string(GLX_CLI_BIN) + " " + args + " < /dev/null 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return std::pair<int, std::string>{-1, ""};
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        const int st = pclose(p);
        return std::pair<int, std::string>{WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
    };
    auto [helpStatus, help] = run("upload --help");
    EXPECT_EQ(helpStatus, 0);
    EXPECT_NE(help.find("--jobs N"), std::string::npos);
    auto [mainStatus, mainHelp] = run("--help");
    EXPECT_EQ(mainStatus, 0);
    EXPECT_NE(mainHelp.find("download HOST OUT"), std::string::npos);
    EXPECT_EQ(run("download 10.0.0.1").first, 2);
    EXPECT_EQ(run("upload x.DZN_CFG 10.0.0.1 --jobs 100").first, 2);
}
