// The vertex batch, as the recording back end sees it: when batches flush,
// strip joins, growth, immediate and frozen-buffer draws, and custom formats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"
#include "tests/runtime/graphics/GraphicsTest.h"

namespace {

// Drives the vertex batch through its global functions and reads the result from the calls a
// RecordingGraphicsDevice has noted. Put reserves vertices with Graphics::AllocVerts and writes
// rising x values into them; a flush, asked for or forced by a differing request, turns the open
// batch into a recorded draw, and Xs reads the x values back, so a list of numbers shows which
// vertices went where. The batch, its counters and the capability flags are globals, which the
// fixture resets around each test. Sizes are given in bytes or in vertices, and the tests move
// between the two.
struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
// Put asks for format 16 and fills the memory as an array of this struct, and Xs walks the
// recorded bytes in the same steps; padding would throw both off.
static_assert(sizeof(Vertex16) == 16);

int kPageA, kPageB;  // their addresses stand for back-end textures

// Reserves n format-16 vertices and writes them with x = first, first + 1, ...
Vertex16* Put(ePrimType prim, void* texture, int n, float first) {
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(prim, texture, 16, n));
    // AllocVerts answers null when it refuses a request, and then there is nothing to write to.
    if (!v) return nullptr;
    for (int i = 0; i < n; ++i) v[i] = Vertex16{first + float(i), 0.0f, 0.0f, 0xFFFFFFFFu};
    return v;
}

// The x of every vertex of a recorded draw.
std::vector<float> Xs(const DeviceCall& draw) {
    std::vector<float> xs;
    // Steps over whole vertices, so a remainder shorter than 16 bytes is left out and an empty
    // draw gives an empty list.
    for (size_t at = 0; at + sizeof(Vertex16) <= draw.vertices.size(); at += sizeof(Vertex16)) {
        Vertex16 v;
        // Copied out because the draw holds plain bytes, which may not be read through a Vertex16
        // pointer.
        std::memcpy(&v, draw.vertices.data() + at, sizeof v);
        xs.push_back(v.x);
    }
    return xs;
}

// Shared with the hook, which is a plain function and can carry no state, so a test has to zero it
// before installing the hook.
int g_asserts = 0;
int CountAssert(const char*, const char*, int) {
    ++g_asserts;
    return 0;
}

// The device holds every state, and the vertex memory has room for 4096
// vertices of 16 bytes (a fresh batch is sized for its first request alone).
class VertexBatch : public GraphicsTest {
protected:
    // The order matters: the base class installs the device first, then the states are forced and
    // the memory is grown, and Clear comes last so that the calls made on the way are not counted
    // by a test.
    void SetUp() override {
        GraphicsTest::SetUp();
        g_States.Force();
        // 4000 vertices of 16 bytes are 64000 bytes, which rounds up to 65536.
        Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 4000);
        // Drops the request just made without drawing it, while the memory it brought stays.
        Graphics::ResetVBuffers();
        g_pLastTexture = nullptr;
        device->Clear();
    }
};

// Primitive, texture and format are the same three times, so the vertices lie end to end and
// nothing is drawn before the flush. Despite its name, g_TrianglesDrawn counts vertices: 18 here,
// for six triangles.
TEST_F(VertexBatch, RequestsOfOneKindAccumulateIntoOneDraw) {
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 0);
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 6);
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 12);
    EXPECT_TRUE(device->Draws().empty());
    Graphics::Flush();
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 18);
    EXPECT_EQ(draws[0]->first, 0);
    EXPECT_EQ(draws[0]->glMode, kGLTriangles);
    EXPECT_EQ(draws[0]->texture, &kPageA);
    EXPECT_EQ(Xs(*draws[0])[17], 17.0f);
    EXPECT_EQ(g_numVertexBatches, 1);
    EXPECT_EQ(g_TrianglesDrawn, 18);
    EXPECT_EQ(g_MaxVertCount, 18);
}

