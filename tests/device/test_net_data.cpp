/*
 * Tests the per-item network transfers, the download and upload runs of the network data manager,
 * and the remote-manager chip on a board, all against a fake device that has fake item services
 * attached. Most tests build a fake device and attach item services with the same credentials the
 * transfers use. They then drive a transfer and check the returned data, the device's journal of
 * calls and the failure codes collected in the fixture's `raised` list. Faults are injected per
 * device call. The chip tests plug both chips into a board, start it and fire the ready event
 * before calling any board API.
 */
#include <gtest/gtest.h>

#include "Board.h"
#include "Common.h"
#include "ChipNames.h"
#include "DataIORemoteManager.h"
#include "DeviceConst.h"
#include "ModelNames.h"
#include "DeviceTestFixture.h"
#include "FakeDeviceInstall.h"
#include "FakeDeviceItems.h"
#include "InstallChipNames.h"
#include "ItemTransfers.h"
#include "LogCapture.h"
#include "NetDataManager.h"
#include "ScriptedUserServices.h"
#include "UtilEncryption.h"
#include "UtilJson.h"

using namespace glx;
using glx::test::DeviceTest;
using glx::test::FakeDevice;
using glx::test::FakeDeviceInstall;
using glx::test::FakeDeviceItems;
using glx::test::LogCapture;
using glx::test::ReadAll;
using glx::test::TempDir;
using glx::test::WriteAll;
using namespace std::chrono_literals;

namespace {

const std::string USER = "dealer";
const std::string PASSWORD = "Pa55-word!secret";
const std::string TOKEN = "token-for-tests-only";
// Sixteen characters long, the length of an AES-128 key. The same key goes to the fake priority
// service and to every transfer object, so the fake service can read the priority password the
// transfers encrypt.
const std::string AES_KEY = "0123456789abcdef";
// Short CSV transport timings, given to every manager and chip here, so that waits and the
// stalled-import limit end within the test's run.
const CsvTransportTiming FAST{5ms, 300ms};

// Every item a download can ask for. The full-download test expects seven tasks from them: the
// notification has no task of its own, and an app-list task appears beside the layout.
const std::vector<std::string> ALL_ITEMS{
    Common::IO_ITEM_MASTER,   Common::IO_ITEM_PRIORITY, Common::IO_ITEM_METER_POST,  Common::IO_ITEM_DEALER_INFO,
    Common::IO_ITEM_BULLETIN, Common::IO_ITEM_SMTP,     Common::IO_ITEM_NOTIFICATION};

// Item services use the same user, password, token and key as the transfers, so their
// authentication checks pass unless a test changes them.
FakeDeviceItems::Options ItemOptions() {
    FakeDeviceItems::Options o;
    o.user = USER;
    o.password = PASSWORD;
    o.accessToken = TOKEN;
    o.priorityKey = AES_KEY;
    return o;
}

// Defaults to G2. The upload-order test shows that G1 and G2 take different CSV paths: a G1 import
// call against a SOAP session.
FakeDevice::Options DeviceOptions(const std::string& type = "G2") {
    FakeDevice::Options o;
    o.machineType = type;
    o.user = USER;
    o.password = PASSWORD;
    return o;
}

// Builds a fault that answers with a plain status, body and content type. Tests that need a
// one-shot reply set `times` on the result, as the 202 case does.
FakeDevice::Fault Status(int status, std::string body = "", std::string type = "text/plain") {
    FakeDevice::Fault f;
    f.status = status;
    f.body = std::move(body);
    f.contentType = std::move(type);
    return f;
}

// The failure codes raised, with their arguments, in order.
struct Raised {
    // Each entry pairs a failure code with its arguments, in the order the callbacks fired.
    std::vector<std::pair<std::string, std::vector<std::string>>> list;
    // Drops the arguments so a test can compare only the order of codes.
    std::vector<std::string> Codes() const {
        std::vector<std::string> out;
        for (const auto& [c, a] : list) out.push_back(c);
        return out;
    }
};

// Each test gets a fresh fixture, so `raised` starts empty. The loops over machine types clear it
// themselves between runs.
class NetDataTest : public DeviceTest {
protected:
    ItemTransfers Items() {
        // Every failure the transfers raise lands in the shared `raised` list. This lets a test
        // assert exactly which codes came out and in what order.
        ItemTransfers t([this](const std::string& c, const std::vector<std::string>& a) {
            raised.list.push_back({c, a});
        });
        // Without the token and key, the SMTP and priority calls would have no secrets to send.
        t.SetSecrets({TOKEN, AES_KEY});
        return t;
    }
    // The default grid is the one that gets an app list. `tune` lets a test replace any hook after
    // the defaults are set.
    NetDataManager Manager(std::string grid = Common::GRID_ARRAY_COL4_ROW3,
                           const std::function<void(NetDataManager::Hooks&)>& tune = {}) {
        NetDataManager::Hooks h;
        h.onFailure = [this](const std::string& c, const std::vector<std::string>& a) {
            raised.list.push_back({c, a});
        };
        // The device's file goes to the layout as it is: these tests are about the traffic.
        h.splitCsv = [](std::string bytes, RawDataSet& data) -> ErrorInfo {
            // The whole device file is stored as the master entry with no error, so a test can
            // compare that entry with the device's CSV directly.
            data[Common::DS_DATA_MASTER] = {std::move(bytes), std::nullopt};
            return std::nullopt;
        };
        // The grid is captured by value. The seven-inch test passes the three-by-two grid here to
        // check that the app list is left out.
        h.gridArray = [grid] { return grid; };
        // Returns the id unchanged, so raised arguments carry the constant ids (for example the
        // priority text id) instead of wording.
        h.textOf = [](const std::string& id) { return id; };
        // Runs last, so whatever the test sets overrides the defaults above.
        if (tune) tune(h);
        NetDataManager m(std::move(h), FAST);
        // The manager needs the same secrets as the item transfers for the SMTP and priority
        // items.
        m.SetSecrets({TOKEN, AES_KEY});
        return m;
    }
    // Pairs the fake device's host with the credentials the fake expects.
    HostInfo Host(const FakeDevice& d) { return {d.Host(), USER, PASSWORD}; }

