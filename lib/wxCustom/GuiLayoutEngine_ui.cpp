/*
 * Turns a list of layout elements into wx controls under one parent, and reads their values back
 * by element name. The constructor checks the spec and indexes every named element, notebook pages
 * included. MakeLayout then builds the top-level elements in list order. For each it creates the
 * control, applies options, builds notebook pages and places it relative to earlier elements, and
 * at the end it sizes scroll panels to their children. Placement depends on that order, since a
 * relative target must already have a control.
 */
#include "GuiLayoutEngine_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "GuiCommon_ui.h"
#include "GuiValueText.h"
#include "TimeBox_ui.h"
#include "UtilDebug.h"

namespace glx {

namespace {

constexpr int SCROLL_PANEL_RATE = 20;
constexpr int DEFAULT_RANGE_MAX = 100;

// There is one matrix maker for the whole process, set through SetMatrixMaker. An empty maker
// means the built-in list control is used.
MatrixMaker& RegisteredMatrixMaker() {
    static MatrixMaker maker;
    return maker;
}

// Style 0 stands for the maker's own default.
long StyleOr(long style, long dflt) {
    return style ? style : dflt;
}

wxArrayString ToWxArray(const std::vector<std::string>& list) {
    wxArrayString a;
    for (const auto& s : list) a.Add(ToWx(s));
    return a;
}

std::string ValueText(const GuiElement& e) {
    if (const auto* s = std::get_if<std::string>(&e.value)) return *s;
    if (const auto* i = std::get_if<int>(&e.value)) return std::to_string(*i);
    return {};
}

std::optional<int> ValueInt(const GuiElement& e) {
    if (const auto* i = std::get_if<int>(&e.value)) return *i;
    if (const auto* s = std::get_if<std::string>(&e.value)) {
        // A text value is trimmed and parsed. An unreadable one is logged and treated as absent,
        // so ranged controls fall back to their minimum.
        if (auto v = ParseIntegerText(StripText(*s))) return static_cast<int>(*v);
        GLX_WRN("Element \"%s\": value \"%s\" is no number.", e.name, *s);
    }
    return std::nullopt;
}

// Value of a ranged control, kept inside its limits so that the control accepts it.
int RangedValue(const GuiElement& e, int lo, int hi) {
    // Absent or unreadable values start at the minimum, and out-of-range values are clamped: range
    // 0..100 with value 150 gives 100, with a warning.
    int v = ValueInt(e).value_or(lo);
    if (v < lo || v > hi) {
        GLX_WRN("Element \"%s\": value %d is outside %d..%d.", e.name, v, lo, hi);
        v = std::clamp(v, lo, hi);
    }
    return v;
}

wxDateTime ToWxDate(const CalendarDate& d) {
    // CalendarDate months run from 1 to 12 and wxDateTime months from 0 to 11, hence the minus one
    // here and the plus one in FromWxDate.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d.day), static_cast<wxDateTime::Month>(d.month - 1),
                      d.year);
}

CalendarDate FromWxDate(const wxDateTime& dt) {
    return CalendarDate{dt.GetYear(), static_cast<int>(dt.GetMonth()) + 1, static_cast<int>(dt.GetDay())};
}

// Date of a date box: the given date or today, always inside the range the boxes allow.
wxDateTime DateboxValue(const GuiElement& e) {
    // Today is the fallback for a missing, invalid or unreadable date. The result goes through
    // ClampDate before it reaches the control.
    CalendarDate date = FromWxDate(wxDateTime::Today());
    if (const auto* dt = std::get_if<wxDateTime>(&e.value); dt && dt->IsValid()) {
        date = FromWxDate(*dt);
    } else if (const auto* s = std::get_if<std::string>(&e.value)) {
        if (auto d = ParseDateText(*s))
            date = *d;
        else
            GLX_WRN("Element \"%s\": date \"%s\" is unreadable; today is used.", e.name, *s);
    }
    return ToWxDate(ClampDate(date));
}

std::string TimeboxValue(const GuiElement& e) {
    std::string text = ValueText(e);
    // An empty or unparsable time is replaced by the current time in 24-hour form with seconds.
    if (text.empty() || !ParseTimeText(text)) {
        if (!text.empty())
            GLX_WRN("Element \"%s\": time \"%s\" is unreadable; the current time is used.", e.name, text);
        text = FromWx(wxDateTime::Now().Format("%H:%M:%S"));
    }
    return text;
}

bool JsonFlag(const nlohmann::json& args, const char* key, bool dflt) {
    // Only a real JSON boolean counts. A missing key, a non-object, or a value such as 1 or "true"
    // gives the default.
    if (args.is_object() && args.contains(key) && args[key].is_boolean()) return args[key].get<bool>();
    return dflt;
}

wxWindow* DefaultMatrix(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style,
                        const nlohmann::json& ownArgs) {
    auto* list = new wxListCtrl(parent, wxID_ANY, pos, size, style | wxLC_REPORT);
    int col = 0;
    // The row-number column is on unless row_numbers is false. Each object in columns adds one
    // column, left-aligned unless align is right or center, with width -1 unless one is given.
    if (JsonFlag(ownArgs, "row_numbers", true)) list->InsertColumn(col++, "#", wxLIST_FORMAT_CENTRE, 30);
    if (ownArgs.is_object() && ownArgs.contains("columns") && ownArgs["columns"].is_array()) {
        for (const auto& c : ownArgs["columns"]) {
            if (!c.is_object()) continue;
            std::string align = c.value("align", "left");
            wxListColumnFormat fmt = align == "right"    ? wxLIST_FORMAT_RIGHT
                                     : align == "center" ? wxLIST_FORMAT_CENTRE
                                                         : wxLIST_FORMAT_LEFT;
            list->InsertColumn(col++, ToWx(c.value("title", "")), fmt, c.value("width", -1));
        }
    }
    return list;
}

}  // namespace

