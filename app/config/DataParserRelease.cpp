// Release direction of the data parser: raw items to configuration values.
#include <algorithm>
#include <functional>
#include <set>
#include <string_view>

#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "DealerAppDocs.h"
#include "PrefCsv.h"
#include "StrFormat.h"
#include "UtilBinary.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace glx {

using namespace Common;

namespace {

// A reason without a wording travels as the text itself.
ErrorInfo Text(const std::string& text) {
    return WordRef::Text(text);
}

// Device files are megabytes of hex digits in which the first digit of a pref id is everywhere:
// a skipping search instead of a check at every such digit.
bool Contains(std::string_view text, std::string_view part) {
    // Parts shorter than four characters use a plain find. Longer ones go through the
    // Boyer-Moore-Horspool searcher, which skips ahead by a table built from the part. An empty
    // part is reported as found.
    if (part.size() < 4) return text.find(part) != std::string_view::npos;
    return std::search(text.begin(), text.end(), std::boyer_moore_horspool_searcher(part.begin(), part.end())) !=
           text.end();
}

// The base names an archive unpacks to (the work area unpacks flat).
std::set<std::string> ArchiveBaseNames(const std::string& zipData) {
    // Collects into a set, so repeated base names from different folders count once.
    std::set<std::string> names;
    auto list = UtilFileSystem::ReadNameListInZipData(zipData);
    // An unreadable listing yields an empty set. Every later membership check against it then
    // fails, so an app list from such an archive fails as a whole.
    if (!list) return names;
    for (const std::string& n : *list) {
        // Keeps what follows the last slash or backslash. For example, "icons/a.png" and "a.png"
        // both become "a.png".
        size_t cut = n.find_last_of("/\\");
        names.insert(cut == std::string::npos ? n : n.substr(cut + 1));
    }
    return names;
}

}  // namespace

// Always returns no error. A failure reaches the consumers as the error stored on each key of the
// route, not as the return value.
ErrorInfo DataParser::ReleaseRawData(const std::string& name, RawDataEntry entry, const DataSource& source) {
    GLX_DBG("Releasing raw data \"%s\" from %s (%s).", name, source.Describe(),
            entry.data ? Format("%d bytes", entry.data->size()) : std::string("no data"));

    struct Route {
        const char* name;
        std::vector<const char*> keys;
    };
    // The table is both the list of accepted names and the set of keys released afterwards. The
    // master item alone fills three keys.
    static const std::vector<Route> routes{
        {DS_DATA_MASTER, {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT, CFG_KEY_PROFILE}},
        {DS_DATA_APP_LIST, {CFG_KEY_APP_LIST}},
        {DS_DATA_PRIORITY, {CFG_KEY_PRIORITY}},
        {DS_DATA_METERPOST_CONFIG, {CFG_KEY_METER_POST}},
        {DS_DATA_DEALERINFO_CONFIG, {CFG_KEY_DEALER_INFO}},
        {DS_DATA_BULLETIN_CONFIG, {CFG_KEY_BULLETIN}},
        {DS_DATA_SMTP_CONFIG, {CFG_KEY_SMTP}},
        {DS_DATA_NOTIFICATION_CONFIG, {CFG_KEY_NOTIFICATION}},
        {DS_DATA_CONFIG_INFO, {CFG_KEY_CONFIG_INFO}},
    };
    const Route* route = nullptr;
    for (const Route& r : routes)
        if (name == r.name) route = &r;
    // A name that matches no route is logged and dropped without storing or releasing any key.
    if (!route) {
        GLX_ERR("Unknown raw data name \"%s\" released.", name);
        return std::nullopt;
    }

    // Only DS_DATA_CONFIG_INFO is not tested by name, so it reaches the final else. The master and
    // notification parsers take the entry by move because they hand its text to a CSV stream.
    try {
        if (name == DS_DATA_MASTER)
            ParseMaster(std::move(entry), source);
        else if (name == DS_DATA_APP_LIST)
            ParseAppList(entry, source);
        else if (name == DS_DATA_PRIORITY)
            ParseJsonItem(CFG_KEY_PRIORITY, entry, source);
        else if (name == DS_DATA_METERPOST_CONFIG)
            ParseDealerDoc(CFG_KEY_METER_POST, METERPOST_TOP_KEY, entry, source);
        else if (name == DS_DATA_DEALERINFO_CONFIG)
            ParseDealerDoc(CFG_KEY_DEALER_INFO, DEALER_INFO_TOP_KEY, entry, source);
        else if (name == DS_DATA_BULLETIN_CONFIG)
            ParseDealerDoc(CFG_KEY_BULLETIN, BULLETIN_TOP_KEY, entry, source);
        else if (name == DS_DATA_SMTP_CONFIG)
            ParseDealerDoc(CFG_KEY_SMTP, SMTP_TOP_KEY, entry, source);
        else if (name == DS_DATA_NOTIFICATION_CONFIG)
            ParseNotification(std::move(entry), source);
        else
            ParseJsonItem(CFG_KEY_CONFIG_INFO, entry, source);
    } catch (...) {
        GLX_ERR("Failed in parsing \"%s\": %s", name, UtilDebug::GetExceptionMsg());
        // Overwrites every key of the route with INTERNAL_ERROR. This also replaces whatever the
        // parser stored before it threw, so a partly parsed master is not released as good.
        for (const char* key : route->keys) Store(key, {}, WordRef(INTERNAL_ERROR), source);
    }
    // Runs after success and failure alike, so every key of the route is delivered with either its
    // data or its error.
    for (const char* key : route->keys) Release(key);
    return std::nullopt;
}

