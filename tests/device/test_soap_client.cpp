/*
 * Tests the SOAP client against a fake device. The first two tests check request building and
 * fault reading as plain strings. The session tests start a session on an address, call methods
 * and inspect what the fake device journaled: headers, HTTP fallback, certificate pins, reply
 * failures, aborts and the board chip wrapper. In each session test, StartSession comes before
 * Call, and results are read as json with value(). A failure shows as an error word, and for some
 * kinds also as a code sent to the sink given to the constructor.
 */
#include <gtest/gtest.h>

#include <future>

#include "Board.h"
#include "ChipNames.h"
#include "DeviceChipNames.h"
#include "DeviceConst.h"
#include "DeviceTestFixture.h"
#include "LogCapture.h"
#include "SoapClient.h"
#include "VelmoSoapClient.h"

using namespace glx;
using glx::test::DeviceTest;
using glx::test::FakeDevice;
using glx::test::LogCapture;

namespace {

// These namespaces rebuild the expected envelope byte for byte, so any change to the client's
// namespaces shows up here.
const std::string NS_ENV = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string NS_ENC = "http://schemas.xmlsoap.org/soap/encoding/";
const std::string NS_XSD = "http://www.w3.org/2001/XMLSchema";
const std::string NS_DM = DeviceConst::SOAP_DEVICE_MANAGEMENT_NS;
const std::string NS_CT = DeviceConst::SOAP_COMMON_TYPES_NS;

// Wraps an argument block in the full expected request. The block carries no trailing CRLF and "
// </m:" follows it directly, so an empty block gives "...xmlns:m=\"NS_DM\">
// </m:terminateSession>...".
std::string Envelope(const std::string& method, const std::string& block) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"" + NS_ENV + "\" s:encodingStyle=\"" +
           NS_ENC + "\">  <s:Body>    <m:" + method + " xmlns:m=\"" + NS_DM + "\">" + block + "    </m:" + method +
           ">  </s:Body></s:Envelope>";
}

// Makes the fake device answer the matched call with this status and raw body under the SOAP
// content type. It serves both bad statuses and odd bodies sent with status 200.
FakeDevice::Fault Reply(int status, std::string body) {
    FakeDevice::Fault f;
    f.kind = FakeDevice::Fault::Kind::Status;
    f.status = status;
    f.body = std::move(body);
    f.contentType = DeviceConst::SOAP_CONTENT_TYPE;
    return f;
}

// Counts the failures a client reports.
struct FailureLog {
    // The lambda captures this, so the FailureLog must outlive every client given the sink. A call
    // may run on another thread, as with std::async below, so each push is taken under the mutex.
    SoapClient::FailureSink Sink() {
        return [this](const std::string& code) {
            std::lock_guard<std::mutex> lk(mutex);
            codes.push_back(code);
        };
    }
    // Returns a copy taken under the lock, so a check never races with a later report.
    std::vector<std::string> Codes() {
        std::lock_guard<std::mutex> lk(mutex);
        return codes;
    }
    std::mutex mutex;
    std::vector<std::string> codes;
};

// These are the startSession arguments shared by the session tests; the fake device answers them
// with session id "SID-1" unless a test overrides it.
const SoapArgs START_ARGS{{"stringIn", std::string("SCHEME=QkFTSUM=;UID=;PWD=;")}, {"timeLimit", std::string("600")}};

}  // namespace

