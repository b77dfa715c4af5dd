// The saved game state's reader: instance records, variables and values.
#include "runtime/rollback/InstanceDeserializing.h"

#include <cstring>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/StateFormat.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"

namespace Rollback {

namespace {

// Flag bits a record never brings in: where the instance sits in the
// running lists (kept from the live instance), and the removal marks, which
// a saved instance never has and whose counts the room keeps.
constexpr uint32_t kLiveFlagBits = INSTANCE_ON_LAYER | INSTANCE_IN_TREE;
constexpr uint32_t kNeverStoredBits = INSTANCE_REMOVED | INSTANCE_MARKED;

// Fields 1 to 46 of an instance record, and the path block.
constexpr int kRecordFixedBytes = 46 * 4;
// The 13 path and timeline fields take 52 bytes, present only when the last of the 46 fixed fields
// is non-zero.
constexpr int kPathBlockBytes = 13 * 4;
// The smallest value: a kind word alone; the smallest variable entry: an
// empty name and a kind word; the smallest channel: empty name and three s32.
constexpr int kMinValueBytes = 4;
// These minimums are for ReadCount, which uses them to refuse a count that the remaining bytes
// cannot hold. They must not exceed the real smallest size, or valid states would be refused.
constexpr int kMinVariableBytes = 1 + kMinValueBytes;
constexpr int kMinChannelBytes = 1 + 3 * 4;
constexpr int kPointBytes = 6 * 4;

// Reads little-endian fields out of a block already read whole.
class BlockReader {
public:
    // Checks no bounds: the caller must have filled a block that is large enough for every Get
    // that follows.
    explicit BlockReader(const uint8_t* bytes) : m_at(bytes) {}
    template <typename T>
    T Get() {
        T v;
        // Copies bytes instead of casting the pointer, since a field may lie at an address not
        // aligned for its type.
        std::memcpy(&v, m_at, sizeof(T));
        m_at += sizeof(T);
        return v;
    }
    float F() { return Get<float>(); }
    int32_t S() { return Get<int32_t>(); }

private:
    const uint8_t* m_at;
};

// Tracks nesting of arrays and objects for the duration of one value.
// The object on top of the context stack while values are stored into it,
// taken off again however the reading ends: a damaged record raises an error
// part way, and an entry left behind would name an object that the collector
// frees later.
class ContextEntry {
public:
    explicit ContextEntry(ZVObjectBase* object) { PushContextStack(object); }
    ~ContextEntry() { PopContextStack(1); }
    ContextEntry(const ContextEntry&) = delete;
    ContextEntry& operator=(const ContextEntry&) = delete;
};

// Counts one level of array or object nesting for as long as it lives, so each return path gives
// the level back. The limit keeps a deeply nested record from exhausting the call stack, as each
// level recurses.
class NestingGuard {
public:
    explicit NestingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    // The constructor has already counted this level, so exactly kMaxNesting levels are allowed.
    bool TooDeep() const { return m_depth > kMaxNesting; }

private:
    int& m_depth;
};

// A value that releases what it holds when it goes out of scope.
struct TempValue {
    RValue v{};
    TempValue() {
        // A plain number 0 owns nothing, so releasing a value that was never filled does no harm.
        v.v64 = 0;
        v.flags = 0;
        v.kind = KIND_NUMBER;
    }
    ~TempValue() { FREE_RValue(&v); }
    // A copy would hold the same payload without a share of its own, and both destructors would
    // release it.
    TempValue(const TempValue&) = delete;
    TempValue& operator=(const TempValue&) = delete;
};

void SetObject(RValue* out, ZVObjectBase* obj) {
    // The kind is struct even when obj is null. PerformPostfix relies on that: a struct with a
    // null pointer is how a slot waiting for its instance looks.
    FREE_RValue(out);
    out->pObj = obj;
    out->flags = 0;
    out->kind = KIND_STRUCT;
}

// `out` shares the array held by `holder`.
void ShareArray(RValue* out, GCArrayThing* holder) {
    // `shared` only borrows the holder's array to pass it to COPY_RValue, so it is a bare RValue
    // and is not released here.
    RValue shared;
    shared.pRefArray = holder->m_pArray;
    shared.flags = 0;
    shared.kind = KIND_ARRAY;
    COPY_RValue(out, &shared);
}

}  // namespace

// `ids` translates the instance references of a state into live ids. An empty list turns the
// translation off, and the stored number is then used as the id itself.
InstanceDeserializingContext::InstanceDeserializingContext(std::vector<int> ids) : m_ids(std::move(ids)) {}

CInstance* InstanceDeserializingContext::findInstance(int id) { return CInstance::Find(id); }

// ---- raw fields ---------------------------------------------------------------------

bool InstanceDeserializingContext::Raw(IBuffer* b, void* out, int n) {
    // Damage is sticky: once one read has failed, every later one fails too, so callers may chain
    // reads and test the outcome once.
    if (m_damaged) return false;
    const int at = b->Position();
    // Compares n with the bytes left instead of adding it to the position, so the sum cannot
    // overflow. On failure the position stays where it was.
    if (at < 0 || n > b->UsedSize() - at) return Fail();
    std::memcpy(out, b->Data() + at, size_t(n));
    b->Seek(at + n);
    return true;
}

bool InstanceDeserializingContext::ReadU8(IBuffer* b, uint8_t& v) { return Raw(b, &v, 1); }
bool InstanceDeserializingContext::ReadS16(IBuffer* b, int16_t& v) { return Raw(b, &v, 2); }
bool InstanceDeserializingContext::ReadS32(IBuffer* b, int32_t& v) { return Raw(b, &v, 4); }
bool InstanceDeserializingContext::ReadU32(IBuffer* b, uint32_t& v) { return Raw(b, &v, 4); }
bool InstanceDeserializingContext::ReadU64(IBuffer* b, uint64_t& v) { return Raw(b, &v, 8); }
bool InstanceDeserializingContext::ReadF32(IBuffer* b, float& v) { return Raw(b, &v, 4); }
bool InstanceDeserializingContext::ReadF64(IBuffer* b, double& v) { return Raw(b, &v, 8); }

bool InstanceDeserializingContext::ReadText(IBuffer* b, std::string& text) {
    if (m_damaged) return false;
    const int at = b->Position();
    const int left = b->UsedSize() - at;
    if (at < 0 || left <= 0) return Fail();
    const uint8_t* start = b->Data() + at;
    // Looks for the terminator only within the bytes left, so text without one fails instead of
    // running past the buffer. For "hp" the position moves by 3, the zero byte included.
    const void* end = std::memchr(start, 0, size_t(left));
    if (!end) return Fail();
    const size_t n = size_t(static_cast<const uint8_t*>(end) - start);
    text.assign(reinterpret_cast<const char*>(start), n);
    b->Seek(at + int(n) + 1);
    return true;
}

bool InstanceDeserializingContext::ReadCount(IBuffer* b, int minBytes, int32_t& count) {
    if (!ReadS32(b, count)) return false;
    // Refuses a negative count and one that could not fit: 1000 variables need at least 5000
    // bytes. The product is taken in 64 bits because count * minBytes can overflow 32. The check
    // comes before callers allocate or loop by the count.
    if (count < 0 || (count > 0 && int64_t(count) * minBytes > int64_t(b->UsedSize() - b->Position()))) return Fail();
    return true;
}

// ---- instances ------------------------------------------------------------------------

bool InstanceDeserializingContext::DeserializeInstance(IBuffer* b, CInstance* inst, bool create) {
    // The fixed fields are read whole first, so that a record cut short
    // changes nothing of the instance.
    uint8_t fixed[kRecordFixedBytes];
    if (!Raw(b, fixed, kRecordFixedBytes)) return false;
    BlockReader r(fixed);
    // Taken before anything is written, because the live flags decide below which bits stay and
    // whether a removal mark has to be uncounted.
    const uint32_t live = inst->m_InstFlags;
    const uint32_t stored = r.Get<uint32_t>() & ~(kLiveFlagBits | kNeverStoredBits);
    const int32_t objectIndex = r.S();
    const int32_t sprite = r.S();
    // Each declarator is finished before the next one starts, so these reads follow the record's
    // order. As arguments of one call their order would not be fixed.
    const float sequencePos = r.F(), lastSequencePos = r.F(), sequenceDir = r.F(), imageIndex = r.F();
    const float imageSpeed = r.F(), scaleX = r.F(), scaleY = r.F(), angle = r.F(), alpha = r.F();
    const uint32_t blend = r.Get<uint32_t>();
    const int32_t mask = r.S();
    float f[18];
    for (float& v : f) v = r.F();
    const bool persistent = r.S() != 0;
    int32_t timers[12];
    for (int32_t& t : timers) t = r.S();
    const bool hasPath = r.S() != 0;
    uint8_t pathBytes[kPathBlockBytes] = {};
    // The path block and the two trailing fields are also read before the instance is touched, so
    // a record cut anywhere before its variables leaves the instance as it was.
    if (hasPath && !Raw(b, pathBytes, kPathBlockBytes)) return false;
    int16_t mouseOver = 0;
    float lastImageNumber = 0;
    if (!ReadS16(b, mouseOver) || !ReadF32(b, lastImageNumber)) return false;

    // A record brings the instance back to life: a mark for removal goes.
    if ((live & INSTANCE_MARKED) && !(live & INSTANCE_REMOVED) && CInstance::ms_provisionallyDeadCount > 0)
        --CInstance::ms_provisionallyDeadCount;
    // The record supplies the flags except for the list membership bits, which must match the
    // lists the live instance is in.
    const uint32_t flags = stored | (live & kLiveFlagBits);
    inst->m_InstFlags = flags;
    if (create) {
        // Runs before the fields are stored, because taking the object writes its defaults and
        // would otherwise overwrite the saved sprite, position and the rest. A record marked
        // deactivated passes false here.
        inst->SetObjectIndex(objectIndex, (stored & INSTANCE_DEACTIVATED) == 0);
        // Taking the object sets its defaults; the record's flags win.
        inst->m_InstFlags = flags | (inst->m_InstFlags & kLiveFlagBits);
    }
    inst->i_spriteindex = sprite;
    inst->i_sequencepos = sequencePos;
    inst->i_lastsequencepos = lastSequencePos;
    inst->i_sequencedir = sequenceDir;
    inst->i_imageindex = imageIndex;
    inst->i_imagespeed = imageSpeed;
    inst->i_imagescalex = scaleX;
    inst->i_imagescaley = scaleY;
    inst->i_imageangle = angle;
    inst->i_imagealpha = alpha;
    inst->i_imageblend = blend;
    inst->i_maskindex = mask;
    // The order of this table is the record's order of the 18 floats read into f, starting with
    // depth. Moving an entry here without changing the writer swaps fields silently.
    float* fields[] = {&inst->i_depth,    &inst->i_x,          &inst->i_y,          &inst->i_xstart,
                       &inst->i_ystart,   &inst->i_xprevious,  &inst->i_yprevious,  &inst->i_direction,
                       &inst->i_speed,    &inst->i_friction,   &inst->i_gravitydir, &inst->i_gravity,
                       &inst->i_hspeed,   &inst->i_vspeed,     &inst->i_bbox.left,  &inst->i_bbox.right,
                       &inst->i_bbox.top, &inst->i_bbox.bottom};
    for (int i = 0; i < 18; ++i) *fields[i] = f[i];
    // Persistence has a field of its own in the record, and that field overrides whatever the
    // stored flag word said.
    inst->m_InstFlags =
        persistent ? (inst->m_InstFlags | INSTANCE_PERSISTENT) : (inst->m_InstFlags & ~INSTANCE_PERSISTENT);
    for (int i = 0; i < 12; ++i) inst->i_timer[i] = timers[i];
    if (hasPath) {
        BlockReader p(pathBytes);
        SPathAndTimeline* pd = inst->GetPathData();
        // The calls on `p` must keep the order of the stored block. The position and its previous
        // value go through setters, the others straight into the data.
        pd->path_index = p.S();
        inst->SetPathPosition(p.F());
        inst->SetPathPositionPrevious(p.F());
        pd->path_speed = p.F();
        pd->path_scale = p.F();
        pd->path_orientation = p.F();
        pd->path_endaction = p.S();
        pd->path_xorigin = p.F();
        pd->path_yorigin = p.F();
        pd->timeline_index = p.S();
        pd->timeline_prevposition = p.F();
        pd->timeline_position = p.F();
        pd->timeline_speed = p.F();
    }
    inst->i_mouseover = mouseOver;
    inst->i_lastframecount = lastImageNumber;
    // The position and box changed behind the setters: the collision tree
    // must look at the instance again.
    if (inst->m_pRoom) CollisionMarkDirty(inst);
    // The variables come last and are stored one by one, so damage found here leaves the fixed
    // fields and the earlier variables changed.
    return DeserializeVariables(b, inst);
}

// ---- variables ------------------------------------------------------------------------

void InstanceDeserializingContext::StoreVariable(ZVObjectBase* object, const std::string& name, RValue* temp,
                                                 size_t postfixMark) {
    // The state names variables by text and the slot is looked up here, so slot numbers need not
    // match those of the saving game. A name that gets no slot is dropped; its value has been read
    // already, so the next variable is still read from the right place.
    const int id = Code_Variable_FindAlloc_Slot_From_Name(object, name.c_str());
    if (id < 0) return;
    RValue* cell = object->InternalGetZVVar(id);
    if (!cell) return;
    // The cell's own flags are put back after the copy, so loading a value does not change the
    // attributes of the variable.
    const uint32_t flags = cell->flags;
    {
        ContextEntry entry(object);
        COPY_RValue(cell, temp);
    }
    cell->flags = flags;
    // An entry waiting for an instance recorded the address of the temporary, which is about to go
    // out of scope. Entries added since the mark that name it are moved to the cell, where
    // PerformPostfix will fill in the instance.
    for (size_t i = postfixMark; i < m_postfix.size(); ++i)
        if (m_postfix[i].slot == temp) m_postfix[i].slot = cell;
}

bool InstanceDeserializingContext::DeserializeVariables(IBuffer* b, ZVObjectBase* object) {
    int32_t count = 0;
    if (!ReadCount(b, kMinVariableBytes, count)) return false;
    // At the top level the object is both owner and target. Structs nested inside it keep the same
    // owner, which is what an owner reference in the data stands for.
    for (int32_t i = 0; i < count; ++i)
        if (!DeserializeVariable(b, object, object)) return false;
    return true;
}

bool InstanceDeserializingContext::DeserializeVariable(IBuffer* b, ZVObjectBase* owner, ZVObjectBase* object) {
    std::string name;
    if (!ReadText(b, name)) return false;
    // The value is read whole before it is stored, so a variable cut short does not overwrite the
    // one in the object.
    TempValue temp;
    const size_t mark = m_postfix.size();
    if (!DeserializeRValue(b, owner, object, &temp.v)) return false;
    StoreVariable(object, name, &temp.v, mark);
    return true;
}

// ---- values ---------------------------------------------------------------------------

bool InstanceDeserializingContext::DeserializeRValue(IBuffer* b, ZVObjectBase* owner, ZVObjectBase* parent,
                                                     RValue* out) {
    FREE_RValue(out);
    out->v64 = 0;
    uint32_t kindWord = 0;
    if (!ReadU32(b, kindWord)) return false;
    // The whole word is kept for plain kinds, high bits included; the switch looks only at the
    // masked part.
    out->kind = kindWord;
    switch (kindWord & KIND_MASK) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return ReadF64(b, out->val);
        case KIND_STRING: {
            // The kind is set to undefined on both ways out of the read, so `out` is never left
            // claiming to be a string without holding one.
            std::string text;
            if (!ReadText(b, text)) {
                out->kind = KIND_UNDEFINED;
                return false;
            }
            out->kind = KIND_UNDEFINED;
            ZVCreateString(out, text.c_str(), text.size());
            // Creating the string sets its own kind word, so the high bits of the stored one are
            // added back.
            out->kind = (out->kind & KIND_MASK) | (kindWord & ~KIND_MASK);
            return true;
        }
        case KIND_ARRAY:
            out->kind = KIND_UNDEFINED;
            return DeserializeZVArray(b, owner, parent, out);
        case KIND_PTR:
        case KIND_INT64: {
            uint64_t v = 0;
            if (!ReadU64(b, v)) return false;
            out->v64 = int64_t(v);
            return true;
        }
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_STRUCT:
            out->kind = KIND_UNDEFINED;
            return DeserializeZVObject(b, owner, parent, out);
        case KIND_INT32:
            return ReadS32(b, out->v32);
        case KIND_REF: {
            int32_t m = 0;
            if (!ReadS32(b, m)) return false;
            int32_t id = m;
            // The stored number is an index into the id list: with ids {100005, 100009}, 1 becomes
            // 100009. An index outside the list raises an error and is otherwise kept as the id.
            if (!m_ids.empty()) {
                if (m >= 0 && m < int32_t(m_ids.size())) {
                    id = m_ids[size_t(m)];
                } else {
                    ZVError(
                        "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not "
                        "in [0, %d].",
                        m, int(m_ids.size()));
                }
            }
            // The id goes through uint32_t so that a negative one is not sign-extended over the
            // tag in the upper half.
            out->v64 = int64_t((kInstanceRefTag << 32) | uint64_t(uint32_t(id)));
            return true;
        }
        default:
            // The writer puts such a kind down without a payload, so reading
            // goes on; the value becomes undefined rather than a kind whose
            // payload (an accessor, an iterator) would be followed as a pointer.
            out->kind = KIND_UNDEFINED;
            ZVError("Invalid RValue in deserialisation.");
            return true;
    }
}

