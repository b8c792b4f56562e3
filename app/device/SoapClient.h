// Client of the SOAP 1.1 device-management service of G2 devices: one method name and its
// ordered arguments become one request, the method's response element comes back as a map.
// It knows nothing of the order of methods; the preference transport drives it.
//
// Requests are written byte for byte in the device's expected layout, with every value
// XML-escaped: the session and process ids come from device replies and must not be able to
// add elements. The session's first call goes over HTTPS; plain HTTP is used only when no
// TCP connection to the HTTPS port came up and the device has no pinned certificate, and then
// stays in use until the next session starts.
#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ErrorInfo.h"

namespace glx {

struct SoapStringArray {
    std::vector<std::string> items;
};
struct SoapPropertyArray {
    std::vector<std::pair<std::string, std::string>> items;  // (propName, propVal)
};
using SoapValue = std::variant<std::string, SoapStringArray, SoapPropertyArray>;
// Arguments in the order their elements appear in the request.
using SoapArgs = std::vector<std::pair<std::string, SoapValue>>;
// (response map, null) or (null, GENERAL_FAILURE / internal_error).
using SoapResult = std::pair<std::optional<nlohmann::json>, ErrorInfo>;

class SoapClient {
public:
    // Told the failure code when the device answers with a fault or an unexpected status.
    using FailureSink = std::function<void(const std::string& ferror)>;

    explicit SoapClient(FailureSink onFailure = {});

    // `server` is a device address, possibly with ":" and a port (the port is not used).
    void StartSession(std::string_view server);
    SoapResult Call(const std::string& method, const SoapArgs& args);

    std::string Host() const;
    // The service URL the next call goes to first.
    std::string ServiceUrl() const;

    // The request text of a call.
    static std::string BuildRequest(const std::string& method, const SoapArgs& args);
    // The SOAPAction header value of a method.
    static std::string SoapAction(const std::string& method);
    // Text with & < > " ' as entity references.
    static std::string EscapeXml(std::string_view text);
    // "faultstring: errorCode." of a fault reply; the parser's message when the reply is not
    // XML; null when it is XML without those elements.
    static std::optional<std::string> ReadFault(std::string_view reply);

private:
    FailureSink m_onFailure;
    mutable std::mutex m_mutex;
    std::string m_host;     // guarded by m_mutex
    std::string m_httpUrl;  // guarded by m_mutex; the service URL in the Part's "http" form
    bool m_plain = false;   // guarded by m_mutex; this session fell back to plain HTTP
};

}  // namespace glx
