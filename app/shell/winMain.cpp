#include "winMain.h"

#include <wx/display.h>
#include <wx/statusbr.h>

#include "UtilFileSystem.h"
#include "UtilMisc.h"

namespace glx {

namespace {
const std::vector<std::string> MAIN_MEMORY_KEYS = {"window",   "save_dealer_cfg_folder", "pc_id",
                                                   "agreement_data", "seller", "latest_open_folder",
                                                   "language", "extend_features"};
constexpr int MAIN_CLIENT_WIDTH = 1280;
constexpr int MAIN_CLIENT_HEIGHT = 760;

// A remembered position is used only while some display still shows the window's corner.
bool IsOnSomeDisplay(const wxPoint& p) { return wxDisplay::GetFromPoint(p + wxPoint(20, 20)) != wxNOT_FOUND; }
}  // namespace

winMain::winMain(const std::string& title, const std::vector<int>& statusWidths, const std::string& chipId)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title)),
      mixinChip(chipId),
      mixinMemoryOwner(chipId, MAIN_MEMORY_KEYS) {
    wxStatusBar* bar = CreateStatusBar(static_cast<int>(statusWidths.size()));
    bar->SetStatusWidths(static_cast<int>(statusWidths.size()), statusWidths.data());
    SetClientSize(FromDIP(wxSize(MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT)));
    Bind(wxEVT_CLOSE_WINDOW, &winMain::OnClose, this);
}

bool winMain::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_SAFE_RUN, std::function<bool(const std::function<void()>&)>(
                                  [this](const std::function<void()>& fn) { return SafeRun(fn); }));
    itf.Provide(API_REPORT_STATUS_N, std::function<void(const std::string&, int)>(
                                         [this](const std::string& t, int f) { ReportStatusN(t, f); }));
    itf.Consume(API_ON_APP_CLOSING, m_onAppClosing);
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] { OnBootDone(); }));
    itf.Handle(EVT_NOTIFY_MEM_LIST, "OnNotifyMemList",
               std::function<void(const MemOwnerList&)>([this](const MemOwnerList& l) { m_memOwners = l; }));
    itf.Handle(EVT_EVERYTHING_DONE, "OnEverythingDone", std::function<void()>([this] { OnEverythingDone(); }));
    itf.Handle(EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { OnStartWorking(); }));
    itf.Fires(EVT_SELLER_RESUMED);
    return true;
}

void winMain::PrepareAnnounceMemory() {
    if (!m_pcId.empty()) SetMemItem("pc_id", m_pcId);
    wxPoint p = GetPosition();
    SetMemItem("window", {{"pos", {p.x, p.y}}});
}

void winMain::HandleResumeMemory() {
    m_rememberedPos.reset();
    nlohmann::json win = GetMemItem("window");
    if (win.is_object() && win.contains("pos") && win["pos"].is_array() && win["pos"].size() == 2 &&
        win["pos"][0].is_number_integer() && win["pos"][1].is_number_integer()) {
        m_rememberedPos = wxPoint(win["pos"][0].get<int>(), win["pos"][1].get<int>());
    }
    nlohmann::json seller = GetMemItem("seller");
    Fire(EVT_SELLER_RESUMED, seller.is_string() ? seller.get<std::string>() : std::string());
}

void winMain::OnBootDone() {
    if (m_rememberedPos && IsOnSomeDisplay(*m_rememberedPos)) Move(*m_rememberedPos);
    else Centre();
}

void winMain::OnEverythingDone() {
    nlohmann::json pcId = GetMemItem("pc_id");
    if (pcId.is_string() && !pcId.get<std::string>().empty()) {
        m_pcId = pcId.get<std::string>();
        UtilDebug::DBG(Format("PC ID existed as: \"%s\".", m_pcId));
    } else {
        m_pcId = Format("%06d", UtilMisc::MakeRandom(1, MAX_PC_ID_VALUE));
        m_pcIdIsNew = true;
        SetMemItem("pc_id", m_pcId);
        UtilDebug::DBG(Format("PC ID is created as \"%s\".", m_pcId));
    }
    m_driveSerial = UtilFileSystem::GetDiskDriveSerialNumber("C:\\");
    if (m_driveSerial == 0) UtilDebug::DBG("Incorrect serial number.");
}

void winMain::OnStartWorking() {
    Show();
    Raise();
}

void winMain::ReportStatusN(const std::string& text, int field) {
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

bool winMain::SafeRun(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        UtilDebug::ERR("Exception in a GUI action: " + UtilDebug::GetExceptionMsg());
        UtilDebug::PrintTracebackInfo();
        return false;
    }
}

void winMain::OnClose(wxCloseEvent& ev) {
    if (m_closing) return;
    m_closing = true;
    if (m_onAppClosing) m_onAppClosing();
    Destroy();
}

}  // namespace glx