    Raised raised;
};

// Keeps the input order, so tests can check both which tasks or items ran and their order.
std::vector<std::string> Names(const std::vector<ItemOutcome>& list) {
    std::vector<std::string> out;
    for (const ItemOutcome& o : list) out.push_back(o.name);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Item transfers

TEST(ItemTransfers, MeterPostOfADeviceWithoutColourHasTonerWarningsOff) {
    const std::string doc = FakeDeviceItems::DefaultMeterPost();
    // With full colour the rewrite must return the document unchanged. With mono, or with no
    // colour known, every toner warning is switched off while the other fields, such as the
    // address list, survive.
    auto [same, e1] = ItemTransfers::RewriteMeterPost(doc, std::string("full_color"));
    ASSERT_FALSE(e1);
    EXPECT_EQ(*same, doc);  // byte for byte
    for (const std::optional<std::string>& color : {std::optional<std::string>("mono"), std::optional<std::string>()}) {
        auto [text, err] = ItemTransfers::RewriteMeterPost(doc, color);
        ASSERT_FALSE(err);
        auto [json, perr] = UtilJson::LoadFromString(*text);
        ASSERT_FALSE(perr);
        const nlohmann::json& warn = json["meterPost"]["toner_warning"];
        EXPECT_EQ(warn, nlohmann::json::parse(R"({"toner_remain_detect_20": false, "toner_remain_detect": false,
            "toner_remain_detect_5": false, "send_reminder": false, "reminder_day": "10"})"));
        EXPECT_EQ(json["meterPost"]["address_list"]["to_list"][0], "m@dealer.example");
    }
    // A document without the meterPost object, or one that is not JSON, gives a general failure.
    EXPECT_EQ(ItemTransfers::RewriteMeterPost(R"({"other": {}})", std::nullopt).second, WordRef(GENERAL_FAILURE));
    EXPECT_EQ(ItemTransfers::RewriteMeterPost("not json", std::nullopt).second, WordRef(GENERAL_FAILURE));
}

TEST(ItemTransfers, PriorityFormCarriesOnlyTheChosenFunction) {
    // Only the chosen function id is sent, percent-encoded, as a form field. A null id becomes an
    // empty value, and JSON that cannot be parsed gives no body at all.
    EXPECT_EQ(ItemTransfers::PriorityFormBody(FakeDeviceItems::DefaultPriority()), "priority-func-id=a%23Intent%3Bend");
    EXPECT_EQ(ItemTransfers::PriorityFormBody(R"({"priority-func-id": null})"), "priority-func-id=");
    EXPECT_EQ(ItemTransfers::PriorityFormBody("[1,"), std::nullopt);
    // An empty key gives no result instead of an encrypted password.
    EXPECT_EQ(ItemTransfers::EncryptPriorityPassword(PASSWORD, ""), std::nullopt);
}

TEST_F(NetDataTest, DownloadsEachItemFromItsService) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    ItemTransfers t = Items();
    const std::string host = device->Host();

    EXPECT_EQ(t.DownloadPriority(host).first, FakeDeviceItems::DefaultPriority());
    EXPECT_EQ(t.DownloadDealerInfo(host, USER, PASSWORD).first, FakeDeviceItems::DefaultDealerInfo());
    EXPECT_EQ(t.DownloadBulletin(host, USER, PASSWORD).first, FakeDeviceItems::DefaultBulletin());
    EXPECT_EQ(t.DownloadAppList(host, USER, PASSWORD).first, FakeDeviceItems::DefaultAppList());
    EXPECT_EQ(t.DownloadSmtp(host, USER, PASSWORD).first, FakeDeviceItems::DefaultSmtp());
    // The colour must be set before the MeterPost download. With full colour the rewrite leaves
    // the document as the device sent it, so it can be compared with the default.
    t.SetColor(std::string("full_color"));
    EXPECT_EQ(t.DownloadMeterPost(host, USER, PASSWORD).first, FakeDeviceItems::DefaultMeterPost());
    EXPECT_TRUE(raised.list.empty());
    // The SMTP property carries a login and the token: never over plain HTTP.
    for (const auto& e : device->Calls(FakeDeviceItems::CALL_SMTP_GET)) {
        EXPECT_EQ(e.scheme, "https");
        // The token travels in the device's own header, and the test compares that header with the
        // shared token.
        EXPECT_EQ(e.Header(DeviceConst::ZANDOR_HTTP_TOKEN_HEADER), TOKEN);
    }
}

TEST_F(NetDataTest, AppListComesFromMeterPostWhenDealerDeskIsMissing) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems::Options o = ItemOptions();
    o.dealerDeskInstalled = false;
    FakeDeviceItems items(*device, o);
    ItemTransfers t = Items();
    // With no DealerDesk, the app list is fetched once through the MeterPost service. With neither
    // service installed, the download fails with a general failure.
    EXPECT_EQ(t.DownloadAppList(device->Host(), USER, PASSWORD).first, FakeDeviceItems::DefaultAppList());
    EXPECT_EQ(device->Calls(FakeDeviceItems::CALL_APPLIST_METERPOST).size(), 1u);
    // `o` still has DealerDesk off, so the bare device has neither service.
    o.meterPostInstalled = false;
    auto bare = Device(DeviceOptions());
    FakeDeviceItems none(*bare, o);
    EXPECT_EQ(t.DownloadAppList(bare->Host(), USER, PASSWORD).second, WordRef(GENERAL_FAILURE));
}

