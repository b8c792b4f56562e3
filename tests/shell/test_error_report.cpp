// Failure codes, strict filling of wording texts, the error collector's messages (also from
// several threads at once) and the export names of the action result window. No display.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ErrorReport.h"
#include "WordingConst.h"
#include "WordingManager.h"

using namespace glx;

namespace {

// The compiled wording is loaded once, on the first call. Initialising a function-local static is
// thread-safe in C++, which the many-thread test relies on. at() throws for an unknown language.
const WordingTable& Popup(const std::string& language = WordingConst::LANG_ENGLISH) {
    static const WordingSource source = LoadCompiledWording();
    return source.at(WordingConst::MSG_POPUP).at(language);
}

}  // namespace

// For every GUI language, checks that each failure code's what and why ids, and its how id where
// there is one, exist in the message table.
TEST(FailureCodes, EveryTextOfTheTableExistsInEveryLanguage) {
    for (const std::string& language : WordingConst::GUI_LANGUAGE_LIST) {
        const WordingTable& table = Popup(language);
        for (const auto& [code, texts] : FERROR_MAP) {
            SCOPED_TRACE(language + " " + code);
            EXPECT_TRUE(table.count(texts.what));
            EXPECT_TRUE(table.count(texts.why));
            if (texts.how) {
                EXPECT_TRUE(table.count(*texts.how));
            }
        }
        // These feedback ids frame the failure messages, so they must exist in every language as
        // well.
        for (const char* id : {FeedbackIds::ERROR_WHAT, FeedbackIds::ERROR_WHY, FeedbackIds::ERROR_HOW,
                               FeedbackIds::OVERWRITE_CONFIRM, FeedbackIds::DATA_SAVED_TO}) {
            EXPECT_TRUE(table.count(id)) << language << " " << id;
        }
    }
    // Pins the row count, so adding or removing a failure code forces this test to be revisited.
    EXPECT_EQ(FERROR_MAP.size(), 26u);  // the 23 of the table plus two certificate rows and the notification row
}

TEST(FailureCodes, MessagesHaveTheirThreePartsFilledWithTheNames) {
    struct Case {
        const char* code;
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {"ferror_download_failed",
         {"Wallpaper and Layout"},
         "Problem: Downloading of \"Wallpaper and Layout\" failed.\n"
         "Possible Cause: The target machine or network is not operational. Or data processing failed.\n"
         "Suggestion: Please check the target machine and network are operational.\n"},
        // No suggestion: the third line is left out.
        {"ferror_install_not_compatible",
         {"10.0.0.5"},
         "Problem: The target machine \"10.0.0.5\" is not compatible with the application.\n"
         "Possible Cause: Incorrect target machine selected.\n"},
        // Two names fill two placeholders.
        {"ferror_install_failed",
         {"MeterPost", "10.0.0.5"},
         "Problem: Installation of \"MeterPost\" failed. (10.0.0.5)\n"
         "Possible Cause: Invalid machine IP address or username-password specified. Or the target machine or "
         "network is not operational.\n"
         "Suggestion: Please check the machine IP address, username and password are correct. Also please check "
         "the target machine and network are operational.\n"},
        // No name: the placeholder stays.
        {"ferror_load_data_failed",
         {},
         "Problem: Loading of \"%s\" failed.\nPossible Cause: Data format is invalid.\n"
         "Suggestion: Please check the data is compatible with the software.\n"},
        // A name list that does not fit the text: shown unfilled instead of failing.
        {"ferror_upload_failed",
         {"SMTP"},
         "Problem: Uploading of \"%s\" failed. (%s)\n"
         "Possible Cause: The target machine or network is not operational. Or data processing failed.\n"
         "Suggestion: Please check the target machine and network are operational.\n"},
        {"ferror_parse_notification_data_failed",
         {"Auto Email Notification"},
         "Problem: Parsing of \"Auto Email Notification\" data failed.\n"
         "Possible Cause: Invalid data used or invalid password used in decryption of the encrypted data.\n"
         "Suggestion: Please check the data is valid and the decryption password is correct.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // BuildMessage returns nullopt only for a code missing from the table, as the last check
        // shows.
        EXPECT_EQ(ErrorCollector::BuildMessage(Popup(), c.code, c.names), std::optional<std::string>(c.expected));
    }
    auto cert = ErrorCollector::BuildMessage(Popup(), FERROR_CERTIFICATE_CHANGED, {"10.0.0.5:443"});
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->rfind("Problem: The certificate of the machine \"10.0.0.5:443\" has changed.\n", 0), 0u);
    EXPECT_EQ(ErrorCollector::BuildMessage(Popup(), FERROR_CERTIFICATE_STORE_DAMAGED, {}),
              std::optional<std::string>(
                  "Problem: The list of known machine certificates cannot be read.\n"
                  "Possible Cause: The file \"GLX_Designer_Certs.json\" is damaged.\n"
                  "Suggestion: Repair or delete the file in the program's working folder and try again.\n"));
    EXPECT_FALSE(ErrorCollector::BuildMessage(Popup(), "ferror_nobody_knows", {}));
}

