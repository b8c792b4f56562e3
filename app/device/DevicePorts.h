// The fixed ports of device services (HTTP 80, HTTPS 443, the install service 51443, the G1
// service 49101). A loopback fake device cannot listen on them, so tests move them onto free
// ports; the program never does.
#pragma once

#include <map>
#include <mutex>

namespace glx {

class DevicePorts {
public:
    // The port a device service is reached on: `port` itself unless a test moved it.
    static int Map(int port);
    // Tests only: each device port in the map is reached on its loopback port instead, for
    // explicit ports here and for URLs without a port in the HTTP helpers. An empty map undoes it.
    // Defined in the test support (tests/support/DeviceTestPorts.cpp), never in the program.
    static void RemapForTest(const std::map<int, int>& ports);
};

// The moved ports (empty, always, in the program), guarded by the mutex.
namespace DevicePortsRemap {
extern std::mutex mutex;
extern std::map<int, int> ports;
}  // namespace DevicePortsRemap

}  // namespace glx
