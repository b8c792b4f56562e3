/*
 * Talks SOAP to one device. Each call builds an XML envelope from named arguments, posts it over
 * HTTP or HTTPS to the device's service URL and reads the reply into JSON through `XmlSimple`.
 * StartSession must come first: it validates the host and sets the URL, and without it Call fails
 * at once. The host, URL and the scheme that worked are shared under `m_mutex`; Call takes a copy
 * of them, sends with a scheme fallback, and afterwards records whether plain HTTP carried the
 * call. Credential and session values named as secrets are masked wherever arguments or replies
 * are logged.
 */
#include "SoapClient.h"

#include <algorithm>
#include <set>

#include "DeviceAccess.h"
#include "DeviceConst.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilNetwork.h"
#include "XmlSimple.h"

namespace glx {

namespace {

// These indents lay out argument, array-item and property lines of the request body.
constexpr const char* INDENT_ARG = "      ";
constexpr const char* INDENT_ITEM = "        ";
constexpr const char* INDENT_PROP = "          ";
constexpr const char* CRLF = "\r\n";
constexpr const char* MASK = "***";
// 64 KiB, or 65536 bytes: larger replies are never dumped element by element.
constexpr size_t REPLY_DUMP_LIMIT = 64 * 1024;

bool IsSecretName(std::string_view name) {
    return std::find(DeviceConst::SOAP_SECRET_NAMES.begin(), DeviceConst::SOAP_SECRET_NAMES.end(), name) !=
           DeviceConst::SOAP_SECRET_NAMES.end();
}

// Only the value is escaped; the element name is written as given.
std::string Element(const char* indent, std::string_view name, std::string_view value) {
    return Format("%s<%s>%s</%s>", indent, name, SoapClient::EscapeXml(value), name);
}

// For example, a count of 3 writes `arrayType="itt:<type>[3]"`, as SOAP encoding expects.
std::string ArrayHead(std::string_view name, const char* type, const char* itemNs, size_t count) {
    return Format("%s<%s xmlns:soap-enc=\"%s\" xmlns:itt=\"%s\" soap-enc:arrayType=\"itt:%s[%d]\">", INDENT_ARG, name,
                  DeviceConst::SOAP_ENCODING_NS, itemNs, type, count);
}

// A string becomes one element. A string array becomes one `item` per entry, and a property array
// becomes an `item` holding `propName` and `propVal`. The closing tag always goes on its own
// CRLF-separated line, even for an empty array.
std::string Argument(const std::string& name, const SoapValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return Element(INDENT_ARG, name, *text);
    std::string out;
    if (const auto* strings = std::get_if<SoapStringArray>(&value)) {
        out = ArrayHead(name, DeviceConst::SOAP_ARRAY_STR, DeviceConst::SOAP_XSD_NS, strings->items.size());
        for (const std::string& item : strings->items) {
            out += CRLF;
            out += Element(INDENT_ITEM, "item", item);
        }
    } else {
        const auto& props = std::get<SoapPropertyArray>(value);
        out = ArrayHead(name, DeviceConst::SOAP_ARRAY_PROP, DeviceConst::SOAP_COMMON_TYPES_NS, props.items.size());
        for (const auto& [propName, propVal] : props.items) {
            out += Format("%s%s<item>%s%s%s%s%s%s</item>", CRLF, INDENT_ITEM, CRLF,
                          Element(INDENT_PROP, "propName", propName), CRLF, Element(INDENT_PROP, "propVal", propVal),
                          CRLF, INDENT_ITEM);
        }
    }
    out += CRLF;
    out += Format("%s</%s>", INDENT_ARG, name);
    return out;
}

// The arguments as they may be logged: credentials and the session id masked.
SoapArgs MaskedArgs(const SoapArgs& args) {
    // The whole value is replaced, so a secret passed as an array is logged as the plain mask too.
    SoapArgs out = args;
    for (auto& [name, value] : out) {
        if (IsSecretName(name)) value = std::string(MASK);
    }
    return out;
}

// Produces a JSON array of [name, value] pairs. Property arrays become lists of [name, value]
// pairs; an empty one stays JSON null.
nlohmann::json ArgsForDump(const SoapArgs& args) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [name, value] : args) {
        nlohmann::json v;
        if (const auto* text = std::get_if<std::string>(&value)) {
            v = *text;
        } else if (const auto* strings = std::get_if<SoapStringArray>(&value)) {
            v = strings->items;
        } else {
            for (const auto& [n, p] : std::get<SoapPropertyArray>(value).items) v.push_back({n, p});
        }
        out.push_back({name, v});
    }
    return out;
}

std::set<std::string> SecretKeys() {
    return {DeviceConst::SOAP_SECRET_NAMES.begin(), DeviceConst::SOAP_SECRET_NAMES.end()};
}

