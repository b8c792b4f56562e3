/*
 * Exercises the dealer document layer with GoogleTest. DealerAppDocs::Validate checks each
 * document kind's required keys against its version string, upgrades older documents to the
 * current version, and reports an outcome as an error word plus an optional failure code; Patch,
 * the server file writer and the name lookups are checked alongside it. The editor views
 * (MeterPostSettings, DealerInfoSettings, BulletinSettings, BulletinMessage, SmtpSettings) are
 * checked for tolerant reading, for writing back with unknown keys kept, and for Check functions
 * that return the first failing message word or std::nullopt. Each test builds its own input from
 * DefaultDocument or literals, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DealerAppDocs.h"
#include "UtilJson.h"

using namespace glx;
using nlohmann::json;

namespace {

// Expected results built once. Tests compare Validate and Check results against these with
// EXPECT_EQ, so each must equal what the library builds for the same word.
const ErrorInfo kTemp = WordRef(TEMP_ERROR);
const ErrorInfo kMismatch = WordRef(Common::APP_CFG_VERSION_MISMATCH);
const ErrorInfo kInternal = WordRef(INTERNAL_ERROR);

// A meter-reading document of the given version holding exactly the keys that version must have.
json MeterPostOf(const std::string& version) {
    json d = DealerAppDocs::DefaultDocument(DealerDoc::MeterPost);
    d["version"] = version;
    if (version < "0.0.0.4") {
        d.erase("toner_warning");
        d.erase("scan_counter");
    }
    if (version < "0.0.0.3") d.erase("email_language");
    return d;
}

// A complete text-mode message with a daily 08:00 to 17:00 window. Tests erase one key at a time
// from it to probe the per-message must-keys, and the editor tests reuse it as a valid starting
// message.
json TextMessage(const std::string& text) {
    return {{"message", text},
            {"url", ""},
            {"display_mode", "text"},
            {"image", nullptr},
            {"timing", {{"type", "daily"}, {"value", {{"begin_time", "08:00"}, {"end_time", "17:00"}}}}}};
}

// Checks that pass everything except what a test means to catch.
TextChecks PassingChecks() {
    // Stands in for the real text checks so each case fails only on the rule it targets. An empty
    // TextChecks makes CheckMeterPostSettings return kInternal (see the end of
    // ChecksGiveTheEditorMessages).
    TextChecks c;
    // Rejects only addresses without '@'. The returned word carries the address itself, so cases
    // can expect invalid_email_format with the exact offending entry.
    c.emailFormat = [](const std::string& a) -> ErrorInfo {
        if (a.find('@') == std::string::npos) return WordRef("invalid_email_format", {a});
        return std::nullopt;
    };
    // Returns a bool rather than an ErrorInfo and rejects only a doubled dot. The SMTP case
    // "a..b@c" relies on this check, not on emailFormat.
    c.emailCharacters = [](const std::string& a) { return a.find("..") == std::string::npos; };
    return c;
}

// Builds a bulletin timing. The defaults span the whole day, and the weekday, month day and date
// are empty unless a case sets them.
BulletinTiming T(std::string type, std::string begin = "00:00", std::string end = "23:59", std::string weekDay = "",
                 std::string monthDay = "", std::string date = "") {
    BulletinTiming t;
    t.type = std::move(type);
    t.beginTime = std::move(begin);
    t.endTime = std::move(end);
    t.weekDay = std::move(weekDay);
    t.monthDay = std::move(monthDay);
    t.targetDate = std::move(date);
    return t;
}

// Acceptance means no error and no failure code at all. The reason text is streamed so a failing
// case shows why Validate refused it.
void ExpectAccepted(const DealerDocCheck& r) {
    EXPECT_FALSE(r.error) << r.reason;
    EXPECT_FALSE(r.failureCode);
}

// A verify failure pairs the temporary error with FERROR_APP_CONFIG_VERIFY_FAILED. This differs
// from a version mismatch (kMismatch with the same code) and from a bad dealer_server (kTemp with
// no code).
void ExpectVerifyFailed(const DealerDocCheck& r) {
    EXPECT_EQ(r.error, kTemp) << r.reason;
    EXPECT_EQ(r.failureCode, std::optional<std::string>(Common::FERROR_APP_CONFIG_VERIFY_FAILED));
}

}  // namespace

// ---- Release checks -------------------------------------------------------------------------

TEST(DealerDocValidate, DefaultsPassAndKeepTheirVersion) {
    // Every registered kind's default must validate unchanged and carry the version listed in
    // AllInfo. Raising a version therefore means updating the default document and the info entry
    // together.
    for (const auto& info : DealerAppDocs::AllInfo()) {
        SCOPED_TRACE(std::string(info.configName));
        const json d = DealerAppDocs::DefaultDocument(info.doc);
        const DealerDocCheck r = DealerAppDocs::Validate(info.doc, d);
        ExpectAccepted(r);
        EXPECT_EQ(r.document, d);
        EXPECT_EQ(r.document["version"], std::string(info.version));
    }
}

TEST(DealerDocValidate, MissingKeysFollowTheVersion) {
    struct Case {
        const char* name;
        DealerDoc doc;
        json value;
        bool accepted;
    };
    json noVersion = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    noVersion.erase("version");
    json textVersion = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    // An integer version is refused rather than converted to text.
    textVersion["version"] = 3;
    json mp4NoToner = MeterPostOf("0.0.0.4");
    mp4NoToner.erase("toner_warning");
    json mp3NoScan = MeterPostOf("0.0.0.3");  // scan_counter only required from 0.0.0.4
    json mp3NoLang = MeterPostOf("0.0.0.3");
    mp3NoLang.erase("email_language");
    json mpNoDealerId = MeterPostOf("0.0.0.5");
    mpNoDealerId.erase("dealer_id");
    json diNoImage = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    diNoImage.erase("image");
    json diNoHyperlink = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    diNoHyperlink.erase("hyperlink");  // not a must key
    json bl3NoBoundary = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    bl3NoBoundary.erase("boundary");
    json bl2NoBoundary = bl3NoBoundary;
    bl2NoBoundary["version"] = "0.0.0.2";
    json blListNotList = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    // A message_list that is a string rather than an array fails the check instead of being
    // treated as empty.
    blListNotList["message_list"] = "none";

    const std::vector<Case> cases{
        {"not an object", DealerDoc::MeterPost, json::array(), false},
        {"no version", DealerDoc::DealerInfo, noVersion, false},
        {"version not text", DealerDoc::DealerInfo, textVersion, false},
        {"0.0.0.4 without toner_warning", DealerDoc::MeterPost, mp4NoToner, false},
        {"0.0.0.3 without scan_counter", DealerDoc::MeterPost, mp3NoScan, true},
        {"0.0.0.3 without email_language", DealerDoc::MeterPost, mp3NoLang, false},
        {"without dealer_id", DealerDoc::MeterPost, mpNoDealerId, false},
        {"contact without image", DealerDoc::DealerInfo, diNoImage, false},
        {"contact without hyperlink", DealerDoc::DealerInfo, diNoHyperlink, true},
        {"bulletin 0.0.0.3 without boundary", DealerDoc::Bulletin, bl3NoBoundary, false},
        {"bulletin 0.0.0.2 without boundary", DealerDoc::Bulletin, bl2NoBoundary, true},
        {"message list not a list", DealerDoc::Bulletin, blListNotList, false},
    };
    // Each case checks only the outcome shape: an accepted case must carry no error, and a refused
    // case must match the verify-failure pair.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DealerDocCheck r = DealerAppDocs::Validate(c.doc, c.value);
        if (c.accepted)
            ExpectAccepted(r);
        else
            ExpectVerifyFailed(r);
    }
}

TEST(DealerDocValidate, BulletinMessagesNeedTheirKeys) {
    json doc = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    json msg = TextMessage("Closed on Friday");
    msg.erase("display_mode");
    doc["message_list"] = json::array({TextMessage("Hello"), msg});
    ExpectVerifyFailed(DealerAppDocs::Validate(DealerDoc::Bulletin, doc));

    // The same message is complete for a 0.0.0.2 bulletin, and becomes a text message.
    doc["version"] = "0.0.0.2";
    doc.erase("boundary");
    doc["message_list"][1].erase("image");
    const DealerDocCheck r = DealerAppDocs::Validate(DealerDoc::Bulletin, doc);
    ExpectAccepted(r);
    EXPECT_EQ(r.document["version"], "0.0.0.3");
    EXPECT_EQ(r.document["boundary"], 1);
    for (const json& m : r.document["message_list"]) {
        EXPECT_EQ(m["display_mode"], "text");
        EXPECT_TRUE(m["image"].is_null());
    }
    EXPECT_EQ(r.document["message_list"][1]["message"], "Closed on Friday");

    // The url key is required in each message even at the current version, independent of display
    // mode.
    json noUrl = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    json m2 = TextMessage("x");
    m2.erase("url");
    noUrl["message_list"] = json::array({m2});
    ExpectVerifyFailed(DealerAppDocs::Validate(DealerDoc::Bulletin, noUrl));
}

TEST(DealerDocValidate, TooOldVersionIsAMismatch) {
    // A version below the oldest supported one gives kMismatch, but it still carries the
    // verify-failed code, so callers that read only the code cannot tell the two apart.
    const DealerDocCheck r = DealerAppDocs::Validate(DealerDoc::MeterPost, MeterPostOf("0.0.0.1"));
    EXPECT_EQ(r.error, kMismatch);
    EXPECT_EQ(r.failureCode, std::optional<std::string>(Common::FERROR_APP_CONFIG_VERIFY_FAILED));
    // Versions compare as text: "0.0.0.10" sorts before "0.0.0.2".
    json d = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    d["version"] = "0.0.0.10";
    EXPECT_EQ(DealerAppDocs::Validate(DealerDoc::DealerInfo, d).error, kMismatch);
}

TEST(DealerDocValidate, MeterPostUpgrades) {
    // 0.0.0.2: completed with the defaults.
    DealerDocCheck r = DealerAppDocs::Validate(DealerDoc::MeterPost, MeterPostOf("0.0.0.2"));
    ExpectAccepted(r);
    EXPECT_EQ(r.document["version"], "0.0.0.5");
    EXPECT_EQ(r.document["email_language"], "English");
    EXPECT_EQ(r.document["scan_counter"], "off");
    EXPECT_EQ(r.document["toner_warning"], DealerAppDocs::DefaultTonerWarning());

    // 0.0.0.3: the language stays, the scanner counter and toner warning are new.
    json v3 = MeterPostOf("0.0.0.3");
    v3["email_language"] = "Deutsch";
    r = DealerAppDocs::Validate(DealerDoc::MeterPost, v3);
    ExpectAccepted(r);
    EXPECT_EQ(r.document["email_language"], "Deutsch");
    EXPECT_EQ(r.document["scan_counter"], "off");
    EXPECT_EQ(r.document["toner_warning"], DealerAppDocs::DefaultTonerWarning());

    // 0.0.0.4: only the 20 % and 5 % notices are reset.
    json v4 = MeterPostOf("0.0.0.4");
    v4["scan_counter"] = "on";
    v4["toner_warning"] = {
        {"toner_remain_detect_20", true}, {"toner_remain_detect", true}, {"toner_remain_detect_5", true},
        {"send_reminder", true},          {"reminder_day", "7"},         {"vendor_extra", 1}};
    r = DealerAppDocs::Validate(DealerDoc::MeterPost, v4);
    ExpectAccepted(r);
    EXPECT_EQ(r.document["scan_counter"], "on");
    const json& tw = r.document["toner_warning"];
    EXPECT_EQ(tw["toner_remain_detect_20"], false);
    EXPECT_EQ(tw["toner_remain_detect_5"], false);
    EXPECT_EQ(tw["toner_remain_detect"], true);
    EXPECT_EQ(tw["send_reminder"], true);
    EXPECT_EQ(tw["reminder_day"], "7");
    EXPECT_EQ(tw["vendor_extra"], 1);

    // A toner warning that is no object cannot be upgraded.
    v4["toner_warning"] = "on";
    ExpectVerifyFailed(DealerAppDocs::Validate(DealerDoc::MeterPost, v4));
}

TEST(DealerDocValidate, ContactUpgradeNewerVersionsAndUnknownKeys) {
    json d = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    d["version"] = "0.0.0.2";
    d.erase("hyperlink");
    d["future_key"] = {{"a", 1}};
    DealerDocCheck r = DealerAppDocs::Validate(DealerDoc::DealerInfo, d);
    ExpectAccepted(r);
    EXPECT_EQ(r.document["hyperlink"], json({{"hyperlink_text", ""}, {"hyperlink_url", ""}}));
    EXPECT_EQ(r.document["future_key"], json({{"a", 1}}));
    EXPECT_EQ(r.document["version"], "0.0.0.3");

    d = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    d["version"] = "0.0.0.9";
    d["hyperlink"]["hyperlink_text"] = "Shop";
    r = DealerAppDocs::Validate(DealerDoc::DealerInfo, d);
    ExpectAccepted(r);
    EXPECT_EQ(r.document["version"], "0.0.0.3");
    EXPECT_EQ(r.document["hyperlink"]["hyperlink_text"], "Shop");
}

// For every document kind, a missing, incomplete or non-object dealer_server gives kTemp with no
// failure code. It is checked separately from the verify-failure path.
TEST(DealerDocValidate, DealerServerIsRequiredWithoutAnEvent) {
    struct Case {
        const char* name;
        json server;  // null: key removed
    };
    const std::vector<Case> cases{
        {"missing", nullptr},
        {"no interval", {{"url", ""}}},
        {"no url", {{"interval", "1"}}},
        {"not an object", "http://x"},
    };
    for (const auto& info : DealerAppDocs::AllInfo()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(info.configName) + ": " + c.name);
            json d = DealerAppDocs::DefaultDocument(info.doc);
            // A null case stands for removing the key; any other value replaces the server object.
            if (c.server.is_null())
                d.erase("dealer_server");
            else
                d["dealer_server"] = c.server;
            const DealerDocCheck r = DealerAppDocs::Validate(info.doc, d);
            EXPECT_EQ(r.error, kTemp);
            EXPECT_FALSE(r.failureCode);
        }
    }
}

// Patch adds missing keys, including nested ones such as interval "0.5", and leaves existing
// values alone. Which keys it adds depends on the kind: MeterPost gains sender_mail, while
// Bulletin gains neither dealer_id nor sender_mail.
TEST(DealerDocPatch, FillsOnlyWhatIsMissing) {
    json mp = {{"dealer_server", {{"url", "http://a"}}}, {"dealer_id", "C-1"}};
    DealerAppDocs::Patch(DealerDoc::MeterPost, mp);
    EXPECT_EQ(mp["dealer_server"]["interval"], "0.5");
    EXPECT_EQ(mp["dealer_id"], "C-1");
    EXPECT_EQ(mp["sender_mail"], "");

    json bl = {{"dealer_server", {{"url", ""}, {"interval", "3"}}}};
    DealerAppDocs::Patch(DealerDoc::Bulletin, bl);
    EXPECT_EQ(bl["dealer_server"]["interval"], "3");
    EXPECT_FALSE(bl.contains("dealer_id"));
    EXPECT_FALSE(bl.contains("sender_mail"));
}

TEST(DealerDocFiles, ServerFileIsWrappedInTheProgramFormat) {
    json d = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    d["dealer_info"] =
        "Gr\xc3\xbc\xc3\x9f"
        "e";
    // ServerFileText returns the text plus an error word. The text must be usable only when that
    // error is empty.
    const auto [text, err] = DealerAppDocs::ServerFileText(DealerDoc::DealerInfo, d);
    ASSERT_FALSE(err);
    EXPECT_EQ(DealerAppDocs::ServerFileName(DealerDoc::DealerInfo), "ContactInformation.json");
    EXPECT_EQ(text.find("{\n    \"dealerInfo\": {\n        \"dealer_info\": \"Gr\\u00fc\\u00dfe\""), 0u) << text;
    // Reading the file back gives the same JSON as Wrap, so the escaping loses nothing.
    EXPECT_EQ(UtilJson::LoadFromString(text).first, DealerAppDocs::Wrap(DealerDoc::DealerInfo, d));
    EXPECT_EQ(DealerAppDocs::FromTopKey("bulletin"), DealerDoc::Bulletin);
    EXPECT_EQ(DealerAppDocs::FromConfigName("meter_post"), DealerDoc::MeterPost);
    // A name that is not a dealer document config gives an empty optional rather than a default
    // kind.
    EXPECT_FALSE(DealerAppDocs::FromConfigName("smtp"));
}

// ---- Editor views ---------------------------------------------------------------------------

TEST(MeterPostSettings, TolerantReadingOfOlderDocuments) {
    // This old shape stores the addresses as a flat array, has an out-of-range day and an unknown
    // language, and has only the single toner flag.
    const json old = {{"version", "0.0.0.2"},
                      {"address_list", {"a@x.jp", "b@x.jp", "c@x.jp", "d@x.jp"}},
                      {"send_time", {{"type", "every_x_days"}, {"value", {{"day", "400"}, {"date", "2020-01-31"}}}}},
                      {"email_language", "Klingon"},
                      {"toner_warning", {{"toner_remain_detect", true}}}};
    std::vector<WordRef> notices;
    const MeterPostSettings s = MeterPostSettings::FromDocument(old, &notices);
    // The flat array is read as the To list and cut to three entries. The cut yields exactly one
    // notice carrying the limit "3", and the CC list stays empty.
    EXPECT_EQ(s.toList, (std::vector<std::string>{"a@x.jp", "b@x.jp", "c@x.jp"}));
    EXPECT_TRUE(s.ccList.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], WordRef("too_many_to_dest_email", {"3"}));
    EXPECT_EQ(s.senderMail, "");
    EXPECT_EQ(s.dealerId, "");
    EXPECT_EQ(s.settingOption, "cc_enabled");
    EXPECT_EQ(s.counterMode, "all");
    EXPECT_EQ(s.scanCounter, "off");
    // An unknown language falls back to "English". A day of "400" for every_x_days falls back to
    // "1" while its date is kept. The old toner_remain_detect flag becomes detect10, and
    // reminderDay defaults to "10".
    EXPECT_EQ(s.emailLanguage, "English");
    EXPECT_EQ(s.sendTime.day, "1");
    EXPECT_EQ(s.sendTime.date, "2020-01-31");
    EXPECT_TRUE(s.tonerWarning.detect10);
    EXPECT_FALSE(s.tonerWarning.detect20);
    EXPECT_EQ(s.tonerWarning.reminderDay, "10");

    json six = DealerAppDocs::DefaultDocument(DealerDoc::MeterPost);
    // CC entries are capped at five with a single notice naming that limit.
    six["address_list"]["cc_list"] = {"1@x", "2@x", "3@x", "4@x", "5@x", "6@x"};
    notices.clear();
    EXPECT_EQ(MeterPostSettings::FromDocument(six, &notices).ccList.size(), 5u);
    EXPECT_EQ(notices, std::vector<WordRef>{WordRef("too_many_cc_dest_email", {"5"})});
}

TEST(MeterPostSettings, WritesTheCurrentDocumentAndKeepsUnknownKeys) {
    json base = DealerAppDocs::DefaultDocument(DealerDoc::MeterPost);
    base["version"] = "0.0.0.4";
    base["vendor"] = "keep me";
    base["toner_warning"]["vendor_flag"] = true;
    base["send_time"] = {{"type", "weekly"}, {"value", {{"day", "Monday"}, {"time", "08:30"}}}};
    MeterPostSettings s = MeterPostSettings::FromDocument(base);
    EXPECT_EQ(s.sendTime.day, "Monday");
    s.sendTime = SendTime{};  // "off"
    s.toList = {"to@x.jp"};
    const json out = s.ToDocument(base);
    EXPECT_EQ(out["version"], "0.0.0.5");
    EXPECT_EQ(out["vendor"], "keep me");
    EXPECT_EQ(out["toner_warning"]["vendor_flag"], true);
    // A default SendTime is the "off" schedule and writes an empty value object rather than null.
    EXPECT_EQ(out["send_time"], json({{"type", "off"}, {"value", json::object()}}));
    EXPECT_EQ(out["address_list"]["to_list"], json({"to@x.jp"}));
    // A fresh view writes the default document.
    EXPECT_EQ(MeterPostSettings{}.ToDocument(), DealerAppDocs::DefaultDocument(DealerDoc::MeterPost));
    // Every sending interval writes exactly its value keys.
    SendTime x{"every_x_days", "7", "2021-02-03", "09:15"};
    EXPECT_EQ(x.ToJson()["value"], json({{"day", "7"}, {"date", "2021-02-03"}, {"time", "09:15"}}));
    SendTime m{"monthly", "31", "2021-02-03", "09:15"};
    EXPECT_EQ(m.ToJson()["value"], json({{"day", "31"}, {"time", "09:15"}}));
}

TEST(MeterPostSettings, ChecksGiveTheEditorMessages) {
    const TextChecks checks = PassingChecks();
    auto valid = [] {
        MeterPostSettings s;
        s.toList = {"a@x.jp"};
        s.senderMail = "me@x.jp";
        s.dealerId = "CUST-0001";
        s.sendTime = SendTime{"weekly", "Monday", "", "08:30"};
        return s;
    };
    // The valid baseline must pass, otherwise every case below would report the baseline's error
    // instead of its own.
    ASSERT_FALSE(CheckMeterPostSettings(valid(), checks));

    struct Case {
        const char* name;
        std::function<void(MeterPostSettings&)> change;
        ErrorInfo expected;
    };
    const std::vector<Case> cases{
        {"four To",
         [](auto& s) {
             s.toList = {"a@x", "b@x", "c@x", "d@x"};
         },
         WordRef("too_many_to_dest_email", {"3"})},
        {"six CC", [](auto& s) { s.ccList = {"1@x", "2@x", "3@x", "4@x", "5@x", "6@x"}; },
         WordRef("too_many_cc_dest_email", {"5"})},
        {"bad address", [](auto& s) { s.ccList = {"nobody"}; }, WordRef("invalid_email_format", {"nobody"})},
        {"empty sender with To", [](auto& s) { s.senderMail = "  "; }, WordRef("empty_sender_email")},
        {"empty sender without To", [](auto& s) { s.senderMail = "", s.toList.clear(), s.ccList = {"c@x"}; },
         std::nullopt},
        {"customer id of 21", [](auto& s) { s.dealerId = std::string(21, 'A'); },
         WordRef("too_long_customer_id", {std::string(21, 'A'), "20"})},
        {"customer id of 20", [](auto& s) { s.dealerId = std::string(20, 'A'); }, std::nullopt},
        {"customer id with tab", [](auto& s) { s.dealerId = "AB\tC"; },
         WordRef("non_ascii_in_customer_id", {"AB\tC", "3", "\t"})},
        {"customer id with umlaut", [](auto& s) { s.dealerId = "K\xc3\xb6ln"; },
         WordRef("non_ascii_in_customer_id", {"K\xc3\xb6ln", "2", "\xc3\xb6"})},
        {"server URL", [](auto& s) { s.server.url = "ftp://x"; }, WordRef("invalid_url_format")},
        {"server interval", [](auto& s) { s.server.interval = "25"; }, kInternal},
        {"reminder day", [](auto& s) { s.tonerWarning.reminderDay = "31"; }, kInternal},
        {"reminder without notice", [](auto& s) { s.tonerWarning.sendReminder = true; }, kInternal},
        {"weekday", [](auto& s) { s.sendTime.day = "Montag"; }, kInternal},
        {"time", [](auto& s) { s.sendTime.time = "24:00"; }, kInternal},
        {"date out of range",
         [](auto& s) {
             // A date in 2038 is rejected as out of range, so valid dates lie before it.
             s.sendTime = SendTime{"quarterly", "", "2038-01-01", "08:00"};
         },
         kInternal},
        {"date not in the calendar",
         [](auto& s) {
             s.sendTime = SendTime{"once_a_year", "", "2021-02-29", "08:00"};
         },
         kInternal},
        {"leap day",
         [](auto& s) {
             // 2020-02-29 passes and 2021-02-29 fails, so dates are checked against the real
             // calendar including leap years.
             s.sendTime = SendTime{"once_a_year", "", "2020-02-29", "08:00"};
         },
         std::nullopt},
        {"x days",
         [](auto& s) {
             s.sendTime = SendTime{"every_x_days", "366", "2020-02-29", "08:00"};
         },
         kInternal},
        {"language", [](auto& s) { s.emailLanguage = "Latin"; }, kInternal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterPostSettings s = valid();
        c.change(s);
        EXPECT_EQ(CheckMeterPostSettings(s, checks), c.expected);
    }
    // Without the e-mail check there is nothing to check addresses with.
    EXPECT_EQ(CheckMeterPostSettings(valid(), TextChecks{}), kInternal);
}

TEST(EditorTexts, CharactersAndLinesAreCountedWithoutBreaks) {
    // Lines are trimmed, CRLF and LF both split, and blank or space-only lines are dropped.
    EXPECT_EQ(SplitAddressLines(" a@x \r\n\r\n  \nb@x\n"), (std::vector<std::string>{"a@x", "b@x"}));
    // Line breaks are not counted, and the final three-byte UTF-8 sequence counts as one
    // character: 2 + 2 + 1 = 5.
    EXPECT_EQ(CountVisibleChars("ab\r\ncd\n\xe4\xb8\xad"), 5u);
    EXPECT_EQ(CountLines("a\r\nb\nc"), 3u);
    // Empty text still counts as one line.
    EXPECT_EQ(CountLines(""), 1u);

    const TextChecks checks = PassingChecks();
    // Joins n lines of the given width with CRLF. For example, 12 lines of 160 make 1920 visible
    // characters plus 11 breaks.
    auto lines = [](int n, int charsPerLine) {
        std::string t;
        for (int i = 0; i < n; ++i) t += (i ? "\r\n" : "") + std::string(charsPerLine, 'x');
        return t;
    };
    DealerInfoSettings di;
    di.text = lines(12, 160);  // 1920 visible characters
    EXPECT_FALSE(CheckDealerInfoSettings(di, checks));
    // Thirteen short lines exceed the 12-line limit even though the character total is only 130.
    di.text = lines(13, 10);
    EXPECT_EQ(CheckDealerInfoSettings(di, checks), WordRef("too_many_lines", {"12"}));
    // Adding one character to the 1920 allowed makes 1921, which is reported with the limit
    // "1920".
    di.text = lines(12, 160) + "x";
    EXPECT_EQ(CheckDealerInfoSettings(di, checks), WordRef("text_too_long", {"1920"}));
    // Surrounding blanks and trailing breaks are trimmed before counting, so this still fits the
    // 12 lines and 1920 characters.
    di.text = "  " + lines(12, 160) + "\n\n";  // trimmed before counting
    EXPECT_FALSE(CheckDealerInfoSettings(di, checks));

    // Bulletin messages allow 8 lines and 720 characters (8 × 90). Text made only of blanks and
    // breaks counts as empty.
    BulletinMessage m = BulletinMessage::FromJson(TextMessage(lines(8, 90)));
    EXPECT_FALSE(CheckBulletinMessage(m, checks));
    m.message = lines(9, 1);
    EXPECT_EQ(CheckBulletinMessage(m, checks), WordRef("too_many_lines", {"8"}));
    m.message = lines(8, 90) + "y";
    EXPECT_EQ(CheckBulletinMessage(m, checks), WordRef("text_too_long", {"720"}));
    m.message = "  \r\n \n";
    EXPECT_EQ(CheckBulletinMessage(m, checks), WordRef("bulletin_msg_text_empty"));
}

TEST(DealerInfoSettings, ReadWriteAndHyperlink) {
    // A contact holding only text reads with an empty image, display mode "mixed" and the default
    // interval "0.5".
    const DealerInfoSettings old = DealerInfoSettings::FromDocument({{"dealer_info", "Call us"}});
    EXPECT_EQ(old.image, "");
    EXPECT_EQ(old.displayMode, "mixed");
    EXPECT_EQ(old.server.interval, "0.5");

    DealerInfoSettings s;
    s.image = "iVBORw0KGgo=";
    s.displayMode = "text_only";
    json base = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    base["extra"] = 5;
    const json out = s.ToDocument(base);
    EXPECT_EQ(out["image"], "");  // text only stores no picture
    EXPECT_EQ(out["extra"], 5);
    EXPECT_EQ(out["version"], "0.0.0.3");

    const TextChecks checks = PassingChecks();
    // With empty text the trimmed URL also becomes the link text.
    auto [link, err] = CheckContactHyperlink({"", " http://dealer.example/ "}, checks);
    EXPECT_FALSE(err);
    EXPECT_EQ(link.text, "http://dealer.example/");
    EXPECT_EQ(link.url, "http://dealer.example/");
    EXPECT_EQ(CheckContactHyperlink({"Shop", ""}, checks).second, WordRef("contactinfo_hyperlink_url_empty"));
    EXPECT_EQ(CheckContactHyperlink({std::string(161, 't'), "http://a"}, checks).second,
              WordRef("contactinfo_hyperlink_title_too_long", {"160"}));
    EXPECT_EQ(CheckContactHyperlink({"", "http://a/" + std::string(160, 'p')}, checks).second,
              WordRef("contactinfo_hyperlink_title_too_long", {"160"}));
    // A hyperlink with both parts empty is accepted as "no link".
    EXPECT_FALSE(CheckContactHyperlink({"", ""}, checks).second);
}

TEST(BulletinSettings, ReadingAndTheSwitchInterval) {
    json doc = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    doc.erase("message_color");
    doc.erase("boundary");
    doc["switch_time"] = 3;
    // Missing colours default to back "0,0,0" and fore "255,255,255", and a missing boundary reads
    // as 1.
    BulletinSettings s = BulletinSettings::FromDocument(doc);
    EXPECT_EQ(s.backColor, "0,0,0");
    EXPECT_EQ(s.foreColor, "255,255,255");
    EXPECT_EQ(s.boundary, 1);
    EXPECT_EQ(s.switchTime, 3);
    const TextChecks checks = PassingChecks();
    // The switch interval must lie between 5 and 60 seconds inclusive. Both bounds appear in the
    // warning, and 60 passes.
    EXPECT_EQ(CheckBulletinSettings(s, checks),
              WordRef("scope_warning", {"Message Switching Interval (seconds)", "5", "60"}));
    s.switchTime = 60;
    EXPECT_FALSE(CheckBulletinSettings(s, checks));

    doc["boundary"] = 2;
    doc["message_color"] = {{"back_color", ""}, {"fore_color", "1,2"}};
    s = BulletinSettings::FromDocument(doc);
    // A boundary of 2 is out of range and reads as 0. An empty back colour is kept as text, and a
    // two-part fore colour fails to parse.
    EXPECT_EQ(s.boundary, 0);
    EXPECT_EQ(s.backColor, "");
    EXPECT_FALSE(ParseColorText(s.foreColor));
    // Parsing allows blanks after commas and needs exactly three parts, each from 0 to 255.
    EXPECT_EQ(ParseColorText("12, 34,56"), (std::array<int, 3>{12, 34, 56}));
    EXPECT_FALSE(ParseColorText("1,2,256"));
    EXPECT_FALSE(ParseColorText("1,2,3,4"));
    EXPECT_EQ(MakeColorText({0, 128, 255}), "0,128,255");

    // Messages carried by the settings keep keys we do not know.
    json msg = TextMessage("Hi");
    msg["priority"] = "high";
    doc["message_list"] = json::array({msg});
    s = BulletinSettings::FromDocument(doc);
    // Messages read through the settings keep keys the view does not know, and the boundary read
    // as 0 is written back as 0.
    const json out = s.ToDocument(doc);
    EXPECT_EQ(out["message_list"][0]["priority"], "high");
    EXPECT_EQ(out["boundary"], 0);
    EXPECT_EQ(out["version"], "0.0.0.3");
    json tooMany = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    // Eleven messages appended to the default list exceed what CheckBulletinSettings allows and
    // give kInternal.
    for (int i = 0; i < 11; ++i) tooMany["message_list"].push_back(TextMessage("m"));
    EXPECT_EQ(CheckBulletinSettings(BulletinSettings::FromDocument(tooMany), checks), kInternal);
}

TEST(BulletinMessage, DisplayModesAndSchedules) {
    json unknownMode = TextMessage("Hi");
    unknownMode["display_mode"] = "video";
    unknownMode.erase("image");
    BulletinMessage m = BulletinMessage::FromJson(unknownMode);
    // An unknown display mode counts as text, and with the image key removed the optional image is
    // empty.
    EXPECT_FALSE(m.IsImage());
    EXPECT_FALSE(m.image);

    m.displayMode = Common::BULLETIN_DISP_MODE_IMAGE;
    m.image = "iVBORw0KGgo=";
    // In image mode the written message is empty and the image is stored. Switching back to text
    // writes the kept message and a null image.
    json out = m.ToJson(unknownMode);
    EXPECT_EQ(out["message"], "");
    EXPECT_EQ(out["image"], "iVBORw0KGgo=");
    m.displayMode = Common::BULLETIN_DISP_MODE_TEXT;
    out = m.ToJson();
    EXPECT_EQ(out["message"], "Hi");
    EXPECT_TRUE(out["image"].is_null());

    const TextChecks checks = PassingChecks();
    BulletinMessage img;
    img.displayMode = Common::BULLETIN_DISP_MODE_IMAGE;
    // Image mode without a picture is refused with its own word.
    EXPECT_EQ(CheckBulletinMessage(img, checks), WordRef("bulletin_msg_image_empty"));

    struct Case {
        BulletinTiming timing;
        ErrorInfo expected;
    };
    const std::vector<Case> cases{
        {T("daily", "10:00", "10:00"), WordRef("invalid_bulletin_time")},
        {T("daily", "17:30", "09:00"), WordRef("invalid_bulletin_time")},
        {T("daily", "09:00", "17:30"), std::nullopt},
        {T("weekly", "09:00", "17:30", "Monday"), std::nullopt},
        {T("weekly", "09:00", "17:30", "Funday"), kInternal},
        {T("monthly", "09:00", "17:30", "", "32"), kInternal},
        {T("customized", "09:00", "17:30", "", "", "2037-12-31"), std::nullopt},
        {T("customized", "09:00", "17:30", "", "", "1969-12-31"), kInternal},
        {T("on_toner_error", "23:00", "01:00"), std::nullopt},
        {T("hourly", "09:00", "17:30"), kInternal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing.type + " " + c.timing.beginTime + "-" + c.timing.endTime);
        BulletinMessage t = BulletinMessage::FromJson(TextMessage("x"));
        t.timing = c.timing;
        EXPECT_EQ(CheckBulletinMessage(t, checks), c.expected);
    }
    BulletinTiming cond = T("on_no_paper_warning");
    // Condition timings write a null value because they carry no time window.
    EXPECT_TRUE(cond.ToJson()["value"].is_null());
    BulletinTiming weekly = T("weekly", "08:00", "17:00", "Monday");
    // A weekly timing writes only its begin time, end time and week_day; the empty month day and
    // date are not written.
    EXPECT_EQ(weekly.ToJson(),
              json({{"type", "weekly"},
                    {"value", {{"begin_time", "08:00"}, {"end_time", "17:00"}, {"week_day", "Monday"}}}}));
}

TEST(SmtpSettings, FieldChecksInOrder) {
    const TextChecks checks = PassingChecks();
    const json device = {{"smtpServerName", "mail.example.com"}, {"smtpPortNo", 587},
                         {"useSecureConnection", "ON"},          {"smtpAuthentication", "OFF"},
                         {"smtpAuthEmailAddress", "a@b.jp"},     {"smtpAuthUserName", "user"},
                         {"smtpAuthEncryption", "ACTIVE"},       {"deviceOnly", 7}};
    // The numeric port is read as text and written back as a number. A missing password stays
    // empty and is written as null, and device-only keys are kept.
    const SmtpSettings base = SmtpSettings::FromDocument(device);
    EXPECT_EQ(base.port, "587");
    EXPECT_TRUE(base.useSecureConnection);
    EXPECT_FALSE(base.password);
    ASSERT_FALSE(CheckSmtpSettings(base, checks));
    const json out = base.ToDocument(device);
    EXPECT_EQ(out["smtpPortNo"], 587);
    EXPECT_TRUE(out["smtpAuthPassword"].is_null());
    EXPECT_EQ(out["deviceOnly"], 7);

    // Field names in messages come from default labels; SmtpLabels can replace them, as the final
    // port case shows.
    const WordRef server("entry_invalid_what", {"SMTP Server Name"});
    const WordRef port("entry_invalid_what", {"SMTP Port No."});
    struct Case {
        const char* name;
        std::function<void(SmtpSettings&)> change;
        ErrorInfo expected;
    };
    const std::vector<Case> cases{
        {"empty server", [](auto& s) { s.serverName = ""; }, std::nullopt},
        {"server with blank", [](auto& s) { s.serverName = "mail server"; }, server},
        {"server too long", [](auto& s) { s.serverName = std::string(128, 'm'); },
         WordRef("entry_too_long_what", {"SMTP Server Name", "127"})},
        {"server non-ASCII", [](auto& s) { s.serverName = "m\xc3\xa4il"; }, server},
        {"port 0", [](auto& s) { s.port = "0"; }, port},
        {"port 65536", [](auto& s) { s.port = "65536"; }, port},
        {"port 65535", [](auto& s) { s.port = "65535"; }, std::nullopt},
        {"port leading blank", [](auto& s) { s.port = " 25"; }, port},
        {"port letter", [](auto& s) { s.port = "2a"; }, port},
        {"port empty", [](auto& s) { s.port = ""; }, port},
        {"port huge", [](auto& s) { s.port = "99999999999999999999"; }, port},
        {"address without @", [](auto& s) { s.emailAddress = "plain"; }, std::nullopt},
        {"address too long", [](auto& s) { s.emailAddress = std::string(129, 'a'); },
         WordRef("entry_too_long_what", {"SMTP Auth. Email Address", "128"})},
        {"address characters", [](auto& s) { s.emailAddress = "a..b@c"; },
         WordRef("entry_invalid_what", {"SMTP Auth. Email Address"})},
        {"user blank", [](auto& s) { s.userName = "a b"; }, WordRef("entry_invalid_what", {"SMTP Auth. User Name"})},
        {"user non-ASCII", [](auto& s) { s.userName = "\xe7\x94\xa8"; }, WordRef("non_ascii_found")},
        {"user too long", [](auto& s) { s.userName = std::string(192, 'u'); },
         WordRef("entry_too_long_what", {"SMTP Auth. User Name", "191"})},
        {"password too long", [](auto& s) { s.password = std::string(129, 'p'); }, WordRef("entry_too_long", {"128"})},
        {"password empty", [](auto& s) { s.password = ""; }, std::nullopt},
        {"encryption", [](auto& s) { s.encryption = "SOMETIMES"; }, kInternal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpSettings s = base;
        c.change(s);
        EXPECT_EQ(CheckSmtpSettings(s, checks), c.expected);
    }
    SmtpLabels de;
    de.port = "SMTP-Port";
    SmtpSettings s = base;
    s.port = "x";
    EXPECT_EQ(CheckSmtpSettings(s, checks, de), WordRef("entry_invalid_what", {"SMTP-Port"}));

    // The two entries are compared first. Only matching entries are then checked for blanks and
    // non-ASCII, and 128 characters are accepted.
    EXPECT_EQ(CheckSmtpPassword("abc", "abd"), WordRef("password_not_match"));
    EXPECT_EQ(CheckSmtpPassword("a c", "a c"), WordRef("entry_invalid"));
    EXPECT_EQ(CheckSmtpPassword("p\xc3\xa4ss", "p\xc3\xa4ss"), WordRef("entry_invalid"));
    EXPECT_FALSE(CheckSmtpPassword(std::string(128, 'p'), std::string(128, 'p')));
}

TEST(SmtpSettings, SaveFileAndLogNeverCarryThePassword) {
    const json v = {{"smtpServerName", "mail.example.com"}, {"smtpPortNo", 25},
                    {"smtpAuthUserName", "user"},           {"smtpAuthEmailAddress", "a@b.jp"},
                    {"smtpAuthPassword", "S3cret!"},        {"smtpAuthEncryption", "AUTO_SELECT"}};
    // The save-file form drops the password key entirely while keeping the other fields.
    const json saved = SmtpForSaveFile(v);
    EXPECT_FALSE(saved.contains("smtpAuthPassword"));
    EXPECT_EQ(saved["smtpServerName"], "mail.example.com");
    // The default log mask hides the server, user and address as well as the password. Passing
    // false hides only the password.
    const std::string full = MaskSmtpForLog(v).dump();
    const std::string partial = MaskSmtpForLog(v, false).dump();
    for (const char* secret : {"S3cret!", "mail.example.com", "user", "a@b.jp"})
        EXPECT_EQ(full.find(secret), std::string::npos) << secret;
    EXPECT_EQ(partial.find("S3cret!"), std::string::npos);
    EXPECT_NE(partial.find("mail.example.com"), std::string::npos);
}

// ---- Priority and configuration info ----------------------------------------------------------

TEST(PriorityDoc, ShapeAndPriorityName) {
    // Two entries share id-b, and the name lookup returns the later one, "Scan 2".
    json doc = {{"priority-func-id", "id-b"},
                {"func-priority",
                 {{"func",
                   {{{"id", "id-a"}, {"name", "Copy"}},
                    {{"id", "id-b"}, {"name", "Scan"}},
                    {{"id", "id-b"}, {"name", "Scan 2"}}}}}}};
    EXPECT_FALSE(PriorityDoc::CheckShape(doc));
    EXPECT_EQ(PriorityDoc::PriorityFuncName(doc), std::optional<std::string>("Scan 2"));
    // Setting by name stores that entry's id. An unknown name returns false.
    EXPECT_TRUE(PriorityDoc::SetPriorityByName(doc, "Copy"));
    EXPECT_EQ(doc["priority-func-id"], "id-a");
    EXPECT_FALSE(PriorityDoc::SetPriorityByName(doc, "Fax"));
    doc["priority-func-id"] = nullptr;
    EXPECT_FALSE(PriorityDoc::PriorityFuncName(doc));

    // CheckShape returns an error for a non-object document, a func that is not an array, or an id
    // that is not text.
    EXPECT_TRUE(PriorityDoc::CheckShape(json::array()));
    EXPECT_TRUE(PriorityDoc::CheckShape({{"func-priority", {{"func", "x"}}}}));
    EXPECT_TRUE(PriorityDoc::CheckShape({{"priority-func-id", 5}, {"func-priority", {{"func", json::array()}}}}));

    const std::string launcher =
        "#Intent;action=android.intent.action.MAIN;component=com.android.launcher/.Launcher;end";
    // The name "home" matches in any letter case but not as a prefix, and the intent must name the
    // launcher component.
    EXPECT_TRUE(PriorityDoc::IsLauncherFunction("home", launcher));
    EXPECT_TRUE(PriorityDoc::IsLauncherFunction("HOME", launcher));
    EXPECT_FALSE(PriorityDoc::IsLauncherFunction("Home", "#Intent;component=jp.co.velmo.home/.Main;end"));
    EXPECT_FALSE(PriorityDoc::IsLauncherFunction("Homepage", launcher));
}

TEST(ConfigInfoDoc, ReadingASaveFile) {
    // A null input yields the default document with grid "4*3" and panel "G2".
    ConfigInfo info = ConfigInfoDoc::Read(nullptr);
    EXPECT_EQ(info.document, ConfigInfoDoc::Default());
    EXPECT_EQ(info.gridArray, "4*3");
    EXPECT_EQ(info.panelType, "G2");

    info = ConfigInfoDoc::Read({{"dzncfgInfo", {{"id_100141", "invalid"}, {"displayKind", "HXPanelG2.5"}}}});
    EXPECT_EQ(info.gridArray, "3*2");
    EXPECT_EQ(info.panelType, "G2.5");
    EXPECT_FALSE(info.document["dzncfgInfo"].contains("version"));
    EXPECT_EQ(ConfigInfoDoc::ForSave(info.document)["dzncfgInfo"]["version"], "0.0.0.1");

    // An id_100141 value of "maybe" keeps grid "4*3". A missing displayKind is filled as
    // "HXPanelG2", and unrelated top-level keys survive.
    info = ConfigInfoDoc::Read({{"dzncfgInfo", {{"version", "0.0.0.1"}, {"id_100141", "maybe"}}}, {"x", 1}});
    EXPECT_EQ(info.gridArray, "4*3");
    EXPECT_EQ(info.panelType, "G2");
    EXPECT_EQ(info.document["dzncfgInfo"]["displayKind"], "HXPanelG2");
    EXPECT_EQ(info.document["x"], 1);
    // An unrecognised panel kind falls back to "G2".
    info = ConfigInfoDoc::Read({{"dzncfgInfo", {{"displayKind", "HXPanelG9"}}}});
    EXPECT_EQ(info.panelType, "G2");
}
