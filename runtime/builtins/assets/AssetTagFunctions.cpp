// Asset tag built-ins over the tag store. Argument errors raise before the
// store is touched; a tag list that is neither a string nor an array of
// strings is only reported on the console, and the built-in gives its
// initial result (an empty array or 0).
#include "runtime/builtins/assets/AssetTagFunctions.h"

#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/data/TagManager.h"

namespace {

using namespace assetresults;

struct Asset {
    int index = -1;
    int kind = -1;
};

// The asset of argument 0 with the optional kind at `typeArg`, in `asset`.
// Raises for a wrong argument count, a plain index without a kind, or a kind
// that contradicts the asset found, and answers false then: while errors are
// suppressed the raise returns, and the caller must stop there rather than
// read arguments that were never passed or touch the tag store.
bool ResolveAsset(const char* name, int argc, RValue* args, int minArgs, int maxArgs, int typeArg, Asset& asset) {
    asset = {};
    if (argc < minArgs || argc > maxArgs) {
        ZVError("%s() - wrong number of arguments", name);
        return false;
    }
    const bool hasType = argc > typeArg;
    const uint32_t valueKind = KIND_OF(&args[0]);
    const bool named = valueKind == KIND_STRING || valueKind == KIND_REF;
    if (!named && !hasType) {
        ZVError("%s() - asset type argument is required for numeric asset indexes", name);
        return false;
    }
    if (named) {
        eAssetType kind = eAssetType_Object;
        const int index = valueKind == KIND_STRING ? ResourceGetTypeIndex(ZVGetString(args, 0), kind)
                                                   : ResourceGetTypeIndex(&args[0], kind);
        // An asset that is not found goes on to the store as -1, which finds nothing.
        if (index < 0) return true;
        if (hasType) {
            const int given = ZVGetInt32(args, typeArg);
            if (given != int(kind)) {
                const char* assetName = ResourceGetName(index, kind);
                ZVError("%s() - asset '%s' is a %s, but optional asset type argument specified a %s", name,
                        assetName ? assetName : "", ResourceGetTypeName(int(kind)), ResourceGetTypeName(given));
                return false;
            }
        }
        asset = {index, int(kind)};
        return true;
    }
    asset.index = ZVGetInt32(args, 0);
    asset.kind = ZVGetInt32(args, typeArg);
    return true;
}

// The tag list of argument `i`; false (after a console line) when it is neither
// a string nor an array with storage. The texts stay owned by the argument.
bool ReadTags(const char* name, RValue* args, int i, std::vector<const char*>& tags) {
    RValue* v = &args[i];
    if (KIND_OF(v) == KIND_STRING) {
        tags.push_back(ZVGetString(args, i));
        return true;
    }
    if (KIND_OF(v) == KIND_ARRAY) {
        const RefDynamicArrayOfRValue* array = v->pRefArray;
        if (!array || !array->m_items) {
            rel_csol.Output("%s: array parameter %d invalid\n", name, i + 1);
            return false;
        }
        for (int32_t e = 0; e < array->m_length; ++e)
            if (KIND_OF(&array->m_items[e]) == KIND_STRING) tags.push_back(ZVGetString(array->m_items, e));
        return true;
    }
    rel_csol.Output("%s: parameter %d should be string or array of strings\n", name, i + 1);
    return false;
}

// add, remove, has all, has any: asset, tags, [type].
template <typename Apply>
void TagsOfAsset(RValue& result, const char* name, int argc, RValue* args, Apply apply) {
    SetNumber(result, 0);
    Asset asset;
    if (!ResolveAsset(name, argc, args, 2, 3, 2, asset)) return;
    std::vector<const char*> tags;
    if (!ReadTags(name, args, 1, tags)) return;
    SetNumber(result, apply(asset, tags) ? 1 : 0);
}

}  // namespace

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNewArray(result, 0);
    if (argc != 2) {
        ZVError("tag_get_asset_ids() - wrong number of arguments");
        return;
    }
    const int32_t kind = ZVGetInt32(args, 1);
    std::vector<const char*> tags;
    if (!ReadTags("tag_get_asset_ids", args, 0, tags)) return;
    int count = 0;
    int32_t* ids = CTagManager::FindAssetsIds(tags.data(), kind, int(tags.size()), &count);
    RefDynamicArrayOfRValue* array = SetNewArray(result, count);
    for (int i = 0; i < count; ++i) SetRef(array->m_items[i], ASSET_REF_TAG | uint32_t(kind), ids[i]);
    if (ids) MemoryManager::Free(ids);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNewArray(result, 0);
    if (argc != 1) {
        ZVError("tag_get_assets() - wrong number of arguments");
        return;
    }
    std::vector<const char*> tags;
    if (!ReadTags("tag_get_assets", args, 0, tags)) return;
    int count = 0;
    const char** names = CTagManager::FindAssetNames(tags.data(), int(tags.size()), &count);
    RefDynamicArrayOfRValue* array = SetNewArray(result, count);
    for (int i = 0; i < count; ++i) SetText(array->m_items[i], names[i]);
    if (names) MemoryManager::Free(names);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNewArray(result, 0);
    Asset asset;
    if (!ResolveAsset("asset_get_tags", argc, args, 1, 2, 1, asset)) return;
    const STagList* list = CTagManager::GetTags(asset.index, asset.kind);
    if (!list || list->count <= 0) return;
    RefDynamicArrayOfRValue* array = SetNewArray(result, list->count);
    for (int32_t i = 0; i < list->count; ++i) SetText(array->m_items[i], list->tags[i]);
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagsOfAsset(result, "asset_add_tags", argc, args, [](const Asset& a, const std::vector<const char*>& tags) {
        return CTagManager::AddTags(a.index, a.kind, tags.data(), int(tags.size()));
    });
}

void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagsOfAsset(result, "asset_remove_tags", argc, args, [](const Asset& a, const std::vector<const char*>& tags) {
        return CTagManager::RemoveTags(a.index, a.kind, tags.data(), int(tags.size()));
    });
}

void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagsOfAsset(result, "asset_has_tags", argc, args, [](const Asset& a, const std::vector<const char*>& tags) {
        return CTagManager::AssetHasTags(a.index, a.kind, tags.data(), int(tags.size()), true);
    });
}

void F_AssetHasAnyTag(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagsOfAsset(result, "asset_has_any_tag", argc, args, [](const Asset& a, const std::vector<const char*>& tags) {
        return CTagManager::AssetHasTags(a.index, a.kind, tags.data(), int(tags.size()), false);
    });
}

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    Asset asset;
    if (!ResolveAsset("asset_clear_tags", argc, args, 1, 2, 1, asset)) return;
    SetNumber(result, CTagManager::RemoveAllTags(asset.index, asset.kind) ? 1 : 0);
}

void InitAssetTagFunctions() {
    Function_Add("tag_get_asset_ids", F_TagGetAssetIds, 2, false);
    Function_Add("tag_get_assets", F_TagGetAssets, 1, false);
    Function_Add("asset_get_tags", F_AssetGetTags, 1, false);
    Function_Add("asset_add_tags", F_AssetAddTags, 2, false);
    Function_Add("asset_remove_tags", F_AssetRemoveTags, 2, false);
    Function_Add("asset_has_tags", F_AssetHasTags, 2, false);
    Function_Add("asset_has_any_tag", F_AssetHasAnyTag, 2, false);
    Function_Add("asset_clear_tags", F_AssetClearTags, 1, false);
}
