// The difference report of two saved game states.
#include "runtime/rollback/DumpDiff.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/rollback/StateFormat.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"

namespace Rollback {

namespace {

// The value printed for the side that has something the other lacks.
constexpr unsigned kPresent = 1;

// Gives an empty text for a missing instance or an object without a name, so the report's lines
// can print the result as it is.
const char* ObjectNameOf(const CInstance* inst) {
    const char* name = inst ? Object_Name(inst->i_objectindex) : nullptr;
    return name ? name : "";
}

// A string value may carry no text at all; the null that comes back is kept apart from an empty
// text by the text comparison.
const char* TextOf(const RValue* v) { return v->pRefString ? v->pRefString->get() : nullptr; }

// The used slots of a variable map in slot order.
std::vector<const StructVarsMap::Element*> UsedSlots(const StructVarsMap* map) {
    // Slot order matters to the caller: CheckAndPrintDiffInHashMap pairs the two lists by index
    // and does not look keys up. The pointers lead into the map's own element array, so the list
    // must not outlive the map or a change to it.
    std::vector<const StructVarsMap::Element*> out;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash != 0 && e.v) out.push_back(&e);
    }
    return out;
}

// Reads the managed-instance block of a state into detached copies.
bool ReadInstances(const uint8_t* state, int length, std::vector<CInstance*>& out) {
    // A state shorter than its header has no instance block to seek to.
    if (length < kStateHeaderBytes) return false;
    IBuffer view(state, length);
    view.Seek(kStateHeaderBytes);
    // May fail with some instances already in the list; they stay there, and the DetachedCopies
    // that owns the list deletes them.
    return DeserializeInstances(&view, out);
}

// The detached copies of one state, freed however the report ends: the
// reader raises on a value it cannot read, and the copies read so far (the
// other side's too) must not outlive the report.
class DetachedCopies {
public:
    DetachedCopies() = default;
    ~DetachedCopies() {
        // The copies belong to this object alone. Nothing else in the report may delete them or
        // keep them past its scope.
        for (CInstance* inst : m_instances) delete inst;
    }
    // Copying would leave two owners of the same pointers, and the second destructor would delete
    // them again.
    DetachedCopies(const DetachedCopies&) = delete;
    DetachedCopies& operator=(const DetachedCopies&) = delete;

    // Handed out by reference so that ReadInstances fills the owned list directly: an instance is
    // covered by the destructor from the moment it is in the list.
    std::vector<CInstance*>& List() { return m_instances; }

private:
    std::vector<CInstance*> m_instances;
};