// Replaces any earlier entry of the key, including the value of a previous load. The source is
// kept beside the data and the error.
void DataParser::Store(const std::string& key, CfgValue value, ErrorInfo error, const DataSource& source) {
    if (error) GLX_WRN("Configuration \"%s\" released with error \"%s\".", key, error->Name());
    m_entries[key] = Entry{std::move(value), std::move(error), source};
}

void DataParser::Release(const std::string& key) {
    // operator[] creates an empty entry for a key that was never stored, so such a release passes
    // empty data and no error.
    const Entry& e = m_entries[key];
    // Without a receiver the entry stays stored but is not delivered.
    if (!m_config) {
        GLX_ERR("Nobody takes the released configuration \"%s\".", key);
        return;
    }
    // Exceptions from the receiver are logged and swallowed, so the remaining keys of a route are
    // still released.
    try {
        if (ErrorInfo err = m_config->ReleaseCfgData(key, e.data, e.error))
            GLX_WRN("Releasing configuration \"%s\" failed: %s.", key, err->Name());
    } catch (...) {
        GLX_ERR("Failed in releasing configuration \"%s\": %s", key, UtilDebug::GetExceptionMsg());
    }
}

// Decides from the PNG header alone, before any decoding. A header that cannot be read passes and
// spends nothing, leaving the decision to the decoder. A side over maxSide refuses the image. An
// accepted image spends w*h from m_pixelsLeft, a budget shared by all images of one load. For
// example, with 1,000,000 left, an 800 x 600 image leaves 520,000, and a following 800 x 700 image
// (560,000) is refused.
bool DataParser::MayDecode(const std::string& what, std::string_view png, int maxSide) {
    auto size = UtilPng::ReadSize(png);
    if (!size) return true;
    const auto [w, h] = *size;
    if (w > static_cast<std::uint32_t>(maxSide) || h > static_cast<std::uint32_t>(maxSide)) {
        GLX_WRN("%s of %d x %d pixels exceeds %d pixels a side; it is not decoded.", what, w, h, maxSide);
        return false;
    }
    // Multiplied in 64 bits so that two 32-bit sides cannot overflow the product.
    const std::uint64_t pixels = std::uint64_t{w} * h;
    if (pixels > m_pixelsLeft) {
        GLX_WRN("%s of %d x %d pixels is treated as undecodable: this load has decoded its %d pixels.", what, w, h,
                m_pixelLimit);
        return false;
    }
    // Only accepted images spend the budget; a refused one leaves it unchanged.
    m_pixelsLeft -= pixels;
    return true;
}

// ---- Master data ---------------------------------------------------------------------------

