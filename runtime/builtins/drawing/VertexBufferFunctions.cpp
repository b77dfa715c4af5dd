// The vertex buffer family of built-ins.
#include "runtime/builtins/drawing/VertexBufferFunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/VertexFormat.h"

namespace {

using resultset::SetNumber;

// Frees what the value held before overwriting it, then stores the tag in the high 32 bits and the
// id in the low 32. The id goes through uint32_t first because a negative one would otherwise
// sign-extend over the tag: -1 becomes 0xFFFFFFFF in the low half and the tag stays intact.
void SetRef(RValue& v, uint32_t tag, int32_t id) {
    FREE_RValue(&v);
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(tag) << 32) | uint32_t(id));
}

// Only converts the argument to an index; whether a buffer exists under it is decided by the
// GetBufferVertex lookup the callers make.
int VertexBufferId(RValue* args, int i) { return ZVGetRef(args, i, REFTAG_VERTEX_BUFFER, 0, nullptr, true, false); }

// The checks every debug writer makes before its element lookup; the buffer or null.
Buffer_Vertex* InitVertexWrite(RValue& result, int argc, int expected, RValue* args) {
    // The result is set before any check, so a write gives 0 whether it succeeds or is refused.
    SetNumber(result, 0);
    // The count comes first because the lines below read the arguments. It includes the buffer
    // itself, so an x, y write expects 3.
    if (argc != expected) {
        ZVError("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    Buffer_Vertex* vb = GetBufferVertex(VertexBufferId(args, 0));
    if (!vb || vb->m_Frozen) {
        ZVError("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    // -1 means that no vertex format is being written; Finish puts the buffer back in that state
    // after a copy.
    if (vb->m_CurrentFormat == -1) {
        ZVError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    // An empty mask means no element of the current vertex is written yet, so room is made once at
    // the start of a vertex and not again for its other elements.
    if (vb->m_WrittenMask == 0) vb->EnsureVertexRoom();
    return vb;
}

// Reports a failed lookup; true when the element was found.
bool Found(int element) {
    // Zero and above is the element's index in the format. The three negative codes each have
    // their own message; another negative value would fail without one.
    if (element >= 0) return true;
    if (element == -1) ZVError("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    if (element == -2) ZVError("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    if (element == -3) ZVError("VERTEX BUILDER: vertex format invalid\n\n");
    return false;
}

// Warns once per earlier element of the format still missing from the vertex.
void WarnOutOfOrder(const Buffer_Vertex* vb, int element, const char* name) {
    // This check only warns. With no format to compare against it stays silent, and the caller
    // goes on to store the element either way.
    const VertexFormat* f = GetVertexFormat(vb->m_CurrentFormat);
    if (!f) return;
    // If a format has position, colour and texture coordinate, and the texture coordinate (index
    // 2) is written first, indices 0 and 1 are both missing and two warnings appear.
    for (int i = 0; i < element; ++i)
        if ((vb->m_WrittenMask & f->m_pElements[i].bit) == 0)
            rel_csol.Output(
                "warning - %s - vertex buffer is being filled out of order, should be filled in same order as format "
                "declaration\n",
                name);
}

// An element's bytes, packed from its values in order.
struct Packed {
    // Sixteen bytes fit the largest element packed here, four floats. Pack does not check the
    // total, so a larger element needs a larger array. Only the first size bytes are set.
    uint8_t bytes[16];
    uint32_t size = 0;
};
// Copies the values back to back, left to right, with no padding. Each takes the size of its C++
// type, so the types passed decide the layout: two floats make 8 bytes and four uint8_t make 4,
// while an int in place of a uint8_t would shift everything after it.
template <typename... T>
Packed Pack(T... values) {
    Packed p;
    ((std::memcpy(p.bytes + p.size, &values, sizeof(T)), p.size += uint32_t(sizeof(T))), ...);
    return p;
}

// The arguments are read only after the count and the buffer were checked.
template <typename Read>
void DebugByUsage(RValue& result, int argc, RValue* args, int expected, int usage, int type, const char* name,
                  Read read) {
    Buffer_Vertex* vb = InitVertexWrite(result, argc, expected, args);
    if (!vb) return;
    // Both usage and type must match: a three-float position is looked up as eVU_Position with
    // eVT_Float3, not just as a position.
    const int element = vb->FindNextUsage(usage, type);
    if (!Found(element)) return;
    WarnOutOfOrder(vb, element, name);
    // The values are converted only now, once the write is known to have a place to go.
    const Packed p = read();
    Vertex_StoreElement(vb, element, p.bytes, p.size);
}

// The counterpart of DebugByUsage for the generic writers such as vertex_float2. The lookup gets a
// type and no usage, and elements filled out of order bring no warning here.
template <typename Read>
void DebugByType(RValue& result, int argc, RValue* args, int expected, int type, Read read) {
    Buffer_Vertex* vb = InitVertexWrite(result, argc, expected, args);
    if (!vb) return;
    const int element = vb->FindNextType(type);
    if (!Found(element)) return;
    const Packed p = read();
    Vertex_StoreElement(vb, element, p.bytes, p.size);
}

// Returns float, not double, which is what makes Pack store 4 bytes for each value.
float F(RValue* args, int i) { return ZVGetFloat(args, i); }

// The submit checks of the debug handlers; true when the submit may go on.
bool CheckSubmit(const char* name, int argc, int expected, RValue* args, bool ext) {
    if (argc != expected) {
        ZVError("%s: Illegal argument count", name);
        return false;
    }
    Buffer_Vertex* vb = GetBufferVertex(VertexBufferId(args, 0));
    if (!vb) {
        ZVError("%s: Illegal vertex buffer specified.", name);
        return false;
    }
    // -1 means the buffer has no finished format yet, so there is no layout to draw its bytes
    // with.
    if (vb->m_BufferFormat == -1) {
        ZVError("%s: Must finish with vertex_end() before submitting.", name);
        return false;
    }
    const int prim = ZVGetInt32(args, 1);
    // Primitive types run from 1 to 6, but a frozen buffer takes only 1 to 5: type 6 passes for an
    // unfrozen buffer and is an error for a frozen one.
    if (prim < 1 || prim > (vb->m_Frozen ? 5 : 6)) {
        ZVError("%s: Primitive type error.", name);
        return false;
    }
    // Argument 3 exists only in the extended form; the count check above has already made sure of
    // it.
    if (ext && ZVGetInt32(args, 3) < 0) {
        ZVError("vertex_submit_ext: offset cannot be a negative number!");
        return false;
    }
    return true;
}

// The result is -1 even after a submit that goes through. The plain form has three arguments, so 3
// and 4 are not read and 0 and -1 are passed in their place.
void Submit(RValue& result, RValue* args, bool ext) {
    SetNumber(result, -1);
    ZVKTL_Vertex_Submit(VertexBufferId(args, 0), ZVGetInt32(args, 1), ZVGetPtrOrInt(args, 2),
                        ext ? ZVGetInt32(args, 3) : 0, ext ? ZVGetInt32(args, 4) : -1);
}

// The byte buffer argument of the copy built-ins, or null.
IBuffer* ByteBufferArg(RValue* args, int i) {
    return GetIBuffer(ZVGetRef(args, i, REFTAG_BUFFER, 0, nullptr, true, false));
}

// A finished buffer: not building, its format set (after the copies).
void Finish(Buffer_Vertex* vb, const VertexFormat* format) {
    // Clears the state of a vertex in progress, so a buffer that was between vertex_begin and
    // vertex_end is no longer building after an update. The write position and vertex count are
    // left to the caller, and format must not be null.
    vb->m_WrittenMask = 0;
    vb->m_CurrentFormat = -1;
    vb->m_pCurrentFormat = nullptr;
    vb->m_ElementsWritten = 0;
    vb->m_ElementsPerVertex = uint32_t(format->m_NumElements);
    vb->m_BufferFormat = format->m_ID;
}

// True when an offset (taken modulo the vertex size) falls at a 4-byte step
// inside an element of the format.
bool OnElement(const VertexFormat* f, int64_t offset) {
    // Without a stride the modulo below would divide by zero.
    if (f->m_Stride == 0) return false;
    // The offset must not be negative, since the remainder would then be negative too; the caller
    // rejects a negative destination first.
    const int64_t at = offset % f->m_Stride;
    for (int i = 0; i < f->m_NumElements; ++i) {
        const VertexElement& e = f->m_pElements[i];
        const int64_t size = VertexFormat::GetTypeSize(int(e.type));
        // Take a 12-byte element at 0 and a 4-byte one at 12, stride 16. Offset 36 leaves 4,
        // inside the first element and a multiple of 4, so it passes. Offset 38 leaves 6, which is
        // 2 past a step, so it fails. An offset in a gap between elements matches none and fails
        // as well.
        if (at >= e.offset && at < e.offset + size) return (at - e.offset) % 4 == 0;
    }
    return false;
}

// Makes a finished vertex buffer holding count bytes of data; -1 when it cannot.
int NewFromBytes(const VertexFormat* format, const uint8_t* data, int64_t bytes, int vertices) {
    // Sizes arrive as 64-bit values and are bounded here, so the casts to uint32_t below lose
    // nothing.
    if (bytes < 0 || bytes > INT32_MAX) return -1;
    const int id = AllocBufferVertex(256);
    Buffer_Vertex* vb = GetBufferVertex(id);
    vb->Realloc(uint32_t(bytes));
    // Realloc's outcome is read from the capacity. If it is not the exact size asked for, the new
    // buffer is freed again so that its id is not leaked.
    if (vb->m_Capacity != uint32_t(bytes)) {
        FreeBufferVertex(id);
        return -1;
    }
    // An empty buffer may come with null data, and then there is nothing to copy.
    if (bytes > 0 && data) std::memcpy(vb->m_pData, data, size_t(bytes));
    // The write position counts all bytes and the vertex count is the caller's, so they need not
    // agree: 100 bytes at a stride of 24 give position 100 and 4 vertices.
    vb->m_WritePos = uint32_t(bytes);
    vb->m_VertexCount = vertices;
    Finish(vb, format);
    return id;
}

}  // namespace

void F_Vertex_Create_Buffer_From_Buffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Starts as a vertex buffer reference with index -1, so every early return hands the script a
    // reference of the right kind that names no buffer.
    SetRef(result, REFTAG_VERTEX_BUFFER, -1);
    if (argc != 2) {
        ZVError("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    IBuffer* b = ByteBufferArg(args, 0);
    if (!b) {
        ZVError("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* f = GetVertexFormat(ZVGetRef(args, 1, REFTAG_VERTEX_FORMAT, 0, nullptr, true, false));
    // A format with no size is refused together with a missing one, because the vertex count below
    // divides by the stride.
    if (!f || f->m_Stride == 0) {
        ZVError("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
        return;
    }
    // Takes all the used bytes; the division rounds down, so a partial vertex at the end is copied
    // but not counted.
    const int id = NewFromBytes(f, b->m_pData, b->m_UsedSize, int(b->m_UsedSize / int(f->m_Stride)));
    if (id < 0) {
        ZVError("vertex_create_buffer_from_buffer: could not create vertex buffer");
        return;
    }
    SetRef(result, REFTAG_VERTEX_BUFFER, id);
}

void F_Vertex_Create_Buffer_From_Buffer_Ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, REFTAG_VERTEX_BUFFER, -1);
    if (argc != 4) {
        ZVError("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    IBuffer* b = ByteBufferArg(args, 0);
    if (!b) {
        ZVError("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* f = GetVertexFormat(ZVGetRef(args, 1, REFTAG_VERTEX_FORMAT, 0, nullptr, true, false));
    if (!f || f->m_Stride == 0) {
        ZVError("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
        return;
    }
    const int offset = ZVGetInt32(args, 2);
    const int count = ZVGetInt32(args, 3);
    int id = -1;
    // Offset 0 with a negative count means the whole used part, exactly as in the form without
    // offset and count.
    if (offset == 0 && count < 0) {
        id = NewFromBytes(f, b->m_pData, b->m_UsedSize, int(b->m_UsedSize / int(f->m_Stride)));
    } else if (count >= 0) {
        // Only what the byte buffer holds is copied; the count says how many
        // vertices there are, so it is cut to the whole vertices copied.
        const int64_t want = int64_t(count) * f->m_Stride;
        if (want <= INT32_MAX) {
            std::vector<uint8_t> bytes(size_t(want), 0);
            // An explicit count is bounded by the buffer's full size, not by its used size as in
            // the branch above.
            const int64_t size = b->m_Size;
            int64_t copied = 0;
            if (size > 0 && b->m_pData) {
                const bool wrap = b->m_Type == eBuffer_Format_Wrap;
                int64_t at = offset;
                // The remainder of a negative number is negative in C++, so size is added and the
                // remainder taken again to land in 0 to size - 1. With size 10, offset -3 becomes
                // 7.
                if (wrap) at = ((at % size) + size) % size;
                for (; copied < want; ++copied, ++at) {
                    // Only a buffer that does not wrap can still have a negative position here.
                    // Nothing is copied then, and the result is a valid buffer with no vertices.
                    if (at < 0) break;
                    if (at >= size) {
                        // A wrapping buffer carries on from its start, so the copy may repeat its
                        // bytes until the count is filled; other kinds stop at their end.
                        if (!wrap) break;
                        at %= size;
                    }
                    bytes[size_t(copied)] = b->m_pData[at];
                }
            }
            // With stride 12 and count 5, 60 bytes are wanted. If only 40 could be copied, that is
            // 3 whole vertices, and 36 bytes go into the new buffer.
            const int vertices = int(copied / int64_t(f->m_Stride));
            id = NewFromBytes(f, bytes.data(), int64_t(vertices) * f->m_Stride, vertices);
        }
    } else {
        // A negative count from a non-zero offset names no vertices at all.
        id = NewFromBytes(f, nullptr, 0, 0);
    }
    if (id < 0) {
        ZVError("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
        return;
    }
    SetRef(result, REFTAG_VERTEX_BUFFER, id);
}

void F_Vertex_Update_Buffer_From_Buffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result is undefined on all paths, so a script learns of a failure only from the error,
    // and the silent returns below look like success.
    FREE_RValue(&result);
    result.kind = KIND_UNDEFINED;
    const char* name = "vertex_update_buffer_from_buffer";
    // Registered with -1 for its argument count, so the range is checked here. The last two
    // arguments, source offset and size, are optional.
    if (argc < 3 || argc > 5) {
        ZVError("%s: Illegal argument count", name);
        return;
    }
    Buffer_Vertex* vb = GetBufferVertex(VertexBufferId(args, 0));
    if (!vb) {
        ZVError("%s: Vertex Buffer index is out of range", name);
        return;
    }
    const int destination = ZVGetInt32(args, 1);
    if (destination < 0) {
        ZVError("%s: destination offset must be a positive number", name);
        return;
    }
    IBuffer* b = ByteBufferArg(args, 2);
    if (!b) {
        ZVError("%s: specified buffer doesn't exists", name);
        return;
    }
    const int source = argc > 3 ? ZVGetInt32(args, 3) : 0;
    if (source < 0) {
        ZVError("%s: source offset must be a positive number", name);
        return;
    }
    if (vb->m_Frozen) {
        ZVError("%s: cannot update a frozen vertex buffer", name);
        return;
    }
    // The checks below use the layout the buffer was last finished with, so it must already have a
    // format.
    const VertexFormat* f = GetVertexFormat(vb->m_BufferFormat);
    if (!f || f->m_Stride == 0) {
        ZVError("%s: unknown vertex buffer format", name);
        return;
    }
    const int size = argc > 4 ? ZVGetInt32(args, 4) : -1;
    // With 100 used bytes, source 40 and size 80, 60 bytes remain and 60 are copied. A missing or
    // negative size takes all that remains. A source at or past the end leaves nothing, and the
    // call returns before the alignment checks.
    int64_t length = int64_t(b->m_UsedSize) - source;
    if (size >= 0) length = std::min<int64_t>(size, length);
    if (length <= 0) return;
    // Both ends of the range must fall on an element's 4-byte step. At stride 16, a copy of 20
    // bytes to 16 ends at 36, which is 4 into a vertex and is tested as such.
    if (!OnElement(f, destination)) {
        ZVError("%s: destination offset must be aligned to a vertex element", name);
        return;
    }
    if (!OnElement(f, destination + length)) {
        ZVError("%s: destination size must be aligned to a vertex element", name);
        return;
    }
    // Summed in 64 bits so that it cannot wrap, then held to what the 32-bit capacity can express.
    const int64_t end = int64_t(destination) + length;
    if (end > UINT32_MAX) return;
    if (end > vb->m_Capacity) vb->Realloc(uint32_t(end));
    // Still too small means that the reallocation failed; the copy is dropped without an error.
    if (end > vb->m_Capacity) return;
    std::memcpy(vb->m_pData + destination, b->m_pData + source, size_t(length));
    // Keeps the same format and ends any building in progress. It runs after the copy, once
    // nothing can fail any more.
    Finish(vb, f);
    // Updating the middle of a buffer must not shorten it, so position and count only grow. An end
    // of 100 at stride 24 gives 4 vertices; a buffer that had 10 keeps 10.
    vb->m_WritePos = std::max<uint32_t>(vb->m_WritePos, uint32_t(end));
    vb->m_VertexCount = std::max<int32_t>(vb->m_VertexCount, int32_t(end / f->m_Stride));
}

void F_Vertex_Update_Buffer_From_Vertex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FREE_RValue(&result);
    result.kind = KIND_UNDEFINED;
    const char* name = "vertex_update_buffer_from_vertex";
    if (argc < 3 || argc > 5) {
        ZVError("%s: Illegal argument count", name);
        return;
    }
    const int destinationId = VertexBufferId(args, 0);
    Buffer_Vertex* d = GetBufferVertex(destinationId);
    if (!d) {
        ZVError("%s: destination vertex buffer index is out of range", name);
        return;
    }
    const int destinationVertex = ZVGetInt32(args, 1);
    if (destinationVertex < 0) {
        ZVError("%s: destination vertex must not be negative", name);
        return;
    }
    const int sourceId = VertexBufferId(args, 2);
    Buffer_Vertex* s = GetBufferVertex(sourceId);
    if (!s) {
        ZVError("%s: source vertex buffer index is out of range", name);
        return;
    }
    // A buffer cannot be its own source: growing the destination may move its data, and memcpy
    // needs ranges that do not overlap.
    if (s == d) {
        ZVError("%s: source and destination cannot be the same vertex buffer", name);
        return;
    }
    if (d->m_Frozen) {
        ZVError("%s: destination vertex buffer cannot be frozen", name);
        return;
    }
    if (s->m_Frozen) {
        ZVError("%s: source vertex buffer cannot be frozen", name);
        return;
    }
    const VertexFormat* f = GetVertexFormat(s->m_BufferFormat);
    if (!f || f->m_Stride == 0) {
        ZVError("%s: unknown source vertex buffer format", name);
        return;
    }
    // A destination that was never finished accepts any format and takes over the source's.
    // Otherwise the two must be equal, because Finish below records the source's format for the
    // vertices already there too.
    if (d->m_BufferFormat != -1) {
        const VertexFormat* own = GetVertexFormat(d->m_BufferFormat);
        if (!own || !own->Equals(f)) {
            ZVError("%s: source and destination vertex buffers must use the same vertex format", name);
            return;
        }
    }
    const int sourceVertex = argc > 3 ? ZVGetInt32(args, 3) : 0;
    if (sourceVertex < 0) {
        ZVError("%s: source vertex must not be negative", name);
        return;
    }
    const int count = argc > 4 ? ZVGetInt32(args, 4) : -1;
    // With 10 source vertices, a start of 6 and a count of 8, 4 remain and 4 are copied. A missing
    // or negative count takes all that remain, and a start at or past the end copies nothing.
    int64_t n = int64_t(s->m_VertexCount) - sourceVertex;
    if (count >= 0) n = std::min<int64_t>(count, n);
    if (n <= 0) return;
    const int64_t stride = f->m_Stride;
    // Offsets are in vertices here, not bytes. Four vertices written at vertex 2 with a stride of
    // 24 end at byte 144, in 64-bit arithmetic so that large indices do not overflow.
    const int64_t end = (int64_t(destinationVertex) + n) * stride;
    if (end > UINT32_MAX) return;
    if (end > d->m_Capacity) d->Realloc(uint32_t(end));
    // A failed reallocation ends the call without an error, before position, count or format is
    // touched.
    if (end > d->m_Capacity) return;
    std::memcpy(d->m_pData + destinationVertex * stride, s->m_pData + sourceVertex * stride, size_t(n * stride));
    Finish(d, f);
    // As in the byte update, neither value shrinks when the copied range lies inside the existing
    // vertices.
    d->m_WritePos = std::max<uint32_t>(d->m_WritePos, uint32_t(end));
    d->m_VertexCount = std::max<int32_t>(d->m_VertexCount, int32_t(destinationVertex + n));
}

// Asks for 32768 bytes to start with. On a wrong argument count the result is left as it came in.
void F_Vertex_Create_Buffer_debug(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    if (argc != 0) {
        ZVError("vertex_create_buffer: Illegal argument count");
        return;
    }
    SetRef(result, REFTAG_VERTEX_BUFFER, AllocBufferVertex(32768));
}

void F_Vertex_Create_Buffer_Ext_debug(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t size = ZVGetUint32(args, 0);
    // Sizes below 256 are raised to 256, so a request for 0 still allocates a buffer.
    SetRef(result, REFTAG_VERTEX_BUFFER, AllocBufferVertex(size < 256 ? 256 : size));
}

void F_Vertex_Delete_Buffer_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result is -1 whether or not a buffer was freed; only the error tells the two apart.
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!FreeBufferVertex(VertexBufferId(args, 0))) ZVError("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_Vertex_Begin_debug(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Read in its own statement so that the buffer is converted before the format; C++ does not
    // fix the order in which the arguments of one call are evaluated.
    const int id = VertexBufferId(args, 0);
    ZVKTL_vertex_begin(id, ZVGetRef(args, 1, REFTAG_VERTEX_FORMAT, 0, nullptr, true, false));
}

void F_Vertex_End_debug(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_end(VertexBufferId(args, 0));
}

void F_Vertex_Position_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByUsage(result, argc, args, 3, eVU_Position, eVT_Float2, "vertex_position",
                 [&] { return Pack(F(args, 1), F(args, 2)); });
}

void F_Vertex_Position_3d_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByUsage(result, argc, args, 4, eVU_Position, eVT_Float3, "vertex_position_3d",
                 [&] { return Pack(F(args, 1), F(args, 2), F(args, 3)); });
}

// Colour and alpha are joined into one packed value, so two script arguments fill a single
// element.
void F_Vertex_Colour_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByUsage(result, argc, args, 3, eVU_Colour, eVT_Colour, "vertex_colour",
                 [&] { return Pack(Vertex_PackColour(ZVGetInt32(args, 1), F(args, 2))); });
}

// Read as 64 bits and then cut to 32: an opaque colour such as 0xFF0000FF is 4278190335, more than
// a signed 32-bit integer holds.
void F_Vertex_ARGB_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByUsage(result, argc, args, 2, eVU_Colour, eVT_Colour, "vertex_argb",
                 [&] { return Pack(Vertex_PackARGB(uint32_t(ZVGetInt64(args, 1)))); });
}

void F_Vertex_TexCoord_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByUsage(result, argc, args, 3, eVU_TexCoord, eVT_Float2, "vertex_texcoord",
                 [&] { return Pack(F(args, 1), F(args, 2)); });
}

void F_Vertex_Normal_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByUsage(result, argc, args, 4, eVU_Normal, eVT_Float3, "vertex_normal",
                 [&] { return Pack(F(args, 1), F(args, 2), F(args, 3)); });
}

void F_Vertex_Float1_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByType(result, argc, args, 2, eVT_Float1, [&] { return Pack(F(args, 1)); });
}

void F_Vertex_Float2_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByType(result, argc, args, 3, eVT_Float2, [&] { return Pack(F(args, 1), F(args, 2)); });
}

void F_Vertex_Float3_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByType(result, argc, args, 4, eVT_Float3, [&] { return Pack(F(args, 1), F(args, 2), F(args, 3)); });
}

void F_Vertex_Float4_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByType(result, argc, args, 5, eVT_Float4,
                [&] { return Pack(F(args, 1), F(args, 2), F(args, 3), F(args, 4)); });
}

