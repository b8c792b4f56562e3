/*
 * Moves preference data (CSV) to and from a device in one of two ways. On G1, it reads or writes
 * the whole file with one HTTP request to an export or import path, with the credentials in the
 * query. That request tries HTTPS first and falls back to plain HTTP. On G2, it builds a table of
 * SOAP calls and hands it to CallEngine. The engine follows each call's callNext or callOnError
 * link and carries values such as the session and process ids from one reply into later arguments.
 * The base class keeps the session and the progress sink under m_mutex, so StartSession must come
 * before any transfer, and m_transfer lets only one transfer run at a time on one object.
 */
#include "CsvTransport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include "CardFile.h"
#include "ConfigManagerNames.h"
#include "DataIONames.h"
#include "DeviceAccess.h"
#include "DeviceConst.h"
#include "DevicePorts.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilEncryption.h"
#include "UtilMisc.h"
#include "UtilNetwork.h"

namespace glx {

namespace {

using Clock = std::chrono::steady_clock;

// Session variables of the call tables.
constexpr const char* VAR_SESSION_ID = "session_id";
// The process id comes from the returnValue of the pre-process or upload-URL call and fills the
// processId argument of the poll and fetch calls.
constexpr const char* VAR_PROCESS_ID = "process_id";

// These names are both the SOAP methods sent to the device and the keys of a call table, so each
// callNext and callOnError link must be one of them.
constexpr const char* M_START_SESSION = "startSession";
constexpr const char* M_LOCK = "lockDevice";
constexpr const char* M_UNLOCK = "unlockDevice";
constexpr const char* M_TERMINATE = "terminateSession";
constexpr const char* M_DOWNLOAD_PRE = "getDownloadPreProcessUrl";
constexpr const char* M_DOWNLOAD_URL = "getDownloadProcessUrl";
constexpr const char* M_UPLOAD_URL = "getUploadProcessUrl";
constexpr const char* M_IS_COMPLETED = "isProcessCompleted";
constexpr const char* M_REBOOT = "rebootDevice";

// Argument names; a call's preVal maps one of these to a session variable whose value replaces the
// argument before the call.
constexpr const char* ARG_SESSION_ID = "sessionId";
constexpr const char* ARG_PROCESS_ID = "processId";
constexpr const char* ARG_DEVICE_ID = "deviceId";
constexpr const char* ARG_OBJECT_ID = "objectId";

constexpr const char* INITIAL_PROGRESS = "101";  // no device reports it, so the first reading counts as a change
// Only this many characters of a device's progress text reach the debug log.
constexpr size_t PROGRESS_LOG_CHARS = 32;
// A table always ends; a step count beyond this means a table that loops.
constexpr int MAX_ENGINE_STEPS = 64;
// The longest sleep between two abort checks, so a 5 s wait is cut into 50 slices.
constexpr auto ABORT_CHECK = std::chrono::milliseconds(100);

// Lowers ASCII letters only; every other byte, including UTF-8 bytes, stays as it is whatever the
// locale.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return out;
}

// Removes only CR and LF at both ends, not spaces or tabs; the result views the argument's
// characters, so the argument must outlive it.
std::string_view TrimCrLf(std::string_view text) {
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

// Text of response/<outer>/<inner>, or null.
std::optional<std::string> NestedText(const nlohmann::json& response, const char* outer, const char* inner) {
    // Any reply that is not of the expected shape gives null instead of an exception.
    if (!response.is_object()) return std::nullopt;
    auto o = response.find(outer);
    if (o == response.end() || !o->is_object()) return std::nullopt;
    auto i = o->find(inner);
    if (i == o->end() || !i->is_string()) return std::nullopt;
    return i->get<std::string>();
}

// A URL a device names for the data: http or https with a host and port that parse, so it
// cannot send the file to a file, a mail or a command.
bool IsUsableDataUrl(const std::string& url) {
    const std::string lower = Lower(url.substr(0, 8));
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    return web && UtilNetwork::PinKey(url).has_value();
}

// Sleeps the poll interval in short steps so that closing the program is not held up.
bool WaitUnlessAborting(std::chrono::milliseconds wait) {
    // The deadline is fixed once, so the slices add up to the whole wait.
    const auto end = Clock::now() + wait;
    while (Clock::now() < end) {
        if (UtilNetwork::IsAborting()) return false;
        // Sleeps whichever is shorter, a slice or the time left: a 250 ms wait sleeps 100, 100 and
        // then 50 ms.
        std::this_thread::sleep_for(std::min<Clock::duration>(ABORT_CHECK, end - Clock::now()));
    }
    // An abort raised during the last slice still returns false, so the caller sends no further
    // request.
    return !UtilNetwork::IsAborting();
}

// Truncates toward zero: 1.9 s gives 1.
long long WholeSeconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Base

void CSVTransporterBase::StartSession(const std::string& server, const std::string& userName,
                                      const std::string& password) {
    {
        // The session is replaced under the lock, but OnStartSession runs after the lock is
        // released, because G1's handler takes m_mutex itself and std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard<std::mutex> lk(m_mutex);
        m_session = Session{server, userName, password};
    }
    OnStartSession();
}

// The base class does no transfer: it answers with INTERNAL_ERROR and no data.
CsvDownloadResult CSVTransporterBase::DownloadCSV(const std::vector<std::string>&) {
    return {std::nullopt, WordRef(INTERNAL_ERROR)};
}

ErrorInfo CSVTransporterBase::UploadCSV(const std::string&) {
    return WordRef(INTERNAL_ERROR);
}

void CSVTransporterBase::SetProgressSink(CsvProgressSink sink) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_progress = std::move(sink);
}

// Returns a copy, so callers can read the server and credentials without holding the lock.
CSVTransporterBase::Session CSVTransporterBase::CurrentSession() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_session;
}

