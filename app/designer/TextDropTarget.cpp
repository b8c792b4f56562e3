// Apps dropped on the designer's canvas as JSON text (see TextDropTarget.h).
#include "TextDropTarget.h"

#include "ScreenNames.h"
#include "UtilDebug.h"
#include "WordingNames.h"

namespace glx::designer {

using nlohmann::json;
using namespace Common;

namespace {

// Dropped text is foreign: only so much of it goes into the log.
constexpr size_t DROP_LOG_LENGTH = 200;

// Empty when the key is missing or holds a non-string value, so a number in the type field
// compares like no type at all.
std::string TextField(const json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Copy only over a free grid spot of a loaded screen. Every missing answer refuses: an unset
// callback, a hit map that is not an object, or no status or in-grid key. A missing in-item key
// defaults to true, which refuses as well.
DropAnswer mixinTextDropTarget::OnDragOver(int x, int y) const {
    if (m_screen.isLocked && m_screen.isLocked()) return DropAnswer::None;
    if (!m_screen.hitTest) return DropAnswer::None;
    const json hit = m_screen.hitTest(x, y);
    if (!hit.is_object()) return DropAnswer::None;
    const bool loaded = hit.value(HT_KEY_SCREEN_STATUS, std::string()) == SCREEN_STATUS_LOADED;
    const bool inGrid = hit.value(HT_KEY_IN_GRID, false);
    const bool inItem = hit.value(HT_KEY_IN_ITEM, true);
    return loaded && inGrid && !inItem ? DropAnswer::Copy : DropAnswer::None;
}

std::optional<json> mixinTextDropTarget::MatchProgram(const std::string& text, const json& programList) {
    // Parsed without exceptions: malformed text comes back as a discarded value instead of
    // throwing.
    const json record = json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        GLX_ERR("Dropped text is no app info: %s", text.substr(0, DROP_LOG_LENGTH));
        return std::nullopt;
    }
    const std::string type = TextField(record, AIK_TYPE);
    const std::string intent = TextField(record, AIK_INTENT);
    if ((type != ITEM_TYPE_APP && type != ITEM_TYPE_WIDGET) || intent.empty()) {
        GLX_ERR("Dropped record of type \"%s\" is neither an app nor a widget.", type.substr(0, DROP_LOG_LENGTH));
        return std::nullopt;
    }
    // The first entry with the same type and intent wins. A list that is not an array, such as the
    // null passed before a load, matches nothing.
    if (programList.is_array())
        for (const json& entry : programList)
            if (entry.is_object() && TextField(entry, AIK_TYPE) == type && TextField(entry, AIK_INTENT) == intent)
                return entry;
    GLX_ERR("Dropped %s \"%s\" is not in the program list.", type, intent.substr(0, DROP_LOG_LENGTH));
    return std::nullopt;
}

bool mixinTextDropTarget::OnDropText(int x, int y, const std::string& text) {
    if (m_screen.isLocked && m_screen.isLocked()) {
        GLX_DBG("Drop refused while a configuration loads.");
        return false;
    }
    auto report = [&](const ErrorInfo& err) {
        if (m_screen.reportError) m_screen.reportError(err);
    };
    // An unset programList callback passes null, so every drop then fails to match.
    const std::optional<json> entry = MatchProgram(text, m_screen.programList ? m_screen.programList() : json());
    if (!entry) {
        report(WordRef(INTERNAL_ERROR));
        return false;
    }
    // An unset addItem counts as a failure and is reported like one.
    ErrorInfo err = m_screen.addItem ? m_screen.addItem(*entry, ScreenPoint{x, y}) : ErrorInfo(WordRef(INTERNAL_ERROR));
    if (err) {
        report(err);
        return false;
    }
    // The name shown comes from the matched entry, not from the dropped text.
    if (m_screen.reportStatus)
        m_screen.reportStatus(WordRef(WordingNameList::MSG_STATUSBAR::added_app, {TextField(*entry, AIK_NAME)}));
    return true;
}

}  // namespace glx::designer
