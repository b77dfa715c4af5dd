// Sprites of texture groups added at run time: each is made from the
// group's description (page entries on the group's pages, box, masks,
// nine-slice borders) into a new slot of the sprite table; a deleted group
// gives its sprites back. The entries belong to the sprite; the pages belong
// to the group, so the sprite never frees a texture.
#pragma once

struct TexGroupSpriteDefinition;
struct TextureGroupAssetFunctions;

// A new sprite named as the description says; its index, or -1 when no slot
// could be made.
int Sprite_BuildFromTextureGroup(const TexGroupSpriteDefinition& definition);

// The sprite functions a deleted group calls: its sprites are deleted.
void Sprite_FillTextureGroupFunctions(TextureGroupAssetFunctions& functions);
