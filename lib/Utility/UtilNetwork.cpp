#include "UtilNetwork.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "CertPinStore.h"
#include "UtilDebug.h"

namespace glx {

namespace {

std::atomic<bool> g_abort{false};
std::atomic<int> g_testHttpPort{0};
std::atomic<int> g_testHttpsPort{0};

std::mutex g_stateMutex;
std::function<void(const std::string&)> g_pinMismatchHandler;
std::shared_ptr<CertPinStore> g_pinStore;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(s[i]) != LowerAscii(prefix[i])) return false;
    }
    return true;
}

void EnsureCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The pieces of an absolute URL, as offsets into the text so that callers can rebuild it
// with only one piece changed.
struct UrlParts {
    bool ok = false;
    std::string scheme;         // lower case
    size_t authStart = 0;       // after "://"
    size_t authEnd = 0;         // at the first "/", "?" or "#" after the authority
    size_t userEnd = 0;         // position of the last "@" in the authority; npos when none
    size_t hostStart = 0;
    std::string host;           // lower case; IPv6 keeps its brackets
    std::string port;           // the explicit port text; empty when none
};

UrlParts SplitUrl(std::string_view url) {
    UrlParts p;
    size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return p;
    for (size_t i = 0; i < sep; ++i) {
        char c = url[i];
        bool okc = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') ||
                                                                                  c == '+' || c == '-' || c == '.'));
        if (!okc) return p;
    }
    p.scheme = Lower(url.substr(0, sep));
    p.authStart = sep + 3;
    p.authEnd = url.find_first_of("/?#", p.authStart);
    if (p.authEnd == std::string_view::npos) p.authEnd = url.size();
    std::string_view auth = url.substr(p.authStart, p.authEnd - p.authStart);
    size_t at = auth.rfind('@');
    p.userEnd = at == std::string_view::npos ? std::string_view::npos : p.authStart + at;
    p.hostStart = at == std::string_view::npos ? p.authStart : p.authStart + at + 1;
    std::string_view hostPort = url.substr(p.hostStart, p.authEnd - p.hostStart);
    size_t colon = std::string_view::npos;
    if (!hostPort.empty() && hostPort[0] == '[') {
        size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return p;
        p.host = Lower(hostPort.substr(0, close + 1));
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') return p;
            colon = close + 1;
        }
    } else {
        colon = hostPort.find(':');
        p.host = Lower(hostPort.substr(0, colon));
    }
    if (colon != std::string_view::npos) p.port = std::string(hostPort.substr(colon + 1));
    p.ok = !p.host.empty();
    return p;
}

int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

std::string HostPortOf(const UrlParts& p) {
    return p.host + ":" + (p.port.empty() ? std::to_string(DefaultPort(p.scheme)) : p.port);
}

// Tests cannot bind the well-known ports, so an implicit port may be mapped to another one.
std::string ApplyTestPorts(const std::string& url) {
    int httpPort = g_testHttpPort.load();
    int httpsPort = g_testHttpsPort.load();
    if (httpPort == 0 && httpsPort == 0) return url;
    UrlParts p = SplitUrl(url);
    if (!p.ok || !p.port.empty()) return url;
    int port = p.scheme == "https" ? httpsPort : (p.scheme == "http" ? httpPort : 0);
    if (port == 0) return url;
    return url.substr(0, p.authEnd) + ":" + std::to_string(port) + url.substr(p.authEnd);
}

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string StripLineBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The absolute form of a Location header. The library's own redirect URL is not used: it
// carries the request's credentials in its user-info part.
std::string ResolveLocation(const std::string& base, const std::string& location) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string out;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text) out = text;
        curl_free(text);
    }
    curl_url_cleanup(u);
    return out;
}

