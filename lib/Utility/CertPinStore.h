// Pins of device certificates, trusted on first use.
//
// Devices carry self-signed certificates, so no CA can vouch for them. The first certificate a
// device presents at an address and port is remembered by its SHA-256 fingerprint; later
// connections must present the same one. The pins live in a small JSON file ("address:port" ->
// 64 lower-case hex digits) that the user may edit to accept a replaced device: the file is
// read again at every check, so an edit takes effect without a restart.
//
// A file that cannot be read as such a list is damaged, not empty: treating it as empty would
// accept any certificate as new and then overwrite the user's other pins. Until it is repaired
// or deleted every check fails and the file is left as it is.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace glx {

class CertPinStore {
public:
    static constexpr const char* DEFAULT_FILE = "GLX_Designer_Certs.json";

    enum class Verdict {
        Pinned,        // no pin existed; the fingerprint is now pinned
        Matched,       // equal to the pin
        Mismatch,      // another fingerprint is pinned
        StoreDamaged,  // the pin file cannot be read; nothing is trusted and nothing written
    };
    struct Check {
        Verdict verdict = Verdict::Mismatch;
        std::string pinned;   // the pin in force after the check
        std::string damaged;  // StoreDamaged: why the file cannot be used
    };
    struct Lookup {
        std::optional<std::string> pin;      // null when none is stored (or the file is damaged)
        std::optional<std::string> damaged;  // why the file cannot be used, when it cannot
    };

    explicit CertPinStore(std::string path = DEFAULT_FILE);

    const std::string& Path() const { return m_path; }

    // The pin of "address:port", or why the pins cannot be read.
    Lookup Find(const std::string& hostPort) const;
    // The pin of "address:port", if any; null as well when the file is damaged.
    std::optional<std::string> Get(const std::string& hostPort) const;
    // Compares `fingerprint` (lower-case hex) with the pin and pins it when there is none.
    // A pin that cannot be written still holds for this run; the failure is logged.
    Check CheckOrPin(const std::string& hostPort, const std::string& fingerprint);

    // Lower-case hex of SHA-256 over `der`.
    static std::string Fingerprint(const unsigned char* der, size_t len);
    // A fingerprint as users may paste it (any case, bytes optionally separated by ":") as 64
    // lower-case hex digits; null when it is not a SHA-256 fingerprint.
    static std::optional<std::string> NormalizeFingerprint(std::string_view text);

private:
    struct Loaded {
        std::map<std::string, std::string> pins;
        std::optional<std::string> damaged;
    };
    Loaded LoadLocked() const;

    std::string m_path;
    mutable std::mutex m_mutex;
    // Pins added in this run that could not be written; kept so a write failure never turns
    // into a silent accept-new at the next connection.
    std::map<std::string, std::string> m_unsaved;
};

}  // namespace glx
