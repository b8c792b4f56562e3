/*
 * A fake of the device's application install service, attached to a FakeDevice and sharing its
 * host and certificate. Requests arrive either on a TLS server of its own (the vm option) or on
 * routes below "/rws/glx" on the device's HTTPS port. Both paths reach Handle, which names the
 * call from method and path, records it, applies injected statuses and Basic auth, then drives
 * install jobs (create, upload, start, poll), uninstall jobs (delete, poll) and reboots. Jobs,
 * installed products, faults, journal and reboot count share one mutex. An install only completes
 * when polled after its start.
 */
#include "FakeDeviceInstall.h"

#include <openssl/evp.h>

#include "AppInstallConst.h"
#include "DeviceConst.h"
#include "DevicePorts.h"
#include "UtilFileSystem.h"

namespace glx::test {

namespace {

using namespace InstallConst;

constexpr const char* ATOM_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* ATOM_NS =
    " xmlns=\"http://www.w3.org/2005/Atom\" xmlns:component=\"urn:velmo:glidex:component:1\"";
constexpr const char* NO_VM_PREFIX = "/rws/glx";

// Handle compares this exact string against the Authorization header. EVP_EncodeBlock writes 4
// characters per 3 input bytes, padded, plus a NUL, hence the extra byte; for "a:b" the buffer
// holds 4 characters and a NUL, and resizing to the returned count drops the NUL.
std::string Basic(const std::string& user, const std::string& password) {
    const std::string plain = user + ":" + password;
    std::string out(4 * ((plain.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    out.resize(static_cast<size_t>(n));
    return "Basic " + out;
}

// The product id of a package: the descriptor's <product-id>.
std::string ProductOf(const std::string& zip) {
    // An unreadable zip, a failed read or a descriptor without both tags gives an empty id, which
    // Handle treats as a failed install; only the first ".dalp" entry is looked at.
    std::optional<std::vector<std::string>> names = UtilFileSystem::ReadNameListInZipData(zip);
    if (!names) return {};
    for (const std::string& name : *names) {
        if (name.size() < 5 || name.substr(name.size() - 5) != ".dalp") continue;
        auto [text, err] = UtilFileSystem::ReadFileInZipData(zip, name);
        if (err) return {};
        const size_t a = text.find("<product-id>");
        const size_t b = text.find("</product-id>");
        if (a == std::string::npos || b == std::string::npos || b < a) return {};
        // 12 is the length of "<product-id>".
        return text.substr(a + 12, b - a - 12);
    }
    return {};
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // rfind from position 0 only matches at the start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

FakeDeviceInstall::FakeDeviceInstall(FakeDevice& device, Options options)
    : m_device(device), m_options(std::move(options)) {
    if (m_options.vm) {
        // Any GET, POST or DELETE path goes to Handle with vmPort true and the full request path.
        m_vmServer = std::make_unique<TestServer>(device.Cert());
        auto any = [this](const httplib::Request& req, httplib::Response& res) { Handle(true, req.path, req, res); };
        m_vmServer->Server().Get(".*", any);
        m_vmServer->Server().Post(".*", any);
        m_vmServer->Server().Delete(".*", any);
        m_vmPort = m_vmServer->Start(device.Host(), m_options.vmPort);
    } else {
        // No server is started here; the port is the given vmPort or a closed one, so calls aimed
        // at the service port fail to connect.
        m_vmPort = m_options.vmPort > 0 ? m_options.vmPort : ClosedPort();
    }
    // Without the service the calls live under "rws/glx" on the device's HTTPS port.
    auto below = [this](const httplib::Request& req, httplib::Response& res) {
        // Stripping the prefix lets both routes share one path classification in Handle, while the
        // journal keeps the full req.path.
        Handle(false, req.path.substr(std::string(NO_VM_PREFIX).size()), req, res);
    };
    for (const char* method : {"GET", "POST", "DELETE"})
        device.OnHttp("atom", method, std::string(NO_VM_PREFIX) + "/atom/component/", below, false, true);
    device.OnHttp("atom", "POST", std::string("/") + REBOOT_PATH_NO_VM, below, false, true);
}

FakeDeviceInstall::~FakeDeviceInstall() {
    if (m_vmServer) m_vmServer->Stop();
}

void FakeDeviceInstall::RemapPorts() const {
    // The program's fixed install ports land on the device's HTTPS port (no service) or on
    // m_vmPort.
    DevicePorts::RemapForTest({{DeviceConst::HTTP_PORT, m_device.HttpPort()},
                               {DeviceConst::INSTALL_PORT_NO_VM, m_device.HttpsPort()},
                               {DeviceConst::G1_SERVICE_PORT, m_device.G1Port()},
                               {DeviceConst::INSTALL_PORT_VM, m_vmPort}});
}

void FakeDeviceInstall::InjectStatus(const std::string& call, int status, int times) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Replaces any earlier fault for the call. A positive times counts down per hit; zero or
    // negative never removes it.
    m_faults[call] = {status, times};
}

std::vector<FakeDeviceInstall::Entry> FakeDeviceInstall::Journal() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_journal;
}

std::vector<std::string> FakeDeviceInstall::Calls() const {
    std::vector<std::string> out;
    // Journal() copies under the lock, so this needs none; unrecognised requests appear as "".
    for (const Entry& e : Journal()) out.push_back(e.call);
    return out;
}

std::set<std::string> FakeDeviceInstall::Installed() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_installed;
}

void FakeDeviceInstall::SetInstalled(std::set<std::string> products) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_installed = std::move(products);
}

int FakeDeviceInstall::Reboots() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_reboots;
}

std::string FakeDeviceInstall::LastPackage() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_lastPackage;
}