TEST_F(NetDataTest, SmtpReplyWithoutAFieldFailsAsIdentification) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    // The reply lacks one of the fields the SMTP reader requires.
    items.SetDocument("smtp", R"({"smtp": {"smtpServerName": "a", "smtpPortNo": 25, "useSecureConnection": false,
        "smtpAuthentication": true, "smtpAuthEmailAddress": "b", "smtpAuthUserName": "c"}})");
    ItemTransfers t = Items();
    // A reply with a missing field fails as an invalid configuration and raises the machine-type
    // identification code, with the host as its only argument.
    EXPECT_EQ(t.DownloadSmtp(device->Host(), USER, PASSWORD).second, WordRef(INVALID_CONFIG_FAILURE));
    ASSERT_EQ(raised.Codes(), std::vector<std::string>{Common::FERROR_IDENTIFY_MACHINE_TYPE});
    EXPECT_EQ(raised.list[0].second, std::vector<std::string>{device->Host()});
}

TEST_F(NetDataTest, UploadsAnswerAsTheDeviceDid) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    ItemTransfers t = Items();
    const std::string host = device->Host();
    LogCapture log;

    // Priority: the device decrypts the password; 201 and 202 are success, 500 is "busy".
    EXPECT_EQ(t.UploadPriority(host, USER, PASSWORD, FakeDeviceItems::DefaultPriority()), std::nullopt);
    // The device must receive just the form body, the same as PriorityFormBody produces.
    ASSERT_EQ(items.Received("priority").size(), 1u);
    EXPECT_EQ(items.Received("priority")[0], "priority-func-id=a%23Intent%3Bend");
    // `times` is 1, so only the next priority call answers 202. Later calls go back to the normal
    // reply.
    device->InjectFault(FakeDeviceItems::CALL_PRIORITY_SET, [] {
        FakeDevice::Fault f = Status(202);
        f.times = 1;
        return f;
    }());
    EXPECT_EQ(t.UploadPriority(host, USER, PASSWORD, FakeDeviceItems::DefaultPriority()), std::nullopt);
    device->InjectFault(FakeDeviceItems::CALL_PRIORITY_SET, Status(500));
    EXPECT_EQ(t.UploadPriority(host, USER, PASSWORD, FakeDeviceItems::DefaultPriority()), WordRef(GENERAL_FAILURE));
    // A busy device leaves a special error naming the priority text. Taking it clears it, so the
    // second take is empty.
    EXPECT_EQ(t.TakeSpecialError(),
              (SpecialUploadError{Common::FERROR_UPLOAD_FAILED_FOR_BUSY, Common::IO_TEXT_PRIORITY}));
    EXPECT_EQ(t.TakeSpecialError(), std::nullopt);
    device->ClearFaults();
    // A wrong password fails without leaving a special error, so only the 500 reply counts as
    // busy.
    EXPECT_EQ(t.UploadPriority(host, USER, "wrong", FakeDeviceItems::DefaultPriority()), WordRef(GENERAL_FAILURE));
    EXPECT_EQ(t.TakeSpecialError(), std::nullopt);
    // A document that cannot be read gives an internal error, not a general failure.
    EXPECT_EQ(t.UploadPriority(host, USER, PASSWORD, "{"), WordRef(INTERNAL_ERROR));

    // Dealer apps: 400 with a JSON status fails and logs the device's text.
    EXPECT_EQ(t.UploadMeterPost(host, USER, PASSWORD, R"({"meterPost": {}})"), std::nullopt);
    EXPECT_EQ(t.UploadBulletin(host, USER, PASSWORD, R"({"bulletin": {}})"), std::nullopt);
    device->InjectFault(FakeDeviceItems::CALL_DEALERDESK_SET,
                        Status(400, R"({"status": "bad version"})", "application/json"));
    EXPECT_EQ(t.UploadDealerInfo(host, USER, PASSWORD, R"({"dealerInfo": {}})"), WordRef(GENERAL_FAILURE));
    EXPECT_TRUE(log.Has("bad version"));
    // A redirect also counts as a failure. Because the fault sits on the DealerDesk call, the
    // bulletin upload, which goes through the same call, fails.
    device->InjectFault(FakeDeviceItems::CALL_DEALERDESK_SET, Status(302));
    EXPECT_EQ(t.UploadBulletin(host, USER, PASSWORD, "{}"), WordRef(GENERAL_FAILURE));

    // SMTP: 200 is success, 400 a failure.
    EXPECT_EQ(t.UploadSmtp(host, USER, PASSWORD, FakeDeviceItems::DefaultSmtp()), std::nullopt);
    EXPECT_EQ(t.UploadSmtp(host, USER, PASSWORD, "{broken"), WordRef(GENERAL_FAILURE));

    // Calls with a secret went over TLS; the secrets never reached the log.
    for (const auto& e : device->Journal()) {
        if (e.call == FakeDeviceItems::CALL_PRIORITY_SET || e.call == FakeDeviceItems::CALL_METERPOST_SET ||
            e.call == FakeDeviceItems::CALL_SMTP_PUT) {
            EXPECT_EQ(e.scheme, "https") << e.call;
        }
    }
    // The encrypted form of the password is checked too, not only the plain secrets.
    const std::string text = log.Text();
    for (const std::string& secret :
         {PASSWORD, TOKEN, AES_KEY, *ItemTransfers::EncryptPriorityPassword(PASSWORD, AES_KEY)})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// ---------------------------------------------------------------------------------------------
