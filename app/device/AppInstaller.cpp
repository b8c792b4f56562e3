/*
 * Installs or uninstalls apps on one device through its HTTPS component service. RunApps picks the
 * apps, or those of the last request when resaving, checks the address and probes once which
 * service variant the device has. It then runs each app as a chain of Steps through RunStep,
 * reporting progress and failures through the InstallServices callbacks, may reboot, and builds a
 * per-app result text. RunStep sends one request, checks the expected status, retries 500 and 404
 * on the NoVm variant and polls through the step's post function until it reports done, within
 * InstallTiming. Later steps use URLs that earlier steps' post functions store, so the steps of
 * one app run in order.
 */
#include "AppInstaller.h"

#include <algorithm>
#include <thread>

#include "DeviceAccess.h"
#include "DeviceConst.h"
#include "DevicePorts.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilNetwork.h"
#include "XmlSimple.h"

namespace glx {

namespace {

using namespace InstallConst;
using Clock = std::chrono::steady_clock;

// Linear search of INSTALL_APP_MAP by appId; null for any other id.
const InstallApp* FindApp(const std::string& appId) {
    for (const InstallApp& a : INSTALL_APP_MAP) {
        if (a.appId == appId) return &a;
    }
    return nullptr;
}

// ASCII only; makes the title checks case-blind: "plugin_install_finished" matches
// PLUGIN_INSTALL_FINISHED.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return text;
}

// The text of an element as XmlSimple gives it (a leaf, or a leaf with attributes).
std::optional<std::string> TextOf(const nlohmann::json& node) {
    if (node.is_string()) return node.get<std::string>();
    if (node.is_object()) {
        auto it = node.find(XmlSimple::TEXT_KEY);
        if (it != node.end() && it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
}

// The first of a repeated element, or the element itself.
const nlohmann::json* First(const nlohmann::json& node) {
    if (node.is_array()) return node.empty() ? nullptr : &node.front();
    return &node;
}

// Null for a null or non-object node and for a missing child; a repeated child gives its first
// item.
const nlohmann::json* Child(const nlohmann::json* node, const char* name) {
    if (!node || !node->is_object()) return nullptr;
    auto it = node->find(name);
    return it == node->end() ? nullptr : First(*it);
}

// Waits in short slices so that closing the program does not wait for a poll.
bool Wait(std::chrono::milliseconds span) {
    // Sleeps at most 100 ms at a time and stops with false once UtilNetwork reports aborting: a
    // 500 ms wait takes about five slices. The last check catches an abort during the final slice.
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        if (UtilNetwork::IsAborting()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(100)));
    }
    return !UtilNetwork::IsAborting();
}

// The id a device names in a Location header may only become the last part of our URL.
bool IsPlainSegment(const std::string& text) {
    // Only unreserved URL characters, and "." and ".." are refused, so the id cannot climb out of
    // the install path. A Location ending in "/ab12" gives "ab12".
    if (text.empty() || text == "." || text == "..") return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '~';
    });
}

// A status path from the device: one leading "/", then nothing that could start another URL
// part than the path and query.
bool IsStatusPath(const std::string& href) {
    // "/status/7?x=1" passes; "//host/x", "/\x", "/a b" and anything with '#' fail, as does a lone
    // "/".
    if (href.size() < 2 || href[0] != '/' || href[1] == '/' || href[1] == '\\') return false;
    return std::none_of(href.begin(), href.end(),
                        [](unsigned char c) { return c <= ' ' || c == '#' || c == '\\' || c >= 0x7F; });
}

// Every step request carries the user's credentials and pinned trust; Probe builds its own request
// without them.
HttpRequest DeviceRequest(const char* method, std::string url, const std::string& userName, const std::string& password,
                          int timeoutMs) {
    HttpRequest r;
    r.method = method;
    r.url = std::move(url);
    r.auth = HttpAuth{userName, password};
    r.timeoutMs = timeoutMs;
    r.trust = HttpTrust::Pinned;
    return r;
}

}  // namespace

