/*
 * Checks element records before any control is made, and works out relative coordinates.
 * SpecChecker walks the list once in order and adds each name to m_declared only after that
 * element's own checks, so a parent or relative target must name an element seen earlier, and an
 * element can never be its own parent. Each notebook's pages are checked right after the notebook,
 * and their names become usable by later elements. Every problem is collected rather than stopping
 * at the first, so one run reports all faults of a spec.
 */
#include "GuiLayoutSpec_ui.h"

#include "StrFormat.h"

namespace glx {

const std::set<std::string>& KnownElementTypes() {
    static const std::set<std::string> types = {
        UIK_TYPE_LABEL,      UIK_TYPE_BUTTON,       UIK_TYPE_TEXTBOX,     UIK_TYPE_CHECKBOX,  UIK_TYPE_COMBOBOX,
        UIK_TYPE_RADIOBOX,   UIK_TYPE_RADIOBUTTON,  UIK_TYPE_STATICBOX,   UIK_TYPE_DATEBOX,   UIK_TYPE_TIMEBOX,
        UIK_TYPE_LISTBOX,    UIK_TYPE_CHECKLISTBOX, UIK_TYPE_NOTEBOOK,    UIK_TYPE_PANEL,     UIK_TYPE_SCROLL_PANEL,
        UIK_TYPE_SLIDER,     UIK_TYPE_SPIN_CTRL,    UIK_TYPE_SPIN_BUTTON, UIK_TYPE_SCROLLBAR, UIK_TYPE_MATRIX,
        UIK_TYPE_CUSTOMIZED,
    };
    return types;
}

namespace {

class SpecChecker {
public:
    std::vector<LayoutSpecError> Run(const GuiElementList& elements) {
        for (size_t i = 0; i < elements.size(); ++i) {
            CheckOne(elements[i], i, false, false);
        }
        // The checker is a temporary used for a single run, so its errors can be moved out.
        return std::move(m_errors);
    }

private:
    void Add(const std::string& who, std::string msg) { m_errors.push_back({who, std::move(msg)}); }

    void CheckTarget(const std::string& who, const char* axis, int rule, const std::string& target) {
        // A rule outside 0 to 5 is reported and its target is not looked at.
        if (rule < UIK_RELA_NONE || rule > UIK_RELA_TO_BOUNDARY) {
            Add(who, Format("unknown relative rule %d on the %s axis", rule, axis));
            return;
        }
        // No rule, the boundary rule and an empty target need no earlier element, so nothing is
        // checked for them.
        if (rule == UIK_RELA_NONE || rule == UIK_RELA_TO_BOUNDARY || target.empty()) return;
        if (!m_declared.count(target))
            Add(who, Format("relative target \"%s\" on the %s axis is no earlier element", target, axis));
    }

    // A page of a notebook with a page maker needs no creator of its own: the maker builds it.
    void CheckOne(const GuiElement& e, size_t index, bool isPage, bool madeByPageMaker) {
        // Unnamed elements are reported as "#index"; for a page this is its index within its
        // notebook, not within the whole list.
        std::string who = e.name.empty() ? Format("#%d", index) : e.name;
        if (e.name.empty()) Add(who, "element has no name");
        if (e.type.empty())
            Add(who, "element has no type");
        else if (!KnownElementTypes().count(e.type))
            Add(who, Format("unknown element type \"%s\"", e.type));
        if (!e.pos && !isPage) Add(who, "element has no position");
        if (e.type == UIK_TYPE_CUSTOMIZED && !e.creator && !madeByPageMaker)
            Add(who, "customized element has no creator");
        if (e.minValue && e.maxValue && *e.minValue > *e.maxValue)
            Add(who, Format("minimum %d is above maximum %d", *e.minValue, *e.maxValue));
        // Pages skip the position, parent and relative checks, since the notebook places them.
        if (!isPage) {
            if (const auto* p = std::get_if<std::string>(&e.parent)) {
                if (!m_declared.count(*p)) Add(who, Format("parent \"%s\" is no earlier element", *p));
            } else if (const auto* w = std::get_if<wxWindow*>(&e.parent); w && !*w) {
                Add(who, "parent window is null");
            }
            CheckTarget(who, "x", e.relativePositionX, e.relativeTargetX);
            CheckTarget(who, "y", e.relativePositionY, e.relativeTargetY);
        }
        // When insert fails the name was already declared; the first element keeps it and the
        // duplicate is reported.
        if (!e.name.empty() && !m_declared.insert(e.name).second)
            Add(who, Format("duplicate element name \"%s\"", e.name));
        if (e.type == UIK_TYPE_NOTEBOOK) {
            for (size_t i = 0; i < e.pageList.size(); ++i)
                CheckOne(e.pageList[i], i, true, static_cast<bool>(e.pageMaker));
        } else if (!e.pageList.empty()) {
            Add(who, "only a notebook has pages");
        }
    }

    std::set<std::string> m_declared;
    std::vector<LayoutSpecError> m_errors;
};

}  // namespace

std::vector<LayoutSpecError> CheckLayoutSpec(const GuiElementList& elements) {
    // A fresh checker per call, so names declared by one spec never satisfy the next.
    return SpecChecker().Run(elements);
}

// Example with a target at x 10 and width 80, an own width of 50 and an offset of 5: rule 1 gives
// 15, rule 2 gives -45, rule 3 gives 95, rule 4 gives 35. Any other rule, including none, returns
// the offset as the coordinate.
int RelativeCoord(int rule, int start, int targetSize, int own, int offset) {
    switch (rule) {
        case UIK_RELA_TO_LEFT:
            return start + offset;
        case UIK_RELA_TO_LEFT_S:
            return start - own - offset;
        case UIK_RELA_TO_RIGHT:
            return start + targetSize + offset;
        case UIK_RELA_TO_RIGHT_S:
            return start + targetSize - own - offset;
        default:
            return offset;
    }
}

}  // namespace glx
