// The shared base of the data sources (network, local save file, SD-card file).
//
// A data source loads raw data from its place into a raw data set and hands it to the work area
// item by item in release order, framed by the release-begin and release-done events that tell
// the configuration manager a load starts and ends. That step is the same for every source, so
// it lives here; the sources differ only in how they fill the set.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"
#include "DataIONames.h"
#include "ParserNames.h"
#include "WorkAreaNames.h"

namespace glx {

class ConfigSession;

namespace Common {
// Error of the candidates added so that a load without them clears the old app list and priority.
inline constexpr const char* NOT_FOUND = "Not found";
}  // namespace Common

class mixinDataIOManager : public mixinChip {
public:
    // With a session, loads are released by the session; without one, over the board.
    explicit mixinDataIOManager(std::string chipId, ConfigSession* session = nullptr)
        : mixinChip(std::move(chipId)), m_session(session) {}

    // The user items whose data names the set holds, in release order.
    static std::vector<std::string> ItemsOf(const RawDataSet& data);
    // The entries handed to the work area, in release order: the set's own, plus (null,
    // "Not found") for the app list and the priority when the set holds a master item without
    // them.
    static std::vector<std::pair<std::string, RawDataEntry>> ReleaseCandidates(const RawDataSet& data);

    // Releases the set: begin event, one refresh per candidate, done event. An empty item list
    // becomes the items of the set. With a non-empty result detail, each released name's entry
    // is and-ed with "released without error". The entries are handed on: pass the set by
    // move when it is not needed afterwards.
    // In a configuration session the session releases the set (and announces the two events).
    void ReleaseData(RawDataSet data, const DataSource& source, std::vector<std::string> items,
                     ReleaseResultDetail* resultDetail = nullptr);

    // Hands each release candidate of the set to `refresh` in release order (the set's own entries
    // are moved out of it). With a non-empty `detail`, each name's entry is and-ed with "refreshed
    // without error".
    static void RefreshEach(RawDataSet& data, ReleaseResultDetail* detail,
                            const std::function<ErrorInfo(const std::string&, RawDataEntry)>& refresh);

protected:
    // Consumes the refresh API and declares the two release events; call from DefineInterface.
    // In a session there is neither: the session releases.
    void DefineReleaseInterface(ChipInterface& itf);

    std::function<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)> m_refreshRawData;
    ConfigSession* m_session = nullptr;
};

}  // namespace glx
