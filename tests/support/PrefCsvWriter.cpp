/*
 * Turns header and body line lists into preference CSV text. The constructor fills the header with
 * placeholder lines, then overwrites the count, encrypt and checksum lines. Row builds each data
 * line, encrypting pref id and value when a key is set. Build joins header, one empty line and
 * body with the chosen line end.
 */
#include "PrefCsvWriter.h"

#include "UtilEncryption.h"

namespace glx::test {

PrefCsvWriter::PrefCsvWriter(size_t headerLines, size_t countLine, size_t encryptLine, size_t checksumLine,
                             std::string eol)
    : m_encryptLine(encryptLine), m_eol(std::move(eol)) {
    // Header lines the codec must carry as they are: blanks, quotes and commas included.
    for (size_t i = 1; i <= headerLines; ++i) m_header.push_back("\"H" + std::to_string(i) + "\",\"v,  x\" ");
    // Header line numbers are 1-based; SetHeader ignores 0 or any number past the header, so
    // WithHeaderLines keeps only placeholders.
    SetHeader(countLine, "\"4711\"");
    SetHeader(encryptLine, "\"0\"");
    SetHeader(checksumLine, "\"9f8e7d6c\"");
}

std::string PrefCsvWriter::Row(const PrefRow& r) const {
    // Only the value goes through Quote; group and pref id are wrapped in quotes without doubling
    // inner quotes.
    return "\"" + r.group + "\",\"" + Enc(r.prefId) + "\",\"0\",\"x\"," + Quote(Enc(r.value));
}

std::string PrefCsvWriter::Build() const {
    std::vector<std::string> lines = m_header;
    // The empty line separating the header from the sections.
    lines.emplace_back();
    lines.insert(lines.end(), m_body.begin(), m_body.end());
    // Join puts the line end only between lines: header "a","b" and body "c" with "\r\n" give
    // "a\r\nb\r\n\r\nc".
    return Join(lines, m_eol) + (m_trailing ? m_eol : "");
}

std::string PrefCsvWriter::Quote(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        out.push_back(c);
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == '"') out.push_back('"');
    }
    return out + "\"";
}

std::string PrefCsvWriter::Join(const std::vector<std::string>& lines, const std::string& eol) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? eol : "") + lines[i];
    return out;
}

std::string PrefCsvWriter::Enc(const std::string& text) const {
    // With no key, pref ids and values pass through as plain text.
    if (m_key.empty()) return text;
    // The AES key is the SHA-256 of the key text, and the IV is derived from that digest.
    const std::string key = UtilEncryption::SHA256Hash(m_key);
    return *UtilEncryption::AESEncrypt2(text, key, true, UtilEncryption::CreateAESIv(key)).value;
}

}  // namespace glx::test
