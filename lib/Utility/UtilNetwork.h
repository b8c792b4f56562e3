// HTTP helpers for every exchange with devices and with the operation-log service.
//
// All device traffic passes through here, so the common rules live here too: time-outs in
// milliseconds, HTTP statuses returned as results (never as errors), redirects followed by
// this code rather than by the HTTP library so that credentials stay on the device they were
// typed for, device certificates trusted by pin (CertPinStore), and the two fallback orders
// between plain HTTP and HTTPS. Nothing here logs credentials, secret headers or URL passwords.
#pragma once

#include <atomic>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "SourceLoc.h"

namespace glx {

class CertPinStore;

// Header names compare without regard to case ("Location" == "location").
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using StrMap = std::map<std::string, std::string>;
using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;
using HttpAuth = std::pair<std::string, std::string>;  // (user name, password), sent as Basic

struct HttpResponse {
    int status = 0;
    std::string body;
    HeaderMap headers;  // filled only when the caller asked for headers
};

struct HttpError {
    enum class Kind {
        ConnectPhase,     // no connection or TLS session: refused, unreachable, lookup, connect time-out, handshake
        PinMismatch,      // the device presented another certificate than the pinned one
        PinStoreDamaged,  // the pin file cannot be read, so no device certificate can be trusted
        AfterSend,        // the request went out; time-out or failure while waiting for or reading the answer
        Aborted,          // the program is closing
        Other,            // bad URL, unsupported scheme, a TLS handshake that stalled, internal failures
    };
    Kind kind = Kind::Other;
    std::string text;  // for the log only
    // The peer accepted the TCP connection. A device that answered there may have spoken TLS
    // before, so its secrets must not be repeated in the clear.
    bool tcpConnected = false;
    // The peer answered the TLS greeting with plain HTTP text: the port serves no TLS at all,
    // so nothing was ever protected there.
    bool plainAnswer = false;
};

// (result, error): exactly one of them is set.
using HttpResult = std::pair<std::optional<HttpResponse>, std::optional<HttpError>>;

// How an HTTPS peer is trusted.
enum class HttpTrust {
    Pinned,    // devices: the leaf certificate must match the pin for "address:port" (pinned on first use)
    CaVerify,  // public services: system CA store plus host-name check
};

// The two orders in which plain HTTP and HTTPS are tried.
enum class FallbackPolicy {
    HttpThenHttps,  // the URL as given; after any transport failure of an "http" URL, once more over "https"
    HttpsFirst,     // "https" first (same port); the "http" URL only when no certificate is pinned for the
                    // https address and either no TCP connection came up or the peer answered in plain HTTP
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::optional<std::string> body;  // null: no content
    std::optional<HttpAuth> auth;
    StrMap headers;
    std::optional<int> timeoutMs;  // null: no limit
    bool needHeader = false;
    HttpTrust trust = HttpTrust::Pinned;
    size_t maxReplyBytes = size_t{16} << 20;  // a longer reply body fails the call (UtilNetwork::REPLY_LIMIT_*)
};

// Result of DownloadByHTTP: the body when a reply arrived; failed for a transport failure or a
// status other than 200 (the caller reports GENERAL_FAILURE).
struct DownloadResult {
    std::optional<std::string> body;
    bool failed = false;
    int status = 0;  // 0 when no reply arrived
};

class UtilNetwork {
public:
    using Loc = SourceLoc;

    static constexpr int HTTP_OK = 200;
    static constexpr int HTTP_CREATED = 201;
    static constexpr int HTTP_ACCEPTED = 202;
    static constexpr int HTTP_MOVED = 301;
    static constexpr int HTTP_BAD_REQUEST = 400;
    static constexpr int HTTP_UNAUTHORIZED = 401;
    static constexpr int HTTP_NOT_FOUND = 404;
    static constexpr int HTTP_SERVER_ERROR = 500;
    static constexpr int HTTP_DFT_TIMEOUT = 90000;  // milliseconds
    static constexpr int MAX_REDIRECTS = 5;
    // Largest reply bodies read: JSON, XML and SOAP answers; files (preference CSV, archives).
    static constexpr size_t REPLY_LIMIT_TEXT = size_t{16} << 20;
    static constexpr size_t REPLY_LIMIT_FILE = size_t{256} << 20;

    static HttpResult HTTPGet(const std::string& url, const std::optional<StrMap>& args = std::nullopt,
                              bool needHeader = false, std::optional<int> timeoutMs = HTTP_DFT_TIMEOUT,
                              const std::optional<HttpAuth>& auth = std::nullopt, const StrMap& headers = {},
                              HttpTrust trust = HttpTrust::Pinned, size_t maxReplyBytes = REPLY_LIMIT_TEXT,
                              Loc loc = Loc::current());
    static HttpResult HTTPPost(const std::string& url, const std::optional<std::string>& postData,
                               const std::optional<HttpAuth>& auth = std::nullopt, const StrMap& headers = {},
                               bool needHeader = false, std::optional<int> timeoutMs = HTTP_DFT_TIMEOUT,
                               HttpTrust trust = HttpTrust::Pinned, size_t maxReplyBytes = REPLY_LIMIT_TEXT,
                               Loc loc = Loc::current());
    static HttpResult HTTPPut(const std::string& url, const std::optional<std::string>& putData,
                              const std::optional<HttpAuth>& auth = std::nullopt, const StrMap& headers = {},
                              bool needHeader = false, std::optional<int> timeoutMs = HTTP_DFT_TIMEOUT,
                              HttpTrust trust = HttpTrust::Pinned, size_t maxReplyBytes = REPLY_LIMIT_TEXT,
                              Loc loc = Loc::current());
    static HttpResult HTTPDelete(const std::string& url, const std::optional<HttpAuth>& auth = std::nullopt,
                                 const StrMap& headers = {}, bool needHeader = false,
                                 std::optional<int> timeoutMs = HTTP_DFT_TIMEOUT, HttpTrust trust = HttpTrust::Pinned,
                                 size_t maxReplyBytes = REPLY_LIMIT_TEXT, Loc loc = Loc::current());
    // The request functions above in one form; also handy inside RequestWithFallback.
    static HttpResult Send(const HttpRequest& req, Loc loc = Loc::current());

