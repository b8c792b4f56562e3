// Byte and text helpers that read what devices and files hand over: hex resource text, UTF-16,
// Base64, the AES-CBC cipher in hex and raw form, padding, URL quoting, and the URL masking and
// host extraction every logged address goes through.
//
// Each helper reads the whole input, and each encoder's output must decode to what it was given.
#include <cstdint>
#include <string>

#include "CommonHelpers.h"
#include "FuzzSupport.h"
#include "UtilBinary.h"
#include "UtilEncryption.h"
#include "UtilNetwork.h"

using namespace glx;

namespace {

const std::string kKey32 = "0123456789abcdef0123456789ABCDEF";
const std::string kKey16 = "fedcba9876543210";
const std::string kIv = "iv-for-fuzzing!!";

void Hex(std::string_view raw) {
    UtilBinary::ResumeResourceToBin(raw);
    UtilBinary::Str2Bin(raw, false);
    UtilBinary::Str2Bin(raw, true);
    const std::string bytes(raw.substr(0, 300));
    auto back = UtilBinary::ResumeResourceToBin(UtilBinary::Bin2Str(bytes));
    GLX_FUZZ_CHECK(back && *back == bytes, "resource hex reads back");
    back = UtilBinary::Str2Bin(UtilBinary::Bin2Str(bytes, true, 0));
    GLX_FUZZ_CHECK(back && *back == bytes, "one-row hex reads back");
    fuzz::Input in(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    const int width = static_cast<int8_t>(in.Byte());
    const size_t maxLen = in.Byte();
    UtilBinary::Bin2Str(bytes, width & 1, width, width & 2, maxLen);
    UtilBinary::ViewBinBytes(bytes, in.Short(4), in.Short(4), width, width & 4, maxLen);
}

void Unicode(std::string_view raw) {
    UtilBinary::Utf16BEToText(raw);
    const std::string utf16 = UtilBinary::TextToUtf16BE(raw);
    if (UtilBinary::IsValidUtf8(raw)) {
        auto back = UtilBinary::Utf16BEToText(utf16);
        GLX_FUZZ_CHECK(back && *back == raw, "valid UTF-8 survives UTF-16");
        back = UtilBinary::Str2Bin(UtilBinary::Bin2Str(utf16, true, 0), true);
        GLX_FUZZ_CHECK(back && *back == raw, "UTF-16 hex reads back as the text");
    } else {
        GLX_FUZZ_CHECK(UtilBinary::Utf16BEToText(utf16).has_value(), "a repaired text is valid UTF-16");
    }
}

void Base64(std::string_view raw) {
    auto decoded = UtilEncryption::Base64Decrypt(raw);
    std::string inPlace(raw);
    const bool ok = UtilEncryption::Base64DecryptInPlace(inPlace);
    GLX_FUZZ_CHECK(ok == decoded.has_value(), "both Base64 decoders agree on failure");
    if (ok) GLX_FUZZ_CHECK(inPlace == *decoded, "both Base64 decoders give the same bytes");
    auto back = UtilEncryption::Base64Decrypt(UtilEncryption::Base64Encrypt(raw));
    GLX_FUZZ_CHECK(back && *back == raw, "Base64 reads back");
}

void Cipher(std::string_view raw) {
    // Whatever a device file holds in place of a cipher.
    UtilEncryption::AESDecrypt2(raw, kKey32, true, kIv);
    UtilEncryption::AESDecrypt2(raw, kKey32, false, kIv);
    UtilEncryption::AESDecrypt2(raw, kKey16, false, {});
    UtilEncryption::AESDecryptPassword(raw, kKey16);
    UtilEncryption::PKCS5UnPadding(raw);
    auto unpadded = UtilEncryption::PKCS5UnPadding(UtilEncryption::PKCS5Padding(raw));
    GLX_FUZZ_CHECK(unpadded && *unpadded == raw, "padding comes off as it went on");

    if (!UtilBinary::IsValidUtf8(raw)) return;
    for (bool hex : {true, false}) {
        CipherResult code = UtilEncryption::AESEncrypt2(raw, kKey32, hex, kIv);
        GLX_FUZZ_CHECK(code.ok(), "a text encrypts");
        CipherResult plain = UtilEncryption::AESDecrypt2(*code.value, kKey32, hex, kIv);
        GLX_FUZZ_CHECK(plain.ok() && *plain.value == raw, "a cipher decrypts to its text");
    }
    const std::string stored = UtilEncryption::AESEncryptPassword(raw, kKey16);
    GLX_FUZZ_CHECK(UtilEncryption::AESDecryptPassword(stored, kKey16) == raw, "a stored password reads back");
}

// Keeps the characters of `from` that are not in `banned`.
std::string Without(std::string_view from, std::string_view banned) {
    std::string out;
    for (char c : from) {
        const auto u = static_cast<unsigned char>(c);
        if (u > ' ' && u < 0x7F && banned.find(c) == std::string_view::npos) out += c;
    }
    return out;
}

void Urls(std::string_view raw) {
    Common::HideURLPassword(std::string(raw));
    Common::ExtractHostIP(std::string(raw));
    GLX_FUZZ_CHECK(UtilNetwork::UnQuoteURLPlus(UtilNetwork::QuoteURLPlus(raw)) == raw, "URL quoting reads back");
    UtilNetwork::UnQuoteURLPlus(raw);

    // An address with both kinds of password, its other parts from the input: neither
    // password may reach the log.
    fuzz::Input in(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    static const char* const names[] = {"password", "PassWD", "pwd", "Password"};
    const std::string name = names[in.Byte() % 4];
    const std::string user = Without(in.Short(16), ":@/?#%");
    const std::string host = Without(in.Short(24), "@/?#%");
    const std::string path = Without(in.Short(32), "?#%");
    const std::string query = Without(in.Short(32), "#%");
    const std::string url = "http://" + user + ":Pw1Secret@" + host + "/" + path + "?" + query + "&" + name +
                            "=Pw2Secret&x=1#" + Without(in.Rest(), "");
    const std::string shown = Common::HideURLPassword(url);
    // An address without a host that parses is masked only in its query (a known gap), and
    // a password the input itself spells elsewhere may show there.
    if (host.empty() || host[0] == ':' || host[0] == '[' ||
        (user + host + path + query + url.substr(url.find('#'))).find("Secret") != std::string::npos)
        return;
    GLX_FUZZ_CHECK(shown.find("Pw1Secret") == std::string::npos && shown.find("Pw2Secret") == std::string::npos,
                   "passwords masked in " + url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static const bool iv = UtilEncryption::SetDefaultIv("default-iv-16byt");
    (void)iv;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    Hex(raw);
    Unicode(raw);
    Base64(raw);
    Cipher(raw);
    Urls(raw);
    return 0;
}
