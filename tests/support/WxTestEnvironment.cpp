// Starts wx once for the run (only when tests run: listing them needs no display) and turns
// wx assertions into test failures instead of dialogs nobody can close.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace {

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE() << "wx assertion at " << file.utf8_string() << ":" << line << " in " << func.utf8_string() << ": "
                  << cond.utf8_string() << " " << msg.utf8_string();
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static char name[] = "glx_gui_test";
        static char* argv[] = {name, nullptr};
        // Without a session bus the accessibility bridge of GTK waits for one at start; the
        // tests need no screen reader.
        wxSetEnv("NO_AT_BRIDGE", "1");
        // One start: a toolkit that cannot start is a fault of the run, not something to retry.
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv))
            << "no display for the GUI tests (DISPLAY=\"" << wxString(wxGetenv("DISPLAY")).utf8_string() << "\")";
        wxSetAssertHandler(AssertToFailure);
    }
    void TearDown() override {
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        wxEntryCleanup();
    }
};

[[maybe_unused]] ::testing::Environment* const g_wxEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace
