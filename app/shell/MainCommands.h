// The main window's command table: every guider item and menu entry that another chip carries
// out, with that chip's API as a typed name.
//
// The main window binds each entry when the board starts, so a command whose provider is
// missing stops the boot together with every other missing name, instead of leaving a menu
// item that silently does nothing. A program that does not assemble a command's window yet
// says so by name (winMainOptions::commandsNotAssembled); those commands only log, their menu
// entries are disabled, and a provider that turns up for one of them is reported as a stale
// declaration.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ChipInterface.h"
#include "ChipNames.h"

namespace glx {

// Command ids of the main menu (`MAIN_MENU_ID_*`); the items carry MenuManager::ToWxId of them.
namespace MainMenuId {
inline constexpr int CLOSE = 5000;
inline constexpr int ABOUT = 5001;
inline constexpr int VIEW_ERROR = 5002;
inline constexpr int GET_APP_LOG = 5003;  // declared; the sub-menu entry is found by its title
inline constexpr int GET_SEND_HISTORY = 5004;
inline constexpr int CHANGE_LANGUAGE = 4005;  // declared; found by title
inline constexpr int EXTEND_FEATURES = 4006;  // declared; found by title
inline constexpr int GET_LOG_ALL = 6001;
inline constexpr int GET_LOG_METERPOST = 6002;
inline constexpr int GET_LOG_DEALERDESK = 6003;
inline constexpr int EXTEND_STANDARD = 8001;
inline constexpr int EXTEND_ALL = 8002;
}  // namespace MainMenuId

// Open APIs of the windows the guider and menu commands open, provided by those windows.
inline const OpenWindowApi API_OPEN_WINDOW_UPLOAD{"api_open_window_upload"};
inline const OpenWindowApi API_OPEN_WINDOW_DOWNLOAD{"api_open_window_download"};
inline const OpenWindowApi API_OPEN_WINDOW_WALLPAPER{"api_open_window_wallpaper"};
inline const OpenWindowApi API_OPEN_WINDOW_APP_LIST{"api_open_window_app_list"};
inline const OpenWindowApi API_OPEN_WINDOW_SHORTCUT{"api_open_window_shortcut"};
inline const OpenWindowApi API_OPEN_WINDOW_PRIORITY{"api_open_window_priority"};
inline const OpenWindowApi API_OPEN_WINDOW_INSTALL{"api_open_window_install"};
inline const OpenWindowApi API_OPEN_WINDOW_SETTINGS{"api_open_window_settings"};
inline const OpenWindowApi API_OPEN_APP_FOLDER{"api_open_app_folder"};
inline const OpenWindowApi API_OPEN_WINDOW_CUSTOM_APP{"api_open_window_custom_app"};
inline const OpenWindowApi API_OPEN_WINDOW_CLASSIC_MODE{"api_open_window_classic_mode"};
inline const OpenWindowApi API_OPEN_WINDOW_MFP_MANAGEMENT{"api_open_window_mfp_management"};

namespace MainCommands {

using AppLogApi = Api<void(const std::vector<std::string>&)>;
// What a command calls: a window's open API (with the entry's modal flag and no open
// arguments), an API whose error info is shown, a plain call, or Get App Log with the entry's
// app names.
using CommandApi = std::variant<OpenWindowApi, Api<ErrorInfo()>, Api<void()>, AppLogApi>;

struct Command {
    int id;
    CommandApi api;
    bool modal = false;
    std::vector<std::string> apps;
};

// The table (`MENU_ID_API_MAP` and the device-log entries of the Tools menu), in id order.
const std::vector<Command>& Table();
const std::string& ApiName(const CommandApi& api);
// The API names of the table, each once.
std::set<std::string> AllApiNames();

}  // namespace MainCommands

// Binds the command table for one chip and runs its commands.
class MainCommandTable {
public:
    explicit MainCommandTable(std::set<std::string> notAssembled);
    MainCommandTable(const MainCommandTable&) = delete;
    MainCommandTable& operator=(const MainCommandTable&) = delete;

    // Consumes the API of every command; only the names declared not assembled may go
    // without a provider.
    void Declare(ChipInterface& itf);
    // After the board has bound the chip: the names declared not assembled that a chip
    // provides after all (their commands work; the declaration is stale).
    std::vector<std::string> StaleDeclarations() const;
    // Declared names that are no command's API (a name that can never be provided).
    std::vector<std::string> UnknownDeclarations() const;

    bool IsAvailable(int commandId) const;
    bool Has(int commandId) const;
    // Runs an available command: its error info (null for the calls that have none).
    ErrorInfo Run(int commandId) const;

private:
    struct Slot {
        const MainCommands::Command* command = nullptr;
        std::function<void(bool, const OpenArgs&)> open;
        std::function<ErrorInfo()> error;
        std::function<void()> plain;
        std::function<void(const std::vector<std::string>&)> appLog;
        bool Bound() const { return open || error || plain || appLog; }
    };
    const Slot* Find(int commandId) const;

    std::set<std::string> m_notAssembled;
    // One slot per table entry, made once: the board keeps their addresses.
    std::vector<Slot> m_slots;
};

}  // namespace glx
