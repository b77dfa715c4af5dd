// The vertex batch, the draws of arrays and frozen buffers, and native element descriptions.
#include "runtime/graphics/VertexBatch.h"

#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexFormat.h"

uint8_t* SrcVerts = nullptr;
uint32_t g_sizeSrcVerts = 0;
int g_maxSrcVerts = 0;
int g_LastPrimType = -1;
void* g_pLastTexture = nullptr;
int g_LastVertexFormat = 0;
int g_LastVertexSize = 0;
int g_CurrentVertexCount = 0;
int g_LastBatchStart = 0;
int g_MaxVertCount = 0;
int g_TrianglesDrawn = 0;
int g_numVertexBatches = 0;
int g_DefaultTextureStage = 0;
uint32_t g_DefaultArrayBuffer = 0;
bool g_ShaderDirtyM = false;
void (*g_pShaderCommit)() = nullptr;

namespace {

constexpr int kMaxDynamicVertexCount = 0x4000;
constexpr int kMaxDynamicVertexSpace = 0x90000;
// Vertices a batch keeps free at its end: one that would come closer is flushed.
constexpr int kFlushMargin = 3;
// The most degenerate vertices a strip join adds.
constexpr int kMostJoinVertices = 3;
// The largest vertex memory: a power of two, so growing to it keeps the size
// in 32 bits, and even at one byte a vertex its vertex count fits an int.
constexpr int64_t kMostVertexBytes = int64_t(1) << 30;

// Whether n more vertices of the size, on top of the c the batch holds, fit
// the vertex memory at its largest with room for a join and the margin: a
// request beyond it is refused rather than given memory cut short.
bool BatchCanHold(int c, int n, int size) {
    const int64_t most = int64_t(c) + n + kMostJoinVertices + kFlushMargin;
    return size > 0 && most * size <= kMostVertexBytes;
}

// The vertex size of a format for drawing; 0 (after the message) for an
// unregistered custom id. An empty custom format counts one byte a vertex.
int DrawVertexSize(int format) {
    if ((format & VERTEX_FORMAT_ID_FLAG) == 0) return GetVertexSize(format);
    const VertexFormat* f = GetVertexFormat(format);
    if (!f) {
        dbg_csol.Output("Invalid vertex format: 0x%x\n", unsigned(format));
        return 0;
    }
    return f->m_Stride > 0 ? int(f->m_Stride) : 1;
}

void CheckError(const char* format) {
    if (!g_pGraphicsDevice) return;
    const uint32_t error = g_pGraphicsDevice->GetError();
    if (error != 0) dbg_csol.Output(format, error);
}

uint8_t* VertexAt(int index) { return SrcVerts + size_t(index) * size_t(g_LastVertexSize); }

}  // namespace

int GetVertexSize(int format) {
    if ((format & VERTEX_FORMAT_ID_FLAG) != 0) {
        const VertexFormat* f = GetVertexFormat(format);
        return f ? int(f->m_Stride) : 0;
    }
    if (format == 16 || format == 24) return format;
    return 36;
}

uint32_t PrimTypeToGLMode(int prim) {
    switch (prim) {
        case PRIM_POINTLIST:
            return kGLPoints;
        case PRIM_LINELIST:
            return kGLLines;
        case PRIM_LINESTRIP:
            return kGLLineStrip;
        case PRIM_TRIANGLELIST:
            return kGLTriangles;
        case PRIM_TRIANGLESTRIP:
            return kGLTriangleStrip;
        case PRIM_TRIANGLEFAN:
            return kGLTriangleFan;
        default:
            return kGLTriangles;
    }
}

bool PrimTypeCounted(int prim) {
    return prim == PRIM_POINTLIST || prim == PRIM_TRIANGLELIST || prim == PRIM_TRIANGLESTRIP ||
           prim == PRIM_TRIANGLEFAN;
}

void JoinToPreviousStrip() {
    const int s = g_LastBatchStart;
    if (s <= 0) return;
    const size_t size = size_t(g_LastVertexSize);
    std::memcpy(VertexAt(s), VertexAt(s - 1), size);
    if ((s & 1) == 0) {
        std::memcpy(VertexAt(s + 1), VertexAt(s + 2), size);
    } else {
        std::memcpy(VertexAt(s + 1), VertexAt(s + 3), size);
        std::memcpy(VertexAt(s + 2), VertexAt(s + 3), size);
    }
    g_LastBatchStart = 0;
}

