// The data parser: between the raw data set of the work area and the configuration set.
//
// Release: raw items from a device, a save file or an SD-card file are decoded (the preference
// CSV through the codec of its generation, the launcher database inside it, the app-list archive,
// the JSON documents) and handed to the configuration manager one configuration key at a time.
// Submit: the configuration manager's values go back into raw items, re-using the device file
// and launcher database read last, and on to the receiver of the request's type. Both directions
// share the state below; it is what makes a save write back exactly what was loaded, changed
// only where the user changed it.
//
// Talks to: the CSV codecs, the work area (files, icon and wallpaper stores, receivers), the
// SQLite manager, the configuration manager, the wording manager and the main window's error
// box, all through board APIs. Only one load or save action runs at a time, so nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Board.h"
#include "ConfigNames.h"
#include "CSVPacker.h"
#include "ConfigResults.h"
#include "DataSourceDaemon.h"
#include "LauncherDb.h"
#include "PanelProfile.h"
#include "PlainImage.h"
#include "PrefCsv.h"
#include "SQLiteManagerChip.h"
#include "ParserNames.h"
#include "SqliteNames.h"
#include "WorkAreaNames.h"

namespace glx {

// One generation's preference CSV codec and how a load of it asks for the key of an encrypted
// file (no asking for G1).
struct CsvCodec {
    PrefCsv& csv;
    CsvKeyProvider key;
};

class DataParser : public RawDataReceiver, public CfgDataSubmitter {
public:
    // What the parser announces and what it asks outside the configuration core; set by its chip.
    struct Outside {
        std::function<void(const std::string&, const std::vector<std::string>&)> errorHappened;
        std::function<void(const std::string&)> gridArrayDecided;
        std::function<void(bool)> multigroupDecided;
        std::function<void()> submitDone;
        std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> wordGetSetRes;
    };

    // The last released (or submitted) value of one configuration key.
    struct Entry {
        CfgValue data;
        ErrorInfo error;
        DataSource source;
    };

    DataParser(DataSourceDaemon& work, CsvCodec g1, CsvCodec g2, SQLiteManager& db);
    DataParser(const DataParser&) = delete;
    DataParser& operator=(const DataParser&) = delete;

    // Released values and submit failures go to `config` (not owned).
    void SendTo(CfgDataReceiver* config) { m_config = config; }
    Outside& GetOutside() { return m_out; }

    // Provided APIs.
    // Parses the item and releases its configuration keys in order; always null (each key's
    // outcome goes to the configuration manager).
    ErrorInfo ReleaseRawData(const std::string& name, RawDataEntry entry, const DataSource& source) override;
    // Takes the bytes: a part that is the whole file keeps them without a copy.
    ErrorInfo ExtractCsvData(std::string bytes, RawDataSet& dataSet, bool checkConfigInfo);
    std::string GetMachineType() const override { return m_machineVersion; }
    // A receiver of a submit could not take a key: the configuration set hears of it.
    void ReportSubmitError(const std::string& key, const ErrorInfo& error) {
        if (m_config) m_config->ReportSubmitError(key, error);
    }
    ErrorInfo SubmitCfgData(const CfgDataSet& data, const SubmitRequest& request, const std::string& encoding) override;

    // Event handlers.
    void OnBootDone();
    void OnReleaseDataBegin(const DataSource& source, const std::vector<std::string>& items);
    void OnWindowReady(const std::string& chipId, WindowRef window);
    void OnGridArrayDecided(const std::string& gridArray) { m_facts->DecideGrid(gridArray); }
    void OnPanelTypeDecided(const std::string& panelType) { m_facts->panelType = panelType; }
    void OnNotifyNewItemId(std::int64_t id) { m_lowestNewItemId = id; }
    void OnNotifyKeptItemIds(const std::vector<std::int64_t>& ids) { m_keptIds = {ids.begin(), ids.end()}; }

    // Pixels one load may decode, all its pictures together (UtilPng::MAX_LOAD_PIXELS unless
    // set); counts from the next load on.
    void SetLoadPixelLimit(std::uint64_t pixels) { m_pixelLimit = pixels; }

    // The parser data set: null for a key never released.
    const Entry* GetEntry(const std::string& key) const;
    const std::optional<std::string>& GetHeldDatabase() const { return m_heldDb; }
    // The lowest id a new home-screen item may take in the held database (1 before a load).
    std::int64_t GetFirstNewItemId() const { return m_firstNewId; }
    const std::optional<std::string>& GetHeldAppList() const { return m_heldAppList; }
    const std::string& GetGridArray() const { return m_facts->gridArray; }
    const std::string& GetPanelType() const { return m_facts->panelType; }

    // Grid and panel type are read from (and decided into) `facts` from now on: the one copy the
    // configuration core keeps.
    void UseFacts(std::shared_ptr<PanelFacts> facts) { m_facts = std::move(facts); }

