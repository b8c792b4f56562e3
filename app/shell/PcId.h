// The PC ID: a six-digit number this PC gives itself once, keeps in the memory file and hands
// to devices as the dealer client info. Worker threads read it while the GUI thread may renew
// it (a memory file that came from another PC).
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace glx {

class PcId {
public:
    static constexpr int MAX_VALUE = 999999;  // MAX_PC_ID_VALUE

    // At start: the remembered id, or a new one when none was remembered.
    void Resume(const std::optional<std::string>& remembered);
    // Gives this PC a new id (once per run: an id made in this run is kept).
    void RenewUnlessNew();
    std::string Get() const;
    // True when the id was made in this run.
    bool IsNew() const;

private:
    void MakeNew();

    mutable std::mutex m_mutex;
    std::string m_id;
    bool m_new = false;
};

}  // namespace glx
