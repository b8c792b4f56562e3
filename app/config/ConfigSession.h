// The configuration core as one object: the work area with its icon and wallpaper stores, the
// preference CSV codecs of both generations, the launcher database, the data parser, the
// configuration set and the local-file and SD-card sources, calling each other directly.
//
// A load reads a source and releases its raw data through the work area and the parser into the
// configuration set; a save submits the set through the parser to the receiver of its request
// type. Both answer with the outcome of every item. The grid and panel type a load decides are
// kept here once, and the parser and the configuration set read them from here.
//
// Work area, parser and configuration set are plain objects: the work area hands released items
// to the parser, the parser reads and writes through the work area, the codecs and the database
// and hands values to the configuration set, all by plain calls. Each has a chip that windows
// and other subsystems talk to: the session puts them on the board (Chips()), where they provide
// the APIs and fire the events of the configuration core as thin adapters over these objects.
// What the core needs from outside (the user's services, the wording, the screen model) still
// comes over the board. The local save file and the SD-card file are plain objects too, each
// with a chip for its commands and events.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Board.h"
#include "CSVPacker.h"
#include "ConfigManager.h"
#include "ConfigResults.h"
#include "ConfigSource.h"
#include "DataIOCardManager.h"
#include "DataIOLocalManager.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "SQLiteManagerChip.h"

namespace glx {

class ConfigSession {
public:
    ConfigSession();
    ConfigSession(const ConfigSession&) = delete;
    ConfigSession& operator=(const ConfigSession&) = delete;

    // The chips of the session in boot order; the board does not own them.
    std::vector<mixinChip*> Chips();

    DataSourceDaemon& WorkArea() { return m_daemon; }
    DataParser& Parser() { return m_parser; }
    ConfigManager& ConfigChip() { return m_config; }
    ConfigSet& Config() { return m_set; }
    const ConfigSet& Config() const { return m_set; }
    // The sources' chips: the open command and the card events, over the plain objects below.
    DataIOLocalManager& LocalFiles() { return m_local; }
    DataIOCardManager& CardFiles() { return m_card; }
    LocalSaveFile& SaveFile() { return m_saveFile; }
    CardFile& Card() { return m_cardFile; }
    const PanelFacts& Facts() const { return *m_facts; }

    // Reads the source and releases what it read. Loads, releases and submits answer for
    // themselves: a part that throws makes them fail with internal_error, never an empty success.
    LoadResult Load(ConfigSource& source);
    // Releases a raw data set: the load of every source ends here. `items` empty: the user items
    // the set holds. With a non-empty `detail`, each released name's entry is and-ed with
    // "released without error".
    LoadResult Release(RawDataSet data, const DataSource& source, std::vector<std::string> items = {},
                       ReleaseResultDetail* detail = nullptr);

    // A load decided the grid or the panel type: kept here and announced on the board.
    void DecideGrid(const std::string& grid);
    void DecidePanelType(const std::string& panelType);

    // Saves the configuration as a local save file (".DZN_CFG" appended when `path` lacks it)
    // or as an SD-card preference CSV.
    SaveResult SaveLocal(const std::string& path) { return Config().SaveLocalTo(path); }
    SaveResult SaveCard(const std::string& path) { return Config().SaveCardTo(path); }
    // Submits the configuration set's values (the default keys when `keys` is null) through the
    // parser to the receiver of the request's type, without the dialogs and reports of a save.
    SubmitResult Submit(const SubmitRequest& request,
                        const std::optional<std::vector<std::string>>& keys = std::nullopt);

private:
    void Wire();

    std::shared_ptr<PanelFacts> m_facts = std::make_shared<PanelFacts>();
    DataSourceDaemon m_daemon;
    DataSourceDaemonChip m_daemonChip{m_daemon};
    CSVPackerG1 m_g1;
    CSVPackerG2 m_g2;
    SQLiteManagerChip m_sqlite;
    DataParser m_parser{m_daemon, CsvCodec{m_g1.Csv(), m_g1.KeyProvider()}, CsvCodec{m_g2.Csv(), m_g2.KeyProvider()},
                        m_sqlite.Manager()};
    DataParserChip m_parserChip{m_parser};
    ConfigSet m_set;
    ConfigManager m_config{m_set};
    LocalSaveFile m_saveFile{m_daemon, m_parser};
    CardFile m_cardFile{m_daemon, m_parser};
    DataIOLocalManager m_local{m_saveFile, this};
    DataIOCardManager m_card{m_cardFile, this};
};

// Keeps a session alive on the board for as long as the machine runs and plugs its chips in.
inline constexpr const char* CHIP_ID_CONFIG_SESSION = "chip_config_session";

class ConfigSessionHost : public mixinChip {
public:
    ConfigSessionHost();
    std::vector<mixinChip*> GetSubChipList() override { return m_session->Chips(); }
    ConfigSession& Session() { return *m_session; }

private:
    std::unique_ptr<ConfigSession> m_session;
};

}  // namespace glx
