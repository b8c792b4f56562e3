// Submit direction of the data parser: configuration values to raw items.
#include <functional>
#include <set>
#include <string_view>

#include "DataParser.h"
#include "DealerAppDocs.h"
#include "PrefCsv.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilJson.h"

namespace glx {

using namespace Common;

namespace {

// The error every make failure reports when the failure is not the codec's own.
ErrorInfo Internal() {
    return WordRef(INTERNAL_ERROR);
}

// The value of a key, or null when the key is absent or holds no value.
const CfgValue* Find(const CfgDataSet& data, const char* key) {
    // A key held as null counts as absent, so its item is skipped rather than failed.
    auto it = data.find(key);
    return it == data.end() || it->second.IsNull() ? nullptr : &it->second;
}

bool Serves(const std::vector<std::string_view>& types, const std::string& type) {
    for (std::string_view t : types)
        if (t == type) return true;
    return false;
}

// The serialisation detail goes only to the log; the caller gets the internal error.
std::pair<std::optional<std::string>, ErrorInfo> JsonText(const nlohmann::json& value, const char* what) {
    auto [text, err] = UtilJson::SaveToJsonString(value);
    if (err) {
        GLX_ERR("Failed in writing the \"%s\" document: %s", what, *err);
        return {std::nullopt, Internal()};
    }
    return {std::move(text), std::nullopt};
}

}  // namespace

// make returns the bytes and an error. Neither means nothing to submit, and nothing is reported.
// An item with no keys, such as the app list, reports no failure.
struct DataParser::SubmitHandler {
    const char* name;                     // raw data name made
    std::vector<const char*> keys;        // configuration keys charged with its failure
    std::vector<std::string_view> types;  // request types it serves
    std::function<Made(DataParser&, const CfgDataSet&)> make;
};

ErrorInfo DataParser::SubmitCfgData(const CfgDataSet& data, const SubmitRequest& request, const std::string& encoding) {
    LogSubmit(data, request);
    // The encoding only triggers a warning; the text is written as UTF-8 whatever is asked.
    if (!encoding.empty() && encoding != DFT_TEXT_ENCODING && encoding != "utf8" && encoding != "UTF-8")
        GLX_WRN("Text encoding \"%s\" is not supported; UTF-8 is written.", encoding);

    // Only the master handler serves DS_TYPE_CARD, so a card request submits the master file
    // alone.
    static const std::vector<std::string_view> all{DS_TYPE_NETWORK, DS_TYPE_LOCAL, DS_TYPE_CARD};
    static const std::vector<std::string_view> netLocal{DS_TYPE_NETWORK, DS_TYPE_LOCAL};
    static const std::vector<std::string_view> local{DS_TYPE_LOCAL};
    static const std::vector<SubmitHandler> handlers{
        {DS_DATA_MASTER,
         {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT},
         all,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeMaster(d); }},
        {DS_DATA_APP_LIST, {}, local, [](DataParser& p, const CfgDataSet& d) { return p.MakeAppList(d); }},
        {DS_DATA_PRIORITY,
         {CFG_KEY_PRIORITY},
         netLocal,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeJson(d, CFG_KEY_PRIORITY, nullptr); }},
        {DS_DATA_METERPOST_CONFIG,
         {CFG_KEY_METER_POST},
         netLocal,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeJson(d, CFG_KEY_METER_POST, METERPOST_TOP_KEY); }},
        {DS_DATA_DEALERINFO_CONFIG,
         {CFG_KEY_DEALER_INFO},
         netLocal,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeJson(d, CFG_KEY_DEALER_INFO, DEALER_INFO_TOP_KEY); }},
        {DS_DATA_BULLETIN_CONFIG,
         {CFG_KEY_BULLETIN},
         netLocal,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeJson(d, CFG_KEY_BULLETIN, BULLETIN_TOP_KEY); }},
        {DS_DATA_SMTP_CONFIG,
         {CFG_KEY_SMTP},
         netLocal,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeJson(d, CFG_KEY_SMTP, SMTP_TOP_KEY); }},
        {DS_DATA_NOTIFICATION_CONFIG,
         {CFG_KEY_NOTIFICATION},
         netLocal,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeNotification(d); }},
        {DS_DATA_CONFIG_INFO,
         {CFG_KEY_CONFIG_INFO},
         local,
         [](DataParser& p, const CfgDataSet& d) { return p.MakeConfigInfo(d); }},
    };

    // Logged always; forwarded only when a configuration receiver exists.
    auto report = [this](const char* key, const ErrorInfo& err) {
        GLX_ERR("Submit of \"%s\" failed: %s.", key, err ? err->Name() : std::string("?"));
        if (m_config) m_config->ReportSubmitError(key, err);
    };

    RawSubmitSet raw;
    for (const SubmitHandler& h : handlers) {
        if (!Serves(h.types, request.type)) continue;
        Made made;
        // An exception inside a maker becomes an internal error for that item only.
        try {
            made = h.make(*this, data);
        } catch (...) {
            GLX_ERR("Failed in making \"%s\": %s", h.name, UtilDebug::GetExceptionMsg());
            made = {std::nullopt, Internal()};
        }
        // A failed item is left out while the other items still go.
        if (made.second) {
            for (const char* key : h.keys) report(key, made.second);
            continue;
        }
        // Absent values produce nothing and no error, so the item is simply not submitted.
        if (made.first) raw[h.name] = std::move(*made.first);
    }

    // The two CSV items travel as one file; when they cannot be joined, neither may go alone.
    auto master = raw.find(DS_DATA_MASTER);
    auto notify = raw.find(DS_DATA_NOTIFICATION_CONFIG);
    // When only one of the two CSV items was made, it goes on its own without a merge.
    if (master != raw.end() && notify != raw.end() && !MergeCsvData(master->second, notify->second)) {
        GLX_ERR("Error in csv data.");
        raw.erase(master);
        raw.erase(notify);
        for (const char* key : {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT, CFG_KEY_NOTIFICATION}) report(key, Internal());
    }

    std::string names;
    for (const auto& [name, bytes] : raw) names += Format(" %s(%d)", name, bytes.size());
    GLX_DBG("Raw data submitted to \"%s\":%s", request.type, names);
    // The result is the submission's own. Item failures were already reported and do not change
    // it.
    return m_work.SubmitRawData(raw, request);
}

