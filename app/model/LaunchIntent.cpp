// Launch intents, the browser table and the URL check (see LaunchIntent.h).
#include "LaunchIntent.h"

#include "UtilDebug.h"
#include "UtilNetwork.h"
#include "WordingNames.h"

namespace glx::Common {

namespace {

// Every Panel Browser intent the format builds carries its URL as this extra, and the encoded
// URL never holds a raw "url=" of its own; a bare "url=" also occurs inside plain web addresses
// ("...?url=https://..."), which must not make a Web Browser link read as a Panel Browser one.
constexpr std::string_view URL_KEY = ";S.url=";
constexpr std::string_view URL_SCHEME_START = "http";
constexpr std::string_view INTENT_END = ";end";
constexpr std::string_view INTENT_MARK = "#Intent;";
constexpr std::string_view COMPONENT_KEY = ";component=";
constexpr std::string_view COMPONENT_PREFIX = "component=";

// Last occurrence of `needle` that starts at or before `maxStart`.
size_t RFindAtOrBefore(std::string_view text, std::string_view needle, size_t maxStart) {
    if (maxStart == std::string_view::npos || text.size() < needle.size()) return std::string_view::npos;
    return text.rfind(needle, maxStart);
}

// The text after the last ";component=" that still leaves room before `stop`, up to `stop`;
// nullopt when there is none. Starting the search at the latest possible place and walking
// back is what a greedy "anything, then ;component=" match would pick.
std::optional<std::string_view> ComponentBefore(std::string_view intent, size_t stop) {
    if (stop == std::string_view::npos || stop < COMPONENT_KEY.size()) return std::nullopt;
    size_t c = RFindAtOrBefore(intent, COMPONENT_KEY, stop - COMPONENT_KEY.size());
    if (c == std::string_view::npos) return std::nullopt;
    return intent.substr(c + 1, stop - (c + 1));
}

std::optional<std::string_view> PanelBrowserUrl(std::string_view intent) {
    if (!intent.ends_with(INTENT_END)) return std::nullopt;
    const size_t end = intent.size() - INTENT_END.size();
    const size_t minSpan = URL_KEY.size() + URL_SCHEME_START.size();
    if (end < minSpan) return std::nullopt;
    // The last ";S.url=" whose value starts with "http"; an earlier one counts only when every
    // later one is followed by something else.
    size_t k = RFindAtOrBefore(intent, URL_KEY, end - minSpan);
    while (k != std::string_view::npos) {
        if (intent.substr(k + URL_KEY.size()).starts_with(URL_SCHEME_START))
            return intent.substr(k + URL_KEY.size(), end - (k + URL_KEY.size()));
        if (k == 0) break;
        k = intent.rfind(URL_KEY, k - 1);
    }
    return std::nullopt;
}

std::optional<std::string_view> WebBrowserUrl(std::string_view intent) {
    if (!intent.starts_with(URL_SCHEME_START)) return std::nullopt;
    size_t mark = intent.rfind(INTENT_MARK);
    if (mark == std::string_view::npos || mark < URL_SCHEME_START.size()) return std::nullopt;
    return intent.substr(0, mark);
}

// Length in bytes of the UTF-8 character starting at `pos`, or 0 when the bytes there are not
// a valid sequence.
size_t Utf8CharLength(std::string_view s, size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    size_t len;
    unsigned cp;
    if (b0 < 0x80) return 1;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + len > s.size()) return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr unsigned MIN_CP[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN_CP[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsUrlAsciiChar(unsigned char c) {
    return (c >= 32 && c <= 126) || c == '\r' || c == '\n';
}

// The part of a URL after "http://" or "https://"; nullopt for another start.
std::optional<std::string_view> AfterHttpScheme(std::string_view url) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (url.starts_with(scheme)) return url.substr(scheme.size());
    return std::nullopt;
}

// A row value as text, for comparisons with the table; nullopt for NULL and non-text values.
std::optional<std::string> RowText(const LauncherRow& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool RowIntEquals(const LauncherRow& row, const char* key, std::int64_t expected) {
    auto it = row.find(key);
    return it != row.end() && it->is_number_integer() && it->get<long long>() == expected;
}

}  // namespace

const BrowserInfo* FindBrowserInfo(std::string_view browserType) {
    for (const BrowserInfo& b : SHORTCUT_INFO_MAP)
        if (b.type == browserType) return &b;
    return nullptr;
}

std::string ExtractURL(std::string_view browserType, std::string_view intent) {
    const BrowserInfo* info = FindBrowserInfo(browserType);
    if (info == nullptr) {
        GLX_ERR("Unknown browser type \"%s\".", browserType);
        return {};
    }
    std::optional<std::string_view> url =
        info->pattern == BrowserUrlPattern::AfterLastUrlKey ? PanelBrowserUrl(intent) : WebBrowserUrl(intent);
    if (!url) return {};
    return info->quoteUrl ? UtilNetwork::UnQuoteURLPlus(*url) : std::string(*url);
}

std::string ConstructIntentURL(std::string_view browserType, std::string_view intentFormat, std::string_view url) {
    const BrowserInfo* info = FindBrowserInfo(browserType);
    if (info == nullptr) {
        GLX_ERR("Unknown browser type \"%s\".", browserType);
        return {};
    }
    const std::string value = info->quoteUrl ? UtilNetwork::QuoteURLPlus(url) : std::string(url);
    std::string out(intentFormat);
    if (size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

std::optional<std::string> GetBrowserTypeOfIntent(std::string_view intent) {
    for (const BrowserInfo& b : SHORTCUT_INFO_MAP)
        if (!ExtractURL(b.type, intent).empty()) return std::string(b.type);
    return std::nullopt;
}

std::optional<std::string> GetBrowserType(const LauncherRow& row) {
    if (!row.is_object()) return std::nullopt;
    std::optional<std::string> intent = RowText(row, DB_COL_INTENT);
    if (!intent) return std::nullopt;
    return GetBrowserTypeOfIntent(*intent);
}

ErrorInfo IsURLValid(std::string_view url, bool asciiOnly) {
    using Ids = WordingNameList::MSG_POPUP;
    // Positions and lengths count characters, not bytes.
    size_t chars = 0;
    for (size_t pos = 0; pos < url.size();) {
        size_t len = Utf8CharLength(url, pos);
        ++chars;
        if (asciiOnly && (len != 1 || !IsUrlAsciiChar(static_cast<unsigned char>(url[pos])))) {
            // Broken UTF-8 is shown as the replacement character rather than as raw bytes.
            std::string ch = len == 0 ? std::string("\xEF\xBF\xBD") : std::string(url.substr(pos, len));
            return WordRef(Ids::non_ascii_found_in_url, {std::to_string(chars), ch});
        }
        pos += len == 0 ? 1 : len;
    }
    // "." of the pattern matches no line break, so a line break anywhere after the scheme fails.
    std::optional<std::string_view> rest = AfterHttpScheme(url);
    if (!rest || rest->empty() || rest->find_first_of("\r\n") != std::string_view::npos)
        return WordRef(Ids::invalid_url_format);
    if (chars > MAX_URL_LENGTH) return WordRef(Ids::url_too_long, {std::to_string(MAX_URL_LENGTH)});
    if (chars > WARNING_URL_LENGTH)
        GLX_WRN("URL of %d characters is longer than the recommended %d.", chars, WARNING_URL_LENGTH);
    return std::nullopt;
}

std::string ExtractIntentComponent(std::string_view intent) {
    std::optional<std::string_view> c = ComponentBefore(intent, intent.rfind(INTENT_END));
    if (!c) {
        GLX_WRN("No component found in intent: %s.", intent.substr(0, MAX_DUMP_TEXT_LENGTH));
        return std::string(intent);
    }
    return std::string(*c);
}

std::string ExtractIntentPartComponent(std::string_view intent) {
    if (intent.empty()) {
        GLX_WRN("Input intent is empty.");
        return std::string(intent);
    }
    std::optional<std::string_view> c = ComponentBefore(intent, intent.rfind('/'));
    if (!c || *c == LEGACY_APP_PART_COMPONENT) return std::string(intent);
    return std::string(*c);
}

bool IsTargetIntent(std::string_view a, std::string_view b) {
    return ExtractIntentPartComponent(a) == ExtractIntentPartComponent(b);
}

bool IsTargetIntentInList(std::string_view intent, const std::vector<std::string>& intentList) {
    if (intentList.empty()) {
        GLX_WRN("Input intentList is empty.");
        return false;
    }
    const std::string target = ExtractIntentPartComponent(intent);
    for (const std::string& entry : intentList)
        if (ExtractIntentPartComponent(entry) == target) return true;
    return false;
}

bool IsCustomApp(const LauncherRow& row, const std::vector<ClassicAppIcon>& classicApps) {
    if (!row.is_object()) return false;
    for (const char* key :
         {DB_COL_ITEM_TYPE, DB_COL_ICON_PACKAGE, DB_COL_ICON_RESOURCE, DB_COL_TITLE, DB_COL_ICON_TYPE, DB_COL_INTENT})
        if (!row.contains(key)) return false;
    if (!RowIntEquals(row, DB_COL_ITEM_TYPE, DB_ITEM_TYPE_SHORTCUT)) return false;
    std::optional<std::string> intent = RowText(row, DB_COL_INTENT);
    if (!intent) return false;
    if (GetBrowserTypeOfIntent(*intent)) return false;
    if (!RowIntEquals(row, DB_COL_ICON_TYPE, DB_ICON_TYPE_BITMAP)) return false;

    const std::optional<std::string> pkg = RowText(row, DB_COL_ICON_PACKAGE);
    const std::optional<std::string> res = RowText(row, DB_COL_ICON_RESOURCE);
    const std::string target = ExtractIntentPartComponent(*intent);
    for (const ClassicAppIcon& classic : classicApps)
        if (ExtractIntentPartComponent(classic.intent) == target)
            return pkg == classic.iconPkg && res == classic.iconRes;

    std::string_view package = target;
    if (package.starts_with(COMPONENT_PREFIX)) package.remove_prefix(COMPONENT_PREFIX.size());
    return pkg == package && res == package;
}

}  // namespace glx::Common
