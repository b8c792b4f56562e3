/*
 * Implements the panel base's wiring to its container window and to the wording manager. The
 * container event stores the frame and the status functions in m_container, which
 * GetContainerWindow and the status reports read later. The panel-open event forwards to
 * OnPanelOpen. EnsureBuilt builds the controls once and then runs OnControlsBuilt, where a panel
 * can call RegisterWording. RegisterWording collects the title and simple labels, registers them,
 * and applies the current language's texts at once.
 */
#include "ChipPanel_ui.h"

#include <wx/frame.h>

#include "WordingConst.h"
#include "winContainer_ui.h"

namespace glx {

namespace {

// Element types whose label a wording item sets directly; other texts are relabelled by the
// panel's own wording item.
bool IsSimpleType(const std::string& type) {
    return type == UIK_TYPE_LABEL || type == UIK_TYPE_CHECKBOX || type == UIK_TYPE_BUTTON ||
           type == UIK_TYPE_RADIOBUTTON || type == UIK_TYPE_STATICBOX;
}

}  // namespace

ChipPanel::ChipPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId, const wxSize& size,
                     long style, const wxPoint& pos)
    : NormalPanel(parent, pos, size, style), mixinChip(panelId), m_windowId(windowId) {}

ChipPanel::~ChipPanel() {
    CutGuiAnchor();
}

void ChipPanel::DefinePanelInterface(ChipInterface& itf) {
    itf.Handle(winContainer::ContainerEvent(m_windowId), "OnContainerReady",
               std::function<void(const ContainerInfo&)>([this](const ContainerInfo& info) {
                   // The info is stored before the hook runs, so an override of OnContainerReady
                   // can already use GetContainerWindow and ReportStatus.
                   m_container = info;
                   OnContainerReady(info);
               }));
    itf.Handle(winContainer::PanelOpenEvent(m_windowId), "OnPanelOpen",
               std::function<void(const OpenArgs&)>([this](const OpenArgs& args) { OnPanelOpen(args); }));
}

void ChipPanel::ProvideCloseConfirm(ChipInterface& itf) {
    itf.Provide(winContainer::CloseConfirmApi(GetChipId()),
                std::function<ErrorInfo()>([this] { return ConfirmWindowClose(); }));
}

void ChipPanel::ReportStatus(const WordRef& status) const {
    // Before the container event arrives the function is empty and the report is dropped.
    if (m_container.cwReportStatus) m_container.cwReportStatus(status);
}

void ChipPanel::ReportStatusN(const std::string& text, int field) const {
    if (m_container.cwReportStatusN) m_container.cwReportStatusN(text, field);
}

void ChipPanel::EnsureBuilt() {
    // The flag is set before building, so a repeated or nested call during BuildWindow or
    // OnControlsBuilt returns at once instead of building twice.
    if (m_controlsBuilt) return;
    m_controlsBuilt = true;
    if (!IsBuilt()) BuildWindow();  // unless the panel built itself in its constructor
    OnControlsBuilt();
}

void ChipPanel::RegisterWording(const RegisterItemFn& registerItem, const SetResFn& getSetRes,
                                const std::string& setName, const std::string& titleId) const {
    WordingItemList items = CollectWordingItems(titleId);
    if (registerItem) registerItem(setName, items);
    if (!getSetRes) return;
    auto [table, err] = getSetRes(setName, std::nullopt);
    if (!table) {
        GLX_ERR("%s: no texts of \"%s\" for the new controls.", GetChipId(), setName);
        return;
    }
    std::shared_ptr<const WordingTable> common;  // "_cmn_" ids fall back to the common set, as at a switch
    for (const WordingItem& item : items) {
        // Items without an id take the language name rather than a text, so they are skipped here.
        if (!item.id) continue;
        if (auto it = table->find(*item.id); it != table->end()) {
            item.setter(it->second);
            continue;
        }
        // Only ids beginning with the common prefix fall back; rfind(prefix, 0) == 0 tests just
        // the start. The common table is fetched only when the first such id is missing. If that
        // fetch fails, it is tried again for the next one.
        if (item.id->rfind(WordingConst::CMN_RES_PREFIX, 0) != 0) continue;
        if (!common) common = getSetRes(WordingConst::COMMON, std::nullopt).first;
        if (common)
            if (auto it = common->find(*item.id); it != common->end()) item.setter(it->second);
    }
}

WordingItemList ChipPanel::CollectWordingItems(const std::string& titleId) const {
    WordingItemList items;
    // A title item is added only once the container frame is known and a title id is given.
    if (wxFrame* frame = GetContainerWindow(); frame && !titleId.empty()) {
        items.push_back(
            {frame, [frame](const std::string& text) { frame->SetTitle(wxString::FromUTF8(text)); }, titleId});
    }
    for (const GuiElement& e : GetElementList()) {
        // Elements without a wording id, or not created, are skipped. Non-simple elements that
        // have an id are logged and skipped.
        if (e.strResource.empty() || !e.handle) continue;
        if (!IsSimpleType(e.type)) {
            GLX_DBG("Unsupported object type: %s.", e.type);
            continue;
        }
        wxWindow* ctrl = e.handle;
        items.push_back(
            {ctrl, [ctrl](const std::string& text) { ctrl->SetLabel(wxString::FromUTF8(text)); }, e.strResource});
    }
    return items;
}

}  // namespace glx
