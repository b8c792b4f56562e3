#include <gtest/gtest.h>

#include "Board.h"
#include "ErrorInfo.h"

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
