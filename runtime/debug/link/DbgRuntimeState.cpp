/*
 * Serialises the interpreter's state for an update reply, in a fixed order of sections.
 * Debug_WriteRuntimeState drives the other writers, and a section that is switched off still
 * leaves a marker or zero count in its place, so the reader can follow the layout. Variable lists
 * go through one member walk and differ in what they filter and how they name an entry. The call
 * stack is gathered from two sources: the chain of executions, and the frame headers stacked
 * inside each one.
 */
#include "runtime/debug/link/DbgRuntimeState.h"

#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Hash.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgQueries.h"
#include "runtime/debug/link/DbgWire.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"

namespace {

constexpr int32_t kFirstVariableId = 100000;

// Calls fn(id, value) for each set member of the object's own map.
template <typename Fn>
void ForEachMember(ZVObjectBase* obj, Fn fn) {
    // A missing object or map simply yields no members, which leaves the callers' counts at 0.
    if (!obj || !obj->m_zvvarsMap) return;
    const StructVarsMap& map = *obj->m_zvvarsMap;
    for (int32_t i = 0; i < map.m_curSize; ++i) {
        const StructVarsMap::Element& e = map.m_elements[i];
        if (e.hash == 0 || !e.v) continue;
        fn(e.k, e.v);
    }
}

// Suppresses errors while values are read.
class QuietErrors {
public:
    // The earlier setting is saved and put back rather than cleared, so suppression already in
    // force outside this scope stays in force after it.
    QuietErrors() : m_saved(g_fSuppressErrors) { g_fSuppressErrors = 1; }
    ~QuietErrors() { g_fSuppressErrors = m_saved; }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    uint8_t m_saved;
};

// One execution's position: code address, offset, self, other.
void WritePosition(DbgWriter& out, const VMExec* e) {
    // The code address and offset together name the place. The two ids that follow vary in length,
    // as Debug_WriteInstanceID describes.
    out.U64(reinterpret_cast<uintptr_t>(e->pCode));
    out.U32(static_cast<uint32_t>(e->prevoffs));
    Debug_WriteInstanceID(out, e->pSelf);
    Debug_WriteInstanceID(out, e->pOther);
}

// Call frames stacked inside one execution at most.
constexpr int kMaxStackedFrames = 100;

void WriteArguments(DbgWriter& out, const RValue* args, int count) {
    // A null array is announced as 0 arguments, matching the loop below, which then writes
    // nothing.
    out.U32(static_cast<uint32_t>(count > 0 && args ? count : 0));
    for (int i = 0; i < count && args; ++i) Debug_WriteValue(out, &args[i]);
}

// The frames of the scripts an execution is inside, innermost first: each
// frame header keeps its caller's position, self, other, arguments and
// locals. A header without its marker ends the walk.
uint32_t WriteStackedFrames(DbgWriter& out, const VMExec* e) {
    if (e->retCount <= 0 || !e->pStack || !e->pBP) return 0;
    const uint8_t* const begin = e->pStack;
    const uint8_t* const end = e->pStack + e->stackSize;
    const uint8_t* header = e->pBP;
    uint32_t frames = 0;
    // Bounded twice, by the execution's own return count and by the fixed cap, so a damaged chain
    // of headers cannot loop for ever.
    for (int level = 0; level < e->retCount && level < kMaxStackedFrames; ++level) {
        // The header must lie wholly inside the stack before it is read.
        if (header < begin || header + VM_FRAME_HEADER_SIZE > end) break;
        const VMFrameHeader h = VMReadHeader(header);
        if (h.marker != VM_FRAME_MARKER || !h.callerBuffer) break;
        // The header describes the caller, so this is the position to which the script returns, in
        // the same form as WritePosition gives.
        out.U64(reinterpret_cast<uintptr_t>(h.callerBuffer->m_pBuffer));
        out.U32(static_cast<uint32_t>(h.callerOffset));
        Debug_WriteInstanceID(out, h.callerSelf);
        Debug_WriteInstanceID(out, h.callerOther);
        const RValue* args = nullptr;
        int count = h.callerArgumentCount;
        // Arguments are located from the start of the stack, at 16 bytes each, and must end inside
        // it. The 64-bit product keeps a huge count from wrapping round and passing the test. If
        // the range does not fit, the frame is still sent, with 0 arguments.
        if (h.callerArgumentDistance >= 0 && count > 0 && begin + h.callerArgumentDistance + int64_t(count) * 16 <= end)
            args = reinterpret_cast<const RValue*>(begin + h.callerArgumentDistance);
        WriteArguments(out, args, args ? count : 0);
        Debug_WriteLocalVariables(out, h.callerLocals, true);
        ++frames;
        // A negative distance means there is no further frame. Otherwise it is measured back from
        // the end of the stack: with a stack of 4096 bytes, a distance of 256 puts the next header
        // at offset 3840.
        if (h.callerFrameDistance < 0) break;
        header = end - h.callerFrameDistance;
    }
    return frames;
}

}  // namespace

