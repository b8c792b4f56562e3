// The program's chip list: every chip and window, in the order they are created and booted.
#include "AgreementPanel_ui.h"
#include "Artwork.h"
#include "Common.h"
#include "CommonMenuHandler.h"
#include "ConfigSession.h"
#include "CsvTransporterChips.h"
#include "DataIORemoteManager.h"
#include "Dealer.h"
#include "DeviceChipNames.h"
#include "ErrorCollectPanel_ui.h"
#include "FrameManager_ui.h"
#include "InstallChipNames.h"
#include "InputMonitors_ui.h"
#include "ProgressMonitor.h"
#include "ScreenDesignerPanel_ui.h"
#include "SellerPanel_ui.h"
#include "ShellDialogs_ui.h"
#include "SimpleUtility.h"
#include "TempDebugger_ui.h"
#include "ThreadPool.h"
#include "VelmoSoapClient.h"
#include "WordingManager.h"
#include "winActionResult_ui.h"
#include "winContainer_ui.h"
#include "winMain_ui.h"

namespace glx {

namespace {
template <typename T, typename... Args>
ChipInfo Entry(Args... args) {
    ChipInfo info;
    info.creator = [=](mixinChip*) -> mixinChip* { return new T(args...); };
    return info;
}

// Built-in pictures (reserved and built-in app icons) for the configuration manager.
ImageRef EmbeddedPicture(const std::string& name) {
    const std::string* png = FindArtwork(name);
    if (!png) return nullptr;
    return UtilPng::Decode(*png).first;
}

// The configuration core: one session (work area, preference CSV codecs, launcher database, data
// parser, configuration set, local-file and SD-card sources) whose chips the host plugs in. Its
// file dialogs are the shell's, parented by the toolkit's top window.
// The session the configuration chips were built around, once its creator has run (the designer,
// created later in the list, reads the configuration and the work area's pictures from it).
using SessionSlot = std::shared_ptr<ConfigSession*>;

void AddConfigurationChips(std::vector<ChipInfo>& list, const SessionSlot& slot) {
    ChipInfo host;
    host.creator = [slot](mixinChip*) -> mixinChip* {
        auto* chip = new ConfigSessionHost();
        ConfigSession& session = chip->Session();
        *slot = &session;
        session.ConfigChip().SetSaveFileDialogFn(
            [](const std::string& folder, const std::string& title, const std::string& name,
               const std::string& filter) { return ShellDialogs::SaveFile(nullptr, folder, title, name, filter); });
        session.ConfigChip().SetEmbeddedImageFn(EmbeddedPicture);
        session.LocalFiles().SetOpenFileDialog(
            [](const std::string& folder, const std::string& title, const std::string& filter) {
                return ShellDialogs::OpenFile(nullptr, folder, title, filter);
            });
        return chip;
    };
    list.push_back(host);
}

// Device communication: the SOAP client and the preference transports of both machine types,
// the network data source (downloads, uploads, app installs), released through the session as
// the other sources are, and the check of a folder of app packages.
void AddDeviceChips(std::vector<ChipInfo>& list, const SessionSlot& slot) {
    list.push_back(Entry<VelmoSoapClient>(std::string(CHIP_ID_VELMO_SOAP_CLIENT)));
    list.push_back(Entry<CSVTransporterG1Chip>(std::string(CHIP_ID_CSV_TRANSPORTER_G1)));
    list.push_back(Entry<CSVTransporterG2Chip>(std::string(CHIP_ID_CSV_TRANSPORTER_G2)));
    ChipInfo remote;
    remote.creator = [slot](mixinChip*) -> mixinChip* { return new DataIORemoteManager({}, *slot); };
    list.push_back(remote);
    list.push_back(Entry<AppFolderParser>(std::string(CHIP_ID_APP_FOLDER_PARSER)));
}

// The designer panel in the main window's right column, with the screen model on board.
mixinChip* CreateDesigner(wxWindow* parent, ConfigSession* session) {
    designer::DesignerParts parts;
    if (session) {
        parts.readConfig = ScreenManager::ReaderOf(session->Config());
        parts.sources.loadIcon = [session](const std::string& name) { return session->WorkArea().LoadIconImage(name); };
        parts.sources.loadWallpaper = [session](const std::string& name) {
            return session->WorkArea().LoadWpImage(name);
        };
        parts.sources.wallpaperConfig = [session] { return session->Config().GetConfigData("wallpaper"); };
        parts.firstNewItemId = [session] { return session->Parser().GetFirstNewItemId(); };
    } else {
        UtilDebug::ERR("The designer has no configuration to show.");
    }
    // The URL shortcut and custom app windows are not part of this program yet: their entries
    // say so (createShortcut and openEditor stay unset).
    auto* main = dynamic_cast<winMain*>(parent);
    wxWindow* host = main && main->GetBackgroundPanel() ? main->GetBackgroundPanel() : parent;
    return new designer::ScreenDesignerPanel(host, wxPoint(winMain::DESIGNER_X, 0), std::move(parts));
}
}  // namespace

std::vector<ChipInfo> MakeChipList(mixinChip* app, std::function<void(mixinChip*)> keepMainWindow) {
    std::vector<ChipInfo> list;

    ChipInfo appEntry;
    appEntry.instance = app;
    list.push_back(appEntry);

    ChipInfo pool;
    pool.creator = [](mixinChip*) -> mixinChip* {
        return new ThreadPoolChip(CHIP_ID_THREAD_POOLER, EVT_CREATE_THREAD_POOL, EVT_NOTIFY_THREAD_REQUEST,
                                  EVT_NOTIFY_THREAD_API);
    };
    list.push_back(pool);

    ChipInfo frameManager;
    frameManager.creator = [](mixinChip*) -> mixinChip* {
        return new FrameManager(CHIP_ID_FRAME_MANAGER, FrameManagerApiNames{
                                                           .init = "api_frame_init",
                                                           .changeBegin = "api_frame_change_begin",
                                                           .changeEnd = "api_frame_change_end",
                                                           .changing = "api_frame_changing",
                                                           .notifyChanged = "api_frame_notify_changed",
                                                           .isChanging = "api_frame_is_changing",
                                                       });
    };
    list.push_back(frameManager);
    list.push_back(
        Entry<CommonMenuHandler>(std::string(CHIP_ID_COMMON_MENU_HANDLER), std::string(Common::PACKAGE_MODE)));
    list.push_back(Entry<SimpleUtility>(std::string(CHIP_ID_SIMPLE_UTILITY)));
    list.push_back(Entry<ProgressMonitor>(std::string(CHIP_ID_PROGRESS_MONITOR)));
    list.push_back(Entry<WordingManager>(std::string(CHIP_ID_WORDING_MANAGER)));
    list.push_back(Entry<TempDebugger>(std::string(CHIP_ID_TEMP_DEBUGGER)));
    list.push_back(Entry<KeyCatcherChip>(std::string(CHIP_ID_KEYBOARD_MONITOR)));
    list.push_back(Entry<MousePosMonitorChip>(std::string(CHIP_ID_MOUSE_POS_MONITOR)));
    auto session = std::make_shared<ConfigSession*>(nullptr);
    AddConfigurationChips(list, session);
    AddDeviceChips(list, session);

    ChipInfo main;
    main.creator = [](mixinChip*) -> mixinChip* {
        winMainOptions options;
        options.commandsNotAssembled = ProgramCommandsNotAssembled();
        return new winMain(Common::MAIN_WINDOW_TITLE, {-6, -2, -1}, CHIP_ID_MAIN_WINDOW, std::move(options));
    };
    main.isWindow = true;
    main.isParent = true;
    main.onCreated = [keep = std::move(keepMainWindow)](mixinChip* chip) {
        // From here on the logic reaches the user through the main window's boxes and status bar.
        if (auto* window = dynamic_cast<winMain*>(chip)) InstallUserServices(window->GetUserServicesForm());
        if (keep) keep(chip);
    };
    list.push_back(main);

    // Windows below receive the main window as their parent.
    auto window = [](std::function<mixinChip*(wxWindow * parent)> make) {
        ChipInfo info;
        info.needParent = true;
        info.isWindow = true;
        info.creator = [make = std::move(make)](mixinChip* parent) { return make(dynamic_cast<wxWindow*>(parent)); };
        return info;
    };

    list.push_back(window([session](wxWindow* parent) -> mixinChip* { return CreateDesigner(parent, *session); }));

    // First start: the agreement, then the seller choice.
    list.push_back(window([](wxWindow* parent) -> mixinChip* { return CreateAgreementWindow(parent); }));
    list.push_back(window([](wxWindow* parent) -> mixinChip* { return CreateSellerWindow(parent); }));
    list.push_back(window([](wxWindow* parent) -> mixinChip* {
        ContainerOptions opt;
        opt.content = {{MakePanelCreator<ErrorCollectPanel>(), CHIP_ID_ERROR_COLLECT_PANEL}};
        opt.showEvents = {WindowEvent(EVT_ERROR_MSG_READY)};
        opt.hideEvents = {WindowEvent(EVT_ERROR_VIEW_DONE)};
        opt.notifyPanelOpen = true;
        return new winContainer(parent, "Error Details", {-6, -1}, CHIP_ID_ERROR_COLLECT_WINDOW, std::move(opt));
    }));
    list.push_back(window([](wxWindow* parent) -> mixinChip* {
        return new winActionResult(parent, "Action Result", CHIP_ID_ACTION_RESULT_WINDOW);
    }));
    return list;
}

std::set<std::string> ProgramCommandsNotAssembled() {
    // The windows and device downloads behind these commands come with the designer, device
    // and settings windows; until then their guider items and menu entries only log.
    return {API_OPEN_WINDOW_UPLOAD.name(),       API_OPEN_WINDOW_DOWNLOAD.name(),
            API_OPEN_WINDOW_WALLPAPER.name(),    API_OPEN_WINDOW_APP_LIST.name(),
            API_OPEN_WINDOW_SHORTCUT.name(),     API_OPEN_WINDOW_PRIORITY.name(),
            API_OPEN_WINDOW_INSTALL.name(),      API_OPEN_WINDOW_SETTINGS.name(),
            API_OPEN_APP_FOLDER.name(),          API_OPEN_WINDOW_CUSTOM_APP.name(),
            API_OPEN_WINDOW_CLASSIC_MODE.name(), API_OPEN_WINDOW_MFP_MANAGEMENT.name(),
            API_COMMON_MENU_GET_APP_LOG.name(),  API_COMMON_MENU_GET_SEND_HISTORY.name()};
}

std::set<std::string> ProgramUnheardEvents() {
    // Their listeners (the app list, the network data manager) come with windows this
    // edition does not assemble yet; the firing side is complete and stays as it is.
    return {EVT_SYSTEM_LANG_SELECTED.name(), EVT_SELLER_RESUMED.name(), EVT_PRIORITY_CONFIG_LOADED.name(),
            EVT_NOTIFICATION_MULTIGROUP_DECIDED.name(),
            // The configuration core's own listeners are called directly by its session.
            EVT_RELEASE_DATA_BEGIN.name(), EVT_RELEASE_DATA_DONE.name(),
            // The install-from-PC window that lists a checked app folder is not assembled yet.
            EVT_APP_FOLDER_PARSE_DONE.name()};
}

}  // namespace glx
