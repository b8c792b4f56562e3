// The configuration manager: owner of the one current configuration set.
//
// Values arrive from the data parser one configuration key at a time while a load runs; when the
// load is complete they are checked and turned into what the designer and the editors read: the
// layout rows become a page list, the wallpaper picture a wallpaper configuration, and the
// priority document with the app list the program list. Editors hand back whole new values.
// Saves and uploads go the other way: the chosen values (the designer's pages turned back into
// layout rows, the wallpaper composed into a page image) are handed to the parser's submit side,
// and the per-key outcome becomes the user's report.
//
// `ConfigSet` holds all of that as plain code; the configuration session owns it and hands it
// the parser and the work area's picture stores, which it calls directly.
// `ConfigManager` is the chip that provides its APIs and events on the board and binds the rest of
// its services (the screen model, the windows) there.
// Talks to: the data parser (release and submit), the work area's stores, the screen model, the
// image previewer, the network and local I/O managers, the download window, the main window's
// feedback APIs and the wording manager.
//
// Threads: releases arrive on the load action's thread and uploads run on a worker, while editors
// and local saves run on the GUI thread; only one load or save runs at a time and editors are
// modal meanwhile, so nothing is locked. Reads return copies.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Board.h"
#include "BuiltinApps.h"
#include "ConfigManagerNames.h"
#include "ConfigResults.h"
#include "PageRows.h"
#include "WorkAreaNames.h"

namespace glx {

// The announcements of the configuration set, all without arguments.
enum class ConfigNotice { ConfigDataReady, PriorityConfigLoaded, ScreenConfigLoaded, AllConfigLoaded, SubWindowOpened };

// (start folder, title, default name, filter) -> the chosen path, or null for Cancel.
using SaveFileDialogFn = std::function<std::optional<std::string>(
    const std::string& folder, const std::string& title, const std::string& defaultName, const std::string& filter)>;
// (host without port, user name, password).
using IdentifyDeviceFn =
    std::function<MachineTypeResult(const std::string& host, const std::string& user, const std::string& password)>;
// Embedded picture resource name -> picture; null when there is none.
using EmbeddedImageFn = std::function<ImageRef(const std::string& resource)>;

class ConfigSet : public CfgDataReceiver {
public:
    // What the set asks of the parts outside the configuration core, bound by its chip over the
    // board. An empty function is a missing provider: logged, and the step fails with
    // internal_error (the save folder falls back to ".").
    struct Services {
        std::function<nlohmann::json()> screenGetCfgList;
        std::function<PreviewInfoResult(const ImageRef&, const std::string&, const ScreenRect&, int)> makePreviewInfo;
        std::function<std::string()> getLatestSaveFolder;
        std::function<ErrorInfo(const std::string&, const std::string&, const std::string&)> reuploadLatestData;
        std::function<void(const std::string&, const std::vector<std::string>&, const ReleaseResultMap&)>
            reportDownloadResult;
        std::function<void(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
                           const std::optional<std::string>&, bool)>
            reportResult;

        // Outgoing events.
        std::function<void(const std::string&, const std::vector<std::string>&)> fireError;
        std::function<void(ConfigNotice)> notify;

        // Set by the assembly: device identification and the save dialog (unset: the upload
        // fails with internal_error, the save counts as cancelled), embedded pictures (unset: a
        // plain stand-in picture).
        IdentifyDeviceFn identifyDevice;
        SaveFileDialogFn saveFileDialog;
        EmbeddedImageFn embeddedImage;
    };

    // Texts shown in reports and dialogs, in the current language (English until a switch).
    struct Texts {
        std::string saveFileTitle = "Select the data file to save.";
        std::string saveResultTitle = "Saving File Result";
        std::string success = "Success";
        std::string failure = "Failure";
        std::map<std::string, std::string> itemReport;  // user item -> report text
        Texts();
    };

    ConfigSet();

    // The parser the set submits to and asks for the loaded generation, and the stores it keeps
    // pictures in (neither owned). Unset, a step that needs one fails with internal_error.
    void Use(CfgDataSubmitter* parser, PictureStores* stores) {
        m_parser = parser;
        m_stores = stores;
    }

