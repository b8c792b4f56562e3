// The preference CSV codec chips, one per panel generation.
//
// Each chip owns one `PrefCsv` (the sections of its last loads) and publishes it under its
// generation's API names; the data parser is the only caller. The G1 chip also answers the
// generation detection, which both generations share. The G2 chip asks the user for the key
// of an encrypted file through the main window's key dialog.
#pragma once

#include <functional>
#include <string>

#include "Board.h"
#include "ConfigNames.h"
#include "PrefCsv.h"

namespace glx {

class CSVPacker : public mixinChip {
public:
    CSVPacker(const std::string& chipId, const Common::ZandorProfile& profile) : mixinChip(chipId), m_csv(profile) {}

    // The codec itself, for the configuration session that calls it directly.
    PrefCsv& Csv() { return m_csv; }
    // What a load of this generation asks for the key of an encrypted file (none for G1).
    virtual CsvKeyProvider KeyProvider() { return {}; }

protected:
    struct ApiSet {
        const CsvLoadApi& load;
        const CsvFlushApi& flush;
        const CsvUnpackApi& unpackWp;
        const CsvUnpackApi& unpackLayout;
        const CsvPackApi& packWp;
        const CsvPackApi& packLayout;
    };
    // Provides the APIs both generations have; `consultKey` is handed to every load.
    void ProvideCommon(ChipInterface& itf, const ApiSet& apis, CsvKeyProvider consultKey);

    PrefCsv m_csv;
};

class CSVPackerG1 : public CSVPacker {
public:
    explicit CSVPackerG1(const std::string& chipId = CHIP_ID_CSV_PACKER_G1)
        : CSVPacker(chipId, Common::ZANDOR_PROFILE_G1) {}
    bool DefineInterface(ChipInterface& itf) override;
};

class CSVPackerG2 : public CSVPacker {
public:
    explicit CSVPackerG2(const std::string& chipId = CHIP_ID_CSV_PACKER_G2)
        : CSVPacker(chipId, Common::ZANDOR_PROFILE_G2) {}
    bool DefineInterface(ChipInterface& itf) override;
    CsvKeyProvider KeyProvider() override;
};

}  // namespace glx