// Network data manager: download

TEST_F(NetDataTest, DownloadOfEveryItemFromG1AndG2) {
    for (const std::string type : {"G1", "G2"}) {
        SCOPED_TRACE(type);
        // `raised` is shared across loop turns, so it is cleared before each machine type.
        raised = {};
        auto device = Device(DeviceOptions(type));
        FakeDeviceItems items(*device, ItemOptions());
        NetDataManager m = Manager();
        NetDownload d = m.Download(Host(*device), ALL_ITEMS);
        ASSERT_FALSE(d.error);
        EXPECT_EQ(d.machineType, type);
        // Tasks run in this fixed order whatever order the items were asked in. The notification
        // has no task of its own.
        EXPECT_EQ(Names(d.tasks),
                  (std::vector<std::string>{Common::DS_DATA_MASTER, Common::DS_DATA_APP_LIST, Common::DS_DATA_PRIORITY,
                                            Common::DS_DATA_METERPOST_CONFIG, Common::DS_DATA_DEALERINFO_CONFIG,
                                            Common::DS_DATA_BULLETIN_CONFIG, Common::DS_DATA_SMTP_CONFIG}));
        for (const auto& [name, entry] : d.data) EXPECT_FALSE(entry.error) << name;
        // The master entry is the device's file unchanged, since the fixture's split hook passes
        // it through.
        EXPECT_EQ(d.data[Common::DS_DATA_MASTER].data, device->Csv());
        EXPECT_EQ(d.data[Common::DS_DATA_SMTP_CONFIG].data, FakeDeviceItems::DefaultSmtp());
        EXPECT_TRUE(raised.list.empty());
        if (type == "G2") {
            // One export for both CSV items; the device is left unlocked with no session open.
            const auto pre = device->Calls(FakeDevice::SoapCall("getDownloadPreProcessUrl"));
            ASSERT_EQ(pre.size(), 1u);
            EXPECT_NE(pre[0].body.find("0x00001201"), std::string::npos);
            // Both checks hold after a successful export: no lock owner is left and no SOAP
            // session stays open.
            EXPECT_EQ(device->LockedBy(), "");
            EXPECT_EQ(device->OpenSessions(), 0u);
        }
    }
}

TEST_F(NetDataTest, DownloadOfOneItemRunsOneTask) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    NetDataManager m = Manager();
    NetDownload d = m.Download(Host(*device), {Common::IO_ITEM_BULLETIN});
    EXPECT_EQ(Names(d.tasks), std::vector<std::string>{Common::DS_DATA_BULLETIN_CONFIG});
    // Identification runs once per download: one device-info call and one panel-kind call. With no
    // CSV item asked, no SOAP method is called at all.
    EXPECT_EQ(device->Calls(FakeDevice::CALL_DEVICE_INFO).size(), 1u);
    EXPECT_EQ(device->Calls(FakeDevice::CALL_PANEL_KIND).size(), 1u);
    EXPECT_TRUE(device->SoapMethods().empty());
}

TEST_F(NetDataTest, FailedItemsKeepTheRestAndRaiseTheirOwnErrors) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    device->InjectFault(FakeDeviceItems::CALL_PRIORITY_GET, Status(500));
    device->InjectFault(FakeDeviceItems::CALL_METERPOST_GET, FakeDevice::Fault{FakeDevice::Fault::Kind::Reset});

    // Only the layout asked: a failed priority list fails the layout, with the layout's message.
    NetDataManager m = Manager();
    // The layout depends on the priority list even when priority itself is not asked. So the
    // priority fault fails the master entry, while the bulletin is unaffected.
    NetDownload d = m.Download(Host(*device), {Common::IO_ITEM_MASTER, Common::IO_ITEM_BULLETIN});
    EXPECT_EQ(raised.Codes(), std::vector<std::string>{Common::FERROR_DOWNLOAD_FAILED});
    // The argument is the layout download's message id, not the priority text.
    EXPECT_EQ(raised.list[0].second, std::vector<std::string>{Common::CMN_IO_ITEM_MASTER_DOWNLOAD});
    EXPECT_EQ(d.data[Common::DS_DATA_MASTER].error, WordRef(GENERAL_FAILURE));
    EXPECT_FALSE(d.data[Common::DS_DATA_BULLETIN_CONFIG].error);

    // Both asked: the layout's message first, then the priority's; MeterPost fails on its own.
    raised = {};
    d = m.Download(Host(*device), {Common::IO_ITEM_MASTER, Common::IO_ITEM_PRIORITY, Common::IO_ITEM_METER_POST,
                                   Common::IO_ITEM_SMTP});
    EXPECT_EQ(raised.Codes(), (std::vector<std::string>{Common::FERROR_DOWNLOAD_FAILED, Common::FERROR_DOWNLOAD_FAILED,
                                                        Common::FERROR_DOWNLOAD_METERPOST_CFG_FAILED}));
    // The second failure names the priority text, which the identity `textOf` hook passes through.
    EXPECT_EQ(raised.list[1].second, std::vector<std::string>{Common::IO_TEXT_PRIORITY});
    EXPECT_TRUE(d.data[Common::DS_DATA_METERPOST_CONFIG].error);
    EXPECT_FALSE(d.data[Common::DS_DATA_SMTP_CONFIG].error);
    // The layout still fails because its priority list failed. The connection reset on MeterPost
    // fails only MeterPost, and SMTP still arrives.
    EXPECT_TRUE(d.data[Common::DS_DATA_MASTER].error);
}

