// The built-ins that switch anti-aliasing of SWF and vector sprites and tune
// or inspect the vector shape cache.
#pragma once

struct RValue;
class CInstance;

#define VECTOR_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
VECTOR_BUILTIN(F_DrawEnableSWFAA);
VECTOR_BUILTIN(F_DrawSetSWFAAlevel);
VECTOR_BUILTIN(F_DrawGetSWFAAlevel);
VECTOR_BUILTIN(F_DrawEnableSVGAA);
VECTOR_BUILTIN(F_DrawSetSVGAAlevel);
VECTOR_BUILTIN(F_DrawGetSVGAAlevel);
VECTOR_BUILTIN(F_VectorSpriteCacheLimit);
VECTOR_BUILTIN(F_VectorSpriteCachePruneFraction);
VECTOR_BUILTIN(F_VectorSpriteCachePruneAge);
VECTOR_BUILTIN(F_VectorSpriteGetCacheLimit);
VECTOR_BUILTIN(F_VectorSpriteCacheGetPruneFraction);
VECTOR_BUILTIN(F_VectorSpriteCacheGetPruneAge);
VECTOR_BUILTIN(F_VectorSpriteCacheGetUsed);
VECTOR_BUILTIN(F_VectorSpriteCacheGetMaxUsed);
VECTOR_BUILTIN(F_VectorSpriteCacheGetOldestEntryAge);
#undef VECTOR_BUILTIN