AppInstaller::AppInstaller(InstallServices services, InstallTiming timing)
    : m_services(std::move(services)), m_timing(timing) {}

// A GET without credentials. 200 or 401 means the service answers on its own port (Vm); any other
// status or transport error means NoVm. Pin mismatch or a damaged pin store give nullopt, so
// RunApps sends nothing to that device.
std::optional<AppInstaller::Variant> AppInstaller::Probe(const std::string& host) const {
    HttpRequest r;
    r.method = "GET";
    r.url = Format("https://%s:%d/%s", host, DevicePorts::Map(INSTALL_PORT), PROBE_PATH);
    r.headers = {{"Content-Length", "0"}, {"Authorization", ""}};
    r.timeoutMs = PROBE_TIMEOUT;
    HttpResult res = UtilNetwork::Send(r);
    const bool present = !res.second && (res.first->status == UtilNetwork::HTTP_OK ||
                                         res.first->status == UtilNetwork::HTTP_UNAUTHORIZED);
    if (res.second) {
        UtilDebug::ERR(res.second->text);
        const HttpError::Kind kind = res.second->kind;
        if (kind == HttpError::Kind::PinMismatch || kind == HttpError::Kind::PinStoreDamaged) return std::nullopt;
    }
    GLX_DBG("Install service of %s: %s.", host, present ? "present" : "absent");
    return present ? Variant::Vm : Variant::NoVm;
}

// The status is reported once per step, not per retry or poll; `started` is taken once, so retries
// and polls share the one pollLimit.
ErrorInfo AppInstaller::RunStep(const Step& step, Variant variant) const {
    const bool retries = variant == Variant::NoVm;
    if (m_services.reportStatus) m_services.reportStatus(step.status);
    const auto started = Clock::now();
    // True when waiting once more would pass the limit: with a 600 s limit and 500 ms wait, at
    // 599.6 s elapsed the step gives up instead of waiting.
    auto overLimit = [&](std::chrono::milliseconds wait) { return Clock::now() - started + wait > m_timing.pollLimit; };
    int retried = 0;
    for (;;) {
        GLX_DBG("%s %s", step.request.method, UtilNetwork::HideURLPassword(step.request.url));
        HttpResult r = UtilNetwork::Send(step.request);
        // A transport error fails the step at once, with no retry on either variant.
        if (r.second) {
            UtilDebug::ERR(r.second->text);
            GLX_ERR("Failed in operation: no reply from \"%s\".", UtilNetwork::HideURLPassword(step.request.url));
            return WordRef(GENERAL_FAILURE);
        }
        const HttpResponse& reply = *r.first;
        if (reply.status != step.expected) {
            GLX_ERR("Failed in operation with server code: %d.", reply.status);
            if (!reply.body.empty()) UtilDebug::ERR(UtilDebug::EscapeControl(UtilDebug::MaskEmail(reply.body)));
            const bool again =
                reply.status == UtilNetwork::HTTP_SERVER_ERROR || reply.status == UtilNetwork::HTTP_NOT_FOUND;
            // Only NoVm retries, only on 500 or 404, and at most MAX_RETRIES times: with 4, a step
            // sends at most five requests.
            if (!retries || !again || retried >= MAX_RETRIES) return WordRef(GENERAL_FAILURE);
            ++retried;
            if (overLimit(m_timing.retryWait) || !Wait(m_timing.retryWait)) return WordRef(GENERAL_FAILURE);
            continue;
        }
        GLX_DBG("Server reply: %s", UtilDebug::EscapeControl(UtilDebug::MaskEmail(reply.body)));
        // A step without post is done once the expected status arrives.
        if (!step.post) return std::nullopt;
        // post gives (done, error): an error ends the step; neither means wait pollWait and send
        // the same request again.
        auto [done, err] = step.post(reply);
        if (err) return err;
        if (done) return std::nullopt;
        if (overLimit(m_timing.pollWait)) {
            GLX_ERR("The device did not finish within %d seconds.",
                    std::chrono::duration_cast<std::chrono::seconds>(m_timing.pollLimit).count());
            return WordRef(GENERAL_FAILURE);
        }
        if (!Wait(m_timing.pollWait)) return WordRef(GENERAL_FAILURE);
    }
}

