/*
 * Keeps per-chip settings between runs in one JSON file whose top-level object holds a version
 * entry and one section per chip id. mixinMemoryOwner holds a fixed set of declared keys in a JSON
 * object: ResumeMemory copies matching keys in from a section, and AnnounceMemory hands the object
 * out. MemoryFile works on the file as a whole. CollectMemoryOwners walks the chip tree into (id,
 * owner) pairs, PrepareMemoryFile checks the file at start and rewrites it when needed,
 * DispatchLoadMemory resumes each owner from its section, and DispatchSaveMemory rebuilds the file
 * from every owner and writes it in one step.
 */
#include "MemoryOwner.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "AtomicFile.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilJson.h"

namespace glx {

namespace fs = std::filesystem;

namespace {

// File names travel as UTF-8 text; the host's narrow encoding may differ (Windows).
fs::path ToPath(const std::string& utf8) {
    // Reinterprets the same bytes as char8_t so fs::path decodes them as UTF-8 rather than in the
    // host's narrow encoding.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string FromPath(const fs::path& p) {
    // The inverse of ToPath: u8string yields UTF-8 bytes, which are copied unchanged into a
    // std::string.
    std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

bool FileExists(const std::string& file) {
    std::error_code ec;
    // The error_code overload does not throw; on a permission or path error it returns false, so
    // callers treat the file as absent.
    return fs::exists(ToPath(file), ec);
}

bool EndsWith(const std::string& text, std::string_view tail) {
    // The size check comes first so compare never starts before the text: "work_dir" ends with
    // "_dir", while "dir" (3 chars) cannot end with "_dir" (4 chars).
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The file's top-level object, or the reason it cannot be had. A top level that is not an
// object is as useless as broken JSON: nothing in it could be found by chip id.
std::pair<nlohmann::json, MaybeError> ReadMemoryObject(const std::string& file) {
    // Binary mode hands the parser the stored bytes without line-ending translation.
    std::ifstream in(ToPath(file), std::ios::binary);
    if (!in) return {nullptr, Format("Failed in opening memory file \"%s\"", file)};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file is expected after reading everything, so only badbit counts as a read
    // failure.
    if (in.bad()) return {nullptr, Format("Failed in reading memory file \"%s\"", file)};
    auto [data, err] = UtilJson::LoadFromString(text);
    // The parser's error text is passed up unchanged.
    if (err) return {nullptr, std::move(err)};
    if (!data.is_object()) return {nullptr, Format("The memory file \"%s\" does not hold a JSON object", file)};
    return {std::move(data), std::nullopt};
}

// One owner's resume step; a failing owner must not keep the ones after it from resuming.
void ResumeOwner(const std::string& chipId, mixinMemoryOwner* owner, const nlohmann::json& section) {
    // A null owner in the list is skipped without a log line.
    if (!owner) return;
    try {
        // The section is a null JSON value when the chip has none stored; ResumeMemory then only
        // runs HandleResumeMemory.
        owner->ResumeMemory(section);
    } catch (...) {
        UtilDebug::ERR(Format("Failed in resuming memory of \"%s\": %s", chipId, UtilDebug::GetExceptionMsg()));
    }
}

}  // namespace

// ---------------------------------------------------------------- mixinMemoryOwner

mixinMemoryOwner::mixinMemoryOwner(std::string memoryName, const std::vector<std::string>& keys)
    : m_memName(std::move(memoryName)), m_values(nlohmann::json::object()) {
    // A key declared twice is kept once, at its first place: {"a","b","a"} gives m_keys {"a","b"}.
    // Every key starts as null, and an owner sees that null when nothing was stored for it.
    for (const std::string& k : keys) {
        if (m_values.contains(k)) continue;
        m_keys.push_back(k);
        m_values[k] = nullptr;
    }
}

bool mixinMemoryOwner::IsDeclared(const std::string& key) const {
    // The constructor fills m_values with exactly the declared keys, and SetMemItem only
    // overwrites them, so membership there is the declared set.
    return m_values.contains(key);
}

nlohmann::json mixinMemoryOwner::GetMemItem(const std::string& key) const {
    if (!IsDeclared(key)) {
        UtilDebug::ERR(Format("Invalid data item \"%s\" to get from \"%s\"", key, m_memName));
        return nullptr;
    }
    // at() cannot throw here because the key was just found.
    return m_values.at(key);
}

bool mixinMemoryOwner::SetMemItem(const std::string& key, nlohmann::json value) {
    if (!IsDeclared(key)) {
        UtilDebug::ERR(Format("Invalid data item \"%s\" to set to \"%s\"", key, m_memName));
        return false;
    }
    // Only an existing key is overwritten, so the set of keys never grows.
    m_values[key] = std::move(value);
    return true;
}

void mixinMemoryOwner::ResumeMemory(const nlohmann::json& section) {
    // Only declared keys are copied. Unknown keys in the stored section are ignored, and declared
    // keys missing from it keep their current value rather than falling back to null.
    if (section.is_object()) {
        for (const std::string& k : m_keys) {
            auto it = section.find(k);
            if (it != section.end()) m_values[k] = *it;
        }
    }
    // Runs even when there is no section, so the owner can still apply its defaults.
    HandleResumeMemory();
}

std::optional<nlohmann::json> mixinMemoryOwner::AnnounceMemory() {
    // An owner with no keys announces nothing, and its PrepareAnnounceMemory is not called;
    // DispatchSaveMemory stores null for it.
    if (m_keys.empty()) return std::nullopt;
    PrepareAnnounceMemory();
    return m_values;
}

// ---------------------------------------------------------------- MemoryFile

MemOwnerList MemoryFile::CollectMemoryOwners(const std::vector<mixinChip*>& roots) {
    MemOwnerList out;
    std::set<const mixinChip*> seen;
    // A std::function is used so the lambda can call itself. The order is depth-first pre-order:
    // each chip comes before its sub-chips, which follow in GetSubChipList order.
    std::function<void(mixinChip*)> visit = [&](mixinChip* chip) {
        // seen records every non-null chip, owner or not, so a chip reachable twice is visited
        // once and a cycle ends.
        if (!chip || !seen.insert(chip).second) return;
        // dynamic_cast picks out chips that also derive from mixinMemoryOwner; any other chip only
        // contributes its sub-chips.
        if (auto* owner = dynamic_cast<mixinMemoryOwner*>(chip)) out.emplace_back(chip->GetChipId(), owner);
        for (mixinChip* sub : chip->GetSubChipList()) visit(sub);
    };
    for (mixinChip* chip : roots) visit(chip);
    return out;
}

std::string MemoryFile::SerializeMemory(const nlohmann::json& data) {
    // A path with bytes that are not UTF-8 must not cost the user the whole file.
    return data.dump(4, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string MemoryFile::GetBackupFileName(const std::string& file) {
    fs::path p = ToPath(file);
    // Only the file name gets the pattern and the folder stays: with "old_%s",
    // "C:/x/GLX_Designer_Mem.json" becomes "C:/x/old_GLX_Designer_Mem.json".
    fs::path backup = p.parent_path() / ToPath(Format(MEMORY_BACKUP_NAME, FromPath(p.filename())));
    return FromPath(backup);
}

MemFileAction MemoryFile::ValidateMemoryFile(const std::string& file, const std::string& packageMode) {
    try {
        // With nothing on disk there is nothing to back up, so a plain fresh file follows.
        if (!FileExists(file)) {
            UtilDebug::WRN("No memory file found!");
            return MemFileAction::Fresh;
        }
        auto [data, err] = ReadMemoryObject(file);
        // A file that cannot be read or parsed is overwritten without a backup.
        if (err) {
            UtilDebug::ERR(*err);
            return MemFileAction::Fresh;
        }
        auto version = data.find(SOFTWARE_MEM_VERSION_KEY);
        if (version == data.end()) {
            UtilDebug::WRN("Empty version memory found and ignored!");
            return MemFileAction::Fresh;
        }
        // A stored version that differs from this build's is kept as a backup before the file is
        // restarted.
        if (*version != SOFTWARE_MEM_VERSION) {
            UtilDebug::DBG("The memory file version does not match current tool version!");
            return MemFileAction::BackupThenFresh;
        }
        // The CU edition stores the seller "None"; the CE edition stores a real choice.
        auto mainWin = data.find("chip_main_window");
        if (mainWin != data.end() && mainWin->is_object()) {
            auto seller = mainWin->find("seller");
            if (seller != mainWin->end()) {
                // A seller of "None" marks a CU file, and any other value, even a non-string one,
                // marks a CE file: "None" under packageMode "CE" gives BackupThenFresh. A missing
                // seller or main-window section gives Keep, and a packageMode other than "CE" or
                // "CU" never triggers a backup.
                const bool isNone = seller->is_string() && seller->get<std::string>() == "None";
                if (!isNone && packageMode == "CU") {
                    UtilDebug::DBG("The original memory file is created by package CE");
                    return MemFileAction::BackupThenFresh;
                }
                if (isNone && packageMode == "CE") {
                    UtilDebug::DBG("The original memory file is created by package CU");
                    return MemFileAction::BackupThenFresh;
                }
            }
        }
        return MemFileAction::Keep;
    } catch (...) {
        UtilDebug::ERR(UtilDebug::GetExceptionMsg());
        return MemFileAction::Fresh;
    }
}

MaybeError MemoryFile::WriteFreshMemoryFile(const std::string& file) {
    try {
        nlohmann::json fresh = nlohmann::json::object();
        fresh[SOFTWARE_MEM_VERSION_KEY] = SOFTWARE_MEM_VERSION;
        // A throw while building or serializing comes back as text rather than propagating.
        return WriteFileAtomic(file, SerializeMemory(fresh), true);
    } catch (...) {
        return UtilDebug::GetExceptionMsg();
    }
}

MaybeError MemoryFile::PrepareMemoryFile(const std::string& file, const std::string& packageMode) {
    switch (ValidateMemoryFile(file, packageMode)) {
        case MemFileAction::Keep:
            // The file is left exactly as found.
            return std::nullopt;
        case MemFileAction::BackupThenFresh:
            // A failed backup does not stop the start; the program never refuses to run over this file.
            if (auto err = SaveOldMemFile(file)) UtilDebug::ERR(*err);
            // Both remaining cases end in the same fresh write. After a successful SaveOldMemFile
            // the file has been renamed or removed; after a failed one the old content is
            // overwritten.
            [[fallthrough]];
        case MemFileAction::Fresh:
            break;
    }
    return WriteFreshMemoryFile(file);
}

MaybeError MemoryFile::SaveOldMemFile(const std::string& file) {
    try {
        const fs::path p = ToPath(file);
        std::error_code ec;
        // A missing file needs no backup and counts as success.
        if (!fs::exists(p, ec)) return std::nullopt;
        const fs::path backup = ToPath(GetBackupFileName(file));
        // When a backup exists already, the current file is deleted instead, so the first backup
        // is never replaced: a second version change in a row deletes the file and keeps the
        // earlier old_ copy.
        if (fs::exists(backup, ec)) {
            // remove returns false both on an error and when the file vanished in between, and
            // both are reported.
            if (!fs::remove(p, ec)) return Format("Failed in removing memory file \"%s\": %s", file, ec.message());
            UtilDebug::DBG("Memory File has been removed");
        } else {
            fs::rename(p, backup, ec);
            if (ec) return Format("Failed in renaming memory file \"%s\": %s", file, ec.message());
            UtilDebug::DBG("Memory File has been renamed");
        }
        return std::nullopt;
    } catch (...) {
        return UtilDebug::GetExceptionMsg();
    }
}

MaybeError MemoryFile::DispatchLoadMemory(const MemOwnerList& owners, const std::string& file,
                                          const std::optional<MemVersionRecord>& version) {
    // Holds the first failure. Once it is set, the later checks are skipped.
    MaybeError err;
    nlohmann::json data = nlohmann::json::object();
    try {
        if (!FileExists(file)) {
            err = "Invalid memory file name";
        } else {
            auto [read, readErr] = ReadMemoryObject(file);
            if (readErr) {
                err = readErr;
            } else {
                data = std::move(read);
                // The version is checked only when a record is passed; nullopt accepts a file with
                // any version entry or none.
                if (version) {
                    auto v = data.find(version->first);
                    if (v == data.end() || *v != version->second) err = "Empty or invalid version for memory, ignored";
                }
            }
        }
    } catch (...) {
        err = UtilDebug::GetExceptionMsg();
    }
    // On any error every stored section is dropped, so owners resume as if nothing were stored
    // rather than from part of the file.
    if (err) data = nlohmann::json::object();
    // Runs outside the try in every case, so each owner gets its resume step, and ResumeOwner
    // stops one owner's throw from reaching the next.
    for (const auto& [chipId, owner] : owners) {
        auto it = data.find(chipId);
        ResumeOwner(chipId, owner, it != data.end() ? *it : nlohmann::json());
    }
    return err;
}

MaybeError MemoryFile::DispatchSaveMemory(const MemOwnerList& owners, const std::string& file,
                                          const std::optional<MemVersionRecord>& version) {
    try {
        // Built from scratch, so sections of chips that are not in `owners` are not carried over
        // from the old file.
        nlohmann::json top = nlohmann::json::object();
        if (version) top[version->first] = version->second;
        for (const auto& [chipId, owner] : owners) {
            if (!owner) continue;
            try {
                std::optional<nlohmann::json> section = owner->AnnounceMemory();
                // An owner with no keys is still written under its chip id, with a null value.
                top[chipId] = section ? std::move(*section) : nlohmann::json();
            } catch (...) {
                // One owner's failure keeps what it held so far instead of losing every section.
                UtilDebug::ERR(
                    Format("Failed in announcing memory of \"%s\": %s", chipId, UtilDebug::GetExceptionMsg()));
                // Writes whatever the owner holds at the moment of the throw: values from the last
                // resume, or from SetMemItem calls made before the failure.
                if (!owner->GetMemKeys().empty()) {
                    nlohmann::json kept = nlohmann::json::object();
                    for (const std::string& k : owner->GetMemKeys()) kept[k] = owner->GetMemItem(k);
                    top[chipId] = std::move(kept);
                } else {
                    top[chipId] = nullptr;
                }
            }
        }
        // The file is written only after every section is built, so a throw before this leaves the
        // file as it was.
        return WriteFileAtomic(file, SerializeMemory(top), true);
    } catch (...) {
        return UtilDebug::GetExceptionMsg();
    }
}

MaybeError MemoryFile::ResetFolderPath(const std::string& file, const MemOwnerList& owners) {
    try {
        auto [data, err] = ReadMemoryObject(file);
        // The read error is returned, and no owner is resumed.
        if (err) return err;
        for (const auto& [chipId, owner] : owners) {
            auto it = data.find(chipId);
            // Only owners with an object section in the file are considered.
            if (!owner || it == data.end() || !it->is_object()) continue;
            // A copy, so `data` stays as read; the file itself is never written.
            nlohmann::json section = *it;
            bool changed = false;
            for (auto item = section.begin(); item != section.end(); ++item) {
                // Only the key suffix decides: "export_dir": "D:/out" becomes ".", while a key
                // such as "dirs" is left alone.
                if (!EndsWith(item.key(), "_dir") && !EndsWith(item.key(), "_folder")) continue;
                // A value that is already "." is no change, so an owner whose folder values are
                // all "." is not resumed again.
                if (*item != ".") {
                    *item = ".";
                    changed = true;
                }
            }
            if (changed) {
                UtilDebug::DBG(Format("Folder paths of \"%s\" reset to the working directory.", chipId));
                // Resumes from the whole edited section, so its other stored keys also overwrite
                // the owner's current in-memory values.
                ResumeOwner(chipId, owner, section);
            }
        }
        return std::nullopt;
    } catch (...) {
        return UtilDebug::GetExceptionMsg();
    }
}

}  // namespace glx
