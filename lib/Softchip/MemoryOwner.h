// What the user did last, kept from one run to the next.
//
// A chip that remembers something derives from `mixinMemoryOwner` beside `mixinChip` and
// declares a fixed list of keys. The application chip collects the owners after boot, checks
// the memory file (starting a fresh one, with a one-time backup when it belongs to another
// version or edition), resumes every owner from its section and writes all sections back at
// closing. Sections are found under the owner's chip id; the memory name only labels the log.
// Everything here runs on the GUI thread, so owners keep their values without a lock.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"

namespace glx {

inline constexpr const char* SOFTWARE_MEM_VERSION_KEY = "memory_version";
inline constexpr const char* SOFTWARE_MEM_VERSION = "0.0.0.1_20150429";
inline constexpr const char* MEMORY_FILE_NAME = "GLX_Designer_Mem.json";
inline constexpr const char* MEMORY_BACKUP_NAME = "old_%s";

class mixinMemoryOwner;

// (chip id, owner) in chip-list order, each chip followed by its sub-chips.
using MemOwnerList = std::vector<std::pair<std::string, mixinMemoryOwner*>>;
// The version entry ("memory_version", "0.0.0.1_20150429").
using MemVersionRecord = std::pair<std::string, std::string>;

inline const Event<const MemOwnerList&> EVT_NOTIFY_MEM_LIST{"event_notify_mem_list"};

inline MemVersionRecord CurrentMemVersion() {
    return {SOFTWARE_MEM_VERSION_KEY, SOFTWARE_MEM_VERSION};
}

class mixinMemoryOwner {
public:
    mixinMemoryOwner(std::string memoryName, const std::vector<std::string>& keys);
    virtual ~mixinMemoryOwner() = default;

    // Before saving: put the current state into the values with SetMemItem.
    virtual void PrepareAnnounceMemory() {}
    // After loading: read the values with GetMemItem and apply the non-null ones.
    virtual void HandleResumeMemory() {}

    // Null (and an error line) for an undeclared key.
    nlohmann::json GetMemItem(const std::string& key) const;
    // False (and an error line) for an undeclared key.
    bool SetMemItem(const std::string& key, nlohmann::json value);

    // Copies the declared keys found in `section` (anything that is not an object counts as
    // no section), then runs HandleResumeMemory.
    void ResumeMemory(const nlohmann::json& section = nullptr);
    // Nullopt when no keys are declared; otherwise the values after PrepareAnnounceMemory.
    std::optional<nlohmann::json> AnnounceMemory();

    const std::string& GetMemoryName() const { return m_memName; }
    const std::vector<std::string>& GetMemKeys() const { return m_keys; }

private:
    bool IsDeclared(const std::string& key) const;

    std::string m_memName;
    std::vector<std::string> m_keys;
    nlohmann::json m_values;  // object over exactly the declared keys
};

// What to do with the memory file found at start.
enum class MemFileAction { Keep, Fresh, BackupThenFresh };

// The memory file as a whole. All functions are static and never throw.
class MemoryFile {
public:
    // Every owner in `roots`, each chip followed by its sub-chips depth first; a chip met twice
    // (a flattened board list) is listed once.
    static MemOwnerList CollectMemoryOwners(const std::vector<mixinChip*>& roots);

    // Decides, with its log line, whether the file is kept or started afresh.
    // `packageMode` is the edition of this build, "CE" or "CU".
    static MemFileAction ValidateMemoryFile(const std::string& file, const std::string& packageMode);
    // Validates and applies the result; an error text when the fresh file could not be written.
    static MaybeError PrepareMemoryFile(const std::string& file, const std::string& packageMode);
    // Writes a file holding only the version entry.
    static MaybeError WriteFreshMemoryFile(const std::string& file);

    // Resumes each owner from its section. On an error every owner still runs its resume step
    // (with no section) so that windows place themselves; the text is returned for the log.
    static MaybeError DispatchLoadMemory(const MemOwnerList& owners, const std::string& file,
                                         const std::optional<MemVersionRecord>& version = CurrentMemVersion());
    // Writes the version entry and every owner's section, replacing the file atomically.
    static MaybeError DispatchSaveMemory(const MemOwnerList& owners, const std::string& file,
                                         const std::optional<MemVersionRecord>& version = CurrentMemVersion());

    // Moves the file to its backup name, unless a backup exists already: then the file is
    // deleted, so the first backup ever made survives.
    static MaybeError SaveOldMemFile(const std::string& file);
    // "old_" + file name, in the file's folder.
    static std::string GetBackupFileName(const std::string& file);

    // For a memory file brought from another PC: every "_dir"/"_folder" value of the stored
    // sections becomes "." and the owners concerned resume again. The file is not written.
    static MaybeError ResetFolderPath(const std::string& file, const MemOwnerList& owners);

    // The file's JSON text as the program writes it (sorted keys, 4 blanks, \u escapes).
    static std::string SerializeMemory(const nlohmann::json& data);
};

}  // namespace glx