// State of one transfer, shared with the library's callbacks.
struct Transfer {
    // TLS trust
    bool pinned = false;
    std::string hostPort;
    std::shared_ptr<CertPinStore> store;
    std::string presented;   // fingerprint the peer showed
    std::string pinnedFp;    // fingerprint on file when it differed
    bool pinMismatch = false;
    bool pendingPin = false; // no pin yet: pinned once the TLS session is up
    bool newlyPinned = false;
    // progress
    bool tcpUp = false;      // TLS setup began, so the peer accepted the TCP connection
    bool connected = false;  // the connection (and TLS session) was set up; the request goes out next
    // reply
    HeaderMap headers;
    std::string body;
};

int VerifyPinned(X509_STORE_CTX* ctx, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(ctx);
    unsigned char* der = nullptr;
    int len = leaf ? i2d_X509(leaf, &der) : -1;
    if (len <= 0) {
        X509_STORE_CTX_set_error(ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    t->presented = CertPinStore::Fingerprint(der, static_cast<size_t>(len));
    OPENSSL_free(der);
    if (t->presented.empty()) {
        X509_STORE_CTX_set_error(ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    std::optional<std::string> pin = t->store->Get(t->hostPort);
    if (!pin) {
        // Pinned only after the handshake proves the peer holds the certificate's key.
        t->pendingPin = true;
        return 1;
    }
    if (*pin == t->presented) return 1;
    t->pinMismatch = true;
    t->pinnedFp = *pin;
    X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// Runs once the TCP connection is up, before the TLS handshake starts.
CURLcode SslCtxSetup(CURL*, void* sslCtx, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    t->tcpUp = true;
    if (t->pinned) SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslCtx), VerifyPinned, arg);
    return CURLE_OK;
}

int OnConnected(void* arg, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(arg);
    if (t->pendingPin) {
        t->pendingPin = false;
        CertPinStore::Check c = t->store->CheckOrPin(t->hostPort, t->presented);
        if (c.verdict == CertPinStore::Verdict::Mismatch) {
            // Another connection pinned a different certificate meanwhile.
            t->pinMismatch = true;
            t->pinnedFp = c.pinned;
            return CURL_PREREQFUNC_ABORT;
        }
        t->newlyPinned = c.verdict == CertPinStore::Verdict::Pinned;
    }
    t->connected = true;
    return CURL_PREREQFUNC_OK;
}

size_t OnHeader(char* data, size_t size, size_t count, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    const size_t n = size * count;
    std::string_view line = Trim(std::string_view(data, n));
    if (StartsWithNoCase(line, "HTTP/")) {
        t->headers.clear();  // a new reply (after "100 Continue", say)
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string name(Trim(line.substr(0, colon)));
        std::string value(Trim(line.substr(colon + 1)));
        auto it = t->headers.find(name);
        if (it == t->headers.end()) {
            t->headers.emplace(std::move(name), std::move(value));
        } else {
            it->second += ", " + value;
        }
    }
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    t->body.append(data, size * count);
    return size * count;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_abort.load() ? 1 : 0; }

struct Hop {
    std::string method;
    std::string url;
    std::optional<std::string> body;
};

struct HopOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    std::string redirectUrl;
};

HttpError::Kind ClassifyFailure(CURLcode rc, const Transfer& t) {
    if (t.pinMismatch) return HttpError::Kind::PinMismatch;
    if (rc == CURLE_ABORTED_BY_CALLBACK) return HttpError::Kind::Aborted;
    if (t.connected) return HttpError::Kind::AfterSend;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpError::Kind::ConnectPhase;
    case CURLE_OPERATION_TIMEDOUT:
        // No TCP connection at all is a connect time-out; a peer that accepted and then let
        // the TLS handshake stall is present and is not given up for plain HTTP.
        return t.tcpUp ? HttpError::Kind::Other : HttpError::Kind::ConnectPhase;
    default:
        return HttpError::Kind::Other;
    }
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        if (headers) curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
};

// `opName` names the caller's operation in error texts ("HTTP POST timeout.") even when a
// redirect turned the hop into a GET.
HopOutcome PerformHop(const Hop& hop, const HttpRequest& req, long timeoutSec, const std::string& opName) {
    HopOutcome out;
    const std::string sendUrl = ApplyTestPorts(hop.url);
    UrlParts parts = SplitUrl(sendUrl);
    if (!parts.ok || (parts.scheme != "http" && parts.scheme != "https")) {
        out.error = HttpError{HttpError::Kind::Other, "Only http and https URLs can be requested."};
        return out;
    }

    EasyHandle e;
    if (!e.h) {
        out.error = HttpError{HttpError::Kind::Other, "Failed in creating the HTTP client."};
        return out;
    }
    CURL* h = e.h;
    Transfer t;
    t.pinned = req.trust == HttpTrust::Pinned;
    t.hostPort = HostPortOf(parts);
    if (t.pinned && parts.scheme == "https") t.store = UtilNetwork::GetPinStore();
    char errBuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(h, CURLOPT_URL, sendUrl.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errBuf);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    if (timeoutSec > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeoutSec);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeoutSec);
    } else {
        // Zero would mean the library's own 300 s; "no limit" leaves it to the system.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(INT_MAX / 1000 - 1));
    }

    // TLS: the peer is always verified; what "verified" means depends on whom we talk to.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);  // a resumed session would skip the pin check
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, SslCtxSetup);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &t);
    if (t.pinned) {
        // Devices have self-signed certificates issued to names nobody typed; the pin binds the
        // exact certificate to the address and port instead of a CA and a host name.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<char*>(nullptr));
        curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr));
        // Devices are on the LAN; credentials for them must not travel through a proxy.
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    } else {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    }

    const std::string& method = hop.method;
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (hop.body || method == "POST" || method == "PUT") {
        const std::string& data = hop.body ? *hop.body : std::string();
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, hop.body ? hop.body->data() : "");
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    if (req.auth) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, req.auth->first.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, req.auth->second.c_str());
    }

    // A device that does not know "100 Continue" would cost a second per request.
    e.headers = curl_slist_append(e.headers, "Expect:");
    bool hasContentType = false;
    for (const auto& [name, value] : req.headers) {
        std::string n = StripLineBreaks(name);
        std::string v = StripLineBreaks(value);
        if (n.empty() || n.find(':') != std::string::npos) continue;
        if (Lower(n) == "content-type") hasContentType = true;
        std::string line = v.empty() ? n + ";" : n + ": " + v;
        e.headers = curl_slist_append(e.headers, line.c_str());
    }
    // Bodies are plain bytes; the library's form content type would be a claim we never make.
    if (!hasContentType && hop.body) e.headers = curl_slist_append(e.headers, "Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, e.headers);

    CURLcode rc = g_abort.load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);

    if (t.newlyPinned) {
        GLX_WRN("Pinned the certificate of \"%s\" on first contact: %s.", t.hostPort, t.presented);
    }
    if (rc != CURLE_OK) {
        HttpError err;
        err.kind = ClassifyFailure(rc, t);
        if (err.kind == HttpError::Kind::PinMismatch) {
            err.text = Format("Certificate of \"%s\" has changed.", t.hostPort);
            GLX_ERR("Certificate of \"%s\" has changed: pinned %s, presented %s.", t.hostPort, t.pinnedFp,
                    t.presented);
            std::function<void(const std::string&)> handler;
            {
                std::lock_guard<std::mutex> lk(g_stateMutex);
                handler = g_pinMismatchHandler;
            }
            if (handler) {
                try {
                    handler(t.hostPort);
                } catch (...) {
                    UtilDebug::ERR(UtilDebug::GetExceptionMsg());
                }
            }
        } else if (err.kind == HttpError::Kind::Aborted) {
            err.text = Format("HTTP %s aborted.", opName);
        } else if (rc == CURLE_OPERATION_TIMEDOUT) {
            err.text = Format("HTTP %s timeout.", opName);
        } else {
            err.text = errBuf[0] ? std::string(errBuf) : std::string(curl_easy_strerror(rc));
        }
        out.error = std::move(err);
        return out;
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (IsRedirectStatus(static_cast<int>(status))) {
        auto loc = t.headers.find("location");
        if (loc != t.headers.end()) out.redirectUrl = ResolveLocation(sendUrl, loc->second);
    }
    HttpResponse resp;
    resp.status = static_cast<int>(status);
    resp.body = std::move(t.body);
    resp.headers = std::move(t.headers);
    out.response = std::move(resp);
    return out;
}

