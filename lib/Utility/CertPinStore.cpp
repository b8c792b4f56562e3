#include "CertPinStore.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AtomicFile.h"
#include "UtilDebug.h"
#include "UtilJson.h"

namespace glx {

namespace {

bool IsFingerprint(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

CertPinStore::CertPinStore(std::string path) : m_path(std::move(path)) {}

std::string CertPinStore::Fingerprint(const unsigned char* der, size_t len) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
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

std::map<std::string, std::string> CertPinStore::LoadLocked() const {
    std::map<std::string, std::string> pins;
    std::error_code ec;
    const auto fsPath = std::filesystem::u8path(m_path);
    if (std::filesystem::exists(fsPath, ec)) {
        std::ifstream in(fsPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        nlohmann::json doc = UtilJson::ParseOrDiscard(ss.str());
        if (!in || doc.is_discarded() || !doc.is_object()) {
            GLX_WRN("Certificate pin file \"%s\" is not a JSON object; its pins are ignored.", m_path);
        } else {
            for (const auto& [key, value] : doc.items()) {
                if (value.is_string() && IsFingerprint(value.get<std::string>())) {
                    pins[key] = value.get<std::string>();
                } else {
                    GLX_WRN("Certificate pin of \"%s\" in \"%s\" is not a SHA-256 fingerprint; ignored.", key, m_path);
                }
            }
        }
    }
    for (const auto& [key, value] : m_unsaved) pins.emplace(key, value);
    return pins;
}

std::optional<std::string> CertPinStore::Get(const std::string& hostPort) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto pins = LoadLocked();
    auto it = pins.find(hostPort);
    if (it == pins.end()) return std::nullopt;
    return it->second;
}

CertPinStore::Check CertPinStore::CheckOrPin(const std::string& hostPort, const std::string& fingerprint) {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto pins = LoadLocked();
    auto it = pins.find(hostPort);
    if (it != pins.end()) {
        return {it->second == fingerprint ? Verdict::Matched : Verdict::Mismatch, it->second};
    }
    pins[hostPort] = fingerprint;
    nlohmann::json doc(nlohmann::json::value_t::object);
    for (const auto& [key, value] : pins) doc[key] = value;
    if (auto err = WriteFileAtomic(m_path, doc.dump(4, ' ', true) + "\n", true)) {
        GLX_ERR("Failed in saving certificate pins to \"%s\": %s", m_path, *err);
        m_unsaved[hostPort] = fingerprint;
    } else {
        m_unsaved.clear();
    }
    return {Verdict::Pinned, fingerprint};
}

}  // namespace glx
