/*
 * An in-process fake of the device for tests. Three servers answer the device's calls: plain HTTP,
 * HTTPS, and the G1 export/import service, plain or TLS. Each handler journals its request first,
 * then lets a fault injected for that call name replace the normal answer. SOAP calls are parsed
 * from the envelope into a JSON argument object and dispatched to handlers registered with OnSoap.
 * Session, lock, transfer and reboot state lives under m_mutex, and m_csv is what exports return
 * and imports replace; RemapPorts points the device's fixed ports at the ports actually bound.
 */
#include "FakeDevice.h"

#include <thread>

#include <openssl/evp.h>

#include <pugixml.hpp>

#include "DeviceConst.h"
#include "DevicePorts.h"

namespace glx::test {

namespace {

std::string Base64(const std::string& text) {
    // Four output characters per three input bytes rounded up, plus one for the NUL that
    // EVP_EncodeBlock writes; resizing to its returned count drops it. Example: 5 bytes give 4 *
    // ((5 + 2) / 3) + 1 = 9 characters of room, 8 kept.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Drops a namespace prefix: "s:Body" gives "Body"; a name with no colon comes back as it is.
std::string_view LocalName(std::string_view qualified) {
    size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Matching by local name means any prefix the client chose works; returns an empty node, which
// tests as false, when nothing matches.
pugi::xml_node ChildByLocalName(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_element && LocalName(c.name()) == name) return c;
    }
    return {};
}

// Skips text and whitespace nodes so the first real element is found.
pugi::xml_node FirstElement(const pugi::xml_node& node) {
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_element) return c;
    }
    return {};
}

// An argument is an array if it carries soap-enc:arrayType or has an item child. Items with
// element children become propName/propVal objects and the rest their text; a non-array argument
// is its text.
nlohmann::json ArgValue(const pugi::xml_node& arg) {
    const bool isArray = arg.attribute("soap-enc:arrayType") || ChildByLocalName(arg, "item");
    if (!isArray) return arg.child_value();
    nlohmann::json items = nlohmann::json::array();
    for (pugi::xml_node item : arg.children("item")) {
        if (FirstElement(item)) {
            items.push_back({{"propName", item.child_value("propName")}, {"propVal", item.child_value("propVal")}});
        } else {
            items.push_back(item.child_value());
        }
    }
    return items;
}

