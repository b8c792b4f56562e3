/*
 * Encrypts and decrypts text with AES in CBC mode through the OpenSSL EVP interface; a key of 16,
 * 24 or 32 bytes selects AES-128, -192 or -256. The file also gives SHA-256 and MD5 digests, a
 * Base64 codec and padding helpers. AESEncrypt2 and AESDecrypt2 check the key, resolve the IV (the
 * one given, or the process-wide default from SetDefaultIv), then take a binary or a lower-case
 * hex path; results and error texts travel in CipherResult. Plain-text buffers are held in Wiped
 * so their bytes are cleansed before release, and decrypted text must be valid UTF-8. The password
 * helpers accept only 16-byte keys and return an empty text on any failure.
 */
#include "UtilEncryption.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "StrFormat.h"
#include "UtilBinary.h"
#include "UtilDebug.h"

namespace glx {

namespace {

std::mutex g_ivMutex;
std::string g_defaultIv;  // guarded by g_ivMutex; empty while not configured

// Deleter that lets unique_ptr free the cipher context on every return path.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Plain text copies are wiped before their memory goes back to the heap.
struct Wiped {
    // The owner moves the result out and clears s; if s is still non-empty at destruction, as on
    // an early error return, its bytes are cleansed.
    std::string s;
    ~Wiped() {
        if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    }
};

// Any other length gives null, which CheckAESKeyLength turns into a key-length error and
// StartCipher into a library failure.
const EVP_CIPHER* CipherForKey(size_t keyLen) {
    switch (keyLen) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            return nullptr;
    }
}

// The IV to use, or an error text. Only a 16-byte IV is ever handed to the cipher: the library
// reads a full block from the pointer whatever the buffer holds.
std::optional<std::string> ResolveIv(std::string_view iv, std::string& out) {
    // An empty iv means the default; with no default configured the call fails instead of running
    // with an empty IV.
    if (iv.empty()) {
        std::lock_guard lock(g_ivMutex);
        if (g_defaultIv.empty()) return std::string(UtilEncryption::ERR_NO_DEFAULT_IV);
        out = g_defaultIv;
    } else {
        out.assign(iv);
    }
    // Given and default IVs alike must be one 16-byte block; the error text carries the actual
    // length.
    if (out.size() != static_cast<size_t>(UtilEncryption::GetAESBlockSize()))
        return Format(UtilEncryption::ERR_IV_LENGTH, out.size());
    return std::nullopt;
}

// Byte -> value of a hex digit (either case), or -1.
constexpr std::array<signed char, 256> kHexValue = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    // Every entry is -1 except '0'-'9', 'a'-'f' and 'A'-'F', so one look-up both checks and
    // converts a digit.
    for (size_t i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(i);
    for (size_t i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<signed char>(10 + i);
        t['A' + i] = static_cast<signed char>(10 + i);
    }
    return t;
}();

std::optional<std::string> HexDecode(std::string_view hex) {
    // An odd length cannot split into digit pairs, so it gives nullopt, as any non-hex digit does.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out(hex.size() / 2, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    for (size_t i = 0, o = 0; o < out.size(); i += 2, ++o) {
        const int hi = kHexValue[in[i]];
        const int lo = kHexValue[in[i + 1]];
        // The OR of the two values is negative only when either is -1, so one test covers both
        // digits.
        if ((hi | lo) < 0) return std::nullopt;
        out[o] = static_cast<char>((hi << 4) | lo);
    }
    return out;
}

std::string HexLower(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    size_t o = 0;
    for (unsigned char b : bytes) {
        out[o++] = digits[b >> 4];
        out[o++] = digits[b & 0x0F];
    }
    return out;
}

const unsigned char* U(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* U(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

std::string Digest(const EVP_MD* md, std::string_view data) {
    // The digest size comes from the algorithm (32 for SHA-256, 16 for MD5); a failed digest gives
    // an empty text.
    std::string out(static_cast<size_t>(EVP_MD_get_size(md)), '\0');
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), U(out), &len, md, nullptr) != 1) return {};
    out.resize(len);
    return out;
}

