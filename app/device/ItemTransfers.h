// The small device services beside the preference CSV: the function-priority list, the
// configuration documents of the two dealer apps, the app list and the SMTP property. Each
// download answers (raw data, error info) and each upload an error info.
//
// Calls that carry a secret (the priority upload's encrypted password, MeterPost's Basic login,
// the SMTP property's login and access token) try HTTPS first, so a device that speaks TLS never
// receives them in the clear; calls without secrets keep the plain-first order. Device replies
// are logged cut and with e-mail addresses masked; passwords and tokens never reach the log.
//
// A plain object without state shared between devices: one per device lets several devices be
// served at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ErrorInfo.h"

namespace glx {

// (raw data, null) or (null, error info).
using ItemDownload = std::pair<std::optional<std::string>, ErrorInfo>;

// An upload failure that replaces the item's usual upload error: (failure code, item text id).
struct SpecialUploadError {
    std::string code;
    std::string itemId;
    bool operator==(const SpecialUploadError&) const = default;
};

class ItemTransfers {
public:
    // Told a failure code and its arguments when an operation decides the user message itself.
    using FailureSink = std::function<void(const std::string& code, const std::vector<std::string>& args)>;

    struct Secrets {
        std::string accessToken;     // the device access token header
        std::string priorityAesKey;  // 16 ASCII characters shared with the priority service
    };

    explicit ItemTransfers(FailureSink onFailure = {});
    // The installation's secrets (build options and settings file) are used unless set here.
    void SetSecrets(Secrets secrets) { m_secrets = std::move(secrets); }
    // The colour of the identified device ("full_color", another value, or null when unknown).
    void SetColor(std::optional<std::string> color) { m_color = std::move(color); }

    ItemDownload DownloadPriority(const std::string& host);
    ErrorInfo UploadPriority(const std::string& host, const std::string& user, const std::string& password,
                             const std::string& document);

    ItemDownload DownloadMeterPost(const std::string& host, const std::string& user, const std::string& password);
    ItemDownload DownloadDealerInfo(const std::string& host, const std::string& user, const std::string& password);
    ItemDownload DownloadBulletin(const std::string& host, const std::string& user, const std::string& password);
    ErrorInfo UploadMeterPost(const std::string& host, const std::string& user, const std::string& password,
                              const std::string& document);
    ErrorInfo UploadDealerInfo(const std::string& host, const std::string& user, const std::string& password,
                               const std::string& document);
    ErrorInfo UploadBulletin(const std::string& host, const std::string& user, const std::string& password,
                             const std::string& document);

    // The DealerDesk app's list, else MeterPost's: a ZIP archive.
    ItemDownload DownloadAppList(const std::string& address, const std::string& user, const std::string& password);

    ItemDownload DownloadSmtp(const std::string& host, const std::string& user, const std::string& password);
    ErrorInfo UploadSmtp(const std::string& host, const std::string& user, const std::string& password,
                         const std::string& document);

    // The special error the last upload left, cleared by taking it.
    std::optional<SpecialUploadError> TakeSpecialError();

    // A MeterPost document as a device of `color` delivers it: unchanged for "full_color";
    // otherwise with the toner warnings switched off. (document, null) or (null, GENERAL_FAILURE).
    static ItemDownload RewriteMeterPost(const std::string& body, const std::optional<std::string>& color);
    // The form body of a priority upload: "priority-func-id=<value>" (empty for null); null when
    // the document is not JSON.
    static std::optional<std::string> PriorityFormBody(const std::string& document);
    // Base64 of the AES-128-CBC cipher of the password (IV from the key); null on failure.
    static std::optional<std::string> EncryptPriorityPassword(const std::string& password, const std::string& key);

private:
    Secrets CurrentSecrets() const;
    ItemDownload ReadDealerConfig(const std::string& host, const std::string& app, const std::string& name);
    ErrorInfo WriteDealerConfig(const std::string& host, const std::string& app, const std::string& user,
                                const std::string& password, const std::string& document, bool withLogin);
    void Fire(const std::string& code, const std::vector<std::string>& args) const;

    FailureSink m_onFailure;
    std::optional<Secrets> m_secrets;
    std::optional<std::string> m_color;
    std::optional<SpecialUploadError> m_special;
};

}  // namespace glx
