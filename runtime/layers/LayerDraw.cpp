// The layer walk, the draw-event runners and the drawers of the simple
// element kinds.
#include "runtime/layers/LayerDraw.h"
#include "runtime/graphics/BatchVertices.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/SavedFields.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerText.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"

// Walks the current room's layers from the last back to the first and draws their elements or runs
// one draw event on their instances. A visited layer is bracketed in a fixed order: effect begin,
// shader, begin script, contents, end script, shader reset, effect end, so scripts run under the
// layer's shader and effect calls outside it. DrawRoomLayers sends elements through ElementWalk to
// a drawer per kind, while the two event runners first ask ChooseWalk whether a walk is needed at
// all. Tilemaps, sequences, particles and effects go through the installed hooks and do nothing
// without them. The passes also share g_roomExtents, the scissor rectangle and the current-event
// globals, which are put back after script and effect calls.
int64_t g_LayerScissorChanges = 0;

namespace {

// Held by value, and each callback is tested for null before it is called, so a partly filled set
// is valid.
LayerDrawHooks s_hooks;

// An instance that draws and runs draw events: visible, and neither
// removed, deactivated nor provisionally dead.
constexpr uint32_t kDrawableMask = 0x100013u;
// InstanceWalk relies on this: it looks at the deactivated bit only after Drawable has failed. If
// the bit left the mask, a deactivated instance could run its event and the early end of a
// room-space walk would be missed.
static_assert((kDrawableMask & INSTANCE_DEACTIVATED) != 0, "a deactivated instance is never drawable");
// The compare needs the visible bit set and the other bits of the mask clear at once, so one
// masked test stands for several separate ones. Flags outside the mask have no influence.
bool Drawable(uint32_t flags) { return (flags & kDrawableMask) == INSTANCE_VISIBLE; }
bool Drawable(const CInstance* inst) { return Drawable(uint32_t(inst->m_InstFlags)); }

// Asked by ChooseWalk to decide whether a pass is worth starting. Whether an instance really runs
// its event is decided later by Drawable.
bool Gone(const CInstance* inst) { return (inst->m_InstFlags & INSTANCE_GONE_MASK) != 0; }

void SetLayerDepth(const CLayer* layer) {
    // While a depth is forced, it replaces the depth of whichever layer is being drawn, so layers
    // no longer differ in depth.
    GR_3D_Set_Depth(CLayerManager::m_ForceDepth ? CLayerManager::m_ForcedDepth : float(layer->m_depth));
}

// The objects that have the event, from the per-event tables.
int EventObjectCount(int type, int number) {
    // The accepted ranges are 15 types by 256 numbers. Anything outside counts as zero objects,
    // which keeps ChooseWalk from going on to index the tables with it.
    if (type < 0 || type > 14 || number < 0 || number > 255) return 0;
    return obj_numb_event[type][number];
}
int EventObject(int type, int number, int i) {
    // There is no range check here: the caller must already have got a positive count from
    // EventObjectCount for the same type and number.
    const SObjectEventList& list = obj_has_event[type][number];
    return list.m_pObjects && i < list.m_capacity ? list.m_pObjects[i] : -1;
}

CInstance* FirstInstance(const CObjectKT* obj) {
    // Accepts a null object, so the result of a lookup can be passed straight in. An object
    // without instances also gives null.
    return obj && obj->m_pFirstInstance ? obj->m_pFirstInstance->m_pInstance : nullptr;
}

// Whether an object has the event a pass runs. The frame's passes are Draw
// events of a few fixed numbers; with the number known when the walk is
// compiled, the test of each instance's object is one bit (HasEventRecursive
// inlined with constants), not the number's range and word worked out anew.
template <int Number>
struct DrawEventOf {
    bool operator()(const CObjectKT* obj) const { return obj->HasEventRecursive(EVENT_DRAW, Number); }
};
struct EventOf {
    int type, number;
    bool operator()(const CObjectKT* obj) const { return obj->HasEventRecursive(type, number); }
};

// Calls run with the test for (type, number): a fixed-number one for the
// Draw events the frame's passes run (Draw GUI 64, Draw Begin and End 72
// and 73, Draw GUI Begin and End 74 and 75, Pre- and Post-Draw 76 and 77),
// the general one for any other.
template <typename Run>
void WithEventTest(int type, int number, Run run) {
    // The choice affects speed only: both kinds of test ask HasEventRecursive the same question.
    // Because each test is its own type, InstanceWalk is instantiated once per listed number and
    // once for the general case.
    if (type == EVENT_DRAW) {
        switch (number) {
            case 64:
                return run(DrawEventOf<64>{});
            case 72:
                return run(DrawEventOf<72>{});
            case 73:
                return run(DrawEventOf<73>{});
            case 74:
                return run(DrawEventOf<74>{});
            case 75:
                return run(DrawEventOf<75>{});
            case 76:
                return run(DrawEventOf<76>{});
            case 77:
                return run(DrawEventOf<77>{});
            default:
                break;
        }
    }
    // Also reached by Draw events whose number is not listed, such as number 0.
    run(EventOf{type, number});
}

// The event on every instance element of the layer in list order. A room-space
// layer keeps its active instances first, so its walk ends at the first
// deactivated instance or other element; other layers skip those.
template <typename HasEvent, typename BeforeEvent>
void InstanceWalk(CLayer* layer, int type, int number, HasEvent hasEvent, BeforeEvent before) {
    const bool roomSpace = layer->m_type == LAYER_SPACE_ROOM;
    for (CLayerElementBase* e = layer->m_pFirstElement; e;) {
        // Read before the event runs, because script code may change the list and e is not touched
        // again afterwards.
        CLayerElementBase* next = e->m_pNext;
        if (e->m_type == LAYER_ELEMENT_INSTANCE) {
            CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            if (inst) {
                // One test passes every drawable instance (a deactivated one
                // is never drawable); only the others are asked why.
                const uint32_t flags = inst->m_InstFlags;
                if (!Drawable(flags)) {
                    // In a room-space layer the rest of the list holds nothing to run, so the
                    // whole walk ends here. An instance that is merely invisible does not end it;
                    // the walk moves on to the next element.
                    if (roomSpace && (flags & INSTANCE_DEACTIVATED)) return;
                } else if (inst->m_pObject && hasEvent(inst->m_pObject)) {
                    // Called only when an event is certain to follow. ExecutePreDrawEvent depends
                    // on this to clear the window no earlier than the first event that really
                    // runs.
                    before();
                    Perform_Event(inst, inst, type, number);
                }
            }
        } else if (roomSpace) {
            return;
        }
        e = next;
    }
}

// Where the walk of a pass decides: no event anywhere (nothing), exactly one
// instance with the event (its own layer only), or the whole walk.
enum class Walk { kNone, kSingle, kAll };
Walk ChooseWalk(int type, int number, CInstance** single) {
    *single = nullptr;
    // Once the script instance exists, layers may have begin and end scripts to run even when they
    // hold no instance with the event, so none of the shortcuts below may be taken.
    if (CLayerManager::m_pScriptInstance) return Walk::kAll;
    const int count = EventObjectCount(type, number);
    if (count < 1) return Walk::kNone;
    if (count == 1) {
        const CObjectKT* obj = Object_Data(EventObject(type, number, 0));
        CInstance* first = FirstInstance(obj);
        // The head of the object's instance list stands for the object here: a missing or gone
        // head means there is nothing to walk.
        if (!first || Gone(first)) return Walk::kNone;
        // A second list entry rules out the single case, since the instances may be on different
        // layers. With exactly one entry, the caller can go straight to that instance's layer.
        if (obj->m_pFirstInstance->m_pNext) return Walk::kAll;
        *single = first;
        return Walk::kSingle;
    }
    // With several objects the walk is needed as soon as one of them has a live head instance. No
    // count is made, since any hit already forces the full walk.
    for (int i = 0; i < count; ++i) {
        const CInstance* first = FirstInstance(Object_Data(EventObject(type, number, i)));
        if (first && !Gone(first)) return Walk::kAll;
    }
    return Walk::kNone;
}

void SetScissor(int x, int y, int w, int h) {
    // Vertices already batched belong to the old rectangle. Without the flush they would be drawn
    // later and cut by the new one.
    Graphics::Flush();
    Graphics::ScissorRect(x, y, w, h);
    ++g_LayerScissorChanges;
}

// The scissor rectangle of a clip rectangle in the layer's coordinates.
void ApplyClip(const CLayer* layer, const float* clip) {
    // Scale stays 1 unless the layer is in view space with an active camera. A view size of zero
    // also leaves it at 1, which avoids a division by zero.
    float sx = 1, sy = 1;
    if (layer->m_type == LAYER_SPACE_VIEW) {
        if (const CCamera* c = g_CM.GetActiveCamera()) {
            if (c->GetViewWidth() != 0) sx = float(g_ViewPortW) / c->GetViewWidth();
            if (c->GetViewHeight() != 0) sy = float(g_ViewPortH) / c->GetViewHeight();
        }
    }
    const bool views = Run_Room && Run_Room->m_enableViews;
    const float ox = views ? float(g_ViewPortX) : 0, oy = views ? float(g_ViewPortY) : 0;
    // For a view-space layer with a 640 wide port on a 320 wide camera view, sx is 2. A clip from
    // x 10 to 109 then starts at 20, plus the port's x when views are enabled.
    float x = clip[0] * sx + ox, y = clip[1] * sy + oy;
    // The right and bottom edges are inclusive, hence the added 1: a clip from 10 to 109 is 100
    // wide, and at a scale of 2 becomes 200.
    float w = (clip[2] - clip[0] + 1) * sx, h = (clip[3] - clip[1] + 1) * sy;
    if (layer->m_type == LAYER_SPACE_GUI) {
        float x0, y0, x1, y1;
        // Both corners are converted and the size is taken from their difference, so any scaling
        // between GUI and window reaches the width and height as well as the position.
        GUIToWindow(x, y, &x0, &y0);
        GUIToWindow(x + w, y + h, &x1, &y1);
        x = x0;
        y = y0;
        w = x1 - x0;
        h = y1 - y0;
    }
    SetScissor(int(x), int(y), int(w), int(h));
}

// Compares by value, not by address, so neighbouring elements with equal but separately stored
// rectangles share one scissor change and one flush.
bool SameClip(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

// An instance element of the layer walk: its Draw event, or else its sprite.
// Inlined in the walk, which meets every instance of the room's layers.
inline void DrawInstanceElement(CLayerElementBase* element) {
    CInstance* inst = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
    if (!inst) return;
    const uint32_t flags = inst->m_InstFlags;
    if (!Drawable(flags) || !inst->m_pObject) return;
    constexpr uint32_t kSequenceDrawn = INSTANCE_SEQUENCE_PAIR | INSTANCE_DRAWN_BY_SEQUENCE;
    // Both bits are needed to skip the instance; with only one of them set it is still drawn here.
    if ((flags & kSequenceDrawn) == kSequenceDrawn) return;
    // A Draw event replaces the default drawing: this branch returns without touching the sprite,
    // so the event itself must draw it if it is to appear.
    if (inst->m_pObject->HasEventRecursive(EVENT_DRAW, 0)) {
        // A skeletal sprite drawn by the event poses and sends its animation
        // events for the instance whose Draw event this is.
        CInstance* const saved = g_pSkeletonDrawInstance;
        g_pSkeletonDrawInstance = inst;
        Perform_Event(inst, inst, EVENT_DRAW, 0);
        g_pSkeletonDrawInstance = saved;
        return;
    }
    // Most instances without a Draw event have no sprite either: a negative
    // index is never a sprite, so the table is not asked.
    const int32_t spriteIndex = inst->i_spriteindex;
    if (spriteIndex < 0) return;
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite) return;
    if (flags & INSTANCE_PLAIN_DRAW)
        sprite->DrawSimple(inst);
    else
        sprite->Draw(inst);
}

void DrawElement(const float* rect, CLayer* layer, CLayerElementBase* e) {
    switch (e->m_type) {
        case LAYER_ELEMENT_BACKGROUND:
            DrawLayerBackgroundElement(rect, layer, e);
            break;
        case LAYER_ELEMENT_INSTANCE:
            DrawInstanceElement(e);
            break;
        case LAYER_ELEMENT_OLDTILEMAP:
            DrawLayerOldTilemapElement(rect, layer, e);
            break;
        case LAYER_ELEMENT_SPRITE:
            DrawLayerSpriteElement(rect, layer, e);
            break;
        case LAYER_ELEMENT_TILEMAP:
            // Without the hook the element is passed over silently, and so is a sequence below.
            // Element types with no case draw nothing either.
            if (s_hooks.drawTilemap) s_hooks.drawTilemap(rect, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
            break;
        case LAYER_ELEMENT_PARTICLE:
            DrawLayerParticleElement(rect, layer, e);
            break;
        case LAYER_ELEMENT_TILE:
            DrawLayerTileElement(rect, layer, e);
            break;
        case LAYER_ELEMENT_SEQUENCE:
            if (s_hooks.drawSequence) s_hooks.drawSequence(rect, layer, static_cast<CLayerSequenceElement*>(e));
            break;
        case LAYER_ELEMENT_TEXT:
            DrawLayerTextElement(rect, layer, static_cast<CLayerTextElement*>(e));
            break;
        default:
            break;
    }
}

// Draws the layer's elements; true when a clip rectangle was applied.
bool ElementWalk(const float* rect, CLayer* layer, const GLScissorRect& remembered) {
    // The clip now in force, or null when the remembered scissor is. For elements clipped by R, by
    // an equal R and then by nothing, the scissor is set once for the first, left alone for the
    // second and put back for the third.
    const float* applied = nullptr;
    bool clipped = false;
    for (CLayerElementBase* e = layer->m_pFirstElement; e;) {
        CLayerElementBase* next = e->m_pNext;
        // Disabled elements are passed over before the clip is looked at, so they cost no scissor
        // change or flush.
        if (!e->m_bEnabled) {
            e = next;
            continue;
        }
        if (!e->m_pClipRect) {
            if (applied) {
                SetScissor(remembered.x, remembered.y, remembered.w, remembered.h);
                applied = nullptr;
            }
        } else if (!applied || !SameClip(applied, e->m_pClipRect)) {
            ApplyClip(layer, e->m_pClipRect);
            applied = e->m_pClipRect;
            // Stays true even if a later element without a clip has already put the scissor back.
            // The caller then sets the remembered rectangle once more, which is harmless.
            clipped = true;
        }
        if (e->m_type == LAYER_ELEMENT_INSTANCE && layer->m_type == LAYER_SPACE_ROOM) {
            const CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            // Deactivated instances sit at the end of a room-space layer.
            if (inst && (inst->m_InstFlags & INSTANCE_DEACTIVATED)) break;
        }
        DrawElement(rect, layer, e);
        e = next;
    }
    return clipped;
}

// Effect and script calls overwrite these three globals. Saving them per call lets such calls
// nest, each putting back what its caller had.
void SaveEventContext(int saved[3]) {
    saved[0] = Current_Object;
    saved[1] = Current_Event_Type;
    saved[2] = Current_Event_Number;
}
void RestoreEventContext(const int saved[3]) {
    Current_Object = saved[0];
    Current_Event_Type = saved[1];
    Current_Event_Number = saved[2];
}

// The fill of a background without a sprite: the whole target in its colour.
void FillTarget(uint32_t colour) {
    // The same pixels as the rectangle below, for a fraction of its cost.
    if (!g_NextActiveUserShader && Graphics::ClearInsteadOfWholeTargetFill(colour)) return;
    float world[16], view[16], proj[16];
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, proj);
    const zvMatrix identity;
    // With all three matrices set to identity, the corners below are already clip coordinates, and
    // -1 to 1 covers the whole target whatever the camera is.
    Graphics::SetMatrices(identity.m, identity.m, identity.m);
    g_States.SaveStates();
    // Culling and fog are switched off so that neither the winding of the strip nor the depth of 1
    // can drop or tint the fill.
    g_States.SetRenderState(eRS_CullMode, 0);
    g_States.SetRenderState(eRS_FogEnable, 0);
    static const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    void* white = g_SolidWhiteTexturePtr ? g_SolidWhiteTexturePtr->pTexture : nullptr;
    // A user shader may sample a texture, so it gets the white one with coordinates across the
    // quad: corner -1 maps to 0 and corner 1 maps to 1. Without a shader or a white texture, the
    // smaller untextured vertex is used.
    if (g_NextActiveUserShader && white) {
        if (auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, white, 24, 4)))
            for (int i = 0; i < 4; ++i)
                v[i] = {
                    corners[i][0], corners[i][1], 1, colour, (corners[i][0] + 1) * 0.5f, (corners[i][1] + 1) * 0.5f};
    } else {
        if (auto* v = static_cast<ColouredVertex*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 16, 4))) {
            for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], 1, colour};
            Graphics::NoteWholeTargetFill(colour);
        }
    }
    // The quad must be drawn while the identity matrices and the changed states are still in
    // force, so this comes before both restores.
    Graphics::Flush();
    Graphics::SetMatrices(world, view, proj);
    // The stage textures stay as they are: the one saved may be the target
    // being drawn into (the application surface, drawn to the window at the
    // end of the last frame), and the next batch binds its own texture.
    g_States.RestoreStates(false);
}