void GuiLayoutEngine::SetMatrixMaker(MatrixMaker maker) {
    RegisteredMatrixMaker() = std::move(maker);
}

GuiLayoutEngine::GuiLayoutEngine(wxWindow* parent, GuiElementList elements)
    : m_parent(parent), m_elements(std::move(elements)) {
    m_errors = CheckLayoutSpec(m_elements);
    // A null parent is recorded as one more error, next to the spec problems.
    if (!parent) m_errors.push_back({"", "no window to build in"});
    for (const auto& err : m_errors) GLX_ERR("Layout element \"%s\": %s.", err.element, err.message);
    // m_index holds pointers into m_elements and the page lists, so these vectors must keep their
    // size from here on.
    for (auto& e : m_elements) IndexElement(e);
}

void GuiLayoutEngine::IndexElement(GuiElement& e) {
    // emplace keeps the first element of a given name; a later duplicate is not indexed.
    if (!e.name.empty()) m_index.emplace(e.name, &e);
    for (auto& page : e.pageList) IndexElement(page);
}

GuiElement* GuiLayoutEngine::FindElement(const std::string& name) {
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second;
}

wxWindow* GuiLayoutEngine::GetElemHandle(const std::string& name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second->handle;
}

std::optional<std::string> GuiLayoutEngine::MakeLayout() {
    if (!IsValid()) {
        const auto& first = m_errors.front();
        return Format("Invalid layout spec (%d problems); element \"%s\": %s.", m_errors.size(), first.element,
                      first.message);
    }
    // m_made is set before building, so a layout that failed partway cannot be made again, and the
    // controls made before the failure stay.
    if (m_made) return std::string("The layout is already made.");
    m_made = true;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        GuiElement& e = m_elements[i];
        try {
            // Each element is placed right after it is built, so later elements can be placed
            // relative to it.
            if (!MakeItemHandle(e))
                return Format("Element \"%s\" of type \"%s\" could not be created.", e.name, e.type);
            Place(e, i);
        } catch (...) {
            std::string why = UtilDebug::GetExceptionMsg();
            GLX_ERR("Layout element \"%s\" failed: %s", e.name, why);
            return Format("Element \"%s\" failed: %s", e.name, why);
        }
    }
    // Scroll panels are fitted only after all their children exist.
    FitScrollPanels();
    return std::nullopt;
}

