/*
 * Fills the settings object from a JSON file. Load first resets every field to empty, then reads
 * the file if it exists and copies each non-empty string value into the field its key names; any
 * other value leaves that field empty and logs a warning. The process-wide copy is a file-local
 * object that LoadInstance fills through std::call_once, so only the first call reads a file.
 * Instance returns that same copy whether or not it was ever loaded.
 */
#include "AppSettings.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Platform.h"
#include "UtilDebug.h"
#include "UtilJson.h"

namespace glx {

namespace {

AppSettings g_instance;
std::once_flag g_instanceOnce;

}  // namespace

void AppSettings::Load(const std::string& path) {
    *this = AppSettings();
    std::pair<const char*, std::string*> fields[] = {
        {KEY_PASSWORD_ENCRYPT_KEY, &m_passwordEncryptKey},
        {KEY_DEFAULT_IV, &m_defaultIV},
        {KEY_PRIORITY_AES_KEY, &m_priorityAesKey},
        {KEY_ACCESS_TOKEN, &m_accessToken},
        {KEY_TELVO_LOG_URL, &m_telvoLogUrl},
        {KEY_TELVO_LOG_APP_ID, &m_telvoLogAppId},
        {KEY_TELVO_LOG_APP_KEY, &m_telvoLogAppKey},
    };

    nlohmann::json doc;
    std::error_code ec;
    const auto fsPath = std::filesystem::u8path(path);
    // An error from exists counts as not found; doc then stays a null value, so the loop below
    // warns for every key.
    if (!std::filesystem::exists(fsPath, ec)) {
        GLX_WRN("Settings file \"%s\" not found.", path);
    } else {
        std::string reason;
        switch (platform::RestrictToOwner(path, &reason)) {
            case platform::OwnerOnly::Restricted:
                GLX_WRN("Settings file \"%s\" was open to other users; it is now readable by its owner only.", path);
                break;
            case platform::OwnerOnly::Failed:
                GLX_WRN("Settings file \"%s\" could not be restricted to its owner: %s", path, reason);
                break;
            case platform::OwnerOnly::AlreadyPrivate:
                break;
        }
        std::ifstream in(fsPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Parse errors are reported without the parser's text, which quotes the file's content.
        doc = UtilJson::ParseOrDiscard(ss.str());
        // A read failure, a discarded parse, or a top-level array or scalar all become an empty
        // object, so every key below is reported missing.
        if (!in || doc.is_discarded() || !doc.is_object()) {
            GLX_WRN("Settings file \"%s\" is not a JSON object.", path);
            doc = nlohmann::json::object();
        }
    }
    for (auto& [key, target] : fields) {
        auto it = doc.is_object() ? doc.find(key) : doc.end();
        if (doc.is_object() && it != doc.end() && it->is_string() && !it->get<std::string>().empty()) {
            *target = it->get<std::string>();
        } else {
            GLX_WRN("Setting \"%s\" is missing from \"%s\"; it stays empty.", key, path);
        }
    }
}

const AppSettings& AppSettings::Instance() {
    return g_instance;
}

bool AppSettings::LoadInstance(const std::string& path) {
    bool loaded = false;
    // Concurrent callers wait until the first call's Load finishes; every later call leaves loaded
    // false.
    std::call_once(g_instanceOnce, [&] {
        g_instance.Load(path);
        loaded = true;
    });
    return loaded;
}

}  // namespace glx