// The sink is copied under the lock and called after it is released, so a slow sink or one that
// sets a new sink does not block or deadlock the other members.
void CSVTransporterBase::ReportProgress(const std::string& percent) const {
    CsvProgressSink sink;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        sink = m_progress;
    }
    if (sink) sink(percent);
}

// ---------------------------------------------------------------------------------------------
// G1

void CSVTransporterG1::OnStartSession() {
    std::string server = CurrentSession().server;
    if (server.find(':') == std::string::npos) {
        const int port = DevicePorts::Map(DeviceConst::G1_SERVICE_PORT);
        GLX_DBG("No port specified. %d used.", port);
        server += ":" + std::to_string(port);
    }
    // Only a validated, normalised address with a decimal port enters the URL.
    auto [address, err] = DeviceAccess::IsAddressFormatValid(server, true);
    // An invalid address is only logged here; when no address comes back, m_address is empty, and
    // ServiceUrl then returns an empty URL that each transfer reports as GENERAL_FAILURE.
    if (err) GLX_ERR("Not a device address: \"%s\".", UtilDebug::EscapeControl(server));
    std::lock_guard<std::mutex> lk(m_mutex);
    m_address = address.value_or("");
    // Every new session starts again with HTTPS first.
    m_plain = false;
}

std::string CSVTransporterG1::ServiceUrl(const std::string& path) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    // An empty result means StartSession found no valid address.
    if (m_address.empty()) return {};
    // Typed credentials are encoded, so no character of theirs can end the query or add to it.
    return Format("http://%s/%s?username=%s&password=%s", m_address, path,
                  UtilNetwork::QuoteURLPlus(m_session.userName), UtilNetwork::QuoteURLPlus(m_session.password));
}

namespace {

// A G1 request: HTTPS first, since the query carries the password; plain HTTP only when no
// TCP connection to the device came up, and then for the rest of the session.
HttpResult G1Request(std::mutex& mutex, bool& plain, const std::string& url,
                     const std::function<HttpResult(const std::string&)>& attempt) {
    // The flag is read under the lock and the lock is released before the request, so a slow
    // device does not hold m_mutex.
    bool wasPlain = false;
    {
        std::lock_guard<std::mutex> lk(mutex);
        wasPlain = plain;
    }
    std::string used;
    // After an earlier fall back to plain HTTP, the session tries HTTP first and HTTPS after it.
    HttpResult r = UtilNetwork::RequestWithFallback(
        wasPlain ? FallbackPolicy::HttpThenHttps : FallbackPolicy::HttpsFirst, url, [&](const std::string& u) {
            // Records the last URL tried, so after a success it shows which scheme answered.
            used = u;
            return attempt(u);
        });
    // The flag changes only when a request got an answer: it is set if that answer came over http
    // and cleared if it came over https. A failed request leaves the flag as it was.
    if (!r.second) {
        std::lock_guard<std::mutex> lk(mutex);
        plain = used.rfind("http:", 0) == 0;
    }
    return r;
}

}  // namespace

