// The tag store's asset naming, from the asset lookups by name and kind.
#include "runtime/builtins/assets/TagFunctions.h"

#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/data/TagManager.h"

namespace {

const char* AssetName(int index, int type) {
    return type >= 0 ? ResourceGetName(index, static_cast<eAssetType>(type)) : nullptr;
}

int AssetIndexOfName(const char* name) {
    eAssetType kind = eAssetType_Object;
    return name ? ResourceGetTypeIndex(name, kind) : -1;
}

}  // namespace

void Tags_Link() { CTagManager::SetAssetNaming({AssetName, AssetIndexOfName}); }
