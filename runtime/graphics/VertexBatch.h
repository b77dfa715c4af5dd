// The back end's one dynamic vertex batch, the immediate and frozen-buffer
// draws, and the native element descriptions of custom vertex formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/graphics/GraphicsDevice.h"

class VertexFormat;

// OpenGL values the batch hands to the device (as in the OpenGL headers).
enum : uint32_t {
    kGLPoints = 0x0000,
    kGLLines = 0x0001,
    kGLLineStrip = 0x0003,
    kGLTriangles = 0x0004,
    kGLTriangleStrip = 0x0005,
    kGLTriangleFan = 0x0006,
    kGLUnsignedByte = 0x1401,
    kGLFloat = 0x1406,
};

// One element of a custom format as OpenGL reads it.
struct NativeVertexElement {
    uint32_t glType;
    uint32_t count;
    uint8_t normalised;
    uint32_t usageIndex;  // how many earlier elements share this element's usage
};

// The batch.
extern uint8_t* SrcVerts;              // the vertex memory; null until first used
extern uint32_t g_sizeSrcVerts;        // its size in bytes, a power of two once allocated
extern int g_maxSrcVerts;              // vertices of the current size that fit
extern int g_LastPrimType;             // of the open batch; -1: none open
extern void* g_pLastTexture;           // back-end texture of the open batch
extern int g_LastVertexFormat;         // format value of the open batch
extern int g_LastVertexSize;           // its vertex size in bytes
extern int g_CurrentVertexCount;       // vertices written into the open batch
extern int g_LastBatchStart;           // start of a pending strip join, 0 when none
extern int g_MaxVertCount;             // statistics: largest batch drawn,
extern int g_TrianglesDrawn;           // vertices of counted primitives drawn,
extern int g_numVertexBatches;         // and draw calls
extern int g_DefaultTextureStage;      // the stage the batch's texture is bound to
extern uint32_t g_DefaultArrayBuffer;  // the array buffer bound outside buffer draws (0)
// A shader change is pending (set by the shader manager), and the
// manager's Shader_Commit, which the flush calls on the shader path (installed
// by the manager; null until it is built).
extern bool g_ShaderDirtyM;
extern void (*g_pShaderCommit)();

// A frozen vertex buffer held in a buffer object of the device.
class VertexBuffer {
public:
    struct BufferObject {
        uint32_t name;
    };
    VertexBuffer() = default;
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Records the format, its vertex size, the count and the flags; with
    // buffer objects supported, a new buffer object replaces any old one.
    // Answers whether buffer objects are supported.
    bool Init(int format, int vertexCount, int flags);
    // Uploads the bytes into the buffer object (nothing without one).
    void UpdateFromBuffer(const void* data, int bytes);
    bool IsValid() const;
    void Lock() {}
    void Unlock() {}

    uint32_t m_Flags = 0;  // bit 1 (2): the contents change often
    BufferObject* m_pBuffer = nullptr;
    int m_Format = 0;
    int m_VertexSize = 0;
    int m_VertexCount = 0;
};

namespace Graphics {

// Room for n vertices of the format in the open batch, which is flushed first
// when the primitive, texture or format changes, a line strip or fan starts,
// room runs out, a state or shader change is pending. Null (and a message)
// for a custom format id that is not registered, a negative n, or more
// vertices than the batch memory can ever hold: nothing is reserved.
void* AllocVerts(ePrimType prim, void* texture, int format, int n);
// Gives back the last n reserved vertices.
void FreeVerts(int n);
// Draws and closes the open batch, then sends the pending states and shader.
void Flush();
// Drops the open batch undrawn and clears the drawn-vertex statistic.
void ResetVBuffers();
int GetMaxDynamicVertexCount();
int GetMaxDynamicVertexSpace();
bool IsSupportedNativePrimtype(ePrimType prim);
// Draws count vertices from client memory at once (after flushing the batch).
void DrawArrayEx(ePrimType prim, int count, void* data, int format);
// Draws count vertices of a frozen buffer from a byte offset.
void DrawArrayFromVB(ePrimType prim, int count, int byteOffset, int format, void* texture, VertexBuffer* vb);
// The drawing of an array: statistics, then the device on the shader path.
void _DrawArray(ePrimType prim, int count, int first, const void* data, int format);

// Legacy operations: nothing.
int GetFVF(int format);
int FVFSize(int fvf);
int FindVBSpace(int bytes, int format);
int AddVertexBuffer(int bytes, int format);
void VBLinkLast();
void VBUnLast();

}  // namespace Graphics

// The vertex size of a format value: native 16 and 24 as they are, any other
// native value 36, a custom format its stride; 0 for an unregistered custom id.
int GetVertexSize(int format);
// The OpenGL mode of a primitive type, and whether its vertices count in g_TrianglesDrawn.
uint32_t PrimTypeToGLMode(int prim);
bool PrimTypeCounted(int prim);
// Fills in the degenerate vertices of a pending strip join.
void JoinToPreviousStrip();
// Builds and frees a format's native element description.
void CreateNativeVertexFormat(VertexFormat* format);
void FreeVertexFormat(VertexFormat* format);
void FreeAllVertexData();