bool InstanceDeserializingContext::DeserializeZVArray(IBuffer* b, ZVObjectBase* owner, ZVObjectBase* parent,
                                                      RValue* out) {
    NestingGuard nest(m_depth);
    if (nest.TooDeep()) return Fail();
    // True means that nothing more follows for this value, either because it refers to something
    // known or because reading failed; m_damaged tells the two apart. False means that a new array
    // was made and its items come next.
    if (DeserializeRef(b, owner, parent, out, OBJECT_KIND_ARRAY)) {
        if (m_damaged) return false;
        // Only an array may stand where an array is expected.
        if (KIND_OF(out) != KIND_ARRAY) {
            FREE_RValue(out);
            return Fail();
        }
        return true;
    }
    if (m_damaged || KIND_OF(out) != KIND_ARRAY || !out->pRefArray) return Fail();
    RefDynamicArrayOfRValue* a = out->pRefArray;
    int32_t n = 0;
    if (!ReadCount(b, kMinValueBytes, n)) return false;
    if (n > 0) {
        // Grown once to the full length before any item is read, because the address of an item
        // may be recorded for PerformPostfix and must not move. ARRAY_Grow takes the last index,
        // hence n - 1.
        ARRAY_Grow(a, n - 1);
        if (a->m_length < n) return Fail();
        // Every item becomes a plain undefined first, since DeserializeRValue starts by releasing
        // what its target holds, and a read that stops half way leaves the rest readable.
        for (int32_t i = 0; i < n; ++i) {
            a->m_items[i].v64 = 0;
            a->m_items[i].flags = 0;
            a->m_items[i].kind = KIND_UNDEFINED;
        }
        ContextEntry entry(a->m_holder);
        for (int32_t i = 0; i < n; ++i) {
            if (!DeserializeRValue(b, owner, a->m_holder, &a->m_items[i])) return false;
            // Tells the collector that the array's holder now refers to this struct.
            if (KIND_OF(&a->m_items[i]) == KIND_STRUCT && a->m_items[i].pObj)
                DeterminePotentialRoot(a->m_holder, a->m_items[i].pObj);
        }
    }
    return true;
}

