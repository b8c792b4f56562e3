// The layered canvas: its operations and texts, and painted pixels at computed coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "DCLayerManager.h"
#include "PanelProfile.h"
#include "ScreenNames.h"

using namespace glx;
using namespace glx::designer;

namespace {

PictureRef Solid(int w, int h, Pixel p, bool alpha = false) {
    return std::make_shared<RgbaPicture>(w, h, p, alpha);
}

// The compositing rule written the slow, obvious way: every layer, every pixel, float maths.
RgbaPicture ReferencePaint(const DCLayerManager& lm, int tw, int th) {
    // Starts from a fresh picture of canvas size, so any pixel no layer reaches keeps what a new
    // picture holds; the comparison tests therefore need RePaint to start from that same blank.
    RgbaPicture out(tw, th);
    // Names are painted in list order, so the first name is the bottom layer and each later one
    // blends over it; this is why pushing a layer "up to the top" moves its name to the end of the
    // list.
    for (const std::string& name : lm.GetLayerNameList()) {
        const CanvasLayer& l = *lm.FindLayer(name);
        if (!l.on) continue;
        // The painted width is the visible width, cut where the source offset runs off the
        // picture: a 20-wide picture with src.x 19 and visible width 20 paints one column.
        const int w = std::min(l.visible.width, l.bitmap->Width() - l.src.x);
        const int h = std::min(l.visible.height, l.bitmap->Height() - l.src.y);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int cx = l.dest.x + x, cy = l.dest.y + y;
                // Pixels that fall outside the canvas are skipped one by one, so a layer at a
                // negative or large destination is clipped, never refused.
                if (cx < 0 || cy < 0 || cx >= tw || cy >= th) continue;
                const Pixel s = l.bitmap->At(l.src.x + x, l.src.y + y), d = out.At(cx, cy);
                // Each channel blends source over destination with the source alpha as a fraction;
                // the destination's alpha is never read.
                const double a = PixelA(s) / 255.0;
                auto ch = [&](unsigned sc, unsigned dc) {
                    // std::lround rounds halves away from zero: red 255 at alpha 128 over 78 gives
                    // 128 + 78 * 127 / 255 = 128 + 38.85 = 166.85, which becomes 167.
                    return static_cast<unsigned>(std::lround(sc * a + dc * (1.0 - a)));
                };
                out.Set(cx, cy,
                        MakePixel(ch(PixelR(s), PixelR(d)), ch(PixelG(s), PixelG(d)), ch(PixelB(s), PixelB(d))));
            }
        }
    }
    return out;
}

// Fixture whose canvas starts at the panel's initial LCD size with no layers; the paint tests
// treat that size as 1024 by 600.
class LayerManagerTest : public ::testing::Test {
protected:
    DCLayerManager lm{Common::LCD_WIDTH_INIT, Common::LCD_HEIGHT_INIT};
    // Names come back bottom first.
    std::vector<std::string> Names() const { return lm.GetLayerNameList(); }
    // A failing ASSERT here returns only from this helper, not from the calling test; the three
    // 10x10 layers differ only in their red value, 1, 2 and 3.
    void AddThree() {
        ASSERT_FALSE(lm.AddLayer("a", Solid(10, 10, MakePixel(1, 0, 0))));
        ASSERT_FALSE(lm.AddLayer("b", Solid(10, 10, MakePixel(2, 0, 0))));
        ASSERT_FALSE(lm.AddLayer("c", Solid(10, 10, MakePixel(3, 0, 0))));
    }
};

}  // namespace

