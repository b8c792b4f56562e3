// Container windows: the secondary windows of the program, each a frame owned by the main
// window that holds one or more panel chips side by side.
//
// A container window is a chip. It opens through its open API or one of its show events,
// hides on its hide events or when the user closes it (after asking the panels that guard
// their work), and tells its panels of the frame at boot and of each opening. Panels never
// reach the frame directly. Windows are made once, hidden, and live until the program ends;
// they remember their position (memory key "window").
//
// The panels' controls are built at the first opening, so a window the user never opens costs
// nothing at start.
//
// Modal windows disable every other shown window while up; the windows of MODELESS_LIST stay
// modeless: they lock the Change Language menu while shown, keep their place in the main
// window's show list as they get the focus, and turn fully transparent when hidden.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChipNames.h"
#include "ShowListMember.h"
#include "MemoryOwner.h"
#include "NormalWindow_ui.h"

namespace glx {

// An event named in a window's show or hide list, whatever its own arguments. A show event
// declared with ShowWindowArgs passes them on; any other event opens with the defaults.
struct WindowEventRef {
    std::string name;
    std::function<HandledEvent(const std::string& method, std::function<void(const ShowWindowArgs&)> fn)> hook;
};

template <typename... A>
WindowEventRef WindowEvent(const Event<A...>& ev) {
    WindowEventRef ref;
    ref.name = ev.name();
    const std::string& name = ev.name();
    ref.hook = [name](const std::string& method, const std::function<void(const ShowWindowArgs&)>& fn) {
        std::function<void(A...)> handler;
        if constexpr (sizeof...(A) == 1 && (std::is_same_v<std::decay_t<A>, ShowWindowArgs> && ...)) {
            handler = [fn](A... args) { fn(args...); };
        } else {
            handler = [fn](A...) { fn(ShowWindowArgs{}); };
        }
        return HandledEvent{name, Event<A...>::Sig(), Event<A...>::SigName(), method,
                            std::make_shared<std::function<void(A...)>>(std::move(handler))};
    };
    return ref;
}

// Makes a panel: (parent, window chip id, panel chip id) -> the panel, a wxWindow and a chip.
using PanelCreator =
    std::function<wxWindow*(wxWindow* parent, const std::string& windowId, const std::string& panelId)>;

// A creator for panel class T, whose constructor takes (parent, window chip id, panel chip id)
// followed by `extra` (the record's extra constructor argument, when the panel has one).
template <typename T, typename... Extra>
PanelCreator MakePanelCreator(Extra... extra) {
    return [=](wxWindow* parent, const std::string& windowId, const std::string& panelId) -> wxWindow* {
        return new T(parent, windowId, panelId, extra...);
    };
}

// One panel of a container window.
struct ContentRecord {
    PanelCreator creator;  // carries the extra constructor argument, if any
    std::string chipId;
    bool confirmClose = false;  // the panel provides its close-confirm API
    wxPoint pos{0, 0};          // offset to the right of the previous panel
};

struct ContainerOptions {
    std::optional<OpenWindowApi> openApi;  // its open API, or none
    std::vector<ContentRecord> content;
    std::vector<WindowEventRef> showEvents;
    std::vector<WindowEventRef> hideEvents;
    bool notifyPanelOpen = false;
    bool closable = true;
};

class winContainer : public NormalFrame, public mixinChip, public mixinMemoryOwner {
public:
    winContainer(wxWindow* parent, const std::string& title, const std::vector<int>& statusWidths,
                 const std::string& chipId, ContainerOptions options);
    ~winContainer() override;

    bool DefineInterface(ChipInterface& itf) override;
    std::vector<mixinChip*> GetSubChipList() override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    // The open API: logs, panel-open event, "event_sub_window_opened", then shows.
    void OpenWindow(bool modal, const OpenArgs& args);
    // A show event: like opening, at `pos` when given, without "event_sub_window_opened".
    void ShowByEvent(const ShowWindowArgs& args);
    void HideByEvent();
    // What the close box does (inside the safe run); true when the window hid.
    bool CloseByUser();

    enum class State { Hidden, ShownModal, ShownModeless };
    State GetState() const { return IsShown() ? m_state : State::Hidden; }
    bool IsModelessWindow() const { return m_modeless; }
    const std::vector<ContentRecord>& GetContent() const { return m_options.content; }

    static Event<const ContainerInfo&> ContainerEvent(const std::string& windowId) {
        return EVT_NOTIFY_CONTAINER_WINDOW.For(windowId);
    }
    static Event<const OpenArgs&> PanelOpenEvent(const std::string& windowId) {
        return EVT_NOTIFY_PANEL_OPEN.For(windowId);
    }
    static Api<ErrorInfo()> CloseConfirmApi(const std::string& panelId) {
        return ApiFor(API_CONFIRM_WIN_CLOSE, panelId);
    }

protected:
    GuiElementList CreateGuiElements() override;
    void InitGuiElements(const GuiElementList& elements) override;
    bool CustomWindowClose() override;

private:
    void OnBootDone();
    void OnStartWorking();
    void ShowItself(bool modal);
    // The panels' controls, made at the first opening.
    void BuildPanels();
    bool Guarded(const std::function<void()>& fn);

    ContainerOptions m_options;
    bool m_modeless;
    ShowListMember m_showList;
    State m_state = State::Hidden;
    std::vector<mixinChip*> m_panels;
    std::vector<std::function<ErrorInfo()>> m_confirmClose;  // per content record; empty when none

    std::function<void(const WordRef&)> m_reportStatus;
    std::function<void(const std::string&, int)> m_reportStatusN;
    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<void(WindowRef, const ErrorInfo&)> m_reportWarning;
    std::function<void(const std::string&, bool)> m_enableChangeLang;
    std::function<IconRef()> m_getIcon;
};

}  // namespace glx
