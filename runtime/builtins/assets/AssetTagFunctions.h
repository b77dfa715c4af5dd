// The asset tag built-ins: reading, adding, removing and testing the tags of
// an asset named by its name, a typed reference or an index with its kind,
// and finding the assets that carry tags.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

BuiltinFunction F_TagGetAssetIds;
BuiltinFunction F_TagGetAssets;
BuiltinFunction F_AssetGetTags;
BuiltinFunction F_AssetAddTags;
BuiltinFunction F_AssetRemoveTags;
BuiltinFunction F_AssetHasTags;
BuiltinFunction F_AssetHasAnyTag;
BuiltinFunction F_AssetClearTags;

// The tag rows of the resource family, in its order.
void InitAssetTagFunctions();
