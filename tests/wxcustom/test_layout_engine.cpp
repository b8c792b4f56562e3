// The layout engine building real controls: every type, options, bindings, parents, position
// rules and refused layouts.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "GuiCommon_ui.h"
#include "GuiLayoutEngine_ui.h"
#include "TimeBox_ui.h"
#include "UtilWxGUI_ui.h"
#include "VariableGUIManager_ui.h"
#include "WxTestSupport.h"

using namespace glx;
using glx::test::WxWindowTest;

namespace {

// Builds a minimal element from name, type, position and size; the default (-1, -1) is the
// toolkit's default size, so the control picks its own.
GuiElement At(std::string name, std::string type, wxPoint pos, wxSize size = wxSize(-1, -1)) {
    GuiElement e;
    e.name = std::move(name);
    e.type = std::move(type);
    e.pos = pos;
    e.size = size;
    return e;
}

}  // namespace

// Every layout here uses the fixture's 300 x 200 panel as its root.
class LayoutEngineTest : public WxWindowTest {};

// One layout holds every element type; after MakeLayout each control is checked by name and by the
// JSON that GetElemValue reads back, which also shows how values are padded, clamped or defaulted.
TEST_F(LayoutEngineTest, BuildsEveryTypeAndReadsTheValuesBack) {
    int clicks = 0;
    GuiElementList layout;
    // GuiElement is filled with designated initialisers, so fields must appear in their
    // declaration order; fields left out keep their defaults.
    layout.push_back({.name = "lbl", .type = "label", .pos = wxPoint(0, 0), .caption = "Name"});
    // OnEvent pairs an event type with a handler; the click sent at the end of the test must reach
    // it and bump clicks.
    layout.push_back({.name = "btn",
                      .type = "button",
                      .pos = wxPoint(0, 20),
                      .caption = "OK",
                      .eventHandler = {OnEvent(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; })}});
    layout.push_back({.name = "txt", .type = "textbox", .pos = wxPoint(0, 50), .value = "hello", .readOnly = true});
    layout.push_back({.name = "ckbx", .type = "checkbox", .pos = wxPoint(0, 80), .caption = "Tick", .checked = true});
    layout.push_back({.name = "cmbx",
                      .type = "combobox",
                      .pos = wxPoint(0, 100),
                      .choices = {"a", "b", "c"},
                      .initSel = 1,
                      .style = wxCB_READONLY});
    layout.push_back({.name = "rdbx",
                      .type = "radiobox",
                      .pos = wxPoint(0, 130),
                      .caption = "Pick",
                      .choices = {"x", "y", "z"},
                      .initSel = 2});
    layout.push_back({.name = "rdbt",
                      .type = "radiobutton",
                      .pos = wxPoint(100, 0),
                      .caption = "One",
                      .checked = true,
                      .style = wxRB_GROUP});
    layout.push_back(
        {.name = "stbx", .type = "staticbox", .pos = wxPoint(100, 20), .size = wxSize(50, 30), .caption = "Group"});
    layout.push_back({.name = "dbx", .type = "datebox", .pos = wxPoint(100, 60), .value = "2020-02-29"});
    // 1960 lies before the range the date box accepts and 2050 after it; the value rows below
    // expect them clamped to 1970-01-01 and 2037-12-31.
    layout.push_back({.name = "dbx_low", .type = "datebox", .pos = wxPoint(100, 90), .value = "1960-05-05"});
    layout.push_back({.name = "dbx_high",
                      .type = "datebox",
                      .pos = wxPoint(100, 90),
                      .value = wxDateTime(1, wxDateTime::Jan, 2050)});
    // With no value the date box reads back today's date.
    layout.push_back({.name = "dbx_today", .type = "datebox", .pos = wxPoint(100, 90)});
    // The hour without a leading zero is read back padded, as 07:05.
    layout.push_back({.name = "tmb", .type = "timebox", .pos = wxPoint(100, 120), .value = "7:05"});
    // initArgs turns on the seconds field, so the three-part time is kept whole.
    layout.push_back({.name = "tmb_sec",
                      .type = "timebox",
                      .pos = wxPoint(100, 150),
                      .value = "07:05:09",
                      .initArgs = {{"show_seconds", true}}});
    // With no value the time box takes the current time, so only its form can be checked later.
    layout.push_back({.name = "tmb_now", .type = "timebox", .pos = wxPoint(100, 150)});
    layout.push_back(
        {.name = "lsbx", .type = "listbox", .pos = wxPoint(200, 0), .size = wxSize(60, 40), .choices = {"p", "q"}});
    layout.push_back({.name = "cklsbx",
                      .type = "checklistbox",
                      .pos = wxPoint(200, 50),
                      .size = wxSize(60, 40),
                      .choices = {"r", "s"}});
    layout.push_back({.name = "sld",
                      .type = "slider",
                      .pos = wxPoint(0, 0),
                      .size = wxSize(100, 40),
                      .value = 30,
                      .minValue = 10,
                      .maxValue = 50,
                      .sliderTickFreq = 5,
                      .sliderLineStep = 2,
                      .sliderPageStep = 10});
    layout.push_back(
        {.name = "spc", .type = "spin_ctrl", .pos = wxPoint(0, 0), .value = 7, .minValue = 1, .maxValue = 9});
    layout.push_back(
        {.name = "spb", .type = "spin_button", .pos = wxPoint(0, 0), .value = 3, .minValue = 0, .maxValue = 5});
    // A scrollbar with no value set reads back 0.
    layout.push_back({.name = "scb", .type = "scrollbar", .pos = wxPoint(0, 0), .size = wxSize(80, -1)});
    // Each entry in columns gives a title and an optional width or alignment; the list control
    // also gets a leading column of its own.
    layout.push_back(
        {.name = "mtx",
         .type = "matrix",
         .pos = wxPoint(0, 0),
         .size = wxSize(100, 60),
         .ownArgs = {{"columns", {{{"title", "Name"}, {"width", 60}}, {{"title", "Size"}, {"align", "right"}}}}}});
    layout.push_back({.name = "pnl", .type = "panel", .pos = wxPoint(0, 0), .size = wxSize(40, 40)});
    // scroll_panel becomes a wxScrolledWindow whose virtual size grows to cover its children.
    layout.push_back({.name = "scroll", .type = "scroll_panel", .pos = wxPoint(0, 0), .size = wxSize(50, 50)});
    // deep sits at (90, 120) with size 30 x 30, so scroll's virtual size must reach (120, 150).
    layout.push_back({.name = "deep",
                      .type = "panel",
                      .pos = wxPoint(90, 120),
                      .size = wxSize(30, 30),
                      .parent = std::string("scroll")});
    // A customized element takes its window from creator; here that is a wxStaticText labelled
    // made, placed at the element's position.
    layout.push_back({.name = "cust",
                      .type = "customized",
                      .pos = wxPoint(5, 6),
                      .creator = MakeCreator<wxStaticText>(wxID_ANY, wxString("made"))});
    // Pages are elements kept in pageList: each becomes a notebook tab with its caption, and later
    // elements can name a page as their parent.
    GuiElement book{.name = "book", .type = "notebook", .pos = wxPoint(0, 0), .size = wxSize(200, 150)};
    book.pageList.push_back({.name = "page_plain", .type = "panel", .size = wxSize(0, 0), .caption = "Plain"});
    book.pageList.push_back({.name = "page_made", .type = "customized", .caption = "Made"});
    // pageMaker is called with the notebook and a page record and returns the window used for that
    // page.
    book.pageMaker = [](wxNotebook* nb, GuiElement& page) -> wxWindow* { return new wxPanel(nb, wxID_ANY); };
    layout.push_back(std::move(book));
    // on_page names a page as its parent, so its check box lands on the first tab.
    layout.push_back({.name = "on_page",
                      .type = "checkbox",
                      .pos = wxPoint(3, 3),
                      .caption = "On a page",
                      .parent = std::string("page_plain")});

    // The engine takes the root window and the element list; IsValid reports whether the spec
    // passed its checks, and MakeLayout returns nullopt on success or an error text.
    GuiLayoutEngine engine(panel, std::move(layout));
    ASSERT_TRUE(engine.IsValid());
    ASSERT_EQ(engine.MakeLayout(), std::nullopt);

    // Every element, pages included, must own a window named after it that GetElemHandle finds by
    // that name.
    for (const auto& e : engine.GetElements()) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.handle, nullptr);
        EXPECT_EQ(e.handle->GetName(), e.name);
        EXPECT_EQ(e.handle, engine.GetElemHandle(e.name));
    }

    // wxDateTime months start at zero, hence the + 1 before formatting.
    std::string today = FormatDateText(
        {wxDateTime::Today().GetYear(), wxDateTime::Today().GetMonth() + 1, wxDateTime::Today().GetDay()});
    // Each row pairs an element name with the JSON GetElemValue should return: null for a panel
    // and for an unknown name, -1 for a listbox with nothing selected, an empty array for an
    // unticked check list, and the selected page index for the notebook.
    struct Row {
        const char* name;
        nlohmann::json value;
    } rows[] = {
        {"lbl", "Name"},
        {"btn", "OK"},
        {"txt", "hello"},
        {"ckbx", true},
        {"cmbx", 1},
        {"rdbx", 2},
        {"rdbt", true},
        {"stbx", "Group"},
        {"dbx", "2020-02-29"},
        {"dbx_low", "1970-01-01"},
        {"dbx_high", "2037-12-31"},
        {"dbx_today", today},
        {"tmb", "07:05"},
        {"tmb_sec", "07:05:09"},
        {"lsbx", -1},
        {"cklsbx", nlohmann::json::array()},
        {"sld", 30},
        {"spc", 7},
        {"spb", 3},
        {"scb", 0},
        {"book", 0},
        {"pnl", nullptr},
        {"on_page", false},
        {"missing", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(engine.GetElemValue(r.name), r.value);
    }
    // The current time can't be known in advance, so only whether it parses is checked.
    EXPECT_TRUE(ParseTimeText(engine.GetElemValue("tmb_now").get<std::string>()));

    // readOnly gives a text control that can't be edited.
    EXPECT_FALSE(engine.GetElem<wxTextCtrl>("txt")->IsEditable());
    auto* list = engine.GetElem<wxListCtrl>("mtx");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnCount(), 3);  // "#" and the two given columns
    auto* nb = engine.GetElem<wxNotebook>("book");
    ASSERT_EQ(nb->GetPageCount(), 2u);
    EXPECT_EQ(nb->GetPageText(1), "Made");
    EXPECT_EQ(engine.GetElemHandle("page_made"), nb->GetPage(1));
    EXPECT_EQ(engine.GetElemHandle("on_page")->GetParent(), nb->GetPage(0));
    EXPECT_EQ(engine.GetElemHandle("deep")->GetParent(), engine.GetElemHandle("scroll"));
    // The virtual size is the far corner of deep: 90 + 30 and 120 + 30.
    EXPECT_EQ(engine.GetElem<wxScrolledWindow>("scroll")->GetVirtualSize(), wxSize(120, 150));
    EXPECT_EQ(engine.GetElem<wxStaticText>("cust")->GetLabel(), "made");
    // The element's position is applied to windows built by a creator too.
    EXPECT_EQ(engine.GetElemHandle("cust")->GetPosition(), wxPoint(5, 6));

    // The event carries the button's id and object, so the handler bound through OnEvent sees it
    // like a real click.
    wxCommandEvent click(wxEVT_BUTTON, engine.GetElemHandle("btn")->GetId());
    click.SetEventObject(engine.GetElemHandle("btn"));
    engine.GetElemHandle("btn")->ProcessWindowEvent(click);
    EXPECT_EQ(clicks, 1);
}