// Each value keeps its low 8 bits, with no clamping: 300 is stored as 44 and -1 as 255. The casts
// also make Pack write 4 bytes rather than 16.
void F_Vertex_ubyte4_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DebugByType(result, argc, args, 5, eVT_UByte4, [&] {
        return Pack(uint8_t(ZVGetInt32(args, 1)), uint8_t(ZVGetInt32(args, 2)), uint8_t(ZVGetInt32(args, 3)),
                    uint8_t(ZVGetInt32(args, 4)));
    });
}

// The release writers pass converted arguments straight to the ZVKTL functions. They do not check
// the argument count and do not set the result, unlike the debug writers, which set it to 0.
void F_Vertex_Position_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_position(VertexBufferId(args, 0), F(args, 1), F(args, 2));
}

void F_Vertex_Position_3d_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_position_3d(VertexBufferId(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_Vertex_Colour_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_colour(VertexBufferId(args, 0), ZVGetInt32(args, 1), F(args, 2));
}

// Uses the same 64-bit read as the debug form, so colours with the top bit set come through whole.
void F_Vertex_ARGB_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_argb(VertexBufferId(args, 0), uint32_t(ZVGetInt64(args, 1)));
}

void F_Vertex_TexCoord_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_texcoord(VertexBufferId(args, 0), F(args, 1), F(args, 2));
}

