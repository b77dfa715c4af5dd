// The struct form of UI layer leaves: reading element structs, building
// leaves and containers from them, and describing leaves as structs.
#include "runtime/flex/UILayerStructForm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <variant>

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

// Used in both directions: OriginName looks up a name by value, and ElementStructReader::anchor a
// value by name. A new origin needs a row here to survive being written and read back.
const EnumConstant kOriginNames[10] = {
    {"TopLeft", 0},     {"TopCentre", 1},  {"TopRight", 2},     {"MiddleLeft", 3},  {"MiddleCentre", 4},
    {"MiddleRight", 5}, {"BottomLeft", 6}, {"BottomCentre", 7}, {"BottomRight", 8}, {"Custom", 9},
};

// A value without a row is written as "Custom", so an anchor of 12 comes back as 9 when the struct
// is read again.
const char* OriginName(int32_t anchor) {
    for (const EnumConstant& row : kOriginNames)
        if (row.value == anchor) return row.name;
    return "Custom";
}

namespace {

// The asset a reference must name: its count and whether the slot is filled.
struct AssetCheck {
    // Negative means that no upper bound is given. ElementStructReader::reference then relies on
    // exists alone.
    int32_t count;
    bool (*exists)(int32_t id);
};

bool SequenceExists(int32_t id) { return g_SequenceManager.GetSequenceFromID(id) != nullptr; }
bool ObjectExists(int32_t id) { return Object_Exists(id); }
bool FontExists(int32_t id) { return Font_Exists(id); }
bool SpriteExists(int32_t id) { return Sprite_Exists(id); }

// Any tag other than sprite, sequence and font is checked as an object, so a new kind of reference
// needs its own case.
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
// Integers go into the struct as doubles, which hold each 32-bit value exactly.
void AddInteger(ZVObjectBase* s, const char* key, int32_t v) { s->Add(key, double(v), 0); }
void AddBool(ZVObjectBase* s, const char* key, bool v) { s->Add(key, v, 0); }

// A member read with integer() and kept as a flag (any nonzero number is on).
template <typename P>
struct IntegerFlag {
    // A wrapper type rather than a plain bool member pointer, so that the variant can tell the two
    // apart: this one is read through integer() and the other through boolean(). Both are written
    // as booleans, so a 2 in the struct comes back as true.
    bool P::*member;
};

// A member naming an asset of the kind of tag.
template <typename P>
struct Reference {
    int32_t P::*member;
    uint32_t tag;
};

// One member of a leaf's creation parameters in the struct form: its key,
// where it is kept (the type says how it is read and written), and what a
// struct without the key gives. A text and a reference are required.
template <typename P>
struct StructField {
    const char* key;
    std::variant<float P::*, int32_t P::*, uint32_t P::*, bool P::*, IntegerFlag<P>, Reference<P>, std::string P::*>
        member;
    // Converted to the member's own type when the key is absent. It has no effect for texts and
    // references, whose keys are required.
    double fallback = 0;
};

// Reads the members of the table in its order.
template <typename P, size_t N>
void ReadFields(ElementStructReader& r, P& p, const StructField<P> (&fields)[N]) {
    // A failed member does not stop the loop. The reader remembers the failure and the caller must
    // ask failed() before using the parameters. Keys must be unique within a table and across the
    // tables read with one reader, because take asserts that a key was not read before.
    for (const StructField<P>& f : fields) {
        // get_if gives a pointer to the stored member pointer, so p.**m first fetches the member
        // pointer and then applies it to p. A type added to the variant needs a branch here and in
        // WriteFields, or its members are silently skipped.
        if (auto m = std::get_if<float P::*>(&f.member))
            p.** m = float(r.number(f.key, f.fallback));
        else if (auto m = std::get_if<int32_t P::*>(&f.member))
            p.** m = r.integer(f.key, int32_t(f.fallback));
        else if (auto m = std::get_if<uint32_t P::*>(&f.member))
            p.** m = uint32_t(r.integer(f.key, int32_t(f.fallback)));
        else if (auto m = std::get_if<bool P::*>(&f.member))
            p.** m = r.boolean(f.key, f.fallback != 0);
        else if (auto m = std::get_if<IntegerFlag<P>>(&f.member))
            p.*(m->member) = r.integer(f.key, int32_t(f.fallback)) != 0;
        else if (auto m = std::get_if<Reference<P>>(&f.member))
            p.*(m->member) = r.reference(f.key, m->tag);
        else if (auto m = std::get_if<std::string P::*>(&f.member))
            p.** m = r.text(f.key);
    }
}

// Adds the members of the table in its order.
template <typename P, size_t N>
void WriteFields(ZVObjectBase* out, const P& p, const StructField<P> (&fields)[N]) {
    // Mirrors ReadFields type by type. An unsigned member is written as a signed number, so
    // 0xFFFFFFFF appears as -1, and the reader turns -1 back into 0xFFFFFFFF.
    for (const StructField<P>& f : fields) {
        if (auto m = std::get_if<float P::*>(&f.member))
            AddNumber(out, f.key, p.**m);
        else if (auto m = std::get_if<int32_t P::*>(&f.member))
            AddInteger(out, f.key, p.**m);
        else if (auto m = std::get_if<uint32_t P::*>(&f.member))
            AddInteger(out, f.key, int32_t(p.**m));
        else if (auto m = std::get_if<bool P::*>(&f.member))
            AddBool(out, f.key, p.**m);
        else if (auto m = std::get_if<IntegerFlag<P>>(&f.member))
            AddBool(out, f.key, p.*(m->member));
        else if (auto m = std::get_if<Reference<P>>(&f.member))
            AddReference(out, f.key, m->tag, p.*(m->member));
        else if (auto m = std::get_if<std::string P::*>(&f.member))
            out->Add(f.key, (p.**m).c_str(), 0);
    }
}

// A leaf's struct: its type, then its parameters and its element id in the
// order the leaf gives them.
template <typename P>
ZVObjectBase* LeafStruct(const char* type, const P& params, int32_t elementId, bool idFirst) {
    ZVObjectBase* s = NewStruct();
    s->Add("type", type, 0);
    // idFirst just moves elementId before or after the parameters, which sets the order in which
    // members are added. Reading goes by key and does not depend on it.
    if (idFirst) AddInteger(s, "elementId", elementId);
    params.serialise(s);
    if (!idFirst) AddInteger(s, "elementId", elementId);
    return s;
}

}  // namespace