// With the debug flag file, the device's own bytes of every item that arrived are kept beside it
// under the item's file name (the layout's configuration info too); a failed item leaves none.
TEST_F(NetDataTest, DebugFlagKeepsTheRawResultsOfADownload) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    device->InjectFault(FakeDeviceItems::CALL_METERPOST_GET, Status(500));
    TempDir work;
    NetDataManager m = Manager(Common::GRID_ARRAY_COL4_ROW3, [&work](NetDataManager::Hooks& h) {
        h.debugDir = work.path().string();
        h.splitCsv = [](std::string bytes, RawDataSet& data) -> ErrorInfo {
            data[Common::DS_DATA_CONFIG_INFO] = {R"({"made": "from the layout"})", std::nullopt};
            data[Common::DS_DATA_MASTER] = {std::move(bytes), std::nullopt};
            return std::nullopt;
        };
    });
    const std::vector<std::string> asked{Common::IO_ITEM_MASTER, Common::IO_ITEM_METER_POST, Common::IO_ITEM_BULLETIN};
    NetDownload d = m.Download(Host(*device), asked);
    ASSERT_FALSE(d.error);
    // With no flag file in the debug directory, nothing is written there even though the directory
    // is set.
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));

    // The flag is checked on each download, so creating the file switches raw-file keeping on for
    // the next run.
    WriteAll(work / Common::DEBUG_FLAG_FILE, "");
    d = m.Download(Host(*device), asked);
    ASSERT_FALSE(d.error);
    EXPECT_EQ(ReadAll(work / "layout.csv"), device->Csv());
    // The configuration info made by the split hook is kept too, under its own file name.
    EXPECT_EQ(ReadAll(work / "DZN_CFG.json"), R"({"made": "from the layout"})");
    EXPECT_EQ(ReadAll(work / "applist.zip"), d.data[Common::DS_DATA_APP_LIST].data);
    EXPECT_EQ(ReadAll(work / "prioapp.json"), FakeDeviceItems::DefaultPriority());
    EXPECT_EQ(ReadAll(work / "BulletinCfg.json"), FakeDeviceItems::DefaultBulletin());
    // MeterPost failed with a 500, so no file is kept for it.
    EXPECT_FALSE(std::filesystem::exists(work / "MeterpostCfg.json"));
    // What is kept is a copy: the release still gets every item.
    EXPECT_EQ(d.data[Common::DS_DATA_MASTER].data, device->Csv());
    EXPECT_EQ(d.data[Common::DS_DATA_BULLETIN_CONFIG].data, FakeDeviceItems::DefaultBulletin());
}

TEST_F(NetDataTest, DownloadFromABusyOrFaultyG2Device) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    // A busy device makes the SOAP export fail. Items outside the CSV file go on regardless.
    device->SetBusy(true);
    NetDataManager m = Manager();
    NetDownload d =
        m.Download(Host(*device), {Common::IO_ITEM_MASTER, Common::IO_ITEM_NOTIFICATION, Common::IO_ITEM_SMTP});
    // The layout fails, the notification with it (one file); SMTP still arrives.
    EXPECT_TRUE(d.data[Common::DS_DATA_MASTER].error);
    EXPECT_TRUE(d.data[Common::DS_DATA_NOTIFICATION_CONFIG].error);
    EXPECT_FALSE(d.data[Common::DS_DATA_SMTP_CONFIG].error);
    // The SOAP client's own failure first, then the layout's and the notification's.
    EXPECT_EQ(raised.Codes(),
              (std::vector<std::string>{DeviceConst::FERROR_COMMUNICATION_FAILED, Common::FERROR_DOWNLOAD_FAILED,
                                        Common::FERROR_DOWNLOAD_FAILED}));
    // The session is closed even when the export fails.
    EXPECT_EQ(device->OpenSessions(), 0u);

    // Unidentified: nothing else is asked.
    device->SetBusy(false);
    // Identification fails, so no items are fetched. The download returns the invalid machine type
    // error, raises one code and has no tasks.
    device->InjectFault(FakeDevice::CALL_DEVICE_INFO, Status(500));
    raised = {};
    d = m.Download(Host(*device), ALL_ITEMS);
    EXPECT_EQ(d.error, Common::ERR_INVALID_MACHINE_TYPE);
    EXPECT_EQ(raised.Codes(), std::vector<std::string>{Common::FERROR_IDENTIFY_MACHINE_TYPE});
    EXPECT_TRUE(d.tasks.empty());
}

TEST_F(NetDataTest, SevenInchPanelGetsNoAppList) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    // The three-by-two grid is the seven-inch panel. The app-list entry is left out of the result
    // entirely, not stored as a failure.
    NetDataManager m = Manager(Common::GRID_ARRAY_COL3_ROW2);
    NetDownload d = m.Download(Host(*device), {Common::IO_ITEM_MASTER});
    EXPECT_FALSE(d.data.count(Common::DS_DATA_APP_LIST));
    EXPECT_FALSE(d.data[Common::DS_DATA_MASTER].error);
}

// ---------------------------------------------------------------------------------------------
// Network data manager: upload

