// Texture groups added and deleted by scripts: texturegroup_add makes a group
// of pages (image files or buffers) and the sprites a struct, or its JSON
// text, cuts from them; texturegroup_delete removes it with what it made.
#pragma once

#include <string>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

struct STextureGroupInfo;
class ZVObjectBase;
struct TexGroupSpriteDefinition;

// Struct properties are matched by their names. The text of the last definition problem.
extern std::string g_TEXGROUPADD_InitError;

// False when the add must fail (g_TEXGROUPADD_InitError says why).
bool TEXGROUPADD_Init_From_Struct(STextureGroupInfo* group, ZVObjectBase* definition);
// The new sprite's index; -1 when the definition makes none.
int TEXGROUPADD_Init_SpriteFromStruct(STextureGroupInfo* group, const char* name, ZVObjectBase* definition);
// The sprite a definition describes, without making it (also what the sprite module is handed).
bool TEXGROUPADD_Describe_Sprite(STextureGroupInfo* group, const char* name, ZVObjectBase* definition,
                                 TexGroupSpriteDefinition* out);

BuiltinFunction F_TextureGroup_Add;
BuiltinFunction F_TextureGroup_Delete;

void InitTextureGroupFunctions();