// Value of "NAME=value;" inside a credentials text.
std::string CredentialField(const std::string& text, const std::string& name) {
    // Example: in "UID=abc;PWD=x;" the name UID gives "abc"; a last field with no ';' runs to the
    // end of the text, and a missing field gives an empty string.
    const std::string key = name + "=";
    size_t at = text.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    size_t end = text.find(';', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

// Routes are installed on every server before any starts listening, so no request can arrive at a
// server without handlers.
FakeDevice::FakeDevice(Options options) : m_options(std::move(options)) {
    m_cert = std::make_unique<SelfSignedCert>();
    m_http = std::make_unique<TestServer>();
    m_https = std::make_unique<TestServer>(*m_cert);
    // The G1 service is the only one whose scheme depends on an option; the HTTPS server always
    // uses the self-signed certificate.
    m_g1 = m_options.g1Tls ? std::make_unique<TestServer>(*m_cert) : std::make_unique<TestServer>();
    m_csv = m_options.csv;
    Install(m_http->Server(), "http");
    Install(m_https->Server(), "https");
    InstallG1(m_g1->Server(), m_options.g1Tls ? "https" : "http");
    // An answer leaves at once, as a device's does: the server writes its header and body
    // separately, and held back by the send delay the body would wait for the client's delayed
    // acknowledgement (tens of milliseconds per call on a kept connection).
    for (TestServer* server : {m_http.get(), m_https.get(), m_g1.get()}) server->Server().set_tcp_nodelay(true);
    // A TLS greeting on the plain service is no request line; give up on it soon.
    m_g1->Server().set_read_timeout(1, 0);

    // A closed service still gets a port number: the requested one, or one from ClosedPort.
    auto start = [&](TestServer& server, bool open, int port) {
        if (open) return server.Start(m_options.host, port);
        return port > 0 ? port : ClosedPort();
    };
    m_httpPort = start(*m_http, m_options.httpOpen, m_options.httpPort);
    m_httpsPort = start(*m_https, m_options.httpsOpen, m_options.httpsPort);

    // Plain G1 is started on a port of its own, which is handed to a PlainFront that takes the
    // public g1 port.
    if (m_options.g1Open && !m_options.g1Tls) {
        m_g1Front = std::make_unique<PlainFront>(m_options.g1TlsGreeting, m_options.host, m_g1->Start(m_options.host));
        m_g1Port = m_g1Front->Start(m_options.g1Port);
    } else {
        m_g1Port = start(*m_g1, m_options.g1Open, m_options.g1Port);
    }

    // The session methods every transfer opens and closes with.
    OnSoap(DeviceConst::SOAP_START_SESSION, [this](const nlohmann::json& args) -> SoapAnswer {
        // With a user configured, UID and PWD in stringIn must be the Base64 of the user and
        // password; with none, any credentials open a session.
        const std::string in = args.value("stringIn", std::string());
        if (!m_options.user.empty() && (CredentialField(in, "UID") != Base64(m_options.user) ||
                                        CredentialField(in, "PWD") != Base64(m_options.password))) {
            return {{}, std::make_pair(std::string("Authentication failed"), std::string("0x0101"))};
        }
        std::lock_guard<std::mutex> lk(m_mutex);
        // The counter only grows, so an ended session's id is never handed out again.
        const std::string sid = SESSION_PREFIX + std::to_string(++m_sessions);
        m_liveSessions.insert(sid);
        return {"<stringOut>" + sid + "</stringOut>", std::nullopt};
    });
    OnSoap("lockDevice", [this](const nlohmann::json& args) -> SoapAnswer {
        const std::string sid = args.value("sessionId", std::string());
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!m_liveSessions.count(sid))
            return {{}, std::make_pair(std::string("Invalid session"), std::string("0x0102"))};
        // Refused while SetBusy is on or another session holds the lock; the holder locking again
        // succeeds.
        if (m_busy || (!m_lockedBy.empty() && m_lockedBy != sid))
            return {{}, std::make_pair(std::string("Device is busy"), std::string("0x0301"))};
        m_lockedBy = sid;
        return {"<returnValue>true</returnValue>", std::nullopt};
    });
    for (const char* method : {"unlockDevice", "terminateSession"}) {
        // One handler body serves both methods; only terminateSession also removes the session.
        const bool closes = std::string_view(method) == "terminateSession";
        OnSoap(method, [this, closes](const nlohmann::json& args) -> SoapAnswer {
            const std::string sid = args.value("sessionId", std::string());
            std::lock_guard<std::mutex> lk(m_mutex);
            if (!m_liveSessions.count(sid))
                return {{}, std::make_pair(std::string("Invalid session"), std::string("0x0102"))};
            // Ending a session also ends its lock.
            if (m_lockedBy == sid) m_lockedBy.clear();
            if (closes) m_liveSessions.erase(sid);
            return {"<returnValue>true</returnValue>", std::nullopt};
        });
    }
    InstallTransfer();
}

FakeDevice::~FakeDevice() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Set under the mutex and waiters woken before the servers stop, so a handler held in
        // Stall returns instead of waiting out its 20 seconds.
        m_stopping = true;
    }
    m_released.notify_all();
    m_http->Stop();
    m_https->Stop();
    if (m_g1Front) m_g1Front->Stop();
    m_g1->Stop();
}

void FakeDevice::RemapPorts() const {
    // Maps each fixed device port to the port this fake actually bound.
    DevicePorts::RemapForTest({{DeviceConst::HTTP_PORT, m_httpPort},
                               {DeviceConst::INSTALL_PORT_NO_VM, m_httpsPort},
                               {DeviceConst::G1_SERVICE_PORT, m_g1Port}});
}

