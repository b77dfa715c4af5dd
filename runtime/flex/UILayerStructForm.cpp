// The struct form of UI layer leaves: reading element structs, building
// leaves and containers from them, and describing leaves as structs.
#include "runtime/flex/UILayerStructForm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Object.h"

namespace kt::uilayer {

const EnumConstant kOriginNames[10] = {
    {"TopLeft", 0},     {"TopCentre", 1},  {"TopRight", 2},     {"MiddleLeft", 3},  {"MiddleCentre", 4},
    {"MiddleRight", 5}, {"BottomLeft", 6}, {"BottomCentre", 7}, {"BottomRight", 8}, {"Custom", 9},
};

const char* OriginName(int32_t anchor) {
    for (const EnumConstant& row : kOriginNames)
        if (row.value == anchor) return row.name;
    return "Custom";
}

namespace {

// The asset a reference must name: its count and whether the slot is filled.
struct AssetCheck {
    int32_t count;
    bool (*exists)(int32_t id);
};

bool SequenceExists(int32_t id) { return g_SequenceManager.GetSequenceFromID(id) != nullptr; }
bool ObjectExists(int32_t id) { return Object_Exists(id); }
bool FontExists(int32_t id) { return Font_Exists(id); }
bool SpriteExists(int32_t id) { return Sprite_Exists(id); }

AssetCheck CheckFor(uint32_t tag) {
    switch (tag) {
        case kSpriteRefTag:
            return {Sprite_Number(), SpriteExists};
        case kSequenceRefTag:
            return {g_SequenceManager.SequenceCapacity(), SequenceExists};
        case kFontRefTag:
            return {-1, FontExists};
        default:
            return {-1, ObjectExists};
    }
}

void AddNumber(ZVObjectBase* s, const char* key, double v) { s->Add(key, v, 0); }
void AddInteger(ZVObjectBase* s, const char* key, int32_t v) { s->Add(key, double(v), 0); }
void AddBool(ZVObjectBase* s, const char* key, bool v) { s->Add(key, v, 0); }

}  // namespace

// ---- the reader ------------------------------------------------------------------

bool ElementStructReader::was_handled(int slot) const {
    return std::find(m_handled.begin(), m_handled.end(), slot) != m_handled.end();
}

bool ElementStructReader::was_handled(const char* key) const {
    return was_handled(Code_Variable_FindAlloc_Slot_From_Name(nullptr, key));
}

void ElementStructReader::handled(const char* key) {
    if (!was_handled(key)) m_handled.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, key));
}

RValue* ElementStructReader::take(const char* key) {
    // A key is read once per struct.
    KESTOVA_ASSERT(!was_handled(key));
    RValue* v = m_source ? m_source->FindValue(key) : nullptr;
    if (v) m_handled.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, key));
    return v;
}

RValue* ElementStructReader::required(const char* key) {
    RValue* v = take(key);
    if (!v) {
        ZVError("Required key '%s' missing in flexpanel struct", key);
        m_failed = true;
    }
    return v;
}

double ElementStructReader::number(const char* key, double fallback) {
    RValue* v = take(key);
    return v ? ZVGetReal(v, 0) : fallback;
}

int32_t ElementStructReader::integer(const char* key, int32_t fallback) {
    RValue* v = take(key);
    return v ? ZVGetInt32(v, 0) : fallback;
}

bool ElementStructReader::boolean(const char* key, bool fallback) {
    RValue* v = take(key);
    return v ? ZVGetBool(v, 0) : fallback;
}

std::string ElementStructReader::text(const char* key) {
    RValue* v = required(key);
    if (!v) return {};
    const char* t = ZVGetString(v, 0);
    return t ? t : "";
}

int32_t ElementStructReader::reference(const char* key, uint32_t tag) {
    RValue* v = required(key);
    if (!v) return -1;
    const AssetCheck check = CheckFor(tag);
    const int32_t id = ZVGetRef(v, 0, tag, check.exists, true, false);
    const bool inRange = check.count < 0 || (id >= 0 && id < check.count);
    if (inRange && check.exists(id)) return id;
    if (check.count >= 0)
        ZVError("%s argument %d invalid reference to (%s) - requested %d max is %d", GetFunctionName(), 1, RefName(tag),
                id, check.count);
    else
        ZVError("%s argument %d invalid reference to (%s) - requested %d", GetFunctionName(), 1, RefName(tag), id);
    m_failed = true;
    return -1;
}