// Elements come out in the order the arguments are listed, not sorted: sessionId precedes
// deviceId. Each element is indented six spaces, with CRLF between elements and none after the
// last. Arrays carry soap-enc:arrayType with their item count, typed from XSD for strings and from
// the common-types namespace for properties.
TEST(SoapRequest, TextsAreByteExact) {
    struct Case {
        std::string name;
        std::string method;
        SoapArgs args;
        std::string block;
    };
    // An empty array still gets its open and close tags with count [0]. The last case shows the
    // five characters that are escaped, in texts, property names and values, and array items
    // alike.
    const std::vector<Case> cases = {
        {"two texts in map order",
         "lockDevice",
         {{"sessionId", std::string("SID-1")}, {"deviceId", std::string("0")}},
         "      <sessionId>SID-1</sessionId>\r\n      <deviceId>0</deviceId>"},
        {"no arguments", "terminateSession", {}, ""},
        {"string array",
         "getDownloadPreProcessUrl",
         {{"schemePreference", SoapStringArray{{"http+post", "https+post"}}}},
         "      <schemePreference xmlns:soap-enc=\"" + NS_ENC + "\" xmlns:itt=\"" + NS_XSD +
             "\" soap-enc:arrayType=\"itt:string[2]\">\r\n"
             "        <item>http+post</item>\r\n"
             "        <item>https+post</item>\r\n"
             "      </schemePreference>"},
        {"property array",
         "getDownloadPreProcessUrl",
         {{"options", SoapPropertyArray{{{"dataObject", "0x00001201"}, {"resourceDataOnly", "false"}}}}},
         "      <options xmlns:soap-enc=\"" + NS_ENC + "\" xmlns:itt=\"" + NS_CT +
             "\" soap-enc:arrayType=\"itt:property[2]\">\r\n"
             "        <item>\r\n"
             "          <propName>dataObject</propName>\r\n"
             "          <propVal>0x00001201</propVal>\r\n"
             "        </item>\r\n"
             "        <item>\r\n"
             "          <propName>resourceDataOnly</propName>\r\n"
             "          <propVal>false</propVal>\r\n"
             "        </item>\r\n"
             "      </options>"},
        {"empty array",
         "x",
         {{"schemePreference", SoapStringArray{}}},
         "      <schemePreference xmlns:soap-enc=\"" + NS_ENC + "\" xmlns:itt=\"" + NS_XSD +
             "\" soap-enc:arrayType=\"itt:string[0]\">\r\n"
             "      </schemePreference>"},
        {"text between arrays",
         "x",
         {{"sessionId", std::string("S")},
          {"schemePreference", SoapStringArray{{"a"}}},
          {"timeLimit", std::string("90")}},
         "      <sessionId>S</sessionId>\r\n"
         "      <schemePreference xmlns:soap-enc=\"" +
             NS_ENC + "\" xmlns:itt=\"" + NS_XSD +
             "\" soap-enc:arrayType=\"itt:string[1]\">\r\n"
             "        <item>a</item>\r\n"
             "      </schemePreference>\r\n"
             "      <timeLimit>90</timeLimit>"},
        // Values from device replies cannot add elements.
        {"escaped values",
         "lockDevice",
         {{"sessionId", std::string("a<b&c")},
          {"q", std::string("\"it's\" >")},
          {"p", SoapPropertyArray{{{"n&", "<v>"}}}},
          {"s", SoapStringArray{{"</item><x>"}}}},
         "      <sessionId>a&lt;b&amp;c</sessionId>\r\n"
         "      <q>&quot;it&apos;s&quot; &gt;</q>\r\n"
         "      <p xmlns:soap-enc=\"" +
             NS_ENC + "\" xmlns:itt=\"" + NS_CT +
             "\" soap-enc:arrayType=\"itt:property[1]\">\r\n"
             "        <item>\r\n"
             "          <propName>n&amp;</propName>\r\n"
             "          <propVal>&lt;v&gt;</propVal>\r\n"
             "        </item>\r\n"
             "      </p>\r\n"
             "      <s xmlns:soap-enc=\"" +
             NS_ENC + "\" xmlns:itt=\"" + NS_XSD +
             "\" soap-enc:arrayType=\"itt:string[1]\">\r\n"
             "        <item>&lt;/item&gt;&lt;x&gt;</item>\r\n"
             "      </s>"},
    };
    // SCOPED_TRACE names the failing case, since every case runs in one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoapClient::BuildRequest(c.method, c.args), Envelope(c.method, c.block));
    }
    // The SOAPAction value is the management namespace, then '#', then the method name.
    EXPECT_EQ(SoapClient::SoapAction("lockDevice"), NS_DM + "#lockDevice");
}

