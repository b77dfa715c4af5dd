// The asset tag built-ins: reading, adding, removing and testing the tags of
// an asset named by its name, a typed reference or an index with its kind,
// and finding the assets that carry tags.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_TagGetAssetIds(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TagGetAssets(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetGetTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetAddTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetRemoveTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetHasTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetHasAnyTag(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetClearTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The tag rows of the resource family, in its order.
void InitAssetTagFunctions();
