// A user shader drawing 1,000 quads a frame on the headless OpenGL context,
// with a uniform set between every two draws (each set ends the batch, so
// the frame has a draw call per quad) against none: draw calls and time per
// frame. The matrices do not change, so none are sent after the first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeadlessWindow.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/ShaderChunk.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kDraws = 1000;
constexpr int kFormat = 16;  // position and colour

const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
uniform mat4 kt_Matrices[5];
varying vec4 v_col;
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); v_col = in_Colour; }
)";
const char* const kFragment = R"(#version 120
varying vec4 v_col;
uniform vec4 u_tint;
void main() { gl_FragColor = v_col * u_tint; }
)";

// The data file holding the one shader; it must outlive the records.
std::vector<uint8_t> LoadShader() {
    gamedata::GameDataWriter w;
    gamedata::WriteShdr(w, {gamedata::GlslShader("sh_tint", kVertex, kFragment, {"in_Position", "in_Colour"})});
    w.stringChunk();
    std::vector<uint8_t> file = w.finish();
    // The texts live in the string pool past the chunk: the loader reads the
    // whole file when it is the loaded one.
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    for (const gamedata::ChunkInfo& c : gamedata::WalkChunks(file).chunks)
        if (c.tag == "SHDR") Shader_Load(file.data() + c.offset, c.length, file.data());
    return file;
}

void Close() {
    Shader_FreeAll();
    kt::bench::CloseHeadlessWindow();
}

// range(0): 1 sets a uniform between draws, 0 sets none.
void UserShaderFrame(benchmark::State& state) {
    auto context = kt::bench::OpenDrawingWindow(state, kWidth, kHeight);
    if (!context) return;
    const std::vector<uint8_t> file = LoadShader();
    Shader* shader = GetShader(0);
    if (!shader || shader->error) {
        state.SkipWithError("the shader did not build");
        Close();
        return;
    }
    Shader_Set(shader);
    FlushShader();
    const int handle = Shader_Get_Uniform_Handle(shader, "u_tint");
    const bool setUniforms = state.range(0) == 1;
    const int batchesBefore = g_numVertexBatches;
    const int matrixSet = g_MatrixSetID;
    for (auto _ : state) {
        for (int q = 0; q < kDraws; ++q) {
            if (setUniforms) {
                Graphics::Flush();
                const double tint[4] = {1.0, double(q % 7) / 7.0, 1.0, 1.0};
                Shader_Set_Uniform_F(handle, 4, tint);
            }
            const float x = float((q * 8) % kWidth), y = float((q * 8 / kWidth) * 8 % kHeight);
            auto* v = static_cast<uint8_t*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, kFormat, 6));
            const float c[6][2] = {{x, y}, {x + 6, y}, {x + 6, y + 6}, {x + 6, y + 6}, {x, y + 6}, {x, y}};
            for (int i = 0; i < 6; ++i) {
                const float p[3] = {c[i][0], c[i][1], 0};
                const uint32_t colour = 0xFF00FF00u;
                std::memcpy(v + i * kFormat, p, sizeof p);
                std::memcpy(v + i * kFormat + 12, &colour, 4);
            }
        }
        Graphics::Flush();
        glFinish();
    }
    const double frames = double(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["draw_calls_per_frame"] = double(g_numVertexBatches - batchesBefore) / frames;
    state.counters["matrix_sets"] = double(g_MatrixSetID - matrixSet);
    Shader_Set(nullptr);
    FlushShader();
    Close();
}
BENCHMARK(UserShaderFrame)->Arg(0)->Arg(1)->ArgName("uniform_between_draws")->Unit(benchmark::kMillisecond);

}  // namespace
