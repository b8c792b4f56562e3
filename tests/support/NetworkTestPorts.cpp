// The HTTP helpers' port override, compiled into the tests only: a loopback server cannot listen
// on the well-known ports, and the shipped program has no way to move them.
#include "UtilNetwork.h"

namespace glx {

void UtilNetwork::SetDefaultPortsForTest(int httpPort, int httpsPort) {
    UtilNetworkTestPorts::http.store(httpPort);
    UtilNetworkTestPorts::https.store(httpsPort);
}

}  // namespace glx
