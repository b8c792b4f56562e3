// The real program with one extra chip that plays the user: it answers the first start the
// way the options say, waits for the main window and closes it.
//
// Usage: glx-designer-autotest [close-after-ms] [options]
//   --broken          adds a consumer of an API nobody provides, so the boot must fail
//   --stamp FILE      writes the wall-clock time (ns since the epoch) at which the main window
//                     was seen shown, for the start-up benchmark
//   --agree SELLER    answers the Agreement window with Agree and the Seller window with
//                     SELLER: dealer, direct or others (the default is "--agree dealer")
//   --cancel          answers the Agreement window with Cancel
//   --no-answer       leaves the first-start windows alone; after the delay the Agreement
//                     window gets a window manager's close request (Alt+F4)
//   --screenshot DIR  saves PNGs of the windows it meets (agreement, seller, main) in DIR,
//                     named after the language and the window
//   --lang LANGUAGE   starts the program in LANGUAGE (English, German, ..., Chinese_s) by way
//                     of the system locale; GLX_AUTOTEST_LANG gives the same from outside
//   --switch-lang LANGUAGE
//                     once the main window shows, picks LANGUAGE from its Change Language menu
//   --dealer-path DIR
//                     once the main window shows, walks the dealer's path through the designer
//                     with DIR/in.DZN_CFG (see DealerPath.h), writing DIR/out.DZN_CFG
//   --deadline SEC    ends the process with status 3 when it still runs SEC seconds (default
//                     60) plus the close-after delay after its start, after writing to the log
//                     what it was waiting for, the state of the main loop and every thread's
//                     stack
//
// What it sees goes to the program's log as lines beginning with "Autotest:", so the tests
// read one file.
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "AppStart_ui.h"
#include "DealerPath.h"
#include "MenuManager_ui.h"
#include "UtilDebug.h"
#include "WordingConst.h"

namespace {

const glx::Api<void()> API_NOBODY_PROVIDES{"api_nobody_provides"};

enum class Answer { Agree, Cancel, None };

struct DriverOptions {
    int delayMs = 200;
    bool broken = false;
    std::string stamp;
    Answer answer = Answer::Agree;
    std::string seller = "dealer";
    std::string screenshotDir;
    std::string language;
    std::string switchLanguage;
    std::string dealerDir;
    int deadlineSeconds = 60;
};

// Seller option -> radio button of the Seller window.
const std::map<std::string, std::string> SELLER_BUTTONS = {
    {"dealer", "rbtn_dealer"}, {"direct", "rbtn_direct_sales"}, {"others", "rbtn_others"}};

// A locale of each language, as the program reads it from the environment at start.
const std::map<std::string, std::string> LANGUAGE_LOCALES = {
    {"English", "en_US.UTF-8"}, {"German", "de_DE.UTF-8"}, {"French", "fr_FR.UTF-8"},   {"Italian", "it_IT.UTF-8"},
    {"Spanish", "es_ES.UTF-8"}, {"Dutch", "nl_NL.UTF-8"},  {"Chinese_s", "zh_CN.UTF-8"}};

// The poll is short so that answers come quickly; the limit keeps a program that never
// reaches its main window from running on for ever.
constexpr int POLL_MS = 50;
constexpr int GIVE_UP_MS = 30000;
// Time a window gets on the virtual display before its screenshot.
constexpr int SETTLE_MS = 500;

void Note(const std::string& line) {
    glx::UtilDebug::DBG("Autotest: " + line);
}

// What the driver waits for now, for the report of a run that passed its deadline.
std::mutex g_stepMutex;
std::string g_step = "the program's boot (no \"start working\" event yet)";

void WaitFor(const std::string& step) {
    std::lock_guard<std::mutex> lk(g_stepMutex);
    g_step = step;
}

std::string CurrentStep() {
    std::lock_guard<std::mutex> lk(g_stepMutex);
    return g_step;
}

std::string ChipIdOf(wxWindow* w) {
    auto* chip = dynamic_cast<glx::mixinChip*>(w);
    return chip ? chip->GetChipId() : std::string();
}

wxWindow* ShownWindow(const std::string& chipId) {
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && ChipIdOf(w) == chipId) return w;
    return nullptr;
}

void Click(wxWindow* control) {
    wxCommandEvent ev(control->IsKindOf(wxCLASSINFO(wxRadioButton)) ? wxEVT_RADIOBUTTON : wxEVT_BUTTON,
                      control->GetId());
    ev.SetEventObject(control);
    ev.SetInt(1);
    control->GetEventHandler()->ProcessEvent(ev);
}

