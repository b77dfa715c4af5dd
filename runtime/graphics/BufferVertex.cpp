// Vertex buffers: the table, building, freezing and submitting.
#include "runtime/graphics/BufferVertex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"

namespace {

// Holds script-built vertex data in a table of slots and carries it from writing to drawing.
// vertex_begin picks a format and rewinds the buffer, the writers append bytes, and vertex_end
// records the format that freezing and submitting use. Writers come in two kinds: Release appends
// in call order and counts elements, while Vertex_StoreElement places bytes by element offset and
// tracks a bit mask. A submit copies the data into the dynamic batch, or draws from the GPU copy
// once _FreezeBuffer has replaced the memory copy. The table owns its buffers, and an index stays
// valid until its slot is freed.
std::vector<Buffer_Vertex*> g_vertexBuffers;

// The id is -1 outside a begin/end pair, so format-dependent code gets null there.
VertexFormat* CurrentFormat(const Buffer_Vertex* vb) {
    return vb->m_CurrentFormat == -1 ? nullptr : GetVertexFormat(vb->m_CurrentFormat);
}

// The back-end texture a submit's texture value selects; false after the error.
bool ResolveTexture(int64_t value, void** texture) {
    *texture = nullptr;
    // -1 means no texture, which is a valid choice: the pointer stays null and the submit goes on.
    if (value == -1) return true;
    if (value >= 0 && value <= INT32_MAX && GR_Texture_Exists(int(value))) {
        RTexture* t = GR_Texture_Get(int(value));
        *texture = t ? t->pTexture : nullptr;
        return true;
    }
    // Values below the texture count are meant as plain texture ids, so one that failed the test
    // above is an error. This also catches negatives other than -1.
    if (value < GR_Texture_Count()) {
        ZVError("vertex_submit: trying to use a texture that does not exist");
        return false;
    }
    // Larger values are read as a texture page entry, whose own texture id is then looked up.
    const int id = TexturePageEntry_TextureId(value);
    RTexture* t = id >= 0 ? GR_Texture_Get(id) : nullptr;
    if (!t) {
        ZVError("vertex_submit: trying to use a texture that does not exist");
        return false;
    }
    *texture = t->pTexture;
    return true;
}

// Copies n vertices from first into the batch.
void CopyToBatch(ePrimType prim, void* texture, int format, const uint8_t* data, int first, int n, int stride) {
    // AllocVerts may give no room; that piece is then skipped.
    void* at = Graphics::AllocVerts(prim, texture, format, n);
    if (at) std::memcpy(at, data + size_t(first) * size_t(stride), size_t(n) * size_t(stride));
}

// Null for an empty slot, a frozen buffer or one without memory, which lets the writers ignore
// such calls quietly.
Buffer_Vertex* Writable(int index) {
    Buffer_Vertex* vb = GetBufferVertex(index);
    return vb && !vb->m_Frozen && vb->m_pData ? vb : nullptr;
}

template <typename... T>
void Release(int index, T... values) {
    Buffer_Vertex* vb = Writable(index);
    if (!vb) return;
    // Sixteen bytes fit the largest writer here, four floats; a wider one needs a larger array.
    uint8_t bytes[16];
    uint32_t size = 0;
    ((std::memcpy(bytes + size, &values, sizeof(T)), size += uint32_t(sizeof(T))), ...);
    Vertex_AppendRelease(vb, bytes, size);
}

}  // namespace

Buffer_Vertex::Buffer_Vertex(uint32_t size) {
    // At least one byte is requested, so a buffer of size 0 still has a data pointer and counts as
    // writable; m_Capacity keeps the size asked for.
    m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(std::max<uint32_t>(size, 1), __FILE__, __LINE__, true));
    m_Capacity = size;
}

Buffer_Vertex::~Buffer_Vertex() {
    MemoryManager::Free(m_pData);
    delete m_pGPUCopy;
}

void Buffer_Vertex::Realloc(uint32_t size) {
    if (size == m_Capacity && m_pData) return;
    auto* p =
        static_cast<uint8_t*>(MemoryManager::ReAlloc(m_pData, std::max<uint32_t>(size, 1), __FILE__, __LINE__, false));
    // On failure the old block and capacity stay in force, so callers must check m_Capacity again
    // after growing.
    if (!p) return;
    if (size > m_Capacity) std::memset(p + m_Capacity, 0, size - m_Capacity);
    m_pData = p;
    m_Capacity = size;
    // Shrinking may cut off written data; the write position must not be left beyond the new end.
    m_WritePos = std::min(m_WritePos, m_Capacity);
}

