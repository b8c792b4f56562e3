// The screen model on the board (see ScreenManager.h).
#include "ScreenManager.h"

#include "ConfigManager.h"
#include "ConfigManagerNames.h"
#include "DataIONames.h"
#include "ModelNames.h"
#include "ParserNames.h"
#include "ScreenNames.h"
#include "UtilDebug.h"
#include "WorkAreaNames.h"
#include "WordingNames.h"

namespace glx {

using nlohmann::json;
using namespace Common;

namespace {

// Configuration names the model reads.
constexpr const char* CFG_PROFILE = "profile";
constexpr const char* CFG_LAYOUT = "layout";

// Accepts only a two-element array of integers: [3, 4] gives (3, 4), while [3.5, 4], [3] or a
// missing value give nullopt, which the callers turn into internal_error.
std::optional<ScreenPoint> PointOf(const json& value) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer())
        return std::nullopt;
    return ScreenPoint{value[0].get<int>(), value[1].get<int>()};
}

// A missing key and a value of another kind both give nullopt, so each caller picks its own
// default with value_or or keeps the optional as it is.
std::optional<std::string> TextOf(const json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An editor's answer: the point it was opened for and its data record.
std::optional<std::pair<ScreenPoint, json>> EditorAnswer(const json& answer) {
    // The answer must be an object with a readable position pair and a data object; if any part is
    // missing the whole answer is rejected and the update APIs return internal_error.
    if (!answer.is_object()) return std::nullopt;
    auto pos = PointOf(answer.value(IK_POS, json()));
    auto data = answer.find("data");
    if (!pos || data == answer.end() || !data->is_object()) return std::nullopt;
    return std::pair{*pos, *data};
}

}  // namespace

// The lambda holds the configuration by reference, so the ConfigSet must outlive this reader and
// every manager that stores it.
ScreenManager::ConfigReader ScreenManager::ReaderOf(const ConfigSet& config) {
    return [&config](const std::string& name) { return config.GetConfigData(name); };
}

ScreenManager::ScreenManager(ScreenView& view, ConfigReader readConfig)
    : mixinChip(CHIP_ID_SCREEN_MANAGER), m_readConfig(std::move(readConfig)), m_model(view) {
    // Passing a callback instead of a window means the parent is chosen each time an error is
    // reported, so windows that become ready or shown later are taken into account.
    m_model.SetErrorParent([this] { return PickErrorParent(); });
}

template <typename R, typename Fn>
R ScreenManager::Guard(const char* what, R failed, Fn&& fn) {
    // The catch-all also catches non-standard exceptions, so nothing thrown by the model or the
    // view leaves an API or event handler.
    try {
        return fn();
    } catch (...) {
        GLX_ERR("Exception in the screen model (%s): %s", what, UtilDebug::GetExceptionMsg());
        // Reporting runs in its own try block because user services could throw too; that second
        // failure is only logged, and `failed` is still returned.
        try {
            GetUserServices()->ReportError(PickErrorParent(), WordRef(INTERNAL_ERROR));
        } catch (...) {
            GLX_ERR("The error could not be reported: %s", UtilDebug::GetExceptionMsg());
        }
        return failed;
    }
}

template <typename Fn>
void ScreenManager::Guard(const char* what, Fn&& fn) {
    // The void form reuses the value-returning guard with a dummy int result, so both forms share
    // one catch path and one way of reporting.
    Guard(what, 0, [&] {
        fn();
        return 0;
    });
}

WindowRef ScreenManager::PickErrorParent() const {
    // Windows are tested in the order they became ready and the first shown one wins. With no
    // shown-test set, or no window shown, an empty WindowRef is returned.
    if (m_isShown)
        for (const auto& [id, window] : m_errorWindows)
            if (m_isShown(window)) return window;
    return {};
}