std::string TimeoutText(std::optional<int> timeoutMs) { return timeoutMs ? std::to_string(*timeoutMs) : "None"; }

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = LowerAscii(a[i]);
        char y = LowerAscii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

long UtilNetwork::TimeoutSeconds(std::optional<int> timeoutMs) {
    if (!timeoutMs) return 0;
    if (*timeoutMs < 1000) return 1;
    return *timeoutMs / 1000;
}

HttpResult UtilNetwork::Send(const HttpRequest& req, Loc loc) {
    GLX_DBG("------HTTP OPERATION, caller: %s, timeout: %s.", UtilDebug::GetCallerName(loc), TimeoutText(req.timeoutMs));
    try {
        EnsureCurlInit();
        const long timeoutSec = TimeoutSeconds(req.timeoutMs);
        const std::string method = [&] {
            std::string m = req.method;
            for (char& c : m) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            return m;
        }();
        Hop hop{method, req.url, req.body};
        int firstStatus = 0;
        for (int hops = 0;; ++hops) {
            GLX_DBG("HTTP %s \"%s\".", hop.method, HideURLPassword(hop.url));
            HopOutcome r = PerformHop(hop, req, timeoutSec, method);
            if (r.error) {
                GLX_ERR("%s [%s \"%s\"]", r.error->text, hop.method, HideURLPassword(hop.url));
                return {std::nullopt, std::move(r.error)};
            }
            HttpResponse& resp = *r.response;
            if (!IsRedirectStatus(resp.status) || r.redirectUrl.empty()) {
                if (!req.needHeader) resp.headers.clear();
                return {std::move(resp), std::nullopt};
            }
            UrlParts cur = SplitUrl(ApplyTestPorts(hop.url));
            UrlParts next = SplitUrl(r.redirectUrl);
            const bool schemeOk = next.ok && (next.scheme == "http" || next.scheme == "https");
            const bool sameHost = schemeOk && next.host == cur.host;
            const bool downgrade = cur.scheme == "https" && next.scheme == "http";
            if (hops == MAX_REDIRECTS || !sameHost || downgrade) {
                // The credentials, body and headers were meant for this host only.
                GLX_WRN("HTTP redirect %d to \"%s\" not followed.", resp.status, HideURLPassword(r.redirectUrl));
                if (!req.needHeader) resp.headers.clear();
                return {std::move(resp), std::nullopt};
            }
            GLX_DBG("HTTP redirect %d to \"%s\".", resp.status, HideURLPassword(r.redirectUrl));
            if (firstStatus == 0) firstStatus = resp.status;
            Hop nextHop{hop.method, r.redirectUrl, hop.body};
            if (firstStatus == HTTP_MOVED) {
                // The request moved as a whole: the same method and body go to the new address.
                nextHop.method = method;
                nextHop.body = req.body;
            } else if ((resp.status == 302 || resp.status == 303) && hop.method != "HEAD") {
                nextHop.method = "GET";
                nextHop.body.reset();
            } else if (resp.status == 301 && hop.method == "POST") {
                nextHop.method = "GET";
                nextHop.body.reset();
            }
            hop = std::move(nextHop);
        }
    } catch (...) {
        std::string text = UtilDebug::GetExceptionMsg();
        GLX_ERR("%s [%s \"%s\"]", text, req.method, HideURLPassword(req.url));
        return {std::nullopt, HttpError{HttpError::Kind::Other, text}};
    }
}

