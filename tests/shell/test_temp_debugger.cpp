/*
 * Checks that the temp debugger's popup depends on two things: a flag file must exist, and the row
 * must fall inside a band that shifts with the extended-features mode. ModeSender fires the
 * mode-switch event through a real Board, the same way the main window does. It also provides
 * API_SAFE_RUN, which runs its callback at once, so each Switch reaches the debugger before the
 * next ShouldPopup call. The case table then walks each band's edges for each mode.
 */
#include <gtest/gtest.h>

#include "TempDebugger_ui.h"
#include "TestFiles.h"

using namespace glx;

namespace {

// Drives the chip's event handlers through a board, as the main window and the mode switch do.
class ModeSender : public mixinChip {
public:
    ModeSender() : mixinChip("chip_mode_sender") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Fires(EVT_SWITCH_EXTENDED_FEATURES);
        // The safe-run provider calls the function inline and reports success, so mode changes
        // need no event loop to arrive.
        itf.Provide(API_SAFE_RUN, std::function<bool(const std::function<void()>&)>([](const std::function<void()>& f) {
                        f();
                        return true;
                    }));
        return true;
    }
    void Switch(const std::string& mode) { Fire(EVT_SWITCH_EXTENDED_FEATURES, mode); }
};

}  // namespace

TEST(TempDebugger, MenuBandFollowsTheModeAndNeedsTheFlagFile) {
    ModeSender sender;
    TempDebugger dbg("chip_temp_debugger");
    Board board;
    ASSERT_FALSE(board.PlugInChip(&sender));
    ASSERT_FALSE(board.PlugInChip(&dbg));
    ASSERT_FALSE(board.Start());
    EXPECT_TRUE(board.GetApi(API_IS_TELVO_LOG_ON)());  // on at every start

    test::TempDir dir;
    const std::string flag = dir / "__dbg_flag__.txt";
    EXPECT_FALSE(dbg.ShouldPopup(90, flag));  // no flag file: nothing, even inside the band
    // The file is written empty and the popups below still appear, so its existence is what
    // counts, not its content.
    test::WriteAll(flag, "");

    struct Case {
        const char* mode;
        int y;
        bool popup;
    };
    // Standard pops up for rows 87 to 117 inclusive (86 and 118 fall outside). All shifts that
    // band down by 30, to 117 to 147 (116 falls outside). Light pops up at 87, the same as
    // Standard's lower edge.
    const Case cases[] = {
        {"Standard", 86, false}, {"Standard", 87, true}, {"Standard", 117, true}, {"Standard", 118, false},
        {"All", 116, false},     {"All", 117, true},     {"All", 147, true},      {"Light", 87, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " y=" + std::to_string(c.y));
        sender.Switch(c.mode);
        EXPECT_EQ(dbg.ShouldPopup(c.y, flag), c.popup);
    }
}