// Repeating the last vertex of the first strip and the first of the second gives 4 + 2 + 4 = 10
// vertices. The triangles across the join have two equal corners, so they cover no area and the
// strips look separate.
TEST_F(VertexBatch, TwoStripsOfFourBecomeOneDrawOfTenWithDegenerateJoins) {
    Put(PRIM_TRIANGLESTRIP, &kPageA, 4, 0);
    Put(PRIM_TRIANGLESTRIP, &kPageA, 4, 6);
    Graphics::Flush();
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 10);
    EXPECT_EQ(draws[0]->glMode, kGLTriangleStrip);
    const std::vector<float> want = {0, 1, 2, 3, 3, 6, 6, 7, 8, 9};
    EXPECT_EQ(Xs(*draws[0]), want);
}

// The facing of a strip's triangles alternates with the index, so a strip that began at an odd
// index would be turned over. After three vertices the join takes three more, 2, 6 and 6, and the
// second strip proper starts at index 6.
TEST_F(VertexBatch, AnOddStripIsFollowedAtAnEvenIndex) {
    Put(PRIM_TRIANGLESTRIP, &kPageA, 3, 0);
    Put(PRIM_TRIANGLESTRIP, &kPageA, 4, 6);
    Graphics::Flush();
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<float> want = {0, 1, 2, 2, 6, 6, 6, 7, 8, 9};
    EXPECT_EQ(Xs(*draws[0]), want);
}

// The caller writes its vertices after AllocVerts has returned, so the copy of a strip's first
// vertex cannot be made during its own request. It has to wait for the next request or the flush.
// Here the third request must fill in the 6 before it adds its own join of 9 and 12.
TEST_F(VertexBatch, AThirdStripFinishesTheFirstJoinBeforeStartingItsOwn) {
    Put(PRIM_TRIANGLESTRIP, &kPageA, 4, 0);
    Put(PRIM_TRIANGLESTRIP, &kPageA, 4, 6);
    Put(PRIM_TRIANGLESTRIP, &kPageA, 4, 12);
    Graphics::Flush();
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<float> want = {0, 1, 2, 3, 3, 6, 6, 7, 8, 9, 9, 12, 12, 13, 14, 15};
    EXPECT_EQ(Xs(*draws[0]), want);
}

// Primitive and texture match within each pair, yet the four requests give four draws. The 8
// counted vertices are the two fans of four.
TEST_F(VertexBatch, LineStripsAndFansAreAlwaysDrawsOfTheirOwn) {
    Put(PRIM_LINESTRIP, &kPageA, 3, 0);
    Put(PRIM_LINESTRIP, &kPageA, 3, 3);
    Put(PRIM_TRIANGLEFAN, &kPageA, 4, 6);
    Put(PRIM_TRIANGLEFAN, &kPageA, 4, 10);
    Graphics::Flush();
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0]->glMode, kGLLineStrip);
    EXPECT_EQ(draws[1]->glMode, kGLLineStrip);
    EXPECT_EQ(draws[1]->count, 3);
    EXPECT_EQ(draws[2]->glMode, kGLTriangleFan);
    EXPECT_EQ(draws[3]->glMode, kGLTriangleFan);
    // Lines are not counted in the drawn-vertex statistic.
    EXPECT_EQ(g_TrianglesDrawn, 8);
}

// The first quad was requested under the old blend, so it has to reach the device before the new
// one does. The texture is the same on both sides, which leaves the state as the sole reason for
// the split.
TEST_F(VertexBatch, AStateChangeBetweenTwoQuadsSplitsThemAndTheFirstKeepsTheOldState) {
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 0);
    GR_D3D_Set_Blend(1);
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 6);
    Graphics::Flush();
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->renderStates[eRS_DestBlend], 6u);
    EXPECT_EQ(draws[1]->renderStates[eRS_DestBlend], 2u);
    EXPECT_EQ(draws[0]->texture, &kPageA);
    EXPECT_EQ(draws[1]->texture, &kPageA);
}

