// The program's one logging facility.
//
// Every diagnostic line goes to standard output (which the GUI application redirects to the
// log file) as "LEVEL:[hh:mm:ss]:message; [@file:line_function()]", one write per line so
// that lines of different threads never mix. Control characters in messages are escaped;
// only the logger's own line breaks (empty lines around blocks, dump lines) end a line. One hook per level can copy
// lines elsewhere; the start-up cache uses the hooks to collect the lines written before the log file opens. Logging
// never throws to its caller.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "SourceLoc.h"
#include "StrFormat.h"

namespace glx {

struct LogOptions {
    bool toPrint = true;
    FILE* fp = nullptr;    // null: standard output
    int toFlush = -1;      // -1: the level's default (debug flushes, others do not)
    std::string postfix;   // appended unchanged after the caller part
    bool newLine = false;  // an empty line before the entry
};

// The program's boot messages "end with a blank line": an empty line before, a line feed after.
inline LogOptions LogBlock() {
    LogOptions o;
    o.newLine = true;
    o.postfix = "\n";
    return o;
}

struct DumpOptions {
    bool wrapper = true;
    bool trace = true;
    bool print = true;
    std::set<std::string> skipKey;
    std::set<std::string> maskKey;
    std::set<std::string> hexList;
    int maxLength = -1;  // texts cut to this many characters when >= 0
};

class UtilDebug {
public:
    using Hook = std::function<void(const std::string&)>;
    using Loc = SourceLoc;

    static std::string DBG(std::string_view msg, const LogOptions& opt = {}, Loc loc = Loc::current());
    static std::string WRN(std::string_view msg, const LogOptions& opt = {}, Loc loc = Loc::current());
    static std::string ERR(std::string_view msg, const LogOptions& opt = {}, Loc loc = Loc::current());

    // Dump block of a nested value (maps, lists, scalars; binary as ---BINARY-DATA---).
    static std::string Dump(const nlohmann::json& data, const DumpOptions& opt = {}, std::string_view title = {},
                            Loc loc = Loc::current());

    // Text of an exception: demangled type plus what(). The exception_ptr form serves catch (...).
    static std::string GetExceptionMsg(const std::exception& e);
    static std::string GetExceptionMsg(const std::exception_ptr& e = std::current_exception());
    // Writes the traceback block of the exception being handled (or the given one).
    static std::string PrintTracebackInfo(const std::exception_ptr& e = std::current_exception());
    // "Class::Func(),line N" for a method, "Func(), line N" otherwise.
    static std::string GetCallerName(Loc loc = Loc::current());
    // Class and method name of a function signature as a compiler writes it.
    static std::pair<std::string, std::string> SplitFunctionName(std::string_view signature);

    static void HookDbgLog(Hook h);
    static void HookErrLog(Hook h);
    static void HookWrnLog(Hook h);
    static void UnHookDbgLog();
    static void UnHookErrLog();
    static void UnHookWrnLog();
    static void UnHookAll();

    // Debug output switch: while off, debug lines and dumps are not written (hooks still get them).
    static void SetDebugOutput(bool on);
    static bool GetDebugOutput();

    // Log-file rotation at start: returns true when the file was given the old-generation name.
    static bool PreprocessLogFile(const std::string& logFile, const std::string& oldLogFile,
                                  unsigned long long maxSize);

    // Start-up cache: lines logged before the log file exists are collected and later appended.
    static void StartCache();
    static void FlushCache(const std::string& logFile);

    // Platform line end of the text log.
    static const char* LineEnd();
    // Text as it may stand inside one log line: control characters other than TAB become
    // "\n", "\r" or "\xNN", so that text taken from data cannot start a line of its own.
    static std::string EscapeControl(std::string_view text);

    // Device text as it may be logged: cut to `maxLen` characters, quoted e-mail addresses masked.
    static std::string MaskEmail(std::string_view text, size_t maxLen = 4096);

private:
    static std::string Log(const char* level, std::string_view msg, const LogOptions& opt, const Loc& loc, bool isDebug,
                           int hookSlot);
};

// Shared log markers (start of action, window and load/save messages).
inline constexpr const char* LOG_ACT = "------ ACTION ";
inline constexpr const char* LOG_WINDOW = "------ WINDOW ";
inline constexpr const char* LOG_PARENT_WINDOW = "------ PARENT_WIN ";
inline constexpr const char* LOG_LOAD_BEGIN = "********** [[[LOAD BEGIN: %s]]] **********";
inline constexpr const char* LOG_LOAD_END = "********** [[[LOAD END  : %s]]] **********";
inline constexpr const char* LOG_IMPORT_BEGIN = "********** [[[IMPORT BEGIN: %s]]] **********";
inline constexpr const char* LOG_IMPORT_END = "********** [[[IMPORT END  : %s]]] **********";
inline constexpr const char* LOG_EXPORT_BEGIN = "********** [[[EXPORT BEGIN: %s]]] **********";
inline constexpr const char* LOG_EXPORT_END = "********** [[[EXPORT END  : %s]]] **********";
inline constexpr size_t MAX_DUMP_TEXT_LENGTH = 4096;
inline constexpr unsigned long long SIZE_MB = 1048576ULL;
inline constexpr unsigned long long MAX_LOG_FILE_SIZE = 20 * SIZE_MB;

}  // namespace glx

// Short forms for the common case of a formatted message.
#define GLX_DBG(...) ::glx::UtilDebug::DBG(::glx::Format(__VA_ARGS__))
#define GLX_WRN(...) ::glx::UtilDebug::WRN(::glx::Format(__VA_ARGS__))
#define GLX_ERR(...) ::glx::UtilDebug::ERR(::glx::Format(__VA_ARGS__))
