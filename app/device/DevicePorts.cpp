#include "DevicePorts.h"

#include <mutex>

#include "DeviceConst.h"
#include "UtilNetwork.h"

namespace glx {

namespace {

std::mutex g_mutex;
std::map<int, int> g_remap;  // guarded by g_mutex

}  // namespace

int DevicePorts::Map(int port) {
    std::lock_guard<std::mutex> lk(g_mutex);
    auto it = g_remap.find(port);
    return it == g_remap.end() ? port : it->second;
}

void DevicePorts::RemapForTest(const std::map<int, int>& ports) {
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        g_remap = ports;
    }
    auto moved = [&](int port) {
        auto it = ports.find(port);
        return it == ports.end() ? 0 : it->second;
    };
    UtilNetwork::SetDefaultPortsForTest(moved(DeviceConst::HTTP_PORT), moved(DeviceConst::INSTALL_PORT_NO_VM));
}

}  // namespace glx
