// A printer on the loopback interface that answers the device calls the program makes: device
// information, panel kind, the SOAP device-management service with the preference export and
// import (session, lock, processes polled for progress, the data URLs, reboot), over HTTP and
// HTTPS (a self-signed certificate made when the device starts), and the export/import service
// of G1 devices on a port of its own.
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
#include <chrono>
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

#include "PlainFront.h"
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
        // The G1 export/import service. It speaks TLS with the device's certificate unless
        // g1Tls is false (a service that only knows plain HTTP).
        bool g1Open = true;
        bool g1Tls = true;
        // What a TLS client meets on the plain-only service (g1Tls false).
        PlainFront::Greeting g1TlsGreeting = PlainFront::Greeting::PlainHttpAnswer;
        int g1Port = 0;
        // The preference CSV the device holds (export returns it, a finished import replaces it).
        std::string csv = DefaultCsv();
        // Scheme of the data URLs the SOAP service names ("https" or "http").
        std::string dataScheme = "https";
        // Progress values answered by successive polls of a process; the poll after the last
        // one reports completion unless processCompletes is false (the progress then stays).
        std::vector<std::string> progressSteps{"0", "50", "100"};
        bool processCompletes = true;
        // Every request is answered this much later (a slow device, for the rollout benchmark).
        std::chrono::milliseconds callDelay{0};
    };
    static std::string DefaultCsv();

    // Call names used for faults and in the journal.
    static constexpr const char* CALL_DEVICE_INFO = "deviceInfo";
    static constexpr const char* CALL_PANEL_KIND = "panelKind";
    static constexpr const char* CALL_G1_EXPORT = "g1Export";
    static constexpr const char* CALL_G1_IMPORT = "g1Import";
    static constexpr const char* CALL_CSV_DATA = "csvData";  // POST to a data URL the SOAP service named
    static constexpr const char* DATA_PATH = "/dm/data/";
    // SOAP calls are named "soap:" + method.
    static std::string SoapCall(const std::string& method) { return "soap:" + method; }

    struct Fault {
        enum class Kind {
            NoAnswer,      // the request is read, the answer never comes (until the device stops)
            Status,        // the status and body given
            SoapFault,     // 500 with a SOAP fault holding faultString and errorCode
            MalformedXml,  // 200 with a broken XML document
            Reset,         // the status line and headers go out, then the connection is dropped
            Redirect,      // `status` (a 3xx) with Location `location`
        };
        Fault() = default;
        explicit Fault(Kind k, int s = 500) : kind(k), status(s) {}
        Kind kind = Kind::Status;
        int status = 500;
        std::string body;
        std::string contentType = "text/plain";
        std::string faultString = "Server Error";
        std::string errorCode = "0x0201";
        std::string location;
        int times = -1;  // how many calls it hits; -1: every call
    };
    static Fault RedirectTo(std::string location, int status = 302) {
        Fault f{Fault::Kind::Redirect, status};
        f.location = std::move(location);
        return f;
    }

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
    int G1Port() const { return m_g1Port; }        // a closed port when !g1Open
    const SelfSignedCert& Cert() const { return *m_cert; }
    // The program's device ports 80, 443 and 49101 reach this device's ports.
    void RemapPorts() const;
    static void UndoRemap();

    // A further call of the device table, answered on the HTTP and/or HTTPS port: `call` names
    // it in the journal and for faults. A path ending in "/" takes every path below it. May be
    // added while the device runs.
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

    // Session ids the device hands out from startSession: "SID-1", "SID-2", ...; process ids
    // "PID-1", ...
    static constexpr const char* SESSION_PREFIX = "SID-";
    static constexpr const char* PROCESS_PREFIX = "PID-";

    // The preference CSV the device holds now.
    std::string Csv() const;
    void SetCsv(std::string csv);
    // Another client holds the device's lock: lockDevice answers "busy" until released.
    void SetBusy(bool busy);
    // The session holding the lock ("" when none), sessions still open, reboots requested.
    std::string LockedBy() const;
    size_t OpenSessions() const;
    int Reboots() const;
    // The SOAP methods called, in order.
    std::vector<std::string> SoapMethods() const;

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
    void InstallG1(httplib::Server& server, const std::string& scheme);
    void InstallTransfer();
    // Answers an injected fault for `call`; false when none applies.
    bool Faulted(const std::string& call, httplib::Response& res);
    std::string DataUrl(const std::string& pid) const;

    Options m_options;
    std::unique_ptr<SelfSignedCert> m_cert;
    std::unique_ptr<TestServer> m_http;
    std::unique_ptr<TestServer> m_https;
    std::unique_ptr<TestServer> m_g1;
    std::unique_ptr<PlainFront> m_g1Front;  // before the plain-only service
    int m_httpPort = -1;
    int m_httpsPort = -1;
    int m_g1Port = -1;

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
    std::string m_csv;                                              // guarded by m_mutex
    std::string m_lockedBy;                                         // guarded by m_mutex
    bool m_busy = false;                                            // guarded by m_mutex
    int m_reboots = 0;                                              // guarded by m_mutex
    struct Process {
        bool import = false;
        int polls = 0;
        bool done = false;
        std::optional<std::string> received;  // the CSV posted to an import's data URL
    };
    std::map<std::string, Process> m_processes;  // guarded by m_mutex
    int m_processCount = 0;                      // guarded by m_mutex
};

}  // namespace glx::test