// The client area as the window shows it now, read back through the window's own DC.
bool SaveClientArea(wxWindow* window, const std::string& file) {
    window->Raise();
    window->Refresh();
    window->Update();
    wxYield();
    wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC client(window);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

class TestUser : public glx::mixinChip {
public:
    // The chip id is the one the boot-failure test looks for.
    explicit TestUser(DriverOptions options) : mixinChip("chip_test_closer"), m_opt(std::move(options)) {}
    ~TestUser() override {
        s_instance = nullptr;
        WaitFor("the program to end after its chips went");
    }

    bool DefineInterface(glx::ChipInterface& itf) override {
        if (m_opt.broken) itf.Consume(API_NOBODY_PROVIDES, m_missing);
        itf.ConsumeOptional(glx::API_GET_CONFIG_DATA, m_getConfig);
        itf.Handle(glx::EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { Start(); }));
        return true;
    }

private:
    void Start() {
        if (!m_opt.screenshotDir.empty() && !wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        m_started = std::chrono::steady_clock::now();
        // A known PC shows the main window within "start working" (this chip's handler runs
        // after the main window's): the stamp then marks that moment, not the first poll.
        if (wxWindow* top = wxTheApp->GetTopWindow(); top && top->IsShown()) {
            m_mainShownAt = 0;
            WriteStamp();
        }
        m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        // Answers come from the running main loop, as a user's clicks do.
        m_poll.Start(POLL_MS);
        WaitFor("the first poll of the main loop");
        s_instance = this;
    }

public:
    // The driver's own view of the main loop, written to the log from the GUI thread.
    static void DumpState() {
        Note("state: main loop running " + std::string(wxTheApp && wxTheApp->IsMainLoopRunning() ? "yes" : "no") +
             ", pending events " + (wxTheApp && wxTheApp->HasPendingEvents() ? "yes" : "no") + ".");
        if (s_instance)
            Note("state: poll timer " + std::string(s_instance->m_poll.IsRunning() ? "running" : "stopped") +
                 ", polls " + std::to_string(s_instance->m_polls) + ", busy " + (s_instance->m_busy ? "yes" : "no") +
                 ", closing " + (s_instance->m_closing ? "yes" : "no") + ", " +
                 std::to_string(s_instance->ElapsedMs()) + " ms since start working.");
        for (wxWindow* w : wxTopLevelWindows) {
            std::string chip = ChipIdOf(w);
            Note("state: window " + wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                 (chip.empty() ? w->GetName().utf8_string() : chip) + "\"" + (w->IsShown() ? " shown" : " hidden") +
                 (w->IsBeingDeleted() ? ", being deleted" : "") + (w == wxTheApp->GetTopWindow() ? ", top" : "") + ".");
        }
    }

private:
    static inline TestUser* s_instance = nullptr;

    int ElapsedMs() const {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started)
                .count());
    }

    void Poll() {
        ++m_polls;
        // A screenshot yields to the event loop, which may deliver the next tick meanwhile.
        if (m_closing || m_busy) return;
        m_busy = true;
        PollOnce();
        m_busy = false;
    }

    void PollOnce() {
        wxWindow* top = wxTheApp->GetTopWindow();
        bool mainShown = top && top->IsShown();
        if (!mainShown && m_opt.answer == Answer::None && ElapsedMs() >= m_opt.delayMs) {
            Close("closing without an answer");
            return;
        }
        if (!mainShown && ElapsedMs() >= GIVE_UP_MS) {
            Close("gave up waiting for the main window");
            return;
        }
        if (wxWindow* w = ShownWindow(glx::CHIP_ID_AGREEMENT_WINDOW)) {
            WaitFor("the agreement window to go after its answer");
            if (Meet(w, "agreement")) AnswerAgreement(w);
            return;
        }
        if (wxWindow* w = ShownWindow(glx::CHIP_ID_SELLER_WINDOW)) {
            WaitFor("the seller window to go after its answer");
            if (Meet(w, "seller")) ChooseSeller(w);
            return;
        }
        if (mainShown) {
            if (!m_mainShownAt) {
                m_mainShownAt = ElapsedMs();
                WriteStamp();
            }
            bool met = m_done.count("main") || Meet(top, "main");
            if (met && !m_opt.switchLanguage.empty() && !m_switched) {
                m_switched = true;
                SwitchLanguage(top);
            }
            if (met && !m_opt.dealerDir.empty() && !m_dealerDone) {
                WaitFor("the dealer's path through the designer");
                if (!m_dealer)
                    m_dealer = std::make_unique<glx::autotest::DealerPath>(
                        m_opt.dealerDir,
                        [this](const std::string& n) { return m_getConfig ? m_getConfig(n) : nlohmann::json(); });
                if (!m_dealer->Step(top)) return;
                m_dealerDone = true;
                m_mainShownAt = ElapsedMs();  // the close-after delay counts from here
            }
            WaitFor("the close-after delay at the shown main window");
            if (met && ElapsedMs() - *m_mainShownAt >= m_opt.delayMs) Close("main window closed by the test");
            return;
        }
        WaitFor("the main window or a first-start window to show");
    }

    // Notes a window the first time it is seen and photographs it once it has had time to be
    // drawn (and the window before it to go); true once, when the window may be answered.
    bool Meet(wxWindow* w, const std::string& name) {
        if (m_done.count(name)) return false;
        auto [it, first] = m_seenAt.emplace(name, ElapsedMs());
        if (first) Note(name + " window shown.");
        if (!m_opt.screenshotDir.empty()) {
            if (ElapsedMs() - it->second < SETTLE_MS) return false;
            std::string prefix = m_opt.language.empty() ? "System" : m_opt.language;
            std::string file = (std::filesystem::path(m_opt.screenshotDir) / (prefix + "_" + name + ".png")).string();
            Note(std::string(SaveClientArea(w, file) ? "saved " : "FAILED to save ") + file);
        }
        m_done.insert(name);
        return true;
    }

    void AnswerAgreement(wxWindow* window) {
        if (m_opt.answer == Answer::None) return;
        const char* button = m_opt.answer == Answer::Agree ? "btn_agree" : "btn_cancel";
        if (wxWindow* b = wxWindow::FindWindowByName(button, window)) {
            Note(std::string("pressing ") + button + ".");
            Click(b);
        } else {
            Note(std::string("no ") + button + " in the Agreement window.");
        }
    }

    void ChooseSeller(wxWindow* window) {
        if (m_opt.answer == Answer::None) return;
        auto* radio = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName(SELLER_BUTTONS.at(m_opt.seller), window));
        wxWindow* ok = wxWindow::FindWindowByName("btn_ok", window);
        if (!radio || !ok) {
            Note("the Seller window lacks its choices.");
            return;
        }
        Note("choosing " + m_opt.seller + ".");
        radio->SetValue(true);
        Click(radio);
        Click(ok);
    }

    // Picks the language from the main window's menu, as a user's click does.
    void SwitchLanguage(wxWindow* main) {
        const glx::WordingConst::LanguageInfo* info = glx::WordingConst::FindLanguage(m_opt.switchLanguage);
        Note("switching the language to " + m_opt.switchLanguage + " from the menu.");
        wxCommandEvent ev(wxEVT_MENU, glx::MenuManager::ToWxId(info->menuId));
        ev.SetEventObject(main);
        main->ProcessWindowEvent(ev);
    }

    void WriteStamp() {
        if (m_opt.stamp.empty()) return;
        auto now = std::chrono::system_clock::now().time_since_epoch();
        std::ofstream(m_opt.stamp) << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    }

    void Close(const std::string& why) {
        m_closing = true;
        m_poll.Stop();
        Note(why + ".");
        WaitFor("the program to end after the test closed its window");
        // While the Agreement window is up, the main window refuses to close; closing the
        // Agreement window the way a window manager does (Alt+F4) ends the program instead.
        if (wxWindow* agreement = ShownWindow(glx::CHIP_ID_AGREEMENT_WINDOW))
            agreement->Close();
        else if (wxWindow* top = wxTheApp->GetTopWindow())
            top->Close();
    }

    DriverOptions m_opt;
    wxTimer m_poll;
    std::chrono::steady_clock::time_point m_started;
    std::optional<int> m_mainShownAt;
    std::map<std::string, int> m_seenAt;  // window -> ms when first seen
    std::set<std::string> m_done;         // windows met (and photographed)
    bool m_closing = false;
    bool m_busy = false;
    long m_polls = 0;
    bool m_switched = false;
    std::function<void()> m_missing;
    std::function<nlohmann::json(const std::string&)> m_getConfig;
    std::unique_ptr<glx::autotest::DealerPath> m_dealer;
    bool m_dealerDone = false;
};