CsvDownloadResult CSVTransporterG1::DownloadCSV(const std::vector<std::string>&) {
    // m_transfer keeps a whole transfer to itself; m_mutex guards only the fields and is held
    // briefly inside.
    std::lock_guard<std::mutex> transfer(m_transfer);
    try {
        // The export always holds the whole file, whatever items were asked for.
        const std::string url = ServiceUrl(DeviceConst::G1_EXPORT_PATH);
        if (url.empty()) return {std::nullopt, WordRef(GENERAL_FAILURE)};
        // Every log line uses this copy, with the password hidden.
        const std::string hidden = UtilNetwork::HideURLPassword(url);
        GLX_DBG("Exporting the preference data from \"%s\".", hidden);
        HttpResult r = G1Request(m_mutex, m_plain, url, [](const std::string& u) {
            return UtilNetwork::HTTPGet(u, std::nullopt, false, UtilNetwork::HTTP_DFT_TIMEOUT, std::nullopt, {},
                                        HttpTrust::Pinned, UtilNetwork::REPLY_LIMIT_FILE);
        });
        if (r.second) {
            // The transport error text can contain the URL, so its password is hidden before
            // logging.
            UtilDebug::ERR(UtilNetwork::HideURLPassword(r.second->text));
            GLX_ERR("Errors in HTTP GET operation from \"%s\"!", hidden);
            return {std::nullopt, WordRef(GENERAL_FAILURE)};
        }
        HttpResponse& resp = *r.first;
        if (resp.status != UtilNetwork::HTTP_OK) {
            GLX_ERR("Failed in HTTP GET operation from <%s> with server reply: %d.", hidden, resp.status);
            return {std::nullopt, WordRef(GENERAL_FAILURE)};
        }
        // A reply that is too short for an export is logged as a device failure if it begins with
        // the failure word and as a short export otherwise; both cases return INTERNAL_ERROR.
        if (resp.body.size() < DeviceConst::G1_MIN_EXPORT_BYTES) {
            if (Lower(resp.body).rfind(DeviceConst::G1_FAILED_WORD, 0) == 0) {
                GLX_ERR("Failed with server response:\n%s.", UtilDebug::EscapeControl(resp.body));
            } else {
                GLX_ERR("The export of %d bytes is too short for preference data.", resp.body.size());
            }
            return {std::nullopt, WordRef(INTERNAL_ERROR)};
        }
        return {std::move(resp.body), std::nullopt};
    } catch (...) {
        GLX_ERR("Failed in exporting the preference data: %s", UtilDebug::GetExceptionMsg());
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
}

ErrorInfo CSVTransporterG1::UploadCSV(const std::string& data) {
    std::lock_guard<std::mutex> transfer(m_transfer);
    try {
        const std::string url = ServiceUrl(DeviceConst::G1_IMPORT_PATH);
        if (url.empty()) return WordRef(GENERAL_FAILURE);
        const std::string hidden = UtilNetwork::HideURLPassword(url);
        HttpResult r = G1Request(m_mutex, m_plain, url, [&](const std::string& u) {
            return UtilNetwork::HTTPPost(u, data, std::nullopt, {}, false, UtilNetwork::HTTP_DFT_TIMEOUT);
        });
        if (r.second) {
            UtilDebug::ERR(UtilNetwork::HideURLPassword(r.second->text));
            GLX_ERR("Errors in HTTP posting to \"%s\"!", hidden);
            return WordRef(GENERAL_FAILURE);
        }
        const HttpResponse& resp = *r.first;
        if (resp.status != UtilNetwork::HTTP_OK) {
            GLX_ERR("Failed in HTTP posting with server reply: <%d>.", resp.status);
            return WordRef(GENERAL_FAILURE);
        }
        // The failure word is looked for anywhere in the lowercased reply, so a 200 answer can
        // still be a failed import.
        const std::string_view reply = TrimCrLf(resp.body);
        if (Lower(reply).find(DeviceConst::G1_FAILED_WORD) != std::string::npos) {
            GLX_ERR("Failed in uploading with server reply: <%s>.", UtilDebug::EscapeControl(reply));
            return WordRef(INTERNAL_ERROR);
        }
        return std::nullopt;
    } catch (...) {
        GLX_ERR("Failed in importing the preference data: %s", UtilDebug::GetExceptionMsg());
        return WordRef(INTERNAL_ERROR);
    }
}

// ---------------------------------------------------------------------------------------------
// Call engine

SoapFunctions SoapFunctions::Of(SoapClient& client) {
    // The lambdas keep a reference to the client, so it must outlive these functions and every
    // engine that copies them.
    return {[&client](const std::string& server) { client.StartSession(server); },
            [&client](const std::string& method, const SoapArgs& args) { return client.Call(method, args); }};
}

CallEngine::CallEngine(SoapFunctions soap, CsvTransportTiming timing, CsvProgressSink progress)
    : m_soap(std::move(soap)), m_timing(timing), m_progress(std::move(progress)) {}

ErrorInfo CallEngine::Run(const std::string& first, const CsvCallTable& table) {
    // The variables are cleared at each Run, so ids from an earlier run never reach a new one.
    m_vars.clear();
    // After a failure the run goes on along callOnError links, such as unlock and terminate, which
    // may fail as well. Only the first error is returned, so a failure during cleanup does not
    // hide what caused it.
    ErrorInfo firstError;
    std::string method = first;
    // The run ends when the next method name is empty, which is the default of both links.
    for (int step = 0; !method.empty(); ++step) {
        auto it = table.find(method);
        // An unknown method or more than 64 calls stops the run at once, without the cleanup
        // calls; the download table needs only 7 calls.
        if (it == table.end() || step >= MAX_ENGINE_STEPS) {
            if (it == table.end()) {
                GLX_ERR("No call record for API \"%s\".", method);
            } else {
                GLX_ERR("Calls do not end at API \"%s\".", method);
            }
            if (!firstError) firstError = WordRef(INTERNAL_ERROR);
            break;
        }
        const CsvCall& record = it->second;
        // Each argument named in preVal takes its variable's current value. For example, sessionId
        // takes session_id, which startSession stored from stringOut. An argument whose variable
        // is not set yet keeps its value from the table.
        SoapArgs args = record.argList;
        for (auto& [name, value] : args) {
            auto pre = record.preVal.find(name);
            if (pre == record.preVal.end()) continue;
            auto var = m_vars.find(pre->second);
            if (var != m_vars.end()) value = var->second;
        }
        GLX_DBG("Calling to API \"%s\".", method);
        auto [response, err] = record.options ? Poll(method, args, *record.options) : m_soap.call(method, args);
        // A call with neither an error nor a reply counts as INTERNAL_ERROR, so the code below can
        // dereference response.
        if (!err && !response) err = WordRef(INTERNAL_ERROR);
        if (!err) {
            // Each postVal field must be a top-level string of the reply; the first missing one
            // fails the call and skips the rest.
            for (const auto& [field, var] : record.postVal) {
                auto value = response->is_object() ? response->find(field) : response->end();
                if (!response->is_object() || value == response->end() || !value->is_string()) {
                    GLX_ERR("The reply of API \"%s\" holds no %s.", method, field);
                    err = WordRef(INTERNAL_ERROR);
                    break;
                }
                m_vars[var] = value->get<std::string>();
            }
        }
        // The hook runs only after the variables are stored and only if the call succeeded.
        if (!err && record.hook) err = record.hook(*response);
        if (err && !firstError) firstError = err;
        // For example, if lockDevice fails the run goes to terminateSession, which has no links,
        // so the run ends there with the lock's error.
        method = err ? record.callOnError : record.callNext;
    }
    return firstError;
}

std::pair<std::optional<nlohmann::json>, ErrorInfo> CallEngine::Poll(const std::string& method, const SoapArgs& args,
                                                                     const CsvCall::Poll& options) {
    // begin stays fixed for the log; clockStart moves to the time of each progress change.
    const Clock::time_point begin = Clock::now();
    Clock::time_point clockStart = begin;
    std::string last = INITIAL_PROGRESS;
    for (;;) {
        // The wait comes before each call, including the first, so the first poll goes out one
        // interval after the starting call.
        if (!WaitUnlessAborting(m_timing.pollInterval)) {
            GLX_ERR("Polling of API \"%s\" ended: the program is closing.", method);
            return {std::nullopt, WordRef(GENERAL_FAILURE)};
        }
        auto [response, err] = m_soap.call(method, args);
        // A SOAP error ends polling at once, without another try.
        if (err) return {std::nullopt, err};
        if (!response) return {std::nullopt, WordRef(INTERNAL_ERROR)};
        auto [completed, progress] = options.guard ? options.guard(*response) : IsProcessCompleted(*response);
        if (progress) {
            GLX_DBG("Progress: %s%%.", UtilDebug::EscapeControl(progress->substr(0, PROGRESS_LOG_CHARS)));
            if (m_progress) m_progress(*progress);
        }
        // A completion counts even when it comes after the progress limit has passed.
        if (completed) return {std::move(response), std::nullopt};
        // Without the timeout flag, polling goes on until completion, an error or program close.
        if (!options.timeout) continue;
        const Clock::time_point now = Clock::now();
        // The limit measures time without any change in progress, not the total time. For example,
        // with a 60 s limit, a reading of "10" first seen at 5 s fails a poll after 65 s if it
        // never changes. A missing progress counts as no change.
        if (progress && *progress != last) {
            last = *progress;
            clockStart = now;
        } else if (now - clockStart > m_timing.progressTimeout) {
            // The message gives the start of the stall and the present moment in whole seconds
            // since polling began, for example 5 and 66.
            const long long from = WholeSeconds(clockStart - begin);
            const long long to = WholeSeconds(now - begin);
            GLX_ERR("Progress is timeout: from %d to %d.", from, to);
            return {std::nullopt,
                    WordRef(DeviceConst::CSV_PROGRESS_TIMEOUT, {std::to_string(from), std::to_string(to)})};
        }
    }
}

// The process counts as completed when returnValue is the string "true" in any letter case.
// Progress is the propVal of options.item, or of its first element when item is an array. Anything
// missing gives false or null and never throws.
std::pair<bool, std::optional<std::string>> IsProcessCompleted(const nlohmann::json& response) {
    bool completed = false;
    std::optional<std::string> progress;
    if (!response.is_object()) return {completed, progress};
    auto rv = response.find("returnValue");
    if (rv != response.end() && rv->is_string()) completed = Lower(rv->get<std::string>()) == "true";
    auto options = response.find("options");
    if (options != response.end() && options->is_object()) {
        auto item = options->find("item");
        if (item != options->end()) {
            const nlohmann::json* first = &*item;
            // An empty item array gives no progress.
            if (first->is_array()) first = first->empty() ? nullptr : &first->front();
            if (first && first->is_object()) {
                auto val = first->find("propVal");
                if (val != first->end() && val->is_string()) progress = val->get<std::string>();
            }
        }
    }
    return {completed, progress};
}

// ---------------------------------------------------------------------------------------------
// G2

CSVTransporterG2::CSVTransporterG2(SoapFunctions soap, CsvTransportTiming timing)
    : m_soap(std::move(soap)), m_timing(timing) {}

// The G2 session only passes the server to the SOAP client; login happens in the startSession call
// of each table.
void CSVTransporterG2::OnStartSession() {
    m_soap.startSession(CurrentSession().server);
}

// Each of the scheme, user name and password goes through Base64Encrypt on its own before it is
// put into the stringIn text.
std::string CSVTransporterG2::Credentials(const std::string& userName, const std::string& password) {
    return Format("SCHEME=%s;UID=%s;PWD=%s;", UtilEncryption::Base64Encrypt(DeviceConst::SOAP_SCHEMA_BASIC),
                  UtilEncryption::Base64Encrypt(userName), UtilEncryption::Base64Encrypt(password));
}

// Sets the bit of each recognised item name; unknown names add nothing and repeated names change
// nothing, so an empty list gives "0x00000000".
std::string CSVTransporterG2::ItemBits(const std::vector<std::string>& items) {
    unsigned bits = 0;
    for (const std::string& item : items) {
        if (item == Common::IO_ITEM_MASTER) bits |= DeviceConst::CSV_BITS_MASTER;
        if (item == Common::IO_ITEM_NOTIFICATION) bits |= DeviceConst::CSV_BITS_NOTIFICATION;
    }
    // "0x", eight hex digits and the terminator need 11 of the 16 bytes.
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%08x", bits);
    return text;
}

namespace {

// The empty session and process ids are placeholders that Run fills through preVal; deviceId is
// fixed.
SoapArgs SessionDevice() {
    return {{ARG_SESSION_ID, std::string()}, {ARG_DEVICE_ID, std::string(DeviceConst::DEVICE_ID)}};
}

SoapArgs SessionDeviceProcess(const char* object) {
    return {{ARG_SESSION_ID, std::string()},
            {ARG_DEVICE_ID, std::string(DeviceConst::DEVICE_ID)},
            {ARG_OBJECT_ID, std::string(object)},
            {ARG_PROCESS_ID, std::string()}};
}

const std::map<std::string, std::string> PRE_SESSION{{ARG_SESSION_ID, VAR_SESSION_ID}};
const std::map<std::string, std::string> PRE_SESSION_PROCESS{{ARG_SESSION_ID, VAR_SESSION_ID},
                                                             {ARG_PROCESS_ID, VAR_PROCESS_ID}};

SoapStringArray SchemePreference() {
    return {{DeviceConst::SCHEME_HTTP_POST, DeviceConst::SCHEME_HTTPS_POST}};
}

// The device is given the default HTTP timeout in whole seconds as its time values.
std::string DeviceTimeout() {
    return std::to_string(UtilNetwork::TimeoutSeconds(UtilNetwork::HTTP_DFT_TIMEOUT));
}

// There is no callOnError: a failed start ends the run, and without a session there is nothing to
// unlock or terminate.
CsvCall StartSessionCall(const std::string& credentials) {
    CsvCall c;
    c.argList = {{"stringIn", credentials}, {"timeLimit", std::string(DeviceConst::SESSION_TIME_LIMIT)}};
    c.postVal = {{"stringOut", VAR_SESSION_ID}};
    c.callNext = M_LOCK;
    return c;
}

// The caller sets callNext; a lock failure goes to onError.
CsvCall LockCall(const std::string& onError) {
    CsvCall c;
    c.argList = SessionDevice();
    c.argList.emplace_back("validDurationHint", DeviceTimeout());
    c.preVal = PRE_SESSION;
    c.callOnError = onError;
    return c;
}

// With no links, the run ends after this call, whether it succeeds or fails.
CsvCall TerminateCall() {
    CsvCall c;
    c.argList = {{ARG_SESSION_ID, std::string()}};
    c.preVal = PRE_SESSION;
    return c;
}

// Polls with the progress timeout switched on; completion goes to next and a failure or timeout
// goes to onError.
CsvCall PollCall(const char* object, const std::string& next, const std::string& onError) {
    CsvCall c;
    c.argList = SessionDeviceProcess(object);
    c.preVal = PRE_SESSION_PROCESS;
    c.options = CsvCall::Poll{IsProcessCompleted, true};
    c.callNext = next;
    c.callOnError = onError;
    return c;
}

}  // namespace

// The chain is start session, lock, pre-process, poll, fetch URL, unlock and terminate. Each
// failure after the lock goes to unlock and a lock failure goes to terminate. The fetch hook
// writes into csv, so csv must outlive every Run of this table.
CsvCallTable CSVTransporterG2::DownloadTable(const std::vector<std::string>& items, std::string& csv) const {
    const Session s = CurrentSession();
    CsvCallTable t;
    t[M_START_SESSION] = StartSessionCall(Credentials(s.userName, s.password));

    t[M_LOCK] = LockCall(M_TERMINATE);
    t[M_LOCK].callNext = M_DOWNLOAD_PRE;

    // References into a std::map stay valid while later entries are inserted.
    CsvCall& pre = t[M_DOWNLOAD_PRE];
    pre.argList = {{ARG_SESSION_ID, std::string()},
                   {ARG_DEVICE_ID, std::string(DeviceConst::DEVICE_ID)},
                   {ARG_OBJECT_ID, std::string(DeviceConst::EXPORT_OBJECT)},
                   {"timeLimit", DeviceTimeout()},
                   {"schemePreference", SchemePreference()},
                   {"options", SoapPropertyArray{{{"dataObject", ItemBits(items)}, {"resourceDataOnly", "false"}}}}};
    pre.preVal = PRE_SESSION;
    pre.postVal = {{"returnValue", VAR_PROCESS_ID}};
    pre.callNext = M_IS_COMPLETED;
    pre.callOnError = M_UNLOCK;

    t[M_IS_COMPLETED] = PollCall(DeviceConst::EXPORT_OBJECT, M_DOWNLOAD_URL, M_UNLOCK);

    CsvCall& fetch = t[M_DOWNLOAD_URL];
    fetch.argList = SessionDeviceProcess(DeviceConst::EXPORT_OBJECT);
    fetch.preVal = PRE_SESSION_PROCESS;
    // Reads returnValue/dataUrl, fetches the data from it and moves the body into csv only on a
    // 200 answer; any other outcome leaves csv empty and fails the call.
    fetch.hook = [&csv](const nlohmann::json& response) -> ErrorInfo {
        const std::optional<std::string> url = NestedText(response, "returnValue", "dataUrl");
        if (!url || !IsUsableDataUrl(*url)) {
            GLX_ERR("The device names no usable URL of the preference data.");
            return WordRef(INTERNAL_ERROR);
        }
        GLX_DBG("Fetching the preference data from \"%s\".", UtilNetwork::HideURLPassword(*url));
        // The fetch tries plain HTTP first, with pinned trust and the file-size reply limit, as a
        // POST with an empty body.
        HttpResult r = UtilNetwork::RequestWithFallback(FallbackPolicy::HttpThenHttps, *url, [](const std::string& u) {
            return UtilNetwork::HTTPPost(u, std::string(), std::nullopt, {}, false, UtilNetwork::HTTP_DFT_TIMEOUT,
                                         HttpTrust::Pinned, UtilNetwork::REPLY_LIMIT_FILE);
        });
        if (r.second) {
            UtilDebug::ERR(UtilNetwork::HideURLPassword(r.second->text));
            GLX_ERR("Failed in HTTP posting for downloading.");
            return WordRef(GENERAL_FAILURE);
        }
        if (r.first->status != UtilNetwork::HTTP_OK) {
            GLX_ERR("Failed in http downloading CSV data.");
            return WordRef(GENERAL_FAILURE);
        }
        csv = std::move(r.first->body);
        return std::nullopt;
    };
    // Both links lead to unlock, so the lock is released whether or not the fetch worked.
    fetch.callNext = M_UNLOCK;
    fetch.callOnError = M_UNLOCK;

    CsvCall& unlock = t[M_UNLOCK];
    unlock.argList = SessionDevice();
    unlock.preVal = PRE_SESSION;
    unlock.callNext = M_TERMINATE;
    unlock.callOnError = M_TERMINATE;

    t[M_TERMINATE] = TerminateCall();
    return t;
}

// The chain is start session, lock, upload URL, poll, reboot and terminate. Failures after the
// lock go straight to terminate; this table has no unlock call.
CsvCallTable CSVTransporterG2::UploadTable(const std::string& csv, const std::string& fileName) const {
    const Session s = CurrentSession();
    CsvCallTable t;
    t[M_START_SESSION] = StartSessionCall(Credentials(s.userName, s.password));

    t[M_LOCK] = LockCall(M_TERMINATE);
    t[M_LOCK].callNext = M_UPLOAD_URL;

    CsvCall& send = t[M_UPLOAD_URL];
    send.argList = {{ARG_SESSION_ID, std::string()},
                    {ARG_DEVICE_ID, std::string(DeviceConst::DEVICE_ID)},
                    {ARG_OBJECT_ID, std::string(DeviceConst::IMPORT_OBJECT)},
                    {"timeLimit", std::string(DeviceConst::UPLOAD_TIME_LIMIT)},
                    {"schemePreference", SchemePreference()},
                    {"options", SoapPropertyArray{{{"fileName", fileName}}}}};
    send.preVal = PRE_SESSION;
    send.postVal = {{"returnValue", VAR_PROCESS_ID}};
    // postVal runs first, so the process id is stored before this hook posts the CSV to
    // fileUrl/dataUrl; a failed post ends up at terminate before any polling.
    send.hook = [&csv](const nlohmann::json& response) -> ErrorInfo {
        const std::optional<std::string> url = NestedText(response, "fileUrl", "dataUrl");
        if (!url || !IsUsableDataUrl(*url)) {
            GLX_ERR("The device names no usable URL for the preference data.");
            return WordRef(INTERNAL_ERROR);
        }
        GLX_DBG("Sending %d bytes of preference data to \"%s\".", csv.size(), UtilNetwork::HideURLPassword(*url));
        HttpResult r = UtilNetwork::RequestWithFallback(FallbackPolicy::HttpThenHttps, *url, [&](const std::string& u) {
            return UtilNetwork::HTTPPost(u, csv, std::nullopt, {}, false, UtilNetwork::HTTP_DFT_TIMEOUT);
        });
        if (r.second || r.first->status != UtilNetwork::HTTP_OK) {
            if (r.second) UtilDebug::ERR(UtilNetwork::HideURLPassword(r.second->text));
            GLX_ERR("Failed in HTTP posting.");
            return WordRef(GENERAL_FAILURE);
        }
        return std::nullopt;
    };
    send.callNext = M_IS_COMPLETED;
    send.callOnError = M_TERMINATE;

    // A completed import goes to reboot; a failed or stalled one goes to terminate.
    t[M_IS_COMPLETED] = PollCall(DeviceConst::IMPORT_OBJECT, M_REBOOT, M_TERMINATE);

    // The device restarts after the reboot request, which ends the session and the lock. A
    // device that refused to restart still holds both, so it gets the session's end.
    CsvCall& reboot = t[M_REBOOT];
    reboot.argList = SessionDevice();
    reboot.preVal = PRE_SESSION;
    reboot.callOnError = M_TERMINATE;

    t[M_TERMINATE] = TerminateCall();
    return t;
}

// Each call builds a new engine and table; progress goes to the current sink, and csv is returned
// only when the run gave no error.
CsvDownloadResult CSVTransporterG2::DownloadCSV(const std::vector<std::string>& items) {
    std::lock_guard<std::mutex> transfer(m_transfer);
    try {
        std::string csv;
        CallEngine engine(m_soap, m_timing, [this](const std::string& p) { ReportProgress(p); });
        const ErrorInfo err = engine.Run(M_START_SESSION, DownloadTable(items, csv));
        if (err) return {std::nullopt, err};
        return {std::move(csv), std::nullopt};
    } catch (...) {
        GLX_ERR("Failed in downloading the preference data: %s", UtilDebug::GetExceptionMsg());
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
}

ErrorInfo CSVTransporterG2::UploadCSV(const std::string& data) {
    std::lock_guard<std::mutex> transfer(m_transfer);
    try {
        // Each upload gets a fresh file name, with the current time and a random number.
        const std::string fileName = MakeCSVName(Common::ZANDOR_VERSION_G2);
        CallEngine engine(m_soap, m_timing, [this](const std::string& p) { ReportProgress(p); });
        return engine.Run(M_START_SESSION, UploadTable(data, fileName));
    } catch (...) {
        GLX_ERR("Failed in uploading the preference data: %s", UtilDebug::GetExceptionMsg());
        return WordRef(INTERNAL_ERROR);
    }
}

// ---------------------------------------------------------------------------------------------

std::string MakeCSVName(const std::string& machineType) {
    // The tail is CSV_NAME_TAIL followed by a random number padded with zeros to eight digits;
    // snprintf cuts anything beyond 31 characters.
    char tail[32] = {};
    std::snprintf(tail, sizeof tail, "%s%08d", DeviceConst::CSV_NAME_TAIL,
                  UtilMisc::MakeRandom(1, DeviceConst::CSV_NAME_RANDOM_MAX));
    // The full name is the card-file head for the machine type and the current time, then the
    // tail, then the extension.
    std::string name = CardFile::NameHead(machineType, std::time(nullptr)) + tail + DeviceConst::CSV_NAME_EXT;
    GLX_DBG("CSV file name: \"%s\".", name);
    return name;
}

}  // namespace glx
