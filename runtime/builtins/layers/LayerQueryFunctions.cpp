// Unlike the element families these built-ins mostly do not test an
// element's kind, so an element waiting for removal stays visible to them
// until the end of the step phase unlinks it.
#include "runtime/builtins/layers/LayerQueryFunctions.h"

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/TilemapCells.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

// The target room can differ from Run_Room, so each call looks it up anew instead of keeping a
// pointer.
CRoom* Target() { return CLayerManager::GetTargetRoomObj(); }

// The element an argument names in the target room; warns with the name
// when there is no room or no such element.
CLayerElementBase* WarnedElement(RValue* args, int i, const char* name) {
    CRoom* room = Target();
    if (!room) {
        ZVWarning("%s() - room is invalid\n", name);
        return nullptr;
    }
    // The id is only converted once a room is known. A null return has already been reported here,
    // so callers just leave and keep their preset result.
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZVGetInt32(args, i));
    if (!e) ZVWarning("%s() - can't find specified element\n", name);
    return e;
}

}  // namespace

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, -1);
    if (argc != 0) {
        ZVError("layer_get_all() - doesn't take any arguments");
        return;
    }
    CRoom* room = Target();
    if (!room) return;
    // The array is sized before it is filled, so the layers are walked twice with the same
    // m_dynamic test. Three layers of which one is dynamic give a count of 2 and an array of two
    // references.
    int32_t count = 0;
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (!l->m_dynamic) ++count;
    RefDynamicArrayOfRValue* a = SetNewArray(result, count);
    int32_t i = 0;
    // The bound on i keeps the writes inside the array allocated above.
    for (CLayer* l = room->m_pFirstLayer; l && i < count; l = l->m_pNext)
        if (!l->m_dynamic) SetRef(a->m_items[i++], layerrefs::kLayerRefTag, l->m_id);
}

void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("layer_get_all_elements() - takes one argument");
        return;
    }
    CRoom* room = Target();
    if (!room) return;
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) {
        ZVWarning("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    // A negative element count is treated as zero and gives an empty array, not the -1 that stands
    // for failure.
    const int32_t count = layer->m_elementCount > 0 ? layer->m_elementCount : 0;
    RefDynamicArrayOfRValue* a = SetNewArray(result, count);
    int32_t listed = 0;
    // Bounded by the list and by the count, so a list longer than m_elementCount can't write past
    // the array.
    for (CLayerElementBase* e = layer->m_pFirstElement; e && listed < count; e = e->m_pNext) {
        // Listing is not a pure read: a tilemap has its cells expanded before its id is handed
        // out.
        if (e->m_type == LAYER_ELEMENT_TILEMAP) Tilemap_ExpandCells(static_cast<CLayerTilemapElement*>(e));
        if (e->m_type == LAYER_ELEMENT_INSTANCE) {
            const CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            // Only an instance that exists and is not addressable is left out. An element whose
            // instance pointer is null is still listed.
            if (inst && !inst->IsAddressable()) continue;
        }
        SetNumber(a->m_items[listed++], e->m_id);
    }
    // Skipped instances leave unused slots at the end. With a count of 5 and two skipped, listed
    // is 3 and the length drops to 3.
    if (listed < count) a->m_length = listed;
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("layer_get_name() - takes a layer name or ID");
        return;
    }
    CRoom* room = Target();
    if (!room) return;
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) {
        ZVWarning("layer_get_name() - can't find specified layer\n");
        return;
    }
    // A layer without a name gives an empty string, which scripts can tell from the -1 of a
    // missing layer.
    SetText(result, layer->m_pName ? layer->m_pName : "");
}

void F_LayerGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CRoom* room = Target();
    if (!room) return;
    // A layer that can't be found leaves -1 without a warning, unlike layer_get_name.
    if (CLayer* layer = LayerFunctions_LayerArg(room, args, 0)) SetNumber(result, layer->m_type);
}

void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 2) {
        ZVError("layer_depth() - wrong number of parameters");
        return;
    }
    CRoom* room = Target();
    if (!room) return;
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) {
        ZVWarning("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = ZVGetInt32(args, 1);
    // Only layers in room space take a depth. The test comes before any change, so a UI layer is
    // left as it was.
    if (layer->m_type != LAYER_SPACE_ROOM) {
        ZVError("Can't set depth on a UI layer");
        return;
    }
    // An unchanged depth ends here, so its instances are not queued for a depth change either.
    if (layer->m_depth == depth) return;
    // The layer itself moves first; the loop below then brings its instances in line. The result
    // stays -1 on success too.
    CLayerManager::ChangeLayerDepth(room, layer, depth, false);
    // Instances report the new depth at once; their placement follows after the phase.
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (!inst) continue;
        inst->i_depth = float(depth);
        // The queue is what makes the later placement happen; setting i_depth alone only changes
        // the value that is reported.
        InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, inst);
    }
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("layer_get_element_layer() - takes a single parameter");
        return;
    }
    CLayerElementBase* e = WarnedElement(args, 0, "layer_get_element_layer");
    if (!e) return;
    // An element can be found by id and still have no layer, so this is tested before m_layer is
    // read.
    if (!e->m_layer) {
        ZVWarning("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    SetNumber(result, e->m_layer->m_id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("layer_get_element_type() - takes a single parameter");
        return;
    }
    // The stored type is returned unmasked, so an element marked for removal reports its type with
    // the removal mark still in it.
    if (CLayerElementBase* e = WarnedElement(args, 0, "layer_get_element_type")) SetNumber(result, e->m_type);
}

void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 2) {
        ZVError("layer_element_move() - takes two parameters");
        return;
    }
    CLayerElementBase* e = WarnedElement(args, 0, "layer_element_move");
    if (!e) return;
    // This needs no null test, because WarnedElement returns an element only when there is a
    // target room.
    CRoom* room = Target();
    CLayer* layer = LayerFunctions_LayerArg(room, args, 1);
    if (!layer) {
        ZVWarning("layer_element_move() - can't find target layer\n");
        return;
    }
    // The element is moved whatever its kind, and the result remains -1 after a successful move.
    CLayerManager::MoveElement(room, e, layer);
}

void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Failure is also an instance reference, holding -4, so the result has the same kind on every
    // path.
    SetRef(result, reftag::kInstance, -4);
    if (argc != 1) {
        ZVError("layer_instance_get_instance() - wrong number of arguments");
        return;
    }
    CRoom* room = Target();
    if (!room) return;
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZVGetInt32(args, 0));
    // The id comes from the element's own m_instanceID and not through m_pInstance, so it can be
    // read even when that pointer is null.
    if (e && e->m_type == LAYER_ELEMENT_INSTANCE)
        SetRef(result, reftag::kInstance, static_cast<CLayerInstanceElement*>(e)->m_instanceID);
}

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        ZVError("layer_force_draw_depth() - takes two parameters");
        return;
    }
    // Both values are static members of CLayerManager, so they belong to no single room or layer.
    // The result is not written.
    CLayerManager::m_ForceDepth = ZVGetBool(args, 0);
    // The depth passes through an integer, so a fraction is lost before the clamp. It is stored
    // even when forcing is being switched off.
    CLayerManager::m_ForcedDepth = ClampDepth(float(ZVGetInt32(args, 1)));
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, CLayerManager::m_ForceDepth ? 1 : 0);
}

// Gives the stored depth whether or not forcing is on; layer_is_draw_depth_forced tells the two
// cases apart.
void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, CLayerManager::m_ForcedDepth);
}