void FakeDevice::UndoRemap() {
    // An empty map clears the remap and resets the network defaults to 0.
    DevicePorts::RemapForTest({});
}

void FakeDevice::OnHttp(const std::string& call, const std::string& method, const std::string& path,
                        HttpHandler handler, bool onHttp, bool onHttps) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Keyed by method and path, so registering the same pair again replaces the route; onHttp and
    // onHttps choose which servers answer it.
    m_routes[{method, path}] = Route{call, std::move(handler), onHttp, onHttps};
}

void FakeDevice::InjectFault(const std::string& call, Fault fault) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // One fault per call name; a new one replaces the old.
    m_faults[call] = std::move(fault);
}

void FakeDevice::ClearFaults() {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_faults.clear();
}

void FakeDevice::OnSoap(const std::string& method, SoapMethod handler) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_soap[method] = std::move(handler);
}

std::vector<FakeDevice::JournalEntry> FakeDevice::Journal() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    // A copy taken under the lock, so callers can read it while requests keep arriving.
    return m_journal;
}

std::vector<FakeDevice::JournalEntry> FakeDevice::Calls(const std::string& call) const {
    std::vector<JournalEntry> out;
    // Works on that copy, so moving entries out of it is harmless.
    for (JournalEntry& e : Journal()) {
        if (e.call == call) out.push_back(std::move(e));
    }
    return out;
}

size_t FakeDevice::PlainHits() const {
    return m_http->Hits();
}

std::string FakeDevice::SoapResponse(const std::string& method, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"") +
           DeviceConst::SOAP_ENVELOPE_NS + "\" xmlns:tns=\"" + DeviceConst::SOAP_DEVICE_MANAGEMENT_NS +
           "\"><s:Body><tns:" + method + "Response>" + inner + "</tns:" + method + "Response></s:Body></s:Envelope>";
}

std::string FakeDevice::SoapFaultBody(const std::string& faultString, const std::string& errorCode) {
    const std::string element = DeviceConst::SOAP_FAULT_ERROR_ELEMENT;
    // The prefix is the part of SOAP_FAULT_ERROR_ELEMENT before its colon, declared on the element
    // itself with the device-management namespace.
    const std::string prefix = element.substr(0, element.find(':'));
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"") +
           DeviceConst::SOAP_ENVELOPE_NS + "\"><s:Body><s:Fault><faultcode>s:Server</faultcode><faultstring>" +
           faultString + "</faultstring><detail><" + element + " xmlns:" + prefix + "=\"" +
           DeviceConst::SOAP_DEVICE_MANAGEMENT_NS + "\"><errorCode>" + errorCode + "</errorCode></" + element +
           "></detail></s:Fault></s:Body></s:Envelope>";
}

std::optional<FakeDevice::Fault> FakeDevice::TakeFault(const std::string& call) {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_faults.find(call);
    if (it == m_faults.end()) return std::nullopt;
    Fault f = it->second;
    // times is the number of uses left: a positive count is decremented and the fault erased at 0,
    // while 0 or less keeps it until ClearFaults. Example: times 2 faults two calls, and the third
    // is answered normally.
    if (it->second.times > 0 && --it->second.times == 0) m_faults.erase(it);
    return f;
}

bool FakeDevice::Authorised(const httplib::Request& req) const {
    // With no user configured every request passes.
    if (m_options.user.empty()) return true;
    return req.get_header_value("Authorization") == "Basic " + Base64(m_options.user + ":" + m_options.password);
}

void FakeDevice::Record(const std::string& scheme, const std::string& call, const httplib::Request& req) {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_journal.push_back({scheme, call, req.method, req.path, req.body, req.headers});
    }
    // The delay runs after the lock is released, so other calls can still be journaled meanwhile.
    if (m_options.callDelay.count() > 0) std::this_thread::sleep_for(m_options.callDelay);
}

