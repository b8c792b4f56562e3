/*
 * Implements the container frame. The constructor gives the frame the primary screen's size,
 * builds one customized element per content record and then shrinks the client area to the panels
 * laid side by side. CreateGuiElements describes those elements, and InitGuiElements keeps the
 * created ones that are chips as the panel list, which boot notification and BuildPanels use.
 * OpenWindow, ShowByEvent and HideByEvent re-post themselves to the GUI thread when called
 * elsewhere. Opening builds panels, notifies and shows; CloseByUser asks guarding panels before
 * hiding. m_state records how the window was last shown, and GetState reports Hidden whenever the
 * frame isn't shown.
 */
#include "winContainer_ui.h"

#include <wx/display.h>
#include <wx/icon.h>

#include <algorithm>

#include "ChipPanel_ui.h"
#include "GuiThread_ui.h"
#include "WindowPosSizeManager_ui.h"
#include "WindowRef_ui.h"

namespace glx {

namespace {

// Size of the display flagged primary, or of display 0 when none is flagged; only the frame's
// starting size, replaced below once the panels are measured.
wxSize WholeScreen() {
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxDisplay d(i);
        if (d.IsPrimary()) return d.GetGeometry().GetSize();
    }
    return wxDisplay(0u).GetGeometry().GetSize();
}

bool InModelessList(const std::string& chipId) {
    return std::find(MODELESS_LIST.begin(), MODELESS_LIST.end(), chipId) != MODELESS_LIST.end();
}

}  // namespace

winContainer::winContainer(wxWindow* parent, const std::string& title, const std::vector<int>& statusWidths,
                           const std::string& chipId, ContainerOptions options)
    : NormalFrame(parent, title,
                  NormalFrameOptions{.size = WholeScreen(),
                                     .statusWidths = statusWidths,
                                     .needStatusBar = false,
                                     .closable = options.closable}),
      mixinChip(chipId),
      mixinMemoryOwner(chipId, {"window"}),
      m_options(std::move(options)),
      m_modeless(InModelessList(chipId)) {
    // One slot per content record, so slot i matches record i; DefineInterface fills only the
    // slots of records with confirmClose, and CloseByUser skips the empty ones.
    m_confirmClose.resize(m_options.content.size());
    BuildWindow();

    // The window is as wide as its panels together and as high as the last one.
    int width = 0, height = 0;
    // Panels sit side by side, so widths add up and the last height wins: panels of 400x300 and
    // 500x350 give a 900x350 client area. Elements whose creator gave no window are skipped, and
    // if nothing is measured the whole-screen size stays.
    for (const GuiElement& e : GetElementList()) {
        if (!e.handle) continue;
        width += e.handle->GetSize().x;
        height = e.handle->GetSize().y;
    }
    if (width > 0 && height > 0) {
        SetClientSize(width, height);
        if (wxPanel* bg = GetBackgroundPanel()) bg->SetSize(GetClientSize());
    }

    if (m_modeless) {
        // Skip lets the focused child still handle the event; the show-list update runs guarded so
        // an exception doesn't escape into wx event dispatch.
        Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& ev) {
            ev.Skip();
            Guarded([this] { m_showList.OnFocus(GetChipId()); });
        });
    }
}

winContainer::~winContainer() {
    CutGuiAnchor();
}

GuiElementList winContainer::CreateGuiElements() {
    GuiElementList list;
    const std::string windowId = GetChipId();
    for (size_t i = 0; i < m_options.content.size(); ++i) {
        const ContentRecord& rec = m_options.content[i];
        // Elements are named content_0_pnl, content_1_pnl and so on, in record order.
        GuiElement e{.name = Format("content_%d_pnl", i), .type = UIK_TYPE_CUSTOMIZED, .pos = rec.pos};
        PanelCreator creator = rec.creator;
        std::string panelId = rec.chipId;
        // The creator and both ids are copied into the lambda because the element is created
        // later, after this loop's locals are gone; a record without a creator yields no window.
        e.creator = [creator, windowId, panelId](wxWindow* parent) -> wxWindow* {
            return creator ? creator(parent, windowId, panelId) : nullptr;
        };
        // Every panel after the first is placed relative to the right edge and top of the previous
        // one, so rec.pos acts as an offset from there.
        if (i > 0) {
            e.relativePositionX = UIK_RELA_TO_RIGHT;
            e.relativePositionY = UIK_RELA_TO_TOP;
        }
        list.push_back(std::move(e));
    }
    return list;
}

