/*
 * Keeps trust-on-first-use pins in a JSON file and guards it with the store's mutex. Every Find,
 * Get and CheckOrPin rereads the whole file through LoadLocked, which uses a streaming reader that
 * accepts only a flat object of fingerprint strings. Pins that failed to save in this run are
 * merged over the file's content. CheckOrPin rewrites the file atomically, owner-only, and only
 * when it adds a pin. A damaged file is reported and never rewritten.
 */
#include "CertPinStore.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AtomicFile.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilJson.h"

namespace glx {

namespace {

// Reads the pin file as exactly one object of string values. Anything else (a nested value,
// a number, a repeated key) stops the reader at once, so a hostile file cannot make it build
// deep structures either.
class PinFileReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::map<std::string, std::string> pins;
    std::string problem;

    bool null() override { return Refuse("a value that is not a text"); }
    bool boolean(bool) override { return Refuse("a value that is not a text"); }
    bool number_integer(number_integer_t) override { return Refuse("a value that is not a text"); }
    bool number_unsigned(number_unsigned_t) override { return Refuse("a value that is not a text"); }
    bool number_float(number_float_t, const string_t&) override { return Refuse("a value that is not a text"); }
    bool binary(binary_t&) override { return Refuse("a value that is not a text"); }
    // Any array is refused: at depth 0 the document itself is not an object, deeper it is a nested
    // value.
    bool start_array(std::size_t) override { return Refuse(m_depth == 0 ? "no JSON object" : "a nested value"); }
    bool end_array() override { return false; }
    bool start_object(std::size_t) override {
        // m_depth becomes 1 for the top-level object; any further opening brace is a nested object
        // and is refused.
        if (m_depth++ != 0) return Refuse("a nested value");
        return true;
    }
    bool end_object() override {
        --m_depth;
        return true;
    }
    bool key(string_t& k) override {
        // Each key's string value is stored before the next key arrives, and non-string values are
        // refused, so checking the stored pins catches every repeat.
        if (pins.count(k)) return Refuse(Format("the entry \"%s\" twice", k));
        m_key = k;
        return true;
    }
    bool string(string_t& value) override {
        if (m_depth != 1) return Refuse("no JSON object");
        auto fp = CertPinStore::NormalizeFingerprint(value);
        if (!fp) return Refuse(Format("an entry \"%s\" that is not a SHA-256 fingerprint", m_key));
        // Values are stored normalized, so "AB:CD:..." in the file compares equal to the
        // lower-case digits Fingerprint produces.
        pins[m_key] = *fp;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        if (problem.empty()) problem = e.what();
        return false;
    }

private:
    bool Refuse(const std::string& what) {
        problem = "it holds " + what;
        return false;
    }
    int m_depth = 0;
    std::string m_key;
};

}  // namespace

CertPinStore::CertPinStore(std::string path) : m_path(std::move(path)) {}

std::string CertPinStore::Fingerprint(const unsigned char* der, size_t len) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    // A digest failure yields an empty string; otherwise each byte becomes two hex digits, high
    // nibble first, so byte 0x3c becomes "3c".
    if (EVP_Digest(der, len, md, &mdLen, EVP_sha256(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(mdLen * 2);
    for (unsigned int i = 0; i < mdLen; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 0x0F];
    }
    return out;
}

std::optional<std::string> CertPinStore::NormalizeFingerprint(std::string_view text) {
    // Either 64 hex digits in a row, or 32 pairs separated by single colons.
    const bool colons = text.size() == 32 * 3 - 1;
    if (!colons && text.size() != 64) return std::nullopt;
    std::string out;
    out.reserve(64);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (colons && i % 3 == 2) {
            if (c != ':') return std::nullopt;
            continue;
        }
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
        out += c;
    }
    return out;
}

CertPinStore::Loaded CertPinStore::LoadLocked() const {
    Loaded out;
    std::error_code ec;
    const auto fsPath = std::filesystem::u8path(m_path);
    // An error from exists marks the store damaged rather than absent, so it is not read as an
    // empty store.
    const bool present = std::filesystem::exists(fsPath, ec);
    if (ec) {
        out.damaged = ec.message();
    } else if (present) {
        std::ifstream in(fsPath, std::ios::binary);
        std::stringstream ss;
        if (in) ss << in.rdbuf();
        if (!in || in.bad()) {
            out.damaged = "it cannot be read";
        } else {
            PinFileReader reader;
            const std::string text = ss.str();
            if (nlohmann::json::sax_parse(text, &reader)) {
                out.pins = std::move(reader.pins);
            } else {
                out.damaged = reader.problem.empty() ? std::string("no JSON object") : reader.problem;
            }
        }
    }
    // A damaged file drops any partially read pins and also skips m_unsaved, so callers get no pin
    // at all.
    if (out.damaged) {
        out.pins.clear();
        return out;
    }
    // emplace leaves a key already in the file untouched, so the file's pin overrides an unsaved
    // one for the same address.
    for (const auto& [key, value] : m_unsaved) out.pins.emplace(key, value);
    return out;
}

CertPinStore::Lookup CertPinStore::Find(const std::string& hostPort) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    Loaded loaded = LoadLocked();
    if (loaded.damaged) return {std::nullopt, std::move(loaded.damaged)};
    auto it = loaded.pins.find(hostPort);
    if (it == loaded.pins.end()) return {};
    return {it->second, std::nullopt};
}

std::optional<std::string> CertPinStore::Get(const std::string& hostPort) const {
    return Find(hostPort).pin;
}

CertPinStore::Check CertPinStore::CheckOrPin(const std::string& hostPort, const std::string& fingerprint) {
    std::lock_guard<std::mutex> lk(m_mutex);
    Loaded loaded = LoadLocked();
    if (loaded.damaged) return {Verdict::StoreDamaged, {}, *loaded.damaged};
    auto& pins = loaded.pins;
    auto it = pins.find(hostPort);
    if (it != pins.end()) {
        return {it->second == fingerprint ? Verdict::Matched : Verdict::Mismatch, it->second, {}};
    }
    pins[hostPort] = fingerprint;
    // The document is rebuilt from the merged map, so pins that failed to save earlier are written
    // along with the new one.
    nlohmann::json doc(nlohmann::json::value_t::object);
    for (const auto& [key, value] : pins) doc[key] = value;
    // Indented by four spaces with non-ASCII characters escaped; the final true asks
    // WriteFileAtomic for an owner-only file.
    if (auto err = WriteFileAtomic(m_path, doc.dump(4, ' ', true) + "\n", true)) {
        GLX_ERR("Failed in saving certificate pins to \"%s\": %s", m_path, *err);
        m_unsaved[hostPort] = fingerprint;
    } else {
        m_unsaved.clear();
    }
    return {Verdict::Pinned, fingerprint, {}};
}

}  // namespace glx