void ScreenManager::LoadItemWords() {
    // Without the optional wording API the model keeps whatever item words it already has.
    if (!m_getSetRes) return;
    using Words = WordingNameList::WIN_MAIN;
    // No language is passed, and the table that comes back is read as it is.
    const WordSetResult res = m_getSetRes(Words::SET, std::nullopt);
    const std::shared_ptr<const WordingTable>& table = res.first;
    // The second member is the failure flag; on failure, or when the table is null, the current
    // words stay as they are.
    if (res.second || !table) {
        GLX_ERR("Failed in reading the item-info words.");
        return;
    }
    // Starting from the model's current words means an id missing from the table keeps its
    // previous text instead of becoming empty.
    ItemWords words = m_model.GetItemWords();
    auto take = [&](const char* id, std::string& slot) {
        if (auto it = table->find(id); it != table->end()) slot = it->second;
    };
    take(Words::app, words.app);
    take(Words::widget, words.widget);
    take(Words::shortcut, words.shortcut);
    take(Words::folder, words.folder);
    take(Words::no_item, words.noItem);
    m_model.SetItemWords(std::move(words));
}

void ScreenManager::OnGui(std::function<void()> fn) {
    // Without a runner the work runs on the calling thread, which is also the path the tests take.
    if (m_runOnGui)
        m_runOnGui(std::move(fn));
    else
        fn();
}

void ScreenManager::OnBootDone() {
    Guard("boot", [&] {
        // Boot fills the reserved names and basic layers before the words are read; both steps
        // share one guard, so a throw in Boot also skips the word loading.
        m_model.Boot();
        LoadItemWords();
    });
}

void ScreenManager::OnScreenConfigLoaded() {
    Guard("load", [&] {
        // Without a reader both values are null, and Load rejects a null profile, reports the
        // failure and leaves the model unloaded.
        const json profile = m_readConfig ? m_readConfig(CFG_PROFILE) : json();
        const json layout = m_readConfig ? m_readConfig(CFG_LAYOUT) : json();
        // The id floor defaults to 1 when unset; Load raises the next item id to at least this
        // value.
        ScreenLoadResult r = m_model.Load(profile, layout, m_idFloor ? m_idFloor() : 1);
        // A failed load fires nothing, so no kept ids and no new item id are announced for it.
        if (r.error) return;
        // The kept ids are the rows BuildState left off the grid; they are fired before the next
        // item id.
        Fire(EVT_NOTIFY_KEPT_ITEM_IDS, r.keptIds);
        Fire(EVT_NOTIFY_NEW_ITEM_ID, r.nextItemId);
    });
}

void ScreenManager::OnNotifySubmitDone() {
    Guard("submit done", [&] {
        // Only announced while the last load succeeded, so after a failed load no next id is
        // fired.
        if (m_model.IsLoaded()) Fire(EVT_NOTIFY_NEW_ITEM_ID, m_model.NextItemId());
    });
}

ErrorInfo ScreenManager::OpenEditor(int x, int y) {
    // The model builds the request only for a URL shortcut or custom app under the point; any
    // other case comes back as an error and no editor opens.
    auto [request, err] = m_model.EditItem(x, y);
    if (err) return err;
    if (!m_openEditor) {
        GLX_ERR("No editor for the %s item at (%d, %d).", request->type, x, y);
        return WordRef(INTERNAL_ERROR);
    }
    m_openEditor(request->type, request->args);
    return std::nullopt;
}

