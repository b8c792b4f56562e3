// Asks a device which panel generation it carries: the machine type (G1 or G2) and colour from
// its device information, and within G2 the panel kind (G2 or G2.5) from its system
// information. Every transfer starts here, so a wrong answer would send a configuration in
// the wrong format; an unclear answer is a failure, never a guess (the panel kind excepted,
// which the Part defaults to G2).
#pragma once

#include <optional>
#include <string>

#include "ConfigManagerNames.h"  // MachineTypeResult

namespace glx {

// MachineTypeResult: machine type "G1"/"G2", colour support (colorSupported, null when the device
// does not say), or GENERAL_FAILURE / internal_error.
class DeviceIdentifier {
public:
    // `host` is a device address (validated here again, so no other spelling reaches a URL).
    // The credentials go as Basic authentication when the user name is not empty; the access
    // token of the current build options goes as its header. HTTPS is tried first: the call
    // carries secrets.
    static MachineTypeResult GetMachineType(const std::string& host, const std::string& userName,
                                            const std::string& password);
    // The same with an explicit access token.
    static MachineTypeResult GetMachineType(const std::string& host, const std::string& userName,
                                            const std::string& password, const std::string& accessToken);
    // "G2" or "G2.5"; "G2" whenever the device does not answer clearly. Never fails.
    static std::string GetPanelType(const std::string& host, const std::string& userName, const std::string& password);
};

}  // namespace glx
