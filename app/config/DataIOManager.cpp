/*
 * Shares the release step of every data source. ItemsOf and CandidateRefs walk DS_DATA_FILE_LIST,
 * so release order follows that list and not the map; a set holding the master item without the
 * app list or priority gets a shared "not found" entry for each. RefreshEach hands each candidate
 * to a refresh function and folds outcomes into an optional detail map. ReleaseData gives the set
 * to the session when there is one, or fires the begin event, refreshes through the consumed board
 * API and fires the done event.
 */
#include "DataIOManager.h"

#include "ConfigSession.h"
#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

using namespace Common;

std::vector<std::string> mixinDataIOManager::ItemsOf(const RawDataSet& data) {
    std::vector<std::string> items;
    for (const DsDataFile& f : DS_DATA_FILE_LIST) {
        std::string_view item = FindDsIoName(f.name);
        // Names with no user item are skipped; a set holding the master and priority names yields
        // their two items in list order.
        if (!item.empty() && data.count(std::string(f.name))) items.emplace_back(item);
    }
    return items;
}

namespace {

// The candidates by reference: the entries carry whole device files, which must not be copied
// just to be walked.
std::vector<std::pair<std::string, const RawDataEntry*>> CandidateRefs(const RawDataSet& data) {
    // Static so the pointers handed out stay valid after this function returns.
    static const RawDataEntry notFound{std::nullopt, WordRef::Text(NOT_FOUND)};
    const bool hasMaster = data.count(DS_DATA_MASTER) > 0;
    std::vector<std::pair<std::string, const RawDataEntry*>> out;
    for (const DsDataFile& f : DS_DATA_FILE_LIST) {
        const std::string name(f.name);
        auto it = data.find(name);
        if (it != data.end()) {
            out.emplace_back(name, &it->second);
        } else if (hasMaster && (name == DS_DATA_APP_LIST || name == DS_DATA_PRIORITY)) {
            // A new layout must not be drawn with the app list or priority of the old one.
            out.emplace_back(name, &notFound);
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, RawDataEntry>> mixinDataIOManager::ReleaseCandidates(const RawDataSet& data) {
    std::vector<std::pair<std::string, RawDataEntry>> out;
    // Each entry is copied here, unlike RefreshEach, which moves the set's own entries out.
    for (const auto& [name, entry] : CandidateRefs(data)) out.emplace_back(name, *entry);
    return out;
}

void mixinDataIOManager::DefineReleaseInterface(ChipInterface& itf) {
    // In a session the refresh API is not consumed and the two release events are not declared.
    if (m_session) return;
    itf.Consume(API_REFRESH_RAW_DATA, m_refreshRawData);
    itf.Fires(EVT_RELEASE_DATA_BEGIN);
    itf.Fires(EVT_RELEASE_DATA_DONE);
}

void mixinDataIOManager::RefreshEach(RawDataSet& data, ReleaseResultDetail* detail,
                                     const std::function<ErrorInfo(const std::string&, RawDataEntry)>& refresh) {
    // A null or empty detail is left untouched; a non-empty one also gains names it lacked.
    const bool fillDetail = detail && !detail->empty();
    for (const auto& [name, entry] : CandidateRefs(data)) {
        // The set's own entries are handed over; the shared "not found" entry is copied.
        auto own = data.find(name);
        // After this the set's entries are moved out, so the caller must not read their data
        // again.
        ErrorInfo err = own != data.end() ? refresh(name, std::move(own->second)) : refresh(name, *entry);
        if (err) GLX_ERR("Data refreshing of \"%s\" failed.", name);
        if (fillDetail) {
            auto [it, added] = detail->emplace(name, !err);
            // A name seen twice stays true only if every refresh succeeded: true then a failure
            // gives false.
            if (!added) it->second = it->second && !err;
        }
    }
}

void mixinDataIOManager::ReleaseData(RawDataSet data, const DataSource& source, std::vector<std::string> items,
                                     ReleaseResultDetail* resultDetail) {
    if (m_session) {
        m_session->Release(std::move(data), source, std::move(items), resultDetail);
        return;
    }
    if (items.empty()) items = ItemsOf(data);
    GLX_DBG("Releasing %d raw data items from %s.", static_cast<int>(data.size()), source.Describe());
    Fire(EVT_RELEASE_DATA_BEGIN, source, items);
    RefreshEach(data, resultDetail, [this, &source](const std::string& name, RawDataEntry entry) -> ErrorInfo {
        // Without the consumed API each name fails with internal_error, yet both events still
        // fire.
        if (!m_refreshRawData) {
            GLX_ERR("No work area to release \"%s\" to.", name);
            return WordRef(INTERNAL_ERROR);
        }
        return m_refreshRawData(name, std::move(entry), source);
    });
    Fire(EVT_RELEASE_DATA_DONE, source, items);
}

}  // namespace glx
