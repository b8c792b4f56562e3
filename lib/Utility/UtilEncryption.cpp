#include "UtilEncryption.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "StrFormat.h"
#include "UtilBinary.h"
#include "UtilDebug.h"

namespace glx {

namespace {

std::mutex g_ivMutex;
std::string g_defaultIv;  // guarded by g_ivMutex; empty while not configured

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Plain text copies are wiped before their memory goes back to the heap.
struct Wiped {
    std::string s;
    ~Wiped() {
        if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    }
};

const EVP_CIPHER* CipherForKey(size_t keyLen) {
    switch (keyLen) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// The IV to use, or an error text. Only a 16-byte IV is ever handed to the cipher: the library
// reads a full block from the pointer whatever the buffer holds.
std::optional<std::string> ResolveIv(std::string_view iv, std::string& out) {
    if (iv.empty()) {
        std::lock_guard lock(g_ivMutex);
        if (g_defaultIv.empty()) return std::string(UtilEncryption::ERR_NO_DEFAULT_IV);
        out = g_defaultIv;
    } else {
        out.assign(iv);
    }
    if (out.size() != static_cast<size_t>(UtilEncryption::GetAESBlockSize()))
        return Format(UtilEncryption::ERR_IV_LENGTH, out.size());
    return std::nullopt;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> HexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string HexLower(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

std::string Digest(const EVP_MD* md, std::string_view data) {
    std::string out(static_cast<size_t>(EVP_MD_get_size(md)), '\0');
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), U(out), &len, md, nullptr) != 1) return {};
    out.resize(len);
    return out;
}

// Runs one whole CBC pass; the library adds or checks the PKCS#7 padding.
CipherResult RunCipher(bool encrypt, std::string_view input, std::string_view key, std::string_view iv) {
    const EVP_CIPHER* cipher = CipherForKey(key.size());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, U(key), U(iv), encrypt ? 1 : 0) != 1)
        return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    if (input.size() > static_cast<size_t>(INT32_MAX) - 32) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);

    Wiped out;
    out.s.resize(input.size() + static_cast<size_t>(UtilEncryption::GetAESBlockSize()));
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), U(out.s), &len, U(input), static_cast<int>(input.size())) != 1)
        return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    int total = len;
    if (EVP_CipherFinal_ex(ctx.get(), U(out.s) + total, &len) != 1)
        return CipherResult::Fail(encrypt ? UtilEncryption::ERR_LIBRARY : UtilEncryption::ERR_PADDING);
    total += len;
    out.s.resize(static_cast<size_t>(total));
    CipherResult r = CipherResult::Ok(std::move(out.s));
    out.s.clear();
    return r;
}

}  // namespace

std::optional<std::string> UtilEncryption::CheckAESKeyLength(std::string_view key) {
    if (CipherForKey(key.size())) return std::nullopt;
    return Format(ERR_KEY_LENGTH, key.size());
}

CipherResult UtilEncryption::AESEncrypt2(std::string_view text, std::string_view key, bool needAscii,
                                         std::string_view iv) {
    try {
        if (auto err = CheckAESKeyLength(key)) return CipherResult::Fail(*err);
        std::string ivBytes;
        if (auto err = ResolveIv(iv, ivBytes)) return CipherResult::Fail(*err);
        CipherResult r = RunCipher(true, text, key, ivBytes);
        if (r.ok() && needAscii) r.value = HexLower(*r.value);
        return r;
    } catch (...) {
        return CipherResult::Fail(ERR_LIBRARY);
    }
}

CipherResult UtilEncryption::AESDecrypt2(std::string_view code, std::string_view key, bool isAscii,
                                         std::string_view iv) {
    try {
        if (auto err = CheckAESKeyLength(key)) return CipherResult::Fail(*err);
        std::string ivBytes;
        if (auto err = ResolveIv(iv, ivBytes)) return CipherResult::Fail(*err);
        std::string raw;
        if (isAscii) {
            auto decoded = HexDecode(code);
            if (!decoded) return CipherResult::Fail(ERR_HEX);
            raw = std::move(*decoded);
        } else {
            raw.assign(code);
        }
        // An empty cipher is a multiple of 16 too, but holds no padding block.
        const size_t block = static_cast<size_t>(GetAESBlockSize());
        if (raw.empty() || raw.size() % block != 0) return CipherResult::Fail(Format(ERR_CIPHER_LENGTH, raw.size()));
        CipherResult r = RunCipher(false, raw, key, ivBytes);
        if (r.ok() && !UtilBinary::IsValidUtf8(*r.value)) {
            OPENSSL_cleanse(r.value->data(), r.value->size());
            return CipherResult::Fail(ERR_UTF8);
        }
        return r;
    } catch (...) {
        return CipherResult::Fail(ERR_LIBRARY);
    }
}

std::string UtilEncryption::SHA256Hash(std::string_view key, bool needAscii) {
    std::string d = Digest(EVP_sha256(), key);
    return needAscii ? HexLower(d) : d;
}

