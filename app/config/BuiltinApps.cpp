/*
 * Looks up the built-in app tables and builds the program list and completed launcher rows from a
 * loaded configuration. BuildIconMaps gathers icons by intent component from the layout rows and
 * the device's app list. FindAppIcon picks each app's icon from those maps, then the built-in
 * table, then the unknown icon. Build turns the priority document's functions and the app list's
 * widgets into program items. CompleteLayoutRows edits widget rows and icon-less app rows in
 * place, using a provider-to-widget map of the kind Build returns. Both record each built-in
 * picture they fall back to, once per store name, so the caller can store it.
 */
#include "BuiltinApps.h"

#include <algorithm>

#include "DealerAppDocs.h"
#include "SqliteNames.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "WorkAreaNames.h"

namespace glx {

using nlohmann::json;

namespace {

// Strips ASCII whitespace from both ends, so "  Copy " gives "Copy". Text made only of blanks, or
// empty text, gives an empty string.
std::string TrimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto b = text.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    // e is at or after b here, because at least one non-blank exists, so e - b + 1 is at least 1.
    const auto e = text.find_last_not_of(blanks);
    return std::string(text.substr(b, e - b + 1));
}

// Null for a non-object value or an absent key. The pointer points into obj and stays usable only
// while obj is not changed.
const json* Field(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A key holding a number, null or any other non-string gives nullopt, the same as a missing key.
std::optional<std::string> TextField(const json& obj, const char* key) {
    const json* v = Field(obj, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

// Only JSON integers count: 3 gives 3, while 3.0 or "3" give nullopt.
std::optional<long long> IntField(const json& obj, const char* key) {
    const json* v = Field(obj, key);
    if (v && v->is_number_integer()) return v->get<long long>();
    return std::nullopt;
}

// ASCII letters, digits and underscore only, so a dot or hyphen fails the widget-name test.
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// nullopt becomes JSON null, so ToJson writes every key even when it has no value.
json OptJson(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}
json OptJson(const std::optional<int>& v) {
    return v ? json(*v) : json(nullptr);
}

// Only choices that fell back to the built-in table are recorded, and a store name already present
// is not added again, so the first image given for a name is kept.
void NoteBuiltinIcon(std::vector<BuiltinIconUse>& uses, const IconChoice& choice) {
    if (!choice.builtin) return;
    const bool known =
        std::any_of(uses.begin(), uses.end(), [&](const BuiltinIconUse& u) { return u.storeName == choice.icon; });
    if (!known) uses.push_back({choice.icon, std::string(choice.builtin->iconImage)});
}

}  // namespace

// Only spaces are replaced: "Copier (Classic)" becomes "Copier_(Classic).png", keeping the
// parentheses.
std::string BuiltinApp::IconStoreName() const {
    std::string name(engName);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name + ".png";
}

namespace Common {

// Rows are tried in table order and the first one that IsTargetIntent accepts wins.
const ClassicAttr* FindClassicAttr(std::string_view intent) {
    for (const ClassicAttr& a : CLASSIC_DEFAULT_ATTR_MAP)
        if (IsTargetIntent(intent, a.intent)) return &a;
    return nullptr;
}

// Exact text comparison, so the G2 and G2.5 forms of a classic intent are different keys.
const BuiltinApp* FindBuiltinApp(std::string_view intent) {
    for (const BuiltinApp& row : BUILT_IN_APP_TABLE)
        if (row.intent == intent) return &row;
    return nullptr;
}

std::map<std::string, const BuiltinApp*> BuildComponentTable(const BuiltinApp* rows, std::size_t count) {
    std::map<std::string, const BuiltinApp*> table;
    // Rows whose intents share a component overwrite one another, so the later row is the one
    // kept. The pointers point into rows, which must outlive the map.
    for (std::size_t i = 0; i < count; ++i) table[ExtractIntentComponent(rows[i].intent)] = &rows[i];
    return table;
}

const std::map<std::string, const BuiltinApp*>& BUILT_IN_APP_TABLE_LIGHT() {
    // Built once on first call. Its pointers point into the constexpr table and stay valid for the
    // whole run.
    static const auto table = BuildComponentTable(BUILT_IN_APP_TABLE.data(), BUILT_IN_APP_TABLE.size());
    return table;
}

const std::vector<ClassicAppIcon>& ClassicAppIcons() {
    static const auto icons = [] {
        std::vector<ClassicAppIcon> out;
        // One entry per classic intent, in list order. An intent with no table row still gets an
        // entry, with both icon fields empty.
        for (std::string_view intent : CLASSIC_INTENT_LIST) {
            const BuiltinApp* row = FindBuiltinApp(intent);
            ClassicAppIcon icon{std::string(intent), std::nullopt, std::nullopt};
            if (row && row->iconPkg) icon.iconPkg = std::string(*row->iconPkg);
            if (row && row->iconRes) icon.iconRes = std::string(*row->iconRes);
            out.push_back(std::move(icon));
        }
        return out;
    }();
    return icons;
}

std::vector<const BuiltinApp*> MustHaveApps() {
    std::vector<const BuiltinApp*> out;
    // isMust left as nullopt counts as false. The result follows table order.
    for (const BuiltinApp& row : BUILT_IN_APP_TABLE)
        if (row.IsMust()) out.push_back(&row);
    return out;
}

}  // namespace Common

// ---- Program list -------------------------------------------------------------------------------

json ProgramItem::ToJson() const {
    // Widgets carry a size and a null icon but no icon type, package or resource keys. Apps carry
    // those keys but no size.
    if (IsWidget())
        return {{"type", Common::ITEM_TYPE_WIDGET},
                {"icon", nullptr},
                {"name", name},
                {"intent", intent},
                {"width", width},
                {"height", height}};
    return {{"type", Common::ITEM_TYPE_APP},
            {"name", name},
            {"intent", intent},
            {"icon", OptJson(icon)},
            {Common::DB_COL_ICON_TYPE, OptJson(iconType)},
            {Common::DB_COL_ICON_PACKAGE, OptJson(iconPackage)},
            {Common::DB_COL_ICON_RESOURCE, OptJson(iconResource)}};
}

json ProgramListResult::ToJson() const {
    // An empty item list gives [], not null.
    json list = json::array();
    for (const ProgramItem& item : items) list.push_back(item.ToJson());
    return list;
}

IconMaps ProgramList::BuildIconMaps(const json& layoutRows, const json& appList) {
    IconMaps maps;
    if (layoutRows.is_array()) {
        for (const json& row : layoutRows) {
            const auto type = IntField(row, Common::DB_COL_ITEM_TYPE);
            // Non-object rows, rows without an integer item type, and widget rows are skipped.
            if (!type || (*type != Common::DB_ITEM_TYPE_APP && *type != Common::DB_ITEM_TYPE_SHORTCUT)) continue;
            const auto icon = TextField(row, Common::DB_COL_ICON);
            const auto intent = TextField(row, Common::DB_COL_INTENT);
            if (!icon || icon->empty() || !intent) continue;
            // A custom app shows the dealer's own icon under another app's intent; that icon
            // must not become the icon of the app itself.
            if (Common::IsCustomApp(row, Common::ClassicAppIcons())) continue;
            // Later rows with the same component overwrite earlier ones in every map.
            const std::string c = Common::ExtractIntentComponent(*intent);
            maps.layoutIcon[c] = *icon;
            // Type, package and resource are stored only when present with the right JSON type. An
            // absent one leaves its key out, so FindAppIcon falls back to the built-in row for
            // that field alone.
            if (auto t = IntField(row, Common::DB_COL_ICON_TYPE)) maps.layoutIconType[c] = static_cast<int>(*t);
            if (auto p = TextField(row, Common::DB_COL_ICON_PACKAGE)) maps.layoutIconPackage[c] = *p;
            if (auto r = TextField(row, Common::DB_COL_ICON_RESOURCE)) maps.layoutIconResource[c] = *r;
        }
    }
    if (appList.is_array()) {
        for (const json& entry : appList) {
            const json* widget = Field(entry, "isWidget");
            // Only a boolean true marks a widget. A string "true" or a missing key makes the entry
            // count as an app.
            if (widget && widget->is_boolean() && widget->get<bool>()) continue;
            const auto icon = TextField(entry, "icon");
            const auto intent = TextField(entry, "intent");
            if (!icon || icon->empty() || !intent) continue;
            maps.appListIcon[Common::ExtractIntentComponent(*intent)] = *icon;
        }
    }
    return maps;
}

IconChoice ProgramList::FindAppIcon(const IconMaps& maps, const std::string& name, const std::string& intent) {
    IconChoice choice;
    const std::string c = Common::ExtractIntentComponent(intent);
    const auto& table = Common::BUILT_IN_APP_TABLE_LIGHT();
    const auto row = table.find(c);
    const BuiltinApp* builtin = row == table.end() ? nullptr : row->second;

    // Example: a component absent from the layout map but present in the app-list map takes its
    // icon from the app list, yet its type, package and resource still come from the built-in row
    // below.
    if (auto it = maps.layoutIcon.find(c); it != maps.layoutIcon.end()) {
        choice.icon = it->second;
    } else if (auto it2 = maps.appListIcon.find(c); it2 != maps.appListIcon.end()) {
        choice.icon = it2->second;
    } else if (builtin) {
        choice.icon = builtin->IconStoreName();
        // builtin is set only on this branch. It is what makes NoteBuiltinIcon record a picture to
        // store.
        choice.builtin = builtin;
    } else {
        GLX_WRN("No icon found for app \"%s\" (%s); the unknown icon is used.", name, c);
        choice.icon = Common::UNKNOWN_ICON_NAME;
    }

    if (auto it = maps.layoutIconType.find(c); it != maps.layoutIconType.end())
        choice.iconType = it->second;
    else if (builtin)
        choice.iconType = builtin->iconType;

    if (auto it = maps.layoutIconPackage.find(c); it != maps.layoutIconPackage.end())
        choice.iconPackage = it->second;
    else if (builtin && builtin->iconPkg && !builtin->iconPkg->empty())
        choice.iconPackage = std::string(*builtin->iconPkg);

    if (auto it = maps.layoutIconResource.find(c); it != maps.layoutIconResource.end())
        choice.iconResource = it->second;
    else if (builtin && builtin->iconRes && !builtin->iconRes->empty())
        choice.iconResource = std::string(*builtin->iconRes);
    return choice;
}

ProgramListResult ProgramList::Build(const json& priority, const json& appList, const IconMaps& maps) {
    ProgramListResult result;
    // On every error return, items, widgets and builtinIcons stay empty.
    if (priority.is_null()) {
        result.error = "No priority data found to construct program list.";
        GLX_ERR("%s", *result.error);
        return result;
    }
    if (auto bad = PriorityDoc::CheckShape(priority)) {
        result.error = *bad;
        GLX_ERR("%s", *bad);
        return result;
    }
    // Indexing without checks relies on CheckShape having accepted this path.
    // MakeCardPriorityDocument produces the same path.
    for (const json& func : priority[Common::FUNC_PRIORITY][Common::FUNC_PRIORITY_FUNC]) {
        const auto id = TextField(func, "id");
        const auto name = TextField(func, "name");
        if (!id || !name) {
            GLX_WRN("Priority function without id or name skipped: %s", func.dump());
            continue;
        }
        // The launcher's own function gets no item.
        if (PriorityDoc::IsLauncherFunction(*name, *id)) continue;
        const IconChoice choice = FindAppIcon(maps, *name, *id);
        ProgramItem item;
        item.name = *name;
        item.intent = *id;
        item.icon = choice.icon;
        item.iconType = choice.iconType;
        item.iconPackage = choice.iconPackage;
        item.iconResource = choice.iconResource;
        result.items.push_back(std::move(item));
        NoteBuiltinIcon(result.builtinIcons, choice);
    }
    // Widgets always follow all apps, in app-list order. A null or non-array app list simply adds
    // none.
    if (appList.is_array()) {
        for (const json& entry : appList) {
            const json* widget = Field(entry, "isWidget");
            if (!widget || !widget->is_boolean() || !widget->get<bool>()) continue;
            const auto provider = TextField(entry, "WIDGET_PROVIDER");
            if (!provider) {
                GLX_WRN("Widget without provider skipped: %s", entry.dump());
                continue;
            }
            ProgramItem item;
            item.type = Common::ITEM_TYPE_WIDGET;
            item.name = RenameWidget(TextField(entry, "name").value_or(""));
            item.intent = *provider;
            // Spans are checked where the widget is placed; an absent size counts as one cell.
            item.width = static_cast<int>(IntField(entry, "width").value_or(1));
            item.height = static_cast<int>(IntField(entry, "height").value_or(1));
            // The copy into the map must come before the move below. A provider listed twice keeps
            // only its last entry in the map but appears twice in items.
            result.widgets[*provider] = item;
            result.items.push_back(std::move(item));
        }
    }
    return result;
}

std::vector<BuiltinIconUse> ProgramList::CompleteLayoutRows(json& layoutRows, const IconMaps& maps,
                                                            const WidgetMap& widgets) {
    std::vector<BuiltinIconUse> uses;
    if (!layoutRows.is_array()) return uses;
    for (json& row : layoutRows) {
        const auto type = IntField(row, Common::DB_COL_ITEM_TYPE);
        if (!type) continue;
        // Used only in log text; a row without an id logs as null.
        const json rowId = row.is_object() && row.contains(Common::DB_COL_ID) ? row[Common::DB_COL_ID] : json();
        if (*type == Common::DB_ITEM_TYPE_WIDGET) {
            // On entry the title holds the provider; after this branch the intent holds it and the
            // title holds the display name.
            const auto provider = TextField(row, Common::DB_COL_TITLE);
            if (!provider || provider->empty()) {
                GLX_ERR("Widget row %s has no provider title.", rowId.dump());
                continue;
            }
            auto it = widgets.find(*provider);
            const std::string name =
                it != widgets.end() ? RenameWidget(it->second.name) : WidgetNameFromProvider(*provider);
            row[Common::DB_COL_INTENT] = *provider;
            row[Common::DB_COL_TITLE] = name;
            row[Common::DB_COL_ICON] = nullptr;
        } else if (*type == Common::DB_ITEM_TYPE_APP || *type == Common::DB_ITEM_TYPE_SHORTCUT) {
            const auto icon = TextField(row, Common::DB_COL_ICON);
            // Rows that already have an icon are left untouched.
            if (icon && !icon->empty()) continue;
            const auto intent = TextField(row, Common::DB_COL_INTENT);
            if (!intent) {
                GLX_ERR("Layout row %s has neither icon nor intent.", rowId.dump());
                continue;
            }
            // Only the icon column is written here. The row's icon type, package and resource stay
            // as they were.
            const IconChoice choice = FindAppIcon(maps, TextField(row, Common::DB_COL_TITLE).value_or(""), *intent);
            row[Common::DB_COL_ICON] = choice.icon;
            NoteBuiltinIcon(uses, choice);
        }
    }
    return uses;
}

std::string ProgramList::RenameWidget(const std::string& name) {
    constexpr std::string_view word = "Widget";
    std::string out;
    // Removes every case-sensitive "Widget" anywhere in the text: "FAX Receive Widget" gives "FAX
    // Receive " and then "FAX Receive", and "Widgets" gives "s".
    for (std::size_t i = 0; i < name.size();) {
        // Near the end of the name, compare sees fewer than six characters and does not match, so
        // no out-of-range read happens.
        if (name.compare(i, word.size(), word) == 0) {
            i += word.size();
        } else {
            out += name[i++];
        }
    }
    return TrimBlanks(out);
}

std::string ProgramList::WidgetNameFromProvider(const std::string& provider) {
    const std::string_view prefix = Common::WIDGET_PROVIDER_PREFIX;
    const std::string_view text = provider;
    // Splits at the first comma. Text without a comma falls through to the unknown name.
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) {
        const std::string_view pkg = text.substr(0, comma);
        const std::string_view cls = text.substr(comma + 1);
        // Example: "<prefix>tonerstate,<prefix>tonerstate.TonerState" passes both prefix tests and
        // yields "tonerstate".
        if (pkg.substr(0, prefix.size()) == prefix && cls.substr(0, prefix.size()) == prefix) {
            const std::string_view name = pkg.substr(prefix.size());
            const std::string_view rest = cls.substr(prefix.size());
            const auto dot = rest.find('.');
            // A package tail such as "a.b" fails here, because a dot is not a word character.
            const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), IsWordChar);
            // The class tail needs a dot that is neither its first nor its last character:
            // "copy.widget.X" passes, while "copy" or "copy." fail.
            const bool restOk = dot != std::string_view::npos && dot > 0 && dot + 1 < rest.size();
            if (nameOk && restOk) return std::string(name);
        }
    }
    GLX_WRN("Unknown widget provider \"%s\".", provider);
    return Common::UNKNOWN_WIDGET_NAME;
}

json ProgramList::MakeCardPriorityDocument() {
    json funcs = json::array();
    for (const BuiltinApp& row : Common::BUILT_IN_APP_TABLE)
        if (row.ForCard()) funcs.push_back({{"id", std::string(row.intent)}, {"name", std::string(row.engName)}});
    // The priority id is null. The function list sits under the same keys Build reads.
    return {{Common::PRIORITY_FUNC_ID, nullptr}, {Common::FUNC_PRIORITY, {{Common::FUNC_PRIORITY_FUNC, funcs}}}};
}

}  // namespace glx