namespace {

// Six items, without app list or notification; these are all the items an upload sends.
RawSubmitSet UploadSet(const std::string& csv) {
    return {{Common::DS_DATA_MASTER, csv},
            {Common::DS_DATA_PRIORITY, FakeDeviceItems::DefaultPriority()},
            {Common::DS_DATA_METERPOST_CONFIG, FakeDeviceItems::DefaultMeterPost()},
            {Common::DS_DATA_DEALERINFO_CONFIG, FakeDeviceItems::DefaultDealerInfo()},
            {Common::DS_DATA_BULLETIN_CONFIG, FakeDeviceItems::DefaultBulletin()},
            {Common::DS_DATA_SMTP_CONFIG, FakeDeviceItems::DefaultSmtp()}};
}

// The order Upload reports its items in: the four configuration items first and the layout CSV
// last.
const std::vector<std::string> UPLOAD_NAMES{Common::DS_DATA_METERPOST_CONFIG, Common::DS_DATA_DEALERINFO_CONFIG,
                                            Common::DS_DATA_BULLETIN_CONFIG,  Common::DS_DATA_PRIORITY,
                                            Common::DS_DATA_SMTP_CONFIG,      Common::DS_DATA_MASTER};

}  // namespace

TEST_F(NetDataTest, UploadSendsEveryItemInTheFixedOrder) {
    for (const std::string type : {"G1", "G2"}) {
        SCOPED_TRACE(type);
        auto device = Device(DeviceOptions(type));
        FakeDeviceItems items(*device, ItemOptions());
        // An extra row makes the device's CSV visibly differ from its default, so a finished
        // import shows in `Csv()`.
        const std::string csv = FakeDevice::DefaultCsv() + "layout,home,new,\"x\"\r\n";
        NetDataManager m = Manager();
        // The upload takes the machine type from the caller rather than identifying the device.
        NetUpload u = m.Upload(UploadSet(csv), Host(*device), type);
        EXPECT_TRUE(u.Ok());
        EXPECT_EQ(Names(u.items), UPLOAD_NAMES);
        EXPECT_EQ(device->Csv(), csv);
        // The device heard the calls in the same order.
        std::vector<std::string> order;
        // An item may take several calls, such as a whole SOAP session. Repeated calls are
        // therefore collapsed, and calls outside these five are skipped.
        for (const auto& e : device->Journal()) {
            std::string c = e.call;
            if (c == FakeDeviceItems::CALL_METERPOST_SET) {
                c = "m";
            } else if (c == FakeDeviceItems::CALL_DEALERDESK_SET) {
                c = "d";
            } else if (c == FakeDeviceItems::CALL_PRIORITY_SET) {
                c = "p";
            } else if (c == FakeDeviceItems::CALL_SMTP_PUT) {
                c = "s";
            } else if (c == FakeDevice::CALL_G1_IMPORT || c == FakeDevice::SoapCall("startSession")) {
                c = "csv";
            } else {
                continue;
            }
            if (order.empty() || order.back() != c) order.push_back(c);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"m", "d", "p", "s", "csv"}));
        EXPECT_TRUE(raised.list.empty());
    }
}

TEST_F(NetDataTest, UploadFailuresAreNamedPerItemAndTheRestStillGoes) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    device->InjectFault(FakeDeviceItems::CALL_PRIORITY_SET, Status(500));
    // A SOAP fault on the lock call fails the layout upload. The other items have already gone by
    // then, since the CSV goes last.
    device->InjectFault(FakeDevice::SoapCall("lockDevice"), FakeDevice::Fault{FakeDevice::Fault::Kind::SoapFault});
    NetDataManager m = Manager();
    NetUpload u = m.Upload(UploadSet(FakeDevice::DefaultCsv()), Host(*device), "G2");
    EXPECT_FALSE(u.Ok());
    std::map<std::string, ItemOutcome> by;
    for (const ItemOutcome& o : u.items) by[o.name] = o;
    // A busy priority service yields the busy code, with the priority text and the host as
    // arguments.
    EXPECT_EQ(by[Common::DS_DATA_PRIORITY].code, Common::FERROR_UPLOAD_FAILED_FOR_BUSY);
    EXPECT_EQ(by[Common::DS_DATA_PRIORITY].codeArgs,
              (std::vector<std::string>{Common::IO_TEXT_PRIORITY, device->Host()}));
    EXPECT_EQ(by[Common::DS_DATA_MASTER].code, Common::FERROR_UPLOAD_FAILED);
    EXPECT_FALSE(by[Common::DS_DATA_SMTP_CONFIG].error);
    EXPECT_FALSE(by[Common::DS_DATA_METERPOST_CONFIG].error);
    // The failed session was closed; nothing was imported or rebooted.
    EXPECT_EQ(device->OpenSessions(), 0u);
    // The layout failed before import, so the device was not rebooted and its CSV is unchanged.
    EXPECT_EQ(device->Reboots(), 0);
    EXPECT_EQ(device->Csv(), FakeDevice::DefaultCsv());
}

