/*
 * Registers a PrefCsv codec's load, flush, unpack and pack operations on a chip interface under
 * one panel generation's API names. ProvideCommon binds six lambdas that capture this and forward
 * to m_csv, so the chip must outlive every caller of those APIs. The load lambda also owns the key
 * provider moved into it and passes it to each PrefCsv::Load. The G1 chip adds version detection
 * through the static PrefCsv::GetVersion and passes an empty key provider. The G2 chip passes its
 * own KeyProvider and adds notification unpack and pack.
 */
#include "CSVPacker.h"

#include "UserServices.h"

namespace glx {

void CSVPacker::ProvideCommon(ChipInterface& itf, const ApiSet& apis, CsvKeyProvider consultKey) {
    // The key provider is moved into the lambda, so every later load hands that same provider to
    // PrefCsv::Load; an empty one, as G1 passes, is forwarded unchanged.
    itf.Provide(apis.load, std::function<ErrorInfo(CsvTextStream&, const CsvSectionMap&, const std::string&)>(
                               [this, consultKey = std::move(consultKey)](
                                   CsvTextStream& stream, const CsvSectionMap& sections, const std::string& dataType) {
                                   return m_csv.Load(stream, sections, dataType, consultKey);
                               }));
    itf.Provide(apis.flush, std::function<CsvDataResult(const std::string&)>(
                                [this](const std::string& item) { return m_csv.Flush(item); }));
    itf.Provide(apis.unpackWp, std::function<CsvDataResult()>([this] { return m_csv.UnpackWallpaper(); }));
    itf.Provide(apis.unpackLayout, std::function<CsvDataResult()>([this] { return m_csv.UnpackLayout(); }));
    itf.Provide(apis.packWp, std::function<ErrorInfo(const std::string&)>(
                                 [this](const std::string& png) { return m_csv.PackWallpaper(png); }));
    itf.Provide(apis.packLayout, std::function<ErrorInfo(const std::string&)>(
                                     [this](const std::string& db) { return m_csv.PackLayout(db); }));
}

bool CSVPackerG1::DefineInterface(ChipInterface& itf) {
    // Version detection reads only the stream and needs no codec state, so this lambda captures
    // nothing.
    itf.Provide(API_CSV_GET_VERSION, std::function<CsvVersionResult(CsvTextStream&)>(
                                         [](CsvTextStream& s) { return PrefCsv::GetVersion(s); }));
    ProvideCommon(itf,
                  {API_CSV_LOAD_DATA_G1, API_CSV_FLUSH_DATA_G1, API_CSV_UNPACK_WP_G1, API_CSV_UNPACK_LAYOUT_G1,
                   API_CSV_PACK_WP_G1, API_CSV_PACK_LAYOUT_G1},
                  {});
    return true;
}

CsvKeyProvider CSVPackerG2::KeyProvider() {
    // The callable asks the user services for a key each time a load invokes it, not once when the
    // interface is defined.
    return [] { return GetUserServices()->AskDecryptKey(); };
}

bool CSVPackerG2::DefineInterface(ChipInterface& itf) {
    ProvideCommon(itf,
                  {API_CSV_LOAD_DATA_G2, API_CSV_FLUSH_DATA_G2, API_CSV_UNPACK_WP_G2, API_CSV_UNPACK_LAYOUT_G2,
                   API_CSV_PACK_WP_G2, API_CSV_PACK_LAYOUT_G2},
                  KeyProvider());
    itf.Provide(API_CSV_UNPACK_NOTIFICATION_CFG_G2,
                std::function<CsvNotifyResult()>([this] { return m_csv.UnpackNotification(); }));
    itf.Provide(API_CSV_PACK_NOTIFICATION_CFG_G2,
                std::function<ErrorInfo(const NotifyConfig&)>(
                    [this](const NotifyConfig& c) { return m_csv.PackNotification(c); }));
    return true;
}

}  // namespace glx
