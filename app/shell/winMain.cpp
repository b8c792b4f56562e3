/*
 * Implements the main frame: it provides the shared services other chips consume (safe run, status
 * bar text, error, warning, message, confirm and consult dialogs through ErrorReporter, the show
 * list and Change Language locks) and consumes the word sets and the app-closing callback. It
 * tracks the current non-floating sub window and hides it when another opens. The remembered
 * position is read in HandleResumeMemory and applied in OnBootDone, so resume must come first;
 * OnEverythingDone loads or creates the PC id and OnStartWorking shows the frame. Closing shuts
 * the GUI thread helper and the pin-mismatch handler before destruction deletes the top-level
 * child windows.
 */
#include "winMain.h"

#include <wx/display.h>
#include <wx/statusbr.h>

#include <algorithm>

#include "ErrorReport.h"
#include "GuiThread.h"
#include "NormalWindow.h"
#include "UtilFileSystem.h"
#include "UtilMisc.h"
#include "UtilNetwork.h"
#include "WordingConst.h"

namespace glx {

namespace {
// Keys registered for this chip; this file reads "window", "seller" and "pc_id" and writes
// "window" and "pc_id".
const std::vector<std::string> MAIN_MEMORY_KEYS = {"window",   "save_dealer_cfg_folder", "pc_id",
                                                   "agreement_data", "seller", "latest_open_folder",
                                                   "language", "extend_features"};
// Client size in device-independent pixels; FromDIP scales it for the display.
constexpr int MAIN_CLIENT_WIDTH = 1280;
constexpr int MAIN_CLIENT_HEIGHT = 760;

// A remembered position is used only while some display still shows the window's corner.
bool IsOnSomeDisplay(const wxPoint& p) { return wxDisplay::GetFromPoint(p + wxPoint(20, 20)) != wxNOT_FOUND; }

// Windows that open above the window that opened them, without replacing the current one.
const std::vector<std::string> FLOAT_WINDOW_LIST = {
    "chip_bulletin_msg_editor_window", "chip_classic_page_editor_window", "chip_contactinfo_hyperlink_window",
    "chip_custom_app_list_window",     "chip_smtp_password_window",       "chip_notification_group_window",
    "chip_notification_detail_window", "chip_notification_address_window"};

// Windows that aren't chips give an empty id, which matches no entry of the lists below.
std::string ChipIdOf(wxWindow* w) {
    auto* chip = dynamic_cast<mixinChip*>(w);
    return chip ? chip->GetChipId() : std::string();
}

bool IsFloatWindow(wxWindow* w) {
    std::string id = ChipIdOf(w);
    return std::find(FLOAT_WINDOW_LIST.begin(), FLOAT_WINDOW_LIST.end(), id) != FLOAT_WINDOW_LIST.end();
}

bool IsModeless(const std::string& id) {
    return std::find(MODELESS_LIST.begin(), MODELESS_LIST.end(), id) != MODELESS_LIST.end();
}
}  // namespace

winMain::winMain(const std::string& title, const std::vector<int>& statusWidths, const std::string& chipId)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title)),
      mixinChip(chipId),
      mixinMemoryOwner(chipId, MAIN_MEMORY_KEYS) {
    // One status field per width; ReportStatusN numbers these fields from 1.
    wxStatusBar* bar = CreateStatusBar(static_cast<int>(statusWidths.size()));
    bar->SetStatusWidths(static_cast<int>(statusWidths.size()), statusWidths.data());
    SetClientSize(FromDIP(wxSize(MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT)));
    Bind(wxEVT_CLOSE_WINDOW, &winMain::OnClose, this);
    // Word sets are looked up through m_getSetRes, which DefineInterface consumes later; until it
    // is wired, lookups give a null table with INTERNAL_ERROR.
    m_reporter = std::make_unique<ErrorReporter>(
        this, [this](const std::string& set, const std::optional<std::string>& lang) -> WordSetResult {
            if (!m_getSetRes) return {nullptr, WordRef(FeedbackIds::INTERNAL_ERROR)};
            return m_getSetRes(set, lang);
        });
}

