// The software agreement shown at the first start, one text per edition, compiled into the
// program (UTF-8, shown unchanged).
#pragma once

#include <string_view>

namespace glx {

// The agreement of the CU (Lite) edition when `cuEdition`, else that of the CE edition.
std::string_view AgreementText(bool cuEdition);

}  // namespace glx
