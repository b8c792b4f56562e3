/*
 * Implements the main frame: it builds the menu bar and the column of guide panels, and lends
 * other chips its GUI-thread services (status texts, feedback boxes, text prompts, saving dealer
 * settings) through DefineInterface. Start-up runs on events in order: boot done places the window
 * and registers its texts, everything done applies the pc id, mode and language, and start working
 * checks the agreement before showing the window. Worker threads reach the GUI by posting through
 * the window reference. AsyncInput parks a worker on a slot until the GUI answers it or closing
 * releases it. Closing is refused while a modal window is open, unless forced; otherwise it
 * cancels waiting workers and runs the program's shutdown.
 */
#include "winMain_ui.h"

#include "ProgramIcon_ui.h"

#include <wx/accel.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ModelNames.h"
#include "ScreenManagerNames.h"
#include "ErrorReport.h"
#include "GuiThread_ui.h"
#include "Platform.h"
#include "ShellDialogs_ui.h"
#include "UtilJson.h"
#include "UtilNetwork.h"
#include "WindowPosSizeManager_ui.h"
#include "WindowRef_ui.h"
#include "WordingConst.h"

namespace glx {

namespace {

// Keys owned by this window in the memory file. Each is written by PrepareAnnounceMemory.
// HandleResumeMemory reads them back, except "pc_id", which is read later in OnEverythingDone. A
// new key needs both sides.
const std::vector<std::string> MAIN_MEMORY_KEYS = {"window", "save_dealer_cfg_folder", "pc_id",    "agreement_data",
                                                   "seller", "latest_open_folder",     "language", "extend_features"};

// Windows that open above the window that opened them, without replacing the
// current one.
const std::vector<std::string> FLOAT_WINDOW_MAP = {
    "chip_bulletin_msg_editor_window", "chip_classic_page_editor_window", "chip_contactinfo_hyperlink_window",
    "chip_custom_app_list_window",     "chip_smtp_password_window",       "chip_notification_group_window",
    "chip_notification_detail_window", "chip_notification_address_window"};

// The Tools entries the CU edition relabels (the others are removed there).
constexpr size_t TOOLS_VIEW_ERROR_DETAIL_INDEX = 0;
// Positions in the Tools list built by MakeMenuSpec: 0 is Error History and 3 is Change Language.
// Reordering that list means changing these too.
constexpr size_t TOOLS_CHANGE_LANGUAGE_INDEX = 3;
// Position of Tools in the menu bar, after File; used both for m_menus and for the toolkit's menu
// bar.
constexpr size_t TOOLS_MENU_INDEX = 1;

// Menu titles: wording id and the shortcut letter used outside English.
struct MenuTitle {
    // Wording id looked up in the main and common word sets.
    const char* textId;
    // Letter put after a non-English title as "(&letter)", so the Alt shortcut stays the same in
    // every language.
    const char* letter;
};
// Order must match the menus that MakeMenuSpec builds: File, Tool, Help.
const MenuTitle MENU_TITLES[] = {{"wmenu_file", "F"}, {"wmenu_tool", "T"}, {"wmenu_help", "H"}};

// Initial titles of the sub-menu entries; the entries are found by them.
constexpr const char* TITLE_GET_APP_LOG = "Get App Log";
// Renaming any of these titles breaks the lookups in CreateCustomGUI and RemoveCuMenus, which
// match entries by title, not by id.
constexpr const char* TITLE_CHANGE_LANGUAGE = "Change Language";
constexpr const char* TITLE_EXTEND_FEATURES = "Extended Features";

// Dealer-app settings: configuration name, document name inside the file,
// default file base.
struct DealerSetting {
    // Name handed to api_get_config_data to fetch the data.
    const char* config;
    // Top-level key under which the data is written into the JSON file.
    const char* document;
    // Suggested file name without extension; the save dialog offers "<fileBase>.json".
    const char* fileBase;
};
// Keyed by the setting name that SaveDealerConfig receives. For example, "DealerInfo" fetches
// config "dealer_info" and offers "ContactInformation.json", which is written as {"dealerInfo":
// <data>}.
const std::map<std::string, DealerSetting> DEALER_SETTING_MAP = {
    {"MeterPost", {"meter_post", "meterPost", "MeterPost"}},
    {"DealerInfo", {"dealer_info", "dealerInfo", "ContactInformation"}},  // SETTING_FILENAME_MAP
    {"Bulletin", {"bulletin", "bulletin", "Bulletin"}},
};

// Reads the bytes as UTF-8 explicitly, so non-ASCII titles such as "Français" convert the same way
// whatever the process locale is.
wxString ToWx(const std::string& s) {
    return wxString::FromUTF8(s.data(), s.size());
}

// Gives an empty id for windows that are not chips; such windows never match the float or modeless
// lists.
std::string ChipIdOf(wxWindow* w) {
    auto* chip = dynamic_cast<mixinChip*>(w);
    return chip ? chip->GetChipId() : std::string();
}

// Float windows are left out of the current-window switching in OnSubWindowOpened and
// OnSubWindowClosed.
bool IsFloatWindow(wxWindow* w) {
    std::string id = ChipIdOf(w);
    return std::find(FLOAT_WINDOW_MAP.begin(), FLOAT_WINDOW_MAP.end(), id) != FLOAT_WINDOW_MAP.end();
}

// Modeless windows are hidden by making them fully transparent rather than by leaving modal mode.
bool IsModeless(const std::string& id) {
    return std::find(MODELESS_LIST.begin(), MODELESS_LIST.end(), id) != MODELESS_LIST.end();
}

// u8string yields char8_t; the bytes are copied unchanged into a std::string so the text stays
// UTF-8.
std::string Utf8Of(const std::filesystem::path& p) {
    std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Falls back to "." when the working directory cannot be read, so the default folders are never
// empty.
std::string WorkingDir() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : Utf8Of(cwd);
}

// Treats null, non-strings and "" alike as absent. A memory item saved as null (such as an empty
// pc id) therefore leaves the member at its default.
std::optional<std::string> NonEmptyText(const nlohmann::json& v) {
    if (v.is_string() && !v.get<std::string>().empty()) return v.get<std::string>();
    return std::nullopt;
}

// The language the system locale asks for, the way the boot picks it.
std::string SystemLocaleLanguage() {
    // The locale name is lower-cased because LookupLocaleLanguage is given only lower-case names
    // here.
    std::string lower = platform::GetDefaultLocale().first;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A locale with no matching language falls back to English.
    return WordingConst::LookupLocaleLanguage(lower).value_or(WordingConst::LANG_ENGLISH);
}

// Only for the debug log; for example {"a","b"} becomes ["a", "b"].
std::string JoinList(const std::vector<std::string>& list) {
    std::string s = "[";
    for (size_t i = 0; i < list.size(); ++i) s += (i ? ", \"" : "\"") + list[i] + "\"";
    return s + "]";
}

// Runs after a menu item is destroyed. Nulling the stored pointers, sub-items included, makes
// RelabelItems and RemoveCuMenus skip them, since both test object before use.
void ForgetObjects(MenuItemSpec& item) {
    item.object = nullptr;
    for (MenuItemSpec& sub : item.subSpec) ForgetObjects(sub);
}

}  // namespace

// The edition is fixed here from packageMode: "CU" starts in light mode, any other edition in
// standard mode. HandleResumeMemory may later replace the mode, language and folders with
// remembered values.
winMain::winMain(const std::string& title, const std::vector<int>& statusWidths, const std::string& chipId,
                 winMainOptions options)
    : NormalFrame(nullptr, title, NormalFrameOptions{.statusWidths = statusWidths}),
      mixinChip(chipId),
      mixinMemoryOwner(chipId, MAIN_MEMORY_KEYS),
      m_options(std::move(options)),
      m_isCu(m_options.packageMode == "CU"),
      m_commands(m_options.commandsNotAssembled) {
    // Default used by CustomWindowClose when the options supply none: it shuts the GUI thread's
    // waiters down.
    if (!m_options.releaseGuiWaiters) m_options.releaseGuiWaiters = [] { GuiThread::Shutdown(); };
    // The system-language marker, not a real language, until memory or the menu sets one.
    m_language = WordingConst::SYSTEM_LANGUAGE;
    m_mode = m_isCu ? MainGuider::MODE_LIGHT : MainGuider::MODE_STANDARD;
    m_modeSpec = MainGuider::MakeModeSpec(m_mode);
    // Both folders start at the working directory until remembered ones replace them.
    m_dealerCfgFolder = m_appFolder = WorkingDir();
    // The reporter resolves its word sets lazily through m_getSetRes. While that API is not yet
    // bound, any lookup yields the internal-error wording instead of calling an empty function.
    m_reporter = std::make_unique<ErrorReporter>(
        this, [this](const std::string& set, const std::optional<std::string>& lang) -> WordSetResult {
            // Returning an error word here keeps feedback boxes working even before
            // DefineInterface's consumers are connected.
            if (!m_getSetRes) return {nullptr, WordRef(FeedbackIds::INTERNAL_ERROR)};
            return m_getSetRes(set, lang);
        });
    m_services = std::make_shared<ShellServices>(this);

    BuildWindow();
    SetBackgroundColour(*wxWHITE);
    // The guide column width plus the initial LCD area gives the starting client width.
    SetClientSize(MainGuider::GUIDER_WIDTH + MainGuider::LCD_WIDTH_INIT, MainGuider::LCD_HEIGHT_INIT);
    // The background panel is sized to match so its white covers the whole client area.
    if (wxPanel* bg = GetBackgroundPanel()) {
        bg->SetBackgroundColour(*wxWHITE);
        bg->SetSize(GetClientSize());
    }

    CreateGuiderPanels();

    // The menu items answer to the toolkit's ids of their command ids.
    wxAcceleratorEntry keys[] = {{wxACCEL_ALT, 'C', MenuManager::ToWxId(MainMenuId::CLOSE)},
                                 {wxACCEL_ALT, 'A', MenuManager::ToWxId(MainMenuId::ABOUT)},
                                 {wxACCEL_ALT, 'V', MenuManager::ToWxId(MainMenuId::VIEW_ERROR)}};
    // The size is passed as an int because the toolkit's constructor takes the entry count that
    // way.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));

    // Skip lets the toolkit's default iconize handling run after the modeless windows are hidden
    // or restored.
    Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& ev) {
        bool minimized = ev.IsIconized();
        SafeRun([this, minimized] { HandleIconize(minimized); });
        ev.Skip();
    });
}

