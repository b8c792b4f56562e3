#include "PrefCsv.h"

#include <openssl/crypto.h>

#include <array>
#include <type_traits>
#include <utility>

#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilEncryption.h"

namespace glx {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

void Cleanse(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// The strict form a line must have to count as a data line: "group","pref id", then at least
// one more character. Returns the pref id.
std::optional<std::string_view> StrictPrefId(std::string_view line) {
    if (line.size() < 2 || line[0] != '"') return std::nullopt;
    size_t q1 = line.find('"', 1);
    if (q1 == npos || q1 == 1) return std::nullopt;
    if (q1 + 2 >= line.size() || line[q1 + 1] != ',' || line[q1 + 2] != '"') return std::nullopt;
    size_t idStart = q1 + 3;
    size_t q2 = line.find('"', idStart);
    if (q2 == npos || q2 == idStart) return std::nullopt;
    if (q2 + 2 >= line.size() || line[q2 + 1] != ',') return std::nullopt;
    return line.substr(idStart, q2 - idStart);
}

// The form used to look a line up: blanks may stand around the quotes and commas of the first
// two fields and inside their quotes, and nothing needs to follow the second comma. Returns
// the second field without those blanks.
std::optional<std::string_view> TolerantPrefId(std::string_view line) {
    size_t i = 0;
    auto quotedField = [&]() -> std::optional<std::string_view> {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size() || line[i] != '"') return std::nullopt;
        size_t close = line.find('"', i + 1);
        if (close == npos) return std::nullopt;
        std::string_view inner = Trim(line.substr(i + 1, close - i - 1));
        if (inner.empty()) return std::nullopt;
        i = close + 1;
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size() || line[i] != ',') return std::nullopt;
        ++i;
        return inner;
    };
    if (!quotedField()) return std::nullopt;
    return quotedField();
}

// G2 keeps only home-screen (102...), notification (8774...) and external-keyboard prefs.
bool PassesG2Pattern(std::string_view id) {
    return (id.size() > 3 && id.starts_with("102")) || (id.size() > 4 && id.starts_with("8774")) || id == "100141";
}

// Where the value field of a line starts. The fields are read as CSV: a field that opens with
// a quote runs to its closing quote, with "" standing for one quote, so a value may hold commas
// and quotes. `quoted` is set when the last field is such a well-formed quoted field. A line
// that is not well-formed falls back to "the text after the last comma".
struct ValueField {
    size_t start;
    bool quoted;
};

