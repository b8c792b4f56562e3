#include "NormalWindow_ui.h"

#include <wx/menu.h>
#include <wx/toolbar.h>

#include <algorithm>

#include "ChipTypes.h"
#include "GuiCommon_ui.h"
#include "UtilDebug.h"
#include "UtilWxGUI_ui.h"

namespace glx {

namespace {

std::string ShortTypeName(const std::type_info& type) {
    std::string full = DemangleTypeName(type.name());
    size_t cut = full.rfind("::");
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

}  // namespace

// ---------------------------------------------------------------- mixinNormalWindow

wxWindow* mixinNormalWindow::GetElemHandle(const std::string& name) const {
    return m_engine ? m_engine->GetElemHandle(name) : nullptr;
}

const GuiElementList& mixinNormalWindow::GetElementList() const {
    static const GuiElementList empty;
    return m_engine ? m_engine->GetElements() : empty;
}

void mixinNormalWindow::BuildWindow() {
    GuiElementList elements = CreateGuiElements();
    if (!elements.empty()) {
        PreprocessElementList(elements);
        m_engine = std::make_unique<GuiLayoutEngine>(m_self, std::move(elements));
        if (auto err = m_engine->MakeLayout()) {
            // A spec error is a programming error; the window stays without its controls.
            UtilDebug::ERR(Format("Layout of %s failed: %s", ShortTypeName(typeid(*this)), *err));
        } else {
            m_built = true;
        }
    } else {
        m_built = true;
    }
    CreateCustomGUI();
    InitGuiElements(GetElementList());
    if (m_self->IsTopLevel()) {
        m_self->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
            UtilDebug::DBG(Format("[dialog closed]:%s", ShortTypeName(typeid(*this))));
            if (CustomWindowClose() || !ev.CanVeto()) {
                m_self->Destroy();
            } else {
                ev.Veto();
            }
        });
    }
}

// ---------------------------------------------------------------- InformationBar

InformationBar::InformationBar(wxWindow* parent, const std::vector<int>& widths, bool needGrip)
    : wxStatusBar(parent, wxID_ANY, needGrip ? wxSTB_DEFAULT_STYLE : (wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP)) {
    int count = std::min(std::max(1, static_cast<int>(widths.size())), MAX_FIELDS);
    std::vector<int> w(widths.begin(), widths.begin() + std::min<size_t>(widths.size(), count));
    while (static_cast<int>(w.size()) < count) w.push_back(-1);
    SetFieldsCount(count, w.data());
}

std::pair<bool, std::string> InformationBar::SetMessage(const std::string& text, int index) {
    if (index < 0 || index >= GetFieldsCount())
        return {false, Format("Invalid index [%d]. The max is %d", index, GetFieldsCount() - 1)};
    SetStatusText(ToWx(text), index);
    return {true, ""};
}

// ---------------------------------------------------------------- NormalFrame

long NormalFrame::DefaultStyle(bool hasParent) {
    long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX;
    if (hasParent) style |= wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR;
    return style;
}

namespace {
long FrameStyle(wxWindow* parent, const NormalFrameOptions& o) {
    long style = o.style ? o.style : NormalFrame::DefaultStyle(parent != nullptr);
    if (o.resizable)
        style |= wxRESIZE_BORDER;
    else
        style &= ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);
    if (o.closable) {
        style |= wxCLOSE_BOX;
    } else {
        // A window that only its own buttons may end keeps just its caption: a system menu
        // brings a close box with it on some platforms (and a Close entry on all), a minimize
        // box a dead maximize box; and a minimized window without a task-bar button, whose
        // parent may still be hidden, could not be brought back.
        style &= ~(wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX);
    }
    return style;
}
}  // namespace

NormalFrame::NormalFrame(wxWindow* parent, const std::string& title, const NormalFrameOptions& options)
    : wxFrame(parent, wxID_ANY, ToWx(title), wxDefaultPosition, options.size, FrameStyle(parent, options)),
      mixinNormalWindow(this),
      m_options(options) {
    if (options.exStyle) SetExtraStyle(GetExtraStyle() | options.exStyle);
    GuiCommon::PresetFont(this);
    if (options.resizable) SetMinSize(options.minSize.IsFullySpecified() ? options.minSize : GetSize());
    // The toolkit takes a frame for shown when the display server reports it mapped, also when
    // the program hid it again in between (a window answered at once, on a busy display). Such
    // a frame would count as shown while nobody sees it: a second start would raise it instead
    // of the main window, and the next Show() would change nothing. The late report is dropped.
    Bind(wxEVT_SHOW, [this](wxShowEvent& ev) {
        if (ev.IsShown() && !m_showAsked) {
            // Only the toolkit's record is wrong: the window is already hidden, so the frame's own
            // Show(), which would hide it once more, is skipped on purpose.
            wxWindowBase::Show(false);  // NOLINT(bugprone-parent-virtual-call)
            return;
        }
        ev.Skip();
    });
    if (options.needPanel) {
        m_background = new wxPanel(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxTAB_TRAVERSAL);
        if (options.resizable) {
            Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
                if (m_background) m_background->SetSize(GetClientSize());
                ev.Skip();
            });
        }
    }
}

