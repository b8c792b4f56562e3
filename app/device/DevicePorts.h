// The fixed ports of device services (HTTP 80, HTTPS 443, the install service 51443, the G1
// service 49101). A loopback fake device cannot listen on them, so tests move them onto free
// ports; the program never does.
#pragma once

#include <map>

namespace glx {

class DevicePorts {
public:
    // The port a device service is reached on: `port` itself unless a test moved it.
    static int Map(int port);
    // Tests only: each device port in the map is reached on its loopback port instead, for
    // explicit ports here and for URLs without a port in the HTTP helpers. An empty map undoes it.
    static void RemapForTest(const std::map<int, int>& ports);
};

}  // namespace glx
