// A screen model on a recording view, with layouts built in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BuiltinApps.h"
#include "ScreenModel.h"
#include "ScreenNames.h"
#include "ScriptedUserServices.h"
#include "StrFormat.h"

namespace glx::test {

// Writes down every request for pictures; an item id listed in failOn makes its drawing fail.
class RecordingView : public ScreenView {
public:
    // Each view call appends one line of text here in call order, so a test can compare whole
    // sequences; LoadPages clears it after loading so that only later calls are checked.
    std::vector<std::string> ops;
    // Ids whose CreateItemLayers or RedrawItemLayers calls fail; the call is still recorded before
    // Fail decides the result.
    std::set<std::int64_t> failOn;
    // When set, a failing item throws std::runtime_error instead of returning an error value.
    bool throwOnFail = false;

    void CreateBasicLayers(ScreenSize s) override { Add(Format("basic %dx%d", s.width, s.height)); }
    void ShowLoadingLook() override { Add("loading"); }
    void ClearToBasicLayers() override { Add("clear"); }
    void ResizeDesigner(ScreenSize s) override { Add(Format("resize %dx%d", s.width, s.height)); }
    // The profile version is recorded, so a test can see which profile the configuration layers
    // were built from.
    void CreateConfigLayers(const ScreenLook& look) override { Add("config " + look.profile.version); }
    void CreateCellLayers(int page) override { Add(Format("cells %d", page)); }
    // One entry per cell: page 2, cell 5 occupied is recorded as "cell 2/5 on".
    void SetCellImage(int page, int cell, bool occupied) override {
        Add(Format("cell %d/%d %s", page, cell, occupied ? "on" : "off"));
    }
    // Never fails; the recorded text tells a repaint apart from a plain draw.
    ErrorInfo SetWallpaper(bool repaint) override {
        Add(repaint ? "wallpaper repaint" : "wallpaper");
        return std::nullopt;
    }
    // The op is recorded even for an id in failOn, so a test sees both the attempt and its
    // failure; the flag argument is ignored.
    ErrorInfo CreateItemLayers(const ScreenItem& item, int offset, bool) override {
        Add(Format("create %d @%d", item.id, offset));
        return Fail(item);
    }
    ErrorInfo RedrawItemLayers(const ScreenItem& item, int offset) override {
        Add(Format("redraw %d @%d", item.id, offset));
        return Fail(item);
    }
    void DeleteItemLayers(const ScreenItem& item) override { Add(Format("delete %d", item.id)); }
    // item.position is read at call time, so the record shows the position the model handed over
    // with the animation.
    void AnimateItem(const ScreenItem& item, int offset, bool) override {
        Add(Format("animate %d to %d @%d", item.id, item.position, offset));
    }
    // Only the two pages are recorded; the slide amount and the flag are dropped, so tests cannot
    // check them through ops.
    void SwitchPage(int from, int to, int slid, bool) override { Add(Format("switch %d>%d", from, to)); }
    void ShowFocus(const ScreenRect& r) override { Add(Format("focus %d,%d %dx%d", r.x, r.y, r.width, r.height)); }
    void HideFocus() override { Add("unfocus"); }
    void FinishLoad() override { Add("finish"); }
    // Nothing is recorded here, so recorded sequences do not depend on how often the model
    // repaints.
    void Repaint() override {}

    // Icon layers are "icon_<id>"; a layer's rectangle is what a test put into `rects`.
    std::map<std::string, ScreenRect> rects;
    // The names match the keys a test puts into rects: item 7 gives "icon_7".
    std::string ItemIconLayer(const ScreenItem& item) const override { return Format("icon_%d", item.id); }
    std::vector<std::string> FixedLayerNames() const override { return {designer::LAYER_BACKGROUND}; }
    // A layer with no entry in rects yields nullopt, the same answer as for a layer that does not
    // exist.
    std::optional<ScreenRect> LayerRect(const std::string& layer) const override {
        auto it = rects.find(layer);
        return it == rects.end() ? std::nullopt : std::optional<ScreenRect>(it->second);
    }
    // Returns bg_<id> and text_<id> as the layers that go with the icon; the view creates neither
    // of them.
    std::vector<std::string> LiftItem(const ScreenItem& item) override {
        Add(Format("lift %d", item.id));
        return {Format("bg_%d", item.id), Format("text_%d", item.id)};
    }
    void EndLift() override { Add("endlift"); }
    void SlideBack(int delta) override { Add(Format("slideback %d", delta)); }