bool InstanceDeserializingContext::DeserializeRef(IBuffer* b, ZVObjectBase* owner, ZVObjectBase* parent, RValue* out,
                                                  int kind) {
    // Returns true when the value is finished or could not be read, and false when the caller must
    // go on to read the contents of the object now in `out`. After true the caller has to look at
    // m_damaged.
    uint8_t tag = 0;
    if (!ReadU8(b, tag)) return true;
    switch (tag) {
        case REF_FIRST: {
            int32_t refId = 0;
            if (!ReadS32(b, refId)) return true;
            ZVObjectBase* obj = nullptr;
            if (kind == OBJECT_KIND_SCRIPTREF) {
                int32_t function = 0, bound = 0;
                // The record of a method is the function index, a bound marker and, if that is 1,
                // the bound value. The function index is read before the object can be made,
                // unlike for other kinds.
                if (!ReadS32(b, function)) return true;
                RValue index;
                index.val = double(function);
                index.flags = 0;
                index.kind = KIND_NUMBER;
                FREE_RValue(out);
                // Always a method of its own: without a target the runtime
                // hands out a cached method that many values share, whose
                // bound self must not be set from a state.
                ZVObjectBase* target = parent ? parent : JS_NewStandardObject();
                if (function != -1) Method_Make(*out, target, &index);
                if (KIND_OF(out) == KIND_STRUCT && out->pObj && out->pObj->m_kind == OBJECT_KIND_SCRIPTREF) {
                    obj = out->pObj;
                    if (parent) DeterminePotentialRoot(parent, obj);
                } else {
                    FREE_RValue(out);
                }
                if (!ReadS32(b, bound)) return true;
                TempValue self;
                const size_t mark = m_postfix.size();
                // The bound value is read even when no method could be made, as its bytes must be
                // consumed for the rest of the record to line up.
                if (bound == 1 && !DeserializeRValue(b, owner, obj, &self.v)) return true;
                auto* m = static_cast<CScriptRef*>(obj);
                // A bound instance that does not exist yet was recorded at the temporary's
                // address. The entry is moved to the method's own field or, without a method, set
                // to null, which PerformPostfix skips.
                for (size_t i = mark; i < m_postfix.size(); ++i)
                    if (m_postfix[i].slot == &self.v) m_postfix[i].slot = m ? &m->m_boundSelf : nullptr;
                if (m) {
                    FREE_RValue(&m->m_boundSelf);
                    if (bound == 1) {
                        COPY_RValue(&m->m_boundSelf, &self.v);
                        if (KIND_OF(&self.v) == KIND_STRUCT && self.v.pObj) DeterminePotentialRoot(m, self.v.pObj);
                    } else {
                        m->m_boundSelf.v64 = 0;
                        m->m_boundSelf.flags = 0;
                        // Clears any self that creating the method bound to its target, so a
                        // method saved without one comes back without one.
                        m->m_boundSelf.kind = KIND_UNSET;
                    }
                }
                // A method whose function this game does not have reads its
                // variables into a struct that nothing keeps.
                if (!obj) obj = CreateObjectBase(out, OBJECT_KIND_STRUCT, parent);
            } else {
                obj = CreateObjectBase(out, kind, parent);
                if (!obj) return Fail();
            }
            // Recorded before the caller reads the variables, so a member that points back to this
            // object finds it under REF_SEEN and cycles can be rebuilt.
            m_identity[refId] = obj;
            return false;
        }
        case REF_SEEN: {
            int32_t refId = 0;
            if (!ReadS32(b, refId)) return true;
            auto it = m_identity.find(refId);
            if (it == m_identity.end() || !it->second) {
                ZVError("RefID %d has no object (malformed input?).", refId);
                FREE_RValue(out);
                return true;
            }
            // Arrays are remembered by their holder object, but a value refers to the array
            // itself, so the two cases are stored differently.
            if (it->second->m_kind == OBJECT_KIND_ARRAY)
                ShareArray(out, static_cast<GCArrayThing*>(it->second));
            else
                SetObject(out, it->second);
            return true;
        }
        case REF_OWNER:
            // An owner reference needs an owner and can never stand for an array; both cases count
            // as damage.
            if (!owner || kind == OBJECT_KIND_ARRAY) {
                Fail();
                return true;
            }
            SetObject(out, owner);
            return true;
        // The new object gets no entry in m_identity, so later references cannot name it. The
        // result is false, so its contents are still read.
        case REF_NULL_ARRAY:
            if (!CreateObjectBase(out, kind, parent)) Fail();
            return false;
        default:
            ZVError("Invalid ReferenceKind %d (malformed input?).", int(tag));
            FREE_RValue(out);
            return true;
    }
}

