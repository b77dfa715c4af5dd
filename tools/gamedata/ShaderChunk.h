// Writer of the shader chunk ("SHDR"): slots of named GLSL text pairs with
// their vertex attribute names and, in the extended form, a version and four
// data blocks; and the three SDF text shaders every data file carries for
// fonts whose glyphs are distance fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

constexpr int kShaderTextCount = 8;
constexpr int kShaderVertexText = 2;    // the GLSL vertex text
constexpr int kShaderFragmentText = 3;  // the GLSL fragment text
constexpr int kShaderBlockCount = 4;

struct ShaderRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    int32_t type = 1;
    std::optional<std::string> texts[kShaderTextCount];  // absent: offset 0
    std::vector<std::string> attributes;
    // The extended form: a version and, above 0, four data blocks.
    bool extended = false;
    int32_t version = 0;
    std::vector<uint8_t> blocks[kShaderBlockCount];  // empty: offset 0
};

// A record with a GLSL vertex and fragment text and its attributes.
ShaderRecord GlslShader(std::string name, std::string vertex, std::string fragment,
                        std::vector<std::string> attributes);

// Writes the whole "SHDR" chunk.
void WriteShdr(GameDataWriter& w, const std::vector<ShaderRecord>& shaders);

// "__zv_sdf_shader" (plain), "__zv_sdf_effect_shader" (thickness, glow and
// outline) and "__zv_sdf_blur_shader" (the soft drop shadow).
std::vector<ShaderRecord> SdfShaderRecords();

}  // namespace gamedata
