#include "AppStart_ui.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Common.h"
#include "CommonHelpers.h"
#include "DeviceOptions.h"
#include "Platform.h"
#include "UtilDateTime.h"
#include "UtilFileSystem.h"
#include "WordingConst.h"
#include "WordingData.h"
#include "WordingManager.h"

namespace glx {

namespace {

// Local time as the C library's asctime writes it, without its line feed.
std::string AscNow() {
    std::tm tmv = UtilDateTime::LocalTime(std::time(nullptr));
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
    return buf;
}

std::unique_ptr<Dealer> g_dealer;

// Left in the working folder by a second copy; the running copy brings its window to the front.
constexpr const char* FRONT_REQUEST_FILE = "GLX_Designer_Front.req";
constexpr int WATCH_INTERVAL_MS = 250;

std::string CurrentFolder() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : UtilFileSystem::FromPath(p);
}

// The lock of the working folder. Its name carries a hash of the folder path, because on
// Windows the lock is a session-wide name rather than a file in the folder.
std::string InstanceLockName(const std::string& folder) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : folder) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return Format("GLX_Designer_%016llx.lock", static_cast<unsigned long long>(h));
}

// A text of the compiled wording tables in the system's language, for the moments before the
// wording chip exists.
std::string SystemLanguageText(const std::string& setName, const std::string& id) {
    std::string lower = platform::GetDefaultLocale().first;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string language = WordingConst::LookupLocaleLanguage(lower).value_or(WordingConst::LANG_ENGLISH);
    const WordingConst::LanguageInfo* info = WordingConst::FindLanguage(language);
    const size_t column = info ? static_cast<size_t>(info - WordingConst::LANGUAGES) : 0;
    const WordingDataView data = GetWordingData();
    for (size_t s = 0; s < data.count; ++s) {
        if (setName != data.sets[s].name) continue;
        for (size_t i = 0; i < data.sets[s].count; ++i)
            if (id == data.sets[s].ids[i]) return data.sets[s].texts[i][column];
    }
    return {};
}

// A message before the application object exists: a box of its own, or the standard error
// stream where no box may be shown (or no display is there).
void TellBeforeStart(int argc, char** argv, bool showBox, const std::string& text, bool error) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!showBox) return;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return;
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(Common::SOFTWARE_NAME),
                 wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION));
    wxEntryCleanup();
}

}  // namespace

// ---------------------------------------------------------------- NormalGUIApp

bool NormalGUIApp::OnInit() {
    if (!m_maker->GuiLogging()) wxLog::EnableLogging(false);
    m_maker->FlushCache();
    UtilDebug::DBG(Format("****** OnInit() of <%s@%s> at %s ******", m_maker->AppName(), "NormalGUIApp", AscNow()),
                   LogOptions{.newLine = true});
    m_mainWin = m_maker->CreateMainWin();
    if (!m_mainWin) return false;
    SetTopWindow(m_mainWin);
    if (m_maker->NeedCenter()) m_mainWin->Centre();
    if (m_maker->StayOnTop()) m_mainWin->SetWindowStyle(m_mainWin->GetWindowStyle() | wxSTAY_ON_TOP);
    if (m_maker->NeedShow()) m_mainWin->Show();
    m_watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { WatchOutside(); });
    m_watch.Start(WATCH_INTERVAL_MS);
    return true;
}

void NormalGUIApp::WatchOutside() {
    if (int signal = platform::TakeTerminationRequest()) CloseOnRequest(signal);
    if (m_maker->TakeFrontRequest()) BringToFront();
}

