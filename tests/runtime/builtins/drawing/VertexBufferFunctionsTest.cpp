// Vertex buffers through their built-ins, drawn by the recording back end:
// building with the checked and the unchecked writers, growth, submits that
// clip and split, and frozen buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/data/BufferFunctions.h"
#include "runtime/builtins/drawing/VertexBufferFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/runtime/graphics/GraphicsTest.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

// Calls the vertex buffer handlers with hand-built arguments and compares the raised errors, the
// bytes in memory and the draws a recording device received. The fixture registers one 12-byte
// format. Create and Filled make buffers on it, Run turns a thrown error into text, and At reads a
// vertex back. A buffer is created, begun, written, ended and then submitted or frozen, and tests
// step out of that order to see what is refused. Draws from an unfrozen buffer pass through a
// batch, so Graphics::Flush comes before they are inspected, while a frozen buffer's draws reach
// the device directly.
RValue N(double d) { return Num(d); }
// Builds a reference as scripts hold it: the type tag in the upper 32 bits and the index in the
// lower 32. Casting the index to uint32_t first keeps the sign bits of a negative one out of the
// tag.
RValue VB(int id) {
    RValue v{};
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(REFTAG_VERTEX_BUFFER) << 32) | uint32_t(id));
    return v;
}
// Same layout as VB with the vertex format tag, so a handler can tell the two kinds of reference
// apart.
RValue VF(int id) {
    RValue v{};
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(REFTAG_VERTEX_FORMAT) << 32) | uint32_t(id));
    return v;
}

// Every test starts with the same registered format, whose id is in `format`. Vertex and the
// literal 12s in the tests depend on its layout, so a change to it has to be carried through to
// them.
class VertexBuffers : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartScriptCallState();
        g_States.Force();
        // Position (8 bytes) then colour (4 bytes).
        auto* f = new VertexFormat;
        f->Add(eVT_Float2, eVU_Position, 1);
        f->Add(eVT_Colour, eVU_Colour, 2);
        format = AddVertexFormat(f)->m_ID;
        CreateNativeVertexFormat(GetVertexFormat(format));
    }
    void TearDown() override {
        // Buffers refer to formats by id, so they are freed before the formats are.
        FreeAllBufferVertex();
        ClearVertexFormats();
        // The freeze test turns this on; resetting it here keeps it from leaking into the next
        // test even when an assertion ends that test early.
        g_SupportVBOs = 0;
        StopScriptCallState();
        GraphicsTest::TearDown();
    }
    // Runs a handler; the error it raised ("" when none).
    static std::string Run(BuiltinFn fn, std::vector<RValue> args, double* number = nullptr) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        std::string error;
        try {
            // The handlers run without a self or other instance.
            fn(result, nullptr, nullptr, int(args.size()), args.data());
        } catch (const ZVKTLException& e) {
            error = e.message();
        }
        // A reference result gives its index, the lower 32 bits read as signed, and other kinds
        // give their number. This is also filled in after an error: a failed create from a missing
        // buffer is expected to leave -1.
        if (number) *number = KIND_OF(&result) == KIND_REF ? double(int32_t(uint32_t(result.v64))) : result.val;
        // Released only after the number has been read from it.
        FREE_RValue(&result);
        return error;
    }
    int Create(uint32_t size) {
        double id = -1;
        Run(F_Vertex_Create_Buffer_Ext_debug, {N(size)}, &id);
        return int(id);
    }
    // A finished buffer of n vertices (x = index) written by the direct entries.
    int Filled(int n) {
        // 256 bytes hold 21 vertices, so a larger n also makes the writers grow the buffer.
        const int vb = Create(256);
        ZVKTL_vertex_begin(vb, format);
        for (int i = 0; i < n; ++i) {
            ZVKTL_vertex_position(vb, float(i), 0.0f);
            ZVKTL_vertex_colour(vb, 0xFFFFFF, 1.0f);
        }
        ZVKTL_vertex_end(vb);
        return vb;
    }
    // Mirrors the fixture's format byte for byte: 4 + 4 + 4 = 12 with no padding, which lets At
    // copy it whole.
    struct Vertex {
        float x, y;
        uint32_t colour;
    };
    static Vertex At(int vb, int i) {
        Vertex v;
        // Vertex i starts at byte i * 12. A frozen buffer has no m_pData, so this works only
        // before a freeze.
        std::memcpy(&v, GetBufferVertex(vb)->m_pData + i * 12, 12);
        return v;
    }
    int format = 0;
};

