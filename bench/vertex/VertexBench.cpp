// Vertex buffers: 100,000 vertices (position and colour) through the checked
// writers, the unchecked writers and compiled code's direct entries, then one
// submit of them all to a device that draws nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/DrawStandIns.h"
#include "bench/support/Values.h"
#include "runtime/builtins/drawing/VertexBufferFunctions.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"

namespace {

using kt::bench::Number;

using kt::bench::CountingDevice;

// Compares three ways of writing the same vertices, each followed by the same submit. Handle and
// Format prepare what the writers need: a script-style reference to the buffer and a registered
// layout. Each pass goes through begin, the writes, end, submit and flush in that order, and
// position precedes colour for every vertex as in the format.
constexpr int kVertices = 100000;

RValue Handle(int id) {
    RValue v{};
    v.kind = KIND_REF;
    // The tag fills the upper 32 bits and the id the lower. Passing id through uint32_t stops a
    // negative one from sign-extending over the tag.
    v.v64 = int64_t((uint64_t(REFTAG_VERTEX_BUFFER) << 32) | uint32_t(id));
    return v;
}

int Format() {
    auto* f = new VertexFormat;
    f->Add(eVT_Float2, eVU_Position, 1);
    f->Add(eVT_Colour, eVU_Colour, 2);
    VertexFormat* added = AddVertexFormat(f);
    CreateNativeVertexFormat(added);
    return added->m_ID;
}

// kind 0: checked writers, 1: unchecked writers, 2: direct entries.
void WriteAndSubmit(benchmark::State& state) {
    CountingDevice device;
    GraphicsDevice* previous = Graphics_SetDevice(&device);
    const int format = Format();
    // Far smaller than 100,000 vertices need, so the buffer has to grow during the first pass.
    const int vb = AllocBufferVertex(256);
    const int kind = int(state.range(0));
    RValue result{};
    result.kind = KIND_UNDEFINED;
    for (auto _ : state) {
        ZVKTL_vertex_begin(vb, format);
        if (kind == 2) {
            for (int i = 0; i < kVertices; ++i) {
                // Lays the vertices out in rows of 1,024: vertex 5000 lands at x 904, y 4.
                ZVKTL_vertex_position(vb, float(i & 1023), float(i >> 10));
                ZVKTL_vertex_colour(vb, 0xFFFFFF, 1.0f);
            }
        } else {
            const BuiltinFn position = kind == 0 ? F_Vertex_Position_debug : F_Vertex_Position_release;
            const BuiltinFn colour = kind == 0 ? F_Vertex_Colour_debug : F_Vertex_Colour_release;
            for (int i = 0; i < kVertices; ++i) {
                // The arguments are rebuilt for every vertex, so kinds 0 and 1 include the cost of
                // wrapping them as values, which kind 2 avoids.
                RValue p[3] = {Handle(vb), Number(i & 1023), Number(i >> 10)};
                position(result, nullptr, nullptr, 3, p);
                RValue c[3] = {Handle(vb), Number(0xFFFFFF), Number(1)};
                colour(result, nullptr, nullptr, 3, c);
            }
        }
        ZVKTL_vertex_end(vb);
        ZVKTL_Vertex_Submit(vb, PRIM_TRIANGLELIST, -1, 0, -1);
        Graphics::Flush();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    FreeBufferVertex(vb);
    ClearVertexFormats();
    Graphics_SetDevice(previous);
}
BENCHMARK(WriteAndSubmit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
