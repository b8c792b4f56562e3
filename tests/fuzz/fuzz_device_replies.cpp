// Replies of devices to the identification and device-management calls: the device
// information JSON, the system information XML (panel kind), SOAP method responses and faults,
// and the progress of a polled call read from a response.
//
// The input's first byte picks the reader, the next short piece names the SOAP method, the
// rest is the reply body as the device sent it.
#include <cstdint>
#include <string>

#include "ConfigManagerNames.h"
#include "PanelProfile.h"
#include "CsvTransport.h"
#include "DeviceIdentifier.h"
#include "FuzzSupport.h"
#include "SoapClient.h"

using namespace glx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    const uint8_t which = in.Byte() % 4;
    const std::string method(in.Short(64));
    const std::string body(in.Rest());

    switch (which) {
        case 0: {
            auto [map, err] = SoapClient::ReadReply(method.empty() ? "isProcessCompleted" : method, body);
            GLX_FUZZ_CHECK(map.has_value() != err.has_value(), "a SOAP reply gives a map or an error, never both");
            if (map) {
                GLX_FUZZ_CHECK(map->is_object(), "a method response is a map");
                // What the transport reads of a response must not fail on any shape.
                auto [completed, progress] = IsProcessCompleted(*map);
                (void)completed;
                (void)progress;
            }
            break;
        }
        case 1: {
            const std::optional<std::string> fault = SoapClient::ReadFault(body);
            (void)fault;
            break;
        }
        case 2: {
            const std::string panel = DeviceIdentifier::ReadPanelType(body);
            bool known = false;
            for (const auto& [type, display] : Common::PANEL_STR_MAP) known = known || panel == type;
            GLX_FUZZ_CHECK(known, "the panel type is one the program knows");
            break;
        }
        default: {
            const MachineTypeResult r = DeviceIdentifier::ReadDeviceInfo(body);
            GLX_FUZZ_CHECK(r.machineType.has_value() != r.error.has_value(),
                           "device information gives a machine type or an error");
            if (r.machineType)
                GLX_FUZZ_CHECK(
                    *r.machineType == Common::ZANDOR_VERSION_G1 || *r.machineType == Common::ZANDOR_VERSION_G2,
                    "the machine type is G1 or G2");
            break;
        }
    }
    return 0;
}