ZVObjectBase* InstanceDeserializingContext::CreateObjectBase(RValue* out, int kind, ZVObjectBase* parent) {
    ZVObjectBase* obj = nullptr;
    switch (kind) {
        case OBJECT_KIND_STRUCT:
            ZVSetInstance(out);
            JS_GenericObjectConstructor(*out, nullptr, nullptr, 0, nullptr);
            out->pObj->m_className = "___struct___";
            obj = out->pObj;
            break;
        case OBJECT_KIND_ARRAY: {
            FREE_RValue(out);
            // The holder is the object the collector and m_identity work with; `out` keeps the
            // array itself.
            RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
            out->pRefArray = a;
            out->flags = 0;
            out->kind = KIND_ARRAY;
            obj = a->m_holder;
            break;
        }
        case OBJECT_KIND_ANIMCURVE:
            obj = g_AnimCurveManager.GetNewCurve();
            if (obj) SetObject(out, obj);
            break;
        case OBJECT_KIND_ANIMCURVECHANNEL:
            obj = new CAnimCurveChannel();
            SetObject(out, obj);
            break;
        case OBJECT_KIND_ANIMCURVEPOINT:
            obj = new CCurvePoint();
            SetObject(out, obj);
            break;
        default:
            ZVError("No idea how to create OBJECT_KIND=%d.", kind);
            return nullptr;
    }
    // Links the new object to the one that will contain it, so the collector learns of the
    // reference. Without a parent the caller has to keep the object reachable.
    if (obj && parent) DeterminePotentialRoot(parent, obj);
    return obj;
}

