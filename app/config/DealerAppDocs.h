// The JSON documents that configure the two dealer apps on the device (meter-reading e-mail app,
// contact information, bulletin), plus the other JSON values the configuration set holds: the
// SMTP property, the function-priority document and the save file's configuration-info record.
//
// Documents travel between device, save file and config file server, and devices or older tools
// may add keys we do not know: documents therefore stay JSON and are only ever changed key by
// key. The editor structs below are the editors' view of a document: they read a document
// tolerantly (older tools left keys out), check what the user typed, and write their keys back
// into a copy of the document they were read from.
//
// Nothing here talks to other chips: the configuration manager runs the release checks and fires
// the failure code a check hands back; the editors report the error infos the checks return.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ErrorInfo.h"
#include "LaunchIntent.h"

namespace glx {

// Marks a dealer-app document that the release checks refused; never shown to the user.
inline constexpr const char* TEMP_ERROR = "________temp_error_";

namespace Common {

// Versions. Dealer-app versions are four dot-separated numbers compared as text.
inline constexpr const char* METERPOST_CFG_VERSION = "0.0.0.5";
inline constexpr const char* DEALER_INFO_CFG_VERSION = "0.0.0.3";
inline constexpr const char* BULLETIN_CFG_VERSION = "0.0.0.3";
inline constexpr const char* DZN_CFG_VERSION = "0.0.0.1";
inline constexpr const char* APP_CFG_MIN_VERSION = "0.0.0.2";

// Failure code fired (with a null name) when a released dealer-app document fails its checks.
inline constexpr const char* FERROR_APP_CONFIG_VERIFY_FAILED = "ferror_app_config_verify_failed";
inline constexpr const char* APP_CFG_VERSION_MISMATCH = "app_cfg_version_mismatch";

// Top keys of the device and file envelopes.
inline constexpr const char* METERPOST_TOP_KEY = "meterPost";
inline constexpr const char* DEALER_INFO_TOP_KEY = "dealerInfo";
inline constexpr const char* BULLETIN_TOP_KEY = "bulletin";
inline constexpr const char* SMTP_TOP_KEY = "smtp";
inline constexpr const char* CFG_INFO_TOP_KEY = "dzncfgInfo";

// Local save file members.
inline constexpr const char* METERPOST_CFG_FILE = "MeterpostCfg.json";
inline constexpr const char* DEALER_INFO_CFG_FILE = "DealerInfoCfg.json";
inline constexpr const char* BULLETIN_CFG_FILE = "BulletinCfg.json";
inline constexpr const char* SMTP_CFG_FILE = "SMTPCfg.json";
inline constexpr const char* PRIORITY_CFG_FILE = "prioapp.json";
inline constexpr const char* DZN_CFG_FILE = "DZN_CFG.json";

// Config file server.
inline constexpr std::array<std::string_view, 25> DEALER_SERVER_INTERVAL_LIST{
    "0.5", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
    "13",  "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24"};
inline constexpr const char* DFT_SERVER_INTERVAL = "0.5";

// Meter-reading app.
inline constexpr std::size_t MAX_EMAIL_TO_COUNT = 3;
inline constexpr std::size_t MAX_EMAIL_CC_COUNT = 5;
inline constexpr std::size_t MAX_EMAIL_LENGTH = 128;
inline constexpr std::size_t MAX_CUSTOMER_ID_LENGTH = 20;
inline constexpr std::array<std::string_view, 3> SETTING_OPTION_LIST{"disabled", "cc_enabled", "enabled"};
inline constexpr std::array<std::string_view, 2> COUNTER_MODE_LIST{"same_as_panel", "all"};
inline constexpr std::array<std::string_view, 2> SCAN_COUNTER_LIST{"on", "off"};
inline constexpr std::array<std::string_view, 7> EMAIL_LANG_LIST{
    "English",
    "Fran\xc3\xa7"
    "ais",
    "Deutsch",
    "Italiano",
    "Espa\xc3\xb1"
    "ol",
    "Nederlands",
    "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87"};  // UTF-8 bytes: the source stays ASCII
inline constexpr std::array<std::string_view, 7> METERPOST_TIMING_LIST{
    "weekly", "monthly", "quarterly", "twice_a_year", "once_a_year", "every_x_days", "off"};
inline constexpr std::array<std::string_view, 7> WEEK_DAY_LIST{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                               "Thursday", "Friday", "Saturday"};
inline constexpr int MIN_DATE_YEAR = 1970;
inline constexpr int MAX_DATE_YEAR = 2037;
inline constexpr int MIN_X_DAYS = 1;
inline constexpr int MAX_X_DAYS = 365;
inline constexpr int MIN_REMINDER_DAY = 3;
inline constexpr int MAX_REMINDER_DAY = 30;
inline constexpr const char* DFT_REMINDER_DAY = "10";

// Contact information.
inline constexpr std::size_t MAX_DEALER_INFO_LENGTH = 1920;
inline constexpr std::size_t MAX_DEALER_INFO_LINES = 12;
inline constexpr std::size_t MAX_CONTACTINFO_HYPERLINK_LENGTH = 160;
inline constexpr int DEALERINFO_IMAGE_MAX_WIDTH = 1024;
inline constexpr int DEALERINFO_IMAGE_MAX_HEIGHT = 292;
inline constexpr std::array<std::string_view, 2> DEALER_INFO_DISP_MODE_LIST{"mixed", "text_only"};

// Bulletin.
inline constexpr std::size_t MAX_BULLETIN_MSG_COUNT = 10;
inline constexpr int MIN_BULLETIN_SWITCH_TIME = 5;
inline constexpr int DFT_BULLETIN_SWITCH_TIME = 10;
inline constexpr int MAX_BULLETIN_SWITCH_TIME = 60;
inline constexpr std::size_t MAX_BULLETIN_MSG_LENGTH = 720;
inline constexpr std::size_t MAX_BULLETIN_MSG_LINES = 8;
inline constexpr int BULLETIN_IMAGE_PREVIEW_WIDTH = 412;
inline constexpr int BULLETIN_IMAGE_PREVIEW_HEIGHT = 145;
inline constexpr const char* DEFAULT_BEGIN_TIME = "00:00";
inline constexpr const char* DEFAULT_END_TIME = "23:59";
inline constexpr int BOUNDARY_ENABLED = 1;
inline constexpr int BOUNDARY_DISABLED = 0;
inline constexpr const char* BULLETIN_DISP_MODE_TEXT = "text";
inline constexpr const char* BULLETIN_DISP_MODE_IMAGE = "image";
inline constexpr std::array<std::string_view, 2> BULLETIN_DISP_MODE_LIST{"text", "image"};
inline constexpr std::array<std::string_view, 9> BULLETIN_TIMING_LIST{
    "daily",          "weekly",           "monthly",
    "customized",     "on_toner_warning", "on_other_warning",
    "on_toner_error", "on_other_error",   "on_no_paper_warning"};
// The English label the switching-interval range message names when the caller gives none.
inline constexpr const char* BULLETIN_SWITCH_TIME_LABEL = "Message Switching Interval (seconds)";

// SMTP property.
inline constexpr std::size_t MAX_SMTP_SERVER_LENGTH = 127;
inline constexpr int MAX_SMTP_PORT_VALUE = 65535;
inline constexpr std::size_t MAX_SMTP_ADDRESS_LENGTH = 128;
inline constexpr std::size_t MAX_SMTP_USER_NAME_LENGTH = 191;
inline constexpr std::size_t MAX_SMTP_PASSWORD_LENGTH = 128;
inline constexpr std::array<std::string_view, 3> ENCRYPTION_LIST{"AUTO_SELECT", "ACTIVE", "INACTIVE"};
inline constexpr const char* SMTP_PASSWORD_KEY = "smtpAuthPassword";

// Function-priority document.
inline constexpr const char* PRIORITY_FUNC_ID = "priority-func-id";
inline constexpr const char* FUNC_PRIORITY = "func-priority";
inline constexpr const char* FUNC_PRIORITY_FUNC = "func";

// A key a released document must hold; from a version on when `fromVersion` is set.
// Keys filled in after a document has been accepted, when missing: in `parent` ("" for the
// document itself), for every dealer-app document or for the meter-reading one only.
struct DealerPatch {
    bool meterPostOnly;
    std::string_view parent;
    std::string_view key;
    std::string_view value;
};
inline constexpr std::array<DealerPatch, 3> DEALER_CFG_PATCH_MAP{{
    {false, "dealer_server", "interval", DFT_SERVER_INTERVAL},
    {true, "", "dealer_id", ""},
    {true, "", "sender_mail", ""},
}};

struct MustKey {
    std::string_view key;
    std::optional<std::string_view> fromVersion;
};
inline constexpr std::array<MustKey, 10> MUST_KEY_MAP_METER_POST{{
    {"version", std::nullopt},
    {"address_list", std::nullopt},
    {"sender_mail", std::nullopt},
    {"dealer_id", std::nullopt},
    {"send_time", std::nullopt},
    {"setting_option", std::nullopt},
    {"counter_mode", std::nullopt},
    {"email_language", "0.0.0.3"},
    {"toner_warning", "0.0.0.4"},
    {"scan_counter", "0.0.0.4"},
}};
inline constexpr std::array<MustKey, 4> MUST_KEY_MAP_DEALER_INFO{{
    {"version", std::nullopt},
    {"dealer_info", std::nullopt},
    {"image", std::nullopt},
    {"display_mode", std::nullopt},
}};
inline constexpr std::array<MustKey, 5> MUST_KEY_MAP_BULLETIN{{
    {"version", std::nullopt},
    {"message_list", std::nullopt},
    {"message_color", std::nullopt},
    {"switch_time", std::nullopt},
    {"boundary", "0.0.0.3"},
}};
inline constexpr std::array<MustKey, 5> MUST_KEY_MAP_BULLETIN_MSG{{
    {"message", std::nullopt},
    {"url", std::nullopt},
    {"timing", std::nullopt},
    {"display_mode", "0.0.0.3"},
    {"image", "0.0.0.3"},
}};

}  // namespace Common

// The three dealer-app documents.
enum class DealerDoc { MeterPost, DealerInfo, Bulletin };

struct DealerDocInfo {
    DealerDoc doc;
    std::string_view configName;  // name in the configuration set
    std::string_view topKey;      // envelope key
    std::string_view saveMember;  // local save file member
    std::string_view serverName;  // config-file-server file name without ".json"
    std::string_view version;     // current version
    std::string_view userItem;    // user item charged with its release errors
};

// The outcome of the release checks. Accepted: `error` empty and `document` the upgraded
// document. Refused: `error` is TEMP_ERROR or app_cfg_version_mismatch; when `failureCode` is
// set the caller fires it once with a null name.
struct DealerDocCheck {
    nlohmann::json document;
    ErrorInfo error;
    std::optional<std::string> failureCode;
    std::string reason;  // for the log
};

// The checks the editors share with other parts of the program: the e-mail format check and
// the e-mail character check of device identification, and the URL check of launch intents.
// A check that is missing when needed fails with internal_error.
struct TextChecks {
    std::function<ErrorInfo(const std::string&)> emailFormat;
    std::function<bool(const std::string&)> emailCharacters;
    std::function<ErrorInfo(const std::string&)> url = [](const std::string& u) { return Common::IsURLValid(u); };
};

class DealerAppDocs {
public:
    static const DealerDocInfo& Info(DealerDoc doc);
    static const std::array<DealerDocInfo, 3>& AllInfo();
    // By configuration name ("meter_post", ...) or by top key ("meterPost", ...).
    static std::optional<DealerDoc> FromConfigName(std::string_view name);
    static std::optional<DealerDoc> FromTopKey(std::string_view key);