// The record has three lengths: 4 bytes for an instance, 8 when there is no object, and 20 for any
// other object (the absent word plus a 16-byte struct record).
void Debug_WriteInstanceID(DbgWriter& out, ZVObjectBase* object) {
    int32_t id = 0;
    if (object && object->m_kind == OBJECT_KIND_INSTANCE && object->AsInstanceId(&id)) {
        out.U32(static_cast<uint32_t>(id));
        return;
    }
    out.U32(kDbgAbsent);
    if (!object) {
        out.U32(kDbgUnsetKind);
        return;
    }
    // This value just borrows the object to reuse the struct record. It takes no reference, so it
    // must not be released.
    RValue value{};
    value.pObj = object;
    value.kind = KIND_STRUCT;
    Debug_WriteValue(out, &value);
}

void Debug_WriteLocalVariables(DbgWriter& out, ZVObjectBase* locals, bool enabled) {
    const int countAt = out.Position();
    out.U32(0);
    if (!enabled) return;
    uint32_t count = 0;
    // Unlike the instance and global writers, this one keeps unset members, so a declared but
    // unassigned local is still listed.
    ForEachMember(locals, [&](int32_t id, const RValue* v) {
        out.S32(id);
        Debug_WriteValue(out, v);
        ++count;
    });
    out.PatchU32(countAt, count);
}

void Debug_WriteInstanceVariables(DbgWriter& out, ZVObjectBase* instance, bool enabled) {
    const int countAt = out.Position();
    out.U32(0);
    if (!enabled) return;
    uint32_t count = 0;
    ForEachMember(instance, [&](int32_t id, const RValue* v) {
        if (KIND_OF(v) == KIND_UNSET) return;
        // Ids below the limit are sent whole, without subtracting 100000. With 250 name slots the
        // limit is 100250: id 100249 goes out as a number, id 100250 as -1 and its name.
        if (id < g_DebugVarNamesInst_Max) {
            out.S32(id);
        } else {
            out.S32(-1);
            out.Str(Variable_GetName(id));
        }
        Debug_WriteValue(out, v);
        ++count;
    });
    out.PatchU32(countAt, count);
}

void Debug_WriteGlobalVariables(DbgWriter& out, bool enabled) {
    const int countAt = out.Position();
    out.U32(0);
    if (!enabled) return;
    uint32_t count = 0;
    ForEachMember(g_pGlobal, [&](int32_t id, const RValue* v) {
        // The return skips this one member, not the whole list. Ids below 100000 are left out
        // here, which keeps the subtraction further down from going negative.
        if (KIND_OF(v) == KIND_UNSET || id < kFirstVariableId) return;
        // Script references, containers and null structs are kept out of the list of globals.
        if (KIND_OF(v) == KIND_STRUCT &&
            (!v->pObj || v->pObj->m_kind == OBJECT_KIND_SCRIPTREF || v->pObj->m_kind == OBJECT_KIND_CONTAINER))
            return;
        const char* name = id >= g_DebugVarNamesInst_Max ? Variable_GetName(id) : nullptr;
        if (name) {
            out.S32(-1);
            out.Str(name);
        } else {
            // Global ids are sent relative to the first one, so 100007 becomes 7. The result is at
            // least 0 and cannot be mistaken for the -1 that announces a name.
            out.S32(id - kFirstVariableId);
        }
        Debug_WriteValue(out, v);
        ++count;
    });
    out.PatchU32(countAt, count);
}