CipherCtx StartCipher(bool encrypt, std::string_view key, std::string_view iv) {
    const EVP_CIPHER* cipher = CipherForKey(key.size());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // An unsupported key length and a failed allocation both come back as null.
    if (!cipher || !ctx) return nullptr;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, U(key), U(iv), encrypt ? 1 : 0) != 1) return nullptr;
    return ctx;
}

// Runs one whole CBC pass; the library adds or checks the PKCS#7 padding.
CipherResult RunCipher(bool encrypt, std::string_view input, std::string_view key, std::string_view iv) {
    CipherCtx ctx = StartCipher(encrypt, key, iv);
    if (!ctx) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    // The library takes int lengths; the 32-byte margin keeps the input plus its padding within
    // INT32_MAX.
    if (input.size() > static_cast<size_t>(INT32_MAX) - 32) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);

    Wiped out;
    // Encryption can add up to one block of padding, so the buffer holds the input plus 16 bytes;
    // decryption never grows the text.
    out.s.resize(input.size() + static_cast<size_t>(UtilEncryption::GetAESBlockSize()));
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), U(out.s), &len, U(input), static_cast<int>(input.size())) != 1)
        return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    int total = len;
    if (EVP_CipherFinal_ex(ctx.get(), U(out.s) + total, &len) != 1)
        return CipherResult::Fail(encrypt ? UtilEncryption::ERR_LIBRARY : UtilEncryption::ERR_PADDING);
    total += len;
    out.s.resize(static_cast<size_t>(total));
    // The text moves into the result and s is cleared, so the destructor does not cleanse bytes
    // now owned by the result.
    CipherResult r = CipherResult::Ok(std::move(out.s));
    out.s.clear();
    return r;
}

// One CBC pass written straight out as lower-case hex: the cipher bytes pass through a small
// buffer instead of a copy of the whole text.
CipherResult EncryptToHex(std::string_view input, std::string_view key, std::string_view iv) {
    static constexpr char digits[] = "0123456789abcdef";
    CipherCtx ctx = StartCipher(true, key, iv);
    if (!ctx) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    if (input.size() > static_cast<size_t>(INT32_MAX) - 32) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    const size_t block = static_cast<size_t>(UtilEncryption::GetAESBlockSize());
    std::string out;
    // The cipher is the input rounded up to the next whole block: 20 bytes give 32 and 32 bytes
    // give 48, so 64 or 96 hex digits.
    out.resize((input.size() / block + 1) * block * 2);  // PKCS#7 always adds 1 to 16 bytes
    size_t o = 0;
    constexpr size_t kChunk = 64 * 1024;
    // Update can emit up to one block more than it is given, from bytes held back after the
    // previous chunk, hence the 32-byte margin.
    unsigned char buf[kChunk + 32];
    auto emit = [&](int len) {
        for (int i = 0; i < len; ++i) {
            out[o++] = digits[buf[i] >> 4];
            out[o++] = digits[buf[i] & 0x0F];
        }
    };
    // An empty input skips the loop; Final then emits a whole padding block, which is 32 hex
    // digits.
    for (size_t pos = 0; pos < input.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, input.size() - pos);
        int len = 0;
        if (EVP_CipherUpdate(ctx.get(), buf, &len, U(input) + pos, static_cast<int>(n)) != 1)
            return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
        emit(len);
    }
    int len = 0;
    if (EVP_CipherFinal_ex(ctx.get(), buf, &len) != 1) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    emit(len);
    // resize trims the string to the digits actually written.
    out.resize(o);
    return CipherResult::Ok(std::move(out));
}

