// The item services of a fake device beside the preference CSV: the function-priority list, the
// two dealer apps' configuration documents and app lists, and the SMTP property. Attached to a
// running FakeDevice (its journal and faults apply to these calls too).
//
// What the device holds can be set and read back; uploads replace it, as a device does. Logins
// are checked where the device demands them: Basic authentication for MeterPost's SetConfig and
// the SMTP property, the access token for the SMTP property, and the priority upload's
// encrypted password.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeDevice.h"

namespace glx::test {

class FakeDeviceItems {
public:
    // Call names in the journal and for faults.
    static constexpr const char* CALL_PRIORITY_GET = "priorityGet";
    static constexpr const char* CALL_PRIORITY_SET = "prioritySet";
    static constexpr const char* CALL_METERPOST_GET = "meterPostGet";
    static constexpr const char* CALL_METERPOST_SET = "meterPostSet";
    static constexpr const char* CALL_DEALERDESK_GET = "dealerDeskGet";
    static constexpr const char* CALL_DEALERDESK_SET = "dealerDeskSet";
    static constexpr const char* CALL_APPLIST_DEALERDESK = "appListDealerDesk";
    static constexpr const char* CALL_APPLIST_METERPOST = "appListMeterPost";
    static constexpr const char* CALL_SMTP_GET = "smtpGet";
    static constexpr const char* CALL_SMTP_PUT = "smtpPut";

    struct Options {
        std::string user;  // non-empty: MeterPost SetConfig and the SMTP property need this login
        std::string password;
        std::string accessToken;  // non-empty: the SMTP property needs it
        std::string priorityKey;  // non-empty: the priority upload's password must decrypt with it
        bool meterPostInstalled = true;
        bool dealerDeskInstalled = true;
    };

    FakeDeviceItems(FakeDevice& device, Options options);

    static std::string DefaultPriority();
    static std::string DefaultMeterPost();
    static std::string DefaultDealerInfo();
    static std::string DefaultBulletin();
    static std::string DefaultSmtp();
    // A ZIP archive standing in for an app list.
    static std::string DefaultAppList();

    // The documents the device holds (by call group: "priority", "meterPost", "DealerInfo",
    // "Bulletin", "smtp", "appList").
    std::string Document(const std::string& name) const;
    void SetDocument(const std::string& name, std::string text);
    // Bodies of the uploads received, in order, per document name.
    std::vector<std::string> Received(const std::string& name) const;

private:
    void Store(const std::string& name, const std::string& body);

    FakeDevice& m_device;
    Options m_options;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_docs;                   // guarded by m_mutex
    std::map<std::string, std::vector<std::string>> m_received;  // guarded by m_mutex
};

}  // namespace glx::test