    // Text comparison, character by character: <0, 0, >0.
    static int CompareVersion(std::string_view a, std::string_view b);

    // Defaults at program start.
    static nlohmann::json DefaultDocument(DealerDoc doc);
    static nlohmann::json DefaultDealerServer();
    static nlohmann::json DefaultTonerWarning();

    // Release checks: must-have keys (messages too), oldest version, upgrade and relabelling to
    // the current version, then the config-file-server record. Never throws.
    static DealerDocCheck Validate(DealerDoc doc, const nlohmann::json& value);
    // Fills keys that older documents may lack, after a document has been accepted.
    static void Patch(DealerDoc doc, nlohmann::json& value);

    // The envelope {top key: document} and its text in the program's JSON format.
    static nlohmann::json Wrap(DealerDoc doc, const nlohmann::json& value);
    static std::pair<std::string, std::optional<std::string>> ServerFileText(DealerDoc doc,
                                                                             const nlohmann::json& value);
    static std::string ServerFileName(DealerDoc doc);
};

// ---- Editor views ------------------------------------------------------------------------

struct DealerServer {
    std::string url;
    std::string interval = Common::DFT_SERVER_INTERVAL;

    static DealerServer FromJson(const nlohmann::json& value);
    void WriteTo(nlohmann::json& value) const;  // keeps other keys of `value`
};

struct TonerWarning {
    bool detect20 = false;
    bool detect10 = false;
    bool detect5 = false;
    bool sendReminder = false;
    std::string reminderDay = Common::DFT_REMINDER_DAY;