int32_t ElementStructReader::anchor(const char* key, int32_t fallback) {
    RValue* v = take(key);
    if (!v) return fallback;
    const char* name = ZVGetString(v, 0);
    for (const EnumConstant& row : kOriginNames)
        if (name && std::strcmp(row.name, name) == 0) return row.value;
    ZVError("Invalid enum constant '%s' in flexpanel struct", name ? name : "");
    m_failed = true;
    return fallback;
}

ZVObjectBase* ElementStructReader::structure(const char* key) {
    RValue* v = take(key);
    return v ? ZVGetStruct(v, 0) : nullptr;
}

// ---- helpers ---------------------------------------------------------------------

ZVObjectBase* NewStruct() { return JS_NewStandardObject(); }

void AddReference(ZVObjectBase* s, const char* key, uint32_t tag, int32_t id) {
    s->AddRef(key, int64_t((uint64_t(tag) << 32) | uint32_t(id)), 0);
}

ZVObjectBase* create_variables_struct(int32_t, int32_t codeEntry) {
    ZVObjectBase* s = NewStruct();
    if (CCode* block = Code_GetEntry(codeEntry)) {
        RValue result{};
        SET_UNDEFINED(&result);
        auto* self = reinterpret_cast<CInstance*>(s);
        Code_Execute(self, self, block, &result, 0);
        FREE_RValue(&result);
    }
    return s;
}

// ---- flex properties -------------------------------------------------------------

InstanceFlexProperties::InstanceFlexProperties(ElementStructReader& r)
    : visible(r.boolean("flexVisible", true)),
      anchor(r.anchor("flexAnchor", int32_t(Origin::TopLeft))),
      stretchWidth(r.boolean("flexStretchWidth", false)),
      stretchHeight(r.boolean("flexStretchHeight", false)),
      tileHorizontal(r.boolean("flexTileHorizontal", false)),
      tileVertical(r.boolean("flexTileVertical", false)),
      keepAspect(r.boolean("flexStretchKeepAspect", false)) {}

void InstanceFlexProperties::serialise(ZVObjectBase* out) const {
    AddBool(out, "flexVisible", visible);
    out->Add("flexAnchor", OriginName(anchor), 0);
    AddBool(out, "flexStretchWidth", stretchWidth);
    AddBool(out, "flexStretchHeight", stretchHeight);
    AddBool(out, "flexTileHorizontal", tileHorizontal);
    AddBool(out, "flexTileVertical", tileVertical);
    AddBool(out, "flexStretchKeepAspect", keepAspect);
}

// ---- instances -------------------------------------------------------------------

UILayerInstance::CreationParameters::CreationParameters(ElementStructReader& r) {
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    objectIndex = r.reference("instanceObjectIndex", kObjectRefTag);
    r.handled("instanceId");
    if (ZVObjectBase* vars = r.structure("instanceVariables")) {
        ZVObjectBase* copy = NewStruct();
        copy->AssignVars(vars, true);
        set_variables(copy);
    }
    x = float(r.number("instanceOffsetX", 0));
    y = float(r.number("instanceOffsetY", 0));
    xscale = float(r.number("instanceScaleX", 1));
    yscale = float(r.number("instanceScaleY", 1));
    imageSpeed = float(r.number("instanceImageSpeed", 1));
    imageIndex = float(r.number("instanceImageIndex", 1));
    colour = uint32_t(r.integer("instanceColour", 0));
    angle = float(r.number("instanceAngle", 0));
}

void UILayerInstance::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    AddReference(out, "instanceObjectIndex", kObjectRefTag, objectIndex);
    ZVObjectBase* vars;
    if (variables) {
        vars = NewStruct();
        vars->AssignVars(variables, true);
    } else {
        // What the placed instance's pre-create code would assign.
        vars = create_variables_struct(0, preCreateCode);
    }
    out->Add("instanceVariables", vars, 0);
    AddNumber(out, "instanceOffsetX", x);
    AddNumber(out, "instanceOffsetY", y);
    AddNumber(out, "instanceScaleX", xscale);
    AddNumber(out, "instanceScaleY", yscale);
    AddNumber(out, "instanceImageSpeed", imageSpeed);
    AddNumber(out, "instanceImageIndex", imageIndex);
    AddInteger(out, "instanceColour", int32_t(colour));
    AddNumber(out, "instanceAngle", angle);
}

ZVObjectBase* UILayerInstance::serialise() const {
    ZVObjectBase* s = NewStruct();
    s->Add("type", "Instance", 0);
    m_params.serialise(s);
    AddReference(s, "instanceId", kInstanceRefTag, m_instanceId);
    AddInteger(s, "elementId", m_elementId);
    return s;
}