// The number a value holds, read for the report only: a value of a kind that
// holds a number gives it, any other kind (undefined, a text, an array, a
// struct...) gives NaN, which always differs. The report never raises on the
// very difference it is there to show.
double NumberForReport(const RValue* v) {
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return v->val;
        case KIND_INT32:
        // A reference gives its low half here, the id without the tag above it.
        case KIND_REF:
            return double(v->v32);
        case KIND_INT64:
            return double(v->v64);
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

// Compares from coarse to fine: first the raw bytes, then the frame number and length, then the
// instances read back from both states. CompareInstances takes each pair through its built-in
// fields and its variables, and CheckAndPrintDiffInRVar recurses through nested values. The lines
// come from the CheckAndPrintDiff overloads at the leaves and from the structural checks on the
// way down. The label grows with the depth, as in "varMap.items[2]", and m_seen keeps the walk
// finite.
void DumpDiff::Show(const uint8_t* base, int baseLength, const uint8_t* rollback, int rollbackLength) {
    // A report that ended in a raised error did not reach the clearing at the end, and old
    // addresses may since belong to new values.
    m_seen.clear();
    dbg_csol.Output("============= Diff =============\n");
    const int shorter = baseLength < rollbackLength ? baseLength : rollbackLength;
    // Ends as the index of the first differing byte: 1 2 3 against 1 2 4 gives 2. When one state
    // is the start of the other, or both are equal, it ends as the shorter length.
    int at = 0;
    while (at < shorter && base[at] == rollback[at]) ++at;
    dbg_csol.Output("Diff at byte position %d\n", at);

    // Each side is read from a copy of its own, as a state handed over by
    // the session may be released by it meanwhile.
    const std::vector<uint8_t> baseCopy(base, base + baseLength);
    const std::vector<uint8_t> rollbackCopy(rollback, rollback + rollbackLength);
    // The frame number is the first eight bytes of the header. A state too short for a header
    // leaves its frame at 0, which then shows as a difference against a state with a later frame.
    uint64_t baseFrame = 0, rollbackFrame = 0;
    if (baseLength >= kStateHeaderBytes) std::memcpy(&baseFrame, baseCopy.data(), 8);
    if (rollbackLength >= kStateHeaderBytes) std::memcpy(&rollbackFrame, rollbackCopy.data(), 8);
    if (baseFrame != rollbackFrame)
        dbg_csol.Output("Diff in current frame: base: %llu rollback: %llu\n", (unsigned long long)baseFrame,
                        (unsigned long long)rollbackFrame);
    if (baseLength != rollbackLength)
        dbg_csol.Output("Diff in state len: base: %d rollback: %d\n", baseLength, rollbackLength);

    {
        // This block bounds the life of the copies: they are gone at its closing brace, so all
        // comparing must happen inside. The two owners are separate, so a raise while the second
        // state is read still frees the first side's instances.
        DetachedCopies baseCopies, rollbackCopies;
        std::vector<CInstance*>& baseInstances = baseCopies.List();
        std::vector<CInstance*>& rollbackInstances = rollbackCopies.List();
        // A failed read is named but does not stop the report: the counts below are compared with
        // whatever was read.
        if (!ReadInstances(baseCopy.data(), baseLength, baseInstances))
            dbg_csol.Output("Couldn't deserialize orig instances\n");
        if (!ReadInstances(rollbackCopy.data(), rollbackLength, rollbackInstances))
            dbg_csol.Output("Couldn't deserialize rollback instances\n");
        // Instances are matched by their place in the list. With unequal counts one extra instance
        // would shift all the pairs behind it, so the counts are printed and no pair is compared.
        if (baseInstances.size() != rollbackInstances.size()) {
            dbg_csol.Output("Diff in number of instances: %d != %d\n", int(baseInstances.size()),
                            int(rollbackInstances.size()));
        } else {
            for (size_t j = 0; j < baseInstances.size(); ++j)
                CompareInstances(int(j), baseInstances[j], rollbackInstances[j]);
        }
    }
    // m_seen holds addresses of values in the copies just freed and in m_selves. Both are emptied
    // together so that no address is taken for a visited value in the next report.
    m_seen.clear();
    m_selves.clear();
    dbg_csol.Output("=========== End Diff ===========\n");
}

void DumpDiff::ShowAllValues(const uint8_t* state, int length) {
    // With the flag set the leaf comparisons print equal values too, so comparing a state with
    // itself lists its contents. Show reads the state twice into separate copies; were the two
    // sides the same objects, m_seen would stop the walk at the first value.
    m_showAll = true;
    Show(state, length, state, length);
    m_showAll = false;
}

// Both instances must exist. The object name comes from the base side and heads the lines of both,
// so when the object index differs the lines still carry the base's name.
void DumpDiff::CompareInstances(int j, CInstance* b, CInstance* r) {
    const char* name = ObjectNameOf(b);
    CheckAndPrintDiff(j, name, "m_Instflags", uint32_t(b->m_InstFlags), uint32_t(r->m_InstFlags));
    CheckAndPrintDiff(j, name, "i_objectindex", int32_t(b->i_objectindex), int32_t(r->i_objectindex));
    CheckAndPrintDiff(j, name, "i_spriteindex", int32_t(b->i_spriteindex), int32_t(r->i_spriteindex));
    // Member pointers let one loop serve all the float fields. There are two tables because the
    // blend colour and the mask index, which are integers, are reported between them; the order of
    // the entries is the order of the lines.
    const struct {
        const char* label;
        float CInstance::*field;
    } before[] = {{"i_sequencePos", &CInstance::i_sequencepos}, {"i_lastSequencePos", &CInstance::i_lastsequencepos},
                  {"i_sequenceDir", &CInstance::i_sequencedir}, {"i_imageindex", &CInstance::i_imageindex},
                  {"i_imagespeed", &CInstance::i_imagespeed},   {"i_imagescalex", &CInstance::i_imagescalex},
                  {"i_imagescaley", &CInstance::i_imagescaley}, {"i_imageangle", &CInstance::i_imageangle},
                  {"i_imagealpha", &CInstance::i_imagealpha}};
    for (const auto& f : before) CheckAndPrintDiff(j, name, f.label, b->*f.field, r->*f.field);
    CheckAndPrintDiff(j, name, "i_imageblend", uint32_t(b->i_imageblend), uint32_t(r->i_imageblend));
    CheckAndPrintDiff(j, name, "i_maskindex", int32_t(b->i_maskindex), int32_t(r->i_maskindex));
    const struct {
        const char* label;
        float CInstance::*field;
    } after[] = {{"i_depth", &CInstance::i_depth},
                 {"i_x", &CInstance::i_x},
                 {"i_y", &CInstance::i_y},
                 {"i_xstart", &CInstance::i_xstart},
                 {"i_ystart", &CInstance::i_ystart},
                 {"i_xprevious", &CInstance::i_xprevious},
                 {"i_yprevious", &CInstance::i_yprevious},
                 {"i_direction", &CInstance::i_direction},
                 {"i_speed", &CInstance::i_speed},
                 {"i_friction", &CInstance::i_friction},
                 {"i_gravitydir", &CInstance::i_gravitydir},
                 {"i_gravity", &CInstance::i_gravity},
                 {"i_hspeed", &CInstance::i_hspeed},
                 {"i_vspeed", &CInstance::i_vspeed}};
    for (const auto& f : after) CheckAndPrintDiff(j, name, f.label, b->*f.field, r->*f.field);
    CheckAndPrintDiff(j, name, "i_bbox.left", b->i_bbox.left, r->i_bbox.left);
    CheckAndPrintDiff(j, name, "i_bbox.right", b->i_bbox.right, r->i_bbox.right);
    CheckAndPrintDiff(j, name, "i_bbox.top", b->i_bbox.top, r->i_bbox.top);
    CheckAndPrintDiff(j, name, "i_bbox.bottom", b->i_bbox.bottom, r->i_bbox.bottom);
    // The persistent bit is also part of m_InstFlags above, so a change in it gives two lines: the
    // raw flags, and this readable 0 or 1.
    CheckAndPrintDiff(j, name, "persistent", int32_t((b->m_InstFlags & INSTANCE_PERSISTENT) ? 1 : 0),
                      int32_t((r->m_InstFlags & INSTANCE_PERSISTENT) ? 1 : 0));
    for (int t = 0; t < 12; ++t) CheckAndPrintDiff(j, name, "timer[]", int32_t(b->i_timer[t]), int32_t(r->i_timer[t]));

    const SPathAndTimeline* bp = b->i_pathdata;
    const SPathAndTimeline* rp = r->i_pathdata;
    // The path and timeline data is optional. Its fields are read when both sides have it; when
    // one side has it, a single line tells which, and when neither does there is nothing to
    // report.
    if (bp && rp) {
        CheckAndPrintDiff(j, name, "pPath->i_pathindex", int32_t(bp->path_index), int32_t(rp->path_index));
        CheckAndPrintDiff(j, name, "pPath->i_pathposition", bp->path_position, rp->path_position);
        CheckAndPrintDiff(j, name, "pPath->i_pathpositionprevious", bp->path_positionprevious,
                          rp->path_positionprevious);
        CheckAndPrintDiff(j, name, "pPath->i_pathspeed", bp->path_speed, rp->path_speed);
        CheckAndPrintDiff(j, name, "pPath->i_pathscale", bp->path_scale, rp->path_scale);
        CheckAndPrintDiff(j, name, "pPath->i_pathorientation", bp->path_orientation, rp->path_orientation);
        CheckAndPrintDiff(j, name, "pPath->i_pathend", int32_t(bp->path_endaction), int32_t(rp->path_endaction));
        CheckAndPrintDiff(j, name, "pPath->i_pathxstart", bp->path_xorigin, rp->path_xorigin);
        CheckAndPrintDiff(j, name, "pPath->i_pathystart", bp->path_yorigin, rp->path_yorigin);
        CheckAndPrintDiff(j, name, "pPath->i_timelineindex", int32_t(bp->timeline_index), int32_t(rp->timeline_index));
        CheckAndPrintDiff(j, name, "pPath->i_timelineprevposition", bp->timeline_prevposition,
                          rp->timeline_prevposition);
        CheckAndPrintDiff(j, name, "pPath->i_timelineposition", bp->timeline_position, rp->timeline_position);
        CheckAndPrintDiff(j, name, "pPath->i_timelinespeed", bp->timeline_speed, rp->timeline_speed);
    } else if (bp || rp) {
        dbg_csol.Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", j, bp ? 1 : 0, rp ? 1 : 0);
    }
    CheckAndPrintDiff(j, name, "m_nMouseOver", int32_t(b->i_mouseover), int32_t(r->i_mouseover));
    CheckAndPrintDiff(j, name, "i_lastImageNumber", b->i_lastframecount, r->i_lastframecount);
    // Comes last because it can recurse deeply; the built-in fields are already printed if a value
    // in the variables raises an error.
    CheckAndPrintDiffInVariables(j, name, b, r);
}

void DumpDiff::CheckAndPrintDiffInVariables(int position, const char* name, CInstance* base, CInstance* rollback) {
    const StructVarsMap* b = base->m_zvvarsMap;
    const StructVarsMap* r = rollback->m_zvvarsMap;
    if (b && r) {
        // This is the root of the labels: a variable hp is reported as "varMap.hp".
        CheckAndPrintDiffInHashMap(position, name, "varMap", b, r);
    } else if (b || r) {
        dbg_csol.Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", position,
                        b ? kPresent : 0u, r ? kPresent : 0u);
    }
}

