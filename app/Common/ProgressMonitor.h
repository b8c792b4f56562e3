// Elapsed-time ticker of a running operation ("12.3 seconds" in the status bar).
//
// Owns one worker of the pool while an operation runs; the download, upload and progress
// windows start it when their work begins and stop it when it ends.
#pragma once

#include <atomic>

#include "Board.h"
#include "ChipNames.h"
#include "ThreadPool.h"

namespace glx {

class ProgressMonitor : public mixinChip, public mixinThreadApplier {
public:
    explicit ProgressMonitor(const std::string& chipId);
    bool DefineInterface(ChipInterface& itf) override;

    void Start(const StatusReporter& reporter);
    void Stop();
    bool IsRunning() const { return m_running.load(); }

private:
    void Work(const StatusReporter& reporter);

    std::function<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)> m_getWord;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_running{false};
};

}  // namespace glx
