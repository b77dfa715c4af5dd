// The built-ins on whole layers of the target room: lookup by name, id and
// depth, creation and destruction, visibility, offsets and scroll speeds,
// scripts and shader, the instances on a layer and their activation, and the
// target room itself. Also the registration of every layer built-in.
#include "runtime/builtins/layers/LayerFunctions.h"

#include <cstdio>
#include <cstring>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/LayerElementFamilies.h"
#include "runtime/builtins/layers/LayerQueryFunctions.h"
#include "runtime/builtins/layers/TilemapFunctions.h"
#include "runtime/builtins/layers/TilesetFunctions.h"
#include "runtime/builtins/sprites/SpriteInfoFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

using namespace assetresults;
using namespace layerrefs;

// The flag bits that tie an instance to a layer, grouped so that F_LayerAddInstance can clear them
// together when the recorded layer no longer exists.
constexpr uint32_t kLayerBits = INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI;

// Returns true when the count is right, the reverse of WrongCount, so callers negate it. The
// message goes through "%s", so a percent sign in it is printed and not read as a format.
bool CountIs(int argc, int want, const char* message) {
    if (argc == want) return true;
    ZVError("%s", message);
    return false;
}

using elementargs::WrongCount;

CRoom* Target() { return CLayerManager::GetTargetRoomObj(); }

// The target room's layer named by argument 0, or null.
CLayer* Layer0(RValue* args) { return LayerFunctions_LayerArg(Target(), args, 0); }

// Tells whether a layer script value names something to run. A struct counts only when it holds a
// script reference object, and a number counts from 0 up, so -1 means no script.
bool RunsScript(const RValue& v) {
    if (KIND_OF(&v) == KIND_STRUCT) return v.pObj && v.pObj->m_kind == OBJECT_KIND_SCRIPTREF;
    return KIND_OF(&v) == KIND_NUMBER && v.val >= 0;
}

void SetLayerRef(RValue& result, int id) { SetRef(result, kLayerRefTag, id); }

// Null both for an element of another kind and for an instance element that has no live instance
// attached. Loops over a layer can therefore skip either case with one test.
CInstance* BoundInstance(CLayerElementBase* e) {
    if (e->m_type != LAYER_ELEMENT_INSTANCE) return nullptr;
    return static_cast<CLayerInstanceElement*>(e)->m_pInstance;
}

// The UI layer behind a view- or GUI-space layer, or null; such a layer
// without one keeps its own fields.
kt::uilayer::UILayer* UILayerOf(const CLayer* layer) {
    return layer->IsGuiLayer() ? UILayers_Get_By_Layer(layer) : nullptr;
}

// When a UI layer stands behind the layer, the offset goes to that object alone and the layer's
// own field is not touched. GetOffset makes the same choice, so a value set here is read back from
// the same place.
void SetOffset(RValue* args, bool x) {
    CLayer* layer = Layer0(args);
    if (!layer) return;
    const float v = ZVGetFloat(args, 1);
    if (kt::uilayer::UILayer* ui = UILayerOf(layer)) {
        x ? ui->set_xoffset(v) : ui->set_yoffset(v);
        return;
    }
    (x ? layer->m_xoffset : layer->m_yoffset) = v;
}

void GetOffset(RValue& result, RValue* args, bool x) {
    CLayer* layer = Layer0(args);
    // No layer means the result keeps the 0 that the caller has put there.
    if (!layer) return;
    if (kt::uilayer::UILayer* ui = UILayerOf(layer)) {
        SetNumber(result, x ? ui->get_xoffset() : ui->get_yoffset());
        return;
    }
    SetNumber(result, x ? layer->m_xoffset : layer->m_yoffset);
}

}  // namespace

// Common way to read a layer argument, used by both whole-layer and element built-ins. A string is
// looked up by name and any other value is read as a layer reference or id. A null room gives null
// on both paths, so a non-null layer also proves that the room exists.
CLayer* LayerFunctions_LayerArg(CRoom* room, RValue* args, int i) {
    if (KIND_OF(&args[i]) == KIND_STRING)
        return room ? CLayerManager::GetLayerFromName(room, ZVGetString(args, i)) : nullptr;
    const int32_t id = ZVGetRef(args, i, kLayerRefTag, 0, nullptr, true, false);
    return room ? CLayerManager::GetLayerFromID(room, id) : nullptr;
}

// Looks up by name only. The reference with id -1 is written first and stays when no layer has the
// name.
void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerRef(result, -1);
    if (!CountIs(argc, 1, "layer_get_id() - takes a single argument")) return;
    const char* name = ZVGetString(args, 0);
    if (CLayer* l = CLayerManager::GetLayerFromName(Target(), name)) SetLayerRef(result, l->m_id);
}