void DumpDiff::CheckAndPrintDiffInHashMap(int position, const char* name, const std::string& label,
                                          const StructVarsMap* base, const StructVarsMap* rollback) {
    if (!base || !rollback) return;
    // Works on lists of used slots rather than the raw arrays, so gaps between slots do not
    // matter, but the order of the used ones does. With 3 used slots against 5, three pairs are
    // compared and the closing line prints 0 for the base and 1 for the rollback, the side with
    // more.
    const auto b = UsedSlots(base);
    const auto r = UsedSlots(rollback);
    const size_t pairs = b.size() < r.size() ? b.size() : r.size();
    for (size_t i = 0; i < pairs; ++i) {
        // The name is looked up by the base's key; an unknown id gives an empty name, as a null
        // must not be joined to the label.
        const char* varName = Code_Variable_Find_Name(-1, b[i]->k);
        CheckAndPrintDiffInVariable(position, name, label + "." + (varName ? varName : ""), b[i]->k, b[i]->v, r[i]->k,
                                    r[i]->v);
    }
    // Also when the base map is empty: extra variables on the rollback side
    // are a difference worth seeing.
    if (b.size() != r.size())
        dbg_csol.Output("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n",
                        position, b.size() > pairs ? kPresent : 0u, r.size() > pairs ? kPresent : 0u);
}