// ---- the reader ------------------------------------------------------------------

bool ElementStructReader::was_handled(int slot) const {
    return std::find(m_handled.begin(), m_handled.end(), slot) != m_handled.end();
}

// Keys are compared by variable slot, the same form in which ForEachMember hands members to
// BuildLeaf.
bool ElementStructReader::was_handled(const char* key) const {
    return was_handled(Code_Variable_FindAlloc_Slot_From_Name(nullptr, key));
}

// Marks a key as understood without reading it, so that BuildLeaf does not report it as an unknown
// property. Marking it twice has no further effect.
void ElementStructReader::handled(const char* key) {
    if (!was_handled(key)) m_handled.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, key));
}

RValue* ElementStructReader::take(const char* key) {
    // A key is read once per struct.
    KESTOVA_ASSERT(!was_handled(key));
    // Without a source struct each key counts as absent, so optional reads give their fallbacks
    // and required ones fail.
    RValue* v = m_source ? m_source->FindValue(key) : nullptr;
    // An absent key is not marked. It cannot show up as an unknown member either, since the struct
    // does not hold it.
    if (v) m_handled.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, key));
    return v;
}

RValue* ElementStructReader::required(const char* key) {
    RValue* v = take(key);
    if (!v) {
        // When errors are suppressed, control goes on after ZVError. The flag and the null result
        // then carry the failure to the caller.
        ZVError("Required key '%s' missing in flexpanel struct", key);
        m_failed = true;
    }
    return v;
}

