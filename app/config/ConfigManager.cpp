/*
 * Keeps the session's configuration values by name and carries them through device loads, editor
 * changes, local and card saves and network uploads, and publishes them as a board chip. A load
 * runs OnReleaseDataBegin, then ReleaseCfgData for each key, which FindRoute maps to a value name
 * and a user item, then OnReleaseDataDone, which turns layout rows into a page list and builds the
 * program list and the wallpaper record. Submit makes a value for each selected key and hands them
 * to the parser; receivers report per-key failures back through ReportSubmitError into
 * m_submitMap, from which SubmitOutcome derives per-item results. ConfigManager binds the set's
 * services to board APIs and events, either owning a set with board-backed neighbours or serving a
 * session's set.
 */
#include "ConfigManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "DataParser.h"
#include "DealerAppDocs.h"
#include "ModelNames.h"
#include "LaunchIntent.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UserServices.h"
#include "UtilFileSystem.h"
#include "WordingConst.h"
#include "WordingNames.h"

namespace glx {

using namespace Common;
using json = nlohmann::json;

namespace {

using StatusIds = WordingNameList::MSG_STATUSBAR;
using PopupIds = WordingNameList::MSG_POPUP;

ErrorInfo Internal() {
    return WordRef(INTERNAL_ERROR);
}
// A plain error text travels as a wording reference without arguments.
ErrorInfo Text(const std::string& text) {
    return WordRef::Text(text);
}

// Yields null both for a non-object and for a missing key, so callers treat an absent field and a
// malformed record alike.
json FieldOf(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? json() : *it;
}

// Only an array of exactly four integers is a rectangle, read as x, y, width, height;
// floating-point numbers or any other length give no rectangle.
std::optional<ScreenRect> RectOf(const json& v) {
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    for (const json& n : v)
        if (!n.is_number_integer()) return std::nullopt;
    return ScreenRect{v[0].get<int>(), v[1].get<int>(), v[2].get<int>(), v[3].get<int>()};
}

json RectJson(const ScreenRect& r) {
    // Same x, y, width, height order that RectOf reads back.
    return json::array({r.x, r.y, r.width, r.height});
}

bool Contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Lower(std::string text) {
    // Each byte goes through unsigned char first so std::tolower is never handed a negative value
    // for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The host part of "host:port" (IPv6 in brackets keeps its colons).
std::string HostWithoutPort(const std::string& address) {
    // A bracketed host returns what lies between the brackets, e.g. "[x:y]:80" gives "x:y";
    // without a closing bracket the address is returned unchanged.
    if (!address.empty() && address.front() == '[') {
        const size_t close = address.find(']');
        return close == std::string::npos ? address : address.substr(1, close - 1);
    }
    const size_t colon = address.find(':');
    // A second colon means an unbracketed IPv6 address with no port, so it is returned whole; with
    // exactly one colon, "host:8080" gives "host".
    if (colon == std::string::npos || address.find(':', colon + 1) != std::string::npos) return address;
    return address.substr(0, colon);
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(UtilFileSystem::ToPath(path), ec);
    // If the absolute path cannot be formed the given path is returned as it is, so callers always
    // get a path to use and show.
    return ec ? path : UtilFileSystem::FromPath(abs.lexically_normal());
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw; an error while checking, such as a denied
    // permission, counts as not existing.
    return std::filesystem::exists(UtilFileSystem::ToPath(path), ec);
}

// Beyond this a screen index is damage, not a page.
constexpr long long MAX_PAGE_INDEX = 1024;
// Size of the stand-in for an embedded picture the assembly did not supply.
constexpr int STAND_IN_ICON_SIZE = APP_ICON_STD_SIZE;

// User item of a submit key; null for the configuration info, which belongs to none.
const char* UserItemOfKey(const std::string& key) {
    // Layout and wallpaper both belong to the master item, so SubmitOutcome combines their two
    // results into one.
    if (key == CFG_KEY_LAYOUT || key == CFG_KEY_WALLPAPER) return IO_ITEM_MASTER;
    if (key == CFG_KEY_PRIORITY) return IO_ITEM_PRIORITY;
    if (key == CFG_KEY_METER_POST) return IO_ITEM_METER_POST;
    if (key == CFG_KEY_DEALER_INFO) return IO_ITEM_DEALER_INFO;
    if (key == CFG_KEY_BULLETIN) return IO_ITEM_BULLETIN;
    if (key == CFG_KEY_SMTP) return IO_ITEM_SMTP;
    if (key == CFG_KEY_NOTIFICATION) return IO_ITEM_NOTIFICATION;
    return nullptr;
}

// Upload: user item -> submit keys (UPLOAD_ITEM_NAME_MAP).
std::vector<std::string> UploadKeysOf(const std::vector<std::string>& items) {
    std::vector<std::string> keys;
    for (const std::string& item : items) {
        // The master item expands to two keys, wallpaper first; an unknown item is only logged, so
        // an upload of only unknown items submits an empty selection and ends in Submit's
        // nothing-to-submit error.
        if (item == IO_ITEM_MASTER) {
            keys.push_back(CFG_KEY_WALLPAPER);
            keys.push_back(CFG_KEY_LAYOUT);
        } else if (item == IO_ITEM_PRIORITY) {
            keys.push_back(CFG_KEY_PRIORITY);
        } else if (item == IO_ITEM_METER_POST) {
            keys.push_back(CFG_KEY_METER_POST);
        } else if (item == IO_ITEM_DEALER_INFO) {
            keys.push_back(CFG_KEY_DEALER_INFO);
        } else if (item == IO_ITEM_BULLETIN) {
            keys.push_back(CFG_KEY_BULLETIN);
        } else if (item == IO_ITEM_SMTP) {
            keys.push_back(CFG_KEY_SMTP);
        } else if (item == IO_ITEM_NOTIFICATION) {
            keys.push_back(CFG_KEY_NOTIFICATION);
        } else {
            GLX_WRN("Unknown user item \"%s\" to upload.", item);
        }
    }
    return keys;
}

// Submit rule of one key: which data source types carry it and whether the Light extension mode
// drops it.
struct SubmitItem {
    const char* key;
    const char* name;  // configuration name of its value
    bool network, card, local;
    bool heavy;  // left out in "Light" mode
};
// Submit walks this table in order, so it also fixes the order of m_submitList. Only layout and
// wallpaper go to a card, the configuration info is never part of a network submit, and the four
// dealer-app and mail entries are left out in Light mode.
constexpr SubmitItem SUBMIT_ITEMS[] = {
    {CFG_KEY_LAYOUT, CFG_NAME_LAYOUT, true, true, true, false},
    {CFG_KEY_WALLPAPER, CFG_NAME_WALLPAPER, true, true, true, false},
    {CFG_KEY_PRIORITY, CFG_NAME_PRIORITY, true, false, true, false},
    {CFG_KEY_BULLETIN, CFG_NAME_BULLETIN, true, false, true, false},
    {CFG_KEY_DEALER_INFO, CFG_NAME_DEALER_INFO, true, false, true, true},
    {CFG_KEY_METER_POST, CFG_NAME_METER_POST, true, false, true, true},
    {CFG_KEY_SMTP, CFG_NAME_SMTP, true, false, true, true},
    {CFG_KEY_NOTIFICATION, CFG_NAME_NOTIFICATION, true, false, true, true},
    {CFG_KEY_CONFIG_INFO, CFG_NAME_CONFIG_INFO, false, false, true, false},
};

bool Serves(const SubmitItem& item, const std::string& type) {
    // Any other request type serves no key, so Submit sends nothing for it and answers an error.
    if (type == DS_TYPE_NETWORK) return item.network;
    if (type == DS_TYPE_CARD) return item.card;
    if (type == DS_TYPE_LOCAL) return item.local;
    return false;
}

}  // namespace

// ---- Release table ------------------------------------------------------------------------------

struct ConfigSet::ReleaseRoute {
    const char* key;
    const char* name;
    const char* item;              // user item charged with its errors; null for none
    std::optional<DealerDoc> doc;  // validated and patched as a dealer-app document
    bool keptOnError;              // a failed release leaves the previous value
};

const ConfigSet::ReleaseRoute* ConfigSet::FindRoute(const std::string& key) {
    // The table lists the only keys a load may release; ReleaseCfgData refuses any other key. Four
    // routes keep their previous value on a failed release: meter post, dealer info, bulletin and
    // SMTP.
    static const ReleaseRoute routes[] = {
        {CFG_KEY_WALLPAPER, CFG_NAME_WALLPAPER, IO_ITEM_MASTER, std::nullopt, false},
        {CFG_KEY_LAYOUT, CFG_NAME_LAYOUT, IO_ITEM_MASTER, std::nullopt, false},
        {CFG_KEY_PROFILE, CFG_NAME_PROFILE, IO_ITEM_MASTER, std::nullopt, false},
        {CFG_KEY_APP_LIST, CFG_NAME_APP_LIST, IO_ITEM_MASTER, std::nullopt, false},
        {CFG_KEY_PRIORITY, CFG_NAME_PRIORITY, IO_ITEM_PRIORITY, std::nullopt, false},
        {CFG_KEY_METER_POST, CFG_NAME_METER_POST, IO_ITEM_METER_POST, DealerDoc::MeterPost, true},
        {CFG_KEY_DEALER_INFO, CFG_NAME_DEALER_INFO, IO_ITEM_DEALER_INFO, DealerDoc::DealerInfo, true},
        {CFG_KEY_BULLETIN, CFG_NAME_BULLETIN, IO_ITEM_BULLETIN, DealerDoc::Bulletin, true},
        {CFG_KEY_SMTP, CFG_NAME_SMTP, IO_ITEM_SMTP, std::nullopt, true},
        {CFG_KEY_NOTIFICATION, CFG_NAME_NOTIFICATION, IO_ITEM_NOTIFICATION, std::nullopt, false},
        {CFG_KEY_CONFIG_INFO, CFG_NAME_CONFIG_INFO, nullptr, std::nullopt, false},
    };
    for (const ReleaseRoute& r : routes)
        if (key == r.key) return &r;
    return nullptr;
}

// ---- Construction and queries -------------------------------------------------------------------

ConfigSet::Texts::Texts() {
    // Report texts start as the built-in ones from IO_USER_ITEM_LIST; RegisterWording later
    // overwrites them through pointers into this map.
    for (const UserItemInfo& info : IO_USER_ITEM_LIST)
        itemReport[std::string(info.item)] = std::string(info.reportText);
}

ConfigSet::ConfigSet() {
    Reset();
}

void ConfigSet::Reset() {
    // Every configuration name gets an explicit null so HasValue tells unloaded names apart; the
    // three dealer-app documents instead start from their defaults and count as present before any
    // load.
    m_values.clear();
    for (std::string_view name : CONFIG_NAME_LIST) m_values[std::string(name)] = nullptr;
    m_values[CFG_NAME_APP_LIST] = nullptr;
    m_values[CFG_NAME_METER_POST] = DealerAppDocs::DefaultDocument(DealerDoc::MeterPost);
    m_values[CFG_NAME_DEALER_INFO] = DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo);
    m_values[CFG_NAME_BULLETIN] = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    // Wallpaper state and icons go with the values, so a later submit cannot fall back on the
    // previous configuration's picture bytes.
    m_releasedWallpaper.reset();
    m_loadedWallpaper.reset();
    m_loadedWallpaperPng.reset();
    ForgetIcons();
}

json ConfigSet::GetValue(const std::string& name) const {
    auto it = m_values.find(name);
    // A name never set yields null, the same as a name that was reset.
    return it == m_values.end() ? json() : it->second;
}

bool ConfigSet::HasValue(const std::string& name) const {
    return !GetValue(name).is_null();
}

std::optional<ScreenProfile> ConfigSet::Profile() const {
    return ScreenProfileFromJson(GetValue(CFG_NAME_PROFILE));
}

int ConfigSet::TopOffset() const {
    // Only the G25 panel has a vertical offset; m_facts is dereferenced, so UseFacts must have
    // been called before anything reaches this.
    return m_facts->panelType == PANEL_TYPE_G25 ? LCD_V_OFFSET_G25 : 0;
}

json ConfigSet::GetConfigData(const std::string& name) const {
    // Layout and wallpaper are answered as null until a profile is loaded; the names in the first
    // group are returned exactly as stored.
    const bool noProfile = !HasValue(CFG_NAME_PROFILE);
    if (name == CFG_NAME_PROFILE || name == CFG_NAME_PROGRAM_LIST || name == CFG_NAME_METER_POST ||
        name == CFG_NAME_DEALER_INFO || name == CFG_NAME_BULLETIN || name == CFG_NAME_SMTP ||
        name == CFG_NAME_NOTIFICATION)
        return GetValue(name);
    if (name == CFG_NAME_LAYOUT) return noProfile ? json() : GetValue(name);
    if (name == CFG_NAME_WALLPAPER) {
        // The wallpaper answer is one record built from the stored file, layout and scope plus the
        // profile's virtual size and item grid; a missing field of either comes back as null.
        const json config = GetValue(name);
        if (noProfile || !config.is_object()) return nullptr;
        const json profile = GetValue(CFG_NAME_PROFILE);
        return {{WPK_FILENAME, FieldOf(config, WPK_FILENAME)},
                {WPK_LAYOUT, FieldOf(config, WPK_LAYOUT)},
                {WPK_SCOPE, FieldOf(config, WPK_SCOPE)},
                {WPK_SCREEN_SIZE, FieldOf(profile, SK_V_SIZE)},
                {WPK_GRID_INFO, FieldOf(profile, SK_ITEM_GRID)}};
    }
    if (name == CFG_NAME_PRIORITY) {
        // Priority is answered by the selected function's name, not by the whole document; null
        // when PriorityFuncName finds none.
        auto func = PriorityDoc::PriorityFuncName(GetValue(name));
        return func ? json(*func) : json();
    }
    return nullptr;
}

bool ConfigSet::IsConfigValid(const std::string& userItem) const {
    // An item is valid when each non-empty name in its list holds a value; an item missing from
    // IO_USER_ITEM_LIST is invalid.
    for (const UserItemInfo& info : IO_USER_ITEM_LIST) {
        if (info.item != userItem) continue;
        for (std::string_view name : info.names)
            if (!name.empty() && !HasValue(std::string(name))) return false;
        return true;
    }
    return false;
}

// ---- Release ------------------------------------------------------------------------------------

void ConfigSet::Record(const std::string& item, const ErrorInfo& error) {
    // Nothing is recorded for a key without an item, such as the configuration info, or for a
    // success, so an item's slot stays null unless something failed.
    if (item.empty() || !error) return;
    ErrorInfo& slot = m_releaseResult[item];
    if (!slot) slot = error;  // the first failure of an item tells what went wrong
}

void ConfigSet::ForgetIcons() {
    // Icon maps and widgets are both derived from the layout, so they are dropped together and
    // neither outlives the other.
    m_iconMaps.Clear();
    m_widgets.clear();
}

ErrorInfo ConfigSet::ReleaseCfgData(const std::string& key, const CfgValue& value, const ErrorInfo& error) {
    const ReleaseRoute* route = FindRoute(key);
    if (!route) {
        GLX_ERR("Unknown configuration key \"%s\" released.", key);
        return Internal();
    }
    // Configuration info has no item; the empty string makes Record ignore its errors.
    const std::string item = route->item ? route->item : "";
    try {
        const bool isNull = value.IsNull();
        // Marked before any check, so ProcessHomeScreen knows this load sent a layout even when
        // its value is null or failed.
        if (key == CFG_KEY_LAYOUT) m_layoutReleased = true;
        // Stores the released value unless this is a failed release of a keep-on-error route; for
        // the other routes a failed value, possibly null, replaces the previous one.
        if (!(error && route->keptOnError)) {
            if (route->doc && !isNull) {
                // The validated document, after Patch, is what gets stored, not the raw released
                // data.
                DealerDocCheck check = DealerAppDocs::Validate(*route->doc, value.data);
                if (check.error) {
                    GLX_WRN("Released \"%s\" refused: %s", key, check.reason);
                    if (check.failureCode) FireError(*check.failureCode, {});
                    Record(item, Text(ERR_VALIDATING_FAILED));
                    // A refused document leaves the previous value in place; the item gets
                    // ERR_VALIDATING_FAILED and the validator's own error is returned.
                    return check.error;
                }
                DealerAppDocs::Patch(*route->doc, check.document);
                m_values[route->name] = std::move(check.document);
            } else if (key == CFG_KEY_WALLPAPER) {
                // The picture becomes a configuration once the load is complete; the bytes it was
                // decoded from stay the wallpaper's until the editor changes it or a load replaces it.
                m_values[route->name] = nullptr;
                // m_releasedWallpaper is consumed by MakeWallpaperConfig; the image and PNG copies
                // feed MakeWallpaperValue so an unedited wallpaper is resubmitted as its original
                // bytes.
                m_releasedWallpaper = value.image;
                m_loadedWallpaper = value.image;
                m_loadedWallpaperPng = value.png;
            } else {
                m_values[route->name] = value.data;
            }
        } else {
            GLX_WRN("\"%s\" failed to load; the previous value stays.", key);
        }
        // A null value counts as a failed release: the error is recorded against the item and
        // Internal returned, even though null was stored; for the layout, the icon maps of the
        // earlier layout are dropped too.
        if (isNull) {
            if (key == CFG_KEY_LAYOUT) ForgetIcons();
            Record(item, error);
            return Internal();
        }
        return std::nullopt;
    } catch (...) {
        GLX_ERR("Failed in releasing \"%s\": %s", key, UtilDebug::GetExceptionMsg());
        Record(item, Text(ERR_RELEASING));
        return Internal();
    }
}

void ConfigSet::OnReleaseDataBegin(const DataSource& source, const std::vector<std::string>& items) {
    GLX_DBG("Release of %d user items from %s begins.", items.size(), source.Describe());
    // Each requested item starts with a null slot, so the report shows every requested item and a
    // later has_value means a failure was recorded.
    m_releaseResult.clear();
    for (const std::string& item : items) m_releaseResult[item] = std::nullopt;
    // Reset here so ProcessHomeScreen can tell whether this load, not an earlier one, supplied the
    // layout.
    m_layoutReleased = false;
}

bool ConfigSet::BuildProgramList(const std::string& item) {
    // Uses the current icon maps, which for a priority-only load are those of the last processed
    // layout.
    ProgramListResult result = ProgramList::Build(GetValue(CFG_NAME_PRIORITY), GetValue(CFG_NAME_APP_LIST), m_iconMaps);
    if (result.error) {
        Record(item, Text(*result.error));
        return false;
    }
    // Program list, widgets and built-in icon files are only replaced on success; a failure
    // records the error and leaves the earlier ones.
    m_values[CFG_NAME_PROGRAM_LIST] = result.ToJson();
    m_widgets = std::move(result.widgets);
    StoreBuiltinIcons(result.builtinIcons);
    GLX_DBG("Program list of %d entries, %d widgets.", result.items.size(), m_widgets.size());
    return true;
}

void ConfigSet::ProcessHomeScreen() {
    if (!m_layoutReleased && HasValue(CFG_NAME_LAYOUT)) {
        // The stored value is the page list of an earlier load, not rows to convert.
        GLX_ERR("No layout was released by this load; the loaded home screen stays.");
        return;
    }
    // The earlier icons go before the new ones are built, so no icon of the previous layout
    // survives a failed step below.
    ForgetIcons();
    if (!HasValue(CFG_NAME_LAYOUT)) return;
    json& rows = m_values[CFG_NAME_LAYOUT];
    // Icon maps come first because both the program list and the completed rows are built from
    // them.
    m_iconMaps = ProgramList::BuildIconMaps(rows, GetValue(CFG_NAME_APP_LIST));
    // Without a program list the load is incomplete: a half-built layout is never kept.
    if (!BuildProgramList(IO_ITEM_MASTER)) {
        m_values[CFG_NAME_LAYOUT] = nullptr;
        return;
    }
    // Rows are completed in place with icons and widgets before conversion, so the page list sees
    // the final entries.
    StoreBuiltinIcons(ProgramList::CompleteLayoutRows(rows, m_iconMaps, m_widgets));
    // Announced before the page list is made, so listeners learn of the new program list even if
    // the screen steps below fail.
    Notify(ConfigNotice::PriorityConfigLoaded);

    PageListResult pages = LayoutRowsToPageList(rows, ClassicAppIcons());
    // An invalid screen item is reported to the user but does not stop the load; only pages.error
    // does.
    if (pages.invalidItem) FireError(FERROR_INVALID_SCREEN_ITEM, {});
    if (pages.error) {
        GLX_ERR("Failed in making the page list: %s", *pages.error);
        m_values[CFG_NAME_LAYOUT] = nullptr;
        Record(IO_ITEM_MASTER, Text(*pages.error));
        return;
    }
    // From here the layout value holds pages, not device rows; MakeLayoutValue converts the screen
    // model's pages back at submit.
    m_values[CFG_NAME_LAYOUT] = std::move(pages.pages);

    // A wallpaper failure keeps the page list but clears the wallpaper, and Submit skips the
    // layout when no wallpaper value exists.
    if (!MakeWallpaperConfig()) {
        m_values[CFG_NAME_WALLPAPER] = nullptr;
        GLX_ERR("%s", ERR_NO_WALLPAPER_CONFIG);
        Record(IO_ITEM_MASTER, Text(ERR_NO_WALLPAPER_CONFIG));
        return;
    }
    Notify(ConfigNotice::ScreenConfigLoaded);
}

void ConfigSet::OnReleaseDataDone(const DataSource& source, const std::vector<std::string>& items) {
    GLX_DBG("Release from %s done.", source.Describe());
    // The master step runs first so the priority step below can see whether it already produced a
    // program list.
    if (Contains(items, IO_ITEM_MASTER)) {
        try {
            ProcessHomeScreen();
        } catch (...) {
            GLX_ERR("Failed in processing the loaded home screen: %s", UtilDebug::GetExceptionMsg());
            m_values[CFG_NAME_LAYOUT] = nullptr;
            Record(IO_ITEM_MASTER, Text(ERR_RELEASING));
        }
    }

    if (Contains(items, IO_ITEM_PRIORITY)) {
        // A recorded value here means the priority release failed, since successful slots stay
        // null.
        const bool priorityFailed = m_releaseResult[IO_ITEM_PRIORITY].has_value();
        // When the master step built the program list without error, it already used the newly
        // released priority, so it is not built again.
        const bool masterDone =
            Contains(items, IO_ITEM_MASTER) && !m_releaseResult[IO_ITEM_MASTER] && HasValue(CFG_NAME_PROGRAM_LIST);
        if (!priorityFailed && !masterDone && BuildProgramList(IO_ITEM_PRIORITY))
            Notify(ConfigNotice::PriorityConfigLoaded);
    }

    // The report gets the request's source type, every requested item and each item's recorded
    // error or null.
    if (m_svc.reportDownloadResult)
        m_svc.reportDownloadResult(source.type, items, m_releaseResult);
    else
        GLX_ERR("No download window to report the load result to.");
    // Sent whether or not any item failed.
    Notify(ConfigNotice::AllConfigLoaded);
}

// ---- Wallpaper ----------------------------------------------------------------------------------

bool ConfigSet::MakeWallpaperConfig() {
    // Needs a profile and a valid released picture; otherwise nothing is stored and false is
    // returned.
    const auto profile = Profile();
    if (!profile || !m_releasedWallpaper || !m_releasedWallpaper->IsValid()) return false;
    const int W = profile->virtualSize.width, H = profile->virtualSize.height;
    const int top = TopOffset();

    json scope = nullptr;
    // A scope is derived only when FindOpaqueRegion returns a region; it is that region moved down
    // by the panel's top offset.
    if (auto region = FindOpaqueRegion(*m_releasedWallpaper)) {
        // An opaque region covering the whole picture is the picture: no copy of it is needed.
        const bool whole = *region == ScreenRect{0, 0, m_releasedWallpaper->width, m_releasedWallpaper->height};
        ImageRef cropped = whole ? m_releasedWallpaper : CropImage(*m_releasedWallpaper, *region);
        if (!cropped) return false;
        const ScreenRect page{0, top, W, H};
        ScreenRect r{region->x, region->y + top, region->width, region->height};
        // A region too small in either direction becomes the whole page: e.g. a region 300 wide on
        // an 800-wide page is kept only if 300 × WALLPAPER_MIN_RATIO reaches 800.
        if (r.width * WALLPAPER_MIN_RATIO < W || r.height * WALLPAPER_MIN_RATIO < H) r = page;
        scope = RectJson(r);
        // When the scope is the whole page nothing is written here; otherwise the cropped part is
        // scaled to W by H and stored as WALLPAPER_FILE.
        if (r != page) {
            ImageRef scaled = DataParser::ScaleImage(*cropped, W, H);
            if (!scaled || !m_stores) return false;
            if (ErrorInfo err = m_stores->SaveWpImage(scaled, std::string(WALLPAPER_FILE))) {
                GLX_ERR("Failed in storing the scaled wallpaper: %s.", err->Name());
                return false;
            }
        }
        GLX_DBG("Wallpaper opaque region (%d, %d) %d x %d; scope %s.", region->x, region->y, region->width,
                region->height, scope.dump());
    } else {
        GLX_DBG("Wallpaper without an opaque pixel; no scope.");
    }
    // The record always names WALLPAPER_FILE with the default layout; a null scope means no region
    // was found.
    m_values[CFG_NAME_WALLPAPER] = {{WPK_FILENAME, WALLPAPER_FILE},
                                    {WPK_LAYOUT, WALLPAPER_DFT_LAYOUT},
                                    {WPK_SCOPE, scope},
                                    {WPK_SCREEN_SIZE, json::array({W, H})}};
    // The released picture is consumed, so a second call without a new release returns false.
    m_releasedWallpaper.reset();
    return true;
}

std::pair<CfgValue, ErrorInfo> ConfigSet::MakeWallpaperValue(const SubmitRequest& request) {
    // A loaded wallpaper the editor has not changed goes back as its original PNG, with no store
    // access or composition.
    if (m_loadedWallpaperPng) return {CfgValue::Picture(m_loadedWallpaper, m_loadedWallpaperPng), std::nullopt};

    const json config = GetValue(CFG_NAME_WALLPAPER);
    const json fileJson = FieldOf(config, WPK_FILENAME);
    const json layoutJson = FieldOf(config, WPK_LAYOUT);
    // Missing or non-string file and layout fields fall back to the defaults, so a partial record
    // still submits.
    const std::string file = fileJson.is_string() ? fileJson.get<std::string>() : std::string(WALLPAPER_FILE);
    const std::string layout = CapitalizeLayoutName(layoutJson.is_string() ? layoutJson.get<std::string>()
                                                                           : std::string(WALLPAPER_DFT_LAYOUT));

    if (!m_stores) {
        GLX_ERR("No wallpaper store to read \"%s\" from.", file);
        return {{}, Internal()};
    }
    auto [image, err] = m_stores->LoadWpImage(file);
    // A failed load is shown to the user over the upload or card window of this request type, or
    // with no parent for a local save.
    if (err || !image) {
        ErrorInfo shown = err ? err : Internal();
        GLX_ERR("Failed in loading wallpaper image \"%s\".", file);
        GetUserServices()->ReportError(ErrorParent(request.type), shown);
        return {{}, shown};
    }
    const json scopeJson = FieldOf(config, WPK_SCOPE);
    // Without a scope the stored picture is sent as it is, uncomposed.
    if (scopeJson.is_null()) return {CfgValue::Picture(image), std::nullopt};

    const auto scope = RectOf(scopeJson);
    const auto profile = Profile();
    if (!scope || !profile) {
        GLX_ERR("No scope or profile to compose the wallpaper: %s.", scopeJson.dump());
        return {{}, Internal()};
    }
    if (!m_svc.makePreviewInfo) {
        GLX_ERR("No image previewer to place the wallpaper.");
        return {{}, Internal()};
    }
    // The previewer places the picture by the layout within the scope; ComposePageImage then
    // paints the result onto a full page of the profile's virtual size.
    auto [info, perr] = m_svc.makePreviewInfo(image, layout, *scope, 1);
    if (perr || !info || !info->bitmap || !info->bitmap->IsValid()) {
        GLX_ERR("Failed in placing the wallpaper with layout \"%s\".", layout);
        return {{}, perr ? perr : Internal()};
    }

    const int W = profile->virtualSize.width, H = profile->virtualSize.height;
    ImageRef page = ComposePageImage(*info, *scope, W, H, TopOffset());
    return {CfgValue::Picture(page), std::nullopt};
}

std::pair<CfgValue, ErrorInfo> ConfigSet::MakeLayoutValue() {
    if (!m_svc.screenGetCfgList) {
        GLX_ERR("No screen model to take the pages from.");
        return {{}, Internal()};
    }
    // The source is the screen model's current page list, not m_values, so designer edits reach
    // the device rows.
    auto [rows, err] = PageListToLayoutRows(m_svc.screenGetCfgList());
    if (err) {
        GLX_ERR("%s", *err);
        return {{}, Internal()};
    }
    return {CfgValue::Json(std::move(rows)), std::nullopt};
}

void ConfigSet::OnConfigDoneWallpaper(const json& config) {
    // A null config means the editor was cancelled; nothing changes.
    if (config.is_null()) {
        GLX_DBG("Wallpaper config is cancelled.");
        return;
    }
    if (!HasValue(CFG_NAME_PROFILE) || !config.is_object()) {
        GLX_WRN("Wallpaper config ignored: %s.", HasValue(CFG_NAME_PROFILE) ? "not a record" : "no profile");
        return;
    }
    json stored = config;
    // Layout names are stored in lower case; MakeWallpaperValue capitalizes them again before
    // placing.
    if (const json layout = FieldOf(config, WPK_LAYOUT); layout.is_string())
        stored[WPK_LAYOUT] = Lower(layout.get<std::string>());
    // Screen size is rewritten from the profile, whatever the editor sent.
    if (const auto profile = Profile())
        stored[WPK_SCREEN_SIZE] = json::array({profile->virtualSize.width, profile->virtualSize.height});
    m_values[CFG_NAME_WALLPAPER] = std::move(stored);
    // From now on the wallpaper is what the editor made of it, composed anew at every submit.
    m_loadedWallpaper.reset();
    m_loadedWallpaperPng.reset();
}

// ---- Editors ------------------------------------------------------------------------------------

void ConfigSet::OnConfigDone(const std::string& name, const json& value) {
    // Null is a cancel for every editor name.
    if (value.is_null()) return;
    // The three dealer-app documents are stored as given, without the validation a release
    // applies.
    if (name == CFG_NAME_METER_POST || name == CFG_NAME_DEALER_INFO || name == CFG_NAME_BULLETIN) {
        m_values[name] = value;
    } else if (name == CFG_NAME_SMTP || name == CFG_NAME_NOTIFICATION) {
        if (name == CFG_NAME_NOTIFICATION && value.is_object()) {
            // Notification values go into lines of the preference file; one that would cut its
            // line is refused here, so no save or upload ever starts with it.
            for (const auto& [key, v] : value.items()) {
                if (!v.is_string() || !HasControlChar(v.get<std::string>())) continue;
                GLX_ERR("Notification value of \"%s\" refused: it holds a control character.", key);
                GetUserServices()->ReportError(nullptr, WordRef(PopupIds::value_has_control_char, {key}));
                return;
            }
        }
        // SMTP and notification values are kept only after a load has set them, so an editor's
        // value alone cannot create them.
        if (HasValue(name))
            m_values[name] = value;
        else
            GLX_WRN("\"%s\" was never loaded; the editor's value is dropped.", name);
    } else {
        GLX_ERR("No editor value \"%s\" is kept.", name);
    }
}

void ConfigSet::OnConfigDonePriority(const std::string& function) {
    // operator[] creates a null entry when none exists; a truthy CheckShape result means the
    // document lacks the expected shape and nothing is set.
    json& doc = m_values[CFG_NAME_PRIORITY];
    if (PriorityDoc::CheckShape(doc)) {
        GLX_WRN("No priority data to set \"%s\" in.", function);
        return;
    }
    // A function whose id matches is selected by storing that id; otherwise SetPriorityByName
    // tries the value as a function name.
    for (const json& f : doc[FUNC_PRIORITY][FUNC_PRIORITY_FUNC]) {
        if (f.is_object() && f.value("id", json()) == function) {
            doc[PRIORITY_FUNC_ID] = function;
            return;
        }
    }
    if (!PriorityDoc::SetPriorityByName(doc, function)) GLX_WRN("No priority function \"%s\" found.", function);
}

// ---- Windows, icons, outgoing calls -------------------------------------------------------------

void ConfigSet::OnWindowReady(const std::string& chipId, WindowRef window) {
    // Only the upload and card windows are kept, as parents for the error popups ErrorParent
    // picks.
    if (chipId == CHIP_ID_UPLOAD_WINDOW || chipId == CHIP_ID_SDCARD_WINDOW) m_errorParents[chipId] = window;
}

WindowRef ConfigSet::ErrorParent(const std::string& requestType) const {
    // Local saves and any other request type get no parent window.
    const char* chip = requestType == DS_TYPE_NETWORK ? CHIP_ID_UPLOAD_WINDOW
                       : requestType == DS_TYPE_CARD  ? CHIP_ID_SDCARD_WINDOW
                                                      : nullptr;
    if (!chip) return nullptr;
    auto it = m_errorParents.find(chip);
    return it == m_errorParents.end() ? nullptr : it->second;
}

ImageRef ConfigSet::EmbeddedImage(const std::string& resource) const {
    if (m_svc.embeddedImage)
        if (ImageRef img = m_svc.embeddedImage(resource)) return img;
    // Until the assembly supplies the artwork, a plain grey square keeps the designer drawable.
    auto img = std::make_shared<PlainImage>();
    img->width = img->height = STAND_IN_ICON_SIZE;
    // Every pixel's three RGB channels are set to 160, a mid grey.
    img->rgb.assign(static_cast<size_t>(STAND_IN_ICON_SIZE) * STAND_IN_ICON_SIZE * 3, 160);
    return img;
}

void ConfigSet::StoreBuiltinIcons(const std::vector<BuiltinIconUse>& uses) {
    for (const BuiltinIconUse& use : uses) {
        // The store check sits inside the loop, so an empty list needs no store; once it is
        // missing, all remaining icons are skipped.
        if (!m_stores) {
            GLX_ERR("No icon store for \"%s\".", use.storeName);
            return;
        }
        if (ErrorInfo err = m_stores->SaveIconImage(use.storeName, EmbeddedImage(use.image)))
            GLX_ERR("Failed in storing the built-in icon \"%s\": %s.", use.storeName, err->Name());
    }
}

void ConfigSet::StoreReservedIcons() {
    // The unknown and folder icons are stored when the data daemon is ready, independent of any
    // load.
    StoreBuiltinIcons({{UNKNOWN_ICON_NAME, "unknown"}, {FOLDER_ICON_NAME, "folder"}});
}

void ConfigSet::Status(const WordRef& ref) const {
    GetUserServices()->ReportStatus(ref);
}

void ConfigSet::Notify(ConfigNotice notice) const {
    // An unbound notify service drops the notice silently.
    if (m_svc.notify) m_svc.notify(notice);
}

void ConfigSet::FireError(const std::string& code, const std::vector<std::string>& names) const {
    GLX_WRN("Failure \"%s\".", code);
    // The failure is always logged; the board event goes out only when the service is bound.
    if (m_svc.fireError) m_svc.fireError(code, names);
}

// ---- Submit -------------------------------------------------------------------------------------

SubmitResult ConfigSet::Submit(const SubmitRequest& request, const std::optional<std::vector<std::string>>& keys) {
    SubmitResult result;
    // The answer is made when the submit ends, however it ends: the receivers report the
    // failures of single keys while the submit runs.
    auto answer = [this, &result](ErrorInfo error) {
        result.error = std::move(error);
        // Keys and errors are copied only when the submit ends, so errors receivers report during
        // the parser call are included.
        result.keys = m_submitList;
        result.keyErrors = m_submitMap;
        result.items = SubmitOutcome();
        return std::move(result);
    };
    // Cleared at the start so a late ReportSubmitError for a previous submit finds no slot and is
    // ignored.
    m_submitList.clear();
    m_submitMap.clear();
    const std::vector<std::string> selected =
        keys ? *keys : std::vector<std::string>(DFT_MCD_LIST.begin(), DFT_MCD_LIST.end());
    const bool light = m_extMode == EXT_FEATURES_LIGHT;

    CfgDataSet values;
    for (const SubmitItem& item : SUBMIT_ITEMS) {
        if (light && item.heavy) continue;
        // A key is sent only when it is selected, carried by the request type and holds a value.
        if (!Contains(selected, item.key) || !Serves(item, request.type) || !HasValue(item.name)) continue;
        // Each of layout and wallpaper is skipped unless the other also has a value.
        if (std::string_view(item.key) == CFG_KEY_LAYOUT && !HasValue(CFG_NAME_WALLPAPER)) continue;
        if (std::string_view(item.key) == CFG_KEY_WALLPAPER && !HasValue(CFG_NAME_LAYOUT)) continue;
        m_submitList.push_back(item.key);
        m_submitMap[item.key] = std::nullopt;
        std::pair<CfgValue, ErrorInfo> made;
        try {
            if (std::string_view(item.key) == CFG_KEY_LAYOUT)
                made = MakeLayoutValue();
            else if (std::string_view(item.key) == CFG_KEY_WALLPAPER)
                made = MakeWallpaperValue(request);
            else
                made = {CfgValue::Json(GetValue(item.name)), std::nullopt};
        } catch (...) {
            GLX_ERR("Failed in making \"%s\": %s", item.key, UtilDebug::GetExceptionMsg());
            made = {{}, Internal()};
        }
        // A failed key stays listed with its error but contributes no value.
        if (made.second)
            m_submitMap[item.key] = made.second;
        else
            values[item.key] = std::move(made.first);
    }
    // Wallpaper and layout travel in one file: one without the other is not sent.
    for (auto [a, b] : {std::pair{CFG_KEY_LAYOUT, CFG_KEY_WALLPAPER}, std::pair{CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT}}) {
        auto failed = m_submitMap.find(a);
        // Example: the layout fails with error E and the wallpaper was made; the wallpaper value
        // is erased and its key gets E too. When erase removes nothing the map is left as it is.
        if (failed != m_submitMap.end() && failed->second && values.erase(b)) m_submitMap[b] = failed->second;
    }

    // An empty set, because every key was filtered out or failed, is answered as an Internal error
    // with the per-key results intact.
    if (values.empty()) {
        GLX_WRN("Nothing to submit for \"%s\".", request.type);
        return answer(Internal());
    }
    if (!m_parser) {
        GLX_ERR("No data parser to submit to.");
        return answer(Internal());
    }
    // Receivers may fill m_submitMap while this call runs; its result becomes the submit's error.
    return answer(m_parser->SubmitCfgData(values, request, DFT_TEXT_ENCODING));
}

void ConfigSet::ReportSubmitError(const std::string& key, const ErrorInfo& error) {
    // Only keys of the running submit take errors; a null error leaves the slot as it is.
    auto it = m_submitMap.find(key);
    if (it == m_submitMap.end()) {
        GLX_DBG("Submit error for \"%s\" outside the current submit.", key);
        return;
    }
    if (error) it->second = error;
}

std::vector<SavedItem> ConfigSet::SubmitOutcome() const {
    std::map<std::string, bool> ok;
    // An item succeeds only when all its keys succeeded; keys without an item, such as the
    // configuration info, are left out.
    for (const std::string& key : m_submitList) {
        const char* item = UserItemOfKey(key);
        if (!item) continue;
        auto err = m_submitMap.find(key);
        const bool keyOk = err == m_submitMap.end() || !err->second;
        auto [it, fresh] = ok.emplace(item, keyOk);
        if (!fresh) it->second = it->second && keyOk;
    }
    // The layout and the notification settings travel in one device file.
    auto master = ok.find(IO_ITEM_MASTER), notify = ok.find(IO_ITEM_NOTIFICATION);
    // If either of master and notification failed, both are reported as failed.
    if (master != ok.end() && notify != ok.end() && !(master->second && notify->second))
        master->second = notify->second = false;

    std::vector<SavedItem> out;
    // Output follows IO_USER_ITEM_LIST order and uses the registered wording when present, else
    // the built-in text.
    for (const UserItemInfo& info : IO_USER_ITEM_LIST) {
        auto it = ok.find(std::string(info.item));
        if (it == ok.end()) continue;
        auto text = m_texts.itemReport.find(std::string(info.item));
        out.push_back({std::string(info.item), it->second,
                       text != m_texts.itemReport.end() ? text->second : std::string(info.reportText)});
    }
    return out;
}

std::string ConfigSet::SubmitReport(const std::string& prefix) const {
    std::string report;
    for (const SavedItem& item : SubmitOutcome()) {
        if (!report.empty()) report += "\n";
        // Each line is the prefix, the success or failure word, ": " and the item's report text;
        // lines are joined by newlines with none at the end.
        report += prefix + (item.ok ? m_texts.success : m_texts.failure) + ": " + item.text;
    }
    return report;
}

ErrorInfo ConfigSet::SaveConfigLocal() try {
    // Announced before the folder is asked for and the dialog opens.
    Notify(ConfigNotice::SubWindowOpened);
    std::string folder = ".";
    if (m_svc.getLatestSaveFolder)
        folder = m_svc.getLatestSaveFolder();
    else
        GLX_ERR("No local file manager to ask for the save folder; \".\" is used.");

    std::optional<std::string> chosen;
    if (m_svc.saveFileDialog)
        chosen = m_svc.saveFileDialog(folder, m_texts.saveFileTitle, Format("MyConfig.%s", SAVE_CFG_FILE_EXT),
                                      Format("*.%s", SAVE_CFG_FILE_EXT));
    else
        GLX_ERR("No save-file dialog; the save is cancelled.");
    // A cancel or an empty choice shows a status and returns no error.
    if (!chosen || chosen->empty()) {
        Status(WordRef(StatusIds::user_cancel_save));
        return std::nullopt;
    }
    // Only the error is passed on; SaveLocalTo has already shown the status and report.
    return SaveLocalTo(*chosen).error;
} catch (...) {
    GLX_ERR("Failed in saving the configuration: %s", UtilDebug::GetExceptionMsg());
    return Internal();
}

SaveResult ConfigSet::SaveLocalTo(const std::string& chosen) try {
    SaveResult result;
    auto finish = [this, &result](WordRef status) {
        Status(status);
        result.status = std::move(status);
        return result;
    };
    std::string path = chosen;
    const std::string name = UtilFileSystem::GetPathEndPart(path);
    const size_t dot = name.rfind('.');
    // The extension check ignores case: a name already ending in the save extension keeps it,
    // anything else gets "." and the extension appended.
    const bool hasExt = dot != std::string::npos && Lower(name.substr(dot + 1)) == Lower(SAVE_CFG_FILE_EXT);
    if (!hasExt) path += std::string(".") + SAVE_CFG_FILE_EXT;
    path = AbsolutePath(path);
    result.path = path;
    // The dialog asked about the name the user typed, not about the one we made of it.
    if (!hasExt && FileExists(path)) {
        // Declining or dismissing the question cancels with cancelled set and no error.
        std::optional<bool> yes = GetUserServices()->Confirm(nullptr, WordRef(PopupIds::overwrite_confirm, {path}));
        if (!yes || !*yes) {
            result.cancelled = true;
            return finish(WordRef(StatusIds::user_cancel_save));
        }
    }

    GLX_DBG("Saving the configuration to \"%s\".", path);
    // A local submit passes the absolute path as its only argument.
    SubmitResult submitted = Submit(SubmitRequest{DS_TYPE_LOCAL, {path}});
    if (submitted.error) {
        GLX_ERR("Failed in saving the configuration to \"%s\": %s.", path, submitted.error->Name());
        // On failure only the key errors are kept, and the caller gets save_config_local_fail
        // rather than the submit's own error.
        result.submitted.keyErrors = std::move(submitted.keyErrors);
        result.error = WordRef(PopupIds::save_config_local_fail);
        return finish(WordRef(StatusIds::save_fail));
    }
    result.submitted = std::move(submitted);
    // The status is set and shown before the result report opens.
    finish(WordRef(StatusIds::data_saved));
    if (m_svc.reportResult)
        m_svc.reportResult(SubmitReport(), std::nullopt, m_texts.saveResultTitle, std::nullopt, false);
    return result;
} catch (...) {
    GLX_ERR("Failed in saving the configuration: %s", UtilDebug::GetExceptionMsg());
    SaveResult failed;
    failed.error = Internal();
    return failed;
}

SaveResult ConfigSet::SaveCardTo(const std::string& file) try {
    SaveResult result;
    // The path is only made absolute; no extension is added and no overwrite is confirmed here.
    result.path = AbsolutePath(file);
    SubmitResult submitted = Submit(SubmitRequest{DS_TYPE_CARD, {result.path}});
    if (submitted.error) {
        // The card source reports its own failures to the user.
        GLX_ERR("Failed in saving the configuration to the card file \"%s\": %s.", result.path,
                submitted.error->Name());
        result.submitted.keyErrors = std::move(submitted.keyErrors);
        // The submit's own error is passed on, unlike the local save, which returns its popup id.
        result.error = std::move(submitted.error);
        return result;
    }
    result.submitted = std::move(submitted);
    result.status = WordRef(StatusIds::data_saved_to, {result.path});
    Status(result.status);
    if (m_svc.reportResult)
        m_svc.reportResult(SubmitReport(), std::nullopt, m_texts.saveResultTitle, std::nullopt, false);
    return result;
} catch (...) {
    GLX_ERR("Failed in saving the configuration to a card file: %s", UtilDebug::GetExceptionMsg());
    SaveResult failed;
    failed.error = Internal();
    return failed;
}

UploadResult ConfigSet::UploadConfig(const HostInfo& host, const std::vector<std::string>& items, bool resave,
                                     SubmitResultDetail* detail) try {
    // A fresh upload forgets the previous submit; a resave keeps it to decide between resending
    // and submitting anew.
    if (!resave) {
        m_submitList.clear();
        m_submitMap.clear();
    }
    if (!m_svc.identifyDevice) {
        GLX_ERR("No device identification to upload to \"%s\".", host.address);
        return {Internal(), std::nullopt};
    }
    // The device is identified by the host alone, without the port.
    const MachineTypeResult target = m_svc.identifyDevice(HostWithoutPort(host.address), host.user, host.password);
    if (target.error || !target.machineType) {
        FireError(FERROR_IDENTIFY_MACHINE_TYPE, {host.address});
        return {target.error ? target.error : Internal(), std::nullopt};
    }
    // Only an upload that includes the master item requires the loaded configuration's machine
    // type to match the device.
    if (Contains(items, IO_ITEM_MASTER)) {
        if (!m_parser) {
            GLX_ERR("No data parser to tell the loaded configuration's machine type.");
            return {Internal(), std::nullopt};
        }
        const std::string loaded = m_parser->GetMachineType();
        if (loaded != *target.machineType) {
            GLX_WRN("The configuration of %s cannot go to the %s device \"%s\".", loaded, *target.machineType,
                    host.address);
            FireError(FERROR_DIFFERENT_MACHINE_TYPE, {host.address});
            return {Internal(), std::nullopt};
        }
    }

    // A resend applies only when a previous submit left keys; otherwise a resave runs a full
    // submit like a first upload.
    const bool again = resave && !m_submitList.empty();
    if (again) {
        // Errors are cleared before the resend so the detail below reflects this attempt, and
        // receivers can report new ones.
        for (auto& [key, err] : m_submitMap) err.reset();
        if (!m_svc.reuploadLatestData) {
            GLX_ERR("No network data manager to upload to \"%s\" again.", host.address);
            return {Internal(), std::nullopt};
        }
        if (ErrorInfo err = m_svc.reuploadLatestData(host.address, host.user, host.password))
            return {err, std::nullopt};
    } else {
        ErrorInfo err =
            Submit(SubmitRequest{DS_TYPE_NETWORK, {host.address, host.user, host.password}}, UploadKeysOf(items)).error;
        if (err) {
            Status(WordRef(StatusIds::data_upload_fail));
            return {err, std::nullopt};
        }
    }

    if (detail) {
        // Detail is true for each key with no error; notification takes the wallpaper's result, as
        // the two travel in one device file.
        for (const auto& [key, err] : m_submitMap) (*detail)[key] = !err;
        if (m_submitMap.count(CFG_KEY_NOTIFICATION) && m_submitMap.count(CFG_KEY_WALLPAPER))
            (*detail)[CFG_KEY_NOTIFICATION] = (*detail)[CFG_KEY_WALLPAPER];
    }
    // A resend shows no uploaded status.
    if (!again) Status(WordRef(StatusIds::data_uploaded));
    // Report lines are indented by four spaces.
    return {std::nullopt, SubmitReport("    ")};
} catch (...) {
    // The board's guard would answer an empty pair, which reads as success.
    GLX_ERR("Failed in uploading to \"%s\": %s", host.address, UtilDebug::GetExceptionMsg());
    return {Internal(), std::nullopt};
}

// ---- The chip -----------------------------------------------------------------------------------

// On its own, the parser and the work area's stores are whoever provides their APIs.
class ConfigManager::BoardNeighbours : public CfgDataSubmitter, public PictureStores {
public:
    // Each call answers Internal while its API is not bound.
    ErrorInfo SubmitCfgData(const CfgDataSet& data, const SubmitRequest& request,
                            const std::string& encoding) override {
        if (!submit) return Internal();
        return submit(data, request, encoding);
    }
    // An unbound machine-type API answers an empty string.
    std::string GetMachineType() const override { return machineType ? machineType() : std::string(); }
    ErrorInfo SaveIconImage(const std::string& name, const ImageRef& image) override {
        if (!saveIcon) return Internal();
        return saveIcon(name, image);
    }
    ErrorInfo SaveWpImage(const ImageRef& image, const std::optional<std::string>& name) override {
        if (!saveWallpaper) return Internal();
        return saveWallpaper(image, name);
    }
    ImageResult LoadWpImage(const std::string& name) override {
        if (!loadWallpaper) return {nullptr, Internal()};
        return loadWallpaper(name);
    }