    static TonerWarning FromJson(const nlohmann::json& value);  // missing keys: defaults
    void WriteTo(nlohmann::json& value) const;
};

struct SendTime {
    std::string type = "off";
    std::string day;   // weekly: weekday name; monthly: "1".."31"; every x days: "1".."365"
    std::string date;  // quarterly, twice a year, once a year, every x days
    std::string time;  // every type but "off"

    static SendTime FromJson(const nlohmann::json& value);
    nlohmann::json ToJson() const;  // only the keys of its type
};

struct MeterPostSettings {
    std::vector<std::string> toList;
    std::vector<std::string> ccList;
    std::string senderMail;
    std::string dealerId;
    std::string settingOption = "cc_enabled";
    std::string counterMode = "same_as_panel";
    std::string scanCounter = "off";
    std::string emailLanguage = "English";
    SendTime sendTime;
    TonerWarning tonerWarning;
    DealerServer server;

    // The editors' tolerant reading. Address lists over their maximum are cut, and a
    // too_many_*_dest_email notice is appended for each cut list; interval days that are not
    // a number within 1..365 read as "1".
    static MeterPostSettings FromDocument(const nlohmann::json& value, std::vector<WordRef>* notices = nullptr);
    // The current version's document: a copy of `base` with every key of this view set.
    nlohmann::json ToDocument(const nlohmann::json& base = nlohmann::json::object()) const;
};

struct DealerInfoSettings {
    std::string text;
    std::string image;  // Base64 PNG or ""
    std::string displayMode = "mixed";
    std::string hyperlinkText;
    std::string hyperlinkUrl;
    DealerServer server;

