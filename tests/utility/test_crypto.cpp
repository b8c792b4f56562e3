/*
 * Checks the AES-CBC, digest, Base64, padding and hex helpers of UtilEncryption and UtilBinary
 * against fixed known answers and round trips. Tests that encrypt or decrypt with the default IV
 * use the Crypto fixture, which sets that process-wide IV before each test and clears it after, so
 * the tests can run in any order; the helpers that need no IV use plain TEST. AES results come
 * back as a CipherResult holding either a value or an error text. The tests compare the exact
 * error wording, so changing a message means changing these expectations too.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "UtilBinary.h"
#include "UtilEncryption.h"

using namespace glx;

namespace {

// Dummy values; the real ones only ever come from the settings file.
const std::string kIv = "fedcba9876543210";
// Sizes 16, 24 and 32 select AES-128, AES-192 and AES-256; KeyLengthIsCheckedBeforeAnything shows
// these are the only lengths accepted.
const std::string kKey128 = "0123456789abcdef";
const std::string kKey192 = "0123456789abcdef01234567";
const std::string kKey256 = "0123456789abcdef0123456789abcdef";

// Turns pairs of hex digits into bytes, for comparing raw results with hex ones: "4b51" gives the
// two bytes 0x4b and 0x51. The i + 1 bound skips a trailing odd digit.
std::string Unhex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The default IV is process-wide: every test starts from the same known value and leaves it unset.
class Crypto : public ::testing::Test {
protected:
    // A fatal failure in SetUp stops the test before its body, since every Crypto test relies on
    // the default IV.
    void SetUp() override { ASSERT_TRUE(UtilEncryption::SetDefaultIv(kIv)); }
    // An empty IV clears the default, so a test that has already cleared it still ends in the same
    // state.
    void TearDown() override { UtilEncryption::SetDefaultIv(""); }
};

}  // namespace

// Expected ciphers were produced with `openssl enc -aes-NNN-cbc -K <key hex> -iv <iv hex>` and
// match it byte for byte.
TEST_F(Crypto, AesKnownAnswersMatchOpensslEnc) {
    // Without the second argument the digest is the raw 32 bytes (see DigestKnownAnswers), so it
    // serves directly as an AES-256 key.
    const std::string digestKey = UtilEncryption::SHA256Hash("secret");
    struct Case {
        std::string key, iv, plain, hex;
    };
    const Case cases[] = {
        {kKey128, kIv, "Hello, GLX!", "4b51915955684ae9603b9184660e49a7"},
        {kKey128, kIv, "0123456789ABCDEF", "71636d37d1bb3ab75f9daa4dba811a5f0b9fbdb16d9026ad8b4506888715820b"},
        {kKey128, kIv, "", "3c492cedd954cc383f3d3ee93e728484"},
        {kKey128, kIv, "データ", "3bd122c524ea416e6bd6b51e80a34fed"},
        {kKey192, kIv, "Hello, GLX!", "962f0754007aba90220fa01325574aac"},
        {kKey192, kIv, "0123456789ABCDEF", "6d1da7c78c369f47e6c7f2a68ade822e4a7adad8fc548923f315cbe9f743f3fa"},
        {kKey256, kIv, "Hello, GLX!", "fe799de1a60ae5877f22b9c61aaf4479"},
        {kKey256, kIv, "0123456789ABCDEF", "d5514908bcc55e7ac401c050a69020a50ee62cda841f90b774727637cfa6b5b6"},
        {kKey256, kIv, "データ", "647ca53e618235d946ddf3b837347027"},
        // Key used as its own IV (priority upload), and a digest key with its derived IV (G2 codec).
        {kKey128, UtilEncryption::CreateAESIv(kKey128), "Hello, GLX!", "72fe30c39195d3f9c43e3da3bbf037dd"},
        {digestKey, UtilEncryption::CreateAESIv(digestKey), "Hello, GLX!", "f4381c25e49e2f86bb243e93cf115b10"},
    };
    // Each case is checked five ways: hex encryption, raw encryption against the unhexed answer,
    // hex decryption in lower and in upper case, and raw decryption.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain + " / key length " + std::to_string(c.key.size()));
        CipherResult enc = UtilEncryption::AESEncrypt2(c.plain, c.key, true, c.iv);
        // The streamed *enc.error is only evaluated when the assertion fails, which is exactly
        // when error holds a message.
        ASSERT_TRUE(enc.ok()) << *enc.error;
        EXPECT_FALSE(enc.error);
        EXPECT_EQ(*enc.value, c.hex);

        // With false the result is the cipher bytes themselves rather than their hex text.
        CipherResult raw = UtilEncryption::AESEncrypt2(c.plain, c.key, false, c.iv);
        ASSERT_TRUE(raw.ok());
        EXPECT_EQ(*raw.value, Unhex(c.hex));

        CipherResult dec = UtilEncryption::AESDecrypt2(c.hex, c.key, true, c.iv);
        ASSERT_TRUE(dec.ok()) << *dec.error;
        EXPECT_EQ(*dec.value, c.plain);
        std::string upper = c.hex;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Hex input is accepted in either letter case.
        EXPECT_EQ(UtilEncryption::AESDecrypt2(upper, c.key, true, c.iv).value, c.plain);
        EXPECT_EQ(UtilEncryption::AESDecrypt2(*raw.value, c.key, false, c.iv).value, c.plain);
    }
}

TEST_F(Crypto, KeyLengthIsCheckedBeforeAnything) {
    struct Case {
        size_t len;
        bool ok;
    };
    // The three valid sizes, the sizes right next to them, and the empty key.
    const Case cases[] = {{0, false}, {15, false}, {16, true}, {17, false},
                          {24, true}, {31, false}, {32, true}, {33, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        const std::string key(c.len, 'k');
        const std::string want = "Invalid key length: " + std::to_string(c.len) + ".";
        // CheckAESKeyLength returns no value for an accepted key and otherwise the same error text
        // that both AES calls report.
        EXPECT_EQ(UtilEncryption::CheckAESKeyLength(key), c.ok ? std::nullopt : std::optional(want));
        CipherResult enc = UtilEncryption::AESEncrypt2("text", key);
        EXPECT_EQ(enc.ok(), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(enc.value);
            EXPECT_EQ(enc.error, want);
            // A well-formed cipher still gets the key error, so the key is checked before the hex,
            // length or padding.
            EXPECT_EQ(UtilEncryption::AESDecrypt2("3c492cedd954cc383f3d3ee93e728484", key).error, want);
        }
    }
}

TEST_F(Crypto, DefaultIvComesFromSettingsOnly) {
    // Empty text still gives one padding block.
    CipherResult noIv = UtilEncryption::AESEncrypt2("", kKey128);
    ASSERT_TRUE(noIv.ok());
    // 32 hex digits are one 16-byte block made only of padding.
    EXPECT_EQ(noIv.value->size(), 32u);
    // An empty IV argument means the default IV, and the default set in SetUp gives the same
    // cipher as passing kIv.
    EXPECT_EQ(UtilEncryption::AESEncrypt2("pw", kKey128).value,
              UtilEncryption::AESEncrypt2("pw", kKey128, true, "").value);
    EXPECT_EQ(UtilEncryption::AESEncrypt2("pw", kKey128).value,
              UtilEncryption::AESEncrypt2("pw", kKey128, true, kIv).value);

    // An IV of the wrong size is refused instead of reading past it.
    EXPECT_EQ(UtilEncryption::AESEncrypt2("pw", kKey128, true, "abcde").error, "Invalid IV length: 5.");
    EXPECT_EQ(UtilEncryption::AESDecrypt2(*noIv.value, kKey128, true, std::string(17, 'x')).error,
              "Invalid IV length: 17.");

    // Without a configured default IV nothing falls back to a built-in value.
    UtilEncryption::SetDefaultIv("");
    EXPECT_FALSE(UtilEncryption::HasDefaultIv());
    // Both directions report the missing default instead of encrypting or decrypting with anything
    // else.
    EXPECT_EQ(UtilEncryption::AESEncrypt2("pw", kKey128).error, "No default IV configured.");
    EXPECT_EQ(UtilEncryption::AESDecrypt2(*noIv.value, kKey128).error, "No default IV configured.");
    EXPECT_TRUE(UtilEncryption::AESEncrypt2("pw", kKey128, true, kIv).ok());  // an explicit IV still works

    // A short IV is refused with false and leaves no default configured.
    EXPECT_FALSE(UtilEncryption::SetDefaultIv("short"));
    EXPECT_FALSE(UtilEncryption::HasDefaultIv());
}

TEST_F(Crypto, LongInputsRoundTrip) {
    // Megabyte values go through the table decoders and the in-place decryption: texts of
    // many blocks, either hex case, raw ciphers, and UTF-8 that straddles word boundaries.
    std::string text;
    // Every seventh piece is the multi-byte word and the others are 1 to 13 copies of a letter, so
    // the text passes 70000 bytes with multi-byte sequences at changing offsets.
    for (int i = 0; text.size() < 70000; ++i)
        text += (i % 7 == 0) ? "データ" : std::string(1 + i % 13, static_cast<char>('A' + i % 26));
    for (const std::string& key : {kKey128, kKey256}) {
        const std::string hex = *UtilEncryption::AESEncrypt2(text, key, true, kIv).value;
        std::string upper = hex;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(UtilEncryption::AESDecrypt2(hex, key, true, kIv).value == text);
        EXPECT_TRUE(UtilEncryption::AESDecrypt2(upper, key, true, kIv).value == text);
        const std::string raw = *UtilEncryption::AESEncrypt2(text, key, false, kIv).value;
        EXPECT_TRUE(UtilEncryption::AESDecrypt2(raw, key, false, kIv).value == text);
        // The plain, unbroken Bin2Str of the raw cipher must equal the uppercase hex, so both
        // produce the same digits.
        EXPECT_TRUE(UtilBinary::Bin2Str(raw, false, 0, true) == upper);  // hex is streamed in chunks
        std::string damaged = hex;
        // 'g' is not a hex digit, so one bad character in the middle of a long text must still be
        // found.
        damaged[damaged.size() / 2] = 'g';
        EXPECT_EQ(UtilEncryption::AESDecrypt2(damaged, key, true, kIv).error, "Invalid hex text.");
    }

    std::string bytes;
    // i * 37 wraps through every byte value; 3001 bytes leave one byte over a multiple of three,
    // so the code ends in padding.
    for (int i = 0; i < 3001; ++i) bytes.push_back(static_cast<char>(i * 37));
    const std::string code = UtilEncryption::Base64Encrypt(bytes);
    std::string wrapped;  // line breaks every 76 characters put the groups out of step
    for (size_t i = 0; i < code.size(); i += 75) wrapped += code.substr(i, 75) + "\r\n";
    for (const std::string& c : {code, wrapped}) {
        EXPECT_TRUE(UtilEncryption::Base64Decrypt(c) == bytes);
        std::string inPlace = c;
        ASSERT_TRUE(UtilEncryption::Base64DecryptInPlace(inPlace));
        EXPECT_TRUE(inPlace == bytes);
    }
    // A character after the closing padding makes the whole code invalid.
    std::string bad = code + "A";
    EXPECT_FALSE(UtilEncryption::Base64DecryptInPlace(bad));

    // Invalid sequences after long ASCII runs, at and around the 8-byte steps.
    for (size_t lead : {7u, 8u, 9u, 15u, 16u, 64u}) {
        SCOPED_TRACE(lead);
        const std::string ascii(lead, 'a');
        EXPECT_TRUE(UtilBinary::IsValidUtf8(ascii + "データ" + ascii));
        EXPECT_FALSE(UtilBinary::IsValidUtf8(ascii + "\xC3\x28" + ascii));
        EXPECT_FALSE(UtilBinary::IsValidUtf8(ascii + "\xE3\x83"));
        EXPECT_FALSE(UtilBinary::IsValidUtf8(ascii + "\xFF" + ascii));
    }
}

TEST_F(Crypto, DecryptFailuresAreErrorResults) {
    // Encryption accepts these two bytes, so the cipher later decrypts with good padding and fails
    // only the UTF-8 check of the hex path.
    const std::string invalidUtf8 = *UtilEncryption::AESEncrypt2("\xC3\x28", kKey128).value;
    EXPECT_EQ(invalidUtf8, "09b14b4d41bf0491c195d0069c9d9c7a");  // also openssl enc
    struct Case {
        std::string code, key, error;
    };
    // The errors follow the order of the checks: hex form first, then cipher length, then padding,
    // then UTF-8; a 30-digit text is valid hex but only 15 bytes.
    const Case cases[] = {
        {"zz", kKey128, "Invalid hex text."},
        {"3c492cedd954cc383f3d3ee93e72848", kKey128, "Invalid hex text."},  // odd digit count
        {"3c 492cedd954cc383f3d3ee93e72848", kKey128, "Invalid hex text."},
        {"3c492cedd954cc383f3d3ee93e7284", kKey128, "Invalid cipher length: 15."},
        {"", kKey128, "Invalid cipher length: 0."},
        // Last plain byte 0 (made with openssl enc -nopad): never a valid padding.
        {"fcb58cf0775c32218b764e9d9922dff2", kKey128, "Invalid padding."},
        {"4b51915955684ae9603b9184660e49a7", "fedcba9876543210", "Invalid padding."},  // wrong key
        {invalidUtf8, kKey128, "Invalid UTF-8 text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CipherResult r = UtilEncryption::AESDecrypt2(c.code, c.key);
        EXPECT_FALSE(r.value);
        EXPECT_EQ(r.error, c.error);
    }
    // In raw mode the bytes are taken as they are, so 20 bytes fail on length, not on hex.
    EXPECT_EQ(UtilEncryption::AESDecrypt2(std::string(20, 'x'), kKey128, false).error, "Invalid cipher length: 20.");
}

TEST(CryptoHelpers, CreateAESIv) {
    const std::string digest = UtilEncryption::SHA256Hash("secret");
    ASSERT_EQ(digest.size(), 32u);
    struct Case {
        std::string key, iv;
    };
    // Keys of 16 bytes or more give their first 16 bytes; shorter keys repeat until 16 bytes,
    // "abc" giving "abcabcabcabcabca"; an empty key gives an empty IV.
    const Case cases[] = {
        {digest, digest.substr(0, 16)},
        {kKey192, kKey192.substr(0, 16)},
        {kKey128, kKey128},
        {"abcde", "abcdeabcdeabcdea"},
        {"abc", "abcabcabcabcabca"},
        {"a", std::string(16, 'a')},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.size());
        EXPECT_EQ(UtilEncryption::CreateAESIv(c.key), c.iv);
    }
}

TEST(CryptoHelpers, DigestKnownAnswers) {
    // With true SHA256Hash returns lowercase hex and MakeMD5 uppercase hex; without it both return
    // the raw digest bytes.
    EXPECT_EQ(UtilEncryption::SHA256Hash("abc", true),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(UtilEncryption::SHA256Hash("", true), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(UtilEncryption::SHA256Hash("abc"),
              Unhex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(UtilEncryption::MakeMD5("abc", true), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(UtilEncryption::MakeMD5("", true), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(UtilEncryption::MakeMD5("abc"), Unhex("900150983cd24fb0d6963f7d28e17f72"));
}

// Pieces of any size, empty ones included, hash like the pieces joined.
TEST(CryptoHelpers, StreamedDigestMatchesTheWholeText) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7);
    // Piece sizes on both sides of the 64-byte SHA-256 block, plus the whole text in one update.
    for (const size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{333}, text.size()}) {
        SCOPED_TRACE(piece);
        SHA256Stream sha;
        // An empty update must leave the state unchanged.
        sha.Update("", 0);
        for (size_t at = 0; at < text.size(); at += piece) sha.Update(std::string_view(text).substr(at, piece));
        EXPECT_EQ(sha.Final(true), UtilEncryption::SHA256Hash(text, true));
    }
    SHA256Stream empty;
    // A stream with no updates finalizes to the digest of the empty text.
    EXPECT_EQ(empty.Final(), UtilEncryption::SHA256Hash(""));
}

TEST_F(Crypto, PasswordHelpers) {
    const std::string key = "pwkey-0123456789";
    // A stored password is the hex AES cipher under the default IV that SetUp configured.
    const std::string stored = UtilEncryption::AESEncryptPassword("p@ss wörd", key);
    EXPECT_EQ(stored, *UtilEncryption::AESEncrypt2("p@ss wörd", key, true, kIv).value);
    EXPECT_EQ(UtilEncryption::AESDecryptPassword(stored, key), "p@ss wörd");

    struct Case {
        std::string got;
    };
    // Every failure, from empty input, a key that is empty, not 16 bytes or different, or cipher
    // text that is not hex or has lost its first byte, yields an empty string instead of an error.
    const Case empties[] = {
        {UtilEncryption::AESEncryptPassword("", key)},
        {UtilEncryption::AESDecryptPassword("", key)},
        {UtilEncryption::AESEncryptPassword("pw", "")},
        {UtilEncryption::AESEncryptPassword("pw", kKey256)},  // only AES-128 keys store passwords
        {UtilEncryption::AESDecryptPassword(stored, "")},
        {UtilEncryption::AESDecryptPassword(stored, "0123456789abcdeX")},  // another key
        {UtilEncryption::AESDecryptPassword("not hex", key)},
        {UtilEncryption::AESDecryptPassword(stored.substr(2), key)},
    };
    for (size_t i = 0; i < std::size(empties); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(empties[i].got, "");
    }

    // With no default IV both password helpers return the empty string.
    UtilEncryption::SetDefaultIv("");
    EXPECT_EQ(UtilEncryption::AESEncryptPassword("pw", key), "");
    EXPECT_EQ(UtilEncryption::AESDecryptPassword(stored, key), "");
}

TEST(CryptoHelpers, Base64) {
    struct Case {
        std::string plain, code;
    };
    // Known answers for each remainder of the length modulo three, and one that uses the last two
    // alphabet characters.
    const Case cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                          {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(UtilEncryption::Base64Encrypt(c.plain), c.code);
        EXPECT_EQ(UtilEncryption::Base64Decrypt(c.code), c.plain);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(UtilEncryption::Base64Decrypt(UtilEncryption::Base64Encrypt(all)), all);

    // Line breaks and stray characters are skipped.
    EXPECT_EQ(UtilEncryption::Base64Decrypt("Zm9v\r\nYm!Fy\n"), "foobar");
    EXPECT_EQ(UtilEncryption::Base64Decrypt(" Zg = = "), "f");
    // Missing or extra padding, incomplete groups, and data after or inside the padding are all
    // refused.
    for (const char* bad : {"Zg", "Zg=", "Zg===", "Zm8", "Zm8==", "Zm9v=", "Z", "Zm9vY", "Zg==Zm8=", "Zm=9v"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(UtilEncryption::Base64Decrypt(bad), std::nullopt);
    }
}

TEST(CryptoHelpers, Pkcs5Padding) {
    EXPECT_EQ(UtilEncryption::GetAESBlockSize(), 16);
    // Padding appends n bytes of value n, with n = 16 - len % 16: "abc" gets 13 bytes of 0x0D and
    // a 16-byte text a whole extra block of 0x10.
    EXPECT_EQ(UtilEncryption::PKCS5Padding("abc"), "abc" + std::string(13, '\x0D'));
    EXPECT_EQ(UtilEncryption::PKCS5Padding(kKey128), kKey128 + std::string(16, '\x10'));
    EXPECT_EQ(UtilEncryption::PKCS5UnPadding(UtilEncryption::PKCS5Padding("abc")), "abc");
    EXPECT_EQ(UtilEncryption::PKCS5UnPadding(UtilEncryption::PKCS5Padding("")), "");
    // Unpadding refuses an empty text, a last byte of 0 and a pad count longer than the text.
    EXPECT_EQ(UtilEncryption::PKCS5UnPadding(""), std::nullopt);
    EXPECT_EQ(UtilEncryption::PKCS5UnPadding(std::string("ab\0", 3)), std::nullopt);
    EXPECT_EQ(UtilEncryption::PKCS5UnPadding("ab\x05"), std::nullopt);
}

TEST(UtilBinaryTest, ResumeResourceToBin) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    std::string line1 = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<char>(i));
    // Items are two hex digits split by single blanks, lines end in LF or CR LF; an empty text
    // gives empty bytes, while an item of other length, a non-hex item or a doubled blank gives no
    // value.
    const Case cases[] = {
        {"50 4B 03 04", std::string("PK\x03\x04")},
        {" 50 4b", std::string("PK")},  // one leading blank is dropped
        {line1 + "\nFF", sixteen + "\xFF"},
        {line1 + "\r\nFF\n", sixteen + "\xFF"},  // CR LF line ends, final line feed
        {"", std::string()},
        {"50 1FF 03", std::nullopt},
        {"50 ZZ", std::nullopt},
        {"50  4B", std::nullopt},  // an empty item in the middle
        {"50 FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtilBinary::ResumeResourceToBin(c.text), c.bytes);
    }
}

TEST(UtilBinaryTest, HexViews) {
    const std::string data =
        "PK\x03\x04\xFF"
        "ab";
    // The default form is uppercase hex with single blanks; the third argument breaks lines after
    // that many bytes and the fifth stops after that many bytes.
    EXPECT_EQ(UtilBinary::Bin2Str(data), "50 4B 03 04 FF 61 62");
    EXPECT_EQ(UtilBinary::Bin2Str(data, false), "504B0304FF6162");
    EXPECT_EQ(UtilBinary::Bin2Str(data, true, 3), "50 4B 03\n04 FF 61\n62");
    EXPECT_EQ(UtilBinary::Bin2Str(data, true, 3, true, 4), "50 4B 03\n04");
    EXPECT_EQ(UtilBinary::Bin2Str(""), "");
    // false selects the table view: a column header, ruled lines, and each row's characters beside
    // it with '.' for unprintable bytes.
    EXPECT_EQ(UtilBinary::Bin2Str(data, true, 4, false),
              " 0  1  2  3   ****\n"
              "------------\n"
              "50 4B 03 04   PK..\n"
              "FF 61 62      .ab\n"
              "------------");
    EXPECT_EQ(UtilBinary::Bin2Str(UtilBinary::TextToUtf16BE("Aテ")), "00 41 30 C6");

    // ViewBinBytes takes a separator, a prefix and bytes per line; with true it adds the
    // characters after two blanks, here limited to three bytes.
    EXPECT_EQ(UtilBinary::ViewBinBytes(data, ", ", "0x", 4), "0x50, 0x4B, 0x03, 0x04\n0xFF, 0x61, 0x62");
    EXPECT_EQ(UtilBinary::ViewBinBytes(data, " ", "", 0, true, 3), "50 4B 03  PK.");
}

TEST(UtilBinaryTest, Str2BinAndUtf16) {
    // Unlike ResumeResourceToBin, Str2Bin accepts line breaks and doubled blanks between items.
    EXPECT_EQ(UtilBinary::Str2Bin("50 4B\n03  04"), std::string("PK\x03\x04"));
    // true reads the bytes as UTF-16BE and returns UTF-8 text, refusing an odd byte count or an
    // unpaired surrogate.
    EXPECT_EQ(UtilBinary::Str2Bin("00 41 30 C6", true), "Aテ");
    EXPECT_EQ(UtilBinary::Str2Bin("100"), std::nullopt);
    EXPECT_EQ(UtilBinary::Str2Bin("00 41 30", true), std::nullopt);  // odd byte count
    EXPECT_EQ(UtilBinary::Str2Bin("DC 00", true), std::nullopt);     // lone low surrogate

    const std::string text = "a\xF0\x9F\x98\x80z";  // a, U+1F600, z
    // A character outside the basic plane becomes a surrogate pair of two 16-bit units.
    EXPECT_EQ(UtilBinary::Bin2Str(UtilBinary::TextToUtf16BE(text)), "00 61 D8 3D DE 00 00 7A");
    EXPECT_EQ(UtilBinary::Utf16BEToText(UtilBinary::TextToUtf16BE(text)), text);

    struct Case {
        std::string text;
        bool valid;
    };
    const Case utf8[] = {{"plain", true},
                         {"データ", true},
                         {text, true},
                         {"\xC3\x28", false},
                         {"\xC0\xAF", false},
                         {"\xED\xA0\x80", false},
                         {"\xF4\x90\x80\x80", false},
                         {"\xE3\x83", false}};
    for (const Case& c : utf8) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtilBinary::IsValidUtf8(c.text), c.valid);
    }
}