winMain::~winMain() {
    // The services are detached first, before any other teardown in the destructor.
    m_services->Detach();
    // Workers still blocked in AsyncInput get an empty answer instead of waiting on a window that
    // is going away.
    ReleaseAsyncInputs();
    // The handlers capture this, so they are removed before the object is destroyed.
    UtilNetwork::SetPinMismatchHandler(nullptr);
    UtilNetwork::SetPinStoreDamagedHandler(nullptr);
    // The sub-windows use this window's services while they go, so they go while
    // it still has them.
    std::vector<wxWindow*> subWindows;
    // Top-level children are collected first, because deleting a window changes the child list
    // being walked.
    for (wxWindow* child : GetChildren())
        if (child->IsTopLevel()) subWindows.push_back(child);
    for (wxWindow* w : subWindows) delete w;
}

// ---------------------------------------------------------------- chip
// interface

bool winMain::DefineInterface(ChipInterface& itf) {
    // Provide lends this window's methods to other chips, Consume fills the std::function members
    // from other chips, Handle binds events, and Fires declares the events this window sends.
    itf.Provide(API_SAFE_RUN, std::function<bool(const std::function<void()>&)>(
                                  [this](const std::function<void()>& fn) { return SafeRun(fn); }));
    itf.Provide(API_REPORT_STATUS_N, std::function<void(const std::string&, int)>(
                                         [this](const std::string& t, int f) { ReportStatusN(t, f); }));
    itf.Provide(API_REPORT_STATUS,
                std::function<void(const WordRef&)>([this](const WordRef& status) { ReportStatus(status); }));
    itf.Provide(API_REPORT_ITEM_INFO, std::function<void(const std::string&)>([this](const std::string& t) {
                    // Item information goes to its own status field, apart from the wording-based
                    // field 1.
                    ReportStatusN(t, MAIN_WIN_ITEM_INFO_INDEX);
                }));
    itf.Provide(API_REPORT_MOUSE_POS, std::function<void(const std::string&)>([this](const std::string& t) {
                    ReportStatusN(t, MAIN_WIN_MOUSE_POS_INDEX);
                }));
    itf.Provide(API_IS_MAIN_GUI_THREAD, std::function<bool()>([] { return GuiThread::IsGuiThread(); }));
    itf.Provide(API_ENABLE_CHANGE_LANG, std::function<void(const std::string&, bool)>(
                                            [this](const std::string& id, bool on) { EnableChangeLang(id, on); }));
    itf.Provide(API_GET_ICON, std::function<IconRef()>([this] { return ToRef(WindowIcon()); }));
    // Returns a copy, so a caller's later changes reach the window only through API_SET_SHOW_LIST.
    itf.Provide(API_GET_SHOW_LIST, std::function<std::vector<std::string>()>([this] { return m_showList; }));
    itf.Provide(API_SET_SHOW_LIST, std::function<void(const std::vector<std::string>&)>(
                                       [this](const std::vector<std::string>& list) { m_showList = list; }));
    // The WindowRef is turned back into a toolkit window; a null one makes AskInput use this frame
    // as parent.
    itf.Provide(API_ASYNC_INPUT, std::function<std::optional<std::string>(const std::string&, const std::string&, bool,
                                                                          const std::string&, WindowRef)>(
                                     [this](const std::string& m, const std::string& i, bool p, const std::string& t,
                                            WindowRef w) { return AsyncInput(m, i, p, t, ToWindow(w)); }));
    itf.Provide(API_CONSULT_DECRYPT_KEY,
                std::function<DecryptKeyResult()>([this] { return m_services->AskDecryptKey(); }));
    itf.Provide(API_SAVE_DEALER_CONFIG,
                std::function<ErrorInfo(const std::string&, WindowRef)>(
                    [this](const std::string& s, WindowRef w) { return SaveDealerConfig(s, ToWindow(w)); }));
    itf.Provide(API_GET_DEALER_CLIENT_INFO, std::function<std::string()>([this] { return GetPcId(); }));
    // The windows' feedback APIs: adapters onto the services the logic is given.
    itf.Provide(API_REPORT_ERROR,
                std::function<void(WindowRef, const ErrorInfo&)>(
                    [this](WindowRef parent, const ErrorInfo& e) { m_services->ReportError(parent, e); }));
    itf.Provide(API_REPORT_WARNING,
                std::function<void(WindowRef, const ErrorInfo&)>(
                    [this](WindowRef parent, const ErrorInfo& e) { m_services->ReportWarning(parent, e); }));
    itf.Provide(API_REPORT_MESSAGE,
                std::function<int(WindowRef, const ErrorInfo&, const std::string&, long)>(
                    [this](WindowRef parent, const ErrorInfo& e, const std::string& titleId, long style) {
                        return m_services->ReportMessage(parent, e, titleId, style);
                    }));
    itf.Provide(API_DO_CONFIRM,
                std::function<std::optional<bool>(WindowRef, const WordRef&)>(
                    [this](WindowRef parent, const WordRef& message) { return m_services->Confirm(parent, message); }));
    itf.Provide(API_DO_CONSULT, std::function<std::optional<std::string>(WindowRef, const std::string&,
                                                                         const std::string&, const std::string&)>(
                                    [this](WindowRef parent, const std::string& titleId, const std::string& messageId,
                                           const std::string& initial) {
                                        return m_services->AskText(parent, titleId, messageId, initial);
                                    }));

    // Required APIs; the code below calls most of them without checking that they are set.
    itf.Consume(API_ON_APP_CLOSING, m_onAppClosing);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Consume(API_WORD_GET_COMMON_RES, m_getCommonRes);
    itf.Consume(API_WORD_REGISTER_ITEM, m_registerItem);
    itf.Consume(API_WORD_GET_GUI_LANGUAGE, m_getGuiLanguage);
    itf.Consume(API_COMMON_MENU_ABOUT, m_menuAbout);
    itf.Consume(API_COMMON_MENU_VIEW_ERROR, m_menuViewError);
    itf.Consume(API_COMMON_MENU_CHANGE_LANGUAGE, m_menuChangeLanguage);
    // Optional APIs can stay empty. UpdateGuiderEnabling and SaveDealerConfig check them before
    // use.
    itf.ConsumeOptional(API_IS_CONFIG_VALID, m_isConfigValid);
    itf.ConsumeOptional(API_GET_CONFIG_DATA, m_getConfigData);
    // Declares the menu commands' APIs; IsAvailable later says which of them any chip provides.
    m_commands.Declare(itf);

    itf.Handle(EVT_SUB_WINDOW_OPENED, "OnSubWindowOpened",
               std::function<void(WindowRef)>([this](WindowRef w) { OnSubWindowOpened(ToWindow(w)); }));
    itf.Handle(EVT_SUB_WINDOW_CLOSED, "OnSubWindowClosed",
               std::function<void(WindowRef)>([this](WindowRef w) { OnSubWindowClosed(ToWindow(w)); }));
    itf.Handle(EVT_SCREEN_WINDOW_READY, "OnScreenWindowReady",
               std::function<void(WindowRef)>([this](WindowRef w) { m_designer = ToWindow(w); }));
    itf.Handle(EVT_MODELESS_WINDOW_CREATED, "OnModelessWindowCreated",
               std::function<void(const std::string&, WindowRef)>(
                   [this](const std::string& id, WindowRef w) { m_modelessMap[id] = ToWindow(w); }));
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] { OnBootDone(); }));
    itf.Handle(EVT_NOTIFY_MEM_LIST, "OnNotifyMemList",
               std::function<void(const MemOwnerList&)>([this](const MemOwnerList& l) { m_memOwners = l; }));
    itf.Handle(EVT_EVERYTHING_DONE, "OnEverythingDone", std::function<void()>([this] { OnEverythingDone(); }));
    itf.Handle(EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { OnStartWorking(); }));
    itf.Handle(EVT_SELLER_DONE, "OnSellerDone",
               std::function<void(const std::string&)>([this](const std::string& s) { OnSellerDone(s); }));
    itf.Handle(EVT_AGREEMENT_CANCEL, "OnAgreementCancel", std::function<void()>([this] {
                   UtilDebug::DBG("Agreement cancelled, closing the main window.");
                   // The agreement window may still be modal while its answer
                   // travels.
                   m_forceClose = true;
                   Close(true);
               }));
    // Both config events recompute which guide items are enabled.
    itf.Handle(EVT_CONFIG_DATA_READY, "OnConfigDataReady", std::function<void()>([this] { UpdateGuiderEnabling(); }));
    itf.Handle(EVT_ALL_CONFIG_LOADED, "OnAllConfigLoaded", std::function<void()>([this] { UpdateGuiderEnabling(); }));
    itf.Handle(EVT_GRID_ARRAY_DECIDED, "OnGridArrayDecided",
               std::function<void(const std::string&)>([this](const std::string& grid) { m_gridArray = grid; }));
    itf.Fires(EVT_ERROR_HAPPENED)
        .Fires(EVT_SELLER_RESUMED)
        .Fires(EVT_MAIN_MINIMIZED)
        .Fires(EVT_TEMP_DEBUG_PANEL_READY)
        .Fires(EVT_SWITCH_EXTENDED_FEATURES)
        .Fires(EVT_SYSTEM_LANG_SELECTED)
        .Fires(EVT_AGREEMENT_READY);
    return true;
}

