/*
 * Holds the wording tables of every set per language, the current language index and the items
 * registered for relabelling. Tables come either from the compiled data, built lazily per set and
 * language in Table, or from a hand-made WordingSource copied at construction. Every look-up goes
 * through ResolveLanguage and then Table, which caches under m_tablesMutex. SwitchLanguage stores
 * the new index, calls each registered setter with its text found by LookupForSwitch, then fires
 * EVT_LANG_SWITCHED. Registrations are guarded by m_regMutex, and the language index is atomic so
 * worker threads read it without a lock.
 */
#include "WordingManager.h"

#include "WordingData.h"

namespace glx {

namespace {

// A compile-time string compare, stopping at the first difference or at the end of a: "eng" and
// "eng" both reach the terminator and match; "eng" and "en" stop at 'g' versus the terminator and
// do not.
constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Column k of the compiled texts is read as language k of LANGUAGES, both here and in Table, so
// the build fails if counts or table codes drift apart, instead of silently showing the wrong
// language.
constexpr bool ColumnsMatchLanguages() {
    if (WORDING_LANGUAGE_COUNT != WordingConst::GUI_LANGUAGE_COUNT) return false;
    for (size_t i = 0; i < WORDING_LANGUAGE_COUNT; ++i)
        if (!SameText(WORDING_TABLE_CODES[i], WordingConst::LANGUAGES[i].tableCode)) return false;
    return true;
}
static_assert(ColumnsMatchLanguages(), "the compiled table columns must follow the language list");

// Searching backwards from position 0 only tests the start: "_cmn_ok" is common, "btn_cmn_ok" is
// not.
bool IsCommonId(const std::string& id) {
    return id.rfind(WordingConst::CMN_RES_PREFIX, 0) == 0;
}

}  // namespace

// Gives every set all seven languages: text i of column k goes under LANGUAGES[k].name with id i;
// emplace keeps the first text of a duplicate id.
WordingSource LoadCompiledWording() {
    WordingSource source;
    WordingDataView data = GetWordingData();
    for (size_t s = 0; s < data.count; ++s) {
        const WordingSetData& set = data.sets[s];
        auto& languages = source[set.name];
        for (size_t k = 0; k < WORDING_LANGUAGE_COUNT; ++k) {
            WordingTable& table = languages[WordingConst::LANGUAGES[k].name];
            for (size_t i = 0; i < set.count; ++i) table.emplace(set.ids[i], set.texts[i][k]);
        }
    }
    return source;
}

// Turns each string into a FormatArg and leaves the filling to FormatArgs; the template overload
// covers argument counts known when compiling.
std::string FillWording(std::string_view text, const std::vector<std::string>& args) {
    std::vector<FmtArg> list;
    list.reserve(args.size());
    for (const std::string& a : args) list.emplace_back(a);
    return FormatArgs(text, list);
}

// The compiled manager starts with an empty cache; Table fills it on first use of each set and
// language.
WordingManager::WordingManager(const std::string& chipId) : mixinChip(chipId), m_compiled(true) {}

// With m_compiled false, only the sets of the source are known. A language name outside the list
// is logged and skipped, leaving its slot null, so a later look-up reports that the set lacks that
// language.
WordingManager::WordingManager(const std::string& chipId, const WordingSource& source) : mixinChip(chipId) {
    for (const auto& [setName, languages] : source) {
        SetTables& tables = m_tables[setName];
        for (const auto& [language, table] : languages) {
            const WordingConst::LanguageInfo* info = WordingConst::FindLanguage(language);
            if (!info) {
                UtilDebug::ERR(Format("Invalid language name: %s.", language));
                continue;
            }
            // The pointer difference is the language index, e.g. "French" is LANGUAGES + 2, so
            // slot 2.
            tables[static_cast<size_t>(info - WordingConst::LANGUAGES)] = std::make_shared<const WordingTable>(table);
        }
    }
}

bool WordingManager::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_WORD_REGISTER_ITEM, this, &WordingManager::RegisterItem);
    itf.Provide(API_WORD_SWITCH_LANGUAGE, this, &WordingManager::SwitchLanguage);
    itf.Provide(
        API_WORD_GET_SET_RES,
        std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>(
            [this](const std::string& set, const std::optional<std::string>& lang) { return GetSetRes(set, lang); }));
    itf.Provide(API_WORD_GET_COMMON_RES,
                std::function<WordSetResult(const std::optional<std::string>&)>(
                    [this](const std::optional<std::string>& lang) { return GetCommonRes(lang); }));
    itf.Provide(API_WORD_GET_SINGLE_RES,
                std::function<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)>(
                    [this](const std::string& set, const std::string& id, const std::optional<std::string>& lang) {
                        return GetSingleRes(set, id, lang);
                    }));
    itf.Provide(API_WORD_GET_GUI_LANGUAGE, std::function<std::string()>([this] { return GetGUILanguage(); }));
    itf.Fires(EVT_LANG_SWITCHED);
    return true;
}

// Items for a set already seen are appended, so each set stays at the place of its first
// registration and switches relabel in that order.
void WordingManager::RegisterItem(const std::string& setName, const WordingItemList& items) {
    std::lock_guard<std::mutex> lk(m_regMutex);
    for (auto& [name, list] : m_registered) {
        if (name == setName) {
            list.insert(list.end(), items.begin(), items.end());
            return;
        }
    }
    m_registered.emplace_back(setName, items);
}

int WordingManager::ResolveLanguage(const std::optional<std::string>& language) const {
    if (!language) return m_language.load();
    const WordingConst::LanguageInfo* info = WordingConst::FindLanguage(*language);
    if (!info) {
        UtilDebug::ERR(Format("Invalid language name: %s.", *language));
        return -1;
    }
    return static_cast<int>(info - WordingConst::LANGUAGES);
}

