// The byte buffer family of built-ins.
#include "runtime/builtins/data/BufferFunctions.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/VertexFormat.h"
#include "runtime/platform/async/BufferAsync.h"

namespace {

using resultset::SetBool;
using resultset::SetNumber;

// Lets scripts create, fill, read, copy, hash, pack and store byte buffers kept in a shared table
// of slots. A script holds a reference whose low half is the slot; a built-in turns it back into
// the slot, looks up the live IBuffer and leaves with an error or a preset result when there is
// none. Values to be stored pass through TypedArgument first, while surfaces and vertex buffers
// have lookups of their own. InitBufferFunctions has to run before the rest, as it sets up the
// mutexes and registers the names.
void SetBufferRef(RValue& v, int slot) {
    FREE_RValue(&v);
    v.kind = KIND_REF;
    // The tag fills the upper 32 bits and the slot the lower 32. The cast to uint32_t matters for
    // slot -1: it becomes 0xFFFFFFFF in the lower half, where a sign-extended -1 would overwrite
    // the tag.
    v.v64 = int64_t((uint64_t(REFTAG_BUFFER) << 32) | uint32_t(slot));
}

int BufferSlot(RValue* args, int i) {
    // The result is just a number. Whether a buffer lives there is settled by GetIBuffer, so
    // callers must look it up and test for null.
    return ZVGetRef(args, i, REFTAG_BUFFER, BufferManager_GetBufferCount(), nullptr, false, false);
}

// The live buffer of argument i, or null after "Illegal Buffer Index %d".
IBuffer* BufferArg(RValue* args, int i) {
    const int slot = BufferSlot(args, i);
    IBuffer* b = GetIBuffer(slot);
    // The null is returned after the error as well, so every caller has to test for it before
    // touching the buffer.
    if (!b) ZVError("Illegal Buffer Index %d", slot);
    return b;
}

// Only these kinds are looked up by buffer_exists and the kind getters.
bool Lookable(const RValue* v) { return KindNamesById(KIND_OF(v)); }

// A buffer looked at quietly: null for anything that is not a live slot.
IBuffer* QuietBuffer(RValue* args, int i) {
    // Other kinds are turned away before any conversion, so they give null and raise no error.
    if (!Lookable(&args[i])) return nullptr;
    return GetIBuffer(ZVGetRef(args, i, REFTAG_BUFFER, 0, nullptr, true, true));
}

// The value argument i of a typed write, poke or fill, taken through the
// converter its type reads a script argument with: a value the type cannot
// take (a word for a number, an array) raises that converter's error rather
// than being stored as 0, and an instance stores its id. Texts and unknown
// types go to the buffer as they are.
RValue TypedArgument(int type, RValue* args, int i) {
    // The value starts as a number, which owns nothing. If a converter below raises an error,
    // there is nothing to release yet.
    RValue v{};
    v.kind = KIND_NUMBER;
    switch (type) {
        case eBuffer_U8:
        case eBuffer_S8:
        case eBuffer_S16:
        case eBuffer_S32:
            // Signed types and U8 share the int32 converter; narrowing to the type's width is left
            // to the buffer. A double holds any int32 exactly.
            v.val = ZVGetInt32(args, i);
            return v;
        case eBuffer_U16:
        case eBuffer_U32:
            // The unsigned converter is needed for the upper half of the range: 4294967295 does
            // not fit an int32.
            v.val = ZVGetUint32(args, i);
            return v;
        case eBuffer_F16:
        case eBuffer_F64:
            v.val = ZVGetReal(args, i);
            return v;
        case eBuffer_F32:
            v.val = ZVGetFloat(args, i);
            return v;
        case eBuffer_Bool:
            v.val = ZVGetBool(args, i) ? 1.0 : 0.0;
            return v;
        case eBuffer_U64:
            // A 64-bit value is carried in v64 because a double holds whole numbers exactly only
            // up to 2 to the power 53.
            v.kind = KIND_INT64;
            v.v64 = INT64_RValue(&args[i]);
            return v;
        default:
            // The target is marked undefined before the copy, so it holds no value that could be
            // taken for a live one. The copy may own a text, which is why WithTypedArgument
            // releases it.
            v.kind = KIND_UNDEFINED;
            COPY_RValue(&v, &args[i]);
            return v;
    }
}

// Runs a buffer operation on the converted value and releases it after.
template <typename F>
auto WithTypedArgument(int type, RValue* args, int i, F operation) {
    // The conversion runs before the guard exists; from the guard on, v is released on every way
    // out, including an error raised inside the operation.
    RValue v = TypedArgument(type, args, i);
    struct Release {
        RValue& v;
        ~Release() { FREE_RValue(&v); }
    } release{v};
    // The operation's return value is worked out before the guard's destructor frees v, so it must
    // not point into v.
    return operation(&v);
}

// Wraps the lookup in a plain function, so that SurfaceArg can pass it to ZVGetRef as the
// existence check.
bool SurfaceExists(int32_t id) { return Buffer_SurfaceExists(id); }

// The surface argument; -1 after its error.
int SurfaceArg(RValue* args, int i) {
    const int surface = ZVGetRef(args, i, REFTAG_SURFACE, SurfaceExists, false, false);
    // The surface is tested again after the conversion, and this test decides the result. Callers
    // treat any negative number as "stop".
    if (!Buffer_SurfaceExists(surface)) {
        ZVError("surface does not exist %d", surface);
        return -1;
    }
    return surface;
}

// A new buffer outside the table; it gets a slot only when it is kept.
int Keep(IBuffer* b) {
    // Takes over the buffer: with no slot to be had it is deleted here, so a caller that gets -1
    // must not touch b again. On success the table holds it.
    const int slot = AllocBuffer();
    if (slot < 0) {
        delete b;
        return -1;
    }
    Buffer_Store(slot, b);
    return slot;
}

// Releases "Buffer_Alloc" on every path, an error included.
struct AllocLock {
    AllocLock() { Buffer_AllocMutex().Lock(); }
    ~AllocLock() { Buffer_AllocMutex().Unlock(); }
    // A copied lock would unlock the mutex a second time when it goes, so copying is forbidden.
    AllocLock(const AllocLock&) = delete;
    AllocLock& operator=(const AllocLock&) = delete;
};

// The vertex buffer argument of the byte-buffer copies.
Buffer_Vertex* VertexArg(RValue* args, int i) {
    // Gives null when no vertex buffer has that number and raises no message of its own; the
    // callers report it under their own name.
    return GetBufferVertex(ZVGetRef(args, i, REFTAG_VERTEX_BUFFER, 0, nullptr, true, false));
}

// The checks both create-from-vertex built-ins share; the stride or 0 after the error.
int CheckVertexSource(const char* prefix, Buffer_Vertex* vb, int alignment) {
    // The null test must stay first, as the checks after it read the vertex buffer's fields.
    if (!vb) {
        ZVError("%s: Specified vertex buffer doesn't exist.", prefix);
        return 0;
    }
    if (vb->m_Frozen) {
        ZVError("%s: Can't create buffer from frozen vertex buffer.", prefix);
        return 0;
    }
    // A vertex buffer counts as empty when it has no vertices and also when it has no format (-1),
    // since without a format there is no stride to measure it by.
    if (vb->m_VertexCount <= 0 || vb->m_BufferFormat == -1) {
        ZVError("%s: Can't create buffer from empty vertex buffer.", prefix);
        return 0;
    }
    if (alignment < 1 || alignment > 1024) {
        ZVError("%s: Illegal alignment size", prefix);
        return 0;
    }
    // 1 just means that the checks passed. The callers look up the stride themselves from the
    // vertex format.
    return 1;
}

void CreateFromVertices(RValue& result, Buffer_Vertex* vb, int kind, int alignment, int start, int count, int stride) {
    // The product is made in 64 bits: 100000000 vertices of 32 bytes are 3200000000 bytes, which
    // is above INT32_MAX and would wrap in an int. Such a request ends without an error, and
    // result keeps the reference to slot -1 set by the caller.
    const int64_t bytes = int64_t(count) * stride;
    if (bytes > INT32_MAX) return;
    const int slot = CreateBuffer(int(bytes), kind, alignment);
    IBuffer* b = GetIBuffer(slot);
    if (!b) {
        ZVError("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return;
    }
    // Offsets are in bytes: start 10 and count 5 with a stride of 24 copy 120 bytes from byte 240
    // to the beginning of the new buffer.
    IBuffer::CopyMemoryToBuffer(b, vb->m_pData, int(vb->m_WritePos), start * stride, int(bytes), 0, false, false,
                                false);
    // The reference is handed out last, once the slot is known to hold a buffer with the vertices
    // in it.
    SetBufferRef(result, slot);
}

}  // namespace

// Writes a value at the buffer's position for callers that have a slot and not script arguments.
// The value goes to the buffer as it is, without the conversion F_BUFFER_Write does, so the caller
// must pass one that suits the type. Returns -1 after the error for a dead slot, otherwise the
// code from Write.
int ZVKTL_BUFFER_Write(int slot, int type, RValue* value) {
    IBuffer* b = GetIBuffer(slot);
    if (!b) {
        ZVError("Illegal Buffer Index %d", slot);
        return -1;
    }
    return b->Write(eBuffer_Type(type), value);
}

void F_BUFFER_Create(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The failure value is set first, so each early return below, or an error raised by a
    // converter, leaves -1 behind.
    SetNumber(result, -1);
    const int size = ZVGetInt32(args, 0);
    const int kind = ZVGetInt32(args, 1);
    const int alignment = ZVGetInt32(args, 2);
    // A size of 0 is let through; only negative sizes are refused.
    if (size < 0) {
        ZVError("buffer_create: Illegal size %d", size);
        return;
    }
    // Alignments from 1 to 1024 are taken, the same range as for buffers made from vertices. A
    // value that is not a power of two passes this check.
    if (alignment < 1 || alignment > 1024) {
        ZVError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    const int slot = CreateBuffer(size, kind, alignment);
    if (slot >= 0) SetBufferRef(result, slot);
}

void F_BUFFER_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A kind that cannot name a buffer is ignored without an error, and so is a number with no
    // live buffer.
    if (!Lookable(&args[0])) return;
    const int slot = ZVGetRef(args, 0, REFTAG_BUFFER, 0, nullptr, true, true);
    IBuffer* b = nullptr;
    {
        AllocLock lock;
        b = GetIBuffer(slot);
        if (!b) return;
        // A buffer that others still count on is refused. The count is read under the allocation
        // lock, and the guard unlocks on both returns of this block.
        if (b->m_RefCount > 0) {
            ZVError("Cannot delete buffer, it's in use by %d others", b->m_RefCount);
            return;
        }
    }
    // Reached only after the block above has closed, so the lock is no longer held here when the
    // slot is freed.
    FreeIBuffer(slot);
}

void F_BUFFER_Write(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int type = ZVGetInt32(args, 1);
    // Undefined is refused for every type. TypedArgument would hand it on unchanged for texts and
    // unknown types, so the test has to come first. The message counts from 1: args[2] is argument
    // 3.
    if (KIND_OF(&args[2]) == KIND_UNDEFINED) {
        ZVError("%s: argument 3 incorrect type (%s) expecting a Number (ZVGR)", GetFunctionName(), KindName(&args[2]));
        return;
    }
    // The script gets the code returned by Write, which replaces the -1 set at the start.
    SetNumber(result, WithTypedArgument(type, args, 2, [&](RValue* v) { return b->Write(eBuffer_Type(type), v); }));
}

void F_BUFFER_Read(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    // Read puts the value straight into result and returns a code. A nonzero code is not enough to
    // call it a failure; the test below looks at the value too.
    const int code = b->Read(eBuffer_Type(ZVGetInt32(args, 1)), &result);
    // A read outside the buffer is known by a nonzero code together with the number -3 in result.
    // The script then gets 0, set before the error is raised so that it holds even if the error
    // leaves this function. A -3 that was really stored, read with code 0, is passed on.
    if (code != 0 && KIND_OF(&result) == KIND_NUMBER && result.val == -3) {
        SetNumber(result, 0);
        ZVError("Attempting to read from outside the buffer, returning 0");
    }
}

void F_BUFFER_Poke(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int offset = ZVGetInt32(args, 1);
    const int type = ZVGetInt32(args, 2);
    // Poke writes at the given offset, and the value lives only for this call. The 0 returned is
    // not used.
    WithTypedArgument(type, args, 3, [&](RValue* v) {
        b->Poke(offset, eBuffer_Type(type), v);
        return 0;
    });
}

void F_BUFFER_Peek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The old value is released before the kind is overwritten; once the kind says undefined,
    // anything it owned could no longer be freed. A dead buffer leaves undefined as the answer.
    FREE_RValue(&result);
    result.kind = KIND_UNDEFINED;
    IBuffer* b = BufferArg(args, 0);
    if (b) b->Peek(ZVGetInt32(args, 1), eBuffer_Type(ZVGetInt32(args, 2)), &result);
}

