/*
 * Tests the CSV transport to a device, from small helpers up to full sessions. The helper tests
 * cover card-file names, the item bit set and reading a poll reply. The CallEngine tests run a
 * table of SOAP calls against a scripted service, where a session value flows into later arguments
 * and error and clean-up branches are taken. The G2 and G1 transporters then run against a
 * FakeDevice from the DeviceTest fixture, and LogCapture checks that no credentials reach the log.
 * Every G2 and G1 transfer is preceded by StartSession.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Board.h"
#include "CardFile.h"
#include "ConfigManagerNames.h"
#include "CsvTransport.h"
#include "CsvTransporterChips.h"
#include "DataIOCardManager.h"
#include "DeviceChipNames.h"
#include "DeviceConst.h"
#include "DeviceTestFixture.h"
#include "LogCapture.h"
#include "UtilEncryption.h"
#include "VelmoSoapClient.h"

using namespace glx;
using glx::test::DeviceTest;
using glx::test::FakeDevice;
using glx::test::LogCapture;
using namespace std::chrono_literals;

namespace {

// The item names sent in download requests; the ItemBits cases below show which bits each one
// sets.
const std::string MASTER = Common::IO_ITEM_MASTER;
const std::string NOTIFICATION = Common::IO_ITEM_NOTIFICATION;
// Short timings keep the poll tests fast; the second member is the progressTimeout that the stall
// tests wait out.
const CsvTransportTiming FAST{5ms, 300ms};

// The credentials handed to every session; ExpectNoSecrets searches the log for the password in
// several encodings.
const std::string USER = "dealer";
const std::string PASSWORD = "Pa55-word!secret";

// The SOAP methods a device received, a repeated poll counted once.
std::vector<std::string> Methods(const FakeDevice& device) {
    // Only neighbouring duplicates are merged, so {a, poll, poll, poll, b} becomes {a, poll, b},
    // while a method that comes back later in the run still shows twice.
    std::vector<std::string> out;
    for (const std::string& m : device.SoapMethods()) {
        if (out.empty() || out.back() != m) out.push_back(m);
    }
    return out;
}

FakeDevice::Fault SoapFault() {
    // A fault that makes the fake device answer a call with a SOAP fault.
    return FakeDevice::Fault{FakeDevice::Fault::Kind::SoapFault};
}

FakeDevice::Fault Status(int status, std::string body = "") {
    // Leaves the kind at its default and sets only the HTTP status and body; Status(200, "...")
    // answers with a chosen body, and Status(500) with an error status.
    FakeDevice::Fault f;
    f.status = status;
    f.body = std::move(body);
    return f;
}

FakeDevice::Fault Reset() {
    // A fault that resets the connection instead of answering.
    return FakeDevice::Fault{FakeDevice::Fault::Kind::Reset};
}

// A G2 transporter over its own SOAP client.
struct G2 {
    // The transporter is built from SoapFunctions over client, so each G2 owns its client and
    // nothing is shared between cases.
    explicit G2(CsvTransportTiming timing = FAST) : transporter(SoapFunctions::Of(client), timing) {}
    CsvDownloadResult Download(const std::string& host, std::vector<std::string> items = {MASTER}) {
        // A fresh session before each transfer; Download and Upload never reuse one.
        transporter.StartSession(host, USER, PASSWORD);
        return transporter.DownloadCSV(items);
    }
    ErrorInfo Upload(const std::string& host, const std::string& csv) {
        transporter.StartSession(host, USER, PASSWORD);
        return transporter.UploadCSV(csv);
    }
    // Declared before transporter so that it is constructed first, because members are built in
    // declaration order and the transporter's initializer already uses it.
    SoapClient client;
    CSVTransporterG2 transporter;
};

// A successful download releases the device at the end, with unlockDevice followed by
// terminateSession.
const std::vector<std::string> DOWNLOAD_ALL{
    "startSession",          "lockDevice",   "getDownloadPreProcessUrl", "isProcessCompleted",
    "getDownloadProcessUrl", "unlockDevice", "terminateSession"};
// A successful upload ends with rebootDevice and has no unlockDevice or terminateSession after it.
const std::vector<std::string> UPLOAD_ALL{"startSession", "lockDevice", "getUploadProcessUrl", "isProcessCompleted",
                                          "rebootDevice"};

// The secrets of a run, in every form they could leak in.
void ExpectNoSecrets(LogCapture& log) {
    // Checks the raw password, its Base64 and URL-quoted forms, and the fake device's session ids,
    // which start with "SID-".
    const std::string text = log.Text();
    EXPECT_EQ(text.find(PASSWORD), std::string::npos);
    EXPECT_EQ(text.find(UtilEncryption::Base64Encrypt(PASSWORD)), std::string::npos);
    EXPECT_EQ(text.find(UtilNetwork::QuoteURLPlus(PASSWORD)), std::string::npos);
    EXPECT_EQ(text.find("SID-"), std::string::npos);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Small rules

TEST(CsvTransport, FileNamesFitTheDevicePattern) {
    // Twenty names per type give the numeric part a chance to vary while each check still holds.
    for (const std::string type : {"G1", "G2"}) {
        SCOPED_TRACE(type);
        for (int i = 0; i < 20; ++i) {
            // The time is taken before the name, so the expected head is that second or the next
            // one.
            const std::time_t before = std::time(nullptr);
            const std::string name = MakeCSVName(type);
            // The card file's head, so that both follow one rule (a second may pass meanwhile).
            const std::string head = name.substr(0, name.find("dex"));
            EXPECT_TRUE(head == CardFile::NameHead(type, before) || head == CardFile::NameHead(type, before + 1))
                << name;
            EXPECT_TRUE(DataIOCardManager::ValidateCardFilename(name, type)) << name;
            // The name is read as "dex", an eight-digit number, then ".csv", so the extension
            // starts eleven characters after "dex".
            const size_t dex = name.find("dex");
            ASSERT_NE(dex, std::string::npos);
            // The eight digits read as a value between 1 and 1000000, inclusive.
            const int number = std::stoi(name.substr(dex + 3, 8));
            EXPECT_GE(number, 1);
            EXPECT_LE(number, 1000000);
            EXPECT_EQ(name.substr(dex + 11), ".csv");
            // Only G1 names begin with "c_".
            EXPECT_EQ(name.rfind("c_", 0) == 0, type == "G1");
        }
    }
}

TEST(CsvTransport, RequestedItemsBecomeOneBitSet) {
    // The bits of the items are ORed together, so 0x00001001 | 0x00000200 gives 0x00001201, and an
    // empty list or an unknown item name gives zero.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{MASTER, NOTIFICATION}, "0x00001201"},
        {{NOTIFICATION}, "0x00000200"},
        {{MASTER}, "0x00001001"},
        {{}, "0x00000000"},
        {{"Bulletin Config"}, "0x00000000"},
    };
    for (const auto& [items, bits] : cases) EXPECT_EQ(CSVTransporterG2::ItemBits(items), bits);
}

TEST(CsvTransport, CompletionAndProgressOfAPollReply) {
    using nlohmann::json;
    // A progress item reporting "50"; in a list of items, only the first one's propVal is used.
    const json item50 = {{"propName", "progress"}, {"propVal", "50"}};
    struct Case {
        std::string name;
        json reply;
        bool completed;
        std::optional<std::string> progress;
    };
    // Completion needs a returnValue string equal to "true" in any case. Progress comes from
    // options.item, whatever returnValue says, and a reply that is not an object, or a returnValue
    // that is a map, gives neither.
    const std::vector<Case> cases = {
        {"true in capitals", {{"returnValue", "TRUE"}}, true, std::nullopt},
        {"false with progress", {{"returnValue", "false"}, {"options", {{"item", item50}}}}, false, "50"},
        {"several items: the first",
         {{"returnValue", "false"}, {"options", {{"item", json::array({item50, {{"propVal", "99"}}})}}}},
         false,
         "50"},
        {"no returnValue", {{"options", {{"item", item50}}}}, false, "50"},
        {"empty reply", json::object(), false, std::nullopt},
        {"item without propVal",
         {{"returnValue", "false"}, {"options", {{"item", {{"propName", "p"}}}}}},
         false,
         std::nullopt},
        {"empty item list", {{"options", {{"item", json::array()}}}}, false, std::nullopt},
        {"not a map", json("true"), false, std::nullopt},
        {"returnValue a map", {{"returnValue", {{"x", "true"}}}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [completed, progress] = IsProcessCompleted(c.reply);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(progress, c.progress);
    }
}

// ---------------------------------------------------------------------------------------------
// Call engine, with a scripted SOAP service

namespace {

struct ScriptedSoap {
    // The first function ignores its argument. The second records each call in order and then asks
    // answer, so calls can be checked after a Run. The lambda captures this, so the ScriptedSoap
    // has to outlive any engine built from it.
    SoapFunctions Functions() {
        return {[](const std::string&) {},
                [this](const std::string& method, const SoapArgs& args) {
                    calls.emplace_back(method, args);
                    return answer(method, args);
                }};
    }
    // Set by each test before the engine runs; it returns either a JSON reply or an error.
    std::function<SoapResult(const std::string&, const SoapArgs&)> answer;
    std::vector<std::pair<std::string, SoapArgs>> calls;
};

std::string Text(const SoapArgs& args, const std::string& name) {
    // Throws std::bad_variant_access if the argument holds another type; an absent name gives
    // "<missing>" so that the comparison fails visibly.
    for (const auto& [n, v] : args)
        if (n == name) return std::get<std::string>(v);
    return "<missing>";
}

CsvCall PolledCall(bool timeout) {
    // processId starts empty and is replaced through preVal with the session value "process_id"
    // before each call.
    CsvCall c;
    c.argList = {{"processId", std::string()}};
    c.preVal = {{"processId", "process_id"}};
    // timeout selects whether stalled progress ends the poll; the last test shows a poll with
    // false never times out.
    c.options = CsvCall::Poll{IsProcessCompleted, timeout};
    return c;
}

}  // namespace

TEST(CsvCallEngine, SessionValuesFlowIntoLaterArgumentsInPlace) {
    ScriptedSoap soap;
    // The reply holds characters that are special in XML, to show that the engine passes the value
    // on unchanged.
    soap.answer = [](const std::string& method, const SoapArgs&) -> SoapResult {
        if (method == "open") return {nlohmann::json{{"stringOut", "S<1>&"}}, std::nullopt};
        return {nlohmann::json::object(), std::nullopt};
    };
    CsvCallTable table;
    // postVal copies the reply's stringOut into the session value session_id, and callNext chains
    // to "use".
    table["open"].postVal = {{"stringOut", "session_id"}};
    table["open"].callNext = "use";
    // The placeholder "table" sits between two other arguments to check that it is replaced in its
    // own slot.
    table["use"].argList = {{"a", std::string("1")}, {"sessionId", std::string("table")}, {"z", std::string("2")}};
    // A preVal whose session value was never set is skipped: the call still goes out with three
    // arguments and Run reports no error.
    table["use"].preVal = {{"sessionId", "session_id"}, {"missing", "process_id"}};
    CallEngine engine(soap.Functions(), FAST);
    EXPECT_FALSE(engine.Run("open", table));
    ASSERT_EQ(soap.calls.size(), 2u);
    const SoapArgs& args = soap.calls[1].second;
    ASSERT_EQ(args.size(), 3u);
    // The order is kept; sessionId stays second.
    EXPECT_EQ(args[1].first, "sessionId");
    EXPECT_EQ(Text(args, "sessionId"), "S<1>&");  // escaped by the client when sent
    EXPECT_EQ(Text(args, "a"), "1");
}

TEST(CsvCallEngine, TheFirstErrorWinsAndCleanUpRunsOnError) {
    struct Case {
        std::string name;
        std::set<std::string> failing;
        std::vector<std::string> called;
        ErrorInfo error;
    };
    // The chain is a, then b, then cleanup, and b's error branch also leads to cleanup. The first
    // error is returned, even when clean-up runs or fails later. Without callOnError, a failing a
    // stops the run. A hook error outranks the call's own success. A reply missing a postVal field
    // gives INTERNAL_ERROR and jumps to a's error branch, skipping b.
    const std::vector<Case> cases = {
        {"all good", {}, {"a", "b", "cleanup"}, std::nullopt},
        {"first fails", {"a"}, {"a"}, WordRef(GENERAL_FAILURE)},
        {"middle fails, clean-up runs", {"b"}, {"a", "b", "cleanup"}, WordRef(GENERAL_FAILURE)},
        {"clean-up fails after success", {"cleanup"}, {"a", "b", "cleanup"}, WordRef(GENERAL_FAILURE)},
        {"hook fails", {"hook"}, {"a", "b", "cleanup"}, WordRef("hook_error")},
        {"post value missing", {"post"}, {"a", "cleanup"}, WordRef(INTERNAL_ERROR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSoap soap;
        soap.answer = [&](const std::string& method, const SoapArgs&) -> SoapResult {
            if (c.failing.count(method)) return {std::nullopt, WordRef(GENERAL_FAILURE)};
            // In the "post" case a answers with an empty object, so its postVal "v" has no value
            // to copy.
            if (method == "a" && !c.failing.count("post")) return {nlohmann::json{{"v", "1"}}, std::nullopt};
            return {nlohmann::json::object(), std::nullopt};
        };
        CsvCallTable table;
        table["a"].postVal = {{"v", "value"}};
        table["a"].callNext = "b";
        // a gets an error branch only in the "post" case, which is why "first fails" calls nothing
        // after a.
        table["a"].callOnError = c.failing.count("post") ? "cleanup" : "";
        // The hook sees b's reply after a successful call and can turn that success into an error.
        table["b"].hook = [&](const nlohmann::json&) -> ErrorInfo {
            return c.failing.count("hook") ? ErrorInfo(WordRef("hook_error")) : std::nullopt;
        };
        table["b"].callNext = "cleanup";
        table["b"].callOnError = "cleanup";
        // Creates a default entry so that both branches lead to a call that exists.
        table["cleanup"];
        CallEngine engine(soap.Functions(), FAST);
        EXPECT_EQ(engine.Run("a", table), c.error);
        std::vector<std::string> called;
        for (const auto& [m, a] : soap.calls) called.push_back(m);
        EXPECT_EQ(called, c.called);
    }
}

TEST(CsvCallEngine, APollEndsOnCompletionOnFailureOrWhenProgressStops) {
    using nlohmann::json;
    // Builds a poll reply with returnValue and, if given, one progress item.
    auto reply = [](const char* done, std::optional<std::string> progress) {
        json r{{"returnValue", done}};
        if (progress) r["options"] = {{"item", {{"propName", "progress"}, {"propVal", *progress}}}};
        return r;
    };
    struct Case {
        std::string name;
        std::vector<json> replies;  // the last one repeats
        bool timeout;
        bool failAt3;
        std::optional<std::string> errorId;
        std::vector<std::string> progress;
    };
    // The progress sink hears every reply that carries progress, repeated or not, so a poll that
    // fails on its third call reports "10" twice first. When the last reply repeats unchanged for
    // progressTimeout, the poll ends with CSV_PROGRESS_TIMEOUT, and a reply with no progress
    // counts as unchanged. A progress that keeps moving never times out.
    const std::vector<Case> cases = {
        {"completes",
         {reply("false", "10"), reply("false", "60"), reply("True", "100")},
         true,
         false,
         {},
         {"10", "60", "100"}},
        {"a moving progress never times out",
         {reply("false", "1"), reply("false", "2"), reply("false", "3"), reply("false", "4"), reply("true", "5")},
         true,
         false,
         {},
         {"1", "2", "3", "4", "5"}},
        {"a failed poll ends it", {reply("false", "10")}, true, true, GENERAL_FAILURE, {"10", "10"}},
        {"progress stops",
         {reply("false", "10"), reply("false", "20")},
         true,
         false,
         DeviceConst::CSV_PROGRESS_TIMEOUT,
         {}},
        {"replies without values count as unchanged",
         {json::object()},
         true,
         false,
         DeviceConst::CSV_PROGRESS_TIMEOUT,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSoap soap;
        size_t n = 0;
        soap.answer = [&](const std::string&, const SoapArgs&) -> SoapResult {
            const size_t i = n++;
            // Fails the third poll in place of the scripted reply.
            if (c.failAt3 && i == 2) return {std::nullopt, WordRef(GENERAL_FAILURE)};
            // Clamped to the last index so that the final reply repeats for as long as polling
            // goes on.
            return {c.replies[std::min(i, c.replies.size() - 1)], std::nullopt};
        };
        std::vector<std::string> seen;
        CallEngine engine(soap.Functions(), FAST, [&](const std::string& p) { seen.push_back(p); });
        CsvCallTable table{{"poll", PolledCall(c.timeout)}};
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        const ErrorInfo err = engine.Run("poll", table);
        EXPECT_EQ(err ? std::optional<std::string>(err->id) : std::nullopt, c.errorId);
        if (c.errorId == DeviceConst::CSV_PROGRESS_TIMEOUT) {
            // The stall is measured in real time, so at least progressTimeout has to pass before
            // the error.
            EXPECT_GE(std::chrono::steady_clock::now() - start, FAST.progressTimeout);
            EXPECT_TRUE(log.Has("Progress is timeout: from ")) << log.Text();
            // The time-out error carries two arguments, matching the "from" wording in the log.
            EXPECT_EQ(err->args.size(), 2u);
        } else {
            EXPECT_EQ(seen, c.progress);
        }
    }
}

TEST(CsvCallEngine, ACompletionAfterTheLimitStillCounts) {
    ScriptedSoap soap;
    int n = 0;
    soap.answer = [&](const std::string&, const SoapArgs&) -> SoapResult {
        // The first poll is incomplete, so a second one is needed.
        if (n++ == 0) return {nlohmann::json{{"returnValue", "false"}}, std::nullopt};
        std::this_thread::sleep_for(FAST.progressTimeout + 50ms);  // the device answers late
        return {nlohmann::json{{"returnValue", "true"}}, std::nullopt};
    };
    CallEngine engine(soap.Functions(), FAST);
    CsvCallTable table{{"poll", PolledCall(true)}};
    // A completing reply that arrives after progressTimeout is still taken as success rather than
    // a time-out.
    EXPECT_FALSE(engine.Run("poll", table));
}

TEST(CsvCallEngine, APollWithoutLimitAndAClosingProgram) {
    ScriptedSoap soap;
    std::atomic<int> n = 0;
    // n is atomic because it may be read from a thread other than the one running answer.
    soap.answer = [&](const std::string&, const SoapArgs&) -> SoapResult {
        // Abort is switched on during the hundredth poll; the engine then stops before sending
        // another.
        if (++n == 100) UtilNetwork::AbortAll(true);
        return {nlohmann::json{{"returnValue", "false"}}, std::nullopt};
    };
    // Both timings at 1ms: without a limit, a flat progress still never times out, however short
    // progressTimeout is.
    CallEngine engine(soap.Functions(), CsvTransportTiming{1ms, 1ms});
    CsvCallTable table{{"poll", PolledCall(false)}};
    EXPECT_EQ(engine.Run("poll", table), WordRef(GENERAL_FAILURE));
    EXPECT_EQ(n, 100);  // no time-out without a limit; closing ends it at once
    // Switches the abort back off, because AbortAll is process-wide and would fail the tests that
    // follow.
    UtilNetwork::AbortAll(false);
}

// ---------------------------------------------------------------------------------------------
// G2 against the fake device

TEST_F(DeviceTest, G2DownloadRunsTheWholeSessionAndLeavesTheDeviceFree) {
    // The device is told the same credentials that G2 sends.
    FakeDevice::Options o;
    o.user = USER;
    o.password = PASSWORD;
    auto device = Device(o);
    G2 g2;
    std::vector<std::string> progress;
    g2.transporter.SetProgressSink([&](const std::string& p) { progress.push_back(p); });
    LogCapture log;
    auto [csv, err] = g2.Download("127.0.0.1", {MASTER, NOTIFICATION});
    ASSERT_FALSE(err) << log.Text();
    EXPECT_EQ(*csv, device->Csv());
    EXPECT_EQ(Methods(*device), DOWNLOAD_ALL);
    // Progress reported during the run: "0", "50" and "100" from the polls, and a final "100".
    EXPECT_EQ(progress, (std::vector<std::string>{"0", "50", "100", "100"}));
    // After success the lock is released and the session closed.
    EXPECT_EQ(device->LockedBy(), "");
    EXPECT_EQ(device->OpenSessions(), 0u);
    EXPECT_EQ(device->PlainHits(), 0u);

    const auto pre = device->Calls(FakeDevice::SoapCall("getDownloadPreProcessUrl"));
    ASSERT_EQ(pre.size(), 1u);
    // The export request carries the bit set of the two items, 0x00001201 as in the ItemBits
    // cases, with the session id returned by startSession and a time limit of 90.
    EXPECT_NE(pre[0].body.find("<propName>dataObject</propName>\r\n          <propVal>0x00001201</propVal>"),
              std::string::npos);
    EXPECT_NE(pre[0].body.find("<sessionId>SID-1</sessionId>"), std::string::npos);
    EXPECT_NE(pre[0].body.find("<timeLimit>90</timeLimit>"), std::string::npos);
    // Every poll sends the process id that the export call returned.
    for (const auto& poll : device->Calls(FakeDevice::SoapCall("isProcessCompleted")))
        EXPECT_NE(poll.body.find("<processId>PID-1</processId>"), std::string::npos);
    const std::string start = device->Calls(FakeDevice::SoapCall("startSession"))[0].body;
    // The login string carries a fixed SCHEME value and the Base64 forms of user and password;
    // ExpectNoSecrets then checks that neither form was logged.
    EXPECT_NE(start.find("<stringIn>SCHEME=QkFTSUM=;UID=" + UtilEncryption::Base64Encrypt(USER) +
                         ";PWD=" + UtilEncryption::Base64Encrypt(PASSWORD) + ";</stringIn>"),
              std::string::npos);
    EXPECT_NE(start.find("<timeLimit>600</timeLimit>"), std::string::npos);
    ExpectNoSecrets(log);
}

TEST_F(DeviceTest, G2DownloadFailuresGetTheirCleanUpCalls) {
    // Once the lock is held, a failure before the data URL calls unlockDevice and then
    // terminateSession.
    const std::vector<std::string> toUnlock{"startSession", "lockDevice", "getDownloadPreProcessUrl", "unlockDevice",
                                            "terminateSession"};
    struct Case {
        std::string name;
        std::string call;
        FakeDevice::Fault fault;
        std::vector<std::string> methods;
        ErrorInfo error;
        size_t openSessions = 0;
    };
    // Clean-up grows with the progress of the session. A refused session needs nothing, a refused
    // lock only ends the session, and after that the device is unlocked and the session ended.
    // Failures at or after getDownloadProcessUrl, including the data fetch itself, show the full
    // method list. Only a failed terminateSession leaves one session open. Every case returns no
    // CSV.
    const std::vector<Case> cases = {
        {"session refused",
         FakeDevice::SoapCall("startSession"),
         SoapFault(),
         {"startSession"},
         WordRef(GENERAL_FAILURE)},
        {"lock refused",
         FakeDevice::SoapCall("lockDevice"),
         SoapFault(),
         {"startSession", "lockDevice", "terminateSession"},
         WordRef(GENERAL_FAILURE)},
        {"export refused", FakeDevice::SoapCall("getDownloadPreProcessUrl"), SoapFault(), toUnlock,
         WordRef(GENERAL_FAILURE)},
        {"export answered with broken XML", FakeDevice::SoapCall("getDownloadPreProcessUrl"),
         FakeDevice::Fault{FakeDevice::Fault::Kind::MalformedXml}, toUnlock, WordRef(INTERNAL_ERROR)},
        {"poll fails",
         FakeDevice::SoapCall("isProcessCompleted"),
         SoapFault(),
         {"startSession", "lockDevice", "getDownloadPreProcessUrl", "isProcessCompleted", "unlockDevice",
          "terminateSession"},
         WordRef(GENERAL_FAILURE)},
        {"data URL refused", FakeDevice::SoapCall("getDownloadProcessUrl"), SoapFault(), DOWNLOAD_ALL,
         WordRef(GENERAL_FAILURE)},
        {"data fetch 500", FakeDevice::CALL_CSV_DATA, Status(500), DOWNLOAD_ALL, WordRef(GENERAL_FAILURE)},
        {"data fetch reset", FakeDevice::CALL_CSV_DATA, Reset(), DOWNLOAD_ALL, WordRef(GENERAL_FAILURE)},
        {"unlock fails after a good export", FakeDevice::SoapCall("unlockDevice"), SoapFault(), DOWNLOAD_ALL,
         WordRef(GENERAL_FAILURE)},
        {"terminate fails after a good export", FakeDevice::SoapCall("terminateSession"), SoapFault(), DOWNLOAD_ALL,
         WordRef(GENERAL_FAILURE), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = Device();
        // One fault per case, on the call named in the case.
        device->InjectFault(c.call, c.fault);
        G2 g2;
        auto [csv, err] = g2.Download("127.0.0.1");
        EXPECT_FALSE(csv);
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(Methods(*device), c.methods);
        // No case leaves the device locked.
        EXPECT_EQ(device->LockedBy(), "");
        EXPECT_EQ(device->OpenSessions(), c.openSessions);
        EXPECT_EQ(device->PlainHits(), 0u);
    }
}

TEST_F(DeviceTest, G2BusyDeviceIsLeftAsItWas) {
    auto device = Device();
    // A busy device refuses the session; neither transfer gets far enough to open a session,
    // reboot the device or move data.
    device->SetBusy(true);
    G2 g2;
    EXPECT_EQ(g2.Download("127.0.0.1").second, WordRef(GENERAL_FAILURE));
    // value_or turns a successful upload into an empty WordRef, so success would fail this
    // comparison instead of being read as no error.
    EXPECT_EQ(g2.Upload("127.0.0.1", "x").value_or(WordRef()), WordRef(GENERAL_FAILURE));
    EXPECT_EQ(device->OpenSessions(), 0u);
    EXPECT_EQ(device->Reboots(), 0);
    EXPECT_EQ(device->Calls(FakeDevice::CALL_CSV_DATA).size(), 0u);
}

TEST_F(DeviceTest, G2UploadReplacesTheDeviceFileAndRestartsIt) {
    auto device = Device();
    G2 g2;
    // Adds a quoted field holding a comma and doubled quotes, plus non-ASCII UTF-8 bytes, to check
    // that the upload keeps every byte.
    std::string csv = FakeDevice::DefaultCsv() + "notification,mail,\"a,\"\"b\"\"\"\r\n\xE2\x82\xAC\r\n";
    LogCapture log;
    ASSERT_FALSE(g2.Upload("127.0.0.1", csv)) << log.Text();
    EXPECT_EQ(device->Csv(), csv);  // byte for byte
    EXPECT_EQ(Methods(*device), UPLOAD_ALL);
    EXPECT_EQ(device->Reboots(), 1);
    // The file goes to the device in a single data request over https.
    const auto data = device->Calls(FakeDevice::CALL_CSV_DATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].scheme, "https");
    const std::string ask = device->Calls(FakeDevice::SoapCall("getUploadProcessUrl"))[0].body;
    // The upload name is cut from the propVal that follows the fileName property in the request
    // body.
    const std::string marker = "<propName>fileName</propName>\r\n          <propVal>";
    const size_t at = ask.find(marker);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + marker.size();
    const std::string name = ask.substr(from, ask.find("</propVal>", from) - from);
    EXPECT_TRUE(DataIOCardManager::ValidateCardFilename(name, "G2")) << name;
    // Upload requests ask for a 60 time limit, against 90 for export.
    EXPECT_NE(ask.find("<timeLimit>60</timeLimit>"), std::string::npos);
    EXPECT_EQ(device->PlainHits(), 0u);
    ExpectNoSecrets(log);
}

TEST_F(DeviceTest, G2UploadFailuresNeverReadAsSuccess) {
    const std::vector<std::string> toTerminate{"startSession", "lockDevice", "getUploadProcessUrl", "terminateSession"};
    struct Case {
        std::string name;
        std::string call;
        FakeDevice::Fault fault;
        std::vector<std::string> methods;
        ErrorInfo error;
    };
    // No upload failure calls unlockDevice. Each one that happens after the lock ends with
    // terminateSession, and none is ever reported as success. The data post failures stop before
    // isProcessCompleted, and a refused reboot still comes after a finished import.
    const std::vector<Case> cases = {
        {"lock refused",
         FakeDevice::SoapCall("lockDevice"),
         SoapFault(),
         {"startSession", "lockDevice", "terminateSession"},
         WordRef(GENERAL_FAILURE)},
        {"import refused", FakeDevice::SoapCall("getUploadProcessUrl"), SoapFault(), toTerminate,
         WordRef(GENERAL_FAILURE)},
        {"data post 500", FakeDevice::CALL_CSV_DATA, Status(500), toTerminate, WordRef(GENERAL_FAILURE)},
        {"data post reset", FakeDevice::CALL_CSV_DATA, Reset(), toTerminate, WordRef(GENERAL_FAILURE)},
        {"poll fails",
         FakeDevice::SoapCall("isProcessCompleted"),
         SoapFault(),
         {"startSession", "lockDevice", "getUploadProcessUrl", "isProcessCompleted", "terminateSession"},
         WordRef(GENERAL_FAILURE)},
        {"reboot refused",
         FakeDevice::SoapCall("rebootDevice"),
         SoapFault(),
         {"startSession", "lockDevice", "getUploadProcessUrl", "isProcessCompleted", "rebootDevice",
          "terminateSession"},
         WordRef(GENERAL_FAILURE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = Device();
        const std::string before = device->Csv();
        device->InjectFault(c.call, c.fault);
        G2 g2;
        EXPECT_EQ(g2.Upload("127.0.0.1", "new data"), c.error);
        EXPECT_EQ(Methods(*device), c.methods);
        // When only the reboot fails the import has already finished, so the device's CSV is not
        // compared with the old one.
        if (c.call != FakeDevice::SoapCall("rebootDevice")) {
            EXPECT_EQ(device->Csv(), before);
        }
        EXPECT_EQ(device->LockedBy(), "");
    }
}

TEST_F(DeviceTest, G2StalledProgressTimesOutAndEndsTheSession) {
    FakeDevice::Options o;
    // The device stops at "20" and never completes, so polling runs into the progress time-out in
    // both directions.
    o.progressSteps = {"10", "20"};
    o.processCompletes = false;
    for (bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        auto device = Device(o);
        G2 g2;
        LogCapture log;
        const ErrorInfo err = upload ? g2.Upload("127.0.0.1", "x") : g2.Download("127.0.0.1").second;
        ASSERT_TRUE(err);
        EXPECT_EQ(err->id, DeviceConst::CSV_PROGRESS_TIMEOUT);
        EXPECT_TRUE(log.Has("Progress is timeout"));
        // The stalled session is still ended; the lock is released and no reboot follows, even for
        // an upload.
        EXPECT_EQ(device->SoapMethods().back(), "terminateSession");
        EXPECT_EQ(device->OpenSessions(), 0u);
        EXPECT_EQ(device->LockedBy(), "");
        EXPECT_EQ(device->Reboots(), 0);
    }
}

TEST_F(DeviceTest, G2DataUrlsTheProgramRefuses) {
    FakeDevice::Options elsewhereOptions;
    elsewhereOptions.host = "127.0.0.2";
    // A second device on another address that the redirect case points at; its journal has to stay
    // empty.
    auto other = std::make_unique<FakeDevice>(elsewhereOptions);
    const std::string elsewhere = "https://127.0.0.2:" + std::to_string(other->HttpsPort()) + "/dm/data/PID-1";
    struct Case {
        std::string name;
        std::optional<std::string> url;  // null: the device's own, redirected elsewhere
        ErrorInfo error;
    };
    // URLs that are not usable https addresses are turned down before any request, with
    // INTERNAL_ERROR. A redirect from the device's own URL to another host fails with
    // GENERAL_FAILURE instead.
    const std::vector<Case> cases = {
        {"a file", "file:///etc/passwd", WordRef(INTERNAL_ERROR)},
        {"another scheme", "ftp://127.0.0.1/x.csv", WordRef(INTERNAL_ERROR)},
        {"a port out of range", "https://127.0.0.1:99999/x", WordRef(INTERNAL_ERROR)},
        {"no URL", "", WordRef(INTERNAL_ERROR)},
        {"redirected to another host", std::nullopt, WordRef(GENERAL_FAILURE)},
    };
    for (bool upload : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (upload ? " (upload)" : " (download)"));
            auto device = Device();
            if (c.url) {
                const std::string method = upload ? "getUploadProcessUrl" : "getDownloadProcessUrl";
                const std::string element = upload ? "fileUrl" : "returnValue";
                // The device outlives this case: its answer keeps copies of what it sends.
                device->OnSoap(method,
                               [upload, element, url = *c.url](const nlohmann::json&) -> FakeDevice::SoapAnswer {
                                   // The upload reply also carries the process id, because the
                                   // upload's poll needs it; download answers with the URL alone.
                                   return {(upload ? "<returnValue>PID-1</returnValue>" : std::string()) + "<" +
                                               element + "><dataUrl>" + url + "</dataUrl></" + element + ">",
                                           std::nullopt};
                               });
            } else {
                device->InjectFault(FakeDevice::CALL_CSV_DATA, FakeDevice::RedirectTo(elsewhere, 307));
            }
            G2 g2;
            const ErrorInfo err = upload ? g2.Upload("127.0.0.1", "secret data") : g2.Download("127.0.0.1").second;
            EXPECT_EQ(err, c.error);
            // Whatever the URL, the session is ended and the device left unlocked.
            EXPECT_EQ(device->SoapMethods().back(), "terminateSession");
            EXPECT_EQ(device->LockedBy(), "");
        }
    }
    // No case, upload or download, reached the other device.
    EXPECT_TRUE(other->Journal().empty());
}

// ---------------------------------------------------------------------------------------------
// G1 against the fake device

TEST_F(DeviceTest, G1ExportAndImportGoOverTlsWithEncodedCredentials) {
    FakeDevice::Options o;
    o.machineType = "G1";
    // A user and password full of URL-special characters, to check their encoding in the query and
    // that the server still accepts them.
    o.user = "a b&c=d";
    o.password = "p+w/x?#&password=" + PASSWORD;
    auto device = Device(o);
    CSVTransporterG1 g1;
    LogCapture log;
    g1.StartSession("127.0.0.1", o.user, o.password);
    // With no port given, the G1 default port is used and logged.
    EXPECT_TRUE(log.Has("No port specified. " + std::to_string(device->G1Port()) + " used."));
    auto [csv, err] = g1.DownloadCSV({MASTER});
    ASSERT_FALSE(err) << log.Text();
    EXPECT_EQ(*csv, device->Csv());

    const std::string upload = FakeDevice::DefaultCsv() + "extra,line,\"x\"\r\n";
    g1.StartSession("127.0.0.1", o.user, o.password);
    EXPECT_FALSE(g1.UploadCSV(upload));
    EXPECT_EQ(device->Csv(), upload);

    const auto journal = device->Journal();
    // One export and one import, both over https, and the import body is exactly the uploaded CSV.
    ASSERT_EQ(journal.size(), 2u);
    for (const auto& e : journal) EXPECT_EQ(e.scheme, "https");
    EXPECT_EQ(journal[0].path, "/serverservice/export");
    EXPECT_EQ(journal[1].path, "/serverservice/import");
    EXPECT_EQ(journal[1].body, upload);
    EXPECT_EQ(device->PlainHits(), 0u);
    // The password is logged masked, never in clear.
    EXPECT_TRUE(log.Has("password=***"));
    EXPECT_EQ(log.Text().find(PASSWORD), std::string::npos);
}

TEST_F(DeviceTest, G1RepliesAndFailures) {
    struct Case {
        std::string name;
        bool upload;
        FakeDevice::Fault fault;
        ErrorInfo error;
        std::string logged;
    };
    // A 200 export whose body starts with "Failed", or is too short to be a CSV, gives
    // INTERNAL_ERROR. A bad status or a reset gives GENERAL_FAILURE. An import body containing
    // "Failed" is INTERNAL_ERROR, any other 200 body is success, and the log names each reason.
    const std::vector<Case> cases = {
        {"export refused with a failure text", false, Status(200, "Failed: authentication"), WordRef(INTERNAL_ERROR),
         "Failed with server response:\\nFailed: authentication."},
        {"export too short", false, Status(200, "CSV_VERSION,1.0\r\n"), WordRef(INTERNAL_ERROR), "too short"},
        {"export status 500", false, Status(500, std::string(300, 'x')), WordRef(GENERAL_FAILURE),
         "with server reply: 500."},
        {"export reset", false, Reset(), WordRef(GENERAL_FAILURE), "Errors in HTTP GET operation"},
        {"import answered Failed", true, Status(200, "\r\nImport Failed\r\n"), WordRef(INTERNAL_ERROR),
         "Failed in uploading with server reply: <Import Failed>."},
        {"import answered ok", true, Status(200, "\r\nDone\r\n"), std::nullopt, ""},
        {"import status 404", true, Status(404), WordRef(GENERAL_FAILURE),
         "Failed in HTTP posting with server reply: <404>."},
        {"import reset", true, Reset(), WordRef(GENERAL_FAILURE), "Errors in HTTP posting to"},
    };
    FakeDevice::Options o;
    o.machineType = "G1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = Device(o);
        device->InjectFault(c.upload ? FakeDevice::CALL_G1_IMPORT : FakeDevice::CALL_G1_EXPORT, c.fault);
        CSVTransporterG1 g1;
        g1.StartSession("127.0.0.1", USER, PASSWORD);
        LogCapture log;
        // Downloads here ask for no items, so the fault decides the result.
        const ErrorInfo err = c.upload ? g1.UploadCSV("data") : g1.DownloadCSV({}).second;
        EXPECT_EQ(err, c.error);
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
        EXPECT_EQ(device->Journal().size(), 1u);  // nothing repeated after the request went out
        EXPECT_EQ(log.Text().find(PASSWORD), std::string::npos);
    }
}

TEST_F(DeviceTest, G1PlainOnlyServiceIsReachedInTheClearWhenItNeverSpokeTls) {
    FakeDevice::Options o;
    o.machineType = "G1";
    // A service that never spoke TLS gets the plain fallback for both export and import.
    o.g1Tls = false;  // answers the TLS greeting with "HTTP/1.1 400 Bad Request"
    o.user = USER;
    o.password = PASSWORD;
    auto device = Device(o);
    LogCapture log;
    CSVTransporterG1 g1;
    g1.StartSession("127.0.0.1", USER, PASSWORD);
    auto [csv, err] = g1.DownloadCSV({MASTER});
    ASSERT_FALSE(err) << log.Text();
    EXPECT_EQ(*csv, device->Csv());
    EXPECT_TRUE(log.Has("answered in plain HTTP; trying plain HTTP."));
    const std::string upload = FakeDevice::DefaultCsv() + "extra,line,\"x\"\r\n";
    g1.StartSession("127.0.0.1", USER, PASSWORD);
    EXPECT_FALSE(g1.UploadCSV(upload));
    EXPECT_EQ(device->Csv(), upload);
    const auto journal = device->Journal();
    ASSERT_EQ(journal.size(), 2u);
    // Both requests reach the journal, over plain http.
    for (const auto& e : journal) EXPECT_EQ(e.scheme, "http");
    EXPECT_EQ(log.Text().find(PASSWORD), std::string::npos);
    // Nothing to pin: the port never showed a certificate.
    EXPECT_FALSE(pins->Get("127.0.0.1:" + std::to_string(device->G1Port())));
}

TEST_F(DeviceTest, G1CredentialsNeverGoInTheClearToAServiceThatSpeaksTls) {
    struct Case {
        std::string name;
        FakeDevice::Options options;
        bool pinned = false;
    };
    // Each option set stands for a service on the G1 port that refuses a plain fallback. One
    // answers the TLS greeting with an alert, one drops it, one answers in plain text where a pin
    // exists, and one has the port closed. Both transfers fail with GENERAL_FAILURE.
    FakeDevice::Options alert;
    alert.g1Tls = false;
    alert.g1TlsGreeting = test::PlainFront::Greeting::TlsAlert;
    FakeDevice::Options dropped;
    dropped.g1Tls = false;
    dropped.g1TlsGreeting = test::PlainFront::Greeting::Close;
    FakeDevice::Options plain;
    plain.g1Tls = false;
    FakeDevice::Options closed;
    closed.g1Open = false;
    const std::vector<Case> cases = {{"a TLS alert", alert},
                                     {"a dropped handshake", dropped},
                                     // It spoke TLS before (a pin exists): whoever answers in plain
                                     // HTTP now is not given the secrets.
                                     {"plain text where a certificate is pinned", plain, true},
                                     {"a closed port", closed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = Device(c.options);
        if (c.pinned) {
            // The first check of this fingerprint pins it, as if TLS had been seen on this port
            // earlier.
            ASSERT_EQ(
                pins->CheckOrPin("127.0.0.1:" + std::to_string(device->G1Port()), device->Cert().Fingerprint()).verdict,
                CertPinStore::Verdict::Pinned);
        }
        CSVTransporterG1 g1;
        g1.StartSession("127.0.0.1", USER, PASSWORD);
        EXPECT_EQ(g1.DownloadCSV({}).second, WordRef(GENERAL_FAILURE));
        EXPECT_EQ(g1.UploadCSV("data"), WordRef(GENERAL_FAILURE));
        // The service never gets a request it could read: the TLS greeting it saw carries no
        // credentials, and no plain retry follows.
        EXPECT_TRUE(device->Journal().empty());
    }
}

TEST_F(DeviceTest, G1AddressesThatCannotEnterAUrl) {
    FakeDevice::Options o;
    o.machineType = "G1";
    auto device = Device(o);
    // Each address carries a path, a trailing colon, a user part, another host or nothing at all.
    // ServiceUrl returns "" for each, and both transfers fail without any request.
    for (const std::string server :
         {"127.0.0.1/x?", "127.0.0.1:49101/../", "127.0.0.1:", "evil.example:49101", "127.0.0.1@x", ""}) {
        SCOPED_TRACE(server);
        CSVTransporterG1 g1;
        g1.StartSession(server, USER, PASSWORD);
        EXPECT_EQ(g1.ServiceUrl("serverservice/export"), "");
        EXPECT_EQ(g1.DownloadCSV({}).second, WordRef(GENERAL_FAILURE));
        EXPECT_EQ(g1.UploadCSV("x"), WordRef(GENERAL_FAILURE));
    }
    EXPECT_TRUE(device->Journal().empty());
    CSVTransporterG1 g1;
    // Leading zeros in the address and the port are dropped. The URL then gets the service path
    // and a username and password query, in plain http.
    g1.StartSession("127.000.000.001:0049101", "u", "p");
    EXPECT_EQ(g1.ServiceUrl("serverservice/export"),
              "http://127.0.0.1:49101/serverservice/export?username=u&password=p");
}

// ---------------------------------------------------------------------------------------------
// Chips

TEST_F(DeviceTest, TheTransporterChipsWorkThroughTheBoard) {
    // The two transporter chips are plugged into a Board next to a SOAP client chip and reached
    // only through the board's APIs.
    auto device = Device();
    VelmoSoapClient soap(CHIP_ID_VELMO_SOAP_CLIENT);
    CSVTransporterG1Chip g1(CHIP_ID_CSV_TRANSPORTER_G1);
    CSVTransporterG2Chip g2(CHIP_ID_CSV_TRANSPORTER_G2, FAST);
    Board board;
    // PlugInChip and Start both return no error on success.
    ASSERT_FALSE(board.PlugInChip(&soap));
    ASSERT_FALSE(board.PlugInChip(&g1));
    ASSERT_FALSE(board.PlugInChip(&g2));
    ASSERT_FALSE(board.Start());

    board.GetApi(API_CSV_START_SESSION_G2)("127.0.0.1", USER, PASSWORD);
    auto [csv, err] = board.GetApi(API_CSV_DOWNLOAD_G2)({MASTER});
    ASSERT_FALSE(err);
    EXPECT_EQ(*csv, device->Csv());
    board.GetApi(API_CSV_START_SESSION_G2)("127.0.0.1", USER, PASSWORD);
    const std::string uploaded = FakeDevice::DefaultCsv() + "uploaded\r\n";
    // A G2 upload through the board replaces the device's CSV.
    EXPECT_FALSE(board.GetApi(API_CSV_UPLOAD_G2)(uploaded));
    EXPECT_EQ(device->Csv(), uploaded);

    board.GetApi(API_CSV_START_SESSION_G1)("127.0.0.1", USER, PASSWORD);
    auto [g1csv, g1err] = board.GetApi(API_CSV_DOWNLOAD_G1)({MASTER});
    ASSERT_FALSE(g1err);
    // The same fake device serves G1 too, so the G1 download returns the file that G2 uploaded.
    EXPECT_EQ(*g1csv, uploaded);
}
