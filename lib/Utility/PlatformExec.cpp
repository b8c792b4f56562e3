#include "PlatformExec.h"

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace glx::platform {

#ifdef _WIN32
namespace {

// The C runtime joins _spawnv's arguments with blanks and the child splits its command line
// again, so each argument is quoted by the rules that split undoes: a path with blanks stays one
// argument, and quotes or backslashes in it arrive unchanged.
std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');  // before the closing quote
    out.push_back('"');
    return out;
}

}  // namespace
#endif

std::string GetExecutablePath() {
#ifdef _WIN32
    char buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
    return (n == 0 || n >= sizeof(buf)) ? std::string() : std::string(buf, n);
#elif defined(__linux__)
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf));
    return (n <= 0 || static_cast<size_t>(n) >= sizeof(buf)) ? std::string() : std::string(buf, static_cast<size_t>(n));
#else
    return {};
#endif
}

int ReplaceProcess(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
    std::vector<std::string> quoted;
    quoted.reserve(args.size());
    for (const std::string& a : args) quoted.push_back(QuoteArgument(a));
    const std::vector<std::string>& passed = quoted;
#else
    const std::vector<std::string>& passed = args;
#endif
    std::vector<char*> argv;
    argv.reserve(passed.size() + 1);
    for (const std::string& a : passed) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
#ifdef _WIN32
    // Windows has no process replacement: the child runs to its end and its status is passed on.
    const intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv.data());
    if (status == -1) return errno;
    std::exit(static_cast<int>(status));
#else
    ::execv(program.c_str(), argv.data());
    return errno;
#endif
}

}  // namespace glx::platform
