// Drawing a path: a line strip of one vertex every 4 pixels of length,
// recorded by the recording back end.
#include <algorithm>
#include <cmath>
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

TEST_F(PathDraw, APathTooLongToMeasureDrawsNothing) {
    CPath line;
    line.SetClosed(false);
    line.AddPoint(-3e38f, 0, 100);
    line.AddPoint(3e38f, 0, 100);
    ASSERT_TRUE(std::isinf(line.GetPathLength()));
    line.Draw(0, 0, true);
    EXPECT_TRUE(DrawnStrip().empty());
}

// A straight path far longer than a screen is drawn with at most one batch of
// vertices, still spread from its start to its end, and leaves the batch sound.
TEST_F(PathDraw, AVeryLongPathIsDrawnWithABoundedStripOverItsWholeLength) {
    struct Case {
        float length;
        bool closed;
    };
    const int limit = Graphics::GetMaxDynamicVertexCount();
    for (const Case c : {Case{4e9f, false}, Case{6e8f, false}, Case{1.2e9f, false}, Case{4e9f, true}}) {
        SCOPED_TRACE(testing::Message() << c.length << (c.closed ? " closed" : " open"));
        device->Clear();
        CPath line;
        line.SetClosed(c.closed);
        line.AddPoint(0, 0, 100);
        line.AddPoint(c.length, 0, 100);
        line.Draw(0, 0, true);
        EXPECT_GE(g_CurrentVertexCount, 0);
        const std::vector<Vertex> v = DrawnStrip();
        EXPECT_GT(v.size(), 1u);
        if (v.empty()) continue;
        EXPECT_LE(v.size(), size_t(limit));
        EXPECT_EQ(v.front().x, 0.0f);
        bool finite = true;
        float farthest = 0;
        for (const Vertex& p : v) {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            farthest = std::max(farthest, p.x);
        }
        EXPECT_TRUE(finite);
        // No more than one step of the strip short of the far end.
        EXPECT_GE(farthest, c.length * (1.0f - 2.0f / float(v.size())));
        if (c.closed) {
            EXPECT_EQ(v.back().x, 0.0f);
        }
    }
}

}  // namespace