// Four steps: POST for an install slot expecting 201, POST the ZIP to the slot expecting 200,
// DELETE the slot expecting 202, then poll the slot with GET until the feed reports completion.
ErrorInfo AppInstaller::InstallPackage(const std::string& appText, const std::string& host, Variant variant,
                                       const std::string& userName, const std::string& password,
                                       const std::string& package) const {
    const bool vm = variant == Variant::Vm;
    const std::string url = Format("https://%s:%d/%s", host, DevicePorts::Map(vm ? INSTALL_PORT : INSTALL_PORT_NO_VM),
                                   vm ? INSTALL_PATH : INSTALL_PATH_NO_VM);
    std::string installUrl;

    Step s1{WordRef("install_step1", {appText}),
            DeviceRequest("POST", url, userName, password, UtilNetwork::HTTP_DFT_TIMEOUT), UtilNetwork::HTTP_CREATED,
            [&](const HttpResponse& reply) -> std::pair<bool, ErrorInfo> {
                auto loc = reply.headers.find("Location");
                // No slash gives npos, and npos + 1 is 0, so the whole header value becomes the id
                // and IsPlainSegment decides.
                const std::string id =
                    loc == reply.headers.end() ? std::string() : loc->second.substr(loc->second.rfind('/') + 1);
                if (!IsPlainSegment(id)) {
                    GLX_ERR("No usable install location in the reply.");
                    return {false, WordRef(INTERNAL_ERROR)};
                }
                // Only the id comes from the device; the rest is our own URL.
                installUrl = url + "/" + id;
                return {true, std::nullopt};
            }};
    s1.request.headers = {{"Content-Length", "0"}, {DeviceConst::APK_REQUEST_HEADER, DeviceConst::APK_REQUEST_ENABLE}};
    s1.request.needHeader = true;
    if (ErrorInfo e = RunStep(s1, variant)) return e;

    // Built after s1 has run, so the request holds the installUrl s1's post stored; built earlier
    // it would copy an empty URL.
    Step s2{WordRef("install_step2", {appText}),
            DeviceRequest("POST", installUrl, userName, password, UtilNetwork::HTTP_DFT_TIMEOUT),
            UtilNetwork::HTTP_OK,
            {}};
    s2.request.body = package;
    s2.request.headers = {{"Content-Type", CONTENT_TYPE_ZIP},
                          {DeviceConst::APK_REQUEST_HEADER, DeviceConst::APK_REQUEST_ENABLE}};
    if (ErrorInfo e = RunStep(s2, variant)) return e;

    Step s3{WordRef("install_step3", {appText}),
            DeviceRequest("DELETE", installUrl, userName, password, UtilNetwork::HTTP_DFT_TIMEOUT),
            UtilNetwork::HTTP_ACCEPTED,
            {}};
    if (ErrorInfo e = RunStep(s3, variant)) return e;

    Step s4{WordRef("install_step4", {appText}),
            DeviceRequest("GET", installUrl, userName, password,
                          vm ? UtilNetwork::HTTP_DFT_TIMEOUT : INSTALL_RETRY_TIMEOUT),
            UtilNetwork::HTTP_OK, [](const HttpResponse& reply) -> std::pair<bool, ErrorInfo> {
                // An unreadable feed fails without polling. A missing completion flag, or one
                // other than TRUE, means poll again. Once it is TRUE the title decides, and any
                // title but FINISHED is an error.
                auto [doc, err] = XmlSimple::ParseString(reply.body);
                const nlohmann::json* feed = err ? nullptr : Child(&doc, XML_FEED);
                if (!feed || !feed->is_object()) {
                    GLX_ERR("Unreadable install status.");
                    return {false, WordRef(INTERNAL_ERROR)};
                }
                const nlohmann::json* completed = Child(feed, XML_COMPLETED);
                const std::optional<std::string> flag = completed ? TextOf(*completed) : std::nullopt;
                if (!flag || Upper(*flag) != "TRUE") return {false, std::nullopt};
                const nlohmann::json* title = Child(Child(feed, "entry"), XML_TITLE);
                const std::string text = title ? Upper(TextOf(*title).value_or("")) : std::string();
                if (text == PLUGIN_INSTALL_FINISHED) return {true, std::nullopt};
                if (text == PLUGIN_INSTALL_FAILED) {
                    GLX_ERR("The device reports the install failed.");
                } else {
                    GLX_ERR("Unexpected install result \"%s\".", UtilDebug::EscapeControl(text));
                }
                return {false, WordRef(INTERNAL_ERROR)};
            }};
    // Timed only for the log.
    const auto started = DeviceAccess::Clock::now();
    ErrorInfo e = RunStep(s4, variant);
    GLX_DBG("The installed 4th step used time is %s seconds.",
            DeviceAccess::GetDurationTime(started, DeviceAccess::Clock::now()));
    return e;
}

