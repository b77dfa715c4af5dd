// Writer of the shader chunk and the SDF text shaders.
#include "tools/gamedata/ShaderChunk.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// Writes the shader table and supplies three ready-made GLSL shaders for distance-field text. The
// table is written in two passes, offsets first and then the records they point at, with labels
// joining the two. The built-in shaders share one vertex text, and their records have the same
// form as any others passed to the writer. The bit below is set in a record's type word to say
// that a version, and possibly binary blocks, follow the attributes.
constexpr uint32_t kExtendedBit = 0x80000000u;

}  // namespace

// Fills only the name, the two GLSL texts and the attributes; everything else stays at the
// record's defaults.
ShaderRecord GlslShader(std::string name, std::string vertex, std::string fragment,
                        std::vector<std::string> attributes) {
    ShaderRecord r;
    r.name = std::move(name);
    r.texts[kShaderVertexText] = std::move(vertex);
    r.texts[kShaderFragmentText] = std::move(fragment);
    r.attributes = std::move(attributes);
    return r;
}

void WriteShdr(GameDataWriter& w, const std::vector<ShaderRecord>& shaders) {
    w.beginChunk("SHDR");
    w.u32(static_cast<uint32_t>(shaders.size()));
    std::vector<Label> records;
    for (const ShaderRecord& s : shaders) {
        if (!s.present) {
            // The placeholder keeps records[i] in step with shaders[i], and the 0 offset keeps the
            // slot, so later shaders hold their index.
            records.push_back(Label{});
            w.u32(0);
            continue;
        }
        records.push_back(w.newLabel());
        w.offset(records.back());
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderRecord& s = shaders[i];
        if (!s.present) continue;
        w.place(records[i]);
        w.stringOffset(s.name);
        // A type value of 1 on an extended record is written as 0x80000001.
        w.u32(static_cast<uint32_t>(s.type) | (s.extended ? kExtendedBit : 0u));
        // Every text slot gets a word, in array order, because position alone tells the texts
        // apart. An unset text gives 0; one that is set but empty still gets a string offset.
        for (const std::optional<std::string>& text : s.texts) {
            if (text)
                w.stringOffset(*text);
            else
                w.u32(0);
        }
        w.u32(static_cast<uint32_t>(s.attributes.size()));
        for (const std::string& a : s.attributes) w.stringOffset(a);
        if (!s.extended) continue;
        w.i32(s.version);
        // The version is written even when it is zero or below, but the block table exists only
        // for positive versions.
        if (s.version <= 0) continue;
        Label blocks[kShaderBlockCount];
        // The offset and size pairs for all blocks come before any block data, so the table has a
        // fixed length; an empty block keeps its place as two zeros.
        for (int b = 0; b < kShaderBlockCount; ++b) {
            if (s.blocks[b].empty()) {
                w.u32(0);
                w.u32(0);
                continue;
            }
            blocks[b] = w.newLabel();
            w.offset(blocks[b]);
            // The true size, without the padding added after the data: a 5-byte block records 5.
            w.u32(static_cast<uint32_t>(s.blocks[b].size()));
        }
        for (int b = 0; b < kShaderBlockCount; ++b) {
            if (s.blocks[b].empty()) continue;
            w.place(blocks[b]);
            w.bytes(s.blocks[b].data(), s.blocks[b].size());
            w.align(4);
        }
    }
    w.endChunk();
}

namespace {

// The varying names must match those in the fragment texts below, since all three shaders are
// linked with this vertex text.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 kt_Matrices[5];
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
void main() {
    gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0);
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
}
)";

// The distance field holds 0.5 on the glyph's edge, more inside. Dist_UV turns
// texture-coordinate change per pixel into distance-field units, so edges
// stay about a pixel soft at any scale.
const char* const kCommon = R"(#version 120
uniform sampler2D kt_BaseTexture;
uniform vec2 kt_SDF_Dist_UV;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
float Softness() { return max(length(fwidth(v_vTexcoord) * kt_SDF_Dist_UV), 0.001); }
float Coverage(float edge, float d, float soft) { return smoothstep(edge - soft, edge + soft, d); }
)";