void winContainer::InitGuiElements(const GuiElementList& elements) {
    for (const GuiElement& e : elements) {
        // Elements that aren't chips are logged and left out of m_panels, so they get no boot
        // notification and aren't built at opening.
        auto* chip = dynamic_cast<mixinChip*>(e.handle);
        if (chip)
            m_panels.push_back(chip);
        else
            GLX_ERR("%s: element \"%s\" is not a panel chip.", GetChipId(), e.name);
    }
}

std::vector<mixinChip*> winContainer::GetSubChipList() {
    return m_panels;
}

bool winContainer::DefineInterface(ChipInterface& itf) {
    // Without an open API the window can be shown only through its show events.
    if (m_options.openApi) {
        itf.Provide(*m_options.openApi, std::function<void(bool, const OpenArgs&)>(
                                            [this](bool modal, const OpenArgs& args) { OpenWindow(modal, args); }));
    }
    itf.Consume(API_REPORT_STATUS, m_reportStatus);
    itf.Consume(API_REPORT_STATUS_N, m_reportStatusN);
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Consume(API_REPORT_WARNING, m_reportWarning);
    itf.Consume(API_ENABLE_CHANGE_LANG, m_enableChangeLang);
    itf.Consume(API_GET_ICON, m_getIcon);
    m_showList.Define(itf);
    for (size_t i = 0; i < m_options.content.size(); ++i)
        if (m_options.content[i].confirmClose)
            itf.Consume(CloseConfirmApi(m_options.content[i].chipId), m_confirmClose[i]);

    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] { OnBootDone(); }));
    itf.Handle(EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { OnStartWorking(); }));
    // Each event's hook makes the handler; the event name is appended to the method name so
    // several events of one window stay distinct. Hide events ignore their arguments.
    for (const WindowEventRef& ev : m_options.showEvents)
        itf.inEvent.push_back(
            ev.hook("OnShowEvent:" + ev.name, [this](const ShowWindowArgs& args) { ShowByEvent(args); }));
    for (const WindowEventRef& ev : m_options.hideEvents)
        itf.inEvent.push_back(ev.hook("OnHideEvent:" + ev.name, [this](const ShowWindowArgs&) { HideByEvent(); }));

    itf.Fires(ContainerEvent(GetChipId()))
        .Fires(PanelOpenEvent(GetChipId()))
        .Fires(EVT_SUB_WINDOW_OPENED)
        .Fires(EVT_SUB_WINDOW_CLOSED)
        .Fires(EVT_MODELESS_WINDOW_CREATED);
    return true;
}

bool winContainer::Guarded(const std::function<void()>& fn) {
    // The main window's safe run is used once it is consumed; otherwise exceptions are caught and
    // logged here, and false reports that one was thrown.
    if (m_safeRun) return m_safeRun(fn);
    try {
        fn();
        return true;
    } catch (...) {
        UtilDebug::ERR("Exception in a window action: " + UtilDebug::GetExceptionMsg());
        return false;
    }
}

void winContainer::OnBootDone() {
    if (!m_panels.empty()) {
        // Panels get the frame and the status-reporting functions through this event, which is
        // fired only when there is at least one panel.
        ContainerInfo info{ToRef(this), m_reportStatus, m_reportStatusN};
        Fire(ContainerEvent(GetChipId()), info);
    }
    // Lets the main window record this modeless window under its chip id.
    if (m_modeless) Fire(EVT_MODELESS_WINDOW_CREATED, GetChipId(), ToRef(this));
}

void winContainer::OnStartWorking() {
    if (!m_getIcon) return;
    if (const wxIcon* icon = ToIcon(m_getIcon())) SetIcon(*icon);
}

void winContainer::PrepareAnnounceMemory() {
    SetMemItem("window", WindowPosSizeManager(this, true, false, false, true).GetWindowInfo());
}

void winContainer::HandleResumeMemory() {
    try {
        nlohmann::json info = GetMemItem("window");
        // Without a remembered "pos" the window is centred; any exception while reading or
        // applying the memory is logged and the window keeps its current place.
        if (info.is_object() && info.contains("pos")) {
            WindowPosSizeManager(this, true, false, false, true).SetWindowInfo(info);
        } else {
            UtilDebug::DBG("No window info memory. Just center on screen.");
            CentreOnScreen();
        }
    } catch (...) {
        UtilDebug::ERR(Format("%s: failed in placing the window: %s", GetChipId(), UtilDebug::GetExceptionMsg()));
    }
}

