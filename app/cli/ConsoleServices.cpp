/*
 * Stands in for the program's windows on the command line. As a chip it provides the APIs the
 * windows would (safe run, result reports, page list, preview info). As user services it turns
 * error boxes, warnings, confirmations and status reports into English texts, collected in a Said
 * record under a mutex and printed only in verbose mode. The session drains that record with Take
 * after each step. The decryption key is read from the key input at most once and wiped when
 * forgotten or at destruction.
 */
#include "ConsoleServices.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "ErrorReport.h"
#include "StrFormat.h"
#include "WallpaperPlacement.h"
#include "WordingConst.h"

namespace glx::cli {

void Wipe(std::string& s) {
    // OPENSSL_cleanse overwrites the bytes in a way the compiler does not drop. clear then only
    // resets the size, keeping the zeroed buffer.
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// One line of the input, read into storage that is wiped wherever the text has been: the line
// grows into fresh blocks (the old one wiped) instead of letting the library reallocate.
std::string ReadSecretLine(std::istream& in) {
    std::string line;
    // The buffer is sized up front so a typical line never grows.
    line.reserve(127);
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
        // A full buffer would make push_back reallocate and free the old text unwiped. Growing by
        // hand copies into a larger block, then wipes the old one. Example: requested capacity 127
        // grows to 255, then 511.
        if (line.size() == line.capacity()) {
            std::string bigger;
            bigger.reserve(line.capacity() * 2 + 1);
            bigger.append(line);
            Wipe(line);
            line.swap(bigger);
        }
        line.push_back(static_cast<char>(c));
    }
    // A CR from CRLF input is zeroed before it is popped, so the byte does not linger past the
    // end. An input that ends at once gives an empty line.
    if (!line.empty() && line.back() == '\r') {
        line.back() = '\0';
        line.pop_back();
    }
    return line;
}

ConsoleServices::ConsoleServices(std::istream& keyInput, std::FILE* err)
    : mixinChip(CHIP_ID_CONSOLE), m_keyInput(keyInput), m_err(err) {}

ConsoleServices::~ConsoleServices() {
    ForgetKey();
}

void ConsoleServices::ForgetKey() {
    // Wiped before reset so the freed string buffer holds zeros.
    if (m_key) Wipe(*m_key);
    m_key.reset();
}

bool ConsoleServices::DefineInterface(ChipInterface& itf) {
    // Exceptions from the run are logged, added as an internal-error text and answered with false
    // instead of propagating.
    itf.Provide(API_SAFE_RUN,
                std::function<bool(const std::function<void()>&)>([this](const std::function<void()>& fn) {
                    try {
                        fn();
                        return true;
                    } catch (...) {
                        UtilDebug::ERR("Exception in console run: " + UtilDebug::GetExceptionMsg());
                        std::lock_guard<std::mutex> lk(m_mutex);
                        m_said.errors.push_back(Text(WordRef(INTERNAL_ERROR)));
                        return false;
                    }
                }));
    // Every caller is answered as if on the main GUI thread.
    itf.Provide(API_IS_MAIN_GUI_THREAD, std::function<bool()>([] { return true; }));
    itf.Provide(API_REPORT_RESULT,
                std::function<void(const std::string&, const std::optional<std::string>&,
                                   const std::optional<std::string>&, const std::optional<std::string>&, bool)>(
                    [this](const std::string& report, const std::optional<std::string>&,
                           const std::optional<std::string>&, const std::optional<std::string>&, bool) {
                        std::lock_guard<std::mutex> lk(m_mutex);
                        // Only the report text is kept; the other arguments are ignored.
                        m_said.results.push_back(report);
                    }));
    itf.Provide(API_REPORT_DOWNLOAD_RESULT,
                std::function<void(const std::string&, const std::vector<std::string>&, const ReleaseResultMap&)>(
                    [this](const std::string&, const std::vector<std::string>& items, const ReleaseResultMap& result) {
                        std::lock_guard<std::mutex> lk(m_mutex);
                        // Each call replaces the previous release items and results.
                        m_said.releaseItems = items;
                        m_said.releaseResult = result;
                    }));
    itf.Provide(API_SCREEN_GET_CFG_LIST, std::function<nlohmann::json()>([this] {
                    nlohmann::json list = nlohmann::json::array();
                    // With no page source, or a value that is not an array, the list is empty. A
                    // page without "item_list" contributes an empty array.
                    nlohmann::json pages = m_pages ? m_pages() : nlohmann::json();
                    if (!pages.is_array()) return list;
                    for (const auto& page : pages)
                        list.push_back(page.contains("item_list") ? page["item_list"] : nlohmann::json::array());
                    return list;
                }));
    itf.Provide(API_MAKE_PREVIEW_INFO,
                std::function<PreviewInfoResult(const ImageRef&, const std::string&, const ScreenRect&, int)>(
                    [](const ImageRef& image, const std::string& layout, const ScreenRect& scope, int ratio) {
                        return MakePreviewInfo(image, layout, scope, ratio);
                    }));
    itf.Handle(EVT_ERROR_HAPPENED, "OnErrorHappened",
               std::function<void(const std::string&, const std::vector<std::string>&)>(
                   [this](const std::string& code, const std::vector<std::string>& names) {
                       std::lock_guard<std::mutex> lk(m_mutex);
                       std::string line = code;
                       for (const std::string& n : names) line += " " + n;
                       // Failure codes are only logged, never added to the collected errors.
                       UtilDebug::WRN("Failure code: " + line);
                   }));
    // Until these are bound, Text, CommonText and StatusText fall back to plain names and ids.
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Consume(API_WORD_GET_COMMON_RES, m_getCommonRes);
    return true;
}

std::string ConsoleServices::Text(const ErrorInfo& info) const {
    // An empty error gives an empty text. Otherwise the English popup table is tried, falling back
    // to the error's Name() when the table, the id or its text is missing.
    if (!info) return {};
    if (m_getSetRes) {
        auto [table, err] = m_getSetRes(WordingConst::MSG_POPUP, std::string(WordingConst::LANG_ENGLISH));
        if (table && table->count(info->id)) {
            if (auto text = ErrorInfoText(*table, *info)) return *text;
        }
    }
    // Plain texts of the log and release results are English already.
    return info->Name();
}

std::string ConsoleServices::CommonText(const std::string& id) const {
    if (m_getCommonRes) {
        auto [table, err] = m_getCommonRes(std::string(WordingConst::LANG_ENGLISH));
        if (table && table->count(id)) {
            if (auto text = ErrorInfoText(*table, WordRef(id))) return *text;
        }
    }
    // An id with no English common text is returned as it stands.
    return id;
}

std::string ConsoleServices::StatusText(const WordRef& status) const {
    if (m_getSetRes) {
        auto [table, err] = m_getSetRes(WordingConst::MSG_STATUSBAR, std::string(WordingConst::LANG_ENGLISH));
        if (table && table->count(status.id)) {
            if (auto text = ErrorInfoText(*table, status)) return *text;
        }
    }
    // An unknown status id is returned as it stands.
    return status.id;
}

void ConsoleServices::Boxed(const char* kind, const ErrorInfo& info) {
    if (!info) return;
    // The text is built before the lock; the lock covers only the push.
    std::string text = Text(info);
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_said.errors.push_back(text);
    }
    UtilDebug::WRN(Format("Console %s: %s", kind, text));
}

