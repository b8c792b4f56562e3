// The command line's reader of a bare device preference CSV.
//
// It releases what the SD-card import releases (the home screen, the priority list made from the
// built-in apps, no app list) and, like a download from a device, also the notification sections
// the file holds, so that inspecting or converting a device export shows every setting in it.
#pragma once

#include <optional>
#include <string>

#include "ConfigSource.h"

namespace glx::cli {

class CsvFileSource : public ConfigSource {
public:
    // `forCard`: the configuration will be written back as a card file. `profile`: the screen
    // profile the device has (a version name of the panel profiles); a bare file does not say,
    // so without it the file is read as the SD-card import reads it.
    CsvFileSource(std::string file, bool forCard, std::optional<std::string> profile = std::nullopt)
        : m_file(std::move(file)), m_forCard(forCard), m_profile(std::move(profile)) {}

    // The file as source type "card"; the error when it cannot be read.
    SourceData Read(ConfigSession& session) override;

    // True for the profile names the source takes.
    static bool IsProfileName(const std::string& name);

private:
    std::string m_file;
    bool m_forCard;
    std::optional<std::string> m_profile;
};

}  // namespace glx::cli
