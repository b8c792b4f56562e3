// Device preference CSV: generation detection, loading both parts (plain or encrypted), the
// unpack and pack calls, flushing, and the split and merge of a device file.
//
// The input is the file as a device or an SD card hands it over. Encrypted files decrypt with
// kKey, so seeds made with that key reach the decrypting paths.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "PrefCsv.h"

using namespace glx;

namespace {

constexpr const char* kKey = "fuzz-dealer-key";

// A value the pack calls write and the unpack calls must give back: the bytes of the input
// itself, cut to printable characters without the CSV's own quote and comma.
std::string PlainValue(std::string_view from) {
    std::string v;
    for (char c : from.substr(0, 40))
        if (c >= ' ' && c <= '~' && c != '"' && c != ',') v.push_back(c);
    return v;
}

void LoadPart(std::string_view text, std::string_view dataType) {
    CsvTextStream stream{std::string(text)};
    CsvVersionResult version = PrefCsv::GetVersion(stream);
    const Common::ZandorProfile* profile = Common::FindZandorProfile(version.version);
    GLX_FUZZ_CHECK(version.error.has_value() == (profile == nullptr), "a version comes with its profile");
    if (!profile) return;

    PrefCsv csv(*profile);
    const CsvKeyProvider key = [] { return DecryptKeyResult{std::string(kKey), std::nullopt}; };
    if (csv.Load(stream, version.sections, dataType, key)) {
        GLX_FUZZ_CHECK(!csv.Section(PrefCsv::Part::Master) && !csv.Section(PrefCsv::Part::Notification),
                       "a failed load keeps nothing");
        return;
    }
    const bool master = dataType == Common::CSV_DATA_TYPE_MASTER;
    auto flushed = csv.Flush(master ? Common::CSV_FLUSH_MASTER : Common::CSV_FLUSH_NOTIFICATION);
    GLX_FUZZ_CHECK(flushed.first && !flushed.second, "a loaded part flushes");

    if (master) {
        csv.UnpackWallpaper();
        csv.UnpackLayout();
        // Any bytes: pictures and databases are binary.
        const std::string picture(text.substr(text.size() / 2, 64));
        if (!csv.PackWallpaper(picture)) {
            auto back = csv.UnpackWallpaper();
            GLX_FUZZ_CHECK(back.first && *back.first == picture, "a packed wallpaper unpacks as packed");
        }
        if (!csv.PackLayout(picture)) {
            auto back = csv.UnpackLayout();
            GLX_FUZZ_CHECK(back.first && *back.first == picture, "a packed layout unpacks as packed");
        }
    } else {
        auto [config, err] = csv.UnpackNotification();
        if (config) {
            // Every key found gets a new value; reading them back must give exactly those.
            NotifyConfig changed;
            std::string value = PlainValue(text);
            for (const auto& [k, v] : *config) changed[k] = value + k.substr(0, 3);
            if (!csv.PackNotification(changed)) {
                auto [back, berr] = csv.UnpackNotification();
                GLX_FUZZ_CHECK(back && *back == changed, "packed notification values unpack as packed");
            }
        }
    }
    csv.Flush(master ? Common::CSV_FLUSH_MASTER : Common::CSV_FLUSH_NOTIFICATION);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LoadPart(text, Common::CSV_DATA_TYPE_MASTER);
    LoadPart(text, Common::CSV_DATA_TYPE_NOTIFICATION);

    // What the network source does with a device file, then the way back for a save.
    CsvSplitResult parts = SplitCsvData(text);
    LoadPart(parts.master, Common::CSV_DATA_TYPE_MASTER);
    LoadPart(parts.notification, Common::CSV_DATA_TYPE_NOTIFICATION);
    Common::MergeCsvData(parts.master, parts.notification);
    return 0;
}