// Bold weight, colours, hidden and disabled are applied to the built windows; noName leaves a
// window without its element's name.
TEST_F(LayoutEngineTest, AppliesFontColourVisibilityAndNameOptions) {
    GuiElementList layout;
    layout.push_back({.name = "bold", .type = "label", .pos = wxPoint(0, 0), .caption = "B", .fontBold = true});
    layout.push_back({.name = "styled",
                      .type = "label",
                      .pos = wxPoint(0, 20),
                      .caption = "S",
                      .fontColor = *wxRED,
                      .backgroundColor = *wxBLUE,
                      .visible = false,
                      .enabled = false});
    layout.push_back({.name = "anon", .type = "button", .pos = wxPoint(0, 40), .noName = true});
    GuiLayoutEngine engine(panel, std::move(layout));
    ASSERT_EQ(engine.MakeLayout(), std::nullopt);

    EXPECT_EQ(engine.GetElemHandle("bold")->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    wxWindow* styled = engine.GetElemHandle("styled");
    EXPECT_EQ(styled->GetForegroundColour(), *wxRED);
    EXPECT_EQ(styled->GetBackgroundColour(), *wxBLUE);
    EXPECT_FALSE(styled->IsShown());
    EXPECT_FALSE(styled->IsEnabled());
    EXPECT_NE(engine.GetElemHandle("anon")->GetName(), "anon");
}

// A 50 x 20 target at (20, 30); a 40 x 10 probe with offset (5, 7) by each rule in a 300 x 200 panel.
TEST_F(LayoutEngineTest, PlacesByEachRelativeRule) {
    // rule is set on both axes; expected is where the probe lands, and stored is what the engine
    // writes back into the probe's pos.
    struct Row {
        int rule;
        wxPoint expected;
        wxPoint stored;
    } rows[] = {
        {UIK_RELA_TO_LEFT, {25, 37}, {25, 37}},     {UIK_RELA_TO_LEFT_S, {-25, 13}, {-25, 13}},
        {UIK_RELA_TO_RIGHT, {75, 57}, {75, 57}},    {UIK_RELA_TO_RIGHT_S, {25, 33}, {25, 33}},
        {UIK_RELA_TO_BOUNDARY, {255, 183}, {5, 7}},  // the record keeps the offsets
    };
    // Traced on x: LEFT starts at the target's near edge plus the offset, 20 + 5 = 25; LEFT_S ends
    // before it, 20 − 40 − 5 = −25; RIGHT starts past its far edge, 20 + 50 + 5 = 75; RIGHT_S ends
    // inside that edge, 70 − 40 − 5 = 25; BOUNDARY ends short of the host's edge, 300 − 40 − 5 =
    // 255.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rule);
        // A fresh host sized like the panel for each row, destroyed at its end, so each row starts
        // with an empty parent and no names left over from the last.
        auto* host = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), panel->GetSize());
        GuiElement probe = At("probe", "panel", {5, 7}, {40, 10});
        probe.relativePositionX = probe.relativePositionY = r.rule;
        GuiLayoutEngine engine(host, {At("target", "panel", {20, 30}, {50, 20}), probe});
        ASSERT_EQ(engine.MakeLayout(), std::nullopt);
        EXPECT_EQ(engine.GetElemHandle("probe")->GetPosition(), r.expected);
        // Element 1 is the probe.
        EXPECT_EQ(*engine.GetElements()[1].pos, r.stored);
        host->Destroy();
    }
}