TEST_F(LayerManagerTest, EveryOperationOnAMissingNameReportsItAndChangesNothing) {
    AddThree();
    // The exact text every operation must return for an unknown name.
    const std::string want = "Layer \"nope\" not existed";
    // Each entry pairs a label for SCOPED_TRACE with a call that yields an ErrorText; for
    // GetLayerRect the error is the second half of its returned pair.
    const std::vector<std::pair<const char*, std::function<ErrorText()>>> ops{
        {"GetLayerRect", [&] { return lm.GetLayerRect("nope").second; }},
        {"UpdateLayer", [&] { return lm.UpdateLayer("nope", Solid(1, 1, 0), true); }},
        {"DeleteLayer", [&] { return lm.DeleteLayer("nope"); }},
        {"TurnOnLayer", [&] { return lm.TurnOnLayer("nope"); }},
        {"TurnOffLayer", [&] { return lm.TurnOffLayer("nope"); }},
        {"SetLayerDstX", [&] { return lm.SetLayerDstX("nope", 1); }},
        {"SetLayerDstY", [&] { return lm.SetLayerDstY("nope", 1); }},
        {"SetLayerDstOffset", [&] { return lm.SetLayerDstOffset("nope", 1, 1); }},
        {"AdjustLayerDstOffset", [&] { return lm.AdjustLayerDstOffset("nope", 1, 1); }},
        {"SetLayerSrcOffset", [&] { return lm.SetLayerSrcOffset("nope", 0, 0); }},
        {"SetLayerVisibleRect", [&] { return lm.SetLayerVisibleRect("nope", 1, 1); }},
        {"PushLayerUp", [&] { return lm.PushLayerUp("nope", -1); }},
        {"PushLayerDown", [&] { return lm.PushLayerDown("nope", -1); }},
    };
    // After each failing call the list must still read a, b, c, so an unknown name neither adds,
    // removes nor reorders layers.
    for (const auto& [what, op] : ops) {
        SCOPED_TRACE(what);
        EXPECT_EQ(op(), want);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    }
    // These two queries report absence by an empty optional and a null pointer instead of an error
    // text.
    EXPECT_FALSE(lm.IsLayerOn("nope").has_value());
    EXPECT_EQ(lm.FindLayer("nope"), nullptr);
}

TEST_F(LayerManagerTest, AddRefusesATakenNameAndAMissingPicture) {
    AddThree();
    // The name check comes first: "b" is refused even though its picture is valid.
    EXPECT_EQ(lm.AddLayer("b", Solid(2, 2, 0)), "Layer \"b\" already existed");
    // A null picture and an empty default-built picture are refused with the same text.
    EXPECT_EQ(lm.AddLayer("d", nullptr), "No bmp found and not using resource.");
    EXPECT_EQ(lm.AddLayer("d", std::make_shared<RgbaPicture>()), "No bmp found and not using resource.");
    // None of the refused adds changed the layer count.
    EXPECT_EQ(lm.LayerCount(), 3u);
    // A new layer is on, at (0, 0), showing the whole picture.
    ASSERT_FALSE(lm.AddLayer("d", Solid(7, 5, 0)));
    const CanvasLayer* d = lm.FindLayer("d");
    EXPECT_TRUE(d->on);
    EXPECT_EQ(d->dest, (ScreenPoint{0, 0}));
    EXPECT_EQ(d->visible, (ScreenSize{7, 5}));
    // The layer rect is the destination point joined with the visible size.
    EXPECT_EQ(lm.GetLayerRect("d").first, (ScreenRect{0, 0, 7, 5}));
}

TEST_F(LayerManagerTest, CreateByProfilePlacesSwitchesAndReturnsThePicture) {
    const PictureRef pic = Solid(4, 3, 0);
    LayerProfile placed;
    placed.name = "p";
    placed.bmp = pic;
    placed.isOn = true;
    placed.destX = 12;
    placed.destY = -5;
    // The call returns the layer's picture together with the error text.
    auto [bmp, err] = lm.CreateLayerByProfile(placed);
    EXPECT_FALSE(err);
    EXPECT_EQ(bmp, pic);
    // Negative destinations are kept as given: the rect's y is -5.
    EXPECT_EQ(lm.GetLayerRect("p").first, (ScreenRect{12, -5, 4, 3}));
    EXPECT_EQ(lm.IsLayerOn("p"), true);

    // A missing "is_on" counts as off; the creator is asked for the picture.
    LayerProfile viaCreator;
    viaCreator.name = "q";
    viaCreator.creator = [] { return Solid(2, 2, 0); };
    auto [made, err2] = lm.CreateLayerByProfile(viaCreator);
    EXPECT_FALSE(err2);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Size(), (ScreenSize{2, 2}));
    EXPECT_EQ(lm.IsLayerOn("q"), false);

    // Reusing a profile hits the duplicate-name check before its picture is looked at.
    EXPECT_EQ(lm.CreateLayerByProfile(placed).second, "Layer \"p\" already existed");
    // Neither a picture nor a creator: the same refusal text as AddLayer with no picture.
    LayerProfile empty;
    empty.name = "r";
    EXPECT_EQ(lm.CreateLayerByProfile(empty).second, "No bmp found and not using resource.");
}