// Collects the layers at one depth in two passes, counting first and then filling. Dynamic layers
// are left out. With non-dynamic layers at depths 100, 50 and 100, asking for 100 gives an array
// of two ids in list order.
void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    const int32_t depth = ZVGetInt32(args, 0);
    CRoom* room = Target();
    int count = 0;
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        if (l->m_depth == depth && !l->m_dynamic) ++count;
    // The array has at least one slot, so a script can read its first item even when nothing
    // matched; that item is then the reference -1.
    RefDynamicArrayOfRValue* a = SetNewArray(result, count > 0 ? count : 1);
    if (count == 0) {
        SetLayerRef(a->m_items[0], -1);
        return;
    }
    // Both loops must use the same condition, since k is not checked against the array's size.
    // room needs no test here because a null room leaves count at 0 and has returned above.
    int k = 0;
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (l->m_depth == depth && !l->m_dynamic) SetLayerRef(a->m_items[k++], l->m_id);
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_get_depth")) return;
    CLayer* l = Layer0(args);
    if (!l) {
        ZVWarning("layer_get_depth() - layer not found in current room\n");
        return;
    }
    SetNumber(result, l->m_depth);
}

// Takes one argument or more: the depth and an optional name. Without a name the layer is created
// first and named afterwards, because the made-up name contains the id that AddLayer gives it.
void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerRef(result, -1);
    if (argc < 1) {
        ZVError("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = ZVGetInt32(args, 0);
    const char* name = argc >= 2 ? ZVGetString(args, 1) : nullptr;
    CRoom* room = Target();
    if (!room) return;
    // A UI-space name decides the draw space before the layer is placed, so
    // the layer stands among the UI layers at the front of the list.
    int space = LAYER_SPACE_ROOM;
    // The longer text is tested first because "gui_gui_layer" also contains "gui_layer"; in the
    // other order a GUI-space name would be taken for view space. The text may stand anywhere in
    // the name and its case counts.
    if (name && std::strstr(name, "gui_gui_layer"))
        space = LAYER_SPACE_GUI;
    else if (name && std::strstr(name, "gui_layer"))
        space = LAYER_SPACE_VIEW;
    CLayer* l = CLayerManager::AddLayer(room, depth, name, space);
    if (!l) return;
    if (!name) {
        // Sixteen bytes are exactly enough: seven for "_layer_", up to eight hex digits and the
        // closing zero. Id 31 gives "_layer_1f".
        char made[16];
        std::snprintf(made, sizeof made, "%s_%x", "_layer", unsigned(l->m_id));
        CLayerManager::RenameLayer(l, made);
    }
    SetLayerRef(result, l->m_id);
}

// Accepts a name or an id but removes by the id of the layer it found. The result is -1 on success
// too, so a script learns of a missing layer only through the warning.
void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_destroy")) return;
    CLayer* l = Layer0(args);
    if (!l) {
        ZVWarning("layer_destroy() - layer not found in current room\n");
        return;
    }
    CLayerManager::RemoveLayer(Target(), l->m_id);
}

