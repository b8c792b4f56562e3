// A printer on the loopback interface that answers the device calls the program makes: device
// information, panel kind and the SOAP device-management service, over HTTP and HTTPS (a
// self-signed certificate made when the device starts).
//
// Each device keeps a journal of every request in the order it arrived. Faults are injected
// per call: a closed port, a call that never answers, a SOAP fault, malformed XML, any status
// or body. SOAP methods are a table the tests and later transfers extend with OnSoap().
//
// The program reaches devices on fixed ports; RemapPorts() moves those onto this device's
// loopback ports. Several devices at once listen on different loopback addresses (127.0.0.2,
// ...) and share the first device's ports.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestServers.h"

namespace glx::test {

class FakeDevice {
public:
    struct Options {
        std::string host = "127.0.0.1";
        std::string machineType = "G2";                   // "G1" or "G2"
        std::optional<std::string> color = "full_color";  // null: no colorSupported key
        std::string displayKind = "HXPanelG2";            // answered by the panel-kind call
        std::string user;                                 // non-empty: Basic auth is required
        std::string password;
        std::string accessToken;  // non-empty: device information requires it
        bool httpOpen = true;     // false: nothing listens on the HTTP port
        bool httpsOpen = true;
        int httpPort = 0;  // 0: the system picks one
        int httpsPort = 0;
    };

    // Call names used for faults and in the journal.
    static constexpr const char* CALL_DEVICE_INFO = "deviceInfo";
    static constexpr const char* CALL_PANEL_KIND = "panelKind";
    // SOAP calls are named "soap:" + method.
    static std::string SoapCall(const std::string& method) { return "soap:" + method; }

    struct Fault {
        enum class Kind {
            NoAnswer,      // the request is read, the answer never comes (until the device stops)
            Status,        // the status and body given
            SoapFault,     // 500 with a SOAP fault holding faultString and errorCode
            MalformedXml,  // 200 with a broken XML document
        };
        Kind kind = Kind::Status;
        int status = 500;
        std::string body;
        std::string contentType = "text/plain";
        std::string faultString = "Server Error";
        std::string errorCode = "0x0201";
        int times = -1;  // how many calls it hits; -1: every call
    };

    // The answer of a SOAP method: the XML inside the method's response element, or a fault.
    struct SoapAnswer {
        std::string inner;
        std::optional<std::pair<std::string, std::string>> fault;  // (faultstring, errorCode)
    };
    // The arguments of a call: argument name -> text, or a list of items (texts for string
    // arrays, {"propName": .., "propVal": ..} for property arrays).
    using SoapMethod = std::function<SoapAnswer(const nlohmann::json& args)>;

    struct JournalEntry {
        std::string scheme;  // "http" or "https"
        std::string call;    // a CALL_* name, SoapCall(method), or "" for other paths
        std::string method;
        std::string path;
        std::string body;
        httplib::Headers headers;
        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    explicit FakeDevice(Options options);
    FakeDevice() : FakeDevice(Options{}) {}
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    bool Started() const { return m_httpPort > 0 && m_httpsPort > 0; }
    const std::string& Host() const { return m_options.host; }
    int HttpPort() const { return m_httpPort; }    // a closed port when !httpOpen
    int HttpsPort() const { return m_httpsPort; }  // a closed port when !httpsOpen
    const SelfSignedCert& Cert() const { return *m_cert; }
    // The program's device ports 80 and 443 reach this device's ports.
    void RemapPorts() const;
    static void UndoRemap();

    // A further call of the device table, answered on the HTTP and/or HTTPS port: `call` names
    // it in the journal and for faults. May be added while the device runs.
    using HttpHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void OnHttp(const std::string& call, const std::string& method, const std::string& path, HttpHandler handler,
                bool onHttp = true, bool onHttps = true);

    void InjectFault(const std::string& call, Fault fault);
    void ClearFaults();
    void OnSoap(const std::string& method, SoapMethod handler);

    std::vector<JournalEntry> Journal() const;
    // Journal entries of one call.
    std::vector<JournalEntry> Calls(const std::string& call) const;
    // Requests that reached the HTTP (plain) port.
    size_t PlainHits() const;

    // Session ids the device hands out from startSession: "SID-1", "SID-2", ...
    static constexpr const char* SESSION_PREFIX = "SID-";

    // SOAP documents as the device writes them.
    static std::string SoapResponse(const std::string& method, const std::string& inner);
    static std::string SoapFaultBody(const std::string& faultString, const std::string& errorCode);

private:
    void Install(httplib::Server& server, const std::string& scheme);
    // The fault for `call`, used up by one; null when none is set.
    std::optional<Fault> TakeFault(const std::string& call);
    bool Authorised(const httplib::Request& req) const;
    void HandleSoap(const httplib::Request& req, httplib::Response& res);
    void Record(const std::string& scheme, const std::string& call, const httplib::Request& req);
    void Stall();

    Options m_options;
    std::unique_ptr<SelfSignedCert> m_cert;
    std::unique_ptr<TestServer> m_http;
    std::unique_ptr<TestServer> m_https;
    int m_httpPort = -1;
    int m_httpsPort = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;                   // guarded by m_mutex
    std::map<std::string, Fault> m_faults;     // guarded by m_mutex
    std::map<std::string, SoapMethod> m_soap;  // guarded by m_mutex
    struct Route {
        std::string call;
        HttpHandler handler;
        bool onHttp;
        bool onHttps;
    };
    std::map<std::pair<std::string, std::string>, Route> m_routes;  // (method, path); guarded by m_mutex
    std::vector<JournalEntry> m_journal;                            // guarded by m_mutex
    int m_sessions = 0;                                             // guarded by m_mutex
    std::set<std::string> m_liveSessions;                           // guarded by m_mutex
};

}  // namespace glx::test