void F_BUFFER_Seek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    IBuffer* b = BufferArg(args, 0);
    // The first number is the base to seek from and the second the offset, the order
    // F_BUFFER_GetSurface uses with eBuffer_Start.
    if (b) SetNumber(result, b->Seek(ZVGetInt32(args, 1), ZVGetInt32(args, 2)));
}

void F_BUFFER_Save(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    IBuffer* b = BufferArg(args, 0);
    // Passes 0 and -1 where F_BUFFER_Save_Ext passes the two numbers given by the script. The
    // result stays 0 whatever Save does.
    if (b) b->Save(ZVGetString(args, 1), 0, -1);
}

void F_BUFFER_Save_Ext(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (b) b->Save(ZVGetString(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3));
}

void F_BUFFER_Load(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    const char* name = ZVGetString(args, 0);
    // The file's size is not known yet, so loading starts from an empty buffer of the growing kind
    // with alignment 1. It is not in the table, so a failed load can delete it without giving back
    // a slot.
    auto* b = new Buffer_Standard(0, eBuffer_Format_Grow, 1);
    if (!b->Load(name, 0, -1, 0)) {
        delete b;
        // A missing file is written to the console and not raised as an error, so the script goes
        // on with -1. The test on name keeps a null pointer away from %s.
        dbg_csol.Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name ? name : "");
        return;
    }
    const int slot = Keep(b);
    // Keep has already deleted the buffer if there was no slot, so nothing is left to clean up and
    // -1 stays as the result.
    if (slot >= 0) SetBufferRef(result, slot);
}

