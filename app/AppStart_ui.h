// The program's entry: start-up log cache, the GUI application object and its main loop.
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "Dealer.h"

namespace glx {

// Runs the whole program; returns the process exit code.
int RunDesigner(int argc, char** argv, const StartOptions& options = {});

class GUIAppMaker;

class NormalGUIApp : public wxApp {
public:
    explicit NormalGUIApp(GUIAppMaker* maker) : m_maker(maker) {}
    bool OnInit() override;
    int OnExit() override;
    wxFrame* GetMainWin() const { return m_mainWin; }

private:
    // Requests from outside the program: a termination signal, or a second copy asking for
    // the window.
    void WatchOutside();
    void CloseOnRequest(int signal);
    void BringToFront();

    GUIAppMaker* m_maker;
    wxFrame* m_mainWin = nullptr;
    wxTimer m_watch;
    bool m_closingOnRequest = false;
};

class GUIAppMaker {
public:
    using Creator = std::function<wxFrame*()>;
    using PowerOnFn = std::function<MaybeError()>;

    GUIAppMaker(std::string appName, Creator creator, bool needShow, bool needCenter, bool stayOnTop,
                std::string logFile, bool guiLogging, bool clearLogFile, std::function<void(const std::string&)> flush);

    // Creates the application, boots it and runs the main loop; returns the exit code.
    // `tellUser` shows a message when the program does not start (no log file, or a copy
    // already running in this working folder) before any window exists.
    int StartApp(int argc, char** argv, bool emptyApp, const PowerOnFn& powerOn,
                 const std::function<void(const std::string&)>& onBootFailure,
                 const std::function<void(const std::string&)>& tellUser = {});
    // True once per request a second copy has left since the last call.
    bool TakeFrontRequest();

    const std::string& AppName() const { return m_appName; }
    const std::string& LogFile() const { return m_logFile; }
    bool GuiLogging() const { return m_guiLogging; }
    void FlushCache() {
        if (m_flush) m_flush(m_logFile);
    }
    wxFrame* CreateMainWin() { return m_creator ? m_creator() : nullptr; }
    bool NeedShow() const { return m_needShow; }
    bool NeedCenter() const { return m_needCenter; }
    bool StayOnTop() const { return m_stayOnTop; }

private:
    std::string m_appName;
    Creator m_creator;
    bool m_needShow, m_needCenter, m_stayOnTop;
    std::string m_logFile;
    bool m_guiLogging;
    bool m_clearLogFile;
    std::function<void(const std::string&)> m_flush;
    std::string m_frontRequest;  // file a second copy leaves in the working folder
};

}  // namespace glx