void DataParser::ParseMaster(RawDataEntry entry, const DataSource& source) {
    // The layout and wallpaper of the last load are no longer what a save starts from.
    m_heldDb.reset();
    // MakeMaster skips packing when the submitted PNG is this same pointer. Keeping the pointer
    // from an older master would skip packing into a codec that has since been reloaded.
    m_keptIds.clear();
    m_wpPngInCodec.reset();
    // Stores the same error under all three master keys, so each of them reports the failure when
    // released.
    auto failAll = [&](const ErrorInfo& err) {
        for (const char* key : {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT, CFG_KEY_PROFILE}) Store(key, {}, err, source);
    };
    // A missing payload passes on the error it arrived with.
    if (!entry.data) return failAll(entry.error);
    const std::string& text = *entry.data;
    if (!UtilBinary::IsValidUtf8(text)) return failAll(Text(ERR_DECODE_MASTER));
    // Checked before the codec runs, so a file without a home screen never asks for a key.
    if (!Contains(text, MASTER_MUST_PREF_ID)) return failAll(Text(NO_CONFIG));

    // The stream takes the text: the codec keeps it and its lines stay views into it.
    CsvTextStream stream(std::move(*entry.data));
    // Reads from the stream before Load does. The same stream then goes to Load together with the
    // sections GetVersion found.
    CsvVersionResult version = PrefCsv::GetVersion(stream);
    // An empty version without an error counts as an invalid panel type.
    if (version.error || version.version.empty())
        return failAll(version.error ? version.error : Text(ERR_INVALID_PANEL_TYPE));
    SelectGeneration(version.version);
    GLX_DBG("Master data of generation %s.", version.version);

    CsvCodec& codec = Codec();
    // A load failure is stored on all three keys and also fires an error event worded for the
    // master download.
    ErrorInfo loadErr = codec.csv.Load(stream, version.sections, CSV_DATA_TYPE_MASTER, codec.key);
    if (loadErr) {
        failAll(loadErr);
        FireErrorWithWording(FERROR_PARSE_DATA_FAILED, CMN_IO_ITEM_MASTER_DOWNLOAD);
        return;
    }

    // The profile depends on the file's generation and on the grid and panel type held in m_facts.
    // A missing profile is treated as an internal error, not as bad data.
    const std::string profileVersion = SelectProfileVersion(version.version, m_facts->gridArray, m_facts->panelType);
    const ScreenProfile* profile = FindScreenProfile(profileVersion);
    if (!profile) {
        GLX_ERR("No screen profile \"%s\".", profileVersion);
        return failAll(WordRef(INTERNAL_ERROR));
    }
    GLX_DBG("Screen profile %s (grid %s, panel type %s).", profileVersion, m_facts->gridArray, m_facts->panelType);
    // The profile is stored first. Wallpaper and layout then store their own keys independently,
    // so a bad wallpaper does not hide a good layout.
    Store(CFG_KEY_PROFILE, CfgValue::Json(ScreenProfileToJson(*profile)), std::nullopt, source);
    ExtractWallpaper(*profile, source);
    ExtractLayout(source);
}

void DataParser::ExtractWallpaper(const ScreenProfile& profile, const DataSource& source) {
    // Each failure fires the master-data parse error. A load whose wallpaper and layout both fail
    // fires it twice.
    auto fail = [&](const std::string& text) {
        Store(CFG_KEY_WALLPAPER, {}, Text(text), source);
        FireError(FERROR_PARSE_MASTER_DATA_FAILED, std::string(MASTER_DATA_NAME));
    };
    try {
        auto [png, err] = Codec().csv.UnpackWallpaper();
        // A missing picture without an error is treated like an unpack error.
        if (err || !png) {
            GLX_ERR("%s %s", ERR_UNPACK_WALLPAPER, err ? err->Name() : std::string("(no data)"));
            return fail(ERR_UNPACK_WALLPAPER);
        }
        // Checked before decoding, so an oversized or over-budget picture is never decoded.
        if (!MayDecode("Wallpaper", *png, UtilPng::MAX_SIDE)) return fail(ERR_LOAD_WALLPAPER);
        auto [image, derr] = UtilPng::Decode(*png);
        if (!image) {
            GLX_ERR("%s %s", ERR_LOAD_WALLPAPER, derr.value_or(""));
            return fail(ERR_LOAD_WALLPAPER);
        }
        // The page of the chosen profile: a G1 wallpaper keeps the G1 page size.
        const ScreenSize page = profile.virtualSize;
        // Only a picture larger than the page in either side is fitted; a smaller one keeps its
        // size. No size from FitWallpaperSize, or a failed scale, rejects the picture.
        if (image->width > page.width || image->height > page.height) {
            auto size = FitWallpaperSize(image->width, image->height, page.width, page.height);
            GLX_DBG("Wallpaper of %d x %d on a page of %d x %d.", image->width, image->height, page.width, page.height);
            if (!size) return fail(ERR_INVALID_WALLPAPER_SIZE);
            image = ScaleImage(*image, size->width, size->height);
            if (!image) return fail(ERR_INVALID_WALLPAPER_SIZE);
        }
        // The picture is written to the work area before the key is stored, so a write failure
        // stores an error instead of the picture.
        if (ErrorInfo serr = m_work.SaveWpImage(image, std::string(WALLPAPER_FILE))) {
            GLX_ERR("Failed in storing the wallpaper: %s.", serr->Name());
            return fail(ERR_LOAD_WALLPAPER);
        }
        // Keeps the PNG bytes as unpacked, even when the image was scaled. m_wpPngInCodec holds
        // the same pointer, so MakeMaster can recognise an unchanged wallpaper by pointer identity
        // and skip PackWallpaper.
        auto pngRef = std::make_shared<const std::string>(std::move(*png));
        m_wpPngInCodec = pngRef;
        Store(CFG_KEY_WALLPAPER, CfgValue::Picture(image, std::move(pngRef)), std::nullopt, source);
    } catch (...) {
        GLX_ERR("Failed in extracting the wallpaper: %s", UtilDebug::GetExceptionMsg());
        fail(ERR_LOAD_WALLPAPER);
    }
}

