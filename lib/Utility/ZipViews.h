// ZIP archives made from members the caller keeps: the archive views their bytes, so a member
// of megabytes is not copied to be zipped. Same archives and errors as
// UtilFileSystem::MakeZipInMemory and UtilFileSystem::WriteZipFromMemory.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UtilFileSystem.h"  // ErrorText

namespace glx {

using ZipViewEntries = std::vector<std::pair<std::string, std::string_view>>;

std::pair<std::string, ErrorText> MakeZipFromViews(const ZipViewEntries& entries);
ErrorText WriteZipFromViews(const std::string& zipFile, const ZipViewEntries& entries);

}  // namespace glx
