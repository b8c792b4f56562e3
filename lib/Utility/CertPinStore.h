// Pins of device certificates, trusted on first use.
//
// Devices carry self-signed certificates, so no CA can vouch for them. The first certificate a
// device presents at an address and port is remembered by its SHA-256 fingerprint; later
// connections must present the same one. The pins live in a small JSON file ("address:port" ->
// 64 lower-case hex digits) that the user may edit to accept a replaced device: the file is
// read again at every check, so an edit takes effect without a restart.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace glx {

class CertPinStore {
public:
    static constexpr const char* DEFAULT_FILE = "GLX_Designer_Certs.json";

    enum class Verdict {
        Pinned,    // no pin existed; the fingerprint is now pinned
        Matched,   // equal to the pin
        Mismatch,  // another fingerprint is pinned
    };
    struct Check {
        Verdict verdict = Verdict::Mismatch;
        std::string pinned;  // the pin in force after the check
    };

    explicit CertPinStore(std::string path = DEFAULT_FILE);

    const std::string& Path() const { return m_path; }

    // The pin of "address:port", if any.
    std::optional<std::string> Get(const std::string& hostPort) const;
    // Compares `fingerprint` (lower-case hex) with the pin and pins it when there is none.
    // A pin that cannot be written still holds for this run; the failure is logged.
    Check CheckOrPin(const std::string& hostPort, const std::string& fingerprint);

    // Lower-case hex of SHA-256 over `der`.
    static std::string Fingerprint(const unsigned char* der, size_t len);

private:
    std::map<std::string, std::string> LoadLocked() const;

    std::string m_path;
    mutable std::mutex m_mutex;
    // Pins added in this run that could not be written; kept so a write failure never turns
    // into a silent accept-new at the next connection.
    std::map<std::string, std::string> m_unsaved;
};

}  // namespace glx
