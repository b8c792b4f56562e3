// The first-start agreement as the memory file keeps it: a digest of the system drive's serial
// number, so that a memory file copied from another PC (or a changed system drive) asks again,
// and the seller the dealer chose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glx {

class AgreementRecord {
public:
    // The record of a volume serial number: MD5 (upper hex) of its 8 hex digits.
    static std::string Make(std::uint32_t serial);

    void SetDriveSerial(std::uint32_t serial) { m_serial = serial; }
    void ResumeRecord(std::string record) { m_record = std::move(record); }
    void ResumeSeller(std::string seller) { m_seller = std::move(seller); }

    // Agreed on this PC before and a seller is known: the program starts without asking.
    bool IsSettled() const { return m_record && *m_record == Make(m_serial) && !m_seller.empty(); }
    // The remembered record belongs to another PC or system drive.
    bool IsForeign() const { return m_record && *m_record != Make(m_serial); }
    // Until the user agrees again there is no record, so quitting now asks again next time.
    void Forget() { m_record.reset(); }
    void Agree(const std::string& seller) {
        m_record = Make(m_serial);
        m_seller = seller;
    }

    const std::optional<std::string>& Record() const { return m_record; }
    const std::string& Seller() const { return m_seller; }

private:
    std::uint32_t m_serial = 0;
    std::optional<std::string> m_record;
    std::string m_seller;
};

}  // namespace glx
