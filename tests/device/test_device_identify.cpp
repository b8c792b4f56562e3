/*
 * Runs DeviceIdentifier against FakeDevice instances from the DeviceTest fixture. The tests check
 * machine type, colour and panel-kind detection, the scheme each request uses, which headers carry
 * credentials, how certificate pins in the fixture's pins store gate the fall back to plain HTTP,
 * and which error each bad reply maps to. FakeDevice records requests, so tests count them by call
 * name, as plain-HTTP hits and as journal entries. An injected fault replaces a named call's
 * normal reply. A middle section checks that DeviceOptions::Load takes secrets only from
 * AppSettings and only non-secret values from the options document.
 */
#include <gtest/gtest.h>

#include "AppSettings.h"
#include "BuildOptionsDocument.h"
#include "DeviceIdentifier.h"
#include "DeviceOptions.h"
#include "DeviceTestFixture.h"
#include "LogCapture.h"

using namespace glx;
using glx::test::DeviceTest;
using glx::test::FakeDevice;
using glx::test::LogCapture;

namespace {

// These are the credentials the fake device accepts in tests that set o.user and o.password. The
// log checks search for them to show they are never written.
constexpr const char* USER = "service";
constexpr const char* PASS = "Pa55-word";
constexpr const char* TOKEN = "dummy-access-token-for-tests";

// Builds a Status fault, so that an injected call answers with this status, body and content type
// instead of its normal reply. The content type defaults to JSON.
FakeDevice::Fault Reply(int status, std::string body, std::string type = "application/json") {
    FakeDevice::Fault f;
    f.kind = FakeDevice::Fault::Kind::Status;
    f.status = status;
    f.body = std::move(body);
    f.contentType = std::move(type);
    return f;
}

}  // namespace

// Each kind comes from one device-information call made with empty credentials. The G1 rows run
// with HTTP closed, so detection works over HTTPS alone. A missing colour comes back as an empty
// optional, not a default.
TEST_F(DeviceTest, MachineTypeAndColourOfEachKindOfDevice) {
    struct Case {
        std::string machineType;
        std::optional<std::string> color;
    };
    for (const Case& c :
         {Case{"G2", "full_color"}, Case{"G1", "full_color"}, Case{"G2", "mono"}, Case{"G1", std::nullopt}}) {
        SCOPED_TRACE(c.machineType + " " + c.color.value_or("null"));
        FakeDevice::Options o;
        o.machineType = c.machineType;
        o.color = c.color;
        o.httpOpen = c.machineType == "G2";  // a G1 answering on HTTPS only is still a G1
        auto device = Device(o);
        MachineTypeResult r = DeviceIdentifier::GetMachineType("127.0.0.1", "", "", "");
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.machineType, c.machineType);
        EXPECT_EQ(r.color, c.color);
    }
}

TEST_F(DeviceTest, DeviceInformationCarriesItsSecretsOverHttpsOnly) {
    FakeDevice::Options o;
    o.user = USER;
    o.password = PASS;
    o.accessToken = TOKEN;
    auto device = Device(o);
    LogCapture log;
    MachineTypeResult r = DeviceIdentifier::GetMachineType("127.000.000.001", USER, PASS, TOKEN);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.machineType, "G2");
    // Exactly one device-information request must be made, over HTTPS, with the token in
    // X-SS-AccessToken, and no plain-HTTP request at all.
    auto calls = device->Calls(FakeDevice::CALL_DEVICE_INFO);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scheme, "https");
    EXPECT_EQ(calls[0].Header("X-SS-AccessToken"), TOKEN);
    EXPECT_EQ(device->PlainHits(), 0u);
    EXPECT_FALSE(log.Has(PASS));
    EXPECT_FALSE(log.Has(TOKEN));
    // The certificate met on first contact is pinned.
    EXPECT_EQ(pins->Get("127.0.0.1:" + std::to_string(device->HttpsPort())), device->Cert().Fingerprint());

    // Wrong credentials are the device's answer, not a reason to try elsewhere.
    r = DeviceIdentifier::GetMachineType("127.0.0.1", USER, "wrong", TOKEN);
    // A refused login is reported as the general failure, not as an internal error.
    EXPECT_EQ(r.error, WordRef(GENERAL_FAILURE));
    EXPECT_EQ(device->PlainHits(), 0u);
}