bool LegacyTileOverlaps(const float* rect, float x, float y, float w, float h) {
    // A negative scale gives a negative size, so the edges are sorted before comparing: x 100 with
    // width -32 spans 68 to 100. Boxes that only touch the rectangle count as overlapping.
    const float x2 = x + w, y2 = y + h;
    return rect[2] >= std::min(x, x2) && rect[3] >= std::min(y, y2) && std::max(x, x2) >= rect[0] &&
           std::max(y, y2) >= rect[1];
}

}  // namespace

// Replaces the whole set, so a callback left null in the argument switches off one that was
// installed before.
void LayerDraw_SetHooks(const LayerDrawHooks& hooks) { s_hooks = hooks; }
const LayerDrawHooks& LayerDraw_Hooks() { return s_hooks; }

void ExecuteEffectFunction(CLayer* layer, const char* method, int32_t type, int32_t number) {
    // The flag the step applied, not the one a script asked for since: a
    // switch takes hold at the next step, for the step and the drawing alike.
    if (!layer || !s_hooks.callEffect || !layer->m_effectApplied) return;
    // An undefined effect value means that the layer has no effect to call.
    if (KIND_OF(&layer->m_effect) == KIND_UNDEFINED) return;
    int saved[3];
    SaveEventContext(saved);
    // During the call the current object is the layer's id, not an object index.
    Current_Object = layer->m_id;
    Current_Event_Type = type;
    Current_Event_Number = number;
    s_hooks.callEffect(&layer->m_effect, method, layer->m_id);
    RestoreEventContext(saved);
}

