// Helpers of the constants class that sit on top of the utility library: stored passwords,
// downloads reported as error infos, URL masking for logs.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ErrorInfo.h"
#include "UtilNetwork.h"

namespace glx::Common {

// Stored device passwords, encrypted with the installation's key; "" when no key is set or
// on any failure (a damaged stored value simply shows an empty password field).
std::string AESEncryptPassword(const std::string& password);
std::string AESDecryptPassword(const std::string& encrypted);

// GET with the device time-out and the HTTPS fallback; GENERAL_FAILURE on a transport failure
// or a status other than 200 (the body is still returned then).
std::pair<std::optional<std::string>, ErrorInfo> DownloadByHTTP(const std::string& url,
                                                                const std::optional<HttpAuth>& auth = std::nullopt,
                                                                const StrMap& headers = {});

inline std::string HideURLPassword(const std::string& url) {
    return UtilNetwork::HideURLPassword(url);
}
inline std::string ExtractHostIP(const std::string& host) {
    return UtilNetwork::ExtractHostIP(host);
}

// Reads the installation's settings once and hands the default IV to the cipher helpers.
void LoadInstallationSettings(const std::string& path);

}  // namespace glx::Common