// Pictures are summarised by their sizes. Other values are dumped with the text length capped at
// MAX_DUMP_TEXT_LENGTH, and security and submit-mask keys masked.
void DataParser::LogSubmit(const CfgDataSet& data, const SubmitRequest& request) const {
    nlohmann::json dump = nlohmann::json::object();
    for (const auto& [key, value] : data) {
        if (value.image || value.png) {
            dump[key] = Format("<picture %d x %d, %d PNG bytes>", value.image ? value.image->width : 0,
                               value.image ? value.image->height : 0, value.png ? value.png->size() : 0);
        } else {
            dump[key] = value.data;
        }
    }
    DumpOptions opt;
    opt.maxLength = static_cast<int>(MAX_DUMP_TEXT_LENGTH);
    for (std::string_view k : SUBMIT_LOG_MASK_KEYS) opt.maskKey.insert(std::string(k));
    for (std::string_view k : NOTIFICATION_SECURITY_LIST) opt.maskKey.insert(std::string(k));
    UtilDebug::Dump(dump, opt, Format("Submit data (%s)", request.type));
}

DataParser::Made DataParser::MakeMaster(const CfgDataSet& data) {
    const CfgValue* wallpaper = Find(data, CFG_KEY_WALLPAPER);
    const CfgValue* layout = Find(data, CFG_KEY_LAYOUT);
    if (!wallpaper || !layout) {
        // Either value alone is only warned about; neither item is submitted and no error is
        // reported.
        if (wallpaper || layout) GLX_WRN("Wallpaper and layout are only submitted together.");
        return {std::nullopt, std::nullopt};
    }
    PrefCsv& codec = Codec().csv;

    // The bytes as loaded go back untouched; a changed picture is encoded anew.
    std::shared_ptr<const std::string> png = wallpaper->png;
    // Without loaded bytes the image is encoded. Without an image, "no picture" turns into an
    // internal error.
    if (!png) {
        auto [bytes, err] =
            wallpaper->image ? UtilPng::Encode(*wallpaper->image) : std::pair<std::string, ErrorText>{{}, "no picture"};
        if (err) {
            GLX_ERR("Failed in encoding the wallpaper: %s", *err);
            return {std::nullopt, Internal()};
        }
        png = std::make_shared<const std::string>(std::move(bytes));
    }
    // The bytes the line holds already need no encoding (nor, when encrypted, a cipher pass).
    if (png != m_wpPngInCodec) {
        if (ErrorInfo err = codec.PackWallpaper(*png)) return {std::nullopt, err};
        // Updated so that a repeated submit of the same picture also skips the pack.
        m_wpPngInCodec = png;
    }

    // Requires a layout that was extracted successfully since the last master load.
    if (!m_heldDb) {
        GLX_ERR("No launcher database held to write the layout into.");
        return {std::nullopt, Internal()};
    }
    if (!layout->data.is_array()) {
        GLX_ERR("The submitted layout is not a list of rows.");
        return {std::nullopt, Internal()};
    }
    std::vector<LayoutItemRow> items;
    for (const nlohmann::json& row : layout->data) {
        auto [item, err] = LauncherDb::ItemFromJson(row);
        // One unconvertible row aborts the whole master.
        if (err) return {std::nullopt, Internal()};
        items.push_back(std::move(item));
    }
    auto [path, serr] = m_work.SaveTempFile(DB_FILE_NAME, *m_heldDb, std::nullopt);
    if (serr || path.empty()) {
        GLX_ERR("%s", ERR_SAVE_TEMP_FILE);
        return {std::nullopt, Internal()};
    }
    GLX_DBG("Writing %d layout rows (first new id %d, %d rows kept).", items.size(), m_lowestNewItemId,
            m_keptIds.size());
    // Writes into the held database, keeping the rows listed in m_keptIds.
    LayoutWriteResult written = LauncherDb(m_db, FolderOf(path)).Write(*m_heldDb, items, m_keptIds, WriteServices());
    if (written.error || !written.bytes) return {std::nullopt, Internal()};
    if (ErrorInfo err = codec.PackLayout(*written.bytes)) return {std::nullopt, err};

    // The pack calls above change the codec, but nothing is submitted unless the flush returns
    // text.
    auto [text, ferr] = codec.Flush(std::string(CSV_FLUSH_MASTER));
    if (ferr || !text) return {std::nullopt, ferr ? ferr : Internal()};

    // Only a complete master file makes the new database the reference of the next save.
    m_heldDb = std::move(written.bytes);
    Entry& wpEntry = m_entries[CFG_KEY_WALLPAPER];
    wpEntry.data = CfgValue::Picture(wallpaper->image, png);
    wpEntry.error.reset();
    Entry& layoutEntry = m_entries[CFG_KEY_LAYOUT];
    layoutEntry.data = CfgValue::Json(layout->data);
    layoutEntry.error.reset();
    if (m_out.submitDone) m_out.submitDone();
    return {std::move(text), std::nullopt};
}