    // Matches whole entries only: "cells 2" is not found by Has("cells").
    bool Has(const std::string& op) const { return std::find(ops.begin(), ops.end(), op) != ops.end(); }
    // The recorded operations that start with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        // rfind with start position 0 can only match at index 0, so this is a starts-with test;
        // the prefix "cell" also picks up "cells 2".
        for (const auto& o : ops)
            if (o.rfind(prefix, 0) == 0) out.push_back(o);
        return out;
    }

private:
    void Add(std::string op) { ops.push_back(std::move(op)); }
    // An id not in failOn succeeds even when throwOnFail is set; an id in failOn either throws or
    // returns INTERNAL_ERROR.
    ErrorInfo Fail(const ScreenItem& item) {
        if (!failOn.contains(item.id)) return std::nullopt;
        if (throwOnFail) throw std::runtime_error("no picture");
        return WordRef(INTERNAL_ERROR);
    }
};

// Default intent for items built by ItemCfg.
inline const std::string APP_INTENT = "#Intent;action=android.intent.action.MAIN;component=com.example.scan/.Main;end";

// The profile lookup is dereferenced without a check, so version must name a known profile.
inline nlohmann::json ProfileJson(const char* version) {
    return Common::ScreenProfileToJson(*Common::FindScreenProfile(version));
}

// An item configuration as the configuration set hands it over.
inline nlohmann::json ItemCfg(std::int64_t id, const char* type, int row, int col, int rows = 1, int cols = 1,
                              std::string intent = APP_INTENT, std::string text = "") {
    // An empty text gets a default: id 3 becomes "Item 3", so a blank title cannot be set through
    // this helper.
    if (text.empty()) text = "Item " + std::to_string(id);
    // Position and span are [row, col] and [rows, cols] arrays; icon 3 is "icon3.png".
    nlohmann::json item = {{"type", type},
                           {"screen_id", id},
                           {"text", text},
                           {"icon", std::string("icon") + std::to_string(id) + ".png"},
                           {"intent", intent},
                           {"position", nlohmann::json::array({row, col})},
                           {"span", nlohmann::json::array({rows, cols})}};
    // Widgets get widget_id = id + 100 (id 4 gives 104) and a null icon.
    if (std::string(type) == Common::ITEM_TYPE_WIDGET) {
        item["widget_id"] = id + 100;
        item["icon"] = nullptr;
    }
    return item;
}

inline nlohmann::json UserToolsCfg(std::int64_t id, int row, int col) {
    // A 1x1 app with the user-tools intent and the title "User Tools".
    return ItemCfg(id, "app", row, col, 1, 1, std::string(Common::USER_TOOLS_INTENT), "User Tools");
}

// Pages from lists of item configurations.
inline nlohmann::json Layout(std::vector<std::vector<nlohmann::json>> pages) {
    // Each page becomes an object that holds its items under item_list; no pages gives an empty
    // array.
    nlohmann::json out = nlohmann::json::array();
    for (auto& items : pages) out.push_back({{"item_list", items}});
    return out;
}

// The centre of a cell of the current page on the G2 grid.
inline ScreenPoint CellCentre(int cell, const char* version = "G2") {
    // The profile lookup is dereferenced unchecked. Integer halves round down: a cell at x 50 that
    // is 75 wide has its centre x at 87.
    const GridRecord& g = Common::FindScreenProfile(version)->itemGrid;
    const ScreenRect r = Common::GetCellRect(g, cell);
    return {r.x + r.width / 2, r.y + r.height / 2};
}

class ScreenModelTest : public ::testing::Test {
protected:
    // Each test starts from a booted model.
    void SetUp() override { model.Boot(); }

    // Loads pages and shows `page` (the load ends on the middle page).
    void LoadPages(std::vector<std::vector<nlohmann::json>> pages, int page = 2, const char* version = "G2") {
        ScreenLoadResult r = model.Load(ProfileJson(version), Layout(std::move(pages)));
        // An ASSERT in a void helper returns only from the helper, and the test keeps running;
        // r.error->id is evaluated only when the assertion fails.
        ASSERT_FALSE(r.error) << r.error->id;
        // The switch happens only when the requested page differs from the one the load ended on.
        if (page != model.CurrentPage()) model.SwitchToPage(page, 0, false);
        // The view log and the user-service records are cleared after the load and the switch, so
        // a test sees only what its own steps cause.
        view.ops.clear();
        user->Clear();
    }
    // The item ids of a page in the order the configuration list gives them.
    std::vector<std::int64_t> IdsOfPage(int page) {
        std::vector<std::int64_t> ids;
        // page indexes the outer array of the list; each entry's screen_id is read as the item id.
        const nlohmann::json list = *model.GetCfgList();
        for (const auto& item : list[page]) ids.push_back(item["screen_id"].get<std::int64_t>());
        return ids;
    }
    std::vector<std::string> StatusIds() {
        std::vector<std::string> ids;
        for (const auto& s : user->Statuses()) ids.push_back(s.id);
        return ids;
    }

    // Members are built in declaration order: the scope is built from user, and model gets the
    // view declared before it, so both exist when the model is built and outlive it.
    std::shared_ptr<ScriptedUserServices> user = ScriptedUserServices::Make();
    ScopedUserServices scope{user};
    RecordingView view;
    ScreenModel model{view};
};

}  // namespace glx::test
