/*
 * Looks up a device service port in the shared remap table under its mutex, and returns the port
 * unchanged when no entry exists.
 */
#include "DevicePorts.h"

#include <mutex>

namespace glx {

namespace DevicePortsRemap {
std::mutex mutex;
std::map<int, int> ports;
}  // namespace DevicePortsRemap

int DevicePorts::Map(int port) {
    std::lock_guard<std::mutex> lk(DevicePortsRemap::mutex);
    auto it = DevicePortsRemap::ports.find(port);
    return it == DevicePortsRemap::ports.end() ? port : it->second;
}

}  // namespace glx