DataParser::Made DataParser::MakeAppList(const CfgDataSet&) {
    // Submits the archive as loaded, whatever the submitted data holds.
    if (!m_heldAppList) return {std::nullopt, std::nullopt};
    return {*m_heldAppList, std::nullopt};
}

DataParser::Made DataParser::MakeJson(const CfgDataSet& data, const std::string& key, const char* topKey) {
    const CfgValue* value = Find(data, key.c_str());
    if (!value) return {std::nullopt, std::nullopt};
    // Without topKey the value goes as it is; with one it becomes {topKey: value}.
    if (!topKey) return JsonText(value->data, key.c_str());
    return JsonText(nlohmann::json{{topKey, value->data}}, key.c_str());
}

DataParser::Made DataParser::MakeNotification(const CfgDataSet& data) {
    const CfgValue* value = Find(data, CFG_KEY_NOTIFICATION);
    if (!value) return {std::nullopt, std::nullopt};
    PrefCsv& codec = Codec().csv;
    // Checked after the value is found, so an absent value never fails on the generation.
    if (m_machineVersion != ZANDOR_VERSION_G2) {
        GLX_ERR("Notification settings cannot be written into %s data.", m_machineVersion);
        return {std::nullopt, Internal()};
    }
    if (!value->data.is_object()) {
        GLX_ERR("The submitted notification settings are not a map.");
        return {std::nullopt, Internal()};
    }
    NotifyConfig config;
    // Every value must be a string; one that is not fails the whole item.
    for (auto it = value->data.begin(); it != value->data.end(); ++it) {
        if (!it->is_string()) {
            GLX_ERR("Notification value of \"%s\" is not a text.", it.key());
            return {std::nullopt, Internal()};
        }
        config[it.key()] = it->get<std::string>();
    }
    if (ErrorInfo err = codec.PackNotification(config)) return {std::nullopt, err};
    auto [text, ferr] = codec.Flush(std::string(CSV_FLUSH_NOTIFICATION));
    if (ferr || !text) return {std::nullopt, ferr ? ferr : Internal()};
    return {std::move(text), std::nullopt};
}

DataParser::Made DataParser::MakeConfigInfo(const CfgDataSet& data) {
    const CfgValue* value = Find(data, CFG_KEY_CONFIG_INFO);
    if (!value) return {std::nullopt, std::nullopt};
    // The record under CFG_INFO_TOP_KEY must itself be an object before ForSave shapes the saved
    // document.
    if (!value->data.is_object() || !value->data.contains(CFG_INFO_TOP_KEY) ||
        !value->data[CFG_INFO_TOP_KEY].is_object()) {
        GLX_ERR("The configuration info has no \"%s\" record.", CFG_INFO_TOP_KEY);
        return {std::nullopt, Internal()};
    }
    return JsonText(ConfigInfoDoc::ForSave(value->data), CFG_KEY_CONFIG_INFO);
}

}  // namespace glx