namespace Graphics {

void* AllocVerts(ePrimType prim, void* texture, int format, int n) {
    if (n < 0) {
        dbg_csol.Output("Invalid vertex count: %d\n", n);
        return nullptr;
    }
    const int c = g_CurrentVertexCount;
    const bool continues = prim == g_LastPrimType && texture == g_pLastTexture && format == g_LastVertexFormat &&
                           prim != PRIM_LINESTRIP && prim != PRIM_TRIANGLEFAN &&
                           int64_t(c) + n <= int64_t(g_maxSrcVerts) - kFlushMargin && g_States.m_AnyDirty == 0 &&
                           !g_ShaderDirtyM;
    // Most requests add to the open batch of a list: the memory holds the
    // batch's g_maxSrcVerts vertices, so there is room without growing.
    if (continues && prim != PRIM_TRIANGLESTRIP) {
        g_CurrentVertexCount = c + n;
        return VertexAt(c);
    }
    const int size = continues ? g_LastVertexSize : DrawVertexSize(format);
    if (size == 0) return nullptr;
    // Refused before the batch is touched: the open batch stays as it was.
    if (!BatchCanHold(c, n, size)) {
        dbg_csol.Output("Too many vertices for one batch: %d of %d bytes\n", n, size);
        return nullptr;
    }
    int extra = c;
    bool flushed = false;
    if (!continues) {
        Flush();
        g_LastPrimType = prim;
        g_pLastTexture = texture;
        g_LastVertexFormat = format;
        g_LastVertexSize = size;
        g_maxSrcVerts = int(g_sizeSrcVerts / uint32_t(size));
        // A batch that ran out of room (the flush test, with its margin of 3)
        // is anticipated: testing "c + n > g_maxSrcVerts" alone would leave a
        // batch cut in (max - 3, max] unanticipated, and the memory stuck.
        extra = c + n > g_maxSrcVerts - 3 ? c : 0;
        if (extra + n >= kMaxDynamicVertexCount + 1) extra = 0;
        flushed = true;
    }
    if (g_LastPrimType == PRIM_TRIANGLESTRIP) {
        if (g_LastBatchStart > 0) JoinToPreviousStrip();
        const int h = g_CurrentVertexCount;
        if (h > 0) {
            g_LastBatchStart = h;
            const int degenerate = (h % 2) + 2;
            g_CurrentVertexCount += degenerate;
            extra += degenerate;
        }
    }
    size_t need = size_t(extra + n) * size_t(g_LastVertexSize);
    // Mended: memory grown for a batch that had no room keeps the 3 vertices
    // of the flush margin, so the same batch fits next time.
    if (flushed && extra + n > g_maxSrcVerts - 3) need = size_t(extra + n + 3) * size_t(g_LastVertexSize);
    if (need > g_sizeSrcVerts) {
        // need is at most kMostVertexBytes (BatchCanHold), so its power of two fits 32 bits.
        const uint32_t grown = NextPowerOfTwo(uint32_t(need));
        void* p = MemoryManager::ReAlloc(SrcVerts, grown, __FILE__, __LINE__, false);
        if (!p) return nullptr;
        SrcVerts = static_cast<uint8_t*>(p);
        g_sizeSrcVerts = grown;
        g_maxSrcVerts = int(g_sizeSrcVerts / uint32_t(g_LastVertexSize));
    }
    uint8_t* at = VertexAt(g_CurrentVertexCount);
    g_CurrentVertexCount += n;
    return at;
}

void FreeVerts(int n) {
    if (g_CurrentVertexCount - n < 0) {
        ZVAssertFailed("(g_CurrentVertexCount-_FreeCount)>=0", __FILE__, __LINE__);
        n = g_CurrentVertexCount;
    }
    g_CurrentVertexCount -= n;
}

void Flush() {
    const ProfileScope timed(kProfileEngine, ePRF_GraphicsFlush);
    if (g_LastPrimType >= 0) {
        if (g_CurrentVertexCount > g_MaxVertCount) g_MaxVertCount = g_CurrentVertexCount;
        JoinToPreviousStrip();
        CheckError("OpenGL Error: Graphics::Flush(1): 0x%04X\n");
        SetTexture(g_DefaultTextureStage, g_pLastTexture);
        CheckError("OpenGL Error: Graphics::Flush(2): 0x%04X\n");
        if (g_CurrentVertexCount != 0) {
            _DrawArray(ePrimType(g_LastPrimType), g_CurrentVertexCount, 0, SrcVerts, g_LastVertexFormat);
            CheckError("OpenGL Error: Graphics::Flush(3): 0x%04X\n");
        }
        g_LastPrimType = -1;
        g_CurrentVertexCount = 0;
        g_LastBatchStart = 0;
        ++g_numVertexBatches;
    }
    g_States.Flush();
    if (g_UsingGL2 && g_pShaderCommit) g_pShaderCommit();
}

void ResetVBuffers() {
    g_LastPrimType = -1;
    g_CurrentVertexCount = 0;
    g_LastBatchStart = 0;
    g_TrianglesDrawn = 0;
}

int GetMaxDynamicVertexCount() { return kMaxDynamicVertexCount; }

int GetMaxDynamicVertexSpace() { return kMaxDynamicVertexSpace; }

bool IsSupportedNativePrimtype(ePrimType) { return true; }

void _DrawArray(ePrimType prim, int count, int first, const void* data, int format) {
    const uint32_t mode = PrimTypeToGLMode(prim);
    if (PrimTypeCounted(prim)) g_TrianglesDrawn += count;
    if (!g_UsingGL2) return;
    if (g_pGraphicsDevice) g_pGraphicsDevice->DrawArray(prim, mode, count, first, data, format);
}

void DrawArrayEx(ePrimType prim, int count, void* data, int format) {
    if (count <= 0) return;
    if (DrawVertexSize(format) == 0) return;
    // What was batched before, and the states set since, come first.
    Flush();
    _DrawArray(prim, count, 0, data, format);
    ++g_numVertexBatches;
}

void DrawArrayFromVB(ePrimType prim, int count, int byteOffset, int format, void* texture, VertexBuffer* vb) {
    if (!vb || count <= 0 || !vb->m_pBuffer) return;
    const int size = DrawVertexSize(format);
    if (size == 0) return;  // an unregistered custom id draws nothing
    Flush();
    SetTexture(g_DefaultTextureStage, texture);
    if (g_pGraphicsDevice) g_pGraphicsDevice->BindArrayBuffer(vb->m_pBuffer->name);
    _DrawArray(prim, count, byteOffset / size, nullptr, format);
    if (g_pGraphicsDevice) g_pGraphicsDevice->BindArrayBuffer(g_DefaultArrayBuffer);
    ++g_numVertexBatches;
}

int GetFVF(int) { return 0; }
int FVFSize(int) { return 0; }
int FindVBSpace(int, int) { return 0; }
int AddVertexBuffer(int, int) { return 0; }
void VBLinkLast() {}
void VBUnLast() {}

}  // namespace Graphics

