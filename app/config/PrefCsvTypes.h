// Shared vocabulary of the device preference CSV: generation facts, the notification pref ids,
// the text stream the codec reads from and the result shapes of its calls.
//
// The preference CSV is the device's own export format, so every constant here is a device
// fact: header sizes, pref ids and the texts the data parser passes in to pick a section.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ErrorInfo.h"
#include "UserServices.h"  // DecryptKeyResult, Common::ERR_NO_DECRYPT_KEY
#include "PanelProfile.h"  // the panel versions, ZANDOR_VERSION_G1 and ZANDOR_VERSION_G2 among them

namespace glx {

namespace Common {

// What differs between the two file generations. Line numbers are 1-based header lines.
struct ZandorProfile {
    std::string_view version;
    size_t headerLines;
    std::string_view homePrefId;       // launcher database, Base64
    std::string_view wallpaperPrefId;  // PNG, Base64
    std::string_view priorityPrefId;   // never written by the program
    size_t countLine;
    size_t encryptLine;
    size_t checksumLine;
    std::string_view lineSepa;
    bool canEncrypt;
};

inline constexpr ZandorProfile ZANDOR_PROFILE_G1{"G1", 10, "52001", "52005", "52006", 7, 8, 10, "\n", false};
inline constexpr ZandorProfile ZANDOR_PROFILE_G2{"G2", 14, "10200000", "10200005", "10200004",
                                                 11,   12, 14,         "\r\n",     true};
inline constexpr std::string_view PRIORITY_PREF_ID_G1 = ZANDOR_PROFILE_G1.priorityPrefId;
inline constexpr std::string_view PRIORITY_PREF_ID_G2 = ZANDOR_PROFILE_G2.priorityPrefId;

// Null for a generation id other than "G1" and "G2".
inline const ZandorProfile* FindZandorProfile(std::string_view version) {
    if (version == ZANDOR_PROFILE_G1.version) return &ZANDOR_PROFILE_G1;
    if (version == ZANDOR_PROFILE_G2.version) return &ZANDOR_PROFILE_G2;
    return nullptr;
}

// The encrypt line's content that marks an encrypted data section (quotes included).
inline constexpr std::string_view CSV_ENCRYPTED_FLAG = "\"1\"";
// Pref ids the program looks for anywhere in a file.
inline constexpr std::string_view MASTER_MUST_PREF_ID = "10200000";
inline constexpr std::string_view NOTIFICATION_MUST_PREF_ID = "877416243";
inline constexpr std::string_view NOTIFICATION_MULTIGROUP_PREF_ID = "877425234";
inline constexpr std::string_view EXTERNAL_KEYBOARD_PREF_TEXT = "\"100141\"";
// Which G2 pref ids survive a load; kept as the pattern text for the log, matched by hand.
inline constexpr std::string_view FILTER_LINE_PATTERN = "^(102.+|8774.+|100141)$";

// Data types of a load and items of a flush, as the data parser names them.
inline constexpr std::string_view CSV_DATA_TYPE_MASTER = "Wallpaper and Layout";
inline constexpr std::string_view CSV_DATA_TYPE_NOTIFICATION = "Auto Email Notification";
inline constexpr std::string_view CSV_FLUSH_MASTER = "wallpaper";
inline constexpr std::string_view CSV_FLUSH_NOTIFICATION = "Notification";

// Error texts handed back as the error of a call (plain texts, not wording ids).
inline constexpr const char* ERR_INVALID_PANEL_TYPE = "Invalid panel type.";

// Notification configuration key -> pref id (the keys are those of the "notification" value).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 46> NOTIFY_PREF_ID_MAP{{
    {"notification_message_pref_id", "877416243"},
    {"group1_name_pref_id", "877425233"},
    {"group2_name_pref_id", "877425234"},
    {"group3_name_pref_id", "877425235"},
    {"group4_name_pref_id", "877425236"},
    {"group1_address1_addr_pref_id", "877426332"},
    {"group1_address2_addr_pref_id", "877426333"},
    {"group1_address3_addr_pref_id", "877426334"},
    {"group2_address1_addr_pref_id", "877426432"},
    {"group2_address2_addr_pref_id", "877426433"},
    {"group2_address3_addr_pref_id", "877426434"},
    {"group3_address1_addr_pref_id", "877426532"},
    {"group3_address2_addr_pref_id", "877426533"},
    {"group3_address3_addr_pref_id", "877426534"},
    {"group4_address1_addr_pref_id", "877426632"},
    {"group4_address2_addr_pref_id", "877426633"},
    {"group4_address3_addr_pref_id", "877426634"},
    {"group1_address1_name_pref_id", "877427332"},
    {"group1_address2_name_pref_id", "877427333"},
    {"group1_address3_name_pref_id", "877427334"},
    {"group2_address1_name_pref_id", "877427432"},
    {"group2_address2_name_pref_id", "877427433"},
    {"group2_address3_name_pref_id", "877427434"},
    {"group3_address1_name_pref_id", "877427532"},
    {"group3_address2_name_pref_id", "877427533"},
    {"group3_address3_name_pref_id", "877427534"},
    {"group4_address1_name_pref_id", "877427632"},
    {"group4_address2_name_pref_id", "877427633"},
    {"group4_address3_name_pref_id", "877427634"},
    {"group1_message_pref_id", "877430233"},
    {"group2_message_pref_id", "877430234"},
    {"group3_message_pref_id", "877430235"},
    {"group4_message_pref_id", "877430236"},
    {"group1_subject_pref_id", "877431233"},
    {"group2_subject_pref_id", "877431234"},
    {"group3_subject_pref_id", "877431235"},
    {"group4_subject_pref_id", "877431236"},
    {"call_service_pref_id", "877438233"},
    {"out_of_toner_pref_id", "877438234"},
    {"toner_almost_empty_pref_id", "877438235"},
    {"call_service_when_pref_id", "877435233"},
    {"out_of_toner_when_pref_id", "877435234"},
    {"toner_almost_empty_when_pref_id", "877435235"},
    {"call_service_time_pref_id", "877436233"},
    {"out_of_toner_time_pref_id", "877436234"},
    {"toner_almost_empty_time_pref_id", "877436235"},
}};