bool NormalFrame::Show(bool show) {
    m_showAsked = show;
    return wxFrame::Show(show);
}

NormalFrame::~NormalFrame() {
    CutGuiAnchor();
    MakeModal(false);
}

void NormalFrame::PreprocessElementList(GuiElementList& elements) {
    if (!m_background) return;
    for (GuiElement& e : elements)
        if (std::holds_alternative<std::monostate>(e.parent)) e.parent = static_cast<wxWindow*>(m_background);
}

void NormalFrame::CreateCustomGUI() {
    if (auto menus = CreateMenuSpecList()) {
        auto [bar, err] = MenuManager::CreateMenuBar(this, *menus);
        if (bar)
            SetMenuBar(bar);
        else
            UtilDebug::ERR("Menu bar left out: " + err);
    }
    if (auto tools = CreateToolbarSpecList()) {
        auto [bar, err] = ToolbarManager::CreateToolbar(this, tools->second, tools->first);
        if (!bar) UtilDebug::ERR("Tool bar left out: " + err);
    }
    if (m_options.needStatusBar) {
        std::vector<int> widths = m_options.statusWidths.empty() ? std::vector<int>{-4, -1} : m_options.statusWidths;
        m_statusBar = new InformationBar(this, widths);
        SetStatusBar(m_statusBar);
        m_statusSize = m_statusBar->GetSize();
        m_statusFields = m_statusBar->GetFieldsCount();
    }
}

NormalFrame::SubBars NormalFrame::GetSubBars() const {
    return {GetMenuBar(), GetToolBar(), GetStatusBar()};
}

void NormalFrame::ShowStatusError(const std::string& line) {
    UtilDebug::ERR(line);
    UtilWxGUI::ReportError(line, this);
}

void NormalFrame::ReportStatus(const std::string& text) {
    ReportStatusN(text, 1);
}

void NormalFrame::ReportStatus2(const std::string& text) {
    if (m_statusFields < 2) {
        ShowStatusError("Status bar has NO 2nd field!");
        return;
    }
    ReportStatusN(text, 2);
}

void NormalFrame::ReportStatusN(const std::string& text, int field) {
    if (!m_statusBar || field < 1 || field > m_statusFields) {
        ShowStatusError(Format("Status bar has no.%d field!", field));
        return;
    }
    m_statusBar->SetMessage(text, field - 1);
}

void NormalFrame::MakeModal(bool modal) {
    if (modal) {
        if (m_modal) return;
        m_modal.emplace();
        Enable();
        for (wxWindow* top : wxTopLevelWindows) {
            if (top == this || !top->IsShown() || !top->IsEnabled() || top->IsBeingDeleted()) continue;
            top->Disable();
            m_modal->emplace_back(top);
        }
        return;
    }
    if (!m_modal) return;
    std::vector<wxWeakRef<wxWindow>> disabled = std::move(*m_modal);
    m_modal.reset();
    for (auto it = disabled.rbegin(); it != disabled.rend(); ++it)
        if (wxWindow* w = it->get()) w->Enable();
}

// ---------------------------------------------------------------- NormalPanel

NormalPanel::NormalPanel(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, wxID_ANY, pos, size, style | wxTAB_TRAVERSAL), mixinNormalWindow(this) {
    GuiCommon::PresetFont(this);
}

NormalPanel::~NormalPanel() {
    CutGuiAnchor();
}

// ---------------------------------------------------------------- transparency

void SetFullyTransparent(wxWindow* window, bool transparent) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    bool can = top && top->CanSetTransparent();
    if (transparent) {
        if (can)
            top->SetTransparent(0);
        else
            window->Hide();
    } else if (can) {
        top->SetTransparent(wxIMAGE_ALPHA_OPAQUE);
    }
}

}  // namespace glx