// ---- sprites ---------------------------------------------------------------------

UILayerSpriteGraphic::CreationParameters::CreationParameters(ElementStructReader& r) {
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    spriteIndex = r.reference("spriteIndex", kSpriteRefTag);
    x = float(r.number("spriteOffsetX", 0));
    y = float(r.number("spriteOffsetY", 0));
    xscale = float(r.number("spriteScaleX", 1));
    yscale = float(r.number("spriteScaleY", 1));
    colour = uint32_t(r.integer("spriteColour", -1));
    imageSpeed = float(r.number("spriteImageSpeed", 1));
    speedType = r.integer("spriteSpeedType", 0);
    imageIndex = float(r.number("spriteImageIndex", 0));
    angle = float(r.number("spriteAngle", 0));
}

void UILayerSpriteGraphic::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    AddReference(out, "spriteIndex", kSpriteRefTag, spriteIndex);
    AddNumber(out, "spriteOffsetX", x);
    AddNumber(out, "spriteOffsetY", y);
    AddNumber(out, "spriteScaleX", xscale);
    AddNumber(out, "spriteScaleY", yscale);
    AddInteger(out, "spriteColour", int32_t(colour));
    AddNumber(out, "spriteImageSpeed", imageSpeed);
    AddInteger(out, "spriteSpeedType", speedType);
    AddNumber(out, "spriteImageIndex", imageIndex);
    AddNumber(out, "spriteAngle", angle);
}

ZVObjectBase* UILayerSpriteGraphic::serialise() const {
    ZVObjectBase* s = NewStruct();
    s->Add("type", "Sprite", 0);
    m_params.serialise(s);
    AddInteger(s, "elementId", m_elementId);
    return s;
}

// ---- sequences -------------------------------------------------------------------

UILayerSequenceGraphic::CreationParameters::CreationParameters(ElementStructReader& r) {
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    sequenceIndex = r.reference("sequenceIndex", kSequenceRefTag);
    x = float(r.number("sequenceOffsetX", 0));
    y = float(r.number("sequenceOffsetY", 0));
    xscale = float(r.number("sequenceScaleX", 1));
    yscale = float(r.number("sequenceScaleY", 1));
    colour = uint32_t(r.integer("sequenceColour", 0));
    imageSpeed = float(r.number("sequenceImageSpeed", 1));
    speedType = r.integer("sequenceSpeedType", 0);
    headPosition = float(r.number("sequenceHeadPosition", 0));
    angle = float(r.number("sequenceAngle", 0));
}

void UILayerSequenceGraphic::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    AddReference(out, "sequenceIndex", kSequenceRefTag, sequenceIndex);
    AddNumber(out, "sequenceOffsetX", x);
    AddNumber(out, "sequenceOffsetY", y);
    AddNumber(out, "sequenceScaleX", xscale);
    AddNumber(out, "sequenceScaleY", yscale);
    AddInteger(out, "sequenceColour", int32_t(colour));
    AddNumber(out, "sequenceImageSpeed", imageSpeed);
    AddInteger(out, "sequenceSpeedType", speedType);
    AddNumber(out, "sequenceHeadPosition", headPosition);
    AddNumber(out, "sequenceAngle", angle);
}

ZVObjectBase* UILayerSequenceGraphic::serialise() const {
    ZVObjectBase* s = NewStruct();
    s->Add("type", "Sequence", 0);
    AddInteger(s, "elementId", m_elementId);
    m_params.serialise(s);
    return s;
}

// ---- texts -----------------------------------------------------------------------

UILayerTextItem::CreationParameters::CreationParameters(ElementStructReader& r) {
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    fontIndex = r.reference("textFontIndex", kFontRefTag);
    x = float(r.number("textOffsetX", 0));
    y = float(r.number("textOffsetY", 0));
    xscale = float(r.number("textScaleX", 1));
    yscale = float(r.number("textScaleY", 1));
    angle = float(r.number("textAngle", 0));
    colour = uint32_t(r.integer("textColour", 0));
    originX = float(r.number("textOriginX", 0));
    originY = float(r.number("textOriginY", 0));
    origin = r.integer("textOrigin", 0);
    text = r.text("textText");
    alignment = r.integer("textAlignment", 0);
    charSpacing = float(r.number("textCharacterSpacing", 0));
    lineSpacing = float(r.number("textLineSpacing", 0));
    paragraphSpacing = float(r.number("textParagraphSpacing", 0));
    frameWidth = float(r.number("textFrameWidth", 0));
    frameHeight = float(r.number("textFrameHeight", 0));
    wrap = r.boolean("textWrap", false);
    wrapMode = r.integer("textWrapMode", 0) != 0;
}