// Decrypts `data` in place, which the library allows for identical buffers: a multi-megabyte
// cipher then needs no second buffer. `data` holds the plain text on success; on failure it is
// wiped by its owner.
CipherResult DecryptInPlace(Wiped& data, std::string_view key, std::string_view iv) {
    CipherCtx ctx = StartCipher(false, key, iv);
    if (!ctx) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    // The length is checked against int, as in RunCipher.
    if (data.s.size() > static_cast<size_t>(INT32_MAX) - 32) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), U(data.s), &len, U(data.s), static_cast<int>(data.s.size())) != 1)
        return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    int total = len;
    // The library holds back the last block until the padding is checked; it lands after
    // what Update wrote, which is at least one block short of the input.
    if (EVP_CipherFinal_ex(ctx.get(), U(data.s) + total, &len) != 1)
        return CipherResult::Fail(UtilEncryption::ERR_PADDING);
    total += len;
    data.s.resize(static_cast<size_t>(total));
    CipherResult r = CipherResult::Ok(std::move(data.s));
    data.s.clear();
    return r;
}

// Hex text decoded and decrypted a chunk at a time, straight into the plain text: neither the
// whole cipher nor a zero-filled buffer is made first. The same results and errors as decoding
// the hex text whole and decrypting that.
CipherResult DecryptHex(std::string_view hex, std::string_view key, std::string_view iv) {
    const size_t block = static_cast<size_t>(UtilEncryption::GetAESBlockSize());
    const size_t bytes = hex.size() / 2;
    // An odd digit count is a hex error before anything else is examined.
    if (hex.size() % 2 != 0) return CipherResult::Fail(UtilEncryption::ERR_HEX);
    // A zero or non-block length fails, but the digits are decoded first so that bad digits report
    // ERR_HEX, as the whole-text path would.
    if (bytes == 0 || bytes % block != 0) {
        if (!HexDecode(hex)) return CipherResult::Fail(UtilEncryption::ERR_HEX);
        return CipherResult::Fail(Format(UtilEncryption::ERR_CIPHER_LENGTH, bytes));
    }
    if (bytes > static_cast<size_t>(INT32_MAX) - 32) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
    CipherCtx ctx = StartCipher(false, key, iv);
    if (!ctx) return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);

    constexpr size_t kChunk = 32 * 1024;
    // The buffers, over 64 KiB together, are put on the heap by make_unique; plain is cleansed
    // when they are freed, while cipher holds only cipher bytes.
    struct Buffers {
        unsigned char cipher[kChunk];
        unsigned char plain[kChunk + 32];
        ~Buffers() { OPENSSL_cleanse(plain, sizeof plain); }
    };
    auto buffers = std::make_unique<Buffers>();
    Wiped out;
    // Reserving bytes + 16 up front avoids regrowth while chunks are appended.
    out.s.reserve(bytes + block);  // the plain text is never longer than the cipher
    // Two hex digits -> their byte, or -1: one look-up per byte instead of two and a shift.
    static const std::vector<std::int16_t> pairValue = [] {
        // The index is the first digit's byte times 256 plus the second's; the 65536 entries are
        // -1 for any pair containing a non-hex byte.
        std::vector<std::int16_t> t(65536, -1);
        for (int hi = 0; hi < 256; ++hi)
            for (int lo = 0; lo < 256; ++lo)
                if (kHexValue[static_cast<size_t>(hi)] >= 0 && kHexValue[static_cast<size_t>(lo)] >= 0)
                    t[static_cast<size_t>(hi << 8 | lo)] = static_cast<std::int16_t>(
                        kHexValue[static_cast<size_t>(hi)] << 4 | kHexValue[static_cast<size_t>(lo)]);
        return t;
    }();
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    for (size_t pos = 0; pos < bytes; pos += kChunk) {
        const size_t n = std::min(kChunk, bytes - pos);
        const unsigned char* h = in + pos * 2;
        int bad = 0;
        for (size_t i = 0; i < n; ++i) {
            // For "4f" the index is 0x34 << 8 | 0x66 and the value 0x4F. Any -1 makes bad
            // negative, which values 0 to 255 never do.
            const int v = pairValue[static_cast<size_t>(h[2 * i]) << 8 | h[2 * i + 1]];
            bad |= v;
            buffers->cipher[i] = static_cast<unsigned char>(v);
        }
        // A bad chunk is rejected before any of it is decrypted; plain text from earlier chunks is
        // cleansed by out's destructor.
        if (bad < 0) return CipherResult::Fail(UtilEncryption::ERR_HEX);
        int len = 0;
        if (EVP_CipherUpdate(ctx.get(), buffers->plain, &len, buffers->cipher, static_cast<int>(n)) != 1)
            return CipherResult::Fail(UtilEncryption::ERR_LIBRARY);
        out.s.append(reinterpret_cast<const char*>(buffers->plain), static_cast<size_t>(len));
    }
    int len = 0;
    // The held-back last block is checked and unpadded here; bad padding gives ERR_PADDING.
    if (EVP_CipherFinal_ex(ctx.get(), buffers->plain, &len) != 1)
        return CipherResult::Fail(UtilEncryption::ERR_PADDING);
    out.s.append(reinterpret_cast<const char*>(buffers->plain), static_cast<size_t>(len));
    CipherResult r = CipherResult::Ok(std::move(out.s));
    out.s.clear();
    return r;
}

}  // namespace