void F_BUFFER_Load_Ext(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    // Loads into a buffer the script already has, at the offset in args[2]; unlike F_BUFFER_Load
    // it makes no new one.
    if (b) b->Load(ZVGetString(args, 1), 0, -1, ZVGetInt32(args, 2));
}

void F_BUFFER_Load_Partial(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (b) b->Load(ZVGetString(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3), ZVGetInt32(args, 4));
}

void F_BUFFER_Save_Async(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    const int slot = BufferSlot(args, 0);
    // The slot is passed on as a number and is not looked up here. The -1 set before covers an
    // error raised while the arguments are converted. g_pAsyncGroup is read at the time of the
    // call, so the request goes with the group that is current then.
    SetNumber(result, BufferSaveAsync(slot, ZVGetString(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3), nullptr, 0,
                                      nullptr, true, g_pAsyncGroup, false));
}

void F_BUFFER_Load_Async(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    const int slot = BufferSlot(args, 0);
    // Takes the same steps as the save, with the same arguments in the same order.
    SetNumber(result, BufferLoadAsync(slot, ZVGetString(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3), nullptr, 0,
                                      nullptr, true, g_pAsyncGroup, false));
}

void F_BUFFER_Async_Group_Begin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Buffer_AsyncGroupBegin(ZVGetString(args, 0));
}

