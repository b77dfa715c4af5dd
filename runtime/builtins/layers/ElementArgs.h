// The argument checks the layer and element built-ins share: the argument
// count a built-in takes, and the element of the target room that an id
// argument names.
#pragma once

#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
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

}  // namespace elementargs
