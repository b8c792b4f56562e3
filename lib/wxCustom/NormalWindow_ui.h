// Window and panel bases shared by every window of the program.
//
// `mixinNormalWindow` builds a window's controls from its layout spec (GuiLayoutEngine) and
// owns the window's GUI anchor, so workers can hold weak references to it. Overridables run
// only after the object is fully built: the most-derived constructor calls BuildWindow() as
// its last step (a base constructor cannot reach the overrides of a derived class).
//
// `NormalFrame` adds the background panel, menu, tool and status bars, status texts and the
// frame's own modality (every other shown top-level window disabled while it is up).
// `NormalPanel` is a fixed-size panel with tab traversal.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GuiLayoutEngine_ui.h"
#include "GuiThread_ui.h"
#include "MenuManager_ui.h"
#include "ToolbarManager_ui.h"

class wxMenuBar;
class wxToolBar;

namespace glx {

class mixinNormalWindow {
public:
    explicit mixinNormalWindow(wxWindow* self) : m_self(self), m_anchor(self) {}
    virtual ~mixinNormalWindow() = default;

    // The control of an element, or null.
    wxWindow* GetElemHandle(const std::string& name) const;
    template <typename T>
    T* GetElem(const std::string& name) const {
        return dynamic_cast<T*>(GetElemHandle(name));
    }
    // The window's element records (empty before BuildWindow or without a layout).
    const GuiElementList& GetElementList() const;
    GuiLayoutEngine* GetLayoutEngine() const { return m_engine.get(); }
    // A weak reference for workers.
    GuiWindowRef GetWindowRef() const { return m_anchor.Ref(); }
    // True once BuildWindow has made the layout without error.
    bool IsBuilt() const { return m_built; }

protected:
    // Layout spec -> preprocess -> layout -> custom GUI -> init -> close binding.
    void BuildWindow();

    virtual GuiElementList CreateGuiElements() { return {}; }
    virtual void PreprocessElementList(GuiElementList& elements) {}
    virtual void CreateCustomGUI() {}
    virtual void InitGuiElements(const GuiElementList& elements) {}
    // True lets a close request destroy the window.
    virtual bool CustomWindowClose() { return true; }

    wxWindow* Self() const { return m_self; }
    // Cuts the references handed out to workers; the destructor of the window class calls it
    // first so that nothing posted arrives while members are being torn down.
    void CutGuiAnchor() { m_anchor.Cut(); }

private:
    wxWindow* m_self;
    GuiAnchor m_anchor;
    std::unique_ptr<GuiLayoutEngine> m_engine;
    bool m_built = false;
};

// A status bar with 1 to 5 fields.
class InformationBar : public wxStatusBar {
public:
    static constexpr int MAX_FIELDS = 5;
    InformationBar(wxWindow* parent, const std::vector<int>& widths, bool needGrip = false);
    // (true, "") or (false, "Invalid index [%d]. The max is %d"); index from 0.
    std::pair<bool, std::string> SetMessage(const std::string& text, int index);
};

struct NormalFrameOptions {
    wxSize size = wxDefaultSize;
    long style = 0;  // 0: caption, system menu, minimize box (+ float on parent, no task bar)
    std::vector<int> statusWidths{-4, -1};
    bool resizable = false;
    wxSize minSize = wxDefaultSize;  // resizable frames: default the initial size
    bool needPanel = true;           // one background panel parents every element
    long exStyle = 0;
    bool needStatusBar = true;
    bool closable = true;  // false: caption only (no close box, system menu, minimize or maximize box)
};

class NormalFrame : public wxFrame, public mixinNormalWindow {
public:
    NormalFrame(wxWindow* parent, const std::string& title, const NormalFrameOptions& options = {});
    ~NormalFrame() override;

    // True: every other shown, enabled top-level window is disabled until MakeModal(false)
    // re-enables exactly those. Repeated calls with the same flag change nothing; nested
    // modal frames restore in reverse order.
    void MakeModal(bool modal);
    bool IsMadeModal() const { return m_modal.has_value(); }

    // Shown is what the program last asked for: a frame hidden again before the display
    // reported it mapped stays hidden (see the constructor).
    bool Show(bool show = true) override;

    struct SubBars {
        wxMenuBar* menuBar = nullptr;
        wxToolBar* toolBar = nullptr;
        wxStatusBar* statusBar = nullptr;
    };
    SubBars GetSubBars() const;
    wxSize GetStatusSize() const { return m_statusSize; }
    int GetStatusFieldCount() const { return m_statusFields; }
    wxPanel* GetBackgroundPanel() const { return m_background; }

    void ReportStatus(const std::string& text);
    void ReportStatus2(const std::string& text);
    // Field number from 1; a number above the field count shows an error box.
    void ReportStatusN(const std::string& text, int field);

    static long DefaultStyle(bool hasParent);

protected:
    // Null: no menu bar.
    virtual std::optional<std::vector<MenuBarSpec>> CreateMenuSpecList() { return std::nullopt; }
    // Null: no tool bar; otherwise (style, tools).
    virtual std::optional<std::pair<long, std::vector<ToolSpec>>> CreateToolbarSpecList() { return std::nullopt; }

    void PreprocessElementList(GuiElementList& elements) override;
    void CreateCustomGUI() override;

private:
    void OnCloseRequest(wxCloseEvent& ev);
    void ShowStatusError(const std::string& line);

    NormalFrameOptions m_options;
    wxPanel* m_background = nullptr;
    InformationBar* m_statusBar = nullptr;
    wxSize m_statusSize{0, 0};
    int m_statusFields = 0;
    std::optional<std::vector<wxWeakRef<wxWindow>>> m_modal;  // windows this frame disabled
    bool m_showAsked = false;                                 // the last Show() asked for the frame to be shown
};

class NormalPanel : public wxPanel, public mixinNormalWindow {
public:
    NormalPanel(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style = wxBORDER_NONE);
    ~NormalPanel() override;
};

// Fully transparent windows where the platform has transparency; elsewhere the window is
// hidden instead (callers hide it next anyway) and shown opaque again later.
void SetFullyTransparent(wxWindow* window, bool transparent);

}  // namespace glx