// ReadFault gives "faultstring: errorCode." when the detail holds one element with an errorCode,
// whatever its prefix. It gives nullopt when there is no detail, more than one element, or no
// fault.
TEST(SoapRequest, FaultsAreReadFromTheirElements) {
    struct Case {
        std::string name;
        std::string reply;
        std::optional<std::string> text;
    };
    // The expected text "Server Error: 0x0201." traces the format: fault string, ": ", the code,
    // then a closing period.
    const std::string fault = FakeDevice::SoapFaultBody("Server Error", "0x0201");
    const std::string otherPrefix =
        "<s:Envelope><s:Body><s:Fault><faultstring>Busy</faultstring><detail><e:deviceError>"
        "<errorCode>7</errorCode></e:deviceError></detail></s:Fault></s:Body></s:Envelope>";
    const std::string noDetail =
        "<s:Envelope><s:Body><s:Fault><faultstring>Busy</faultstring></s:Fault></s:Body></s:Envelope>";
    const std::string twoElements =
        "<s:Envelope><s:Body><s:Fault><faultstring>Busy</faultstring><detail><a><errorCode>1</errorCode></a>"
        "<b><errorCode>2</errorCode></b></detail></s:Fault></s:Body></s:Envelope>";
    const std::vector<Case> cases = {
        {"device fault", fault, "Server Error: 0x0201."},
        {"error element under another prefix", otherPrefix, "Busy: 7."},
        {"no detail", noDetail, std::nullopt},
        {"two unknown elements in the detail", twoElements, std::nullopt},
        {"no fault", FakeDevice::SoapResponse("x", ""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoapClient::ReadFault(c.reply), c.text);
    }
    // Not XML: the parser's message.
    auto notXml = SoapClient::ReadFault("Internal Server Error");
    ASSERT_TRUE(notXml);
    EXPECT_FALSE(notXml->empty());
    EXPECT_EQ(notXml->find("Internal"), std::string::npos) << *notXml;
}

TEST_F(DeviceTest, SoapCallsOfASessionGoOverHttpsWithTheirHeaders) {
    auto device = Device();
    FailureLog failures;
    SoapClient client(failures.Sink());
    client.StartSession("127.000.000.001:8080");
    EXPECT_EQ(client.Host(), "127.0.0.1");
    EXPECT_EQ(client.ServiceUrl(), "https://127.0.0.1/DH/devicemanagement");

    // Call returns a pair: an optional json of the response's child elements, and an optional
    // error word.
    auto [started, err] = client.Call("startSession", START_ARGS);
    ASSERT_FALSE(err);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->value("stringOut", ""), "SID-1");
    const SoapArgs lockArgs{{"sessionId", std::string("SID-1")}, {"deviceId", std::string("0")}};
    auto [locked, lockErr] = client.Call("lockDevice", lockArgs);
    ASSERT_FALSE(lockErr);
    EXPECT_EQ(locked->value("returnValue", ""), "true");

    auto journal = device->Journal();
    // Two entries mean one request per call, with no retries. PlainHits of zero means nothing went
    // over plain HTTP.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(device->PlainHits(), 0u);
    const auto& lock = journal[1];
    EXPECT_EQ(lock.scheme, "https");
    EXPECT_EQ(lock.method, "POST");
    EXPECT_EQ(lock.path, "/DH/devicemanagement");
    EXPECT_EQ(lock.body, SoapClient::BuildRequest("lockDevice", lockArgs));
    EXPECT_EQ(lock.Header("SOAPAction"), NS_DM + "#lockDevice");
    EXPECT_EQ(lock.Header("Content-Type"), "text/xml; charset=utf-8");
    // Content-Length must equal the body's byte count. The Host header carries the normalised host
    // without the port.
    EXPECT_EQ(lock.Header("Content-Length"), std::to_string(lock.body.size()));
    EXPECT_EQ(lock.Header("Host"), "127.0.0.1");
    EXPECT_TRUE(failures.Codes().empty());
}

