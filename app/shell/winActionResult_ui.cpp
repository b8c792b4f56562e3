/*
 * Shows an action's result text in a scrolling message window and, when the action is listed in
 * UPLOAD_RESULT_MAP and has export text, offers to save that text to a file. Results arrive
 * through the provided API_REPORT_RESULT. EnsureBuilt builds the controls on the first report, and
 * UpdateWording remembers the language so that labels reach controls built later. The window's
 * placement and the last save folder persist through the memory items "window" and
 * "latest_save_dir". While shown, the window blocks language changes and sits in the main window's
 * show list; OnHideRequest undoes both.
 */
#include "winActionResult_ui.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

#include "ErrorReport.h"
#include "GuiThread_ui.h"
#include "ShellDialogs_ui.h"
#include "UtilFileSystem.h"
#include "WindowPosSizeManager_ui.h"
#include "WordingConst.h"
#include "WordingNames.h"
#include "WindowRef_ui.h"

namespace glx {

namespace {
constexpr int BUTTON_HEIGHT = 23;
// Title used when neither the caller nor the COMMON wording set supplies one.
const char* DEFAULT_TITLE = "Action Result";
}  // namespace

winActionResult::winActionResult(wxWindow* parent, const std::string& title, const std::string& chipId)
    : ScrollMessageDialog(parent, title, false, DeferBuild{}),
      mixinChip(chipId),
      mixinMemoryOwner(chipId, {"window", "latest_save_dir"}) {
    // The controls are built on the first report (EnsureBuilt): most sessions never show the
    // window, and building them took a noticeable part of the start.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& ev) {
        // Skip lets the focus event continue to its normal handling; the show-list update then
        // runs through Guarded.
        ev.Skip();
        Guarded([this] { m_showList.OnFocus(GetChipId()); });
    });
}

winActionResult::~winActionResult() {
    CutGuiAnchor();
}

GuiElementList winActionResult::CreateGuiElements() {
    GuiElementList list = ScrollMessageDialog::CreateGuiElements();
    // The export button starts hidden, placed BUTTON_GAP below the bottom of txt_message and
    // aligned to its left; ShowResult decides when it appears.
    list.push_back({.name = "btn_Export",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(0, BUTTON_GAP),
                    .size = wxSize(EXPORT_BUTTON_WIDTH, BUTTON_HEIGHT),
                    .caption = "Export the result",
                    .visible = false,
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportByButton(); })},
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM,
                    .relativeTargetX = "txt_message",
                    .relativeTargetY = "txt_message"});
    return list;
}

bool winActionResult::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_REPORT_RESULT,
                std::function<void(const std::string&, const std::optional<std::string>&,
                                   const std::optional<std::string>&, const std::optional<std::string>&, bool)>(
                    [this](const std::string& result, const std::optional<std::string>& action,
                           const std::optional<std::string>& title, const std::optional<std::string>& exportText,
                           bool silent) { ReportResult(result, action, title, exportText, silent); }));
    itf.Consume(API_IS_MAIN_GUI_THREAD, m_isMainGuiThread);
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Consume(API_REPORT_ERROR, m_reportError);
    itf.Consume(API_DO_CONFIRM, m_doConfirm);
    itf.Consume(API_WORD_REGISTER_ITEM, m_registerItem);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Consume(API_ENABLE_CHANGE_LANG, m_enableChangeLang);
    itf.Consume(API_REPORT_STATUS, m_reportStatus);
    itf.Consume(API_GET_ICON, m_getIcon);
    m_showList.Define(itf);
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] { OnBootDone(); }));
    itf.Handle(EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { OnStartWorking(); }));
    itf.Fires(EVT_MODELESS_WINDOW_CREATED);
    return true;
}

// Uses the safe-run service once it is consumed; until then, any exception is caught and logged
// here.
void winActionResult::Guarded(const std::function<void()>& fn) {
    if (m_safeRun) {
        m_safeRun(fn);
        return;
    }
    try {
        fn();
    } catch (...) {
        UtilDebug::ERR("Exception in the action result window: " + UtilDebug::GetExceptionMsg());
    }
}

void winActionResult::OnBootDone() {
    if (m_registerItem) {
        WordingItemList items;
        // Registers for the COMMON set, so every language change reaches UpdateWording, even
        // before the controls exist.
        items.push_back({this, [this](const std::string& language) { UpdateWording(language); }, std::nullopt});
        m_registerItem(WordingConst::COMMON, items);
    }
    Fire(EVT_MODELESS_WINDOW_CREATED, GetChipId(), ToRef(this));
}

void winActionResult::OnStartWorking() {
    if (!m_getIcon) return;
    if (const wxIcon* icon = ToIcon(m_getIcon())) SetIcon(*icon);
}

void winActionResult::EnsureBuilt() {
    if (m_buildTried) return;
    // Set before building, so a build that throws is not tried again on the next report.
    m_buildTried = true;
    BuildWindow();
    // Applies the language recorded by an earlier UpdateWording to the controls just built.
    if (m_language) UpdateWording(*m_language);
}

