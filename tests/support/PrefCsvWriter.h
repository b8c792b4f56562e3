// Builds device preference CSV files for tests, so fixtures read as what they hold.
//
//   auto text = PrefCsvWriter::G2()
//                   .Section("#home", {{"11", "10200005", b64}, {"11", "10200000", db64}})
//                   .Build();
//
// A header of the generation's size (count line, encrypt line, checksum line at their places),
// one empty line, then the sections: a "#" comment and its data lines
// "group","pref id","0","x","value". Values are quoted with inner quotes doubled. With
// `Encrypted(key)` the header says so and every pref id and value is AES-encrypted the way
// the device does it (SHA-256 of the key, IV from the digest, lower-case hex).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace glx::test {

struct PrefRow {
    std::string group;
    std::string prefId;
    std::string value;
};

class PrefCsvWriter {
public:
    static PrefCsvWriter G1() { return PrefCsvWriter(10, 7, 8, 10, "\n"); }
    static PrefCsvWriter G2() { return PrefCsvWriter(14, 11, 12, 14, "\r\n"); }

    // A header of any size (for the generation detection).
    static PrefCsvWriter WithHeaderLines(size_t n) { return PrefCsvWriter(n, 0, 0, 0, "\r\n"); }

    PrefCsvWriter& Encrypted(std::string key) {
        m_key = std::move(key);
        SetHeader(m_encryptLine, "\"1\"");
        return *this;
    }
    // Replaces header line `n` (1-based) as it stands.
    PrefCsvWriter& SetHeader(size_t n, std::string text) {
        if (n >= 1 && n <= m_header.size()) m_header[n - 1] = std::move(text);
        return *this;
    }
    PrefCsvWriter& LineEnd(std::string eol) {
        m_eol = std::move(eol);
        return *this;
    }
    PrefCsvWriter& TrailingLineEnd(bool on = true) {
        m_trailing = on;
        return *this;
    }
    PrefCsvWriter& Section(std::string comment, const std::vector<PrefRow>& rows) {
        m_body.push_back(std::move(comment));
        for (const PrefRow& r : rows) m_body.push_back(Row(r));
        return *this;
    }
    // A data-section line exactly as given.
    PrefCsvWriter& Raw(std::string line) {
        m_body.push_back(std::move(line));
        return *this;
    }

    // The data line the writer makes of a row (encrypted when the file is).
    std::string Row(const PrefRow& r) const;
    const std::vector<std::string>& Header() const { return m_header; }
    const std::vector<std::string>& Body() const { return m_body; }
    const std::string& Eol() const { return m_eol; }

    std::string Build() const;

    static std::string Quote(const std::string& v);
    static std::string Join(const std::vector<std::string>& lines, const std::string& eol);

private:
    PrefCsvWriter(size_t headerLines, size_t countLine, size_t encryptLine, size_t checksumLine, std::string eol);

    std::string Enc(const std::string& text) const;

    size_t m_encryptLine;
    std::string m_eol;
    std::string m_key;
    bool m_trailing = false;
    std::vector<std::string> m_header;
    std::vector<std::string> m_body;
};

}  // namespace glx::test