    std::function<ErrorInfo(const CfgDataSet&, const SubmitRequest&, const std::string&)> submit;
    std::function<std::string()> machineType;
    std::function<ImageResult(const std::string&)> loadWallpaper;
    std::function<ErrorInfo(const ImageRef&, const std::optional<std::string>&)> saveWallpaper;
    std::function<ErrorInfo(const std::string&, const ImageRef&)> saveIcon;
};

// Owning form: the set is created here and reaches the parser and the stores through
// BoardNeighbours, whose functions DefineInterface binds to board APIs.
ConfigManager::ConfigManager(const std::string& chipId)
    : mixinChip(chipId),
      m_own(std::make_unique<ConfigSet>()),
      m_board(std::make_unique<BoardNeighbours>()),
      m_set(*m_own) {
    m_set.Use(m_board.get(), m_board.get());
    Announce();
}

// Session form: the set belongs to the caller and must outlive this chip; m_board stays null, so
// DefineInterface consumes no neighbour APIs.
ConfigManager::ConfigManager(ConfigSet& set, const std::string& chipId) : mixinChip(chipId), m_set(set) {
    Announce();
}

ConfigManager::~ConfigManager() = default;

// What the set announces goes out as the board's events.
void ConfigManager::Announce() {
    // Both services capture this, so the set must not call them after the chip is gone.
    ConfigSet::Services& svc = m_set.GetServices();
    svc.fireError = [this](const std::string& code, const std::vector<std::string>& names) {
        Fire(EVT_ERROR_HAPPENED, code, names);
    };
    svc.notify = [this](ConfigNotice notice) {
        switch (notice) {
            case ConfigNotice::ConfigDataReady:
                Fire(EVT_CONFIG_DATA_READY);
                break;
            case ConfigNotice::PriorityConfigLoaded:
                Fire(EVT_PRIORITY_CONFIG_LOADED);
                break;
            case ConfigNotice::ScreenConfigLoaded:
                Fire(EVT_SCREEN_CONFIG_LOADED);
                break;
            case ConfigNotice::AllConfigLoaded:
                Fire(EVT_ALL_CONFIG_LOADED);
                break;
            case ConfigNotice::SubWindowOpened:
                // The sub-window event carries an empty window reference.
                Fire(EVT_SUB_WINDOW_OPENED, WindowRef());
                break;
        }
    };
}

bool ConfigManager::DefineInterface(ChipInterface& itf) {
    // Every handler below captures the set by reference.
    ConfigSet& set = m_set;
    ConfigSet::Services& svc = set.GetServices();

    itf.Provide(API_GET_CONFIG_DATA,
                std::function<json(const std::string&)>([&set](const std::string& n) { return set.GetConfigData(n); }));
    itf.Provide(API_RELEASE_CFG_DATA, &set, &ConfigSet::ReleaseCfgData);
    itf.Provide(API_IS_CONFIG_VALID,
                std::function<bool(const std::string&)>([&set](const std::string& i) { return set.IsConfigValid(i); }));
    itf.Provide(API_HAS_WIDGET_LIST, std::function<bool()>([&set] { return set.HasWidgetList(); }));
    itf.Provide(API_SAVE_CONFIG_LOCAL, &set, &ConfigSet::SaveConfigLocal);
    // The card save starts from the card window's file choice (event_export_card_selected).
    itf.Provide(API_SAVE_CONFIG_CARD, std::function<void()>([] {}));
    itf.Provide(API_UPLOAD_CONFIG, &set, &ConfigSet::UploadConfig);
    itf.Provide(API_REPORT_SUBMIT_ERROR, &set, &ConfigSet::ReportSubmitError);

    if (m_board) {
        // On its own (tests of the chip alone), the set reaches the parser and the work area
        // over the board; in a session it calls them directly.
        itf.Consume(API_SUBMIT_CFG_DATA, m_board->submit);
        itf.Consume(API_GET_MACHINE_TYPE, m_board->machineType);
        itf.Consume(API_DS_LOAD_WP_IMAGE, m_board->loadWallpaper);
        itf.Consume(API_DS_SAVE_WP_IMAGE, m_board->saveWallpaper);
        itf.Consume(API_DS_SAVE_ICON_IMAGE, m_board->saveIcon);
    }
    // These two are required consumers; the five below are optional and may stay empty, which the
    // set checks before each call.
    itf.Consume(API_REPORT_RESULT, svc.reportResult);
    itf.Consume(API_WORD_REGISTER_ITEM, m_wordRegisterItem);
    // Providers assembled later (designer, wallpaper editor, device and file parts).
    itf.ConsumeOptional(API_SCREEN_GET_CFG_LIST, svc.screenGetCfgList);
    itf.ConsumeOptional(API_MAKE_PREVIEW_INFO, svc.makePreviewInfo);
    itf.ConsumeOptional(API_REUPLOAD_LATEST_DATA, svc.reuploadLatestData);
    itf.ConsumeOptional(API_REPORT_DOWNLOAD_RESULT, svc.reportDownloadResult);
    itf.ConsumeOptional(API_GET_LATEST_SAVE_FOLDER, svc.getLatestSaveFolder);

    using JsonHandler = std::function<void(const json&)>;
    // Each editor event maps to OnConfigDone with a fixed name; the DONE and OK events of one
    // editor share the same behaviour.
    auto done = [&set](const char* name) {
        return JsonHandler([&set, name](const json& v) { set.OnConfigDone(name, v); });
    };
    itf.Handle(EVT_BOOT_DONE, this, &ConfigManager::OnBootDone, "OnBootDone");
    itf.Handle(EVT_DATA_DAEMON_READY, "OnDataDaemonReady", std::function<void()>([&set] { set.StoreReservedIcons(); }));
    // Only one side is registered: handlers outside a session, fired events inside one, where
    // AnnounceReleaseBegin and AnnounceReleaseDone send them.
    if (m_inSession) {
        // The session hands its loads to the set itself and announces them through this chip.
        itf.Fires(EVT_RELEASE_DATA_BEGIN);
        itf.Fires(EVT_RELEASE_DATA_DONE);
    } else {
        itf.Handle(EVT_RELEASE_DATA_BEGIN, &set, &ConfigSet::OnReleaseDataBegin, "OnReleaseDataBegin");
        itf.Handle(EVT_RELEASE_DATA_DONE, &set, &ConfigSet::OnReleaseDataDone, "OnReleaseDataDone");
    }
    itf.Handle(EVT_CONFIG_DONE_WALLPAPER, &set, &ConfigSet::OnConfigDoneWallpaper, "OnConfigDoneWallpaper");
    itf.Handle(EVT_CONFIG_DONE_METER_POST, "OnConfigDoneMeterPost", done(CFG_NAME_METER_POST));
    itf.Handle(EVT_CONFIG_DONE_DEALER_INFO, "OnConfigDoneDealerInfo", done(CFG_NAME_DEALER_INFO));
    itf.Handle(EVT_CONFIG_DONE_BULLETIN, "OnConfigDoneBulletin", done(CFG_NAME_BULLETIN));
    itf.Handle(EVT_CONFIG_DONE_SMTP, "OnConfigDoneSmtp", done(CFG_NAME_SMTP));
    itf.Handle(EVT_CONFIG_DONE_NOTIFICATION, "OnConfigDoneNotification", done(CFG_NAME_NOTIFICATION));
    itf.Handle(EVT_CONFIG_OK_METER_POST, "OnConfigOkMeterPost", done(CFG_NAME_METER_POST));
    itf.Handle(EVT_CONFIG_OK_DEALER_INFO, "OnConfigOkDealerInfo", done(CFG_NAME_DEALER_INFO));
    itf.Handle(EVT_CONFIG_OK_BULLETIN, "OnConfigOkBulletin", done(CFG_NAME_BULLETIN));
    itf.Handle(EVT_CONFIG_OK_SMTP, "OnConfigOkSmtp", done(CFG_NAME_SMTP));
    itf.Handle(EVT_CONFIG_OK_NOTIFICATION, "OnConfigOkNotification", done(CFG_NAME_NOTIFICATION));
    itf.Handle(EVT_CONFIG_DONE_PRIORITY, &set, &ConfigSet::OnConfigDonePriority, "OnConfigDonePriority");
    itf.Handle(EVT_EXPORT_CARD_SELECTED, &set, &ConfigSet::SaveConfigCard, "OnExportCardSelected");
    itf.Handle(EVT_SWITCH_EXTENDED_FEATURES, &set, &ConfigSet::SetExtendedFeatures, "OnSwitchExtendedFeatures");
    itf.Handle(EVT_GRID_ARRAY_DECIDED, &set, &ConfigSet::SetGridArray, "OnGridArrayDecided");
    itf.Handle(EVT_PANEL_TYPE_DECIDED, &set, &ConfigSet::SetPanelType, "OnPanelTypeDecided");
    itf.Handle(EVT_WINDOW_READY, &set, &ConfigSet::OnWindowReady, "OnWindowReady");

    itf.Fires(EVT_CONFIG_DATA_READY);
    itf.Fires(EVT_PRIORITY_CONFIG_LOADED);
    itf.Fires(EVT_SCREEN_CONFIG_LOADED);
    itf.Fires(EVT_ALL_CONFIG_LOADED);
    itf.Fires(EVT_SUB_WINDOW_OPENED);
    itf.Fires(EVT_ERROR_HAPPENED);
    itf.Fires(EVT_GRID_ARRAY_DECIDED);
    itf.Fires(EVT_PANEL_TYPE_DECIDED);
    return true;
}

void ConfigManager::JoinSession(std::shared_ptr<PanelFacts> facts) {
    // Must be called before DefineInterface for the release events to be fired rather than
    // handled.
    m_inSession = true;
    m_set.UseFacts(std::move(facts));
}

void ConfigManager::AnnounceReleaseBegin(const DataSource& source, const std::vector<std::string>& items) {
    Fire(EVT_RELEASE_DATA_BEGIN, source, items);
}

void ConfigManager::AnnounceReleaseDone(const DataSource& source, const std::vector<std::string>& items) {
    Fire(EVT_RELEASE_DATA_DONE, source, items);
}

void ConfigManager::AnnounceGridArray(const std::string& grid) {
    Fire(EVT_GRID_ARRAY_DECIDED, grid);
}

void ConfigManager::AnnouncePanelType(const std::string& panelType) {
    Fire(EVT_PANEL_TYPE_DECIDED, panelType);
}

// Wording comes first, then values go back to the empty state; notify is set by Announce in both
// constructors, so it is bound here.
void ConfigManager::OnBootDone() {
    RegisterWording();
    m_set.Reset();
    m_set.GetServices().notify(ConfigNotice::ConfigDataReady);
}

void ConfigManager::RegisterWording() {
    if (!m_wordRegisterItem) {
        GLX_ERR("No wording manager; report texts stay English.");
        return;
    }
    ConfigSet::Texts& texts = m_set.GetTexts();
    // Each wording item writes into a string of the set's Texts through a stored pointer, so those
    // Texts must stay in place while the wording manager can call back.
    auto item = [this](std::string* target, const char* id) {
        return WordingItem{this, [target](const std::string& text) { *target = text; }, std::string(id)};
    };
    using MainIds = WordingNameList::WIN_MAIN;
    m_wordRegisterItem(WordingConst::WIN_MAIN, {item(&texts.saveFileTitle, MainIds::save_file_title),
                                                item(&texts.saveResultTitle, MainIds::save_to_local_result_title)});
    using CmnIds = WordingNameList::COMMON;
    WordingItemList common{item(&texts.success, CmnIds::_cmn_result_success),
                           item(&texts.failure, CmnIds::_cmn_result_failure)};
    for (const UserItemInfo& info : IO_USER_ITEM_LIST) {
        // operator[] creates a missing entry; pointers to std::map elements stay valid across
        // later inserts.
        std::string* target = &texts.itemReport[std::string(info.item)];
        common.push_back(
            WordingItem{this, [target](const std::string& text) { *target = text; }, std::string(info.reportTextId)});
    }
    m_wordRegisterItem(WordingConst::COMMON, common);
}

}  // namespace glx
