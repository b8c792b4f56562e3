/*
 * Answers language and locale look-ups: names against the LANGUAGES table, and system locales
 * against a map built once when the program starts.
 */
#include "WordingConst.h"

namespace glx::WordingConst {

// A linear, case-sensitive scan over the seven entries: "German" is found, "german" gives null.
const LanguageInfo* FindLanguage(std::string_view name) {
    for (const LanguageInfo& lang : LANGUAGES)
        if (name == lang.name) return &lang;
    return nullptr;
}

namespace {
// Each locale in a group maps to that group's language; English locales are absent because a
// missing locale already means English.
std::map<std::string, std::string> BuildLocaleMap() {
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {LANG_GERMAN, {"de", "de_de", "de_at", "de_be", "de_ch", "de_lu"}},
        {LANG_FRENCH, {"fr", "fr_fr", "fr_be", "fr_ca", "fr_ch", "fr_lu"}},
        {LANG_ITALIAN, {"it", "it_it", "it_ch"}},
        {LANG_SPANISH,
         {"es",    "es_es", "es_ar", "es_bo", "es_cl", "es_co", "es_cr", "es_do", "es_ec", "es_gt", "es_hn",
          "es_mx", "es_ni", "es_pa", "es_pe", "es_pr", "es_py", "es_sv", "es_us", "es_uy", "es_ve"}},
        {LANG_DUTCH, {"nl", "nl_nl", "nl_be"}},
        {LANG_CHINESE_S, {"zh", "zh_cn", "zh_sg"}},
    };
    std::map<std::string, std::string> map;
    for (const auto& [language, locales] : groups)
        for (const char* locale : locales) map[locale] = language;
    return map;
}
}  // namespace

const std::map<std::string, std::string> GUI_LOCALE_LANG_MAP = BuildLocaleMap();

// Expects lower case with an underscore: "de_ch" gives "German", "de_CH" or "de-ch" gives nothing.
std::optional<std::string> LookupLocaleLanguage(const std::string& lowerLocale) {
    auto it = GUI_LOCALE_LANG_MAP.find(lowerLocale);
    if (it == GUI_LOCALE_LANG_MAP.end()) return std::nullopt;
    return it->second;
}

}  // namespace glx::WordingConst
