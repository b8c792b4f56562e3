/*
 * Loads the configuration from a ZIP save file and writes it back, working through the work area
 * for files and the parser for the preference CSV. Load empties the work folder, unzips the file,
 * then walks DS_DATA_FILE_LIST and turns each member into an entry of a raw data set, each with
 * its own error. The master and notification items share one CSV member: the parser splits it on
 * load, and MergeCsvData joins the two on save. Save is the "local" receiver registered with the
 * work area. It builds string views over the submitted bytes, adding texts made here only for the
 * merged CSV and the SMTP document without its password. Successful opens and saves update the
 * remembered folders.
 */
#include "LocalSaveFile.h"

#include <filesystem>

#include "Common.h"
#include "ConfigManagerNames.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "DealerAppDocs.h"
#include "PrefCsv.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "ZipViews.h"

namespace glx {

using namespace Common;

namespace {

constexpr const char* ERR_LOADING_FAILED = "Loading failed.";
constexpr const char* ERR_MASTER_WITHOUT_PRIORITY = "Loading master data failed.";

// Items a "Light" edition leaves alone when it opens a save file.
bool IsLightSkipped(std::string_view name) {
    return name == DS_DATA_METERPOST_CONFIG || name == DS_DATA_DEALERINFO_CONFIG || name == DS_DATA_SMTP_CONFIG ||
           name == DS_DATA_NOTIFICATION_CONFIG;
}

// Linear scan over DS_DATA_CSV_LIST; every name it accepts maps to the same archive member.
bool IsCsvItem(std::string_view name) {
    for (std::string_view csv : DS_DATA_CSV_LIST)
        if (csv == name) return true;
    return false;
}

// Every failure passed outward carries this same internal-error wording id; only the log tells the
// causes apart.
ErrorInfo Internal() {
    return WordRef(INTERNAL_ERROR);
}

}  // namespace

namespace DataIOFolders {

// A bare name has an empty parent, so "x.zip" gives "." while "C:/a/x.zip" gives "C:/a".
std::string FolderOf(const std::string& file) {
    std::string folder = UtilFileSystem::FromPath(UtilFileSystem::ToPath(file).parent_path());
    return folder.empty() ? std::string(".") : folder;
}

bool IsExistingFolder(const nlohmann::json& value) {
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    if (!value.is_string() || value.get<std::string>().empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(UtilFileSystem::ToPath(value.get<std::string>()), ec);
}

}  // namespace DataIOFolders

// PACKAGE_MODE "CU" starts in the light edition; SetExtendedFeatures can switch it later.
LocalSaveFile::LocalSaveFile(DataSourceDaemon& work, DataParser& parser)
    : m_work(work),
      m_parser(parser),
      m_extendedFeatures(std::string(PACKAGE_MODE) == "CU" ? EXT_FEATURES_LIGHT : EXT_FEATURES_STANDARD) {}

bool LocalSaveFile::IsLightMode() const {
    return m_extendedFeatures == EXT_FEATURES_LIGHT;
}

void LocalSaveFile::RememberOpened(const std::string& file) {
    m_latestOpenFolder = DataIOFolders::FolderOf(file);
}

void LocalSaveFile::ResumeFolders(const nlohmann::json& open, const nlohmann::json& save) {
    m_latestOpenFolder = DataIOFolders::IsExistingFolder(open) ? open.get<std::string>() : ".";
    m_latestSaveFolder = DataIOFolders::IsExistingFolder(save) ? save.get<std::string>() : ".";
}

ErrorInfo LocalSaveFile::RegisterReceiver() {
    ErrorInfo err = m_work.RegisterDataIO(
        DS_TYPE_LOCAL, [this](const RawSubmitSet& data, const std::vector<std::string>& args) -> ErrorInfo {
            if (args.empty()) {
                GLX_ERR("A local save needs the target file.");
                return Internal();
            }
            return Save(data, args.front());
        });
    if (err) GLX_ERR("Failed in registering the local save function.");
    return err;
}

// Parses the text, reads it through ConfigInfoDoc and serialises it again, so the stored entry is
// the normalised document rather than the member's bytes. It also records the grid array and panel
// type in `decided`.
bool LocalSaveFile::StoreConfigInfo(Loaded& loaded, const std::string& text) {
    auto [doc, parseErr] = UtilJson::LoadFromString(text);
    if (parseErr) {
        GLX_ERR("Failed in parsing \"%s\": %s", DZN_CFG_FILE, *parseErr);
        return false;
    }
    ConfigInfo info = ConfigInfoDoc::Read(doc);
    auto [normalised, saveErr] = UtilJson::SaveToJsonString(info.document);
    if (saveErr) {
        GLX_ERR("Failed in writing \"%s\": %s", DZN_CFG_FILE, *saveErr);
        return false;
    }
    loaded.data[DS_DATA_CONFIG_INFO] = {normalised, std::nullopt};
    GLX_DBG("Save file configuration: grid array %s, panel type %s.", info.gridArray, info.panelType);
    loaded.decided = PanelDecision{info.gridArray, info.panelType};
    return true;
}

LocalSaveFile::Loaded LocalSaveFile::Load(const std::string& file) {
    // Prepared up front so every abort path returns an empty set with the internal error, never a
    // partly filled one.
    Loaded failed;
    failed.error = Internal();
    try {
        // Emptying the work folder first keeps members of an earlier load from being found by
        // HasTempFile.
        if (ErrorInfo err = m_work.CleanWorkDir()) return {{}, err, std::nullopt};
        if (ErrorInfo err = m_work.UnzipTempFile(file, std::nullopt)) return {{}, err, std::nullopt};

        const bool light = IsLightMode();
        Loaded loaded;
        RawDataSet& data = loaded.data;
        bool csvRead = false;
        for (const DsDataFile& f : DS_DATA_FILE_LIST) {
            const std::string name(f.name);
            const std::string member(f.file);
            if (light && IsLightSkipped(name)) continue;
            const bool csv = IsCsvItem(name);
            if (csv && csvRead) continue;  // both CSV items come out of the one "layout.csv"

            // Looked up on every pass because an earlier item of the list may have added or
            // replaced it. The two branches below act only when the master entry came from an item
            // earlier in DS_DATA_FILE_LIST.
            auto master = data.find(DS_DATA_MASTER);
            if (!m_work.HasTempFile(member)) {
                // A master that loaded cleanly is replaced by an error; a master that already
                // failed keeps its own error.
                if (name == DS_DATA_PRIORITY && master != data.end() && !master->second.error) {
                    // A layout is never shown with a priority list from another configuration.
                    GLX_WRN("Save file has a layout without \"%s\".", member);
                    master->second = {std::nullopt, WordRef::Text(ERR_MASTER_WITHOUT_PRIORITY)};
                } else if (name == DS_DATA_CONFIG_INFO && master != data.end()) {
                    // Files of older versions carry no configuration info: they were all 4 x 3 G2.
                    GLX_DBG("Save file without \"%s\"; the default is used.", member);
                    // When the master entry is absent, a missing configuration-info member is only
                    // logged and gets no default.
                    auto [text, err] = UtilJson::SaveToJsonString(ConfigInfoDoc::Default());
                    // A failure here drops the whole load rather than leaving the panel decision
                    // unset.
                    if (err || !StoreConfigInfo(loaded, text)) return failed;
                } else {
                    GLX_DBG("Save file has no \"%s\".", member);
                }
                continue;
            }

            auto [bytes, readErr] = m_work.LoadTempFile(member);
            if (readErr || !bytes) {
                GLX_ERR("Failed in reading \"%s\" of the save file.", member);
                // The CSV member carries the master data, so its read failure is filed under the
                // master key. Setting csvRead keeps the second CSV item from trying the member
                // again.
                data[csv ? std::string(DS_DATA_MASTER) : name] = {std::nullopt, WordRef::Text(ERR_LOADING_FAILED)};
                csvRead = csvRead || csv;
                continue;
            }

            if (csv) {
                csvRead = true;
                // The false flag turns the config-info check off. On error both split items get
                // the same error, so neither is left stale or absent.
                if (ErrorInfo err = m_parser.ExtractCsvData(std::move(*bytes), data, false)) {
                    GLX_ERR("Failed in splitting \"%s\": %s", member, err->Name());
                    data[DS_DATA_MASTER] = {std::nullopt, err};
                    data[DS_DATA_NOTIFICATION_CONFIG] = {std::nullopt, err};
                }
                // The split always produces a notification entry; the light edition removes it
                // afterwards.
                if (light) data.erase(DS_DATA_NOTIFICATION_CONFIG);
            } else if (name == DS_DATA_CONFIG_INFO) {
                // Configuration info that is not JSON aborts the whole load.
                if (!StoreConfigInfo(loaded, *bytes)) return failed;
            } else {
                data[name] = {std::move(*bytes), std::nullopt};
            }
        }

        std::string names;
        // One token per entry for the debug log, e.g. " master(ok)", or the error's name in place
        // of ok.
        for (const auto& [name, entry] : data)
            names += Format(" %s(%s)", name, entry.error ? entry.error->Name() : "ok");
        GLX_DBG("Loaded from \"%s\":%s", file, names);
        return loaded;
    } catch (...) {
        GLX_ERR("Failed in loading \"%s\": %s", file, UtilDebug::GetExceptionMsg());
        return failed;
    }
}

LocalSaveFile::SaveMembers LocalSaveFile::MakeSaveMembers(const RawSubmitSet& data) {
    SaveMembers out;
    // A key that is missing and a key with empty bytes both count as absent.
    auto present = [&data](const char* name) -> const std::string* {
        auto it = data.find(name);
        return it == data.end() || it->second.empty() ? nullptr : &it->second;
    };

    std::optional<std::string> merged;
    const std::string* master = present(DS_DATA_MASTER);
    const std::string* notify = present(DS_DATA_NOTIFICATION_CONFIG);
    // The two items are merged only when both are present. If only one is present, its bytes go
    // into the CSV member unchanged.
    if (master && notify) {
        merged = MergeCsvData(*master, *notify);
        // An empty merge result counts as a failure. csvMergeFailed then keeps the CSV member out
        // of the archive entirely.
        if (!merged || merged->empty()) {
            GLX_ERR("Error in csv data.");
            merged.reset();
            out.csvMergeFailed = true;
        }
    }

    bool csvWritten = false;
    for (const DsDataFile& f : DS_DATA_FILE_LIST) {
        const std::string* bytes = present(std::string(f.name).c_str());
        if (!bytes) continue;
        const std::string member(f.file);
        if (IsCsvItem(f.name)) {
            if (csvWritten || out.csvMergeFailed) continue;
            csvWritten = true;
            // `made` is a std::list, so adding a text never moves earlier ones and the views in
            // `entries` stay valid.
            if (merged) out.made.push_back(std::move(*merged));
            // Only the first CSV item met in the list writes the member; any later one is skipped
            // by csvWritten.
            out.entries.emplace_back(member, merged ? std::string_view(out.made.back()) : std::string_view(*bytes));
        } else if (f.name == DS_DATA_SMTP_CONFIG) {
            // The SMTP password stays on the device; a save file is passed around.
            auto [doc, err] = UtilJson::LoadFromString(*bytes);
            if (err) {
                GLX_ERR("Failed in parsing the SMTP document for saving: %s", *err);
                out.error = Internal();
                return out;
            }
            auto smtp = doc.is_object() ? doc.find(SMTP_TOP_KEY) : doc.end();
            // The document is rewritten only when a password is actually stored under the top key;
            // otherwise its bytes go out unchanged.
            if (doc.is_object() && smtp != doc.end() && smtp->is_object() && smtp->contains(SMTP_PASSWORD_KEY)) {
                smtp->erase(SMTP_PASSWORD_KEY);
                auto [text, saveErr] = UtilJson::SaveToJsonString(doc);
                if (saveErr) {
                    GLX_ERR("Failed in writing the SMTP document for saving: %s", *saveErr);
                    out.error = Internal();
                    return out;
                }
                out.made.push_back(std::move(text));
                out.entries.emplace_back(member, out.made.back());
            } else {
                out.entries.emplace_back(member, *bytes);
            }
        } else {
            out.entries.emplace_back(member, *bytes);
        }
    }
    return out;
}

ErrorInfo LocalSaveFile::Save(const RawSubmitSet& data, const std::string& file) {
    try {
        SaveMembers members = MakeSaveMembers(data);
        if (members.error) return members.error;
        // A failed merge does not stop the save: the other members are still written, and the
        // three keys are reported as failed.
        if (members.csvMergeFailed) {
            // The layout cannot travel without its notification part or the other way round.
            for (const char* key : {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT, CFG_KEY_NOTIFICATION})
                m_parser.ReportSubmitError(key, Internal());
        }
        std::string names;
        for (const auto& [name, bytes] : members.entries)
            names += Format(" %s(%d)", name, static_cast<long long>(bytes.size()));
        GLX_DBG("Saving \"%s\":%s", file, names);

        // Written beside the target and renamed over it: a failure leaves the old file as it was.
        ErrorText err = WriteZipFromViews(file, members.entries);
        if (err) {
            GLX_ERR("Failed in saving \"%s\": %s", file, *err);
            return Internal();
        }
        // Updated only after the archive was written, so a failed save keeps the previous folder.
        m_latestSaveFolder = DataIOFolders::FolderOf(file);
        return std::nullopt;
    } catch (...) {
        GLX_ERR("Failed in saving \"%s\": %s", file, UtilDebug::GetExceptionMsg());
        return Internal();
    }
}

}  // namespace glx
