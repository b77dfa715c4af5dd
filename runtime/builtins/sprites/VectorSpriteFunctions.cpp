// Anti-aliasing switches of SWF and vector sprites and the shape cache's
// settings. The setters leave the result as the caller made it.
#include "runtime/builtins/sprites/VectorSpriteFunctions.h"

#include <algorithm>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/sprites/VectorShapes.h"

using assetresults::SetInt64;
using assetresults::SetNumber;

namespace {

using resultset::SetInt32;

// Limits a setting to the range 0 to 1: 1.5 becomes 1, -0.2 becomes 0 and 0.25 is unchanged.
float Unit(float f) { return std::clamp(f, 0.0f, 1.0f); }

}  // namespace

// The switch and the extra scale are separate globals, so turning anti-aliasing off and on again
// keeps the level.
void F_DrawEnableSWFAA(RValue&, CInstance*, CInstance*, int, RValue* args) { g_SWF_AA = ZVGetBool(args, 0); }
void F_DrawSetSWFAAlevel(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_SWF_AA_extrascale = Unit(ZVGetFloat(args, 0));
}
// Returns the stored, limited level: after setting 3, this reads 1.
void F_DrawGetSWFAAlevel(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_SWF_AA_extrascale);
}
// SVG has its own switch and level, so changes here leave the SWF pair alone.
void F_DrawEnableSVGAA(RValue&, CInstance*, CInstance*, int, RValue* args) { g_SVG_AA = ZVGetBool(args, 0); }
void F_DrawSetSVGAAlevel(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_SVG_AA_extrascale = Unit(ZVGetFloat(args, 0));
}
void F_DrawGetSVGAAlevel(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_SVG_AA_extrascale);
}
// The limit goes through the cache's own function, while the two prune settings below are plain
// stores to globals.
void F_VectorSpriteCacheLimit(RValue&, CInstance*, CInstance*, int, RValue* args) {
    SetVectorShapeLRUSize(ZVGetInt32(args, 0));
}
void F_VectorSpriteCachePruneFraction(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_VectorShapeLRUPruneFraction = Unit(ZVGetFloat(args, 0));
}
// The age is a whole number, not a fraction, so it does not pass through Unit.
void F_VectorSpriteCachePruneAge(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_VectorShapeLRUPruneAge = ZVGetInt32(args, 0);
}
void F_VectorSpriteGetCacheLimit(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt32(result, g_VectorShapeLRUSizeLimit);
}
void F_VectorSpriteCacheGetPruneFraction(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_VectorShapeLRUPruneFraction);
}
// The setter stores a 32-bit value, so the narrowing here returns that value unchanged.
void F_VectorSpriteCacheGetPruneAge(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt32(result, int32_t(g_VectorShapeLRUPruneAge));
}
// The current size and the maximum are separate counters, and reading either one resets nothing.
void F_VectorSpriteCacheGetUsed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt32(result, g_VectorShapeLRUCurrSize);
}
void F_VectorSpriteCacheGetMaxUsed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt32(result, g_VectorShapeLRUMaxSize);
}
// Asks the cache for the age at the time of the call, and returns it as a 64-bit integer, unlike
// the 32-bit prune age.
void F_VectorSpriteCacheGetOldestEntryAge(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt64(result, GetVectorShapeLRUOldestEntryAge());
}
