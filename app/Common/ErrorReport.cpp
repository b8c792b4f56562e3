/*
 * Turns failure codes and wording ids into user-facing text without any window. FERROR_MAP gives
 * each failure code three popup-message ids. BuildMessage resolves those ids in a wording table
 * and fills the Problem text with name arguments through FillWordingStrict. Collect checks the
 * code first, then logs, builds and posts under the collector's mutex. ErrorInfoText applies the
 * same strict filling to a single error info, and small helpers build error-history blocks and
 * export file names.
 */
#include "ErrorReport.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

// Values are ids, not texts, and several codes share ids. A code whose third entry is
// std::nullopt, such as ferror_install_not_compatible, produces a message without a Suggestion
// line.
const std::map<std::string, FailureTexts> FERROR_MAP = {
    {"ferror_identify_machine_type",
     {"can_not_judge_machine_what", "can_not_judge_machine_why", "can_not_judge_machine_how"}},
    {"ferror_different_machine_type", {"different_machine_what", "different_machine_why", "different_machine_how"}},
    {"ferror_invalid_screen_item", {"invalid_screen_item_what", "invalid_screen_item_why", "invalid_screen_item_how"}},
    {"ferror_download_failed", {"download_fail_what", "operate_fail_why", "operate_fail_how"}},
    {"ferror_download_meterpost_cfg_failed",
     {"download_fail_what", "operate_meterpost_fail_why", "operate_meterpost_fail_how"}},
    {"ferror_download_dealerinfo_cfg_failed",
     {"download_fail_what", "operate_dealerdesk_fail_why", "operate_dealerdesk_fail_how"}},
    {"ferror_download_bulletin_cfg_failed",
     {"download_fail_what", "operate_dealerdesk_fail_why", "operate_dealerdesk_fail_how"}},
    {"ferror_upload_failed", {"upload_fail_what", "operate_fail_why", "operate_fail_how"}},
    {"ferror_upload_meterpost_cfg_failed",
     {"upload_fail_what", "operate_meterpost_fail_why", "operate_meterpost_fail_how"}},
    {"ferror_upload_dealerinfo_cfg_failed",
     {"upload_fail_what", "operate_dealerdesk_fail_why", "operate_dealerdesk_fail_how"}},
    {"ferror_upload_bulletin_cfg_failed",
     {"upload_fail_what", "operate_dealerdesk_fail_why", "operate_dealerdesk_fail_how"}},
    {"ferror_upload_priority_failed", {"upload_fail_what", "upload_priority_fail_why", "upload_priority_fail_how"}},
    {"ferror_install_failed", {"install_fail_what", "install_fail_why", "install_fail_how"}},
    {"ferror_install_reboot_failed",
     {"install_reboot_fail_what", "install_reboot_fail_why", "install_reboot_fail_how"}},
    {"ferror_install_not_compatible", {"install_not_compatible_what", "different_machine_why", std::nullopt}},
    {"ferror_uninstall_failed", {"uninstall_fail_what", "install_fail_why", "install_fail_how"}},
    {"ferror_load_data_failed", {"load_data_fail_what", "load_data_fail_why", "load_data_fail_how"}},
    {"ferror_parse_data_failed", {"parse_data_fail_what", "parse_data_fail_why", "parse_data_fail_how"}},
    {"ferror_parse_master_data_failed",
     {"parse_data_fail_what", "parse_master_data_fail_why", "parse_master_data_fail_how"}},
    {"ferror_error_message_replied",
     {"error_message_reply_what", "error_message_reply_why", "error_message_reply_how"}},
    {"ferror_communication_failed", {"communication_fail_what", "communication_fail_why", "communication_fail_how"}},
    {"ferror_upload_failed_for_busy", {"upload_fail_what", "upload_fail_for_busy_why", "upload_fail_for_busy_how"}},
    {"ferror_app_config_verify_failed",
     {"app_cfg_verify_fail_what", "app_cfg_verify_fail_why", "app_cfg_verify_fail_how"}},
    // A device that presents another certificate than the one pinned for its address.
    {FERROR_CERTIFICATE_CHANGED, {"cert_changed_what", "cert_changed_why", "cert_changed_how"}},
    // The pin file cannot be read, so no device can be trusted until the user mends it.
    {FERROR_CERTIFICATE_STORE_DAMAGED, {"cert_store_damaged_what", "cert_store_damaged_why", "cert_store_damaged_how"}},
    // The parser reports notification data it cannot read like any other parse failure.
    {"ferror_parse_notification_data_failed", {"parse_data_fail_what", "parse_data_fail_why", "parse_data_fail_how"}},
};

// Maps an action name to the file name of its exported result.
const std::map<std::string, std::string> UPLOAD_RESULT_MAP = {
    {"upload", "Upload_result.txt"},
    {"install", "Install_result.txt"},
    {"uninstall", "Uninstall_result.txt"},
    {"install_from_pc", "Installzip_result.txt"},
};

// Returns null for an unknown code. The returned pointer stays valid because the map is a const
// global.
const FailureTexts* FindFailure(const std::string& code) {
    auto it = FERROR_MAP.find(code);
    return it == FERROR_MAP.end() ? nullptr : &it->second;
}