// The common part goes first because it opens with the #version line, which GLSL wants ahead of
// other code. With softness 0.1, alpha rises from 0 at distance 0.4 through one half at 0.5 to
// full at 0.6.
const std::string kPlain = std::string(kCommon) + R"(
void main() {
    float d = texture2D(kt_BaseTexture, v_vTexcoord).a;
    gl_FragColor = vec4(v_vColour.rgb, v_vColour.a * Coverage(0.5, d, Softness()));
}
)";

const std::string kEffect = std::string(kCommon) + R"(
uniform float kt_SDF_DrawGlow;
uniform vec2 kt_SDF_Glow_MinMax;
uniform vec4 kt_SDF_Glow_Col;
uniform float kt_SDF_DrawOutline;
uniform float kt_SDF_Outline_Thresh;
uniform vec4 kt_SDF_Outline_Col;
uniform float kt_SDF_Core_Thresh;
uniform vec4 kt_SDF_Core_Col;
vec4 Over(vec4 top, vec4 under) {
    float a = top.a + under.a * (1.0 - top.a);
    return a > 0.0 ? vec4((top.rgb * top.a + under.rgb * under.a * (1.0 - top.a)) / a, a) : vec4(0.0);
}
void main() {
    float d = texture2D(kt_BaseTexture, v_vTexcoord).a;
    float soft = Softness();
    vec4 col = vec4(0.0);
    if (kt_SDF_DrawGlow > 0.5) {
        float g = kt_SDF_Glow_MinMax.y > kt_SDF_Glow_MinMax.x ? smoothstep(kt_SDF_Glow_MinMax.x, kt_SDF_Glow_MinMax.y, d)
                                                              : step(kt_SDF_Glow_MinMax.x, d);
        col = vec4(kt_SDF_Glow_Col.rgb, kt_SDF_Glow_Col.a * g);
    }
    if (kt_SDF_DrawOutline > 0.5)
        col = Over(vec4(kt_SDF_Outline_Col.rgb, kt_SDF_Outline_Col.a * Coverage(kt_SDF_Outline_Thresh, d, soft)), col);
    vec4 core = vec4(kt_SDF_Core_Col.rgb * v_vColour.rgb, kt_SDF_Core_Col.a * Coverage(kt_SDF_Core_Thresh, d, soft));
    col = Over(core, col);
    gl_FragColor = vec4(col.rgb, col.a * v_vColour.a);
}
)";

// Stands alone without the common part, as its softness comes from the given range: with 0.2 to
// 0.6, a distance of 0.4 gives half alpha. Only the vertex alpha is used, not its colour.
const char* const kBlur = R"(#version 120
uniform sampler2D kt_BaseTexture;
uniform vec2 kt_SDF_Blur_MinMax;
uniform vec4 kt_SDF_Blur_Col;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
void main() {
    float d = texture2D(kt_BaseTexture, v_vTexcoord).a;
    // No softness: a hard edge (smoothstep needs a rising range).
    float a = kt_SDF_Blur_MinMax.y > kt_SDF_Blur_MinMax.x ? smoothstep(kt_SDF_Blur_MinMax.x, kt_SDF_Blur_MinMax.y, d)
                                                          : step(kt_SDF_Blur_MinMax.x, d);
    gl_FragColor = vec4(kt_SDF_Blur_Col.rgb, kt_SDF_Blur_Col.a * a * v_vColour.a);
}
)";

}  // namespace

std::vector<ShaderRecord> SdfShaderRecords() {
    // These names repeat the attributes declared in kVertex, so a rename has to be made in both
    // places.
    const std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return {
        GlslShader("__zv_sdf_shader", kVertex, kPlain, attributes),
        GlslShader("__zv_sdf_effect_shader", kVertex, kEffect, attributes),
        GlslShader("__zv_sdf_blur_shader", kVertex, kBlur, attributes),
    };
}

}  // namespace gamedata