// The reply holds "a&lt;b&amp;c". The client must hand "a<b&c" to the caller and escape it again
// when sending it back. Skipping either step changes the session id the device sees.
TEST_F(DeviceTest, ASessionIdFromTheDeviceIsSentBackEscaped) {
    auto device = Device();
    device->OnSoap("startSession", [](const nlohmann::json&) {
        return FakeDevice::SoapAnswer{"<stringOut>a&lt;b&amp;c</stringOut>", std::nullopt};
    });
    std::string seen;
    device->OnSoap("lockDevice", [&](const nlohmann::json& args) {
        seen = args.value("sessionId", "");
        return FakeDevice::SoapAnswer{"<returnValue>true</returnValue>", std::nullopt};
    });
    SoapClient client;
    client.StartSession("127.0.0.1");
    auto [started, err] = client.Call("startSession", START_ARGS);
    ASSERT_TRUE(started);
    const std::string sid = started->value("stringOut", "");
    EXPECT_EQ(sid, "a<b&c");
    ASSERT_FALSE(client.Call("lockDevice", {{"sessionId", sid}}).second);
    EXPECT_EQ(seen, "a<b&c");
    EXPECT_NE(device->Journal().back().body.find("<sessionId>a&lt;b&amp;c</sessionId>"), std::string::npos);
}

// The log may name the method, but neither the password part of the credentials nor the session id
// may appear in it.
TEST_F(DeviceTest, SoapSecretsNeverReachTheLog) {
    FakeDevice::Options o;
    o.user = "svc";
    o.password = "pw";
    auto device = Device(o);
    device->OnSoap("startSession", [](const nlohmann::json&) {
        return FakeDevice::SoapAnswer{"<stringOut>SECRET-SESSION-42</stringOut>", std::nullopt};
    });
    device->OnSoap("lockDevice", [](const nlohmann::json&) {
        return FakeDevice::SoapAnswer{"<returnValue>true</returnValue>", std::nullopt};
    });
    LogCapture log;
    SoapClient client;
    client.StartSession("127.0.0.1");
    const std::string credentials = "SCHEME=QkFTSUM=;UID=c3Zj;PWD=cHc=;";
    ASSERT_FALSE(client.Call("startSession", {{"stringIn", credentials}, {"timeLimit", std::string("600")}}).second);
    ASSERT_FALSE(client.Call("lockDevice", {{"sessionId", std::string("SECRET-SESSION-42")}}).second);
    EXPECT_TRUE(log.Has("lockDevice"));
    EXPECT_FALSE(log.Has("cHc="));
    EXPECT_FALSE(log.Has("SECRET-SESSION-42"));
}

// With the HTTPS port closed, the client falls back to plain HTTP for the rest of that session, so
// both calls count as plain hits. A new StartSession starts from https again.
TEST_F(DeviceTest, TheFallbackToHttpHoldsForTheSessionOnly) {
    FakeDevice::Options o;
    o.httpsOpen = false;
    auto device = Device(o);
    SoapClient client;
    client.StartSession("127.0.0.1");
    auto [started, err] = client.Call("startSession", START_ARGS);
    ASSERT_FALSE(err);
    EXPECT_EQ(client.ServiceUrl(), "http://127.0.0.1/DH/devicemanagement");
    ASSERT_FALSE(client.Call("lockDevice", {{"sessionId", started->value("stringOut", "")}}).second);
    EXPECT_EQ(device->PlainHits(), 2u);
    client.StartSession("127.0.0.1");
    EXPECT_EQ(client.ServiceUrl(), "https://127.0.0.1/DH/devicemanagement");
}

