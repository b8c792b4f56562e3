// Collects every log line (all levels, any thread) while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "UtilDebug.h"

namespace glx::test {

class LogCapture {
public:
    LogCapture() {
        UtilDebug::HookDbgLog([this](const std::string& l) { Add(l); });
        UtilDebug::HookWrnLog([this](const std::string& l) { Add(l); });
        UtilDebug::HookErrLog([this](const std::string& l) { Add(l); });
    }
    ~LogCapture() { UtilDebug::UnHookAll(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_lines;
    }
    // All lines, each followed by a line feed.
    std::string Text() {
        std::lock_guard<std::mutex> lk(m_mutex);
        std::string all;
        for (const auto& l : m_lines) all += l + "\n";
        return all;
    }
    bool Has(const std::string& part) { return Find(part) >= 0; }
    // Index of the first line containing `part` at or after `from`, -1 when none.
    int Find(const std::string& part, int from = 0) {
        std::lock_guard<std::mutex> lk(m_mutex);
        for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < m_lines.size(); ++i)
            if (m_lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

private:
    void Add(const std::string& l) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_lines.push_back(l);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}  // namespace glx::test
