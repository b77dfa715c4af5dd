// Drawing a path: a line strip of one vertex every 4 pixels of length,
// recorded by the recording back end.
#include <cstring>
#include <vector>

#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/world/Path.h"
#include "tests/runtime/graphics/GraphicsTest.h"

namespace {

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

class PathDraw : public GraphicsTest {
protected:
    std::vector<Vertex> DrawnStrip() {
        Graphics::Flush();
        std::vector<Vertex> out;
        for (const DeviceCall* d : device->Draws()) {
            if (d->prim != PRIM_LINESTRIP) continue;
            out.resize(d->vertices.size() / sizeof(Vertex));
            std::memcpy(out.data(), d->vertices.data(), out.size() * sizeof(Vertex));
        }
        return out;
    }
};

TEST_F(PathDraw, ClosedSquareIsOneStripBackToItsStart) {
    CPath square;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 100.0f}})
        square.AddPoint(x, y, 100);
    ZVKTL_draw_set_colour(0x0000FF);
    square.Draw(10, 20, false);  // the start placed at (10, 20)
    ZVKTL_draw_set_colour(0x000000);
    const std::vector<Vertex> v = DrawnStrip();
    ASSERT_EQ(v.size(), 101u);
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[0].y, 20.0f);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(v[25].x, 110);  // a quarter of the way: the first corner
    EXPECT_FLOAT_EQ(v[25].y, 20);
    EXPECT_FLOAT_EQ(v[100].x, 10);  // closed: the last vertex is the start again
    EXPECT_FLOAT_EQ(v[100].y, 20);
}

TEST_F(PathDraw, ShortPathDrawsNothing) {
    CPath dash;
    dash.SetClosed(false);
    dash.AddPoint(0, 0, 100);
    dash.AddPoint(2, 0, 100);
    dash.Draw(0, 0, true);
    EXPECT_TRUE(DrawnStrip().empty());
}

}  // namespace
