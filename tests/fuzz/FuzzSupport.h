// Shared pieces of the fuzz harnesses: a failed expectation that stops the run with the input
// kept, a private scratch folder, and a reader that cuts one input into typed pieces.
//
// The harnesses are built twice: as libFuzzer programs (clang, with address and
// undefined-behaviour checks) and into the corpus replay test of every build, where each
// harness's entry point gets a name of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "UtilDebug.h"
#include "UtilFileSystem.h"

// An expectation about the code under test: when it fails the run stops, so the fuzzer keeps
// the input and the replay test fails.
#define GLX_FUZZ_CHECK(cond, what)                                       \
    do {                                                                 \
        if (!(cond)) ::glx::fuzz::Fail(__FILE__, __LINE__, #cond, what); \
    } while (0)

namespace glx::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* cond, std::string_view what) {
    std::fprintf(stderr, "%s:%d: fuzz expectation failed: %s (%.*s)\n", file, line, cond, static_cast<int>(what.size()),
                 what.data());
    std::abort();
}

// Debug lines are most of what the readers log; a fuzzer runs them millions of times.
inline void QuietLog() {
    static const bool once = [] {
        UtilDebug::SetDebugOutput(false);
        return true;
    }();
    (void)once;
}

// One folder under the system's temporary folder for the whole process, removed at its end.
// Harnesses that must hand the code a file write it here and nowhere else.
class Scratch {
public:
    static Scratch& Get() {
        static Scratch s;
        return s;
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const {
        return UtilFileSystem::FromPath(UtilFileSystem::ToPath(m_path) / name);
    }
    // Empties the folder, so that one input never sees what another left.
    void Clear() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(UtilFileSystem::ToPath(m_path), ec))
            std::filesystem::remove_all(e.path(), ec);
    }

private:
    Scratch() {
        auto [path, err] = UtilFileSystem::CreateTempFolder("glx_fuzz_");
        if (err) Fail(__FILE__, __LINE__, "CreateTempFolder", *err);
        m_path = path;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(UtilFileSystem::ToPath(m_path), ec);
    }
    std::string m_path;
};

// Takes typed pieces off the front of an input; past its end every piece is zero or empty.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_left(size) {}

    uint8_t Byte() {
        if (m_left == 0) return 0;
        --m_left;
        return static_cast<uint8_t>(*m_data++);
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | Byte();
        return v;
    }
    // A piece of at most `max` bytes, its length given by the next byte.
    std::string_view Short(size_t max = 255) {
        size_t n = Byte();
        if (n > max) n = max;
        return Take(n);
    }
    std::string_view Take(size_t n) {
        if (n > m_left) n = m_left;
        std::string_view out(m_data, n);
        m_data += n;
        m_left -= n;
        return out;
    }
    std::string_view Rest() { return Take(m_left); }
    size_t Left() const { return m_left; }

private:
    const char* m_data;
    size_t m_left;
};

}  // namespace glx::fuzz
