#include "UtilNetwork.h"

#include <openssl/x509.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "CertPinStore.h"
#include "CurlLibrary.h"
#include "UtilDebug.h"

namespace glx {

namespace UtilNetworkTestHooks {
std::atomic<int> http{0};
std::atomic<int> https{0};
std::atomic<bool> pinCheckUnavailable{false};
}  // namespace UtilNetworkTestHooks

namespace {

std::atomic<bool> g_abort{false};

std::mutex g_stateMutex;
std::function<void(const std::string&)> g_pinMismatchHandler;
std::function<void()> g_pinStoreDamagedHandler;
std::shared_ptr<CertPinStore> g_pinStore;

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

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

// The pin check hands the library an OpenSSL verify callback; another backend would take the
// context pointer for something else, so the check is only installed where it is OpenSSL's.
bool TlsBackendTakesPinCheck() {
    static const bool openssl = [] {
        const CurlLibrary& curl = Curl();
        const curl_version_info_data* v = curl.versionInfo(CURLVERSION_NOW);
        if (!v || !v->ssl_version) return false;
        const std::string_view name = v->ssl_version;
        return name.starts_with("OpenSSL/") || name.starts_with("LibreSSL/") || name.starts_with("BoringSSL") ||
               name.starts_with("quictls/");
    }();
    return openssl && !UtilNetworkTestHooks::pinCheckUnavailable.load();
}

// The pieces of an absolute URL, as offsets into the text so that callers can rebuild it
// with only one piece changed.
struct UrlParts {
    bool ok = false;
    std::string scheme;    // lower case
    size_t authStart = 0;  // after "://"
    size_t authEnd = 0;    // at the first "/", "?" or "#" after the authority
    size_t userEnd = 0;    // position of the last "@" in the authority; npos when none
    size_t hostStart = 0;
    std::string host;  // lower case; IPv6 keeps its brackets
    std::string port;  // the explicit port text; empty when none
};

UrlParts SplitUrl(std::string_view url) {
    UrlParts p;
    size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return p;
    for (size_t i = 0; i < sep; ++i) {
        char c = url[i];
        bool okc = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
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

int DefaultPort(const std::string& scheme) {
    return scheme == "https" ? 443 : 80;
}

// One part of an IPv4 address as the system resolver reads it: decimal, octal after a leading
// "0", hexadecimal after "0x".
std::optional<uint64_t> ParseIPv4Part(std::string_view s) {
    int base = 10;
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '0') {
        base = 8;
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
        if (d >= base) return std::nullopt;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return v;
}

// "127.1", "0x7f000001" and "127.0.0.01" all reach 127.0.0.1: one to four parts, the last one
// filling the remaining bytes.
std::optional<std::string> CanonicalIPv4(std::string_view host) {
    std::vector<uint64_t> parts;
    size_t start = 0;
    while (true) {
        size_t dot = host.find('.', start);
        auto part = ParseIPv4Part(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!part || parts.size() == 4) return std::nullopt;
        parts.push_back(*part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    uint64_t addr = 0;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] > 255) return std::nullopt;
        addr |= parts[i] << (8 * (3 - i));
    }
    const uint64_t last = parts.back();
    if (last >> (8 * (4 - parts.size() + 1)) != 0) return std::nullopt;
    addr |= last;
    return std::to_string((addr >> 24) & 255) + "." + std::to_string((addr >> 16) & 255) + "." +
           std::to_string((addr >> 8) & 255) + "." + std::to_string(addr & 255);
}

bool LooksNumeric(std::string_view label) {
    if (label.empty()) return false;
    if (label.size() > 1 && label[0] == '0' && label[1] == 'x') {
        return std::all_of(label.begin() + 2, label.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }
    return std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The host (lower case, as SplitUrl gives it) as the connection uses it; null for a spelling
// that could reach another address than the one it seems to name.
std::optional<std::string> CanonicalHost(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        std::string inner = host.substr(1, host.size() - 2);
        std::string zone;
        if (size_t pct = inner.find('%'); pct != std::string::npos) {
            zone = inner.substr(pct);
            inner.resize(pct);
            if (zone.size() < 2 || !std::all_of(zone.begin() + 1, zone.end(), [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_';
                }))
                return std::nullopt;
        }
        unsigned char bin[16];
        char text[INET6_ADDRSTRLEN] = {0};
        if (inet_pton(AF_INET6, inner.c_str(), bin) != 1 || !inet_ntop(AF_INET6, bin, text, sizeof text))
            return std::nullopt;
        return "[" + std::string(text) + zone + "]";
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_';
        }))
        return std::nullopt;
    // As in browsers, a host whose last label is a number is an IPv4 address or nothing.
    std::string_view h = host;
    std::string_view last = h.substr(h.rfind('.') == std::string_view::npos ? 0 : h.rfind('.') + 1);
    if (last.empty()) {
        std::string_view rest = h.substr(0, h.size() - 1);
        if (LooksNumeric(rest.substr(rest.rfind('.') == std::string_view::npos ? 0 : rest.rfind('.') + 1)))
            return std::nullopt;
        return host;
    }
    if (LooksNumeric(last)) return CanonicalIPv4(h);
    return host;
}

// A URL whose host and port are written the one way the pin key uses; `key` is
// "address:port" with the scheme's port when the URL gives none.
struct Target {
    std::string url;
    std::string host;
    std::string key;
};

std::optional<Target> CanonicalTarget(std::string_view url, const UrlParts& p) {
    auto host = CanonicalHost(p.host);
    if (!host) return std::nullopt;
    int port = DefaultPort(p.scheme);
    if (!p.port.empty()) {
        if (p.port.size() > 10 ||
            !std::all_of(p.port.begin(), p.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const long long v = std::stoll(p.port);
        if (v < 1 || v > 65535) return std::nullopt;
        port = static_cast<int>(v);
    }
    Target t;
    t.host = *host;
    t.key = *host + ":" + std::to_string(port);
    t.url = p.scheme + "://" + std::string(url.substr(p.authStart, p.hostStart - p.authStart)) + *host +
            (p.port.empty() ? std::string() : ":" + std::to_string(port)) + std::string(url.substr(p.authEnd));
    return t;
}

// Tests cannot bind the well-known ports, so an implicit port may be mapped to another one.
std::string ApplyTestPorts(const std::string& url) {
    int httpPort = UtilNetworkTestHooks::http.load();
    int httpsPort = UtilNetworkTestHooks::https.load();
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
    const CurlLibrary& curl = Curl();
    CURLU* u = curl.url();
    if (!u) return {};
    std::string out;
    if (curl.urlSet(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl.urlSet(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* text = nullptr;
        if (curl.urlGet(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text) out = text;
        curl.free(text);
    }
    curl.urlCleanup(u);
    return out;
}

// State of one transfer, shared with the library's callbacks.
struct Transfer {
    // TLS trust
    bool pinned = false;
    std::string hostPort;
    std::shared_ptr<CertPinStore> store;  // set for device HTTPS only
    std::string presented;                // fingerprint the peer showed
    std::string pinnedFp;                 // fingerprint on file when it differed
    bool pinMismatch = false;
    std::string storeDamaged;  // why the pin file could not be used, when it could not
    bool pinCheckSkipped = false;
    bool pendingPin = false;  // no pin yet: pinned once the TLS session is up
    bool newlyPinned = false;
    std::string keptFp;  // the pin a kept connection of this peer was checked against
    // progress
    bool tcpUp = false;        // TLS setup began, so the peer accepted the TCP connection
    bool connected = false;    // the connection (and TLS session) was set up; the request goes out next
    bool plainAnswer = false;  // the first record the peer sent back began with "HTTP/"
    // reply
    HeaderMap headers;
    std::string body;
    size_t maxBody = UtilNetwork::REPLY_LIMIT_TEXT;
    bool tooLarge = false;
};

// A client handle kept for the next request to the same peer, so that the connection (and its
// TLS session) is reused instead of set up again for every call. The connection outlives one
// transfer, so its TLS callbacks reach the transfer of the moment through the handle.
struct KeptHandle {
    CURL* h = nullptr;
    std::string peer;        // scheme, pin key and trust: a handle only ever talks to one peer
    std::string verifiedFp;  // the pinned certificate its connection presented
    Transfer* current = nullptr;
    KeptHandle(const KeptHandle&) = delete;
    KeptHandle& operator=(const KeptHandle&) = delete;
    KeptHandle(CURL* handle, std::string key) : h(handle), peer(std::move(key)) {}
    ~KeptHandle() {
        if (h) Curl().easyCleanup(h);
    }
};

// Inside KeepConnections, each thread keeps the handles of the last few peers it talked to: a
// device's calls run on one thread, so its ports find their connections, and the count follows
// the threads, not the devices.
class KeptHandles {
public:
    static constexpr size_t MAX_KEPT = 4;

    int scopes = 0;  // KeepConnections alive on this thread

    std::unique_ptr<KeptHandle> Take(const std::string& peer) {
        const CurlLibrary& curl = Curl();
        for (auto it = m_list.begin(); it != m_list.end(); ++it) {
            if ((*it)->peer != peer) continue;
            std::unique_ptr<KeptHandle> k = std::move(*it);
            m_list.erase(it);
            return k;
        }
        CURL* h = curl.easyInit();
        if (!h) return nullptr;
        return std::make_unique<KeptHandle>(h, peer);
    }
    void Give(std::unique_ptr<KeptHandle> k) {
        if (scopes == 0) return;  // closed with `k`
        // The options point into the finished call (buffers, header list): none may outlive it.
        Curl().easyReset(k->h);
        k->current = nullptr;
        m_list.push_back(std::move(k));
        if (m_list.size() > MAX_KEPT) m_list.erase(m_list.begin());
    }

    void Clear() { m_list.clear(); }

private:
    std::vector<std::unique_ptr<KeptHandle>> m_list;  // least recently used first
};

KeptHandles& ThreadHandles() {
    thread_local KeptHandles handles;
    return handles;
}

int VerifyPinned(X509_STORE_CTX* ctx, void* arg) {
    Transfer* t = static_cast<KeptHandle*>(arg)->current;
    if (!t) {
        X509_STORE_CTX_set_error(ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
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
    CertPinStore::Lookup found = t->store->Find(t->hostPort);
    if (found.damaged) {
        t->storeDamaged = *found.damaged;
        X509_STORE_CTX_set_error(ctx, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    const std::optional<std::string>& pin = found.pin;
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

// Sees the header of every TLS record the peer sends. A plain HTTP server answers a TLS
// greeting with its status line, which no TLS record can begin with.
void OnTlsRecord(int writing, int, int contentType, const void* buf, size_t len, SSL*, void* arg) {
    if (writing || contentType != SSL3_RT_HEADER || len < 5) return;
    Transfer* t = static_cast<KeptHandle*>(arg)->current;
    if (t && !t->connected && std::memcmp(buf, "HTTP/", 5) == 0) t->plainAnswer = true;
}

// Runs once the TCP connection is up, before the TLS handshake starts.
CURLcode SslCtxSetup(CURL*, void* sslCtx, void* arg) {
    Transfer* t = static_cast<KeptHandle*>(arg)->current;
    if (!t) return CURLE_SSL_CONNECT_ERROR;
    t->tcpUp = true;
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    const CurlLibrary& lib = Curl();
    if (t->pinned) lib.sslCtxSetCertVerifyCallback(ctx, VerifyPinned, arg);
    lib.sslCtxSetMsgCallback(ctx, OnTlsRecord);
    lib.sslCtxCtrl(ctx, SSL_CTRL_SET_MSG_CALLBACK_ARG, 0, arg);
    return CURLE_OK;
}

int OnConnected(void* arg, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(arg);
    if (t->store && t->presented.empty() && !t->tcpUp && !t->keptFp.empty()) {
        // A kept connection: its certificate was checked when it was set up, against the pin
        // that is still on file (checked again here, as the file may change between calls).
        CertPinStore::Lookup found = t->store->Find(t->hostPort);
        if (found.pin && *found.pin == t->keptFp) t->presented = t->keptFp;
    }
    if (t->store && t->presented.empty()) {
        // The TLS session came up without the pin check having seen the certificate.
        t->pinCheckSkipped = true;
        return CURL_PREREQFUNC_ABORT;
    }
    if (t->pendingPin) {
        t->pendingPin = false;
        CertPinStore::Check c = t->store->CheckOrPin(t->hostPort, t->presented);
        if (c.verdict == CertPinStore::Verdict::StoreDamaged) {
            t->storeDamaged = c.damaged;
            return CURL_PREREQFUNC_ABORT;
        }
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
    const size_t n = size * count;
    if (n > t->maxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
    t->body.append(data, n);
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_abort.load() ? 1 : 0;
}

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
    if (!t.storeDamaged.empty()) return HttpError::Kind::PinStoreDamaged;
    if (t.pinCheckSkipped) return HttpError::Kind::Other;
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

struct HeaderList {
    const CurlLibrary& curl;
    curl_slist* list = nullptr;
    ~HeaderList() {
        if (list) curl.slistFreeAll(list);
    }
};

void ReportStoreDamaged(const std::string& path, const std::string& why) {
    GLX_ERR(
        "The certificate pin file \"%s\" is damaged (%s); no device HTTPS call is made until it is repaired or "
        "deleted.",
        path, why);
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lk(g_stateMutex);
        handler = g_pinStoreDamagedHandler;
    }
    if (handler) {
        try {
            handler();
        } catch (...) {
            UtilDebug::ERR(UtilDebug::GetExceptionMsg());
        }
    }
}

// `opName` names the caller's operation in error texts ("HTTP POST timeout.") even when a
// redirect turned the hop into a GET.
HopOutcome PerformHop(const Hop& hop, const HttpRequest& req, long timeoutSec, const std::string& opName) {
    HopOutcome out;
    const std::string withPorts = ApplyTestPorts(hop.url);
    UrlParts parts = SplitUrl(withPorts);
    if (!parts.ok || (parts.scheme != "http" && parts.scheme != "https")) {
        out.error = HttpError{HttpError::Kind::Other, "Only http and https URLs can be requested."};
        return out;
    }
    // The request goes to the address exactly as the pin key names it, so that no other
    // spelling of a pinned address counts as a new device.
    std::optional<Target> target = CanonicalTarget(withPorts, parts);
    if (!target) {
        out.error = HttpError{HttpError::Kind::Other, "The URL's host or port is not a plain address."};
        return out;
    }
    const std::string& sendUrl = target->url;

    const bool pinned = req.trust == HttpTrust::Pinned;
    std::unique_ptr<KeptHandle> kept =
        ThreadHandles().Take(parts.scheme + "://" + target->key + (pinned ? " pinned" : " public"));
    if (!kept) {
        out.error = HttpError{HttpError::Kind::Other, "Failed in creating the HTTP client."};
        return out;
    }
    CURL* h = kept->h;
    const CurlLibrary& curl = Curl();
    HeaderList e{curl};
    Transfer t;
    t.pinned = pinned;
    t.hostPort = target->key;
    t.maxBody = req.maxReplyBytes;
    bool freshConnection = false;
    if (t.pinned && parts.scheme == "https") {
        t.store = UtilNetwork::GetPinStore();
        CertPinStore::Lookup found = t.store->Find(t.hostPort);
        if (found.damaged) {
            ReportStoreDamaged(t.store->Path(), *found.damaged);
            out.error = HttpError{HttpError::Kind::PinStoreDamaged, "The certificate pin file is damaged."};
            return out;
        }
        // A kept connection counts only while the pin it was checked against is still on file.
        if (!kept->verifiedFp.empty() && found.pin == kept->verifiedFp) {
            t.keptFp = kept->verifiedFp;
        } else {
            freshConnection = true;
            kept->verifiedFp.clear();
        }
    }
    kept->current = &t;
    // Whatever way this call ends, the handle never points at its finished transfer.
    struct Detach {
        std::unique_ptr<KeptHandle>& kept;
        ~Detach() {
            if (kept) kept->current = nullptr;
        }
    } detach{kept};
    char errBuf[CURL_ERROR_SIZE] = {0};

    curl.easySetopt(h, CURLOPT_URL, sendUrl.c_str());
    curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(h, CURLOPT_ERRORBUFFER, errBuf);
    // A compressed reply could unpack to far more than the reply limit allows.
    curl.easySetopt(h, CURLOPT_ACCEPT_ENCODING, static_cast<char*>(nullptr));
    curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxReplyBytes));
    curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl.easySetopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
    curl.easySetopt(h, CURLOPT_PREREQDATA, &t);
    curl.easySetopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl.easySetopt(h, CURLOPT_HEADERDATA, &t);
    curl.easySetopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl.easySetopt(h, CURLOPT_WRITEDATA, &t);
    curl.easySetopt(h, CURLOPT_MAXCONNECTS, 1L);
    if (freshConnection) curl.easySetopt(h, CURLOPT_FRESH_CONNECT, 1L);

    if (timeoutSec > 0) {
        curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT, timeoutSec);
        curl.easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.easySetopt(h, CURLOPT_LOW_SPEED_TIME, timeoutSec);
    } else {
        // Zero would mean the library's own 300 s; "no limit" leaves it to the system.
        curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(INT_MAX / 1000 - 1));
    }

    // TLS: the peer is always verified; what "verified" means depends on whom we talk to.
    curl.easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easySetopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);  // a resumed session would skip the pin check
    CURLcode ctxRc = CURLE_NOT_BUILT_IN;
    if (TlsBackendTakesPinCheck()) ctxRc = curl.easySetopt(h, CURLOPT_SSL_CTX_FUNCTION, SslCtxSetup);
    if (ctxRc == CURLE_OK) curl.easySetopt(h, CURLOPT_SSL_CTX_DATA, kept.get());
    if (t.store && ctxRc != CURLE_OK) {
        // Without the pin check the library would judge the device by the system's CAs.
        GLX_ERR("The TLS library cannot check device certificates (%s); no device HTTPS call is made.",
                curl.easyStrerror(ctxRc));
        out.error = HttpError{HttpError::Kind::Other, "Device certificates cannot be checked."};
        return out;
    }
    if (t.pinned) {
        // Devices have self-signed certificates issued to names nobody typed; the pin binds the
        // exact certificate to the address and port instead of a CA and a host name.
        curl.easySetopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl.easySetopt(h, CURLOPT_CAINFO, static_cast<char*>(nullptr));
        curl.easySetopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr));
        // Devices are on the LAN; credentials for them must not travel through a proxy.
        curl.easySetopt(h, CURLOPT_NOPROXY, "*");
    } else {
        curl.easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    }

    const std::string& method = hop.method;
    if (method == "GET") {
        curl.easySetopt(h, CURLOPT_HTTPGET, 1L);
    } else if (hop.body || method == "POST" || method == "PUT") {
        const std::string& data = hop.body ? *hop.body : std::string();
        curl.easySetopt(h, CURLOPT_POST, 1L);
        curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl.easySetopt(h, CURLOPT_POSTFIELDS, hop.body ? hop.body->data() : "");
        if (method != "POST") curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl.easySetopt(h, CURLOPT_HTTPGET, 1L);
        curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    if (req.auth) {
        curl.easySetopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl.easySetopt(h, CURLOPT_USERNAME, req.auth->first.c_str());
        curl.easySetopt(h, CURLOPT_PASSWORD, req.auth->second.c_str());
    }

    // A device that does not know "100 Continue" would cost a second per request.
    e.list = curl.slistAppend(e.list, "Expect:");
    e.list = curl.slistAppend(e.list, "Accept-Encoding: identity");
    bool hasContentType = false;
    for (const auto& [name, value] : req.headers) {
        std::string n = StripLineBreaks(name);
        std::string v = StripLineBreaks(value);
        if (n.empty() || n.find(':') != std::string::npos || Lower(n) == "accept-encoding") continue;
        if (Lower(n) == "content-type") hasContentType = true;
        std::string line = std::move(n);
        line += v.empty() ? ";" : ": " + v;
        e.list = curl.slistAppend(e.list, line.c_str());
    }
    // Bodies are plain bytes; the library's form content type would be a claim we never make.
    if (!hasContentType && hop.body) e.list = curl.slistAppend(e.list, "Content-Type:");
    curl.easySetopt(h, CURLOPT_HTTPHEADER, e.list);

    CURLcode rc = g_abort.load() ? CURLE_ABORTED_BY_CALLBACK : curl.easyPerform(h);

    if (t.newlyPinned) {
        GLX_WRN("Pinned the certificate of \"%s\" on first contact: %s.", t.hostPort, t.presented);
    }
    if (rc != CURLE_OK) {
        HttpError err;
        err.kind = ClassifyFailure(rc, t);
        curl_off_t connectUs = 0;
        curl.easyGetinfo(h, CURLINFO_CONNECT_TIME_T, &connectUs);
        err.tcpConnected = t.tcpUp || t.connected || connectUs > 0;
        err.plainAnswer = t.plainAnswer && err.kind == HttpError::Kind::ConnectPhase;
        if (rc == CURLE_FILESIZE_EXCEEDED) t.tooLarge = true;
        if (err.kind == HttpError::Kind::PinStoreDamaged) {
            ReportStoreDamaged(t.store->Path(), t.storeDamaged);
            err.text = "The certificate pin file is damaged.";
        } else if (t.pinCheckSkipped) {
            err.text = Format("The certificate of \"%s\" was not checked.", t.hostPort);
        } else if (t.tooLarge) {
            err.text = Format("HTTP %s reply exceeds %d bytes.", opName, req.maxReplyBytes);
        } else if (err.kind == HttpError::Kind::PinMismatch) {
            err.text = Format("Certificate of \"%s\" has changed.", t.hostPort);
            GLX_ERR("Certificate of \"%s\" has changed: pinned %s, presented %s.", t.hostPort, t.pinnedFp, t.presented);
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
            err.text = errBuf[0] ? std::string(errBuf) : std::string(curl.easyStrerror(rc));
        }
        out.error = std::move(err);
        return out;
    }

    long status = 0;
    curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (IsRedirectStatus(static_cast<int>(status))) {
        auto loc = t.headers.find("location");
        if (loc != t.headers.end()) out.redirectUrl = ResolveLocation(sendUrl, loc->second);
    }
    // Only a call that went well leaves its connection for the next one; a failed one's handle
    // goes with whatever state its connection is in.
    if (t.store) kept->verifiedFp = t.presented;
    ThreadHandles().Give(std::move(kept));
    HttpResponse resp;
    resp.status = static_cast<int>(status);
    resp.body = std::move(t.body);
    resp.headers = std::move(t.headers);
    out.response = std::move(resp);
    return out;
}

std::string TimeoutText(std::optional<int> timeoutMs) {
    return timeoutMs ? std::to_string(*timeoutMs) : "None";
}

}  // namespace

UtilNetwork::KeepConnections::KeepConnections() {
    ++ThreadHandles().scopes;
}

UtilNetwork::KeepConnections::~KeepConnections() {
    KeptHandles& handles = ThreadHandles();
    if (--handles.scopes == 0) handles.Clear();
}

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
    GLX_DBG("------HTTP OPERATION, caller: %s, timeout: %s.", UtilDebug::GetCallerName(loc),
            TimeoutText(req.timeoutMs));
    try {
        Curl();  // a missing library fails the request here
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
            // Hosts compare as the connection uses them, so "127.1" is the host "127.0.0.1".
            const std::string curUrl = ApplyTestPorts(hop.url);
            UrlParts cur = SplitUrl(curUrl);
            UrlParts next = SplitUrl(r.redirectUrl);
            const bool schemeOk = next.ok && (next.scheme == "http" || next.scheme == "https");
            std::optional<Target> curTarget = cur.ok ? CanonicalTarget(curUrl, cur) : std::nullopt;
            std::optional<Target> nextTarget = schemeOk ? CanonicalTarget(r.redirectUrl, next) : std::nullopt;
            const bool sameHost = curTarget && nextTarget && nextTarget->host == curTarget->host;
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
                                const StrMap& headers, HttpTrust trust, size_t maxReplyBytes, Loc loc) {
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
    req.maxReplyBytes = maxReplyBytes;
    return Send(req, loc);
}

HttpResult UtilNetwork::HTTPPost(const std::string& url, const std::optional<std::string>& postData,
                                 const std::optional<HttpAuth>& auth, const StrMap& headers, bool needHeader,
                                 std::optional<int> timeoutMs, HttpTrust trust, size_t maxReplyBytes, Loc loc) {
    return Send(HttpRequest{"POST", url, postData, auth, headers, timeoutMs, needHeader, trust, maxReplyBytes}, loc);
}

HttpResult UtilNetwork::HTTPPut(const std::string& url, const std::optional<std::string>& putData,
                                const std::optional<HttpAuth>& auth, const StrMap& headers, bool needHeader,
                                std::optional<int> timeoutMs, HttpTrust trust, size_t maxReplyBytes, Loc loc) {
    return Send(HttpRequest{"PUT", url, putData, auth, headers, timeoutMs, needHeader, trust, maxReplyBytes}, loc);
}

HttpResult UtilNetwork::HTTPDelete(const std::string& url, const std::optional<HttpAuth>& auth, const StrMap& headers,
                                   bool needHeader, std::optional<int> timeoutMs, HttpTrust trust, size_t maxReplyBytes,
                                   Loc loc) {
    return Send(HttpRequest{"DELETE", url, std::nullopt, auth, headers, timeoutMs, needHeader, trust, maxReplyBytes},
                loc);
}

std::string UtilNetwork::ToHttps(const std::string& url) {
    return StartsWithNoCase(url, "http:") ? "https:" + url.substr(5) : url;
}

std::string UtilNetwork::ToHttp(const std::string& url) {
    return StartsWithNoCase(url, "https:") ? "http:" + url.substr(6) : url;
}

bool UtilNetwork::AllowsFallback(FallbackPolicy policy, const HttpError& err) {
    // A peer that accepted TCP on the https port may be a device that has spoken TLS before;
    // whoever broke the handshake must not thereby get its secrets in the clear.
    // One that answered the greeting in plain HTTP has no TLS on that port to lose.
    if (policy == FallbackPolicy::HttpsFirst)
        return err.kind == HttpError::Kind::ConnectPhase && (!err.tcpConnected || err.plainAnswer);
    return err.kind != HttpError::Kind::Aborted && err.kind != HttpError::Kind::PinMismatch &&
           err.kind != HttpError::Kind::PinStoreDamaged;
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
    const std::string httpsUrl = ToHttps(url);
    HttpResult r = attempt(httpsUrl);
    if (!r.second) return r;
    if (AllowsFallback(policy, *r.second)) {
        // A pinned device is known to speak TLS: its port being closed now is no reason to
        // send it secrets in the clear.
        const std::optional<std::string> key = PinKey(httpsUrl);
        const CertPinStore::Lookup found = key ? GetPinStore()->Find(*key) : CertPinStore::Lookup{};
        if (key && !found.pin && !found.damaged) {
            if (r.second->plainAnswer) {
                GLX_WRN("\"%s\" answered in plain HTTP; trying plain HTTP.", HideURLPassword(httpsUrl));
            } else {
                GLX_WRN("No HTTPS connection to \"%s\"; trying plain HTTP.", HideURLPassword(httpsUrl));
            }
            return attempt(url);
        }
    }
    if (r.second->kind != HttpError::Kind::Aborted) {
        GLX_ERR("Secure connection to \"%s\" failed; no plain HTTP retry was made.", HideURLPassword(httpsUrl));
    }
    return r;
}

DownloadResult UtilNetwork::DownloadByHTTP(const std::string& url, const std::optional<HttpAuth>& auth,
                                           const StrMap& headers, size_t maxReplyBytes) {
    DownloadResult out;
    const std::string hidden = HideURLPassword(url);
    HttpResult r = RequestWithFallback(FallbackPolicy::HttpThenHttps, url, [&](const std::string& u) {
        return HTTPGet(u, std::nullopt, false, HTTP_DFT_TIMEOUT, auth, headers, HttpTrust::Pinned, maxReplyBytes);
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
    const bool portOk = std::all_of(p.port.begin(), p.port.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool wellFormed = p.ok && portOk;
    // Where a user-info part could start: after "scheme://", or at the start of a text that
    // has no scheme at all (the library reads "u:p@host" as an http URL).
    size_t authStart = std::string_view::npos;
    if (wellFormed) {
        authStart = p.authStart;
    } else if (size_t sep = url.find("://"); sep != std::string_view::npos) {
        if (url.find_first_of("/?#") > sep) authStart = sep + 3;
    } else {
        authStart = 0;
    }
    size_t userEnd = std::string_view::npos;
    if (wellFormed) {
        userEnd = p.userEnd;
    } else if (authStart != std::string_view::npos) {
        // A host part that does not parse may hide where the user-info really ends (a
        // password with "/" or "?" in it): take the last "@" of the text.
        size_t at = url.rfind('@');
        if (at != std::string_view::npos && at >= authStart) userEnd = at;
    }
    if (userEnd != std::string_view::npos) {
        std::string_view user = url.substr(authStart, userEnd - authStart);
        size_t colon = user.find(':');
        if (wellFormed && colon != std::string_view::npos && colon + 1 < user.size()) {
            out.append(url.substr(0, authStart + colon + 1));
            out += "***";
            pos = userEnd;
        } else if (!wellFormed && !user.empty()) {
            // In doubt the whole user-info goes.
            out.append(url.substr(0, authStart));
            out += "***";
            pos = userEnd;
        }
    }
    const size_t queryFrom = std::max(pos, wellFormed ? p.authEnd : size_t{0});
    size_t queryStart = url.find('?', queryFrom);
    size_t fragment = url.find('#', queryFrom);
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
    static const char* const secret[] = {"authorization",    "proxy-authorization",
                                         "x-ss-accesstoken", "priority-func-authorization",
                                         "x-application-id", "x-application-key"};
    StrMap out;
    for (const auto& [name, value] : headers) {
        const std::string lower = Lower(name);
        bool masked = std::any_of(std::begin(secret), std::end(secret), [&](const char* s) { return lower == s; });
        out.emplace(name, masked ? "***" : value);
    }
    return out;
}

void UtilNetwork::AbortAll(bool abort) {
    g_abort.store(abort);
}

bool UtilNetwork::IsAborting() {
    return g_abort.load();
}

void UtilNetwork::SetPinMismatchHandler(std::function<void(const std::string& hostPort)> handler) {
    std::lock_guard<std::mutex> lk(g_stateMutex);
    g_pinMismatchHandler = std::move(handler);
}

void UtilNetwork::SetPinStoreDamagedHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lk(g_stateMutex);
    g_pinStoreDamagedHandler = std::move(handler);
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

std::optional<std::string> UtilNetwork::PinKey(std::string_view url) {
    const std::string withPorts = ApplyTestPorts(std::string(url));
    UrlParts p = SplitUrl(withPorts);
    if (!p.ok || (p.scheme != "http" && p.scheme != "https")) return std::nullopt;
    std::optional<Target> t = CanonicalTarget(withPorts, p);
    if (!t) return std::nullopt;
    return t->key;
}

}  // namespace glx
