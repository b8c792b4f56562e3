// Apps dropped on the designer's canvas as JSON text.
//
// The app list hands an app over as the text of its app-info record. Any program on the desktop
// can drop text, so a dropped record only names an entry of the current program list: it is
// accepted when its type is app or widget and its (type, intent) is such an entry, and the item
// is then built from that entry, never from the dropped text. Anything else is logged and
// reported as internal_error, and nothing is added.
//
// Plain class, no toolkit: the panel's toolkit drop target forwards to it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ErrorInfo.h"
#include "PanelProfile.h"
#include "UserServices.h"

namespace glx::designer {

enum class DropAnswer { None, Copy };

class mixinTextDropTarget {
public:
    struct Screen {
        std::function<bool()> isLocked;                   // a configuration is loading
        std::function<nlohmann::json(int, int)> hitTest;  // the screen model's hit-test map or null
        std::function<nlohmann::json()> programList;      // app-info records, null before a load
        std::function<ErrorInfo(const nlohmann::json&, const std::optional<ScreenPoint>&)> addItem;
        std::function<void(const ErrorInfo&)> reportError;  // over the designer's parent window
        std::function<void(const WordRef&)> reportStatus;
    };

    explicit mixinTextDropTarget(Screen screen) : m_screen(std::move(screen)) {}

    DropAnswer OnDragOver(int x, int y) const;
    // True when the drop was handled (the item added).
    bool OnDropText(int x, int y, const std::string& text);

    // The program-list entry a dropped record names, or nullopt (with the reason logged).
    static std::optional<nlohmann::json> MatchProgram(const std::string& text, const nlohmann::json& programList);

private:
    Screen m_screen;
};

}  // namespace glx::designer