TEST_F(LayerManagerTest, PushUpAndDownMoveOnePlaceOrToTheEnd) {
    struct Case {
        const char* what;
        std::function<ErrorText(DCLayerManager&)> op;
        std::vector<std::string> want;
    };
    // The order runs bottom to top, so "up" moves a name toward the end; a count of 1 moves one
    // place and -1 moves to the end; pushing past either end succeeds and leaves the order as it
    // was.
    const std::vector<Case> cases{
        {"up one", [](DCLayerManager& m) { return m.PushLayerUp("a", 1); }, {"b", "a", "c"}},
        {"second from top, up one, is on top",
         [](DCLayerManager& m) { return m.PushLayerUp("b", 1); },
         {"a", "c", "b"}},
        {"top, up, stays", [](DCLayerManager& m) { return m.PushLayerUp("c", 1); }, {"a", "b", "c"}},
        {"up to the top", [](DCLayerManager& m) { return m.PushLayerUp("a", -1); }, {"b", "c", "a"}},
        {"down one", [](DCLayerManager& m) { return m.PushLayerDown("c", 1); }, {"a", "c", "b"}},
        {"bottom, down, stays", [](DCLayerManager& m) { return m.PushLayerDown("a", -1); }, {"a", "b", "c"}},
        {"down to the bottom", [](DCLayerManager& m) { return m.PushLayerDown("c", -1); }, {"c", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing and re-adding makes every case start from a, b, c.
        lm.ClearAllLayer();
        AddThree();
        EXPECT_FALSE(c.op(lm));
        EXPECT_EQ(Names(), c.want);
    }
}

TEST_F(LayerManagerTest, ClearKeepsTheListedLayersInTheirOrder) {
    AddThree();
    ASSERT_FALSE(lm.AddLayer("d", Solid(1, 1, 0)));
    // Unknown names such as "zz" are ignored, and the kept layers stay in list order, b then d,
    // not in the order given.
    EXPECT_FALSE(lm.ClearAllLayer(std::vector<std::string>{"d", "b", "zz"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "d"}));
    EXPECT_NE(lm.FindLayer("d"), nullptr);
    EXPECT_EQ(lm.FindLayer("a"), nullptr);
    // With no list every layer goes.
    EXPECT_FALSE(lm.ClearAllLayer());
    EXPECT_TRUE(Names().empty());
    // Names of removed layers are free again.
    EXPECT_FALSE(lm.AddLayer("a", Solid(1, 1, 0)));
}

TEST_F(LayerManagerTest, SourceOffsetOutsideThePictureIsRefused) {
    ASSERT_FALSE(lm.AddLayer("s", Solid(20, 10, 0)));
    // Valid offsets run from 0 to width - 1 and 0 to height - 1, so x 20 on a 20-wide picture is
    // refused; the message prints the picture size as the upper bound.
    EXPECT_EQ(lm.SetLayerSrcOffset("s", 20, 0), "Invalid src offset (20, 0), not in ([0~20], [0~10])");
    EXPECT_EQ(lm.SetLayerSrcOffset("s", 0, -1), "Invalid src offset (0, -1), not in ([0~20], [0~10])");
    // A refused offset leaves the source point unchanged.
    EXPECT_EQ(lm.FindLayer("s")->src, (ScreenPoint{0, 0}));
    // The last pixel of the picture is an accepted offset.
    EXPECT_FALSE(lm.SetLayerSrcOffset("s", 19, 9));
    EXPECT_EQ(lm.FindLayer("s")->src, (ScreenPoint{19, 9}));
}

TEST_F(LayerManagerTest, VisibleSizeNeverExceedsThePicture) {
    ASSERT_FALSE(lm.AddLayer("v", Solid(20, 10, 0)));
    // Requests larger than the picture are clamped: width 50 becomes 20, while height 4 fits and
    // is kept.
    EXPECT_FALSE(lm.SetLayerVisibleRect("v", 50, 4));
    EXPECT_EQ(lm.FindLayer("v")->visible, (ScreenSize{20, 4}));
    // Without auto-resize a smaller picture cuts the visible size; with it the size follows.
    EXPECT_FALSE(lm.UpdateLayer("v", Solid(8, 8, 0), false));
    // Width 20 is cut to the new picture's 8; height 4 already fits.
    EXPECT_EQ(lm.FindLayer("v")->visible, (ScreenSize{8, 4}));
    EXPECT_FALSE(lm.UpdateLayer("v", Solid(30, 30, 0), true));
    // With auto-resize the visible size becomes the whole 30x30 picture, even though it was cut
    // before.
    EXPECT_EQ(lm.FindLayer("v")->visible, (ScreenSize{30, 30}));
}

TEST_F(LayerManagerTest, HitTestFindsTheTopmostLayerThatIsOn) {
    ASSERT_FALSE(lm.AddLayer("low", Solid(100, 100, 0)));
    ASSERT_FALSE(lm.AddLayer("high", Solid(20, 20, 0)));
    // "high" now covers x and y 10 to 29.
    ASSERT_FALSE(lm.SetLayerDstOffset("high", 10, 10));
    // The later-added layer is on top, so it wins where both cover the point.
    EXPECT_EQ(lm.HitTestByRect(10, 10), "high");
    EXPECT_EQ(lm.HitTestByRect(29, 29), "high");
    EXPECT_EQ(lm.HitTestByRect(30, 29), "low");  // right edge is outside
    ASSERT_FALSE(lm.TurnOffLayer("high"));
    // Layers that are off are skipped, so the lower layer is found.
    EXPECT_EQ(lm.HitTestByRect(15, 15), "low");
    // "low" covers 0 to 99, so x 100 hits nothing.
    EXPECT_EQ(lm.HitTestByRect(100, 5), std::nullopt);
    // The visible size, not the picture size, is what can be hit.
    ASSERT_FALSE(lm.SetLayerVisibleRect("low", 50, 50));
    // x 60 lies inside the 100-wide picture but outside the 50-wide visible part.
    EXPECT_EQ(lm.HitTestByRect(60, 5), std::nullopt);
}

TEST_F(LayerManagerTest, ResizeEmptiesTheCanvas) {
    AddThree();
    // Resizing discards every layer.
    lm.ResizeCanvas(300, 200);
    EXPECT_EQ(lm.GetCanvasSize(), (ScreenSize{300, 200}));
    EXPECT_EQ(lm.LayerCount(), 0u);
    // Even with no layers RePaint returns a picture of the new size.
    EXPECT_EQ(lm.RePaint().Size(), (ScreenSize{300, 200}));
}

TEST_F(LayerManagerTest, PaintsAlphaOverLowerLayersAtComputedPixels) {
    const Pixel grey = MakePixel(Common::BACKGROUND_COLOR);
    // The background layer covers the whole canvas.
    ASSERT_FALSE(lm.AddLayer(LAYER_BACKGROUND, Solid(1024, 600, grey)));
    // Black at alpha 158 over grey 204: round(204 * 97 / 255) = 78.
    ASSERT_FALSE(lm.AddLayer(LAYER_OVERMASK, Solid(100, 50, MakePixel(0, 0, 0, Common::OVERMASK_ALPHA), true)));
    // The mask covers x 200 to 299 and y 300 to 349.
    ASSERT_FALSE(lm.SetLayerDstOffset(LAYER_OVERMASK, 200, 300));
    // A picture with a see-through border and a half-transparent red centre.
    auto icon = std::make_shared<RgbaPicture>(10, 10, MakePixel(0, 0, 0, 0), true);
    // The red square covers icon pixels 2 to 7, which land on canvas 207 to 212 after the 205
    // offset.
    icon->FillRect({2, 2, 6, 6}, MakePixel(255, 0, 0, 128));
    ASSERT_FALSE(lm.AddLayer("icon", icon));
    // The icon lies wholly inside the mask, so it blends over 78, not over grey.
    ASSERT_FALSE(lm.SetLayerDstOffset("icon", 205, 305));

    const RgbaPicture& out = lm.RePaint();
    EXPECT_EQ(out.At(0, 0), grey);
    // One column left of the mask.
    EXPECT_EQ(out.At(199, 300), grey);
    EXPECT_EQ(out.At(200, 300), MakePixel(78, 78, 78));
    EXPECT_EQ(out.At(299, 349), MakePixel(78, 78, 78));
    // x 300 is one past the mask's last column.
    EXPECT_EQ(out.At(300, 349), grey);
    EXPECT_EQ(out.At(206, 306), MakePixel(78, 78, 78));  // the icon's clear border
    // Red at 128 over 78: round(255 * 128 / 255 + 78 * 127 / 255) = 167; others round(78 * 127 / 255) = 39.
    EXPECT_EQ(out.At(207, 307), MakePixel(167, 39, 39));
    EXPECT_EQ(out.At(212, 312), MakePixel(167, 39, 39));
    // One past the red square on both axes: the icon's clear border again.
    EXPECT_EQ(out.At(213, 313), MakePixel(78, 78, 78));
}

TEST_F(LayerManagerTest, LayersOffTheCanvasAreCulledAndEdgeLayersClipped) {
    ASSERT_FALSE(lm.AddLayer("left", Solid(50, 10, MakePixel(10, 0, 0))));
    ASSERT_FALSE(lm.SetLayerDstOffset("left", -49, 0));  // only its last column shows, at x 0
    ASSERT_FALSE(lm.AddLayer("gone", Solid(50, 10, MakePixel(20, 0, 0))));
    // At -50 the last column lands on x -1, so nothing shows.
    ASSERT_FALSE(lm.SetLayerDstOffset("gone", -50, 0));
    ASSERT_FALSE(lm.AddLayer("right", Solid(50, 10, MakePixel(30, 0, 0))));
    // Starts one past the canvas's last column.
    ASSERT_FALSE(lm.SetLayerDstOffset("right", 1024, 0));
    ASSERT_FALSE(lm.AddLayer("next_page", Solid(50, 10, MakePixel(40, 0, 0))));
    ASSERT_FALSE(lm.SetLayerDstOffset("next_page", 1024 + 300, 20));
    ASSERT_FALSE(lm.AddLayer("below", Solid(50, 10, MakePixel(50, 0, 0))));
    // y 600 is one row below the canvas.
    ASSERT_FALSE(lm.SetLayerDstOffset("below", 500, 600));

    const RgbaPicture& out = lm.RePaint();
    EXPECT_EQ(out.At(0, 0), MakePixel(10, 0, 0));
    // x 1 is past "left"'s only shown column and no other layer reaches it.
    EXPECT_EQ(out.At(1, 0), PIXEL_BLACK);
    EXPECT_EQ(out.At(1023, 0), PIXEL_BLACK);
    // The bottom row, just above "below".
    EXPECT_EQ(out.At(500, 599), PIXEL_BLACK);

    // Sliding the page back by its width brings the next page's layer in.
    ASSERT_FALSE(lm.AdjustLayerDstOffset("next_page", -1024, 0));
    // 1324 - 1024 = 300, and y 20 is kept.
    EXPECT_EQ(lm.RePaint().At(300, 20), MakePixel(40, 0, 0));
}

TEST_F(LayerManagerTest, SourceOffsetAndVisibleSizeSelectThePaintedPart) {
    auto pic = std::make_shared<RgbaPicture>(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pic->Set(x, y, MakePixel(x, y, 7));
    ASSERT_FALSE(lm.AddLayer("wp", pic));
    ASSERT_FALSE(lm.SetLayerSrcOffset("wp", 5, 6));
    ASSERT_FALSE(lm.SetLayerVisibleRect("wp", 10, 4));
    ASSERT_FALSE(lm.SetLayerDstOffset("wp", 100, 40));
    const RgbaPicture& out = lm.RePaint();
    // Canvas (100, 40) shows source pixel (5, 6).
    EXPECT_EQ(out.At(100, 40), MakePixel(5, 6, 7));
    // Canvas (109, 43) is the destination plus (9, 3), so it shows source (14, 9).
    EXPECT_EQ(out.At(109, 43), MakePixel(14, 9, 7));
    // One past the visible width, and on the next line one past the visible height: black.
    EXPECT_EQ(out.At(110, 43), PIXEL_BLACK);
    EXPECT_EQ(out.At(109, 44), PIXEL_BLACK);
}

// Random stacks against the obvious compositor: culling, clipping, occlusion and the fast
// blend must never change a pixel.
TEST_F(LayerManagerTest, FastPaintMatchesTheReferenceOnRandomStacks) {
    // A fixed seed makes a failing round reproducible.
    std::mt19937 rng(20261217);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A small canvas, so layers up to 200x120 at offsets from -220 to tw + 20 often lie partly or
    // wholly off it.
    const int tw = 160, th = 100;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        lm.ResizeCanvas(tw, th);
        const int n = uni(1, 12);
        for (int i = 0; i < n; ++i) {
            const int w = uni(1, 200), h = uni(1, 120);
            // Opaque, uniform alpha, random alpha with a clear border, no alpha channel, a flat
            // see-through fill with specks (long runs of one value between other pixels).
            const int kind = uni(0, 4);
            auto pic = std::make_shared<RgbaPicture>(
                w, h, MakePixel(uni(0, 255), uni(0, 255), uni(0, 255), uni(0, 255)), kind != 0 && kind != 3);
            if (kind == 2) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // The two left and two right columns and the two top rows are fully clear;
                        // the bottom rows are not part of the border.
                        const bool border = x < 2 || y < 2 || x >= w - 2;
                        // Inner alpha is 0, 85, 170 or 255.
                        pic->Set(x, y, MakePixel(uni(0, 255), uni(0, 255), uni(0, 255), border ? 0 : uni(0, 3) * 85));
                    }
            }
            if (kind == 4) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (uni(0, 40) == 0) pic->Set(x, y, MakePixel(uni(0, 255), 0, uni(0, 255), uni(0, 255)));
            }
            const std::string name = "l" + std::to_string(i);
            ASSERT_FALSE(lm.AddLayer(name, pic));
            ASSERT_FALSE(lm.SetLayerDstOffset(name, uni(-220, tw + 20), uni(-130, th + 20)));
            // Results are ignored; a visible size of 0 from uni(0, w) leaves a layer that paints
            // nothing.
            if (uni(0, 3) == 0) lm.SetLayerSrcOffset(name, uni(0, w - 1), uni(0, h - 1));
            if (uni(0, 3) == 0) lm.SetLayerVisibleRect(name, uni(0, w), uni(0, h));
            // About one layer in six is turned off.
            if (uni(0, 5) == 0) lm.TurnOffLayer(name);
        }
        const RgbaPicture want = ReferencePaint(lm, tw, th);
        const RgbaPicture& got = lm.RePaint();
        ASSERT_EQ(got.Size(), want.Size());
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) ASSERT_EQ(got.At(x, y), want.At(x, y)) << "at " << x << ", " << y;
    }
}