void DataParser::ExtractLayout(const DataSource& source) {
    auto fail = [&](const std::string& text) {
        // Drops the held database, so MakeMaster refuses to write a layout after any layout
        // failure of this load.
        m_heldDb.reset();
        Store(CFG_KEY_LAYOUT, {}, Text(text), source);
        FireError(FERROR_PARSE_MASTER_DATA_FAILED, std::string(MASTER_DATA_NAME));
    };
    try {
        auto [db, err] = Codec().csv.UnpackLayout();
        if (err || !db) return fail(ERR_UNPACK_LAYOUT);

        // The database is written to a temporary file because LauncherDb is given the folder of
        // that file.
        auto [path, serr] = m_work.SaveTempFile(DB_FILE_NAME, *db, std::nullopt);
        if (serr || path.empty()) return fail(ERR_SAVE_TEMP_FILE);

        LauncherDb launcher(m_db, FolderOf(path));
        LayoutReadResult read = launcher.Read(*db);
        if (read.error) return fail(*read.error);

        nlohmann::json rows = nlohmann::json::array();
        for (const SqlRow& row : read.rows) {
            nlohmann::json out = LauncherDb::RowToJson(row);
            auto typeIt = out.find(DB_COL_ITEM_TYPE);
            // A missing or non-integer item type becomes -1. That matches neither widget nor
            // folder, so the row takes the icon path below.
            const std::int64_t type =
                typeIt != out.end() && typeIt->is_number_integer() ? typeIt->get<std::int64_t>() : -1;
            // Widget rows keep their converted columns as they are, icon included.
            if (type == DB_ITEM_TYPE_WIDGET) {
                rows.push_back(std::move(out));
                continue;
            }
            // Folders always show the folder icon, whatever bitmap the row holds.
            if (type == DB_ITEM_TYPE_FOLDER) {
                out[DB_COL_ICON] = FOLDER_ICON_NAME;
                rows.push_back(std::move(out));
                continue;
            }
            // A row without a non-empty blob icon gets an empty icon name.
            std::string iconName;
            auto icon = row.find(DB_COL_ICON);
            const SqlBlob* blob = icon == row.end() ? nullptr : std::get_if<SqlBlob>(&icon->second);
            if (blob && !blob->bytes.empty()) {
                if (!out.contains(DB_COL_ID) || !out[DB_COL_ID].is_number_integer())
                    throw std::runtime_error("layout row with an icon but without an integer _id");
                // Named after the row id, so _id 42 gives "42.png". An icon row without an integer
                // id throws, which fails the whole layout through the catch below.
                iconName = std::to_string(out[DB_COL_ID].get<std::int64_t>()) + ".png";
                if (!MayDecode("Icon " + iconName, blob->bytes, UtilPng::MAX_ICON_SIDE)) {
                    // Drawn as the unknown icon; a save leaves the row's own bitmap as it is.
                    iconName = UNKNOWN_ICON_NAME;
                } else if (ErrorInfo ierr = m_work.SaveIconData(iconName, blob->bytes)) {
                    // A store failure also throws, so one unstorable icon fails the whole layout
                    // with ERR_EXTRACT_LAYOUT.
                    throw std::runtime_error(Format("icon \"%s\" not stored: %s", iconName, ierr->Name()));
                }
            }
            out[DB_COL_ICON] = iconName;
            rows.push_back(std::move(out));
        }
        GLX_DBG("Layout of %d rows extracted.", rows.size());
        // Set only after every row has been converted, so a layout that fails part-way leaves no
        // database held. m_firstNewId comes from the same read.
        m_heldDb = std::move(*db);  // what a later save starts from
        m_firstNewId = read.firstNewId;
        Store(CFG_KEY_LAYOUT, CfgValue::Json(std::move(rows)), std::nullopt, source);
    } catch (...) {
        GLX_ERR("%s %s", ERR_EXTRACT_LAYOUT, UtilDebug::GetExceptionMsg());
        fail(ERR_EXTRACT_LAYOUT);
    }
}

