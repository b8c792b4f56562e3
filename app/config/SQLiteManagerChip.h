// The SQLite access component on the board.
//
// Owns one `SQLiteManager` and publishes its ten operations under the API names of its
// construction map (the chip list gives the "api_sqlm_*" names). The data parser is its only
// caller: it reads and writes the launcher database of the work area through these APIs.
#pragma once

#include <string>

#include "Board.h"
#include "LauncherDb.h"
#include "SqliteNames.h"

namespace glx {

// Operation name -> the API it is published under.
struct SqlmApiMap {
    SqlmLoadApi loadDatabase{API_SQLM_LOAD_DATABASE};
    SqlmPlainApi reloadDatabase{API_SQLM_RELOAD_DATABASE};
    SqlmPlainApi closeDatabase{API_SQLM_CLOSE_DATABASE};
    SqlmTableListApi enumTableList{API_SQLM_ENUM_TABLE_LIST};
    SqlmFieldListApi enumFieldList{API_SQLM_ENUM_FIELD_LIST};
    SqlmGetListApi fetchAllAsList{API_SQLM_GET_ALL_AS_LIST};
    SqlmGetDictApi fetchAllAsDict{API_SQLM_GET_ALL_AS_DICT};
    SqlmInsertApi insertOneRow{API_SQLM_INSERT_ONE_ROW};
    SqlmUpdateApi updateOneRow{API_SQLM_UPDATE_ONE_ROW};
    SqlmDeleteApi deleteOneRow{API_SQLM_DELETE_ONE_ROW};
};

class SQLiteManagerChip : public mixinChip {
public:
    explicit SQLiteManagerChip(const std::string& chipId = CHIP_ID_SQLITE_MANAGER, SqlmApiMap apis = {})
        : mixinChip(chipId), m_apis(std::move(apis)) {}

    bool DefineInterface(ChipInterface& itf) override;

    // The database access itself, for the configuration session that calls it directly.
    SQLiteManager& Manager() { return m_manager; }

private:
    SqlmApiMap m_apis;
    SQLiteManager m_manager;
};

}  // namespace glx
