// One wx application for the whole test run, and a fixture with a frame holding a fixed-size
// panel to build layouts in.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace glx::test {

inline constexpr int PANEL_WIDTH = 300;
inline constexpr int PANEL_HEIGHT = 200;

class WxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test");
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(PANEL_WIDTH, PANEL_HEIGHT));
    }
    void TearDown() override {
        frame->Destroy();
        Flush();
    }
    // Runs queued calls and deletes destroyed windows.
    static void Flush() {
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

}  // namespace glx::test
