// Named constants resolved through the asset tables.
#include "runtime/builtins/assets/CodeConstant.h"

#include <cstdint>

#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/platform/PlatformFunctions.h"
#include "runtime/core/values/RValue.h"

bool Code_Constant_Find(const char* name, RValue* value) {
    value->val = -1.0;
    value->flags = 0;
    value->kind = KIND_NUMBER;
    eAssetType kind = eAssetType_Object;
    const int index = ResourceGetTypeIndex(name, kind);
    if (index < 0) return false;
    const uint64_t tag = ASSET_REF_TAG | static_cast<uint32_t>(kind);
    value->v64 = static_cast<int64_t>((tag << 32) | static_cast<uint32_t>(index));
    value->kind = KIND_REF;
    return true;
}

bool Code_Constant_Prepare() { return true; }

void INITIALIZE_Code_Constant() { InitZuvoFunctionConstants(); }

void FINALIZE_Code_Constant() {}