// ---- App list ------------------------------------------------------------------------------

void DataParser::ParseAppList(const RawDataEntry& entry, const DataSource& source) {
    // Whatever this release brings replaces the archive a later save file would carry.
    m_heldAppList.reset();
    // A release without data stores the key empty and without error. m_heldAppList stays reset, so
    // MakeAppList then submits nothing.
    if (!entry.data) {
        Store(CFG_KEY_APP_LIST, {}, std::nullopt, source);
        return;
    }
    auto fail = [&](const std::string& text) { Store(CFG_KEY_APP_LIST, {}, Text(text), source); };
    const std::string& archive = *entry.data;

    // The archive is saved and unzipped into the work folder before any member is read.
    auto [path, serr] = m_work.SaveTempFile(APP_LIST_FILE, archive, std::nullopt);
    if (serr || path.empty()) return fail(ERR_SAVE_APP_LIST);
    if (m_work.UnzipTempFile(path, std::nullopt)) return fail(ERR_UNZIP_APP_LIST);

    // Only files of this archive count: an earlier app list left its files in the same folder.
    const std::set<std::string> members = ArchiveBaseNames(archive);
    const std::string dataFailure = Format(ERR_LOAD_FILE_FMT, APP_LIST_DATA_FILE);
    // The data file must be a member of this archive. A copy left in the folder by an earlier
    // archive is not accepted.
    if (!members.count(APP_LIST_DATA_FILE)) return fail(dataFailure);
    auto [text, lerr] = m_work.LoadTempFile(APP_LIST_DATA_FILE);
    if (lerr || !text) return fail(dataFailure);
    auto [list, perr] = UtilJson::LoadFromString(*text);
    // Valid JSON that is not an array fails too; the log then reads "wrong type".
    if (perr || !list.is_array()) {
        GLX_ERR("App list \"%s\" is not a JSON list: %s", APP_LIST_DATA_FILE, perr.value_or("wrong type"));
        return fail(ERR_LOAD_APP_LIST);
    }

    int n = 0;
    // Entries are changed in place, so the stored list carries the new icon names.
    for (nlohmann::json& app : list) {
        // A single non-object element fails the whole list.
        if (!app.is_object()) return fail(ERR_LOAD_APP_LIST);
        auto widget = app.find(AL_KEY_IS_WIDGET);
        // Widgets are skipped before counting; their entries stay unchanged and get no icon
        // number.
        if (widget != app.end() && widget->is_boolean() && widget->get<bool>()) continue;
        // n numbers the stored icons, so the first app's icon becomes APP_ICON_PREFIX followed by
        // "1.png".
        ++n;
        auto icon = app.find(AL_KEY_ICON);
        // A missing or non-string icon gives an empty base, which the checks below then reject.
        const std::string base = icon != app.end() && icon->is_string() ? icon->get<std::string>() : std::string();
        // The name comes from the device: only a bare name inside the work folder is read.
        const std::string file = base + ".png";
        // An unsafe name or an icon that is not in this archive fails the whole list, not only
        // that app.
        if (!WorkArea::IsSafeName(base) || !members.count(file)) {
            GLX_ERR("App list icon \"%s\" not found in the archive.", base);
            return fail(ERR_LOAD_APP_LIST);
        }
        auto [png, ierr] = m_work.LoadTempFile(file);
        if (ierr || !png) return fail(ERR_LOAD_APP_LIST);
        const std::string name = Format("%s%d.png", APP_ICON_PREFIX, n);
        // A refused icon still spends its number. If the second app's icon is refused, the third
        // app's icon is still saved under number 3.
        if (!MayDecode("App list icon " + file, *png, UtilPng::MAX_ICON_SIDE)) {
            *icon = UNKNOWN_ICON_NAME;
            continue;
        }
        if (m_work.SaveIconData(name, *png)) {
            GLX_ERR("App list icon \"%s\" could not be stored as \"%s\".", file, name);
            return fail(ERR_LOAD_APP_LIST);
        }
        *icon = name;
    }
    GLX_DBG("App list of %d entries, %d apps.", list.size(), n);
    // The archive is held only after a fully successful parse. Every failure path leaves it reset,
    // so nothing stale is submitted later.
    Store(CFG_KEY_APP_LIST, CfgValue::Json(std::move(list)), std::nullopt, source);
    m_heldAppList = archive;
}

