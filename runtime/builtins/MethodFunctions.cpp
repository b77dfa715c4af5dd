// The method built-in: `method(target, function)`.
#include "runtime/builtins/MethodFunctions.h"

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/ObjectLists.h"

namespace {

// A designator that finds no instance but still asks for an unbound method.
constexpr int kNoInstanceUnbound = -16;

}  // namespace

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2 || !args) return;
    // 1. The target.
    ZVObjectBase* target = nullptr;
    const RValue* t = &args[0];
    if (KIND_OF(t) == KIND_STRUCT) {
        target = t->pObj;
    } else if (KIND_OF(t) != KIND_UNDEFINED) {
        const int32_t id = INT32_RValue(t);
        WithObjIterator it(id, self, other, false);
        target = *it;
        if (!target && id != kNoInstanceUnbound) {
            ZVError("Unable to find instance for id %d", id);
            return;
        }
    }
    Method_Make(result, target, &args[1]);
}