    Services& GetServices() { return m_svc; }
    Texts& GetTexts() { return m_texts; }

    // Boot: every name null, the dealer-app values at their defaults.
    void Reset();
    // Stores the "unknown" and "folder" pictures in the icon store.
    void StoreReservedIcons();

    // ---- Queries --------------------------------------------------------------------------
    nlohmann::json GetConfigData(const std::string& name) const;
    bool IsConfigValid(const std::string& userItem) const;
    bool HasWidgetList() const { return !m_widgets.empty(); }
    // The stored value itself (not the view), null when none; for tests and diagnostics.
    nlohmann::json GetValue(const std::string& name) const;
    bool HasValue(const std::string& name) const;
    const ReleaseResultMap& GetReleaseResult() const { return m_releaseResult; }
    const IconMaps& GetIconMaps() const { return m_iconMaps; }

    // ---- Loading --------------------------------------------------------------------------
    ErrorInfo ReleaseCfgData(const std::string& key, const CfgValue& value, const ErrorInfo& error) override;
    void OnReleaseDataBegin(const DataSource& source, const std::vector<std::string>& items);
    void OnReleaseDataDone(const DataSource& source, const std::vector<std::string>& items);

    // ---- Editors --------------------------------------------------------------------------
    void OnConfigDoneWallpaper(const nlohmann::json& config);
    // "meter_post", "dealer_info", "bulletin": a non-null value replaces the stored one;
    // "smtp", "notification": only when a value was loaded before.
    void OnConfigDone(const std::string& name, const nlohmann::json& value);
    // The chosen function's id becomes "priority-func-id" (a name is accepted too).
    void OnConfigDonePriority(const std::string& function);

    // ---- Decisions and windows ------------------------------------------------------------
    void SetExtendedFeatures(const std::string& mode) { m_extMode = mode; }
    void SetGridArray(const std::string& grid) { m_facts->DecideGrid(grid); }
    void SetPanelType(const std::string& type) { m_facts->panelType = type; }
    // Grid and panel type are read from (and decided into) `facts` from now on: the one copy the
    // configuration core keeps.
    void UseFacts(std::shared_ptr<PanelFacts> facts) { m_facts = std::move(facts); }
    void OnWindowReady(const std::string& chipId, WindowRef window);

    // ---- Saving ---------------------------------------------------------------------------
    // Submits the selected keys (all of DFT_MCD_LIST when null) for the request; the answer holds
    // every key's and every user item's outcome, failures the receiver reported included.
    SubmitResult Submit(const SubmitRequest& request,
                        const std::optional<std::vector<std::string>>& keys = std::nullopt);
    void ReportSubmitError(const std::string& key, const ErrorInfo& error) override;
    // One line per user item of the last submit, each starting with `prefix`.
    std::string SubmitReport(const std::string& prefix = "") const;
    // The user items of the last submit with their outcome, in report order.
    std::vector<SavedItem> SubmitOutcome() const;
    const std::vector<std::string>& GetSubmitList() const { return m_submitList; }
    const std::map<std::string, ErrorInfo>& GetSubmitResult() const { return m_submitMap; }

    // Asks for the file, then saves as SaveLocalTo does.
    ErrorInfo SaveConfigLocal();
    // Saves to `chosen` (".DZN_CFG" appended when it lacks it; replacing a file of the name made
    // so needs the user's yes), shows the status and the save report.
    SaveResult SaveLocalTo(const std::string& chosen);
    void SaveConfigCard(const std::string& file) { SaveCardTo(file); }
    SaveResult SaveCardTo(const std::string& file);
    UploadResult UploadConfig(const HostInfo& host, const std::vector<std::string>& items, bool resave,
                              SubmitResultDetail* detail);

private:
    struct ReleaseRoute;
    static const ReleaseRoute* FindRoute(const std::string& key);

