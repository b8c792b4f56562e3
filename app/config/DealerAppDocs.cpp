#include "DealerAppDocs.h"

#include <algorithm>
#include <exception>

#include "PanelProfile.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilJson.h"

namespace glx {

using nlohmann::json;

namespace {

// Info indexes this array by the DealerDoc value, so the rows must stay in the enum's order and
// their count must match the array size.
constexpr std::array<DealerDocInfo, 3> DOC_INFO{{
    {DealerDoc::MeterPost, "meter_post", Common::METERPOST_TOP_KEY, Common::METERPOST_CFG_FILE, "MeterPost",
     Common::METERPOST_CFG_VERSION, "MeterPost Config"},
    {DealerDoc::DealerInfo, "dealer_info", Common::DEALER_INFO_TOP_KEY, Common::DEALER_INFO_CFG_FILE,
     "ContactInformation", Common::DEALER_INFO_CFG_VERSION, "DealerInfo Config"},
    {DealerDoc::Bulletin, "bulletin", Common::BULLETIN_TOP_KEY, Common::BULLETIN_CFG_FILE, "Bulletin",
     Common::BULLETIN_CFG_VERSION, "Bulletin Config"},
}};

template <std::size_t N>
bool InList(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The byte length of the UTF-8 sequence starting at text[i]; 1 for a byte that starts none, so
// broken text still advances one byte at a time.
std::size_t Utf8SeqLen(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte picks the length: 0xC3 gives 2, 0xE4 gives 3, 0xF0 gives 4; a continuation
    // byte such as 0x80 fits no pattern and counts as 1.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text counts as a single byte.
    if (i + n > text.size()) return 1;
    // Each following byte must have the 10xxxxxx form; otherwise the lead byte stands alone.
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// One view per character: "aé" (3 bytes) gives "a" and "é". The views point into text, which must
// outlive them.
std::vector<std::string_view> SplitChars(std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SeqLen(text, i);
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

std::size_t CountChars(std::string_view text) {
    return SplitChars(text).size();
}

// Printable ASCII as the device fields define it: blank to "~", plus CR and LF.
bool IsAsciiChar(std::string_view ch) {
    // Any multi-byte character fails, since it is not ASCII.
    if (ch.size() != 1) return false;
    const auto c = static_cast<unsigned char>(ch[0]);
    // Tab and the other control characters fail.
    return (c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n';
}

// 0-based character index of the first character that is not printable ASCII.
std::optional<std::size_t> FirstNonAscii(const std::vector<std::string_view>& chars) {
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (!IsAsciiChar(chars[i])) return i;
    return std::nullopt;
}

std::string Trim(std::string_view text) {
    // "  a b \n" gives "a b"; a text of blanks alone gives "".
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto b = text.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const auto e = text.find_last_not_of(blanks);
    return std::string(text.substr(b, e - b + 1));
}

// A non-object, a missing key or a value of another type all give dft.
std::string Str(const json& obj, const char* key, std::string_view dft = "") {
    if (obj.is_object()) {
        auto it = obj.find(key);
        if (it != obj.end() && it->is_string()) return it->get<std::string>();
    }
    return std::string(dft);
}

// A text value that older documents sometimes hold as a number ("day": 7).
std::string TextOrNumber(const json& obj, const char* key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Integers are written in decimal, so 7 becomes "7"; floats, booleans and other types give "".
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// A value that is not a JSON boolean, such as 1 or "true", gives dft.
bool Bool(const json& obj, const char* key, bool dft) {
    if (obj.is_object()) {
        auto it = obj.find(key);
        if (it != obj.end() && it->is_boolean()) return it->get<bool>();
    }
    return dft;
}

json ObjectOr(const json& value) {
    return value.is_object() ? value : json::object();
}

// Whole decimal number within [lo, hi]; nullopt for anything else (signs and blanks included).
std::optional<int> ParseIntIn(std::string_view text, int lo, int hi) {
    // At most 9 digits keeps v below 1,000,000,000, inside int range, so the loop cannot overflow;
    // "007" parses as 7.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

bool IsTimeText(std::string_view t) {
    // Needs exactly "HH:MM" with two digits each: "09:05" passes, "9:05" and "24:00" fail.
    return t.size() == 5 && t[2] == ':' && ParseIntIn(t.substr(0, 2), 0, 23) && ParseIntIn(t.substr(3, 2), 0, 59);
}

bool IsDateText(std::string_view t) {
    // Needs "YYYY-MM-DD" with the year inside MIN_DATE_YEAR..MAX_DATE_YEAR and the month 1 to 12.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    const auto y = ParseIntIn(t.substr(0, 4), Common::MIN_DATE_YEAR, Common::MAX_DATE_YEAR);
    const auto m = ParseIntIn(t.substr(5, 2), 1, 12);
    const auto d = ParseIntIn(t.substr(8, 2), 1, 31);
    if (!y || !m || !d) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    // The day is checked against the month length: "2024-02-29" passes, "2023-02-29" and
    // "2023-04-31" fail, and 2100 is not a leap year since it divides by 100 but not 400.
    const int last = *m == 2 && leap ? 29 : kDays[*m - 1];
    return *d <= last;
}

// Values no control of the editors can produce: a fault of the caller, not of the user.
ErrorInfo Unexpected(std::string_view what, std::string_view value) {
    // Logs the value and gives the generic INTERNAL_ERROR word.
    GLX_ERR("Invalid %s value: \"%s\".", what, value);
    return WordRef(INTERNAL_ERROR);
}

ErrorInfo MissingCheck(const char* which) {
    // Used when a function the caller should have set in TextChecks is empty.
    GLX_ERR("No %s check given.", which);
    return WordRef(INTERNAL_ERROR);
}

ErrorInfo CheckUrlText(const std::string& url, const TextChecks& checks) {
    const std::string u = Trim(url);
    // Blanks around the URL are trimmed; an empty URL needs no check, so a missing URL check
    // matters only when there is text.
    if (u.empty()) return std::nullopt;
    if (!checks.url) return MissingCheck("URL");
    return checks.url(u);
}

ErrorInfo CheckServer(const DealerServer& server, const TextChecks& checks) {
    if (auto e = CheckUrlText(server.url, checks)) return e;
    // The interval must be one of DEALER_SERVER_INTERVAL_LIST, compared as text.
    if (!InList(Common::DEALER_SERVER_INTERVAL_LIST, server.interval))
        return Unexpected("server polling interval", server.interval);
    return std::nullopt;
}

// The rule the contact and message texts share: characters without line breaks, then lines.
ErrorInfo CheckTextLimits(std::string_view text, std::size_t maxChars, std::size_t maxLines) {
    // Line breaks do not count towards maxChars; the character limit is tested before the line
    // limit.
    if (CountVisibleChars(text) > maxChars) return WordRef("text_too_long", {std::to_string(maxChars)});
    if (CountLines(text) > maxLines) return WordRef("too_many_lines", {std::to_string(maxLines)});
    return std::nullopt;
}

// Gives r back with the error word and the reason, which is logged as a warning; only when fire is
// set does it also get FERROR_APP_CONFIG_VERIFY_FAILED as its failure code.
DealerDocCheck Refuse(DealerDocCheck r, const char* errorId, bool fire, std::string reason) {
    r.error = WordRef(errorId);
    if (fire) r.failureCode = Common::FERROR_APP_CONFIG_VERIFY_FAILED;
    r.reason = std::move(reason);
    UtilDebug::WRN(r.reason);
    return r;
}

template <std::size_t N>
std::optional<std::string> MissingMustKey(const json& obj, const std::array<Common::MustKey, N>& keys,
                                          std::string_view version) {
    for (const auto& mk : keys) {
        if (mk.fromVersion && DealerAppDocs::CompareVersion(version, *mk.fromVersion) < 0) continue;
        if (!obj.contains(std::string(mk.key))) return std::string(mk.key);
    }
    return std::nullopt;
}

}  // namespace

// ---- Documents ------------------------------------------------------------------------------

const DealerDocInfo& DealerAppDocs::Info(DealerDoc doc) {
    // The enum value is used as the index with no range check.
    return DOC_INFO[static_cast<std::size_t>(doc)];
}

const std::array<DealerDocInfo, 3>& DealerAppDocs::AllInfo() {
    return DOC_INFO;
}

std::optional<DealerDoc> DealerAppDocs::FromConfigName(std::string_view name) {
    for (const auto& i : DOC_INFO)
        if (i.configName == name) return i.doc;
    return std::nullopt;
}

std::optional<DealerDoc> DealerAppDocs::FromTopKey(std::string_view key) {
    for (const auto& i : DOC_INFO)
        if (i.topKey == key) return i.doc;
    return std::nullopt;
}

int DealerAppDocs::CompareVersion(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

json DealerAppDocs::DefaultDealerServer() {
    return {{"url", ""}, {"interval", Common::DFT_SERVER_INTERVAL}};
}

json DealerAppDocs::DefaultTonerWarning() {
    return {{"toner_remain_detect_20", false},
            {"toner_remain_detect", false},
            {"toner_remain_detect_5", false},
            {"send_reminder", false},
            {"reminder_day", Common::DFT_REMINDER_DAY}};
}

// Each kind starts at its current version with empty lists and texts and the default dealer
// server.
json DealerAppDocs::DefaultDocument(DealerDoc doc) {
    switch (doc) {
        case DealerDoc::MeterPost:
            return {{"version", Common::METERPOST_CFG_VERSION},
                    {"address_list", {{"to_list", json::array()}, {"cc_list", json::array()}}},
                    {"sender_mail", ""},
                    {"dealer_id", ""},
                    {"setting_option", "cc_enabled"},
                    {"counter_mode", "same_as_panel"},
                    {"scan_counter", "off"},
                    {"email_language", "English"},
                    {"dealer_server", DefaultDealerServer()},
                    {"send_time", {{"type", "off"}, {"value", json::object()}}},
                    {"toner_warning", DefaultTonerWarning()}};
        case DealerDoc::DealerInfo:
            return {{"version", Common::DEALER_INFO_CFG_VERSION},
                    {"dealer_info", ""},
                    {"image", ""},
                    {"display_mode", "mixed"},
                    {"dealer_server", DefaultDealerServer()},
                    {"hyperlink", {{"hyperlink_text", ""}, {"hyperlink_url", ""}}}};
        case DealerDoc::Bulletin:
            return {{"version", Common::BULLETIN_CFG_VERSION},
                    {"message_list", json::array()},
                    {"boundary", Common::BOUNDARY_ENABLED},
                    {"message_color", {{"back_color", "0,0,0"}, {"fore_color", "255,255,255"}}},
                    {"switch_time", Common::DFT_BULLETIN_SWITCH_TIME},
                    {"dealer_server", DefaultDealerServer()}};
    }
    // Reached only for a DealerDoc value outside the three cases.
    return json::object();
}

DealerDocCheck DealerAppDocs::Validate(DealerDoc doc, const json& value) {
    const DealerDocInfo& info = Info(doc);
    DealerDocCheck r;
    try {
        // Key checks: anything the later steps would have to guess about counts as a missing key.
        if (!value.is_object())
            return Refuse(std::move(r), TEMP_ERROR, true, Format("The %s config is not a JSON object.", info.topKey));
        auto v = value.find("version");
        if (v == value.end() || !v->is_string())
            return Refuse(std::move(r), TEMP_ERROR, true, Format("The %s config has no version text.", info.topKey));
        const std::string version = v->get<std::string>();

        // Each document kind has its own table of required keys.
        std::optional<std::string> missing;
        switch (doc) {
            case DealerDoc::MeterPost:
                missing = MissingMustKey(value, Common::MUST_KEY_MAP_METER_POST, version);
                break;
            case DealerDoc::DealerInfo:
                missing = MissingMustKey(value, Common::MUST_KEY_MAP_DEALER_INFO, version);
                break;
            case DealerDoc::Bulletin:
                missing = MissingMustKey(value, Common::MUST_KEY_MAP_BULLETIN, version);
                break;
        }
        if (missing)
            return Refuse(std::move(r), TEMP_ERROR, true,
                          Format("Key \"%s\" missing in %s config (version %s).", *missing, info.topKey, version));

        // Each bulletin message must be an object holding its required keys for this version; the
        // first failing message is named by its 0-based index.
        if (doc == DealerDoc::Bulletin) {
            const json& list = value["message_list"];
            if (!list.is_array()) return Refuse(std::move(r), TEMP_ERROR, true, "Bulletin message list is not a list.");
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!list[i].is_object())
                    return Refuse(std::move(r), TEMP_ERROR, true, Format("Bulletin message %d is not an object.", i));
                if (auto k = MissingMustKey(list[i], Common::MUST_KEY_MAP_BULLETIN_MSG, version))
                    return Refuse(std::move(r), TEMP_ERROR, true,
                                  Format("Key \"%s\" missing in bulletin message %d (version %s).", *k, i, version));
            }
        }

        // Key checks run first, so a broken old document reports its missing key instead of the
        // version mismatch.
        if (CompareVersion(version, Common::APP_CFG_MIN_VERSION) < 0)
            return Refuse(std::move(r), Common::APP_CFG_VERSION_MISMATCH, true,
                          Format("The %s config version %s is older than %s.", info.topKey, version,
                                 Common::APP_CFG_MIN_VERSION));

        // Upgrades work on a copy; value itself is never changed.
        json out = value;
        switch (doc) {
            case DealerDoc::MeterPost:
                if (CompareVersion(version, "0.0.0.3") < 0) out["email_language"] = "English";
                if (CompareVersion(version, "0.0.0.4") < 0) {
                    out["scan_counter"] = "off";
                    out["toner_warning"] = DefaultTonerWarning();
                } else if (CompareVersion(version, "0.0.0.5") < 0) {
                    // The 20 % and 5 % notices came with 0.0.0.5; the 10 % notice and the
                    // reminder the user set stay.
                    json& tw = out["toner_warning"];
                    if (!tw.is_object())
                        return Refuse(std::move(r), TEMP_ERROR, true,
                                      "Toner warning of meterPost config is not an object.");
                    tw["toner_remain_detect_20"] = false;
                    tw["toner_remain_detect_5"] = false;
                }
                break;
            case DealerDoc::DealerInfo:
                if (CompareVersion(version, "0.0.0.3") < 0)
                    out["hyperlink"] = {{"hyperlink_text", ""}, {"hyperlink_url", ""}};
                break;
            case DealerDoc::Bulletin:
                if (CompareVersion(version, "0.0.0.3") < 0) {
                    out["boundary"] = Common::BOUNDARY_ENABLED;
                    for (json& m : out["message_list"]) {
                        m["image"] = nullptr;
                        m["display_mode"] = Common::BULLETIN_DISP_MODE_TEXT;
                    }
                }
                break;
        }
        if (version != info.version)
            GLX_DBG("The %s config version %s is taken as %s.", info.topKey, version, info.version);
        // Any accepted version, a newer one included, is rewritten as the current version of this
        // document kind.
        out["version"] = std::string(info.version);

        // A missing or incomplete dealer_server is refused after the upgrades, without a failure
        // code.
        const auto ds = out.find("dealer_server");
        if (ds == out.end() || !ds->is_object() || !ds->contains("url") || !ds->contains("interval"))
            return Refuse(std::move(r), TEMP_ERROR, false,
                          Format("No valid dealer server found in %s config.", info.topKey));

        r.document = std::move(out);
        return r;
    } catch (const std::exception& e) {
        r.document = nullptr;
        return Refuse(std::move(r), TEMP_ERROR, false,
                      Format("Checking %s config failed: %s", info.topKey, UtilDebug::GetExceptionMsg(e)));
    }
}

void DealerAppDocs::Patch(DealerDoc doc, json& value) {
    if (!value.is_object()) return;
    // Adds each missing key of DEALER_CFG_PATCH_MAP with its text value, at the top level or
    // inside an existing object parent; keys already present are never overwritten and a missing
    // parent is not created. MeterPost-only entries are skipped for the other documents.
    for (const auto& p : Common::DEALER_CFG_PATCH_MAP) {
        if (p.meterPostOnly && doc != DealerDoc::MeterPost) continue;
        json* target = &value;
        if (!p.parent.empty()) {
            auto it = value.find(std::string(p.parent));
            if (it == value.end() || !it->is_object()) continue;
            target = &*it;
        }
        if (!target->contains(std::string(p.key))) (*target)[std::string(p.key)] = std::string(p.value);
    }
}

json DealerAppDocs::Wrap(DealerDoc doc, const json& value) {
    // Gives {topKey: value}, the form ServerFileText writes out.
    return {{std::string(Info(doc).topKey), value}};
}

std::pair<std::string, std::optional<std::string>> DealerAppDocs::ServerFileText(DealerDoc doc, const json& value) {
    return UtilJson::SaveToJsonString(Wrap(doc, value));
}

std::string DealerAppDocs::ServerFileName(DealerDoc doc) {
    return std::string(Info(doc).serverName) + ".json";
}

// ---- Editor views ---------------------------------------------------------------------------

DealerServer DealerServer::FromJson(const json& value) {
    DealerServer s;
    s.url = Str(value, "url");
    // An absent URL becomes empty and an absent interval DFT_SERVER_INTERVAL.
    s.interval = Str(value, "interval", Common::DFT_SERVER_INTERVAL);
    return s;
}

void DealerServer::WriteTo(json& value) const {
    // A non-object target is replaced by an object; the other keys of an object target stay.
    if (!value.is_object()) value = json::object();
    value["url"] = url;
    value["interval"] = interval;
}

TonerWarning TonerWarning::FromJson(const json& value) {
    TonerWarning t;
    t.detect20 = Bool(value, "toner_remain_detect_20", false);
    // The 10 % notice is read from the key with no suffix.
    t.detect10 = Bool(value, "toner_remain_detect", false);
    t.detect5 = Bool(value, "toner_remain_detect_5", false);
    t.sendReminder = Bool(value, "send_reminder", false);
    const std::string day = TextOrNumber(value, "reminder_day");
    // An absent or non-text, non-integer day keeps what reminderDay already holds; a number such
    // as 3 becomes "3".
    if (!day.empty()) t.reminderDay = day;
    return t;
}

void TonerWarning::WriteTo(json& value) const {
    if (!value.is_object()) value = json::object();
    value["toner_remain_detect_20"] = detect20;
    value["toner_remain_detect"] = detect10;
    value["toner_remain_detect_5"] = detect5;
    value["send_reminder"] = sendReminder;
    // The day is written as text, even when it was read as a number.
    value["reminder_day"] = reminderDay;
}

SendTime SendTime::FromJson(const json& value) {
    SendTime s;
    s.type = Str(value, "type", "off");
    // Without a value object the three fields below read as empty texts.
    const json v = value.is_object() && value.contains("value") ? value["value"] : json();
    s.day = TextOrNumber(v, "day");
    s.date = Str(v, "date");
    s.time = Str(v, "time");
    return s;
}

json SendTime::ToJson() const {
    json v = json::object();
    // Only the fields a type uses are written: weekly and monthly get day and time, the yearly
    // kinds date and time, every_x_days all three; "off" and unknown types get an empty value
    // object.
    if (type == "weekly" || type == "monthly") {
        v["day"] = day;
        v["time"] = time;
    } else if (type == "quarterly" || type == "twice_a_year" || type == "once_a_year") {
        v["date"] = date;
        v["time"] = time;
    } else if (type == "every_x_days") {
        v["date"] = date;
        v["time"] = time;
        v["day"] = day;
    }
    return {{"type", type}, {"value", v}};
}

MeterPostSettings MeterPostSettings::FromDocument(const json& value, std::vector<WordRef>* notices) {
    MeterPostSettings s;
    auto texts = [](const json& list) {
        std::vector<std::string> out;
        if (list.is_array())
            for (const json& a : list)
                if (a.is_string()) out.push_back(a.get<std::string>());
        return out;
    };
    const json al = value.is_object() && value.contains("address_list") ? value["address_list"] : json();
    // An array holds To addresses alone; an object holds to_list and cc_list. Non-text entries are
    // dropped either way.
    if (al.is_array()) {
        s.toList = texts(al);  // older tools kept only the To list, as a plain list
    } else if (al.is_object()) {
        s.toList = texts(al.contains("to_list") ? al["to_list"] : json());
        s.ccList = texts(al.contains("cc_list") ? al["cc_list"] : json());
    }
    // Lists over the device limit are cut to it, and a notice says so when notices is given; the
    // cut addresses are gone from the view.
    if (s.toList.size() > Common::MAX_EMAIL_TO_COUNT) {
        s.toList.resize(Common::MAX_EMAIL_TO_COUNT);
        if (notices)
            notices->push_back(WordRef("too_many_to_dest_email", {std::to_string(Common::MAX_EMAIL_TO_COUNT)}));
    }
    if (s.ccList.size() > Common::MAX_EMAIL_CC_COUNT) {
        s.ccList.resize(Common::MAX_EMAIL_CC_COUNT);
        if (notices)
            notices->push_back(WordRef("too_many_cc_dest_email", {std::to_string(Common::MAX_EMAIL_CC_COUNT)}));
    }
    s.senderMail = Str(value, "sender_mail");
    s.dealerId = Str(value, "dealer_id");
    s.settingOption = Str(value, "setting_option", "cc_enabled");
    s.counterMode = Str(value, "counter_mode", "all");
    s.scanCounter = Str(value, "scan_counter", "off");
    s.emailLanguage = Str(value, "email_language", "English");
    // A language outside EMAIL_LANG_LIST falls back to English.
    if (!InList(Common::EMAIL_LANG_LIST, s.emailLanguage)) s.emailLanguage = "English";
    s.sendTime = SendTime::FromJson(value.is_object() && value.contains("send_time") ? value["send_time"] : json());
    // For every_x_days a day that is not a number within MIN_X_DAYS..MAX_X_DAYS becomes "1".
    if (s.sendTime.type == "every_x_days" && !ParseIntIn(s.sendTime.day, Common::MIN_X_DAYS, Common::MAX_X_DAYS))
        s.sendTime.day = "1";
    s.tonerWarning =
        TonerWarning::FromJson(value.is_object() && value.contains("toner_warning") ? value["toner_warning"] : json());
    s.server =
        DealerServer::FromJson(value.is_object() && value.contains("dealer_server") ? value["dealer_server"] : json());
    return s;
}

json MeterPostSettings::ToDocument(const json& base) const {
    // Writing starts from the base so keys the view does not hold are kept; the version is set to
    // the current one.
    json doc = ObjectOr(base);
    doc["version"] = Common::METERPOST_CFG_VERSION;
    // A non-object address list is replaced; other keys of an object list stay.
    json al = doc.contains("address_list") ? ObjectOr(doc["address_list"]) : json::object();
    al["to_list"] = toList;
    al["cc_list"] = ccList;
    doc["address_list"] = al;
    doc["sender_mail"] = senderMail;
    doc["dealer_id"] = dealerId;
    doc["setting_option"] = settingOption;
    doc["counter_mode"] = counterMode;
    doc["scan_counter"] = scanCounter;
    doc["email_language"] = emailLanguage;
    // send_time keeps its other keys, but type and value are replaced whole.
    json st = doc.contains("send_time") ? ObjectOr(doc["send_time"]) : json::object();
    const json fresh = sendTime.ToJson();
    st["type"] = fresh["type"];
    st["value"] = fresh["value"];
    doc["send_time"] = st;
    tonerWarning.WriteTo(doc["toner_warning"]);
    server.WriteTo(doc["dealer_server"]);
    return doc;
}

DealerInfoSettings DealerInfoSettings::FromDocument(const json& value) {
    DealerInfoSettings s;
    s.text = Str(value, "dealer_info");
    s.image = Str(value, "image");
    s.displayMode = Str(value, "display_mode", "mixed");
    const json hl = value.is_object() && value.contains("hyperlink") ? value["hyperlink"] : json();
    s.hyperlinkText = Str(hl, "hyperlink_text");
    s.hyperlinkUrl = Str(hl, "hyperlink_url");
    s.server =
        DealerServer::FromJson(value.is_object() && value.contains("dealer_server") ? value["dealer_server"] : json());
    return s;
}

json DealerInfoSettings::ToDocument(const json& base) const {
    json doc = ObjectOr(base);
    doc["version"] = Common::DEALER_INFO_CFG_VERSION;
    doc["dealer_info"] = text;
    // Text-only mode saves an empty image name, whatever image the view holds.
    doc["image"] = displayMode == "text_only" ? std::string() : image;
    doc["display_mode"] = displayMode;
    // operator[] creates the hyperlink object when absent; a non-object is replaced.
    json& hl = doc["hyperlink"];
    if (!hl.is_object()) hl = json::object();
    hl["hyperlink_text"] = hyperlinkText;
    hl["hyperlink_url"] = hyperlinkUrl;
    server.WriteTo(doc["dealer_server"]);
    return doc;
}

bool BulletinTiming::IsCondition() const {
    // Types starting with "on_" count as conditions: they carry no time window, so ToJson writes a
    // null value and the check skips every time and day rule.
    return type.rfind("on_", 0) == 0;
}

BulletinTiming BulletinTiming::FromJson(const json& value) {
    BulletinTiming t;
    t.type = Str(value, "type", "daily");
    const json v = value.is_object() && value.contains("value") ? value["value"] : json();
    // Absent times take DEFAULT_BEGIN_TIME and DEFAULT_END_TIME.
    t.beginTime = Str(v, "begin_time", Common::DEFAULT_BEGIN_TIME);
    t.endTime = Str(v, "end_time", Common::DEFAULT_END_TIME);
    t.weekDay = Str(v, "week_day");
    t.monthDay = TextOrNumber(v, "month_day");
    t.targetDate = Str(v, "target_date");
    return t;
}

json BulletinTiming::ToJson() const {
    if (IsCondition()) return {{"type", type}, {"value", nullptr}};
    // Only the field of the chosen type is added: week_day for weekly, month_day for monthly,
    // target_date for customized; daily keeps the times alone.
    json v = {{"begin_time", beginTime}, {"end_time", endTime}};
    if (type == "weekly") v["week_day"] = weekDay;
    if (type == "monthly") v["month_day"] = monthDay;
    if (type == "customized") v["target_date"] = targetDate;
    return {{"type", type}, {"value", v}};
}

BulletinMessage BulletinMessage::FromJson(const json& value) {
    BulletinMessage m;
    m.message = Str(value, "message");
    m.url = Str(value, "url");
    // Any display mode other than the image one is taken as text.
    m.displayMode = Str(value, "display_mode") == Common::BULLETIN_DISP_MODE_IMAGE ? Common::BULLETIN_DISP_MODE_IMAGE
                                                                                   : Common::BULLETIN_DISP_MODE_TEXT;
    // A null or non-text image leaves m.image empty.
    if (value.is_object() && value.contains("image") && value["image"].is_string())
        m.image = value["image"].get<std::string>();
    m.timing = BulletinTiming::FromJson(value.is_object() && value.contains("timing") ? value["timing"] : json());
    return m;
}

json BulletinMessage::ToJson(const json& base) const {
    json m = ObjectOr(base);
    // Image messages save an empty text and text messages a null image, so only the content shown
    // is kept.
    m["message"] = IsImage() ? std::string() : message;
    m["url"] = url;
    m["display_mode"] = displayMode;
    // An image message without an image name saves "".
    m["image"] = IsImage() ? json(image.value_or("")) : json(nullptr);
    m["timing"] = timing.ToJson();
    return m;
}

BulletinSettings BulletinSettings::FromDocument(const json& value) {
    BulletinSettings s;
    // A non-object document gives the default view.
    if (!value.is_object()) return s;
    // Messages are kept as raw JSON objects so their unknown keys survive; non-object items are
    // dropped.
    if (auto it = value.find("message_list"); it != value.end() && it->is_array())
        for (const json& m : *it)
            if (m.is_object()) s.messages.push_back(m);
    if (auto it = value.find("message_color"); it != value.end()) {
        s.backColor = Str(*it, "back_color");
        s.foreColor = Str(*it, "fore_color");
    }
    if (auto it = value.find("switch_time"); it != value.end() && it->is_number_integer()) {
        const long long t = it->get<long long>();
        // Out-of-range values are kept so that the range check names them.
        s.switchTime = t < -1000000 || t > 1000000 ? -1 : static_cast<int>(t);
    }
    if (auto it = value.find("boundary"); it != value.end())
        s.boundary = it->is_number_integer() && it->get<long long>() == Common::BOUNDARY_ENABLED
                         ? Common::BOUNDARY_ENABLED
                         : Common::BOUNDARY_DISABLED;
    // value is known to be an object here, so contains is safe to call.
    s.server = DealerServer::FromJson(value.contains("dealer_server") ? value["dealer_server"] : json());
    return s;
}

json BulletinSettings::ToDocument(const json& base) const {
    json doc = ObjectOr(base);
    doc["version"] = Common::BULLETIN_CFG_VERSION;
    doc["message_list"] = messages;
    doc["boundary"] = boundary;
    json& mc = doc["message_color"];
    if (!mc.is_object()) mc = json::object();
    mc["back_color"] = backColor;
    mc["fore_color"] = foreColor;
    doc["switch_time"] = switchTime;
    server.WriteTo(doc["dealer_server"]);
    return doc;
}

SmtpSettings SmtpSettings::FromDocument(const json& value) {
    SmtpSettings s;
    s.serverName = Str(value, "smtpServerName");
    s.port = TextOrNumber(value, "smtpPortNo");
    // Only the exact text "ON" turns a switch on; "on" or a missing key reads as off.
    s.useSecureConnection = Str(value, "useSecureConnection") == "ON";
    s.authentication = Str(value, "smtpAuthentication") == "ON";
    s.emailAddress = Str(value, "smtpAuthEmailAddress");
    s.userName = Str(value, "smtpAuthUserName");
    // The device never returns the password: a fresh view has no new one.
    s.encryption = Str(value, "smtpAuthEncryption", "AUTO_SELECT");
    return s;
}

json SmtpSettings::ToDocument(const json& base) const {
    json doc = ObjectOr(base);
    doc["smtpServerName"] = serverName;
    // A port that is not a number within 1..MAX_SMTP_PORT_VALUE is saved as null.
    const auto p = ParseIntIn(port, 1, Common::MAX_SMTP_PORT_VALUE);
    doc["smtpPortNo"] = p ? json(*p) : json(nullptr);
    doc["useSecureConnection"] = useSecureConnection ? "ON" : "OFF";
    doc["smtpAuthentication"] = authentication ? "ON" : "OFF";
    doc["smtpAuthEmailAddress"] = emailAddress;
    doc["smtpAuthUserName"] = userName;
    // Without a new password the key is written as null.
    doc[Common::SMTP_PASSWORD_KEY] = password ? json(*password) : json(nullptr);
    doc["smtpAuthEncryption"] = encryption;
    return doc;
}

// ---- Checks ---------------------------------------------------------------------------------

std::vector<std::string> SplitAddressLines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // start <= size lets the last line through even when empty: "a\n\n b \n" gives "a" and "b",
    // and "" gives an empty list.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Trimming also drops a "\r" before "\n"; blank lines are skipped.
        std::string line = Trim(text.substr(start, end - start));
        if (!line.empty()) out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

std::size_t CountVisibleChars(std::string_view text) {
    std::size_t n = 0;
    for (std::string_view ch : SplitChars(text))
        if (ch != "\r" && ch != "\n") ++n;
    return n;
}

std::size_t CountLines(std::string_view text) {
    std::size_t breaks = 0;
    // Each "\n" and each "\r" not followed by "\n" is a break, so "a\r\nb" and "a\rb" both have 2
    // lines and an empty text has 1.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++breaks;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            ++breaks;
    }
    return breaks + 1;
}

ErrorInfo CheckCustomerId(const std::string& id) {
    const auto chars = SplitChars(id);
    // The length in characters is checked before the characters themselves.
    if (chars.size() > Common::MAX_CUSTOMER_ID_LENGTH)
        return WordRef("too_long_customer_id", {id, std::to_string(Common::MAX_CUSTOMER_ID_LENGTH)});
    // The word gets the id, the 1-based position of the first bad character and that character:
    // "AB€" gives position 3.
    if (auto bad = FirstNonAscii(chars))
        return WordRef("non_ascii_in_customer_id", {id, std::to_string(*bad + 1), std::string(chars[*bad])});
    return std::nullopt;
}

ErrorInfo CheckMeterPostSettings(const MeterPostSettings& s, const TextChecks& checks) {
    // The same limits FromDocument cuts to, so a view edited past them is refused.
    if (s.toList.size() > Common::MAX_EMAIL_TO_COUNT)
        return WordRef("too_many_to_dest_email", {std::to_string(Common::MAX_EMAIL_TO_COUNT)});
    if (s.ccList.size() > Common::MAX_EMAIL_CC_COUNT)
        return WordRef("too_many_cc_dest_email", {std::to_string(Common::MAX_EMAIL_CC_COUNT)});
    auto email = [&](const std::string& a) -> ErrorInfo {
        if (!checks.emailFormat) return MissingCheck("e-mail format");
        return checks.emailFormat(a);
    };
    // Each To address, then each CC address, goes through the format check; the first failure is
    // returned.
    for (const auto* list : {&s.toList, &s.ccList})
        for (const std::string& a : *list)
            if (auto e = email(a)) return e;
    const std::string sender = Trim(s.senderMail);
    // An empty sender is allowed only while no To address is set.
    if (sender.empty()) {
        if (!s.toList.empty()) return WordRef("empty_sender_email");
    } else if (auto e = email(sender)) {
        return e;
    }
    if (auto e = CheckCustomerId(s.dealerId)) return e;
    if (auto e = CheckServer(s.server, checks)) return e;

    // Option texts outside their lists are internal errors, not user errors.
    if (!InList(Common::SETTING_OPTION_LIST, s.settingOption)) return Unexpected("setting option", s.settingOption);
    if (!InList(Common::COUNTER_MODE_LIST, s.counterMode)) return Unexpected("counter mode", s.counterMode);
    if (!InList(Common::SCAN_COUNTER_LIST, s.scanCounter)) return Unexpected("scanner counter", s.scanCounter);
    if (!InList(Common::EMAIL_LANG_LIST, s.emailLanguage)) return Unexpected("e-mail language", s.emailLanguage);

    const SendTime& t = s.sendTime;
    if (!InList(Common::METERPOST_TIMING_LIST, t.type)) return Unexpected("sending interval", t.type);
    // Every type but "off" needs an "HH:MM" time.
    if (t.type != "off" && !IsTimeText(t.time)) return Unexpected("sending time", t.time);
    if (t.type == "weekly" && !InList(Common::WEEK_DAY_LIST, t.day)) return Unexpected("weekday", t.day);
    if (t.type == "monthly" && !ParseIntIn(t.day, 1, 31)) return Unexpected("month day", t.day);
    if (t.type == "every_x_days" && !ParseIntIn(t.day, Common::MIN_X_DAYS, Common::MAX_X_DAYS))
        return Unexpected("interval days", t.day);
    if ((t.type == "quarterly" || t.type == "twice_a_year" || t.type == "once_a_year" || t.type == "every_x_days") &&
        !IsDateText(t.date))
        return Unexpected("sending date", t.date);

    const TonerWarning& w = s.tonerWarning;
    // A reminder needs at least one of the three level notices switched on.
    if (w.sendReminder && !(w.detect20 || w.detect10 || w.detect5))
        return Unexpected("toner reminder without notice", "send_reminder");
    // The reminder day is checked even when reminders are off.
    if (!ParseIntIn(w.reminderDay, Common::MIN_REMINDER_DAY, Common::MAX_REMINDER_DAY))
        return Unexpected("reminder day", w.reminderDay);
    return std::nullopt;
}

ErrorInfo CheckDealerInfoSettings(const DealerInfoSettings& s, const TextChecks& checks) {
    const std::string text = Trim(s.text);
    // Text of blanks alone skips the limits; the limits count the trimmed text.
    if (!text.empty())
        if (auto e = CheckTextLimits(text, Common::MAX_DEALER_INFO_LENGTH, Common::MAX_DEALER_INFO_LINES)) return e;
    if (auto e = CheckServer(s.server, checks)) return e;
    if (!InList(Common::DEALER_INFO_DISP_MODE_LIST, s.displayMode)) return Unexpected("display mode", s.displayMode);
    if (CountChars(s.hyperlinkText) > Common::MAX_CONTACTINFO_HYPERLINK_LENGTH)
        return WordRef("contactinfo_hyperlink_title_too_long",
                       {std::to_string(Common::MAX_CONTACTINFO_HYPERLINK_LENGTH)});
    return std::nullopt;
}

std::pair<ContactHyperlink, ErrorInfo> CheckContactHyperlink(const ContactHyperlink& link, const TextChecks& checks) {
    // Only the URL is trimmed; on any error the link comes back as given.
    ContactHyperlink out{link.text, Trim(link.url)};
    const std::string maxText = std::to_string(Common::MAX_CONTACTINFO_HYPERLINK_LENGTH);
    if (!out.text.empty() && CountChars(out.text) > Common::MAX_CONTACTINFO_HYPERLINK_LENGTH)
        return {link, WordRef("contactinfo_hyperlink_title_too_long", {maxText})};
    if (auto e = CheckUrlText(out.url, checks)) return {link, e};
    // A URL without a title becomes its own title, so it must also fit the title limit; a title
    // without a URL is refused.
    if (out.text.empty() && !out.url.empty()) {
        if (CountChars(out.url) > Common::MAX_CONTACTINFO_HYPERLINK_LENGTH)
            return {link, WordRef("contactinfo_hyperlink_title_too_long", {maxText})};
        out.text = out.url;
    } else if (!out.text.empty() && out.url.empty()) {
        return {link, WordRef("contactinfo_hyperlink_url_empty")};
    }
    return {out, std::nullopt};
}

ErrorInfo CheckBulletinMessage(const BulletinMessage& m, const TextChecks& checks) {
    if (auto e = CheckUrlText(m.url, checks)) return e;
    if (m.IsImage()) {
        // Image mode needs a non-empty image name; the message text is not checked.
        if (!m.image || m.image->empty()) return WordRef("bulletin_msg_image_empty");
    } else {
        if (Trim(m.message).empty()) return WordRef("bulletin_msg_text_empty");
        if (auto e = CheckTextLimits(m.message, Common::MAX_BULLETIN_MSG_LENGTH, Common::MAX_BULLETIN_MSG_LINES))
            return e;
    }
    const BulletinTiming& t = m.timing;
    if (!InList(Common::BULLETIN_TIMING_LIST, t.type)) return Unexpected("schedule", t.type);
    // Conditions have no time window, so the checks end here.
    if (t.IsCondition()) return std::nullopt;
    // As text, "HH:MM" values order like times: "08:00" before "17:30" passes, while equal times
    // fail.
    if (!(t.beginTime < t.endTime)) return WordRef("invalid_bulletin_time");
    if (!IsTimeText(t.beginTime) || !IsTimeText(t.endTime))
        return Unexpected("schedule time", t.beginTime + " ~ " + t.endTime);
    if (t.type == "weekly" && !InList(Common::WEEK_DAY_LIST, t.weekDay)) return Unexpected("weekday", t.weekDay);
    if (t.type == "monthly" && !ParseIntIn(t.monthDay, 1, 31)) return Unexpected("month day", t.monthDay);
    if (t.type == "customized" && !IsDateText(t.targetDate)) return Unexpected("target date", t.targetDate);
    return std::nullopt;
}

ErrorInfo CheckBulletinSettings(const BulletinSettings& s, const TextChecks& checks,
                                const std::string& switchTimeLabel) {
    if (auto e = CheckUrlText(s.server.url, checks)) return e;
    // The message names the field by switchTimeLabel and gives the allowed range.
    if (s.switchTime < Common::MIN_BULLETIN_SWITCH_TIME || s.switchTime > Common::MAX_BULLETIN_SWITCH_TIME)
        return WordRef("scope_warning", {switchTimeLabel, std::to_string(Common::MIN_BULLETIN_SWITCH_TIME),
                                         std::to_string(Common::MAX_BULLETIN_SWITCH_TIME)});
    if (!InList(Common::DEALER_SERVER_INTERVAL_LIST, s.server.interval))
        return Unexpected("server polling interval", s.server.interval);
    // More messages than MAX_BULLETIN_MSG_COUNT is an internal error, since the editor cannot add
    // them.
    if (s.messages.size() > Common::MAX_BULLETIN_MSG_COUNT)
        return Unexpected("bulletin message count", std::to_string(s.messages.size()));
    if (s.boundary != Common::BOUNDARY_ENABLED && s.boundary != Common::BOUNDARY_DISABLED)
        return Unexpected("frame border", std::to_string(s.boundary));
    // Empty colours pass; others must parse as "r,g,b".
    for (const std::string* c : {&s.backColor, &s.foreColor})
        if (!c->empty() && !ParseColorText(*c)) return Unexpected("colour", *c);
    // Each stored message is read into a view and checked; the first failure ends the check.
    for (const json& m : s.messages)
        if (auto e = CheckBulletinMessage(BulletinMessage::FromJson(m), checks)) return e;
    return std::nullopt;
}

ErrorInfo CheckSmtpSettings(const SmtpSettings& s, const TextChecks& checks, const SmtpLabels& labels) {
    auto invalid = [](const std::string& label) { return WordRef("entry_invalid_what", {label}); };
    auto tooLong = [](const std::string& label, std::size_t max) {
        return WordRef("entry_too_long_what", {label, std::to_string(max)});
    };
    if (!s.serverName.empty()) {
        const auto chars = SplitChars(s.serverName);
        // The server name fails on a space, then on length in characters, then on any non-ASCII
        // character.
        if (s.serverName.find(' ') != std::string::npos) return invalid(labels.serverName);
        if (chars.size() > Common::MAX_SMTP_SERVER_LENGTH)
            return tooLong(labels.serverName, Common::MAX_SMTP_SERVER_LENGTH);
        if (FirstNonAscii(chars)) return invalid(labels.serverName);
    }
    // The port is always required and must be 1..MAX_SMTP_PORT_VALUE.
    if (!ParseIntIn(s.port, 1, Common::MAX_SMTP_PORT_VALUE)) return invalid(labels.port);
    if (!s.emailAddress.empty()) {
        if (CountChars(s.emailAddress) > Common::MAX_SMTP_ADDRESS_LENGTH)
            return tooLong(labels.emailAddress, Common::MAX_SMTP_ADDRESS_LENGTH);
        if (!checks.emailCharacters) return MissingCheck("e-mail character");
        if (!checks.emailCharacters(s.emailAddress)) return invalid(labels.emailAddress);
    }
    if (!s.userName.empty()) {
        const auto chars = SplitChars(s.userName);
        if (s.userName.find(' ') != std::string::npos) return invalid(labels.userName);
        // A non-ASCII user name gets its own word, reported before the length.
        if (FirstNonAscii(chars)) return WordRef("non_ascii_found");
        if (chars.size() > Common::MAX_SMTP_USER_NAME_LENGTH)
            return tooLong(labels.userName, Common::MAX_SMTP_USER_NAME_LENGTH);
    }
    // With the password passed as its own confirmation, only the length and character rules apply.
    if (s.password)
        if (auto e = CheckSmtpPassword(*s.password, *s.password)) return e;
    if (!InList(Common::ENCRYPTION_LIST, s.encryption)) return Unexpected("SMTP encryption", s.encryption);
    return std::nullopt;
}

ErrorInfo CheckSmtpPassword(const std::string& password, const std::string& confirm) {
    // A mismatch is reported before any other rule.
    if (password != confirm) return WordRef("password_not_match");
    const auto chars = SplitChars(password);
    if (chars.size() > Common::MAX_SMTP_PASSWORD_LENGTH)
        return WordRef("entry_too_long", {std::to_string(Common::MAX_SMTP_PASSWORD_LENGTH)});
    // A space or any character outside printable ASCII is refused.
    if (password.find(' ') != std::string::npos || FirstNonAscii(chars)) return WordRef("entry_invalid");
    return std::nullopt;
}

std::optional<std::array<int, 3>> ParseColorText(std::string_view text) {
    std::array<int, 3> rgb{};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i == 2;
        // The first two parts must end at a comma and the third must not: "1,2" and "1,2,3,4"
        // fail, while " 0, 128 ,255" gives 0, 128 and 255.
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        const std::string part = Trim(text.substr(start, last ? std::string_view::npos : comma - start));
        const auto v = ParseIntIn(part, 0, 255);
        if (!v) return std::nullopt;
        rgb[i] = *v;
        start = comma + 1;
    }
    return rgb;
}

std::string MakeColorText(const std::array<int, 3>& rgb) {
    // Writes without spaces, so "0,128,255" parses back to the same values.
    return Format("%d,%d,%d", rgb[0], rgb[1], rgb[2]);
}

// ---- SMTP in files and logs -------------------------------------------------------------------

json SmtpForSaveFile(const json& value) {
    json out = value;
    // The password key is dropped so it never reaches a saved file; non-objects pass unchanged.
    if (out.is_object()) out.erase(Common::SMTP_PASSWORD_KEY);
    return out;
}

json MaskSmtpForLog(const json& value, bool full) {
    json out = value;
    if (!out.is_object()) return out;
    auto mask = [&](const char* key) {
        auto it = out.find(key);
        // Only present, non-null values are masked, so an unset value still shows as null.
        if (it != out.end() && !it->is_null()) *it = "***";
    };
    mask(Common::SMTP_PASSWORD_KEY);
    // full also hides the server, port, address and user name.
    if (full)
        for (const char* key : {"smtpServerName", "smtpPortNo", "smtpAuthEmailAddress", "smtpAuthUserName"}) mask(key);
    return out;
}

// ---- Function-priority document ---------------------------------------------------------------

bool PriorityDoc::IsLauncherFunction(const std::string& name, const std::string& id) {
    std::string lower = name;
    // Lower-cases ASCII letters only; other bytes stay.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    // True for a name equal to "home" in any case and an id containing the launcher component
    // text.
    return lower == "home" && id.find("component=com.android.launcher") != std::string::npos;
}

std::optional<std::string> PriorityDoc::CheckShape(const json& doc) {
    // Needs an object with a func-priority object holding a function list; a present priority id
    // must be text or null.
    if (!doc.is_object()) return "Priority data is not a JSON object.";
    auto fp = doc.find(Common::FUNC_PRIORITY);
    if (fp == doc.end() || !fp->is_object()) return "No \"func-priority\" object in priority data.";
    auto f = fp->find(Common::FUNC_PRIORITY_FUNC);
    if (f == fp->end() || !f->is_array()) return "No function list in priority data.";
    if (auto id = doc.find(Common::PRIORITY_FUNC_ID); id != doc.end() && !id->is_string() && !id->is_null())
        return "Priority function id is neither a text nor null.";
    return std::nullopt;
}

std::optional<std::string> PriorityDoc::PriorityFuncName(const json& doc) {
    // A badly shaped document gives nullopt, as does a null or absent id.
    if (CheckShape(doc)) return std::nullopt;
    const json& id = doc.contains(Common::PRIORITY_FUNC_ID) ? doc[Common::PRIORITY_FUNC_ID] : json();
    if (!id.is_string()) return std::nullopt;
    std::optional<std::string> name;
    // The loop does not stop at a match, so the last function with that id and a text name wins.
    for (const json& f : doc[Common::FUNC_PRIORITY][Common::FUNC_PRIORITY_FUNC])
        if (f.is_object() && f.value("id", json()) == id && f.value("name", json()).is_string())
            name = f["name"].get<std::string>();
    return name;
}

bool PriorityDoc::SetPriorityByName(json& doc, const std::string& name) {
    if (CheckShape(doc)) return false;
    // The first function with that name and an id sets the priority id; with no match the document
    // is unchanged.
    for (const json& f : doc[Common::FUNC_PRIORITY][Common::FUNC_PRIORITY_FUNC]) {
        if (f.is_object() && f.value("name", json()) == name && f.contains("id")) {
            doc[Common::PRIORITY_FUNC_ID] = f["id"];
            return true;
        }
    }
    return false;
}

// ---- Configuration-information document -------------------------------------------------------

json ConfigInfoDoc::Default() {
    return {{Common::CFG_INFO_TOP_KEY,
             {{"version", Common::DZN_CFG_VERSION}, {"id_100141", "valid"}, {"displayKind", "HXPanelG2"}}}};
}

ConfigInfo ConfigInfoDoc::Read(const json& doc) {
    ConfigInfo info;
    const bool present =
        doc.is_object() && doc.contains(Common::CFG_INFO_TOP_KEY) && doc[Common::CFG_INFO_TOP_KEY].is_object();
    if (!present) GLX_WRN("No valid config info found; the default is used.");
    // A missing or non-object record makes the whole default document used.
    info.document = present ? doc : Default();
    json& rec = info.document[Common::CFG_INFO_TOP_KEY];
    // Missing keys are filled with defaults so the reads below always find them.
    if (!rec.contains("id_100141")) rec["id_100141"] = "valid";
    if (!rec.contains("displayKind")) rec["displayKind"] = "HXPanelG2";
    // Only the exact text "invalid" selects GRID_ARRAY_COL3_ROW2; any other value gives
    // GRID_ARRAY_COL4_ROW3.
    info.gridArray = rec["id_100141"] == "invalid" ? Common::GRID_ARRAY_COL3_ROW2 : Common::GRID_ARRAY_COL4_ROW3;
    info.panelType = Common::PANEL_TYPE_DEFAULT;
    // Starts from PANEL_TYPE_DEFAULT; the last map entry whose kind equals displayKind wins.
    for (const auto& [type, kind] : Common::PANEL_STR_MAP)
        if (rec["displayKind"] == kind) info.panelType = std::string(type);
    return info;
}

json ConfigInfoDoc::ForSave(const json& doc) {
    json out = doc.is_object() && doc.contains(Common::CFG_INFO_TOP_KEY) && doc[Common::CFG_INFO_TOP_KEY].is_object()
                   ? doc
                   : Default();
    // The version is always stamped with DZN_CFG_VERSION; the rest of the record is kept.
    out[Common::CFG_INFO_TOP_KEY]["version"] = Common::DZN_CFG_VERSION;
    return out;
}

}  // namespace glx