// Destroys the instances on a layer and leaves elements of other kinds in place. Removing an
// instance can run script code that changes this very list, so nothing about the list is taken for
// granted after RemoveElement; the layer and the next element are looked up again by id.
void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (!CountIs(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Target();
    CLayer* l = LayerFunctions_LayerArg(room, args, 0);
    if (!l) {
        ZVWarning("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Kept as a number because l may no longer be valid after a removal, and reading l->m_id then
    // would touch freed memory.
    const int layerID = l->m_id;
    CLayerElementBase* e = l->m_pFirstElement;
    while (e) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE) {
            e = e->m_pNext;
            continue;
        }
        // Taken before the removal, since e and its links cannot be relied on afterwards. -1 marks
        // that e was the last element.
        const int nextID = e->m_pNext ? e->m_pNext->m_id : -1;
        // The count is compared after the removal to be sure the walk makes progress. As it can
        // start again from the front, an instance that refuses to go would otherwise keep the loop
        // running for ever.
        const int before = l->m_elementCount;
        CLayerManager::RemoveElement(room, l, e, true, true);
        // A Destroy event may have removed the layer or the next element.
        if (CLayerManager::GetLayerFromID(room, layerID) != l) return;
        if (l->m_elementCount >= before) break;  // nothing could be removed
        // The next element is used only if it still exists and is still on this layer, since an
        // event may have moved it. Otherwise the walk restarts at the front, which also picks up
        // instances added there meanwhile; it ends once a pass meets no more instance elements.
        CLayerElementBase* next = nextID >= 0 ? CLayerManager::GetElementFromID(room, nextID) : nullptr;
        // After the last element the walk starts again from the front.
        e = next && next->m_layer == l ? next : l->m_pFirstElement;
    }
}

// Moves an instance onto a layer. In the running room this works on the live instance, and in any
// other room on the stored element that carries the instance's id. Either way the old place is
// given up first, so the instance does not end up on two layers. The result is -1 on every path.
void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_add_instance")) return;
    CRoom* room = Target();
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) {
        ZVError("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = ZVGetInt32(args, 1);
    if (room == Run_Room) {
        // Negative ids are not looked up at all and are reported as not found.
        CInstance* inst = id >= 0 ? CInstance::ms_ID2Instance.Find(id) : nullptr;
        if (!inst) {
            ZVError("layer_add_instance() - could not find specified instance");
            return;
        }
        // The flag says the instance is on a layer, but the recorded layer may be gone. If it
        // still exists, the instance is taken off it in the regular way.
        if (inst->m_InstFlags & INSTANCE_ON_LAYER) {
            if (CLayer* current = CLayerManager::GetLayerFromID(room, inst->i_layerid)) {
                CLayerManager::RemoveInstanceFromLayer(room, current, inst);
            } else {
                // There is no layer left to take the instance off, so the link is cleared by hand:
                // the id and the layer bits go together, leaving an instance that looks unplaced
                // to AddInstanceToLayer.
                inst->i_layerid = -1;
                inst->m_InstFlags &= ~kLayerBits;
            }
        }
        CLayerManager::AddInstanceToLayer(room, layer, inst, 0);
        return;
    }
    // Another room's instances exist only as stored records.
    if (CLayerInstanceElement* e = room->m_InstanceElementLookup.Find(id); e && e->m_layer && e->m_layer->m_id != -1)
        CLayerManager::RemoveStorageInstanceFromLayer(room, e->m_layer, id);
    // A fresh element with its own element id replaces the one removed above. m_instanceID names
    // the instance and m_id names the element; the two are different numbers. Both are set before
    // the element is added to the layer.
    CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
    e->m_instanceID = id;
    e->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, e, false);
}

// Argument 1 may be an instance id or an object index, and the value alone decides which: 100000
// is looked up as an instance, 99999 is compared as an object. Bad input leaves the result false.
void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (WrongCount(argc, 2, "layer_has_instance")) return;
    CLayer* layer = Layer0(args);
    if (!layer) {
        ZVWarning("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t v = ZVGetInt32(args, 1);
    if (v > 99999) {
        CInstance* inst = CInstance::ms_ID2Instance.Find(v);
        if (!inst) {
            ZVWarning("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // Both parts must hold: the flag that the instance is on a layer at all, and the id of
        // this particular layer. The layer's element list is not searched.
        SetBool(result, (inst->m_InstFlags & INSTANCE_ON_LAYER) && inst->i_layerid == layer->m_id);
        return;
    }
    // For an object index, one matching instance is enough and ends the walk. Elements without a
    // live instance are skipped.
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        const CInstance* inst = BoundInstance(e);
        if (!inst) continue;
        // The object is needed only for the parent test. If neither the instance's pointer nor the
        // table gives one, the instance still matches by its own object index.
        const CObjectKT* o = inst->m_pObject ? inst->m_pObject : Object_Data(inst->i_objectindex);
        // An instance of a child object counts for its parent too. If object 7 descends from
        // object 3, an instance of 7 matches both 7 and 3.
        if (inst->i_objectindex == v || (o && o->IsDecendentOf(v))) {
            SetBool(result, true);
            return;
        }
    }
}

// On a room layer this only changes the flag. On a view or GUI layer it also switches the layer's
// instances on or off.
void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_set_visible")) return;
    CLayer* layer = Layer0(args);
    if (!layer) {
        ZVWarning("layer_set_visible() - could not find specified layer in current room\n");
        return;
    }
    const bool visible = ZVGetBool(args, 1);
    // Setting the value the layer already has does nothing, which saves a new layout and a second
    // round of activating or deactivating the instances.
    if (layer->m_visible == visible) return;
    layer->m_visible = visible;
    if (!layer->IsGuiLayer()) return;
    if (visible) {
        // Laid out at once, as room start lays it out.
        UILayers_LayoutAsAtStart(UILayerOf(layer));
    }
    // On showing, this comes after the layout, so the instances are activated on a layer that has
    // already been laid out. Elements without a live instance are skipped.
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (CInstance* inst = BoundInstance(e)) visible ? inst->Activate() : inst->Deactivate();
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_get_visible")) return;
    CLayer* layer = Layer0(args);
    if (!layer) {
        ZVWarning("layer_get_visible() - could not find specified layer in current room\n");
        return;
    }
    SetNumber(result, layer->m_visible ? 1 : 0);
}

// Never warns about a missing layer, since that is a normal answer here: it gives 0.
void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_exists")) return;
    SetNumber(result, Layer0(args) ? 1 : 0);
}