// Ends a run that passed its deadline, after telling in the log what it waited for: a stuck
// run then fails at once with its reason instead of at the test's time-out with none.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit) : m_thread([this, limit] { Watch(limit); }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_ended = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    void Watch(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lk(m_mutex);
        if (m_cv.wait_for(lk, limit, [this] { return m_ended; })) return;
        lk.unlock();
        Note("DEADLINE of " + std::to_string(limit.count() / 1000) + " s passed, waiting for " + CurrentStep() + ".");
        // The main loop's view, if it still runs queued calls.
        auto answered = std::make_shared<bool>(false);
        auto answer = std::make_shared<std::condition_variable>();
        auto answerMutex = std::make_shared<std::mutex>();
        if (wxTheApp) {
            wxTheApp->CallAfter([answered, answer, answerMutex] {
                TestUser::DumpState();
                std::lock_guard<std::mutex> alk(*answerMutex);
                *answered = true;
                answer->notify_all();
            });
        }
        {
            std::unique_lock<std::mutex> alk(*answerMutex);
            if (!answer->wait_for(alk, std::chrono::seconds(5), [&] { return *answered; }))
                Note("state: the main loop did not run a queued call within 5 s.");
        }
        Note("stacks of every thread follow.");
        std::fflush(stdout);
        std::fflush(stderr);
        // Standard output is the log file: the debugger writes there.
        const std::string gdb =
            "gdb -q -batch -p " + std::to_string(wxGetProcessId()) + " -ex 'thread apply all bt' </dev/null 2>&1";
        if (std::system(gdb.c_str()) != 0) Note("no stacks: the debugger could not attach.");
        Note("ending the run that passed its deadline.");
        std::fflush(stdout);
        std::_Exit(3);
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_ended = false;
    std::thread m_thread;
};

