// The one door through which the shell puts modal boxes and file choosers in front of the
// user. The program uses the toolkit's dialogs; a test installs an answerer that records
// each request and answers at once, so that nothing waits for a click.
//
// GUI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace glx {

struct DialogRequest {
    enum class Kind { Error, Warning, Message, Confirm, Consult, SaveFile, OpenFile };
    Kind kind = Kind::Message;
    wxWindow* parent = nullptr;
    std::string title;
    std::string message;
    long style = 0;           // Message: box style
    std::string initial;      // Consult: initial value
    bool password = false;    // Consult: masked input
    std::string folder;       // SaveFile, OpenFile: start folder
    std::string defaultName;  // SaveFile
    std::string filter;       // SaveFile, OpenFile
    bool overwritePrompt = true;
};

struct DialogAnswer {
    int button = 0;                   // Message: wxOK, wxYES, ...; Confirm: wxYES or wxNO
    std::optional<std::string> text;  // Consult: entered text; SaveFile: chosen path; null: cancelled
};

class ShellDialogs {
public:
    using Answerer = std::function<DialogAnswer(const DialogRequest&)>;

    // Null returns to the toolkit's dialogs.
    static void SetAnswerer(Answerer answerer);

    static void Error(wxWindow* parent, const std::string& message, const std::string& title);
    static void Warning(wxWindow* parent, const std::string& message, const std::string& title);
    // The button pressed (wxOK, wxYES, wxNO, wxCANCEL).
    static int Message(wxWindow* parent, const std::string& message, const std::string& title, long style);
    // True for Yes.
    static bool Confirm(wxWindow* parent, const std::string& message, const std::string& title);
    static std::optional<std::string> Consult(wxWindow* parent, const std::string& message, const std::string& title,
                                              const std::string& initial, bool password = false);
    // Save dialog; the chosen path or null.
    static std::optional<std::string> SaveFile(wxWindow* parent, const std::string& folder, const std::string& title,
                                               const std::string& defaultName, const std::string& filter,
                                               bool overwritePrompt = true);
    // Open dialog for an existing file; the chosen path or null.
    static std::optional<std::string> OpenFile(wxWindow* parent, const std::string& folder, const std::string& title,
                                               const std::string& filter);

private:
    static std::optional<DialogAnswer> Ask(const DialogRequest& request);
};

}  // namespace glx
