/*
 * Maps each main-window command id to the board API that carries it out, and binds those APIs for
 * a chip. Each table row pairs an id with an API variant, a modal flag for windows and an app list
 * for log commands. MainCommandTable keeps one slot per row: Declare binds the member that matches
 * the API's type, and Run dispatches an id to whichever member is set. StaleDeclarations and
 * UnknownDeclarations check the not-assembled names against the bindings and the table.
 */
#include "MainCommands.h"

#include "MainGuiderSpec.h"

namespace glx {

namespace MainCommands {

const std::vector<Command>& Table() {
    namespace G = MainGuider;
    // Built once, on the first call. Install and uninstall share one window API, so an API name
    // can appear in more than one row.
    static const std::vector<Command> table = {
        {G::MENU_ID_SAVE_LOCAL, API_SAVE_CONFIG_LOCAL},
        {G::MENU_ID_SAVE_CARD, API_SAVE_CONFIG_CARD},
        {G::MENU_ID_OPEN_LOCAL, API_OPEN_RAW_DATA_LOCAL},
        {G::MENU_ID_UPLOAD, API_OPEN_WINDOW_UPLOAD, true},
        {G::MENU_ID_DOWNLOAD, API_OPEN_WINDOW_DOWNLOAD, true},
        {G::MENU_ID_WALLPAPER, API_OPEN_WINDOW_WALLPAPER, true},
        {G::MENU_ID_PROGRAM, API_OPEN_WINDOW_APP_LIST, false},
        {G::MENU_ID_SHORTCUT, API_OPEN_WINDOW_SHORTCUT, true},
        {G::MENU_ID_PRIORITY, API_OPEN_WINDOW_PRIORITY, true},
        {G::MENU_ID_INSTALL, API_OPEN_WINDOW_INSTALL, true},
        {G::MENU_ID_UNINSTALL, API_OPEN_WINDOW_INSTALL, true},
        {G::MENU_ID_SETTINGS, API_OPEN_WINDOW_SETTINGS, true},
        {G::MENU_ID_INSTALL_FROM_PC, API_OPEN_APP_FOLDER, true},
        {G::MENU_ID_CUSTOM_APP, API_OPEN_WINDOW_CUSTOM_APP, true},
        {G::MENU_ID_CLASSIC_MODE, API_OPEN_WINDOW_CLASSIC_MODE, true},
        {G::MENU_ID_MFP_SETTINGS, API_OPEN_WINDOW_MFP_MANAGEMENT, true},
        {MainMenuId::GET_SEND_HISTORY, API_COMMON_MENU_GET_SEND_HISTORY},
        {MainMenuId::GET_LOG_ALL, API_COMMON_MENU_GET_APP_LOG, false, {"MeterPost", "DealerDesk"}},
        {MainMenuId::GET_LOG_METERPOST, API_COMMON_MENU_GET_APP_LOG, false, {"MeterPost"}},
        {MainMenuId::GET_LOG_DEALERDESK, API_COMMON_MENU_GET_APP_LOG, false, {"DealerDesk"}},
    };
    return table;
}

const std::string& ApiName(const CommandApi& api) {
    return std::visit([](const auto& a) -> const std::string& { return a.name(); }, api);
}

std::set<std::string> AllApiNames() {
    std::set<std::string> names;
    for (const Command& c : Table()) names.insert(ApiName(c.api));
    return names;
}

}  // namespace MainCommands

MainCommandTable::MainCommandTable(std::set<std::string> notAssembled)
    : m_notAssembled(std::move(notAssembled)), m_slots(MainCommands::Table().size()) {
    // Slots point into the function-local static table, which never changes after it is built, so
    // the pointers stay valid.
    for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i].command = &MainCommands::Table()[i];
}

void MainCommandTable::Declare(ChipInterface& itf) {
    for (Slot& slot : m_slots) {
        // The not-assembled set decides for each slot whether its API goes through ConsumeOptional
        // or Consume.
        const bool optional = m_notAssembled.count(MainCommands::ApiName(slot.command->api)) > 0;
        auto consume = [&](const auto& api, auto& target) {
            if (optional)
                itf.ConsumeOptional(api, target);
            else
                itf.Consume(api, target);
        };
        std::visit(
            [&](const auto& api) {
                using T = std::decay_t<decltype(api)>;
                // The variant alternative picks the member to bind: window openers,
                // error-returning calls, plain calls, and anything else goes to the app-log
                // member.
                if constexpr (std::is_same_v<T, OpenWindowApi>)
                    consume(api, slot.open);
                else if constexpr (std::is_same_v<T, Api<ErrorInfo()>>)
                    consume(api, slot.error);
                else if constexpr (std::is_same_v<T, Api<void()>>)
                    consume(api, slot.plain);
                else
                    consume(api, slot.appLog);
            },
            slot.command->api);
    }
}

std::vector<std::string> MainCommandTable::StaleDeclarations() const {
    std::set<std::string> stale;
    for (const Slot& slot : m_slots) {
        const std::string& name = MainCommands::ApiName(slot.command->api);
        // A not-assembled name whose slot got bound anyway is listed only once, even when two rows
        // share it, and the set returns the names sorted.
        if (slot.Bound() && m_notAssembled.count(name)) stale.insert(name);
    }
    return {stale.begin(), stale.end()};
}

std::vector<std::string> MainCommandTable::UnknownDeclarations() const {
    const std::set<std::string> known = MainCommands::AllApiNames();
    std::vector<std::string> unknown;
    for (const std::string& name : m_notAssembled)
        if (!known.count(name)) unknown.push_back(name);
    return unknown;
}

const MainCommandTable::Slot* MainCommandTable::Find(int commandId) const {
    // Linear search; the first row with the id wins.
    for (const Slot& slot : m_slots)
        if (slot.command->id == commandId) return &slot;
    return nullptr;
}

bool MainCommandTable::Has(int commandId) const {
    return Find(commandId) != nullptr;
}

bool MainCommandTable::IsAvailable(int commandId) const {
    const Slot* slot = Find(commandId);
    return slot && slot->Bound();
}

ErrorInfo MainCommandTable::Run(int commandId) const {
    const Slot* slot = Find(commandId);
    // An unknown id or an unbound API gives the internal-error word instead of a call.
    if (!slot || !slot->Bound()) return WordRef(INTERNAL_ERROR);
    // Members are tried in the order open, error, app log, plain. Windows open with the row's
    // modal flag and default arguments, and only the error-returning call passes a result back.
    if (slot->open) {
        slot->open(slot->command->modal, OpenArgs{});
        return std::nullopt;
    }
    if (slot->error) return slot->error();
    if (slot->appLog) {
        slot->appLog(slot->command->apps);
        return std::nullopt;
    }
    slot->plain();
    return std::nullopt;
}

}  // namespace glx
