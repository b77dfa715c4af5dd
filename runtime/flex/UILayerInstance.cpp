// The instance leaf: an instance of an object placed on the UI layer's room
// layer, sized from its sprite and scaled to stretch over its box.
#include <cmath>
#include <utility>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/EventContext.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/layers/Layer.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace kt::uilayer {

// Makes an object instance from a leaf's parameters, puts it on the UI layer's room layer and
// scales and moves it to its layout box. The parameters own a garbage collector root for their
// variables struct, so they can be moved but not copied. create_element makes the instance and
// either runs its events at once or queues it for the room's creation pass. After that,
// measure_item finds the instance by m_instanceId, while position goes through its layer element
// and takes up a new one if the old is gone.
UILayerInstance::CreationParameters::CreationParameters(const uint8_t* record, const uint8_t* flexRecord, int32_t order)
    : creationOrder(order),
      objectIndex(records::ReadI32(record + 8)),
      instanceId(records::ReadI32(record + 12)),
      x(float(records::ReadI32(record))),
      y(float(records::ReadI32(record + 4))),
      xscale(records::ReadF32(record + 20)),
      yscale(records::ReadF32(record + 24)),
      imageSpeed(records::ReadF32(record + 28)),
      imageIndex(float(records::ReadI32(record + 32))),
      colour(records::ReadU32(record + 36)),
      angle(records::ReadF32(record + 40)),
      flex(flexRecord) {
    // What is kept is the entry number that Code_CreateEntry returns, not the record's index;
    // create_element passes it to Code_GetEntry.
    creationCode = Code_CreateEntry(unsigned(records::ReadI32(record + 16)), false);
    preCreateCode = Code_CreateEntry(unsigned(records::ReadI32(record + 44)), false);
}

// The member defaults are set first, so variables is null when the assignment releases the old
// struct.
UILayerInstance::CreationParameters::CreationParameters(CreationParameters&& other) noexcept {
    *this = std::move(other);
}

UILayerInstance::CreationParameters& UILayerInstance::CreationParameters::operator=(
    CreationParameters&& other) noexcept {
    // Without this test a self-move would drop the struct in the next line.
    if (this == &other) return *this;
    set_variables(nullptr);
    creationOrder = other.creationOrder;
    objectIndex = other.objectIndex;
    instanceId = other.instanceId;
    variables = other.variables;  // the root registration moves with it
    // Leaves the source without a struct, so its destructor does not take away the root that now
    // belongs here.
    other.variables = nullptr;
    preCreateCode = other.preCreateCode;
    creationCode = other.creationCode;
    x = other.x;
    y = other.y;
    xscale = other.xscale;
    yscale = other.yscale;
    imageSpeed = other.imageSpeed;
    imageIndex = other.imageIndex;
    colour = other.colour;
    angle = other.angle;
    flex = other.flex;
    return *this;
}

UILayerInstance::CreationParameters::~CreationParameters() { set_variables(nullptr); }

void UILayerInstance::CreationParameters::set_variables(ZVObjectBase* vars) {
    if (vars == variables) return;
    if (variables) RemoveGlobalObject(variables);
    variables = vars;
    if (variables) AddGlobalObject(variables);
}

UILayerInstance::UILayerInstance(CreationParameters&& params)
    : UILayerElement(params.creationOrder), m_params(std::move(params)) {}

void UILayerInstance::create_element(CLayer* layer, bool createNow) {
    CRoom* room = Run_Room;
    if (m_elementId != -1 || !room || !layer) return;
    const CreationParameters& p = m_params;
    // A new id is one above room_maxid, which moves up with it: from 41, the leaf gets 42 and
    // room_maxid stays at 42.
    const int32_t id = p.instanceId >= 0 ? p.instanceId : ++room_maxid;
    CInstance* inst = CInstance::Alloc(p.x, p.y, id, p.objectIndex, true);
    inst->i_creationcode = Code_GetEntry(p.creationCode);
    inst->i_precreatecode = Code_GetEntry(p.preCreateCode);
    inst->SetImageScaleX(p.xscale);
    inst->SetImageScaleY(p.yscale);
    inst->i_imagespeed = p.imageSpeed;
    inst->i_imageindex = p.imageIndex;
    inst->i_imageblend = ColourBlend(p.colour);
    inst->i_imagealpha = ColourAlpha(p.colour);
    inst->SetImageAngle(p.angle);
    Current_Object = p.objectIndex;
    inst->CreatePhysicsBody(room);
    // Set back to 0 only now, so CreatePhysicsBody ran with the leaf's own angle on the instance.
    if (p.flex.stretches()) inst->SetImageAngle(0);
    CLayerManager::AddInstanceToLayer(room, layer, inst, m_creationOrder);
    CLayerInstanceElement* element = room->m_InstanceElementLookup.Find(id);
    KESTOVA_ASSERT(element != nullptr);
    // AddInstanceToLayer takes the place of add_room_element here, so the id and the back link are
    // set by hand.
    if (element) {
        m_elementId = element->m_id;
        element->m_pUIItem = this;
    }
    m_instanceId = id;
    room->AddInstance(inst);
    if (createNow) {
        // Leaves made at once carry no code of their own: a record leaf's
        // codes are not run here (only the room's creation pass runs them).
        Perform_Event_Object(inst, inst, p.objectIndex, EVENT_PRECREATE, 0, false);
        // The variables go in between the two events, so they override what pre-create set and the
        // create event sees them. An event may remove the instance, so it is looked up again
        // before each further use.
        if (p.variables && CInstance::Find(id) == inst) inst->AssignVars(p.variables, true);
        if (CInstance::Find(id) == inst) {
            inst->m_InstFlags |= INSTANCE_CREATED;
            Perform_Event_Object(inst, inst, p.objectIndex, EVENT_CREATE, 0, false);
        }
    } else {
        if (p.variables) inst->AssignVars(p.variables, true);
        // The room's creation pass runs its codes and events.
        room->AddToCreationOrderList(id, 0);
    }
    if (!layer->m_visible && CInstance::Find(id) == inst) inst->Deactivate();
}