void F_BUFFER_Async_Group_End(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, -1);
    SetNumber(result, Buffer_AsyncGroupEnd());
}

void F_BUFFER_Async_Group_Option(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    // With no option name there is nothing to set, and the answer stays 0. The option's value is
    // passed on as a raw RValue, so its kind is judged by Buffer_AsyncGroupOption.
    if (KIND_OF(&args[0]) == KIND_UNDEFINED) return;
    SetNumber(result, Buffer_AsyncGroupOption(ZVGetString(args, 0), &args[1]));
}

void F_BUFFER_Copy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    // The slot number is kept beside the pointer because the message and the comparison further
    // down need it.
    const int source = BufferSlot(args, 0);
    IBuffer* s = GetIBuffer(source);
    if (!s) {
        ZVError("Illegal Source Buffer Index %d", source);
        return;
    }
    const int destination = BufferSlot(args, 3);
    IBuffer* d = GetIBuffer(destination);
    if (!d) {
        ZVError("Illegal Destination Buffer Index %d", destination);
        return;
    }
    // The slots are compared before any byte moves; copying within one buffer is refused even
    // where the two ranges would not overlap.
    if (source == destination) {
        ZVError("Source and Destination buffers can't be the same");
        return;
    }
    s->Copy(ZVGetInt32(args, 1), ZVGetInt32(args, 2), d, ZVGetInt32(args, 4), true);
}

