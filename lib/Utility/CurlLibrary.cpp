/*
 * Resolves the HTTP and TLS entry points at run time. Curl runs Load once under std::call_once.
 * Load opens both libraries, fills a CurlLibrary with every function pointer, selects the OpenSSL
 * backend and starts the HTTP library. The result, including any failure text, is cached, so every
 * later Curl call either returns the same table or throws the same error.
 */
#include "CurlLibrary.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "Platform.h"

namespace glx {

namespace {

struct Loaded {
    CurlLibrary calls;
    std::string missing;  // empty when every call was found
};

template <typename Fn>
void Find(void* library, const char* name, Fn& fn, std::string& missing) {
    fn = reinterpret_cast<Fn>(platform::LibrarySymbol(library, name));
    // Lookups go on after a miss, but the message names only the first missing function.
    if (!fn && missing.empty()) missing = std::string("the function ") + name + " is missing";
}

Loaded Load() {
    Loaded l;
    std::string reason;
    void* http = platform::LoadOnDemandLibrary(platform::OnDemandLibrary::Http, &reason);
    if (!http) {
        l.missing = "the HTTP library cannot be loaded: " + reason;
        return l;
    }
    void* tls = platform::LoadOnDemandLibrary(platform::OnDemandLibrary::Tls, &reason);
    if (!tls) {
        l.missing = "the TLS library cannot be loaded: " + reason;
        return l;
    }
    CurlLibrary& c = l.calls;
    std::string& m = l.missing;
    Find(http, "curl_global_sslset", c.globalSslset, m);
    Find(http, "curl_global_init", c.globalInit, m);
    Find(http, "curl_version_info", c.versionInfo, m);
    Find(http, "curl_easy_init", c.easyInit, m);
    Find(http, "curl_easy_cleanup", c.easyCleanup, m);
    Find(http, "curl_easy_reset", c.easyReset, m);
    Find(http, "curl_easy_setopt", c.easySetopt, m);
    Find(http, "curl_easy_perform", c.easyPerform, m);
    Find(http, "curl_easy_getinfo", c.easyGetinfo, m);
    Find(http, "curl_easy_strerror", c.easyStrerror, m);
    Find(http, "curl_slist_append", c.slistAppend, m);
    Find(http, "curl_slist_free_all", c.slistFreeAll, m);
    Find(http, "curl_url", c.url, m);
    Find(http, "curl_url_set", c.urlSet, m);
    Find(http, "curl_url_get", c.urlGet, m);
    Find(http, "curl_url_cleanup", c.urlCleanup, m);
    Find(http, "curl_free", c.free, m);
    Find(tls, "SSL_CTX_set_cert_verify_callback", c.sslCtxSetCertVerifyCallback, m);
    Find(tls, "SSL_CTX_set_msg_callback", c.sslCtxSetMsgCallback, m);
    Find(tls, "SSL_CTX_ctrl", c.sslCtxCtrl, m);
    // The backend choice and start-up call through these pointers, so they run only when every one
    // was found.
    if (!m.empty()) return l;
    // A library built with several TLS backends must use the one the pin check is written for.
    c.globalSslset(CURLSSLBACKEND_OPENSSL, nullptr, nullptr);
    if (CURLcode rc = c.globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        m = std::string("the HTTP library does not start: ") + c.easyStrerror(rc);
    return l;
}

}  // namespace

const CurlLibrary& Curl() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = Load(); });
    // A failed load is never retried: each call throws with the cached reason, for example "No
    // network: the function curl_url is missing."
    if (!loaded.missing.empty()) throw std::runtime_error("No network: " + loaded.missing + ".");
    return loaded.calls;
}

}  // namespace glx