HttpResult UtilNetwork::HTTPGet(const std::string& url, const std::optional<StrMap>& args, bool needHeader,
                                std::optional<int> timeoutMs, const std::optional<HttpAuth>& auth,
                                const StrMap& headers, HttpTrust trust, Loc loc) {
    HttpRequest req;
    req.method = "GET";
    req.url = url;
    if (args && !args->empty()) {
        size_t q = url.find('?');
        if (q == std::string::npos) {
            req.url += '?';
        } else if (q + 1 < url.size() && url.back() != '&') {
            req.url += '&';
        }
        req.url += URLEncode(*args);
    }
    req.needHeader = needHeader;
    req.timeoutMs = timeoutMs;
    req.auth = auth;
    req.headers = headers;
    req.trust = trust;
    return Send(req, loc);
}

HttpResult UtilNetwork::HTTPPost(const std::string& url, const std::optional<std::string>& postData,
                                 const std::optional<HttpAuth>& auth, const StrMap& headers, bool needHeader,
                                 std::optional<int> timeoutMs, HttpTrust trust, Loc loc) {
    return Send(HttpRequest{"POST", url, postData, auth, headers, timeoutMs, needHeader, trust}, loc);
}

HttpResult UtilNetwork::HTTPPut(const std::string& url, const std::optional<std::string>& putData,
                                const std::optional<HttpAuth>& auth, const StrMap& headers, bool needHeader,
                                std::optional<int> timeoutMs, HttpTrust trust, Loc loc) {
    return Send(HttpRequest{"PUT", url, putData, auth, headers, timeoutMs, needHeader, trust}, loc);
}