void Debug_WriteCallStack(DbgWriter& out, bool detailed) {
    if (!detailed) {
        // Takes the place of the argument count and tells the reader that no frames follow.
        out.U32(kDbgAbsent);
        return;
    }
    // These are the arguments of the running script. Its position and locals are written by
    // Debug_WriteRuntimeState just before, which is why the loop below gives the current execution
    // no frame of its own.
    WriteArguments(out, Argument, g_ArgumentCount);
    const int countAt = out.Position();
    out.U32(0);
    uint32_t frames = 0;
    for (const VMExec* e = g_pCurrentExec; e; e = e->pCaller) {
        // Each execution outside the current one is a frame at its own position.
        if (e != g_pCurrentExec) {
            WritePosition(out, e);
            WriteArguments(out, e->pArgs, e->argumentCount);
            Debug_WriteLocalVariables(out, e->pLocals, true);
            ++frames;
        }
        // Frames nested in an execution come before the next execution outward, keeping the list
        // innermost first. Two nested frames in the current execution and none in its caller give
        // 2 + 1 = 3.
        frames += WriteStackedFrames(out, e);
    }
    out.PatchU32(countAt, frames);
}

void Debug_WriteRenderStates(DbgWriter& out, bool enabled) {
    if (enabled) {
        out.U32(kDbgRenderStateBlock);
        g_States.WriteStatesToBuffer(&out.Buffer());
        out.U32(Draw_Color);
        out.U32(Draw_Alpha);
    }
    out.U32(0);
}

void Debug_WriteSurfaceIds(DbgWriter& out, bool enabled) {
    // Both counts stand ahead of both lists, so two words are reserved and patched at offsets 0
    // and 4 once the lists are done.
    const int countsAt = out.Position();
    out.U32(0);
    out.U32(0);
    if (!enabled) return;
    uint32_t textures = 0, surfaces = 0;
    for (int i = 0; i < GR_Texture_Count(); ++i) {
        if (!GR_Texture_Get_NoLoad(i)) continue;
        out.S32(i);
        ++textures;
    }
    for (HashNode<RSurface>* n = g_surfaces ? g_surfaces->First() : nullptr; n; n = g_surfaces->Next(n)) {
        if (!n->m_pObj) continue;
        out.S32(n->m_pObj->id);
        out.S32(n->m_pObj->texture);
        ++surfaces;
    }
    out.PatchU32(countsAt, textures);
    out.PatchU32(countsAt + 4, surfaces);
}

void Debug_WriteRuntimeState(DbgWriter& out, int flags, bool full) {
    const QuietErrors quiet;
    const DbgLinkHost& host = DbgLink_Host();
    // A light update leaves out the frame, the output, the render states, the surfaces and the
    // error text. The reader has to know which form it asked for, as nothing here marks it.
    if (full) {
        if (const VMExec* e = g_pCurrentExec) {
            WritePosition(out, e);
            Debug_WriteLocalVariables(out, e->pLocals, (flags & eDbgStateLocals) != 0);
            // Includes the test for the host's writer, so the call below is not made through a
            // null pointer.
            const bool record = (flags & eDbgStateSelfBuiltIns) && e->pSelf &&
                                e->pSelf->m_kind == OBJECT_KIND_INSTANCE && host.writeInstanceRecord;
            const int at = out.Position();
            out.U32(1);
            // The 1 is written ahead of the record. If there is no record, or the host fails part
            // way, everything since `at` is cut off and a single 0 takes its place.
            if (!record || !host.writeInstanceRecord(out, e->pSelf)) {
                out.Truncate(at);
                out.U32(0);
            }
            Debug_WriteCallStack(out, (flags & eDbgStateDetailedStack) != 0);
        } else {
            // With no execution running, this value fills the code address, and the rest of the
            // frame section is left out.
            out.U64(~0ull);
        }
    }
    Debug_WriteGlobalVariables(out, (flags & eDbgStateGlobals) != 0);
    if (full) Debug_WriteOutput(&out.Buffer());
    Debug_WriteStructureCounts(out);
    if ((flags & eDbgStateInstanceIds) && host.writeInstanceIds)
        host.writeInstanceIds(out);
    else
        out.U32(0);
    if (!full) return;
    Debug_WriteRenderStates(out, (flags & eDbgStateRenderStates) != 0);
    Debug_WriteSurfaceIds(out, (flags & eDbgStateSurfaces) != 0);
    Debug_WriteErrorMessage(&out.Buffer());
}