// Wording id (one argument: the key) of a value the preference file cannot carry.
inline constexpr const char* VALUE_HAS_CONTROL_CHAR = "value_has_control_char";

// A value is one field of one line. A CR or LF would cut the line where the device reads it,
// and so might any other control character; a TAB is ordinary text.
inline bool HasControlChar(std::string_view value) {
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

// Pref id of a notification key; empty for a key the device does not know.
inline std::string_view FindNotifyPrefId(std::string_view key) {
    for (const auto& [k, id] : NOTIFY_PREF_ID_MAP)
        if (k == key) return id;
    return {};
}

}  // namespace Common

// Cuts the line that starts at `pos` out of `text` and moves `pos` past its end. A line ends at
// LF or CR LF; the end characters are not part of the line. A lone CR is no line end: it stays
// in the line, which no reader then takes for a header end or a data line. Call only while
// `pos < text.size()`.
inline std::string_view NextCsvLine(std::string_view text, size_t& pos) {
    const size_t start = pos;
    const size_t n = text.size();
    const auto* lf = static_cast<const char*>(std::memchr(text.data() + start, '\n', n - start));
    if (!lf) {
        pos = n;
        return text.substr(start);
    }
    size_t end = static_cast<size_t>(lf - text.data());
    pos = end + 1;
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

// A preference file read line by line. The codec calls share one stream: the generation
// detection leaves it after the header's empty line, and the load reads the rest. The lines
// handed out are views into the stream's text. A stream made from a string owns that text and
// shares it with whoever keeps it (`SharedText`), so the views may outlive the stream; a
// borrowed text lives only as long as its owner keeps it.
class CsvTextStream {
public:
    CsvTextStream() = default;
    explicit CsvTextStream(std::string text)
        : m_owned(std::make_shared<const std::string>(std::move(text))), m_text(*m_owned) {}
    // Reads `text` in place; the caller keeps it alive and unchanged while the stream is used.
    static CsvTextStream Borrow(std::string_view text) {
        CsvTextStream s;
        s.m_text = text;
        return s;
    }
    // Copies share the text (it never changes) and read on from the same position.
    CsvTextStream(const CsvTextStream&) = default;
    CsvTextStream& operator=(const CsvTextStream&) = default;
    CsvTextStream(CsvTextStream&& other) noexcept { *this = std::move(other); }
    CsvTextStream& operator=(CsvTextStream&& other) noexcept {
        if (this != &other) {
            m_owned = std::move(other.m_owned);
            m_text = other.m_text;
            m_pos = other.m_pos;
            other.m_text = {};
            other.m_pos = 0;
        }
        return *this;
    }

    // The next line without its line end; nullopt once the text is used up.
    std::optional<std::string_view> ReadLine() {
        if (m_pos >= m_text.size()) return std::nullopt;
        return NextCsvLine(m_text, m_pos);
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    size_t Position() const { return m_pos; }
    std::string_view Text() const { return m_text; }
    // The text this stream owns, for keeping views into `Text()` alive; null for a borrowed text.
    const std::shared_ptr<const std::string>& SharedText() const { return m_owned; }

private:
    std::shared_ptr<const std::string> m_owned;
    std::string_view m_text;
    size_t m_pos = 0;
};

// What the generation detection hands to the load: the header lines as read.
struct CsvSectionMap {
    std::vector<std::string> secHeader;
};

struct CsvVersionResult {
    std::string version;  // "G1" or "G2"; empty on error
    CsvSectionMap sections;
    ErrorInfo error;
};

template <>
struct ApiFailureResult<CsvVersionResult> {
    static CsvVersionResult Value() { return {{}, {}, ApiFailureResult<ErrorInfo>::Value()}; }
};

// Notification configuration: key name (see NOTIFY_PREF_ID_MAP) -> value text.
using NotifyConfig = std::map<std::string, std::string>;

// (bytes or text, error). A plain-text error (for example "Invalid panel type.") travels as the
// WordRef's text, the same way the raw data set carries it on.
using CsvDataResult = std::pair<std::optional<std::string>, ErrorInfo>;
using CsvNotifyResult = std::pair<std::optional<NotifyConfig>, ErrorInfo>;

}  // namespace glx