// ---- JSON items ----------------------------------------------------------------------------

void DataParser::ParseJsonItem(const std::string& key, const RawDataEntry& entry, const DataSource& source) {
    // A missing payload passes on the error it arrived with. A parse error is stored as its own
    // text.
    if (!entry.data) return Store(key, {}, entry.error, source);
    auto [doc, err] = UtilJson::LoadFromString(*entry.data);
    if (err) return Store(key, {}, Text(*err), source);
    Store(key, CfgValue::Json(std::move(doc)), std::nullopt, source);
}

// Stores only the value under topKey. MakeJson wraps it back under the same key when it is
// submitted.
void DataParser::ParseDealerDoc(const std::string& key, const std::string& topKey, const RawDataEntry& entry,
                                const DataSource& source) {
    if (!entry.data) return Store(key, {}, entry.error, source);
    auto [doc, err] = UtilJson::LoadFromString(*entry.data);
    if (err) {
        GLX_ERR("The \"%s\" document is not JSON: %s", topKey, *err);
        Store(key, {}, Text(*err), source);
        return FireError(FERROR_LOAD_DATA_FAILED, topKey);
    }
    // The device error is checked before the top key, so a reply carrying both counts as an error.
    // The error is masked before logging.
    if (doc.is_object() && doc.contains(DEVICE_ERROR_KEY)) {
        GLX_ERR("The device replied an error for \"%s\": %s", topKey,
                UtilDebug::MaskEmail(doc[DEVICE_ERROR_KEY].dump()));
        Store(key, {}, Text(Format(ERR_ERROR_MESSAGE_FMT, topKey)), source);
        return FireError(FERROR_ERROR_MESSAGE_REPLIED, topKey);
    }
    // Valid JSON without the top key, or one that is not an object, fails as a parse error.
    if (!doc.is_object() || !doc.contains(topKey)) {
        Store(key, {}, Text(Format(ERR_NO_VALID_DATA_FMT, topKey)), source);
        return FireError(FERROR_PARSE_DATA_FAILED, topKey);
    }
    Store(key, CfgValue::Json(doc[topKey]), std::nullopt, source);
}

// ---- Notification data ---------------------------------------------------------------------

void DataParser::ParseNotification(RawDataEntry entry, const DataSource& source) {
    // Only the load and unpack failures below also fire an event; the earlier checks just store
    // the error.
    auto fail = [&](const ErrorInfo& err) { Store(CFG_KEY_NOTIFICATION, {}, err, source); };
    if (!entry.data) return fail(entry.error);
    const std::string& text = *entry.data;
    if (!UtilBinary::IsValidUtf8(text)) return fail(Text(ERR_DECODE_MASTER));
    // The notification pref id must be present, just as the master needs its home-screen id.
    if (!Contains(text, NOTIFICATION_MUST_PREF_ID)) return fail(Text(NO_CONFIG));

    CsvTextStream stream(std::move(*entry.data));
    CsvVersionResult version = PrefCsv::GetVersion(stream);
    if (version.error || version.version.empty())
        return fail(version.error ? version.error : Text(ERR_INVALID_PANEL_TYPE));
    SelectGeneration(version.version);
    // Only G2 files carry notification settings. SelectGeneration has already run even when this
    // check fails.
    if (version.version != ZANDOR_VERSION_G2) {
        GLX_WRN("A %s file carries no notification settings.", version.version);
        return fail(Text(ERR_G1_NOTIFICATION));
    }

    CsvCodec& codec = Codec();
    ErrorInfo loadErr = codec.csv.Load(stream, version.sections, CSV_DATA_TYPE_NOTIFICATION, codec.key);
    if (loadErr) {
        fail(loadErr);
        return FireErrorWithWording(FERROR_PARSE_DATA_FAILED, CMN_IO_ITEM_NOTIFICATION);
    }
    auto [config, err] = codec.csv.UnpackNotification();
    if (err) {
        GLX_ERR("%s %s", ERR_EXTRACT_NOTIFICATION, err->Name());
        fail(Text(ERR_EXTRACT_NOTIFICATION));
        return FireError(FERROR_PARSE_NOTIFICATION_DATA_FAILED, std::string(NOTIFICATION_DATA_NAME));
    }
    // No settings and no error stores the key empty and without error.
    if (!config) return fail(std::nullopt);
    nlohmann::json value = nlohmann::json::object();
    // Each pair becomes a member of a JSON object; a repeated key keeps the last value.
    for (const auto& [k, v] : *config) value[k] = v;
    Store(CFG_KEY_NOTIFICATION, CfgValue::Json(std::move(value)), std::nullopt, source);
}