HttpResult UtilNetwork::HTTPDelete(const std::string& url, const std::optional<HttpAuth>& auth,
                                   const StrMap& headers, bool needHeader, std::optional<int> timeoutMs,
                                   HttpTrust trust, Loc loc) {
    return Send(HttpRequest{"DELETE", url, std::nullopt, auth, headers, timeoutMs, needHeader, trust}, loc);
}

std::string UtilNetwork::ToHttps(const std::string& url) {
    return StartsWithNoCase(url, "http:") ? "https:" + url.substr(5) : url;
}

std::string UtilNetwork::ToHttp(const std::string& url) {
    return StartsWithNoCase(url, "https:") ? "http:" + url.substr(6) : url;
}

bool UtilNetwork::AllowsFallback(FallbackPolicy policy, const HttpError& err) {
    if (policy == FallbackPolicy::HttpsFirst) return err.kind == HttpError::Kind::ConnectPhase;
    return err.kind != HttpError::Kind::Aborted && err.kind != HttpError::Kind::PinMismatch;
}

HttpResult UtilNetwork::RequestWithFallback(FallbackPolicy policy, const std::string& url,
                                            const std::function<HttpResult(const std::string& url)>& attempt) {
    if (policy == FallbackPolicy::HttpThenHttps) {
        HttpResult r = attempt(url);
        if (r.second && !StartsWithNoCase(url, "https") && StartsWithNoCase(url, "http") &&
            AllowsFallback(policy, *r.second)) {
            return attempt(ToHttps(url));
        }
        return r;
    }
    if (!StartsWithNoCase(url, "http:")) return attempt(url);
    HttpResult r = attempt(ToHttps(url));
    if (r.second && AllowsFallback(policy, *r.second)) {
        GLX_WRN("No HTTPS connection to \"%s\"; trying plain HTTP.", HideURLPassword(ToHttps(url)));
        return attempt(url);
    }
    return r;
}

DownloadResult UtilNetwork::DownloadByHTTP(const std::string& url, const std::optional<HttpAuth>& auth,
                                           const StrMap& headers) {
    DownloadResult out;
    const std::string hidden = HideURLPassword(url);
    HttpResult r = RequestWithFallback(FallbackPolicy::HttpThenHttps, url, [&](const std::string& u) {
        return HTTPGet(u, std::nullopt, false, HTTP_DFT_TIMEOUT, auth, headers);
    });
    if (r.second) {
        UtilDebug::ERR(HideURLPassword(r.second->text));
        GLX_ERR("Errors in HTTP GET operation from \"%s\"!", hidden);
        out.failed = true;
        return out;
    }
    HttpResponse& resp = *r.first;
    GLX_DBG("Server feedback: %s.", resp.status);
    out.status = resp.status;
    if (resp.status != HTTP_OK) {
        GLX_ERR("Failed in HTTP GET operation from <%s> with server reply: %d.", hidden, resp.status);
        UtilDebug::ERR(UtilDebug::MaskEmail(resp.body));
        out.failed = true;
    }
    out.body = std::move(resp.body);
    return out;
}