// A target name picks the reference element; with none, the element just before in the list is
// used.
TEST_F(LayoutEngineTest, BottomRowButtonsAndTargetsByNameOrPredecessor) {
    GuiElementList layout;
    layout.push_back(At("label", "panel", {100, 10}, {50, 20}));
    layout.push_back(At("box", "panel", {0, 60}, {120, 60}));
    // Rule 3 without a target name: right of the element just before, whatever its parent.
    GuiElement inBox = At("in_box", "panel", {5, 0}, {10, 10});
    // in_box is placed inside box: its predecessor box ends at 0 + 120, plus the offset 5 gives x
    // = 125, and y stays 0 because no Y rule is set.
    inBox.parent = std::string("box");
    inBox.relativePositionX = UIK_RELA_TO_RIGHT;
    layout.push_back(inBox);
    // A named target: below "label", left-aligned with it.
    GuiElement below = At("below", "panel", {0, 4}, {30, 10});
    // x aligns with label's left edge, 100 + 0; y goes below label, 10 + 20 + 4 = 34.
    below.relativePositionX = UIK_RELA_TO_LEFT;
    below.relativeTargetX = "label";
    below.relativePositionY = UIK_RELA_TO_BOTTOM;
    below.relativeTargetY = "label";
    layout.push_back(below);
    // cancel's X offset is one button width plus 10, so with the boundary rule its right edge
    // lands exactly where ok begins, 300 − width − 10, whatever the width is.
    GuiElement cancel = At("cancel", "button", {GuiCommon::NORMAL_BUTTON_WIDTH + 10, 5},
                           {GuiCommon::NORMAL_BUTTON_WIDTH, GuiCommon::NORMAL_BUTTON_HEIGHT});
    cancel.relativePositionX = cancel.relativePositionY = UIK_RELA_TO_BOUNDARY;
    GuiElement ok = At("ok", "panel", {10, 5}, {GuiCommon::NORMAL_BUTTON_WIDTH, GuiCommon::NORMAL_BUTTON_HEIGHT});
    ok.relativePositionX = ok.relativePositionY = UIK_RELA_TO_BOUNDARY;
    layout.push_back(cancel);
    layout.push_back(ok);

    GuiLayoutEngine engine(panel, std::move(layout));
    ASSERT_EQ(engine.MakeLayout(), std::nullopt);
    EXPECT_EQ(engine.GetElemHandle("in_box")->GetPosition(), wxPoint(125, 0));
    EXPECT_EQ(engine.GetElemHandle("below")->GetPosition(), wxPoint(100, 34));
    // ok sits at 300 − width − 10 and 200 − height − 5.
    EXPECT_EQ(engine.GetElemHandle("ok")->GetPosition(), wxPoint(215, 172));
    wxRect cancelRect = engine.GetElemHandle("cancel")->GetRect();
    EXPECT_EQ(cancelRect.x + cancelRect.width, 215);  // Cancel ends where OK begins
    // GetBoundary reports the furthest extent reached, here ok's right and bottom edges: 300 − 10
    // and 200 − 5.
    EXPECT_EQ(engine.GetBoundary(), wxSize(290, 195));
}