// With an empty user name no Authorization header is sent, even though a password and a token are
// passed.
TEST_F(DeviceTest, DeviceInformationWithoutUserNameSendsNoCredentials) {
    auto device = Device();
    EXPECT_FALSE(DeviceIdentifier::GetMachineType("127.0.0.1", "", "ignored", TOKEN).error);
    auto calls = device->Calls(FakeDevice::CALL_DEVICE_INFO);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Header("Authorization"), "");
}

// With HTTPS closed and no pin stored for the address, identification goes once over plain HTTP
// and succeeds.
TEST_F(DeviceTest, DeviceInformationFallsBackToHttpOnlyForAnUnpinnedDeviceWithoutHttps) {
    FakeDevice::Options o;
    o.httpsOpen = false;
    o.machineType = "G1";
    auto device = Device(o);
    MachineTypeResult r = DeviceIdentifier::GetMachineType("127.0.0.1", USER, PASS, TOKEN);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.machineType, "G1");
    EXPECT_EQ(device->PlainHits(), 1u);

    // Once the device's certificate is known, a closed HTTPS port sends nothing in the clear.
    ASSERT_EQ(pins->CheckOrPin("127.0.0.1:" + std::to_string(device->HttpsPort()), std::string(64, 'a')).verdict,
              CertPinStore::Verdict::Pinned);
    // The fingerprint of 64 'a's was stored because CheckOrPin on an unknown key pins what it is
    // given and reports Pinned. With that pin present, the closed HTTPS port gives GENERAL_FAILURE
    // and PlainHits stays at 1.
    r = DeviceIdentifier::GetMachineType("127.0.0.1", USER, PASS, TOKEN);
    EXPECT_EQ(r.error, WordRef(GENERAL_FAILURE));
    EXPECT_EQ(device->PlainHits(), 1u);
}

// An error status, or a body of (16 << 20) + 1 bytes, just over 16 MiB, maps to GENERAL_FAILURE. A
// reply that arrives but is not JSON also fails, and so does one that is cut short, is a top-level
// list, lacks deviceDescription or plotter, has a description that is not an object, or nests
// 100,000 levels deep. Each of these maps to INTERNAL_ERROR.
TEST_F(DeviceTest, DeviceInformationFailures) {
    struct Case {
        std::string name;
        std::optional<FakeDevice::Fault> fault;
        ErrorInfo error;
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<Case> cases = {
        {"status 500", Reply(500, "{}"), WordRef(GENERAL_FAILURE)},
        {"status 404", Reply(404, ""), WordRef(GENERAL_FAILURE)},
        {"not JSON", Reply(200, "<html>busy</html>", "text/html"), WordRef(INTERNAL_ERROR)},
        {"truncated JSON", Reply(200, R"({"deviceDescription": {"paperSizeType")"), WordRef(INTERNAL_ERROR)},
        {"no plotter", Reply(200, R"({"deviceDescription": {"paperSizeType": "A4"}})"), WordRef(INTERNAL_ERROR)},
        {"no description", Reply(200, R"({"plotter": {}})"), WordRef(INTERNAL_ERROR)},
        {"description not a map", Reply(200, R"({"deviceDescription": "G2", "plotter": {}})"), WordRef(INTERNAL_ERROR)},
        {"a list", Reply(200, "[1, 2]"), WordRef(INTERNAL_ERROR)},
        {"deeply nested", Reply(200, R"({"deviceDescription": )" + deep + "}"), WordRef(INTERNAL_ERROR)},
        {"over 16 MiB", Reply(200, std::string((16 << 20) + 1, ' ')), WordRef(GENERAL_FAILURE)},
    };
    // One device serves every row, and ClearFaults keeps one row's fault from leaking into the
    // next.
    auto device = Device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->ClearFaults();
        if (c.fault) device->InjectFault(FakeDevice::CALL_DEVICE_INFO, *c.fault);
        MachineTypeResult r = DeviceIdentifier::GetMachineType("127.0.0.1", "", "", "");
        EXPECT_EQ(r.error, c.error);
        // On any failure neither a machine type nor a colour is returned.
        EXPECT_FALSE(r.machineType);
        EXPECT_FALSE(r.color);
    }
    // No failure here, not even an error status, leads to a retry over plain HTTP.
    EXPECT_EQ(device->PlainHits(), 0u);
}