void UILayerTextItem::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    AddReference(out, "textFontIndex", kFontRefTag, fontIndex);
    AddNumber(out, "textOffsetX", x);
    AddNumber(out, "textOffsetY", y);
    AddNumber(out, "textScaleX", xscale);
    AddNumber(out, "textScaleY", yscale);
    AddNumber(out, "textAngle", angle);
    AddInteger(out, "textColour", int32_t(colour));
    AddNumber(out, "textOriginX", originX);
    AddNumber(out, "textOriginY", originY);
    AddInteger(out, "textOrigin", origin);
    out->Add("textText", text.c_str(), 0);
    AddInteger(out, "textAlignment", alignment);
    AddNumber(out, "textCharacterSpacing", charSpacing);
    AddNumber(out, "textLineSpacing", lineSpacing);
    AddNumber(out, "textParagraphSpacing", paragraphSpacing);
    AddNumber(out, "textFrameWidth", frameWidth);
    AddNumber(out, "textFrameHeight", frameHeight);
    AddBool(out, "textWrap", wrap);
    AddBool(out, "textWrapMode", wrapMode);
}

ZVObjectBase* UILayerTextItem::serialise() const {
    ZVObjectBase* s = NewStruct();
    s->Add("type", "Text", 0);
    AddInteger(s, "elementId", m_elementId);
    m_params.serialise(s);
    return s;
}

// ---- containers ------------------------------------------------------------------

namespace {

// The leaf an element struct describes, or null when it cannot be built.
std::unique_ptr<UILayerElement> BuildLeaf(ZVObjectBase* s) {
    ElementStructReader r(s);
    const std::string type = r.text("type");
    if (r.failed()) return nullptr;
    r.handled("elementId");
    std::unique_ptr<UILayerElement> leaf;
    bool known = true;
    if (type == "Instance") {
        UILayerInstance::CreationParameters p(r);
        if (!r.failed()) leaf = std::make_unique<UILayerInstance>(std::move(p));
    } else if (type == "Sequence") {
        const UILayerSequenceGraphic::CreationParameters p(r);
        if (!r.failed()) leaf = std::make_unique<UILayerSequenceGraphic>(p);
    } else if (type == "Sprite") {
        const UILayerSpriteGraphic::CreationParameters p(r);
        if (!r.failed()) leaf = std::make_unique<UILayerSpriteGraphic>(p);
    } else if (type == "Text") {
        UILayerTextItem::CreationParameters p(r);
        if (!r.failed()) leaf = std::make_unique<UILayerTextItem>(std::move(p));
    } else {
        known = false;
        ZVError("Unknown layer element type '%s' in flexpanel element data", type.c_str());
    }
    if (known && r.failed()) return nullptr;
    // Every member must have been understood (the first raises; with errors
    // suppressed each is noted).
    std::vector<std::string> unknown;
    ForEachMember(s, [&](int slot, RValue*) {
        if (r.was_handled(slot)) return;
        const char* name = Code_Variable_Find_Name(-1, slot);
        unknown.emplace_back(name ? name : "");
    });
    for (const std::string& name : unknown) ZVError("Unknown property '%s' in flexpanel element data", name.c_str());
    return leaf;
}

}  // namespace

UILayerContainer::UILayerContainer(YGNode* node, RefDynamicArrayOfRValue* elements) : m_node(node) {
    if (!elements) return;
    for (int32_t i = 0; i < elements->m_length; ++i) {
        RValue* entry = &elements->m_items[i];
        ZVObjectBase* s = KIND_OF(entry) == KIND_STRUCT ? entry->pObj : nullptr;
        if (!s) {
            ZVError("Required key '%s' missing in flexpanel struct", "type");
            continue;
        }
        add_element(BuildLeaf(s));
    }
}

void UILayerContainer::serialise_elements(RValue* out) const {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    FREE_RValue(out);
    out->kind = KIND_ARRAY;
    out->flags = 0;
    out->pRefArray = a;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        RValue item{};
        item.kind = KIND_STRUCT;
        item.pObj = m_elements[i]->serialise();
        SET_RValue_Array(out, &item, nullptr, int32_t(i));
    }
}

UILayerFlexPanel::UILayerFlexPanel(YGNode* node, RefDynamicArrayOfRValue* elements, bool clip)
    : UILayerContainer(node, elements) {
    set_clip_content(clip);
}

}  // namespace kt::uilayer
