// The command line's reader of a bare device preference CSV.
//
// It releases what the SD-card import releases (the home screen, the priority list made from the
// built-in apps, no app list) and, like a download from a device, also the notification sections
// the file holds, so that inspecting or converting a device export shows every setting in it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "DataIOManager.h"

namespace glx::cli {

inline constexpr const char* CHIP_ID_CSV_FILE_SOURCE = "chip_cli_csv_file_source";

class CsvFileSource : public mixinDataIOManager {
public:
    CsvFileSource() : mixinDataIOManager(CHIP_ID_CSV_FILE_SOURCE) {}
    bool DefineInterface(ChipInterface& itf) override;

    // Releases the file as source type "card"; the error when it cannot be read. `forCard`:
    // the configuration will be written back as a card file. `profile`: the screen profile the
    // device has (a version name of the panel profiles); a bare file does not say, so without
    // it the file is read as the SD-card import reads it.
    ErrorInfo Load(const std::string& file, bool forCard, const std::optional<std::string>& profile = std::nullopt);

    // True for the profile names `Load` takes.
    static bool IsProfileName(const std::string& name);

private:
    std::function<ErrorInfo(std::string, RawDataSet&, bool)> m_extractCsvData;
};

}  // namespace glx::cli