bool InstanceDeserializingContext::DeserializeZVObject(IBuffer* b, ZVObjectBase* owner, ZVObjectBase* parent,
                                                       RValue* out) {
    NestingGuard nest(m_depth);
    if (nest.TooDeep()) return Fail();
    int32_t isNull = 0, kind = 0;
    if (!ReadS32(b, isNull)) return false;
    // A null object is only this one word: neither a kind nor contents follow.
    if (isNull) {
        SetObject(out, nullptr);
        return true;
    }
    if (!ReadS32(b, kind)) return false;
    // Instances are stored as a reference, an id and an object index, and never by content. The
    // managed instances have records of their own.
    if (kind == OBJECT_KIND_INSTANCE) {
        int32_t id = 0, objectIndex = 0;
        if (!ReadS32(b, id) || !ReadS32(b, objectIndex)) return false;
        // The reserved id stands for the instance whose record is being read, which spares a
        // lookup by id.
        if (id == kOwnerInstanceId) {
            SetObject(out, owner);
            return true;
        }
        CInstance* inst = findInstance(id);
        SetObject(out, inst);
        // The instance may be created later in the same load, so the slot keeps a null struct and
        // is listed for PerformPostfix. The object index serves only to name the object in the
        // error message.
        if (!inst) m_postfix.push_back({out, id, objectIndex});
        return true;
    }
    if (DeserializeRef(b, owner, parent, out, kind)) return !m_damaged;
    if (m_damaged) return false;
    ZVObjectBase* obj = nullptr;
    // The creation left the new object in `out`, either directly as a struct or, for an array,
    // through its holder.
    if (KIND_OF(out) == KIND_STRUCT)
        obj = out->pObj;
    else if (KIND_OF(out) == KIND_ARRAY && out->pRefArray)
        obj = out->pRefArray->m_holder;
    if (!obj) return Fail();
    // The casts hold because only a newly created object gets this far, and it was made from this
    // same kind. Curve types store their own fields ahead of the variables; other kinds have only
    // the variables.
    switch (kind) {
        case OBJECT_KIND_ANIMCURVEPOINT:
            if (!Deserialize(b, static_cast<CCurvePoint*>(obj))) return false;
            break;
        case OBJECT_KIND_ANIMCURVECHANNEL:
            if (!Deserialize(b, static_cast<CAnimCurveChannel*>(obj))) return false;
            break;
        case OBJECT_KIND_ANIMCURVE:
            if (!Deserialize(b, static_cast<CAnimCurve*>(obj))) return false;
            break;
        default:
            break;
    }
    int32_t count = 0;
    if (!ReadCount(b, kMinVariableBytes, count)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!DeserializeVariable(b, owner, obj)) return false;
    return true;
}

