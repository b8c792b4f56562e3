/*
 * Carries out one device's transfers of the priority list, the dealer-app configurations, the app
 * list and the SMTP property over UtilNetwork. Every public method first normalises the host
 * through UrlHost, and an invalid host fails before any request is sent. Device and network
 * failures give GENERAL_FAILURE, while local parse, encryption and exception failures give
 * INTERNAL_ERROR through function-try-blocks. Secrets come from CurrentSecrets on each call.
 * UploadPriority may leave a special error, which the caller collects afterwards with
 * TakeSpecialError. DownloadSmtp can report its own user message through the failure sink.
 */
#include "ItemTransfers.h"

#include "AppSettings.h"
#include "ConfigManagerNames.h"
#include "DealerAppDocs.h"
#include "DeviceAccess.h"
#include "DeviceConst.h"
#include "DeviceOptions.h"
#include "NetDataNames.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilEncryption.h"
#include "UtilJson.h"
#include "UtilNetwork.h"

namespace glx {

namespace {

// The address as it may enter a URL: validated and without leading zeros.
std::optional<std::string> UrlHost(const std::string& host) {
    // The raw input is logged escaped, so control characters in a bad address cannot break a log
    // line; callers stop at a null result.
    auto [normalised, err] = DeviceAccess::IsAddressFormatValid(host, true);
    if (err) GLX_ERR("Not a device address: \"%s\".", UtilDebug::EscapeControl(host));
    return normalised;
}

// Used for failures on the device or network side; Internal below is used for local failures such
// as parsing, encryption and exceptions.
ErrorInfo General() {
    return WordRef(GENERAL_FAILURE);
}
ErrorInfo Internal() {
    return WordRef(INTERNAL_ERROR);
}
// The default argument is evaluated on each call, so each failure carries a fresh ErrorInfo.
ItemDownload DownloadFailed(ErrorInfo error = General()) {
    return {std::nullopt, std::move(error)};
}

std::optional<HttpAuth> LoginOf(const std::string& user, const std::string& password) {
    // An empty user name means the request goes without Basic authentication, and the password is
    // dropped even when it is not empty.
    if (user.empty()) return std::nullopt;
    return HttpAuth{user, password};
}

// A device reply as it may be logged.
std::string Dump(std::string_view body) {
    // E-mail addresses are masked before control characters are escaped.
    return UtilDebug::EscapeControl(UtilDebug::MaskEmail(body));
}

// The "status" text of a dealer app's JSON failure reply.
void LogDealerReply(const std::string& body) {
    auto [doc, err] = UtilJson::LoadFromString(body);
    if (err || !doc.is_object()) {
        GLX_ERR("Invalid server reply.");
        return;
    }
    auto it = doc.find(DeviceConst::DEALER_REPLY_KEY);
    // A string status is logged as it is, any other JSON value as its JSON text (the number 3 logs
    // "3"), and a missing key logs an empty value.
    const std::string status = it == doc.end() ? std::string() : it->is_string() ? it->get<std::string>() : it->dump();
    GLX_ERR("HTTP POST failed. Server reply:\n <%s>.", Dump(status));
}

}  // namespace

// The sink may be empty; Fire checks it before calling.
ItemTransfers::ItemTransfers(FailureSink onFailure) : m_onFailure(std::move(onFailure)) {}

ItemTransfers::Secrets ItemTransfers::CurrentSecrets() const {
    // A set override replaces both secrets. Otherwise the token is read from a fresh DeviceOptions
    // snapshot and the key from the settings on every call.
    if (m_secrets) return *m_secrets;
    return {DeviceOptions::Current().accessToken, AppSettings::Instance().PriorityAesKey()};
}

void ItemTransfers::Fire(const std::string& code, const std::vector<std::string>& args) const {
    if (m_onFailure) m_onFailure(code, args);
}

std::optional<SpecialUploadError> ItemTransfers::TakeSpecialError() {
    // Returns the stored error and clears it, so a second call without a new upload yields null.
    return std::exchange(m_special, std::nullopt);
}

// ---- Function priority --------------------------------------------------------------------------

ItemDownload ItemTransfers::DownloadPriority(const std::string& host) try {
    const std::optional<std::string> address = UrlHost(host);
    if (!address) return DownloadFailed();
    // A plain GET without login, with the reply capped by REPLY_LIMIT_TEXT. Unlike
    // ReadDealerConfig, an empty body is accepted here.
    DownloadResult r = UtilNetwork::DownloadByHTTP(Format("http://%s/%s", *address, DeviceConst::PRIORITY_PATH),
                                                   std::nullopt, {}, UtilNetwork::REPLY_LIMIT_TEXT);
    if (r.failed || !r.body) return DownloadFailed();
    return {std::move(r.body), std::nullopt};
} catch (...) {
    GLX_ERR("Failed in downloading the priority list: %s", UtilDebug::GetExceptionMsg());
    return DownloadFailed(Internal());
}

std::optional<std::string> ItemTransfers::PriorityFormBody(const std::string& document) {
    auto [doc, err] = UtilJson::LoadFromString(document);
    if (err || !doc.is_object()) return std::nullopt;
    // A null or missing id goes as an empty value: the device then keeps no priority function.
    std::string id;
    auto it = doc.find(Common::PRIORITY_FUNC_ID);
    // For example, {"priority-func-id": 5} gives id "5", a string "abc" gives "abc", and null or a
    // missing key gives "". Any non-string value goes as its JSON text.
    if (it != doc.end() && !it->is_null()) id = it->is_string() ? it->get<std::string>() : it->dump();
    return UtilNetwork::URLEncode({{Common::PRIORITY_FUNC_ID, id}});
}

std::optional<std::string> ItemTransfers::EncryptPriorityPassword(const std::string& password, const std::string& key) {
    // An empty key yields null before any encryption; UploadPriority then returns INTERNAL_ERROR
    // without contacting the device.
    if (key.empty()) return std::nullopt;
    auto cipher = UtilEncryption::AESEncrypt2(password, key, false, UtilEncryption::CreateAESIv(key));
    if (!cipher.ok()) return std::nullopt;
    return UtilEncryption::Base64Encrypt(*cipher.value);
}

ErrorInfo ItemTransfers::UploadPriority(const std::string& host, const std::string& user, const std::string& password,
                                        const std::string& document) try {
    // Cleared first so a special error left by an earlier upload cannot be mistaken for this
    // one's.
    m_special.reset();
    const std::optional<std::string> address = UrlHost(host);
    if (!address) return General();
    // The body is checked and the password encrypted before any request, so these failures never
    // reach the device and count as INTERNAL_ERROR.
    const std::optional<std::string> body = PriorityFormBody(document);
    if (!body) {
        GLX_ERR("Invalid priority data found.");
        return Internal();
    }
    const std::optional<std::string> secret = EncryptPriorityPassword(password, CurrentSecrets().priorityAesKey);
    if (!secret) {
        GLX_ERR("Failed in encrypting password for priority function.");
        return Internal();
    }
    // The password travels encrypted inside the priority header as "user:cipher", not as Basic
    // authentication.
    const StrMap headers{{"Host", *address},
                         {"Content-Type", DeviceConst::FORM_CONTENT_TYPE},
                         {DeviceConst::PRIORITY_AUTH_HEADER, user + ":" + *secret}};
    GLX_DBG("Uploading the priority function to \"%s\", headers: %s.", *address,
            nlohmann::json(UtilNetwork::MaskHeaders(headers)).dump());
    const std::string url = Format("http://%s/%s", *address, DeviceConst::PRIORITY_PATH);
    HttpResult r = UtilNetwork::RequestWithFallback(FallbackPolicy::HttpsFirst, url, [&](const std::string& u) {
        return UtilNetwork::HTTPPost(u, *body, std::nullopt, headers, false, UtilNetwork::HTTP_DFT_TIMEOUT);
    });
    // r.second is a transport-level error with no usable response; otherwise the response in
    // r.first is read directly.
    if (r.second) {
        UtilDebug::ERR(r.second->text);
        GLX_ERR("Failed in uploading priority data.");
        return General();
    }
    const int status = r.first->status;
    // Statuses 200, 201 and 202 all count as success.
    if (status == UtilNetwork::HTTP_OK || status == UtilNetwork::HTTP_CREATED || status == UtilNetwork::HTTP_ACCEPTED)
        return std::nullopt;
    // Only a 500 status records the busy error. The return value stays GENERAL_FAILURE, and the
    // caller swaps in the special error through TakeSpecialError. Any other status, such as 403,
    // leaves m_special empty.
    if (status == UtilNetwork::HTTP_SERVER_ERROR)
        m_special = SpecialUploadError{Common::FERROR_UPLOAD_FAILED_FOR_BUSY, Common::IO_TEXT_PRIORITY};
    GLX_ERR("HTTP error with response code: %d.", status);
    GLX_ERR("%s", Dump(r.first->body));
    return General();
} catch (...) {
    GLX_ERR("Failed in uploading priority data: %s", UtilDebug::GetExceptionMsg());
    return Internal();
}

// ---- Dealer-app configuration -------------------------------------------------------------------

ItemDownload ItemTransfers::ReadDealerConfig(const std::string& host, const std::string& app, const std::string& name) {
    const std::optional<std::string> address = UrlHost(host);
    if (!address) return DownloadFailed();
    // An empty name requests the app's whole configuration. Otherwise the name goes as a single
    // query argument, as in ".../<get>?<arg>=<name>".
    const std::string url = name.empty()
                                ? Format("http://%s/%s/%s", *address, app, DeviceConst::DEALER_GET_CONFIG)
                                : Format("http://%s/%s/%s?%s=%s", *address, app, DeviceConst::DEALER_GET_CONFIG,
                                         DeviceConst::DEALER_CONFIG_NAME_ARG, name);
    DownloadResult r = UtilNetwork::DownloadByHTTP(url, std::nullopt, {}, UtilNetwork::REPLY_LIMIT_TEXT);
    if (r.failed || !r.body) return DownloadFailed();
    // An empty reply counts as a failure, so callers never receive an empty configuration.
    if (r.body->empty()) {
        GLX_ERR("Blank data downloaded from app.");
        return DownloadFailed();
    }
    GLX_DBG("Configuration of %s: %s", app, Dump(*r.body));
    return {std::move(r.body), std::nullopt};
}

ItemDownload ItemTransfers::RewriteMeterPost(const std::string& body, const std::optional<std::string>& color) {
    // A full-colour device gets the body back unparsed, even if it is not valid JSON. A null
    // colour counts as not full colour and is rewritten.
    if (color && *color == DeviceConst::ZANDOR_DEV_FULL_COLOR) return {body, std::nullopt};
    auto [doc, err] = UtilJson::LoadFromString(body);
    if (err || !doc.is_object()) {
        GLX_ERR("MeterPost config is wrong.");
        return DownloadFailed();
    }
    auto top = doc.find(Common::METERPOST_TOP_KEY);
    if (top == doc.end()) {
        GLX_ERR("MeterPost config is wrong.");
        return DownloadFailed();
    }
    // The warning is replaced only when the top value is an object that already holds the key; a
    // top value of any other kind is saved back unchanged.
    if (top->is_object() && top->contains(DeviceConst::TONER_WARNING_KEY))
        (*top)[DeviceConst::TONER_WARNING_KEY] = DealerAppDocs::DefaultTonerWarning();
    auto [text, writeErr] = UtilJson::SaveToJsonString(doc);
    if (writeErr) return DownloadFailed();
    return {std::move(text), std::nullopt};
}

ItemDownload ItemTransfers::DownloadMeterPost(const std::string& host, const std::string&, const std::string&) try {
    // The user and password are unused, so the read goes without login; m_color must be set
    // through SetColor beforehand, or the document is rewritten.
    ItemDownload read = ReadDealerConfig(host, DeviceConst::METERPOST_PATH, "");
    // A failed read is passed through with its own error.
    if (read.second) return read;
    return RewriteMeterPost(*read.first, m_color);
} catch (...) {
    GLX_ERR("Failed in downloading the MeterPost configuration: %s", UtilDebug::GetExceptionMsg());
    return DownloadFailed(Internal());
}

ItemDownload ItemTransfers::DownloadDealerInfo(const std::string& host, const std::string&, const std::string&) try {
    return ReadDealerConfig(host, DeviceConst::DEALERDESK_PATH, DeviceConst::DEALER_CONFIG_DEALER_INFO);
} catch (...) {
    GLX_ERR("Failed in downloading the dealer information: %s", UtilDebug::GetExceptionMsg());
    return DownloadFailed(Internal());
}

ItemDownload ItemTransfers::DownloadBulletin(const std::string& host, const std::string&, const std::string&) try {
    return ReadDealerConfig(host, DeviceConst::DEALERDESK_PATH, DeviceConst::DEALER_CONFIG_BULLETIN);
} catch (...) {
    GLX_ERR("Failed in downloading the bulletin: %s", UtilDebug::GetExceptionMsg());
    return DownloadFailed(Internal());
}

ErrorInfo ItemTransfers::WriteDealerConfig(const std::string& host, const std::string& app, const std::string& user,
                                           const std::string& password, const std::string& document,
                                           bool withLogin) try {
    const std::optional<std::string> address = UrlHost(host);
    if (!address) return General();
    const std::string url = Format("http://%s/%s/%s", *address, app, DeviceConst::DEALER_SET_CONFIG);
    GLX_DBG("Uploading %s config to \"%s\".", app, *address);
    // Only MeterPost uploads pass withLogin, so DealerDesk uploads never send credentials whatever
    // the user name.
    const std::optional<HttpAuth> auth = withLogin ? LoginOf(user, password) : std::nullopt;
    // A login is a secret: it goes over TLS whenever the device speaks it.
    const FallbackPolicy policy = auth ? FallbackPolicy::HttpsFirst : FallbackPolicy::HttpThenHttps;
    HttpResult r = UtilNetwork::RequestWithFallback(policy, url, [&](const std::string& u) {
        return UtilNetwork::HTTPPost(u, document, auth, {}, false, UtilNetwork::HTTP_DFT_TIMEOUT);
    });
    if (r.second) {
        UtilDebug::ERR(r.second->text);
        GLX_ERR("Errors in HTTP posting to \"%s\"!", UtilNetwork::HideURLPassword(url));
        return General();
    }
    const HttpResponse& resp = *r.first;
    // Only 200 counts as success here, unlike the priority upload.
    if (resp.status == UtilNetwork::HTTP_OK) return std::nullopt;
    // A 400 or 500 status with a body gets its status text logged; every failure still returns
    // GENERAL_FAILURE.
    if ((resp.status == UtilNetwork::HTTP_BAD_REQUEST || resp.status == UtilNetwork::HTTP_SERVER_ERROR) &&
        !resp.body.empty()) {
        LogDealerReply(resp.body);
        return General();
    }
    GLX_ERR("Failed in HTTP posting due to unknown reasons.");
    return General();
} catch (...) {
    GLX_ERR("Failed in uploading the %s configuration: %s", app, UtilDebug::GetExceptionMsg());
    return Internal();
}

ErrorInfo ItemTransfers::UploadMeterPost(const std::string& host, const std::string& user, const std::string& password,
                                         const std::string& document) {
    return WriteDealerConfig(host, DeviceConst::METERPOST_PATH, user, password, document, true);
}

ErrorInfo ItemTransfers::UploadDealerInfo(const std::string& host, const std::string& user, const std::string& password,
                                          const std::string& document) {
    return WriteDealerConfig(host, DeviceConst::DEALERDESK_PATH, user, password, document, false);
}

ErrorInfo ItemTransfers::UploadBulletin(const std::string& host, const std::string& user, const std::string& password,
                                        const std::string& document) {
    return WriteDealerConfig(host, DeviceConst::DEALERDESK_PATH, user, password, document, false);
}

// ---- App list -----------------------------------------------------------------------------------

ItemDownload ItemTransfers::DownloadAppList(const std::string& address, const std::string&, const std::string&) try {
    const std::optional<std::string> host = UrlHost(address);
    if (!host) return DownloadFailed();
    // Either dealer app keeps the list; a device may carry only one of them.
    for (const char* app : {DeviceConst::DEALERDESK_PATH, DeviceConst::METERPOST_PATH}) {
        DownloadResult r =
            UtilNetwork::DownloadByHTTP(Format("http://%s/%s/%s", *host, app, DeviceConst::DEALER_GET_APP_LIST));
        if (!r.failed && r.body) return {std::move(r.body), std::nullopt};
        GLX_WRN("No app list from %s.", app);
    }
    return DownloadFailed();
} catch (...) {
    GLX_ERR("Failed in downloading the app list: %s", UtilDebug::GetExceptionMsg());
    return DownloadFailed(Internal());
}

// ---- SMTP property ------------------------------------------------------------------------------

ItemDownload ItemTransfers::DownloadSmtp(const std::string& host, const std::string& user,
                                         const std::string& password) try {
    const std::optional<std::string> address = UrlHost(host);
    if (!address) return DownloadFailed();
    const std::string url = Format("http://%s/%s", *address, DeviceConst::SMTP_PROPERTY_URI);
    // The access-token header is sent on every call, even when empty. The Basic login is added
    // only when a user name is given.
    const StrMap headers{{DeviceConst::ZANDOR_HTTP_TOKEN_HEADER, CurrentSecrets().accessToken}};
    const std::optional<HttpAuth> auth = LoginOf(user, password);
    HttpResult r = UtilNetwork::RequestWithFallback(FallbackPolicy::HttpsFirst, url, [&](const std::string& u) {
        return UtilNetwork::HTTPGet(u, std::nullopt, false, UtilNetwork::HTTP_DFT_TIMEOUT, auth, headers);
    });
    if (r.second) {
        UtilDebug::ERR(r.second->text);
        GLX_ERR("Failed in downloading the SMTP settings.");
        return DownloadFailed();
    }
    // Any status other than 200 fails, including other 2xx codes.
    if (r.first->status != UtilNetwork::HTTP_OK) {
        GLX_ERR("Failed in downloading the SMTP settings. Status code: %d.", r.first->status);
        return DownloadFailed();
    }
    std::string& body = r.first->body;
    if (body.empty()) {
        GLX_ERR("Blank data downloaded for SMTP.");
        return DownloadFailed();
    }
    // Each name on the check list must occur somewhere in the body as plain text; the body is not
    // parsed. The first missing name ends the download.
    for (std::string_view name : DeviceConst::SMTP_CHECK_LIST) {
        if (body.find(name) != std::string::npos) continue;
        GLX_ERR("SMTP download failed, item %s is invalid.", std::string(name));
        // The identification failure is the message the user sees; the caller adds none.
        Fire(Common::FERROR_IDENTIFY_MACHINE_TYPE, {host});
        return DownloadFailed(WordRef(INVALID_CONFIG_FAILURE));
    }
    // Only the size is logged, never the content, since the SMTP property may carry credentials.
    GLX_DBG("SMTP settings of %d bytes downloaded.", static_cast<int>(body.size()));
    return {std::move(body), std::nullopt};
} catch (...) {
    GLX_ERR("Failed in downloading the SMTP settings: %s", UtilDebug::GetExceptionMsg());
    return DownloadFailed(Internal());
}

ErrorInfo ItemTransfers::UploadSmtp(const std::string& host, const std::string& user, const std::string& password,
                                    const std::string& document) try {
    const std::optional<std::string> address = UrlHost(host);
    if (!address) return General();
    const std::string url = Format("http://%s/%s", *address, DeviceConst::SMTP_PROPERTY_URI);
    // Content-Length is set explicitly from the document's byte count.
    const StrMap headers{{"Content-Type", DeviceConst::SMTP_CONTENT_TYPE},
                         {"Content-Length", std::to_string(document.size())},
                         {DeviceConst::ZANDOR_HTTP_TOKEN_HEADER, CurrentSecrets().accessToken}};
    const std::optional<HttpAuth> auth = LoginOf(user, password);
    HttpResult r = UtilNetwork::RequestWithFallback(FallbackPolicy::HttpsFirst, url, [&](const std::string& u) {
        return UtilNetwork::HTTPPut(u, document, auth, headers, false, UtilNetwork::HTTP_DFT_TIMEOUT);
    });
    if (r.second) {
        UtilDebug::ERR(r.second->text);
        GLX_ERR("Upload SMTP config failed.");
        return General();
    }
    const HttpResponse& resp = *r.first;
    if (resp.status == UtilNetwork::HTTP_OK) return std::nullopt;
    // The reply is parsed only to choose the log message; its content is not logged, and both
    // branches return GENERAL_FAILURE.
    if (resp.status == UtilNetwork::HTTP_BAD_REQUEST || resp.status == UtilNetwork::HTTP_SERVER_ERROR) {
        auto [doc, err] = UtilJson::LoadFromString(resp.body);
        if (err)
            GLX_ERR("Invalid server reply.");
        else
            GLX_ERR("Upload SMTP config failed with status %d.", resp.status);
        return General();
    }
    // Other statuses, such as 401 or 404, end here.
    GLX_ERR("Failed in HTTP putting due to unknown reasons.");
    return General();
} catch (...) {
    GLX_ERR("Failed in uploading the SMTP settings: %s", UtilDebug::GetExceptionMsg());
    return Internal();
}

}  // namespace glx
