#include <gtest/gtest.h>

#include "Board.h"
#include "ErrorInfo.h"
#include "ErrorReport.h"

using namespace glx;

namespace {
class Provider : public mixinChip {
public:
    Provider() : mixinChip("chip_saver") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_SAVE, std::function<ErrorInfo()>([]() -> ErrorInfo { throw std::runtime_error("disk full"); }));
        itf.Provide(API_READ, std::function<std::pair<std::optional<std::string>, ErrorInfo>()>(
                                  []() -> std::pair<std::optional<std::string>, ErrorInfo> { throw 7; }));
        itf.Consume(API_SAVE, save).Consume(API_READ, read);
        return true;
    }
    const Api<ErrorInfo()> API_SAVE{"api_save"};
    const Api<std::pair<std::optional<std::string>, ErrorInfo>()> API_READ{"api_read"};
    std::function<ErrorInfo()> save;
    std::function<std::pair<std::optional<std::string>, ErrorInfo>()> read;
};
}  // namespace

// An empty error info means success: a provider that raised must not hand one back.
TEST(ErrorInfoApi, ThrowingProviderReportsInternalError) {
    UtilDebug::HookErrLog([](const std::string&) {});
    Provider chip;
    Board board;
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    EXPECT_EQ(chip.save(), ErrorInfo(WordRef(INTERNAL_ERROR)));
    auto [bytes, error] = chip.read();
    EXPECT_FALSE(bytes);
    EXPECT_EQ(error, ErrorInfo(WordRef(INTERNAL_ERROR)));
    UtilDebug::UnHookAll();
}

// A reason without a wording is shown as it is and never looked up; an id is never shown as a
// text, however much it reads like one.
TEST(ErrorInfoApi, TextAndWordingIdAreNeverMistakenForEachOther) {
    const WordingTable popup{{"load_image_fail", "Failed to load image \"%s\"."}};
    const WordRef plain = WordRef::Text("Loading failed.");
    EXPECT_TRUE(plain.id.empty());
    EXPECT_EQ(plain.Name(), "Loading failed.");
    EXPECT_EQ(ErrorInfoText(popup, plain), "Loading failed.");

    std::string why;
    EXPECT_FALSE(ErrorInfoText(popup, WordRef("Loading failed."), &why));
    EXPECT_NE(WordRef("Loading failed."), plain);
    EXPECT_EQ(ErrorInfoText(popup, WordRef("load_image_fail", {"a.png"})), "Failed to load image \"a.png\".");
}
