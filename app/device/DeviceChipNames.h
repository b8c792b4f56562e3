// Chip ids and API names of device communication, each declared once with its signature.
#pragma once

#include <string>

#include "ChipTypes.h"
#include "CsvTransport.h"
#include "SoapClient.h"

namespace glx {

inline constexpr const char* CHIP_ID_VELMO_SOAP_CLIENT = "chip_velmo_soap_client";

// Server text (an address, possibly with ":" and a port).
inline const Api<void(const std::string&)> API_SOAP_START_SESSION{"api_soap_start_session"};
// (method name, arguments in request order) -> (response map, error info).
inline const Api<SoapResult(const std::string&, const SoapArgs&)> API_SOAP_CALL{"api_soap_call"};

inline constexpr const char* CHIP_ID_CSV_TRANSPORTER_G1 = "chip_csv_transporter_g1";
inline constexpr const char* CHIP_ID_CSV_TRANSPORTER_G2 = "chip_csv_transporter_g2";

// Preference CSV transport, one set per machine type. Start session (server text, user name,
// password) always comes just before a download or upload of the same device.
inline const Api<void(const std::string&, const std::string&, const std::string&)> API_CSV_START_SESSION_G1{
    "api_csv_start_session_g1"};
inline const Api<CsvDownloadResult(const std::vector<std::string>&)> API_CSV_DOWNLOAD_G1{"api_csv_download_g1"};
inline const Api<ErrorInfo(const std::string&)> API_CSV_UPLOAD_G1{"api_csv_upload_g1"};
inline const Api<void(const std::string&, const std::string&, const std::string&)> API_CSV_START_SESSION_G2{
    "api_csv_start_session_g2"};
inline const Api<CsvDownloadResult(const std::vector<std::string>&)> API_CSV_DOWNLOAD_G2{"api_csv_download_g2"};
inline const Api<ErrorInfo(const std::string&)> API_CSV_UPLOAD_G2{"api_csv_upload_g2"};

}  // namespace glx