ValueField FindValueField(std::string_view line) {
    const size_t n = line.size();
    auto afterLastComma = [&]() -> ValueField {
        size_t c = line.rfind(',');
        return {c == npos ? 0 : c + 1, false};
    };
    size_t pos = 0;
    while (true) {
        const size_t start = pos;
        if (pos < n && line[pos] == '"') {
            size_t i = pos + 1;
            while (true) {
                size_t q = line.find('"', i);
                if (q == npos) return afterLastComma();
                if (q + 1 < n && line[q + 1] == '"') {
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
            if (i == n) return {start, true};
            if (line[i] != ',') return afterLastComma();
            pos = i + 1;
        } else {
            size_t c = line.find(',', pos);
            if (c == npos) return {start, false};
            pos = c + 1;
        }
    }
}

// The value of a line: a quoted last field unescaped, anything else with its quotes removed.
// A value without quotes inside (a picture's megabytes of hex among them) is handed out as a
// view into the line; `scratch` holds the unescaped text otherwise.
std::string_view ReadValueView(std::string_view line, std::string& scratch) {
    ValueField f = FindValueField(line);
    std::string_view field = line.substr(f.start);
    if (f.quoted) field = field.substr(1, field.size() - 2);
    if (field.find('"') == npos) return field;
    scratch.clear();
    scratch.reserve(field.size());
    size_t i = 0;
    while (i < field.size()) {
        size_t q = field.find('"', i);
        if (q == npos) {
            scratch.append(field.substr(i));
            break;
        }
        scratch.append(field.substr(i, q - i));
        if (f.quoted) scratch.push_back('"');  // the first of a doubled pair
        i = q + (f.quoted ? 2 : 1);
    }
    return scratch;
}

std::string ReadValue(std::string_view line) {
    ValueField f = FindValueField(line);
    std::string_view field = line.substr(f.start);
    std::string out;
    if (f.quoted) field = field.substr(1, field.size() - 2);
    out.reserve(field.size());
    size_t i = 0;
    while (i < field.size()) {
        size_t q = field.find('"', i);
        if (q == npos) {
            out.append(field.substr(i));
            break;
        }
        out.append(field.substr(i, q - i));
        if (f.quoted) out.push_back('"');  // the first of a doubled pair
        i = q + (f.quoted ? 2 : 1);
    }
    return out;
}

// The line with its value field replaced by `value` in quotes, inner quotes doubled.
std::string WriteValue(std::string_view line, std::string_view value) {
    ValueField f = FindValueField(line);
    std::string out;
    out.reserve(f.start + value.size() + 2);
    out.append(line.substr(0, f.start));
    out.push_back('"');
    size_t i = 0;
    while (i < value.size()) {
        size_t q = value.find('"', i);
        if (q == npos) {
            out.append(value.substr(i));
            break;
        }
        out.append(value.substr(i, q + 1 - i));
        out.push_back('"');
        i = q + 1;
    }
    out.push_back('"');
    return out;
}

// The line with its value field replaced by the lower-case hex of `bytes` in quotes: what
// WriteValue gives for the hex text, without holding that text besides the line.
std::string WriteHexValue(std::string_view line, std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    ValueField f = FindValueField(line);
    std::string out(f.start + bytes.size() * 2 + 2, '\0');
    line.copy(out.data(), f.start);
    size_t o = f.start;
    out[o++] = '"';
    for (unsigned char b : bytes) {
        out[o++] = digits[b >> 4];
        out[o++] = digits[b & 0x0F];
    }
    out[o] = '"';
    return out;
}

// Index of the first line whose pref id (tolerant form) is `target`, or npos.
size_t FindPrefLine(const std::vector<CsvLine>& lines, std::string_view target) {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto id = TolerantPrefId(lines[i].Text());
        if (id && *id == target) return i;
    }
    return npos;
}

// The pref id as it stands in the file: encrypted to hex when the section is encrypted.
std::optional<std::string> StoredPrefId(const CsvSection& sec, std::string_view prefId) {
    if (!sec.cipher.IsOn()) return std::string(prefId);
    return sec.cipher.Encrypt(prefId);
}

std::optional<PrefCsv::Part> PartOfDataType(std::string_view dataType) {
    if (dataType == Common::CSV_DATA_TYPE_MASTER) return PrefCsv::Part::Master;
    if (dataType == Common::CSV_DATA_TYPE_NOTIFICATION) return PrefCsv::Part::Notification;
    return std::nullopt;
}

ErrorInfo InternalError() {
    return WordRef(INTERNAL_ERROR);
}

// Runs a codec call so that no exception leaves it: an exception is logged and becomes
// `internal_error` (an API guard would turn it into an empty, i.e. successful, result).
template <typename F>
auto Guarded(const char* what, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        UtilDebug::ERR(Format("Exception in %s: %s", what, UtilDebug::GetExceptionMsg()));
        using R = decltype(f());
        if constexpr (std::is_same_v<R, ErrorInfo>)
            return InternalError();
        else
            return R{std::nullopt, InternalError()};
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CsvCipher

CsvCipher CsvCipher::FromKeyText(std::string_view keyText) {
    CsvCipher c;
    if (keyText.empty()) return c;
    c.m_key = UtilEncryption::SHA256Hash(keyText);
    c.m_iv = UtilEncryption::CreateAESIv(c.m_key);
    return c;
}

CsvCipher::CsvCipher(CsvCipher&& other) noexcept : m_key(std::move(other.m_key)), m_iv(std::move(other.m_iv)) {
    other.Wipe();
}

CsvCipher& CsvCipher::operator=(CsvCipher&& other) noexcept {
    if (this != &other) {
        Wipe();
        m_key = std::move(other.m_key);
        m_iv = std::move(other.m_iv);
        other.Wipe();
    }
    return *this;
}

void CsvCipher::Wipe() {
    Cleanse(m_key);
    Cleanse(m_iv);
}

std::optional<std::string> CsvCipher::Encrypt(std::string_view text) const {
    if (!IsOn()) return std::nullopt;
    CipherResult r = UtilEncryption::AESEncrypt2(text, m_key, true, m_iv);
    return std::move(r.value);
}

std::optional<std::string> CsvCipher::EncryptToBytes(std::string_view text) const {
    if (!IsOn()) return std::nullopt;
    CipherResult r = UtilEncryption::AESEncrypt2(text, m_key, false, m_iv);
    return std::move(r.value);
}

std::optional<std::string> CsvCipher::Decrypt(std::string_view hex) const {
    if (!IsOn()) return std::nullopt;
    CipherResult r = UtilEncryption::AESDecrypt2(hex, m_key, true, m_iv);
    return std::move(r.value);
}

// ---------------------------------------------------------------------------------------------
// PrefCsv

CsvVersionResult PrefCsv::GetVersion(CsvTextStream& stream) {
    CsvVersionResult result;
    try {
        while (auto line = stream.ReadLine()) {
            if (line->empty()) break;
            result.sections.secHeader.emplace_back(*line);
        }
        const size_t count = result.sections.secHeader.size();
        for (const Common::ZandorProfile* p : {&Common::ZANDOR_PROFILE_G1, &Common::ZANDOR_PROFILE_G2}) {
            if (p->headerLines == count) result.version = std::string(p->version);
        }
        if (result.version.empty()) {
            GLX_ERR("Preference file header has %d lines; no panel generation has that many.", count);
            result.error = WordRef::Text(Common::ERR_INVALID_PANEL_TYPE);
        }
    } catch (...) {
        UtilDebug::ERR("Exception in reading the preference file header: " + UtilDebug::GetExceptionMsg());
        result.version.clear();
        result.error = InternalError();
    }
    return result;
}

const CsvSection* PrefCsv::Section(Part part) const {
    const auto& slot = part == Part::Master ? m_master : m_notify;
    return slot ? &*slot : nullptr;
}

ErrorInfo PrefCsv::Load(CsvTextStream& stream, const CsvSectionMap& sections, std::string_view dataType,
                        const CsvKeyProvider& consultKey) {
    return Guarded("loading preference data", [&] { return LoadImpl(stream, sections, dataType, consultKey); });
}

ErrorInfo PrefCsv::LoadImpl(CsvTextStream& stream, const CsvSectionMap& sections, std::string_view dataType,
                            const CsvKeyProvider& consultKey) {
    const auto part = PartOfDataType(dataType);
    if (!part) {
        GLX_ERR("Unknown preference data type \"%s\".", dataType);
        return InternalError();
    }
    if (sections.secHeader.size() != m_profile.headerLines) {
        GLX_ERR("A %s preference file needs %d header lines, got %d.", m_profile.version, m_profile.headerLines,
                sections.secHeader.size());
        return WordRef::Text(Common::ERR_INVALID_PANEL_TYPE);
    }

    CsvSection sec;
    sec.header = sections.secHeader;
    // An owned text is shared and the kept lines stay views into it; a borrowed one may go
    // when the load returns, so its kept lines are copied.
    sec.text = stream.SharedText();
    auto take = [&sec](std::string_view line) {
        if (sec.text)
            sec.lines.emplace_back(line);
        else
            sec.lines.emplace_back(std::string(line));
    };
    const bool encrypted = m_profile.canEncrypt && sec.header[m_profile.encryptLine - 1] == Common::CSV_ENCRYPTED_FLAG;
    if (encrypted) {
        if (!consultKey) {
            UtilDebug::ERR("Encrypted preference data, but nobody to ask for the key.");
            return WordRef::Text(Common::ERR_NO_DECRYPT_KEY);
        }
        DecryptKeyResult answer = consultKey();
        // The key text lives only until the digest is made, whichever way this block ends.
        struct WipeKey {
            std::optional<std::string>& key;
            ~WipeKey() {
                if (key) Cleanse(*key);
            }
        } wipe{answer.first};
        if (answer.second) {
            UtilDebug::WRN("No decryption key: the key request failed.");
            return answer.second;
        }
        if (!answer.first || answer.first->empty()) {
            UtilDebug::WRN("No decryption key entered.");
            return WordRef::Text(Common::ERR_NO_DECRYPT_KEY);
        }
        sec.cipher = CsvCipher::FromKeyText(*answer.first);
    }

    const bool isG1 = m_profile.version == Common::ZANDOR_VERSION_G1;
    std::vector<bool> isComment;
    size_t lineNo = m_profile.headerLines + 1;  // the empty line after the header
    size_t dropped = 0;
    size_t undecryptable = 0;
    while (auto raw = stream.ReadLine()) {
        ++lineNo;
        std::string_view line = Trim(*raw);
        if (line.empty()) continue;
        // Lines end at LF or CR LF only, so a CR left inside a line joins what a reader splitting
        // at CR would see as several lines: it is kept neither as data nor as a comment, where it
        // would carry lines past the filter into the device.
        if (line.find('\r') != npos) {
            GLX_DBG("Invalid CSV data line: line %d holds a CR that ends no line.", lineNo);
            ++dropped;
            continue;
        }
        if (line[0] == '#') {
            take(line);
            isComment.push_back(true);
            continue;
        }
        auto prefId = StrictPrefId(line);
        bool keep = false;
        if (isG1) {
            if (!prefId) {
                GLX_DBG("Special CSV data line: line %d, %d characters.", lineNo, line.size());
                keep = true;
            } else {
                keep = *prefId != m_profile.priorityPrefId;
            }
        } else if (!prefId) {
            GLX_DBG("Invalid CSV data line: line %d, %d characters.", lineNo, line.size());
        } else if (encrypted) {
            auto plainId = sec.cipher.Decrypt(*prefId);
            if (!plainId)
                ++undecryptable;
            else
                keep = PassesG2Pattern(*plainId) && *plainId != m_profile.priorityPrefId;
        } else {
            keep = PassesG2Pattern(*prefId) && *prefId != m_profile.priorityPrefId;
        }
        if (!keep) {
            ++dropped;
            continue;
        }
        take(line);
        isComment.push_back(false);
    }
    if (undecryptable > 0) GLX_WRN("%d encrypted CSV data lines do not decrypt with the key given.", undecryptable);

    // A section whose data lines were all filtered out would leave its comment standing alone
    // before the next one; the device expects every comment to head data, so drop it.
    for (size_t i = 0; i + 1 < isComment.size(); ++i) {
        if (isComment[i] && isComment[i + 1]) {
            sec.lines.erase(sec.lines.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }

    GLX_DBG("Loaded the %s section of a %s preference file%s: %d lines kept, %d dropped.", dataType, m_profile.version,
            encrypted ? " (encrypted)" : "", sec.lines.size(), dropped);
    Slot(*part) = std::move(sec);
    return std::nullopt;
}

CsvDataResult PrefCsv::Flush(std::string_view item) const {
    return Guarded("flushing preference data", [&]() -> CsvDataResult {
        const CsvSection* sec = nullptr;
        if (item == Common::CSV_FLUSH_MASTER)
            sec = Section(Part::Master);
        else if (item == Common::CSV_FLUSH_NOTIFICATION)
            sec = Section(Part::Notification);
        else {
            GLX_ERR("Unknown preference flush item \"%s\".", item);
            return {std::nullopt, InternalError()};
        }
        if (!sec) {
            UtilDebug::ERR("No section data to pack.");
            return {std::nullopt, InternalError()};
        }
        const std::string_view sep = m_profile.lineSepa;
        size_t size = 0;
        for (const auto& l : sec->header) size += l.size() + sep.size();
        for (const auto& l : sec->lines) size += l.Text().size() + sep.size();
        std::string out;
        out.reserve(size);
        for (const auto& l : sec->header) {
            out.append(l);
            out.append(sep);
        }
        // Every header line ends with a separator, so the first line's separator closes the
        // empty line; the last line gets none.
        for (const auto& l : sec->lines) {
            out.append(sep);
            out.append(l.Text());
        }
        return {std::move(out), std::nullopt};
    });
}

CsvDataResult PrefCsv::ReadBase64(std::string_view prefId, const char* what) const {
    return Guarded("unpacking preference data", [&]() -> CsvDataResult {
        const CsvSection* sec = Section(Part::Master);
        if (!sec) {
            GLX_ERR("No master section loaded to unpack the %s from.", what);
            return {std::nullopt, InternalError()};
        }
        auto target = StoredPrefId(*sec, prefId);
        size_t idx = target ? FindPrefLine(sec->lines, *target) : npos;
        if (idx == npos) {
            GLX_ERR("No %s line (pref id %s) in the preference data.", what, prefId);
            return {std::nullopt, InternalError()};
        }
        std::string scratch;
        std::string_view value = ReadValueView(sec->lines[idx].Text(), scratch);
        std::optional<std::string> plain;
        if (sec->cipher.IsOn()) {
            plain = sec->cipher.Decrypt(value);
            if (!plain) {
                GLX_ERR("The %s value does not decrypt.", what);
                return {std::nullopt, InternalError()};
            }
            std::string().swap(scratch);
            // The decrypted text is ours: decode it where it lies instead of into a copy.
            const size_t chars = plain->size();
            if (!UtilEncryption::Base64DecryptInPlace(*plain)) {
                GLX_ERR("The %s value is not valid Base64 (%d characters).", what, chars);
                return {std::nullopt, InternalError()};
            }
            return {std::move(plain), std::nullopt};
        }
        auto bytes = UtilEncryption::Base64Decrypt(value);
        if (!bytes) {
            GLX_ERR("The %s value is not valid Base64 (%d characters).", what, value.size());
            return {std::nullopt, InternalError()};
        }
        return {std::move(bytes), std::nullopt};
    });
}

ErrorInfo PrefCsv::WriteBase64(std::string_view prefId, std::string_view bytes, const char* what) {
    return Guarded("packing preference data", [&]() -> ErrorInfo {
        if (!m_master) {
            GLX_ERR("No master section loaded to pack the %s into.", what);
            return InternalError();
        }
        CsvSection& sec = *m_master;
        auto target = StoredPrefId(sec, prefId);
        size_t idx = target ? FindPrefLine(sec.lines, *target) : npos;
        if (idx == npos) {
            GLX_ERR("No %s line (pref id %s) in the preference data.", what, prefId);
            return InternalError();
        }
        std::string value = UtilEncryption::Base64Encrypt(bytes);
        if (sec.cipher.IsOn()) {
            // Megabytes of picture: the cipher is written as hex straight into the new line.
            auto code = sec.cipher.EncryptToBytes(value);
            if (!code) {
                GLX_ERR("The %s value does not encrypt.", what);
                return InternalError();
            }
            std::string().swap(value);
            sec.lines[idx] = CsvLine(WriteHexValue(sec.lines[idx].Text(), *code));
            return std::nullopt;
        }
        sec.lines[idx] = CsvLine(WriteValue(sec.lines[idx].Text(), value));
        return std::nullopt;
    });
}

CsvDataResult PrefCsv::UnpackWallpaper() const {
    return ReadBase64(m_profile.wallpaperPrefId, "wallpaper");
}
CsvDataResult PrefCsv::UnpackLayout() const {
    return ReadBase64(m_profile.homePrefId, "home layout");
}
ErrorInfo PrefCsv::PackWallpaper(std::string_view png) {
    return WriteBase64(m_profile.wallpaperPrefId, png, "wallpaper");
}
ErrorInfo PrefCsv::PackLayout(std::string_view database) {
    return WriteBase64(m_profile.homePrefId, database, "home layout");
}

CsvNotifyResult PrefCsv::UnpackNotification() const {
    return Guarded("unpacking notification data", [&]() -> CsvNotifyResult {
        const CsvSection* sec = Section(Part::Notification);
        if (!sec) {
            UtilDebug::WRN("No notification section loaded.");
            return {std::nullopt, std::nullopt};
        }
        NotifyConfig config;
        for (const auto& [key, prefId] : Common::NOTIFY_PREF_ID_MAP) {
            auto target = StoredPrefId(*sec, prefId);
            if (!target) {
                GLX_ERR("The notification pref id of \"%s\" does not encrypt.", key);
                return {std::nullopt, InternalError()};
            }
            size_t idx = FindPrefLine(sec->lines, *target);
            if (idx == npos) {
                GLX_WRN("No notification line for \"%s\".", key);
                continue;
            }
            std::string value = ReadValue(sec->lines[idx].Text());
            if (sec->cipher.IsOn()) {
                auto plain = sec->cipher.Decrypt(value);
                if (!plain) {
                    GLX_ERR("The notification value of \"%s\" does not decrypt.", key);
                    return {std::nullopt, InternalError()};
                }
                value = std::move(*plain);
            }
            config.emplace(std::string(key), std::move(value));
        }
        if (config.empty()) return {std::nullopt, std::nullopt};
        return {std::move(config), std::nullopt};
    });
}

ErrorInfo PrefCsv::PackNotification(const NotifyConfig& config) {
    return Guarded("packing notification data", [&]() -> ErrorInfo {
        if (!m_notify) {
            UtilDebug::ERR("No notification section loaded to pack into.");
            return InternalError();
        }
        CsvSection& sec = *m_notify;
        // Checked before any line changes: such a value would cut its line and could bring in
        // lines of its own.
        for (const auto& [key, value] : config) {
            if (!Common::FindNotifyPrefId(key).empty() && Common::HasControlChar(value)) {
                GLX_ERR("The notification value of \"%s\" holds a control character; nothing is packed.", key);
                return WordRef(Common::VALUE_HAS_CONTROL_CHAR, {key});
            }
        }
        for (const auto& [key, value] : config) {
            std::string_view prefId = Common::FindNotifyPrefId(key);
            if (prefId.empty()) {
                GLX_WRN("Unknown notification key \"%s\" skipped.", key);
                continue;
            }
            auto target = StoredPrefId(sec, prefId);
            size_t idx = target ? FindPrefLine(sec.lines, *target) : npos;
            if (idx == npos) {
                GLX_ERR("No notification line for \"%s\".", key);
                return InternalError();
            }
            std::string stored = value;
            if (sec.cipher.IsOn()) {
                auto code = sec.cipher.Encrypt(value);
                if (!code) {
                    GLX_ERR("The notification value of \"%s\" does not encrypt.", key);
                    return InternalError();
                }
                stored = std::move(*code);
            }
            sec.lines[idx] = CsvLine(WriteValue(sec.lines[idx].Text(), stored));
        }
        return std::nullopt;
    });
}

// ---------------------------------------------------------------------------------------------
// Split and merge

CsvSplitResult SplitCsvData(std::string_view text) {
    std::vector<std::string_view> header;
    size_t pos = 0;
    while (pos < text.size()) {
        std::string_view line = NextCsvLine(text, pos);
        header.push_back(line);
        if (line.empty()) break;
    }
    std::vector<std::string_view> body;
    while (pos < text.size()) {
        std::string_view line = NextCsvLine(text, pos);
        if (line.empty()) break;
        body.push_back(line);
    }

    std::vector<size_t> starts;
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i].starts_with('#')) starts.push_back(i);

    struct Range {
        size_t begin = 0;
        size_t end = 0;
    };
    constexpr std::array<std::string_view, 3> kinds{"\"2\"", "\"7\"", "\"11\""};
    std::array<Range, 3> ranges{};
    for (size_t k = 0; k < kinds.size(); ++k) {
        for (size_t si = 0; si < starts.size(); ++si) {
            size_t s = starts[si];
            if (s + 1 < body.size() && body[s + 1].starts_with(kinds[k]))
                ranges[k] = {s, si + 1 < starts.size() ? starts[si + 1] : body.size()};
        }
    }

    auto join = [&](std::initializer_list<Range> parts) {
        constexpr std::string_view sep = "\r\n";
        std::vector<std::string_view> lines(header.begin(), header.end());
        for (const Range& r : parts)
            for (size_t i = r.begin; i < r.end; ++i) lines.push_back(body[i]);
        size_t size = 0;
        for (auto l : lines) size += l.size() + sep.size();
        std::string out;
        out.reserve(size);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) out.append(sep);
            out.append(lines[i]);
        }
        return out;
    };
    return {join({ranges[0], ranges[2]}), join({ranges[1]})};
}

namespace Common {

std::optional<std::string> MergeCsvData(std::string_view master, std::string_view notification) {
    constexpr std::string_view mark = "\r\n#";
    // Sections are looked for after the header's empty line, so a header line that happens to
    // begin with "#" is never taken for one. A text ending in that empty line has no sections.
    auto dataStart = [](std::string_view text) -> size_t {
        size_t p = text.find("\r\n\r\n");
        if (p != npos) return p + 2;
        return text.ends_with("\r\n") ? text.size() : 0;
    };
    const size_t m1 = master.find(mark, dataStart(master));
    const size_t n1 = notification.find(mark, dataStart(notification));
    if (m1 == npos || n1 == npos) {
        UtilDebug::ERR("Preference parts to merge lack a section.");
        return std::nullopt;
    }
    const size_t m2 = master.find(mark, m1 + mark.size());
    std::string out;
    if (m2 == npos) {
        out.reserve(notification.size() + master.size() - m1);
        out.append(notification);
        out.append(master.substr(m1));
    } else {
        out.reserve(master.size() + notification.size() - n1);
        out.append(master.substr(0, m2));
        out.append(notification.substr(n1));
        out.append(master.substr(m2));
    }
    return out;
}

}  // namespace Common

}  // namespace glx