void F_BUFFER_Copy_Stride(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    const int source = ZVGetInt32(args, 0);
    IBuffer* s = GetIBuffer(source);
    if (!s) {
        ZVError("Illegal Source Buffer Index %d", source);
        return;
    }
    const int64_t sourceSize = s->m_Size;
    int64_t sourceOffset = ZVGetInt32(args, 1);
    // A negative offset counts back from the end. With a size of 10, -3 gives (-3 + 10) % 10 = 7,
    // and -13 gives 7 too. The inner remainder keeps its sign in C++, which is why the size is
    // added and the remainder taken again. An empty source is skipped, as it would divide by zero.
    if (sourceOffset < 0 && sourceSize > 0) sourceOffset = ((sourceOffset % sourceSize) + sourceSize) % sourceSize;
    const int size = ZVGetInt32(args, 2);
    if (size < 0) {
        ZVError("Size cannot be a negative number");
        return;
    }
    const int64_t sourceStride = ZVGetInt32(args, 3);
    const int count = ZVGetInt32(args, 4);
    if (count < 0) {
        ZVError("Count cannot be a negative number");
        return;
    }
    const int destination = ZVGetInt32(args, 5);
    IBuffer* d = GetIBuffer(destination);
    if (!d) {
        ZVError("Illegal Destination Buffer Index %d", destination);
        return;
    }
    if (source == destination) {
        ZVError("Source and Destination buffers can't be the same");
        return;
    }
    // Nothing to copy, so a growing destination is not resized either. The checks before this
    // still report bad arguments.
    if (size == 0 || count == 0) return;
    int64_t destinationOffset = ZVGetInt32(args, 6);
    const int64_t destinationStride = ZVGetInt32(args, 7);
    // Uses the destination's size before any growth, so an offset of -1 means its present last
    // byte.
    if (destinationOffset < 0 && d->m_Size > 0)
        destinationOffset = ((destinationOffset % int64_t(d->m_Size)) + d->m_Size) % int64_t(d->m_Size);
    if (d->m_Type == eBuffer_Format_Grow) {
        // The end of the last row decides the room needed: 3 rows of 8 bytes at stride 16 from
        // offset 4 need 2 * 16 + 4 + 8 = 44 bytes. With a negative stride the first row reaches
        // furthest, so the stride part is held at 0.
        const int64_t need = std::max<int64_t>(0, int64_t(count - 1) * destinationStride) + destinationOffset + size;
        // The buffer is made larger but never smaller, and a need beyond INT32_MAX is left alone;
        // the loop then stops at the end of the buffer.
        if (need > int64_t(d->m_Size) && need <= INT32_MAX) d->Resize(int(need));
    }
    const bool sourceWraps = s->m_Type == eBuffer_Format_Wrap;
    const bool destinationWraps = d->m_Type == eBuffer_Format_Wrap;
    // Read after the resize, as the bounds in the loop must be those of the grown buffer.
    const int64_t destinationSize = d->m_Size;
    // Both sizes are divisors in the loop below, so an empty buffer has to leave here.
    if (sourceSize <= 0 || destinationSize <= 0) return;
    for (int row = 0; row < count; ++row) {
        for (int j = 0; j < size; ++j) {
            int64_t si = sourceOffset + j;
            if (si < 0 || si >= sourceSize) {
                // Running past either end of a buffer that does not wrap ends the whole copy, not
                // just this row. The bytes copied so far stay.
                if (!sourceWraps) return;
                // In a wrapping source of 8 bytes, index 10 reads byte 2 and index -1, which a
                // negative stride can reach, reads byte 7.
                si = ((si % sourceSize) + sourceSize) % sourceSize;
            }
            int64_t di = destinationOffset + j;
            if (di < 0 || di >= destinationSize) {
                if (!destinationWraps) return;
                di = ((di % destinationSize) + destinationSize) % destinationSize;
            }
            d->m_pData[di] = s->m_pData[si];
            // The used size is the highest byte written plus one. It only moves up here, so
            // writing inside the used part leaves it alone.
            if (di + 1 > d->m_UsedSize) d->m_UsedSize = int(di + 1);
        }
        // The strides run from the start of one row to the start of the next, so a stride equal to
        // size leaves no gaps and a stride of 0 repeats the same bytes.
        sourceOffset += sourceStride;
        destinationOffset += destinationStride;
    }
}

void F_BUFFER_Exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, false);
    // Goes through QuietBuffer, so asking about a deleted buffer or an unfitting value gives false
    // and raises no error.
    SetBool(result, QuietBuffer(args, 0) != nullptr);
}

void F_BUFFER_Get_Type(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    // A kind that cannot name a buffer gives -1 quietly, while a fitting value that names a dead
    // slot goes on to BufferArg and raises its error.
    if (!Lookable(&args[0])) return;
    IBuffer* b = BufferArg(args, 0);
    if (b) SetNumber(result, b->m_Type);
}

void F_BUFFER_Get_Alignment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    if (!Lookable(&args[0])) return;
    IBuffer* b = BufferArg(args, 0);
    if (b) SetNumber(result, b->m_Alignment);
}

void F_BUFFER_Fill(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int offset = ZVGetInt32(args, 1);
    const int type = ZVGetInt32(args, 2);
    // The size comes after the value in the script's arguments, so args[4] is read before args[3]
    // is converted.
    const int size = ZVGetInt32(args, 4);
    WithTypedArgument(type, args, 3, [&](RValue* v) {
        b->Fill(offset, size, eBuffer_Type(type), v, -1, true);
        return 0;
    });
}

void F_BUFFER_Get_Size(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    IBuffer* b = BufferArg(args, 0);
    if (b) SetNumber(result, b->m_Size);
}

void F_BUFFER_Tell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    IBuffer* b = BufferArg(args, 0);
    if (b) SetNumber(result, b->m_Position);
}

