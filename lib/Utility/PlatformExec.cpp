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
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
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