void winMain::PowerOn() {
    // Mismatches between the declared not-assembled commands and what the chips actually provide
    // are only logged; start-up carries on.
    for (const std::string& name : m_commands.UnknownDeclarations())
        UtilDebug::ERR(Format("\"%s\" is declared not assembled but is no menu command's API.", name));
    for (const std::string& name : m_commands.StaleDeclarations())
        UtilDebug::ERR(Format("\"%s\" is declared not assembled, yet a chip provides it; its commands work.", name));
    // Menu entries of commands this program does not assemble cannot do anything.
    if (wxMenuBar* bar = GetMenuBar()) {
        // Each command in the table that no chip provides has its menu entry greyed out, as long
        // as the bar has that entry.
        for (const MainCommands::Command& c : MainCommands::Table()) {
            if (m_commands.IsAvailable(c.id)) continue;
            if (bar->FindItem(MenuManager::ToWxId(c.id))) bar->Enable(MenuManager::ToWxId(c.id), false);
        }
    }
}

std::vector<mixinChip*> winMain::GetSubChipList() {
    // The guide panels are chips of their own and are reported as this window's sub-chips.
    return {m_guiderPanels.begin(), m_guiderPanels.end()};
}

// ---------------------------------------------------------------- guide panels

void winMain::CreateGuiderPanels() {
    // Panels go on the background panel when there is one, otherwise straight on the frame.
    wxWindow* host = GetBackgroundPanel() ? static_cast<wxWindow*>(GetBackgroundPanel()) : this;
    // Every group has its chip whatever the mode, so the chip ids are those of the full spec.
    const MainGuider::ModeSpec all = MainGuider::MakeModeSpec(MainGuider::MODE_ALL);
    for (int g = 0; g < MainGuider::GROUP_COUNT; ++g)
        m_guiderPanels.push_back(new MainGuiderPanel(host, all[g]->chipId, [this](int commandId) {
            RunMenuCommand(commandId);
            // A command that showed only dialogs (file choice, questions) has them closed
            // by now; a window it opened keeps the keyboard.
            if (!m_currentSub) FocusDesigner();
        }));
    LayoutGuiderPanels();
}

// Stacks the panels top to bottom. For example, heights 120 and 80 put the second panel at y=120
// and the third at y=200. Enabling is reapplied because UpdateSpec may replace the items.
void winMain::LayoutGuiderPanels() {
    int y = 0;
    for (int g = 0; g < MainGuider::GROUP_COUNT && g < static_cast<int>(m_guiderPanels.size()); ++g) {
        MainGuiderPanel* panel = m_guiderPanels[g];
        panel->UpdateSpec(m_modeSpec[g]);
        panel->Move(0, y);
        y += panel->PanelHeight();
    }
    ApplyGuiderEnabling();
}

// A computed rule in m_guiderEnabled overrides the item's default. An item is enabled only when
// its rule allows it and some chip provides its command. Groups with no spec in the current mode
// are skipped.
void winMain::ApplyGuiderEnabling() {
    for (int g = 0; g < MainGuider::GROUP_COUNT && g < static_cast<int>(m_guiderPanels.size()); ++g) {
        if (!m_modeSpec[g]) continue;
        for (const MainGuider::ItemSpec& item : m_modeSpec[g]->items) {
            auto it = m_guiderEnabled.find(item.commandId);
            const bool byRule = it != m_guiderEnabled.end() ? it->second : item.enabled;
            // An item whose window this program does not have yet stays disabled.
            m_guiderPanels[g]->EnableItem(item.commandId, byRule && m_commands.IsAvailable(item.commandId));
        }
    }
}

// ---------------------------------------------------------------- memory