    // Runs `attempt` with the URL to try, once or twice according to `policy`.
    static HttpResult RequestWithFallback(FallbackPolicy policy, const std::string& url,
                                          const std::function<HttpResult(const std::string& url)>& attempt);
    // Whether `err` lets the policy try the other scheme. HttpsFirst also needs the https
    // address to have no pin (RequestWithFallback checks that).
    static bool AllowsFallback(FallbackPolicy policy, const HttpError& err);
    // The URL with a leading "http:" replaced by "https:" (or the reverse); other text unchanged.
    static std::string ToHttps(const std::string& url);
    static std::string ToHttp(const std::string& url);

    // GET with the device time-out and the HTTP-then-HTTPS order; logs failures and non-200 replies.
    // Downloads are files, so they may be as long as REPLY_LIMIT_FILE unless told otherwise.
    static DownloadResult DownloadByHTTP(const std::string& url, const std::optional<HttpAuth>& auth = std::nullopt,
                                         const StrMap& headers = {}, size_t maxReplyBytes = REPLY_LIMIT_FILE);

    // application/x-www-form-urlencoded form of a map: key=value pairs joined by "&".
    static std::string URLEncode(const StrMap& args);
    // Percent-encoding with "+" for blanks (letters, digits and "_.-~" stay), and back.
    static std::string QuoteURLPlus(std::string_view text);
    static std::string UnQuoteURLPlus(std::string_view text);
    // The URL as it may be logged: values of the query parameters password, passwd and pwd (any
    // case) and a password in the user-info part become "***".
    static std::string HideURLPassword(std::string_view url);
    // The part of a host text before the first ":" (the whole text when there is none).
    static std::string ExtractHostIP(std::string_view host);
    // A header map as it may be logged: secret headers show "***".
    static StrMap MaskHeaders(const StrMap& headers);

    // Whole seconds of a time-out as applied: 0 for no limit, at least 1 otherwise.
    static long TimeoutSeconds(std::optional<int> timeoutMs);

    // While one is alive on a thread, that thread's calls keep their connections for its next
    // call to the same peer (the last few peers), instead of setting up a connection and TLS
    // session for every call; the last one to end closes them. A device's work runs inside one,
    // so its calls share connections and nothing stays open once it is done. A kept connection
    // is used again only while the pin its certificate was checked against is still on file.
    class KeepConnections {
    public:
        KeepConnections();
        ~KeepConnections();
        KeepConnections(const KeepConnections&) = delete;
        KeepConnections& operator=(const KeepConnections&) = delete;
    };

    // Closing: while set, running transfers end with Aborted and new ones do not start.
    static void AbortAll(bool abort);
    static bool IsAborting();

    // Called (from the requesting thread) with "address:port" when a device certificate differs
    // from its pin. Null removes the handler.
    static void SetPinMismatchHandler(std::function<void(const std::string& hostPort)> handler);
    // Called (from the requesting thread) when a device HTTPS call fails because the pin file
    // is damaged. Null removes the handler.
    static void SetPinStoreDamagedHandler(std::function<void()> handler);
    // The pin store used for device calls; null returns to the default file in the working folder.
    static void SetPinStore(std::shared_ptr<CertPinStore> store);
    static std::shared_ptr<CertPinStore> GetPinStore();

    // "address:port" under which the certificate of an http or https URL is pinned: the address
    // as the connection uses it (an IPv4 address in any spelling the resolver accepts as four
    // decimal groups, IPv6 in its short form, names in lower case) and the port in decimal.
    // Null for an odd host or port, which is never requested.
    static std::optional<std::string> PinKey(std::string_view url);

    // Tests only: URLs without an explicit port are sent to these ports (0 = the scheme's default).
    // Defined in the test support (tests/support/NetworkTestPorts.cpp), never in the program.
    static void SetDefaultPortsForTest(int httpPort, int httpsPort);
    // Tests only: act as if the TLS library could not install the pin check. Defined in the
    // test support too, never in the program.
    static void SetPinCheckUnavailableForTest(bool unavailable);
};

// The ports URLs without an explicit port are sent to; 0 (always, in the program) is the
// scheme's default. Only the test support sets them, through SetDefaultPortsForTest, and the
// pin check's absence, through SetPinCheckUnavailableForTest.
namespace UtilNetworkTestHooks {
extern std::atomic<int> http;
extern std::atomic<int> https;
extern std::atomic<bool> pinCheckUnavailable;
}  // namespace UtilNetworkTestHooks

}  // namespace glx