void FakeDevice::Stall() {
    std::unique_lock<std::mutex> lk(m_mutex);
    // Holds the request for up to 20 seconds or until the destructor sets m_stopping.
    m_released.wait_for(lk, std::chrono::seconds(20), [this] { return m_stopping; });
}

// True means res is already filled and the caller must return without answering normally.
bool FakeDevice::Faulted(const std::string& call, httplib::Response& res) {
    std::optional<Fault> f = TakeFault(call);
    if (!f) return false;
    switch (f->kind) {
        case Fault::Kind::NoAnswer:
            // After the stall the client gets a 503, if it is still waiting.
            Stall();
            res.status = 503;
            break;
        case Fault::Kind::Status:
            res.status = f->status;
            res.set_content(f->body, f->contentType);
            break;
        case Fault::Kind::SoapFault:
            res.status = 500;
            res.set_content(SoapFaultBody(f->faultString, f->errorCode), DeviceConst::SOAP_CONTENT_TYPE);
            break;
        case Fault::Kind::MalformedXml:
            res.status = 200;
            res.set_content("<?xml version=\"1.0\"?><s:Envelope><s:Body><unclosed>", DeviceConst::SOAP_CONTENT_TYPE);
            break;
        case Fault::Kind::Reset:
            // The headers promise a body that never comes: the connection drops mid-answer.
            res.status = 200;
            res.set_content_provider(1024, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            break;
        case Fault::Kind::Redirect:
            res.status = f->status;
            res.set_header("Location", f->location);
            break;
    }
    return true;
}

void FakeDevice::Install(httplib::Server& server, const std::string& scheme) {
    auto faulted = [this](const std::string& call, httplib::Response& res) { return Faulted(call, res); };

    server.Get(std::string("/") + DeviceConst::DEVICE_INFO_URI,
               [this, scheme, faulted](const httplib::Request& req, httplib::Response& res) {
                   Record(scheme, CALL_DEVICE_INFO, req);
                   if (faulted(CALL_DEVICE_INFO, res)) return;
                   // Needs Basic authentication when a user is set and, with an access token
                   // configured, the token header as well; either missing gives 401.
                   if (!Authorised(req) ||
                       (!m_options.accessToken.empty() &&
                        req.get_header_value(DeviceConst::ZANDOR_HTTP_TOKEN_HEADER) != m_options.accessToken)) {
                       res.status = 401;
                       return;
                   }
                   nlohmann::json description{{"modelName", "VELMO MX-4070"}};
                   // A G1 answer has no paperSizeType, and colorSupported appears only when the
                   // color option is set.
                   if (m_options.machineType != "G1") description["paperSizeType"] = "A4";
                   nlohmann::json plotter{{"engineSpeed", 40}};
                   if (m_options.color) plotter["colorSupported"] = *m_options.color;
                   res.set_content(nlohmann::json{{"deviceDescription", description}, {"plotter", plotter}}.dump(),
                                   "application/json");
               });

    // The panel call is answered only on the HTTPS server.
    if (scheme == "https") {
        server.Get(std::string("/") + DeviceConst::DM_URI_SYSTEM_INFO,
                   [this, scheme, faulted](const httplib::Request& req, httplib::Response& res) {
                       Record(scheme, CALL_PANEL_KIND, req);
                       if (faulted(CALL_PANEL_KIND, res)) return;
                       if (!Authorised(req)) {
                           res.status = 401;
                           return;
                       }
                       // Without the expected APK request header the call is a 400, checked after
                       // authentication.
                       if (req.get_header_value(DeviceConst::APK_REQUEST_HEADER) != DeviceConst::APK_REQUEST_ENABLE) {
                           res.status = 400;
                           return;
                       }
                       res.set_content(
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><entry xmlns=\"http://www.w3.org/2005/Atom\" "
                           "xmlns:component=\"urn:velmo:glidex:component:1\"><id>urn:velmo:component:system</id>"
                           "<component:componentSystemInfo><component:displayKind>" +
                               m_options.displayKind +
                               "</component:displayKind></component:componentSystemInfo></entry>",
                           "application/atom+xml");
                   });
    }

    server.Post(std::string("/") + DeviceConst::SERVICE_URI, [this, scheme, faulted](const httplib::Request& req,
                                                                                     httplib::Response& res) {
        pugi::xml_document doc;
        pugi::xml_node call;
        // A body that does not parse leaves call empty; it is still journaled, as "soap:", before
        // the Malformed request fault.
        if (doc.load_buffer(req.body.data(), req.body.size())) {
            pugi::xml_node body = ChildByLocalName(ChildByLocalName(doc, "Envelope"), "Body");
            call = FirstElement(body);
        }
        const std::string method(call ? LocalName(call.name()) : std::string_view());
        Record(scheme, call ? SoapCall(method) : std::string("soap:"), req);
        // Injected faults are looked up by SoapCall(method), the same name the journal records for
        // this call.
        if (call && faulted(SoapCall(method), res)) return;
        auto fault = [&](const std::string& text, const std::string& code) {
            res.status = 500;
            res.set_content(SoapFaultBody(text, code), DeviceConst::SOAP_CONTENT_TYPE);
        };
        if (!call) return fault("Malformed request", "0x0001");
        // The SOAPAction header must be the device-management namespace, '#', and the method name.
        if (req.get_header_value("SOAPAction") != std::string(DeviceConst::SOAP_DEVICE_MANAGEMENT_NS) + "#" + method) {
            return fault("SOAPAction does not name the method", "0x0002");
        }
        nlohmann::json args = nlohmann::json::object();
        for (pugi::xml_node arg : call.children()) {
            // Argument keys keep their full element name, prefix included.
            if (arg.type() == pugi::node_element) args[arg.name()] = ArgValue(arg);
        }
        SoapMethod handler;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            auto it = m_soap.find(method);
            if (it != m_soap.end()) handler = it->second;
        }
        if (!handler) return fault("Method not supported", "0x0003");
        SoapAnswer answer = handler(args);
        if (answer.fault) return fault(answer.fault->first, answer.fault->second);
        res.set_content(SoapResponse(method, answer.inner), DeviceConst::SOAP_CONTENT_TYPE);
    });

    // Calls added with OnHttp; anything else is journaled and not found.
    auto other = [this, scheme, faulted](const httplib::Request& req, httplib::Response& res) {
        std::optional<Route> route;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            // An exact method and path match wins; only without one is a prefix route sought, the
            // first in map order.
            auto it = m_routes.find({req.method, req.path});
            // A route whose path ends with "/" takes every path below it.
            for (auto r = m_routes.begin(); it == m_routes.end() && r != m_routes.end(); ++r) {
                const std::string& path = r->first.second;
                if (r->first.first == req.method && !path.empty() && path.back() == '/' && req.path.rfind(path, 0) == 0)
                    it = r;
            }
            // A route registered for one scheme only is not found on the other.
            if (it != m_routes.end() && (scheme == "https" ? it->second.onHttps : it->second.onHttp))
                route = it->second;
        }
        // Unmatched requests are journaled with an empty call name before the 404.
        Record(scheme, route ? route->call : std::string(), req);
        if (!route) {
            res.status = 404;
            return;
        }
        if (faulted(route->call, res)) return;
        route->handler(req, res);
    };
    // Every verb registered here goes through other, so routes added later with OnHttp need no new
    // server registration.
    server.Get(".*", other);
    server.Post(".*", other);
    server.Put(".*", other);
    server.Delete(".*", other);
}