    static DealerInfoSettings FromDocument(const nlohmann::json& value);
    nlohmann::json ToDocument(const nlohmann::json& base = nlohmann::json::object()) const;
};

struct BulletinTiming {
    std::string type = "daily";
    std::string beginTime = Common::DEFAULT_BEGIN_TIME;
    std::string endTime = Common::DEFAULT_END_TIME;
    std::string weekDay;     // weekly
    std::string monthDay;    // monthly
    std::string targetDate;  // customized

    bool IsCondition() const;  // one of the "on_..." types: value null
    static BulletinTiming FromJson(const nlohmann::json& value);
    nlohmann::json ToJson() const;
};

struct BulletinMessage {
    std::string message;
    std::string url;
    std::string displayMode = Common::BULLETIN_DISP_MODE_TEXT;
    std::optional<std::string> image;
    BulletinTiming timing;

    bool IsImage() const { return displayMode == Common::BULLETIN_DISP_MODE_IMAGE; }
    // A message without a display mode, or with one that is neither "text" nor "image", is a
    // text message.
    static BulletinMessage FromJson(const nlohmann::json& value);
    // Text messages carry a null image, image messages an empty text. Written into a copy of
    // `base`, the message as it was read, so that keys we do not know survive an edit.
    nlohmann::json ToJson(const nlohmann::json& base = nlohmann::json::object()) const;
};

struct BulletinSettings {
    std::vector<nlohmann::json> messages;  // kept as documents: unknown keys survive editing
    std::string backColor = "0,0,0";
    std::string foreColor = "255,255,255";
    int switchTime = Common::DFT_BULLETIN_SWITCH_TIME;
    int boundary = Common::BOUNDARY_ENABLED;
    DealerServer server;

