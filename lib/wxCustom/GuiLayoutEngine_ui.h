// The layout engine: creates a window's controls from its element records, in list order,
// and places them at absolute positions or relative to earlier controls and to the parent's
// right and bottom edges. Sizes are the records' own; no sizers are used.
//
// The records are checked when the engine is constructed; a layout with problems (unknown type,
// duplicate name, a parent or target that no earlier element has, ...) logs each problem with
// its element and makes no control at all. The engine keeps the records for the window's
// lifetime, so the window finds its controls by element name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GuiLayoutSpec_ui.h"

namespace glx {

// Maker of the report-list type: (parent, position, size, style, ownArgs) -> the control.
using MatrixMaker = std::function<wxWindow*(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style,
                                            const nlohmann::json& ownArgs)>;

class GuiLayoutEngine {
public:
    GuiLayoutEngine(wxWindow* parent, GuiElementList elements);
    GuiLayoutEngine(const GuiLayoutEngine&) = delete;
    GuiLayoutEngine& operator=(const GuiLayoutEngine&) = delete;

    bool IsValid() const { return m_errors.empty(); }
    const std::vector<LayoutSpecError>& GetErrors() const { return m_errors; }

    // Creates and places every element, filling `handle` and the placed `pos`. Null on success,
    // otherwise the error text (nothing is created for an invalid layout).
    std::optional<std::string> MakeLayout();
    // The largest right and bottom edges of all placed controls.
    wxSize GetBoundary() const { return m_boundary; }
    // Creates one control with its options, bindings and (for a notebook) its pages; its
    // parent may name an earlier element. Null when it cannot be made.
    wxWindow* MakeItemHandle(GuiElement& elem);

    wxWindow* GetElemHandle(const std::string& name) const;
    template <typename T>
    T* GetElem(const std::string& name) const {
        return dynamic_cast<T*>(GetElemHandle(name));
    }
    GuiElement* FindElement(const std::string& name);
    const GuiElementList& GetElements() const { return m_elements; }

    // The value a control holds now: text (text box, label, button, group box), "HH:MM[:SS]"
    // (time box), "YYYY-MM-DD" (date box), bool (check box, radio button), selection index
    // (combo box, radio box, list box, notebook), list of ticked indexes (check list box),
    // number (slider, spin controls, scroll bar); null for containers and unknown names.
    nlohmann::json GetElemValue(const std::string& name) const;

    // The report list registers its maker here; until then a plain report-style list control
    // with the columns of ownArgs["columns"] ({"title", "width", "align"}) stands in.
    static void SetMatrixMaker(MatrixMaker maker);

private:
    void IndexElement(GuiElement& e);
    wxWindow* ResolveParent(const GuiElement& e);
    wxWindow* CreateControl(GuiElement& e, wxWindow* parent, const wxPoint& pos, const wxSize& size);
    wxWindow* BuildControl(GuiElement& e, wxWindow* parent, const PageMaker* pageMaker);
    void ApplyOptions(GuiElement& e, wxWindow* ctrl);
    void BuildPages(GuiElement& notebook);
    void Place(GuiElement& e, size_t index);
    void FitScrollPanels();

    wxWindow* m_parent;
    GuiElementList m_elements;
    std::map<std::string, GuiElement*> m_index;
    std::vector<LayoutSpecError> m_errors;
    wxSize m_boundary{0, 0};
    bool m_made = false;
};

}  // namespace glx