void F_BUFFER_Resize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A dead buffer has been reported by BufferArg; the new size is passed on unchecked.
    IBuffer* b = BufferArg(args, 0);
    if (b) b->Resize(ZVGetInt32(args, 1));
}

void F_BUFFER_MD5(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    // The digest is written into result by the buffer itself. With a dead buffer result is left as
    // it came in, since no default is set; the SHA1, CRC32 and Base64 encoders behave alike.
    if (b) b->MD5(&result, ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}

void F_BUFFER_SHA1(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (b) b->SHA1(&result, ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}

void F_BUFFER_CRC32(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (b) b->CRC32(&result, ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}

void F_BUFFER_Base64_Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (b) b->Base64encode(&result, ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}

void F_BUFFER_Base64_Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The failure answer is a buffer reference with slot -1, not the plain number -1 that
    // F_BUFFER_Load gives.
    SetBufferRef(result, -1);
    auto* b = new Buffer_Standard(0, eBuffer_Format_Grow, 1);
    // Text that cannot be decoded ends without a message; the buffer is not in the table yet, so
    // it is deleted here.
    if (!b->Base64decode(ZVGetString(args, 0), 0, -1)) {
        delete b;
        return;
    }
    const int slot = Keep(b);
    if (slot >= 0) SetBufferRef(result, slot);
}

void F_BUFFER_Base64_Decode_Ext(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    // Decodes into a buffer that already exists, at the offset in args[2].
    if (b) b->Base64decode(ZVGetString(args, 1), ZVGetInt32(args, 2), -1);
}

void F_BUFFER_SizeOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, IBuffer::SizeOf(ZVGetInt32(args, 0)));
}

void F_BUFFER_GetAddress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    FREE_RValue(&result);
    result.kind = KIND_PTR;
    // Hands out the address of the buffer's own storage, not of a copy, so writes through it
    // change the buffer, and it is of use only as long as that storage stays in place.
    result.ptr = b->m_pData;
}

void F_BUFFER_GetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int surface = SurfaceArg(args, 1);
    if (surface < 0) return;
    // GetSurface takes no offset, so the position is moved to the wanted byte first. The argument
    // checks come before it, so a bad surface leaves the position alone.
    b->Seek(eBuffer_Start, ZVGetInt32(args, 2));
    b->GetSurface(surface);
}

void F_BUFFER_GetSurfaceDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, false);
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int surface = SurfaceArg(args, 1);
    if (surface < 0) return;
    b->Seek(eBuffer_Start, ZVGetInt32(args, 2));
    // Replaces the false set at the start with the outcome of the copy; a dead buffer or surface
    // keeps false.
    SetBool(result, b->GetSurfaceDepth(surface));
}

void F_BUFFER_SetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int surface = SurfaceArg(args, 1);
    // In this direction the offset is handed over as an argument, so no Seek is done here.
    if (surface >= 0) b->SetSurface(surface, ZVGetInt32(args, 2));
}

void F_BUFFER_SetSurfaceDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, false);
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int surface = SurfaceArg(args, 1);
    if (surface >= 0) SetBool(result, b->SetSurfaceDepth(surface, ZVGetInt32(args, 2)));
}

void F_BUFFER_GetUsedSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    IBuffer* b = BufferArg(args, 0);
    if (b) SetNumber(result, b->m_UsedSize);
}