// Checks run in the constructor; a refused spec builds no window, and the error quotes the
// offending element's name.
TEST_F(LayoutEngineTest, InvalidSpecMakesNothingAndNamesTheElement) {
    GuiElement orphan = At("orphan", "label", {0, 0});
    orphan.parent = std::string("nowhere");
    struct Row {
        const char* what;
        GuiElementList layout;
        const char* inError;
    };
    std::vector<Row> rows = {
        {"unknown type", {At("ok", "label", {0, 0}), At("strange", "gizmo", {0, 0})}, "\"strange\""},
        {"duplicate", {At("twice", "label", {0, 0}), At("twice", "button", {0, 0})}, "\"twice\""},
        {"missing parent", {At("first", "label", {0, 0}), orphan}, "\"orphan\""},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Comparing child counts before and after shows that no control was created, not even the
        // valid first one.
        size_t before = panel->GetChildren().size();
        GuiLayoutEngine engine(panel, r.layout);
        EXPECT_FALSE(engine.IsValid());
        auto err = engine.MakeLayout();
        ASSERT_TRUE(err);
        EXPECT_NE(err->find(r.inError), std::string::npos) << *err;
        EXPECT_EQ(panel->GetChildren().size(), before);
        EXPECT_EQ(engine.GetElemHandle("ok"), nullptr);
    }

    // A layout that succeeded once refuses to run again and returns an error.
    GuiLayoutEngine once(panel, {At("x", "label", {0, 0})});
    EXPECT_EQ(once.MakeLayout(), std::nullopt);
    EXPECT_TRUE(once.MakeLayout());  // a second run would duplicate every control
    // A creator that throws is caught, and the exception becomes an error naming the element.
    GuiLayoutEngine throwing(
        panel,
        {GuiElement{.name = "boom", .type = "customized", .pos = wxPoint(0, 0), .creator = [](wxWindow*) -> wxWindow* {
                        throw std::runtime_error("no");
                    }}});
    auto err = throwing.MakeLayout();
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("boom"), std::string::npos);
}