void winMain::PrepareAnnounceMemory() {
    // PositionToSave turns the current position and size into the position that is stored.
    wxPoint p = WindowPosSizeManager::PositionToSave(GetPosition(), GetSize());
    SetMemItem("window", {{"pos", {p.x, p.y}}});
    SetMemItem("save_dealer_cfg_folder", m_dealerCfgFolder);
    std::string pcId = GetPcId();
    // An empty pc id is saved as null; on resume, NonEmptyText treats that as absent.
    SetMemItem("pc_id", pcId.empty() ? nlohmann::json(nullptr) : nlohmann::json(pcId));
    const std::optional<std::string>& record = m_agreement.Record();
    // A missing agreement record is saved as null for the same reason.
    SetMemItem("agreement_data", record ? nlohmann::json(*record) : nlohmann::json(nullptr));
    SetMemItem("seller", m_agreement.Seller());
    SetMemItem("latest_open_folder", m_appFolder);
    SetMemItem("language", m_language);
    // The mode is stored under "extend_features" and checked against the edition on resume.
    SetMemItem("extend_features", m_mode);
}

// Reads only well-formed values. Anything malformed keeps the constructor's default, and unknown
// languages or modes are logged.
void winMain::HandleResumeMemory() {
    nlohmann::json win = GetMemItem("window");
    // For example, {"pos":[120,80]} is accepted, while [120] or ["a",1] is ignored, and OnBootDone
    // then centres the window.
    if (win.is_object() && win.contains("pos") && win["pos"].is_array() && win["pos"].size() == 2 &&
        win["pos"][0].is_number_integer() && win["pos"][1].is_number_integer()) {
        m_rememberedPos = wxPoint(win["pos"][0].get<int>(), win["pos"][1].get<int>());
    }
    if (auto v = NonEmptyText(GetMemItem("save_dealer_cfg_folder"))) m_dealerCfgFolder = *v;
    if (auto v = NonEmptyText(GetMemItem("latest_open_folder"))) m_appFolder = *v;
    if (auto v = NonEmptyText(GetMemItem("agreement_data"))) m_agreement.ResumeRecord(*v);
    if (auto v = NonEmptyText(GetMemItem("language"))) {
        // The system-language marker is accepted as well as any language that FindLanguage knows.
        if (*v == WordingConst::SYSTEM_LANGUAGE || WordingConst::FindLanguage(*v))
            m_language = *v;
        else
            UtilDebug::WRN(Format("Unknown remembered language \"%s\" ignored.", *v));
    }
    if (auto v = NonEmptyText(GetMemItem("extend_features"))) {
        // Light belongs to the CU edition alone, which has no other mode.
        bool fits =
            m_isCu ? *v == MainGuider::MODE_LIGHT : (*v == MainGuider::MODE_STANDARD || *v == MainGuider::MODE_ALL);
        if (fits)
            m_mode = *v;
        else
            UtilDebug::WRN(Format("Extended features \"%s\" do not belong to this edition; ignored.", *v));
    }
    if (auto v = NonEmptyText(GetMemItem("seller"))) {
        m_agreement.ResumeSeller(*v);
        // The event fires only after the agreement holds the seller, so handlers see it already
        // resumed.
        Fire(EVT_SELLER_RESUMED, *v);
    }
}

// ---------------------------------------------------------------- start-up

void winMain::CreateCustomGUI() {
    // If the menu bar cannot be made, the window goes on without one; the methods below check
    // GetMenuBar or m_changeLangItem before use.
    NormalFrame::CreateCustomGUI();  // the status bar
    m_menus = MakeMenuSpec();
    auto [bar, err] = MenuManager::CreateMenuBar(this, m_menus);
    if (!bar) {
        UtilDebug::ERR("Main menu left out: " + err);
        return;
    }
    SetMenuBar(bar);
    // The Change Language sub-menu's toolkit object is kept so that EnableChangeLang can grey it
    // out.
    for (MenuItemSpec& item : m_menus[TOOLS_MENU_INDEX].items)
        if (item.isSub && item.title == TITLE_CHANGE_LANGUAGE) m_changeLangItem = item.object;
}

std::vector<MenuBarSpec> winMain::MakeMenuSpec() {
    auto item = [](const std::string& title, int id, const std::string& textId, int shortIndex,
                   std::function<void(wxCommandEvent&)> handler, wxItemKind kind = wxITEM_NORMAL) {
        MenuItemSpec s;
        s.title = title;
        s.id = id;
        s.kind = kind;
        s.textRes = textId;
        s.shortIndex = shortIndex;
        s.callbackHandler = std::move(handler);
        return s;
    };
    auto sub = [](const std::string& title, const std::string& textId, int shortIndex,
                  std::vector<MenuItemSpec> items) {
        MenuItemSpec s;
        s.title = title;
        s.isSub = true;
        s.textRes = textId;
        s.shortIndex = shortIndex;
        s.subSpec = std::move(items);
        return s;
    };
    // Wraps a handler so any exception it throws goes through the reporter's SafeRun.
    auto guarded = [this](const std::function<void()>& fn) { return [this, fn](wxCommandEvent&) { SafeRun(fn); }; };
    // Command entries go through RunMenuCommand, which also checks that some chip provides the
    // command.
    auto command = [this](int id) { return [this, id](wxCommandEvent&) { RunMenuCommand(id); }; };

    std::vector<MenuItemSpec> languages;
    languages.push_back(item("System language", WordingConst::MENU_ID_SYSTEM_LANGUAGE, "cmenu_language_system", 0,
                             guarded([this] { OnSystemLanguage(); }), wxITEM_RADIO));
    struct LangRow {
        int id;
        const char* title;
        const char* textId;
        int shortIndex;
    };
    // Each id must match a menuId in WordingConst::LANGUAGES, otherwise OnLanguageMenu ignores the
    // click. shortIndex is passed to MenuManager::MakeAccelLabel along with the label.
    const LangRow rows[] = {{7002, "English", "_cmn_language_eng", 0},
                            {7003, "Français", "_cmn_language_fre", 0},
                            {7004, "Deutsch", "_cmn_language_ger", 0},
                            {7005, "Italiano", "_cmn_language_ita", 0},
                            {7006, "Español", "_cmn_language_spa", 2},
                            {7007, "Nederlands", "_cmn_language_dut", 0},
                            {7008, "简体中文(Simplified Chinese)", "cmenu_language_chinese_s", 17}};
    for (const LangRow& r : rows) {
        // The id is copied into a local so each lambda captures its own value.
        int id = r.id;
        languages.push_back(
            item(r.title, id, r.textId, r.shortIndex, guarded([this, id] { OnLanguageMenu(id); }), wxITEM_RADIO));
    }

    // Order must match MENU_TITLES and TOOLS_MENU_INDEX.
    std::vector<MenuBarSpec> menus(3);
    menus[0].title = "&File";
    // Close goes through CustomWindowClose, so a modal window can block it.
    menus[0].items = {item("Close", MainMenuId::CLOSE, "wmenu_exit", 0, guarded([this] { Close(); }))};
    menus[1].title = "&Tool";
    // Item order here fixes TOOLS_VIEW_ERROR_DETAIL_INDEX and TOOLS_CHANGE_LANGUAGE_INDEX.
    menus[1].items = {
        item("Error History", MainMenuId::VIEW_ERROR, "cmenu_view_error", 0, guarded([this] { m_menuViewError(); })),
        sub(TITLE_GET_APP_LOG, "cmenu_get_app_log", 0,
            {item("MeterPost App", MainMenuId::GET_LOG_METERPOST, "cmenu_get_log_meterpost", 0,
                  command(MainMenuId::GET_LOG_METERPOST)),
             item("DealerDesk Utils", MainMenuId::GET_LOG_DEALERDESK, "cmenu_get_log_dealerdesk", 13,
                  command(MainMenuId::GET_LOG_DEALERDESK)),
             item("All", MainMenuId::GET_LOG_ALL, "cmenu_get_log_all", 0, command(MainMenuId::GET_LOG_ALL))}),
        item("GetSendHistory", MainMenuId::GET_SEND_HISTORY, "cmenu_get_send_history", 4,
             command(MainMenuId::GET_SEND_HISTORY)),
        sub(TITLE_CHANGE_LANGUAGE, "cmenu_change_language", 0, std::move(languages)),
        sub(TITLE_EXTEND_FEATURES, "cmenu_extend_features", 9,
            {item("Standard", MainMenuId::EXTEND_STANDARD, "cmenu_extend_features_standard", 0,
                  guarded([this] { SwitchExtendedMode(MainGuider::MODE_STANDARD); }), wxITEM_RADIO),
             item("All", MainMenuId::EXTEND_ALL, "cmenu_extend_features_all", 0,
                  guarded([this] { SwitchExtendedMode(MainGuider::MODE_ALL); }), wxITEM_RADIO)}),
    };
    menus[2].title = "&Help";
    menus[2].items = {item("About", MainMenuId::ABOUT, "cmenu_about", 0, guarded([this] { m_menuAbout(); }))};
    return menus;
}

