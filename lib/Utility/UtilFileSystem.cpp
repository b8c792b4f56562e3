/*
 * Handles file and folder work for the rest of the program: reading and writing whole files with
 * optional line-end conversion, renaming, copying, listing by extension, temporary folders, and
 * building and unpacking ZIP archives through libzip. Paths travel as UTF-8 std::string and become
 * std::filesystem paths only through ToPath and FromPath, so non-ASCII names survive on every
 * host. Failures are reported as an ErrorText that is empty on success, often paired with the
 * result, and the larger calls catch exceptions into that text. Archives are built whole in memory
 * before being written, while unpacking flattens entries to their base names and stops at
 * MAX_ZIP_ENTRIES and MAX_UNPACKED_BYTES. Temporary folders carry an owner record so that
 * RemoveStaleTempFolders can clear those whose process has ended.
 */
#include "UtilFileSystem.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <system_error>

#include "AtomicFile.h"
#include "Platform.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "ZipViews.h"

namespace glx {

namespace fs = std::filesystem;

namespace {

// Name of the empty sub-folder that records which process made a temporary folder.
constexpr const char* OWNER_RECORD_PREFIX = ".owner-";

// Message templates for Format: the file-level ones take the path or paths first and the reason
// last, where the reason comes from errno, an error_code or an exception.
constexpr const char* READ_ERROR = "Failed in reading file <%s> due to:\n <%s>";
constexpr const char* WRITE_ERROR = "Failed in writing file <%s> due to:\n <%s>";
constexpr const char* RENAME_ERROR = "Failed in renaming file \"%s\" to \"%s\" due to:\n <%s>";
constexpr const char* COPY_ERROR = "Failed in copying file \"%s\" to \"%s\" due to:\n <%s>";
constexpr const char* NO_FOLDER_ERROR = "Can NOT find specified folder \"%s\"";
constexpr const char* INVALID_FILE_ERROR = "Invalid file name.";
constexpr const char* UNZIP_SOURCE_ERROR = "Invalid zip file to unzip.";
constexpr const char* UNZIP_TARGET_ERROR = "Invalid target folder to unzip to.";
constexpr const char* UNZIP_EMPTY_ERROR = "No data found in zip file.";
constexpr const char* ZIP_SOURCE_ERROR = "Invalid source folder to zip with.";
constexpr const char* NOT_ZIP_ERROR = "Invalid zip file to read.";
// Buffer size for every streamed read here (file tails, zip entries, the finished archive): 64
// KiB.
constexpr size_t CHUNK = 64 * 1024;

// Folds only A–Z; bytes of other UTF-8 letters stay as they are, so every case-insensitive
// comparison in this file treats "É" and "é" as different.
std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// errno can still be 0 when a stream failed without setting it, and the message for 0 would read
// as success, hence the fixed fallback.
std::string ErrnoText(int err) {
    return err ? std::generic_category().message(err) : std::string("unknown error");
}

std::string ErrcText(std::errc e) {
    return std::make_error_code(e).message();
}

// Why a file could not be opened, as well as the host lets us tell.
std::string OpenFailReason(const fs::path& p, int savedErrno) {
    // A saved errno wins. std::ifstream need not set errno, so without one the reason is inferred
    // from the path's status: missing, a directory, or otherwise taken as a permission problem. A
    // status error other than "not found" is reported as it is.
    if (savedErrno) return ErrnoText(savedErrno);
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return ec.message();
    if (!fs::exists(st)) return ErrcText(std::errc::no_such_file_or_directory);
    if (fs::is_directory(st)) return ErrcText(std::errc::is_a_directory);
    return ErrcText(std::errc::permission_denied);
}

// Case-insensitive match of a file name against a pattern with '*' and '?'.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
    // Greedy matching with one backtrack point: starP and starN remember the last '*' and where in
    // the name it began. On a mismatch the star swallows one more name character and matching
    // resumes after it. Example: "a.JSON" against "*.json": the star is recorded at n=0, '.' fails
    // against 'a', the star takes 'a', then ".json" matches letter by letter ignoring case, giving
    // true.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Leftover stars match the empty rest, so "abc" matches "abc*"; any other unmatched pattern
    // character means no match.
    return p == pattern.size();
}

// Extensions are taken with or without the leading dot: ".txt" and "txt" both give "txt".
std::string StripDot(const std::string& ext) {
    return (!ext.empty() && ext[0] == '.') ? ext.substr(1) : ext;
}

// Regular files directly inside a folder, in name order (missing folder: empty).
std::vector<fs::path> ListRegularFiles(const fs::path& folder) {
    // An error opening or advancing the iterator ends the listing quietly with what was found so
    // far. is_regular_file follows links, so a link to a regular file is listed. Sorting by path
    // keeps the order independent of the host's directory order.
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// file_clock has a host-dependent epoch; converting to system_clock first gives seconds since the
// Unix epoch, with fractions kept in the double.
double ToEpochSeconds(fs::file_time_type t) {
    auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

// Keeps at most the first 256 bytes of a name for the log and marks the cut with "..."; the cut
// may fall inside a UTF-8 character.
std::string CutForLog(std::string_view s) {
    constexpr size_t MAX = 256;
    return s.size() <= MAX ? std::string(s) : std::string(s.substr(0, MAX)) + "...";
}

// ----- ZIP helpers -----

struct ZipCloser {
    // Archives held by ZipPtr are only read, so discarding frees the handle without writing
    // anything back.
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const {
        if (f) zip_fclose(f);
    }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Opens an archive for reading; nullptr when the file is missing or not a ZIP archive.
ZipPtr OpenZipFile(const std::string& zipFile) {
    // Checking for a regular file first gives a plain nullptr for missing paths and folders before
    // libzip is involved.
    std::error_code ec;
    fs::path p = UtilFileSystem::ToPath(zipFile);
    if (!fs::is_regular_file(p, ec)) return nullptr;
    zip_error_t err;
    zip_error_init(&err);
#ifdef _WIN32
    // The wide-character source lets Windows open names outside the ANSI code page; elsewhere the
    // narrow path is already UTF-8.
    zip_source_t* src = zip_source_win32w_create(p.wstring().c_str(), 0, -1, &err);
#else
    zip_source_t* src = zip_source_file_create(p.c_str(), 0, -1, &err);
#endif
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    // When zip_open_from_source fails the source still belongs to the caller and is freed here; on
    // success the archive owns it and ZipPtr releases both.
    if (!za) {
        if (src) zip_source_free(src);
        GLX_WRN("Cannot open zip file \"%s\": %s", zipFile, zip_error_strerror(&err));
    }
    zip_error_fini(&err);
    return ZipPtr(za);
}

// Opens archive bytes held in memory read-only; nullptr and a warning when they are not a ZIP
// archive.
ZipPtr OpenZipData(const std::string& data) {
    zip_error_t err;
    zip_error_init(&err);
    // The buffer source only reads `data`, which outlives the archive handle.
    zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (!za) {
        if (src) zip_source_free(src);
        GLX_WRN("Cannot open zip data: %s", zip_error_strerror(&err));
    }
    zip_error_fini(&err);
    return ZipPtr(za);
}

// Names in archive order. Names ending in '/' are folder records and are left out, and an index
// libzip cannot name is skipped, so the list can be shorter than the entry count.
std::vector<std::string> NameList(zip_t* za) {
    std::vector<std::string> names;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        std::string s(name);
        if (!s.empty() && s.back() == '/') continue;
        names.push_back(std::move(s));
    }
    return names;
}

// Returns one entry's bytes by exact name. The size the archive declares is checked before
// anything is unpacked, and the running size is checked again while reading, because the declared
// size need not match what inflation actually produces.
std::pair<std::string, ErrorText> ReadEntry(zip_t* za, const std::string& name) {
    zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
    if (idx < 0) return {{}, Format("No entry \"%s\" found in zip file.", name)};
    // zip_stat_init clears `valid`, so if zip_stat_index fails the size flag stays unset and
    // neither the early check nor the reserve below uses an unset size.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(idx), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > UtilFileSystem::MAX_UNPACKED_BYTES) {
        GLX_ERR("Zip entry \"%s\" declares %d bytes.", name, static_cast<unsigned long long>(st.size));
        return {{}, std::string(UtilFileSystem::ZIP_LIMIT_ERROR)};
    }
    ZipFilePtr zf(zip_fopen_index(za, static_cast<zip_uint64_t>(idx), 0));
    if (!zf) return {{}, Format("Failed in reading zip entry \"%s\" due to:\n <%s>", name, zip_strerror(za))};
    std::string out;
    // The reserve is bounded by MAX_UNPACKED_BYTES, since larger declared sizes returned above.
    if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<size_t>(st.size));
    std::vector<char> buf(CHUNK);
    for (;;) {
        zip_int64_t n = zip_fread(zf.get(), buf.data(), buf.size());
        if (n < 0)
            return {{}, Format("Failed in reading zip entry \"%s\" due to:\n <%s>", name, zip_file_strerror(zf.get()))};
        if (n == 0) break;
        // Checked before appending, so `out` never grows past the limit even when the declared
        // size understated the entry.
        if (out.size() + static_cast<size_t>(n) > UtilFileSystem::MAX_UNPACKED_BYTES) {
            GLX_ERR("Zip entry \"%s\" unpacks to more than %d bytes.", name, UtilFileSystem::MAX_UNPACKED_BYTES);
            return {{}, std::string(UtilFileSystem::ZIP_LIMIT_ERROR)};
        }
        out.append(buf.data(), static_cast<size_t>(n));
    }
    return {std::move(out), std::nullopt};
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Names Windows maps to devices in every folder ("NUL.json" is the null device there).
bool IsWindowsDeviceName(const std::string& base) {
    // Windows matches the part before the first dot, trailing spaces dropped, ignoring case.
    // Examples: "NUL.json" and "com1 .txt" give "nul" and "com1", both device names; "com0",
    // "console" and "lpt10" are not.
    std::string stem = LowerAscii(base.substr(0, base.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

// The base name an entry may be unpacked under, or an empty text with the reason it may not.
// Both separators count, whatever the host, because archives are made on Windows and Linux alike.
std::string SafeEntryBaseName(zip_t* za, zip_uint64_t idx, const std::string& name, std::string& why) {
    // Entries are flattened to their last path part, so "docs/sub/a.txt" unpacks as "a.txt" in the
    // target folder; the checks below refuse any name whose parts could reach outside that folder
    // or that names something other than a plain file.
    if (name.empty()) {
        why = "empty name";
        return {};
    }
    if (name[0] == '/' || name[0] == '\\') {
        why = "absolute path";
        return {};
    }
    // Splits on both separators; "a//b" yields an empty middle part, which is harmless since only
    // ".." parts and drive prefixes are looked for and only the last part is kept.
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '/' || c == '\\')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    for (const std::string& part : parts) {
        if (part == "..") {
            why = "parent folder reference";
            return {};
        }
        // A part such as "C:" or "d:x" would make Windows resolve against a drive, wherever it
        // appears in the name.
        if (part.size() >= 2 && IsDriveLetter(part[0]) && part[1] == ':') {
            why = "drive prefix";
            return {};
        }
    }
    const std::string& base = parts.back();
    // A name ending in a separator, like "dir/", leaves an empty last part: it is a folder record,
    // not a file.
    if (base.empty() || base == "." || base == "..") {
        why = "no file name";
        return {};
    }
    // A colon names an alternate data stream on Windows and is never part of a device file name.
    if (base.find(':') != std::string::npos) {
        why = "colon in file name";
        return {};
    }
    if (IsWindowsDeviceName(base)) {
        why = "device name";
        return {};
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, idx, 0, &opsys, &attr) == 0) {
        // For archives made on Unix the upper 16 bits of the external attributes hold st_mode;
        // masking with 0170000 keeps the file type, where 0120000 is a symbolic link and 0040000 a
        // directory.
        const zip_uint32_t mode = (attr >> 16) & 0170000u;
        if (opsys == ZIP_OPSYS_UNIX && mode == 0120000u) {
            why = "symbolic link";
            return {};
        }
        // 0x10 is the MS-DOS directory attribute, set by archivers on Windows whatever the entry's
        // name looks like.
        if ((opsys == ZIP_OPSYS_UNIX && mode == 0040000u) || (attr & 0x10u)) {
            why = "directory";
            return {};
        }
    }
    return base;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

fs::path UtilFileSystem::ToPath(std::string_view utf8) {
    // Building from a u8string makes std::filesystem read the bytes as UTF-8 on every host,
    // instead of the narrow code page Windows would otherwise assume for a char string.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Inverse of ToPath: the path's UTF-8 form copied byte for byte into a std::string.
std::string UtilFileSystem::FromPath(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// Reads a whole file. With `binary` false each "\r\n" and each lone "\r" becomes "\n", so
// "a\r\nb\rc" reads as "a\nb\nc"; the stream is opened in binary mode, so this is the only
// conversion on any host.
std::pair<std::string, ErrorText> UtilFileSystem::ReadFile(const std::string& file, bool binary) {
    try {
        fs::path p = ToPath(file);
        std::error_code ec;
        // Opening a directory as a stream can succeed on some hosts, so it is refused here with a
        // clear reason.
        if (fs::is_directory(p, ec)) return {{}, Format(READ_ERROR, file, ErrcText(std::errc::is_a_directory))};
        // Cleared so that an errno left by an earlier call is not reported as this open's reason.
        errno = 0;
        std::ifstream in(p, std::ios::binary);
        if (!in) return {{}, Format(READ_ERROR, file, OpenFailReason(p, errno))};
        std::string data;
        // Read straight into a string of the file's size: a device file is megabytes, and
        // growing by appends would copy it several times and leave twice its size taken.
        const std::uintmax_t expected = fs::file_size(p, ec);
        if (!ec && expected > 0 && expected < static_cast<std::uintmax_t>(data.max_size())) {
            data.resize(static_cast<size_t>(expected));
            in.read(data.data(), static_cast<std::streamsize>(data.size()));
            // gcount shrinks the string to what was actually read if the file got shorter after
            // its size was taken.
            data.resize(static_cast<size_t>(in.gcount()));
        }
        // Whatever the size did not announce (a growing file, a pipe) comes in chunks.
        if (!in.eof() && !in.bad()) {
            std::vector<char> buf(CHUNK);
            // A short final read sets failbit and returns false, so the gcount test still appends
            // that last partial chunk; the next read gets 0 bytes and ends the loop. After an
            // exact-size read eof is not yet set, so this loop also runs once and only then meets
            // the end.
            while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
                data.append(buf.data(), static_cast<size_t>(in.gcount()));
        }
        // eof and failbit are the normal ends of the loops above; only badbit marks a real read
        // error.
        if (in.bad()) return {{}, Format(READ_ERROR, file, ErrnoText(errno))};
        if (!binary && data.find('\r') != std::string::npos) {
            std::string text;
            text.reserve(data.size());
            for (size_t i = 0; i < data.size(); ++i) {
                if (data[i] == '\r') {
                    text += '\n';
                    // A '\r' followed by '\n' is one line end, so the '\n' is skipped rather than
                    // producing an empty line.
                    if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
                } else {
                    text += data[i];
                }
            }
            data.swap(text);
        }
        return {std::move(data), std::nullopt};
    } catch (const std::exception& e) {
        return {{}, Format(READ_ERROR, file, e.what())};
    }
}

// Writes all of `data`, truncating or, with `append`, adding to the end; a missing file is
// created. Only on Windows does a text write (binary false) turn each '\n' not already preceded by
// '\r' into "\r\n"; elsewhere the flag has no effect.
ErrorText UtilFileSystem::WriteFile(const std::string& file, std::string_view data, bool binary, bool append) {
    try {
        fs::path p = ToPath(file);
        std::string converted;
#ifdef _WIN32
        if (!binary) {
            // The reserve guesses one added '\r' per 32 bytes; more line ends simply make the
            // string grow.
            converted.reserve(data.size() + data.size() / 32);
            for (size_t i = 0; i < data.size(); ++i) {
                if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) converted += '\r';
                converted += data[i];
            }
            // `data` now views `converted`, which lives until the function returns.
            data = converted;
        }
#else
        (void)binary;
#endif
        errno = 0;
        std::ofstream out(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        if (!out) return Format(WRITE_ERROR, file, OpenFailReason(p, errno));
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Flush and close are checked separately because buffered bytes can fail to reach the file
        // only when they are pushed out.
        out.flush();
        if (!out) return Format(WRITE_ERROR, file, ErrnoText(errno));
        out.close();
        if (out.fail()) return Format(WRITE_ERROR, file, ErrnoText(errno));
        return std::nullopt;
    } catch (const std::exception& e) {
        return Format(WRITE_ERROR, file, e.what());
    }
}

// Truncates the file to zero bytes, creating it when missing, by writing nothing in truncate mode.
ErrorText UtilFileSystem::ClearFile(const std::string& file) {
    return WriteFile(file, {}, true, false);
}

std::pair<ErrorText, std::string> UtilFileSystem::WriteRepeatedFile(const std::string& folder, const std::string& name,
                                                                    std::string_view data, bool binary) {
    // Writes under `name`, or under a numbered form of it when that is taken. The extension is
    // what follows the last dot, so "a.tar.gz" is numbered as "a.tar(1).gz".
    std::string base = name, ext;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    // numbered(3) gives "log(3).txt" for "log.txt" and "readme(3)" for "readme".
    auto numbered = [&](int n) { return ext.empty() ? Format("%s(%d)", base, n) : Format("%s(%d).%s", base, n, ext); };
    std::set<std::string> existing;
    // Existing names are gathered lower-cased, so a clash is found regardless of letter case.
    for (const std::string& f : EnumFolderFiles(folder, {ext.empty() ? std::string("*") : ext}))
        existing.insert(LowerAscii(f));
    if (ext.empty())  // "*.*" needs a dot; files without an extension are looked up directly
        for (const fs::path& f : ListRegularFiles(ToPath(folder))) existing.insert(LowerAscii(FromPath(f.filename())));

    std::string chosen = name;
    bool found = false;
    // Searches down from 9999 for the highest number in use and takes the next one, so gaps are
    // not reused. Example: with "log.txt" and "log(2).txt" present, n=2 is found first and the
    // file is written as "log(3).txt".
    for (int n = 9999; n >= 1 && !found; --n) {
        if (existing.count(LowerAscii(numbered(n)))) {
            chosen = numbered(n == 9999 ? 9999 : n + 1);
            found = true;
        }
    }
    // With no numbered form present, only a clash with the plain name leads to "(1)"; otherwise
    // `name` itself is used.
    if (!found && existing.count(LowerAscii(name))) chosen = numbered(1);
    // The name actually used is returned alongside the error so the caller can report it.
    ErrorText err = WriteFile(FromPath(ToPath(folder) / ToPath(chosen)), data, binary, false);
    return {err, chosen};
}

// Renames a regular file; an existing target is removed first, and only when `toOverwrite` is set.
ErrorText UtilFileSystem::RenameFile(const std::string& src, const std::string& dst, bool toOverwrite) {
    try {
        fs::path ps = ToPath(src), pd = ToPath(dst);
        std::error_code ec;
        if (!fs::is_regular_file(ps, ec)) return Format("Specified file \"%s\" NOT found!", src);
        if (fs::exists(fs::symlink_status(pd, ec))) {
            if (!toOverwrite) return Format("Specified new name existed:\"%s\"", dst);
            // A name that differs only in letter case is the source itself on a case-insensitive
            // host; so is another spelling of the same directory entry. Deleting either would
            // delete the source.
            bool sameEntry = LowerAscii(src) == LowerAscii(dst);
            // When both names reach the same file, a link count of one means they are one
            // directory entry spelled two ways; with more links they are separate hard links, and
            // removing the target link leaves the source intact.
            if (!sameEntry && fs::equivalent(ps, pd, ec) && !ec) sameEntry = fs::hard_link_count(ps, ec) <= 1;
            if (!sameEntry) {
                fs::remove(pd, ec);
                if (ec) return Format(RENAME_ERROR, src, dst, ec.message());
            }
        }
        // std::filesystem's rename can fail across volumes with the host's cross-device error;
        // that message is what the caller gets.
        fs::rename(ps, pd, ec);
        if (ec) return Format(RENAME_ERROR, src, dst, ec.message());
        return std::nullopt;
    } catch (const std::exception& e) {
        return Format(RENAME_ERROR, src, dst, e.what());
    }
}

// Copies one regular file, overwriting any existing target; when `dst` is a folder the file keeps
// its name inside it, which CopyFileByExt relies on.
ErrorText UtilFileSystem::CopyFile(const std::string& src, const std::string& dst) {
    try {
        fs::path ps = ToPath(src), pd = ToPath(dst);
        std::error_code ec;
        if (!fs::is_regular_file(ps, ec))
            return Format(COPY_ERROR, src, dst, ErrcText(std::errc::no_such_file_or_directory));
        if (fs::is_directory(pd, ec)) pd /= ps.filename();
        fs::copy_file(ps, pd, fs::copy_options::overwrite_existing, ec);
        if (ec) return Format(COPY_ERROR, src, dst, ec.message());
        return std::nullopt;
    } catch (const std::exception& e) {
        return Format(COPY_ERROR, src, dst, e.what());
    }
}

// Copy then delete rather than a rename, so it also works across volumes; if the delete fails the
// file exists in both places and that error is returned.
ErrorText UtilFileSystem::MoveFile(const std::string& src, const std::string& dst) {
    if (ErrorText err = CopyFile(src, dst)) return err;
    std::error_code ec;
    fs::remove(ToPath(src), ec);
    if (ec) return Format("Failed in removing file \"%s\" due to:\n <%s>", src, ec.message());
    return std::nullopt;
}

// Deletes regular files directly in `folder` whose extension matches one in `extensions`, ignoring
// case and a leading dot; subfolders are not entered. It carries on past a failed delete and
// returns only the first error.
ErrorText UtilFileSystem::RemoveFileByExt(const std::string& folder, const std::vector<std::string>& extensions) {
    try {
        fs::path pf = ToPath(folder);
        std::error_code ec;
        if (!fs::is_directory(pf, ec)) return Format(NO_FOLDER_ERROR, folder);
        std::set<std::string> wanted;
        for (const std::string& e : extensions) wanted.insert(LowerAscii(StripDot(e)));
        ErrorText firstErr;
        for (const fs::path& f : ListRegularFiles(pf)) {
            // extension() is the part from the last dot, so "a.tar.gz" counts as "gz" and a name
            // with no dot has the empty extension.
            std::string ext = StripDot(FromPath(f.extension()));
            if (!wanted.count(LowerAscii(ext))) continue;
            fs::remove(f, ec);
            if (ec && !firstErr)
                firstErr = Format("Failed in removing file \"%s\" due to:\n <%s>", FromPath(f), ec.message());
        }
        return firstErr;
    } catch (const std::exception& e) {
        return Format("Failed in removing files in \"%s\" due to:\n <%s>", folder, e.what());
    }
}

// Removes the folder and everything under it; a folder that does not exist is not an error.
ErrorText UtilFileSystem::RemoveFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(ToPath(folder), ec);
    if (ec) return Format("Failed in removing folder \"%s\" due to:\n <%s>", folder, ec.message());
    return std::nullopt;
}

// Each extension becomes the pattern "*.ext", matched ignoring case; a file matching several is
// listed once, at its first match. Output is grouped by the order of `extensions`, then by name.
// "*" becomes "*.*", which needs a dot in the name, and an unreadable folder gives an empty list.
std::vector<std::string> UtilFileSystem::EnumFolderFiles(const std::string& folder,
                                                         const std::vector<std::string>& extensions, bool fullName) {
    std::vector<std::string> out;
    try {
        std::vector<fs::path> files = ListRegularFiles(ToPath(folder));
        std::set<fs::path> listed;
        for (const std::string& ext : extensions) {
            const std::string pattern = "*." + StripDot(ext);
            for (const fs::path& f : files) {
                const std::string name = FromPath(f.filename());
                if (listed.count(f) || !WildcardMatch(name, pattern)) continue;
                listed.insert(f);
                out.push_back(fullName ? FromPath(f) : name);
            }
        }
    } catch (const std::exception& e) {
        GLX_WRN("Cannot list folder \"%s\": %s", folder, e.what());
    }
    return out;
}

// Folders directly inside `folder`, links to folders included since is_directory follows them,
// sorted by path; a listing error ends the scan with what was found.
std::vector<std::string> UtilFileSystem::EnumSubFolders(const std::string& folder, bool fullName) {
    std::vector<fs::path> dirs;
    try {
        std::error_code ec;
        for (fs::directory_iterator it(ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code ec2;
            if (it->is_directory(ec2)) dirs.push_back(it->path());
        }
    } catch (const std::exception& e) {
        GLX_WRN("Cannot list folder \"%s\": %s", folder, e.what());
    }
    std::sort(dirs.begin(), dirs.end());
    std::vector<std::string> out;
    out.reserve(dirs.size());
    for (const fs::path& d : dirs) out.push_back(fullName ? FromPath(d) : FromPath(d.filename()));
    return out;
}

// Uses std::filesystem's split: "dir/a.tar.gz" gives "dir", "a.tar" and ".gz", or "gz" without
// `needExtDot`; a name like ".profile" is all stem with no extension.
std::tuple<std::string, std::string, std::string> UtilFileSystem::SplitPathName(const std::string& path,
                                                                                bool needExtDot) {
    fs::path p = ToPath(path);
    std::string folder = FromPath(p.parent_path());
    std::string base = FromPath(p.stem());
    std::string ext = FromPath(p.extension());
    if (!needExtDot) ext = StripDot(ext);
    return {folder, base, ext};
}

// Trailing separators go first so "C:/data/logs/" gives "logs" rather than an empty name; one
// character is always kept so a bare "/" is not emptied.
std::string UtilFileSystem::GetPathEndPart(const std::string& path) {
    std::string s = path;
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return FromPath(ToPath(s).filename());
}

// Folders and missing paths give INVALID_FILE_ERROR with size 0.
std::pair<std::uint64_t, ErrorText> UtilFileSystem::GetFileSize(const std::string& file) {
    std::error_code ec;
    fs::path p = ToPath(file);
    if (!fs::is_regular_file(p, ec)) return {0, std::string(INVALID_FILE_ERROR)};
    std::uintmax_t n = fs::file_size(p, ec);
    if (ec) return {0, ec.message()};
    return {static_cast<std::uint64_t>(n), std::nullopt};
}

// Gives the last write time, the same value as GetFileUpdateTime.
std::pair<double, ErrorText> UtilFileSystem::GetFileCreateTime(const std::string& file) {
    return GetFileUpdateTime(file);
}

// Seconds since the Unix epoch with fractions, via ToEpochSeconds; folders and missing paths give
// 0 and INVALID_FILE_ERROR.
std::pair<double, ErrorText> UtilFileSystem::GetFileUpdateTime(const std::string& file) {
    std::error_code ec;
    fs::path p = ToPath(file);
    if (!fs::is_regular_file(p, ec)) return {0, std::string(INVALID_FILE_ERROR)};
    fs::file_time_type t = fs::last_write_time(p, ec);
    if (ec) return {0, ec.message()};
    return {ToEpochSeconds(t), std::nullopt};
}

// Makes a new private folder named `prefix` plus 16 lower-case hex digits in the temp working
// folder, then records the owner inside it as an empty sub-folder ".owner-<pid>".
// RemoveStaleTempFolders looks for exactly this name form and record.
std::pair<std::string, ErrorText> UtilFileSystem::CreateTempFolder(const std::string& prefix) {
    const std::string tempDir = platform::GetTempWorkingDir();
    try {
        std::random_device rd;
        std::error_code ec;
        // Up to 100 names are tried; only "already exists" leads to another try, any other failure
        // ends the call.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Two random_device draws are joined into one 64-bit value, printed as exactly 16 hex
            // digits with leading zeros.
            const std::uint64_t r = (static_cast<std::uint64_t>(rd()) << 32) | rd();
            fs::path p = ToPath(tempDir) / ToPath(prefix + Format("%016llx", static_cast<unsigned long long>(r)));
            const int err = platform::MakePrivateFolder(FromPath(p));
            if (err == EEXIST) continue;  // name taken: never reuse a folder someone else may control
            if (err != 0)
                return {{}, Format("Failed in creating folder \"%s\" due to:\n <%s>", FromPath(p), std::strerror(err))};
            // Without the record the folder is merely never swept up after a crash.
            const fs::path owner = p / ToPath(OWNER_RECORD_PREFIX + std::to_string(platform::GetCurrentProcessId()));
            if (int ownerErr = platform::MakePrivateFolder(FromPath(owner)))
                GLX_WRN("Cannot mark folder \"%s\" as this process's: %s", FromPath(p), std::strerror(ownerErr));
            return {FromPath(p), std::nullopt};
        }
        return {{}, Format("Failed in creating a temporary folder in \"%s\".", tempDir)};
    } catch (const std::exception& e) {
        return {{}, Format("Failed in creating a temporary folder in \"%s\" due to:\n <%s>", tempDir, e.what())};
    }
}

// Deletes folders left in the temp working folder by ended processes and returns their paths. A
// folder qualifies only when its name is `prefix` plus 16 lower-case hex digits, the platform
// layer reports it as this user's plain folder, and its owner record names another process that is
// gone.
std::vector<std::string> UtilFileSystem::RemoveStaleTempFolders(const std::string& prefix) {
    std::vector<std::string> removed;
    const std::string tempDir = platform::GetTempWorkingDir();
    auto hasForm = [&](const std::string& name) {
        return name.size() == prefix.size() + 16 && name.compare(0, prefix.size(), prefix) == 0 &&
               name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
    };
    // The pid of the record, or 0 when the folder has none (it may be one a process is making
    // right now): such a folder is left alone.
    auto ownerPid = [](const fs::path& folder) -> unsigned long long {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = FromPath(it->path().filename());
            if (name.rfind(OWNER_RECORD_PREFIX, 0) != 0) continue;
            const std::string digits = name.substr(std::string_view(OWNER_RECORD_PREFIX).size());
            // At most 10 digits keeps stoull far from overflow, so it cannot throw here; other
            // names with the prefix are passed over.
            if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            return std::stoull(digits);
        }
        return 0;
    };
    try {
        std::error_code ec;
        for (fs::directory_iterator it(ToPath(tempDir), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = FromPath(it->path().filename());
            const std::string path = FromPath(it->path());
            if (!hasForm(name) || !platform::IsOwnPlainFolder(path)) continue;
            const unsigned long long pid = ownerPid(it->path());
            // pid 0 means no record; folders recorded for this process are never swept, and a
            // living owner keeps its folder.
            if (pid == 0 || pid == platform::GetCurrentProcessId() || !platform::ProcessIsGone(pid)) continue;
            std::error_code rmErr;
            fs::remove_all(it->path(), rmErr);
            // A failed removal can leave the folder partly deleted; it is logged and the scan goes
            // on.
            if (rmErr) {
                GLX_WRN("Cannot remove folder \"%s\" left by process %llu: %s", path, pid, rmErr.message());
                continue;
            }
            GLX_DBG("Removed folder \"%s\" left by process %llu.", path, pid);
            removed.push_back(path);
        }
    } catch (const std::exception& e) {
        GLX_WRN("Looking for left folders in \"%s\" failed: %s", tempDir, e.what());
    }
    return removed;
}

// ----- archives -----

namespace {
// Pairs of name and string_view over the caller's data, with no copy of the bytes, so `entries`
// must outlive every use of the result.
std::vector<std::pair<std::string, std::string_view>> Views(
    const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::pair<std::string, std::string_view>> views;
    views.reserve(entries.size());
    for (const auto& [name, data] : entries) views.emplace_back(name, data);
    return views;
}
}  // namespace

std::pair<std::string, ErrorText> UtilFileSystem::MakeZipInMemory(
    const std::vector<std::pair<std::string, std::string>>& entries) {
    return MakeZipFromViews(Views(entries));
}

// Builds a whole ZIP archive in memory and returns its bytes. Names must be plain file names: not
// empty, "." or "..", and free of '/', '\\' and ':'; the first bad name fails the call before
// anything is built.
std::pair<std::string, ErrorText> MakeZipFromViews(
    const std::vector<std::pair<std::string, std::string_view>>& entries) {
    for (const auto& [name, data] : entries) {
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
            return {{}, Format("Invalid entry name \"%s\" for zip file.", name)};
    }
    if (entries.empty()) {
        // libzip writes nothing for an archive without entries; an empty archive is just the
        // end-of-central-directory record.
        std::string eocd("PK\x05\x06", 4);
        // 4 signature bytes plus 18 zero bytes make the 22-byte record of an archive with zero
        // entries and no comment.
        eocd.append(18, '\0');
        return {eocd, std::nullopt};
    }
    zip_error_t err;
    zip_error_init(&err);
    // An empty buffer source is the destination: opened with ZIP_TRUNCATE, libzip writes the
    // finished archive into it.
    zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!buf) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return {{}, Format("Failed in creating zip data due to:\n <%s>", msg)};
    }
    zip_t* za = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
    if (!za) {
        std::string msg = zip_error_strerror(&err);
        zip_source_free(buf);
        zip_error_fini(&err);
        return {{}, Format("Failed in creating zip data due to:\n <%s>", msg)};
    }
    zip_error_fini(&err);
    zip_source_keep(buf);  // we read the finished archive out of it after zip_close
    // Error path once the archive is open: discarding it drops its reference to `buf`, and the
    // extra one from zip_source_keep is freed here.
    auto fail = [&](const std::string& what) -> std::pair<std::string, ErrorText> {
        std::string msg = Format("Failed in creating zip data due to:\n <%s: %s>", what, zip_strerror(za));
        zip_discard(za);
        zip_source_free(buf);
        return {{}, msg};
    };
    const std::time_t now = std::time(nullptr);
    for (const auto& [name, data] : entries) {
        // The entry bytes are not copied (freep 0); libzip reads them from the views during
        // zip_close, which happens within this call while the callers' data is still alive.
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        if (!s) return fail(name);
        // When zip_file_add fails the source is still the caller's, hence the free; after success
        // the archive owns it.
        zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(s);
            return fail(name);
        }
        // Every entry is deflated and stamped with the same time, the moment building began.
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), now, 0) != 0)
            return fail(name);
    }
    // A failed zip_close leaves the archive open, so the fail path can still discard it.
    if (zip_close(za) != 0) return fail("close");

    std::string out;
    // The archive's size is known: one block of it, not a string grown (and copied) by doubling.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buf, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) out.reserve(static_cast<size_t>(st.size));
    // The source is reopened for reading and the finished bytes copied out in CHUNK pieces; a read
    // error drops the partial result.
    bool ok = zip_source_open(buf) == 0;
    if (ok) {
        std::vector<char> chunk(CHUNK);
        for (;;) {
            zip_int64_t n = zip_source_read(buf, chunk.data(), chunk.size());
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            out.append(chunk.data(), static_cast<size_t>(n));
        }
        zip_source_close(buf);
    }
    zip_source_free(buf);
    if (!ok) return {{}, std::string("Failed in creating zip data.")};
    return {std::move(out), std::nullopt};
}