// Typing overwrites the digit at the caret, so '1' at position 0 turns 07:05 into 17:05, and
// characters that aren't digits are dropped.
TEST_F(LayoutEngineTest, TimeBoxKeepsAValidTimeWhateverArrives) {
    GuiElementList layout;
    layout.push_back(At("tmb", "timebox", {0, 0}));
    layout.back().value = "07:05";
    layout.push_back(At("spin", "spin_button", {80, 0}, {20, 24}));
    GuiLayoutEngine engine(panel, std::move(layout));
    ASSERT_EQ(engine.MakeLayout(), std::nullopt);
    auto* box = engine.GetElem<TimeBox>("tmb");
    box->BindSpinButton(engine.GetElem<wxSpinButton>("spin"));

    auto key = [&](int code) {
        wxKeyEvent ev(wxEVT_CHAR);
        ev.m_keyCode = code;
        ev.SetEventObject(box);
        box->ProcessWindowEvent(ev);
    };
    box->SetInsertionPoint(0);
    key('1');
    EXPECT_EQ(box->GetTimeText(), "17:05");
    key('x');
    EXPECT_EQ(box->GetValue(), "17:05");
    // Caret 4 is in the minutes, so the up key steps 17:05 to 17:06.
    box->SetInsertionPoint(4);
    key(WXK_UP);
    EXPECT_EQ(box->GetTimeText(), "17:06");

    // The bound spin button steps the field at the caret, here the hours, from 17 to 16.
    box->SetInsertionPoint(0);
    wxSpinEvent down(wxEVT_SPIN_DOWN, engine.GetElemHandle("spin")->GetId());
    down.SetEventObject(engine.GetElemHandle("spin"));
    engine.GetElemHandle("spin")->ProcessWindowEvent(down);
    EXPECT_EQ(box->GetTimeText(), "16:06");

    box->SetValue("lunch time");  // as a paste would
    // Flush runs the queued correction that puts back the last valid time.
    Flush();
    EXPECT_EQ(box->GetValue(), "16:06");
    // A one-digit hour is accepted and stored padded.
    box->SetValue("9:15");
    EXPECT_EQ(box->GetTimeText(), "09:15");
    // An hour out of range is refused and the shown time is kept.
    EXPECT_FALSE(box->SetTimeText("25:00"));
    EXPECT_EQ(box->GetTimeText(), "09:15");
}

