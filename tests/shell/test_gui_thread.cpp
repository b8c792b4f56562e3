// Handing work to the GUI thread: weak window references drop work for windows that went,
// waiting workers get their answer or, at cancellation, their cancel value.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <atomic>
#include <future>
#include <thread>

#include "GuiThread_ui.h"
#include "NormalWindow_ui.h"
#include "ShellTestSupport.h"

using namespace glx;
using glx::test::Pump;
using glx::test::PumpUntil;

namespace {

wxDEFINE_EVENT(EVT_TEST_RESULT, glx::CustomGUIEvent);

class ResultPanel : public NormalPanel {
public:
    explicit ResultPanel(wxWindow* parent) : NormalPanel(parent, wxPoint(0, 0), wxSize(50, 50)) {
        Bind(EVT_TEST_RESULT,
             [this](CustomGUIEvent& ev) { received.push_back(std::any_cast<int>(ev.GetEventArgs())); });
        BuildWindow();
    }
    std::vector<int> received;
};

}  // namespace

TEST(GuiThread, WorkForAWindowThatWentIsDroppedWhetherPostedBeforeOrAfter) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "t");
    auto* panel = new ResultPanel(frame);
    GuiWindowRef ref = panel->GetWindowRef();

    // Delivered while the window lives.
    std::thread([ref] {
        CustomGUIEvent ev(EVT_TEST_RESULT);
        ev.SetEventArgs(7);
        ref.QueueEvent(ev);
    }).join();
    Pump();
    EXPECT_EQ(panel->received, std::vector<int>{7});

    // Posted while the window lives, arriving after it went.
    std::atomic<int> ran{0};
    std::thread([ref, &ran] { ref.Post([&ran](wxWindow*) { ++ran; }); }).join();
    frame->Destroy();
    Pump();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(ref.Expired());

    // Posted after it went.
    bool queued = true;
    std::thread([ref, &ran, &queued] { queued = ref.Post([&ran](wxWindow*) { ++ran; }); }).join();
    Pump();
    EXPECT_FALSE(queued);
    EXPECT_EQ(ran.load(), 0);
}

TEST(GuiThread, WorkerWaitsForTheGuiAnswerOrGetsItsCancelValue) {
    EXPECT_EQ(GuiThread::CallAndWait<int>([] { return 5; }, -1), 5);  // on the GUI thread: at once

    auto answered = std::async(std::launch::async, [] {
        return GuiThread::CallAndWait<int>([] { return GuiThread::IsGuiThread() ? 42 : 0; }, -1);
    });
    ASSERT_TRUE(PumpUntil([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answered.get(), 42);

    // Nobody pumps: the worker waits until the call is cancelled, and the call never runs.
    std::atomic<bool> ran{false};
    auto cancelled = std::async(std::launch::async, [&ran] {
        return GuiThread::CallAndWait<int>(
            [&ran] {
                ran = true;
                return 1;
            },
            -1);
    });
    while (cancelled.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) GuiThread::CancelPending();
    EXPECT_EQ(cancelled.get(), -1);
    Pump();
    EXPECT_FALSE(ran.load());
}
