// The few host facilities the program takes from the operating system.
//
// The program was designed for Windows; these are the places where it asks the host for
// something Windows provides directly. Each has a Windows and a Linux form; nothing else in
// the code base calls host-specific functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace glx::platform {

// The system's temporary folder: TEMP (else "C:\\") on Windows; TMPDIR (else "/tmp") elsewhere.
std::string GetTempWorkingDir();

// The user's default locale as (language name "ll_CC", encoding). Linux: the first non-empty
// of LC_ALL, LC_MESSAGES and LANG; "C", "POSIX" or nothing gives ("en_US", "").
std::pair<std::string, std::string> GetDefaultLocale();

// The numeric UI language id of the system and its locale name (logged only; 0 on Linux).
std::pair<int, std::string> GetDefaultGUILanguage();

// Volume serial number of the system drive; Linux: the first 8 hex digits of /etc/machine-id.
// 0 when it cannot be read.
std::uint32_t GetSystemVolumeSerial();

// Id of the calling thread as the system numbers it.
unsigned long long GetCurrentThreadId();

// Restricts a file to its owner (mode 0600). `reason` receives the system's text on failure.
enum class OwnerOnly { AlreadyPrivate, Restricted, Failed };
OwnerOnly RestrictToOwner(const std::string& path, std::string* reason = nullptr);

// Creates the folder `path` open to its owner only (mode 0700) in one step, so that it is never
// open to others for a moment. Returns 0, or the system's error number (EEXIST when the name
// is taken).
int MakePrivateFolder(const std::string& path);

// True when `path` is a folder itself (not a link to one) that belongs to the calling user.
bool IsOwnPlainFolder(const std::string& path);

// Id of the calling process.
unsigned long long GetCurrentProcessId();

// True only when the system says that no process of this id exists; a process the caller may
// not signal, or one it cannot ask about, counts as running.
bool ProcessIsGone(unsigned long long pid);

// Termination requests from outside (SIGTERM and SIGINT; on Windows console close, logoff and
// shutdown) set a flag instead of ending the process, so that the program can close the normal
// way. The handlers only store the request; the GUI polls it.
void InstallTerminationHandlers();
// The pending request (a signal number, or 1 on Windows) and clears it; 0 when there is none.
int TakeTerminationRequest();

// Name of the local standard time zone, UTF-8.
std::string GetTimeZoneName();

// The folder where a console tool keeps what it leaves for its user (its log): on Linux
// XDG_STATE_HOME, else XDG_CACHE_HOME, else "~/.local/state" (only absolute settings count);
// LOCALAPPDATA on Windows. Empty when the user has no such folder.
std::string GetUserStateDir();

// Makes `path` a folder only its owner can enter (mode 0700), creating missing parents. An
// existing folder is accepted only when it is a real folder (not a symbolic link) of the user,
// and is then restricted to the owner. False when the folder cannot be had that way.
bool MakeOwnerOnlyDir(const std::string& path);

// Opens `path` for writing, created owner-only (0600) or truncated, never through a symbolic
// link at its last component. A file descriptor, or -1.
int OpenForWriteNoFollow(const std::string& path);

// For console tools whose standard output carries their result: opens a second stream on the
// process's standard output and points stdout (where the log goes) at `logFile` instead, opened
// as OpenForWriteNoFollow does. Returns the result stream, or null when that fails.
std::FILE* DetachStdoutForResults(const std::string& logFile);

// For short-lived tools that work on buffers of megabytes: keeps large blocks in one heap of
// about `bytes` that is grown once, stays mapped when blocks are freed (a freed buffer is
// reused instead of fresh memory) and is backed by large pages where the system offers them,
// so filling new memory costs one fault per large page instead of one per small page.
// Changes no result; does nothing where the C library has no such controls.
void PrepareHeapForLargeBuffers(size_t bytes);

// Libraries that only some sessions use, loaded on their first use instead of at start (the
// HTTP library alone pulls in some thirty others, a large share of the start-up time).
enum class OnDemandLibrary {
    Http,  // the HTTP client library
    Tls,   // the TLS library it is built on
};
// Loads the library once; later calls return the same handle. Null when the system cannot load
// it; `reason` then receives the system's text.
void* LoadOnDemandLibrary(OnDemandLibrary which, std::string* reason = nullptr);
// The address of the function `name` that `library` exports, or null.
void* LibrarySymbol(void* library, const char* name);

}  // namespace glx::platform