wxWindow* GuiLayoutEngine::ResolveParent(const GuiElement& e) {
    // The parent is either a given window or the control of a named element that must already be
    // built. By default it is the engine's parent.
    if (const auto* w = std::get_if<wxWindow*>(&e.parent)) return *w;
    if (const auto* name = std::get_if<std::string>(&e.parent)) {
        wxWindow* p = GetElemHandle(*name);
        if (!p) GLX_ERR("Layout element \"%s\": parent \"%s\" has no control.", e.name, *name);
        return p;
    }
    return m_parent;
}

wxWindow* GuiLayoutEngine::MakeItemHandle(GuiElement& elem) {
    wxWindow* parent = ResolveParent(elem);
    if (!parent) return nullptr;
    return BuildControl(elem, parent, nullptr);
}

wxWindow* GuiLayoutEngine::BuildControl(GuiElement& e, wxWindow* parent, const PageMaker* pageMaker) {
    wxWindow* ctrl = nullptr;
    if (e.type == UIK_TYPE_CUSTOMIZED) {
        // A custom page inside a notebook uses the notebook's page maker when one is set.
        // Otherwise, and for custom elements outside notebooks, the element's own creator runs.
        auto* notebook = dynamic_cast<wxNotebook*>(parent);
        if (pageMaker && *pageMaker && notebook)
            ctrl = (*pageMaker)(notebook, e);
        else if (e.creator)
            ctrl = e.creator(parent);
    } else {
        wxSize size = e.size;
        // A page of size (0, 0) fills the notebook.
        if (pageMaker && size == wxSize(0, 0)) size = parent->GetClientSize();
        ctrl = CreateControl(e, parent, e.pos.value_or(wxDefaultPosition), size);
    }
    if (!ctrl) {
        GLX_ERR("Layout element \"%s\": no control of type \"%s\" was made.", e.name, e.type);
        return nullptr;
    }
    // The handle is stored before the pages are built, since BuildPages reads it back from the
    // element.
    e.handle = ctrl;
    // Bold is applied first, so an explicit font in ApplyOptions replaces it.
    if (e.fontBold) ctrl->SetFont(ctrl->GetFont().Bold());
    ApplyOptions(e, ctrl);
    if (!e.noName) ctrl->SetName(ToWx(e.name));
    if (e.type == UIK_TYPE_NOTEBOOK) BuildPages(e);
    return ctrl;
}

void GuiLayoutEngine::ApplyOptions(GuiElement& e, wxWindow* ctrl) {
    for (const EventBinding& b : e.eventHandler)
        if (b.bind) b.bind(*ctrl);
    if (e.visible) ctrl->Show(*e.visible);
    if (e.enabled) ctrl->Enable(*e.enabled);
    if (e.fontColor) ctrl->SetForegroundColour(*e.fontColor);
    if (e.font) ctrl->SetFont(*e.font);
    if (e.backgroundColor) ctrl->SetBackgroundColour(*e.backgroundColor);
}

void GuiLayoutEngine::BuildPages(GuiElement& notebook) {
    auto* nb = dynamic_cast<wxNotebook*>(notebook.handle);
    if (!nb) return;
    for (GuiElement& page : notebook.pageList) {
        wxWindow* w = BuildControl(page, nb, &notebook.pageMaker);
        if (!w) continue;
        // AddPage needs a page whose parent is the notebook, so a page made under another parent
        // is skipped with an error.
        if (w->GetParent() != nb) {
            GLX_ERR("Notebook page \"%s\" is not a child of its notebook.", page.name);
            continue;
        }
        nb->AddPage(w, ToWx(page.caption));
    }
}