std::optional<std::string> UtilEncryption::CheckAESKeyLength(std::string_view key) {
    // The key is valid exactly when CipherForKey knows its length: 16, 24 or 32 bytes.
    if (CipherForKey(key.size())) return std::nullopt;
    return Format(ERR_KEY_LENGTH, key.size());
}

CipherResult UtilEncryption::AESEncrypt2(std::string_view text, std::string_view key, bool needAscii,
                                         std::string_view iv) {
    // Any exception, such as a failed allocation, becomes ERR_LIBRARY instead of leaving the call.
    try {
        if (auto err = CheckAESKeyLength(key)) return CipherResult::Fail(*err);
        std::string ivBytes;
        if (auto err = ResolveIv(iv, ivBytes)) return CipherResult::Fail(*err);
        // needAscii picks lower-case hex output; otherwise the raw cipher bytes are returned.
        if (!needAscii) return RunCipher(true, text, key, ivBytes);
        return EncryptToHex(text, key, ivBytes);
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
        CipherResult r;
        // With isAscii, code is hex text; the binary path copies it into a Wiped buffer and
        // decrypts that buffer in place.
        if (isAscii) {
            r = DecryptHex(code, key, ivBytes);
        } else {
            Wiped raw;
            raw.s.assign(code);
            // An empty cipher is a multiple of 16 too, but holds no padding block.
            const size_t block = static_cast<size_t>(GetAESBlockSize());
            if (raw.s.empty() || raw.s.size() % block != 0)
                return CipherResult::Fail(Format(ERR_CIPHER_LENGTH, raw.s.size()));
            r = DecryptInPlace(raw, key, ivBytes);
        }
        if (!r.ok()) return r;
        // Plain text that is not valid UTF-8 is cleansed and rejected, so a wrong key whose output
        // passes the padding check still fails here.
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
    // needAscii gives 64 lower-case hex digits, otherwise the 32 raw bytes; both are empty if the
    // digest failed.
    return needAscii ? HexLower(d) : d;
}

struct SHA256Stream::Ctx {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // ok is false when allocation or initialisation failed; Update and Final then do nothing, and
    // Final returns an empty text.
    bool ok = md && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
    ~Ctx() { EVP_MD_CTX_free(md); }
};

SHA256Stream::SHA256Stream() : m_ctx(std::make_unique<Ctx>()) {}
SHA256Stream::~SHA256Stream() = default;

void SHA256Stream::Update(const void* data, size_t size) {
    // Zero-size updates are skipped, and the first failure stays in ok.
    if (m_ctx->ok && size > 0) m_ctx->ok = EVP_DigestUpdate(m_ctx->md, data, size) == 1;
}

std::string SHA256Stream::Final(bool needAscii) {
    std::string d(32, '\0');
    unsigned int len = 0;
    if (!m_ctx->ok || EVP_DigestFinal_ex(m_ctx->md, U(d), &len) != 1) return {};
    // Call Update any number of times, then Final once: after Final ok is false, so a second Final
    // returns an empty text.
    m_ctx->ok = false;
    d.resize(len);
    return needAscii ? HexLower(d) : d;
}

std::string UtilEncryption::MakeMD5(std::string_view message, bool needString) {
    std::string d = Digest(EVP_md5(), message);
    // With needString the 16 digest bytes become 32 upper-case hex digits with no blanks, and as
    // one row of 16 bytes they get no line feed; without it the raw bytes are returned.
    return needString ? UtilBinary::Bin2Str(d, false, 16, true) : d;
}

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Byte -> value of a Base64 letter, or -1 (padding and stray characters alike).
constexpr std::array<signed char, 256> kB64Value = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    // Every byte outside the 64 letters maps to -1, '=' included; DecodeBase64 tests for '='
    // before looking here.
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kB64[i])] = static_cast<signed char>(i);
    return t;
}();
}  // namespace

