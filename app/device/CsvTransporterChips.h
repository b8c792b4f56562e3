// The board's faces of the preference CSV transport: one chip per machine type, each holding
// its transporter. The G2 chip reaches the SOAP client through the board.
#pragma once

#include "Board.h"
#include "CsvTransport.h"

namespace glx {

class CSVTransporterG1Chip : public mixinChip {
public:
    explicit CSVTransporterG1Chip(const std::string& chipId);
    bool DefineInterface(ChipInterface& itf) override;

    CSVTransporterG1& Transporter() { return m_transporter; }

private:
    CSVTransporterG1 m_transporter;
};

class CSVTransporterG2Chip : public mixinChip {
public:
    explicit CSVTransporterG2Chip(const std::string& chipId, CsvTransportTiming timing = {});
    bool DefineInterface(ChipInterface& itf) override;

    CSVTransporterG2& Transporter() { return m_transporter; }

private:
    std::function<void(const std::string&)> m_soapStartSession;
    std::function<SoapResult(const std::string&, const SoapArgs&)> m_soapCall;
    CSVTransporterG2 m_transporter;
};

}  // namespace glx