void DumpDiff::CheckAndPrintDiffInVariable(int position, const char* name, const std::string& label, int baseId,
                                           const RValue* base, int rollbackId, const RValue* rollback) {
    // Different ids at the same place mean two different variables, whose values say nothing about
    // each other. The ids are printed and the values are left alone.
    if (baseId == rollbackId) {
        CheckAndPrintDiffInRVar(position, name, label, base, rollback);
        return;
    }
    dbg_csol.Output("Instance %d (%s) diff in variable ids %s: %d %d\n", position, name, label.c_str(), baseId,
                    rollbackId);
}

void DumpDiff::CheckAndPrintDiffInRVar(int position, const char* name, const std::string& label, const RValue* base,
                                       const RValue* rollback) {
    if (base->kind != rollback->kind)
        dbg_csol.Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", position, name, label.c_str(),
                        int(base->kind), int(rollback->kind));
    // Values are tracked by their address, for both sides in one set. Two sides with the same
    // shape reach a visited value at the same moment, and the walk stops quietly. If a struct is
    // shared by two variables in the base but stored twice in the rollback, the second visit finds
    // its members seen on one side and new on the other: that is the graph difference printed
    // here.
    if (m_seen.count(base)) {
        if (m_seen.count(rollback)) return;
        m_seen.insert(rollback);
        dbg_csol.Output(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n", position,
            name, 1u, 0u);
        return;
    }
    // Both addresses must be in the set before the recursion below, or a struct that leads back to
    // itself would be walked without end.
    m_seen.insert(base);
    // The mirror case: the rollback side returns to a value it shares while the base side is at a
    // new one.
    if (m_seen.count(rollback)) {
        dbg_csol.Output(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n", position,
            name, 0u, 1u);
        return;
    }
    m_seen.insert(rollback);
    // The base's kind picks the comparison. A rollback value of another kind is not read through
    // the wrong pointer: texts, arrays and structs get null in its place, and numbers go through
    // NumberForReport.
    switch (KIND_OF(base)) {
        case KIND_NUMBER:
            // If the rollback value holds no number it arrives as NaN, which the float comparison
            // prints whatever the base is.
            CheckAndPrintDiff(position, name, label, float(NumberForReport(base)), float(NumberForReport(rollback)));
            break;
        case KIND_STRING:
            CheckAndPrintDiff(position, name, label, TextOf(base),
                              KIND_OF(rollback) == KIND_STRING ? TextOf(rollback) : nullptr);
            break;
        case KIND_ARRAY:
            CheckAndPrintDiffInArray(position, name, label, base->pRefArray,
                                     KIND_OF(rollback) == KIND_ARRAY ? rollback->pRefArray : nullptr);
            break;
        // These kinds are compared by their whole 64 bits, so for a reference a different tag
        // counts as well as a different id.
        case KIND_PTR:
        case KIND_INT64:
        case KIND_REF:
            CheckAndPrintDiff(position, name, label, uint64_t(base->v64), uint64_t(rollback->v64));
            break;
        case KIND_STRUCT:
            CheckAndPrintDiffInObj(position, name, label, base, rollback);
            break;
        case KIND_INT32:
            CheckAndPrintDiff(position, name, label, int32_t(base->v32), int32_t(rollback->v32));
            break;
        case KIND_BOOL:
            // Truncated without leaving the integers' range: NaN and numbers
            // beyond it give the most negative integer.
            CheckAndPrintDiff(position, name, label, DoubleToInt32Trunc(NumberForReport(base)),
                              DoubleToInt32Trunc(NumberForReport(rollback)));
            break;
        // These kinds carry nothing to compare; if the other side has a value, the line about the
        // kinds has already said so.
        case KIND_UNDEFINED:
        case KIND_NULL:
            break;
        // An unset value would end up here, which is why MethodSelf turns an unset self into
        // undefined before it is compared.
        default:
            ZVError("Type unknown\n");
            break;
    }
}