// Each request differs from the one before in one respect, and the draw it causes is that of the
// earlier batch. The third draw is therefore the triangle list of format 24, while the two line
// vertices are still open.
TEST_F(VertexBatch, ANewTextureOrFormatOrPrimitiveFlushesTheOpenBatch) {
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    Put(PRIM_TRIANGLELIST, &kPageB, 3, 3);
    EXPECT_EQ(device->Draws().size(), 1u);
    Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageB, 24, 3);
    EXPECT_EQ(device->Draws().size(), 2u);
    Graphics::AllocVerts(PRIM_LINELIST, &kPageB, 24, 2);
    EXPECT_EQ(device->Draws().size(), 3u);
    const auto draws = device->Draws();
    EXPECT_EQ(draws[0]->texture, &kPageA);
    EXPECT_EQ(draws[1]->texture, &kPageB);
    EXPECT_EQ(draws[2]->format, 24);
}

// The two requests would merge but for the flag raised between them. The second one is left open,
// hence one draw.
TEST_F(VertexBatch, APendingShaderChangeFlushes) {
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    g_ShaderDirtyM = true;
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 3);
    g_ShaderDirtyM = false;
    EXPECT_EQ(device->Draws().size(), 1u);
}

// Starts from no memory, unlike the other tests. 100 vertices of 24 bytes are 2400 bytes, rounded
// up to 4096, which holds 170 vertices; 50 more still fit.
TEST_F(VertexBatch, MemoryGrowsInPowersOfTwoForTheBatchThatDidNotFit) {
    ResetGraphicsForTest();
    ASSERT_EQ(g_sizeSrcVerts, 0u);
    ASSERT_NE(Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageA, 24, 100), nullptr);
    EXPECT_EQ(g_sizeSrcVerts, 4096u);
    EXPECT_EQ(g_maxSrcVerts, 170);
    Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageA, 24, 50);
    EXPECT_EQ(g_CurrentVertexCount, 150);
    EXPECT_TRUE(device->Draws().empty());
    // 150 + 100 = 250 vertices pass the 170 there is room for, so the open 150 are drawn first.
    // The new size covers both together: 250 * 24 = 6000 bytes, rounded up to 8192. The batch then
    // restarts with the 100 alone.
    Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageA, 24, 100);
    ASSERT_EQ(device->Draws().size(), 1u);
    EXPECT_EQ(device->Draws()[0]->count, 150);
    EXPECT_EQ(g_sizeSrcVerts, 8192u);
    EXPECT_GE(g_maxSrcVerts, 250);
    EXPECT_EQ(g_CurrentVertexCount, 100);
}

TEST_F(VertexBatch, GrowthAnticipatesNoMoreThanTheDynamicVertexLimit) {
    ResetGraphicsForTest();
    Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageA, 16, 16000);
    const uint32_t before = g_sizeSrcVerts;
    // 256000 bytes round up to 262144, which is exactly 16384 vertices of 16 bytes.
    EXPECT_EQ(before, NextPowerOfTwo(16000 * 16));
    // 16000 + 1000 would pass 16384 vertices: memory is sized for the request alone.
    Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageA, 16, 1000);
    // Sizing for 17000 vertices would have needed 272000 bytes and doubled the memory to 524288.
    EXPECT_EQ(g_sizeSrcVerts, before);
}

// Quads of six vertices from no memory: the first frames grow the batch (each
// batch cut for room doubles it), and from then on a run of one texture is one
// draw (growing only by the exact need would stop at 32 vertices here, four quads a draw).
TEST_F(VertexBatch, ASpriteRunSettlesIntoOneDraw) {
    ResetGraphicsForTest();
    for (int frame = 0; frame < 3; ++frame) {
        // Clearing at the top of each frame leaves the draws of the last one for the checks. By
        // then the memory must hold the whole run: 600 vertices are 9600 bytes, which takes 16384.
        device->Clear();
        for (int i = 0; i < 100; ++i) Put(PRIM_TRIANGLELIST, &kPageA, 6, float(i * 6));
        Graphics::Flush();
    }
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 600);
    EXPECT_EQ(Xs(*draws[0])[599], 599.0f);
}