// ---- Split and classify --------------------------------------------------------------------

ErrorInfo DataParser::ExtractCsvData(std::string bytes, RawDataSet& dataSet, bool checkConfigInfo) {
    // Splits one device CSV into the master item, the notification item or both, by searching for
    // their pref ids. Text that is not valid UTF-8 is rejected, and dataSet is left untouched.
    if (!UtilBinary::IsValidUtf8(bytes)) return Text(ERR_DECODE_MASTER);
    const bool hasHome = Contains(bytes, MASTER_MUST_PREF_ID);
    const bool hasNotify = Contains(bytes, NOTIFICATION_MUST_PREF_ID);
    GLX_DBG("Device CSV of %d bytes: home screen %d, notification %d.", bytes.size(), hasHome, hasNotify);
    // With neither id present, dataSet is left untouched.
    if (!hasHome && !hasNotify) return Text(NO_CONFIG);

    if (hasHome) {
        // Configuration info is made only on request and only for a file with a home screen. The
        // keyboard pref text also decides the grid: present gives four columns by three rows,
        // absent three by two.
        if (checkConfigInfo) {
            const bool keyboard = Contains(bytes, EXTERNAL_KEYBOARD_PREF_TEXT);
            nlohmann::json doc = {{CFG_INFO_TOP_KEY,
                                   {{"id_100141", keyboard ? "valid" : "invalid"},
                                    {"displayKind", DisplayKindOfPanelType(m_facts->panelType)},
                                    {"version", DZN_CFG_VERSION}}}};
            auto [text, err] = UtilJson::SaveToJsonString(doc);
            if (err) {
                GLX_ERR("Failed in writing the configuration info: %s", *err);
                return WordRef(INTERNAL_ERROR);
            }
            // Stored as JSON text, which ReleaseRawData later parses through ParseJsonItem.
            dataSet[DS_DATA_CONFIG_INFO] = RawDataEntry{std::move(text), std::nullopt};
            const std::string grid = keyboard ? GRID_ARRAY_COL4_ROW3 : GRID_ARRAY_COL3_ROW2;
            m_facts->DecideGrid(grid);
            if (m_out.gridArrayDecided) m_out.gridArrayDecided(grid);
        }
        // A home-screen-only file goes whole as the master item.
        if (!hasNotify) {
            dataSet[DS_DATA_MASTER] = RawDataEntry{std::move(bytes), std::nullopt};
            return std::nullopt;
        }
    }
    // Reached only when the notification id is present, so the multigroup decision is never made
    // for a master-only file.
    if (m_out.multigroupDecided) m_out.multigroupDecided(Contains(bytes, NOTIFICATION_MULTIGROUP_PREF_ID));
    if (!hasHome) {
        dataSet[DS_DATA_NOTIFICATION_CONFIG] = RawDataEntry{std::move(bytes), std::nullopt};
        return std::nullopt;
    }
    // Both present: the text is split into two items, and each is stored under its own name.
    CsvSplitResult parts = SplitCsvData(bytes);
    dataSet[DS_DATA_NOTIFICATION_CONFIG] = RawDataEntry{std::move(parts.notification), std::nullopt};
    dataSet[DS_DATA_MASTER] = RawDataEntry{std::move(parts.master), std::nullopt};
    return std::nullopt;
}

}  // namespace glx