void winMain::OnBootDone() {
    // The remembered position is passed through PositionToRestore together with the current size;
    // with nothing remembered, the window is centred.
    if (m_rememberedPos)
        Move(WindowPosSizeManager::PositionToRestore(*m_rememberedPos, GetSize(), true));
    else
        Centre();
    // A device that shows another certificate than the one pinned for it is a
    // failure of device work like any other: it goes to the error history.
    UtilNetwork::SetPinMismatchHandler([this](const std::string& hostPort) {
        Fire(EVT_ERROR_HAPPENED, std::string(FERROR_CERTIFICATE_CHANGED), std::vector<std::string>{hostPort});
    });
    UtilNetwork::SetPinStoreDamagedHandler([this] {
        Fire(EVT_ERROR_HAPPENED, std::string(FERROR_CERTIFICATE_STORE_DAMAGED), std::vector<std::string>{});
    });
    try {
        // The registered callback re-applies the texts whenever the wording chip switches
        // language.
        WordingItem self{this, [this](const std::string& language) { SafeRun([&] { UpdateTexts(language); }); },
                         std::nullopt};
        m_registerItem(WordingConst::WIN_MAIN, {self});
    } catch (...) {
        UtilDebug::ERR("Failed in registering the main window's texts: " + UtilDebug::GetExceptionMsg());
        m_reporter->ReportError(this, WordRef(FeedbackIds::INTERNAL_ERROR));
    }
}

void winMain::OnEverythingDone() {
    // The pc id is resumed here rather than in HandleResumeMemory.
    m_pcId.Resume(NonEmptyText(GetMemItem("pc_id")));
    const std::uint32_t serial = platform::GetSystemVolumeSerial();
    // A serial of 0 is only logged; it is still handed to the agreement.
    if (serial == 0) UtilDebug::DBG("Incorrect serial number.");
    m_agreement.SetDriveSerial(serial);

    // Listeners learn the resumed mode first. The panels still hold the constructor's spec: light
    // for CU, standard otherwise.
    Fire(EVT_SWITCH_EXTENDED_FEATURES, m_mode);
    if (m_isCu) {
        RemoveCuMenus();
    } else if (m_mode == MainGuider::MODE_ALL) {
        // Only "all" needs a switch, since the constructor already built the standard or light
        // spec; the switch rebuilds the panels, texts and enabling.
        SwitchExtendedMode(MainGuider::MODE_ALL);
        CheckMenuItem(MainMenuId::EXTEND_ALL);
    } else {
        CheckMenuItem(MainMenuId::EXTEND_STANDARD);
    }

    const bool bySystem = m_language == WordingConst::SYSTEM_LANGUAGE;
    // A chosen language is applied through the change-language API. The system choice is left to
    // the wording chip's own start-up and only gets its radio item checked.
    if (!bySystem) {
        const WordingConst::LanguageInfo* info = WordingConst::FindLanguage(m_language);
        UtilDebug::DBG(Format("Language: \"%s\", Language id: \"%d\".", m_language, info ? info->menuId : 0));
        std::string language = m_language;
        // The language is copied into the lambda so the call does not depend on m_language
        // changing meanwhile.
        SafeRun([this, language] {
            if (ErrorInfo err = m_menuChangeLanguage(language)) m_reporter->ReportError(this, err);
        });
        if (info) CheckMenuItem(info->menuId);
    } else {
        CheckMenuItem(WordingConst::MENU_ID_SYSTEM_LANGUAGE);
    }
    // Tells listeners whether the language follows the system.
    Fire(EVT_SYSTEM_LANG_SELECTED, bySystem);
}

void winMain::OnStartWorking() {
    // With a settled agreement the window appears at once. Otherwise the agreement window is asked
    // for, and the window appears later through OnSellerDone or closes on EVT_AGREEMENT_CANCEL.
    if (m_agreement.IsSettled()) {
        ShowMainWindow();
        return;
    }
    UtilDebug::DBG("Software agreement is not ready. Consult user.");
    if (m_agreement.IsForeign()) {
        // The memory file comes from another PC (or the system drive changed): its
        // folders mean nothing here, and this PC gets its own id.
        if (auto err = MemoryFile::ResetFolderPath(m_options.memoryFile, m_memOwners))
            UtilDebug::ERR("Failed in resetting the remembered folders: " + *err);
        // Gives this PC a fresh id unless the current one was already made new.
        m_pcId.RenewUnlessNew();
    }
    // The record is forgotten before EVT_AGREEMENT_READY, so the agreement is asked anew.
    m_agreement.Forget();
    Fire(EVT_AGREEMENT_READY);
}

void winMain::OnSellerDone(const std::string& seller) {
    UtilDebug::DBG("Seller is selected.");
    // The agreement is recorded before showing, so the next PrepareAnnounceMemory saves it.
    m_agreement.Agree(seller);
    ShowMainWindow();
}

void winMain::ShowMainWindow() {
    // ShowMainWindow can run more than once; the flag below keeps the paint handler from being
    // bound twice.
    Show();
    Raise();
    if (m_frameIconsSet) return;
    // The icons are drawn into the program at build time (no icon file is written). They are
    // decoded once the window is on the screen (its first paint comes after the window manager
    // mapped it): the window manager takes them whenever they come, and the start does not wait
    // for their decoding.
    m_frameIconsSet = true;
    wxWindow* painted = GetBackgroundPanel() ? static_cast<wxWindow*>(GetBackgroundPanel()) : this;
    painted->Bind(wxEVT_PAINT, [this](wxPaintEvent& ev) {
        ev.Skip();
        // Only the first paint triggers decoding.
        if (m_frameIconsLoaded) return;
        m_frameIconsLoaded = true;
        // CallAfter moves the decoding out of the paint handler into a later event-loop turn.
        CallAfter([this] {
            wxIconBundle icons = LoadProgramIcons();
            if (icons.IsEmpty()) UtilDebug::WRN("Failed in loading the program icon; going on without it.");
            SetProgramIcon(icons);
        });
    });
}

std::string winMain::GetPcId() const {
    return m_pcId.Get();
}

void winMain::SetProgramIcon(const wxIconBundle& icons) {
    // An empty bundle leaves the toolkit's default icon.
    if (icons.IsEmpty()) return;
    SetIcons(icons);
}

const wxIcon* winMain::WindowIcon() {
    // The icon is decoded once, lazily; a failed decode is not retried, and callers then get
    // nullptr.
    if (!m_iconDecoded) {
        m_iconDecoded = true;
        m_icon = LoadProgramIcon(WINDOW_ICON_SIZE);
    }
    return m_icon.IsOk() ? &m_icon : nullptr;
}