// An id of -1 means the layer has no shader and leaves everything as it is. An id in range whose
// shader cannot be found also keeps the current one, while an id out of range raises an error.
void SetLayerShader(int32_t shaderID) {
    if (shaderID == -1) return;
    if (shaderID >= 0 && shaderID < g_ShaderTotal) {
        if (Shader* shader = GetShader(shaderID)) Shader_Set(shader);
    } else {
        ZVError("Illegal shader handle");
        return;
    }
    if (g_ShaderDirty) FlushShader();
}

void ResetLayerShader(int32_t shaderID) {
    if (shaderID == -1) return;
    // Primitives still in the batch belong to the layer's shader and must be drawn before it is
    // taken away. The reset goes to no shader at all, not to one that was active before the layer.
    Graphics::Flush();
    if (g_NextActiveUserShader) Shader_Set(nullptr);
    if (g_ShaderDirty) FlushShader();
}

void ExecuteLayerScript(int32_t layerID, RValue* script, int32_t type, int32_t number) {
    if (!script) return;
    int saved[3];
    SaveEventContext(saved);
    Current_Object = layerID;
    Current_Event_Type = type;
    Current_Event_Number = number;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    // A struct value is called directly, with the instance held by g_CM as self. Other values are
    // read as a script id and run on the layer manager's own script instance.
    if (KIND_OF(script) == KIND_STRUCT) {
        Call_RValue(g_CM.m_pScriptInstance, &result, script, 0, nullptr);
    } else {
        const int32_t id = saved::ScriptWord(script);
        if (id != -1) {
            // Created only when a layer really has a script to run. From then on ChooseWalk picks
            // the full walk for the event passes.
            CLayerManager::EnsureScriptInstance();
            CInstance* self = CLayerManager::m_pScriptInstance;
            // The shared script instance is placed on this layer for the length of the call and
            // taken off again afterwards, so it belongs to no layer between calls.
            self->m_InstFlags |= INSTANCE_ON_LAYER;
            self->i_layerid = layerID;
            // Ids below 100000 are shifted into the script range: 7 becomes 100007, while 100007
            // is passed on unchanged.
            Script_Perform(id < 100000 ? id + 100000 : id, self, self, 0, &result, nullptr);
            self->m_InstFlags &= ~INSTANCE_ON_LAYER;
            self->i_layerid = -1;
        }
    }
    // The return value is not used, but it may own memory and has to be released.
    FREE_RValue(&result);
    RestoreEventContext(saved);
}