ErrorText UtilFileSystem::WriteZipFromMemory(const std::string& zipFile,
                                             const std::vector<std::pair<std::string, std::string>>& entries) {
    return WriteZipFromViews(zipFile, Views(entries));
}

// Builds the archive fully in memory before handing the bytes to WriteFileAtomic, so a bad entry
// name or build error leaves the target file untouched.
ErrorText WriteZipFromViews(const std::string& zipFile,
                            const std::vector<std::pair<std::string, std::string_view>>& entries) {
    try {
        auto [bytes, err] = MakeZipFromViews(entries);
        if (err) return err;
        return WriteFileAtomic(zipFile, bytes);
    } catch (const std::exception& e) {
        return Format(WRITE_ERROR, zipFile, e.what());
    }
}

// Packs the regular files directly in `folder`, not subfolders, into `zipFile` under their own
// names. Every file is read into memory before anything is written, so the whole folder must fit
// in memory; the first unreadable file fails the call.
ErrorText UtilFileSystem::ZipFile(const std::string& folder, const std::string& zipFile) {
    try {
        fs::path pf = ToPath(folder);
        std::error_code ec;
        if (!fs::is_directory(pf, ec)) return std::string(ZIP_SOURCE_ERROR);
        fs::path target = ToPath(zipFile);
        std::vector<std::pair<std::string, std::string>> entries;
        for (const fs::path& f : ListRegularFiles(pf)) {
            // An old archive inside the folder it is made of must not pack itself.
            if (fs::exists(target, ec) && fs::equivalent(f, target, ec)) continue;
            auto [data, err] = ReadFile(FromPath(f), true);
            if (err) return err;
            entries.emplace_back(FromPath(f.filename()), std::move(data));
        }
        return WriteZipFromMemory(zipFile, entries);
    } catch (const std::exception& e) {
        return Format(WRITE_ERROR, zipFile, e.what());
    }
}

