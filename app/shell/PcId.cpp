/*
 * Holds the PC ID under a mutex so that worker threads can read it while the GUI thread resumes or
 * renews it; m_new marks an id made in this run.
 */
#include "PcId.h"

#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilMisc.h"

namespace glx {

void PcId::Resume(const std::optional<std::string>& remembered) {
    // An empty remembered string counts as none. A resumed id leaves m_new false, so a later
    // RenewUnlessNew replaces it.
    if (remembered && !remembered->empty()) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_id = *remembered;
        UtilDebug::DBG(Format("PC ID existed as: \"%s\".", m_id));
        return;
    }
    MakeNew();
}

void PcId::RenewUnlessNew() {
    if (IsNew()) return;
    UtilDebug::DBG("Software agreement is different from the previous one, need to create a new PC ID");
    MakeNew();
}

void PcId::MakeNew() {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Zero-padded to six digits, so 42 becomes "000042".
    m_id = Format("%06d", UtilMisc::MakeRandom(1, MAX_VALUE));
    m_new = true;
    UtilDebug::DBG(Format("PC ID is created as \"%s\".", m_id));
}

std::string PcId::Get() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_id;
}

bool PcId::IsNew() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_new;
}

}  // namespace glx