// A method bound to nothing has an unset self, which no value comparison
// knows: like method_get_self, it counts as undefined, and a self that is an
// instance as that instance's reference. A struct self is compared in place.
const RValue* DumpDiff::MethodSelf(const RValue& bound) {
    if (KIND_OF(&bound) == KIND_STRUCT && bound.pObj) {
        int32_t id = 0;
        // A self that is no instance is handed back at its own address, so m_seen recognises it
        // when a struct holds a method bound to that same struct.
        if (!bound.pObj->AsInstanceId(&id)) return &bound;
        // The result is returned by address and that address goes into m_seen, so entries must
        // stay in place until both are cleared at the end of Show. A fresh entry for each call
        // keeps two selves from being taken for one visited value.
        RValue& ref = m_selves.emplace_back();
        // The tag fills the upper half and the id the lower. The step through uint32_t matters for
        // negative ids: -4 becomes 0xFFFFFFFC in the low half, where plain widening would set all
        // the upper bits and wipe out the tag.
        ref.v64 = int64_t((kInstanceRefTag << 32) | uint64_t(uint32_t(id)));
        ref.flags = 0;
        ref.kind = KIND_REF;
        return &ref;
    }
    RValue& undefined = m_selves.emplace_back();
    undefined.v64 = 0;
    undefined.flags = 0;
    undefined.kind = KIND_UNDEFINED;
    return &undefined;
}

void DumpDiff::CheckAndPrintDiffInArray(int position, const char* name, const std::string& label,
                                        const RefDynamicArrayOfRValue* base, const RefDynamicArrayOfRValue* rollback) {
    if (base && rollback) {
        // After an insertion or a removal the elements no longer match by index, so unequal
        // lengths are reported once and the elements are not compared. Past this check one index
        // is valid for both arrays.
        if (base->m_length != rollback->m_length) {
            dbg_csol.Output("Instance %d (%s) diff in %s array lengths: %d %d\n", position, name, label.c_str(),
                            base->m_length, rollback->m_length);
            return;
        }
        for (int32_t i = 0; i < base->m_length; ++i)
            CheckAndPrintDiffInRVar(position, name, label + "[" + std::to_string(i) + "]", &base->m_items[i],
                                    &rollback->m_items[i]);
    } else if (base || rollback) {
        dbg_csol.Output("Instance %d (%s) diff in %s arrays: %d %d\n", position, name, label.c_str(),
                        base ? int(kPresent) : 0, rollback ? int(kPresent) : 0);
    }
}