// A pin recorded for the device's HTTPS address forbids the plain fallback. The call fails with
// GENERAL_FAILURE, nothing reaches the plain port, and no failure code is reported, only a log
// line.
TEST_F(DeviceTest, APinnedDeviceNeverGetsSoapInTheClear) {
    FakeDevice::Options o;
    o.httpsOpen = false;
    auto device = Device(o);
    ASSERT_EQ(pins->CheckOrPin("127.0.0.1:" + std::to_string(device->HttpsPort()), std::string(64, 'b')).verdict,
              CertPinStore::Verdict::Pinned);
    FailureLog failures;
    SoapClient client(failures.Sink());
    client.StartSession("127.0.0.1");
    LogCapture log;
    auto [res, err] = client.Call("startSession", START_ARGS);
    EXPECT_FALSE(res);
    EXPECT_EQ(err, WordRef(GENERAL_FAILURE));
    EXPECT_EQ(device->PlainHits(), 0u);
    EXPECT_TRUE(failures.Codes().empty());  // a transport failure raises no event
    EXPECT_TRUE(log.Has("Failed in calling to API \"startSession\"."));
}

// After a good session with the first device, another device on the same address and ports makes
// the call fail. Neither its journal nor its plain port ever sees a request.
TEST_F(DeviceTest, AChangedCertificateFailsBeforeAnythingIsSent) {
    auto first = Device();
    SoapClient client;
    client.StartSession("127.0.0.1");
    ASSERT_FALSE(client.Call("startSession", START_ARGS).second);
    const int httpsPort = first->HttpsPort();
    const int httpPort = first->HttpPort();
    first.reset();
    FakeDevice::Options o;  // another device on the same address and ports
    o.httpPort = httpPort;
    o.httpsPort = httpsPort;
    auto impostor = Device(o);
    ASSERT_TRUE(impostor->Started());
    client.StartSession("127.0.0.1");
    EXPECT_EQ(client.Call("startSession", START_ARGS).second, WordRef(GENERAL_FAILURE));
    EXPECT_TRUE(impostor->Journal().empty());
    EXPECT_EQ(impostor->PlainHits(), 0u);
}