// DELETE by product id, expecting 202, whose reply names the status path; then polls that path
// with GET.
ErrorInfo AppInstaller::UninstallApp(const std::string& appText, const std::string& host, Variant variant,
                                     const std::string& userName, const std::string& password,
                                     const std::string& productId, const std::string& packageName) const {
    const bool vm = variant == Variant::Vm;
    const int port = DevicePorts::Map(vm ? INSTALL_PORT : INSTALL_PORT_NO_VM);
    const StrMap apk{{DeviceConst::APK_REQUEST_HEADER, DeviceConst::APK_REQUEST_ENABLE}};
    std::string statusUrl;

    Step s1{
        WordRef("uninstall_step1", {appText}),
        DeviceRequest("DELETE",
                      Format("https://%s:%d/%s/%s", host, port, vm ? UNINSTALL_PATH : UNINSTALL_PATH_NO_VM, productId),
                      userName, password, UtilNetwork::HTTP_DFT_TIMEOUT),
        UtilNetwork::HTTP_ACCEPTED, [&](const HttpResponse& reply) -> std::pair<bool, ErrorInfo> {
            // Links are read only as an array; the first with rel "related" gives the href, and an
            // empty href fails IsStatusPath.
            auto [doc, err] = XmlSimple::ParseString(reply.body, {}, {XML_LINK}, true);
            const nlohmann::json* entry = err ? nullptr : Child(&doc, "entry");
            const nlohmann::json* links =
                entry && entry->is_object() && entry->contains(XML_LINK) ? &(*entry)[XML_LINK] : nullptr;
            std::optional<std::string> href;
            for (const nlohmann::json& link : links && links->is_array() ? *links : nlohmann::json::array()) {
                const nlohmann::json attrs =
                    link.is_object() ? link.value(XmlSimple::ATTR_KEY, nlohmann::json()) : nlohmann::json();
                if (!attrs.is_object() || attrs.value(LINK_REL, std::string()) != LINK_REL_RELATED) continue;
                href = attrs.value(LINK_HREF, std::string());
                break;
            }
            if (!href || !IsStatusPath(*href)) {
                GLX_ERR("No uri for checking status found.");
                return {false, WordRef(GENERAL_FAILURE)};
            }
            statusUrl = Format("https://%s:%d%s%s", host, port, vm ? "" : STATUS_PREFIX_NO_VM, *href);
            return {true, std::nullopt};
        }};
    s1.request.headers = apk;
    if (ErrorInfo e = RunStep(s1, variant)) return e;

    Step s2{WordRef("uninstall_step2", {appText}),
            DeviceRequest("GET", statusUrl, userName, password, UtilNetwork::HTTP_DFT_TIMEOUT), UtilNetwork::HTTP_OK,
            [](const HttpResponse& reply) -> std::pair<bool, ErrorInfo> {
                // Unlike the install poll, an unreadable reply or any title other than the two
                // results means poll again until the limit.
                auto [doc, err] = XmlSimple::ParseString(reply.body);
                const nlohmann::json* title = err ? nullptr : Child(Child(&doc, "entry"), XML_TITLE);
                const std::string text = title ? Upper(TextOf(*title).value_or("")) : std::string();
                if (text == PLUGIN_UNINSTALL_FINISHED) return {true, std::nullopt};
                if (text == PLUGIN_UNINSTALL_FAILED) {
                    GLX_ERR("The device reports the uninstall failed.");
                    return {false, WordRef(INTERNAL_ERROR)};
                }
                return {false, std::nullopt};
            }};
    s2.request.headers = apk;
    ErrorInfo e = RunStep(s2, variant);
    // The fallback applies only to a NoVm failure of the confirmation, a timeout included, and
    // only when the priorityList service is set.
    if (!e || vm || !m_services.priorityList) return e;
    // These devices answer the confirmation unreliably while they restart the launcher; the
    // priority list tells whether the app is gone.
    const std::optional<std::string> priority = m_services.priorityList(host, userName, password);
    // A substring test on the package name; a list that could not be had keeps the error.
    if (priority && priority->find(packageName) == std::string::npos) {
        GLX_WRN("Uninstall of \"%s\" not confirmed, but the device no longer lists it; taken as done.", packageName);
        return std::nullopt;
    }
    return e;
}

