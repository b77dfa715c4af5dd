// Fonts for the packer: a TrueType face rendered with FreeType at a point
// size into a glyph page (PNG) and the font record that points into it.
#pragma once

#include <string>
#include <vector>

#include "tools/gamedata/FontChunk.h"
#include "tools/gamedata/StartupChunks.h"

namespace packer {

struct RenderedFont {
    gamedata::FontRecord record;  // pageEntry left for the caller to set
    gamedata::TextureRecord texture;
    gamedata::TexturePageEntry page;  // covers the whole texture; `texture` left for the caller
};

// Renders codes 32-126 and 160-255 of `facePath` at `points` (96 dots per
// inch). Throws PackError (naming `where`) when the face cannot be read or a
// glyph cannot be rendered.
RenderedFont RenderFont(const std::string& facePath, const std::string& name, float points, bool bold,
                        const std::string& where);

}  // namespace packer