void DrawRoomLayers(const float* rect, int32_t spaceMask) {
    if (!Run_Room) return;
    std::copy(rect, rect + 4, g_roomExtents);
    // Taken once, before any layer is drawn, so clips are always undone to the rectangle the pass
    // started with.
    const GLScissorRect remembered = g_scissorRect;
    for (CLayer* layer = Run_Room->m_pLastLayer; layer;) {
        // Read before any script, effect or event of this layer runs, since these may alter the
        // layer list.
        CLayer* prev = layer->m_pPrev;
        if (!layer->m_visible || !(layer->m_type & spaceMask)) {
            layer = prev;
            continue;
        }
        SetLayerDepth(layer);
        layer->SetView();
        ExecuteEffectFunction(layer, "layer_begin", EVENT_DRAW, 0);
        // Set after the effect's begin call and reset before its end call, so neither of them runs
        // under the layer's own shader.
        SetLayerShader(layer->m_shaderID);
        ExecuteLayerScript(layer->m_id, &layer->m_beginScript, EVENT_DRAW, 0);
        if (ElementWalk(rect, layer, remembered)) SetScissor(remembered.x, remembered.y, remembered.w, remembered.h);
        ExecuteLayerScript(layer->m_id, &layer->m_endScript, EVENT_DRAW, 0);
        ResetLayerShader(layer->m_shaderID);
        ExecuteEffectFunction(layer, "layer_end", EVENT_DRAW, 0);
        layer->RestoreView();
        layer = prev;
    }
    Graphics::Flush();
}