// Giving back 3 of 6 leaves 3. Giving back 5 of those 3 asserts once and stops at zero, so the
// count never turns negative.
TEST_F(VertexBatch, FreeVertsGivesBackTheLastVertices) {
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 0);
    Graphics::FreeVerts(3);
    EXPECT_EQ(g_CurrentVertexCount, 3);
    g_asserts = 0;
    g_pAssertHook = CountAssert;
    Graphics::FreeVerts(5);
    // The hook is global, so it is taken out before the checks and cannot catch asserts raised
    // later.
    g_pAssertHook = nullptr;
    EXPECT_EQ(g_asserts, 1);
    EXPECT_EQ(g_CurrentVertexCount, 0);
}

// The first batch is flushed and the second is dropped by the reset, so one draw remains. The
// reset also wipes the statistic, including the 6 vertices already drawn, and a primitive type of
// -1 marks that no batch is open.
TEST_F(VertexBatch, ResetDropsTheOpenBatchUndrawn) {
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 0);
    Graphics::Flush();
    Put(PRIM_TRIANGLELIST, &kPageA, 6, 0);
    Graphics::ResetVBuffers();
    Graphics::Flush();
    EXPECT_EQ(device->Draws().size(), 1u);
    EXPECT_EQ(g_TrianglesDrawn, 0);
    EXPECT_EQ(g_LastPrimType, -1);
}

// The error is already waiting when the flush begins. It must be reported once, and the draw must
// go through all the same.
TEST_F(VertexBatch, FlushReportsDeviceErrorsAroundTheDraw) {
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    device->pendingError = 0x0502;
    Graphics::Flush();
    EXPECT_EQ(Output(), "OpenGL Error: Graphics::Flush(1): 0x0502\n");
    EXPECT_EQ(device->Draws().size(), 1u);
}

// The counters follow the flush and not the device, so they move even though no draw is recorded.
TEST_F(VertexBatch, WithoutTheShaderPathNothingIsDrawnButVerticesAreCounted) {
    g_UsingGL2 = 0;
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    Graphics::Flush();
    EXPECT_TRUE(device->Draws().empty());
    EXPECT_EQ(g_TrianglesDrawn, 3);
    EXPECT_EQ(g_numVertexBatches, 1);
}

TEST_F(VertexBatch, TheBatchBindsItsTextureOnTheDefaultStage) {
    g_DefaultTextureStage = 2;
    Put(PRIM_TRIANGLELIST, &kPageB, 3, 0);
    Graphics::Flush();
    const auto binds = device->Of(DeviceCall::kBindTexture);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0]->stage, 2);
    EXPECT_EQ(binds[0]->texture, &kPageB);
    // The cache must name the same texture as the device, or a later bind could be skipped or
    // repeated wrongly.
    EXPECT_EQ(g_States.GetTexture(2), &kPageB);
}

TEST_F(VertexBatch, DrawArrayExFlushesFirstAndDrawsAtOnce) {
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    Vertex16 v[2] = {{1, 2, 3, 0xFF0000FFu}, {4, 5, 6, 0xFF00FF00u}};
    // A count of zero returns before the flush, so the open triangles stay undrawn; the call below
    // with two vertices brings them out first.
    Graphics::DrawArrayEx(PRIM_LINELIST, 0, v, 16);
    EXPECT_TRUE(device->Draws().empty());
    Graphics::DrawArrayEx(PRIM_LINELIST, 2, v, 16);
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->count, 3);
    EXPECT_EQ(draws[1]->glMode, kGLLines);
    // The vertices are read straight from the caller's array, with no copy into the batch.
    EXPECT_EQ(draws[1]->data, v);
    EXPECT_EQ(Xs(*draws[1]), (std::vector<float>{1, 4}));
    EXPECT_EQ(g_numVertexBatches, 2);
}