    // A missing boundary reads as 1 and any other value than 1 as 0; a missing message_color
    // as black background and white text.
    static BulletinSettings FromDocument(const nlohmann::json& value);
    nlohmann::json ToDocument(const nlohmann::json& base = nlohmann::json::object()) const;
};

struct ContactHyperlink {
    std::string text;
    std::string url;
};

struct SmtpSettings {
    std::string serverName;
    std::string port;  // as typed; the document holds a number
    bool useSecureConnection = false;
    bool authentication = false;
    std::string emailAddress;
    std::string userName;
    std::optional<std::string> password;  // null: no new password typed
    std::string encryption = "AUTO_SELECT";

    static SmtpSettings FromDocument(const nlohmann::json& value);
    // Call after CheckSmtpSettings passed (the port must be a number).
    nlohmann::json ToDocument(const nlohmann::json& base = nlohmann::json::object()) const;
};

// Labels that the SMTP messages name, in the language shown.
struct SmtpLabels {
    std::string serverName = "SMTP Server Name";
    std::string port = "SMTP Port No.";
    std::string emailAddress = "SMTP Auth. Email Address";
    std::string userName = "SMTP Auth. User Name";
};

// ---- Checks the editors run on OK (first failure wins) ---------------------------------------

// Lines trimmed, empty lines dropped: the addresses of one address box.
std::vector<std::string> SplitAddressLines(std::string_view text);
// Counts characters (not bytes) and lines of an editor text; CR LF counts as one break.
std::size_t CountVisibleChars(std::string_view text);
std::size_t CountLines(std::string_view text);

ErrorInfo CheckMeterPostSettings(const MeterPostSettings& s, const TextChecks& checks);
ErrorInfo CheckCustomerId(const std::string& id);
ErrorInfo CheckDealerInfoSettings(const DealerInfoSettings& s, const TextChecks& checks);
// The hyperlink window's OK: an empty title takes the URL. Returns the hyperlink to keep.
std::pair<ContactHyperlink, ErrorInfo> CheckContactHyperlink(const ContactHyperlink& link, const TextChecks& checks);
ErrorInfo CheckBulletinMessage(const BulletinMessage& m, const TextChecks& checks);
ErrorInfo CheckBulletinSettings(const BulletinSettings& s, const TextChecks& checks,
                                const std::string& switchTimeLabel = Common::BULLETIN_SWITCH_TIME_LABEL);
ErrorInfo CheckSmtpSettings(const SmtpSettings& s, const TextChecks& checks, const SmtpLabels& labels = {});
ErrorInfo CheckSmtpPassword(const std::string& password, const std::string& confirm);

// "R,G,B" with three integers 0..255, else nullopt ("" included).
std::optional<std::array<int, 3>> ParseColorText(std::string_view text);
std::string MakeColorText(const std::array<int, 3>& rgb);

// ---- SMTP value in files and logs -------------------------------------------------------------

// The value the local save file holds: without the password.
nlohmann::json SmtpForSaveFile(const nlohmann::json& value);
// A copy for the log: the password always masked; with `full` also server, port, address and
// user name.
nlohmann::json MaskSmtpForLog(const nlohmann::json& value, bool full = true);

// ---- Function-priority document ---------------------------------------------------------------

class PriorityDoc {
public:
    // The launcher itself: named "Home" in any letter case, with an id holding
    // "component=com.android.launcher".
    static bool IsLauncherFunction(const std::string& name, const std::string& id);
    // nullopt when the document has the object form with a function list; else the reason.
    static std::optional<std::string> CheckShape(const nlohmann::json& doc);
    // The name of the function whose id equals "priority-func-id" (the last such entry), or null.
    static std::optional<std::string> PriorityFuncName(const nlohmann::json& doc);
    // Sets "priority-func-id" to the id of the first function with that name; false when none.
    static bool SetPriorityByName(nlohmann::json& doc, const std::string& name);
};

// ---- Configuration-information document -------------------------------------------------------

struct ConfigInfo {
    nlohmann::json document;  // {"dzncfgInfo": {...}} with the missing keys filled in
    std::string gridArray;    // "4*3" or "3*2"
    std::string panelType;    // "G2" or "G2.5"
};

class ConfigInfoDoc {
public:
    static nlohmann::json Default();
    // Reading a local save file; a null or malformed document counts as missing.
    static ConfigInfo Read(const nlohmann::json& doc);
    // The document to save: version set to the current one.
    static nlohmann::json ForSave(const nlohmann::json& doc);
};

}  // namespace glx
