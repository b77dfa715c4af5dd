// Writer of the shader chunk ("SHDR"): named shaders of GLSL vertex and
// fragment texts with their attribute names; and the three SDF text shaders
// every data file carries for fonts whose glyphs are distance fields.
#pragma once

#include <string>
#include <vector>

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

struct ShaderRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    std::string vertex, fragment;  // GLSL 1.20
    std::vector<std::string> attributes;
};

void WriteShdr(GameDataWriter& w, const std::vector<ShaderRecord>& shaders);

// "__zv_sdf_shader" (plain), "__zv_sdf_effect_shader" (thickness, glow and
// outline) and "__zv_sdf_blur_shader" (the soft drop shadow).
std::vector<ShaderRecord> SdfShaderRecords();

}  // namespace gamedata