// Follows a device buffer from creation to deletion. 30 vertices of 24 bytes make the 720 bytes
// uploaded, and the last argument of Init picks the usage hint.
TEST_F(VertexBatch, FrozenBuffersLiveInDeviceBuffers) {
    VertexBuffer* vb = new VertexBuffer();
    EXPECT_TRUE(vb->Init(24, 30, 0));
    EXPECT_TRUE(vb->IsValid());
    EXPECT_EQ(vb->m_VertexSize, 24);
    EXPECT_EQ(vb->m_VertexCount, 30);
    const uint32_t name = vb->m_pBuffer->name;
    std::vector<uint8_t> bytes(720, 7);
    vb->UpdateFromBuffer(bytes.data(), 720);
    auto data = device->Of(DeviceCall::kBufferData);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->value, name);
    EXPECT_EQ(data[0]->bytes, 720);
    EXPECT_EQ(data[0]->usage, BUFFER_USAGE_STATIC);
    // Unbound after the upload, because with a buffer bound OpenGL takes a vertex pointer for an
    // offset into it, which would break draws from ordinary memory.
    EXPECT_EQ(device->arrayBuffer, 0u);

    // Contents that change often stream.
    vb->Init(24, 30, 2);
    // A second Init does not reuse the old buffer: it deletes that one and makes another, so the
    // contents have to be uploaded again.
    EXPECT_NE(vb->m_pBuffer->name, name);
    ASSERT_EQ(device->Of(DeviceCall::kDeleteBuffer).size(), 1u);
    vb->UpdateFromBuffer(bytes.data(), 720);
    EXPECT_EQ(device->Of(DeviceCall::kBufferData).back()->usage, BUFFER_USAGE_STREAM);
    // Without the shader path the same buffer gets the dynamic hint, although it was set up to
    // stream.
    g_UsingGL2 = 0;
    vb->UpdateFromBuffer(bytes.data(), 720);
    EXPECT_EQ(device->Of(DeviceCall::kBufferData).back()->usage, BUFFER_USAGE_DYNAMIC);
    g_UsingGL2 = 1;
    delete vb;
    EXPECT_EQ(device->Of(DeviceCall::kDeleteBuffer).size(), 2u);
}

// Init fails and leaves no buffer, but the format is still recorded, so validity has to be judged
// by IsValid or the result and not by m_Format.
TEST_F(VertexBatch, WithoutBufferObjectsAFrozenBufferHasNone) {
    g_SupportVBOs = 0;
    VertexBuffer vb;
    EXPECT_FALSE(vb.Init(16, 4, 0));
    EXPECT_FALSE(vb.IsValid());
    EXPECT_EQ(vb.m_pBuffer, nullptr);
    EXPECT_EQ(vb.m_Format, 16);
}

TEST_F(VertexBatch, DrawingAFrozenBufferFlushesBindsAndDrawsFromItsOffset) {
    VertexBuffer vb;
    vb.Init(24, 30, 0);
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    device->Clear();
    // The third argument is an offset in bytes: 240 / 24 makes vertex 10 the first, and the 12
    // drawn end at 21, within the 30 there are.
    Graphics::DrawArrayFromVB(PRIM_TRIANGLESTRIP, 12, 240, 24, &kPageB, &vb);
    ASSERT_GE(device->calls.size(), 4u);
    EXPECT_EQ(device->calls[0].kind, DeviceCall::kBindTexture);  // the open batch's texture
    EXPECT_EQ(device->calls[0].texture, &kPageA);
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1]->first, 10);
    EXPECT_EQ(draws[1]->count, 12);
    // No client memory is given, as the vertices come from the bound buffer.
    EXPECT_EQ(draws[1]->data, nullptr);
    EXPECT_EQ(draws[1]->arrayBuffer, vb.m_pBuffer->name);
    EXPECT_EQ(draws[1]->texture, &kPageB);
    EXPECT_EQ(device->arrayBuffer, 0u);
    EXPECT_EQ(g_numVertexBatches, 2);
}

