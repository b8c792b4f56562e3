// The main window's guider as data: its five action groups, which items each
// extended-features mode shows, their look, and which items a loaded
// configuration enables.
//
// No widgets here: the guider panels read these records when they are built and
// at every mode or language switch, and the enabling rule is a plain function
// of the configuration state.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConfigManagerNames.h"
#include "PanelProfile.h"

namespace glx::MainGuider {

// Extended-features modes, as the configuration core names them.
inline constexpr const char* MODE_STANDARD = Common::EXT_FEATURES_STANDARD;
inline constexpr const char* MODE_ALL = Common::EXT_FEATURES_ALL;
inline constexpr const char* MODE_LIGHT = Common::EXT_FEATURES_LIGHT;
bool IsMode(const std::string& name);

// Grid array of 7-inch panels (everything else is "4*3"), as the panel geometry names them.
inline constexpr const char* GRID_ARRAY_SMALL = Common::GRID_ARRAY_COL3_ROW2;
inline constexpr const char* GRID_ARRAY_DEFAULT = Common::GRID_ARRAY_DEFAULT;

// Menu command ids of the guider items (`MENU_ID_*`).
enum MenuCommandId : int {
    MENU_ID_SAVE_LOCAL = 1001,
    MENU_ID_SAVE_CARD = 1002,
    MENU_ID_OPEN_LOCAL = 1003,
    MENU_ID_OPEN_CARD = 1004,
    MENU_ID_UPLOAD = 1005,
    MENU_ID_DOWNLOAD = 1006,
    MENU_ID_WALLPAPER = 1007,
    MENU_ID_PROGRAM = 1008,
    MENU_ID_SHORTCUT = 1009,
    MENU_ID_PRIORITY = 1010,
    MENU_ID_INSTALL = 1011,
    MENU_ID_UNINSTALL = 1012,
    MENU_ID_SETTINGS = 1013,
    MENU_ID_INSTALL_FROM_PC = 1014,
    MENU_ID_CUSTOM_APP = 1015,
    MENU_ID_CLASSIC_MODE = 1016,
    MENU_ID_MFP_SETTINGS = 1017,
};

// The five groups, top to bottom.
enum GroupIndex : int { GROUP_OPEN = 0, GROUP_SAVE, GROUP_CUSTOMIZE, GROUP_APP_MANAGEMENT, GROUP_MFP_MANAGEMENT };
inline constexpr int GROUP_COUNT = 5;

struct ItemSpec {
    std::string textId;  // win_main wording id
    std::string text;    // displayed text (English until the first language switch)
    int commandId = 0;
    std::string icon;     // embedded picture name
    bool enabled = true;  // enabled at start
    int heightDelta = 0;  // extra pixels of the item row
};

struct GroupSpec {
    std::string chipId;   // the guider panel's chip id
    std::string element;  // its element name in the main window's layout
    std::string headerId;
    std::string header;  // displayed header text
    std::vector<ItemSpec> items;
    bool endSeparator = false;  // one more separator after the last item
};

// One entry per group; null where the mode leaves the group out (MFP Management
// in Light).
using ModeSpec = std::vector<std::optional<GroupSpec>>;
ModeSpec MakeModeSpec(const std::string& mode);

// The header and item texts of `spec` from a win_main table; ids the table
// lacks keep their text.
void ApplyTexts(ModeSpec& spec, const std::map<std::string, std::string>& winMain);

// A colour as the guider panels take it; plain so that the guider data needs no toolkit.
using Rgb = glx::Rgb;

// The look handed to the guider panels.
struct Look {
    Rgb headerBg{46, 142, 223};
    Rgb headerFg{255, 255, 255};
    int headerFontSize = 12;
    std::string fontFace = "Arial";
    int headerHeight = 27;
    int headerLeftMargin = 10;
    int itemHeight = 30;
    Rgb bodyBg{255, 255, 255};
    Rgb focusBg{237, 240, 251};
    int itemFontSize = 10;
    Rgb itemFg{51, 51, 51};
    int itemLeftMargin = 0;
    int innerMargin = 0;
    int disabledAlpha = 102;  // GUIDER_DISABLED_PERCENT of 255
};
inline constexpr int GUIDER_DISABLED_PERCENT = 40;
inline constexpr int GUIDER_WIDTH = 244;
// The designer's initial canvas size.
using glx::Common::LCD_HEIGHT_INIT;
using glx::Common::LCD_WIDTH_INIT;

// The seven transferable user items (`IO_USER_ITEM_LIST`).
inline const std::vector<std::string> USER_ITEM_LIST = {"Wallpaper and Layout",   "Function Priority Config",
                                                        "MeterPost Config",       "DealerInfo Config",
                                                        "Bulletin Config",        "SMTP",
                                                        "Auto Email Notification"};

// Command id -> enabled, for every item of the mode's spec. `isConfigValid`
// answers for a user item; each answer is logged.
std::map<int, bool> ComputeEnabled(const std::string& mode, const std::string& gridArray,
                                   const std::function<bool(const std::string&)>& isConfigValid);

}  // namespace glx::MainGuider