void DumpDiff::CheckAndPrintDiffInObj(int position, const char* name, const std::string& label, const RValue* base,
                                      const RValue* rollback) {
    // A value that is no struct counts as a missing object, so the line at the end prints 1 for
    // one side and 0 for the other. Two missing objects are equal.
    ZVObjectBase* b = KIND_OF(base) == KIND_STRUCT ? base->pObj : nullptr;
    ZVObjectBase* r = KIND_OF(rollback) == KIND_STRUCT ? rollback->pObj : nullptr;
    if (b && r) {
        // The casts below take the type from the base's kind for both objects; they hold because
        // unequal kinds leave here.
        if (b->m_kind != r->m_kind) {
            dbg_csol.Output("Instance %d (%s) diff in %s kind: %u %u\n", position, name, label.c_str(),
                            unsigned(b->m_kind), unsigned(r->m_kind));
            return;
        }
        // Handles what a kind keeps outside its variable map. The map itself is compared after the
        // switch for all the kinds, and for a plain struct it is the whole comparison.
        switch (b->m_kind) {
            case OBJECT_KIND_SCRIPTREF:
                // The self goes back through the general value comparison, so a struct self is
                // walked like any other value and m_seen ends the loop when it leads back to this
                // method.
                CheckAndPrintDiffInRVar(position, name, label, MethodSelf(static_cast<CScriptRef*>(b)->m_boundSelf),
                                        MethodSelf(static_cast<CScriptRef*>(r)->m_boundSelf));
                break;
            case OBJECT_KIND_ANIMCURVE:
                // The casts also choose the overload of CheckAndPrintDiff for the kind.
                CheckAndPrintDiff(position, name, label, static_cast<const CAnimCurve*>(b),
                                  static_cast<const CAnimCurve*>(r));
                break;
            case OBJECT_KIND_ANIMCURVECHANNEL:
                CheckAndPrintDiff(position, name, label, static_cast<const CAnimCurveChannel*>(b),
                                  static_cast<const CAnimCurveChannel*>(r));
                break;
            case OBJECT_KIND_ANIMCURVEPOINT:
                CheckAndPrintDiff(position, name, label, static_cast<const CCurvePoint*>(b),
                                  static_cast<const CCurvePoint*>(r));
                break;
            default:
                break;
        }
        // Nesting shows in the label: member x of a struct variable pos is reported as
        // "varMap.pos.varMap.x".
        if (b->m_zvvarsMap && r->m_zvvarsMap) {
            CheckAndPrintDiffInHashMap(position, name, label + ".varMap", b->m_zvvarsMap, r->m_zvvarsMap);
        } else if (b->m_zvvarsMap || r->m_zvvarsMap) {
            dbg_csol.Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", position, name, label.c_str(),
                            b->m_zvvarsMap ? kPresent : 0u, r->m_zvvarsMap ? kPresent : 0u);
        }
    } else if (b || r) {
        dbg_csol.Output("Instance %d (%s) diff in %s ojbs: %d %d\n", position, name, label.c_str(),
                        b ? int(kPresent) : 0, r ? int(kPresent) : 0);
    }
}

// The overloads differ in how they compare and print, so callers cast to the exact type to choose
// one: flags and colours come here as unsigned, indices and counts go to the signed overload
// below.
void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, uint32_t base,
                                 uint32_t rollback) {
    if (m_showAll || base != rollback)
        dbg_csol.Output("Instance %d (%s) diff in %s: %u %u\n", position, name, label.c_str(), base, rollback);
}

void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, int32_t base,
                                 int32_t rollback) {
    if (m_showAll || base != rollback)
        dbg_csol.Output("Instance %d (%s) diff in %s: %d %d\n", position, name, label.c_str(), base, rollback);
}

// Equality is exact, with no tolerance, since two runs of the same frame should agree to the bit.
// Zero and minus zero compare equal and give no line.
void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, float base, float rollback) {
    // NaN never equals anything, itself included: a NaN is always a finding.
    if (m_showAll || base != rollback || std::isnan(base) || std::isnan(rollback))
        dbg_csol.Output("Instance %d (%s) diff in %s: %f %f\n", position, name, label.c_str(), double(base),
                        double(rollback));
}