namespace {

// Accepts a whole-string decimal integer with at most one leading '+'; from_chars does not take
// '+' itself. "+12" gives 12. "12a" fails because ptr stops before e, and "" or "+" fail on b !=
// e. " 12" fails, and a value out of range fails through ec.
bool ParseInteger(const std::string& s, long long& out) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    auto [ptr, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && ptr == e && b != e;
}

bool ParseReal(const std::string& s, double& out) {
    // strtod would skip leading whitespace, so this check rejects " 1.5". The end check rejects
    // trailing text, as in "1.5x" or "2,5".
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

std::string TextOf(const WordingTable& table, const std::string& id) {
    auto it = table.find(id);
    if (it != table.end()) return it->second;
    UtilDebug::ERR(Format("No text for \"%s\" in the popup-message set.", id));
    // Falls back to the id itself so the message still names the missing text.
    return id;
}

}  // namespace

std::optional<std::string> FillWordingStrict(std::string_view text, const std::vector<std::string>& args) {
    // With no arguments the text comes back unchanged, placeholders such as "%s" included.
    if (args.empty()) return std::string(text);
    std::vector<std::string> convs = FormatPlaceholders(text);
    // Counts must match exactly; "%s on %s" with one argument gives null.
    if (convs.size() != args.size()) return std::nullopt;
    // The number slots are sized before the loop and filled by index, so these vectors never grow
    // while fmt is built.
    std::vector<long long> ints(args.size());
    std::vector<double> reals(args.size());
    std::vector<FmtArg> fmt;
    fmt.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // The first character of each conversion chooses how its argument is parsed, and an empty
        // conversion counts as 's'. For example, "%d items" with {"3"} passes the integer 3, while
        // {"three"} makes the whole fill null.
        const char c = convs[i].empty() ? 's' : convs[i][0];
        switch (c) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                if (!ParseInteger(args[i], ints[i])) return std::nullopt;
                fmt.emplace_back(ints[i]);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                if (!ParseReal(args[i], reals[i])) return std::nullopt;
                fmt.emplace_back(reals[i]);
                break;
            // Any other conversion, such as s, takes the argument text as it is.
            default:
                fmt.emplace_back(args[i]);
        }
    }
    return FormatArgs(text, fmt);
}

std::optional<std::string> ErrorInfoText(const WordingTable& table, const WordRef& info, std::string* why) {
    // Empty id with non-empty text means literal text: it is returned without lookup, and the
    // arguments are ignored.
    if (info.id.empty() && !info.text.empty()) return info.text;
    auto it = table.find(info.id);
    if (it == table.end()) {
        if (why) *why = Format("No wording text for id \"%s\".", info.id);
        return std::nullopt;
    }
    // why is written only when the caller passed a non-null pointer.
    auto text = FillWordingStrict(it->second, info.args);
    if (!text && why)
        *why = Format("Arguments (%d) do not fit the text of \"%s\": %s", info.args.size(), info.id, it->second);
    return text;
}

std::optional<std::string> ErrorCollector::BuildMessage(const WordingTable& popup, const std::string& code,
                                                        const std::vector<std::string>& names) {
    const FailureTexts* f = FindFailure(code);
    if (!f) return std::nullopt;
    try {
        std::string what = TextOf(popup, f->what);
        if (!names.empty()) {
            // Filling is tried only when names are given; on a mismatch the raw text keeps its
            // placeholders.
            if (auto filled = FillWordingStrict(what, names)) {
                what = *filled;
            } else {
                UtilDebug::WRN(
                    Format("Names (%d) do not fit the text of \"%s\"; shown unfilled.", names.size(), f->what));
            }
        }
        // The labels come from the same table and every line ends in LF, so a code with a
        // suggestion gives three lines.
        std::string msg = TextOf(popup, FeedbackIds::ERROR_WHAT) + ": " + what + "\n";
        msg += TextOf(popup, FeedbackIds::ERROR_WHY) + ": " + TextOf(popup, f->why) + "\n";
        if (f->how) msg += TextOf(popup, FeedbackIds::ERROR_HOW) + ": " + TextOf(popup, *f->how) + "\n";
        return msg;
    } catch (...) {
        UtilDebug::ERR("Failed in building the error message: " + UtilDebug::GetExceptionMsg());
        // Any exception while building, for example from Format, falls back to the bare code plus
        // LF so the caller still gets a message.
        return code + "\n";
    }
}

bool ErrorCollector::Collect(const WordingTable& popup, const std::string& code, const std::vector<std::string>& names,
                             const PostFn& post) {
    // An unknown code is rejected before the lock is taken, so it never blocks other threads.
    if (!FindFailure(code)) {
        UtilDebug::WRN(Format("Invalid error no: %s.", code));
        return false;
    }
    // post runs while this lock is held, and std::mutex is not recursive, so post must not call
    // Collect on the same collector.
    std::lock_guard<std::mutex> lk(m_mutex);
    UtilDebug::WRN(Format("Error happened. Error no = \"%s\".", code));
    std::optional<std::string> msg = BuildMessage(popup, code, names);
    try {
        // A null post or a null message skips posting; a throwing post is logged and swallowed.
        if (msg && post) post(*msg);
    } catch (...) {
        UtilDebug::ERR("Failed in posting the error message: " + UtilDebug::GetExceptionMsg());
    }
    // Returns true whenever the code is known, even if posting failed.
    return true;
}

// A message "M" with hhmmss "12:30:05" gives "\n******** 12:30:05 ********\nM\n".
std::string MakeHistoryBlock(const std::string& message, const std::string& hhmmss) {
    return "\n" + Format("******** %s ********", hhmmss) + "\n" + message + "\n";
}

std::string EnsureTxtExtension(const std::string& path) {
    // The suffix is compared case-insensitively: "a.TXT" is kept as it is, "a.text" becomes
    // "a.text.txt", and "abc", shorter than four characters, becomes "abc.txt".
    if (path.size() >= 4) {
        std::string tail = path.substr(path.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".txt") return path;
    }
    return path + ".txt";
}

}  // namespace glx