void winActionResult::UpdateWording(const std::string& language) {
    // Stored first, so a language that arrives before the build is still applied later by
    // EnsureBuilt.
    m_language = language;
    if (!m_getSetRes) return;
    auto text = [&](const char* set, const char* id) -> std::optional<std::string> {
        auto [table, err] = m_getSetRes(set, language);
        if (!table) return std::nullopt;
        auto it = table->find(id);
        return it == table->end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Each label changes only when its text is found and its button exists; otherwise the current
    // caption stays.
    if (auto ok = text(WordingConst::COMMON, WordingNameList::COMMON::_cmn_button_ok); ok && GetOkButton())
        GetOkButton()->SetLabel(wxString::FromUTF8(*ok));
    if (auto ex = text(WordingConst::WIN_UPLOAD, WordingNameList::WIN_UPLOAD::button_export); ex && GetExportButton())
        GetExportButton()->SetLabel(wxString::FromUTF8(*ex));
    if (auto title = text(WordingConst::WIN_MAIN, WordingNameList::WIN_MAIN::save_file_title)) m_saveTitle = *title;
}

void winActionResult::PrepareAnnounceMemory() {
    SetMemItem("window", WindowPosSizeManager(this, true, false, false, true).GetWindowInfo());
    SetMemItem("latest_save_dir", m_lastSaveDir);
}

void winActionResult::HandleResumeMemory() {
    try {
        nlohmann::json dir = GetMemItem("latest_save_dir");
        // An empty or non-string memory value leaves the current save folder unchanged.
        if (dir.is_string() && !dir.get<std::string>().empty()) m_lastSaveDir = dir.get<std::string>();
        nlohmann::json info = GetMemItem("window");
        // A stored placement must be an object with "pos"; anything else centres the window on the
        // screen.
        if (info.is_object() && info.contains("pos")) {
            WindowPosSizeManager(this, true, false, false, true).SetWindowInfo(info);
        } else {
            UtilDebug::DBG("No window info memory. Just center on screen.");
            CentreOnScreen();
        }
    } catch (...) {
        UtilDebug::ERR(Format("%s: failed in placing the window: %s", GetChipId(), UtilDebug::GetExceptionMsg()));
    }
}

// Looks the id up in the MSG_POPUP set without a language argument. Returns `fallback` when the
// service, the table or the id is missing.
std::string winActionResult::PopupText(const std::string& id, const std::string& fallback) const {
    if (!m_getSetRes) return fallback;
    auto [table, err] = m_getSetRes(WordingConst::MSG_POPUP, std::nullopt);
    if (!table) return fallback;
    auto it = table->find(id);
    return it == table->end() ? fallback : it->second;
}

std::string winActionResult::GetMessageText() const {
    wxTextCtrl* box = GetTextBox();
    return box ? box->GetValue().utf8_string() : std::string();
}

wxButton* winActionResult::GetExportButton() const {
    return GetElem<wxButton>("btn_Export");
}

void winActionResult::ReportResult(const std::string& result, const std::optional<std::string>& action,
                                   const std::optional<std::string>& title,
                                   const std::optional<std::string>& exportText, bool silent) {
    UtilDebug::DBG(Format("%s: open %s.", LOG_WINDOW, GetChipId()));
    // Uses the consumed thread check when available, otherwise GuiThread.
    const bool onGui = m_isMainGuiThread ? m_isMainGuiThread() : GuiThread::IsGuiThread();
    auto titleText = [this, title] {
        if (title) return *title;
        if (m_getSetRes) {
            auto [table, err] = m_getSetRes(WordingConst::COMMON, std::nullopt);
            if (table)
                if (auto it = table->find(WordingNameList::COMMON::_cmn_action_result_title); it != table->end())
                    return it->second;
        }
        return std::string(DEFAULT_TITLE);
    };
    // Off the GUI thread, only the result text and the title reach the posted task. Action, export
    // text and silent are not stored, so the export button is hidden.
    if (!onGui) {
        // Export needs the user; a result that arrives from a worker is only shown.
        GetWindowRef().Post([this, result, titleText](wxWindow*) {
            EnsureBuilt();
            SetTitle(wxString::FromUTF8(titleText()));
            if (m_enableChangeLang) m_enableChangeLang(GetChipId(), false);
            ShowResult(result, false);
        });
        return;
    }
    EnsureBuilt();
    SetTitle(wxString::FromUTF8(titleText()));
    m_action = action;
    m_exportText = exportText.value_or("");
    m_silent = silent;
    if (m_enableChangeLang) m_enableChangeLang(GetChipId(), false);

    // Export is offered only when the action has a file name in UPLOAD_RESULT_MAP and the export
    // text is not empty. Otherwise the stored file name is cleared and the button is hidden.
    auto file = action ? UPLOAD_RESULT_MAP.find(*action) : UPLOAD_RESULT_MAP.end();
    if (file != UPLOAD_RESULT_MAP.end() && !m_exportText.empty()) {
        m_exportFileName = file->second;
        ShowResult(result, true);
        // Silent mode saves at once into the working folder "." without showing any dialog.
        if (m_silent) SilentExport(".");
    } else {
        m_exportFileName.clear();
        ShowResult(result, false);
    }
}

void winActionResult::ShowResult(const std::string& text, bool withExport) {
    if (wxButton* b = GetExportButton()) {
        b->Show(withExport);
        b->Enable(withExport);
    }
    ShowMessage(text, false);
}

void winActionResult::AppendSaved(const std::string& fileName) {
    std::string saved = PopupText(FeedbackIds::DATA_SAVED_TO, "Data saved to \"%s\".");
    // Fills the %s of the wording with the file name; if the fill fails, the unfilled wording is
    // shown.
    std::string line = FillWordingStrict(saved, {fileName}).value_or(saved);
    if (wxTextCtrl* box = GetTextBox()) {
        // Adds the line after a blank line, then scrolls so that it is visible.
        box->AppendText(wxString::FromUTF8("\r\n\r\n" + line));
        box->ShowPosition(box->GetLastPosition());
    }
}

void winActionResult::ExportByButton() {
    Guarded([this] {
        UtilDebug::DBG(Format("%s: exporting GLX list for %s.", LOG_WINDOW, GetChipId()));
        UtilDebug::DBG(Format(LOG_EXPORT_BEGIN, m_exportFileName));
        wxButton* button = GetExportButton();
        // Disabled for the whole export. A cancel or a failed write enables it again, while a
        // successful save leaves it disabled.
        if (button) button->Disable();
        auto cancelled = [&] {
            UtilDebug::DBG(Format(LOG_EXPORT_END, m_exportFileName));
            if (m_reportStatus) m_reportStatus(WordRef(WordingNameList::MSG_STATUSBAR::user_cancel_save));
            if (button) button->Enable();
        };

        std::optional<std::string> chosen =
            ShellDialogs::SaveFile(this, m_lastSaveDir, m_saveTitle, m_exportFileName, EXPORT_FILE_FILTER, true);
        // An empty path counts as a cancel as well.
        if (!chosen || chosen->empty()) {
            cancelled();
            return;
        }
        std::string file = EnsureTxtExtension(*chosen);
        // The dialog asked about the name it returned, not about the one we made of it.
        std::error_code ec;
        // A name changed by EnsureTxtExtension needs its own overwrite question if that file
        // already exists. Without the confirm service, the answer counts as no.
        if (file != *chosen && std::filesystem::exists(UtilFileSystem::ToPath(file), ec)) {
            std::optional<bool> replace =
                m_doConfirm ? m_doConfirm(ToRef(this), WordRef(FeedbackIds::OVERWRITE_CONFIRM, {file})) : std::nullopt;
            if (!replace.value_or(false)) {
                cancelled();
                return;
            }
        }
        std::filesystem::path p = UtilFileSystem::ToPath(file);
        // The folder is remembered before the write, so it is kept even when the write fails.
        m_lastSaveDir = UtilFileSystem::FromPath(p.parent_path());
        if (auto err = UtilFileSystem::WriteFile(file, m_exportText, true)) {
            UtilDebug::WRN(Format("Failed in exporting the result to \"%s\": %s", file, *err));
            if (m_reportError) m_reportError(ToRef(this), WordRef(FeedbackIds::SAVE_FAIL));
            if (button) button->Enable();
        } else {
            AppendSaved(UtilFileSystem::FromPath(p.filename()));
        }
        UtilDebug::DBG(Format(LOG_EXPORT_END, m_exportFileName));
    });
}

void winActionResult::SilentExport(const std::string& folder) {
    wxButton* button = GetExportButton();
    if (button) button->Disable();
    // WriteRepeatedFile returns the name it actually used, and that is the name reported in the
    // window.
    auto [err, name] = UtilFileSystem::WriteRepeatedFile(folder, m_exportFileName, m_exportText, true);
    if (err) {
        UtilDebug::WRN(Format("Failed in exporting the result silently: %s", *err));
        if (m_reportError) m_reportError(ToRef(this), WordRef(FeedbackIds::SAVE_FAIL));
        if (button) button->Enable();
        return;
    }
    AppendSaved(name);
}

void winActionResult::OnHideRequest() {
    // The window is made fully transparent before the base hide runs. Focus then returns to the
    // parent, language changes are allowed again and the window leaves the show list.
    SetFullyTransparent(this, true);
    ScrollMessageDialog::OnHideRequest();
    if (wxWindow* main = GetParent()) main->SetFocus();
    if (m_enableChangeLang) m_enableChangeLang(GetChipId(), true);
    m_showList.Remove(GetChipId());
}

}  // namespace glx
