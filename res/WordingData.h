// The compiled-in wording tables, as the build generates them from res/wording/<set>.txt.
//
// The generator (tools/wordgen) has already checked the sources: every id has a text in all
// seven languages, the placeholders match English, ids are unique per set, "_cmn_" ids live
// in the common set only. The data is constant and may be read from any thread.
#pragma once

#include <cstddef>

namespace glx {

inline constexpr std::size_t WORDING_LANGUAGE_COUNT = 7;

// Table codes in the column order of `WordingSetData::texts`.
inline constexpr const char* WORDING_TABLE_CODES[WORDING_LANGUAGE_COUNT] = {"eng", "ger", "fre", "ita",
                                                                            "spa", "dut", "chs"};

struct WordingSetData {
    const char* name;
    std::size_t count;                                   // ids of the set
    const char* const* ids;                              // in table order
    const char* const (*texts)[WORDING_LANGUAGE_COUNT];  // texts[i][language column]
};

struct WordingDataView {
    const WordingSetData* sets;  // sorted by name
    std::size_t count;
};

// Defined in the generated source.
WordingDataView GetWordingData();

}  // namespace glx