wxWindow* GuiLayoutEngine::CreateControl(GuiElement& e, wxWindow* parent, const wxPoint& pos, const wxSize& size) {
    const std::string& t = e.type;
    const long style = e.style;
    const wxString caption = ToWx(e.caption);
    // Ranged controls default to 0..100 when the element gives no limits.
    const int lo = e.minValue.value_or(0);
    const int hi = e.maxValue.value_or(DEFAULT_RANGE_MAX);

    if (t == UIK_TYPE_LABEL) return new wxStaticText(parent, wxID_ANY, caption, pos, size, style);
    if (t == UIK_TYPE_BUTTON) return new wxButton(parent, wxID_ANY, caption, pos, size, style);
    if (t == UIK_TYPE_TEXTBOX) {
        auto* c = new wxTextCtrl(parent, wxID_ANY, ToWx(ValueText(e)), pos, size, style);
        if (e.readOnly) c->SetEditable(false);
        return c;
    }
    if (t == UIK_TYPE_CHECKBOX) {
        auto* c = new wxCheckBox(parent, wxID_ANY, caption, pos, size, style);
        c->SetValue(e.checked);
        return c;
    }
    if (t == UIK_TYPE_COMBOBOX) {
        auto* c = new wxComboBox(parent, wxID_ANY, wxEmptyString, pos, size, ToWxArray(e.choices), style);
        // A selection outside the choices is ignored.
        if (e.initSel >= 0 && static_cast<size_t>(e.initSel) < e.choices.size()) c->SetSelection(e.initSel);
        return c;
    }
    if (t == UIK_TYPE_RADIOBOX) {
        auto* c = new wxRadioBox(parent, wxID_ANY, caption, pos, size, ToWxArray(e.choices), 0,
                                 StyleOr(style, wxRA_SPECIFY_COLS));
        // Index 0 is skipped because a new radio box already selects its first item.
        if (e.initSel > 0 && static_cast<size_t>(e.initSel) < e.choices.size()) c->SetSelection(e.initSel);
        return c;
    }
    if (t == UIK_TYPE_RADIOBUTTON) {
        auto* c = new wxRadioButton(parent, wxID_ANY, caption, pos, size, style);
        if (e.checked) c->SetValue(true);
        return c;
    }
    if (t == UIK_TYPE_STATICBOX) return new wxStaticBox(parent, wxID_ANY, caption, pos, size, style);
    if (t == UIK_TYPE_DATEBOX) {
        auto* c = new wxDatePickerCtrl(parent, wxID_ANY, DateboxValue(e), pos, size, StyleOr(style, wxDP_DROPDOWN));
        // The box cannot leave the allowed range, which matches the clamping in DateboxValue.
        c->SetRange(ToWxDate(DATEBOX_MIN_DATE), ToWxDate(DATEBOX_MAX_DATE));
        return c;
    }
    if (t == UIK_TYPE_TIMEBOX) {
        // A false 24_format only yields a warning; show_seconds defaults to false.
        if (!JsonFlag(e.initArgs, "24_format", true))
            GLX_WRN("Time box \"%s\": only the 24-hour form is offered.", e.name);
        return new TimeBox(parent, wxID_ANY, TimeboxValue(e), pos, size, style,
                           JsonFlag(e.initArgs, "show_seconds", false));
    }
    if (t == UIK_TYPE_LISTBOX) return new wxListBox(parent, wxID_ANY, pos, size, ToWxArray(e.choices), style);
    if (t == UIK_TYPE_CHECKLISTBOX) return new wxCheckListBox(parent, wxID_ANY, pos, size, ToWxArray(e.choices), style);
    if (t == UIK_TYPE_NOTEBOOK) return new wxNotebook(parent, wxID_ANY, pos, size, style);
    if (t == UIK_TYPE_PANEL) return new wxPanel(parent, wxID_ANY, pos, size, StyleOr(style, wxTAB_TRAVERSAL));
    if (t == UIK_TYPE_SCROLL_PANEL) {
        auto* c =
            new wxScrolledWindow(parent, wxID_ANY, pos, size, StyleOr(style, wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL));
        // The scroll rate gives the panel its scroll step. Its virtual size is set later by
        // FitScrollPanels.
        c->SetScrollRate(SCROLL_PANEL_RATE, SCROLL_PANEL_RATE);
        c->SetAutoLayout(true);
        return c;
    }
    if (t == UIK_TYPE_SLIDER) {
        auto* c = new wxSlider(parent, wxID_ANY, RangedValue(e, lo, hi), lo, hi, pos, size,
                               StyleOr(style, wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS));
        if (e.sliderTickFreq) c->SetTickFreq(*e.sliderTickFreq);
        if (e.sliderLineStep) c->SetLineSize(*e.sliderLineStep);
        if (e.sliderPageStep) c->SetPageSize(*e.sliderPageStep);
        return c;
    }
    if (t == UIK_TYPE_SPIN_CTRL)
        return new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, pos, size, StyleOr(style, wxSP_ARROW_KEYS), lo, hi,
                              RangedValue(e, lo, hi));
    if (t == UIK_TYPE_SPIN_BUTTON) {
        auto* c = new wxSpinButton(parent, wxID_ANY, pos, size, StyleOr(style, wxSP_ARROW_KEYS | wxSP_VERTICAL));
        c->SetRange(lo, hi);
        c->SetValue(RangedValue(e, lo, hi));
        return c;
    }
    if (t == UIK_TYPE_SCROLLBAR) return new wxScrollBar(parent, wxID_ANY, pos, size, StyleOr(style, wxSB_HORIZONTAL));
    if (t == UIK_TYPE_MATRIX) {
        const MatrixMaker& maker = RegisteredMatrixMaker();
        // A registered maker replaces the built-in list control for every matrix element.
        return maker ? maker(parent, pos, size, style, e.ownArgs) : DefaultMatrix(parent, pos, size, style, e.ownArgs);
    }
    GLX_ERR("Layout element \"%s\": unknown type \"%s\".", e.name, t);
    return nullptr;
}

