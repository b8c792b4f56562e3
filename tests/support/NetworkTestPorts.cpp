// The HTTP helpers' test hooks, compiled into the tests only: a loopback server cannot listen on
// the well-known ports, and the shipped program has no way to move them or to drop its pin check.
#include "UtilNetwork.h"

namespace glx {

void UtilNetwork::SetDefaultPortsForTest(int httpPort, int httpsPort) {
    UtilNetworkTestHooks::http.store(httpPort);
    UtilNetworkTestHooks::https.store(httpsPort);
}

void UtilNetwork::SetPinCheckUnavailableForTest(bool unavailable) {
    UtilNetworkTestHooks::pinCheckUnavailable.store(unavailable);
}

}  // namespace glx
