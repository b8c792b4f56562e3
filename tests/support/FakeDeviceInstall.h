// The component service of a fake device: app installs, uninstalls and the reboot, as a device
// answers them over HTTPS. A device with the install service ("VM") answers on a port of its
// own (the program's 51443); one without serves the same calls under "rws/glx" on the device's
// HTTPS port, and nothing listens on the install port.
//
// The service keeps the installed components (by product id, read from the package's
// descriptor), a journal of the requests it answered, and faults per call: a status answered
// a number of times before the normal answer.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FakeDevice.h"

namespace glx::test {

class FakeDeviceInstall {
public:
    struct Options {
        bool vm = true;  // the install service listens on its own port
        int vmPort = 0;  // that port (0: the system picks one); devices on other loopback
                         // addresses share the first device's
        bool probeAnswers401 = false;
        std::string user;  // non-empty: Basic auth is required
        std::string password;
        int pendingPolls = 0;                   // confirmations answered "not yet" before the result
        std::set<std::string> failingProducts;  // these installs and uninstalls report failure
        std::string relatedHref;                // non-empty: the status link an uninstall answers with
    };

    // Call names for faults and the journal.
    static constexpr const char* CALL_PROBE = "probe";
    static constexpr const char* CALL_INSTALL_1 = "install1";
    static constexpr const char* CALL_INSTALL_2 = "install2";
    static constexpr const char* CALL_INSTALL_3 = "install3";
    static constexpr const char* CALL_INSTALL_4 = "install4";
    static constexpr const char* CALL_UNINSTALL_1 = "uninstall1";
    static constexpr const char* CALL_UNINSTALL_2 = "uninstall2";
    static constexpr const char* CALL_REBOOT = "reboot";

    struct Entry {
        bool vmPort = false;  // answered on the install port (else the HTTPS port)
        std::string call;
        std::string method;
        std::string path;
        std::string authorization;
        std::string apkRequest;  // X-Apk-Request
        std::string contentType;
        size_t bodySize = 0;
    };

    FakeDeviceInstall(FakeDevice& device, Options options);
    ~FakeDeviceInstall();
    FakeDeviceInstall(const FakeDeviceInstall&) = delete;
    FakeDeviceInstall& operator=(const FakeDeviceInstall&) = delete;

    // The program's device ports (80, 443, 49101, 51443) reach this device.
    void RemapPorts() const;
    int VmPort() const { return m_vmPort; }  // a closed port without the install service

    // The call answers `status` (with an empty body) the next `times` times.
    void InjectStatus(const std::string& call, int status, int times = -1);

    std::vector<Entry> Journal() const;
    std::vector<std::string> Calls() const;   // call names in order
    std::set<std::string> Installed() const;  // product ids
    void SetInstalled(std::set<std::string> products);
    int Reboots() const;
    // The package bytes of the last install step 2.
    std::string LastPackage() const;

private:
    void Handle(bool vmPort, const std::string& path, const httplib::Request& req, httplib::Response& res);

    FakeDevice& m_device;
    Options m_options;
    std::unique_ptr<TestServer> m_vmServer;
    int m_vmPort = -1;

    mutable std::mutex m_mutex;
    std::vector<Entry> m_journal;                         // guarded by m_mutex
    std::map<std::string, std::pair<int, int>> m_faults;  // call -> (status, times); guarded
    std::set<std::string> m_installed;                    // guarded by m_mutex
    struct Job {
        std::string package;
        std::string product;
        bool started = false;
        int polls = 0;
    };
    std::map<std::string, Job> m_installs;  // guarded by m_mutex
    std::map<std::string, Job> m_removals;  // guarded by m_mutex
    int m_count = 0;                        // guarded by m_mutex
    int m_reboots = 0;                      // guarded by m_mutex
    std::string m_lastPackage;              // guarded by m_mutex
};

}  // namespace glx::test
