// Layout specs: the ordered element records from which every window and panel builds its
// controls, the relative position rules, and the checks a spec must pass before any control
// is made.
//
// The records are plain data; a window keeps them for its lifetime and finds its controls by
// element name. Field names are the keys the window specs are written in.
#pragma once

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

class wxWindow;
class wxNotebook;

namespace glx {

// Relative position rules (values of relativePositionX / relativePositionY).
inline constexpr int UIK_RELA_NONE = 0;
inline constexpr int UIK_RELA_TO_LEFT = 1;     // start + offset
inline constexpr int UIK_RELA_TO_LEFT_S = 2;   // start - own - offset
inline constexpr int UIK_RELA_TO_RIGHT = 3;    // start + size + offset
inline constexpr int UIK_RELA_TO_RIGHT_S = 4;  // start + size - own - offset
inline constexpr int UIK_RELA_TO_TOP = UIK_RELA_TO_LEFT;
inline constexpr int UIK_RELA_TO_TOP_S = UIK_RELA_TO_LEFT_S;
inline constexpr int UIK_RELA_TO_BOTTOM = UIK_RELA_TO_RIGHT;
inline constexpr int UIK_RELA_TO_BOTTOM_S = UIK_RELA_TO_RIGHT_S;
inline constexpr int UIK_RELA_TO_BOUNDARY = 5;  // offset = gap between far edge and parent's client edge

// Element types.
inline constexpr const char* UIK_TYPE_LABEL = "label";
inline constexpr const char* UIK_TYPE_BUTTON = "button";
inline constexpr const char* UIK_TYPE_TEXTBOX = "textbox";
inline constexpr const char* UIK_TYPE_CHECKBOX = "checkbox";
inline constexpr const char* UIK_TYPE_COMBOBOX = "combobox";
inline constexpr const char* UIK_TYPE_RADIOBOX = "radiobox";
inline constexpr const char* UIK_TYPE_RADIOBUTTON = "radiobutton";
inline constexpr const char* UIK_TYPE_STATICBOX = "staticbox";
inline constexpr const char* UIK_TYPE_DATEBOX = "datebox";
inline constexpr const char* UIK_TYPE_TIMEBOX = "timebox";
inline constexpr const char* UIK_TYPE_LISTBOX = "listbox";
inline constexpr const char* UIK_TYPE_CHECKLISTBOX = "checklistbox";
inline constexpr const char* UIK_TYPE_NOTEBOOK = "notebook";
inline constexpr const char* UIK_TYPE_PANEL = "panel";
inline constexpr const char* UIK_TYPE_SCROLL_PANEL = "scroll_panel";
inline constexpr const char* UIK_TYPE_SLIDER = "slider";
inline constexpr const char* UIK_TYPE_SPIN_CTRL = "spin_ctrl";
inline constexpr const char* UIK_TYPE_SPIN_BUTTON = "spin_button";
inline constexpr const char* UIK_TYPE_SCROLLBAR = "scrollbar";
inline constexpr const char* UIK_TYPE_MATRIX = "matrix";
inline constexpr const char* UIK_TYPE_CUSTOMIZED = "customized";

const std::set<std::string>& KnownElementTypes();

// One (event type, handler) pair of an element; bound on the control once it exists.
struct EventBinding {
    wxEventType type = wxEVT_NULL;
    std::function<void(wxEvtHandler&)> bind;
};

// OnEvent(wxEVT_BUTTON, [](wxCommandEvent& e) {...}) — the handler takes the event class the
// event type carries.
template <typename EventTag, typename Handler>
EventBinding OnEvent(const EventTag& type, Handler handler) {
    return EventBinding{type, [type, handler](wxEvtHandler& h) { h.Bind(type, handler); }};
}

using ControlCreator = std::function<wxWindow*(wxWindow* parent)>;

// Creator of the customized type: constructs T with the parent followed by `args` (the
// element's constructor arguments), copied into the creator.
template <typename T, typename... Args>
ControlCreator MakeCreator(Args... args) {
    return [=](wxWindow* parent) -> wxWindow* { return new T(parent, args...); };
}

// Initial value of a control: text (text box, time box, "YYYY-MM-DD" date), number (slider,
// spin controls) or date.
using ElemValue = std::variant<std::monostate, std::string, int, wxDateTime>;
// The parent of an element: the window being built (monostate), a given window, or the name
// of an earlier element.
using ElemParent = std::variant<std::monostate, wxWindow*, std::string>;

struct GuiElement;
// Builds a customized notebook page: (notebook, page record) -> the page window.
using PageMaker = std::function<wxWindow*(wxNotebook* notebook, GuiElement& page)>;

struct GuiElement {
    std::string name;            // required, unique in the spec
    std::string type;            // required
    std::optional<wxPoint> pos;  // required: absolute, or the offsets of the relative rules
    wxSize size{-1, -1};
    std::string caption;
    std::string strResource;  // wording id of the label text
    ElemValue value;
    std::vector<std::string> choices;
    int initSel = 0;
    bool checked = false;
    bool readOnly = false;
    std::optional<int> minValue;
    std::optional<int> maxValue;
    long style = 0;  // 0: the maker's own default
    bool fontBold = false;
    std::optional<wxFont> font;
    std::optional<wxColour> fontColor;
    std::optional<wxColour> backgroundColor;
    std::optional<bool> visible;
    std::optional<bool> enabled;
    std::vector<EventBinding> eventHandler;
    ElemParent parent;
    ControlCreator creator;            // customized type
    nlohmann::json initArgs;           // time box: {"24_format": bool, "show_seconds": bool}
    nlohmann::json ownArgs;            // report list
    std::vector<GuiElement> pageList;  // notebook pages
    PageMaker pageMaker;
    std::optional<int> sliderTickFreq;
    std::optional<int> sliderLineStep;
    std::optional<int> sliderPageStep;
    int relativePositionX = UIK_RELA_NONE;
    int relativePositionY = UIK_RELA_NONE;
    std::string relativeTargetX;  // default: the element just before
    std::string relativeTargetY;
    bool noName = false;  // true: the control keeps its default window name

    wxWindow* handle = nullptr;  // set by the engine
};

using GuiElementList = std::vector<GuiElement>;

// One problem of a spec, with the element it was found at.
struct LayoutSpecError {
    std::string element;  // name, or "#index" when the element has none
    std::string message;
};

// Every problem of a spec: missing name, type or position, unknown type, duplicate name, a
// parent or relative target that no earlier element has, an unknown rule, a customized
// element without creator, limits in the wrong order. Notebook pages are checked as elements
// whose names later elements may use as parents.
std::vector<LayoutSpecError> CheckLayoutSpec(const GuiElementList& elements);

// Coordinate on one axis by rules 1 to 4, from the target's placed coordinate (`start`) and
// size, the new control's size (`own`) and the record's offset.
int RelativeCoord(int rule, int start, int targetSize, int own, int offset);
// Coordinate on one axis by rule 5: the control's far edge `distance` before the parent's
// client edge.
inline int BoundaryCoord(int parentClient, int distance, int own) {
    return parentClient - distance - own;
}

}  // namespace glx
