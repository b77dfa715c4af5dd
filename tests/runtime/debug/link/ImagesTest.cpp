// The textures command on the headless context: a texture's and a surface's
// pixels are read back whole, and what no longer exists answers -1.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

class DebuggerImages : public GLTest {
protected:
    // Sends command 18 as a count followed by one pair of words per item, the id and then 1 for a
    // texture or 0 for a surface. The returned reader stands behind the 12-byte header and the
    // echoed count, so a caller's first read is the first item. When no reply came, the reader is
    // empty and its numbers read as zero.
    ReplyReader Images(const std::vector<std::pair<uint32_t, uint32_t>>& items) {
        Request r(18);
        r.S32(int32_t(items.size()));
        for (const auto& [id, isTexture] : items) r.U32(id).U32(isTexture);
        const Bytes packet = r.Done();
        RecordingSocket socket;
        ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
        EXPECT_EQ(socket.replies.size(), 1u);
        ReplyReader reader(socket.replies.empty() ? Bytes{} : socket.replies[0]);
        reader.Skip(12);
        EXPECT_EQ(reader.U32(), uint32_t(items.size()));
        return reader;
    }
};

TEST_F(DebuggerImages, ATextureIsSentWholeAndAFreedSurfaceAsMinusOne) {
    const uint8_t alpha[4] = {10, 20, 30, 40};
    const int texture = GR_Texture_Create_Bytes(2, 2, alpha);
    ASSERT_GE(texture, 0);
    const int surface = GR_Surface_Create(4, 3, -1, 6);
    ASSERT_GE(surface, 0);

    // An item found is answered with texture id, surface id, width, height, byte count and pixels.
    // A plain texture has no surface, so its second word is -1.
    ReplyReader r = Images({{uint32_t(texture), 1}, {uint32_t(surface), 0}});
    EXPECT_EQ(r.S32(), texture);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 2u);
    // Two by two pixels of four bytes make 16. The loop below depends on that size, hence the
    // assertion that stops the test.
    ASSERT_EQ(r.U32(), 16u);
    std::vector<uint8_t> alphas;
    for (int i = 0; i < 4; ++i) {
        // The fourth byte of each pixel carries the alpha, where the bytes given at creation must
        // come back.
        r.Skip(3);
        alphas.push_back(r.U8());
    }
    std::sort(alphas.begin(), alphas.end());  // rows come in the order the graphics layer gives them
    EXPECT_EQ(alphas, (std::vector<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(r.S32(), GR_Surface_Get_Texture(surface));
    EXPECT_EQ(r.S32(), surface);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 3u);
    // 4 x 3 pixels of four bytes each.
    EXPECT_EQ(r.U32(), 48u);
    r.Skip(48);
    EXPECT_EQ(r.Left(), 0u);

    GR_Surface_Free(surface, true);
    // An item that cannot be found is a lone -1 without size or pixels, so two of them use up the
    // whole reply.
    ReplyReader gone = Images({{uint32_t(surface), 0}, {99999, 1}});
    EXPECT_EQ(gone.S32(), -1);
    EXPECT_EQ(gone.S32(), -1);
    EXPECT_EQ(gone.Left(), 0u);
    GR_Texture_Free(texture);
}

TEST_F(DebuggerImages, APausedUpdateListsTexturesAndSurfaces) {
    const uint8_t alpha[1] = {255};
    const int texture = GR_Texture_Create_Bytes(1, 1, alpha);
    const int surface = GR_Surface_Create(2, 2, -1, 6);
    ASSERT_GE(surface, 0);
    const bool wasPaused = DbgLink_Paused();
    DbgLink_Paused() = true;
    RecordingSocket socket;
    const Bytes p = Request(11).S32(4).Done();
    ProcessDebugPacket(&socket, p.data(), int(p.size()));
    // The pause flag is shared by the whole process, so it goes back before the assertion that may
    // leave the test.
    DbgLink_Paused() = wasPaused;
    ASSERT_EQ(socket.replies.size(), 1u);
    ReplyReader r(socket.replies[0]);
    r.Skip(12);
    EXPECT_EQ(r.U32(), 1u);
    r.Skip(12);
    EXPECT_EQ(r.U64(), ~0ull);  // not stopped in code
    EXPECT_EQ(r.U32(), 0u);     // globals not asked for
    r.Str();                    // console output
    r.Skip(24);                 // container counts
    EXPECT_EQ(r.U32(), 0u);     // instance ids not asked for
    EXPECT_EQ(r.U32(), 0u);     // render states not asked for
    const uint32_t textures = r.U32();
    const uint32_t surfaces = r.U32();
    std::vector<int32_t> slots;
    // Other textures may be alive too, so the test searches the list and does not compare it
    // whole.
    for (uint32_t i = 0; i < textures; ++i) slots.push_back(r.S32());
    EXPECT_NE(std::find(slots.begin(), slots.end(), texture), slots.end());
    EXPECT_NE(std::find(slots.begin(), slots.end(), GR_Surface_Get_Texture(surface)), slots.end());
    ASSERT_EQ(surfaces, 1u);
    // The surface comes before its texture here, while command 18 gives the texture first.
    EXPECT_EQ(r.S32(), surface);
    EXPECT_EQ(r.S32(), GR_Surface_Get_Texture(surface));
    r.Str();  // the pending error message
    EXPECT_EQ(r.Left(), 0u);
    GR_Surface_Free(surface, true);
    GR_Texture_Free(texture);
}

}  // namespace
