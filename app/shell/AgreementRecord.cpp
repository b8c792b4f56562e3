/*
 * Hashes the serial's eight upper-case hex digits, for example 0x1A2B as "00001A2B", into the
 * record.
 */
#include "AgreementRecord.h"

#include "StrFormat.h"
#include "UtilEncryption.h"

namespace glx {

std::string AgreementRecord::Make(std::uint32_t serial) {
    return UtilEncryption::MakeMD5(Format("%08X", serial), true);
}

}  // namespace glx