void ExecuteDrawEvent(const float* rect, int32_t type, int32_t number, int32_t spaceMask) {
    std::copy(rect, rect + 4, g_roomExtents);
    if (!Run_Room) return;
    // When this is true ChooseWalk has returned kAll, which is why the single-instance path below
    // has no script calls.
    const bool scripts = CLayerManager::m_pScriptInstance != nullptr;
    CInstance* single = nullptr;
    const Walk walk = ChooseWalk(type, number, &single);
    if (walk == Walk::kNone) return;
    if (walk == Walk::kSingle) {
        CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, single->i_layerid);
        if (!layer || !layer->m_visible || !(layer->m_type & spaceMask)) return;
        layer->SetView();
        ExecuteEffectFunction(layer, "layer_begin", type, number);
        SetLayerShader(layer->m_shaderID);
        // Tested again here because ChooseWalk only ruled out gone instances, and the effect's
        // begin call may have changed this one. If the test fails, the effect and shader calls
        // around it have still been made.
        if (Drawable(single) && single->m_pObject && single->m_pObject->HasEventRecursive(type, number)) {
            SetLayerDepth(layer);
            Perform_Event(single, single, type, number);
        }
        ResetLayerShader(layer->m_shaderID);
        ExecuteEffectFunction(layer, "layer_end", type, number);
        layer->RestoreView();
        return;
    }
    for (CLayer* layer = Run_Room ? Run_Room->m_pLastLayer : nullptr; layer;) {
        CLayer* prev = layer->m_pPrev;
        if (layer->m_visible && (layer->m_type & spaceMask)) {
            layer->SetView();
            ExecuteEffectFunction(layer, "layer_begin", type, number);
            SetLayerShader(layer->m_shaderID);
            if (scripts) ExecuteLayerScript(layer->m_id, &layer->m_beginScript, type, number);
            // Set after the begin script, so the events start at the layer's depth even if the
            // script changed the current depth.
            SetLayerDepth(layer);
            WithEventTest(type, number, [&](auto hasEvent) { InstanceWalk(layer, type, number, hasEvent, [] {}); });
            if (scripts) ExecuteLayerScript(layer->m_id, &layer->m_endScript, type, number);
            ResetLayerShader(layer->m_shaderID);
            ExecuteEffectFunction(layer, "layer_end", type, number);
            layer->RestoreView();
        }
        layer = prev;
    }
}