bool ParseOptions(int argc, char** argv, DriverOptions& opt) {
    int i = 1;
    if (i < argc && argv[i][0] != '-') opt.delayMs = std::atoi(argv[i++]);
    if (const char* lang = std::getenv("GLX_AUTOTEST_LANG")) opt.language = lang;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--broken") {
            opt.broken = true;
        } else if (a == "--stamp" && hasValue) {
            opt.stamp = argv[++i];
        } else if (a == "--agree" && hasValue && SELLER_BUTTONS.count(argv[i + 1])) {
            opt.answer = Answer::Agree;
            opt.seller = argv[++i];
        } else if (a == "--cancel") {
            opt.answer = Answer::Cancel;
        } else if (a == "--no-answer") {
            opt.answer = Answer::None;
        } else if (a == "--screenshot" && hasValue) {
            opt.screenshotDir = argv[++i];
        } else if (a == "--lang" && hasValue) {
            opt.language = argv[++i];
        } else if (a == "--switch-lang" && hasValue && glx::WordingConst::FindLanguage(argv[i + 1])) {
            opt.switchLanguage = argv[++i];
        } else if (a == "--dealer-path" && hasValue) {
            opt.dealerDir = argv[++i];
        } else if (a == "--deadline" && hasValue && std::atoi(argv[i + 1]) > 0) {
            opt.deadlineSeconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "glx-designer-autotest: bad option \"%s\"\n", a.c_str());
            return false;
        }
    }
    if (!opt.language.empty() && !LANGUAGE_LOCALES.count(opt.language)) {
        std::fprintf(stderr, "glx-designer-autotest: unknown language \"%s\"\n", opt.language.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    DriverOptions opt;
    if (!ParseOptions(argc, argv, opt)) return 2;
    if (!opt.language.empty()) {
        // The program takes its start language from the system locale.
        wxSetEnv("LC_ALL", LANGUAGE_LOCALES.at(opt.language));
    }
    if (!opt.screenshotDir.empty()) std::filesystem::create_directories(opt.screenshotDir);
    glx::StartOptions options;
    options.showBootErrorBox = false;
    options.adjustChipList = [opt](std::vector<glx::ChipInfo>& list) {
        glx::ChipInfo user;
        user.creator = [opt](glx::mixinChip*) -> glx::mixinChip* { return new TestUser(opt); };
        list.push_back(user);
    };
    Deadline deadline(std::chrono::seconds(opt.deadlineSeconds) + std::chrono::milliseconds(opt.delayMs));
    return glx::RunDesigner(1, argv, options);
}