void NormalGUIApp::CloseOnRequest(int signal) {
    UtilDebug::WRN(Format("Termination requested from outside (signal %d); closing.", signal));
    if (m_closingOnRequest) return;
    m_closingOnRequest = true;
    // Nobody is there to answer: open dialogs end as if cancelled, and other windows go without
    // their questions, so that the main window closes the normal way (memory file, work folder).
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    CallAfter([this] {
        auto going = [this](wxWindow* w) { return w->IsBeingDeleted() || IsScheduledForDestruction(w); };
        // Dialogs belong to the code that showed them; frames are destroyed here, hidden first
        // so that none counts as open (a hidden main window would keep the last one shown).
        for (wxWindow* w : wxTopLevelWindows) {
            if (w == m_mainWin || going(w) || dynamic_cast<wxDialog*>(w)) continue;
            w->Hide();
            w->Destroy();
        }
        if (!m_mainWin || !wxTopLevelWindows.Find(m_mainWin) || going(m_mainWin)) return;
        m_mainWin->Close(true);
        if (!going(m_mainWin)) {
            UtilDebug::WRN("The main window refused to close; ending the main loop.");
            ExitMainLoop();
        }
    });
}

void NormalGUIApp::BringToFront() {
    wxWindow* front = nullptr;
    // The window the user has to answer first, else the main window.
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && !w->IsBeingDeleted() && w != m_mainWin && w->IsEnabled()) front = w;
    if (!front && m_mainWin && m_mainWin->IsShown()) front = m_mainWin;
    UtilDebug::DBG("Another copy was started in this working folder; raising the window.");
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(front)) {
        top->Iconize(false);
        top->Raise();
        top->RequestUserAttention();
    }
}