void F_BUFFER_SetUsedSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int size = ZVGetInt32(args, 1);
    if (size < 0) {
        ZVError("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // The larger of the old and the asked size is taken, then capped at the buffer's size. With 10
    // bytes used of 64, asking for 40 gives 40, asking for 4 keeps 10, and asking for 100 gives
    // 64.
    b->m_UsedSize = std::min(std::max(b->m_UsedSize, size), int(b->m_Size));
}

void F_BUFFER_Create_From_Vertex_Buffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBufferRef(result, -1);
    Buffer_Vertex* vb = VertexArg(args, 0);
    const int kind = ZVGetInt32(args, 1);
    const int alignment = ZVGetInt32(args, 2);
    // The arguments are read before the checks, so a value that cannot be converted is reported
    // ahead of a missing vertex buffer.
    if (!CheckVertexSource("buffer_create_from_vertex_buffer", vb, alignment)) return;
    const VertexFormat* f = GetVertexFormat(vb->m_BufferFormat);
    if (!f) {
        ZVError("buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
        return;
    }
    // The whole vertex buffer is the range from 0 to m_VertexCount, so this shares its copy with
    // the form that takes a range.
    CreateFromVertices(result, vb, kind, alignment, 0, vb->m_VertexCount, int(f->m_Stride));
}

namespace {

// The format of a vertex buffer's range of `count` vertices from `start`, or
// null after the error that names what is wrong with the range.
const VertexFormat* VertexRangeFormat(const char* prefix, const Buffer_Vertex* vb, int start, int count) {
    if (count < 1) {
        ZVError("%s: Specified number of verts invalid.", prefix);
        return nullptr;
    }
    // The last start allowed is m_VertexCount - 1. A count that runs past the end is no error
    // here; both callers cut it down. The vertex buffer must have been tested for null before this
    // is called.
    if (start < 0 || start >= vb->m_VertexCount) {
        ZVError("%s: Specified start vertex out of range.", prefix);
        return nullptr;
    }
    const VertexFormat* f = GetVertexFormat(vb->m_BufferFormat);
    if (!f) ZVError("%s: vertex format is invalid.", prefix);
    return f;
}

}  // namespace

void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBufferRef(result, -1);
    const char* prefix = "buffer_create_from_vertex_buffer_ext";
    Buffer_Vertex* vb = VertexArg(args, 0);
    const int kind = ZVGetInt32(args, 1);
    const int alignment = ZVGetInt32(args, 2);
    const int start = ZVGetInt32(args, 3);
    const int count = ZVGetInt32(args, 4);
    if (!CheckVertexSource(prefix, vb, alignment)) return;
    const VertexFormat* f = VertexRangeFormat(prefix, vb, start, count);
    if (!f) return;
    // The count is cut to what is left: of 100 vertices, start 90 and count 20 copy 10.
    // VertexRangeFormat has made sure that start is below the total, so at least one remains.
    CreateFromVertices(result, vb, kind, alignment, start, std::min(count, vb->m_VertexCount - start),
                       int(f->m_Stride));
}

void F_BUFFER_Copy_From_Vertex_Buffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* prefix = "buffer_copy_from_vertex_buffer";
    Buffer_Vertex* vb = VertexArg(args, 0);
    const int start = ZVGetInt32(args, 1);
    const int count = ZVGetInt32(args, 2);
    if (!vb) {
        ZVError("%s: Illegal Vertex Buffer Index", prefix);
        return;
    }
    // These checks are written out here because the messages differ and there is no alignment to
    // test, as the destination already exists.
    if (vb->m_Frozen) {
        ZVError("%s: Can't copy from frozen vertex buffer.", prefix);
        return;
    }
    if (vb->m_VertexCount <= 0) {
        ZVError("%s: Can't copy from empty vertex buffer.", prefix);
        return;
    }
    const VertexFormat* f = VertexRangeFormat(prefix, vb, start, count);
    if (!f) return;
    IBuffer* d = GetIBuffer(ZVGetRef(args, 3, REFTAG_BUFFER, 0, nullptr, true, false));
    if (!d) {
        ZVError("%s: Illegal Destination Buffer Index", prefix);
        return;
    }
    const int64_t stride = f->m_Stride;
    const int64_t n = std::min(count, vb->m_VertexCount - start);
    // Both products are made in 64 bits and must fit an int before they are narrowed for the copy;
    // a range too large ends without a message.
    if (n * stride > INT32_MAX || int64_t(start) * stride > INT32_MAX) return;
    // The first flag is set for a growing destination and also for one whose size is 0, the second
    // for a wrapping one. Other kinds get neither.
    IBuffer::CopyMemoryToBuffer(d, vb->m_pData, int(vb->m_WritePos), int(start * stride), int(n * stride),
                                ZVGetInt32(args, 4), d->m_Type == eBuffer_Format_Grow || d->m_Size == 0,
                                d->m_Type == eBuffer_Format_Wrap, false);
}