void GuiLayoutEngine::Place(GuiElement& e, size_t index) {
    wxWindow* ctrl = e.handle;
    wxPoint p = e.pos.value_or(wxPoint(0, 0));
    const wxSize own = ctrl->GetSize();
    std::optional<int> farX, farY;

    auto target = [&](const std::string& name) -> GuiElement* {
        if (!name.empty()) return FindElement(name);
        // An empty target name means the previous element in the top-level list, so the first
        // element has no implicit target.
        return index > 0 ? &m_elements[index - 1] : nullptr;
    };
    auto axis = [&](int rule, const std::string& targetName, int& coord, std::optional<int>& far, bool isX) {
        // A boundary rule skips any target and keeps the given coordinate for the BoundaryCoord
        // move below.
        if (rule == UIK_RELA_TO_BOUNDARY) {
            far = coord;
            return;
        }
        // Rules outside the relative range leave the coordinate as given.
        if (rule < UIK_RELA_TO_LEFT || rule > UIK_RELA_TO_RIGHT_S) return;
        GuiElement* t = target(targetName);
        // A missing target, or one without a control, leaves the coordinate unchanged.
        if (!t || !t->handle) return;
        // The target's recorded pos is used when it is set. For a placed element that is its
        // relative point, not a later boundary position.
        wxPoint start = t->pos.value_or(t->handle->GetPosition());
        wxSize tsize = t->handle->GetSize();
        coord = isX ? RelativeCoord(rule, start.x, tsize.x, own.x, coord)
                    : RelativeCoord(rule, start.y, tsize.y, own.y, coord);
    };
    axis(e.relativePositionX, e.relativeTargetX, p.x, farX, true);
    axis(e.relativePositionY, e.relativeTargetY, p.y, farY, false);

    // e.pos keeps the relative result even when the boundary move below shifts the control.
    e.pos = p;
    ctrl->Move(p);
    if (farX || farY) {
        // Boundary coordinates are measured against the parent's client size, or against (0, 0)
        // when there is no parent.
        wxSize client = ctrl->GetParent() ? ctrl->GetParent()->GetClientSize() : wxSize(0, 0);
        wxPoint q = p;
        if (farX) q.x = BoundaryCoord(client.x, *farX, own.x);
        if (farY) q.y = BoundaryCoord(client.y, *farY, own.y);
        ctrl->Move(q);
    }
    wxRect r = ctrl->GetRect();
    // m_boundary grows to the farthest right and bottom edges of all placed controls.
    m_boundary.x = std::max(m_boundary.x, r.x + r.width);
    m_boundary.y = std::max(m_boundary.y, r.y + r.height);
}