std::string FakeDevice::DefaultCsv() {
    // Enough lines to pass for a device export (a shorter one is a failure text).
    std::string csv = "CSV_VERSION,1.0\r\n";
    // CRLF line ends, each item quoted in the last field.
    for (int i = 1; i <= 8; ++i)
        csv += "layout,home,item" + std::to_string(i) + ",\"app.velmo.sample" + std::to_string(i) + "\"\r\n";
    return csv;
}

std::string FakeDevice::Csv() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_csv;
}

void FakeDevice::SetCsv(std::string csv) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_csv = std::move(csv);
}

void FakeDevice::SetBusy(bool busy) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_busy = busy;
}

std::string FakeDevice::LockedBy() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_lockedBy;
}

size_t FakeDevice::OpenSessions() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_liveSessions.size();
}

int FakeDevice::Reboots() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_reboots;
}

std::vector<std::string> FakeDevice::SoapMethods() const {
    std::vector<std::string> out;
    for (const JournalEntry& e : Journal()) {
        // Method names of journaled SOAP calls in order; a malformed call, journaled as "soap:",
        // gives an empty name.
        if (e.call.rfind("soap:", 0) == 0) out.push_back(e.call.substr(5));
    }
    return out;
}

std::string FakeDevice::DataUrl(const std::string& pid) const {
    const bool tls = m_options.dataScheme == "https";
    // The port follows dataScheme: the HTTPS port for "https", the plain one otherwise; the
    // process id ends the path.
    return m_options.dataScheme + "://" + m_options.host + ":" + std::to_string(tls ? m_httpsPort : m_httpPort) +
           DATA_PATH + pid;
}