// CU keeps only Error History and Change Language under Tools. The specs stay in m_menus with
// their objects nulled, so the Tools index constants still address the same entries.
void winMain::RemoveCuMenus() {
    wxMenuBar* bar = GetMenuBar();
    if (!bar || m_menus.size() <= TOOLS_MENU_INDEX) return;
    wxMenu* tools = bar->GetMenu(TOOLS_MENU_INDEX);
    for (MenuItemSpec& rec : m_menus[TOOLS_MENU_INDEX].items) {
        bool drop = rec.id == MainMenuId::GET_SEND_HISTORY ||
                    (rec.isSub && (rec.title == TITLE_GET_APP_LOG || rec.title == TITLE_EXTEND_FEATURES));
        // Entries already destroyed have a null object, so a second call destroys nothing.
        if (!drop || !rec.object) continue;
        tools->Destroy(rec.object);
        ForgetObjects(rec);
    }
}

// Checking a radio item unchecks the others in its group, as the toolkit does for radio items.
void winMain::CheckMenuItem(int id) {
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* it = bar->FindItem(MenuManager::ToWxId(id))) it->Check(true);
}

// ---------------------------------------------------------------- texts and
// modes

void winMain::UpdateTexts(const std::string& language) {
    // Four tables are needed: the main window's set and the common set, each in the target
    // language and in English, the English ones for accelerator labels.
    if (!m_getSetRes || !m_getCommonRes) return;
    const std::string english = WordingConst::LANG_ENGLISH;
    const WordSetResult mainLangRes = m_getSetRes(WordingConst::WIN_MAIN, language);
    const WordSetResult mainEngRes = m_getSetRes(WordingConst::WIN_MAIN, english);
    const WordSetResult cmnLangRes = m_getCommonRes(language);
    const WordSetResult cmnEngRes = m_getCommonRes(english);
    const std::shared_ptr<const WordingTable>& mainLang = mainLangRes.first;
    const std::shared_ptr<const WordingTable>& mainEng = mainEngRes.first;
    const std::shared_ptr<const WordingTable>& cmnLang = cmnLangRes.first;
    const std::shared_ptr<const WordingTable>& cmnEng = cmnEngRes.first;
    // If any table is missing, the first error in this order is reported; with none given, an
    // internal error.
    if (!mainLang || !mainEng || !cmnLang || !cmnEng) {
        ErrorInfo err = mainLangRes.second  ? mainLangRes.second
                        : mainEngRes.second ? mainEngRes.second
                        : cmnLangRes.second ? cmnLangRes.second
                        : cmnEngRes.second  ? cmnEngRes.second
                                            : ErrorInfo(WordRef(FeedbackIds::INTERNAL_ERROR));
        UtilDebug::ERR(Format("Main window texts for \"%s\" unavailable.", language));
        m_reporter->ReportError(this, err);
        return;
    }
    // The main window's set wins over the common set; an id found in neither gives an empty
    // string.
    auto lookup = [](const WordingTable& main, const WordingTable& cmn, const std::string& id) -> std::string {
        if (auto it = main.find(id); it != main.end()) return it->second;
        if (auto it = cmn.find(id); it != cmn.end()) return it->second;
        return {};
    };
    auto text = [&](const std::string& id) { return lookup(*mainLang, *cmnLang, id); };
    auto textEng = [&](const std::string& id) { return lookup(*mainEng, *cmnEng, id); };
    const bool isEnglish = language == english;

    SetTitle(ToWx(text(m_isCu ? "window_title_lite" : "window_title")));
    m_saveDealerTitle = text("save_dealer_cfg_title");
    m_jsonWildcard = text("json_file_wildcard");

    MainGuider::ApplyTexts(m_modeSpec, *mainLang);
    // Panels keep their own copy of the spec, so the new texts are pushed into them.
    for (int g = 0; g < MainGuider::GROUP_COUNT && g < static_cast<int>(m_guiderPanels.size()); ++g)
        if (m_modeSpec[g]) m_guiderPanels[g]->UpdateSpecText(*m_modeSpec[g]);

    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    // English titles get a leading "&". Other languages get the letter appended, so a wording "X"
    // for Tools becomes "X(&T)".
    for (size_t m = 0; m < m_menus.size() && m < std::size(MENU_TITLES); ++m) {
        std::string t = text(MENU_TITLES[m].textId);
        bar->SetMenuLabel(m, ToWx(isEnglish ? "&" + t : t + "(&" + MENU_TITLES[m].letter + ")"));
        // In the CU edition only the two kept Tools entries are relabelled. A one-item copy is
        // enough because it holds the same toolkit object pointer.
        if (m_isCu && m == TOOLS_MENU_INDEX) {
            std::vector<MenuItemSpec>& tools = m_menus[m].items;
            for (size_t i : {TOOLS_VIEW_ERROR_DETAIL_INDEX, TOOLS_CHANGE_LANGUAGE_INDEX}) {
                if (i >= tools.size()) continue;
                std::vector<MenuItemSpec> one{tools[i]};
                RelabelItems(one, text, textEng, isEnglish);
            }
            continue;
        }
        RelabelItems(m_menus[m].items, text, textEng, isEnglish);
    }
}

// Walks items and sub-menus, skipping separators, destroyed items and items without a wording id.
void winMain::RelabelItems(std::vector<MenuItemSpec>& items, const std::function<std::string(const std::string&)>& text,
                           const std::function<std::string(const std::string&)>& english, bool isEnglish) {
    for (MenuItemSpec& item : items) {
        if (item.title == MENU_SEPA || !item.object || item.textRes.empty()) continue;
        std::string t = text(item.textRes);
        // An empty translation keeps the current label, but the sub-menu is still walked.
        if (!t.empty()) {
            // The English label is used in English and the translation otherwise; the English text
            // always goes along for MakeAccelLabel.
            std::string label = MenuManager::MakeAccelLabel(isEnglish ? english(item.textRes) : t,
                                                            english(item.textRes), item.shortIndex, isEnglish);
            item.object->SetItemLabel(ToWx(label));
        }
        if (item.isSub) RelabelItems(item.subSpec, text, english, isEnglish);
    }
}

void winMain::SwitchExtendedMode(const std::string& mode) {
    // Unknown modes are logged and change nothing.
    if (!MainGuider::IsMode(mode)) {
        UtilDebug::ERR(Format("Unknown extended features \"%s\".", mode));
        return;
    }
    UtilDebug::DBG(Format("Switching extended features to \"%s\".", mode));
    // Order matters: the new spec is laid out before its texts are applied, and enabling is
    // recomputed last for the new items.
    m_mode = mode;
    m_modeSpec = MainGuider::MakeModeSpec(mode);
    // Falls back to English when no GUI-language getter is bound.
    std::string language = m_getGuiLanguage ? m_getGuiLanguage() : std::string(WordingConst::LANG_ENGLISH);
    LayoutGuiderPanels();
    UpdateTexts(language);
    Fire(EVT_SWITCH_EXTENDED_FEATURES, mode);
    UpdateGuiderEnabling();
}

void winMain::UpdateGuiderEnabling() {
    // The missing API is logged only once; without it, every item counts as not configured.
    if (!m_isConfigValid && !m_configValidMissingLogged) {
        UtilDebug::ERR(
            "No chip provides \"api_is_config_valid\"; no configuration "
            "counts as loaded.");
        m_configValidMissingLogged = true;
    }
    m_guiderEnabled = MainGuider::ComputeEnabled(m_mode, m_gridArray, [this](const std::string& item) {
        return m_isConfigValid ? m_isConfigValid(item) : false;
    });
    ApplyGuiderEnabling();
}

void winMain::RunMenuCommand(int commandId) {
    // Commands no chip provides are only logged, since their entries are already disabled.
    if (!m_commands.IsAvailable(commandId)) {
        UtilDebug::DBG(Format("Menu command %d: no window provides it in this program.", commandId));
        return;
    }
    // A command's returned error is shown; a thrown one is handled by SafeRun.
    SafeRun([this, commandId] {
        if (ErrorInfo err = m_commands.Run(commandId)) m_reporter->ReportError(this, err);
    });
}