int NormalGUIApp::OnExit() {
    m_watch.Stop();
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

bool GUIAppMaker::TakeFrontRequest() {
    std::error_code ec;
    const auto file = UtilFileSystem::ToPath(m_frontRequest);
    if (m_frontRequest.empty() || !std::filesystem::exists(file, ec)) return false;
    std::filesystem::remove(file, ec);
    return true;
}

int GUIAppMaker::StartApp(int argc, char** argv, bool emptyApp, const PowerOnFn& powerOn,
                          const std::function<void(const std::string&)>& onBootFailure,
                          const std::function<void(const std::string&)>& tellUser) {
    m_frontRequest = UtilFileSystem::FromPath(UtilFileSystem::ToPath(CurrentFolder()) / FRONT_REQUEST_FILE);
    // A folder that cannot take the log is reported before stdout is given up to it.
    if (std::FILE* probe = std::fopen(m_logFile.c_str(), "ab")) {
        std::fclose(probe);
    } else {
        const std::string reason = std::strerror(errno);
        const std::string text = Format(
            "VELMO GLX Designer could not start.\n\nThe working folder \"%s\" cannot be "
            "written: the log file \"%s\" cannot be opened (%s).",
            CurrentFolder(), m_logFile, reason);
        if (tellUser)
            tellUser(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    if (m_clearLogFile) std::ofstream(m_logFile, std::ios::binary | std::ios::trunc).close();
    // From here every line of the program, and whatever libraries print, goes to the log file.
    if (!std::freopen(m_logFile.c_str(), "ab", stdout) || !std::freopen(m_logFile.c_str(), "ab", stderr)) return 1;
    int rc = 0;
    auto* app = new NormalGUIApp(this);
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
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
            if (wxFrame* main = app->GetMainWin()) main->Destroy();
        }
    }
    if (rc == 0) {
        UtilDebug::DBG(Format("Before Mainloop of <%s@%s>", m_appName, "GUIAppMaker"));
        rc = app->OnRun();
    }
    app->OnExit();
    g_dealer.reset();  // chips that are not windows end before the toolkit does
    wxEntryCleanup();

    std::string last =
        UtilDebug::DBG(Format("After MainLoop of <%s@%s>", m_appName, "GUIAppMaker"), LogOptions{.toPrint = false});
    std::fflush(stdout);
    std::ofstream f(m_logFile, std::ios::binary | std::ios::app);
    f << last << UtilDebug::LineEnd() << UtilDebug::LineEnd();
    return rc;
}

// ---------------------------------------------------------------- start work

namespace {

wxFrame* CreateMainWin(const StartOptions& options) {
    auto [locale, encoding] = platform::GetDefaultLocale();
    auto [langId, langName] = platform::GetDefaultGUILanguage();
    Common::LoadInstallationSettings(Common::SOFTWARE_SETTINGS_FILE);
    DeviceOptions::LoadOptions();  // before the first device or log-service call
    UtilDebug::DBG(Format("Locale language: %s, encoding: %s.", locale, encoding));
    UtilDebug::DBG(Format("GUI language: %d, %s.", langId, langName));
    UtilDebug::DBG(Format("Running of \"%s\" in version \"%s\"...", Common::SOFTWARE_NAME, Common::SOFTWARE_VERSION),
                   LogBlock());
    UtilDebug::DBG(Format("With \"%s\" in version \"%s\"...", "DealerDesk Utils", Common::DEALERDESK_VERSION),
                   LogBlock());
    UtilDebug::DBG(Format("With \"%s\" in version \"%s\"...", "MeterPost App", Common::METERPOST_VERSION), LogBlock());
    g_dealer = std::make_unique<Dealer>(options);
    return dynamic_cast<wxFrame*>(g_dealer->GetMainWindow());
}

}  // namespace

int RunDesigner(int argc, char** argv, const StartOptions& options) {
    // One copy per working folder: a second one would share the log and overwrite the memory
    // file. It touches neither; the running copy is asked to show itself instead.
    const std::string folder = CurrentFolder();
    wxSingleInstanceChecker instance;
    if (instance.Create(wxString::FromUTF8(InstanceLockName(folder)), wxString::FromUTF8(folder)) &&
        instance.IsAnotherRunning()) {
        std::ofstream(UtilFileSystem::ToPath(folder) / FRONT_REQUEST_FILE) << platform::GetCurrentProcessId() << "\n";
        std::string text = SystemLanguageText(WordingConst::MSG_POPUP, "already_running");
        TellBeforeStart(argc, argv, options.showBootErrorBox, FillWording(text, {folder}), false);
        return 0;
    }
    {
        std::error_code ec;  // a request left from an earlier run is not for this one
        std::filesystem::remove(UtilFileSystem::ToPath(folder) / FRONT_REQUEST_FILE, ec);
    }
    // Logout, "kill" and Ctrl+C close the program the normal way, once its main loop runs.
    platform::InstallTerminationHandlers();
    // Until the GUI opens the log file, lines are collected in memory.
    UtilDebug::StartCache();
    int rc = 1;
    try {
        bool rotated =
            UtilDebug::PreprocessLogFile(Common::SOFTWARE_DBG_LOG, Common::SOFTWARE_DBG_LOG_OLD, MAX_LOG_FILE_SIZE);
        bool clear = Common::CLEAR_DEBUG_LOG || rotated;
        GUIAppMaker maker(
            Common::APP_NAME, [&] { return CreateMainWin(options); }, false, false, false, Common::SOFTWARE_DBG_LOG,
            false, clear, [](const std::string& file) { UtilDebug::FlushCache(file); });
        rc = maker.StartApp(
            argc, argv, false, [] { return g_dealer ? g_dealer->AppPowerOn() : MaybeError("no app"); },
            [&](const std::string& err) {
                UtilDebug::ERR("Boot failed: " + err);
                if (options.showBootErrorBox)
                    wxMessageBox(wxString::FromUTF8("VELMO GLX Designer could not start.\n\n" + err),
                                 wxString::FromUTF8(Common::SOFTWARE_NAME), wxOK | wxICON_ERROR);
            },
            [&](const std::string& text) { TellBeforeStart(argc, argv, options.showBootErrorBox, text, true); });
    } catch (...) {
        UtilDebug::PrintTracebackInfo();
        rc = 1;
    }
    return rc;
}

}  // namespace glx
