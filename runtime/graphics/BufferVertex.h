// Vertex buffers: vertex data that scripts build element by element in a
// vertex format, freeze into a GPU copy and submit to the vertex batch.
#pragma once

#include <cstdint>

#include "runtime/graphics/GraphicsDevice.h"

class VertexFormat;
class VertexBuffer;

struct Buffer_Vertex {
    Buffer_Vertex(uint32_t size);
    ~Buffer_Vertex();
    Buffer_Vertex(const Buffer_Vertex&) = delete;
    Buffer_Vertex& operator=(const Buffer_Vertex&) = delete;

    // Resizes the data to exactly size bytes (contents kept, new bytes zero).
    void Realloc(uint32_t size);
    // Before a vertex is started: makes room for one more whole vertex.
    void EnsureVertexRoom();
    // The first element of the current format matching usage and type (or
    // type alone) whose bit is not yet written: its index, or -1 no such
    // element, -2 every match written, -3 no format.
    int FindNextUsage(int usage, int type) const;
    int FindNextType(int type) const;

    uint8_t* m_pData = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_WritePos = 0;
    uint32_t m_ElementsWritten = 0;
    uint32_t m_ElementsPerVertex = 0;
    uint32_t m_WrittenMask = 0;
    int32_t m_VertexCount = 0;
    bool m_Frozen = false;
    int32_t m_CurrentFormat = -1;
    int32_t m_BufferFormat = -1;
    VertexFormat* m_pCurrentFormat = nullptr;
    VertexBuffer* m_pGPUCopy = nullptr;
};

// The table: 32 slots on the first creation, doubling when full.
Buffer_Vertex* GetBufferVertex(int index);
int AllocBufferVertex(uint32_t size);
bool FreeBufferVertex(int index);
void FreeAllBufferVertex();
int CountVertexBuffers(int& highest, int& tableSize);
// Destroys every GPU copy (the frozen flags stay); the drawing layer's end.
void InvalidateFrozenVBs();

// The release writers' body: stores bytes at the write position, counts the element.
void Vertex_AppendRelease(Buffer_Vertex* vb, const void* bytes, uint32_t size);
// The debug writers' body after the element lookup: stores the bytes at the
// element's place, completes the vertex when every element is in.
void Vertex_StoreElement(Buffer_Vertex* vb, int element, const void* bytes, uint32_t size);
// The packed colour of vertex_colour and of vertex_argb.
uint32_t Vertex_PackColour(int32_t colour, float alpha);
uint32_t Vertex_PackARGB(uint32_t argb);

// Makes the GPU copy: 0, or -1 when none could be made (the buffer unchanged).
int _FreezeBuffer(Buffer_Vertex* vb);
// The common body of every submit (errors raised through ZVError).
void ZVKTL_Vertex_Submit(int index, int primType, int64_t texture, int first, int count);

// Direct entries for compiled code: no checks beyond the index.
void ZVKTL_vertex_begin(int index, int format);
void ZVKTL_vertex_end(int index);
void ZVKTL_vertex_position(int index, float x, float y);
void ZVKTL_vertex_position_3d(int index, float x, float y, float z);
void ZVKTL_vertex_colour(int index, int32_t colour, float alpha);
void ZVKTL_vertex_argb(int index, uint32_t argb);
void ZVKTL_vertex_texcoord(int index, float u, float v);
void ZVKTL_vertex_normal(int index, float x, float y, float z);
void ZVKTL_vertex_float1(int index, float a);
void ZVKTL_vertex_float2(int index, float a, float b);
void ZVKTL_vertex_float3(int index, float a, float b, float c);
void ZVKTL_vertex_float4(int index, float a, float b, float c, float d);
void ZVKTL_vertex_ubyte4(int index, int a, int b, int c, int d);
