// Writer of the shader chunk.
#include "tools/gamedata/ShaderChunk.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

constexpr uint32_t kExtendedBit = 0x80000000u;

}  // namespace

ShaderRecord GlslShader(std::string name, std::string vertex, std::string fragment,
                        std::vector<std::string> attributes) {
    ShaderRecord r;
    r.name = std::move(name);
    r.texts[kShaderVertexText] = std::move(vertex);
    r.texts[kShaderFragmentText] = std::move(fragment);
    r.attributes = std::move(attributes);
    return r;
}

void writeShaderChunk(GameDataWriter& w, const std::vector<ShaderRecord>& shaders) {
    w.beginChunk("SHDR");
    w.u32(static_cast<uint32_t>(shaders.size()));
    std::vector<Label> records;
    for (const ShaderRecord& s : shaders) {
        if (!s.present) {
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
        w.u32(static_cast<uint32_t>(s.type) | (s.extended ? kExtendedBit : 0u));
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
        if (s.version <= 0) continue;
        Label blocks[kShaderBlockCount];
        for (int b = 0; b < kShaderBlockCount; ++b) {
            if (s.blocks[b].empty()) {
                w.u32(0);
                w.u32(0);
                continue;
            }
            blocks[b] = w.newLabel();
            w.offset(blocks[b]);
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

}  // namespace gamedata
