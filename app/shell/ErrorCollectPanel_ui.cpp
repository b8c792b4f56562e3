/*
 * Collects failures of device work into a time-stamped history and shows them in the Error Details
 * panel. OnErrorHappened may run on any thread: it checks the code, fetches the popup-message
 * texts and lets the collector build the message. That message is posted to the GUI thread through
 * a window reference, where AppendMessage adds it. The history lives in m_history from boot on, so
 * OnControlsBuilt can fill the box with what arrived before the first opening. Clear asks for
 * confirmation and empties both the history and the box; Exit fires the event that ends the
 * viewing.
 */
#include "ErrorCollectPanel_ui.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "UtilDateTime.h"
#include "WordingConst.h"
#include "WindowRef_ui.h"

namespace glx {

namespace {
constexpr int BUTTON_WIDTH = 75;
constexpr int BUTTON_HEIGHT = 23;
constexpr int LABEL_HEIGHT = 13;
constexpr int GAP = 5;
}  // namespace

ErrorCollectPanel::ErrorCollectPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId)
    : ChipPanel(parent, windowId, panelId, wxSize(PANEL_WIDTH, PANEL_HEIGHT), wxBORDER_SIMPLE) {}

GuiElementList ErrorCollectPanel::CreateGuiElements() {
    GuiElementList list;
    list.push_back({.name = "lbl_error_history",
                    .type = UIK_TYPE_LABEL,
                    .pos = wxPoint(GAP, GAP),
                    .size = wxSize(150, LABEL_HEIGHT),
                    .caption = "Error History:",
                    .strResource = "history",
                    .fontBold = true});
    // Placed relative to the label, with left edges aligned and 5 pixels below. It has no wording
    // id, so relabelling leaves the history text alone.
    list.push_back({.name = "txt_error_history",
                    .type = UIK_TYPE_TEXTBOX,
                    .pos = wxPoint(0, GAP),
                    .size = wxSize(385, 240),
                    .readOnly = true,
                    .style = wxTE_MULTILINE | wxTE_READONLY,
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM});
    list.push_back({.name = "btn_clear",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(0, GAP),
                    .size = wxSize(BUTTON_WIDTH, BUTTON_HEIGHT),
                    .caption = "Clear",
                    .strResource = "button_clear",
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); })},
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOUNDARY,
                    .relativeTargetX = "txt_error_history"});
    list.push_back({.name = "btn_exit",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(GAP, GAP),
                    .size = wxSize(BUTTON_WIDTH, BUTTON_HEIGHT),
                    .caption = "Exit",
                    .strResource = "button_exit",
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExit(); })},
                    .relativePositionX = UIK_RELA_TO_BOUNDARY,
                    .relativePositionY = UIK_RELA_TO_BOUNDARY});
    return list;
}

bool ErrorCollectPanel::DefineInterface(ChipInterface& itf) {
    DefinePanelInterface(itf);
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Consume(API_DO_CONFIRM, m_doConfirm);
    itf.Consume(API_REPORT_ERROR, m_reportError);
    itf.Consume(API_WORD_REGISTER_ITEM, m_registerItem);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Handle(
        EVT_ERROR_HAPPENED, "OnErrorHappened",
        std::function<void(const std::string&, const std::vector<std::string>&)>(
            [this](const std::string& code, const std::vector<std::string>& names) { OnErrorHappened(code, names); }));
    itf.Fires(EVT_ERROR_MSG_READY).Fires(EVT_ERROR_VIEW_DONE);
    return true;
}

void ErrorCollectPanel::OnControlsBuilt() {
    // Before the first opening the box did not exist, so the history gathered so far is shown here
    // in one step and scrolled to its end.
    RegisterWording(m_registerItem, m_getSetRes, WordingConst::WIN_ERRORCOLLECT, "win_title");
    if (auto* box = GetElem<wxTextCtrl>("txt_error_history")) {
        box->ChangeValue(wxString::FromUTF8(m_history));
        box->ShowPosition(box->GetLastPosition());
    }
}

void ErrorCollectPanel::OnErrorHappened(const std::string& code, const std::vector<std::string>& names) {
    // Unknown codes are filtered before any text lookup, so they never reach the history or show
    // the window.
    if (!FindFailure(code)) {
        UtilDebug::WRN(Format("Invalid error no: %s.", code));
        return;
    }
    auto [table, err] = m_getSetRes ? m_getSetRes(WordingConst::MSG_POPUP, std::nullopt) : WordSetResult{};
    if (!table) {
        if (m_reportError)
            m_reportError(ToRef(GetContainerWindow()), err ? err : ErrorInfo(FeedbackIds::INTERNAL_ERROR));
        return;
    }
    // The collector's callback may run on any thread, so it only posts the message through the
    // window reference. On the GUI thread the window is cast back, and the message is appended
    // only if it is an ErrorCollectPanel.
    GuiWindowRef self = GetWindowRef();
    m_collector.Collect(*table, code, names, [self](const std::string& message) {
        self.Post([message](wxWindow* w) {
            if (auto* panel = dynamic_cast<ErrorCollectPanel*>(w)) panel->AppendMessage(message);
        });
    });
}

void ErrorCollectPanel::AppendMessage(const std::string& message) {
    // The same block goes into m_history and, once built, into the box, so the box matches the
    // history whenever it exists. The show event fires for every message, even while the window is
    // already open.
    auto work = [this, message] {
        UtilDebug::WRN("Error arrived at GUI thread: \n" + message);
        const std::string block = MakeHistoryBlock(message, UtilDateTime::GetTimeValueStr(":"));
        m_history += block;
        if (auto* box = GetElem<wxTextCtrl>("txt_error_history")) {
            box->AppendText(wxString::FromUTF8(block));
            box->ShowPosition(box->GetLastPosition());
        }
        Fire(EVT_ERROR_MSG_READY, ShowWindowArgs{std::nullopt, false, {}});
    };
    if (m_safeRun)
        m_safeRun(work);
    else
        work();
}

std::string ErrorCollectPanel::GetHistory() const {
    return m_history;
}

void ErrorCollectPanel::OnClear() {
    auto work = [this] {
        std::optional<bool> yes =
            m_doConfirm ? m_doConfirm(ToRef(GetContainerWindow()), WordRef(FeedbackIds::CLEAR_ERROR_CONFIRM)) : true;
        if (!yes.value_or(false)) return;
        // Both the member and the box are cleared, so GetHistory and a later OnControlsBuilt agree
        // with what is shown.
        m_history.clear();
        if (auto* box = GetElem<wxTextCtrl>("txt_error_history")) box->Clear();
    };
    if (m_safeRun)
        m_safeRun(work);
    else
        work();
}

void ErrorCollectPanel::OnExit() {
    Fire(EVT_ERROR_VIEW_DONE);
}

}  // namespace glx
