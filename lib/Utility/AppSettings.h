// Keys, tokens and service addresses the program needs but must not carry in its binary.
//
// They come from a settings file shipped beside the program and read once at boot. The file
// is only read: never written, its values never logged. A missing value stays empty and the
// features that need it fail cleanly (no remembered passwords, no priority upload, operation
// logs kept in the cache).
#pragma once

#include <string>

namespace glx {

class AppSettings {
public:
    static constexpr const char* DEFAULT_FILE = "GLX_Designer_Settings.json";

    static constexpr const char* KEY_PASSWORD_ENCRYPT_KEY = "password_encrypt_key";
    static constexpr const char* KEY_DEFAULT_IV = "default_iv";
    static constexpr const char* KEY_PRIORITY_AES_KEY = "priority_aes_key";
    static constexpr const char* KEY_ACCESS_TOKEN = "access_token";
    static constexpr const char* KEY_TELVO_LOG_URL = "telvo_log_url";
    static constexpr const char* KEY_TELVO_LOG_APP_ID = "telvo_log_app_id";
    static constexpr const char* KEY_TELVO_LOG_APP_KEY = "telvo_log_app_key";

    // Reads `path`; values missing from it stay empty (a warning names each such key). On hosts
    // with file modes, a file open to group or others is restricted to its owner first.
    void Load(const std::string& path = DEFAULT_FILE);

    const std::string& PasswordEncryptKey() const { return m_passwordEncryptKey; }
    const std::string& DefaultIV() const { return m_defaultIV; }
    const std::string& PriorityAesKey() const { return m_priorityAesKey; }
    const std::string& AccessToken() const { return m_accessToken; }
    const std::string& TelvoLogUrl() const { return m_telvoLogUrl; }
    const std::string& TelvoLogAppId() const { return m_telvoLogAppId; }
    const std::string& TelvoLogAppKey() const { return m_telvoLogAppKey; }

    // The program's settings. LoadInstance reads the file the first time it is called and does
    // nothing afterwards (returns false then).
    static const AppSettings& Instance();
    static bool LoadInstance(const std::string& path = DEFAULT_FILE);

private:
    std::string m_passwordEncryptKey;
    std::string m_defaultIV;
    std::string m_priorityAesKey;
    std::string m_accessToken;
    std::string m_telvoLogUrl;
    std::string m_telvoLogAppId;
    std::string m_telvoLogAppKey;
};

}  // namespace glx
