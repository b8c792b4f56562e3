// Publishes the XML text parser to the chips that read device and build-option documents.
#pragma once

#include "Board.h"
#include "ChipNames.h"

namespace glx {

class SimpleUtility : public mixinChip {
public:
    explicit SimpleUtility(const std::string& chipId) : mixinChip(chipId) {}
    bool DefineInterface(ChipInterface& itf) override;
};

}  // namespace glx