TEST_F(NetDataTest, StalledImportFailsTheLayoutAfterTheLimit) {
    FakeDevice::Options o = DeviceOptions();
    // Progress stays at the same step and the process never completes. The manager therefore gives
    // up after the FAST limit, fails the layout and closes the session.
    o.progressSteps = {"10", "10"};
    o.processCompletes = false;
    auto device = Device(o);
    FakeDeviceItems items(*device, ItemOptions());
    NetDataManager m = Manager();
    NetUpload u = m.Upload({{Common::DS_DATA_MASTER, FakeDevice::DefaultCsv()}}, Host(*device), "G2");
    ASSERT_EQ(u.items.size(), 1u);
    EXPECT_TRUE(u.items[0].error);
    EXPECT_EQ(u.items[0].code, Common::FERROR_UPLOAD_FAILED);
    EXPECT_EQ(device->OpenSessions(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The chip

namespace {

// What the chip talks to on the board: the work area, the parser, the configuration manager and
// the wording, reduced to what the tests look at.
class CoreStandIn : public mixinChip {
public:
    CoreStandIn() : mixinChip("chip_core_stand_in") {}
    // Provides the APIs the remote manager calls, handles the events it fires and declares the
    // ready event. Each call or event is recorded in a public field the tests read.
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_REGISTER_DATA_IO, std::function<ErrorInfo(const std::string&, const DataIOReceiver&)>(
                                              [this](const std::string& type, const DataIOReceiver& r) {
                                                  // Receivers are kept by data-source type. Tests call
                                                  // the network receiver directly to save a set.
                                                  receivers[type] = r;
                                                  return ErrorInfo();
                                              }));
        itf.Provide(API_REFRESH_RAW_DATA, std::function<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)>(
                                              [this](const std::string& name, RawDataEntry e, const DataSource&) {
                                                  // Returns the entry's own error, so a failed item
                                                  // passes its failure back to the caller.
                                                  refreshed[name] = e;
                                                  return e.error;
                                              }));
        itf.Provide(API_EXTRACT_CSV_DATA,
                    std::function<ErrorInfo(std::string, RawDataSet&, bool)>([](std::string b, RawDataSet& d, bool) {
                        // Passes the device file through as the master entry, like the fixture's
                        // split hook.
                        d[Common::DS_DATA_MASTER] = {std::move(b), std::nullopt};
                        return ErrorInfo();
                    }));
        itf.Provide(API_GET_MACHINE_TYPE, std::function<std::string()>([] { return std::string("G2"); }));
        itf.Provide(API_REPORT_SUBMIT_ERROR,
                    std::function<void(const std::string&, const ErrorInfo&)>(
                        [this](const std::string& key, const ErrorInfo& e) { submitErrors[key] = e; }));
        itf.Provide(API_WORD_GET_COMMON_RES, std::function<WordSetResult(const std::optional<std::string>&)>(
                                                 [](const std::optional<std::string>&) {
                                                     // Only the priority text is worded. The raised
                                                     // arguments therefore show that wording instead of
                                                     // the id.
                                                     auto table = std::make_shared<WordingTable>();
                                                     (*table)[Common::IO_TEXT_PRIORITY] = "Function Priority";
                                                     return WordSetResult{table, std::nullopt};
                                                 }));
        itf.Provide(API_REPORT_STATUS,
                    std::function<void(const WordRef&)>([this](const WordRef& w) { statuses.push_back(w); }));
        itf.Provide(API_REPORT_ERROR,
                    std::function<void(WindowRef, const ErrorInfo&)>([](WindowRef, const ErrorInfo&) {}));
        itf.Handle(EVT_ERROR_HAPPENED, "OnError",
                   std::function<void(const std::string&, const std::vector<std::string>&)>(
                       [this](const std::string& c, const std::vector<std::string>& a) {
                           errors.push_back({c, a});
                       }));
        itf.Handle(EVT_PANEL_TYPE_DECIDED, "OnPanel",
                   std::function<void(const std::string&)>([this](const std::string& p) { panel = p; }));
        itf.Handle(EVT_RELEASE_DATA_BEGIN, "OnBegin",
                   std::function<void(const DataSource&, const std::vector<std::string>&)>(
                       [this](const DataSource&, const std::vector<std::string>&) { ++releases; }));
        itf.Handle(EVT_RELEASE_DATA_DONE, "OnDone",
                   std::function<void(const DataSource&, const std::vector<std::string>&)>(
                       [](const DataSource&, const std::vector<std::string>&) {}));
        itf.Fires(EVT_DATA_DAEMON_READY);
        return true;
    }
    // Tests call this after the board has started, and only then expect the network receiver to be
    // registered.
    void Ready() { Fire(EVT_DATA_DAEMON_READY); }

    std::map<std::string, DataIOReceiver> receivers;
    std::map<std::string, RawDataEntry> refreshed;
    std::map<std::string, ErrorInfo> submitErrors;
    std::vector<std::pair<std::string, std::vector<std::string>>> errors;
    std::vector<WordRef> statuses;
    std::string panel;
    int releases = 0;
};

}  // namespace