// The result is -1 whether or not the layer was found; SetOffset does nothing for a missing one.
void F_LayerX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (!WrongCount(argc, 2, "layer_x")) SetOffset(args, true);
}

void F_LayerY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (!WrongCount(argc, 2, "layer_y")) SetOffset(args, false);
}

void F_LayerGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (!WrongCount(argc, 1, "layer_get_x")) GetOffset(result, args, true);
}

void F_LayerGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (!WrongCount(argc, 1, "layer_get_y")) GetOffset(result, args, false);
}

// The speed is stored on the layer itself, also for a view or GUI layer. Unlike the offsets, it is
// not passed on to a UI layer.
void F_LayerHspeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_hspeed")) return;
    if (CLayer* l = Layer0(args)) l->m_hspeed = ZVGetFloat(args, 1);
}

void F_LayerVspeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_vspeed")) return;
    if (CLayer* l = Layer0(args)) l->m_vspeed = ZVGetFloat(args, 1);
}

void F_LayerGetHspeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_get_hspeed")) return;
    if (CLayer* l = Layer0(args)) SetNumber(result, l->m_hspeed);
}

void F_LayerGetVspeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_get_vspeed")) return;
    if (CLayer* l = Layer0(args)) SetNumber(result, l->m_vspeed);
}

// Finds the UI layer by name only, so a layer id or reference does not go through the usual layer
// lookup. When no UI layer has the name, the result is undefined and not -1.
void F_LayerGetFlexpanelNode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(argc, 1, "layer_get_flexpanel_node")) return;
    // The old value is released before the fields are overwritten by hand, or whatever it held
    // would leak. Kind, flags and payload are all set, so nothing of the old value remains.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    result.v64 = 0;
    if (kt::uilayer::UILayer* ui = UILayers_Get_By_Name(ZVGetString(args, 0)))
        SetRef(result, kFlexpanelRefTag, FLEXPANEL_Get_Index(ui->get_flexpanel_node()));
}

// The value is stored first and the test then looks at the stored field. The script instance is
// requested only when there is something to run, so clearing a script with -1 does not ask for
// one.
void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_script_begin")) return;
    CLayer* l = Layer0(args);
    if (!l) return;
    l->SetBeginScript(&args[1]);
    if (RunsScript(l->m_beginScript)) CLayerManager::EnsureScriptInstance();
}

// Same order as layer_script_begin, but for the end script; the two are stored and tested
// independently.
void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_script_end")) return;
    CLayer* l = Layer0(args);
    if (!l) return;
    l->SetEndScript(&args[1]);
    if (RunsScript(l->m_endScript)) CLayerManager::EnsureScriptInstance();
}

// The shader id is stored without a check that such a shader exists. layer_get_shader later wraps
// the same number in a shader reference.
void F_LayerShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_shader")) return;
    if (CLayer* l = Layer0(args)) l->m_shaderID = ZVGetInt32(args, 1);
}

// Returns the stored value as it is, a number or a script struct. The reference -1 appears only
// when the count is wrong or the layer is missing.
void F_LayerGetScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, kScriptRefTag, -1);
    if (WrongCount(argc, 1, "layer_get_script_begin")) return;
    if (CLayer* l = Layer0(args)) {
        // The default written above is released before the copy, because COPY_RValue fills the
        // target without the old value being needed any more.
        FREE_RValue(&result);
        COPY_RValue(&result, &l->m_beginScript);
    }
}

void F_LayerGetScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, kScriptRefTag, -1);
    if (WrongCount(argc, 1, "layer_get_script_end")) return;
    if (CLayer* l = Layer0(args)) {
        FREE_RValue(&result);
        COPY_RValue(&result, &l->m_endScript);
    }
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, kShaderRefTag, -1);
    if (WrongCount(argc, 1, "layer_get_shader")) return;
    if (CLayer* l = Layer0(args)) SetRef(result, kShaderRefTag, l->m_shaderID);
}

// Changes the room that the layer built-ins work on until it is set again or reset, so a script
// that picks another room should call layer_reset_target_room when done. Whether the room exists
// is not checked here. Nothing is written to the result.
void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CLayerManager::m_nTargetRoom = ZVGetInt32(args, 0);
}

// Gives the stored number as it is, so after layer_reset_target_room this returns -1.
void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, CLayerManager::m_nTargetRoom);
}

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) { CLayerManager::m_nTargetRoom = -1; }