void FakeDevice::InstallG1(httplib::Server& server, const std::string& scheme) {
    auto allowed = [this](const httplib::Request& req) {
        // G1 credentials come as request parameters, not a header; with no user configured every
        // request passes.
        return m_options.user.empty() || (req.get_param_value("username") == m_options.user &&
                                          req.get_param_value("password") == m_options.password);
    };
    server.Get(std::string("/") + DeviceConst::G1_EXPORT_PATH,
               [this, scheme, allowed](const httplib::Request& req, httplib::Response& res) {
                   Record(scheme, CALL_G1_EXPORT, req);
                   if (Faulted(CALL_G1_EXPORT, res)) return;
                   // A refused login is still answered with status 200 and a failure text.
                   if (!allowed(req)) return res.set_content("failed: authentication", "text/plain");
                   res.set_content(Csv(), "text/csv");
               });
    server.Post(std::string("/") + DeviceConst::G1_IMPORT_PATH,
                [this, scheme, allowed](const httplib::Request& req, httplib::Response& res) {
                    Record(scheme, CALL_G1_IMPORT, req);
                    if (Faulted(CALL_G1_IMPORT, res)) return;
                    if (!allowed(req)) return res.set_content("\r\nImport Failed: authentication\r\n", "text/plain");
                    // An accepted import replaces the CSV that later exports return.
                    SetCsv(req.body);
                    res.set_content("\r\nOK\r\n", "text/plain");
                });
}