// ---------------------------------------------------------------- language
// menu

void winMain::OnSystemLanguage() {
    // m_language stores the system marker so the choice is remembered as "follow the system",
    // while the language actually applied comes from the locale.
    m_language = WordingConst::SYSTEM_LANGUAGE;
    Fire(EVT_SYSTEM_LANG_SELECTED, true);
    std::string language = SystemLocaleLanguage();
    UtilDebug::DBG(Format("Following the system language: \"%s\".", language));
    SafeRun([this, language] {
        if (ErrorInfo err = m_menuChangeLanguage(language)) m_reporter->ReportError(this, err);
    });
}

// Finds the language by its menu id; an id with no match does nothing.
void winMain::OnLanguageMenu(int menuId) {
    const WordingConst::LanguageInfo* info = nullptr;
    for (const auto& l : WordingConst::LANGUAGES)
        if (l.menuId == menuId) info = &l;
    if (!info) return;
    std::string language = info->name;
    SafeRun([this, language] {
        if (ErrorInfo err = m_menuChangeLanguage(language)) m_reporter->ReportError(this, err);
    });
    // m_language is set after the change request, whatever its result.
    m_language = language;
    Fire(EVT_SYSTEM_LANG_SELECTED, false);
}

// Each chip id in m_changeLangLocks is one lock. For example: A disables, so the menu is greyed
// and the list is [A]; B disables, [A,B]; A enables, [B], still greyed; B enables, [], enabled
// again. Repeated disables from one chip add no entry, and an enable from a chip without a lock is
// ignored.
void winMain::EnableChangeLang(const std::string& chipId, bool enable) {
    UtilDebug::DBG(Format("chipID is : %s.", chipId));
    auto it = std::find(m_changeLangLocks.begin(), m_changeLangLocks.end(), chipId);
    if (!enable) {
        if (m_changeLangLocks.empty()) {
            UtilDebug::DBG("Set Change Language menu to be disabled.");
            if (m_changeLangItem) m_changeLangItem->Enable(false);
        }
        if (it == m_changeLangLocks.end()) m_changeLangLocks.push_back(chipId);
    } else if (it != m_changeLangLocks.end()) {
        m_changeLangLocks.erase(it);
        if (m_changeLangLocks.empty()) {
            UtilDebug::DBG("Set Change Language menu to be enabled.");
            if (m_changeLangItem) m_changeLangItem->Enable(true);
        }
    }
}

// ---------------------------------------------------------------- status bar

void winMain::ReportStatusN(const std::string& text, int field) {
    // Off the GUI thread, the text and field are copied into a posted call, because SetStatusField
    // touches the toolkit.
    if (GuiThread::IsGuiThread())
        SetStatusField(text, field);
    else
        GetWindowRef().Post([text, field](wxWindow* w) { static_cast<winMain*>(w)->SetStatusField(text, field); });
}

void winMain::SetStatusField(const std::string& text, int field) {
    wxStatusBar* bar = GetStatusBar();
    // Fields are 1-based: field 3 is toolkit index 2. Field 0 or a number past the field count is
    // logged and shown in an error box.
    if (!bar || field < 1 || field > bar->GetFieldsCount()) {
        std::string line = Format("Status bar has no.%d field!", field);
        UtilDebug::ERR(line);
        ShellDialogs::Error(this, line, DEFAULT_ERROR_TITLE);
        return;
    }
    bar->SetStatusText(ToWx(text), field - 1);
}

void winMain::ReportStatus(const WordRef& status) {
    std::optional<std::string> text;
    if (m_getSetRes) {
        // The status-bar word set is looked up in the current language (nullopt).
        auto [table, err] = m_getSetRes(WordingConst::MSG_STATUSBAR, std::nullopt);
        if (table) text = ErrorInfoText(*table, status);
    }
    // A missing wording is only logged; the status bar keeps its old text.
    if (!text) {
        UtilDebug::DBG(Format("Failed to get \"%s\" in statusbar.", status.id));
        return;
    }
    UtilDebug::DBG(Format("To statusbar new: %s.", *text));
    ReportStatusN(*text, 1);
}

bool winMain::SafeRun(const std::function<void()>& fn) {
    return m_reporter->SafeRun(fn);
}

// ---------------------------------------------------------------- input for
// workers

std::optional<std::string> winMain::AskInput(const std::string& message, const std::string& initial, bool password,
                                             const std::string& title, wxWindow* parent) {
    // With no parent given, the prompt is centred on the main window.
    return ShellDialogs::Consult(parent ? parent : this, message, title, initial, password);
}

std::optional<std::string> winMain::AsyncInput(const std::string& message, const std::string& initial, bool password,
                                               const std::string& title, wxWindow* parent) {
    // Called from the GUI thread, it asks directly instead of posting.
    if (GuiThread::IsGuiThread()) {
        // Waiting here would stop the very thread that has to answer.
        UtilDebug::ERR("Async input requested on the GUI thread; asking directly.");
        return AskInput(message, initial, password, title, parent);
    }
    // The slot is registered under m_asyncMutex so ReleaseAsyncInputs can answer it. Once closing
    // has started, the request returns empty at once.
    auto slot = std::make_shared<AsyncSlot>();
    {
        std::lock_guard<std::mutex> lk(m_asyncMutex);
        if (m_asyncClosed) return std::nullopt;
        m_asyncPending.insert(slot);
    }
    UtilDebug::DBG("Posting async event for async input.");
    // The posted call holds its own copy of the slot pointer, so the slot outlives whichever side
    // finishes first.
    bool posted = GetWindowRef().Post([=](wxWindow* w) {
        auto* self = static_cast<winMain*>(w);
        {
            std::lock_guard<std::mutex> lk(slot->m);
            if (slot->done) return;  // answered at closing before its turn came
        }
        UtilDebug::DBG("Async input requested.");
        UtilDebug::DBG("Doing consult...");
        std::optional<std::string> answer = self->AskInput(message, initial, password, title, parent);
        UtilDebug::DBG("Finished consult. Putting result back to queue.");
        self->AnswerAsync(slot, std::move(answer));
    });
    // If the post fails, the slot is answered empty so the wait below ends.
    if (!posted) AnswerAsync(slot, std::nullopt);
    UtilDebug::DBG("Waiting for result from async input.");
    std::optional<std::string> result;
    {
        std::unique_lock<std::mutex> lk(slot->m);
        // The predicate covers an answer that arrives before the wait starts, as well as spurious
        // wake-ups.
        slot->cv.wait(lk, [&] { return slot->done; });
        result = std::move(slot->value);
    }
    {
        // The worker removes its own slot once answered.
        std::lock_guard<std::mutex> lk(m_asyncMutex);
        m_asyncPending.erase(slot);
    }
    UtilDebug::DBG("Got result from async input.");
    return result;
}

// The first answer wins. A dialog finishing after closing has already answered empty is dropped.
void winMain::AnswerAsync(const std::shared_ptr<AsyncSlot>& slot, std::optional<std::string> value) {
    {
        std::lock_guard<std::mutex> lk(slot->m);
        if (slot->done) return;
        slot->done = true;
        slot->value = std::move(value);
    }
    // Notification happens after the lock is released, so the woken worker can take it at once.
    slot->cv.notify_all();
}

void winMain::ReleaseAsyncInputs() {
    std::set<std::shared_ptr<AsyncSlot>> pending;
    {
        // The closed flag and the copy are taken under one lock, so no new slot can slip in
        // between. The slots are answered outside it.
        std::lock_guard<std::mutex> lk(m_asyncMutex);
        m_asyncClosed = true;
        pending = m_asyncPending;
    }
    for (const auto& slot : pending) AnswerAsync(slot, std::nullopt);
}