// ---- curves ---------------------------------------------------------------------------

bool InstanceDeserializingContext::Deserialize(IBuffer* b, CAnimCurve* curve) {
    std::string name;
    int32_t channels = 0, fromData = 0;
    if (!ReadText(b, name) || !ReadCount(b, kMinChannelBytes, channels) || !ReadS32(b, fromData)) return false;
    curve->SetName(name.c_str());
    curve->fromGameData = fromData != 0;
    // The stored channels replace whatever the curve held, so a new curve that came with channels
    // does not keep extra ones.
    curve->channels.clear();
    for (int32_t i = 0; i < channels; ++i) {
        auto* c = new CAnimCurveChannel();
        // Attached before it is read, so a failure part way leaves the channel with the curve and
        // not with a local pointer alone.
        curve->SetChannel(i, c);
        if (!Deserialize(b, c)) return false;
    }
    return true;
}

bool InstanceDeserializingContext::Deserialize(IBuffer* b, CAnimCurveChannel* channel) {
    std::string name;
    int32_t type = 0, iterations = 0, points = 0;
    if (!ReadText(b, name) || !ReadS32(b, type) || !ReadS32(b, iterations) || !ReadCount(b, kPointBytes, points))
        return false;
    channel->SetName(name.c_str());
    channel->type = type;
    channel->iterations = iterations;
    channel->points.clear();
    // The count was checked against 24 bytes per point, so this loop creates no more points than
    // the data had room for.
    for (int32_t i = 0; i < points; ++i) {
        auto* p = new CCurvePoint();
        channel->SetPoint(i, p);
        if (!Deserialize(b, p)) return false;
    }
    // Done last, when all the points are in place, so that nothing cached from the earlier points
    // outlives them.
    channel->ScrubCachedPoints();
    return true;
}