// A null language means English. The index is stored before the setters run, so any look-up they
// make with a null language already gets the new one.
ErrorInfo WordingManager::SwitchLanguage(const std::optional<std::string>& language) {
    const std::string name = language.value_or(WordingConst::LANG_ENGLISH);
    int lang = ResolveLanguage(name);
    if (lang < 0) return WordRef(INTERNAL_ERROR);
    UtilDebug::DBG(Format("Switching wording to language \"%s\".", name));
    m_language.store(lang);

    // A setter may register further items; the switch works on what was registered when it began.
    std::vector<std::pair<std::string, WordingItemList>> registered;
    {
        std::lock_guard<std::mutex> lk(m_regMutex);
        // The copy is taken under the lock and the setters run outside it, so a setter can call
        // RegisterItem without deadlocking.
        registered = m_registered;
    }
    for (const auto& [setName, items] : registered) {
        for (const WordingItem& item : items) {
            if (!item.setter) continue;
            // An item without an id receives the language name itself, e.g. "German".
            const std::string* text = &name;
            if (item.id) {
                // Looks in the item's own set first and, for common ids, in the common set.
                text = LookupForSwitch(setName, *item.id, lang);
                if (!text) {
                    UtilDebug::ERR(Format("Unknown resource \"%s\".", *item.id));
                    continue;
                }
            }
            // One failing object must not keep the others in the old language.
            try {
                item.setter(*text);
            } catch (...) {
                UtilDebug::ERR(Format("Exception while relabelling \"%s\" of set \"%s\": %s", item.id.value_or(name),
                                      setName, UtilDebug::GetExceptionMsg()));
            }
        }
    }
    // Fired after every setter has run, including when some failed, and carries the language name.
    Fire(EVT_LANG_SWITCHED, name);
    return std::nullopt;
}

// The set is known if it is cached or present in the compiled data. The lock is held while a
// compiled table is built, so two threads never build the same one. A null table with setKnown
// true means the set lacks that language.
std::shared_ptr<const WordingTable> WordingManager::Table(const std::string& setName, int lang, bool& setKnown) const {
    std::lock_guard<std::mutex> lk(m_tablesMutex);
    auto it = m_tables.find(setName);
    const WordingSetData* compiled = nullptr;
    if (m_compiled) {
        const WordingDataView data = GetWordingData();
        for (size_t s = 0; s < data.count && !compiled; ++s)
            if (setName == data.sets[s].name) compiled = &data.sets[s];
    }
    setKnown = it != m_tables.end() || compiled;
    if (!setKnown) return nullptr;
    // The first use of a compiled set adds an empty slot array, which the lines below fill one
    // language at a time.
    if (it == m_tables.end()) it = m_tables.emplace(setName, SetTables{}).first;
    // A reference into the cached array, so building the table below also stores it for later
    // calls.
    std::shared_ptr<const WordingTable>& table = it->second[static_cast<size_t>(lang)];
    if (!table && compiled) {
        auto made = std::make_shared<WordingTable>();
        for (size_t i = 0; i < compiled->count; ++i)
            made->emplace(compiled->ids[i], compiled->texts[i][static_cast<size_t>(lang)]);
        table = std::move(made);
    }
    return table;
}

const std::string* WordingManager::LookupForSwitch(const std::string& setName, const std::string& id, int lang) const {
    auto find = [&](const std::string& set) -> const std::string* {
        bool known = false;
        // The tables live as long as the manager, so the text may be handed out by address.
        std::shared_ptr<const WordingTable> table = Table(set, lang, known);
        if (!table) return nullptr;
        auto t = table->find(id);
        return t == table->end() ? nullptr : &t->second;
    };
    if (const std::string* text = find(setName)) return text;
    // Only ids with the common prefix fall back: "_cmn_ok" missing from win_main is looked up in
    // common, while "btn_ok" gives null.
    if (IsCommonId(id)) return find(WordingConst::COMMON);
    return nullptr;
}

// Three failures give INTERNAL_ERROR, each logged: a language outside the list, an unknown set,
// and a set without that language.
WordSetResult WordingManager::GetSetRes(const std::string& setName, const std::optional<std::string>& language) const {
    int lang = ResolveLanguage(language);
    if (lang < 0) return {nullptr, WordRef(INTERNAL_ERROR)};
    bool known = false;
    std::shared_ptr<const WordingTable> table = Table(setName, lang, known);
    if (!known) {
        UtilDebug::ERR(Format("Invalid wording set: %s.", setName));
        return {nullptr, WordRef(INTERNAL_ERROR)};
    }
    if (!table) {
        UtilDebug::ERR(Format("No wording of \"%s\" found in \"%s\".", WordingConst::LANGUAGES[lang].name, setName));
        return {nullptr, WordRef(INTERNAL_ERROR)};
    }
    return {table, std::nullopt};
}

WordSetResult WordingManager::GetCommonRes(const std::optional<std::string>& language) const {
    return GetSetRes(WordingConst::COMMON, language);
}

WordResult WordingManager::GetSingleRes(const std::string& setName, const std::string& id,
                                        const std::optional<std::string>& language) const {
    auto [table, err] = GetSetRes(setName, language);
    if (err) return {std::nullopt, err};
    // table is non-null here, since GetSetRes returns an error for every case where it would be
    // null.
    auto it = table->find(id);
    if (it == table->end()) {
        UtilDebug::ERR(Format("Invalid word name: \"%s\".", id));
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
    return {it->second, std::nullopt};
}

// m_language only ever holds 0, which is English, or an index that ResolveLanguage has already
// checked, so the array index stays in range.
std::string WordingManager::GetGUILanguage() const {
    return WordingConst::LANGUAGES[m_language.load()].name;
}

}  // namespace glx