void Buffer_Vertex::EnsureVertexRoom() {
    // Looked up by id: the format may have been deleted since vertex_begin.
    const VertexFormat* f = CurrentFormat(this);
    const uint32_t stride = f ? f->m_Stride : 16;
    // Grows by half plus one stride, so repeated appends seldom reallocate. With capacity 64,
    // write position 60 and stride 24, 84 bytes are needed and the new size is 64 + 32 + 24 = 120.
    // Without a format a stride of 16 is assumed.
    if (m_Capacity < m_WritePos + stride) Realloc(m_Capacity + m_Capacity / 2 + stride);
}

// Elements with the same usage and type are filled in format order. With two matching texture
// coordinates, the first call finds the first, the next call finds the second once the first's bit
// is set, and after that the result is -2 until the vertex completes and the mask clears.
int Buffer_Vertex::FindNextUsage(int usage, int type) const {
    const VertexFormat* f = CurrentFormat(this);
    if (!f) return -3;
    bool matched = false;
    for (int i = 0; i < f->m_NumElements; ++i) {
        const VertexElement& e = f->m_pElements[i];
        if (int(e.usage) != usage || int(e.type) != type) continue;
        matched = true;
        if ((m_WrittenMask & e.bit) == 0) return i;
    }
    return matched ? -2 : -1;
}

int Buffer_Vertex::FindNextType(int type) const {
    const VertexFormat* f = CurrentFormat(this);
    if (!f) return -3;
    bool matched = false;
    for (int i = 0; i < f->m_NumElements; ++i) {
        const VertexElement& e = f->m_pElements[i];
        if (int(e.type) != type) continue;
        matched = true;
        if ((m_WrittenMask & e.bit) == 0) return i;
    }
    return matched ? -2 : -1;
}

// Freed slots hold null, so an unknown index and a freed one look alike to callers.
Buffer_Vertex* GetBufferVertex(int index) {
    return index >= 0 && size_t(index) < g_vertexBuffers.size() ? g_vertexBuffers[size_t(index)] : nullptr;
}

int AllocBufferVertex(uint32_t size) {
    auto* vb = new Buffer_Vertex(size);
    // The lowest empty slot is reused first, so an index freed earlier can come to name a
    // different buffer.
    for (size_t i = 0; i < g_vertexBuffers.size(); ++i)
        if (!g_vertexBuffers[i]) {
            g_vertexBuffers[i] = vb;
            return int(i);
        }
    const size_t first = g_vertexBuffers.size();
    g_vertexBuffers.resize(first == 0 ? 32 : first * 2, nullptr);
    g_vertexBuffers[first] = vb;
    return int(first);
}

bool FreeBufferVertex(int index) {
    Buffer_Vertex* vb = GetBufferVertex(index);
    if (!vb) return false;
    delete vb;
    // The slot is emptied, not erased, because removing it would shift the indices of later
    // buffers.
    g_vertexBuffers[size_t(index)] = nullptr;
    return true;
}

void FreeAllBufferVertex() {
    for (Buffer_Vertex*& vb : g_vertexBuffers) {
        delete vb;
        vb = nullptr;
    }
    g_vertexBuffers.clear();
}

// highest is -1 when no buffer is live. Buffers in slots 0 and 5 of a 32-slot table give a result
// of 2, highest 5 and tableSize 32.
int CountVertexBuffers(int& highest, int& tableSize) {
    tableSize = int(g_vertexBuffers.size());
    highest = -1;
    int live = 0;
    for (int i = 0; i < tableSize; ++i)
        if (g_vertexBuffers[size_t(i)]) {
            ++live;
            highest = i;
        }
    return live;
}

void InvalidateFrozenVBs() {
    for (Buffer_Vertex* vb : g_vertexBuffers)
        if (vb) {
            // Frozen buffers gave up their memory copy, so after this a submit of one draws
            // nothing.
            delete vb->m_pGPUCopy;
            vb->m_pGPUCopy = nullptr;
        }
}

