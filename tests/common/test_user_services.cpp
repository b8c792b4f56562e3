#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ScriptedUserServices.h"
#include "UserServices.h"

using namespace glx;
using Kind = glx::test::ScriptedUserServices::Kind;

// Before any assembly installs its services nobody is there: a report is logged, a question is
// a cancel, and no key is given. An install lasts for its scope and gives the previous back.
TEST(UserServices, UnattendedUntilInstalledAndScopesNest) {
    {
        test::LogCapture log;
        GetUserServices()->ReportError(nullptr, WordRef("save_fail"));
        EXPECT_EQ(GetUserServices()->Confirm(nullptr, WordRef("overwrite_confirm", {"a"})), std::nullopt);
        EXPECT_EQ(GetUserServices()->AskText(nullptr, "t", "m", "x"), std::nullopt);
        EXPECT_EQ(GetUserServices()->AskDecryptKey(),
                  (DecryptKeyResult{std::nullopt, WordRef::Text(Common::ERR_NO_DECRYPT_KEY)}));
        GetUserServices()->BeginProgress("job")->AddChild("device")->Show("1.0 seconds");
        EXPECT_NE(log.Text().find("No user to show the error \"save_fail\"."), std::string::npos);
    }

    auto outer = test::ScriptedUserServices::Make();
    auto inner = test::ScriptedUserServices::Make();
    {
        ScopedUserServices a(outer);
        {
            ScopedUserServices b(inner);
            GetUserServices()->ReportWarning(WindowRef::FromHandle(&outer), WordRef("w"));
        }
        GetUserServices()->ReportStatus(WordRef("data_saved"));
    }
    GetUserServices()->ReportStatus(WordRef("unheard"));
    ASSERT_EQ(inner->All().size(), 1u);
    EXPECT_EQ(inner->All()[0].kind, Kind::Warning);
    EXPECT_EQ(inner->All()[0].parent, WindowRef::FromHandle(&outer));
    EXPECT_EQ(outer->Statuses(), std::vector<WordRef>{WordRef("data_saved")});
    EXPECT_EQ(outer->All().size(), 1u);
}

// The scripted user answers from its queues in order and keeps a device's progress under its job.
TEST(UserServices, ScriptedUserAnswersInOrder) {
    auto user = test::ScriptedUserServices::Make();
    ScopedUserServices installed(user);
    user->AnswerConfirm(false);
    user->AnswerConfirm(true);
    user->AnswerText("typed");
    EXPECT_EQ(GetUserServices()->Confirm(nullptr, WordRef("q1")), std::optional<bool>(false));
    EXPECT_EQ(GetUserServices()->Confirm(nullptr, WordRef("q2")), std::optional<bool>(true));
    EXPECT_EQ(GetUserServices()->AskText(nullptr, "title", "message", ""), std::optional<std::string>("typed"));
    auto job = GetUserServices()->BeginProgress("upload");
    job->AddChild("10.0.0.7")->Show("40%");
    const auto said = user->All();
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(user->Questions(), (std::vector<WordRef>{WordRef("q1"), WordRef("q2")}));
    EXPECT_EQ(said[3].kind, Kind::Progress);
    EXPECT_EQ(said[3].extra, "upload/10.0.0.7");
    EXPECT_EQ(said[3].what.id, "40%");
    EXPECT_TRUE(user->Unscripted().empty());
}
