// Loopback HTTP and HTTPS servers for tests, with throw-away self-signed certificates.
//
// Every server listens on 127.0.0.1 (or another loopback name) at a port the system picks,
// records what reached it before any route runs, and can be told to stall its handlers so a
// client runs into its time-out. Stalled handlers are released when the server stops, so a
// test never waits on them.
#pragma once

#include "TestFiles.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace glx::test {

// A P-256 key and a self-signed certificate for it, made in memory.
class SelfSignedCert {
public:
    explicit SelfSignedCert(const std::string& commonName = "glx-test-device") {
        m_key = EVP_EC_gen("P-256");
        m_cert = X509_new();
        if (!m_key || !m_cert) throw std::runtime_error("cannot create test key");
        std::random_device rd;
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), static_cast<long>(rd() & 0x7FFFFFFF));
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 7 * 24 * 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                   -1, -1, 0);
        X509_set_issuer_name(m_cert, name);
        if (X509_sign(m_cert, m_key, EVP_sha256()) <= 0) throw std::runtime_error("cannot sign test certificate");
    }
    ~SelfSignedCert() {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    SelfSignedCert(const SelfSignedCert&) = delete;
    SelfSignedCert& operator=(const SelfSignedCert&) = delete;

    X509* Cert() const { return m_cert; }
    EVP_PKEY* Key() const { return m_key; }

    // Lower-case hex SHA-256 of the certificate's DER form.
    std::string Fingerprint() const {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        X509_digest(m_cert, EVP_sha256(), md, &len);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < len; ++i) {
            out += hex[md[i] >> 4];
            out += hex[md[i] & 0x0F];
        }
        return out;
    }

private:
    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
};

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;

    std::string Header(const std::string& name) const {
        auto it = headers.find(name);  // httplib compares header names without case
        return it == headers.end() ? std::string() : it->second;
    }
};

// One loopback server. Routes are added through Server() before Start().
class TestServer {
public:
    // Plain HTTP.
    TestServer() : m_server(std::make_unique<httplib::Server>()) { Init(); }
    // HTTPS with the given certificate (the server takes its own reference).
    explicit TestServer(const SelfSignedCert& cert)
        : m_server(std::make_unique<httplib::SSLServer>(cert.Cert(), cert.Key())) {
        Init();
    }
    ~TestServer() { Stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& Server() { return *m_server; }

    // Listens on `host`; port 0 lets the system choose. Returns the port, or -1.
    int Start(const std::string& host = "127.0.0.1", int port = 0) {
        if (port == 0) {
            m_port = m_server->bind_to_any_port(host);
        } else {
            m_port = m_server->bind_to_port(host, port) ? port : -1;
        }
        if (m_port <= 0) return -1;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        for (int i = 0; i < 200 && !m_server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_port;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int Port() const { return m_port; }

    std::vector<SeenRequest> Requests() const {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_seen;
    }
    size_t Hits() const {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_seen.size();
    }
    // True once `count` requests reached the server, false after `limit`.
    bool WaitForHits(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_changed.wait_for(lk, limit, [&] { return m_seen.size() >= count; });
    }

    // A handler that never answers until the server stops (at most 20 s).
    httplib::Server::Handler StallHandler() {
        return [this](const httplib::Request&, httplib::Response& res) {
            {
                std::unique_lock<std::mutex> lk(m_mutex);
                m_changed.wait_for(lk, std::chrono::seconds(20), [this] { return m_release; });
            }
            res.set_content("late", "text/plain");
        };
    }

private:
    void Init() {
        m_server->set_keep_alive_timeout(1);
        m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            {
                std::lock_guard<std::mutex> lk(m_mutex);
                m_seen.push_back({req.method, req.path, req.body, req.headers});
            }
            m_changed.notify_all();
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    bool m_release = false;  // guarded by m_mutex
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<SeenRequest> m_seen;
};

// A loopback port with nothing listening on it: a server is started there and stopped again.
inline int ClosedPort() {
    TestServer probe;
    int port = probe.Start();
    probe.Stop();
    return port;
}

}  // namespace glx::test