std::string UtilEncryption::MakeMD5(std::string_view message, bool needString) {
    std::string d = Digest(EVP_md5(), message);
    return needString ? UtilBinary::Bin2Str(d, false, 16, true) : d;
}

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string UtilEncryption::Base64Encrypt(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                     static_cast<unsigned char>(data[i + 2]);
        out.push_back(kB64[(v >> 18) & 63]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(kB64[(v >> 6) & 63]);
        out.push_back(kB64[v & 63]);
    }
    size_t rest = data.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out.push_back(kB64[(v >> 18) & 63]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kB64[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> UtilEncryption::Base64Decrypt(std::string_view code) {
    // Line breaks and other stray characters are dropped; "=" may only close the text, and
    // must bring the last group to exactly four characters.
    std::string out;
    out.reserve(code.size() / 4 * 3 + 3);
    unsigned acc = 0;
    int inGroup = 0;
    int pads = 0;
    for (char c : code) {
        if (c == '=') {
            ++pads;
            continue;
        }
        int v = B64Value(c);
        if (v < 0) continue;
        if (pads > 0) return std::nullopt;  // data after padding
        acc = (acc << 6) | static_cast<unsigned>(v);
        if (++inGroup == 4) {
            out.push_back(static_cast<char>((acc >> 16) & 0xFF));
            out.push_back(static_cast<char>((acc >> 8) & 0xFF));
            out.push_back(static_cast<char>(acc & 0xFF));
            acc = 0;
            inGroup = 0;
        }
    }
    switch (inGroup) {
        case 0:
            if (pads != 0) return std::nullopt;
            break;
        case 2:
            if (pads != 2) return std::nullopt;
            out.push_back(static_cast<char>((acc >> 4) & 0xFF));
            break;
        case 3:
            if (pads != 1) return std::nullopt;
            out.push_back(static_cast<char>((acc >> 10) & 0xFF));
            out.push_back(static_cast<char>((acc >> 2) & 0xFF));
            break;
        default:  // a single leftover character cannot encode a byte
            return std::nullopt;
    }
    return out;
}

std::string UtilEncryption::CreateAESIv(std::string_view key) {
    const size_t block = static_cast<size_t>(GetAESBlockSize());
    if (key.empty()) return {};
    if (key.size() >= block) return std::string(key.substr(0, block));
    std::string iv;
    iv.reserve(block);
    for (size_t i = 0; i < block / key.size(); ++i) iv.append(key);
    iv.append(key.substr(0, block % key.size()));
    return iv;
}

std::string UtilEncryption::PKCS5Padding(std::string_view data, size_t blockSize) {
    if (blockSize == 0 || blockSize > 255) blockSize = static_cast<size_t>(GetAESBlockSize());
    size_t pad = blockSize - data.size() % blockSize;
    std::string out(data);
    out.append(pad, static_cast<char>(pad));
    return out;
}

std::optional<std::string> UtilEncryption::PKCS5UnPadding(std::string_view data) {
    if (data.empty()) return std::nullopt;
    size_t pad = static_cast<unsigned char>(data.back());
    if (pad == 0 || pad > data.size()) return std::nullopt;
    return std::string(data.substr(0, data.size() - pad));
}

bool UtilEncryption::SetDefaultIv(std::string iv) {
    bool valid = iv.empty() || iv.size() == static_cast<size_t>(GetAESBlockSize());
    std::lock_guard lock(g_ivMutex);
    if (!g_defaultIv.empty()) OPENSSL_cleanse(g_defaultIv.data(), g_defaultIv.size());
    g_defaultIv = valid ? std::move(iv) : std::string();
    return valid;
}

bool UtilEncryption::HasDefaultIv() {
    std::lock_guard lock(g_ivMutex);
    return !g_defaultIv.empty();
}

std::string UtilEncryption::AESEncryptPassword(std::string_view password, std::string_view key) {
    if (password.empty()) return {};
    // AES-128 only: the stored form must not change with the length of a mistyped key.
    CipherResult r = key.size() == 16 ? AESEncrypt2(password, key, true)
                                      : CipherResult::Fail(Format(ERR_KEY_LENGTH, key.size()));
    if (!r.ok()) {
        UtilDebug::DBG("Failed in encrypting password.");
        UtilDebug::DBG(*r.error);
        return {};
    }
    return *r.value;
}

std::string UtilEncryption::AESDecryptPassword(std::string_view encrypted, std::string_view key) {
    if (encrypted.empty()) return {};
    CipherResult r = key.size() == 16 ? AESDecrypt2(encrypted, key, true)
                                      : CipherResult::Fail(Format(ERR_KEY_LENGTH, key.size()));
    if (!r.ok()) {
        UtilDebug::DBG("Failed in decrypting password.");
        UtilDebug::DBG(*r.error);
        return {};
    }
    return *r.value;
}

}  // namespace glx
