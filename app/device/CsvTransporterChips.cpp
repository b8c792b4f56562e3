/*
 * Publishes each machine type's CSV transporter on the board. Both chips provide start-session,
 * download and upload entries that forward straight to the transporter they hold. The G2 chip also
 * consumes the board's SOAP start-session and call entries, and gives its transporter a
 * SoapFunctions pair that reaches them through those two members. Because the lambdas read the
 * members on each call, a SOAP client consumed after construction is still found.
 */
#include "CsvTransporterChips.h"

#include "DeviceChipNames.h"
#include "UtilDebug.h"

namespace glx {

namespace {

// The lambdas capture the transporter by reference, so the chip that owns it must outlive every
// entry provided here.
template <typename Transporter>
void ProvideTransport(ChipInterface& itf, Transporter& t,
                      const Api<void(const std::string&, const std::string&, const std::string&)>& start,
                      const Api<CsvDownloadResult(const std::vector<std::string>&)>& download,
                      const Api<ErrorInfo(const std::string&)>& upload) {
    itf.Provide(start, std::function<void(const std::string&, const std::string&, const std::string&)>(
                           [&t](const std::string& server, const std::string& user, const std::string& password) {
                               t.StartSession(server, user, password);
                           }));
    itf.Provide(download, std::function<CsvDownloadResult(const std::vector<std::string>&)>(
                              [&t](const std::vector<std::string>& items) { return t.DownloadCSV(items); }));
    itf.Provide(upload, std::function<ErrorInfo(const std::string&)>(
                            [&t](const std::string& data) { return t.UploadCSV(data); }));
}

}  // namespace

CSVTransporterG1Chip::CSVTransporterG1Chip(const std::string& chipId) : mixinChip(chipId) {}

bool CSVTransporterG1Chip::DefineInterface(ChipInterface& itf) {
    ProvideTransport(itf, m_transporter, API_CSV_START_SESSION_G1, API_CSV_DOWNLOAD_G1, API_CSV_UPLOAD_G1);
    return true;
}

CSVTransporterG2Chip::CSVTransporterG2Chip(const std::string& chipId, CsvTransportTiming timing)
    : mixinChip(chipId),
      m_transporter(SoapFunctions{[this](const std::string& server) {
                                      // Before DefineInterface has consumed the board's entry, or
                                      // when the board has none, starting a SOAP session does
                                      // nothing.
                                      if (m_soapStartSession) m_soapStartSession(server);
                                  },
                                  [this](const std::string& method, const SoapArgs& args) -> SoapResult {
                                      // Without a SOAP client, each call returns INTERNAL_ERROR.
                                      // The transfer then gets a failed call instead of invoking
                                      // an empty function.
                                      if (!m_soapCall) {
                                          GLX_ERR("No SOAP client for API \"%s\".", method);
                                          return {std::nullopt, WordRef(INTERNAL_ERROR)};
                                      }
                                      return m_soapCall(method, args);
                                  }},
                    timing) {}

bool CSVTransporterG2Chip::DefineInterface(ChipInterface& itf) {
    ProvideTransport(itf, m_transporter, API_CSV_START_SESSION_G2, API_CSV_DOWNLOAD_G2, API_CSV_UPLOAD_G2);
    // These are consumed after the transporter was built. The lambdas in the constructor read them
    // on every call, not at construction.
    itf.Consume(API_SOAP_START_SESSION, m_soapStartSession);
    itf.Consume(API_SOAP_CALL, m_soapCall);
    return true;
}

}  // namespace glx
