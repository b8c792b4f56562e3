// Helpers for the shell tests: a scripted answerer for modal dialogs, a chip that sends the
// boot events and records what windows announce, and a pump for queued GUI calls.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Board.h"
#include "ChipNames.h"
#include "MainCommands.h"
#include "ShellDialogs_ui.h"
#include "WindowRef_ui.h"

namespace glx::test {

// The main window's command APIs a test board does not assemble: every one but `provided`.
inline std::set<std::string> CommandsNotAssembledBut(const std::set<std::string>& provided) {
    std::set<std::string> names = MainCommands::AllApiNames();
    for (const std::string& name : provided) names.erase(name);
    return names;
}

// Runs queued calls and deletes destroyed windows.
inline void Pump() {
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// Pumps until `done` holds or 10 s have passed.
inline bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Answers every dialog at once and keeps the requests. Answers are taken from the queue in
// order; an empty queue answers OK / No / Cancel.
class ScriptedDialogs {
public:
    ScriptedDialogs() {
        ShellDialogs::SetAnswerer([this](const DialogRequest& r) {
            std::lock_guard<std::mutex> lk(m_mutex);
            requests.push_back(r);
            if (answers.empty()) return DialogAnswer{r.kind == DialogRequest::Kind::Confirm ? wxNO : wxOK, {}};
            DialogAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~ScriptedDialogs() { ShellDialogs::SetAnswerer(nullptr); }

    void Yes() { answers.push_back({wxYES, {}}); }
    void No() { answers.push_back({wxNO, {}}); }
    void Text(const std::string& t) { answers.push_back({wxOK, t}); }
    void Cancel() { answers.push_back({wxCANCEL, std::nullopt}); }

    std::vector<DialogRequest> Requests() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return requests;
    }

    std::deque<DialogAnswer> answers;
    std::vector<DialogRequest> requests;

private:
    std::mutex m_mutex;
};

// Provides what the application chip provides, fires the boot events and records the
// window events the main window would otherwise be alone to see.
class BootDriver : public mixinChip {
public:
    BootDriver() : mixinChip("chip_app") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_ON_APP_CLOSING, std::function<void()>([] {}));
        itf.Fires(EVT_BOOT_DONE).Fires(EVT_START_WORKING).Fires(EVT_ERROR_HAPPENED).Fires(EVT_MAIN_MINIMIZED);
        itf.Handle(EVT_SUB_WINDOW_OPENED, "RecordOpened",
                   std::function<void(WindowRef)>([this](WindowRef w) { opened.push_back(ToWindow(w)); }));
        itf.Handle(EVT_SUB_WINDOW_CLOSED, "RecordClosed",
                   std::function<void(WindowRef)>([this](WindowRef w) { closed.push_back(ToWindow(w)); }));
        return true;
    }
    template <typename... A, typename... Args>
    bool Send(const Event<A...>& ev, Args&&... args) {
        return Fire(ev, std::forward<Args>(args)...);
    }

    std::vector<wxWindow*> opened, closed;
};

// The main-window services a container window consumes, recording what windows ask of them.
class FakeMainServices : public mixinChip {
public:
    FakeMainServices() : mixinChip("chip_main_window") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_REPORT_STATUS,
                    std::function<void(const WordRef&)>([this](const WordRef& s) { statuses.push_back(s.id); }));
        itf.Provide(API_REPORT_STATUS_N, std::function<void(const std::string&, int)>([](const std::string&, int) {}));
        itf.Provide(API_SAFE_RUN, std::function<bool(const std::function<void()>&)>([](const std::function<void()>& f) {
                        f();
                        return true;
                    }));
        itf.Provide(API_REPORT_WARNING,
                    std::function<void(WindowRef, const ErrorInfo&)>(
                        [this](WindowRef, const ErrorInfo& e) { warnings.push_back(e ? e->id : ""); }));
        itf.Provide(API_REPORT_ERROR, std::function<void(WindowRef, const ErrorInfo&)>(
                                          [this](WindowRef, const ErrorInfo& e) { errors.push_back(e ? e->id : ""); }));
        itf.Provide(API_DO_CONFIRM, std::function<std::optional<bool>(WindowRef, const WordRef&)>(
                                        [this](WindowRef, const WordRef& m) -> std::optional<bool> {
                                            confirms.push_back(m);
                                            return confirmAnswer;
                                        }));
        itf.Provide(API_ENABLE_CHANGE_LANG,
                    std::function<void(const std::string&, bool)>(
                        [this](const std::string& id, bool on) { langLocks.push_back(id + (on ? ":on" : ":off")); }));
        itf.Provide(API_GET_ICON, std::function<IconRef()>([] { return IconRef(); }));
        itf.Provide(API_GET_SHOW_LIST, std::function<std::vector<std::string>()>([this] { return showList; }));
        itf.Provide(API_SET_SHOW_LIST, std::function<void(const std::vector<std::string>&)>(
                                           [this](const std::vector<std::string>& l) { showList = l; }));
        itf.Provide(API_IS_MAIN_GUI_THREAD, std::function<bool()>([] { return wxThread::IsMain(); }));
        itf.Handle(EVT_MODELESS_WINDOW_CREATED, "RecordModeless",
                   std::function<void(const std::string&, WindowRef)>(
                       [this](const std::string& id, WindowRef) { modeless.push_back(id); }));
        return true;
    }

    std::vector<std::string> statuses, warnings, errors, langLocks, showList, modeless;
    std::vector<WordRef> confirms;
    std::optional<bool> confirmAnswer = true;
};

// The common menu commands the main window consumes, recording the calls. `withDeviceLogs`
// false leaves out the device-log commands (a board that does not assemble them).
class FakeCommonMenu : public mixinChip {
public:
    explicit FakeCommonMenu(bool withDeviceLogs = true)
        : mixinChip("chip_common_menu_handler"), m_logs(withDeviceLogs) {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_COMMON_MENU_ABOUT, std::function<void()>([this] { calls.push_back("about"); }));
        itf.Provide(API_COMMON_MENU_VIEW_ERROR, std::function<void()>([this] { calls.push_back("view_error"); }));
        itf.Provide(API_COMMON_MENU_CHANGE_LANGUAGE,
                    std::function<ErrorInfo(const std::string&)>([this](const std::string& lang) -> ErrorInfo {
                        calls.push_back("language:" + lang);
                        if (onChangeLanguage) onChangeLanguage(lang);
                        return std::nullopt;
                    }));
        if (m_logs) {
            itf.Provide(API_COMMON_MENU_GET_APP_LOG,
                        std::function<void(const std::vector<std::string>&)>([this](const std::vector<std::string>& a) {
                            std::string s = "app_log:";
                            for (const auto& x : a) s += x + ";";
                            calls.push_back(s);
                        }));
            itf.Provide(API_COMMON_MENU_GET_SEND_HISTORY,
                        std::function<void()>([this] { calls.push_back("send_history"); }));
        }
        return true;
    }
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onChangeLanguage;

private:
    bool m_logs;
};

}  // namespace glx::test