void F_BUFFER_Compress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBufferRef(result, -1);
    const int slot = BufferSlot(args, 0);
    IBuffer* b = GetIBuffer(slot);
    if (!b) {
        ZVError("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int length = 0;
    uint8_t* block = b->Compress(ZVGetInt32(args, 1), ZVGetInt32(args, 2), &length);
    // An empty result counts as a failure too: the block is given back and the script keeps the
    // reference to slot -1.
    if (!block || length == 0) {
        MemoryManager::Free(block);
        return;
    }
    // The new buffer takes its kind and alignment from the source, and its size is the packed
    // length.
    const int made = AllocateIBuffer(block, length, true, b->m_Type, b->m_Alignment);
    // The block is freed here when the source is of the fast kind or no buffer was made. In the
    // other cases it must not be freed, as it stays with the new buffer.
    if (b->m_Type == eBuffer_Format_Fast || made < 0) MemoryManager::Free(block);
    if (made >= 0) SetBufferRef(result, made);
}

void F_BUFFER_Decompress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBufferRef(result, -1);
    const int slot = BufferSlot(args, 0);
    IBuffer* b = GetIBuffer(slot);
    if (!b) {
        ZVError("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int length = 0;
    // Works on the whole buffer, as the script gives no offset or size; length receives the
    // unpacked size.
    uint8_t* block = b->Decompress(&length);
    if (!block || length == 0) {
        MemoryManager::Free(block);
        return;
    }
    const int made = AllocateIBuffer(block, length, true, b->m_Type, b->m_Alignment);
    // Follows the same rule for the block as F_BUFFER_Compress, so a change to one has to be made
    // in both.
    if (b->m_Type == eBuffer_Format_Fast || made < 0) MemoryManager::Free(block);
    if (made >= 0) SetBufferRef(result, made);
}

void InitBufferFunctions() {
    // The mutexes come first because F_BUFFER_Delete locks one of them through AllocLock.
    Buffer_InitMutexes();
    // The number is how many arguments the built-in takes. The functions ignore their own argument
    // count and index args directly, so it must cover the highest index used: F_BUFFER_Copy_Stride
    // reads up to args[7] and is registered with 8.
    Function_Add("buffer_create", F_BUFFER_Create, 3, false);
    Function_Add("buffer_delete", F_BUFFER_Delete, 1, false);
    Function_Add("buffer_write", F_BUFFER_Write, 3, false);
    Function_Add("buffer_read", F_BUFFER_Read, 2, false);
    Function_Add("buffer_poke", F_BUFFER_Poke, 4, false);
    Function_Add("buffer_peek", F_BUFFER_Peek, 3, false);
    Function_Add("buffer_seek", F_BUFFER_Seek, 3, false);
    Function_Add("buffer_save", F_BUFFER_Save, 2, false);
    Function_Add("buffer_save_ext", F_BUFFER_Save_Ext, 4, false);
    Function_Add("buffer_load", F_BUFFER_Load, 1, false);
    Function_Add("buffer_load_ext", F_BUFFER_Load_Ext, 3, false);
    Function_Add("buffer_load_partial", F_BUFFER_Load_Partial, 5, false);
    Function_Add("buffer_save_async", F_BUFFER_Save_Async, 4, false);
    Function_Add("buffer_load_async", F_BUFFER_Load_Async, 4, false);
    Function_Add("buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1, false);
    Function_Add("buffer_async_group_end", F_BUFFER_Async_Group_End, 0, false);
    Function_Add("buffer_async_group_option", F_BUFFER_Async_Group_Option, 2, false);
    Function_Add("buffer_copy", F_BUFFER_Copy, 5, false);
    Function_Add("buffer_copy_stride", F_BUFFER_Copy_Stride, 8, false);
    Function_Add("buffer_exists", F_BUFFER_Exists, 1, false);
    Function_Add("buffer_get_type", F_BUFFER_Get_Type, 1, false);
    Function_Add("buffer_get_alignment", F_BUFFER_Get_Alignment, 1, false);
    Function_Add("buffer_fill", F_BUFFER_Fill, 5, false);
    Function_Add("buffer_get_size", F_BUFFER_Get_Size, 1, false);
    Function_Add("buffer_tell", F_BUFFER_Tell, 1, false);
    Function_Add("buffer_resize", F_BUFFER_Resize, 2, false);
    Function_Add("buffer_md5", F_BUFFER_MD5, 3, false);
    Function_Add("buffer_sha1", F_BUFFER_SHA1, 3, false);
    Function_Add("buffer_crc32", F_BUFFER_CRC32, 3, false);
    Function_Add("buffer_base64_encode", F_BUFFER_Base64_Encode, 3, false);
    Function_Add("buffer_base64_decode", F_BUFFER_Base64_Decode, 1, false);
    Function_Add("buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3, false);
    Function_Add("buffer_sizeof", F_BUFFER_SizeOf, 1, false);
    Function_Add("buffer_get_address", F_BUFFER_GetAddress, 1, false);
    Function_Add("buffer_get_surface", F_BUFFER_GetSurface, 3, false);
    Function_Add("buffer_get_surface_depth", F_BUFFER_GetSurfaceDepth, 3, false);
    Function_Add("buffer_set_surface", F_BUFFER_SetSurface, 3, false);
    Function_Add("buffer_set_surface_depth", F_BUFFER_SetSurfaceDepth, 3, false);
    Function_Add("buffer_get_used_size", F_BUFFER_GetUsedSize, 1, false);
    Function_Add("buffer_set_used_size", F_BUFFER_SetUsedSize, 2, false);
    Function_Add("buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3, false);
    Function_Add("buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5, false);
    Function_Add("buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5, false);
    Function_Add("buffer_compress", F_BUFFER_Compress, 3, false);
    Function_Add("buffer_decompress", F_BUFFER_Decompress, 1, false);
}
