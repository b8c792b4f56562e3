/*
 * Builds the AppInstaller with callbacks that reach the board through members Define fills in
 * later: status texts, the common wording set and error boxes. Each callback checks its member
 * when it runs, so installer calls work whether or not the consumer was bound. `raise` is wrapped
 * so that an exception thrown while reporting is logged and dropped.
 */
#include "AppInstallApis.h"

#include "DealerAppPackages.h"
#include "InstallChipNames.h"
#include "UtilDebug.h"

namespace glx {

// m_installer is declared after the members the lambdas read, and the lambdas capture `this` and
// read those members only when they are called.
AppInstallApis::AppInstallApis(Raise raise, PriorityList priorityList, InstallTiming timing)
    : m_installer(
          InstallServices{[this](const WordRef& status) {
                              if (m_reportStatus) m_reportStatus(status);
                          },
                          [raise = std::move(raise)](const std::string& ferror, const std::vector<std::string>& args) {
                              // A failed report must not turn the install run into an exception.
                              try {
                                  if (raise) raise(ferror, args);
                              } catch (...) {
                                  GLX_ERR("Failed in reporting %s: %s", ferror, UtilDebug::GetExceptionMsg());
                              }
                          },
                          [this]() -> std::shared_ptr<const std::map<std::string, std::string>> {
                              if (!m_commonRes) return nullptr;
                              auto [table, err] = m_commonRes(std::nullopt);
                              return err ? nullptr : table;
                          },
                          [this](const ErrorInfo& error) {
                              if (m_reportError) m_reportError(m_parent, error);
                          },
                          std::move(priorityList),
                          [](const std::string& appId) { return std::string(DealerAppPackage(appId)); }},
          timing) {}

// Fills the members the installer's callbacks read and offers Install and Uninstall on the board.
void AppInstallApis::Define(ChipInterface& itf) {
    itf.Provide(API_INSTALL_APP, std::function<InstallResult(const InstallRequest&)>(
                                     [this](const InstallRequest& r) { return m_installer.Install(r); }));
    itf.Provide(API_UNINSTALL_APP, std::function<InstallResult(const InstallRequest&)>(
                                       [this](const InstallRequest& r) { return m_installer.Uninstall(r); }));
    itf.Consume(API_REPORT_STATUS, m_reportStatus);
    itf.Consume(API_WORD_GET_COMMON_RES, m_commonRes);
    itf.Consume(API_REPORT_ERROR, m_reportError);
}

}  // namespace glx
