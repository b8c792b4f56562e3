// Files, folders and ZIP archives.
//
// Paths are UTF-8 texts on every host; they become host paths only inside these functions, so
// a non-ASCII user folder works on Windows too. Binary data travels in std::string.
//
// Archives reach us from devices (app list, send history) and from save files that dealers pass
// around, so unpacking never writes outside the target folder and stops at fixed size limits.
// Archives we write are flat (bare entry names), DEFLATE-compressed and replaced atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace glx {

// An error text; empty (nullopt) on success. The texts are plain and meant for the log.
using ErrorText = std::optional<std::string>;

class UtilFileSystem {
public:
    // Unpack limits: more entries, or more unpacked bytes, fail with ZIP_LIMIT_ERROR.
    static constexpr std::size_t MAX_ZIP_ENTRIES = 4096;
    static constexpr std::uint64_t MAX_UNPACKED_BYTES = 256ULL * 1024 * 1024;
    static constexpr const char* ZIP_LIMIT_ERROR = "Archive exceeds unpack limits.";

    // UTF-8 text <-> host path.
    static std::filesystem::path ToPath(std::string_view utf8);
    static std::string FromPath(const std::filesystem::path& p);

    // Whole file. Binary gives the bytes unchanged; text turns "\r\n" and a lone "\r" into "\n".
    static std::pair<std::string, ErrorText> ReadFile(const std::string& file, bool binary = false);
    // Creates or truncates (append: adds at the end). Text mode writes "\n" as the host's line
    // end ("\r\n" on Windows); binary mode writes the bytes unchanged.
    static ErrorText WriteFile(const std::string& file, std::string_view data, bool binary = false,
                               bool append = false);
    static ErrorText ClearFile(const std::string& file);
    // Writes into `folder` without overwriting earlier exports: "name", then "base(1).ext",
    // "base(2).ext", ... after the highest number present; "base(9999).ext" is overwritten.
    // Returns (error, bare name used).
    static std::pair<ErrorText, std::string> WriteRepeatedFile(const std::string& folder, const std::string& name,
                                                               std::string_view data, bool binary = false);

    static ErrorText RenameFile(const std::string& src, const std::string& dst, bool toOverwrite = false);
    // Copies the bytes; a destination folder receives the file under its own name.
    static ErrorText CopyFile(const std::string& src, const std::string& dst);
    // Copy, then delete the source.
    static ErrorText MoveFile(const std::string& src, const std::string& dst);

    // Extensions are given without the dot ("txt"; a leading dot is ignored) and compared
    // without regard to letter case on every host.
    static ErrorText RemoveFileByExt(const std::string& folder, const std::vector<std::string>& extensions);
    // Deletes the folder tree; a folder that is not there is not an error.
    static ErrorText RemoveFolder(const std::string& folder);
    // Regular files matching "*.<ext>" ('*' and '?' allowed in ext), extension by extension in
    // list order, each group in name order; a file is listed once. Missing folder: empty list.
    static std::vector<std::string> EnumFolderFiles(const std::string& folder,
                                                    const std::vector<std::string>& extensions, bool fullName = false);
    // Direct sub-folders in name order.
    static std::vector<std::string> EnumSubFolders(const std::string& folder, bool fullName = false);
    // (folder, base name without extension, extension with or without its dot).
    static std::tuple<std::string, std::string, std::string> SplitPathName(const std::string& path,
                                                                           bool needExtDot = true);
    // Last component of a path ("b" for "a/b" and "a/b/").
    static std::string GetPathEndPart(const std::string& path);

    static std::pair<std::uint64_t, ErrorText> GetFileSize(const std::string& file);
    // Seconds since 1970-01-01 UTC. Where std::filesystem gives no creation time, the create
    // time is the last write time.
    static std::pair<double, ErrorText> GetFileCreateTime(const std::string& file);
    static std::pair<double, ErrorText> GetFileUpdateTime(const std::string& file);

    // New folder "<system temp>/<prefix><16 random hex digits>", created exclusively (never an
    // existing one) and open to its owner only. Returns (path, error). The folder holds an empty
    // sub-folder ".owner-<process id>" that tells later starts whose folder it is.
    static std::pair<std::string, ErrorText> CreateTempFolder(const std::string& prefix);
    // Removes the folders CreateTempFolder(prefix) made for processes that no longer run: only
    // real folders (no links) of the calling user whose name has the form and whose owner
    // record names a process the system does not know. Returns the folders removed.
    static std::vector<std::string> RemoveStaleTempFolders(const std::string& prefix);

    // Archive of the regular files directly inside `folder` under their bare names; sub-folders
    // are skipped. The old archive is replaced only once the new one is complete.
    static ErrorText ZipFile(const std::string& folder, const std::string& zipFile);
    // Entries (bare names, no separators) written as one archive, atomically, in the given order.
    static ErrorText WriteZipFromMemory(const std::string& zipFile,
                                        const std::vector<std::pair<std::string, std::string>>& entries);
    // The same archive as bytes.
    static std::pair<std::string, ErrorText> MakeZipInMemory(
        const std::vector<std::pair<std::string, std::string>>& entries);
    // Writes every entry into `folder` under its base name. Entries that could leave the folder
    // (absolute, drive-prefixed, with a ".." part), directories and links are skipped with a
    // warning. Over the unpack limits it fails and removes what it wrote.
    static ErrorText UnzipFile(const std::string& zipFile, const std::string& folder);
    // Entry names other than folders; nullopt when the file is not a ZIP archive.
    static std::optional<std::vector<std::string>> ReadNameListInZipFile(const std::string& zipFile);
    static std::optional<std::vector<std::string>> ReadNameListInZipData(const std::string& zipData);
    // One entry's bytes. Errors: not a ZIP archive, no such entry, over the unpack limit.
    static std::pair<std::string, ErrorText> ReadFileInZipFile(const std::string& zipFile, const std::string& name);
    static std::pair<std::string, ErrorText> ReadFileInZipData(const std::string& zipData, const std::string& name);

    // Volume serial number of a drive root; on hosts without drive letters, the machine's
    // serial. 0 for an empty root or when it cannot be read.
    static std::uint32_t GetDiskDriveSerialNumber(const std::string& driveRoot);

    // Lesser helpers.
    static std::pair<std::vector<std::string>, ErrorText> ReadFileToLines(const std::string& file);
    static ErrorText MergeFiles(const std::vector<std::string>& files, const std::string& target);
    static ErrorText CopyFileByExt(const std::string& srcFolder, const std::string& dstFolder,
                                   const std::vector<std::string>& extensions);
    static bool IsFileEqual(const std::string& file1, const std::string& file2);
    // Every regular file below `folder`, as full paths in name order.
    static std::vector<std::string> TraverseFolderTree(const std::string& folder);
};

}  // namespace glx
