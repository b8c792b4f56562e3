/*
 * Identifies a device over the network from its address. GetMachineType reads the
 * device-information JSON over HTTP and returns the machine generation and colour text, or an
 * error word. GetPanelType reads the system-information XML over HTTPS on the install port and
 * maps its display kind to a panel type; on any failure it falls back to the default. Both run the
 * host through UrlHost first, so only a validated address with leading zeros removed is used in a
 * URL.
 */
#include "DeviceIdentifier.h"

#include "DeviceAccess.h"
#include "DeviceConst.h"
#include "DeviceOptions.h"
#include "DevicePorts.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilJson.h"
#include "UtilNetwork.h"
#include "XmlSimple.h"

namespace glx {

namespace {

// The address as it may enter a URL: validated and without leading zeros.
std::optional<std::string> UrlHost(const std::string& host) {
    // A port is allowed, so the normalised address may keep ":port"; an invalid address gives null
    // and is logged.
    auto [normalised, err] = DeviceAccess::IsAddressFormatValid(host, true);
    if (err) GLX_ERR("Not a device address: \"%s\".", UtilDebug::EscapeControl(host));
    return normalised;
}

// Both the machine type and the colour are null; only the error word is set.
MachineTypeResult Failed(const char* id) {
    return {std::nullopt, std::nullopt, WordRef(id)};
}

}  // namespace

MachineTypeResult DeviceIdentifier::GetMachineType(const std::string& host, const std::string& userName,
                                                   const std::string& password) {
    // This overload takes the access token from the current device options.
    return GetMachineType(host, userName, password, DeviceOptions::Current().accessToken);
}

MachineTypeResult DeviceIdentifier::GetMachineType(const std::string& host, const std::string& userName,
                                                   const std::string& password, const std::string& accessToken) {
    try {
        const std::optional<std::string> address = UrlHost(host);
        // An invalid address is a general failure, the same as an unreachable device.
        if (!address) return Failed(GENERAL_FAILURE);
        const std::string url = Format("http://%s/%s", *address, DeviceConst::DEVICE_INFO_URI);
        const StrMap headers{{DeviceConst::ZANDOR_HTTP_TOKEN_HEADER, accessToken}};
        std::optional<HttpAuth> auth;
        // Basic authentication is sent only when a user name is given.
        if (!userName.empty()) auth = HttpAuth{userName, password};
        // The lambda is called for each URL the HttpsFirst fallback policy tries.
        HttpResult r = UtilNetwork::RequestWithFallback(FallbackPolicy::HttpsFirst, url, [&](const std::string& u) {
            return UtilNetwork::HTTPGet(u, std::nullopt, false, UtilNetwork::HTTP_DFT_TIMEOUT, auth, headers);
        });
        if (r.second) {
            UtilDebug::ERR(r.second->text);
            GLX_ERR("Failed to identify machine type.");
            return Failed(GENERAL_FAILURE);
        }
        const HttpResponse& resp = *r.first;
        if (resp.status != UtilNetwork::HTTP_OK) {
            GLX_ERR("Failed to identify machine type. Status code: %d.", resp.status);
            return Failed(GENERAL_FAILURE);
        }
        auto [info, parseErr] = UtilJson::LoadFromString(resp.body);
        if (parseErr) {
            GLX_ERR("Failed to identify machine type. Invalid json data.");
            return Failed(INTERNAL_ERROR);
        }
        // The is_object tests come before the lookups, so a reply that is not a JSON object fails
        // cleanly here.
        if (!info.is_object() || !info.contains(DeviceConst::KEY_DEVICE_DESCRIPTION) ||
            !info.contains(DeviceConst::KEY_PLOTTER) || !info[DeviceConst::KEY_DEVICE_DESCRIPTION].is_object() ||
            !info[DeviceConst::KEY_PLOTTER].is_object()) {
            GLX_ERR("Failed to identify machine type. The device information lacks %s or %s.",
                    DeviceConst::KEY_DEVICE_DESCRIPTION, DeviceConst::KEY_PLOTTER);
            return Failed(INTERNAL_ERROR);
        }
        MachineTypeResult out;
        // Only the presence of paperSizeType matters, not its value: if present the device is G2,
        // otherwise G1.
        out.machineType = info[DeviceConst::KEY_DEVICE_DESCRIPTION].contains(DeviceConst::KEY_PAPER_SIZE_TYPE)
                              ? Common::ZANDOR_VERSION_G2
                              : Common::ZANDOR_VERSION_G1;
        const nlohmann::json& plotter = info[DeviceConst::KEY_PLOTTER];
        if (plotter.contains(DeviceConst::KEY_COLOR_SUPPORTED)) {
            const nlohmann::json& colour = plotter[DeviceConst::KEY_COLOR_SUPPORTED];
            // A string is kept as it is, and any other non-null value is kept as its JSON text
            // (true becomes "true"); a missing or null value leaves the colour empty, and it is
            // logged as "unknown".
            if (colour.is_string()) {
                out.color = colour.get<std::string>();
            } else if (!colour.is_null()) {
                out.color = colour.dump();
            }
        }
        GLX_DBG("Machine type of %s: %s, colour: %s.", *address, *out.machineType, out.color.value_or("unknown"));
        return out;
    } catch (...) {
        GLX_ERR("Failed to identify machine type: %s", UtilDebug::GetExceptionMsg());
        return Failed(INTERNAL_ERROR);
    }
}

std::string DeviceIdentifier::GetPanelType(const std::string& host, const std::string& userName,
                                           const std::string& password) {
    // This default is what every failure path returns.
    std::string panelType = Common::PANEL_TYPE_DEFAULT;
    try {
        const std::optional<std::string> address = UrlHost(host);
        if (!address) return panelType;
        // The port goes through DevicePorts::Map, so tests can move it; the non-VM install port is
        // always used.
        const std::string url =
            Format("https://%s:%d/%s", UtilNetwork::ExtractHostIP(*address),
                   DevicePorts::Map(DeviceConst::INSTALL_PORT_NO_VM), DeviceConst::DM_URI_SYSTEM_INFO);
        const StrMap headers{{DeviceConst::APK_REQUEST_HEADER, DeviceConst::APK_REQUEST_ENABLE}};
        // Authentication is always sent here, even with an empty user name, and the wait is
        // PANEL_TYPE_TIMEOUT (60000 ms).
        auto [resp, err] = UtilNetwork::HTTPGet(url, std::nullopt, false, DeviceConst::PANEL_TYPE_TIMEOUT,
                                                HttpAuth{userName, password}, headers);
        if (err) {
            GLX_WRN("No system information from %s: %s", *address, err->text);
            return panelType;
        }
        if (resp->status != UtilNetwork::HTTP_OK) {
            GLX_ERR("Failed. Server replied with: %d.", resp->status);
            return panelType;
        }
        auto [doc, parseErr] = XmlSimple::ParseString(resp->body);
        if (parseErr) return panelType;
        const nlohmann::json* node = &doc;
        // This walks entry, then componentSystemInfo, then displayKind; a missing level keeps the
        // default.
        for (const char* name :
             {DeviceConst::XML_ENTRY, DeviceConst::XML_COMPONENT_SYSTEM_INFO, DeviceConst::XML_DISPLAY_KIND}) {
            if (!node->is_object() || !node->contains(name)) {
                GLX_WRN("The system information of %s names no display kind.", *address);
                return panelType;
            }
            node = &(*node)[name];
        }
        if (!node->is_string()) return panelType;
        const std::string kind = node->get<std::string>();
        // Every matching entry overwrites the result, so the last match in PANEL_STR_MAP wins;
        // with no match the default stays.
        for (const auto& [type, display] : Common::PANEL_STR_MAP) {
            if (display == kind) panelType = std::string(type);
        }
        GLX_DBG("Panel type of %s: %s (display kind \"%s\").", *address, panelType, UtilDebug::EscapeControl(kind));
    } catch (...) {
        GLX_ERR("Failed to read the panel type: %s", UtilDebug::GetExceptionMsg());
    }
    return panelType;
}

}  // namespace glx
