/*
 * Registers handlers on a FakeDevice that answer like a device's item services: the
 * function-priority list, the MeterPost and DealerDesk configuration documents and app lists, and
 * the SMTP property. Each handler reads from or writes into a map of documents by name, seeded
 * with the defaults in the constructor, and uploads are also appended to a per-name list of
 * received bodies for tests to inspect. Both maps are read and written only under one mutex,
 * through Document, SetDocument, Received and Store. Handlers that check a login do so first and
 * answer 401 without recording or changing anything.
 */
#include "FakeDeviceItems.h"

#include "DealerAppDocs.h"
#include "DeviceConst.h"
#include "PictureFixtures.h"
#include "UtilEncryption.h"
#include "UtilFileSystem.h"

namespace glx::test {

namespace {

constexpr const char* JSON_TYPE = "application/json";

// An empty second part adds no trailing slash: Path("a") gives "/a" and Path("a", "b") gives
// "/a/b".
std::string Path(const std::string& a, const std::string& b = "") {
    return "/" + a + (b.empty() ? "" : "/" + b);
}

// With no configured user the check passes; otherwise the header must equal "Basic " followed by
// the Base64 of "user:password" exactly, with no other form accepted.
bool BasicOk(const httplib::Request& req, const std::string& user, const std::string& password) {
    if (user.empty()) return true;
    return req.get_header_value("Authorization") == "Basic " + UtilEncryption::Base64Encrypt(user + ":" + password);
}

}  // namespace

FakeDeviceItems::FakeDeviceItems(FakeDevice& device, Options options)
    : m_device(device), m_options(std::move(options)) {
    // These keys are the names the handlers pass to Document; the DealerDesk GET looks documents
    // up by the request's config name, so it finds them only where those DeviceConst names equal
    // these keys.
    m_docs = {{"priority", DefaultPriority()}, {"meterPost", DefaultMeterPost()}, {"DealerInfo", DefaultDealerInfo()},
              {"Bulletin", DefaultBulletin()}, {"smtp", DefaultSmtp()},           {"appList", DefaultAppList()}};
    using Req = httplib::Request;
    using Res = httplib::Response;
    const std::string priority = Path(DeviceConst::PRIORITY_PATH);
    // The two dealer app bases stay bare because each route below joins them with its call segment
    // through Path.
    const std::string meterPost = DeviceConst::METERPOST_PATH;
    const std::string dealerDesk = DeviceConst::DEALERDESK_PATH;

    // Answers the held priority document without any login check.
    m_device.OnHttp(CALL_PRIORITY_GET, "GET", priority,
                    [this](const Req&, Res& res) { res.set_content(Document("priority"), JSON_TYPE); });
    m_device.OnHttp(CALL_PRIORITY_SET, "POST", priority, [this](const Req& req, Res& res) {
        // The header holds "user:secret"; a missing colon or a user part that differs from the
        // configured user gives 401 before anything is recorded.
        const std::string auth = req.get_header_value(DeviceConst::PRIORITY_AUTH_HEADER);
        const size_t colon = auth.find(':');
        if (colon == std::string::npos || auth.substr(0, colon) != m_options.user) {
            res.status = 401;
            return;
        }
        // With a key set, the secret is Base64-decoded and AES-decrypted with that key and an IV
        // derived from it; a failed decode is turned into a failed result so both failures reach
        // the same 401. Without a key the secret is not checked.
        if (!m_options.priorityKey.empty()) {
            auto cipher = UtilEncryption::Base64Decrypt(auth.substr(colon + 1));
            const std::string& key = m_options.priorityKey;
            auto plain = cipher ? UtilEncryption::AESDecrypt2(*cipher, key, false, UtilEncryption::CreateAESIv(key))
                                : CipherResult::Fail("not Base64");
            if (!plain.ok() || *plain.value != m_options.password) {
                res.status = 401;
                return;
            }
        }
        // The body is only recorded; the held document keeps its function list and gets just its
        // priority-func-id replaced by the query parameter. If the held document does not parse as
        // an object it is left as it is.
        Store("priority", req.body);
        auto doc = nlohmann::json::parse(Document("priority"), nullptr, false);
        if (doc.is_object()) {
            // A request without the parameter writes an empty string here.
            doc[std::string("priority-func-id")] = req.get_param_value("priority-func-id");
            SetDocument("priority", doc.dump());
        }
        res.status = 201;
    });

    m_device.OnHttp(CALL_METERPOST_GET, "GET", Path(meterPost, DeviceConst::DEALER_GET_CONFIG),
                    [this](const Req&, Res& res) {
                        // An app configured as not installed answers 404; the GET needs no login.
                        if (!m_options.meterPostInstalled) {
                            res.status = 404;
                            return;
                        }
                        res.set_content(Document("meterPost"), JSON_TYPE);
                    });
    m_device.OnHttp(CALL_METERPOST_SET, "POST", Path(meterPost, DeviceConst::DEALER_SET_CONFIG),
                    [this](const Req& req, Res& res) {
                        if (!BasicOk(req, m_options.user, m_options.password)) {
                            res.status = 401;
                            return;
                        }
                        // Any body, JSON or not, is recorded and becomes the held document
                        // verbatim.
                        Store("meterPost", req.body);
                        SetDocument("meterPost", req.body);
                        res.set_content(R"({"status":"ok"})", JSON_TYPE);
                    });
    m_device.OnHttp(
        CALL_DEALERDESK_GET, "GET", Path(dealerDesk, DeviceConst::DEALER_GET_CONFIG), [this](const Req& req, Res& res) {
            const std::string name = req.get_param_value(DeviceConst::DEALER_CONFIG_NAME_ARG);
            // Only the two named documents are served; an unknown name or an uninstalled app
            // answers 404.
            if (!m_options.dealerDeskInstalled ||
                (name != DeviceConst::DEALER_CONFIG_DEALER_INFO && name != DeviceConst::DEALER_CONFIG_BULLETIN)) {
                res.status = 404;
                return;
            }
            res.set_content(Document(name), JSON_TYPE);
        });
    m_device.OnHttp(CALL_DEALERDESK_SET, "POST", Path(dealerDesk, DeviceConst::DEALER_SET_CONFIG),
                    [this](const Req& req, Res& res) {
                        // No login or install check here, and the held documents stay unchanged:
                        // the body is only recorded.
                        Store("DealerDesk", req.body);
                        res.set_content(R"({"status":"ok"})", JSON_TYPE);
                    });
    // The install flag is copied when the route is registered, so each app list route's 404 is
    // fixed at construction; otherwise the held appList bytes are sent as a ZIP.
    auto appList = [this](bool installed) {
        return [this, installed](const Req&, Res& res) {
            if (!installed) {
                res.status = 404;
                return;
            }
            res.set_content(Document("appList"), "application/zip");
        };
    };
    m_device.OnHttp(CALL_APPLIST_DEALERDESK, "GET", Path(dealerDesk, DeviceConst::DEALER_GET_APP_LIST),
                    appList(m_options.dealerDeskInstalled));
    m_device.OnHttp(CALL_APPLIST_METERPOST, "GET", Path(meterPost, DeviceConst::DEALER_GET_APP_LIST),
                    appList(m_options.meterPostInstalled));

    auto smtpAllowed = [this](const Req& req) {
        // Both parts must pass: the Basic login and, when a token is configured, the token header
        // equal to it; an empty user or token skips its part.
        return BasicOk(req, m_options.user, m_options.password) &&
               (m_options.accessToken.empty() ||
                req.get_header_value(DeviceConst::ZANDOR_HTTP_TOKEN_HEADER) == m_options.accessToken);
    };
    m_device.OnHttp(CALL_SMTP_GET, "GET", Path(DeviceConst::SMTP_PROPERTY_URI),
                    [this, smtpAllowed](const Req& req, Res& res) {
                        if (!smtpAllowed(req)) {
                            res.status = 401;
                            return;
                        }
                        res.set_content(Document("smtp"), JSON_TYPE);
                    });
    m_device.OnHttp(CALL_SMTP_PUT, "PUT", Path(DeviceConst::SMTP_PROPERTY_URI),
                    [this, smtpAllowed](const Req& req, Res& res) {
                        if (!smtpAllowed(req)) {
                            res.status = 401;
                            return;
                        }
                        // Parsing without exceptions yields a discarded value on bad JSON, which
                        // answers 400 before anything is recorded; any valid JSON, not only an
                        // object, is accepted, stored and echoed back.
                        if (nlohmann::json::parse(req.body, nullptr, false).is_discarded()) {
                            res.status = 400;
                            res.set_content(R"({"status":"invalid document"})", JSON_TYPE);
                            return;
                        }
                        Store("smtp", req.body);
                        SetDocument("smtp", req.body);
                        res.set_content(Document("smtp"), JSON_TYPE);
                    });
}

std::string FakeDeviceItems::DefaultPriority() {
    return R"({"func-priority": {"func": [{"id": "a#Intent;end", "name": "Copy"}, {"id": "b#Intent;end", "name": "Scan"}]}, )"
           R"("priority-func-id": "a#Intent;end"})";
}

// The dealer apps hold complete documents: the program's own defaults, under their top keys.
std::string FakeDeviceItems::DefaultMeterPost() {
    // Starts from the program's MeterPost default and overwrites the toner_warning block, with
    // every detection and the reminder enabled, and the recipient list with one address.
    nlohmann::json doc = DealerAppDocs::DefaultDocument(DealerDoc::MeterPost);
    doc["toner_warning"] = {{"toner_remain_detect_20", true},
                            {"toner_remain_detect", true},
                            {"toner_remain_detect_5", true},
                            {"send_reminder", true},
                            {"reminder_day", "3"}};
    doc["address_list"]["to_list"] = {"m@dealer.example"};
    return nlohmann::json{{"meterPost", doc}}.dump();
}

std::string FakeDeviceItems::DefaultDealerInfo() {
    return nlohmann::json{{"dealerInfo", DealerAppDocs::DefaultDocument(DealerDoc::DealerInfo)}}.dump();
}

std::string FakeDeviceItems::DefaultBulletin() {
    return nlohmann::json{{"bulletin", DealerAppDocs::DefaultDocument(DealerDoc::Bulletin)}}.dump();
}

std::string FakeDeviceItems::DefaultSmtp() {
    return R"({"smtp": {"smtpServerName": "smtp.dealer.example", "smtpPortNo": 25, "useSecureConnection": false, )"
           R"("smtpAuthentication": true, "smtpAuthEmailAddress": "mfp@dealer.example", "smtpAuthUserName": "mfp", )"
           R"("smtpAuthPassword": "smtp-secret", "smtpAuthEncryption": "AUTO_SELECT"}})";
}

// Built once: the archive stamps its entries with the time it is made, and tests compare what a
// device sent with this value, also across a change of second.
std::string FakeDeviceItems::DefaultAppList() {
    static const std::string zip = [] {
        const std::string list =
            R"([{"isWidget": false, "name": "Copy", "intent": "a#Intent;end", "icon": "copy"}, )"
            R"({"isWidget": true, "name": "Clock", "WIDGET_PROVIDER": "c.clock,c.clock.W", "width": 2, "height": 1}])";
        // The list holds one app and one widget entry; only the archive bytes, the first of the
        // returned pair, are kept.
        return UtilFileSystem::MakeZipInMemory({{"data.json", list}, {"copy.png", SolidPng(64, 64, 120)}}).first;
    }();
    return zip;
}

std::string FakeDeviceItems::Document(const std::string& name) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_docs.find(name);
    // An unknown name gives an empty string and adds no entry.
    return it == m_docs.end() ? std::string() : it->second;
}

void FakeDeviceItems::SetDocument(const std::string& name, std::string text) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Inserts a new name or replaces the held text.
    m_docs[name] = std::move(text);
}

std::vector<std::string> FakeDeviceItems::Received(const std::string& name) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_received.find(name);
    // Returns a copy taken under the lock; a name never uploaded gives an empty list.
    return it == m_received.end() ? std::vector<std::string>() : it->second;
}

void FakeDeviceItems::Store(const std::string& name, const std::string& body) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Appends in arrival order; nothing here ever clears the list.
    m_received[name].push_back(body);
}

}  // namespace glx::test