YGSize UILayerInstance::measure_item(const YGNode* node, float width, float height) const {
    YGSize natural{0, 0};
    // The sprite is the instance's present one, but scale and angle are the leaf's, since
    // position() changes the scale on the instance. Without an instance the size stays 0 by 0.
    if (m_instanceId >= 0)
        if (const CInstance* inst = CInstance::Find(m_instanceId))
            natural =
                turned_sprite_size(Sprite_Data(inst->i_spriteindex), m_params.xscale, m_params.yscale, m_params.angle);
    return stretch_item_size(node, width, height, m_params.flex, natural);
}

void UILayerInstance::position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) {
    CRoom* room = Run_Room;
    if (!room) return;
    CLayerElementBase* base = room_element();
    if (!base) {
        // The element may have been made again for the same instance.
        CLayerInstanceElement* found = m_instanceId >= 0 ? room->m_InstanceElementLookup.Find(m_instanceId) : nullptr;
        if (!found || (found->m_type & LAYER_ELEMENT_REMOVAL_MARK)) return;
        // Taking over the new id lets the next lookup succeed directly and makes the destructor
        // remove this element.
        m_elementId = found->m_id;
        found->m_pUIItem = this;
        base = found;
    }
    KESTOVA_ASSERT(base->m_type == LAYER_ELEMENT_INSTANCE);
    if (base->m_type != LAYER_ELEMENT_INSTANCE) return;
    auto* element = static_cast<CLayerInstanceElement*>(base);
    CInstance* inst = element->m_pInstance;
    if (!inst) return;
    const InstanceFlexProperties& f = m_params.flex;
    const CSprite* s = Sprite_Data(inst->i_spriteindex);
    // Measured at scale 1, so box size divided by this size is the image scale itself.
    const YGSize natural = turned_sprite_size(s, 1, 1, m_params.angle);
    const float w = natural.width, h = natural.height;
    const float boxW = box.right - box.left + 1, boxH = box.bottom - box.top + 1;
    float ox = m_params.x, oy = m_params.y;
    if (s && w != 0 && h != 0) {
        if (f.stretchWidth && f.stretchHeight) {
            float tw = boxW, th = boxH;
            if (f.keepAspect) {
                const float a = w / h;
                // A 32 by 32 sprite in a 64 by 96 box has aspect 1; 64 > 96 fails, so the height
                // becomes 64, both scales 2, and oy grows by (96 - 64) / 2 = 16 to centre it.
                if (boxW > a * boxH)
                    tw = a * boxH;
                else
                    th = boxW / a;
            }
            inst->SetImageScaleX(tw / w);
            inst->SetImageScaleY(th / h);
            if (f.keepAspect) {
                ox += (boxW - tw) / 2;
                oy += (boxH - th) / 2;
            }
        } else if (f.stretchWidth) {
            const float xs = boxW / w;
            inst->SetImageScaleX(xs);
            if (f.keepAspect) {
                inst->SetImageScaleY(xs);
                // The shift is negative when the height outgrows the box: 50 by 50 in a 100 by 40
                // box gets scale 2 and moves up by 30.
                oy += (boxH - h * xs) / 2;
            }
        } else if (f.stretchHeight) {
            const float ys = boxH / h;
            inst->SetImageScaleY(ys);
            if (f.keepAspect) {
                inst->SetImageScaleX(ys);
                ox += (boxW - w * ys) / 2;
            }
        }
    }
    // ox and oy are local copies with the centring shift added, so m_params keeps the plain offset
    // for the next layout.
    const ElementPosition at = anchor_point(box, f.anchor);
    inst->SetPosition(at.x + ox, at.y + oy);
    if (clipped) {
        float* r = clip_rect(element);
        r[0] = clip.left;
        r[1] = clip.top;
        r[2] = clip.right;
        r[3] = clip.bottom;
    }
}

}  // namespace kt::uilayer