std::string UtilEncryption::Base64Encrypt(std::string_view data) {
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    std::string out((data.size() + 2) / 3 * 4, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    size_t i = 0;
    size_t o = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned>(in[i]) << 16) | (static_cast<unsigned>(in[i + 1]) << 8) | in[i + 2];
        out[o++] = kB64[(v >> 18) & 63];
        out[o++] = kB64[(v >> 12) & 63];
        out[o++] = kB64[(v >> 6) & 63];
        out[o++] = kB64[v & 63];
    }
    // One leftover byte gives two letters and "==", and two leftover bytes give three letters and
    // "=".
    const size_t rest = data.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned>(in[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned>(in[i + 1]) << 8;
        out[o++] = kB64[(v >> 18) & 63];
        out[o++] = kB64[(v >> 12) & 63];
        out[o++] = rest == 2 ? kB64[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return out;
}

namespace {

// Decodes `n` characters at `in` into `out`; the byte count, or nullopt. Writing never passes
// reading (three bytes out for every four characters in), so `out` may be `in`.
std::optional<size_t> DecodeBase64(const unsigned char* in, size_t n, char* out) {
    // Line breaks and other stray characters are dropped; "=" may only close the text, and
    // must bring the last group to exactly four characters.
    size_t o = 0;
    unsigned acc = 0;
    int inGroup = 0;
    int pads = 0;
    size_t i = 0;
    while (i < n) {
        // Whole groups of four letters, the usual case, go straight through.
        if (inGroup == 0 && pads == 0) {
            while (i + 4 <= n) {
                const int a = kB64Value[in[i]], b = kB64Value[in[i + 1]], c = kB64Value[in[i + 2]],
                          d = kB64Value[in[i + 3]];
                // A padding or stray character stops the fast path, and the slow loop below takes
                // over from that character.
                if ((a | b | c | d) < 0) break;
                const unsigned v = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                                   (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
                out[o++] = static_cast<char>((v >> 16) & 0xFF);
                out[o++] = static_cast<char>((v >> 8) & 0xFF);
                out[o++] = static_cast<char>(v & 0xFF);
                i += 4;
            }
            if (i >= n) break;
        }
        const unsigned char ch = in[i++];
        if (ch == '=') {
            ++pads;
            continue;
        }
        const int v = kB64Value[ch];
        // Characters outside the alphabet, line breaks included, are skipped without error.
        if (v < 0) continue;
        if (pads > 0) return std::nullopt;  // data after padding
        acc = (acc << 6) | static_cast<unsigned>(v);
        if (++inGroup == 4) {
            out[o++] = static_cast<char>((acc >> 16) & 0xFF);
            out[o++] = static_cast<char>((acc >> 8) & 0xFF);
            out[o++] = static_cast<char>(acc & 0xFF);
            acc = 0;
            inGroup = 0;
        }
    }
    // Example "QQ==": the fast path stops at '=', and the slow loop gathers Q and Q (inGroup 2)
    // and two pads. acc is 1040, and acc >> 4 gives the single byte 0x41.
    switch (inGroup) {
        case 0:
            // Padding after a whole group, as in "QUJD=", is an error.
            if (pads != 0) return std::nullopt;
            break;
        case 2:
            if (pads != 2) return std::nullopt;
            out[o++] = static_cast<char>((acc >> 4) & 0xFF);
            break;
        case 3:
            if (pads != 1) return std::nullopt;
            out[o++] = static_cast<char>((acc >> 10) & 0xFF);
            out[o++] = static_cast<char>((acc >> 2) & 0xFF);
            break;
        default:  // a single leftover character cannot encode a byte
            return std::nullopt;
    }
    return o;
}

}  // namespace

std::optional<std::string> UtilEncryption::Base64Decrypt(std::string_view code) {
    // Room for three bytes per four characters plus three for a trailing partial group; skipped
    // characters only make the buffer larger than needed.
    std::string out(code.size() / 4 * 3 + 3, '\0');
    auto size = DecodeBase64(reinterpret_cast<const unsigned char*>(code.data()), code.size(), out.data());
    if (!size) return std::nullopt;
    out.resize(*size);
    return out;
}

bool UtilEncryption::Base64DecryptInPlace(std::string& code) {
    // Input and output share one buffer, which DecodeBase64 allows; on failure the string is left
    // with partly overwritten contents.
    auto size = DecodeBase64(reinterpret_cast<const unsigned char*>(code.data()), code.size(), code.data());
    if (!size) return false;
    code.resize(*size);
    return true;
}

std::string UtilEncryption::CreateAESIv(std::string_view key) {
    const size_t block = static_cast<size_t>(GetAESBlockSize());
    if (key.empty()) return {};
    // Keys of 16 bytes or more give their first 16 bytes, and an empty key gives an empty IV.
    if (key.size() >= block) return std::string(key.substr(0, block));
    std::string iv;
    iv.reserve(block);
    // Shorter keys are repeated and cut to 16 bytes: a 6-byte key is written twice (12 bytes),
    // then its first 4 bytes follow.
    for (size_t i = 0; i < block / key.size(); ++i) iv.append(key);
    iv.append(key.substr(0, block % key.size()));
    return iv;
}

std::string UtilEncryption::PKCS5Padding(std::string_view data, size_t blockSize) {
    // Block sizes of 0 or above 255 fall back to 16, since each pad byte must hold the pad count.
    if (blockSize == 0 || blockSize > 255) blockSize = static_cast<size_t>(GetAESBlockSize());
    // A whole block is added when the length is already a multiple: with block 16, 16 bytes get 16
    // bytes of value 16, and 13 bytes get 3 of value 3.
    size_t pad = blockSize - data.size() % blockSize;
    std::string out(data);
    out.append(pad, static_cast<char>(pad));
    return out;
}

std::optional<std::string> UtilEncryption::PKCS5UnPadding(std::string_view data) {
    if (data.empty()) return std::nullopt;
    size_t pad = static_cast<unsigned char>(data.back());
    // Only the last byte is read: zero, or a count longer than the data, is rejected; otherwise
    // that many bytes are removed.
    if (pad == 0 || pad > data.size()) return std::nullopt;
    return std::string(data.substr(0, data.size() - pad));
}

bool UtilEncryption::SetDefaultIv(std::string iv) {
    // An empty IV clears the default; a wrong length clears it too and returns false.
    bool valid = iv.empty() || iv.size() == static_cast<size_t>(GetAESBlockSize());
    std::lock_guard lock(g_ivMutex);
    // The old IV is cleansed before it is replaced.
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
    CipherResult r =
        key.size() == 16 ? AESEncrypt2(password, key, true) : CipherResult::Fail(Format(ERR_KEY_LENGTH, key.size()));
    if (!r.ok()) {
        UtilDebug::DBG("Failed in encrypting password.");
        // The error text goes to the debug log; the caller sees only an empty result.
        UtilDebug::DBG(*r.error);
        return {};
    }
    return *r.value;
}

std::string UtilEncryption::AESDecryptPassword(std::string_view encrypted, std::string_view key) {
    if (encrypted.empty()) return {};
    // The same 16-byte rule applies, and the stored text is read as hex.
    CipherResult r =
        key.size() == 16 ? AESDecrypt2(encrypted, key, true) : CipherResult::Fail(Format(ERR_KEY_LENGTH, key.size()));
    if (!r.ok()) {
        UtilDebug::DBG("Failed in decrypting password.");
        UtilDebug::DBG(*r.error);
        return {};
    }
    return *r.value;
}

}  // namespace glx
