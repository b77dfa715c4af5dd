// A motion-planning grid drawn as filled cells: blocked cells red, free ones
// green, each cell exactly its rectangle.
#include <cstring>
#include <vector>

#include "runtime/collision/MotionGrid.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/graphics/opengl/PrimitiveDrawingGLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

class MotionGridDraw : public PrimitiveDrawingGLTest {
protected:
    void TearDown() override {
        // Motion grids are dropped before the base tear-down stops the drawing layer. This runs
        // after a skipped set-up as well.
        FINALIZE_Motion_Grid();
        PrimitiveDrawingGLTest::TearDown();
    }
};

TEST_F(MotionGridDraw, BlockedCellsRedFreeCellsGreen) {
    // The primitive fixture leaves the views alone, so a test that reads pixels sets them itself.
    HeadlessDrawing::SetViews(kWidth, kHeight);
    GR_Draw_Clear(0xFF000000u);
    // 4 x 3 cells of 12 x 10 pixels from (8, 6); a diagonal of blocked cells.
    const int grid = Motion_Grid_Create(8, 6, 4, 3, 12, 10);
    Motion_Grid_AddCell(grid, 0, 0);
    Motion_Grid_AddCell(grid, 1, 1);
    Motion_Grid_AddCell(grid, 2, 2);
    Motion_Grid_Draw(grid);
    Graphics::Flush();
    const auto pixels = Pixels();
    // PixelAt puts the red byte lowest, so red is 0xFF0000FF, and the green here is at 0x80, half
    // strength.
    const uint32_t red = 0xFF0000FFu, green = 0xFF008000u, black = 0xFF000000u;
    for (int h = 0; h < 4; ++h) {
        for (int v = 0; v < 3; ++v) {
            const bool blocked = h == v;
            // Cell (1, 1) starts at (20, 16) and its last pixel is (31, 25); the next cell begins
            // at x = 32, so the corner checks catch a gap or an overlap of one pixel.
            const int x = 8 + h * 12, y = 6 + v * 10;
            // The cell's corners and middle.
            for (auto [px, py] : {std::pair{x, y}, std::pair{x + 11, y + 9}, std::pair{x + 6, y + 5}})
                EXPECT_EQ(PixelAt(pixels, px, py), blocked ? red : green) << h << "," << v << " at " << px << "," << py;
        }
    }
    // One pixel outside the left, right and bottom edges: the grid ends at 8 + 4 * 12 = 56 across
    // and 6 + 3 * 10 = 36 down.
    EXPECT_EQ(PixelAt(pixels, 7, 6), black);
    EXPECT_EQ(PixelAt(pixels, 8 + 48, 6), black);
    EXPECT_EQ(PixelAt(pixels, 8, 6 + 30), black);
    EXPECT_TRUE(WriteCornerPNG("mp_grid.png", pixels, kWidth, 64, 64));
}

}  // namespace
