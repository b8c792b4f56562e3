#include "SQLiteManagerChip.h"

namespace glx {

bool SQLiteManagerChip::DefineInterface(ChipInterface& itf) {
    SQLiteManager* m = &m_manager;
    itf.Provide(m_apis.load_database, m, &SQLiteManager::LoadDatabase);
    itf.Provide(m_apis.reload_database, m, &SQLiteManager::ReloadDatabase);
    itf.Provide(m_apis.close_database, m, &SQLiteManager::CloseDatabase);
    itf.Provide(m_apis.enum_table_list, m, &SQLiteManager::EnumTableList);
    itf.Provide(m_apis.enum_field_list, m, &SQLiteManager::EnumFieldList);
    itf.Provide(m_apis.fetch_all_as_list, m, &SQLiteManager::GetAllAsList);
    itf.Provide(m_apis.fetch_all_as_dict, m, &SQLiteManager::GetAllAsDict);
    itf.Provide(m_apis.insert_one_row, m, &SQLiteManager::InsertOneRow);
    itf.Provide(m_apis.update_one_row, m, &SQLiteManager::UpdateOneRow);
    itf.Provide(m_apis.delete_one_row, m, &SQLiteManager::DeleteOneRow);
    return true;
}

}  // namespace glx
