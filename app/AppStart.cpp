/*
 * Starts the designer program and runs its window loop until it ends. RunDesigner begins caching
 * log lines in memory and may rotate the log file. It then builds a GUIAppMaker around a creator
 * that loads the installation settings, logs the versions and builds the Dealer held in g_dealer.
 * StartApp sends stdout and stderr to the log file and starts the toolkit. NormalGUIApp::OnInit
 * then writes out the cached lines and gets the main window from the maker, after which the dealer
 * is powered on and the main loop runs. Shutdown must go in this order: OnExit, then releasing
 * g_dealer, then wxEntryCleanup, and last a closing log line.
 */
#include "AppStart.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "Common.h"
#include "CommonHelpers.h"
#include "Platform.h"
#include "UtilDateTime.h"

namespace glx {

namespace {

// Local time as the C library's asctime writes it, without its line feed.
std::string AscNow() {
    std::tm tmv = UtilDateTime::LocalTime(std::time(nullptr));
    char buf[64];
    // The format has fixed-width fields of about 24 characters, and %e pads a one-digit day with a
    // space as asctime does, so 64 bytes is ample.
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
    return buf;
}

// Filled by CreateMainWin, read by the power-on lambda in RunDesigner, and reset by StartApp
// before the toolkit is cleaned up.
std::unique_ptr<Dealer> g_dealer;

}  // namespace

// ---------------------------------------------------------------- NormalGUIApp

bool NormalGUIApp::OnInit() {
    // When GUI logging is off, the toolkit's own log messages are silenced for the whole run.
    if (!m_maker->GuiLogging()) wxLog::EnableLogging(false);
    // Writes the lines cached since StartCache to the log file; stdout already points there at
    // this stage.
    m_maker->FlushCache();
    UtilDebug::DBG(Format("****** OnInit() of <%s@%s> at %s ******", m_maker->AppName(), "NormalGUIApp", AscNow()),
                   LogOptions{.newLine = true});
    m_mainWin = m_maker->CreateMainWin();
    // A null window makes CallOnInit fail, so StartApp returns 1 without entering the main loop.
    if (!m_mainWin) return false;
    SetTopWindow(m_mainWin);
    if (m_maker->NeedCenter()) m_mainWin->Centre();
    // Adds the stay-on-top bit to the window's existing style instead of replacing it.
    if (m_maker->StayOnTop()) m_mainWin->SetWindowStyle(m_mainWin->GetWindowStyle() | wxSTAY_ON_TOP);
    if (m_maker->NeedShow()) m_mainWin->Show();
    return true;
}

int NormalGUIApp::OnExit() {
    UtilDebug::DBG(Format("------ OnExit() of <%s@%s> at %s ------", m_maker->AppName(), "NormalGUIApp", AscNow()));
    return wxApp::OnExit();
}

// ---------------------------------------------------------------- GUIAppMaker

GUIAppMaker::GUIAppMaker(std::string appName, Creator creator, bool needShow, bool needCenter, bool stayOnTop,
                         std::string logFile, bool guiLogging, bool clearLogFile,
                         std::function<void(const std::string&)> flush)
    : m_appName(std::move(appName)),
      m_creator(std::move(creator)),
      m_needShow(needShow),
      m_needCenter(needCenter),
      m_stayOnTop(stayOnTop),
      m_logFile(std::move(logFile)),
      m_guiLogging(guiLogging),
      m_clearLogFile(clearLogFile),
      m_flush(std::move(flush)) {}

int GUIAppMaker::StartApp(int argc, char** argv, bool emptyApp, const PowerOnFn& powerOn,
                          const std::function<void(const std::string&)>& onBootFailure) {
    // Truncation happens before the append-mode redirect below, so a cleared log starts empty and
    // every later write appends.
    if (m_clearLogFile) std::ofstream(m_logFile, std::ios::binary | std::ios::trunc).close();
    // From here every line of the program, and whatever libraries print, goes to the log file.
    if (!std::freopen(m_logFile.c_str(), "ab", stdout) || !std::freopen(m_logFile.c_str(), "ab", stderr)) {
        std::fprintf(stderr, "Cannot open the log file %s\n", m_logFile.c_str());
        return 1;
    }
    int rc = 0;
    auto* app = new NormalGUIApp(this);
    wxApp::SetInstance(app);
    // The instance is registered before wxEntryStart so that toolkit start-up uses this
    // application object.
    if (!wxEntryStart(argc, argv)) {
        // OnInit never runs on this path, so the cached lines are written out here instead.
        m_flush(m_logFile);
        UtilDebug::ERR("The GUI could not be initialised (no display?).");
        return 1;
    }
    if (!app->CallOnInit()) {
        UtilDebug::ERR("The GUI application failed to initialise.");
        rc = 1;
    } else if (!emptyApp && powerOn) {
        if (auto err = powerOn()) {
            rc = 1;
            if (onBootFailure) onBootFailure(*err);
            // Destroys the main window after a boot failure so no frame outlives the failure; rc 1
            // also skips OnRun.
            if (wxFrame* main = app->GetMainWin()) main->Destroy();
        }
    }
    if (rc == 0) {
        UtilDebug::DBG(Format("Before Mainloop of <%s@%s>", m_appName, "GUIAppMaker"));
        rc = app->OnRun();
    }
    // OnExit is called explicitly, whether or not the main loop ran.
    app->OnExit();
    g_dealer.reset();  // chips that are not windows end before the toolkit does
    wxEntryCleanup();

    // With toPrint false, the line is only returned; it is appended through its own stream after
    // stdout is flushed, so it lands last in the file.
    std::string last = UtilDebug::DBG(Format("After MainLoop of <%s@%s>", m_appName, "GUIAppMaker"),
                                      LogOptions{.toPrint = false});
    std::fflush(stdout);
    std::ofstream f(m_logFile, std::ios::binary | std::ios::app);
    f << last << "\r\n\r\n";
    return rc;
}

// ---------------------------------------------------------------- start work

namespace {

wxFrame* CreateMainWin(const StartOptions& options) {
    auto [locale, encoding] = platform::GetDefaultLocale();
    auto [langId, langName] = platform::GetDefaultGUILanguage();
    // Settings are loaded before anything is logged or the Dealer is built.
    Common::LoadInstallationSettings(Common::SOFTWARE_SETTINGS_FILE);
    UtilDebug::DBG(Format("Locale language: %s, encoding: %s.", locale, encoding));
    UtilDebug::DBG(Format("GUI language: %d, %s.", langId, langName));
    UtilDebug::DBG(Format("Running of \"%s\" in version \"%s\"...", Common::SOFTWARE_NAME, Common::SOFTWARE_VERSION),
                   LogBlock());
    UtilDebug::DBG(Format("With \"%s\" in version \"%s\"...", "DealerDesk Utils", Common::DEALERDESK_VERSION),
                   LogBlock());
    UtilDebug::DBG(Format("With \"%s\" in version \"%s\"...", "MeterPost App", Common::METERPOST_VERSION), LogBlock());
    g_dealer = std::make_unique<Dealer>(options);
    return g_dealer->GetMainWindow();
}

}  // namespace

int RunDesigner(int argc, char** argv, const StartOptions& options) {
    // Until the GUI opens the log file, lines are collected in memory.
    UtilDebug::StartCache();
    int rc = 1;
    try {
        bool rotated = UtilDebug::PreprocessLogFile(Common::SOFTWARE_DBG_LOG, Common::SOFTWARE_DBG_LOG_OLD,
                                                    MAX_LOG_FILE_SIZE);
        // A rotated log is always started empty, even if CLEAR_DEBUG_LOG is off.
        bool clear = Common::CLEAR_DEBUG_LOG || rotated;
        // The three false flags mean OnInit neither shows, centres nor pins the window, and GUI
        // logging stays off.
        GUIAppMaker maker(Common::APP_NAME, [&] { return CreateMainWin(options); }, false, false, false,
                          Common::SOFTWARE_DBG_LOG, false, clear,
                          [](const std::string& file) { UtilDebug::FlushCache(file); });
        // If the creator never built the dealer, power-on fails with "no app" and no main loop
        // runs.
        rc = maker.StartApp(argc, argv, false, [] { return g_dealer ? g_dealer->AppPowerOn() : MaybeError("no app"); },
                            [&](const std::string& err) {
                                UtilDebug::ERR("Boot failed: " + err);
                                if (options.showBootErrorBox)
                                    wxMessageBox(wxString::FromUTF8("VELMO GLX Designer could not start.\n\n" + err),
                                                 wxString::FromUTF8(Common::SOFTWARE_NAME), wxOK | wxICON_ERROR);
                            });
    } catch (...) {
        UtilDebug::PrintTracebackInfo();
        rc = 1;
    }
    return rc;
}

}  // namespace glx
