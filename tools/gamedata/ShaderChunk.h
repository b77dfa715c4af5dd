// Writer of the shader chunk ("SHDR"): slots of named GLSL text pairs with
// their vertex attribute names and, in the extended form, a version and four
// data blocks.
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
void writeShaderChunk(GameDataWriter& w, const std::vector<ShaderRecord>& shaders);

}  // namespace gamedata