void F_Vertex_Normal_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_normal(VertexBufferId(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_Vertex_Float1_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_float1(VertexBufferId(args, 0), F(args, 1));
}

void F_Vertex_Float2_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_float2(VertexBufferId(args, 0), F(args, 1), F(args, 2));
}

void F_Vertex_Float3_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_float3(VertexBufferId(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_Vertex_Float4_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_float4(VertexBufferId(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

// Passes the values as full integers; unlike the debug form, nothing is cut to bytes here.
void F_Vertex_ubyte4_release(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_vertex_ubyte4(VertexBufferId(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3),
                        ZVGetInt32(args, 4));
}

void F_Vertex_Submit_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Submit sets -1 itself, but it does not run when the checks fail, so the value is set here as
    // well.
    SetNumber(result, -1);
    if (CheckSubmit("vertex_submit", argc, 3, args, false)) Submit(result, args, false);
}

void F_Vertex_Submit_Ext_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (CheckSubmit("vertex_submit_ext", argc, 5, args, true)) Submit(result, args, true);
}

// Skips CheckSubmit, so the primitive type and the buffer's state are not tested here.
void F_Vertex_Submit_release(RValue& result, CInstance*, CInstance*, int, RValue* args) { Submit(result, args, false); }

// Keeps the one check on the offset that the debug form makes, with the same message and result.
void F_Vertex_Submit_Ext_release(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (ZVGetInt32(args, 3) < 0) {
        SetNumber(result, -1);
        ZVError("vertex_submit_ext: offset cannot be a negative number!");
        return;
    }
    Submit(result, args, true);
}

void F_Vertex_Freeze_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    // The buffer is looked up before the count is judged, so a call with a bad buffer and too many
    // arguments reports the buffer. The argc test keeps args[0] from being read when there are no
    // arguments.
    Buffer_Vertex* vb = argc >= 1 ? GetBufferVertex(VertexBufferId(args, 0)) : nullptr;
    if (argc >= 1 && (!vb || vb->m_Frozen)) {
        ZVError("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (argc != 1) {
        ZVError("vertex_freeze: Illegal argument count");
        return;
    }
    // At this point argc is 1, so the buffer is known to exist and not to be frozen. It must also
    // be finished: no format being written, and one recorded by a completed build or copy.
    if (vb->m_CurrentFormat != -1 || vb->m_BufferFormat == -1) {
        ZVError("vertex_freeze: must end the vertex builder first");
        return;
    }
    // Replaces the -1 set at the top with whatever the freeze returns.
    SetNumber(result, _FreezeBuffer(vb));
}

void F_Vertex_Freeze_release(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    Buffer_Vertex* vb = GetBufferVertex(VertexBufferId(args, 0));
    // Where the debug form reports an error, this one quietly leaves -1. It asks for data to be
    // present but does not check that building has ended.
    if (vb && !vb->m_Frozen && vb->m_pData) SetNumber(result, _FreezeBuffer(vb));
}

void F_Vertex_Get_Number_debug(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        ZVError("vertex_get_number: Illegal argument count");
        return;
    }
    Buffer_Vertex* vb = GetBufferVertex(VertexBufferId(args, 0));
    if (!vb) {
        ZVError("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // Counts whole vertices; on either error above, the result is not set.
    SetNumber(result, vb->m_VertexCount);
}

void F_Vertex_Get_Buffer_Size(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    Buffer_Vertex* vb = GetBufferVertex(VertexBufferId(args, 0));
    if (!vb) {
        ZVError("Vertex Buffer index is out of range");
        return;
    }
    // Gives the allocated capacity, not the bytes written, so it can be larger than the vertices
    // need.
    SetNumber(result, vb->m_Capacity);
}

void F_Vertex_Buffer_Exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    FREE_RValue(&result);
    result.kind = KIND_BOOL;
    // Booleans are stored as a double of 1.0 or 0.0 under KIND_BOOL. A missing buffer is an
    // ordinary answer here and raises no error.
    result.val = GetBufferVertex(VertexBufferId(args, 0)) ? 1.0 : 0.0;
}

namespace {

// One built-in with its checking and its direct handler; both must take the same script arguments,
// since either can stand behind the name.
struct Variant {
    const char* name;
    BuiltinFn debug;
    BuiltinFn release;
};
// Both spellings of colour need a row, or one would keep its old handler after a switch. Built-ins
// without a row, such as vertex_begin, use the same handler in both modes.
constexpr Variant kVariants[] = {
    {"vertex_position", F_Vertex_Position_debug, F_Vertex_Position_release},
    {"vertex_position_3d", F_Vertex_Position_3d_debug, F_Vertex_Position_3d_release},
    {"vertex_colour", F_Vertex_Colour_debug, F_Vertex_Colour_release},
    {"vertex_color", F_Vertex_Colour_debug, F_Vertex_Colour_release},
    {"vertex_argb", F_Vertex_ARGB_debug, F_Vertex_ARGB_release},
    {"vertex_texcoord", F_Vertex_TexCoord_debug, F_Vertex_TexCoord_release},
    {"vertex_normal", F_Vertex_Normal_debug, F_Vertex_Normal_release},
    {"vertex_float1", F_Vertex_Float1_debug, F_Vertex_Float1_release},
    {"vertex_float2", F_Vertex_Float2_debug, F_Vertex_Float2_release},
    {"vertex_float3", F_Vertex_Float3_debug, F_Vertex_Float3_release},
    {"vertex_float4", F_Vertex_Float4_debug, F_Vertex_Float4_release},
    {"vertex_ubyte4", F_Vertex_ubyte4_debug, F_Vertex_ubyte4_release},
    {"vertex_submit", F_Vertex_Submit_debug, F_Vertex_Submit_release},
    {"vertex_submit_ext", F_Vertex_Submit_Ext_debug, F_Vertex_Submit_Ext_release},
    {"vertex_freeze", F_Vertex_Freeze_debug, F_Vertex_Freeze_release},
};

}  // namespace

// Points each name in the table at the chosen handler. The names are ones
// InitBufferVertexFunctions adds, so a new row needs a registration there too.
void Setup_VertexBufferFunctions(bool debug) {
    for (const Variant& v : kVariants) Function_Replace(v.name, debug ? v.debug : v.release);
}

// Registers the debug handlers wherever there are two; Setup_VertexBufferFunctions can then swap
// them. The number is the argument count including the buffer, and must agree with the count the
// handler expects.
void InitBufferVertexFunctions() {
    Function_Add("vertex_create_buffer", F_Vertex_Create_Buffer_debug, 0, false);
    Function_Add("vertex_create_buffer_ext", F_Vertex_Create_Buffer_Ext_debug, 1, false);
    Function_Add("vertex_delete_buffer", F_Vertex_Delete_Buffer_debug, 1, false);
    Function_Add("vertex_begin", F_Vertex_Begin_debug, 2, false);
    Function_Add("vertex_end", F_Vertex_End_debug, 1, false);
    Function_Add("vertex_position", F_Vertex_Position_debug, 3, false);
    Function_Add("vertex_position_3d", F_Vertex_Position_3d_debug, 4, false);
    Function_Add("vertex_colour", F_Vertex_Colour_debug, 3, false);
    Function_Add("vertex_color", F_Vertex_Colour_debug, 3, false);
    Function_Add("vertex_argb", F_Vertex_ARGB_debug, 2, false);
    Function_Add("vertex_texcoord", F_Vertex_TexCoord_debug, 3, false);
    Function_Add("vertex_normal", F_Vertex_Normal_debug, 4, false);
    Function_Add("vertex_float1", F_Vertex_Float1_debug, 2, false);
    Function_Add("vertex_float2", F_Vertex_Float2_debug, 3, false);
    Function_Add("vertex_float3", F_Vertex_Float3_debug, 4, false);
    Function_Add("vertex_float4", F_Vertex_Float4_debug, 5, false);
    Function_Add("vertex_ubyte4", F_Vertex_ubyte4_debug, 5, false);
    Function_Add("vertex_submit", F_Vertex_Submit_debug, 3, false);
    Function_Add("vertex_submit_ext", F_Vertex_Submit_Ext_debug, 5, false);
    Function_Add("vertex_freeze", F_Vertex_Freeze_debug, 1, false);
    Function_Add("vertex_get_number", F_Vertex_Get_Number_debug, 1, false);
    Function_Add("vertex_get_buffer_size", F_Vertex_Get_Buffer_Size, 1, false);
    Function_Add("vertex_create_buffer_from_buffer", F_Vertex_Create_Buffer_From_Buffer, 2, false);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_Vertex_Create_Buffer_From_Buffer_Ext, 4, false);
    // The two update functions take 3 to 5 arguments, so they are registered with -1 and check the
    // count themselves.
    Function_Add("vertex_update_buffer_from_buffer", F_Vertex_Update_Buffer_From_Buffer, -1, false);
    Function_Add("vertex_update_buffer_from_vertex", F_Vertex_Update_Buffer_From_Vertex, -1, false);
    Function_Add("vertex_buffer_exists", F_Vertex_Buffer_Exists, 1, false);
}
