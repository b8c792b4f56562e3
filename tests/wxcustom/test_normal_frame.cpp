// Frames that are shown and hidden again at once, as a window answered at the moment it
// appears is: the display server reports the mapping after the frame was hidden.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>

#include "NormalWindow_ui.h"

using namespace glx;

namespace {

// Dispatches the toolkit's events until `done` holds or five seconds have passed.
template <typename Pred>
bool DispatchUntil(Pred done) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        loop.DispatchTimeout(50);
    }
    return true;
}

}  // namespace

TEST(NormalFrameTest, FrameHiddenBeforeItsMappingWasReportedStaysHidden) {
    auto* frame = new NormalFrame(nullptr, "Answered at once");
    int mappedReports = 0;
    frame->Bind(wxEVT_SHOW, [&](wxShowEvent& ev) {
        if (ev.IsShown()) ++mappedReports;
        ev.Skip();
    });

    frame->Show();
    frame->Hide();
    // The display server answers the show only now, after the hide.
    EXPECT_TRUE(DispatchUntil([&] { return mappedReports > 0; })) << "the display never reported the mapping";
    EXPECT_FALSE(frame->IsShown());

    // Shown again, the frame really is shown and stays so once the display answered.
    mappedReports = 0;
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    DispatchUntil([&] { return mappedReports > 0; });
    EXPECT_TRUE(frame->IsShown());

    frame->Destroy();
    DispatchUntil([] { return true; });
    wxTheApp->ProcessIdle();
}
