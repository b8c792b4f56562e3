#include "CsvFileSource.h"

#include "BuiltinApps.h"
#include "DealerAppDocs.h"
#include "ModelNames.h"
#include "PanelProfile.h"
#include "StrFormat.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace glx::cli {

using namespace Common;

bool CsvFileSource::DefineInterface(ChipInterface& itf) {
    DefineReleaseInterface(itf);
    itf.Consume(API_EXTRACT_CSV_DATA, m_extractCsvData);
    itf.Fires(EVT_GRID_ARRAY_DECIDED);
    itf.Fires(EVT_PANEL_TYPE_DECIDED);
    return true;
}

bool CsvFileSource::IsProfileName(const std::string& name) {
    for (const ScreenProfile& p : AllScreenProfiles())
        if (p.version == name) return true;
    return false;
}

ErrorInfo CsvFileSource::Load(const std::string& file, bool forCard, const std::optional<std::string>& profile) {
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_CARD));
    auto read = [&file]() -> std::optional<std::string> {
        auto [bytes, err] = UtilFileSystem::ReadFile(file, true);
        if (!err) return std::move(bytes);
        GLX_ERR("Failed in reading \"%s\": %s", file, *err);
        return std::nullopt;
    };
    std::optional<std::string> bytes = read();
    if (!bytes) return WordRef("read_sdcard_file_fail");
    // The splitter takes the bytes, so the file is not held twice; the rare cases that need the
    // file as read once more below read it again.
    RawDataSet data;
    if (ErrorInfo split = m_extractCsvData(std::move(*bytes), data, false); !split) {
        // A card file is written back from the home-screen item alone: it keeps the whole
        // file, as the card import hands it over, so every section survives. A save file
        // joins the two parts again, so there the home screen must be the split part.
        if (forCard) {
            const bool hasMaster = data.count(DS_DATA_MASTER) > 0;
            const bool hasNotify = data.count(DS_DATA_NOTIFICATION_CONFIG) > 0;
            if (hasMaster && hasNotify) {  // split in two: only the file has it all
                bytes = read();
                if (!bytes) return WordRef("read_sdcard_file_fail");
                data[DS_DATA_MASTER] = {std::move(*bytes), std::nullopt};
            } else if (hasNotify) {  // a file of notification sections only is kept whole
                data[DS_DATA_MASTER] = data[DS_DATA_NOTIFICATION_CONFIG];
            }
        }
    } else {
        // Not a file the splitter understands: hand the bytes over as the home screen, so the
        // parser names the fault as it does for any device file.
        GLX_WRN("Splitting \"%s\" failed (%s); released as a home-screen file.", file, split->id);
        bytes = read();
        if (!bytes) return WordRef("read_sdcard_file_fail");
        data.clear();
        data[DS_DATA_MASTER] = {std::move(*bytes), std::nullopt};
    }
    auto [priority, jsonErr] = UtilJson::SaveToJsonString(ProgramList::MakeCardPriorityDocument());
    if (jsonErr) return WordRef(INTERNAL_ERROR);
    data[DS_DATA_PRIORITY] = {std::move(priority), std::nullopt};
    if (profile) {
        // The grid and panel the device has are decided as a download decides them, and kept in
        // the configuration information, so a save file made from this one opens the same way.
        const bool sevenInch = *profile == ZANDOR_VERSION_G2_7INCH || *profile == ZANDOR_VERSION_G25_7INCH;
        const bool g25 = *profile == ZANDOR_VERSION_G25 || *profile == ZANDOR_VERSION_G25_7INCH;
        const std::string grid = sevenInch ? GRID_ARRAY_COL3_ROW2 : GRID_ARRAY_COL4_ROW3;
        const std::string panel = g25 ? PANEL_TYPE_G25 : PANEL_TYPE_G2;
        nlohmann::json info = ConfigInfoDoc::Default();
        info[CFG_INFO_TOP_KEY]["id_100141"] = sevenInch ? "invalid" : "valid";
        info[CFG_INFO_TOP_KEY]["displayKind"] = DisplayKindOfPanelType(panel);
        auto [text, infoErr] = UtilJson::SaveToJsonString(info);
        if (infoErr) return WordRef(INTERNAL_ERROR);
        data[DS_DATA_CONFIG_INFO] = {std::move(text), std::nullopt};
        Fire(EVT_GRID_ARRAY_DECIDED, grid);
        Fire(EVT_PANEL_TYPE_DECIDED, panel);
    }
    data[DS_DATA_APP_LIST] = {std::nullopt, std::nullopt};
    ReleaseData(std::move(data), DataSource::File(DS_TYPE_CARD, file), {});
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_CARD));
    return std::nullopt;
}

}  // namespace glx::cli
