/*
 * Publishes the chip's ten database operations on the board. Each API name held in m_apis is bound
 * to the matching method of the one SQLiteManager the chip owns, so every board call runs on that
 * manager and the database it has open.
 */
#include "SQLiteManagerChip.h"

namespace glx {

bool SQLiteManagerChip::DefineInterface(ChipInterface& itf) {
    SQLiteManager* m = &m_manager;
    itf.Provide(m_apis.loadDatabase, m, &SQLiteManager::LoadDatabase);
    itf.Provide(m_apis.reloadDatabase, m, &SQLiteManager::ReloadDatabase);
    itf.Provide(m_apis.closeDatabase, m, &SQLiteManager::CloseDatabase);
    itf.Provide(m_apis.enumTableList, m, &SQLiteManager::EnumTableList);
    itf.Provide(m_apis.enumFieldList, m, &SQLiteManager::EnumFieldList);
    itf.Provide(m_apis.fetchAllAsList, m, &SQLiteManager::GetAllAsList);
    itf.Provide(m_apis.fetchAllAsDict, m, &SQLiteManager::GetAllAsDict);
    itf.Provide(m_apis.insertOneRow, m, &SQLiteManager::InsertOneRow);
    itf.Provide(m_apis.updateOneRow, m, &SQLiteManager::UpdateOneRow);
    itf.Provide(m_apis.deleteOneRow, m, &SQLiteManager::DeleteOneRow);
    return true;
}

}  // namespace glx