// Returns true only when the window was cleared here, so false means no clear has been done.
// Unlike ExecuteDrawEvent it takes no space mask, and it leaves the view and the depth alone.
bool ExecutePreDrawEvent(const float* rect, int32_t type, int32_t number, bool clearFirst) {
    std::copy(rect, rect + 4, g_roomExtents);
    if (!Run_Room) return false;
    CInstance* single = nullptr;
    const Walk walk = ChooseWalk(type, number, &single);
    if (walk == Walk::kNone) return false;
    bool cleared = false;
    auto clearOnce = [&] {
        // With clearFirst set and two instances having the event, the first one clears and sets
        // cleared, and the second draws on top. If no event runs, nothing is cleared.
        if (clearFirst && !cleared) {
            GR_Draw_Clear(GR_Window_Get_Color());
            cleared = true;
        }
    };
    if (walk == Walk::kSingle) {
        CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, single->i_layerid);
        if (!layer || !layer->m_visible) return false;
        ExecuteEffectFunction(layer, "layer_begin", type, number);
        SetLayerShader(layer->m_shaderID);
        ExecuteLayerScript(layer->m_id, &layer->m_beginScript, type, number);
        bool ran = false;
        if (Drawable(single) && single->m_pObject && single->m_pObject->HasEventRecursive(type, number)) {
            clearOnce();
            Perform_Event(single, single, type, number);
            ran = true;
        }
        ExecuteLayerScript(layer->m_id, &layer->m_endScript, type, number);
        ResetLayerShader(layer->m_shaderID);
        ExecuteEffectFunction(layer, "layer_end", type, number);
        // Equals cleared on this path, since clearOnce was called exactly when the event ran.
        return ran && clearFirst;
    }
    for (CLayer* layer = Run_Room->m_pLastLayer; layer;) {
        CLayer* prev = layer->m_pPrev;
        if (layer->m_visible) {
            ExecuteEffectFunction(layer, "layer_begin", type, number);
            SetLayerShader(layer->m_shaderID);
            ExecuteLayerScript(layer->m_id, &layer->m_beginScript, type, number);
            WithEventTest(type, number, [&](auto hasEvent) { InstanceWalk(layer, type, number, hasEvent, clearOnce); });
            ExecuteLayerScript(layer->m_id, &layer->m_endScript, type, number);
            ResetLayerShader(layer->m_shaderID);
            ExecuteEffectFunction(layer, "layer_end", type, number);
        }
        // An event or script may have left no current room, and then the saved prev must not be
        // followed.
        if (!Run_Room) break;
        layer = prev;
    }
    return cleared;
}