winMain::~winMain() {
    // The handler captures this window, so it is cleared before the window goes.
    UtilNetwork::SetPinMismatchHandler(nullptr);
    // The sub-windows use this window's services while they go, so they go while it still
    // has them.
    std::vector<wxWindow*> subWindows;
    // Top-level children are collected first because deleting a window changes the child list
    // being walked.
    for (wxWindow* child : GetChildren())
        if (child->IsTopLevel()) subWindows.push_back(child);
    for (wxWindow* w : subWindows) delete w;
}

bool winMain::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_SAFE_RUN, std::function<bool(const std::function<void()>&)>(
                                  [this](const std::function<void()>& fn) { return SafeRun(fn); }));
    itf.Provide(API_REPORT_STATUS_N, std::function<void(const std::string&, int)>(
                                         [this](const std::string& t, int f) { ReportStatusN(t, f); }));
    itf.Provide(API_REPORT_STATUS,
                std::function<void(const WordRef&)>([this](const WordRef& status) { ReportStatus(status); }));
    itf.Provide(API_IS_MAIN_GUI_THREAD, std::function<bool()>([] { return GuiThread::IsGuiThread(); }));
    itf.Provide(API_ENABLE_CHANGE_LANG, std::function<void(const std::string&, bool)>(
                                            [this](const std::string& id, bool on) { EnableChangeLang(id, on); }));
    // The icon API always yields a null icon.
    itf.Provide(API_GET_ICON, std::function<const wxIcon*()>([] { return static_cast<const wxIcon*>(nullptr); }));
    // The show list is handed out as a copy and replaced whole on set.
    itf.Provide(API_GET_SHOW_LIST, std::function<std::vector<std::string>()>([this] { return m_showList; }));
    itf.Provide(API_SET_SHOW_LIST, std::function<void(const std::vector<std::string>&)>(
                                       [this](const std::vector<std::string>& list) { m_showList = list; }));
    itf.Provide(API_REPORT_ERROR, std::function<void(wxWindow*, const ErrorInfo&)>(
                                      [this](wxWindow* parent, const ErrorInfo& e) { m_reporter->ReportError(parent, e); }));
    itf.Provide(API_REPORT_WARNING,
                std::function<void(wxWindow*, const ErrorInfo&)>(
                    [this](wxWindow* parent, const ErrorInfo& e) { m_reporter->ReportWarning(parent, e); }));
    itf.Provide(API_REPORT_MESSAGE,
                std::function<int(wxWindow*, const ErrorInfo&, const std::string&, long)>(
                    [this](wxWindow* parent, const ErrorInfo& e, const std::string& titleId, long style) {
                        return m_reporter->ReportMessage(parent, e, titleId, style);
                    }));
    itf.Provide(API_DO_CONFIRM, std::function<std::optional<bool>(wxWindow*, const WordRef&)>(
                                    [this](wxWindow* parent, const WordRef& message) {
                                        return m_reporter->DoConfirm(parent, message);
                                    }));
    itf.Provide(API_DO_CONSULT,
                std::function<std::optional<std::string>(wxWindow*, const std::string&, const std::string&,
                                                         const std::string&)>(
                    [this](wxWindow* parent, const std::string& titleId, const std::string& messageId,
                           const std::string& initial) {
                        return m_reporter->DoConsult(parent, titleId, messageId, initial);
                    }));
    itf.Consume(API_ON_APP_CLOSING, m_onAppClosing);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Handle(EVT_SUB_WINDOW_OPENED, "OnSubWindowOpened",
               std::function<void(wxWindow*)>([this](wxWindow* w) { OnSubWindowOpened(w); }));
    itf.Handle(EVT_SUB_WINDOW_CLOSED, "OnSubWindowClosed",
               std::function<void(wxWindow*)>([this](wxWindow* w) { OnSubWindowClosed(w); }));
    itf.Handle(EVT_MODELESS_WINDOW_CREATED, "OnModelessWindowCreated",
               std::function<void(const std::string&, wxWindow*)>(
                   [this](const std::string& id, wxWindow* w) { m_modelessMap[id] = w; }));
    itf.Fires(EVT_ERROR_HAPPENED);
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] { OnBootDone(); }));
    itf.Handle(EVT_NOTIFY_MEM_LIST, "OnNotifyMemList",
               std::function<void(const MemOwnerList&)>([this](const MemOwnerList& l) { m_memOwners = l; }));
    itf.Handle(EVT_EVERYTHING_DONE, "OnEverythingDone", std::function<void()>([this] { OnEverythingDone(); }));
    itf.Handle(EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { OnStartWorking(); }));
    itf.Fires(EVT_SELLER_RESUMED);
    return true;
}