double ElementStructReader::number(const char* key, double fallback) {
    RValue* v = take(key);
    // The fallback stands in for a missing key alone. A value that is present goes through the
    // conversion, whatever its kind.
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

// A missing key fails the reader, but a value whose conversion gives no string is taken as empty
// text without failing.
std::string ElementStructReader::text(const char* key) {
    RValue* v = required(key);
    if (!v) return {};
    const char* t = ZVGetString(v, 0);
    return t ? t : "";
}

// Gives the id of an existing asset, or -1 with the reader marked as failed, both for a missing
// key and for an id that names nothing.
int32_t ElementStructReader::reference(const char* key, uint32_t tag) {
    RValue* v = required(key);
    if (!v) return -1;
    const AssetCheck check = CheckFor(tag);
    const int32_t id = ZVGetRef(v, 0, tag, check.exists, true, false);
    // With a count of 5, ids 0 to 4 pass and 5 or -1 is refused before exists is asked. With a
    // count of -1 the range test is skipped.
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

// Takes the origin by name, not by number, and the match is exact, including case. An absent key
// gives the fallback quietly, while an unknown name also marks the reader as failed.
int32_t ElementStructReader::anchor(const char* key, int32_t fallback) {
    RValue* v = take(key);
    if (!v) return fallback;
    const char* name = ZVGetString(v, 0);
    // A null name matches no row and so ends in the same error as an unknown one.
    for (const EnumConstant& row : kOriginNames)
        if (name && std::strcmp(row.name, name) == 0) return row.value;
    ZVError("Invalid enum constant '%s' in flexpanel struct", name ? name : "");
    m_failed = true;
    return fallback;
}

// A missing key gives null and is no failure, so callers must test the result.
ZVObjectBase* ElementStructReader::structure(const char* key) {
    RValue* v = take(key);
    return v ? ZVGetStruct(v, 0) : nullptr;
}

// ---- helpers ---------------------------------------------------------------------

ZVObjectBase* NewStruct() { return JS_NewStandardObject(); }

void AddReference(ZVObjectBase* s, const char* key, uint32_t tag, int32_t id) {
    // The tag fills the upper 32 bits and the id the lower. Casting the id to uint32_t first stops
    // a negative id from spreading its sign over the tag: tag 2 with id -1 gives 0x2FFFFFFFF.
    s->AddRef(key, int64_t((uint64_t(tag) << 32) | uint32_t(id)), 0);
}

// Runs the code entry with the new struct as both self and other, so that what the code assigns to
// self ends up in the struct. When there is no such entry the struct stays empty.
ZVObjectBase* create_variables_struct(int32_t, int32_t codeEntry) {
    ZVObjectBase* s = NewStruct();
    if (CCode* block = Code_GetEntry(codeEntry)) {
        RValue result{};
        // The result must hold a valid value before the call, as it is freed afterwards whether or
        // not the code returned anything.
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

// The keys must match those the constructor reads, or a described leaf could not be built again
// from its struct. The anchor goes out as a name because the reader accepts nothing else.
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

namespace {

using InstanceParams = UILayerInstance::CreationParameters;
using SpriteParams = UILayerSpriteGraphic::CreationParameters;
using SequenceParams = UILayerSequenceGraphic::CreationParameters;
using TextParams = UILayerTextItem::CreationParameters;

// Kept apart from kInstanceFields because instanceVariables is read and written between the two
// tables.
const StructField<InstanceParams> kInstanceObject[] = {
    {"instanceObjectIndex", Reference<InstanceParams>{&InstanceParams::objectIndex, kObjectRefTag}},
};
// After the instance's variables.
const StructField<InstanceParams> kInstanceFields[] = {
    {"instanceOffsetX", &InstanceParams::x},
    {"instanceOffsetY", &InstanceParams::y},
    {"instanceScaleX", &InstanceParams::xscale, 1},
    {"instanceScaleY", &InstanceParams::yscale, 1},
    {"instanceImageSpeed", &InstanceParams::imageSpeed, 1},
    {"instanceImageIndex", &InstanceParams::imageIndex, 1},
    {"instanceColour", &InstanceParams::colour},
    {"instanceAngle", &InstanceParams::angle},
};

// Rows without a third value fall back to 0: a struct that gives just spriteIndex gets an offset
// of 0 and a scale of 1. Row order is also the order in which the members are written.
const StructField<SpriteParams> kSpriteFields[] = {
    {"spriteIndex", Reference<SpriteParams>{&SpriteParams::spriteIndex, kSpriteRefTag}},
    {"spriteOffsetX", &SpriteParams::x},
    {"spriteOffsetY", &SpriteParams::y},
    {"spriteScaleX", &SpriteParams::xscale, 1},
    {"spriteScaleY", &SpriteParams::yscale, 1},
    {"spriteColour", &SpriteParams::colour, -1},
    {"spriteImageSpeed", &SpriteParams::imageSpeed, 1},
    {"spriteSpeedType", &SpriteParams::speedType},
    {"spriteImageIndex", &SpriteParams::imageIndex},
    {"spriteAngle", &SpriteParams::angle},
};

// sequenceIndex comes first and is required. If it is missing or names no sequence, the rest is
// still read but BuildLeaf drops the leaf.
const StructField<SequenceParams> kSequenceFields[] = {
    {"sequenceIndex", Reference<SequenceParams>{&SequenceParams::sequenceIndex, kSequenceRefTag}},
    {"sequenceOffsetX", &SequenceParams::x},
    {"sequenceOffsetY", &SequenceParams::y},
    {"sequenceScaleX", &SequenceParams::xscale, 1},
    {"sequenceScaleY", &SequenceParams::yscale, 1},
    {"sequenceColour", &SequenceParams::colour},
    {"sequenceImageSpeed", &SequenceParams::imageSpeed, 1},
    {"sequenceSpeedType", &SequenceParams::speedType},
    {"sequenceHeadPosition", &SequenceParams::headPosition},
    {"sequenceAngle", &SequenceParams::angle},
};

// Both textFontIndex and textText are required. The other rows are optional, with the scales
// falling back to 1 and the rest to 0 or off.
const StructField<TextParams> kTextFields[] = {
    {"textFontIndex", Reference<TextParams>{&TextParams::fontIndex, kFontRefTag}},
    {"textOffsetX", &TextParams::x},
    {"textOffsetY", &TextParams::y},
    {"textScaleX", &TextParams::xscale, 1},
    {"textScaleY", &TextParams::yscale, 1},
    {"textAngle", &TextParams::angle},
    {"textColour", &TextParams::colour},
    {"textOriginX", &TextParams::originX},
    {"textOriginY", &TextParams::originY},
    {"textOrigin", &TextParams::origin},
    {"textText", &TextParams::text},
    {"textAlignment", &TextParams::alignment},
    {"textCharacterSpacing", &TextParams::charSpacing},
    {"textLineSpacing", &TextParams::lineSpacing},
    {"textParagraphSpacing", &TextParams::paragraphSpacing},
    {"textFrameWidth", &TextParams::frameWidth},
    {"textFrameHeight", &TextParams::frameHeight},
    {"textWrap", &TextParams::wrap},
    {"textWrapMode", IntegerFlag<TextParams>{&TextParams::wrapMode}},
};

}  // namespace

UILayerInstance::CreationParameters::CreationParameters(ElementStructReader& r) {
    // The flex keys are shared by the four kinds of leaf and are read through the same reader, so
    // they count as handled in BuildLeaf's check for unknown members.
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    ReadFields(r, *this, kInstanceObject);
    // serialise writes instanceId, so a described instance carries it. It is accepted here but its
    // value is not used.
    r.handled("instanceId");
    if (ZVObjectBase* vars = r.structure("instanceVariables")) {
        // The variables are assigned to a struct of the leaf's own, so that variables later added
        // to or replaced in the caller's struct do not change these parameters. Without the key
        // none are set, and serialise then turns to the pre-create code.
        ZVObjectBase* copy = NewStruct();
        copy->AssignVars(vars, true);
        set_variables(copy);
    }
    ReadFields(r, *this, kInstanceFields);
}

void UILayerInstance::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    WriteFields(out, *this, kInstanceObject);
    ZVObjectBase* vars;
    // Hands out a copy, so that a caller who replaces members of the result does not alter the
    // stored variables.
    if (variables) {
        vars = NewStruct();
        vars->AssignVars(variables, true);
    } else {
        // What the placed instance's pre-create code would assign.
        vars = create_variables_struct(0, preCreateCode);
    }
    out->Add("instanceVariables", vars, 0);
    WriteFields(out, *this, kInstanceFields);
}

ZVObjectBase* UILayerInstance::serialise() const {
    ZVObjectBase* s = LeafStruct("Instance", m_params, m_elementId, false);
    // The id belongs to the live instance and not to its creation parameters, so it is added here,
    // after LeafStruct has written everything else.
    AddReference(s, "instanceId", kInstanceRefTag, m_instanceId);
    return s;
}

// ---- sprites, sequences and texts ------------------------------------------------

UILayerSpriteGraphic::CreationParameters::CreationParameters(ElementStructReader& r) {
    // Reads the flex keys, the order and the table in turn, and goes on after a failure. The
    // parameters may then be incomplete and must not be used without asking the reader.
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    ReadFields(r, *this, kSpriteFields);
}

void UILayerSpriteGraphic::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    WriteFields(out, *this, kSpriteFields);
}

ZVObjectBase* UILayerSpriteGraphic::serialise() const { return LeafStruct("Sprite", m_params, m_elementId, false); }

UILayerSequenceGraphic::CreationParameters::CreationParameters(ElementStructReader& r) {
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    ReadFields(r, *this, kSequenceFields);
}

void UILayerSequenceGraphic::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    WriteFields(out, *this, kSequenceFields);
}

// The sequence puts its elementId ahead of the parameters, where the sprite puts it after them.
ZVObjectBase* UILayerSequenceGraphic::serialise() const { return LeafStruct("Sequence", m_params, m_elementId, true); }

UILayerTextItem::CreationParameters::CreationParameters(ElementStructReader& r) {
    flex = InstanceFlexProperties(r);
    creationOrder = r.integer("elementOrder", 0);
    ReadFields(r, *this, kTextFields);
}

void UILayerTextItem::CreationParameters::serialise(ZVObjectBase* out) const {
    AddInteger(out, "elementOrder", creationOrder);
    flex.serialise(out);
    // textWrapMode goes out as a boolean although it is read as a number, so the struct shows on
    // or off and not the number first given.
    WriteFields(out, *this, kTextFields);
}

ZVObjectBase* UILayerTextItem::serialise() const { return LeafStruct("Text", m_params, m_elementId, true); }

// ---- containers ------------------------------------------------------------------

namespace {

// The leaf an element struct describes, or null when it cannot be built.
std::unique_ptr<UILayerElement> BuildLeaf(ZVObjectBase* s) {
    ElementStructReader r(s);
    // The type is read first because it decides which keys count as known. Without it nothing else
    // can be judged, so the function stops.
    const std::string type = r.text("type");
    if (r.failed()) return nullptr;
    // An id in the struct is tolerated but not passed on to the new leaf, so that the output of
    // serialise can be used as input.
    r.handled("elementId");
    std::unique_ptr<UILayerElement> leaf;
    // Tells an unknown type from a known one that failed to read. With errors suppressed, an
    // unknown type goes on to the member check, where each member except type and elementId is
    // reported, as no parameters were read.
    bool known = true;
    if (type == "Instance") {
        UILayerInstance::CreationParameters p(r);
        // The parameters are built even when a key is bad, so failed() has to be asked before a
        // leaf is made from them.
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
    // The names are collected first and reported after the walk, so that no error is raised in the
    // middle of ForEachMember.
    ForEachMember(s, [&](int slot, RValue*) {
        if (r.was_handled(slot)) return;
        const char* name = Code_Variable_Find_Name(-1, slot);
        unknown.emplace_back(name ? name : "");
    });
    // An unknown property does not discard the leaf. When errors are suppressed it is still
    // returned, built from the members that were understood.
    for (const std::string& name : unknown) ZVError("Unknown property '%s' in flexpanel element data", name.c_str());
    return leaf;
}

}  // namespace

UILayerContainer::UILayerContainer(YGNode* node, RefDynamicArrayOfRValue* elements) : m_node(node) {
    // No array simply means a container without elements.
    if (!elements) return;
    for (int32_t i = 0; i < elements->m_length; ++i) {
        RValue* entry = &elements->m_items[i];
        // An entry that is not a struct is treated like one without a type: it is reported and,
        // with errors suppressed, skipped while the rest are still built.
        ZVObjectBase* s = KIND_OF(entry) == KIND_STRUCT ? entry->pObj : nullptr;
        if (!s) {
            ZVError("Required key '%s' missing in flexpanel struct", "type");
            continue;
        }
        // BuildLeaf gives null for an element it could not build, and that null is passed on, so
        // add_element has to accept it.
        add_element(BuildLeaf(s));
    }
}

void UILayerContainer::serialise_elements(RValue* out) const {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // Releases what out held before its fields are overwritten, so the caller must pass an
    // initialised value.
    FREE_RValue(out);
    out->kind = KIND_ARRAY;
    out->flags = 0;
    out->pRefArray = a;
    // Element i lands at index i, so the array keeps the container's order. An empty container
    // gives an empty array, not undefined.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        RValue item{};
        item.kind = KIND_STRUCT;
        item.pObj = m_elements[i]->serialise();
        SET_RValue_Array(out, &item, nullptr, int32_t(i));
    }
}

UILayerFlexPanel::UILayerFlexPanel(YGNode* node, RefDynamicArrayOfRValue* elements, bool clip)
    : UILayerContainer(node, elements) {
    // Runs after the base constructor, so the elements have already been added when clipping is
    // set.
    set_clip_content(clip);
}

}  // namespace kt::uilayer