// Unpacks each file entry flat into an existing `folder` under its base name, logging and skipping
// unsafe names. Two entries with the same base name write the same file, the later one winning.
// Past MAX_UNPACKED_BYTES in total, every file written so far is removed.
ErrorText UtilFileSystem::UnzipFile(const std::string& zipFile, const std::string& folder) {
    std::vector<fs::path> written;
    auto removeWritten = [&]() {
        std::error_code ec;
        for (const fs::path& p : written) fs::remove(p, ec);
    };
    try {
        std::error_code ec;
        if (!fs::is_regular_file(ToPath(zipFile), ec)) return std::string(UNZIP_SOURCE_ERROR);
        fs::path target = ToPath(folder);
        if (!fs::is_directory(target, ec)) return std::string(UNZIP_TARGET_ERROR);
        ZipPtr za = OpenZipFile(zipFile);
        if (!za) return std::string(UNZIP_SOURCE_ERROR);
        const zip_int64_t count = zip_get_num_entries(za.get(), 0);
        // An archive with zero entries, or one libzip cannot count, is reported as empty.
        if (count <= 0) return std::string(UNZIP_EMPTY_ERROR);
        if (static_cast<std::uint64_t>(count) > MAX_ZIP_ENTRIES) {
            GLX_ERR("Zip file \"%s\" holds %d entries.", zipFile, static_cast<long long>(count));
            return std::string(ZIP_LIMIT_ERROR);
        }

        // `total` counts decompressed bytes across all entries, so many small entries together
        // also stop at the limit.
        std::uint64_t total = 0;
        std::vector<char> buf(CHUNK);
        for (zip_int64_t i = 0; i < count; ++i) {
            const zip_uint64_t idx = static_cast<zip_uint64_t>(i);
            const char* rawName = zip_get_name(za.get(), idx, 0);
            const std::string name = rawName ? rawName : "";
            std::string why;
            const std::string base = SafeEntryBaseName(za.get(), idx, name, why);
            if (base.empty()) {
                GLX_WRN("Zip entry \"%s\" skipped: %s", CutForLog(name), why);
                continue;
            }
            const fs::path out = target / ToPath(base);
            // Never write through a link planted in the target folder.
            if (fs::is_symlink(fs::symlink_status(out, ec))) fs::remove(out, ec);

            ZipFilePtr zf(zip_fopen_index(za.get(), idx, 0));
            if (!zf) {
                std::string msg = zip_strerror(za.get());
                return Format("Failed in reading zip entry \"%s\" due to:\n <%s>", name, msg);
            }
            errno = 0;
            std::ofstream os(out, std::ios::binary | std::ios::trunc);
            if (!os) return Format(WRITE_ERROR, FromPath(out), OpenFailReason(out, errno));
            // Each path is recorded once even when several entries share it, so removeWritten
            // deletes it once.
            if (std::find(written.begin(), written.end(), out) == written.end()) written.push_back(out);
            for (;;) {
                zip_int64_t n = zip_fread(zf.get(), buf.data(), buf.size());
                if (n < 0) {
                    std::string msg = zip_file_strerror(zf.get());
                    os.close();
                    // A read error removes only the file being written; earlier entries stay in
                    // place.
                    fs::remove(out, ec);
                    return Format("Failed in reading zip entry \"%s\" due to:\n <%s>", name, msg);
                }
                if (n == 0) break;
                total += static_cast<std::uint64_t>(n);
                if (total > MAX_UNPACKED_BYTES) {
                    os.close();
                    removeWritten();
                    GLX_ERR("Zip file \"%s\" unpacks to more than %d bytes.", zipFile, MAX_UNPACKED_BYTES);
                    return std::string(ZIP_LIMIT_ERROR);
                }
                if (!os.write(buf.data(), n)) return Format(WRITE_ERROR, FromPath(out), ErrnoText(errno));
            }
            os.close();
            if (os.fail()) return Format(WRITE_ERROR, FromPath(out), ErrnoText(errno));
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return Format("Failed in unzipping file \"%s\" due to:\n <%s>", zipFile, e.what());
    }
}

// nullopt when the file is missing or not a ZIP archive; otherwise the file entry names, possibly
// none.
std::optional<std::vector<std::string>> UtilFileSystem::ReadNameListInZipFile(const std::string& zipFile) {
    ZipPtr za = OpenZipFile(zipFile);
    if (!za) return std::nullopt;
    return NameList(za.get());
}

std::optional<std::vector<std::string>> UtilFileSystem::ReadNameListInZipData(const std::string& zipData) {
    ZipPtr za = OpenZipData(zipData);
    if (!za) return std::nullopt;
    return NameList(za.get());
}

// Reads one entry by its full name inside the archive, bounded by MAX_UNPACKED_BYTES through
// ReadEntry.
std::pair<std::string, ErrorText> UtilFileSystem::ReadFileInZipFile(const std::string& zipFile,
                                                                    const std::string& name) {
    try {
        ZipPtr za = OpenZipFile(zipFile);
        if (!za) return {{}, std::string(NOT_ZIP_ERROR)};
        return ReadEntry(za.get(), name);
    } catch (const std::exception& e) {
        return {{}, Format(READ_ERROR, zipFile, e.what())};
    }
}

// `zipData` is borrowed by the open archive and stays valid for its whole use within this call.
std::pair<std::string, ErrorText> UtilFileSystem::ReadFileInZipData(const std::string& zipData,
                                                                    const std::string& name) {
    try {
        ZipPtr za = OpenZipData(zipData);
        if (!za) return {{}, std::string(NOT_ZIP_ERROR)};
        return ReadEntry(za.get(), name);
    } catch (const std::exception& e) {
        return {{}, Format("Failed in reading zip data due to:\n <%s>", e.what())};
    }
}

// An empty root gives 0; any other value gives the system volume's serial, whatever drive it
// names.
std::uint32_t UtilFileSystem::GetDiskDriveSerialNumber(const std::string& driveRoot) {
    if (driveRoot.empty()) return 0;
    // The program only ever asks for the system drive, which is what the platform layer reads
    // (the machine id on hosts without drive letters).
    return platform::GetSystemVolumeSerial();
}

// ----- lesser helpers -----

std::pair<std::vector<std::string>, ErrorText> UtilFileSystem::ReadFileToLines(const std::string& file) {
    // Read in text mode, so line ends are already '\n'. Empty lines between others are kept but a
    // final line end adds none: "a\n\nb\n" gives "a", "", "b", and an empty file gives no lines.
    auto [text, err] = ReadFile(file, false);
    if (err) return {{}, err};
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return {std::move(lines), std::nullopt};
}

// Joins the files' bytes in the given order and writes them to `target` in one go; the first
// unreadable file returns its error and `target` is not touched. All the data is held in memory at
// once.
ErrorText UtilFileSystem::MergeFiles(const std::vector<std::string>& files, const std::string& target) {
    std::string all;
    for (const std::string& f : files) {
        auto [data, err] = ReadFile(f, true);
        if (err) return err;
        all += data;
    }
    return WriteFile(target, all, true, false);
}

// Both folders must exist; matching files are copied by full path into `dstFolder`, overwriting,
// and the first failed copy stops the rest.
ErrorText UtilFileSystem::CopyFileByExt(const std::string& srcFolder, const std::string& dstFolder,
                                        const std::vector<std::string>& extensions) {
    std::error_code ec;
    if (!fs::is_directory(ToPath(srcFolder), ec)) return Format(NO_FOLDER_ERROR, srcFolder);
    if (!fs::is_directory(ToPath(dstFolder), ec)) return Format(NO_FOLDER_ERROR, dstFolder);
    for (const std::string& f : EnumFolderFiles(srcFolder, extensions, true))
        if (ErrorText err = CopyFile(f, dstFolder)) return err;
    return std::nullopt;
}

// Compares whole contents in memory; a file that cannot be read makes the result false, even when
// neither can be read.
bool UtilFileSystem::IsFileEqual(const std::string& file1, const std::string& file2) {
    auto [a, errA] = ReadFile(file1, true);
    if (errA) return false;
    auto [b, errB] = ReadFile(file2, true);
    return !errB && a == b;
}

// Full paths of regular files at every depth below `folder`, sorted; an error opening or advancing
// the iterator ends the walk with what was found.
std::vector<std::string> UtilFileSystem::TraverseFolderTree(const std::string& folder) {
    std::vector<fs::path> files;
    try {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code ec2;
            if (it->is_regular_file(ec2)) files.push_back(it->path());
        }
    } catch (const std::exception& e) {
        GLX_WRN("Cannot list folder \"%s\": %s", folder, e.what());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    out.reserve(files.size());
    for (const fs::path& f : files) out.push_back(FromPath(f));
    return out;
}

}  // namespace glx
