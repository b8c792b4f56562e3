// The configuration core assembled for the command line: the same chips the program runs
// (work area, preference CSV packers, launcher database, data parser, configuration manager,
// local-file and SD-card sources, wording), with the console services in place of the windows.
//
// A session loads one file through the program's own open paths, lets the caller change the
// wallpaper or notification values the way the editors do, and saves through the program's own
// save paths. Each step answers with the English texts of what went wrong; nothing is printed
// here except what the console services print.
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

namespace glx {
class ConfigManager;
class DataIOLocalManager;
class DataIOCardManager;
class DataSourceDaemon;
}  // namespace glx

namespace glx::cli {

class ConsoleServices;
class CsvFileSource;

// What a step failed with: English texts, most specific first. Empty: success.
using StepErrors = std::vector<std::string>;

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
    StepErrors Load(const std::string& path, bool forCard = false);

    // The configuration set: configuration name -> stored value (pictures left as names).
    nlohmann::json ConfigurationSet() const;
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

private:
    std::unique_ptr<ConsoleServices> m_console;
    std::unique_ptr<Machine> m_machine;
    std::vector<ChipInfo> m_chips;
    std::unique_ptr<mixinChip> m_app;
    ConfigManager* m_config = nullptr;
    DataIOLocalManager* m_local = nullptr;
    DataIOCardManager* m_card = nullptr;
    DataSourceDaemon* m_daemon = nullptr;
    CsvFileSource* m_csv = nullptr;
    bool m_booted = false;
};

}  // namespace glx::cli