DecryptKeyResult winMain::ConsultDecryptKey() {
    // On the GUI thread the key is asked for directly; on a worker it goes through AsyncInput.
    const bool onGui = GuiThread::IsGuiThread();
    UtilDebug::DBG(Format("Requesting encryption key in \"%s\" thread.", onGui ? "GUI" : "sub"));
    std::shared_ptr<const WordingTable> popup;
    if (m_getSetRes) popup = m_getSetRes(WordingConst::MSG_POPUP, std::nullopt).first;
    auto message = popup ? popup->find("enter_decrypt_key") : WordingTable::const_iterator{};
    auto title = popup ? popup->find("consult_decrypt_key_title") : WordingTable::const_iterator{};
    // Missing popup texts are reported and the call returns no key with an error.
    if (!popup || message == popup->end() || title == popup->end()) {
        UtilDebug::ERR("Popup-message texts unavailable for the decryption key.");
        m_reporter->ReportError(this, WordRef(FeedbackIds::INTERNAL_ERROR));
        return {std::nullopt, WordRef("internal error.")};
    }
    std::optional<std::string> key = onGui ? AskInput(message->second, "", true, title->second, this)
                                           : AsyncInput(message->second, "", true, title->second, this);
    // A cancel and an empty key both count as no key.
    if (!key || key->empty()) {
        UtilDebug::WRN(Common::ERR_NO_DECRYPT_KEY);
        return {std::nullopt, WordRef::Text(Common::ERR_NO_DECRYPT_KEY)};
    }
    return {std::move(key), std::nullopt};
}

// ---------------------------------------------------------------- dealer-app
// configuration

ErrorInfo winMain::SaveDealerConfig(const std::string& setting, wxWindow* parent) {
    // Returns nullopt on success and on a user cancel, which only sets a status text; otherwise it
    // returns the error to show.
    UtilDebug::DBG("Saving dealer config.");
    auto found = DEALER_SETTING_MAP.find(setting);
    // An unknown setting name is a caller error and is reported as internal.
    if (found == DEALER_SETTING_MAP.end()) {
        UtilDebug::ERR(Format("Invalid setting name \"%s\".", setting));
        return WordRef(FeedbackIds::INTERNAL_ERROR);
    }
    const DealerSetting& ds = found->second;
    // The dialog starts in the remembered folder with "<fileBase>.json" filled in, for example
    // "Bulletin.json".
    std::optional<std::string> path =
        ShellDialogs::SaveFile(parent ? parent : this, m_dealerCfgFolder, m_saveDealerTitle,
                               Format("%s.json", ds.fileBase), m_jsonWildcard, true);
    if (!path) {
        UtilDebug::DBG("Saving dealer config cancelled by user.");
        ReportStatus(WordRef("user_cancel_save_dealer"));
        return std::nullopt;
    }
    if (!m_getConfigData) {
        UtilDebug::ERR("No chip provides \"api_get_config_data\".");
        return WordRef(FeedbackIds::INTERNAL_ERROR);
    }
    nlohmann::json config = m_getConfigData(ds.config);
    // Null data means no configuration is loaded yet for that setting.
    if (config.is_null()) {
        UtilDebug::DBG(Format("No config data for \"%s\" yet.", ds.config));
        return WordRef(FeedbackIds::INTERNAL_ERROR);
    }
    // The path is rebuilt from UTF-8 so non-ASCII folder names survive.
    std::filesystem::path file(std::u8string(path->begin(), path->end()));
    // The folder is remembered as soon as the user picks it, before the write is attempted.
    m_dealerCfgFolder = Utf8Of(file.parent_path());
    const std::string base = Utf8Of(file.filename());
    // The data is wrapped under its document name, for example {"meterPost": <data>}.
    if (auto err = UtilJson::SaveToJsonFile(*path, nlohmann::json{{ds.document, config}})) {
        UtilDebug::ERR(Format("Failed in saving dealer config to \"%s\": %s", *path, *err));
        ReportStatus(WordRef("save_dealer_fail", {base}));
        return WordRef("save_dealer_data_fail");
    }
    ReportStatus(WordRef("save_dealer_ok", {base}));
    return std::nullopt;
}

// ---------------------------------------------------------------- sub-windows

void winMain::OnSubWindowOpened(wxWindow* window) {
    // Float windows open above their opener without replacing the current window.
    if (IsFloatWindow(window)) {
        UtilDebug::DBG("No sub window auto switching for floating windows.");
        return;
    }
    // The previous window gives up its Change Language lock and is hidden: modeless ones by
    // transparency, frames by leaving modal mode. It is also dropped from the show list so a
    // restore does not bring it back.
    if (m_currentSub && m_currentSub != window) {
        std::string id = ChipIdOf(m_currentSub);
        UtilDebug::DBG(Format("%s: force to hide %s.", LOG_WINDOW, id));
        UtilDebug::DBG("Enable Change Language menu.");
        EnableChangeLang(id, true);
        if (IsModeless(id))
            SetFullyTransparent(m_currentSub, true);
        else if (auto* frame = dynamic_cast<NormalFrame*>(m_currentSub))
            frame->MakeModal(false);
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
    // Only the current window clears m_currentSub; closing another one leaves it in place.
    if (window == m_currentSub) m_currentSub = nullptr;
    UtilDebug::DBG(Format("%s: sub window closed: %s.", LOG_WINDOW, ChipIdOf(window)));
    FocusDesigner();
}

void winMain::FocusDesigner() {
    if (m_designer) m_designer->SetFocus();
}

void winMain::HandleIconize(bool minimized) {
    if (minimized) {
        // On minimize, each listed modeless window is hidden and made transparent.
        for (const std::string& id : m_showList) {
            auto it = m_modelessMap.find(id);
            if (it == m_modelessMap.end() || !it->second) continue;
            it->second->Hide();
            SetFullyTransparent(it->second, true);
        }
        Fire(EVT_MAIN_MINIMIZED, true);
        return;
    }
    UtilDebug::DBG(Format("Minimize restore list: %s", JoinList(m_showList)));
    // Restoring shows the windows in list order, so the last in the list, the one focused last,
    // ends up raised on top.
    const std::vector<std::string> order = m_showList;  // showing a window may reorder the list
    for (const std::string& id : order) {
        auto it = m_modelessMap.find(id);
        if (it == m_modelessMap.end() || !it->second) continue;
        wxWindow* w = it->second;
        SetFullyTransparent(w, false);
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) top->Iconize(false);
        w->Show();
        w->Raise();
    }
    Fire(EVT_MAIN_MINIMIZED, false);
}

// ---------------------------------------------------------------- closing

bool winMain::HasModalWindowOpen() const {
    // Hidden windows, windows being deleted and this frame are ignored. Both NormalFrames made
    // modal and modal dialogs count.
    for (wxWindow* top : wxTopLevelWindows) {
        if (top == this || !top->IsShown() || top->IsBeingDeleted()) continue;
        if (auto* frame = dynamic_cast<NormalFrame*>(top); frame && frame->IsMadeModal()) return true;
        if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal()) return true;
    }
    return false;
}

bool winMain::CustomWindowClose() {
    // A repeated close while closing is accepted without running the shutdown again.
    if (m_closing) return true;
    if (!m_forceClose && HasModalWindowOpen()) {
        UtilDebug::WRN("Closing the main window while a modal window is open is refused.");
        return false;
    }
    m_closing = true;
    // Certificate handlers are removed so device errors stop firing into a closing window.
    UtilNetwork::SetPinMismatchHandler(nullptr);
    UtilNetwork::SetPinStoreDamagedHandler(nullptr);
    // Workers waiting for an answer get Cancel now instead of a dialog that never
    // comes.
    ReleaseAsyncInputs();
    // Releases the GUI thread's waiters after the workers' pending inputs have been answered.
    m_options.releaseGuiWaiters();
    SafeRun([this] {
        // The program's shutdown runs through SafeRun, so a throw is reported rather than aborting
        // the close.
        if (m_onAppClosing) m_onAppClosing();
    });
    return true;  // the frame is destroyed now
}

}  // namespace glx