// A repaint starts from the kept composite of the layers that did not change: any change to a
// layer inside it, or to the list order, must show at the next repaint.
TEST_F(LayerManagerTest, RepaintsAfterEveryKindOfChangeMatchTheReference) {
    std::mt19937 rng(4711);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int tw = 120, th = 80;
    lm.ResizeCanvas(tw, th);
    // Pictures of 5 to 130 by 5 to 90; two in three get an alpha channel, and half get a fully
    // opaque rectangle filled in.
    auto picture = [&] {
        const int w = uni(5, 130), h = uni(5, 90);
        auto pic = std::make_shared<RgbaPicture>(w, h, MakePixel(uni(0, 255), uni(0, 255), uni(0, 255), uni(0, 255)),
                                                 uni(0, 2) != 0);
        if (uni(0, 1)) pic->FillRect({uni(0, w), uni(0, h), uni(1, w), uni(1, h)}, MakePixel(uni(0, 255), 9, 9, 255));
        return pic;
    };
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("l" + std::to_string(i));
        ASSERT_FALSE(lm.AddLayer(names.back(), picture()));
        lm.SetLayerDstOffset(names.back(), uni(-60, tw), uni(-40, th));
    }
    // Numbering goes on from 10 so a new layer never reuses a deleted name.
    int added = 10;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        // With zero changes the test checks that a repaint with nothing changed still matches.
        const int repeats = uni(0, 2);  // several changes between repaints, or none
        for (int r = 0; r < repeats; ++r) {
            const std::string& name = names[static_cast<size_t>(uni(0, static_cast<int>(names.size()) - 1))];
            // Cases 0 to 8 are one change each; 9 adds a layer.
            switch (uni(0, 9)) {
                case 0:
                    lm.AdjustLayerDstOffset(name, uni(-20, 20), uni(-20, 20));
                    break;
                case 1:
                    lm.TurnOffLayer(name);
                    break;
                case 2:
                    lm.TurnOnLayer(name);
                    break;
                case 3:
                    lm.PushLayerUp(name, uni(0, 1) ? -1 : 1);
                    break;
                case 4:
                    lm.PushLayerDown(name, uni(0, 1) ? -1 : 1);
                    break;
                case 5:
                    lm.UpdateLayer(name, picture(), uni(0, 1) == 1);
                    break;
                case 6:
                    // Offsets up to 10 can pass the edge of a 5-pixel picture and be refused; the
                    // result is ignored, so both outcomes occur.
                    lm.SetLayerSrcOffset(name, uni(0, 10), uni(0, 10));
                    break;
                case 7:
                    lm.SetLayerVisibleRect(name, uni(0, 100), uni(0, 100));
                    break;
                case 8:
                    // At least three layers are always kept.
                    if (names.size() > 3) {
                        lm.DeleteLayer(name);
                        // names must mirror the manager's list so later picks find a real layer.
                        names.erase(std::find(names.begin(), names.end(), name));
                    }
                    break;
                default:
                    names.push_back("l" + std::to_string(added++));
                    lm.AddLayer(names.back(), picture());
                    break;
            }
        }
        const RgbaPicture want = ReferencePaint(lm, tw, th);
        const RgbaPicture& got = lm.RePaint();
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) ASSERT_EQ(got.At(x, y), want.At(x, y)) << "at " << x << ", " << y;
    }
}

