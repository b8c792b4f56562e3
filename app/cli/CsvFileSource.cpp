#include "CsvFileSource.h"

#include "BuiltinApps.h"
#include "ConfigSession.h"
#include "DealerAppDocs.h"
#include "ModelNames.h"
#include "PanelProfile.h"
#include "StrFormat.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace glx::cli {

using namespace Common;

bool CsvFileSource::IsProfileName(const std::string& name) {
    for (const ScreenProfile& p : AllScreenProfiles())
        if (p.version == name) return true;
    return false;
}

SourceData CsvFileSource::Read(ConfigSession& session) {
    const std::string& file = m_file;
    SourceData out;
    out.source = DataSource::File(DS_TYPE_CARD, file);
    auto fail = [&out](ErrorInfo error) {
        out.error = std::move(error);
        out.data.clear();
        return std::move(out);
    };
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_CARD));
    auto read = [&file]() -> std::optional<std::string> {
        auto [bytes, err] = UtilFileSystem::ReadFile(file, true);
        if (!err) return std::move(bytes);
        GLX_ERR("Failed in reading \"%s\": %s", file, *err);
        return std::nullopt;
    };
    std::optional<std::string> bytes = read();
    if (!bytes) return fail(WordRef("read_sdcard_file_fail"));
    // The splitter takes the bytes, so the file is not held twice; the rare cases that need the
    // file as read once more below read it again.
    RawDataSet& data = out.data;
    if (ErrorInfo split = session.Parser().ExtractCsvData(std::move(*bytes), data, false); !split) {
        // A card file is written back from the home-screen item alone: it keeps the whole
        // file, as the card import hands it over, so every section survives. A save file
        // joins the two parts again, so there the home screen must be the split part.
        if (m_forCard) {
            const bool hasMaster = data.count(DS_DATA_MASTER) > 0;
            const bool hasNotify = data.count(DS_DATA_NOTIFICATION_CONFIG) > 0;
            if (hasMaster && hasNotify) {  // split in two: only the file has it all
                bytes = read();
                if (!bytes) return fail(WordRef("read_sdcard_file_fail"));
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
        if (!bytes) return fail(WordRef("read_sdcard_file_fail"));
        data.clear();
        data[DS_DATA_MASTER] = {std::move(*bytes), std::nullopt};
    }
    auto [priority, jsonErr] = UtilJson::SaveToJsonString(ProgramList::MakeCardPriorityDocument());
    if (jsonErr) return fail(WordRef(INTERNAL_ERROR));
    data[DS_DATA_PRIORITY] = {std::move(priority), std::nullopt};
    if (m_profile) {
        // The grid and panel the device has are decided as a download decides them, and kept in
        // the configuration information, so a save file made from this one opens the same way.
        const std::string& profile = *m_profile;
        const bool sevenInch = profile == ZANDOR_VERSION_G2_7INCH || profile == ZANDOR_VERSION_G25_7INCH;
        const bool g25 = profile == ZANDOR_VERSION_G25 || profile == ZANDOR_VERSION_G25_7INCH;
        const std::string grid = sevenInch ? GRID_ARRAY_COL3_ROW2 : GRID_ARRAY_COL4_ROW3;
        const std::string panel = g25 ? PANEL_TYPE_G25 : PANEL_TYPE_G2;
        nlohmann::json info = ConfigInfoDoc::Default();
        info[CFG_INFO_TOP_KEY]["id_100141"] = sevenInch ? "invalid" : "valid";
        info[CFG_INFO_TOP_KEY]["displayKind"] = DisplayKindOfPanelType(panel);
        auto [text, infoErr] = UtilJson::SaveToJsonString(info);
        if (infoErr) return fail(WordRef(INTERNAL_ERROR));
        data[DS_DATA_CONFIG_INFO] = {std::move(text), std::nullopt};
        session.DecideGrid(grid);
        session.DecidePanelType(panel);
    }
    data[DS_DATA_APP_LIST] = {std::nullopt, std::nullopt};
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_CARD));
    return out;
}

}  // namespace glx::cli
