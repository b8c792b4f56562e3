/*
 * Implements WriteFileAtomic with one branch per platform, and both follow the same steps. Each
 * branch creates a new temporary file named after the target plus a random suffix, writes all the
 * data and forces it to disk, closes it, and renames it over the target. On any failure it removes
 * the temporary file. The exclusive-create flags ("x" on Windows, O_EXCL elsewhere) make the call
 * fail rather than reuse an existing file that has the same temporary name.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "StrFormat.h"
#include "UtilDebug.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glx {

std::optional<std::string> WriteFileAtomic(const std::string& path, std::string_view data, bool ownerOnly) {
    namespace fs = std::filesystem;
    std::random_device rd;
    char suffix[24];
    // %08x pads to eight digits, so a random value of 0x1a2b turns "report.json" into
    // "report.json.00001a2b.tmp".
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", rd());
    const std::string tmp = path + suffix;
#ifdef _WIN32
    (void)ownerOnly;
    FILE* f = nullptr;
    if (_wfopen_s(&f, fs::u8path(tmp).wstring().c_str(), L"wbx") != 0 || !f)
        return Format("Failed in writing file <%s> due to:\n <%s>", tmp, std::strerror(errno));
    bool ok =
        std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
    // errno is captured before fclose so the close cannot overwrite the cause of a write or commit
    // failure.
    const int writeErr = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return Format("Failed in writing file <%s> due to:\n <%s>", tmp, std::strerror(writeErr));
    }
    if (!MoveFileExW(fs::u8path(tmp).wstring().c_str(), fs::u8path(path).wstring().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveErr = GetLastError();
        std::error_code ec;
        fs::remove(tmp, ec);
        return Format("Failed in renaming file \"%s\" to \"%s\" (system error %lu)", tmp, path,
                      static_cast<unsigned long>(moveErr));
    }
    return std::nullopt;
#else
    struct stat old {};
    // Only an existing regular file passes its mode on; with ownerOnly the 0600 given to open
    // applies instead.
    const bool keepMode = !ownerOnly && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        const int openErr = errno;
        return Format("Failed in writing file <%s> due to:\n <%s>", tmp, std::strerror(openErr));
    }
    // The umask may have narrowed the new file; the file it replaces decides.
    if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0)
        GLX_WRN("File \"%s\" could not keep its mode %03o: %s", path, static_cast<unsigned>(old.st_mode & 07777),
                std::strerror(errno));
    size_t done = 0;
    int err = 0;
    // Loops because write may store fewer bytes than asked; a call interrupted by a signal (EINTR)
    // is retried.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The first error wins: each later step runs only while err is zero, except close, which
    // always runs so the descriptor is released.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return Format("Failed in writing file <%s> due to:\n <%s>", path, std::strerror(err));
    }
    return std::nullopt;
#endif
}

}  // namespace glx
