/*
 * Wraps host services behind one interface, with a Windows branch and a POSIX branch in each
 * function. It covers environment-based folders and locale, process and thread identity, file and
 * folder permissions, termination signals, stdout redirection, glibc heap tuning and loading
 * shared libraries on demand. Most functions stand alone. The termination handlers and
 * TakeTerminationRequest share one atomic value, and LoadOnDemandLibrary caches one handle or
 * failure per library kind for the life of the process.
 */
#include "Platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <fcntl.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace glx::platform {

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

std::string GetTempWorkingDir() {
#ifdef _WIN32
    std::string t = Env("TEMP");
    return t.empty() ? std::string("C:\\") : t;
#else
    std::string t = Env("TMPDIR");
    return t.empty() ? std::string("/tmp") : t;
#endif
}

std::pair<std::string, std::string> GetDefaultLocale() {
#ifdef _WIN32
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
        std::string s;
        // Hyphens become underscores, so "en-US" becomes "en_US"; each wide character is narrowed
        // by a plain cast.
        for (wchar_t* p = name; *p; ++p) s += (*p == L'-') ? '_' : static_cast<char>(*p);
        return {s, "cp" + std::to_string(GetACP())};
    }
    return {"en_US", ""};
#else
    std::string value;
    // The first non-empty variable wins, in the POSIX order LC_ALL, LC_MESSAGES, LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = Env(var);
        if (!value.empty()) break;
    }
    std::string encoding;
    // The modifier is cut first, then the codeset: "de_DE.UTF-8@euro" gives {"de_DE", "UTF-8"}.
    if (auto at = value.find('@'); at != std::string::npos) value.resize(at);
    if (auto dot = value.find('.'); dot != std::string::npos) {
        encoding = value.substr(dot + 1);
        value.resize(dot);
    }
    // No setting, C or POSIX all map to en_US, keeping any codeset found.
    if (value.empty() || value == "C" || value == "POSIX") return {"en_US", encoding};
    return {value, encoding};
#endif
}

std::pair<int, std::string> GetDefaultGUILanguage() {
#ifdef _WIN32
    return {static_cast<int>(GetUserDefaultUILanguage()), GetDefaultLocale().first};
#else
    return {0, GetDefaultLocale().first};
#endif
}

