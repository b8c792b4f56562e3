// The user-facing services of the program in console form, for the command-line tool.
//
// The tool's form of the user services (error boxes, status bar, questions, the decryption key):
// English texts on standard error, and questions answered without a dialog: the decryption key comes from standard
// input (never from the command line, where other users of the machine could read it), an overwrite question is
// answered by the --force flag. Everything said is also recorded, so the commands can tell whether a load or a save
// failed and with which text.
//
// It also stands in for the two designer services a save needs when no designer is running: the
// screen model's configuration list (the pages exactly as loaded) and the wallpaper placement.
#pragma once

#include <cstdio>
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Board.h"
#include "ChipNames.h"
#include "ConfigManagerNames.h"
#include "ConfigNames.h"
#include "UserServices.h"

namespace glx::cli {

inline constexpr const char* CHIP_ID_CONSOLE = "chip_console";

// Overwrites a secret's bytes before it is dropped.
void Wipe(std::string& s);
// One line of the input (without its line end) in storage that is wiped wherever the text has
// been: for passwords and keys.
std::string ReadSecretLine(std::istream& in);

class ConsoleServices : public mixinChip, public UserServices {
public:
    ConsoleServices(std::istream& keyInput, std::FILE* err);
    ~ConsoleServices() override;

    bool DefineInterface(ChipInterface& itf) override;

    // Answer to "replace the existing file?".
    void SetOverwriteAllowed(bool allowed) { m_overwrite = allowed; }
    // Status texts are printed only when verbose; they are always recorded.
    void SetVerbose(bool verbose) { m_verbose = verbose; }
    // The loaded pages, for the stand-in of the screen model.
    void SetPageSource(std::function<nlohmann::json()> pages) { m_pages = std::move(pages); }

    // English text of an error info (a popup-message id with arguments, or a plain text).
    std::string Text(const ErrorInfo& info) const;
    std::string StatusText(const WordRef& status) const;
    // English text of a common-set id (item names), or the id itself.
    std::string CommonText(const std::string& id) const;

    // True once a decryption key was read and handed out.
    bool KeyGiven() const { return m_keyGiven; }
    // Wipes the key read from the input; the codecs keep only what they derived from it.
    void ForgetKey();
    bool HoldsKey() const { return m_key.has_value(); }

    // What was said since the last Clear.
    struct Said {
        std::vector<std::string> errors;     // error and warning boxes, failure codes
        std::vector<std::string> statuses;   // status-bar texts
        std::vector<std::string> statusIds;  // their wording ids, in the same order
        std::vector<std::string> results;    // result reports
        std::optional<ReleaseResultMap> releaseResult;
        std::vector<std::string> releaseItems;
    };
    Said Take();

    // Prints a line on standard error.
    void Print(const std::string& line) const;

    // UserServices.
    void ReportError(WindowRef parent, const ErrorInfo& info) override;
    void ReportWarning(WindowRef parent, const ErrorInfo& info) override;
    int ReportMessage(WindowRef parent, const ErrorInfo& info, const std::string& titleId, long style) override;
    void ReportStatus(const WordRef& status) override;
    void ReportStatusText(const std::string& text, int field) override;
    std::optional<bool> Confirm(WindowRef parent, const WordRef& question) override;
    std::optional<std::string> AskText(WindowRef parent, const std::string& titleId, const std::string& messageId,
                                       const std::string& initial) override;
    DecryptKeyResult AskDecryptKey() override;
    std::unique_ptr<ProgressJob> BeginProgress(const std::string& jobName) override;

private:
    void Boxed(const char* kind, const ErrorInfo& info);

    std::istream& m_keyInput;
    std::FILE* m_err;
    bool m_overwrite = false;
    bool m_verbose = false;
    bool m_keyAsked = false;
    bool m_keyGiven = false;
    std::optional<std::string> m_key;
    std::function<nlohmann::json()> m_pages;

    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
    std::function<WordSetResult(const std::optional<std::string>&)> m_getCommonRes;

    mutable std::mutex m_mutex;
    Said m_said;
};

}  // namespace glx::cli