// Each case names a reply fault, the error word expected, whether "ferror_communication_failed"
// goes to the sink, and a fragment of the log. Faults and bad statuses raise the event. Unreadable
// or mismatched XML gives INTERNAL_ERROR with no event. A reply over the size limit gives
// GENERAL_FAILURE with no event.
TEST_F(DeviceTest, SoapReplyFailures) {
    struct Case {
        std::string name;
        FakeDevice::Fault fault;
        ErrorInfo error;
        bool event;
        std::string logged;
    };
    std::string deep;
    // 300000 nested open tags; the parser must report a parse failure for this input.
    for (int i = 0; i < 300000; ++i) deep += "<a>";
    // Each entity repeats the one before it 16 times: a is 16 characters, b is 256, c is 4096. If
    // the entities were expanded, stringOut would hold 4096 characters and the dump check below
    // would fail.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<s:Envelope><s:Body><tns:startSessionResponse><stringOut>&c;</stringOut>"
        "</tns:startSessionResponse></s:Body></s:Envelope>";
    FakeDevice::Fault soapFault{FakeDevice::Fault::Kind::SoapFault};
    // The size case sends (16 << 20) + 10 = 16777226 bytes, just past 16 MiB. It counts as a
    // failed call rather than a parse error.
    const std::vector<Case> cases = {
        {"SOAP fault", soapFault, WordRef(GENERAL_FAILURE), true,
         "Server replied with error message:\\nServer Error: 0x0201.."},
        {"status 404", Reply(404, "no"), WordRef(GENERAL_FAILURE), true, "HTTP error with response code: 404."},
        {"status 401", Reply(401, ""), WordRef(GENERAL_FAILURE), true, "HTTP error with response code: 401."},
        {"500, not XML", Reply(500, "Internal Server Error"), WordRef(GENERAL_FAILURE), true,
         "Server replied with error message:"},
        {"500, XML without a fault", Reply(500, FakeDevice::SoapResponse("startSession", "")), WordRef(INTERNAL_ERROR),
         false, "names no fault"},
        {"malformed XML", FakeDevice::Fault{FakeDevice::Fault::Kind::MalformedXml}, WordRef(INTERNAL_ERROR), false,
         "Failed in parsing XML"},
        {"response of another method", Reply(200, FakeDevice::SoapResponse("endSession", "")), WordRef(INTERNAL_ERROR),
         false, "no response of the method"},
        {"response under another prefix",
         Reply(200, "<s:Envelope><s:Body><m:startSessionResponse/></s:Body></s:Envelope>"), WordRef(INTERNAL_ERROR),
         false, "no response of the method"},
        {"deep nesting", Reply(200, deep), WordRef(INTERNAL_ERROR), false, "Failed in parsing XML"},
        {"over 16 MiB", Reply(200, std::string((16 << 20) + 10, 'x')), WordRef(GENERAL_FAILURE), false,
         "Failed in calling to API"},
    };
    auto device = Device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first leaves only this case's fault active. Each case also gets a fresh client,
        // sink and log, so nothing carries over between cases.
        device->ClearFaults();
        device->InjectFault(FakeDevice::SoapCall("startSession"), c.fault);
        FailureLog failures;
        SoapClient client(failures.Sink());
        client.StartSession("127.0.0.1");
        LogCapture log;
        auto [res, err] = client.Call("startSession", START_ARGS);
        EXPECT_FALSE(res);
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(failures.Codes(),
                  c.event ? std::vector<std::string>{"ferror_communication_failed"} : std::vector<std::string>{});
        // The log is cut to 2000 characters in the failure message, because the deep-nesting body
        // alone is 900000 bytes.
        EXPECT_TRUE(log.Has(c.logged)) << log.Text().substr(0, 2000);
    }
    // No case, including statuses and broken replies, led to a retry over plain HTTP.
    EXPECT_EQ(device->PlainHits(), 0u);

    // Entities declared by the device are never expanded.
    device->ClearFaults();
    device->InjectFault(FakeDevice::SoapCall("startSession"), Reply(200, bomb));
    SoapClient client;
    client.StartSession("127.0.0.1");
    auto [res, err] = client.Call("startSession", START_ARGS);
    ASSERT_FALSE(err);
    // The call succeeds, but the result stays small, which shows &c; was never replaced by its
    // 4096 characters.
    EXPECT_LT(res->dump().size(), 100u);
}