void GuiLayoutEngine::FitScrollPanels() {
    // Only named scroll panels are in m_index, so an unnamed one is not fitted.
    for (const auto& [name, e] : m_index) {
        auto* panel = dynamic_cast<wxScrolledWindow*>(e->handle);
        if (!panel || e->type != UIK_TYPE_SCROLL_PANEL) continue;
        // No sizer decides the scrolled area, so it is the extent of the children.
        wxSize extent(0, 0);
        for (wxWindow* child : panel->GetChildren()) {
            wxRect r = child->GetRect();
            extent.x = std::max(extent.x, r.x + r.width);
            extent.y = std::max(extent.y, r.y + r.height);
        }
        panel->SetVirtualSize(extent);
    }
}

nlohmann::json GuiLayoutEngine::GetElemValue(const std::string& name) const {
    auto it = m_index.find(name);
    if (it == m_index.end() || !it->second->handle) return nullptr;
    wxWindow* w = it->second->handle;
    // TimeBox is tested before the wx classes so that it answers with its time text.
    if (auto* c = dynamic_cast<TimeBox*>(w)) return c->GetTimeText();
    if (auto* c = dynamic_cast<wxTextCtrl*>(w)) return FromWx(c->GetValue());
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->GetValue();
    if (auto* c = dynamic_cast<wxRadioButton*>(w)) return c->GetValue();
    if (auto* c = dynamic_cast<wxComboBox*>(w)) return c->GetSelection();
    if (auto* c = dynamic_cast<wxRadioBox*>(w)) return c->GetSelection();
    // wxCheckListBox derives from wxListBox, so it is tested first and returns the ticked indices
    // rather than the selection.
    if (auto* c = dynamic_cast<wxCheckListBox*>(w)) {
        wxArrayInt ticked;
        c->GetCheckedItems(ticked);
        return nlohmann::json(std::vector<int>(ticked.begin(), ticked.end()));
    }
    if (auto* c = dynamic_cast<wxListBox*>(w)) return c->GetSelection();
    // A date box answers with the text form of its date.
    if (auto* c = dynamic_cast<wxDatePickerCtrl*>(w)) return FormatDateText(FromWxDate(c->GetValue()));
    if (auto* c = dynamic_cast<wxSlider*>(w)) return c->GetValue();
    if (auto* c = dynamic_cast<wxSpinCtrl*>(w)) return c->GetValue();
    if (auto* c = dynamic_cast<wxSpinButton*>(w)) return c->GetValue();
    if (auto* c = dynamic_cast<wxScrollBar*>(w)) return c->GetThumbPosition();
    if (auto* c = dynamic_cast<wxNotebook*>(w)) return c->GetSelection();
    if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) || dynamic_cast<wxStaticBox*>(w))
        return FromWx(w->GetLabel());
    // Any other control type gives JSON null, as does an unknown name or an element without a
    // control.
    return nullptr;
}

}  // namespace glx
