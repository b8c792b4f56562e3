// The wording manager: owns the current GUI language and answers every text look-up.
//
// Windows register their wording items (object, setter, id) per set at boot; a language
// switch calls every registered setter with the text in the new language, hidden windows
// included, and then fires "event_lang_switched" for what is relabelled by hand. The tables
// are constant; look-ups may come from worker threads, switches and registrations come from
// the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "ChipNames.h"
#include "StrFormat.h"
#include "WordingConst.h"

namespace glx {

// Set name -> language name -> table. A set may lack a language (only hand-made sources do).
using WordingSource = std::map<std::string, std::map<std::string, WordingTable>>;

// The tables compiled into the program.
WordingSource LoadCompiledWording();

// Fills a wording text with its arguments. Translated texts are not trusted: a stray "%" or a
// placeholder of another kind never crashes, and nothing is read past the arguments.
std::string FillWording(std::string_view text, const std::vector<std::string>& args);
template <typename... A>
std::string FillWording(std::string_view text, const A&... args) {
    return Format(text, args...);
}

class WordingManager : public mixinChip {
public:
    explicit WordingManager(const std::string& chipId);
    WordingManager(const std::string& chipId, const WordingSource& source);

    bool DefineInterface(ChipInterface& itf) override;

    void RegisterItem(const std::string& setName, const WordingItemList& items);
    ErrorInfo SwitchLanguage(const std::optional<std::string>& language);
    WordSetResult GetSetRes(const std::string& setName, const std::optional<std::string>& language) const;
    WordSetResult GetCommonRes(const std::optional<std::string>& language) const;
    WordResult GetSingleRes(const std::string& setName, const std::string& id,
                            const std::optional<std::string>& language) const;
    std::string GetGUILanguage() const;

private:
    using SetTables = std::array<std::shared_ptr<const WordingTable>, WordingConst::GUI_LANGUAGE_COUNT>;

    // Index of a language in the list; -1 for a name outside it (logged). Null: the current one.
    int ResolveLanguage(const std::optional<std::string>& language) const;
    const std::string* LookupForSwitch(const std::string& setName, const std::string& id, int lang) const;
    // The table of one set in one language; null when the set or that language is missing.
    // Compiled tables are made on first use: a start reads English and one other language,
    // not all seven.
    std::shared_ptr<const WordingTable> Table(const std::string& setName, int lang, bool& setKnown) const;

    bool m_compiled = false;
    mutable std::mutex m_tablesMutex;
    mutable std::map<std::string, SetTables> m_tables;
    std::atomic<int> m_language{0};

    std::mutex m_regMutex;
    std::vector<std::pair<std::string, WordingItemList>> m_registered;  // sets in first-registration order
};

}  // namespace glx
