// The calls the HTTP code makes into the HTTP and TLS libraries, found when the first request
// is made. The program does not link these libraries: loading them with the thirty-odd
// libraries they pull in took a large share of the start-up time, and most sessions never
// touch the network.
#pragma once

// The library's compile-time argument check wraps its calls in macros; the calls here go
// through pointers.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <openssl/ssl.h>

namespace glx {

struct CurlLibrary {
    decltype(&curl_global_sslset) globalSslset = nullptr;
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_version_info) versionInfo = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&SSL_CTX_set_cert_verify_callback) sslCtxSetCertVerifyCallback = nullptr;
    decltype(&SSL_CTX_set_msg_callback) sslCtxSetMsgCallback = nullptr;
    decltype(&SSL_CTX_ctrl) sslCtxCtrl = nullptr;
};

// The libraries, loaded and initialised on the first call (the OpenSSL backend selected).
// Throws std::runtime_error naming what is missing when they cannot be had.
const CurlLibrary& Curl();

}  // namespace glx
