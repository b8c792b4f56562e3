// The configuration core assembled for the command line: the program's configuration session
// (work area, preference CSV codecs, launcher database, data parser, configuration set, local-file
// and SD-card sources) on a board with the wording and the console services in place of the
// windows.
//
// A session loads one file through the configuration session, lets the caller change the
// wallpaper or notification values the way the editors do, and saves through the session. Whether
// a step worked comes from the session's results; each step answers with the English texts of
// what went wrong (the results' errors and what the console services were told to show). Nothing
// is printed here except what the console services print.
#pragma once

#include <cstdio>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Machine.h"
#include "PlainImage.h"
#include "UserServices.h"

namespace glx {
class ConfigSession;
struct SaveResult;
}  // namespace glx

namespace glx::cli {

class ConsoleServices;

// What a step failed with: English texts, most specific first. Empty: success.
using StepErrors = std::vector<std::string>;

// One item of a load that failed: the item's name in the load result ("MeterPost Config"),
// the id of the failure (a wording id, a failure code, or the program's plain failure text)
// and its English text.
struct ItemFailure {
    std::string item;
    std::string id;
    std::string text;
    bool operator==(const ItemFailure&) const = default;
};

enum class FileKind { LocalSave, PrefCsv };

class CliSession {
public:
    CliSession(std::istream& keyInput, std::FILE* err);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Null, or the error that stopped the assembly.
    std::optional<std::string> Boot();
    // Events the tool's chips may fire with no listener in its chip list.
    static std::set<std::string> UnheardEvents();

    // A ZIP archive is a local save file; anything else is read as a device preference CSV.
    static FileKind DetectKind(const std::string& path);

    // Loads the file as the program's "open from PC" (save file) or SD-card import (CSV) does.
    // `forCard`: the configuration will be saved as an SD-card file (a CSV input then keeps
    // all its sections in the home-screen item, which is all a card save writes).
    // `profile`: the screen profile of the device a bare preference CSV comes from (see
    // CsvFileSource); a save file names its own.
    StepErrors Load(const std::string& path, bool forCard = false,
                    const std::optional<std::string>& profile = std::nullopt);
    // The items of the last load that failed, and whether any item the file held did load (a
    // partial load: the configuration shows what did).
    const std::vector<ItemFailure>& ItemFailures() const { return m_itemFailures; }
    bool LoadedAnyItem() const { return m_loadedAnyItem; }

    // The configuration set: configuration name -> stored value (pictures left as names).
    nlohmann::json ConfigurationSet() const;
    // One stored value of the configuration set.
    nlohmann::json Value(const std::string& name) const;
    // PNG bytes of a stored picture, by wallpaper store name or icon store name.
    std::optional<std::string> WallpaperPng(const std::string& name) const;
    std::optional<std::string> IconPng(const std::string& name) const;
    // The decoded pictures themselves (null when not stored): what a PNG from the two calls
    // above decodes to, without encoding one.
    ImageRef WallpaperImage(const std::string& name) const;
    ImageRef IconImage(const std::string& name) const;

    // Replaces the wallpaper with a picture covering the whole page, placed with `layout`
    // ("center", "stretch", "fit", "fill" or "tile"), as the wallpaper editor's OK does.
    StepErrors ReplaceWallpaper(const std::string& png, const std::string& layout);
    // Changes notification values (key name -> value text), as the notification editor's OK does.
    StepErrors ChangeNotification(const std::map<std::string, std::string>& values);

    // Saves as a local save file (OUT.DZN_CFG rules of the program) or an SD-card CSV.
    StepErrors SaveLocal(const std::string& path, bool overwrite);
    StepErrors SaveCard(const std::string& path);

    ConsoleServices& Console() { return *m_console; }

    ConfigSession& Config() { return *m_session; }

private:
    // What a failed save leaves for the user: what the console was told to show, the failed
    // items of the save report, the status it ended with when nothing more specific was said.
    StepErrors SaveErrors(const SaveResult& result);

    // Answers for the user while the session lives; a session made before the old one is gone
    // takes over.
    std::unique_ptr<ConsoleServices> m_console;
    // Outlives the machine: the board holds its chips.
    std::unique_ptr<ConfigSession> m_session;
    std::unique_ptr<Machine> m_machine;
    std::vector<ChipInfo> m_chips;
    std::unique_ptr<mixinChip> m_app;
    bool m_booted = false;
    std::vector<ItemFailure> m_itemFailures;
    bool m_loadedAnyItem = false;
};

}  // namespace glx::cli
