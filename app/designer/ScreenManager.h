// The screen model on the board: a thin adapter that provides the model's APIs and turns board
// events into model calls.
//
// It owns the ScreenModel and nothing else of substance. The configuration values come through
// a direct reader of the configuration core (not the board), the pictures through the view the
// assembly hands in, the user through UserServices. What leaves it: the first new item id and
// the rows left out at load (to the data parser), the item-info text, the grid of a rendered
// configuration. No exception crosses it: every API and handler runs behind a guard that logs
// and reports internal_error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Board.h"
#include "ChipNames.h"
#include "ScreenManagerNames.h"
#include "ScreenModel.h"

namespace glx {

class ConfigSet;

class ScreenManager : public mixinChip {
public:
    // Configuration name ("profile", "layout") -> its value, null when not loaded.
    using ConfigReader = std::function<nlohmann::json(const std::string&)>;
    static ConfigReader ReaderOf(const ConfigSet& config);

    ScreenManager(ScreenView& view, ConfigReader readConfig);

    bool DefineInterface(ChipInterface& itf) override;

    ScreenModel& Model() { return m_model; }
    // Whether a window is on screen (errors go over the first shown one); unset: none is.
    void SetShownTest(std::function<bool(WindowRef)> isShown) { m_isShown = std::move(isShown); }
    // Opens the URL shortcut or custom app editor (item type, open arguments). The windows'
    // open APIs are names of the shell, so the assembly that holds both connects them here.
    using EditorOpener = std::function<void(const std::string&, const nlohmann::json&)>;
    void SetEditorOpener(EditorOpener open) { m_openEditor = std::move(open); }
    // The launcher database's first unused item id at the time of the load; unset: 1.
    void SetIdFloor(std::function<std::int64_t()> floor) { m_idFloor = std::move(floor); }
    // Runs the work of a load event where the canvas lives (a load may end on a worker);
    // unset: where the event is fired.
    using GuiRunner = std::function<void(std::function<void()>)>;
    void SetGuiRunner(GuiRunner run) { m_runOnGui = std::move(run); }

    // ---- Event handlers (public for the assembly's direct calls and for tests) ----
    void OnBootDone();
    void OnScreenConfigLoaded();
    void OnNotifySubmitDone();

private:
    // Runs `fn`; an exception is logged and reported, and `failed` returned instead.
    template <typename R, typename Fn>
    R Guard(const char* what, R failed, Fn&& fn);
    template <typename Fn>
    void Guard(const char* what, Fn&& fn);

    WindowRef PickErrorParent() const;
    void LoadItemWords();
    void OnGui(std::function<void()> fn);
    ErrorInfo OpenEditor(int x, int y);

    ConfigReader m_readConfig;
    ScreenModel m_model;
    std::function<bool(WindowRef)> m_isShown;
    std::vector<std::pair<std::string, WindowRef>> m_errorWindows;  // in the order they became ready

    EditorOpener m_openEditor;
    std::function<std::int64_t()> m_idFloor;
    GuiRunner m_runOnGui;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
};

}  // namespace glx