// One POST expecting 202; NoVm uses INSTALL_RETRY_TIMEOUT and, through RunStep, retries on 500 and
// 404.
ErrorInfo AppInstaller::Reboot(const std::string& host, Variant variant, const std::string& userName,
                               const std::string& password) const {
    const bool vm = variant == Variant::Vm;
    Step s{WordRef("rebooting", {host}),
           DeviceRequest("POST",
                         Format("https://%s:%d/%s", host, DevicePorts::Map(vm ? REBOOT_PORT : REBOOT_PORT_NO_VM),
                                vm ? REBOOT_PATH : REBOOT_PATH_NO_VM),
                         userName, password, vm ? UtilNetwork::HTTP_DFT_TIMEOUT : INSTALL_RETRY_TIMEOUT),
           UtilNetwork::HTTP_ACCEPTED,
           {}};
    s.request.headers = {{"Content-Length", "0"}};
    return RunStep(s, variant);
}

// Empty without common texts. One line per app in map order of app id, indented four spaces: "
// <success text>: <app text>"; a missing text id shows as itself.
std::string AppInstaller::Report(const std::map<std::string, bool>& results,
                                 const std::map<std::string, std::string>& appTexts,
                                 const std::map<std::string, std::string>* commonTexts) {
    if (!commonTexts) return {};
    auto text = [&](const char* id) {
        auto it = commonTexts->find(id);
        return it == commonTexts->end() ? std::string(id) : it->second;
    };
    std::string out;
    for (const auto& [app, ok] : results) {
        if (!out.empty()) out += "\n";
        auto t = appTexts.find(app);
        out += Format("%s%s: %s", "    ", text(ok ? "_cmn_result_success" : "_cmn_result_failure"),
                      t == appTexts.end() ? app : t->second);
    }
    return out;
}

InstallResult AppInstaller::Install(const InstallRequest& request) {
    return RunApps(request, true);
}

InstallResult AppInstaller::Uninstall(const InstallRequest& request) {
    return RunApps(request, false);
}

