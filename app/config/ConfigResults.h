// What the configuration core answers for a load or a save: the outcome as a whole and the
// outcome of each item, so that a caller learns success and failure from the answer itself.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ConfigManagerNames.h"
#include "PanelProfile.h"
#include "WorkAreaNames.h"

namespace glx {

// What a load decides about the configuration beyond its values: the grid of the home screen and
// the panel type its pages are drawn for. The configuration core keeps one copy; the parser (the
// screen profile, the configuration info) and the configuration set (the wallpaper's top offset)
// read that copy.
struct PanelFacts {
    std::string gridArray = Common::GRID_ARRAY_DEFAULT;
    std::string panelType = Common::PANEL_TYPE_DEFAULT;
    void DecideGrid(const std::string& grid) { gridArray = Common::NormalizeGridArray(grid); }
};

struct LoadResult {
    // The source could not be read at all; nothing was released.
    ErrorInfo error;
    DataSource source;
    // The user items the load released, in release order.
    std::vector<std::string> items;
    // User item -> its failure; null for an item that loaded.
    ReleaseResultMap itemErrors;

    // True when the source was read, released at least one item and no item failed.
    bool Ok() const {
        if (error || items.empty()) return false;
        for (const auto& [item, err] : itemErrors)
            if (err) return false;
        return true;
    }
};

// One user item of a save, as the save report shows it.
struct SavedItem {
    std::string item;  // "Wallpaper and Layout", ...
    bool ok = false;
    std::string text;  // its report text in the current language
};

// What a submit of the configuration set answers: the keys it took and each one's outcome, and
// the outcome per user item as the save report shows it.
struct SubmitResult {
    // Nothing was handed over (no value to submit, no receiver), or the receiver failed as a whole.
    ErrorInfo error;
    // The configuration keys the submit took, in submit order.
    std::vector<std::string> keys;
    // Configuration key -> its failure; null for a key that went through.
    std::map<std::string, ErrorInfo> keyErrors;
    // The user items of the submit in report order.
    std::vector<SavedItem> items;

    bool Ok() const {
        if (error || keys.empty()) return false;
        for (const auto& [key, err] : keyErrors)
            if (err) return false;
        for (const SavedItem& i : items)
            if (!i.ok) return false;
        return true;
    }
};

struct SaveResult {
    // The save as a whole failed (nothing written); null also for a save the user cancelled.
    ErrorInfo error;
    bool cancelled = false;
    // The file written or meant to be written (absolute, with its extension).
    std::string path;
    // The status the save ended with (data saved, save failed, cancelled).
    WordRef status;
    // The submit the save made: the keys it took with their failures and, when the receiver
    // wrote the file, the outcome of each user item in report order.
    SubmitResult submitted;

    bool Ok() const {
        if (error || cancelled) return false;
        for (const SavedItem& i : submitted.items)
            if (!i.ok) return false;
        return true;
    }
};

}  // namespace glx
