// The device ports' override, compiled into the tests only: the fake device listens on free
// loopback ports in place of the device's fixed ones.
#include "DeviceConst.h"
#include "DevicePorts.h"
#include "UtilNetwork.h"

namespace glx {

void DevicePorts::RemapForTest(const std::map<int, int>& ports) {
    {
        std::lock_guard<std::mutex> lk(DevicePortsRemap::mutex);
        DevicePortsRemap::ports = ports;
    }
    auto moved = [&](int port) {
        auto it = ports.find(port);
        return it == ports.end() ? 0 : it->second;
    };
    UtilNetwork::SetDefaultPortsForTest(moved(DeviceConst::HTTP_PORT), moved(DeviceConst::INSTALL_PORT_NO_VM));
}

}  // namespace glx