TEST(FailureCodes, UnknownCodeIsNeitherBuiltNorPosted) {
    ErrorCollector collector;
    int posted = 0;
    // An unknown code makes Collect return false without calling post. A known code posts once,
    // even with no names to fill.
    EXPECT_FALSE(collector.Collect(Popup(), "ferror_nobody_knows", {}, [&](const std::string&) { ++posted; }));
    EXPECT_TRUE(collector.Collect(Popup(), "ferror_communication_failed", {}, [&](const std::string&) { ++posted; }));
    EXPECT_EQ(posted, 1);
}

TEST(FailureCodes, CollectorHandsOnWholeMessagesOneAtATimeFromManyThreads) {
    ErrorCollector collector;
    std::atomic<bool> inPost{false};
    std::atomic<int> overlaps{0};
    std::vector<std::string> received;  // written only inside post, which the collector serialises
    const std::string expected = *ErrorCollector::BuildMessage(Popup(), "ferror_install_failed", {"App", "1.2.3.4"});

    std::vector<std::thread> threads;
    // 6 threads times 40 calls gives the 240 messages expected below.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                collector.Collect(Popup(), "ferror_install_failed", {"App", "1.2.3.4"}, [&](const std::string& m) {
                    // exchange returns the previous flag, so true means another post call was
                    // still running.
                    if (inPost.exchange(true)) ++overlaps;
                    // Yielding widens the window in which an unserialised post would overlap.
                    std::this_thread::yield();
                    received.push_back(m);
                    inPost = false;
                });
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(received.size(), 240u);
    // Every message must arrive whole and identical, with no text mixed in from other threads.
    for (const std::string& m : received) EXPECT_EQ(m, expected);
}

TEST(FailureCodes, HistoryBlockIsStampedAndFramedByLineFeeds) {
    // The message's own trailing line feed plus the block's final one leave a blank line before
    // the next block.
    EXPECT_EQ(MakeHistoryBlock("Problem: x\n", "09:05:01"), "\n******** 09:05:01 ********\nProblem: x\n\n");
}

TEST(WordingFill, ArgumentsMustFitThePlaceholders) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        std::optional<std::string> expected;
    };
    // The arguments must match the placeholders in number and type. "%%" becomes a single percent
    // sign, an empty list leaves the text unfilled, and "%.2f" formats "0.5" as "0.50".
    const Case cases[] = {
        {"Text is too long (Max %d).", {"720"}, "Text is too long (Max 720)."},
        {"Text is too long (Max %d).", {"many"}, std::nullopt},     // not a number
        {"Text is too long (Max %d).", {"7", "8"}, std::nullopt},   // one too many
        {"Uploading of \"%s\" failed. (%s)", {"x"}, std::nullopt},  // one too few
        {"Done 100%% for %s.", {"A"}, "Done 100% for A."},
        {"Left as it is: %s.", {}, "Left as it is: %s."},  // no arguments, no filling
        {"Ratio %.2f", {"0.5"}, "Ratio 0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillWordingStrict(c.text, c.args), c.expected);
    }
    std::string why;
    // For an unknown id, ErrorInfoText returns false and writes a reason that names the id.
    EXPECT_FALSE(ErrorInfoText(Popup(), WordRef("no_such_id_anywhere"), &why));
    EXPECT_NE(why.find("no_such_id_anywhere"), std::string::npos);
}

TEST(ActionResultNames, ExportNamesGetTheirTxtExtensionOnce) {
    // Only the last extension is looked at, without regard to case. ".TXT" stays as it is, while
    // ".bak" gets ".txt" appended.
    EXPECT_EQ(EnsureTxtExtension("/tmp/result"), "/tmp/result.txt");
    EXPECT_EQ(EnsureTxtExtension("/tmp/result.TXT"), "/tmp/result.TXT");
    EXPECT_EQ(EnsureTxtExtension("/tmp/result.txt.bak"), "/tmp/result.txt.bak.txt");
    // UPLOAD_RESULT_MAP gives the export file name for each upload action.
    EXPECT_EQ(UPLOAD_RESULT_MAP.at("install_from_pc"), "Installzip_result.txt");
}
