// Calls of a callable value: a method object, or a function index held in a
// value that is first turned into an unbound method.
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

bool IsIndexKind(const RValue* v) {
    const uint32_t k = KIND_OF(v);
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL ||
           (k == KIND_REF && static_cast<uint32_t>(static_cast<uint64_t>(v->v64) >> 32) == 0x01000005u);
}

}  // namespace

ZVRValue& ZVKTL_CallMethod(CInstance* self, CInstance* other, ZVRValue& result, int argc, const ZVRValue& callee,
                           ZVRValue** args) {
    ZVRValue made;  // the method made from an index, released on return
    const RValue* target = &callee;
    bool fromIndex = false;
    if (IsIndexKind(&callee)) {
        const int32_t index = INT32_RValue(&callee);
        if (!RValue_IsCallable(&callee) || !Method_MakeUnbound(index, &made)) {
            ZVError("attempting to call invalid function with script index %d", index);
            return result;
        }
        target = &made;
        fromIndex = true;
    }
    if (KIND_OF(target) != KIND_STRUCT || target->pObj == nullptr || target->pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        ZVError("argument is not a method, unable to call");
        return result;
    }
    auto* method = static_cast<CScriptRef*>(target->pObj);
    FREE_RValue(&result);

    ZVObjectBase* callSelf = reinterpret_cast<ZVObjectBase*>(self);
    ZVObjectBase* callOther = reinterpret_cast<ZVObjectBase*>(other);
    if (KIND_OF(&method->m_boundSelf) == KIND_STRUCT && method->m_boundSelf.pObj != nullptr) {
        callSelf = method->m_boundSelf.pObj;
        if (!fromIndex && g_strictMethodOther == 1) callOther = reinterpret_cast<ZVObjectBase*>(self);
    }

    if (method->m_pCompiledFn) {
        method->m_pCompiledFn(reinterpret_cast<CInstance*>(callSelf), reinterpret_cast<CInstance*>(callOther), result,
                              argc, args);
        return result;
    }
    const int n = argc > 0 ? argc : 0;
    // The copies are released also when the call raises.
    struct Copies {
        std::vector<RValue> v;
        ~Copies() {
            for (RValue& c : v) FREE_RValue(&c);
        }
    } held;
    held.v.resize(static_cast<size_t>(n));
    std::vector<RValue>& copies = held.v;
    for (int i = 0; i < n; ++i) {
        SET_UNDEFINED(&copies[size_t(i)]);
        COPY_RValue(&copies[size_t(i)], args[i]);
    }
    if (method->m_extensionIndex >= 0) {
        if (g_pExtensionFunctionCaller)
            g_pExtensionFunctionCaller(reinterpret_cast<CInstance*>(callSelf), reinterpret_cast<CInstance*>(callOther),
                                       method->m_extensionIndex, n, copies.data(), &result);
    } else {
        Call_ScriptRef_Direct(callSelf, callOther, &result, method, n, copies.data());
    }
    return result;
}