TEST_F(LayoutEngineTest, ControlGroupsShowOneGroupAtATime) {
    auto make = [&] { return new wxPanel(panel, wxID_ANY); };
    wxWindow *a1 = make(), *a2 = make(), *b1 = make(), *b2 = make();
    std::vector<std::string> calls;
    // Groups map names to controls; b also has a guard that picks which of its controls to show
    // from the switch arguments; each group has a callback with a stored argument, 7 for a and
    // null for b.
    VariableGUIManager groups(
        {{"a", {a1, a2}}, {"b", {b1, b2}}},
        {{"b",
          [&](const std::string&, const VariableGUIManager::Controls& c, const nlohmann::json& args) {
              // The guard keeps only the first control for "first only" and all of them otherwise.
              return args == "first only" ? VariableGUIManager::Controls{c[0]} : c;
          }}},
        {{"a", {[&](const nlohmann::json& arg) { calls.push_back("a:" + arg.dump()); }, 7}},
         {"b", {[&](const nlohmann::json& arg) { calls.push_back("b:" + arg.dump()); }, nullptr}}});
    auto shown = [&] {
        std::string s;
        const std::vector<std::pair<wxWindow*, const char*>> all = {{a1, "a1"}, {a2, "a2"}, {b1, "b1"}, {b2, "b2"}};
        for (auto [w, n] : all)
            if (w->IsShown()) s += n;
        return s;
    };
    // Everything starts hidden, so shown() reflects only what SwitchElement turns on.
    for (wxWindow* w : {a1, a2, b1, b2}) w->Hide();

    groups.SwitchElement("a");
    EXPECT_EQ(shown(), "a1a2");
    groups.SwitchElement("b", "first only");
    EXPECT_EQ(shown(), "b1");
    groups.SwitchElement("b", nullptr);  // same group, no force: the guard is not asked again
    EXPECT_EQ(shown(), "b1");
    // Forcing runs the guard again with null args, so both b controls show.
    groups.SwitchElement("b", nullptr, true);
    EXPECT_EQ(shown(), "b1b2");
    // An unknown name hides everything and clears the current group; no callback runs for it.
    groups.SwitchElement("none");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(groups.GetCurrent(), "");
    // Each callback receives its own stored argument, not the arguments given to SwitchElement,
    // and b's ran on all three switches, the unforced repeat included.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7", "b:null", "b:null", "b:null"}));
}

