/*
 * Tracks which named control group is visible and switches between groups. SwitchElement hides the
 * previous group, then shows the new one either whole or as its guard decides. It then runs the
 * group's callback and records the group as current.
 */
#include "VariableGUIManager_ui.h"

#include <wx/window.h>

#include "UtilDebug.h"

namespace glx {

namespace {
void ShowAll(const VariableGUIManager::Controls& controls, bool show) {
    for (wxWindow* w : controls)
        if (w) w->Show(show);
}
}  // namespace

VariableGUIManager::VariableGUIManager(std::map<std::string, Controls> groups, std::map<std::string, Guard> guards,
                                       std::map<std::string, Callback> callbacks)
    : m_groups(std::move(groups)), m_guards(std::move(guards)), m_callbacks(std::move(callbacks)) {}

void VariableGUIManager::SwitchElement(const std::string& id, const nlohmann::json& args, bool forceGuard) {
    // The old group is hidden only when leaving it. m_current names an existing group whenever
    // m_hasCurrent is set, because both are set only after a successful lookup.
    if (m_hasCurrent && m_current != id) ShowAll(m_groups[m_current], false);
    auto group = m_groups.find(id);
    if (group == m_groups.end()) {
        GLX_DBG("No control group \"%s\"; none is shown.", id);
        m_hasCurrent = false;
        m_current.clear();
        return;
    }
    const Controls& controls = group->second;
    // Switching again to the current group leaves visibility alone unless forced, but the callback
    // below still runs.
    if (!m_hasCurrent || m_current != id || forceGuard) {
        auto guard = m_guards.find(id);
        if (guard != m_guards.end() && guard->second) {
            Controls shown = guard->second(id, controls, args);
            // If the guard keeps 2 of 3 controls, the whole group is hidden first and then the 2
            // are shown; a result as large as the group hides nothing first.
            if (shown.size() < controls.size()) ShowAll(controls, false);
            ShowAll(shown, true);
        } else {
            ShowAll(controls, true);
        }
    }
    auto cb = m_callbacks.find(id);
    if (cb != m_callbacks.end() && cb->second.fn) cb->second.fn(cb->second.arg);
    m_current = id;
    m_hasCurrent = true;
}

}  // namespace glx
