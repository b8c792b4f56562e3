/*
 * Shows the elapsed time of a running operation as a text such as "12.3 seconds", refreshed every
 * tenth of a second. Start picks a reporter, sets m_run and hands Work to the pool's submitter.
 * Work looks up the unit wording once through m_getWord and then reports until m_run is cleared.
 * Stop clears m_run and waits up to about one second for Work to clear m_running. The two atomics
 * are the only state shared between the caller's thread and the worker.
 */
#include "ProgressMonitor.h"

#include <chrono>
#include <thread>

#include "UserServices.h"

namespace glx {

namespace {
constexpr int STEP_MS = 100;
}

ProgressMonitor::ProgressMonitor(const std::string& chipId) : mixinChip(chipId), mixinThreadApplier(chipId, 1) {}

// Besides start and stop, it consumes the single-wording look-up into m_getWord, which Work calls
// later on the worker thread.
bool ProgressMonitor::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_PROGRESS_START,
                std::function<void(const StatusReporter&)>([this](const StatusReporter& r) { Start(r); }));
    itf.Provide(API_PROGRESS_STOP, std::function<void()>([this] { Stop(); }));
    itf.Consume(API_WORD_GET_SINGLE_RES, m_getWord);
    AddThreadHandlers(itf);
    return true;
}

void ProgressMonitor::Start(const StatusReporter& reporter) {
    StatusReporter r = reporter;
    // An empty reporter means the caller gave none, so a progress job is opened and captured by
    // the lambda, which keeps it alive as long as the reporter.
    if (!r) {
        // The job's own progress object: the program shows it in the status bar's second field.
        std::shared_ptr<ProgressJob> job = GetUserServices()->BeginProgress("elapsed time");
        r = [job](const std::string& text) { job->Show(text); };
    }
    m_run = true;
    // Without a submitter no worker runs, and m_run stays set.
    auto submit = GetSubmitter();
    if (submit) submit([this, r] { Work(r); });
}

void ProgressMonitor::Work(const StatusReporter& reporter) {
    try {
        std::string unit = "seconds";
        // When nothing provided the look-up, the fallback result carries an error, so the unit
        // stays "seconds".
        auto [text, err] = m_getWord ? m_getWord("common", "_cmn_unit_seconds", std::nullopt)
                                     : WordResult{std::nullopt, WordRef(INTERNAL_ERROR)};
        if (text && !err)
            unit = *text;
        else
            UtilDebug::DBG("Failed in getting unit wording.");
        m_running = true;
        // Elapsed time comes from a monotonic clock, so a clock change or a slow step does not skew it.
        const auto begin = std::chrono::steady_clock::now();
        while (m_run.load()) {
            auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
            // Gives seconds and tenths, e.g. ms = 12345 gives 12345 / 1000 = 12 and (345) / 100 =
            // 3, so "12.3 seconds".
            reporter(Format("%d.%d %s", ms / 1000, (ms % 1000) / 100, unit));
            std::this_thread::sleep_for(std::chrono::milliseconds(STEP_MS));
        }
    } catch (...) {
        UtilDebug::ERR("Progress monitor failed: " + UtilDebug::GetExceptionMsg());
    }
    // Cleared after the catch as well, so a failed run never leaves Stop waiting.
    m_running = false;
}

void ProgressMonitor::Stop() {
    m_run = false;
    // Returns at once when no worker is in its loop; a worker that starts later sees m_run false
    // and exits before its first report.
    if (!m_running.load()) return;
    UtilDebug::DBG("Waiting for the prev monitor instance to stop.");
    // Ten polls of STEP_MS give the worker about one second to finish its current sleep and leave
    // the loop.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(STEP_MS));
        if (!m_running.load()) return;
    }
    UtilDebug::ERR("Failed in stopping the prev instance.");
}

}  // namespace glx
