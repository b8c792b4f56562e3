// The device preference CSV codec, free of chips and windows.
//
// A device exports its preferences as one text file: a header the device owns, an empty line,
// and sections of `"group","pref id",...,"value"` lines, each section opened by a "#" comment.
// The program edits only a few values (wallpaper, home layout, notification settings); every
// other byte it keeps is written back as read. `PrefCsv` holds the loaded sections of one
// generation; `SplitCsvData` and `Common::MergeCsvData` cut a device file into its master and
// notification parts and join them again.
//
// Lines can be megabytes long (the Base64 of a wallpaper), so everything is parsed by hand in
// one pass over string views; nothing here recurses or backtracks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrefCsvTypes.h"

namespace glx {

// AES-256-CBC key material of an encrypted data section: the SHA-256 digest of the user's key
// text and the IV derived from it. The key text itself is never kept. Wiped when dropped.
class CsvCipher {
public:
    CsvCipher() = default;
    static CsvCipher FromKeyText(std::string_view keyText);
    CsvCipher(CsvCipher&& other) noexcept;
    CsvCipher& operator=(CsvCipher&& other) noexcept;
    CsvCipher(const CsvCipher&) = delete;
    CsvCipher& operator=(const CsvCipher&) = delete;
    ~CsvCipher() { Wipe(); }

    bool IsOn() const { return !m_key.empty(); }
    // Lower-case hex of the cipher; nullopt on failure.
    std::optional<std::string> Encrypt(std::string_view text) const;
    // The cipher as raw bytes (what Encrypt gives as hex); nullopt on failure.
    std::optional<std::string> EncryptToBytes(std::string_view text) const;
    // Plain text of a hex cipher (either case); nullopt when it does not decrypt.
    std::optional<std::string> Decrypt(std::string_view hex) const;

private:
    void Wipe();
    std::string m_key;
    std::string m_iv;
};

// Asks for the decryption key; the chips ask the user services (UserServices::AskDecryptKey).
using CsvKeyProvider = std::function<DecryptKeyResult()>;

// One line of a loaded section: a view into the file text the section keeps, or a text of its
// own once a pack has changed it (or when the load only borrowed the file text).
class CsvLine {
public:
    explicit CsvLine(std::string_view view) : m_view(view) {}
    explicit CsvLine(std::string text) : m_own(std::move(text)), m_isOwn(true) {}

    std::string_view Text() const { return m_isOwn ? std::string_view(m_own) : m_view; }
    bool operator==(std::string_view other) const { return Text() == other; }

private:
    std::string_view m_view;
    std::string m_own;
    bool m_isOwn = false;
};

// One loaded data section with the header and key material of the load that made it. The
// lines are mostly views into `text`, the file as loaded, which lives as long as the section:
// a device file is megabytes of picture data, so it is held once instead of line by line.
struct CsvSection {
    std::vector<std::string> header;
    std::vector<CsvLine> lines;
    CsvCipher cipher;
    std::shared_ptr<const std::string> text;  // null when every line has its own text
};

class PrefCsv {
public:
    enum class Part { Master, Notification };

    explicit PrefCsv(const Common::ZandorProfile& profile) : m_profile(profile) {}

    // Reads header lines up to the first empty line (or the end) and names the generation
    // by their number. The stream is left after the empty line.
    static CsvVersionResult GetVersion(CsvTextStream& stream);

    // Loads the rest of the stream as the section of `dataType` (Common::CSV_DATA_TYPE_*),
    // applying this generation's line filter. An encrypted G2 file asks `consultKey` for the
    // key. On failure nothing stored changes.
    ErrorInfo Load(CsvTextStream& stream, const CsvSectionMap& sections, std::string_view dataType,
                   const CsvKeyProvider& consultKey = {});

    // The file of a flush item (Common::CSV_FLUSH_*): header, empty line, section, joined with
    // the generation's line separator, nothing after the last line.
    CsvDataResult Flush(std::string_view item) const;

    CsvDataResult UnpackWallpaper() const;
    CsvDataResult UnpackLayout() const;
    // Keys whose line is missing are left out; (null, null) when none is present.
    CsvNotifyResult UnpackNotification() const;

    ErrorInfo PackWallpaper(std::string_view png);
    ErrorInfo PackLayout(std::string_view database);
    // Unknown keys are skipped; the first key that fails ends the call, keeping the keys
    // written before it.
    ErrorInfo PackNotification(const NotifyConfig& config);

    const Common::ZandorProfile& Profile() const { return m_profile; }
    // The loaded section of a part, or null.
    const CsvSection* Section(Part part) const;

private:
    std::optional<CsvSection>& Slot(Part part) { return part == Part::Master ? m_master : m_notify; }
    ErrorInfo LoadImpl(CsvTextStream& stream, const CsvSectionMap& sections, std::string_view dataType,
                       const CsvKeyProvider& consultKey);
    CsvDataResult ReadBase64(std::string_view prefId, const char* what) const;
    ErrorInfo WriteBase64(std::string_view prefId, std::string_view bytes, const char* what);

    const Common::ZandorProfile& m_profile;
    std::optional<CsvSection> m_master;
    std::optional<CsvSection> m_notify;
};

// Master and notification parts of a device file, each with the file's header, joined with
// CR LF. A part whose sections are missing is the header alone.
struct CsvSplitResult {
    std::string master;
    std::string notification;
};
CsvSplitResult SplitCsvData(std::string_view text);

namespace Common {
// One file from a master CSV (sections "2" and "11") and a notification CSV (section "7"),
// the sections in the order "2", "7", "11" under the master's header. Nullopt when either
// part has no section.
std::optional<std::string> MergeCsvData(std::string_view master, std::string_view notification);
}  // namespace Common

}  // namespace glx