void DrawLayerInstanceElement(const float*, CLayer*, CLayerElementBase* element) { DrawInstanceElement(element); }

void DrawLayerBackgroundElement(const float* rect, CLayer* layer, CLayerElementBase* element) {
    const CBackKT2* back = static_cast<CLayerBackgroundElement*>(element)->m_pBackground;
    if (!back || !back->m_visible) return;
    CSprite* sprite = Sprite_Data(back->m_index);
    if (!sprite) {
        // Alpha is cut down, not rounded, and held within a byte: 0.5 gives 127.5 and so 127. It
        // then takes the place of the top byte of the blend colour.
        const float a = std::clamp(std::trunc(back->m_alpha * 255.0f), 0.0f, 255.0f);
        FillTarget((back->m_blend & 0xFFFFFFu) | (uint32_t(a) << 24));
        return;
    }
    // Raised before the origin changes, so a caught error leaves the sprite as it was.
    if (sprite->NineSliceEnabled()) ZVError("Background can't draw sprites that have nine-slice drawing enabled\n");
    float xs = back->m_xscale, ys = back->m_yscale;
    if (back->m_stretch && Run_Room) {
        // Stretching replaces the background's own scale so that one copy spans the room: a 640
        // wide sprite in a 1280 wide room gets a scale of 2.
        xs = float(Run_Room->m_width) / float(sprite->m_width);
        ys = float(Run_Room->m_height) / float(sprite->m_height);
    }
    const int32_t ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
    // With a zero origin the tiling starts exactly at the layer's offset. The sprite comes from
    // the shared table, so its origin has to be put back after the draw or other users would see
    // it moved.
    sprite->m_xOrigin = sprite->m_yOrigin = 0;
    sprite->DrawTiled(std::trunc(back->m_imageIndex), layer->m_xoffset, layer->m_yoffset, xs, ys, back->m_htiled,
                      back->m_vtiled, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], back->m_blend,
                      back->m_alpha);
    sprite->m_xOrigin = ox;
    sprite->m_yOrigin = oy;
}