std::string UtilNetwork::URLEncode(const StrMap& args) {
    std::string out;
    for (const auto& [key, value] : args) {
        if (!out.empty()) out += '&';
        out += QuoteURLPlus(key);
        out += '=';
        out += QuoteURLPlus(value);
    }
    return out;
}

std::string UtilNetwork::HideURLPassword(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    size_t pos = 0;
    UrlParts p = SplitUrl(url);
    if (p.ok && p.userEnd != std::string_view::npos) {
        std::string_view user = url.substr(p.authStart, p.userEnd - p.authStart);
        size_t colon = user.find(':');
        if (colon != std::string_view::npos && colon + 1 < user.size()) {
            out.append(url.substr(0, p.authStart + colon + 1));
            out += "***";
            pos = p.userEnd;
        }
    }
    size_t queryStart = url.find('?', p.ok ? p.authEnd : 0);
    size_t fragment = url.find('#', p.ok ? p.authEnd : 0);
    if (queryStart == std::string_view::npos || (fragment != std::string_view::npos && fragment < queryStart)) {
        out.append(url.substr(pos));
        return out;
    }
    const size_t queryEnd = fragment == std::string_view::npos ? url.size() : fragment;
    out.append(url.substr(pos, queryStart + 1 - pos));
    size_t i = queryStart + 1;
    while (i <= queryEnd) {
        size_t amp = url.find('&', i);
        if (amp == std::string_view::npos || amp > queryEnd) amp = queryEnd;
        std::string_view param = url.substr(i, amp - i);
        size_t eq = param.find('=');
        bool secret = false;
        if (eq != std::string_view::npos && eq + 1 < param.size()) {
            std::string name = Lower(UnQuoteURLPlus(param.substr(0, eq)));
            secret = name == "password" || name == "passwd" || name == "pwd";
        }
        if (secret) {
            out.append(param.substr(0, eq + 1));
            out += "***";
        } else {
            out.append(param);
        }
        if (amp < queryEnd) out += '&';
        i = amp + 1;
    }
    out.append(url.substr(queryEnd));
    return out;
}

std::string UtilNetwork::ExtractHostIP(std::string_view host) {
    size_t colon = host.find(':');
    return std::string(colon == std::string_view::npos ? host : host.substr(0, colon));
}

StrMap UtilNetwork::MaskHeaders(const StrMap& headers) {
    static const char* const secret[] = {"authorization", "proxy-authorization", "x-ss-accesstoken",
                                         "priority-func-authorization", "x-application-id", "x-application-key"};
    StrMap out;
    for (const auto& [name, value] : headers) {
        const std::string lower = Lower(name);
        bool masked = std::any_of(std::begin(secret), std::end(secret), [&](const char* s) { return lower == s; });
        out.emplace(name, masked ? "***" : value);
    }
    return out;
}

void UtilNetwork::AbortAll(bool abort) { g_abort.store(abort); }

bool UtilNetwork::IsAborting() { return g_abort.load(); }

void UtilNetwork::SetPinMismatchHandler(std::function<void(const std::string& hostPort)> handler) {
    std::lock_guard<std::mutex> lk(g_stateMutex);
    g_pinMismatchHandler = std::move(handler);
}

void UtilNetwork::SetPinStore(std::shared_ptr<CertPinStore> store) {
    std::lock_guard<std::mutex> lk(g_stateMutex);
    g_pinStore = std::move(store);
}

std::shared_ptr<CertPinStore> UtilNetwork::GetPinStore() {
    std::lock_guard<std::mutex> lk(g_stateMutex);
    if (!g_pinStore) g_pinStore = std::make_shared<CertPinStore>();
    return g_pinStore;
}

void UtilNetwork::SetDefaultPortsForTest(int httpPort, int httpsPort) {
    g_testHttpPort.store(httpPort);
    g_testHttpsPort.store(httpsPort);
}

}  // namespace glx