// Apps run one after another; each app's failure is raised and the loop moves on to the next app.
InstallResult AppInstaller::RunApps(const InstallRequest& request, bool install) {
    // The device's steps and polls share their connections.
    UtilNetwork::KeepConnections keep;
    std::vector<std::string> apps;
    std::optional<std::vector<std::string>> fullNames;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // A resave reuses the last apps and package files and ignores the request's; otherwise the
        // request's are stored for later resaves. Only the copy runs under the lock.
        if (request.resave) {
            apps = m_latestApps;
            fullNames = m_latestFullNames;
        } else {
            apps = m_latestApps = request.apps;
            fullNames = m_latestFullNames = request.fullNames;
        }
    }
    if (apps.empty()) {
        GLX_ERR(install ? "No app specified to install." : "No app specified to uninstall.");
        return {WordRef(INTERNAL_ERROR), std::nullopt};
    }
    const auto [address, addressError] = DeviceAccess::IsAddressFormatValid(request.host, false);
    // The checked address when valid, else the raw text, which only appears in messages.
    const std::string host = address.value_or(request.host);
    const std::shared_ptr<const std::map<std::string, std::string>> common =
        m_services.commonTexts ? m_services.commonTexts() : nullptr;
    // Probed once for all apps, and only for a valid address; both failures are then reported per
    // app.
    const std::optional<Variant> variant = address ? Probe(host) : std::nullopt;

    std::map<std::string, bool> results;
    std::map<std::string, std::string> appTexts;
    bool anyDone = false;
    for (size_t i = 0; i < apps.size(); ++i) {
        const std::string& app = apps[i];
        results[app] = false;
        // Apps installed from files are not looked up, so their text stays the given name and an
        // uninstall of them fails as unknown.
        const InstallApp* known = fullNames ? nullptr : FindApp(app);
        std::string text = app;
        if (known && common) {
            auto it = common->find(std::string(known->textId));
            if (it != common->end()) text = it->second;
        }
        appTexts[app] = text;
        if (m_services.reportStatus)
            m_services.reportStatus(WordRef(install ? "install_app_to" : "uninstall_app_from", {text, host}));

        ErrorInfo err;
        if (!address) {
            GLX_ERR("Not a device address: \"%s\".", UtilDebug::EscapeControl(request.host));
            err = WordRef(GENERAL_FAILURE);
        } else if (!variant) {
            GLX_ERR("The device's install service cannot be trusted; nothing is sent.");
            err = WordRef(GENERAL_FAILURE);
        } else if (!install) {
            if (known) {
                err = UninstallApp(text, host, *variant, request.userName, request.password,
                                   std::string(known->productId), std::string(known->packageName));
            } else {
                GLX_ERR("Unknown app \"%s\".", UtilDebug::EscapeControl(app));
                err = WordRef(INTERNAL_ERROR);
            }
        } else {
            std::string package;
            if (!fullNames) {
                if (known && m_services.embeddedPackage) package = m_services.embeddedPackage(app);
                if (package.empty()) GLX_ERR("No package for app \"%s\".", UtilDebug::EscapeControl(app));
            } else if (i < fullNames->size()) {
                auto [bytes, readError] = UtilFileSystem::ReadFile((*fullNames)[i], true);
                if (readError) {
                    GLX_ERR("Cannot read the package \"%s\": %s", UtilDebug::EscapeControl((*fullNames)[i]),
                            *readError);
                } else {
                    package = std::move(bytes);
                }
            }
            err = package.empty() ? ErrorInfo(WordRef(INTERNAL_ERROR))
                                  : InstallPackage(text, host, *variant, request.userName, request.password, package);
        }

        results[app] = !err;
        if (request.resultDetail) (*request.resultDetail)[app] = !err;
        if (err) {
            if (m_services.raiseError)
                m_services.raiseError(install ? FERROR_INSTALL_FAILED : FERROR_UNINSTALL_FAILED, {text, host});
            continue;
        }
        anyDone = true;
        if (m_services.reportStatus) m_services.reportStatus(WordRef(install ? "install_done" : "uninstall_done"));
    }
    // When no app succeeded there is no reboot and no report.
    if (!anyDone) return {WordRef(INTERNAL_ERROR), std::nullopt};

    // One reboot after all apps, only for installs with `reset`. `variant` is set here, since no
    // app can succeed without it.
    if (install && request.reset) {
        if (ErrorInfo err = Reboot(host, *variant, request.userName, request.password)) {
            if (m_services.raiseError) m_services.raiseError(FERROR_INSTALL_REBOOT_FAILED, {host});
            return {err, std::nullopt};
        }
    }
    // Without the common texts the run still succeeds but gives an empty report, and the error box
    // is shown.
    if (!common && m_services.reportError) m_services.reportError(WordRef(INTERNAL_ERROR));
    return {std::nullopt, Report(results, appTexts, common.get())};
}

}  // namespace glx