void winContainer::OpenWindow(bool modal, const OpenArgs& args) {
    if (!GuiThread::IsGuiThread()) {
        // Called from another thread, the call re-posts itself with copies of its arguments and
        // returns at once, so the window isn't shown yet when the caller resumes.
        GetWindowRef().Post([this, modal, args](wxWindow*) { OpenWindow(modal, args); });
        return;
    }
    UtilDebug::DBG(Format("%s: open %s.", LOG_WINDOW, GetChipId()));
    // Panels are built before the panel-open event so its handlers find their controls.
    BuildPanels();
    if (m_options.notifyPanelOpen) {
        UtilDebug::DBG("Notifying panel about the window open.");
        Fire(PanelOpenEvent(GetChipId()), args);
    }
    UtilDebug::DBG("Notifying main window about sub window open.");
    // The main window uses this to hide its current sub window when another one opens.
    Fire(EVT_SUB_WINDOW_OPENED, ToRef(this));
    UtilDebug::DBG("Showing the window itself.");
    ShowItself(modal);
}

void winContainer::ShowByEvent(const ShowWindowArgs& args) {
    if (!GuiThread::IsGuiThread()) {
        GetWindowRef().Post([this, args](wxWindow*) { ShowByEvent(args); });
        return;
    }
    UtilDebug::DBG(Format("%s: event to show %s.", LOG_WINDOW, GetChipId()));
    BuildPanels();
    if (m_options.notifyPanelOpen) {
        UtilDebug::DBG("Notifying panel about the window open.");
        Fire(PanelOpenEvent(GetChipId()), args.openArgs);
    }
    // ShowByEvent doesn't fire the sub-window-opened event, so the main window's current sub
    // window stays as it is.
    if (args.pos) Move(args.pos->first, args.pos->second);
    ShowItself(args.modal);
}

void winContainer::BuildPanels() {
    for (mixinChip* chip : m_panels)
        if (auto* panel = dynamic_cast<ChipPanel*>(chip)) panel->EnsureBuilt();
}

void winContainer::ShowItself(bool modal) {
    if (modal) {
        UtilDebug::DBG("Show with modal.");
        MakeModal(true);
        // Clears the transparency HideByEvent sets on modeless windows.
        SetFullyTransparent(this, false);
        Show();
        Raise();
        m_state = State::ShownModal;
        return;
    }
    MakeModal(false);  // reopened without modality after a modal opening
    UtilDebug::DBG("Disable Change Language menu.");
    // A modeless showing locks the Change Language menu under this chip id; HideByEvent releases
    // the same lock.
    if (m_enableChangeLang) m_enableChangeLang(GetChipId(), false);
    UtilDebug::DBG("Show with normal.");
    SetFullyTransparent(this, false);
    Show();
    Raise();
    m_state = State::ShownModeless;
}

void winContainer::HideByEvent() {
    if (!GuiThread::IsGuiThread()) {
        GetWindowRef().Post([this](wxWindow*) { HideByEvent(); });
        return;
    }
    UtilDebug::DBG(Format("%s: event to hide: %s.", LOG_WINDOW, GetChipId()));
    UtilDebug::DBG("Enable Change Language menu.");
    if (m_enableChangeLang) m_enableChangeLang(GetChipId(), true);
    if (m_modeless) SetFullyTransparent(this, true);
    MakeModal(false);
    Hide();
    m_state = State::Hidden;
    // The closed event lets the main window drop this frame as its current sub window.
    m_showList.Remove(GetChipId());
    Fire(EVT_SUB_WINDOW_CLOSED, ToRef(this));
}

bool winContainer::CloseByUser() {
    UtilDebug::DBG(Format("%s: closing %s.", LOG_WINDOW, GetChipId()));
    // Panels are asked in content order; the first refusal stops the close and later panels aren't
    // asked. The warning appears only when the refusal has an id and the warning API is consumed.
    for (size_t i = 0; i < m_confirmClose.size(); ++i) {
        if (!m_confirmClose[i]) continue;
        ErrorInfo refusal = m_confirmClose[i]();
        if (!refusal) continue;
        if (!refusal->id.empty() && m_reportWarning) m_reportWarning(ToRef(this), refusal);
        return false;
    }
    HideByEvent();
    return true;
}

bool winContainer::CustomWindowClose() {
    // Run guarded so an exception from a panel's confirm callback is caught; the result is dropped
    // because the window only hides or stays.
    Guarded([this] { CloseByUser(); });
    return false;  // never destroyed before the program ends
}

}  // namespace glx
