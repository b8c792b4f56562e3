/*
 * Exposes a SoapClient to the board. The interface's session-start and call functions forward
 * straight to the owned client, and the client's failure sink turns each reported failure code
 * into EVT_ERROR_HAPPENED.
 */
#include "VelmoSoapClient.h"

#include "ChipNames.h"
#include "DeviceChipNames.h"
#include "UtilDebug.h"

namespace glx {

VelmoSoapClient::VelmoSoapClient(const std::string& chipId)
    : mixinChip(chipId), m_client([this](const std::string& ferror) {
          // Reporting must not turn a failed call into an exception of the caller's.
          try {
              // The failure code is sent with an empty argument list.
              Fire(EVT_ERROR_HAPPENED, ferror, std::vector<std::string>{});
          } catch (...) {
              GLX_ERR("Failed in reporting %s: %s", ferror, UtilDebug::GetExceptionMsg());
          }
      }) {}

bool VelmoSoapClient::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_SOAP_START_SESSION, std::function<void(const std::string&)>(
                                            [this](const std::string& server) { m_client.StartSession(server); }));
    itf.Provide(API_SOAP_CALL,
                std::function<SoapResult(const std::string&, const SoapArgs&)>(
                    [this](const std::string& method, const SoapArgs& args) { return m_client.Call(method, args); }));
    itf.Fires(EVT_ERROR_HAPPENED);
    return true;
}

}  // namespace glx