// Returns null for a non-object or a missing key, so chained lookups stop at the first gap.
const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    if (!node.is_object()) return nullptr;
    auto it = node.find(name);
    return it == node.end() ? nullptr : &*it;
}

// Strips everything up to the first colon, e.g. "ns1:Error" becomes "Error".
std::string_view LocalName(std::string_view qualified) {
    size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

}  // namespace

SoapClient::SoapClient(FailureSink onFailure) : m_onFailure(std::move(onFailure)) {}

// Escapes the five XML special characters; the reserve is a lower bound, since escapes lengthen
// the text.
std::string SoapClient::EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string SoapClient::SoapAction(const std::string& method) {
    return std::string(DeviceConst::SOAP_DEVICE_MANAGEMENT_NS) + "#" + method;
}

// Arguments are separated by CRLF, with none before the first, and are wrapped in the envelope of
// the device-management method.
std::string SoapClient::BuildRequest(const std::string& method, const SoapArgs& args) {
    std::string block;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) block += CRLF;
        block += Argument(args[i].first, args[i].second);
    }
    return Format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"%s\" s:encodingStyle=\"%s\">  <s:Body>    "
        "<m:%s xmlns:m=\"%s\">%s    </m:%s>  </s:Body></s:Envelope>",
        DeviceConst::SOAP_ENVELOPE_NS, DeviceConst::SOAP_ENCODING_NS, method, DeviceConst::SOAP_DEVICE_MANAGEMENT_NS,
        block, method);
}

// Returns null when the reply holds no fault, or when the fault lacks a string, detail or error
// code. A reply that cannot be parsed returns the parse error text instead. The result reads
// "<fault string>: <code>.".
std::optional<std::string> SoapClient::ReadFault(std::string_view reply) {
    auto [doc, err] = XmlSimple::ParseString(reply);
    if (err) return *err;
    const nlohmann::json* fault = Child(doc, DeviceConst::SOAP_REPLY_ENVELOPE);
    if (fault) fault = Child(*fault, DeviceConst::SOAP_REPLY_BODY);
    if (fault) fault = Child(*fault, DeviceConst::SOAP_REPLY_FAULT);
    if (!fault) return std::nullopt;
    const nlohmann::json* faultString = Child(*fault, DeviceConst::SOAP_FAULT_STRING);
    const nlohmann::json* detail = Child(*fault, DeviceConst::SOAP_FAULT_DETAIL);
    if (!faultString || !faultString->is_string() || !detail || !detail->is_object()) return std::nullopt;
    // The device's error element, by its name whatever prefix the device gives it, else the
    // one element the detail holds.
    const nlohmann::json* error = nullptr;
    // If several detail elements match by local name, the last one wins.
    for (auto it = detail->begin(); it != detail->end(); ++it) {
        if (LocalName(it.key()) == LocalName(DeviceConst::SOAP_FAULT_ERROR_ELEMENT)) error = &it.value();
    }
    if (!error && detail->size() == 1) error = &detail->begin().value();
    const nlohmann::json* code = error ? Child(*error, DeviceConst::SOAP_FAULT_ERROR_CODE) : nullptr;
    if (!code || !code->is_string()) return std::nullopt;
    return Format("%s: %s.", faultString->get<std::string>(), code->get<std::string>());
}

// The function-try-block turns any exception from parsing, dumping or reading values into an
// internal error.
SoapResult SoapClient::ReadReply(const std::string& method, std::string_view reply) try {
    auto [doc, parseErr] = XmlSimple::ParseString(reply);
    if (parseErr) return {std::nullopt, WordRef(INTERNAL_ERROR)};
    if (reply.size() <= REPLY_DUMP_LIMIT) {
        DumpOptions dump;
        dump.maskKey = SecretKeys();
        dump.maxLength = 4096;
        UtilDebug::Dump(doc, dump, "SOAP reply");
    }
    const nlohmann::json* node = Child(doc, DeviceConst::SOAP_REPLY_ENVELOPE);
    if (node) node = Child(*node, DeviceConst::SOAP_REPLY_BODY);
    // The response element's name is the method wrapped in the reply prefix and suffix.
    if (node) node = Child(*node, DeviceConst::SOAP_REPLY_PREFIX + method + DeviceConst::SOAP_REPLY_SUFFIX);
    if (!node) {
        GLX_ERR("Calling to API \"%s\": the reply holds no response of the method.", method);
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
    // An empty response element is a response without values.
    if (node->is_string() && node->get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos)
        return {nlohmann::json::object(), std::nullopt};
    if (!node->is_object()) {
        GLX_ERR("Calling to API \"%s\": the response of the method holds text only.", method);
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
    return {*node, std::nullopt};
} catch (...) {
    GLX_ERR("Failed in reading the reply of API \"%s\": %s", method, UtilDebug::GetExceptionMsg());
    return {std::nullopt, WordRef(INTERNAL_ERROR)};
}

// Address validation runs before the lock is taken. Each start resets `m_plain`, so HTTPS is tried
// first again. An invalid address clears the session, so later calls fail with "no session".
void SoapClient::StartSession(std::string_view server) {
    const std::string host = UtilNetwork::ExtractHostIP(server);
    auto [address, err] = DeviceAccess::IsAddressFormatValid(host, false);
    std::lock_guard<std::mutex> lk(m_mutex);
    m_plain = false;
    if (err) {
        GLX_ERR("Not a device address: \"%s\"; no SOAP session.", UtilDebug::EscapeControl(host));
        m_host.clear();
        m_httpUrl.clear();
        return;
    }
    m_host = *address;
    m_httpUrl = Format("http://%s/%s", m_host, DeviceConst::SERVICE_URI);
}

std::string SoapClient::Host() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_host;
}

// Empty without a session; otherwise the HTTPS form unless plain HTTP has carried a call.
std::string SoapClient::ServiceUrl() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_httpUrl.empty()) return {};
    return m_plain ? m_httpUrl : UtilNetwork::ToHttps(m_httpUrl);
}