void DrawLayerOldTilemapElement(const float* rect, CLayer* layer, CLayerElementBase* element) {
    auto* list = static_cast<CLayerOldTilemapElement*>(element);
    for (const CTileSlab* slab = list->m_pFirstSlab; slab; slab = slab->m_pNext) {
        // Bounded by the slab's fixed capacity as well as its count, so a count that is too large
        // cannot read past the array.
        for (int i = 0; i < slab->m_count && i < CTileSlab::kTiles; ++i) {
            const CLegacyTile& t = slab->m_tiles[i];
            if (!t.visible) continue;
            const CSprite* sprite = Sprite_Data(t.index);
            if (!sprite) continue;
            const float x = t.x + layer->m_xoffset, y = t.y + layer->m_yoffset;
            // The size tested is the scaled one, with its sign, as a mirrored tile extends to the
            // other side of its position. Tiles wholly outside the rectangle never reach the
            // batch.
            if (!LegacyTileOverlaps(rect, x, y, float(t.w) * t.xscale, float(t.h) * t.yscale)) continue;
            sprite->DrawPart(0, float(t.xo), float(t.yo), float(t.w), float(t.h), x, y, t.xscale, t.yscale, t.blend,
                             t.alpha);
        }
    }
}

void DrawLayerTileElement(const float* rect, CLayer* layer, CLayerElementBase* element) {
    const auto* t = static_cast<CLayerTileElement*>(element);
    if (!t->m_visible) return;
    const CSprite* sprite = Sprite_Data(t->m_index);
    if (!sprite) return;
    const float x = t->m_x + layer->m_xoffset, y = t->m_y + layer->m_yoffset;
    // The same test as for the tiles in slabs, applied to the single tile this element holds.
    if (!LegacyTileOverlaps(rect, x, y, float(t->m_w) * t->m_xscale, float(t->m_h) * t->m_yscale)) return;
    sprite->DrawPart(0, float(t->m_xo), float(t->m_yo), float(t->m_w), float(t->m_h), x, y, t->m_xscale, t->m_yscale,
                     t->m_blend, t->m_alpha);
}

void DrawLayerSpriteElement(const float*, CLayer* layer, CLayerElementBase* element) {
    const auto* s = static_cast<CLayerSpriteElement*>(element);
    const CSprite* sprite = Sprite_Data(s->m_spriteIndex);
    if (!sprite) return;
    const float x = s->m_x + layer->m_xoffset, y = s->m_y + layer->m_yoffset;
    // Tiling in either direction takes the tiled path, which fills the element's own tile
    // rectangle, not the room rectangle, and has no use for the element's angle.
    if (s->m_htiled || s->m_vtiled)
        sprite->DrawTiled(s->m_imageIndex, x, y, s->m_imageScaleX, s->m_imageScaleY, s->m_htiled, s->m_vtiled,
                          s->m_tileRect[0], s->m_tileRect[1], s->m_tileRect[2], s->m_tileRect[3], s->m_imageBlend,
                          s->m_imageAlpha);
    else
        sprite->Draw(s->m_imageIndex, x, y, s->m_imageScaleX, s->m_imageScaleY, s->m_imageAngle, s->m_imageBlend,
                     s->m_imageAlpha);
}

void DrawLayerParticleElement(const float*, CLayer*, CLayerElementBase* element) {
    const auto* p = static_cast<CLayerParticleElement*>(element);
    // The element holds only the system's id, blend and alpha; the drawing itself is left to the
    // hook.
    if (s_hooks.drawParticleSystem) s_hooks.drawParticleSystem(p->m_systemID, p->m_blend, p->m_alpha);
}

void LayerDraw_ResetForTest() {
    s_hooks = LayerDrawHooks{};
    g_LayerScissorChanges = 0;
    // With no room, only the layer-script instance goes.
    CLayerManager::CleanRoomLayerRuntimeData(nullptr);
}
