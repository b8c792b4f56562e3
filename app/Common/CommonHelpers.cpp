/*
 * Wrappers that tie utility-library calls to this program's settings. Both password helpers read
 * their key from the AppSettings instance, which LoadInstallationSettings fills from the
 * installation file, and that function also passes the installation's default IV to the cipher
 * helpers. DownloadByHTTP turns the library's failure flag into an error info.
 */
#include "CommonHelpers.h"

#include "AppSettings.h"
#include "UtilDebug.h"
#include "UtilEncryption.h"

namespace glx::Common {

std::string AESEncryptPassword(const std::string& password) {
    return UtilEncryption::AESEncryptPassword(password, AppSettings::Instance().PasswordEncryptKey());
}

std::string AESDecryptPassword(const std::string& encrypted) {
    return UtilEncryption::AESDecryptPassword(encrypted, AppSettings::Instance().PasswordEncryptKey());
}

std::pair<std::optional<std::string>, ErrorInfo> DownloadByHTTP(const std::string& url,
                                                                const std::optional<HttpAuth>& auth,
                                                                const StrMap& headers) {
    DownloadResult r = UtilNetwork::DownloadByHTTP(url, auth, headers);
    // The body is passed back on failure as well, so only the error info tells success from
    // failure.
    if (r.failed) return {r.body, WordRef(GENERAL_FAILURE)};
    return {r.body, std::nullopt};
}

void LoadInstallationSettings(const std::string& path) {
    AppSettings::LoadInstance(path);
    const std::string& iv = AppSettings::Instance().DefaultIV();
    // An empty IV leaves the cipher's default unchanged. A non-empty IV that SetDefaultIv rejects
    // is only logged and loading goes on.
    if (!iv.empty() && !UtilEncryption::SetDefaultIv(iv))
        UtilDebug::WRN("The installation's default IV is not 16 bytes long.");
}

}  // namespace glx::Common