uint32_t Vertex_PackColour(int32_t colour, float alpha) {
    const float scaled = alpha * 255.0f;
    uint32_t a = 0;
    // Compared before the cast, since converting an out-of-range float to an integer is undefined;
    // NaN fails both tests and gives 0. The fraction is dropped: alpha 0.5 scales to 127.5 and
    // becomes 127, so colour 0x00FF00 packs to 0x7F00FF00.
    if (scaled >= 256.0f)
        a = 255;
    else if (scaled > 0.0f)
        a = uint32_t(scaled);
    return (a << 24) | (uint32_t(colour) & 0xFFFFFFu);
}

uint32_t Vertex_PackARGB(uint32_t argb) {
    // Swaps the lowest and third bytes and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
    return (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu);
}

void Vertex_AppendRelease(Buffer_Vertex* vb, const void* bytes, uint32_t size) {
    vb->EnsureVertexRoom();
    // EnsureVertexRoom makes room for one stride, which can be less than this write when the
    // format is small.
    if (vb->m_Capacity < vb->m_WritePos + size) vb->Realloc(vb->m_WritePos + size);
    if (vb->m_Capacity < vb->m_WritePos + size) return;
    std::memcpy(vb->m_pData + vb->m_WritePos, bytes, size);
    vb->m_WritePos += size;
    // Vertices are counted by calls, not bytes: in a format of three elements, the third call
    // completes the vertex.
    if (++vb->m_ElementsWritten >= vb->m_ElementsPerVertex) {
        vb->m_ElementsWritten = 0;
        ++vb->m_VertexCount;
    }
}

void Vertex_StoreElement(Buffer_Vertex* vb, int element, const void* bytes, uint32_t size) {
    const VertexFormat* f = CurrentFormat(vb);
    if (!f || element < 0 || element >= f->m_NumElements) return;
    const VertexElement& e = f->m_pElements[element];
    vb->m_WrittenMask |= e.bit;
    // m_WritePos stays at the start of the vertex while its elements arrive, so they can come in
    // any order. Room for the vertex must have been made beforehand with EnsureVertexRoom.
    if (vb->m_WritePos + e.offset + size <= vb->m_Capacity)
        std::memcpy(vb->m_pData + vb->m_WritePos + e.offset, bytes, size);
    if (vb->m_WrittenMask == f->m_AllElementsMask) {
        vb->m_WrittenMask = 0;
        vb->m_WritePos += f->m_Stride;
        ++vb->m_VertexCount;
    }
}

int _FreezeBuffer(Buffer_Vertex* vb) {
    auto* gpu = new VertexBuffer;
    // Uses the format recorded by vertex_end, so freezing belongs after it. Nothing in vb changes
    // until the GPU buffer is known to be valid.
    if (!gpu->Init(vb->m_BufferFormat, vb->m_VertexCount, 0) || !gpu->IsValid()) {
        delete gpu;
        return -1;
    }
    gpu->UpdateFromBuffer(vb->m_pData, int(vb->m_WritePos));
    delete vb->m_pGPUCopy;
    vb->m_pGPUCopy = gpu;
    vb->m_Frozen = true;
    MemoryManager::Free(vb->m_pData);
    // Cleared so that Writable and the destructor do not see the freed block.
    vb->m_pData = nullptr;
    return 0;
}