TEST(RgbaPictureTest, TravelsToAndFromTheWorkAreaForm) {
    PlainImage plain;
    plain.width = 3;
    plain.height = 2;
    // Three bytes per pixel, row by row: pixel (1, 1) starts at index (1 * 3 + 1) * 3 = 12, giving
    // 13, 14, 15.
    plain.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    auto opaque = RgbaPicture::FromPlain(plain);
    ASSERT_TRUE(opaque);
    // With no alpha bytes the picture has no alpha channel and At reports alpha 255.
    EXPECT_FALSE(opaque->HasAlpha());
    EXPECT_EQ(opaque->At(1, 1), MakePixel(13, 14, 15, 255));
    EXPECT_TRUE(opaque->Coverage().opaque);
    const PlainImage back = opaque->ToPlain();
    // Converting back gives the same bytes and again no alpha.
    EXPECT_EQ(back.rgb, plain.rgb);
    EXPECT_FALSE(back.HasAlpha());

    // One alpha byte per pixel, row by row: pixel (1, 0) is index 1, so 50.
    plain.alpha = {0, 50, 255, 0, 0, 0};
    auto withAlpha = RgbaPicture::FromPlain(plain);
    ASSERT_TRUE(withAlpha);
    EXPECT_EQ(withAlpha->At(1, 0), MakePixel(4, 5, 6, 50));
    EXPECT_EQ(withAlpha->ToPlain().alpha, plain.alpha);
    // Row 0 shows from column 1 on, row 1 shows nothing.
    EXPECT_EQ(withAlpha->Coverage().rows[0].begin, 1);
    EXPECT_EQ(withAlpha->Coverage().rows[1].begin, withAlpha->Coverage().rows[1].end);

    plain.alpha.resize(2);
    // Two alpha bytes for six pixels: FromPlain returns null.
    EXPECT_EQ(RgbaPicture::FromPlain(plain), nullptr);
}