void ConsoleServices::ReportError(WindowRef, const ErrorInfo& info) {
    Boxed("error", info);
}

void ConsoleServices::ReportWarning(WindowRef, const ErrorInfo& info) {
    Boxed("warning", info);
}

int ConsoleServices::ReportMessage(WindowRef, const ErrorInfo& info, const std::string&, long) {
    // Messages are never collected, and the answer is always 0.
    if (info && m_verbose) Print(Text(info));
    return 0;
}

void ConsoleServices::ReportStatus(const WordRef& status) {
    std::string text = StatusText(status);
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Statuses are always recorded, text and id side by side; printing depends on verbose
        // mode.
        m_said.statuses.push_back(text);
        m_said.statusIds.push_back(status.id);
    }
    if (m_verbose) Print(text);
}

void ConsoleServices::ReportStatusText(const std::string& text, int) {
    if (m_verbose && !text.empty()) Print(text);
}

std::optional<bool> ConsoleServices::Confirm(WindowRef, const WordRef& question) {
    std::string text = Text(question);
    // Example: with overwrite off, the question plus the --force hint goes into the errors and
    // false is returned. With it on, true is returned and nothing is recorded.
    if (!m_overwrite) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_said.errors.push_back(text + " (use --force to replace it)");
    }
    return m_overwrite;
}

// No command asks for a text; a question nobody can answer is a cancel.
std::optional<std::string> ConsoleServices::AskText(WindowRef, const std::string&, const std::string&,
                                                    const std::string&) {
    return std::nullopt;
}

std::unique_ptr<ProgressJob> ConsoleServices::BeginProgress(const std::string&) {
    // Progress lines only in verbose mode, like the status bar's other fields. Devices served at
    // once interleave their lines: each child's lines carry its name.
    struct Job : ProgressJob {
        Job(ConsoleServices* c, std::string p) : console(c), prefix(std::move(p)) {}
        // Children extend the prefix, so a grandchild prints "dev: sub: text". The level argument
        // 2 is ignored by ReportStatusText.
        void Show(const std::string& text) override { console->ReportStatusText(prefix + text, 2); }
        std::unique_ptr<ProgressJob> AddChild(const std::string& name) override {
            return std::make_unique<Job>(console, prefix + name + ": ");
        }
        ConsoleServices* console;
        std::string prefix;
    };
    return std::make_unique<Job>(this, std::string());
}

DecryptKeyResult ConsoleServices::AskDecryptKey() {
    UtilDebug::DBG("Requesting encryption key from standard input.");
    // The input is read only at the first ask. Later asks reuse the stored key, or keep reporting
    // no key without reading again. An empty line counts as no key.
    if (!m_keyAsked) {
        m_keyAsked = true;
        std::string line = ReadSecretLine(m_keyInput);
        if (!line.empty()) m_key = std::move(line);  // a move keeps the one block (the line is long enough)
    }
    if (!m_key) {
        UtilDebug::WRN(Common::ERR_NO_DECRYPT_KEY);
        return {std::nullopt, WordRef::Text(Common::ERR_NO_DECRYPT_KEY)};
    }
    // m_keyGiven becomes true only when a key is actually handed out.
    m_keyGiven = true;
    // The codec wipes its copy once it has derived the AES key from it.
    return {m_key, std::nullopt};
}

ConsoleServices::Said ConsoleServices::Take() {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Reassigned after the move so m_said is a known empty record for the next step.
    Said out = std::move(m_said);
    m_said = Said();
    return out;
}

void ConsoleServices::Print(const std::string& line) const {
    std::fprintf(m_err, "%s\n", line.c_str());
    // Flushed per line so each message appears at once.
    std::fflush(m_err);
}

}  // namespace glx::cli