    void Record(const std::string& item, const ErrorInfo& error);
    void ForgetIcons();
    void StoreBuiltinIcons(const std::vector<BuiltinIconUse>& uses);
    ImageRef EmbeddedImage(const std::string& resource) const;
    bool BuildProgramList(const std::string& item);
    // Release-done processing of "Wallpaper and Layout": icons, program list, pages, wallpaper.
    void ProcessHomeScreen();
    // The released picture as a wallpaper configuration; false when there is none to make.
    bool MakeWallpaperConfig();
    std::optional<ScreenProfile> Profile() const;
    int TopOffset() const;

    // Values made for a submit: (value, error).
    std::pair<CfgValue, ErrorInfo> MakeLayoutValue();
    std::pair<CfgValue, ErrorInfo> MakeWallpaperValue(const SubmitRequest& request);
    WindowRef ErrorParent(const std::string& requestType) const;
    void Status(const WordRef& ref) const;
    void Notify(ConfigNotice notice) const;
    void FireError(const std::string& code, const std::vector<std::string>& names) const;

    CfgDataSubmitter* m_parser = nullptr;
    PictureStores* m_stores = nullptr;
    Services m_svc;
    Texts m_texts;

    std::map<std::string, nlohmann::json> m_values;
    // Whether the running load released layout rows; "layout" holds a page list otherwise.
    bool m_layoutReleased = false;
    // The wallpaper picture released by the running load, until it becomes a configuration.
    ImageRef m_releasedWallpaper;
    // The wallpaper as loaded (picture and the PNG bytes it came from): submitted unchanged
    // until the wallpaper editor's OK or the next load, so an untouched wallpaper goes back to
    // the device byte for byte.
    ImageRef m_loadedWallpaper;
    std::shared_ptr<const std::string> m_loadedWallpaperPng;

    IconMaps m_iconMaps;
    WidgetMap m_widgets;
    ReleaseResultMap m_releaseResult;
    std::vector<std::string> m_submitList;
    std::map<std::string, ErrorInfo> m_submitMap;

    std::string m_extMode = Common::EXT_FEATURES_STANDARD;
    std::shared_ptr<PanelFacts> m_facts = std::make_shared<PanelFacts>();
    std::map<std::string, WindowRef> m_errorParents;
};

class ConfigManager : public mixinChip {
public:
    // On its own (tests of the chip alone): a configuration set of its own, reaching the parser
    // and the work area over the board.
    explicit ConfigManager(const std::string& chipId = CHIP_ID_CONFIG_MANAGER);
    // Over a configuration session's set.
    explicit ConfigManager(ConfigSet& set, const std::string& chipId = CHIP_ID_CONFIG_MANAGER);
    ~ConfigManager() override;
    bool DefineInterface(ChipInterface& itf) override;

    // The assembly's pieces that live outside the configuration core.
    void SetIdentifyDeviceFn(IdentifyDeviceFn fn) { m_set.GetServices().identifyDevice = std::move(fn); }
    void SetSaveFileDialogFn(SaveFileDialogFn fn) { m_set.GetServices().saveFileDialog = std::move(fn); }
    void SetEmbeddedImageFn(EmbeddedImageFn fn) { m_set.GetServices().embeddedImage = std::move(fn); }

    ConfigSet& GetConfigSet() { return m_set; }

    // Made part of a configuration session: the set reaches the parser and the work area
    // directly, the session releases loads to it directly, and this chip announces on the
    // board what the session decides and loads.
    void JoinSession(std::shared_ptr<PanelFacts> facts);
    void AnnounceReleaseBegin(const DataSource& source, const std::vector<std::string>& items);
    void AnnounceReleaseDone(const DataSource& source, const std::vector<std::string>& items);
    void AnnounceGridArray(const std::string& grid);
    void AnnouncePanelType(const std::string& panelType);

    void OnBootDone();

private:
    class BoardNeighbours;

    void RegisterWording();
    void Announce();

    bool m_inSession = false;

    std::unique_ptr<ConfigSet> m_own;
    std::unique_ptr<BoardNeighbours> m_board;  // on its own only
    ConfigSet& m_set;
    std::function<void(const std::string&, const WordingItemList&)> m_wordRegisterItem;
};

}  // namespace glx