// A call stuck on a device that never answers must end once UtilNetwork::AbortAll(true) is called
// from another thread.
TEST_F(DeviceTest, ACallThatNeverAnswersEndsWhenTheProgramCloses) {
    auto device = Device();
    FakeDevice::Fault stall{FakeDevice::Fault::Kind::NoAnswer};
    device->InjectFault(FakeDevice::SoapCall("startSession"), stall);
    FailureLog failures;
    SoapClient client(failures.Sink());
    client.StartSession("127.0.0.1");
    // The call runs on its own thread, so this thread can watch the journal and then abort.
    auto pending = std::async(std::launch::async, [&] { return client.Call("startSession", START_ARGS); });
    // Waits up to 500 × 10 ms = 5 s for the request to reach the device, so the abort hits a
    // request already sent.
    for (int i = 0; i < 500 && device->Journal().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(device->Journal().size(), 1u);
    UtilNetwork::AbortAll(true);
    // The aborted call must return within 10 s, or the test fails rather than hangs.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get().second, WordRef(GENERAL_FAILURE));
    EXPECT_EQ(device->PlainHits(), 0u);  // nothing repeated in the clear after the request went out
    EXPECT_TRUE(failures.Codes().empty());
}

// Call fails with GENERAL_FAILURE before any StartSession. It also fails after a StartSession
// whose address does not parse, which leaves the service URL empty.
TEST_F(DeviceTest, CallsWithoutASessionFail) {
    SoapClient client;
    EXPECT_EQ(client.Call("startSession", START_ARGS).second, WordRef(GENERAL_FAILURE));
    client.StartSession("not-an-address");
    EXPECT_EQ(client.ServiceUrl(), "");
    EXPECT_EQ(client.Call("startSession", START_ARGS).second, WordRef(GENERAL_FAILURE));
}

// ---------------------------------------------------------------------------------------------
// Chip

namespace {

// A chip that handles EVT_ERROR_HAPPENED and records each event as "code|argument count". The list
// is guarded by a mutex because Seen may read it while a handler is adding to it.
class ErrorRecorder : public mixinChip {
public:
    ErrorRecorder() : mixinChip("chip_test_error_recorder") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Handle(EVT_ERROR_HAPPENED, "OnError",
                   std::function<void(const std::string&, const std::vector<std::string>&)>(
                       [this](const std::string& code, const std::vector<std::string>& args) {
                           std::lock_guard<std::mutex> lk(mutex);
                           seen.push_back(code + "|" + std::to_string(args.size()));
                       }));
        return true;
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lk(mutex);
        return seen;
    }

private:
    std::mutex mutex;
    std::vector<std::string> seen;
};

}  // namespace

// Through the board, API_SOAP_START_SESSION and API_SOAP_CALL reach the chip's client. A SOAP
// fault reaches other chips as exactly one error event with no arguments.
TEST_F(DeviceTest, TheChipCallsThroughTheBoardAndReportsFaultsOnce) {
    auto device = Device();
    VelmoSoapClient chip(CHIP_ID_VELMO_SOAP_CLIENT);
    ErrorRecorder recorder;
    Board board;
    // PlugInChip and Start return an error value that is empty on success, so each ASSERT_FALSE
    // checks a step succeeded.
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.PlugInChip(&recorder));
    ASSERT_FALSE(board.Start());
    EXPECT_EQ(chip.GetChipId(), "chip_velmo_soap_client");

    board.GetApi(API_SOAP_START_SESSION)("127.0.0.1");
    auto [res, err] = board.GetApi(API_SOAP_CALL)("startSession", START_ARGS);
    ASSERT_FALSE(err);
    EXPECT_EQ(res->value("stringOut", ""), "SID-1");
    EXPECT_TRUE(recorder.Seen().empty());

    FakeDevice::Fault soapFault{FakeDevice::Fault::Kind::SoapFault};
    device->InjectFault(FakeDevice::SoapCall("lockDevice"), soapFault);
    auto [res2, err2] = board.GetApi(API_SOAP_CALL)("lockDevice", SoapArgs{{"sessionId", std::string("SID-1")}});
    EXPECT_FALSE(res2);
    EXPECT_EQ(err2, WordRef(GENERAL_FAILURE));
    EXPECT_EQ(recorder.Seen(), std::vector<std::string>{"ferror_communication_failed|0"});
}

// times = 1 limits the fault to the first matching call, so the second call succeeds. The device
// still records both calls.
TEST_F(DeviceTest, AFaultCanHitOnlyTheFirstCalls) {
    auto device = Device();
    FakeDevice::Fault once{FakeDevice::Fault::Kind::SoapFault};
    once.times = 1;
    device->InjectFault(FakeDevice::SoapCall("startSession"), once);
    SoapClient client;
    client.StartSession("127.0.0.1");
    EXPECT_EQ(client.Call("startSession", START_ARGS).second, WordRef(GENERAL_FAILURE));
    EXPECT_FALSE(client.Call("startSession", START_ARGS).second);
    EXPECT_EQ(device->Calls(FakeDevice::SoapCall("startSession")).size(), 2u);
}