void winMain::PrepareAnnounceMemory() {
    // pc_id is stored only once known; "window" keeps only the position, never the size.
    if (!m_pcId.empty()) SetMemItem("pc_id", m_pcId);
    wxPoint p = GetPosition();
    SetMemItem("window", {{"pos", {p.x, p.y}}});
}

void winMain::HandleResumeMemory() {
    // Reset first so a missing or malformed entry leaves no older position. {"pos":[100,200]}
    // gives (100,200); [100] or non-integer values are ignored.
    m_rememberedPos.reset();
    nlohmann::json win = GetMemItem("window");
    if (win.is_object() && win.contains("pos") && win["pos"].is_array() && win["pos"].size() == 2 &&
        win["pos"][0].is_number_integer() && win["pos"][1].is_number_integer()) {
        m_rememberedPos = wxPoint(win["pos"][0].get<int>(), win["pos"][1].get<int>());
    }
    nlohmann::json seller = GetMemItem("seller");
    // A missing or non-string seller is announced as an empty string.
    Fire(EVT_SELLER_RESUMED, seller.is_string() ? seller.get<std::string>() : std::string());
}

void winMain::OnBootDone() {
    // A position whose point 20,20 inside it lies on no display, for example after a monitor was
    // removed, falls back to centring.
    if (m_rememberedPos && IsOnSomeDisplay(*m_rememberedPos)) Move(*m_rememberedPos);
    else Centre();
    // A device that shows another certificate than the one pinned for it is a failure of
    // device work like any other: it goes to the error history.
    UtilNetwork::SetPinMismatchHandler([this](const std::string& hostPort) {
        // Reported as a certificate-changed error with the device's host and port as its argument.
        Fire(EVT_ERROR_HAPPENED, std::string(FERROR_CERTIFICATE_CHANGED), std::vector<std::string>{hostPort});
    });
}

void winMain::OnEverythingDone() {
    nlohmann::json pcId = GetMemItem("pc_id");
    // A stored non-empty id is kept; otherwise a random value from 1 to MAX_PC_ID_VALUE is
    // zero-padded to six digits (42 becomes "000042"), flagged new and stored at once.
    if (pcId.is_string() && !pcId.get<std::string>().empty()) {
        m_pcId = pcId.get<std::string>();
        UtilDebug::DBG(Format("PC ID existed as: \"%s\".", m_pcId));
    } else {
        m_pcId = Format("%06d", UtilMisc::MakeRandom(1, MAX_PC_ID_VALUE));
        m_pcIdIsNew = true;
        SetMemItem("pc_id", m_pcId);
        UtilDebug::DBG(Format("PC ID is created as \"%s\".", m_pcId));
    }
    // A serial of zero is taken as a failed read and only logged.
    m_driveSerial = UtilFileSystem::GetDiskDriveSerialNumber("C:\\");
    if (m_driveSerial == 0) UtilDebug::DBG("Incorrect serial number.");
}

void winMain::OnStartWorking() {
    Show();
    Raise();
}

void winMain::ReportStatusN(const std::string& text, int field) {
    // Text and field are copied so the lambda stays valid when CallAfter runs it later on the main
    // thread. Fields are 1-based: with three fields, 3 writes index 2 and 4 is logged as an error.
    auto apply = [this, text, field] {
        wxStatusBar* bar = GetStatusBar();
        if (!bar || field < 1 || field > bar->GetFieldsCount()) {
            UtilDebug::ERR(Format("Status bar has no.%d field!", field));
            return;
        }
        SetStatusText(wxString::FromUTF8(text), field - 1);
    };
    if (wxThread::IsMain()) apply();
    else CallAfter(apply);
}