// A count of zero and a missing buffer are both caught before anything else happens: no device
// call is made, and the three open vertices stay ready for more.
TEST_F(VertexBatch, AFrozenBufferDrawOfNothingDoesNotEvenFlush) {
    VertexBuffer vb;
    vb.Init(24, 30, 0);
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    device->Clear();
    Graphics::DrawArrayFromVB(PRIM_TRIANGLELIST, 0, 0, 24, &kPageB, &vb);
    Graphics::DrawArrayFromVB(PRIM_TRIANGLELIST, 3, 0, 24, &kPageB, nullptr);
    EXPECT_TRUE(device->calls.empty());
    EXPECT_EQ(g_CurrentVertexCount, 3);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
}

// The format is looked up before the open batch is touched, both when reserving and when drawing
// from a buffer, so a bad one costs a console line and the three vertices stay undrawn.
TEST_F(VertexBatch, AnUnregisteredCustomFormatReservesAndDrawsNothing) {
    Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
    EXPECT_EQ(Graphics::AllocVerts(PRIM_TRIANGLELIST, &kPageA, 0x1000123, 3), nullptr);
    EXPECT_EQ(Output(), "Invalid vertex format: 0x1000123\n");
    EXPECT_EQ(g_CurrentVertexCount, 3);
    EXPECT_TRUE(device->Draws().empty());

    VertexBuffer vb;
    vb.Init(24, 30, 0);
    Output().clear();
    Graphics::DrawArrayFromVB(PRIM_TRIANGLELIST, 3, 0, 0x1000123, &kPageB, &vb);
    EXPECT_EQ(Output(), "Invalid vertex format: 0x1000123\n");
    EXPECT_TRUE(device->Draws().empty());
}

// A count that is negative, or whose bytes no vertex memory could hold (what
// a 32-bit size would have cut short), gets no memory and leaves the open
// batch as it was, on a batch of the same kind or of another.
TEST_F(VertexBatch, ACountNoMemoryCanHoldIsRefusedAndTheOpenBatchKept) {
    struct Case {
        ePrimType prim;
        int n;
        const char* message;
    };
    // What 32-bit sizes would make of these at 16 bytes each: 268435456 vertices are exactly 2 to
    // the 32nd bytes and would wrap to 0, and -2147483647 would wrap to 16, a size that looks
    // ordinary. 150000000 vertices are 2400000000 bytes, which fits unsigned, but the next power
    // of two does not.
    const Case cases[] = {
        {PRIM_TRIANGLELIST, -1, "Invalid vertex count: -1\n"},
        {PRIM_LINESTRIP, -2147483647, "Invalid vertex count: -2147483647\n"},
        {PRIM_TRIANGLELIST, 150000000, "Too many vertices for one batch: 150000000 of 16 bytes\n"},
        {PRIM_LINESTRIP, 268435456, "Too many vertices for one batch: 268435456 of 16 bytes\n"},
        {PRIM_TRIANGLESTRIP, 2147483647, "Too many vertices for one batch: 2147483647 of 16 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Each case starts with no open batch, so what one leaves behind cannot reach the next.
        Graphics::ResetVBuffers();
        device->Clear();
        Put(PRIM_TRIANGLELIST, &kPageA, 3, 0);
        const uint32_t size = g_sizeSrcVerts;
        Output().clear();
        // Two of the primitives used here differ from the open triangle list and would normally
        // flush it, so the count has to be judged before that comparison.
        EXPECT_EQ(Graphics::AllocVerts(c.prim, &kPageA, 16, c.n), nullptr);
        EXPECT_EQ(Output(), c.message);
        EXPECT_EQ(g_CurrentVertexCount, 3);
        EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
        EXPECT_EQ(g_sizeSrcVerts, size);
        EXPECT_TRUE(device->Draws().empty());
        // The batch goes on as if the request had not been made.
        Put(PRIM_TRIANGLELIST, &kPageA, 3, 3);
        Graphics::Flush();
        ASSERT_EQ(device->Draws().size(), 1u);
        EXPECT_EQ(Xs(*device->Draws()[0]), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    }
}

// Two floats and a colour are 8 + 4 = 12 bytes. Three vertices therefore put the second request 36
// bytes after the first, and the one draw holds 6 * 12 = 72.
TEST_F(VertexBatch, ARegisteredCustomFormatBatchesByItsStride) {
    auto* f = new VertexFormat();
    f->Add(eVT_Float2, eVU_Position, 1);
    f->Add(eVT_Colour, eVU_Colour, 2);
    AddVertexFormat(f);
    CreateNativeVertexFormat(f);
    void* a = Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, f->m_ID, 3);
    void* b = Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, f->m_ID, 3);
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 36);
    EXPECT_EQ(g_LastVertexSize, 12);
    Graphics::Flush();
    ASSERT_EQ(device->Draws().size(), 1u);
    EXPECT_EQ(device->Draws()[0]->vertices.size(), 72u);
    FreeVertexFormat(f);
    DeleteVertexFormat(f);
}

