// Writers of the texture group chunk ("TGIN") and the embedded image chunk
// ("EMBI").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/StartupChunks.h"

namespace gamedata {

class GameDataWriter;

struct TextureGroupRecord {
    std::string name;
    std::string directory;          // the folder of a Dynamic group's page files; may be empty
    std::string extension;          // e.g. ".png"
    int32_t type = 0;               // 0 Default, 1 Dynamic
    std::vector<int32_t> textures;  // data-file texture indices
    std::vector<int32_t> sprites, fonts, tilesets;
};

// version 1 is the one readers take; a later one is written for tests of refusal.
void WriteTgin(GameDataWriter& w, const std::vector<TextureGroupRecord>& groups, uint32_t version = 1);

struct EmbeddedImageRecord {
    std::string name;
    TexturePageEntry entry;
};
void WriteEmbi(GameDataWriter& w, const std::vector<EmbeddedImageRecord>& images, uint32_t version = 1);

}  // namespace gamedata