TEST_F(DeviceTest, MachineTypeOfAClosedDeviceOrABadAddressFails) {
    FakeDevice::Options o;
    o.httpOpen = false;
    o.httpsOpen = false;
    auto device = Device(o);
    EXPECT_EQ(DeviceIdentifier::GetMachineType("127.0.0.1", "", "", "").error, WordRef(GENERAL_FAILURE));
    // Nothing but a checked address reaches a URL.
    for (const char* host : {"127.0.0.1/evil?", "127.0.0.1@other", "localhost", ""}) {
        SCOPED_TRACE(host);
        // A path or query, a user-info "@", a host name and an empty string all end in the same
        // GENERAL_FAILURE as an unreachable device.
        EXPECT_EQ(DeviceIdentifier::GetMachineType(host, "", "", "").error, WordRef(GENERAL_FAILURE));
    }
}

// GetPanelType returns "G2.5" only when the display kind is exactly "HXPanelG2.5"; blanks around
// it are not trimmed. Every other answer gives "G2": an unknown kind, a refused login, an error
// status, broken XML, a reply with no entry, an entity-laden document or a 200,000-level one. Each
// row makes exactly one panel-kind request, only over HTTPS, and must finish within 10 seconds.
TEST_F(DeviceTest, PanelKindOfEachAnswer) {
    struct Case {
        std::string name;
        std::string displayKind;
        std::optional<FakeDevice::Fault> fault;
        std::string user;  // the device wants USER
        std::string panelType;
    };
    // There are four entity levels, each holding eight references to the one before, so d stands
    // for 10 × 8^3 = 5,120 characters. Expanded or not, the value cannot be "HXPanelG2.5".
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE entry [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<entry><component:componentSystemInfo><component:displayKind>&d;</component:displayKind>"
        "</component:componentSystemInfo></entry>";
    std::string deep;
    // This is 200,000 opening "<a>" tags with no closing ones.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    // The "component:" prefixes are used without being declared. The last row expects "G2.5" from
    // this reply although the device's own kind is HXPanelG2, so the injected reply is what gets
    // read and the prefixed names are matched as written.
    const std::string kindOnly =
        "<entry><component:componentSystemInfo><component:displayKind>HXPanelG2.5</component:displayKind>"
        "</component:componentSystemInfo></entry>";
    const std::vector<Case> cases = {
        {"G2.5", "HXPanelG2.5", std::nullopt, USER, "G2.5"},
        {"G2", "HXPanelG2", std::nullopt, USER, "G2"},
        {"unknown kind", "HXPanelG3", std::nullopt, USER, "G2"},
        {"kind with blanks", " HXPanelG2.5 ", std::nullopt, USER, "G2"},
        {"wrong password", "HXPanelG2.5", std::nullopt, "someone", "G2"},
        {"status 500", "HXPanelG2.5", Reply(500, ""), USER, "G2"},
        {"malformed XML", "HXPanelG2.5", FakeDevice::Fault{FakeDevice::Fault::Kind::MalformedXml}, USER, "G2"},
        {"no entry", "HXPanelG2.5", Reply(200, "<feed/>", "application/atom+xml"), USER, "G2"},
        {"entity expansion", "HXPanelG2.5", Reply(200, bomb, "application/atom+xml"), USER, "G2"},
        {"deep nesting", "HXPanelG2.5", Reply(200, deep, "application/atom+xml"), USER, "G2"},
        {"kind without namespace declarations", "HXPanelG2", Reply(200, kindOnly, "application/atom+xml"), USER,
         "G2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice::Options o;
        o.displayKind = c.displayKind;
        o.user = USER;
        o.password = PASS;
        auto device = Device(o);
        if (c.fault) device->InjectFault(FakeDevice::CALL_PANEL_KIND, *c.fault);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(DeviceIdentifier::GetPanelType("127.0.0.1", c.user, PASS), c.panelType);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        ASSERT_EQ(device->Calls(FakeDevice::CALL_PANEL_KIND).size(), 1u);
        EXPECT_EQ(device->PlainHits(), 0u);
    }
}

// With HTTPS closed the panel kind cannot be read, and the default "G2" is returned rather than an
// error.
TEST_F(DeviceTest, PanelKindOfASilentDeviceIsG2) {
    FakeDevice::Options o;
    o.httpsOpen = false;
    o.displayKind = "HXPanelG2.5";
    auto device = Device(o);
    EXPECT_EQ(DeviceIdentifier::GetPanelType("127.0.0.1", "", ""), "G2");
    EXPECT_EQ(device->PlainHits(), 0u);  // the panel kind is never asked in the clear
}

// ---------------------------------------------------------------------------------------------
// Build options

namespace {

// Writes values as JSON to settings.json in dir and loads that file. Every call rewrites the same
// file, so a later call replaces the earlier settings on disk.
AppSettings Settings(const glx::test::TempDir& dir, const nlohmann::json& values) {
    glx::test::WriteAll(dir / "settings.json", values.dump());
    AppSettings s;
    s.Load(dir / "settings.json");
    return s;
}

}  // namespace

// The document's url is used, but its app_id, app_key and access_token are replaced by the
// settings values. A log line names the ignored app_key and access_token elements, and no secret
// value from either source appears in the log.
TEST(DeviceOptions, SecretsComeFromTheSettingsFileOnly) {
    glx::test::TempDir dir;
    LogCapture log;
    const AppSettings settings = Settings(dir, {{"access_token", "settings-token"},
                                                {"telvo_log_app_id", "settings-id"},
                                                {"telvo_log_app_key", "settings-key"}});
    const std::string document =
        "<options><telvo_log><url>https://log.example.com/api</url><app_id>doc-id</app_id>"
        "<app_key>doc-key</app_key></telvo_log><access_token>doc-token</access_token></options>";
    BuildOptions o = DeviceOptions::Load(document, settings);
    EXPECT_EQ(o.telvoLogUrl, "https://log.example.com/api");
    EXPECT_EQ(o.telvoLogAppId, "settings-id");
    EXPECT_EQ(o.telvoLogAppKey, "settings-key");
    EXPECT_EQ(o.accessToken, "settings-token");
    EXPECT_TRUE(log.Has("\"app_key\"; it is ignored"));
    EXPECT_TRUE(log.Has("\"access_token\"; it is ignored"));
    for (const char* secret : {"settings-token", "settings-id", "settings-key", "doc-id", "doc-key", "doc-token"}) {
        EXPECT_FALSE(log.Has(secret)) << secret;
    }

    // The settings file's address wins over the embedded one.
    const AppSettings withUrl = Settings(dir, {{"telvo_log_url", "https://other.example.com/"}});
    EXPECT_EQ(DeviceOptions::Load(document, withUrl).telvoLogUrl, "https://other.example.com/");
    // withUrl has no access_token, so the token stays empty: the document's doc-token is never
    // used as a fallback.
    EXPECT_EQ(DeviceOptions::Load(document, withUrl).accessToken, "");
}

// Broken XML, an empty string, a wrong root, a missing telvo_log and an empty telvo_log each log
// their own message and leave telvoLogUrl empty. The settings' access_token still applies.
TEST(DeviceOptions, DocumentsThatCannotBeReadLeaveTheDefaults) {
    glx::test::TempDir dir;
    const AppSettings settings = Settings(dir, {{"access_token", "t"}});
    struct Case {
        std::string document;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"<options><telvo_log>", "Failed in parsing xml of building options."},
        {"", "Failed in parsing xml of building options."},
        {"<settings><telvo_log><url>x</url></telvo_log></settings>", "Invalid building options data."},
        {"<options/>", "No TELVO log options."},
        {"<options><telvo_log/></options>", "No options for access."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        LogCapture log;
        BuildOptions o = DeviceOptions::Load(c.document, settings);
        EXPECT_EQ(o.telvoLogUrl, "");
        EXPECT_EQ(o.accessToken, "t");  // the settings still apply
        EXPECT_TRUE(log.Has(c.logged));
    }
}

// The document built into the program must not even contain the secret element names. It must also
// load with no parse or validity error.
TEST(DeviceOptions, TheEmbeddedDocumentHoldsNoSecret) {
    const std::string document = BUILD_OPTIONS_DOCUMENT;
    for (const char* element : {"app_id", "app_key", "access_token"}) {
        EXPECT_EQ(document.find(element), std::string::npos) << element;
    }
    LogCapture log;
    DeviceOptions::Load(document, AppSettings{});
    EXPECT_FALSE(log.Has("Failed in parsing"));
    EXPECT_FALSE(log.Has("Invalid building options"));
}

TEST_F(DeviceTest, SeveralDevicesAnswerEachForItself) {
    FakeDevice::Options a;
    a.machineType = "G1";
    auto first = Device(a);
    FakeDevice::Options b;
    b.host = "127.0.0.2";
    b.httpPort = first->HttpPort();
    b.httpsPort = first->HttpsPort();
    b.displayKind = "HXPanelG2.5";
    auto second = std::make_unique<FakeDevice>(b);
    ASSERT_TRUE(second->Started());
    EXPECT_EQ(DeviceIdentifier::GetMachineType("127.0.0.1", "", "", "").machineType, "G1");
    EXPECT_EQ(DeviceIdentifier::GetMachineType("127.0.0.2", "", "", "").machineType, "G2");
    EXPECT_EQ(DeviceIdentifier::GetPanelType("127.0.0.2", "", ""), "G2.5");
    EXPECT_EQ(first->Journal().size(), 1u);
    EXPECT_EQ(second->Journal().size(), 2u);
    // Each address keeps its own pin.
    EXPECT_EQ(pins->Get("127.0.0.2:" + std::to_string(b.httpsPort)), second->Cert().Fingerprint());
}

TEST_F(DeviceTest, FurtherCallsCanBeAddedToARunningDevice) {
    auto device = Device();
    // OnHttp adds a named call to a running device. With the arguments given here it answers 200
    // over HTTPS and 404 over HTTP.
    device->OnHttp(
        "smtp", "GET", "/rws/property/email",
        [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); }, false,
        true);
    auto [res, err] = UtilNetwork::HTTPGet("https://127.0.0.1/rws/property/email");
    ASSERT_FALSE(err);
    EXPECT_EQ(res->status, 200);
    auto [plain, plainErr] = UtilNetwork::HTTPGet("http://127.0.0.1/rws/property/email");
    ASSERT_FALSE(plainErr);
    EXPECT_EQ(plain->status, 404);  // not offered in the clear

    // A fault with only its status set is enough to make the named call answer 500.
    FakeDevice::Fault busy;
    busy.status = 500;
    device->InjectFault("smtp", busy);
    EXPECT_EQ(UtilNetwork::HTTPGet("https://127.0.0.1/rws/property/email").first->status, 500);
    // Calls lists only the two HTTPS requests made under the name "smtp". Journal also counts the
    // plain request.
    auto calls = device->Calls("smtp");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].scheme, "https");
    EXPECT_EQ(device->Journal().size(), 3u);  // the plain request is journaled without a call name
}
