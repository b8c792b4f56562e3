/*
 * Thin wrappers over the standard wxWidgets dialogs and a few list and text controls, converting
 * UTF-8 std::string to and from wxString with ToWx and FromWx. Each dialog is built on the stack
 * and shown modally. Its result is read only when ShowModal returns wxID_OK, so cancelling or
 * closing yields std::nullopt rather than a stale value. The control helpers take raw pointers and
 * return quietly with an empty result, false, or no change when given null.
 */
#include "UtilWxGUI_ui.h"

#include <wx/checklst.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>

#include "GuiCommon_ui.h"
#include "GuiValueText.h"

namespace glx {

// Returns wxMessageBox's own code for the button pressed, so callers passing wxYES_NO or wxOK |
// wxCANCEL can tell the answers apart.
int UtilWxGUI::ReportMessage(const std::string& message, wxWindow* parent, const std::string& title, long style) {
    return wxMessageBox(ToWx(message), ToWx(title), style, parent);
}

void UtilWxGUI::ReportWarning(const std::string& message, wxWindow* parent, const std::string& title) {
    wxMessageBox(ToWx(message), ToWx(title), wxOK | wxICON_INFORMATION, parent);
}

void UtilWxGUI::ReportError(const std::string& message, wxWindow* parent, const std::string& title) {
    wxMessageBox(ToWx(message), ToWx(title), wxOK | wxICON_ERROR, parent);
}

bool UtilWxGUI::DoConfirm(const std::string& message, const std::string& title, wxWindow* parent) {
    // Any answer other than wxYES, however the box was closed, gives false.
    return wxMessageBox(ToWx(message), ToWx(title), wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

std::optional<std::string> UtilWxGUI::DoConsult(const std::string& message, const std::string& initial, bool password,
                                                const std::string& title, wxWindow* parent) {
    // Masking is added to the dialog's default style rather than replacing it, so the OK and
    // Cancel buttons the default style brings stay.
    long style = wxTextEntryDialogStyle | (password ? wxTE_PASSWORD : 0);
    wxTextEntryDialog dlg(parent, ToWx(message), ToWx(title), ToWx(initial), style);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return FromWx(dlg.GetValue());
}

std::optional<std::string> UtilWxGUI::OpenSingleFile(const std::string& startFolder, const std::string& title,
                                                     const std::string& defaultName, const std::string& filter,
                                                     bool save, bool overwritePrompt, wxWindow* parent) {
    // wxFD_FILE_MUST_EXIST is used only when opening; the overwrite question can be switched off
    // only in save mode.
    long style =
        save ? (wxFD_SAVE | (overwritePrompt ? wxFD_OVERWRITE_PROMPT : 0)) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dlg(parent, ToWx(title), ToWx(startFolder), ToWx(defaultName), ToWx(filter), style);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return FromWx(dlg.GetPath());
}

std::optional<std::vector<std::string>> UtilWxGUI::OpenMultipleFile(const std::string& startFolder,
                                                                    const std::string& title,
                                                                    const std::string& defaultName,
                                                                    const std::string& filter, wxWindow* parent) {
    wxFileDialog dlg(parent, ToWx(title), ToWx(startFolder), ToWx(defaultName), ToWx(filter),
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    wxArrayString paths;
    // Paths are copied in the order the dialog returns them, each converted to UTF-8.
    dlg.GetPaths(paths);
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(FromWx(p));
    return out;
}

std::optional<std::string> UtilWxGUI::OpenFolder(const std::string& startFolder, const std::string& title,
                                                 wxWindow* parent, long style) {
    wxDirDialog dlg(parent, ToWx(title), ToWx(startFolder), style);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return FromWx(dlg.GetPath());
}

std::optional<wxColour> UtilWxGUI::OpenColor(const std::optional<wxColour>& initial, wxWindow* parent) {
    wxColourData data;
    data.SetChooseFull(true);
    // Without an initial colour the dialog starts from its own default colour.
    if (initial) data.SetColour(*initial);
    wxColourDialog dlg(parent, &data);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.GetColourData().GetColour();
}

std::optional<std::pair<wxColour, wxFont>> UtilWxGUI::OpenFont(const wxColour& colour, const wxFont& initial,
                                                               wxWindow* parent) {
    wxFontData data;
    data.SetColour(colour);
    data.SetInitialFont(initial);
    wxFontDialog dlg(parent, data);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    const wxFontData& out = dlg.GetFontData();
    // Colour and font come back as a pair because the font dialog also lets the user pick the text
    // colour.
    return std::make_pair(out.GetColour(), out.GetChosenFont());
}

wxPoint UtilWxGUI::GetMousePosition(wxWindow* window) {
    wxPoint p = wxGetMousePosition();
    // ScreenToClient makes the point relative to the client area: a mouse at screen (500, 300)
    // over a client area starting at screen (400, 250) gives (100, 50).
    return window ? window->ScreenToClient(p) : p;
}

void UtilWxGUI::RefreshComboChoice(wxComboBox* box, const std::vector<std::string>& list) {
    if (!box) return;
    wxArrayString items;
    for (const auto& s : list) items.Add(ToWx(s));
    // Set replaces every existing item, so an empty list clears the choices.
    box->Set(items);
}

std::vector<std::string> UtilWxGUI::GetTextLineList(wxTextCtrl* field, bool keepEmpty, std::optional<char> comment,
                                                    bool strip) {
    if (!field) return {};
    // A null field gives an empty list; otherwise the whole text goes to SplitTextLines with the
    // caller's options unchanged.
    return SplitTextLines(FromWx(field->GetValue()), keepEmpty, comment, strip);
}

std::vector<std::string> UtilWxGUI::GetSelectedItemList(wxCheckListBox* box,
                                                        const std::function<std::string(const std::string&)>& filter) {
    std::vector<std::string> out;
    if (!box) return out;
    for (unsigned i = 0; i < box->GetCount(); ++i) {
        if (!box->IsChecked(i)) continue;
        std::string text = FromWx(box->GetString(i));
        // Results follow the box's item order; an empty filter keeps each text unchanged.
        out.push_back(filter ? filter(text) : text);
    }
    return out;
}

void UtilWxGUI::SetSelectedItemList(wxCheckListBox* box, const std::optional<std::vector<std::string>>& list,
                                    bool state) {
    if (!box) return;
    for (unsigned i = 0; i < box->GetCount(); ++i) {
        // Without a list every item is set to `state`, so false unticks all. With a list, matching
        // items are only ticked, the others keep their current state, and `state` is not used.
        if (!list) {
            box->Check(i, state);
        } else if (std::find(list->begin(), list->end(), FromWx(box->GetString(i))) != list->end()) {
            box->Check(i, true);
        }
    }
}

bool UtilWxGUI::SetMatrixColumnHeader(wxListCtrl* list, int column, const std::string& text) {
    // A column index outside 0 to count-1 gives false before the control is touched.
    if (!list || column < 0 || column >= list->GetColumnCount()) return false;
    wxListItem item;
    // Only the text mask is set, so the column's other properties are not changed by SetColumn.
    item.SetMask(wxLIST_MASK_TEXT);
    item.SetText(ToWx(text));
    return list->SetColumn(column, item);
}

}  // namespace glx