void FreeAllVertexData() {}

// ---- frozen vertex buffers -------------------------------------------------------------

namespace {

void DropBufferObject(VertexBuffer::BufferObject*& buffer) {
    if (!buffer) return;
    if (g_pGraphicsDevice) g_pGraphicsDevice->DeleteBuffer(buffer->name);
    delete buffer;
    buffer = nullptr;
}

}  // namespace

VertexBuffer::~VertexBuffer() { DropBufferObject(m_pBuffer); }

bool VertexBuffer::Init(int format, int vertexCount, int flags) {
    m_Format = format;
    m_VertexSize = GetVertexSize(format);
    m_VertexCount = vertexCount;
    m_Flags = uint32_t(flags);
    if (!g_SupportVBOs) return false;
    DropBufferObject(m_pBuffer);
    const uint32_t name = g_pGraphicsDevice ? g_pGraphicsDevice->CreateBuffer() : 0;
    if (name != 0) m_pBuffer = new BufferObject{name};
    return true;
}

void VertexBuffer::UpdateFromBuffer(const void* data, int bytes) {
    if (!g_SupportVBOs || !m_pBuffer || !g_pGraphicsDevice) return;
    const eBufferUsage usage = (m_Flags & 2) == 0 ? BUFFER_USAGE_STATIC
                               : g_UsingGL2       ? BUFFER_USAGE_STREAM
                                                  : BUFFER_USAGE_DYNAMIC;
    g_pGraphicsDevice->BindArrayBuffer(m_pBuffer->name);
    g_pGraphicsDevice->BufferData(data, bytes, usage);
    g_pGraphicsDevice->BindArrayBuffer(0);
}

bool VertexBuffer::IsValid() const { return g_SupportVBOs && m_pBuffer != nullptr; }

// ---- native element descriptions -------------------------------------------------------

void CreateNativeVertexFormat(VertexFormat* format) {
    if (!format) return;
    FreeVertexFormat(format);
    if (format->m_NumElements <= 0) return;
    auto* native = static_cast<NativeVertexElement*>(
        MemoryManager::Alloc(sizeof(NativeVertexElement) * size_t(format->m_NumElements), __FILE__, __LINE__, true));
    if (!native) return;
    uint32_t usageCount[32] = {};
    for (int i = 0; i < format->m_NumElements; ++i) {
        const VertexElement& el = format->m_pElements[i];
        NativeVertexElement& out = native[i];
        switch (el.type) {
            case eVT_Float1:
                out = {kGLFloat, 1, 0, 0};
                break;
            case eVT_Float2:
                out = {kGLFloat, 2, 0, 0};
                break;
            case eVT_Float3:
                out = {kGLFloat, 3, 0, 0};
                break;
            case eVT_Float4:
                out = {kGLFloat, 4, 0, 0};
                break;
            case eVT_Colour:
                out = {kGLUnsignedByte, 4, 1, 0};
                break;
            case eVT_UByte4:
                out = {kGLUnsignedByte, 4, 0, 0};
                break;
            default:
                out = {kGLFloat, 4, 0, 0};
                break;
        }
        out.usageIndex = usageCount[el.usage & 31]++;
    }
    format->m_pNative = native;
}

void FreeVertexFormat(VertexFormat* format) {
    if (!format) return;
    MemoryManager::Free(format->m_pNative);
    format->m_pNative = nullptr;
}
