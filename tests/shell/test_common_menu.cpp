// The common menu commands on a board with the real wording manager: About for each edition,
// View Error Details opening its window beside the work, Change Language through the wording
// manager.
#include <gtest/gtest.h>

#include "CommonMenuHandler.h"
#include "ErrorCollectPanel_ui.h"
#include "ErrorReport.h"
#include "ShellTestSupport.h"
#include "WordingManager.h"
#include "winContainer_ui.h"

using namespace glx;
using glx::test::BootDriver;
using glx::test::FakeMainServices;
using glx::test::Pump;

namespace {

// The message box service of the main window, recording what it was asked to show.
class MessageRecorder : public mixinChip {
public:
    MessageRecorder() : mixinChip("chip_message_recorder") {}
    bool DefineInterface(ChipInterface& itf) override {
        // Keeps the wording reference and the title of each message request, and always answers
        // wxOK so the About command finishes without a real box. The info is dereferenced, so
        // every request made here must carry one.
        itf.Provide(API_REPORT_MESSAGE, std::function<int(WindowRef, const ErrorInfo&, const std::string&, long)>(
                                            [this](WindowRef, const ErrorInfo& info, const std::string& title, long) {
                                                messages.push_back({*info, title});
                                                return wxOK;
                                            }));
        return true;
    }
    // One pair per message request, in call order: the wording id with its arguments, and the box
    // title.
    std::vector<std::pair<WordRef, std::string>> messages;
};

class CommonMenuTest : public ::testing::Test {
protected:
    // Builds a board around the real wording manager and a common menu handler for `packageMode`.
    // It adds an error details container that shows on EVT_ERROR_MSG_READY and hides on
    // EVT_ERROR_VIEW_DONE. It plugs in every chip, starts the board and sends the boot event. A
    // test can pass an edited `source` to run against different wording tables.
    void Make(const std::string& packageMode, WordingSource source = LoadCompiledWording()) {
        wording = std::make_unique<WordingManager>(CHIP_ID_WORDING_MANAGER, source);
        handler = std::make_unique<CommonMenuHandler>(CHIP_ID_COMMON_MENU_HANDLER, packageMode);
        ContainerOptions opt;
        opt.content = {{MakePanelCreator<ErrorCollectPanel>(), CHIP_ID_ERROR_COLLECT_PANEL}};
        opt.showEvents = {WindowEvent(EVT_ERROR_MSG_READY)};
        opt.hideEvents = {WindowEvent(EVT_ERROR_VIEW_DONE)};
        opt.notifyPanelOpen = true;
        // The error window is a child of `main`, so destroying `main` in TearDown takes it along.
        errorWindow = new winContainer(main, "Error Details", {-6, -1}, CHIP_ID_ERROR_COLLECT_WINDOW, std::move(opt));
        // PlugInChip and Start report failure as true. A failed ASSERT here returns only from
        // Make, not from the test that called it.
        for (mixinChip* chip :
             std::vector<mixinChip*>{&driver, &services, &recorder, wording.get(), handler.get(), errorWindow})
            ASSERT_FALSE(board.PlugInChip(chip));
        ASSERT_FALSE(board.Start());
        // Fires the boot event the application chip would fire. It must come after Start, so that
        // the plugged chips are wired to receive it.
        driver.Send(EVT_BOOT_DONE);
    }
    void TearDown() override {
        main->Destroy();
        // Runs the idle processing that deletes the destroyed frames before the next test builds
        // new ones.
        Pump();
    }

    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main");
    winContainer* errorWindow = nullptr;
    Board board;
    BootDriver driver;
    FakeMainServices services;
    MessageRecorder recorder;
    std::unique_ptr<WordingManager> wording;
    std::unique_ptr<CommonMenuHandler> handler;
};

}  // namespace

TEST_F(CommonMenuTest, AboutShowsTheVersionsOfTheEdition) {
    struct Case {
        const char* mode;
        const char* id;
        std::vector<std::string> args;
        const char* firstLine;
    };
    // CE lists three versions and CU only two. Only the CU row's `firstLine` is checked, through
    // cases[1] below.
    const Case cases[] = {
        {"CE",
         "about_message",
         {Common::SOFTWARE_VERSION, Common::METERPOST_VERSION, Common::DEALERDESK_VERSION},
         "VELMO Glidex Panel Designer\n"},
        {"CU",
         "about_message_cu",
         {Common::SOFTWARE_VERSION, Common::DEALERDESK_VERSION},
         "VELMO Glidex Panel Designer Lite\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // AboutMessage takes true only for "CU", so every other mode gets the CE message.
        EXPECT_EQ(CommonMenuHandler::AboutMessage(std::string(c.mode) == "CU"), WordRef(c.id, c.args));
    }

    Make("CU");
    board.GetApi(API_COMMON_MENU_ABOUT)();
    ASSERT_EQ(recorder.messages.size(), 1u);
    const auto& [info, title] = recorder.messages[0];
    EXPECT_EQ(title, "about_title");
    // The message fills the edition's text exactly, as the box will show it.
    const WordingTable& popup = *wording->GetSetRes(WordingConst::MSG_POPUP, WordingConst::LANG_ENGLISH).first;
    // FillWordingStrict returns nullopt when the arguments do not fit the placeholders. The ASSERT
    // therefore proves that the CU text takes exactly the two versions it is given.
    std::optional<std::string> text = FillWordingStrict(popup.at(info.id), info.args);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind(cases[1].firstLine, 0), 0u);
    EXPECT_NE(text->find(std::string("Version ") + Common::SOFTWARE_VERSION), std::string::npos);
    // The CU text must leave out the component name that only the CE text mentions.
    EXPECT_EQ(text->find("MeterPost"), std::string::npos);
}

TEST_F(CommonMenuTest, ViewErrorOpensTheErrorDetailsWindowWithoutModality) {
    Make("CE");
    main->Show();
    board.GetApi(API_COMMON_MENU_VIEW_ERROR)();
    EXPECT_TRUE(errorWindow->IsShown());
    EXPECT_EQ(errorWindow->GetState(), winContainer::State::ShownModeless);
    EXPECT_TRUE(main->IsEnabled());
    // Hides the window through its own hide path before TearDown destroys the frames.
    errorWindow->HideByEvent();
}

TEST_F(CommonMenuTest, ChangeLanguageSwitchesTheWordingAndRefusesUnknownNames) {
    WordingSource source = LoadCompiledWording();
    // Dutch keeps its GUI texts but loses its message table, so a switch to it succeeds while the
    // chip's own texts fail to load.
    source[WordingConst::MSG_POPUP].erase(WordingConst::LANG_DUTCH);  // a language whose texts cannot be read
    Make("CE", source);
    auto change = board.GetApi(API_COMMON_MENU_CHANGE_LANGUAGE);

    // A successful switch returns no error and reports nothing to the main window.
    EXPECT_EQ(change(WordingConst::LANG_GERMAN), std::nullopt);
    EXPECT_EQ(wording->GetGUILanguage(), WordingConst::LANG_GERMAN);
    EXPECT_TRUE(services.errors.empty());

    // An unknown language name is refused with INTERNAL_ERROR, and the current language stays
    // German.
    EXPECT_EQ(change("Japanese"), ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_EQ(wording->GetGUILanguage(), WordingConst::LANG_GERMAN);

    // The chip's own texts follow each switch; when they cannot be read the user hears of it.
    change(WordingConst::LANG_DUTCH);
    // Errors was still empty after the German switch and the refusal, so this single entry comes
    // from the Dutch switch alone.
    EXPECT_EQ(services.errors, std::vector<std::string>{INTERNAL_ERROR});
}