// Wakes the instances that are deactivated on a layer. It relies on the order of the list: with A
// and B active and C and D deactivated behind them, the walk meets D, then C, and stops at B.
void F_LayerActivate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "instance_activate_layer")) return;
    CLayer* l = Layer0(args);
    // Deactivated instances stand at the end of a room layer: the walk from
    // the end meets exactly them.
    for (CLayerElementBase* e = l ? l->m_pLastElement : nullptr; e; e = e->m_pPrev) {
        CInstance* inst = BoundInstance(e);
        if (!inst) continue;
        if (!(inst->m_InstFlags & INSTANCE_DEACTIVATED)) break;
        // The flag changes at once, but the instance is only put on the shared list here and not
        // moved within the layer. The loop depends on that, as it still has to follow e->m_pPrev
        // from this element.
        inst->SetDeactivated(false);
        InstanceList_Add(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, inst);
    }
}

// Mirror of F_LayerActivate: it walks from the front and stops at the first instance already
// deactivated, since the rest behind it are too. It depends on the same order of the list.
void F_LayerDeactivate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "instance_deactivate_layer")) return;
    CLayer* l = Layer0(args);
    for (CLayerElementBase* e = l ? l->m_pFirstElement : nullptr; e; e = e->m_pNext) {
        CInstance* inst = BoundInstance(e);
        if (!inst) continue;
        if (inst->m_InstFlags & INSTANCE_DEACTIVATED) break;
        inst->SetDeactivated(true);
        // Both directions use the same list, so an entry does not say which way the instance went;
        // its INSTANCE_DEACTIVATED flag does.
        InstanceList_Add(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, inst);
    }
}

namespace {

// Advances the running room's layers. Without a running room there is nothing to do, so the
// pointer is tested on each call.
void LayersPhase() {
    if (Run_Room) Run_Room->UpdateLayers();
}

}  // namespace

// Hooks LayersPhase into the main loop under kPhaseLayers. Until this has run, the layers are not
// updated through that phase.
void LayerFunctions_Link() { SetUpdatePhase(kPhaseLayers, LayersPhase); }