void FakeDevice::InstallTransfer() {
    using Answer = SoapAnswer;
    auto fault = [](const char* text, const char* code) {
        return Answer{{}, std::make_pair(std::string(text), std::string(code))};
    };
    // The session must be open and hold the lock.
    auto locked = [this](const nlohmann::json& args) {
        // Called only with m_mutex held, since it reads session state without locking.
        const std::string sid = args.value("sessionId", std::string());
        return m_liveSessions.count(sid) && m_lockedBy == sid;
    };
    // Export and import open the same way: a locked session and the matching object id give a new
    // process id; only an import's answer carries the data URL to send to.
    auto open = [this, fault, locked](const nlohmann::json& args, bool import) -> Answer {
        const char* object = import ? DeviceConst::IMPORT_OBJECT : DeviceConst::EXPORT_OBJECT;
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!locked(args)) return fault("Device is not locked", "0x0302");
        if (args.value("objectId", std::string()) != object) return fault("Unknown object", "0x0303");
        const std::string pid = PROCESS_PREFIX + std::to_string(++m_processCount);
        m_processes[pid].import = import;
        if (!import) return {"<returnValue>" + pid + "</returnValue>", std::nullopt};
        return {"<returnValue>" + pid + "</returnValue><fileUrl><dataUrl>" + DataUrl(pid) + "</dataUrl></fileUrl>",
                std::nullopt};
    };
    OnSoap("getDownloadPreProcessUrl", [open](const nlohmann::json& args) { return open(args, false); });
    OnSoap("getUploadProcessUrl", [open](const nlohmann::json& args) { return open(args, true); });
    OnSoap("isProcessCompleted", [this, fault](const nlohmann::json& args) -> Answer {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!m_liveSessions.count(args.value("sessionId", std::string()))) return fault("Invalid session", "0x0102");
        auto it = m_processes.find(args.value("processId", std::string()));
        if (it == m_processes.end()) return fault("Unknown process", "0x0304");
        Process& p = it->second;
        // An import makes no progress before its data has arrived.
        if (!p.import || p.received) ++p.polls;
        const auto& steps = m_options.progressSteps;
        // polls counts from 1, and progress is steps[min(max(polls, 1), size) - 1]. Example: with
        // steps {"10", "50", "100"}, polls 1, 2 and 3 give 10, 50 and 100, and later polls stay at
        // 100. An import still waiting for data reports the first step.
        const std::string progress =
            steps.empty() ? "0" : steps[std::min<size_t>(static_cast<size_t>(std::max(p.polls, 1)), steps.size()) - 1];
        // With processCompletes set, the process finishes on the poll after the last step, or on
        // the first counted poll when there are no steps. An import's data becomes the device CSV
        // once, when it first finishes.
        if (m_options.processCompletes && p.polls > static_cast<int>(steps.size())) {
            if (!p.done && p.import) m_csv = *p.received;
            p.done = true;
        }
        return {std::string("<returnValue>") + (p.done ? "true" : "false") +
                    "</returnValue><options><item><propName>progress</propName><propVal>" + progress +
                    "</propVal></item></options>",
                std::nullopt};
    });
    OnSoap("getDownloadProcessUrl", [this, fault, locked](const nlohmann::json& args) -> Answer {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!locked(args)) return fault("Device is not locked", "0x0302");
        const std::string pid = args.value("processId", std::string());
        auto it = m_processes.find(pid);
        // The data URL is given only once the process has finished.
        if (it == m_processes.end() || !it->second.done) return fault("Process not finished", "0x0305");
        return {"<returnValue><dataUrl>" + DataUrl(pid) + "</dataUrl></returnValue>", std::nullopt};
    });
    OnSoap("rebootDevice", [this, fault](const nlohmann::json& args) -> Answer {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!m_liveSessions.count(args.value("sessionId", std::string()))) return fault("Invalid session", "0x0102");
        // A restart ends every session and the lock.
        m_liveSessions.clear();
        m_lockedBy.clear();
        ++m_reboots;
        return {"", std::nullopt};
    });

    // The data URLs: an export's answers the CSV, an import's takes it.
    auto data = [this](const httplib::Request& req, httplib::Response& res) {
        // The process id is the rest of the path after DATA_PATH.
        const std::string pid = req.path.substr(std::string(DATA_PATH).size());
        std::lock_guard<std::mutex> lk(m_mutex);
        auto it = m_processes.find(pid);
        if (it == m_processes.end()) {
            res.status = 404;
            return;
        }
        // An import stores the body for isProcessCompleted to apply; an export answers the current
        // CSV.
        if (it->second.import) {
            it->second.received = req.body;
            res.set_content("", "text/plain");
        } else {
            res.set_content(m_csv, "text/csv");
        }
    };
    // Both exports and imports reach the data URL by POST.
    OnHttp(CALL_CSV_DATA, "POST", DATA_PATH, data);
}

}  // namespace glx::test