TEST_F(NetDataTest, TheRemoteManagerChipDownloadsSavesAndSendsAgain) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    CoreStandIn core;
    DataIORemoteManager remote(FAST);
    remote.SetSecrets({TOKEN, AES_KEY});
    Board board;
    // PlugInChip and Start return an empty error on success, hence the negated asserts.
    ASSERT_FALSE(board.PlugInChip(&core));
    ASSERT_FALSE(board.PlugInChip(&remote));
    ASSERT_FALSE(board.Start());
    core.Ready();
    ASSERT_TRUE(core.receivers.count(Common::DS_TYPE_NETWORK));

    ReleaseResultDetail detail;
    // The detail marks the master entry as delivered. The release-begin event fires once, and the
    // panel type is decided as G2.
    EXPECT_EQ(board.GetApi(API_DOWNLOAD_RAW_DATA)(Host(*device), {Common::IO_ITEM_MASTER}, &detail), std::nullopt);
    EXPECT_EQ(core.releases, 1);
    EXPECT_EQ(core.panel, Common::PANEL_TYPE_G2);
    EXPECT_EQ(core.refreshed[Common::DS_DATA_MASTER].data, device->Csv());
    EXPECT_TRUE(detail[Common::DS_DATA_MASTER]);

    // Without a saved upload there is nothing to send again.
    EXPECT_EQ(board.GetApi(API_REUPLOAD_LATEST_DATA)(device->Host(), USER, PASSWORD), WordRef(INTERNAL_ERROR));

    // A save reports a failed item per configuration key and raises its message with the item text.
    device->InjectFault(FakeDeviceItems::CALL_PRIORITY_SET, Status(500));
    const RawSubmitSet set{{Common::DS_DATA_PRIORITY, FakeDeviceItems::DefaultPriority()},
                           {Common::DS_DATA_BULLETIN_CONFIG, FakeDeviceItems::DefaultBulletin()}};
    // The receiver returns no error even though priority failed. Per-item failures go to the
    // submit-error report under the item's configuration key instead.
    EXPECT_EQ(core.receivers[Common::DS_TYPE_NETWORK](set, {device->Host(), USER, PASSWORD}), std::nullopt);
    EXPECT_EQ(core.submitErrors.count(Common::CFG_KEY_PRIORITY), 1u);
    EXPECT_EQ(core.submitErrors.count(Common::CFG_KEY_BULLETIN), 0u);
    ASSERT_EQ(core.errors.size(), 1u);
    EXPECT_EQ(core.errors[0].first, Common::FERROR_UPLOAD_FAILED_FOR_BUSY);
    // The raised arguments are the priority wording from the core's table and then the host.
    EXPECT_EQ(core.errors[0].second, (std::vector<std::string>{"Function Priority", device->Host()}));

    // The same data goes to the next device.
    device->ClearFaults();
    core.submitErrors.clear();
    // The re-upload sends the last saved set again. Only this second priority send was received,
    // since the first got a 500. The bulletin went through DealerDesk both times.
    EXPECT_EQ(board.GetApi(API_REUPLOAD_LATEST_DATA)(device->Host(), USER, PASSWORD), std::nullopt);
    EXPECT_TRUE(core.submitErrors.empty());
    EXPECT_EQ(items.Received("priority").size(), 1u);
    EXPECT_EQ(items.Received("DealerDesk").size(), 2u);
}

// The network data source is the board's installer too, and each of its transfers shows its
// progress as the child of its job named after the device.
TEST_F(NetDataTest, TheRemoteManagerChipInstallsAndShowsProgressPerDevice) {
    auto device = Device(DeviceOptions());
    FakeDeviceItems items(*device, ItemOptions());
    FakeDeviceInstall service(*device, {});
    // RemapPorts is called before the install service is used; the install test below depends on
    // it.
    service.RemapPorts();
    auto user = test::ScriptedUserServices::Make();
    ScopedUserServices scoped{user};
    CoreStandIn core;
    // Install timings are passed beside the CSV timings, so install waits also end within the
    // test.
    DataIORemoteManager remote(FAST, nullptr, InstallTiming{5ms, 5ms, 10s});
    remote.SetSecrets({TOKEN, AES_KEY});
    Board board;
    ASSERT_FALSE(board.PlugInChip(&core));
    ASSERT_FALSE(board.PlugInChip(&remote));
    ASSERT_FALSE(board.Start());
    core.Ready();

    const std::string host = device->Host();
    EXPECT_EQ(board.GetApi(API_DOWNLOAD_RAW_DATA)(Host(*device), {Common::IO_ITEM_BULLETIN}, nullptr), std::nullopt);
    const RawSubmitSet set{{Common::DS_DATA_BULLETIN_CONFIG, FakeDeviceItems::DefaultBulletin()}};
    EXPECT_EQ(core.receivers[Common::DS_TYPE_NETWORK](set, {host, USER, PASSWORD}), std::nullopt);
    EXPECT_EQ(board.GetApi(API_REUPLOAD_LATEST_DATA)(host, USER, PASSWORD), std::nullopt);
    std::vector<std::pair<std::string, std::string>> shown;
    // Collects each progress message as its job name paired with the item id it shows.
    for (const auto& said : user->All())
        if (said.kind == test::ScriptedUserServices::Kind::Progress) shown.emplace_back(said.extra, said.what.id);
    const std::pair<std::string, std::string> bulletinDown{"download/" + host, Common::DS_DATA_BULLETIN_CONFIG};
    const std::pair<std::string, std::string> bulletinUp{"upload/" + host, Common::DS_DATA_BULLETIN_CONFIG};
    EXPECT_EQ(std::count(shown.begin(), shown.end(), bulletinDown), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), bulletinUp), 2);  // the save, then the one sent again
    // No progress appears under any job other than the device's download and upload jobs.
    for (const auto& [job, text] : shown) EXPECT_TRUE(job == "download/" + host || job == "upload/" + host) << job;

    InstallRequest req;
    req.host = host;
    req.userName = USER;
    req.password = PASSWORD;
    req.apps = {"MeterPost App"};
    // A successful install puts one app on the device, reboots it once and reports the install
    // status first.
    auto [err, report] = board.GetApi(API_INSTALL_APP)(req);
    EXPECT_FALSE(err);
    EXPECT_EQ(service.Installed().size(), 1u);
    EXPECT_EQ(service.Reboots(), 1);
    ASSERT_FALSE(core.statuses.empty());
    EXPECT_EQ(core.statuses.front().id, "install_app_to");

    // A failed install is raised by the same owner as every other failure of device work.
    service.InjectStatus(FakeDeviceInstall::CALL_INSTALL_1, 500);
    core.errors.clear();
    EXPECT_TRUE(board.GetApi(API_INSTALL_APP)(req).first);
    ASSERT_EQ(core.errors.size(), 1u);
    EXPECT_EQ(core.errors[0].first, "ferror_install_failed");
    EXPECT_EQ(service.Reboots(), 1);
}