SoapResult SoapClient::Call(const std::string& method, const SoapArgs& args) {
    try {
        // The session is copied under the lock so a concurrent StartSession cannot change it
        // halfway through the call.
        std::string host, httpUrl;
        bool plain = false;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            host = m_host;
            httpUrl = m_httpUrl;
            plain = m_plain;
        }
        GLX_DBG("SOAP call: %s", method);
        DumpOptions dump;
        dump.maskKey = SecretKeys();
        dump.maxLength = 4096;
        UtilDebug::Dump(ArgsForDump(MaskedArgs(args)), dump, "SOAP arguments");
        if (httpUrl.empty()) {
            GLX_ERR("Failed in calling to API \"%s\": no session.", method);
            return {std::nullopt, WordRef(GENERAL_FAILURE)};
        }
        // The start-session request is never logged; other requests are logged with masked
        // arguments.
        if (method != DeviceConst::SOAP_START_SESSION) UtilDebug::DBG(BuildRequest(method, MaskedArgs(args)));

        const std::string body = BuildRequest(method, args);
        const StrMap headers{{"Host", host},
                             {"SOAPAction", SoapAction(method)},
                             {"Content-type", DeviceConst::SOAP_CONTENT_TYPE},
                             {"Content-Length", std::to_string(body.size())}};
        std::string usedUrl;
        // Once plain HTTP is known to work it is tried before HTTPS; otherwise HTTPS goes first.
        // `usedUrl` ends as the last URL tried.
        HttpResult r = UtilNetwork::RequestWithFallback(
            plain ? FallbackPolicy::HttpThenHttps : FallbackPolicy::HttpsFirst, httpUrl, [&](const std::string& u) {
                usedUrl = u;
                return UtilNetwork::HTTPPost(u, body, std::nullopt, headers, false, UtilNetwork::HTTP_DFT_TIMEOUT);
            });
        if (r.second) {
            UtilDebug::ERR(r.second->text);
            GLX_ERR("Failed in calling to API \"%s\".", method);
            return {std::nullopt, WordRef(GENERAL_FAILURE)};
        }
        {
            // The scheme that carried this call carries the rest of the session.
            std::lock_guard<std::mutex> lk(m_mutex);
            // Updated only if no new session replaced the one this call used.
            if (m_httpUrl == httpUrl) m_plain = usedUrl.rfind("http:", 0) == 0;
        }
        const HttpResponse& resp = *r.first;
        if (resp.status != UtilNetwork::HTTP_OK) {
            // A 500 reply without a readable fault returns an internal error and skips the failure
            // sink. Any other non-200 status raises `FERROR_COMMUNICATION_FAILED` and returns a
            // general failure.
            if (resp.status == UtilNetwork::HTTP_SERVER_ERROR) {
                const std::optional<std::string> fault = ReadFault(resp.body);
                if (!fault) {
                    GLX_ERR("Calling to API \"%s\": the device's error reply names no fault.", method);
                    return {std::nullopt, WordRef(INTERNAL_ERROR)};
                }
                GLX_ERR("Server replied with error message:\n%s.", UtilDebug::EscapeControl(*fault));
            } else {
                GLX_ERR("HTTP error with response code: %d.", resp.status);
            }
            if (m_onFailure) m_onFailure(DeviceConst::FERROR_COMMUNICATION_FAILED);
            return {std::nullopt, WordRef(GENERAL_FAILURE)};
        }
        // A reply of many thousand elements would flood the log line by line (ReadReply dumps
        // the smaller ones).
        if (resp.body.size() > REPLY_DUMP_LIMIT) GLX_DBG("SOAP reply of %d bytes.", resp.body.size());
        return ReadReply(method, resp.body);
    } catch (...) {
        GLX_ERR("Failed in calling to API \"%s\": %s", method, UtilDebug::GetExceptionMsg());
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
}

}  // namespace glx
