// The SQLite access component's chip id, its ten API names with their signatures, and the
// vocabulary of the launcher database (table, columns, item type codes).
//
// Values cross the board as `SqlValue`: null, integer, real, text or blob, so a row read from
// the device's database keeps the storage class of every column it had.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ChipTypes.h"
#include "LauncherRows.h"

namespace glx {

// Bytes stored as a blob (text columns hold std::string).
struct SqlBlob {
    std::string bytes;
    bool operator==(const SqlBlob&) const = default;
};

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;
// Column name -> value; one map per row.
using SqlRow = std::map<std::string, SqlValue>;

// A plain error text for the log; nullopt on success.
using SqlError = std::optional<std::string>;
using SqlTableListResult = std::pair<std::vector<std::string>, SqlError>;
// (column name, declared type) in table order.
using SqlFieldList = std::vector<std::pair<std::string, std::string>>;
using SqlFieldListResult = std::pair<SqlFieldList, SqlError>;
using SqlListResult = std::pair<std::vector<std::vector<SqlValue>>, SqlError>;
using SqlDictResult = std::pair<std::vector<SqlRow>, SqlError>;
// An optional column list: nullopt reads every column.
using SqlColumns = std::optional<std::vector<std::string>>;
using SqlBlobColumns = std::set<std::string>;

inline constexpr const char* CHIP_ID_SQLITE_MANAGER = "chip_sqlite_manager";

using SqlmLoadApi = Api<SqlError(const std::string&)>;
using SqlmPlainApi = Api<SqlError()>;
using SqlmTableListApi = Api<SqlTableListResult()>;
using SqlmFieldListApi = Api<SqlFieldListResult(const std::string&)>;
// table, columns, maximum count (not used: every row is returned)
using SqlmGetListApi = Api<SqlListResult(const std::string&, const SqlColumns&, int)>;
using SqlmGetDictApi = Api<SqlDictResult(const std::string&, const SqlColumns&, int)>;
// table, row, blob columns
using SqlmInsertApi = Api<SqlError(const std::string&, const SqlRow&, const SqlBlobColumns&)>;
// table, key column, key value, row, blob columns
using SqlmUpdateApi =
    Api<SqlError(const std::string&, const std::string&, const SqlValue&, const SqlRow&, const SqlBlobColumns&)>;
// table, key column, key value
using SqlmDeleteApi = Api<SqlError(const std::string&, const std::string&, const SqlValue&)>;

inline const SqlmLoadApi API_SQLM_LOAD_DATABASE{"api_sqlm_load_database"};
inline const SqlmPlainApi API_SQLM_RELOAD_DATABASE{"api_sqlm_reload_database"};
inline const SqlmPlainApi API_SQLM_CLOSE_DATABASE{"api_sqlm_close_database"};
inline const SqlmTableListApi API_SQLM_ENUM_TABLE_LIST{"api_sqlm_enum_table_list"};
inline const SqlmFieldListApi API_SQLM_ENUM_FIELD_LIST{"api_sqlm_enum_field_list"};
inline const SqlmGetListApi API_SQLM_GET_ALL_AS_LIST{"api_sqlm_get_all_as_list"};
inline const SqlmGetDictApi API_SQLM_GET_ALL_AS_DICT{"api_sqlm_get_all_as_dict"};
inline const SqlmInsertApi API_SQLM_INSERT_ONE_ROW{"api_sqlm_insert_one_row"};
inline const SqlmUpdateApi API_SQLM_UPDATE_ONE_ROW{"api_sqlm_update_one_row"};
inline const SqlmDeleteApi API_SQLM_DELETE_ONE_ROW{"api_sqlm_delete_one_row"};

namespace Common {

// The launcher database inside the home-layout pref value, and its one table we interpret.
inline constexpr const char* DB_FILE_NAME = "zandor.db";
inline constexpr const char* DB_TABLE_FAVORITES = "favorites";

// The row columns and item types are those of LauncherRows.h.

}  // namespace Common

}  // namespace glx
