// The two dealer-app packages the program installs on devices (MeterPost, DealerDesk): ZIP
// archives made at build time, or the maker's packages when the build names a folder of them.
#pragma once

#include <string_view>

namespace glx {

// The package of an app id of the install table ("MeterPost App", "DealerDesk Utils"); empty
// for any other id.
std::string_view DealerAppPackage(std::string_view appId);

}  // namespace glx