std::uint32_t GetSystemVolumeSerial() {
#ifdef _WIN32
    DWORD serial = 0;
    if (GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return serial;
    return 0;
#else
    std::ifstream f("/etc/machine-id");
    std::string id;
    // Reads the first eight hex digits of the machine id as a 32-bit number, so an id starting
    // "0a1b2c3d" gives 0x0a1b2c3d; a short or non-hex id gives 0.
    if (!(f >> id) || id.size() < 8) return 0;
    std::uint32_t v = 0;
    for (size_t i = 0; i < 8; ++i) {
        char c = id[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return 0;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
#endif
}

unsigned long long GetCurrentThreadId() {
#ifdef _WIN32
    return ::GetCurrentThreadId();
#else
    return static_cast<unsigned long long>(::syscall(SYS_gettid));
#endif
}

OwnerOnly RestrictToOwner(const std::string& path, std::string* reason) {
#ifdef _WIN32
    // Files under the user's profile inherit its access list; there are no mode bits to drop.
    (void)path;
    (void)reason;
    return OwnerOnly::AlreadyPrivate;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (reason) *reason = std::strerror(errno);
        return OwnerOnly::Failed;
    }
    // A file with no group or other permission bits is left alone; otherwise its mode becomes
    // exactly 0600, which also drops any execute bit.
    if ((st.st_mode & 077) == 0) return OwnerOnly::AlreadyPrivate;
    if (::chmod(path.c_str(), 0600) != 0) {
        if (reason) *reason = std::strerror(errno);
        return OwnerOnly::Failed;
    }
    return OwnerOnly::Restricted;
#endif
}

int MakePrivateFolder(const std::string& path) {
#ifdef _WIN32
    // A new folder under the user's temporary folder inherits the user's access list.
    if (CreateDirectoryW(std::filesystem::u8path(path).wstring().c_str(), nullptr)) return 0;
    // Maps the Windows error to an errno value so callers can test for EEXIST on both hosts; every
    // other failure reads as EACCES.
    return GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
#else
    return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
#endif
}

bool IsOwnPlainFolder(const std::string& path) {
#ifdef _WIN32
    DWORD attr = GetFileAttributesW(std::filesystem::u8path(path).wstring().c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attr & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat st {};
    // lstat does not follow a final symbolic link, so a link to a folder fails S_ISDIR; the folder
    // must also belong to the effective user.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
#endif
}

unsigned long long GetCurrentProcessId() {
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long long>(::getpid());
#endif
}

bool ProcessIsGone(unsigned long long pid) {
#ifdef _WIN32
    // Identifiers that cannot name a process count as gone.
    if (pid == 0 || pid > 0xFFFFFFFFull) return true;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Only an invalid-parameter error means no such process; any other failure to open counts as
    // still running.
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool gone = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
    CloseHandle(h);
    return gone;
#else
    if (pid == 0 || pid > static_cast<unsigned long long>(INT32_MAX)) return true;
    // Signal 0 only probes; EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

namespace {
std::atomic<int> g_termination{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores without locks");

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT ||
        type == CTRL_SHUTDOWN_EVENT) {
        // Stores 1 rather than a signal number; returning TRUE marks the event handled.
        g_termination.store(1);
        return TRUE;
    }
    return FALSE;
}
#else
extern "C" void OnTerminationSignal(int sig) {
    // Stores the signal number so TakeTerminationRequest can tell which one arrived; the handler
    // does nothing but this atomic store.
    g_termination.store(sig);
}
#endif
}  // namespace

void InstallTerminationHandlers() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
#endif
}

int TakeTerminationRequest() {
    // Reads and clears in one step, so each request is reported once; 0 means none is pending.
    return g_termination.exchange(0);
}

std::string GetTimeZoneName() {
#ifdef _WIN32
    TIME_ZONE_INFORMATION tz{};
    GetTimeZoneInformation(&tz);
    int n = WideCharToMultiByte(CP_UTF8, 0, tz.StandardName, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, tz.StandardName, -1, out.data(), n, nullptr, nullptr);
    return out;
#else
    tzset();
    return tzname[0] ? std::string(tzname[0]) : std::string();
#endif
}

std::string GetUserStateDir() {
#ifdef _WIN32
    return Env("LOCALAPPDATA");
#else
    // Tries XDG_STATE_HOME, then XDG_CACHE_HOME, then HOME plus "/.local/state"; if none of them
    // is absolute the result is empty.
    for (const char* var : {"XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        std::string dir = Env(var);
        if (!dir.empty() && dir[0] == '/') return dir;  // the base directory rules ignore relative ones
    }
    std::string home = Env("HOME");
    if (home.empty() || home[0] != '/') return {};
    return home + "/.local/state";
#endif
}

bool MakeOwnerOnlyDir(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    // The per-user application-data folder is private to its user already.
    std::wstring wide(path.begin(), path.end());
    // Creates each prefix that ends before a separator, then the full path, so "C:\a\b" tries
    // "C:", "C:\a" and "C:\a\b"; a prefix that already exists is accepted.
    for (size_t i = 1; i <= wide.size(); ++i) {
        if (i == wide.size() || wide[i] == L'\\' || wide[i] == L'/') {
            std::wstring part = wide.substr(0, i);
            if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
    }
    DWORD attr = GetFileAttributesW(wide.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attr & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    // Parents are made as the user's other folders are; only the last one is kept private.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // The final folder must be a real directory, not a link, owned by the effective user; only
    // then is its mode narrowed to 0700.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
#endif
}

int OpenForWriteNoFollow(const std::string& path) {
#ifdef _WIN32
    std::wstring wide(path.begin(), path.end());
    DWORD attr = GetFileAttributesW(wide.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) return -1;
    int fd = -1;
    // _SH_DENYWR keeps other writers out while this descriptor is open; _O_NOINHERIT keeps child
    // processes from inheriting it.
    if (_wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                  _S_IREAD | _S_IWRITE) != 0)
        return -1;
    return fd;
#else
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link; 0600 applies only
    // when the file is newly created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // Truncated only once it is known to be a plain file of its own (never a device or pipe).
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#endif
}

// Returns a stream on a duplicate of the original stdout for results, while stdout's own
// descriptor is pointed at the log file, so later ordinary output lands in the log.
std::FILE* DetachStdoutForResults(const std::string& logFile) {
    // Flushing first sends any buffered output to the original destination before the descriptor
    // is swapped.
    std::fflush(stdout);
    const int log = OpenForWriteNoFollow(logFile);
    if (log < 0) return nullptr;
#ifdef _WIN32
    int fd = _dup(_fileno(stdout));
    std::FILE* results = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!results) {
        if (fd >= 0) _close(fd);
        _close(log);
        return nullptr;
    }
    // _dup2 returns 0 on success, while POSIX dup2 returns the new descriptor, hence the two
    // different tests.
    const bool moved = _dup2(log, _fileno(stdout)) == 0;
    _close(log);
#else
    int fd = dup(fileno(stdout));
    std::FILE* results = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!results) {
        if (fd >= 0) close(fd);
        close(log);
        return nullptr;
    }
    const bool moved = dup2(log, fileno(stdout)) >= 0;
    close(log);
#endif
    // If the swap failed, stdout still points where it did and the duplicate is closed again.
    if (!moved) {
        std::fclose(results);
        return nullptr;
    }
    return results;
}

void PrepareHeapForLargeBuffers(size_t bytes) {
#if defined(__GLIBC__)
    // The library keeps blocks of this size and above out of the heap; 32 MB is its limit.
    constexpr int kLargestHeapBlock = 32 << 20;
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) != 1) return;
    // Trimming waits until twice `bytes` is free at the top, and each heap growth adds `bytes`
    // extra, both capped at INT32_MAX; for 100 MB the heap trims only above 200 MB free.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<size_t>(bytes * 2, INT32_MAX)));
    mallopt(M_TOP_PAD, static_cast<int>(std::min<size_t>(bytes, INT32_MAX)));
    // A block bigger than what the heap has free grows it by `bytes` now (pages stay untouched
    // until used).
    void* probe = std::malloc(size_t{1} << 20);
    if (!probe) return;
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    // Rounds the probe's address up and the heap's end down to 2 MB boundaries, so the advice
    // covers only whole large pages between them.
    const auto from = (reinterpret_cast<std::uintptr_t>(probe) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
    std::free(probe);
#else
    (void)bytes;
#endif
}

namespace {
// The names the libraries are installed under, most likely first.
std::vector<const char*> LibraryNames(OnDemandLibrary which) {
    switch (which) {
#ifdef _WIN32
        case OnDemandLibrary::Http:
            return {"libcurl-x64.dll", "libcurl.dll"};
        case OnDemandLibrary::Tls:
            return {"libssl-3-x64.dll", "libssl-3.dll"};
#else
        // The interface versions the program is built against: curl 7 and 8 both answer to
        // version 4, OpenSSL 3 to version 3.
        case OnDemandLibrary::Http:
            return {"libcurl.so.4"};
        case OnDemandLibrary::Tls:
            return {"libssl.so.3"};
#endif
    }
    // Reached only for a value outside the enum; the empty list makes the load fail.
    return {};
}

void* LoadFirstOf(OnDemandLibrary which, std::string& reason) {
    for (const char* name : LibraryNames(which)) {
#ifdef _WIN32
        if (HMODULE h = LoadLibraryA(name)) return reinterpret_cast<void*>(h);
        // Each failed name overwrites reason, so the reason reported belongs to the last name
        // tried.
        reason = std::string(name) + ": error " + std::to_string(GetLastError());
#else
        if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return h;
        const char* text = dlerror();
        reason = text ? text : name;
#endif
    }
    return nullptr;
}
}  // namespace

void* LoadOnDemandLibrary(OnDemandLibrary which, std::string* reason) {
    struct Loaded {
        std::once_flag once;
        void* handle = nullptr;
        std::string reason;
    };
    // One slot per library kind, indexed by the enum's numeric value.
    static Loaded loaded[2];
    Loaded& l = loaded[static_cast<int>(which)];
    // A failed load is cached too and never retried; concurrent first callers wait for that single
    // attempt.
    std::call_once(l.once, [&] { l.handle = LoadFirstOf(which, l.reason); });
    if (!l.handle && reason) *reason = l.reason;
    return l.handle;
}

void* LibrarySymbol(void* library, const char* name) {
    // A null handle, as from a failed load, gives null without calling into the loader.
    if (!library) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

}  // namespace glx::platform
