// The app packages in a folder on the PC, for installing them on devices: each ZIP archive must
// hold exactly one Android package (".apk") and its descriptor (".dalp"), and the descriptor
// must name both files and give one title and one version. Anything else is skipped with the
// reason logged, so a folder of mixed files still offers its good packages.
//
// The chip answers "event_open_app_folder_done" and hands the packages on with
// "event_app_folder_parse_done"; a folder with too many packages or none is reported instead.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"
#include "ErrorInfo.h"
#include "UserServices.h"

namespace glx {

struct AppPackageInfo {
    std::string name;  // the title
    std::string path;  // the ZIP file
    std::string version;
    bool operator==(const AppPackageInfo&) const = default;
};

struct AppFolderResult {
    std::vector<AppPackageInfo> infos;         // valid packages, sorted by name
    std::map<std::string, std::string> paths;  // name -> ZIP file (the last one found for a name)
    ErrorInfo error;                           // too many packages, or none
};

class AppFolderParser : public mixinChip {
public:
    explicit AppFolderParser(const std::string& chipId);
    bool DefineInterface(ChipInterface& itf) override;

    // (package info, null) or (null, the reason).
    static std::pair<std::optional<AppPackageInfo>, std::string> CheckPackage(const std::string& zipFile);
    // Every file of the folder in name order.
    static AppFolderResult ParseFolder(const std::string& folder);

    void OnOpenAppFolderDone(const std::string& folder, std::vector<bool>* success);

private:
    std::function<void(WindowRef, const ErrorInfo&)> m_reportError;
};

}  // namespace glx
