// The base of every panel chip that lives in a container window.
//
// A panel learns its frame and the status functions from its container's event at boot, and
// is told of each opening by the panel-open event with the open arguments (whose record the
// panel defines). A panel that guards its work against closing provides its close-confirm
// API. Panels build their controls from a layout spec when their window first opens
// (EnsureBuilt), not at start: the chip, its APIs and its state exist from boot, and what a
// panel must show before then it keeps in its own members. A panel may still build at once
// by calling BuildWindow() at the end of its constructor.
#pragma once

#include <string>

#include "ChipNames.h"
#include "NormalWindow_ui.h"
#include "WindowRef_ui.h"

namespace glx {

class ChipPanel : public NormalPanel, public mixinChip {
public:
    ChipPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId, const wxSize& size,
              long style = wxBORDER_NONE, const wxPoint& pos = wxPoint(0, 0));
    ~ChipPanel() override;

    const std::string& GetWindowId() const { return m_windowId; }
    // The container frame; null before boot done.
    wxFrame* GetContainerWindow() const { return wxDynamicCast(ToWindow(m_container.cwWindow), wxFrame); }

    // The panel's wording items: the container's title (under `titleId`, when given) and the
    // label of every simple element with a wording id.
    WordingItemList CollectWordingItems(const std::string& titleId) const;

    // Builds the controls unless built already; the window calls it before each opening.
    void EnsureBuilt();

    using RegisterItemFn = std::function<void(const std::string&, const WordingItemList&)>;
    using SetResFn = std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>;

protected:
    // Hooks the container event and the panel-open event; panels call it from DefineInterface.
    void DefinePanelInterface(ChipInterface& itf);
    // Provides the close-confirm API; for panels whose content record has confirmClose.
    void ProvideCloseConfirm(ChipInterface& itf);

    virtual void OnContainerReady(const ContainerInfo& info) {}
    // Right after the controls are built (at the first opening).
    virtual void OnControlsBuilt() {}
    // Registers the wording items of CollectWordingItems(titleId) in `setName` and shows the
    // texts of the current language at once, since the switch that set them came earlier.
    void RegisterWording(const RegisterItemFn& registerItem, const SetResFn& getSetRes, const std::string& setName,
                         const std::string& titleId) const;
    virtual void OnPanelOpen(const OpenArgs& args) {}
    // Null lets the window close; an empty id refuses silently; any other id refuses with
    // that warning.
    virtual ErrorInfo ConfirmWindowClose() { return std::nullopt; }

    void ReportStatus(const WordRef& status) const;
    void ReportStatusN(const std::string& text, int field) const;

private:
    std::string m_windowId;
    ContainerInfo m_container;
    bool m_controlsBuilt = false;
};

}  // namespace glx
