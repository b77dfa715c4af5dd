// The argument checks the layer and element built-ins share: the argument
// count a built-in takes, the element of the target room that an id
// argument names, and an element found on a layer by its name.
#pragma once

#include <strings.h>

#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/layers/Layer.h"

namespace elementargs {

// True, after "<name>() - wrong number of arguments", when argc is not `want`.
inline bool WrongCount(int argc, int want, const char* name) {
    if (argc == want) return false;
    ZVError("%s() - wrong number of arguments", name);
    return true;
}

// The element of the current target room that argument 0 names when it is of
// kind `type`, else null.
template <class Element>
Element* ElementArg(RValue* args, int type) {
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZVGetInt32(args, 0));
    return e && e->m_type == type ? static_cast<Element*>(e) : nullptr;
}

// The `<kind>_get_id(layer, name)` built-ins: the id of the first element on
// the layer (argument 0, in the target room) whose name is argument 1, when
// that element is of kind `type`; -1 otherwise. Only the first element of the
// name is looked at. With no target room the layer argument is not read.
inline void ElementIdByName(RValue& result, int argc, RValue* args, const char* name, int type) {
    resultset::SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = room ? LayerFunctions_LayerArg(room, args, 0) : nullptr;
    if (!layer) return;
    const char* wanted = ZVGetString(args, 1);
    for (const CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        if (!e->m_pName || strcasecmp(e->m_pName, wanted) != 0) continue;
        if (e->m_type == type) resultset::SetNumber(result, e->m_id);
        return;
    }
}

}  // namespace elementargs
