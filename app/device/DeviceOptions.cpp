/*
 * Builds the build options from an XML options document plus the installation settings, and keeps
 * one process-wide current copy behind a mutex. Load runs ReadDocument, which takes only the
 * log-service URL from the document and warns about secrets it finds there. Load then lays the
 * settings over the result. LoadOptions feeds in the embedded document at boot. Current and
 * SetCurrent copy the whole struct under the lock, so a reader holds a snapshot that a later
 * SetCurrent leaves untouched.
 */
#include "DeviceOptions.h"

#include <mutex>

#include "AppSettings.h"
#include "BuildOptionsDocument.h"
#include "UtilDebug.h"
#include "XmlSimple.h"

namespace glx {

namespace {

// Guards g_current; every read and write of it goes through Current or SetCurrent.
std::mutex g_mutex;
BuildOptions g_current;  // guarded by g_mutex

// Only the element name is logged, never its value, and nothing is copied into the options.
void IgnoreSecret(const nlohmann::json& parent, const char* element) {
    if (parent.is_object() && parent.contains(element))
        GLX_WRN("The build options carry \"%s\"; it is ignored, the settings file supplies it.", element);
}

// Any early return leaves `out` as it came in; called from Load, that means an all-empty
// BuildOptions.
void ReadDocument(std::string_view document, BuildOptions& out) {
    auto [doc, err] = XmlSimple::ParseString(document);
    if (err) {
        GLX_ERR("Failed in parsing xml of building options.");
        return;
    }
    if (!doc.contains("options")) {
        GLX_ERR("Invalid building options data.");
        return;
    }
    const nlohmann::json& options = doc["options"];
    // A missing telvo_log block is logged at debug level only and is not treated as an error.
    if (!options.is_object() || !options.contains("telvo_log")) {
        UtilDebug::DBG("No TELVO log options.");
    } else {
        const nlohmann::json& telvo = options["telvo_log"];
        // A url that is absent or not a string is skipped silently and the field stays empty.
        if (telvo.is_object() && telvo.contains("url") && telvo["url"].is_string())
            out.telvoLogUrl = telvo["url"].get<std::string>();
        IgnoreSecret(telvo, "app_id");
        IgnoreSecret(telvo, "app_key");
    }
    if (!options.is_object() || !options.contains("access_token")) {
        UtilDebug::DBG("No options for access.");
    } else {
        // The token is only reported and never read from the document; the settings supply it in
        // Load.
        IgnoreSecret(options, "access_token");
    }
}

}  // namespace

BuildOptions DeviceOptions::Load(std::string_view document, const AppSettings& settings) {
    BuildOptions out;
    try {
        ReadDocument(document, out);
    } catch (...) {
        // If anything throws after the URL was read, the reset discards it too, so a failing
        // document contributes nothing.
        out = BuildOptions{};
        GLX_ERR("Failed in reading the building options: %s", UtilDebug::GetExceptionMsg());
    }
    // A non-empty settings URL overrides the document's URL. The id, key and token are always
    // taken from the settings, even when they are empty.
    if (!settings.TelvoLogUrl().empty()) out.telvoLogUrl = settings.TelvoLogUrl();
    out.telvoLogAppId = settings.TelvoLogAppId();
    out.telvoLogAppKey = settings.TelvoLogAppKey();
    out.accessToken = settings.AccessToken();
    return out;
}

void DeviceOptions::LoadOptions() {
    SetCurrent(Load(BUILD_OPTIONS_DOCUMENT, AppSettings::Instance()));
}

BuildOptions DeviceOptions::Current() {
    std::lock_guard<std::mutex> lk(g_mutex);
    return g_current;
}

void DeviceOptions::SetCurrent(const BuildOptions& options) {
    std::lock_guard<std::mutex> lk(g_mutex);
    g_current = options;
}

}  // namespace glx