void FakeDeviceInstall::Handle(bool vmPort, const std::string& path, const httplib::Request& req,
                               httplib::Response& res) {
    const std::string plugin = std::string("/") + INSTALL_PATH;
    const std::string component = std::string("/") + UNINSTALL_PATH + "/";
    const std::string status = component + "status/";
    const std::string& m = req.method;
    std::string call;
    // The probe is only recognised on the service port; elsewhere it falls through to 404.
    if (m == "GET" && path == std::string("/") + PROBE_PATH && vmPort) {
        call = CALL_PROBE;
    } else if (m == "POST" && path == plugin) {
        call = CALL_INSTALL_1;
    } else if (StartsWith(path, plugin + "/")) {
        // Any method other than POST or DELETE below a job path is the progress poll.
        call = m == "POST" ? CALL_INSTALL_2 : m == "DELETE" ? CALL_INSTALL_3 : CALL_INSTALL_4;
    } else if (m == "GET" && StartsWith(path, status)) {
        call = CALL_UNINSTALL_2;
    } else if (m == "DELETE" && StartsWith(path, component)) {
        call = CALL_UNINSTALL_1;
    } else if (m == "POST" && path == std::string("/") + REBOOT_PATH) {
        call = CALL_REBOOT;
    }

    std::lock_guard<std::mutex> lk(m_mutex);
    // Recorded before faults and auth so rejected calls still show up; only the body's size is
    // kept.
    m_journal.push_back({vmPort, call, m, req.path, req.get_header_value("Authorization"),
                         req.get_header_value(DeviceConst::APK_REQUEST_HEADER), req.get_header_value("Content-Type"),
                         req.body.size()});
    if (call.empty()) {
        res.status = 404;
        return;
    }
    // An injected status wins over the probe answer and over authentication.
    if (auto f = m_faults.find(call); f != m_faults.end()) {
        res.status = f->second.first;
        if (f->second.second > 0 && --f->second.second == 0) m_faults.erase(f);
        return;
    }
    if (call == CALL_PROBE) {
        // The probe is answered without checking credentials.
        res.status = m_options.probeAnswers401 ? 401 : 200;
        return;
    }
    if (!m_options.user.empty() && req.get_header_value("Authorization") != Basic(m_options.user, m_options.password)) {
        res.status = 401;
        return;
    }
    const bool apk = req.get_header_value(DeviceConst::APK_REQUEST_HEADER) == DeviceConst::APK_REQUEST_ENABLE;
    const std::string self = std::string("https://") + m_device.Host() + ":" +
                             std::to_string(vmPort ? m_vmPort : m_device.HttpsPort()) + (vmPort ? "" : NO_VM_PREFIX);
    if (call == CALL_INSTALL_1) {
        if (!apk) {
            res.status = 400;
            return;
        }
        // One counter feeds install and uninstall ids, so they never repeat across both kinds:
        // INST-1, UN-2, INST-3.
        const std::string id = "INST-" + std::to_string(++m_count);
        m_installs[id];
        res.status = 201;
        res.set_header("Location", self + plugin + "/" + id);
        return;
    }
    if (call == CALL_INSTALL_2 || call == CALL_INSTALL_3 || call == CALL_INSTALL_4) {
        // The id is whatever follows the install path and "/"; an unknown id answers 404.
        auto it = m_installs.find(path.substr(plugin.size() + 1));
        if (it == m_installs.end()) {
            res.status = 404;
            return;
        }
        Job& job = it->second;
        if (call == CALL_INSTALL_2) {
            if (!apk || req.get_header_value("Content-Type") != CONTENT_TYPE_ZIP) {
                res.status = 400;
                return;
            }
            job.package = m_lastPackage = req.body;
            job.product = ProductOf(req.body);
            res.status = 200;
            return;
        }
        if (call == CALL_INSTALL_3) {
            // Starting before a package was uploaded answers 409 and leaves the job unstarted.
            job.started = !job.package.empty();
            res.status = job.started ? 202 : 409;
            return;
        }
        // Polls count only once started, because && skips the increment otherwise. With
        // pendingPolls 2, polls 0 and 1 report incomplete and the third reports done.
        const bool done = job.started && job.polls++ >= m_options.pendingPolls;
        // A package whose product id could not be read always fails.
        const bool failed = job.product.empty() || m_options.failingProducts.count(job.product);
        if (done && !failed) m_installed.insert(job.product);
        res.set_content(std::string(ATOM_HEAD) + "<feed" + ATOM_NS + "><component:completed>" +
                            (done ? "true" : "false") + "</component:completed><entry><title>" +
                            (done ? (failed ? PLUGIN_INSTALL_FAILED : PLUGIN_INSTALL_FINISHED) : "PLUGIN_INSTALLING") +
                            "</title></entry></feed>",
                        "application/atom+xml");
        return;
    }
    if (call == CALL_UNINSTALL_1) {
        const std::string product = path.substr(component.size());
        // Only a product the device lists as installed can be removed, and only with the request
        // header set.
        if (!apk || !m_installed.count(product)) {
            res.status = 404;
            return;
        }
        const std::string id = "UN-" + std::to_string(++m_count);
        m_removals[id].product = product;
        // A configured relatedHref replaces the status link the client is told to poll.
        const std::string href =
            m_options.relatedHref.empty() ? std::string("/") + UNINSTALL_PATH + "/status/" + id : m_options.relatedHref;
        res.status = 202;
        res.set_content(std::string(ATOM_HEAD) + "<entry" + ATOM_NS + "><title>PLUGIN_UNINSTALL_ACCEPTED</title>" +
                            "<link rel=\"self\" href=\"/" + UNINSTALL_PATH + "/" + product +
                            "\"/><link rel=\"related\" href=\"" + href + "\"/></entry>",
                        "application/atom+xml");
        return;
    }
    if (call == CALL_UNINSTALL_2) {
        auto it = m_removals.find(path.substr(status.size()));
        if (it == m_removals.end() || !apk) {
            res.status = 404;
            return;
        }
        Job& job = it->second;
        // Unlike installs there is no start step; counting begins with the first status request.
        const bool done = job.polls++ >= m_options.pendingPolls;
        const bool failed = m_options.failingProducts.count(job.product) > 0;
        if (done && !failed) m_installed.erase(job.product);
        res.set_content(
            std::string(ATOM_HEAD) + "<entry" + ATOM_NS + "><title>" +
                (done ? (failed ? PLUGIN_UNINSTALL_FAILED : PLUGIN_UNINSTALL_FINISHED) : "PLUGIN_UNINSTALLING") +
                "</title></entry>",
            "application/atom+xml");
        return;
    }
    // The reboot.
    ++m_reboots;
    res.status = 202;
}

}  // namespace glx::test