// Registers the layer, tile, sequence, particle and text built-ins from one table. A new built-in
// needs a row here to be reachable by name, and two names may share one handler, as
// layer_background_sprite and layer_background_change do.
void InitLayerFunctions() {
    struct Row {
        const char* name;
        BuiltinFn fn;
        // The count handed to Function_Add. It stands apart from the checks in the handlers:
        // F_LayerCreate has 2 here but itself accepts a single argument, so a change to a
        // handler's arguments has to be made in both places.
        int argc;
    };
    // The fixed order of the layer built-ins.
    static const Row kRows[] = {
        {"layer_get_id", F_LayerGetId, 1},
        {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
        {"layer_get_depth", F_LayerGetDepth, 1},
        {"layer_create", F_LayerCreate, 2},
        {"layer_destroy", F_LayerDestroy, 1},
        {"layer_destroy_instances", F_LayerDestroyInstances, 1},
        {"layer_add_instance", F_LayerAddInstance, 2},
        {"layer_has_instance", F_LayerHasInstance, 2},
        {"layer_set_visible", F_LayerSetVisible, 2},
        {"layer_get_visible", F_LayerGetVisible, 1},
        {"layer_exists", F_LayerExists, 1},
        {"layer_x", F_LayerX, 2},
        {"layer_y", F_LayerY, 2},
        {"layer_get_x", F_LayerGetX, 1},
        {"layer_get_y", F_LayerGetY, 1},
        {"layer_hspeed", F_LayerHspeed, 2},
        {"layer_vspeed", F_LayerVspeed, 2},
        {"layer_get_hspeed", F_LayerGetHspeed, 1},
        {"layer_get_vspeed", F_LayerGetVspeed, 1},
        {"layer_get_flexpanel_node", F_LayerGetFlexpanelNode, 1},
        {"layer_script_begin", F_LayerScriptBegin, 2},
        {"layer_script_end", F_LayerScriptEnd, 2},
        {"layer_shader", F_LayerShader, 2},
        {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
        {"layer_get_script_end", F_LayerGetScriptEnd, 1},
        {"layer_get_shader", F_LayerGetShader, 1},
        {"layer_set_target_room", F_LayerSetTargetRoom, 1},
        {"layer_get_target_room", F_LayerGetTargetRoom, 0},
        {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
        {"layer_get_all", F_LayerGetAll, 0},
        {"layer_get_all_elements", F_LayerGetAllElements, 1},
        {"layer_get_name", F_LayerGetName, 1},
        {"layer_depth", F_LayerDepth, 2},
        {"layer_get_element_layer", F_LayerGetElementLayer, 1},
        {"layer_get_element_type", F_LayerGetElementType, 1},
        {"layer_element_move", F_LayerElementMove, 2},
        {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
        {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
        {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
        {"layer_get_type", F_LayerGetType, 1},
        // layer_get_all ... layer_get_type: the queries and moves.
        {"layer_background_get_id", F_LayerBackgroundGetID, 1},
        {"layer_background_exists", F_LayerBackgroundExists, 2},
        {"layer_background_create", F_LayerBackgroundCreate, 2},
        {"layer_background_destroy", F_LayerBackgroundDestroy, 1},
        {"layer_background_visible", F_LayerBackgroundVisible, 2},
        {"layer_background_htiled", F_LayerBackgroundHtiled, 2},
        {"layer_background_vtiled", F_LayerBackgroundVtiled, 2},
        {"layer_background_xscale", F_LayerBackgroundXscale, 2},
        {"layer_background_yscale", F_LayerBackgroundYscale, 2},
        {"layer_background_stretch", F_LayerBackgroundStretch, 2},
        {"layer_background_blend", F_LayerBackgroundBlend, 2},
        {"layer_background_alpha", F_LayerBackgroundAlpha, 2},
        {"layer_background_index", F_LayerBackgroundIndex, 2},
        {"layer_background_speed", F_LayerBackgroundSpeed, 2},
        {"layer_background_sprite", F_LayerBackgroundSprite, 2},
        {"layer_background_change", F_LayerBackgroundSprite, 2},
        {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1},
        {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1},
        {"layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1},
        {"layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1},
        {"layer_background_get_xscale", F_LayerBackgroundGetXscale, 1},
        {"layer_background_get_yscale", F_LayerBackgroundGetYscale, 1},
        {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1},
        {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1},
        {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1},
        {"layer_background_get_index", F_LayerBackgroundGetIndex, 1},
        {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1},
        {"layer_sprite_get_id", F_LayerSpriteGetID, 2},
        {"layer_sprite_exists", F_LayerSpriteExists, 2},
        {"layer_sprite_create", F_LayerSpriteCreate, 4},
        {"layer_sprite_destroy", F_LayerSpriteDestroy, 1},
        {"layer_sprite_change", F_LayerSpriteChange, 2},
        {"layer_sprite_index", F_LayerSpriteIndex, 2},
        {"layer_sprite_speed", F_LayerSpriteSpeed, 2},
        {"layer_sprite_xscale", F_LayerSpriteXScale, 2},
        {"layer_sprite_yscale", F_LayerSpriteYScale, 2},
        {"layer_sprite_angle", F_LayerSpriteAngle, 2},
        {"layer_sprite_blend", F_LayerSpriteBlend, 2},
        {"layer_sprite_alpha", F_LayerSpriteAlpha, 2},
        {"layer_sprite_x", F_LayerSpriteX, 2},
        {"layer_sprite_y", F_LayerSpriteY, 2},
        {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1},
        {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1},
        {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1},
        {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1},
        {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1},
        {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1},
        {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1},
        {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1},
        {"layer_sprite_get_x", F_LayerSpriteGetX, 1},
        {"layer_sprite_get_y", F_LayerSpriteGetY, 1},
        {"instance_activate_layer", F_LayerActivate, 1},
        {"instance_deactivate_layer", F_LayerDeactivate, 1},
        {"layer_tilemap_get_id", F_LayerTilemapGetID, 1},
        {"layer_tilemap_exists", F_LayerTilemapExists, 2},
        {"layer_tilemap_get_colmask", F_LayerTilemapGetColmask, 1},
        {"layer_tilemap_set_colmask", F_LayerTilemapSetColmask, 2},
        {"layer_tilemap_create", F_LayerTilemapCreate, 6},
        {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
        {"tilemap_tileset", F_TilemapTileset, 2},
        {"tilemap_x", F_TilemapX, 2},
        {"tilemap_y", F_TilemapY, 2},
        {"tilemap_set", F_TilemapSet, 4},
        {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
        {"tileset_get_texture", F_TilesetGetTexture, 1},
        {"tileset_get_uvs", F_TilesetGetBaseUV, 1},
        {"tileset_get_name", F_TilesetGetName, 1},
        {"tileset_get_info", F_TilesetGetInfo, 1},
        {"tilemap_get_tileset", F_TilemapGetTileset, 1},
        {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
        {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
        {"tilemap_get_width", F_TilemapGetWidth, 1},
        {"tilemap_get_height", F_TilemapGetHeight, 1},
        {"tilemap_set_width", F_TilemapSetWidth, 2},
        {"tilemap_set_height", F_TilemapSetHeight, 2},
        {"tilemap_get_x", F_TilemapGetX, 1},
        {"tilemap_get_y", F_TilemapGetY, 1},
        {"tilemap_get", F_TilemapGet, 3},
        {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
        {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
        {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
        {"tilemap_clear", F_TilemapClear, 2},
        {"draw_tilemap", F_DrawTilemap, 3},
        {"draw_tile", F_DrawTile, 5},
        {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
        {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
        {"tilemap_set_mask", F_TilemapSetMask, 2},
        {"tilemap_get_mask", F_TilemapGetMask, 1},
        {"tilemap_get_frame", F_TilemapGetFrame, 1},
        {"tile_set_empty", F_TileSetEmpty, 1},
        {"tile_set_index", F_TileSetIndex, 2},
        {"tile_set_flip", F_TileSetFlip, 2},
        {"tile_set_mirror", F_TileSetMirror, 2},
        {"tile_set_rotate", F_TileSetRotate, 2},
        {"tile_get_empty", F_TilemapTileGetEmpty, 1},
        {"tile_get_index", F_TilemapTileGetIndex, 1},
        {"tile_get_flip", F_TilemapTileGetFlip, 1},
        {"tile_get_mirror", F_TilemapTileGetMirror, 1},
        {"tile_get_rotate", F_TilemapTileGetRotate, 1},
        {"layer_tile_exists", F_LayerTileExists, 2},
        {"layer_tile_create", F_LayerTileCreate, 8},
        {"layer_tile_destroy", F_LayerTileDestroy, 1},
        {"layer_tile_change", F_LayerTileChange, 2},
        {"layer_tile_xscale", F_LayerTileXScale, 2},
        {"layer_tile_yscale", F_LayerTileYScale, 2},
        {"layer_tile_blend", F_LayerTileBlend, 2},
        {"layer_tile_alpha", F_LayerTileAlpha, 2},
        {"layer_tile_x", F_LayerTileX, 2},
        {"layer_tile_y", F_LayerTileY, 2},
        {"layer_tile_region", F_LayerTileRegion, 5},
        {"layer_tile_visible", F_LayerTileVisible, 2},
        {"layer_tile_get_sprite", F_LayerTileGetSprite, 1},
        {"layer_tile_get_xscale", F_LayerTileGetXScale, 1},
        {"layer_tile_get_yscale", F_LayerTileGetYScale, 1},
        {"layer_tile_get_blend", F_LayerTileGetBlend, 1},
        {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1},
        {"layer_tile_get_x", F_LayerTileGetX, 1},
        {"layer_tile_get_y", F_LayerTileGetY, 1},
        {"layer_tile_get_region", F_LayerTileGetRegion, 1},
        {"layer_tile_get_visible", F_LayerTileGetVisible, 1},
        {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
        {"layer_sequence_create", F_LayerSequenceCreate, 4},
        {"layer_sequence_destroy", F_LayerSequenceDestroy, 1},
        {"layer_sequence_exists", F_LayerSequenceExists, 2},
        {"layer_sequence_x", F_LayerSequenceX, 2},
        {"layer_sequence_y", F_LayerSequenceY, 2},
        {"layer_sequence_angle", F_LayerSequenceAngle, 2},
        {"layer_sequence_xscale", F_LayerSequenceXscale, 2},
        {"layer_sequence_yscale", F_LayerSequenceYscale, 2},
        {"layer_sequence_headpos", F_LayerSequenceHeadpos, 2},
        {"layer_sequence_headdir", F_LayerSequenceHeaddir, 2},
        {"layer_sequence_pause", F_LayerSequencePause, 1},
        {"layer_sequence_play", F_LayerSequencePlay, 1},
        {"layer_sequence_speedscale", F_LayerSequenceSpeedScale, 2},
        {"layer_sequence_get_x", F_LayerSequenceGetX, 1},
        {"layer_sequence_get_y", F_LayerSequenceGetY, 1},
        {"layer_sequence_get_angle", F_LayerSequenceGetAngle, 1},
        {"layer_sequence_get_xscale", F_LayerSequenceGetXscale, 1},
        {"layer_sequence_get_yscale", F_LayerSequenceGetYscale, 1},
        {"layer_sequence_get_headpos", F_LayerSequenceGetHeadpos, 1},
        {"layer_sequence_get_headdir", F_LayerSequenceGetHeaddir, 1},
        {"layer_sequence_get_sequence", F_LayerSequenceGetSequence, 1},
        {"layer_sequence_get_instance", F_LayerSequenceGetInstance, 1},
        {"layer_sequence_is_paused", F_LayerSequenceIsPaused, 1},
        {"layer_sequence_is_finished", F_LayerSequenceIsFinished, 1},
        {"layer_sequence_get_speedscale", F_LayerSequenceGetSpeedScale, 1},
        {"layer_sequence_get_length", F_LayerSequenceGetLength, 1},
        {"sequence_instance_exists", F_SequenceInstanceExists, 1},
        {"layer_particle_xscale", F_LayerParticleXScale, 2},
        {"layer_particle_yscale", F_LayerParticleYScale, 2},
        {"layer_particle_angle", F_LayerParticleAngle, 2},
        {"layer_particle_blend", F_LayerParticleBlend, 2},
        {"layer_particle_alpha", F_LayerParticleAlpha, 2},
        {"layer_particle_x", F_LayerParticleX, 2},
        {"layer_particle_y", F_LayerParticleY, 2},
        {"layer_particle_get_id", F_LayerParticleGetID, 2},
        {"layer_particle_get_instance", F_LayerParticleGetInstance, 1},
        {"layer_particle_get_system", F_LayerParticleGetSystem, 1},
        {"layer_particle_get_xscale", F_LayerParticleGetXScale, 1},
        {"layer_particle_get_yscale", F_LayerParticleGetYScale, 1},
        {"layer_particle_get_angle", F_LayerParticleGetAngle, 1},
        {"layer_particle_get_blend", F_LayerParticleGetBlend, 1},
        {"layer_particle_get_alpha", F_LayerParticleGetAlpha, 1},
        {"layer_particle_get_x", F_LayerParticleGetX, 1},
        {"layer_particle_get_y", F_LayerParticleGetY, 1},
        {"layer_text_get_id", F_LayerTextGetID, 2},
        {"layer_text_exists", F_LayerTextExists, 2},
        {"layer_text_create", F_LayerTextCreate, 5},
        {"layer_text_destroy", F_LayerTextDestroy, 1},
        {"layer_text_x", F_LayerTextX, 2},
        {"layer_text_y", F_LayerTextY, 2},
        {"layer_text_angle", F_LayerTextAngle, 2},
        {"layer_text_xscale", F_LayerTextXscale, 2},
        {"layer_text_yscale", F_LayerTextYscale, 2},
        {"layer_text_blend", F_LayerTextBlend, 2},
        {"layer_text_alpha", F_LayerTextAlpha, 2},
        {"layer_text_font", F_LayerTextFont, 2},
        {"layer_text_xorigin", F_LayerTextXorigin, 2},
        {"layer_text_yorigin", F_LayerTextYorigin, 2},
        {"layer_text_origin", F_LayerTextOrigin, 2},
        {"layer_text_text", F_LayerTextText, 2},
        {"layer_text_halign", F_LayerTextHalign, 2},
        {"layer_text_valign", F_LayerTextValign, 2},
        {"layer_text_charspacing", F_LayerTextCharspacing, 2},
        {"layer_text_linespacing", F_LayerTextLinespacing, 2},
        {"layer_text_paragraphspacing", F_LayerTextParagraphspacing, 2},
        {"layer_text_framew", F_LayerTextFramew, 2},
        {"layer_text_frameh", F_LayerTextFrameh, 2},
        {"layer_text_wrap", F_LayerTextWrap, 2},
        {"layer_text_wrapmode", F_LayerTextWrapMode, 2},
        {"layer_text_get_x", F_LayerTextGetX, 1},
        {"layer_text_get_y", F_LayerTextGetY, 1},
        {"layer_text_get_xscale", F_LayerTextGetXscale, 1},
        {"layer_text_get_yscale", F_LayerTextGetYscale, 1},
        {"layer_text_get_angle", F_LayerTextGetAngle, 1},
        {"layer_text_get_blend", F_LayerTextGetBlend, 1},
        {"layer_text_get_alpha", F_LayerTextGetAlpha, 1},
        {"layer_text_get_font", F_LayerTextGetFont, 1},
        {"layer_text_get_xorigin", F_LayerTextGetXorigin, 1},
        {"layer_text_get_yorigin", F_LayerTextGetYorigin, 1},
        {"layer_text_get_origin", F_LayerTextGetorigin, 1},
        {"layer_text_get_text", F_LayerTextGetText, 1},
        {"layer_text_get_halign", F_LayerTextGetHalign, 1},
        {"layer_text_get_valign", F_LayerTextGetValign, 1},
        {"layer_text_get_charspacing", F_LayerTextGetCharspacing, 1},
        {"layer_text_get_linespacing", F_LayerTextGetLinespacing, 1},
        {"layer_text_get_paragraphspacing", F_LayerTextGetParagraphspacing, 1},
        {"layer_text_get_framew", F_LayerTextGetFramew, 1},
        {"layer_text_get_frameh", F_LayerTextGetFrameh, 1},
        {"layer_text_get_wrap", F_LayerTextGetWrap, 1},
        {"layer_text_get_wrapmode", F_LayerTextGetWrapMode, 1},
    };
    // Rows are added in table order. The table is static and the names are string literals, so the
    // name pointers stay valid after this function returns.
    for (const Row& r : kRows) Function_Add(r.name, r.fn, r.argc, true);
}
