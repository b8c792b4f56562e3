// Cipher, digest and Base64 helpers: the one way the program does AES-CBC (PKCS#7 padding,
// hex or raw output), SHA-256, MD5 and Base64. Used by the device preference codec, the
// priority upload, the SOAP credentials, the agreement record and the stored passwords.
//
// Byte strings and texts are both carried in std::string: a text is its UTF-8 bytes, so the
// "text or bytes" arguments need no separate forms. Flags (needAscii / isAscii) say whether
// a cipher is lower-case hex text or raw bytes.
//
// The only state is the process-wide default IV, which the boot reads from the settings file;
// there is deliberately no built-in value, so a missing setting fails loudly instead of
// encrypting with a guessable IV. Keys, IVs and plain texts are never logged here.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glx {

// Outcome of a cipher call: exactly one of `value` and `error` is set.
struct CipherResult {
    std::optional<std::string> value;
    std::optional<std::string> error;

    bool ok() const { return value.has_value(); }
    static CipherResult Ok(std::string v) { return {std::move(v), std::nullopt}; }
    static CipherResult Fail(std::string e) { return {std::nullopt, std::move(e)}; }
};

// SHA-256 over data handed in pieces, for data that is never held in one piece (the pixels
// of a picture, row by row). Gives the same digest as UtilEncryption::SHA256Hash of the pieces
// joined.
class SHA256Stream {
public:
    SHA256Stream();
    ~SHA256Stream();
    SHA256Stream(const SHA256Stream&) = delete;
    SHA256Stream& operator=(const SHA256Stream&) = delete;

    void Update(const void* data, size_t size);
    void Update(std::string_view data) { Update(data.data(), data.size()); }
    // 32-byte digest, or 64 lower-case hex digits when `needAscii`; "" after a library
    // failure. Ends the stream: call once.
    std::string Final(bool needAscii = false);

private:
    struct Ctx;
    std::unique_ptr<Ctx> m_ctx;
};

class UtilEncryption {
public:
    // Error texts of the cipher calls (the key and IV lengths take the length as %d).
    static constexpr const char* ERR_KEY_LENGTH = "Invalid key length: %d.";
    static constexpr const char* ERR_IV_LENGTH = "Invalid IV length: %d.";
    static constexpr const char* ERR_NO_DEFAULT_IV = "No default IV configured.";
    static constexpr const char* ERR_HEX = "Invalid hex text.";
    static constexpr const char* ERR_CIPHER_LENGTH = "Invalid cipher length: %d.";
    static constexpr const char* ERR_PADDING = "Invalid padding.";
    static constexpr const char* ERR_UTF8 = "Invalid UTF-8 text.";
    static constexpr const char* ERR_LIBRARY = "Cipher library failure.";

    // AES-CBC with PKCS#7 padding; the key length (16, 24, 32 bytes) selects AES-128/192/256.
    // An empty `iv` means the default IV. The value is lower-case hex when `needAscii`,
    // else the raw cipher bytes.
    static CipherResult AESEncrypt2(std::string_view text, std::string_view key, bool needAscii = true,
                                    std::string_view iv = {});
    // Reverse of AESEncrypt2: `code` is hex text (either case) when `isAscii`, else raw bytes.
    // The value is the plain text, which must be valid UTF-8.
    static CipherResult AESDecrypt2(std::string_view code, std::string_view key, bool isAscii = true,
                                    std::string_view iv = {});

    // 32-byte digest, or 64 lower-case hex digits when `needAscii`.
    static std::string SHA256Hash(std::string_view key, bool needAscii = false);
    // 16-byte digest, or 32 upper-case hex digits without separators when `needString`.
    static std::string MakeMD5(std::string_view message, bool needString = false);

    // Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
    static std::string Base64Encrypt(std::string_view data);
    // Characters outside the alphabet are skipped; wrong padding gives nullopt.
    static std::optional<std::string> Base64Decrypt(std::string_view code);
    // The same decoding over the text itself, for texts of megabytes: true and `code` holds the
    // bytes, or false and `code` is left partly overwritten.
    static bool Base64DecryptInPlace(std::string& code);

    // 16-byte IV derived from a key: its first 16 bytes, or the key repeated to 16 bytes.
    // An empty key gives "".
    static std::string CreateAESIv(std::string_view key);
    static constexpr int GetAESBlockSize() { return 16; }
    // nullopt, or "Invalid key length: N." for a key that is not 16, 24 or 32 bytes long.
    static std::optional<std::string> CheckAESKeyLength(std::string_view key);

    // Pads to a multiple of `blockSize` with bytes equal to the pad count (a full block when
    // already aligned). Not used by the AES helpers, which let the cipher library pad.
    static std::string PKCS5Padding(std::string_view data, size_t blockSize = 16);
    // Strips as many bytes as the last byte says; nullopt when that count is 0 or exceeds
    // the data.
    static std::optional<std::string> PKCS5UnPadding(std::string_view data);

    // Process-wide default IV, set once at boot from the settings file. "" clears it. A value
    // that is not 16 bytes long is refused (returns false) and leaves no default IV.
    static bool SetDefaultIv(std::string iv);
    static bool HasDefaultIv();

    // Stored-password form: AES-128-CBC with `key` and the default IV, lower-case hex.
    // "" for an empty input and on any failure (empty or invalid key, no default IV,
    // damaged value), so a broken stored value just shows an empty password field.
    static std::string AESEncryptPassword(std::string_view password, std::string_view key);
    static std::string AESDecryptPassword(std::string_view encrypted, std::string_view key);
};

}  // namespace glx