// A colour and a UByte4 are both four unsigned bytes, but the colour alone is normalised. The
// usage index counts elements of the same usage in order: the texture coordinates at 2, 3 and 5
// get 0, 1 and 2, and the element of usage 9 between them starts a count of its own at 0.
TEST_F(VertexBatch, NativeDescriptionsFollowTheElementTypesAndCountUsages) {
    VertexFormat f;
    f.Add(eVT_Float3, eVU_Position, 1);
    f.Add(eVT_Colour, eVU_Colour, 2);
    f.Add(eVT_Float2, eVU_TexCoord, 4);
    f.Add(eVT_UByte4, eVU_TexCoord, 8);
    f.Add(eVT_Float1, 9, 16);
    f.Add(eVT_Float4, eVU_TexCoord, 32);
    CreateNativeVertexFormat(&f);
    ASSERT_NE(f.m_pNative, nullptr);
    const NativeVertexElement* n = f.m_pNative;
    EXPECT_EQ(n[0].glType, kGLFloat);
    EXPECT_EQ(n[0].count, 3u);
    EXPECT_EQ(n[0].normalised, 0);
    EXPECT_EQ(n[1].glType, kGLUnsignedByte);
    EXPECT_EQ(n[1].count, 4u);
    EXPECT_EQ(n[1].normalised, 1);
    EXPECT_EQ(n[3].glType, kGLUnsignedByte);
    EXPECT_EQ(n[3].normalised, 0);
    EXPECT_EQ(n[4].count, 1u);
    EXPECT_EQ(n[5].count, 4u);
    EXPECT_EQ(n[2].usageIndex, 0u);
    EXPECT_EQ(n[3].usageIndex, 1u);
    EXPECT_EQ(n[5].usageIndex, 2u);
    EXPECT_EQ(n[4].usageIndex, 0u);
    FreeVertexFormat(&f);
    // The pointer is cleared along with the description, so a freed format does not keep a
    // dangling one.
    EXPECT_EQ(f.m_pNative, nullptr);
}

// Format 0 has the size 36, while an unregistered custom format has 0, which callers can test for.
// The unknown primitive 9 falls back to triangles but is not counted. The space limit is the
// vertex limit at the 36-byte size: 16384 * 36 = 589824.
TEST_F(VertexBatch, SizesModesAndLimits) {
    EXPECT_EQ(GetVertexSize(16), 16);
    EXPECT_EQ(GetVertexSize(24), 24);
    EXPECT_EQ(GetVertexSize(36), 36);
    EXPECT_EQ(GetVertexSize(0), 36);
    EXPECT_EQ(GetVertexSize(0x1000777), 0);
    EXPECT_EQ(PrimTypeToGLMode(1), kGLPoints);
    EXPECT_EQ(PrimTypeToGLMode(9), kGLTriangles);
    EXPECT_FALSE(PrimTypeCounted(9));
    EXPECT_TRUE(PrimTypeCounted(1));
    EXPECT_EQ(Graphics::GetMaxDynamicVertexCount(), 16384);
    EXPECT_EQ(Graphics::GetMaxDynamicVertexSpace(), 589824);
    EXPECT_TRUE(Graphics::IsSupportedNativePrimtype(PRIM_TRIANGLEFAN));
    EXPECT_EQ(Graphics::GetFVF(24), 0);
}

}  // namespace