// Receives raw bits, so a negative 64-bit integer is printed as a large unsigned number.
void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, uint64_t base,
                                 uint64_t rollback) {
    if (m_showAll || base != rollback)
        dbg_csol.Output("Instance %d (%s) diff in %s: %lu %lu\n", position, name, label.c_str(), (unsigned long)base,
                        (unsigned long)rollback);
}

void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, const char* base,
                                 const char* rollback) {
    // A missing text and an empty one differ, although both print as nothing. The order of the
    // tests keeps null from strcmp: if exactly one side is null the first test already decides,
    // and past it a base with a text means the rollback has one too.
    const bool differ = (base == nullptr) != (rollback == nullptr) || (base && std::strcmp(base, rollback) != 0);
    if (m_showAll || differ)
        dbg_csol.Output("Instance %d (%s) diff in %s: %s %s\n", position, name, label.c_str(), base ? base : "",
                        rollback ? rollback : "");
}

// Both curves must exist. Name, channel count and origin flag are printed under the curve's own
// label; the channels add their index to it. Curves are not entered in m_seen themselves, so one
// held by two variables is compared for each.
void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, const CAnimCurve* base,
                                 const CAnimCurve* rollback) {
    // The cast picks the text overload for the name.
    CheckAndPrintDiff(position, name, label, static_cast<const char*>(base->name),
                      static_cast<const char*>(rollback->name));
    const int32_t bn = int32_t(base->channels.size());
    const int32_t rn = int32_t(rollback->channels.size());
    CheckAndPrintDiff(position, name, label, bn, rn);
    CheckAndPrintDiff(position, name, label, int32_t(base->fromGameData ? 1 : 0),
                      int32_t(rollback->fromGameData ? 1 : 0));
    // The loop runs to the base's count and indexes both lists, so unequal counts must end the
    // comparison here.
    if (bn != rn) return;
    for (int32_t i = 0; i < bn; ++i) {
        const CAnimCurveChannel* b = base->channels[size_t(i)];
        const CAnimCurveChannel* r = rollback->channels[size_t(i)];
        if (b && r) CheckAndPrintDiff(position, name, label + ".channels[" + std::to_string(i) + "]", b, r);
    }
}

// Works like the curve above, one level down: the channel's own settings first, then its points,
// labelled as in "channels[0].points[3]".
void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label,
                                 const CAnimCurveChannel* base, const CAnimCurveChannel* rollback) {
    CheckAndPrintDiff(position, name, label, static_cast<const char*>(base->name),
                      static_cast<const char*>(rollback->name));
    CheckAndPrintDiff(position, name, label, int32_t(base->type), int32_t(rollback->type));
    CheckAndPrintDiff(position, name, label, int32_t(base->iterations), int32_t(rollback->iterations));
    const int32_t bn = int32_t(base->points.size());
    const int32_t rn = int32_t(rollback->points.size());
    CheckAndPrintDiff(position, name, label, bn, rn);
    // As with channels, one index serves both lists, which needs equal counts.
    if (bn != rn) return;
    for (int32_t i = 0; i < bn; ++i) {
        const CCurvePoint* b = base->points[size_t(i)];
        const CCurvePoint* r = rollback->points[size_t(i)];
        if (b && r) CheckAndPrintDiff(position, name, label + ".points[" + std::to_string(i) + "]", b, r);
    }
}

// All six numbers share the point's label. When all values are shown they appear in the order of
// these calls: position, value, then the in handle and the out handle, x before y.
void DumpDiff::CheckAndPrintDiff(int position, const char* name, const std::string& label, const CCurvePoint* base,
                                 const CCurvePoint* rollback) {
    CheckAndPrintDiff(position, name, label, base->posx, rollback->posx);
    CheckAndPrintDiff(position, name, label, base->value, rollback->value);
    CheckAndPrintDiff(position, name, label, base->inHandleX, rollback->inHandleX);
    CheckAndPrintDiff(position, name, label, base->inHandleY, rollback->inHandleY);
    CheckAndPrintDiff(position, name, label, base->outHandleX, rollback->outHandleX);
    CheckAndPrintDiff(position, name, label, base->outHandleY, rollback->outHandleY);
}

}  // namespace Rollback