TEST_F(VertexBuffers, SmallRequestsReserve256BytesThatStayUntilTheyRunOut) {
    const int vb = Create(10);
    double size = 0;
    Run(F_Vertex_Get_Buffer_Size, {VB(vb)}, &size);
    EXPECT_EQ(size, 256);
    ZVKTL_vertex_begin(vb, format);
    // Five vertices take 60 bytes, well inside the 256.
    for (int i = 0; i < 5; ++i) {
        ZVKTL_vertex_position(vb, 1, 2);
        ZVKTL_vertex_colour(vb, 0, 1);
    }
    Run(F_Vertex_Get_Buffer_Size, {VB(vb)}, &size);
    EXPECT_EQ(size, 256);
    // Growth keeps a whole vertex in room: 256 bytes hold 21 vertices of 12.
    for (int i = 0; i < 20; ++i) {
        ZVKTL_vertex_position(vb, 1, 2);
        ZVKTL_vertex_colour(vb, 0, 1);
    }
    Run(F_Vertex_Get_Buffer_Size, {VB(vb)}, &size);
    // The writes total 25 vertices, or 300 bytes. One growth adds half the old size plus one
    // vertex, giving 396, which is enough.
    EXPECT_EQ(size, 256 + 128 + 12);
    EXPECT_EQ(GetBufferVertex(vb)->m_VertexCount, 25);
    EXPECT_EQ(Run(F_Vertex_Get_Buffer_Size, {VB(vb + 1)}), "Vertex Buffer index is out of range");
}

