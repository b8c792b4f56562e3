// Standard dialogs and small control services the windows share.
//
// The dialogs are modal and return what the user chose (null when cancelled). Texts are UTF-8.
#pragma once

#include <wx/colour.h>
#include <wx/defs.h>
#include <wx/dirdlg.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class wxWindow;
class wxTextCtrl;
class wxComboBox;
class wxCheckListBox;
class wxListCtrl;

namespace glx {

class UtilWxGUI {
public:
    static int ReportMessage(const std::string& message, wxWindow* parent = nullptr,
                             const std::string& title = "Message", long style = wxOK);
    static void ReportWarning(const std::string& message, wxWindow* parent = nullptr,
                              const std::string& title = "Warning");
    static void ReportError(const std::string& message, wxWindow* parent = nullptr, const std::string& title = "Error");
    // True for Yes.
    static bool DoConfirm(const std::string& message, const std::string& title = "Confirmation",
                          wxWindow* parent = nullptr);
    // The text typed, or null on Cancel; masked when `password`.
    static std::optional<std::string> DoConsult(const std::string& message, const std::string& initial = {},
                                                bool password = false, const std::string& title = "Consult",
                                                wxWindow* parent = nullptr);
    // Open dialog (the file must exist) or save dialog (asks before overwriting when
    // `overwritePrompt`); the chosen path or null.
    static std::optional<std::string> OpenSingleFile(const std::string& startFolder, const std::string& title,
                                                     const std::string& defaultName, const std::string& filter = "*.*",
                                                     bool save = false, bool overwritePrompt = true,
                                                     wxWindow* parent = nullptr);
    static std::optional<std::vector<std::string>> OpenMultipleFile(const std::string& startFolder,
                                                                    const std::string& title,
                                                                    const std::string& defaultName,
                                                                    const std::string& filter = "*.*",
                                                                    wxWindow* parent = nullptr);
    static std::optional<std::string> OpenFolder(const std::string& startFolder, const std::string& title,
                                                 wxWindow* parent = nullptr, long style = wxDD_DEFAULT_STYLE);
    // Colour chooser in full mode.
    static std::optional<wxColour> OpenColor(const std::optional<wxColour>& initial, wxWindow* parent = nullptr);
    static std::optional<std::pair<wxColour, wxFont>> OpenFont(const wxColour& colour, const wxFont& initial,
                                                               wxWindow* parent = nullptr);

    // Mouse position in the window's client coordinates (screen coordinates without window).
    static wxPoint GetMousePosition(wxWindow* window = nullptr);
    static void RefreshComboChoice(wxComboBox* box, const std::vector<std::string>& list);
    // The field's lines: stripped (when `strip`), empty lines dropped (unless `keepEmpty`),
    // lines beginning with `comment` dropped.
    static std::vector<std::string> GetTextLineList(wxTextCtrl* field, bool keepEmpty = false,
                                                    std::optional<char> comment = std::nullopt, bool strip = true);
    // Texts of the ticked items, each passed through `filter` when one is given.
    static std::vector<std::string> GetSelectedItemList(
        wxCheckListBox* box, const std::function<std::string(const std::string&)>& filter = {});
    // Ticks every item whose text is in `list`; without a list sets every item to `state`.
    static void SetSelectedItemList(wxCheckListBox* box,
                                    const std::optional<std::vector<std::string>>& list = std::nullopt,
                                    bool state = true);
    static bool SetMatrixColumnHeader(wxListCtrl* list, int column, const std::string& text);
};

}  // namespace glx
