// The build options: the operation-log service address, its application id and key, and the
// device access token.
//
// The address is no secret and comes embedded with the build (an XML document of the options);
// the id, key and token are secrets and come only from the installation's settings file. A
// secret found in the embedded document is ignored, so none ever travels inside the binary.
// The options are read once at boot, before the first device or log-service call.
#pragma once

#include <string>
#include <string_view>

namespace glx {

class AppSettings;

struct BuildOptions {
    std::string telvoLogUrl;
    std::string telvoLogAppId;
    std::string telvoLogAppKey;
    std::string accessToken;  // 172 Base64 characters; never logged
};

class DeviceOptions {
public:
    // The options from an options document and the settings. A document that cannot be read
    // leaves its values empty; the program goes on.
    static BuildOptions Load(std::string_view document, const AppSettings& settings);
    // Boot: the embedded document and the installation's settings become the current options.
    static void LoadOptions();

    static BuildOptions Current();
    static void SetCurrent(const BuildOptions& options);
};

}  // namespace glx