TEST_F(VertexBuffers, DebugWritersPlaceElementsByTheFormatAndWarnWhenOutOfOrder) {
    const int vb = Create(256);
    Run(F_Vertex_Begin_debug, {VB(vb), VF(format)});
    // Colour is second in the format, so writing it first brings the warning, but it still lands
    // at its own offset, byte 8.
    EXPECT_EQ(Run(F_Vertex_Colour_debug, {VB(vb), N(0x0000FF), N(0.5)}), "");
    EXPECT_EQ(Output(),
              "warning - vertex_colour - vertex buffer is being filled out of order, should be filled in same order as "
              "format declaration\n");
    // Each element may be written once per vertex, and the position is still missing, so the
    // vertex is not complete.
    EXPECT_EQ(Run(F_Vertex_Colour_debug, {VB(vb), N(0), N(1)}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Run(F_Vertex_End_debug, {VB(vb)}), "Must finish writing vertex before end.");
    Run(F_Vertex_Position_debug, {VB(vb), N(3), N(4)});
    // The position fills the gap, and only now does the vertex count.
    EXPECT_EQ(GetBufferVertex(vb)->m_VertexCount, 1);
    const Vertex v = At(vb, 0);
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 4);
    // Alpha 0.5 gives 127 in the top byte; red is the lowest byte.
    EXPECT_EQ(v.colour, 0x7F0000FFu);
    // The format has two floats for its position, so a three-float write matches none of its
    // elements.
    EXPECT_EQ(Run(F_Vertex_Float3_debug, {VB(vb), N(1), N(2), N(3)}),
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(Run(F_Vertex_End_debug, {VB(vb)}), "");
    EXPECT_EQ(Run(F_Vertex_Position_debug, {VB(vb), N(3), N(4)}),
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    // The buffer has already been ended, yet the message is about the arguments: their count is
    // checked before the building state.
    EXPECT_EQ(Run(F_Vertex_Position_debug, {VB(vb), N(3)}), "VERTEX BUILDER: Illegal argument count");
}

TEST_F(VertexBuffers, ReleaseWritersStoreInCallOrderWithoutChecks) {
    const int vb = Create(256);
    Run(F_Vertex_Begin_debug, {VB(vb), VF(format)});
    // The colour goes to byte 0, where the checked writer would have put it at byte 8.
    Run(F_Vertex_Colour_release, {VB(vb), N(0x0000FF), N(1)});
    Run(F_Vertex_Position_release, {VB(vb), N(3), N(4)});
    EXPECT_EQ(GetBufferVertex(vb)->m_VertexCount, 1);
    uint32_t colour = 0;
    std::memcpy(&colour, GetBufferVertex(vb)->m_pData, 4);
    EXPECT_EQ(colour, 0xFF0000FFu);
    // Half a vertex: the release writers keep no mask, so end does not complain.
    Run(F_Vertex_ARGB_release, {VB(vb), N(double(0x80112233u))});
    // The first vertex took 4 + 8 bytes, so this write begins at byte 12.
    std::memcpy(&colour, GetBufferVertex(vb)->m_pData + 12, 4);
    // The argument reads alpha 80, red 11, green 22, blue 33. In memory red is the lowest byte, so
    // red and blue change places.
    EXPECT_EQ(colour, 0x80332211u);
    EXPECT_EQ(Run(F_Vertex_End_debug, {VB(vb)}), "");
    // A deleted buffer is outside the release writers' contract: nothing happens.
    Run(F_Vertex_Delete_Buffer_debug, {VB(vb)});
    EXPECT_EQ(Run(F_Vertex_Position_release, {VB(vb), N(1), N(2)}), "");
    // The checked delete raises on a buffer that is already gone, where the unchecked writer above
    // stays silent.
    EXPECT_EQ(Run(F_Vertex_Delete_Buffer_debug, {VB(vb)}), "vertex_delete_buffer: Invalid vertex buffer specified");
}

TEST_F(VertexBuffers, AFormatDeletedWhileBuildingIsReportedAndNeverRead) {
    const int vb = Create(256);
    Run(F_Vertex_Begin_debug, {VB(vb), VF(format)});
    // The buffer keeps only the format's id, so later calls have to look it up again and find it
    // missing.
    DeleteVertexFormat(GetVertexFormat(format));
    EXPECT_EQ(Run(F_Vertex_Position_debug, {VB(vb), N(1), N(2)}), "VERTEX BUILDER: vertex format invalid\n\n");
    // The unchecked writers go on growing by a default vertex size.
    for (int i = 0; i < 100; ++i) ZVKTL_vertex_position(vb, 1, 2);
    // One hundred positions of 8 bytes each need 800 bytes.
    EXPECT_GE(GetBufferVertex(vb)->m_Capacity, 800u);
    Run(F_Vertex_End_debug, {VB(vb)});
    EXPECT_EQ(Run(F_Vertex_Submit_release, {VB(vb), N(4), N(-1)}), "vertex_submit: vertex format invalid");
}

TEST_F(VertexBuffers, SubmitExtClipsItsRangeToTheVertices) {
    const int vb = Filled(50);
    device->Clear();
    EXPECT_EQ(Run(F_Vertex_Submit_Ext_debug, {VB(vb), N(PRIM_POINTLIST), N(-1), N(10), N(100)}), "");
    Graphics::Flush();
    auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Starting at vertex 10 of 50, only 40 of the 100 requested remain.
    EXPECT_EQ(draws[0]->count, 40);
    float x = 0;
    std::memcpy(&x, draws[0]->vertices.data(), 4);
    // The first vertex drawn is number 10, so the offset is applied as well as the clipped count.
    EXPECT_EQ(x, 10);
    device->Clear();
    // A start past the last vertex is no error and simply draws nothing, while the negative one
    // further down raises.
    EXPECT_EQ(Run(F_Vertex_Submit_Ext_debug, {VB(vb), N(PRIM_POINTLIST), N(-1), N(60), N(5)}), "");
    Graphics::Flush();
    EXPECT_TRUE(device->Draws().empty());
    EXPECT_EQ(Run(F_Vertex_Submit_Ext_debug, {VB(vb), N(PRIM_POINTLIST), N(-1), N(-1), N(5)}),
              "vertex_submit_ext: offset cannot be a negative number!");
    EXPECT_EQ(Run(F_Vertex_Submit_debug, {VB(vb), N(7), N(-1)}), "vertex_submit: Primitive type error.");
    // No texture has this id. It is refused, whereas -1 is accepted as drawing without one.
    EXPECT_EQ(Run(F_Vertex_Submit_debug, {VB(vb), N(4), N(12345)}),
              "vertex_submit: trying to use a texture that does not exist");
    // Never begun or ended, so it does not count as finished.
    const int unfinished = Create(256);
    EXPECT_EQ(Run(F_Vertex_Submit_debug, {VB(unfinished), N(4), N(-1)}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
    EXPECT_EQ(Run(F_Vertex_Submit_release, {VB(unfinished + 5), N(4), N(-1)}),
              "Vertex Submit being passed an invalid buffer index");
}

TEST_F(VertexBuffers, OversizedListsAreSplitIntoWholePrimitivesAndStripsRefused) {
    // 19998 is 3 * 6666, so the list consists of whole triangles.
    const int vb = Filled(19998);
    device->Clear();
    Run(F_Vertex_Submit_debug, {VB(vb), N(PRIM_TRIANGLELIST), N(-1)});
    Graphics::Flush();
    // Every vertex arrives once and in order, whatever pieces the batch joined.
    std::vector<float> xs;
    for (const DeviceCall* d : device->Draws()) {
        // A piece whose count is no multiple of 3 would cut a triangle in two.
        EXPECT_EQ(d->count % 3, 0) << d->count;
        for (int i = 0; i < d->count; ++i) {
            float x = 0;
            std::memcpy(&x, d->vertices.data() + i * 12, 4);
            xs.push_back(x);
        }
    }
    // Asserted before the loop, which indexes xs up to 19997.
    ASSERT_EQ(xs.size(), 19998u);
    // Whole numbers this small are exact in a float, so plain equality holds.
    for (int i = 0; i < 19998; ++i) ASSERT_EQ(xs[size_t(i)], float(i)) << i;
    device->Clear();
    Output().clear();
    // Neighbouring segments of a strip share a vertex, so cutting it as a list is cut would lose
    // the line between two pieces. The refusal is printed, not raised.
    Run(F_Vertex_Submit_debug, {VB(vb), N(PRIM_LINESTRIP), N(-1)});
    Graphics::Flush();
    EXPECT_TRUE(device->Draws().empty());
    EXPECT_EQ(Output(), "vertex_submit()::size exceeds maximum allowable size\n");
}

TEST_F(VertexBuffers, AFrozenBufferDrawsFromItsGpuCopyAndRefusesFans) {
    // Has to be on before the freeze, which fails without buffer objects.
    g_SupportVBOs = 1;
    const int vb = Filled(6);
    const int building = Create(256);
    Run(F_Vertex_Begin_debug, {VB(building), VF(format)});
    EXPECT_EQ(Run(F_Vertex_Freeze_debug, {VB(building)}), "vertex_freeze: must end the vertex builder first");
    double answer = 1;
    EXPECT_EQ(Run(F_Vertex_Freeze_debug, {VB(vb)}, &answer), "");
    // 0 is the answer for success; the failing freeze further down answers -1.
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(GetBufferVertex(vb)->m_Frozen);
    // The vertices now exist only in the GPU copy, which is why later calls cannot write to this
    // buffer or freeze it again.
    EXPECT_EQ(GetBufferVertex(vb)->m_pData, nullptr);
    ASSERT_EQ(device->Of(DeviceCall::kBufferData).size(), 1u);
    // Six vertices of 12 bytes; only what was written is uploaded, not the 256 reserved.
    EXPECT_EQ(device->Of(DeviceCall::kBufferData)[0]->bytes, 72);
    // An unfrozen buffer would go through the batch; a frozen one is drawn straight from its copy,
    // and fans are not accepted there.
    EXPECT_EQ(Run(F_Vertex_Submit_debug, {VB(vb), N(PRIM_TRIANGLEFAN), N(-1)}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Run(F_Vertex_Freeze_debug, {VB(vb)}), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Run(F_Vertex_Begin_debug, {VB(vb), VF(format)}), "Illegal vertex buffer specified");
    device->Clear();
    // There is no flush after this call, because the frozen draw does not wait in the batch.
    Run(F_Vertex_Submit_Ext_debug, {VB(vb), N(PRIM_TRIANGLELIST), N(-1), N(3), N(3)});
    auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 3);
    // The offset is passed on as the first vertex, so nothing is copied to draw part of the
    // buffer.
    EXPECT_EQ(draws[0]->first, 3);
    EXPECT_NE(draws[0]->arrayBuffer, 0u);
    // Without buffer objects a freeze fails and the buffer stays as it was.
    g_SupportVBOs = 0;
    const int other = Filled(3);
    EXPECT_EQ(Run(F_Vertex_Freeze_debug, {VB(other)}, &answer), "");
    EXPECT_EQ(answer, -1);
    EXPECT_FALSE(GetBufferVertex(other)->m_Frozen);
    // The drawing layer's end drops the GPU copies; the flags stay.
    InvalidateFrozenVBs();
    EXPECT_EQ(GetBufferVertex(vb)->m_pGPUCopy, nullptr);
    EXPECT_TRUE(GetBufferVertex(vb)->m_Frozen);
    device->Clear();
    // Both the memory and the GPU copy are gone by now, so the submit has nothing to draw and must
    // leave without touching either.
    Run(F_Vertex_Submit_debug, {VB(vb), N(PRIM_TRIANGLELIST), N(-1)});
    EXPECT_TRUE(device->Draws().empty());
}

// Byte buffer reference with the same layout as VB; the slot is the number CreateBuffer returned.
RValue Buf(int slot) {
    RValue v{};
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(REFTAG_BUFFER) << 32) | uint32_t(slot));
    return v;
}

TEST_F(VertexBuffers, ByteBuffersBecomeFinishedVertexBuffers) {
    // Position 3d, colour and texcoord: 24 bytes.
    auto* wide = new VertexFormat;
    wide->Add(eVT_Float3, eVU_Position, 1);
    wide->Add(eVT_Colour, eVU_Colour, 2);
    wide->Add(eVT_Float2, eVU_TexCoord, 4);
    const int format24 = AddVertexFormat(wide)->m_ID;
    const int bytes = CreateBuffer(100, eBuffer_Format_Fixed, 1);
    IBuffer* b = GetIBuffer(bytes);
    // Each byte holds its own position, so a copied byte tells which offset it came from.
    for (int i = 0; i < 100; ++i) b->m_pData[i] = uint8_t(i);
    // The bytes were stored directly and not through a buffer write, so the used size is set by
    // hand.
    b->m_UsedSize = 100;
    double id = -1;
    EXPECT_EQ(Run(F_Vertex_Create_Buffer_From_Buffer, {Buf(bytes), VF(format24)}, &id), "");
    Buffer_Vertex* vb = GetBufferVertex(int(id));
    ASSERT_NE(vb, nullptr);
    // 100 / 24 gives 4 whole vertices, with 4 bytes left over.
    EXPECT_EQ(vb->m_VertexCount, 4);
    // The leftover bytes are copied too: the write position is the full 100, not 4 * 24 = 96.
    EXPECT_EQ(vb->m_WritePos, 100u);
    EXPECT_EQ(vb->m_Capacity, 100u);
    EXPECT_EQ(vb->m_BufferFormat, format24);
    EXPECT_EQ(vb->m_pData[99], 99);
    // Asking for more vertices than the bytes hold gives only those it holds.
    EXPECT_EQ(Run(F_Vertex_Create_Buffer_From_Buffer_Ext, {Buf(bytes), VF(format24), N(52), N(10)}, &id), "");
    vb = GetBufferVertex(int(id));
    ASSERT_NE(vb, nullptr);
    // From byte 52 there are 48 bytes left, which is two vertices of 24 although ten were
    // requested.
    EXPECT_EQ(vb->m_VertexCount, 2);
    // The first byte is 52, so the copy starts at the requested offset.
    EXPECT_EQ(vb->m_pData[0], 52);
    EXPECT_EQ(Run(F_Vertex_Create_Buffer_From_Buffer, {Buf(bytes + 1), VF(format24)}, &id),
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    EXPECT_EQ(id, -1);
    FreeIBuffer(bytes);
}

TEST_F(VertexBuffers, VerticesCopyIntoByteBuffersAfterTheirChecks) {
    const int vb = Filled(4);  // 4 vertices of 12 bytes, x = index
    double made = -1;
    EXPECT_EQ(Run(F_BUFFER_Create_From_Vertex_Buffer, {VB(vb), N(eBuffer_Format_Fixed), N(1)}, &made), "");
    IBuffer* all = GetIBuffer(int(made));
    ASSERT_NE(all, nullptr);
    // The new buffer is sized by the vertices written, 4 * 12, and not by the 256 bytes reserved.
    EXPECT_EQ(all->m_Size, 48u);
    EXPECT_EQ(std::memcmp(all->m_pData, GetBufferVertex(vb)->m_pData, 48), 0);
    // A range asking for more vertices than remain gives those that remain.
    EXPECT_EQ(Run(F_BUFFER_Create_From_Vertex_Buffer_Ext, {VB(vb), N(eBuffer_Format_Fixed), N(1), N(2), N(5)}, &made),
              "");
    IBuffer* part = GetIBuffer(int(made));
    ASSERT_NE(part, nullptr);
    // Starting at vertex 2 of 4 leaves two vertices, so 24 bytes.
    EXPECT_EQ(part->m_Size, 24u);
    float x = 0;
    std::memcpy(&x, part->m_pData, 4);
    EXPECT_EQ(x, 2.0f);
    // Into a grow buffer of size 0 at an offset: it grows to hold them.
    const int grow = CreateBuffer(0, eBuffer_Format_Grow, 1);
    EXPECT_EQ(Run(F_BUFFER_Copy_From_Vertex_Buffer, {VB(vb), N(1), N(2), Buf(grow), N(4)}), "");
    // The offset of 4 plus two vertices of 12 bytes.
    EXPECT_EQ(GetIBuffer(grow)->m_Size, 28u);
    std::memcpy(&x, GetIBuffer(grow)->m_pData + 4, 4);
    EXPECT_EQ(x, 1.0f);

    // Created but never begun, so it exists and holds no vertices.
    const int empty = Create(256);
    // Each row breaks one rule and must raise exactly its own text. Start vertex 4 is the boundary
    // case: the buffer has vertices 0 to 3, so a start equal to the count is already out of range.
    const struct {
        BuiltinFn fn;
        std::vector<RValue> args;
        const char* error;
    } refused[] = {
        {F_BUFFER_Create_From_Vertex_Buffer,
         {VB(99), N(0), N(1)},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {F_BUFFER_Create_From_Vertex_Buffer,
         {VB(empty), N(0), N(1)},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {F_BUFFER_Create_From_Vertex_Buffer,
         {VB(vb), N(0), N(0)},
         "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {F_BUFFER_Create_From_Vertex_Buffer_Ext,
         {VB(vb), N(0), N(1), N(0), N(0)},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {F_BUFFER_Create_From_Vertex_Buffer_Ext,
         {VB(vb), N(0), N(1), N(4), N(1)},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {F_BUFFER_Copy_From_Vertex_Buffer,
         {VB(empty), N(0), N(1), Buf(grow), N(0)},
         "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        {F_BUFFER_Copy_From_Vertex_Buffer,
         {VB(vb), N(-1), N(1), Buf(grow), N(0)},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {F_BUFFER_Copy_From_Vertex_Buffer,
         {VB(vb), N(0), N(1), Buf(grow + 1), N(0)},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const auto& r : refused) EXPECT_EQ(Run(r.fn, r.args), r.error);
    FreeAllBuffers();
}

TEST_F(VertexBuffers, UpdatesFromBytesMustLandOnElementsAndExtendTheBuffer) {
    const int vb = Filled(2);
    const int bytes = CreateBuffer(64, eBuffer_Format_Fixed, 1);
    IBuffer* b = GetIBuffer(bytes);
    for (int i = 0; i < 64; ++i) b->m_pData[i] = 0xAB;
    b->m_UsedSize = 64;
    // Byte 2 lies inside the first float, so the write would begin in the middle of an element.
    EXPECT_EQ(Run(F_Vertex_Update_Buffer_From_Buffer, {VB(vb), N(2), Buf(bytes), N(0), N(4)}),
              "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
    // The start is fine here, but 3 bytes would end inside the y value.
    EXPECT_EQ(Run(F_Vertex_Update_Buffer_From_Buffer, {VB(vb), N(4), Buf(bytes), N(0), N(3)}),
              "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
    // Both refusals come before any byte is written.
    EXPECT_EQ(At(vb, 0).y, 0);
    // The second float of the first vertex, then past the end: three vertices more.
    EXPECT_EQ(Run(F_Vertex_Update_Buffer_From_Buffer, {VB(vb), N(4), Buf(bytes), N(0), N(4)}), "");
    // Four bytes of 0xAB read as a float give a tiny negative number, so anything but 0 shows that
    // the write arrived.
    EXPECT_NE(At(vb, 0).y, 0);
    // Byte 24 is the end of the two vertices, and 36 bytes are three more, giving 5 vertices and a
    // write position of 60.
    EXPECT_EQ(Run(F_Vertex_Update_Buffer_From_Buffer, {VB(vb), N(24), Buf(bytes), N(0), N(36)}), "");
    EXPECT_EQ(GetBufferVertex(vb)->m_VertexCount, 5);
    EXPECT_EQ(GetBufferVertex(vb)->m_WritePos, 60u);
    FreeIBuffer(bytes);
}

TEST_F(VertexBuffers, VertexToVertexCopiesAdoptTheFormatAndRefuseThemselves) {
    const int source = Filled(4);
    // Never begun, so it has no format of its own and can take the source's.
    const int target = Create(256);
    EXPECT_EQ(Run(F_Vertex_Update_Buffer_From_Vertex, {VB(source), N(0), VB(source)}),
              "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
    EXPECT_EQ(Run(F_Vertex_Update_Buffer_From_Vertex, {VB(target), N(1), VB(source), N(2), N(5)}), "");
    Buffer_Vertex* t = GetBufferVertex(target);
    EXPECT_EQ(t->m_BufferFormat, format);
    // Five vertices are requested from vertex 2, but only two remain. Written from vertex 1 on,
    // they bring the target to 1 + 2 = 3.
    EXPECT_EQ(t->m_VertexCount, 3);
    // Target vertex 1 is source vertex 2, since Filled stores each index as x.
    EXPECT_EQ(At(target, 1).x, 2);
    EXPECT_EQ(At(target, 2).x, 3);
    // A different format is refused.
    auto* other = new VertexFormat;
    other->Add(eVT_Float3, eVU_Position, 1);
    const int otherFormat = AddVertexFormat(other)->m_ID;
    const int third = Create(256);
    // Begin and end with nothing between them give the buffer a format but no vertices, so the
    // refusal rests on the format alone.
    ZVKTL_vertex_begin(third, otherFormat);
    ZVKTL_vertex_end(third);
    EXPECT_EQ(
        Run(F_Vertex_Update_Buffer_From_Vertex, {VB(third), N(0), VB(source)}),
        "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex format");
}

// Looks a built-in up by its script name and returns its table entry, or null when the name is
// unknown or the id lies outside the table.
const RFunction* Find(const char* name) {
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) return nullptr;
    return &the_functions[id];
}

TEST_F(VertexBuffers, ReleaseModeSwapsTheFifteenCheckedHandlersAndBack) {
    FINALIZE_Code_Function();
    InitBufferFunctions();
    InitBufferVertexFunctions();
    int first = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("buffer_create", &first));
    ASSERT_TRUE(Code_Function_Find("buffer_decompress", &last));
    // Registration gives consecutive ids, so a difference of 44 means 45 entries from first to
    // last. Adding or removing a buffer function between these two changes the number.
    EXPECT_EQ(last - first, 44);
    ASSERT_TRUE(Code_Function_Find("vertex_create_buffer", &first));
    ASSERT_TRUE(Code_Function_Find("vertex_buffer_exists", &last));
    // 27 entries, counted in the same way.
    EXPECT_EQ(last - first, 26);
    Setup_VertexBufferFunctions(false);
    // The script name uses the other spelling of colour; both lead to the same handler.
    EXPECT_EQ(Find("vertex_color")->f_routine, F_Vertex_Colour_release);
    EXPECT_EQ(Find("vertex_freeze")->f_routine, F_Vertex_Freeze_release);
    // Not every handler is swapped: vertex_begin keeps its checked version in release mode.
    EXPECT_EQ(Find("vertex_begin")->f_routine, F_Vertex_Begin_debug);
    EXPECT_EQ(Find("vertex_submit_ext")->f_argnumb, 5);
    // Switching back must restore the checked handlers in the same table entries, without
    // registering anything again.
    Setup_VertexBufferFunctions(true);
    EXPECT_EQ(Find("vertex_color")->f_routine, F_Vertex_Colour_debug);
    EXPECT_EQ(Find("vertex_submit")->f_routine, F_Vertex_Submit_debug);
    FINALIZE_Code_Function();
}

}  // namespace