bool winMain::SafeRun(const std::function<void()>& fn) { return m_reporter->SafeRun(fn); }

void winMain::ReportStatus(const WordRef& status) {
    std::optional<std::string> text;
    if (m_getSetRes) {
        // The status bar word set is looked up for the current language; when no set or no text
        // comes back, the status bar keeps its old text.
        auto [table, err] = m_getSetRes(WordingConst::MSG_STATUSBAR, std::nullopt);
        if (table) text = ErrorInfoText(*table, status);
    }
    if (!text) {
        UtilDebug::DBG(Format("Failed to get \"%s\" in statusbar.", status.id));
        return;
    }
    UtilDebug::DBG(Format("To statusbar new: %s.", *text));
    ReportStatusN(*text, 1);
}

void winMain::EnableChangeLang(const std::string& chipId, bool enable) {
    UtilDebug::DBG(Format("chipID is : %s.", chipId));
    // Each chip id is locked at most once, so a repeated disable adds nothing and enabling an
    // unlocked id does nothing. The menu counts as enabled only while the list is empty, which is
    // why the logs fire on the first lock and the last release.
    auto it = std::find(m_changeLangLocks.begin(), m_changeLangLocks.end(), chipId);
    if (!enable) {
        if (m_changeLangLocks.empty()) UtilDebug::DBG("Set Change Language menu to be disabled.");
        if (it == m_changeLangLocks.end()) m_changeLangLocks.push_back(chipId);
    } else if (it != m_changeLangLocks.end()) {
        m_changeLangLocks.erase(it);
        if (m_changeLangLocks.empty()) UtilDebug::DBG("Set Change Language menu to be enabled.");
    }
    // The menu bar of this window comes with the full main window; until then only the lock
    // list is kept.
}

void winMain::OnSubWindowOpened(wxWindow* window) {
    // Floating windows neither replace the current sub window nor hide it.
    if (IsFloatWindow(window)) {
        UtilDebug::DBG("No sub window auto switching for floating windows.");
        return;
    }
    // Opening a different window hides the current one the way HideByEvent would (lock released,
    // transparent if modeless, otherwise modality dropped, removed from the show list) but without
    // its closed event. Reopening the current window hides nothing.
    if (m_currentSub && m_currentSub != window) {
        std::string id = ChipIdOf(m_currentSub);
        UtilDebug::DBG(Format("%s: force to hide %s.", LOG_WINDOW, id));
        UtilDebug::DBG("Enable Change Language menu.");
        EnableChangeLang(id, true);
        if (IsModeless(id)) SetFullyTransparent(m_currentSub, true);
        else if (auto* frame = dynamic_cast<NormalFrame*>(m_currentSub)) frame->MakeModal(false);
        m_currentSub->Hide();
        m_showList.erase(std::remove(m_showList.begin(), m_showList.end(), id), m_showList.end());
    }
    m_currentSub = window;
}

void winMain::OnSubWindowClosed(wxWindow* window) {
    if (IsFloatWindow(window)) {
        UtilDebug::DBG(Format("No focus resuming for floating window: %s.", ChipIdOf(window)));
        return;
    }
    // Only the current sub window's closing clears it; closing any other leaves it in place.
    if (window == m_currentSub) m_currentSub = nullptr;
    UtilDebug::DBG(Format("%s: sub window closed: %s.", LOG_WINDOW, ChipIdOf(window)));
}

void winMain::OnClose(wxCloseEvent& ev) {
    // The flag makes later close events do nothing once shutdown has begun.
    if (m_closing) return;
    m_closing = true;
    UtilNetwork::SetPinMismatchHandler(nullptr);
    // Workers waiting for an answer get Cancel now instead of a dialog that never comes.
    GuiThread::Shutdown();
    if (m_onAppClosing) m_onAppClosing();
    Destroy();
}

}  // namespace glx