    // The size a wallpaper of w x h takes on a page of pw x ph: unchanged when it fits, else
    // shrunk to the page keeping its proportions (sides truncated); nullopt when a side would
    // become 0.
    static std::optional<ScreenSize> FitWallpaperSize(int w, int h, int pw, int ph);
    // The picture resampled to w x h by area averaging (colours weighted by alpha).
    static ImageRef ScaleImage(const PlainImage& image, int w, int h);

private:
    using Made = std::pair<std::optional<std::string>, ErrorInfo>;
    struct SubmitHandler;

    // Release side.
    void Store(const std::string& key, CfgValue value, ErrorInfo error, const DataSource& source);
    void Release(const std::string& key);
    // The preference file parsers take the entry: the codec keeps the file text it loads.
    void ParseMaster(RawDataEntry entry, const DataSource& source);
    void ExtractWallpaper(const ScreenProfile& profile, const DataSource& source);
    void ExtractLayout(const DataSource& source);
    void ParseAppList(const RawDataEntry& entry, const DataSource& source);
    void ParseJsonItem(const std::string& key, const RawDataEntry& entry, const DataSource& source);
    void ParseDealerDoc(const std::string& key, const std::string& topKey, const RawDataEntry& entry,
                        const DataSource& source);
    void ParseNotification(RawDataEntry entry, const DataSource& source);

    // Submit side.
    Made MakeMaster(const CfgDataSet& data);
    Made MakeAppList(const CfgDataSet& data);
    Made MakeJson(const CfgDataSet& data, const std::string& key, const char* topKey);
    Made MakeNotification(const CfgDataSet& data);
    Made MakeConfigInfo(const CfgDataSet& data);
    void LogSubmit(const CfgDataSet& data, const SubmitRequest& request) const;

    // Whether a picture of this load may be decoded: not when a side exceeds `maxSide` or when
    // the load's pixel budget is spent (its pixels are taken from the budget otherwise). Bytes
    // that do not start like a PNG are left to the decoder to refuse. Logs a warning when not.
    bool MayDecode(const std::string& what, std::string_view png, int maxSide);

    // Common.
    void SelectGeneration(const std::string& version) { m_machineVersion = version; }
    CsvCodec& Codec() { return m_machineVersion == Common::ZANDOR_VERSION_G2 ? m_g2 : m_g1; }
    LayoutWriteServices WriteServices() const;
    // The work folder, learnt from where the work area put a file.
    static std::string FolderOf(const std::string& path);
    void FireError(const std::string& code, const std::optional<std::string>& name);
    // Fires the code with the common-set text of `wordingId` as its name; when the text cannot be
    // read, reports internal_error over the error parent instead.
    void FireErrorWithWording(const std::string& code, const std::string& wordingId);
    WindowRef ErrorParent() const;

    DataSourceDaemon& m_work;
    CsvCodec m_g1;
    CsvCodec m_g2;
    SQLiteManager& m_db;
    CfgDataReceiver* m_config = nullptr;
    Outside m_out;
    std::map<std::string, Entry> m_entries;
    std::string m_machineVersion = Common::ZANDOR_VERSION_G1;
    std::shared_ptr<PanelFacts> m_facts = std::make_shared<PanelFacts>();
    std::optional<std::string> m_heldDb;
    std::int64_t m_firstNewId = 1;
    // The PNG bytes the master section's wallpaper line holds now (as unpacked or last packed):
    // submitting the same bytes again leaves the line as it is instead of encoding it anew.
    std::shared_ptr<const std::string> m_wpPngInCodec;
    std::optional<std::string> m_heldAppList;
    std::int64_t m_lowestNewItemId = -1;
    std::uint64_t m_pixelLimit = UtilPng::MAX_LOAD_PIXELS;
    std::uint64_t m_pixelsLeft = UtilPng::MAX_LOAD_PIXELS;  // of the load in progress
    std::set<std::int64_t> m_keptIds;
    std::map<std::string, WindowRef> m_errorParents;
};

// The data parser on the board: its APIs and events over a parser the configuration session
// owns, or (for a parser on its own, as in tests) over one it owns itself, reaching the work area,
// codecs and database of the chips given and handing its values to whoever provides the release
// API.
class DataParserChip : public mixinChip {
public:
    DataParserChip(DataSourceDaemonChip& work, CSVPacker& g1, CSVPacker& g2, SQLiteManagerChip& db,
                   const std::string& chipId = CHIP_ID_DATA_PARSER);
    explicit DataParserChip(DataParser& core, const std::string& chipId = CHIP_ID_DATA_PARSER);
    ~DataParserChip() override;
    bool DefineInterface(ChipInterface& itf) override;

    DataParser& Core() { return *m_core; }

private:
    class BoardConfig;

    std::unique_ptr<DataParser> m_own;
    std::unique_ptr<BoardConfig> m_boardConfig;  // on its own only
    DataParser* m_core;
};

}  // namespace glx