void ZVKTL_Vertex_Submit(int index, int primType, int64_t textureValue, int first, int count) {
    Buffer_Vertex* vb = GetBufferVertex(index);
    if (!vb) {
        ZVError("Vertex Submit being passed an invalid buffer index");
        return;
    }
    int64_t n = count < 0 ? vb->m_VertexCount : count;
    // Computed in 64 bits so first + n cannot overflow. With 10 vertices, first 4 and count -1, n
    // starts at 10 and is cut to 6.
    if (int64_t(first) + n > vb->m_VertexCount) n = int64_t(vb->m_VertexCount) - first;
    if (n <= 0 || first < 0) return;
    void* texture = nullptr;
    if (!ResolveTexture(textureValue, &texture)) return;
    const VertexFormat* format = GetVertexFormat(vb->m_BufferFormat);
    if (!format) {
        ZVError("vertex_submit: vertex format invalid");
        return;
    }
    const int stride = int(format->m_Stride);
    const auto prim = ePrimType(primType);
    if (vb->m_Frozen) {
        // A frozen buffer has no memory copy left: a lost GPU copy draws nothing.
        if ((!vb->m_pGPUCopy || !vb->m_pGPUCopy->IsValid()) && vb->m_pData) _FreezeBuffer(vb);
        if (!vb->m_pGPUCopy || !vb->m_pGPUCopy->IsValid()) return;
        // Vertices queued earlier must reach the device before this direct draw, or the drawing
        // order would change.
        Graphics::Flush();
        Graphics::DrawArrayFromVB(prim, int(n), first * stride, vb->m_BufferFormat, texture, vb->m_pGPUCopy);
        return;
    }
    if (!vb->m_pData || stride <= 0) return;
    const int byteLimit = Graphics::GetMaxDynamicVertexSpace();
    const int vertexLimit = Graphics::GetMaxDynamicVertexCount();
    if (n * stride < byteLimit && n < vertexLimit) {
        CopyToBatch(prim, texture, vb->m_BufferFormat, vb->m_pData, first, int(n), stride);
        return;
    }
    int unit = 0;
    if (prim == PRIM_POINTLIST) unit = 1;
    if (prim == PRIM_LINELIST) unit = 2;
    if (prim == PRIM_TRIANGLELIST) unit = 3;
    // Only lists can be split, as their primitives share no vertices. Cutting a strip or fan would
    // lose the primitives that span the cut, so those are reported and not drawn.
    if (unit == 0) {
        dbg_csol.Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int piece = std::min(byteLimit / stride, vertexLimit);
    // Rounded down to whole primitives: if 1000 vertices fit, triangles go in pieces of 999, and
    // 2400 vertices are sent as 999, 999 and 402.
    piece -= piece % unit;
    if (piece <= 0) return;
    for (int64_t at = first; at < first + n; at += piece)
        CopyToBatch(prim, texture, vb->m_BufferFormat, vb->m_pData, int(at),
                    int(std::min<int64_t>(piece, first + n - at)), stride);
}

void ZVKTL_vertex_begin(int index, int format) {
    Buffer_Vertex* vb = GetBufferVertex(index);
    if (!vb || vb->m_Frozen) {
        ZVError("Illegal vertex buffer specified");
        return;
    }
    VertexFormat* f = GetVertexFormat(format);
    if (!f) {
        ZVError("Illegal vertex format specified");
        return;
    }
    vb->m_WrittenMask = 0;
    vb->m_CurrentFormat = format;
    vb->m_pCurrentFormat = f;
    // Only positions and counts are reset. The memory and its capacity are kept, so refilling a
    // buffer each frame need not allocate again.
    vb->m_WritePos = 0;
    vb->m_VertexCount = 0;
    vb->m_ElementsWritten = 0;
    vb->m_ElementsPerVertex = uint32_t(f->m_NumElements);
}

void ZVKTL_vertex_end(int index) {
    Buffer_Vertex* vb = GetBufferVertex(index);
    if (!vb || vb->m_Frozen) {
        ZVError("Illegal vertex buffer specified.");
        return;
    }
    // Vertex_StoreElement clears the mask when a vertex is complete, so leftover bits mean one is
    // partly stored. The buffer then stays open and can still be finished.
    if (vb->m_WrittenMask != 0) {
        ZVError("Must finish writing vertex before end.");
        return;
    }
    vb->m_BufferFormat = vb->m_CurrentFormat;
    vb->m_CurrentFormat = -1;
    vb->m_pCurrentFormat = nullptr;
}

void ZVKTL_vertex_position(int index, float x, float y) { Release(index, x, y); }
void ZVKTL_vertex_position_3d(int index, float x, float y, float z) { Release(index, x, y, z); }
// The packed colour is released as one uint32_t, so it counts as one element, as does each call of
// the other writers.
void ZVKTL_vertex_colour(int index, int32_t colour, float alpha) { Release(index, Vertex_PackColour(colour, alpha)); }
void ZVKTL_vertex_argb(int index, uint32_t argb) { Release(index, Vertex_PackARGB(argb)); }
void ZVKTL_vertex_texcoord(int index, float u, float v) { Release(index, u, v); }
void ZVKTL_vertex_normal(int index, float x, float y, float z) { Release(index, x, y, z); }
void ZVKTL_vertex_float1(int index, float a) { Release(index, a); }
void ZVKTL_vertex_float2(int index, float a, float b) { Release(index, a, b); }
void ZVKTL_vertex_float3(int index, float a, float b, float c) { Release(index, a, b, c); }
void ZVKTL_vertex_float4(int index, float a, float b, float c, float d) { Release(index, a, b, c, d); }
void ZVKTL_vertex_ubyte4(int index, int a, int b, int c, int d) {
    // The casts keep the low 8 bits of each value, so 256 is stored as 0 and -1 as 255.
    Release(index, uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d));
}