bool InstanceDeserializingContext::Deserialize(IBuffer* b, CCurvePoint* p) {
    uint8_t bytes[kPointBytes];
    // All six floats are read in one go, so a point cut short keeps its previous values.
    if (!Raw(b, bytes, kPointBytes)) return false;
    BlockReader r(bytes);
    p->posx = r.F();
    p->value = r.F();
    p->inHandleX = r.F();
    p->inHandleY = r.F();
    p->outHandleX = r.F();
    p->outHandleY = r.F();
    return true;
}

// ---- deferred references ------------------------------------------------------------

void InstanceDeserializingContext::PerformPostfix() {
    std::vector<Postfix> pending;
    // Taking the list over empties m_postfix, so a second call does nothing. Call this once all
    // instance records are read and while the recorded slots still exist; an earlier call would
    // report instances that are still to come.
    pending.swap(m_postfix);
    for (const Postfix& p : pending) {
        // The slot may have been given another value since (a repeated
        // variable name): only a slot still waiting for its instance takes it.
        if (!p.slot || KIND_OF(p.slot) != KIND_STRUCT || p.slot->pObj) continue;
        if (CInstance* inst = findInstance(p.id)) {
            // Only the pointer is missing, as the slot has been a struct since it was read. When
            // the instance is still not found the slot stays null and the error names it.
            p.slot->pObj = inst;
            continue;
        }
        // The index comes from the state and may have no name in this game, hence the fallback
        // text.
        const char* name = Object_Name(p.objectIndex);
        ZVError("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id, p.objectIndex,
                name ? name : "<undefined>");
    }
}

}  // namespace Rollback