bool ScreenManager::DefineInterface(ChipInterface& itf) {
    // Captured by value into the lambdas below as their common failure result.
    const ErrorInfo failed = WordRef(INTERNAL_ERROR);

    itf.Provide(API_SCREEN_GET_GRID_RECT, std::function<ScreenRect()>([this] {
                    // A throw gives an empty rectangle, the same value used before the first load.
                    return Guard("grid rectangle", ScreenRect{},
                                 [&] { return m_model.GetGridRect().value_or(ScreenRect{}); });
                }));
    itf.Provide(API_SCREEN_SET_WALLPAPER, std::function<ErrorInfo(bool)>([this, failed](bool refresh) {
                    return Guard("wallpaper", failed, [&] { return m_model.SetWallpaper(refresh); });
                }));
    itf.Provide(API_SCREEN_IS_NAME_RESERVED, std::function<bool(const std::string&)>([this](const std::string& name) {
                    return Guard("reserved name", false, [&] { return m_model.IsNameReserved(name); });
                }));
    itf.Provide(API_SCREEN_ADD_ITEM,
                std::function<ErrorInfo(const json&, const std::optional<ScreenPoint>&, bool)>(
                    [this, failed](const json& record, const std::optional<ScreenPoint>& at, bool multiPage) {
                        return Guard("add item", failed, [&]() -> ErrorInfo {
                            // The record needs text values for type and intent; everything else
                            // has a default, so only those two make it unreadable.
                            auto info = AppInfo::FromJson(record);
                            if (!info) {
                                GLX_ERR("Unreadable app info: %s", record.dump().substr(0, MAX_DUMP_TEXT_LENGTH));
                                return WordRef(INTERNAL_ERROR);
                            }
                            // The model chooses between the given point and the first free place,
                            // and between the current page and the record's source page when
                            // multiPage is set.
                            return m_model.AddItem(*info, at, multiPage);
                        });
                    }));
    itf.Provide(API_SCREEN_EDIT_ITEM, std::function<ErrorInfo(int, int)>([this, failed](int x, int y) {
                    return Guard("edit item", failed, [&] { return OpenEditor(x, y); });
                }));
    itf.Provide(API_SCREEN_UPDATE_SHORTCUT, std::function<ErrorInfo(const json&)>([this, failed](const json& answer) {
                    return Guard("update shortcut", failed, [&]() -> ErrorInfo {
                        auto a = EditorAnswer(answer);
                        if (!a) return WordRef(INTERNAL_ERROR);
                        const json& d = a->second;
                        // Missing text fields become empty strings, but the icon stays an optional
                        // so that an absent icon stays null rather than empty.
                        return m_model.UpdateShortcut(
                            a->first,
                            {TextOf(d, AIK_NAME).value_or(""), TextOf(d, AIK_URL).value_or(""), TextOf(d, AIK_ICON),
                             TextOf(d, AIK_BROWSER).value_or(""), TextOf(d, AIK_INTENT).value_or("")});
                    });
                }));
    itf.Provide(API_SCREEN_UPDATE_CUSTOM_APP, std::function<ErrorInfo(const json&)>([this, failed](const json& answer) {
                    return Guard("update custom app", failed, [&]() -> ErrorInfo {
                        auto a = EditorAnswer(answer);
                        if (!a) return WordRef(INTERNAL_ERROR);
                        const json& d = a->second;
                        return m_model.UpdateCustomApp(a->first, {TextOf(d, AIK_NAME).value_or(""), TextOf(d, AIK_ICON),
                                                                  TextOf(d, AIK_INTENT).value_or("")});
                    });
                }));
    itf.Provide(API_SCREEN_REMOVE_ITEM,
                std::function<void(const std::optional<ScreenPoint>&)>([this](const std::optional<ScreenPoint>& at) {
                    // No result is returned because the model reports its own errors and statuses
                    // to the user.
                    Guard("remove item", [&] { m_model.RemoveItem(at); });
                }));
    itf.Provide(API_SCREEN_MOVE_FOCUS, std::function<void(int, int)>([this](int rowDelta, int colDelta) {
                    Guard("move focus", [&] { m_model.MoveFocus(rowDelta, colDelta); });
                }));
    for (const auto& entry : {std::pair{&API_SCREEN_MOVE_TO_FIRST_SCREEN, PageMove::First},
                              std::pair{&API_SCREEN_MOVE_TO_LAST_SCREEN, PageMove::Last},
                              std::pair{&API_SCREEN_MOVE_TO_PREV_SCREEN, PageMove::Previous},
                              std::pair{&API_SCREEN_MOVE_TO_NEXT_SCREEN, PageMove::Next}}) {
        // The move is copied out of the loop element and captured by value, so each provider keeps
        // its own direction after the loop ends.
        const PageMove move = entry.second;
        itf.Provide(*entry.first, std::function<ErrorInfo(int, int)>([this, failed, move](int x, int y) {
            return Guard("move item", failed, [&] { return m_model.MoveItemToPage(move, x, y); });
        }));
    }
    itf.Provide(API_SCREEN_CLEAR_SCREEN,
                std::function<void()>([this] { Guard("clear screen", [&] { m_model.ClearScreen(); }); }));
    itf.Provide(API_SCREEN_CLEAR_ALL,
                std::function<void(bool, bool, bool)>([this](bool interactive, bool keep, bool report) {
                    Guard("clear all", [&] { m_model.ClearAll(interactive, keep, report); });
                }));
    // Null tells the configuration manager there is nothing to submit (before a load, after a
    // failed one); it then refuses the save instead of writing an empty or stale home screen.
    itf.Provide(API_SCREEN_GET_CFG_LIST, std::function<json()>([this] {
                    // On a throw this also returns null, so a failed read refuses the save just as
                    // an unloaded model does.
                    return Guard("configuration list", json(), [&] { return m_model.GetCfgList().value_or(json()); });
                }));
    itf.Provide(API_SCREEN_HIT_TEST, std::function<json(int, int)>([this](int x, int y) {
                    return Guard("hit test", json(), [&] {
                        auto r = m_model.HitTest(x, y);
                        // Null both before any load and after a throw; otherwise the four hit-test
                        // flags.
                        return r ? r->ToJson() : json();
                    });
                }));
    itf.Provide(API_SCREEN_GET_PAGE_INFO, std::function<std::pair<int, int>()>([this] {
                    // (0, -1) is the model's own "no pages" answer, so callers cannot tell a throw
                    // from an empty model.
                    return Guard("page info", std::pair{0, -1}, [&] { return m_model.GetPageInfo(); });
                }));

    itf.Provide(API_SCREEN_IS_DRAG_OK, std::function<bool(const std::string&)>([this](const std::string& layer) {
                    return Guard("drag test", false, [&] { return m_model.IsDragOk(layer); });
                }));
    itf.Provide(API_SCREEN_GET_DRAG_ARGS, std::function<json(int, int)>([this](int x, int y) {
                    return Guard("drag arguments", json(), [&] {
                        auto args = m_model.GetDragArgs(x, y);
                        if (!args) return json();
                        // Two elements: the drag layer (null when the press is on no item) and the
                        // pivot layer whose movement measures the page slide.
                        return json::array({args->dragLayer ? json(*args->dragLayer) : json(), args->pivotLayer});
                    });
                }));
    itf.Provide(API_SCREEN_GET_FIXED_LAYERS, std::function<std::vector<std::string>()>([this] {
                    return Guard("fixed layers", std::vector<std::string>{}, [&] { return m_model.GetFixedLayers(); });
                }));

    // Optional: without the wording chip, LoadItemWords returns at once and the item words keep
    // their current values.
    itf.ConsumeOptional(API_WORD_GET_SET_RES, m_getSetRes);

    itf.Handle(EVT_BOOT_DONE, this, &ScreenManager::OnBootDone, "OnBootDone");
    // The language argument is ignored; the words are read again from the current word set.
    itf.Handle(EVT_LANG_SWITCHED, "OnLangSwitched", std::function<void(const std::string&)>([this](const std::string&) {
                   Guard("item words", [&] { LoadItemWords(); });
               }));
    itf.Handle(EVT_WINDOW_READY, "OnWindowReady",
               std::function<void(const std::string&, WindowRef)>([this](const std::string& id, WindowRef window) {
                   // Only these windows can carry the model's error boxes; other ids are ignored,
                   // and a window announced twice is listed twice.
                   for (const char* served : {CHIP_ID_APP_LIST_WINDOW, CHIP_ID_SHORTCUT_WINDOW, CHIP_ID_DOWNLOAD_WINDOW,
                                              CHIP_ID_SDCARD_WINDOW, CHIP_ID_CLASSIC_MODE_WINDOW})
                       if (id == served) m_errorWindows.emplace_back(id, window);
               }));
    itf.Handle(EVT_SCREEN_WINDOW_READY, "OnScreenWindowReady",
               std::function<void(WindowRef)>([this](WindowRef window) { m_model.SetConfirmParent(window); }));
    itf.Handle(EVT_SCREEN_CONFIG_LOADING, "OnScreenConfigLoading", std::function<void()>([this] {
                   // The event can be fired off the GUI thread, so the canvas work goes through
                   // the GUI runner.
                   OnGui([this] { Guard("loading look", [&] { m_model.ShowLoadingLook(); }); });
               }));
    itf.Handle(EVT_SCREEN_CONFIG_LOADED, "OnScreenConfigLoaded",
               std::function<void()>([this] { OnGui([this] { OnScreenConfigLoaded(); }); }));
    itf.Handle(EVT_CONFIG_DONE_WALLPAPER, "OnConfigDoneWallpaper",
               std::function<void(const json&)>([this](const json& r) {
                   // The record is copied into the GUI job so that it outlives the event call.
                   OnGui([this, r] {
                       Guard("wallpaper", [&] {
                           // A null or empty record means the user cancelled, so the wallpaper is
                           // not touched.
                           if (r.is_null() || r.empty()) {
                               GLX_DBG("Wallpaper config is cancelled.");
                               return;
                           }
                           // The wallpaper is set and redrawn, and its result is handed to the
                           // error report.
                           GetUserServices()->ReportError(PickErrorParent(), m_model.SetWallpaper(true));
                       });
                   });
               }));
    itf.Handle(EVT_NOTIFY_SUBMIT_DONE, this, &ScreenManager::OnNotifySubmitDone, "OnNotifySubmitDone");
    itf.Handle(EVT_GRID_ARRAY_DECIDED, "OnGridArrayDecided",
               std::function<void(const std::string&)>(
                   [this](const std::string& g) { Guard("grid array", [&] { m_model.SetGridArray(g); }); }));
    itf.Handle(EVT_PANEL_TYPE_DECIDED, "OnPanelTypeDecided",
               std::function<void(const std::string&)>(
                   [this](const std::string& t) { Guard("panel type", [&] { m_model.SetPanelType(t); }); }));

    itf.Handle(EVT_SCREEN_CLICKED_DOWN, "OnScreenClickedDown",
               std::function<void(const std::string&, int, int)>([this](const std::string&, int x, int y) {
                   // The layer name is ignored; the model picks the item from the point.
                   Guard("click down", [&] { m_model.ClickedDown(x, y); });
               }));
    itf.Handle(EVT_SCREEN_CLICKED_UP, "OnScreenClickedUp",
               std::function<void(const std::string&, int, int)>([this](const std::string& layer, int, int) {
                   // An empty layer becomes nullopt, which ClickedUp ignores.
                   Guard("click up",
                         [&] { m_model.ClickedUp(layer.empty() ? std::nullopt : std::optional<std::string>(layer)); });
               }));
    itf.Handle(EVT_MOVE_ITEM_BEGAN, "OnMoveItemBegan",
               std::function<void(const std::string&, std::vector<std::string>&)>(
                   [this](const std::string& layer, std::vector<std::string>& group) {
                       Guard("lift item", [&] {
                           auto moving = m_model.LiftItem(layer);
                           // Appends to the list the caller passed in, so layers already in it
                           // stay.
                           group.insert(group.end(), moving.begin(), moving.end());
                       });
                   }));
    itf.Handle(EVT_MOVE_ITEM_ENDED, "OnMoveItemEnded",
               std::function<void(const std::string&)>(
                   [this](const std::string& layer) { Guard("drop item", [&] { m_model.DropItem(layer); }); }));
    itf.Handle(EVT_SCREEN_SLIDE_ENDED, "OnScreenSlideEnded", std::function<void(int)>([this](int delta) {
                   Guard("slide end", [&] { m_model.FinishSlide(delta); });
               }));

    itf.Fires(EVT_NOTIFY_NEW_ITEM_ID)
        .Fires(EVT_NOTIFY_KEPT_ITEM_IDS)
        .Fires(EVT_SCREEN_ITEM_NOTIFIED)
        .Fires(EVT_PACKAGE_RENDERED);
    // The model's notices are routed into board events; this is done while the interface is
    // defined, so events are only fired once they have been declared.
    m_model.GetNotices().itemNotified = [this](const std::string& text) { Fire(EVT_SCREEN_ITEM_NOTIFIED, text); };
    m_model.GetNotices().packageRendered = [this](const ScreenRect& grid) { Fire(EVT_PACKAGE_RENDERED, grid); };
    return true;
}

}  // namespace glx
