// Chip ids and API names of device communication, each declared once with its signature.
#pragma once

#include <string>

#include "ChipTypes.h"
#include "SoapClient.h"

namespace glx {

inline constexpr const char* CHIP_ID_VELMO_SOAP_CLIENT = "chip_velmo_soap_client";

// Server text (an address, possibly with ":" and a port).
inline const Api<void(const std::string&)> API_SOAP_START_SESSION{"api_soap_start_session"};
// (method name, arguments in request order) -> (response map, error info).
inline const Api<SoapResult(const std::string&, const SoapArgs&)> API_SOAP_CALL{"api_soap_call"};

}  // namespace glx
