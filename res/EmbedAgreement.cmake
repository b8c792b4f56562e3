# Run with cmake -P at build time: writes the two agreement texts into a C++ source as byte
# arrays, so the program carries them without reading any file at run time.
#   -DCE_TEXT=<file> -DCU_TEXT=<file> -DOUT=<generated .cpp>

function(glx_bytes_of file var)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" len)
  if(len EQUAL 0)
    message(FATAL_ERROR "Agreement text is empty: ${file}")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Line breaks every 16 bytes keep the generated source readable in a debugger.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  set(${var} "${bytes}" PARENT_SCOPE)
endfunction()

glx_bytes_of("${CE_TEXT}" ce)
glx_bytes_of("${CU_TEXT}" cu)

set(content "// Generated from the agreement texts at build time; do not edit.
#include \"AgreementText.h\"

namespace glx {
namespace {
const unsigned char AGREEMENT_CE[] = {
    ${ce}
};
const unsigned char AGREEMENT_CU[] = {
    ${cu}
};
}  // namespace

std::string_view AgreementText(bool cuEdition) {
    if (cuEdition) return {reinterpret_cast<const char*>(AGREEMENT_CU), sizeof(AGREEMENT_CU)};
    return {reinterpret_cast<const char*>(AGREEMENT_CE), sizeof(AGREEMENT_CE)};
}

}  // namespace glx
")
file(WRITE "${OUT}" "${content}")
