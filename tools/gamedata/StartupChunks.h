// Writers of the chunks that start-up loads: options, languages, feature flags,
// script lists, textures and texture pages, variables, functions and code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gamedata {

class GameDataWriter;
struct Label;

struct OptionsChunk {
    uint64_t flags = 0;
    uint32_t windowColour = 0xFFFFFF;
    int32_t layoutVersion = 2;
    std::vector<std::pair<std::string, std::string>> constants;  // name, value
};
void WriteOptn(GameDataWriter& w, const OptionsChunk& options);

struct LanguageEntry {
    std::string name;
    std::string region;
    std::vector<std::string> strings;  // one per key
};
void WriteLang(GameDataWriter& w, const std::vector<std::string>& keys, const std::vector<LanguageEntry>& languages);

void WriteFeat(GameDataWriter& w, const std::vector<std::string>& names);
// "GLOB" or "GMEN": a count and that many script ids.
void WriteScriptList(GameDataWriter& w, const char* tag, const std::vector<int32_t>& scriptIds);

struct TextureRecord {
    uint32_t flags = 0;
    uint32_t mipCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t group = 0;
    std::vector<uint8_t> data;  // the image bytes
};
void WriteTxtr(GameDataWriter& w, const std::vector<TextureRecord>& textures);

struct TexturePageEntry {
    int16_t x = 0, y = 0, w = 0, h = 0, xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0, originalWidth = 0,
            originalHeight = 0, texture = 0;
};
// `labels`, when given, receives each entry's label (for records that point at entries).
void WriteTpag(GameDataWriter& w, const std::vector<TexturePageEntry>& pages, std::vector<Label>* labels = nullptr);

// The new layouts (format version 15 and later), without use chains.
struct VariableRecord {
    std::string name;
    int32_t instanceKind = -1;
    int32_t id = 0;
};
void WriteVari(GameDataWriter& w, int32_t globals, int32_t instances, int32_t locals,
               const std::vector<VariableRecord>& variables);
void WriteFunc(GameDataWriter& w, const std::vector<std::string>& names);
struct CodeEntry {
    std::string name;
    std::vector<uint8_t> bytecode;
};
void WriteCode(GameDataWriter& w, const std::vector<CodeEntry>& entries);

}  // namespace gamedata
