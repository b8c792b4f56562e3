// Groups of controls of which one is shown at a time (for example the detail controls of
// each timing option of a settings panel).
//
// A guard may choose which controls of its group to show for the arguments of a switch; a
// callback, run at every switch to its group, lets the owner adjust the rest.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class wxWindow;

namespace glx {

class VariableGUIManager {
public:
    using Controls = std::vector<wxWindow*>;
    // (group id, the group's controls, switch arguments) -> the controls to show.
    using Guard = std::function<Controls(const std::string& id, const Controls& controls, const nlohmann::json& args)>;
    // A callback with the argument stored for it (null when it was given alone).
    struct Callback {
        std::function<void(const nlohmann::json& arg)> fn;
        nlohmann::json arg;
    };

    explicit VariableGUIManager(std::map<std::string, Controls> groups, std::map<std::string, Guard> guards = {},
                                std::map<std::string, Callback> callbacks = {});

    // Hides the current group, shows group `id` (through its guard when it has one) unless it
    // is already current and `forceGuard` is false, runs its callback. An unknown id leaves no
    // group current.
    void SwitchElement(const std::string& id, const nlohmann::json& args = nullptr, bool forceGuard = false);
    // Empty while no group is current.
    const std::string& GetCurrent() const { return m_current; }

private:
    std::map<std::string, Controls> m_groups;
    std::map<std::string, Guard> m_guards;
    std::map<std::string, Callback> m_callbacks;
    std::string m_current;
    bool m_hasCurrent = false;
};

}  // namespace glx
