// Chip of the SOAP device-management client: the board's face of SoapClient. A fault or an
// unexpected status of the device becomes "event_error_happened" with the communication
// failure; nothing else crosses the board.
#pragma once

#include "Board.h"
#include "SoapClient.h"

namespace glx {

class VelmoSoapClient : public mixinChip {
public:
    explicit VelmoSoapClient(const std::string& chipId);
    bool DefineInterface(ChipInterface& itf) override;

    SoapClient& Client() { return m_client; }

private:
    SoapClient m_client;
};

}  // namespace glx