// CollectWordingItem gathers the title and the label and check box that carry strResource; choice
// controls are relabelled separately, by UpdateRadioboxRes and UpdateComboboxRes.
TEST_F(LayoutEngineTest, WordingItemsRelabelSimpleControlsAndTheTitle) {
    GuiElementList layout;
    layout.push_back({.name = "lbl", .type = "label", .pos = wxPoint(0, 0), .caption = "Name", .strResource = "name"});
    layout.push_back(
        {.name = "ckbx", .type = "checkbox", .pos = wxPoint(0, 20), .caption = "Keep", .strResource = "keep"});
    layout.push_back({.name = "cmbx",
                      .type = "combobox",
                      .pos = wxPoint(0, 40),
                      .strResource = "ignored",
                      .choices = {"one", "two"},
                      .initSel = 1,
                      .style = wxCB_READONLY});
    layout.push_back({.name = "rdbx",
                      .type = "radiobox",
                      .pos = wxPoint(0, 80),
                      .caption = "Mode",
                      .strResource = "mode",
                      .choices = {"on", "off"}});
    GuiLayoutEngine engine(panel, std::move(layout));
    ASSERT_EQ(engine.MakeLayout(), std::nullopt);

    auto items = GuiCommon::CollectWordingItem(frame, "title", engine.GetElements());
    ASSERT_EQ(items.size(), 3u);  // title, label, check box
    std::map<std::string, std::string> german = {{"title", "Titel"}, {"name", "Name:"}, {"mode", "Modus"},
                                                 {"on", "Ein"},      {"off", "Aus"},    {"one", "eins"},
                                                 {"two", "zwei"}};
    // Unknown ids give nullopt, as keep does.
    WordLookupFn lookup = [&](const std::string& id) -> std::optional<std::string> {
        auto it = german.find(id);
        return it == german.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    GuiCommon::ApplyWording(items, lookup, "Deutsch");
    EXPECT_EQ(frame->GetTitle(), "Titel");
    EXPECT_EQ(engine.GetElemHandle("lbl")->GetLabel(), "Name:");
    EXPECT_EQ(engine.GetElemHandle("ckbx")->GetLabel(), "Keep");  // no text: left as it was

    auto* box = engine.GetElem<wxRadioBox>("rdbx");
    // The radio box's choices are relabelled by id, in order.
    EXPECT_TRUE(GuiCommon::UpdateRadioboxRes(box, lookup, "mode", {"on", "off"}));
    EXPECT_EQ(box->GetString(1), "Aus");
    auto* combo = engine.GetElem<wxComboBox>("cmbx");
    // Relabelling keeps the current selection, and any id without text makes the call return
    // false.
    EXPECT_TRUE(GuiCommon::UpdateComboboxRes(combo, lookup, {"one", "two"}));
    EXPECT_EQ(combo->GetString(0), "eins");
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_FALSE(GuiCommon::UpdateComboboxRes(combo, lookup, {"one", "missing"}));
}

TEST_F(LayoutEngineTest, CheckListTicksByTextAndReportsTickedTexts) {
    GuiLayoutEngine engine(panel, {GuiElement{.name = "items",
                                              .type = "checklistbox",
                                              .pos = wxPoint(0, 0),
                                              .size = wxSize(80, 80),
                                              .choices = {"r", "s", "t"}}});
    ASSERT_EQ(engine.MakeLayout(), std::nullopt);
    auto* box = engine.GetElem<wxCheckListBox>("items");
    // Items are ticked by text; absent matches nothing and is skipped.
    UtilWxGUI::SetSelectedItemList(box, std::vector<std::string>{"t", "s", "absent"});
    // Indices come in list order, 1 then 2, not in the order the texts were given.
    EXPECT_EQ(engine.GetElemValue("items"), nlohmann::json({1, 2}));
    auto upper = [](const std::string& s) { return std::string(1, static_cast<char>(std::toupper(s[0]))); };
    // Ticked texts pass through the mapper, again in list order.
    EXPECT_EQ(UtilWxGUI::GetSelectedItemList(box, upper), (std::vector<std::string>{"S", "T"}));
    // nullopt with false clears every tick.
    UtilWxGUI::SetSelectedItemList(box, std::nullopt, false);
    EXPECT_EQ(engine.GetElemValue("items"), nlohmann::json::array());
}
