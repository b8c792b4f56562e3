/*
 * Builds the guider's layout for each extended-features mode from two static tables, and decides
 * which items a loaded configuration enables. MakeModeSpec walks the five groups in order, leaves
 * MFP Management out in Light, and copies each item whose column for the mode is set, together
 * with that column's height delta. ApplyTexts then swaps in header and item wording.
 * ComputeEnabled rebuilds the same spec, so its map holds one entry per shown item, keyed by
 * command id, and derives each entry from the validity of the seven user items.
 */
#include "MainGuiderSpec.h"

#include <algorithm>

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx::MainGuider {

namespace {

// Membership of an item in a mode, with its height delta there; null: not in
// that mode.
using InMode = std::optional<int>;

// One row per guider item. enabled is the item's state before any configuration is loaded; all,
// standard and light give the row's height delta in that mode, or null when the mode leaves the
// item out.
struct ItemRow {
    int group;
    const char* textId;
    const char* text;
    int commandId;
    const char* icon;
    bool enabled;
    InMode all, standard, light;
};

// Rows are in display order within each group, because MakeModeSpec appends matches in table
// order. Example: Add Shortcut has deltas 0, 1, 0, so its row is one pixel taller only in
// Standard.
const ItemRow ITEM_TABLE[] = {
    {GROUP_OPEN, "menu_download_network", "from MFP", MENU_ID_DOWNLOAD, "icon_networkimport", true, 0, 0, 0},
    {GROUP_OPEN, "menu_download_local", "from PC", MENU_ID_OPEN_LOCAL, "icon_localimport", true, 0, 0, 0},
    {GROUP_SAVE, "menu_upload_network", "to MFP", MENU_ID_UPLOAD, "icon_networkexport", false, 0, 0, 0},
    {GROUP_SAVE, "menu_upload_local", "to PC", MENU_ID_SAVE_LOCAL, "icon_localexport", false, 0, 0, 0},
    {GROUP_CUSTOMIZE, "menu_wallpaper", "Wallpaper", MENU_ID_WALLPAPER, "icon_background", false, 0, 0, 0},
    {GROUP_CUSTOMIZE, "menu_classic_mode", "Apply Classic Layout", MENU_ID_CLASSIC_MODE, "icon_background", false, 0,
     std::nullopt, std::nullopt},
    {GROUP_CUSTOMIZE, "menu_addprogram", "Add App Icon", MENU_ID_PROGRAM, "icon_addapps", false, 0, 0, 0},
    {GROUP_CUSTOMIZE, "menu_custom_app", "Add Custom Icon", MENU_ID_CUSTOM_APP, "icon_addapps", false, 0, 0,
     std::nullopt},
    {GROUP_CUSTOMIZE, "menu_addshortcut", "Add Shortcut", MENU_ID_SHORTCUT, "icon_addbookmark", false, 0, 1, 0},
    {GROUP_CUSTOMIZE, "menu_priority", "Function Priority", MENU_ID_PRIORITY, "icon_functionpriority", false, 0, 1, 1},
    {GROUP_APP_MANAGEMENT, "menu_app_install", "Install / Update", MENU_ID_INSTALL, "icon_install", true, 0, 1, 1},
    {GROUP_APP_MANAGEMENT, "menu_app_uninstall", "Uninstall", MENU_ID_UNINSTALL, "icon_uninstall", true, 1, 1, 1},
    {GROUP_APP_MANAGEMENT, "menu_install_from_pc", "Install from PC", MENU_ID_INSTALL_FROM_PC, "icon_install", true, 1,
     std::nullopt, std::nullopt},
    {GROUP_APP_MANAGEMENT, "menu_settings", "Settings", MENU_ID_SETTINGS, "icon_settings", true, 1, 1, 1},
    {GROUP_MFP_MANAGEMENT, "menu_settings", "Settings", MENU_ID_MFP_SETTINGS, "icon_settings", true, 1, 1,
     std::nullopt},
};

struct GroupRow {
    const char* chipId;
    const char* element;
    const char* headerId;
    const char* header;
    bool endAll, endStandard, endLight;  // end separator per mode
};

// Indexed by GroupIndex, so the rows must stay in the enum's order.
const GroupRow GROUP_TABLE[GROUP_COUNT] = {
    {"chip_guider_import", "import_guider_pnl", "menu_download", "Open Config File", false, false, false},
    {"chip_guider_export", "export_guider_pnl", "menu_upload", "Save Config File", false, false, false},
    {"chip_guider_custom", "custom_guider_pnl", "menu_customize", "Customize", false, false, true},
    {"chip_guider_install", "app_manage_guider_pnl", "menu_app_management", "App Management", false, false, true},
    {"chip_guider_prototype", "prototype_guider_pnl", "menu_mfp_management", "MFP Management", false, true, false},
};

// Any name other than All or Light falls back to the Standard column, so an unknown mode shows
// Standard's items.
InMode Membership(const ItemRow& row, const std::string& mode) {
    if (mode == MODE_ALL) return row.all;
    if (mode == MODE_LIGHT) return row.light;
    return row.standard;
}

bool EndSeparator(const GroupRow& row, const std::string& mode) {
    if (mode == MODE_ALL) return row.endAll;
    if (mode == MODE_LIGHT) return row.endLight;
    return row.endStandard;
}

}  // namespace

bool IsMode(const std::string& name) {
    return name == MODE_STANDARD || name == MODE_ALL || name == MODE_LIGHT;
}

// Every slot starts null. A group skipped by the loop stays null, which is how Light drops MFP
// Management.
ModeSpec MakeModeSpec(const std::string& mode) {
    ModeSpec spec(GROUP_COUNT);
    for (int g = 0; g < GROUP_COUNT; ++g) {
        // Light mode has no device management at all.
        if (g == GROUP_MFP_MANAGEMENT && mode == MODE_LIGHT) continue;
        const GroupRow& row = GROUP_TABLE[g];
        GroupSpec group{row.chipId, row.element, row.headerId, row.header, {}, EndSeparator(row, mode)};
        for (const ItemRow& item : ITEM_TABLE) {
            if (item.group != g) continue;
            InMode in = Membership(item, mode);
            if (!in) continue;
            group.items.push_back({item.textId, item.text, item.commandId, item.icon, item.enabled, *in});
        }
        spec[g] = std::move(group);
    }
    return spec;
}

void ApplyTexts(ModeSpec& spec, const std::map<std::string, std::string>& winMain) {
    auto text = [&](const std::string& id, std::string& into) {
        auto it = winMain.find(id);
        if (it != winMain.end()) into = it->second;
    };
    for (auto& group : spec) {
        // Null groups are passed over. The wording table is only read, never changed.
        if (!group) continue;
        text(group->headerId, group->header);
        for (ItemSpec& item : group->items) text(item.textId, item.text);
    }
}

std::map<int, bool> ComputeEnabled(const std::string& mode, const std::string& gridArray,
                                   const std::function<bool(const std::string&)>& isConfigValid) {
    std::map<std::string, bool> valid;
    bool anyValid = false;
    for (const std::string& item : USER_ITEM_LIST) {
        // A null isConfigValid answers false for every item, so only the Open and App Management
        // items end up enabled.
        bool v = isConfigValid && isConfigValid(item);
        UtilDebug::DBG(Format("Is \"%s\" config valid? %s.", item, v ? "True" : "False"));
        valid[item] = v;
        anyValid = anyValid || v;
    }
    // These keys were all inserted by the loop above, so operator[] reads the logged answers
    // rather than adding false entries.
    const bool layout = valid["Wallpaper and Layout"];
    const bool priority = valid["Function Priority Config"];

    std::map<int, bool> enabled;
    ModeSpec spec = MakeModeSpec(mode);
    for (int g = 0; g < GROUP_COUNT; ++g) {
        if (!spec[g]) continue;
        for (const ItemSpec& item : spec[g]->items) {
            bool on = true;  // opening a configuration and managing apps need nothing loaded
            switch (g) {
                case GROUP_SAVE:
                    // Light saves carry only what that mode can edit.
                    on = mode == MODE_LIGHT ? (layout || priority || valid["Bulletin Config"]) : anyValid;
                    break;
                case GROUP_CUSTOMIZE:
                    // Function Priority follows its own config; every other Customize item,
                    // Classic Layout included, follows Wallpaper and Layout.
                    on = item.commandId == MENU_ID_PRIORITY ? priority : layout;
                    // 7-inch panels have no classic layout.
                    if (item.commandId == MENU_ID_CLASSIC_MODE && gridArray == GRID_ARRAY_SMALL) on = false;
                    break;
                case GROUP_MFP_MANAGEMENT:
                    // MFP Settings needs a valid SMTP or Auto Email Notification item.
                    on = valid["SMTP"] || valid["Auto Email Notification"];
                    break;
                default:
                    break;
            }
            // The table's enabled flag is not read here: the result depends only on mode, grid
            // array and validity.
            enabled[item.commandId] = on;
        }
    }
    return enabled;
}

}  // namespace glx::MainGuider
