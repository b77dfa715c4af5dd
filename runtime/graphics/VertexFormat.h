// Vertex formats: the record of one vertex layout, the registry of ended
// formats by id with its lookup cache, the builder behind the vertex_format_ built-ins, and the byte-order swap.
#pragma once

#include <cstdint>

// Element types.
enum zvVertexType : int {
    eVT_Float1 = 1,
    eVT_Float2 = 2,
    eVT_Float3 = 3,
    eVT_Float4 = 4,
    eVT_Colour = 5,
    eVT_UByte4 = 6,
};

// Element usages the built-in shaders know (the custom add accepts 1-14).
enum zvVertexUsage : int {
    eVU_Position = 1,
    eVU_Colour = 2,
    eVU_Normal = 3,
    eVU_TexCoord = 4,
};

// Bit 0x1000000 marks a custom format id wherever a format value is expected.
constexpr int32_t VERTEX_FORMAT_ID_FLAG = 0x1000000;
// The reference tag under which scripts hold a format.
constexpr uint32_t REFTAG_VERTEX_FORMAT = 0x08000003;

struct VertexElement {
    uint32_t offset;  // bytes from the start of the vertex
    uint32_t type;
    uint32_t usage;
    uint32_t bit;  // the element's own flag
};

struct NativeVertexElement;

class VertexFormat {
public:
    VertexFormat() = default;
    ~VertexFormat();
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    static int GetTypeSize(int type);
    static int GetNumElementsInType(int type);
    static int GetElementSizeInType(int type);

    // Appends an element after the others (no padding).
    void Add(int type, int usage, uint32_t bit);
    // Same elements (offset, type, usage and bit), whatever the ids.
    bool Equals(const VertexFormat* other) const;
    // Reverses every 4-byte word of the elements of n vertices at bytes +
    // offset; size < 0 means unbounded; with wrap the positions wrap at size.
    void EndianSwapBuffer(uint8_t* bytes, int n, int offset, int size, bool wrap) const;

    int32_t m_ID = 0;
    int32_t m_NumElements = 0;
    VertexElement* m_pElements = nullptr;
    NativeVertexElement* m_pNative = nullptr;  // built when the format is ended
    uint32_t m_AllElementsMask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_UsageMask = 0;
};

// The registry: 128 buckets by id & 127, each a doubly linked chain.
struct VertexFormatEntry {
    VertexFormatEntry* m_pPrev;
    VertexFormatEntry* m_pNext;
    int32_t m_ID;
    VertexFormat* m_pFormat;
};
struct VertexFormatHash {
    static constexpr int kBuckets = 128;
    VertexFormatEntry* m_pFirst[kBuckets] = {};
    VertexFormatEntry* m_pLast[kBuckets] = {};
    int m_Count = 0;

    // The entry of an id, or null.
    VertexFormatEntry* Find(int32_t id) const;
};
extern VertexFormatHash g_vertexformats;
// The format of the last lookup, or null when it found none.
extern VertexFormat* g_lastVF;
// The builder: the format under construction (null when none) and the bit of its next element.
extern VertexFormat* g_NewFormat;
extern uint32_t g_FormatBit;
extern int32_t g_currVertexFormatID;

// Looks an id up through the cache.
VertexFormat* GetVertexFormat(int32_t id);
bool VertexFormatExists(int32_t id);
// Gives the format the next id and registers it; null for null.
VertexFormat* AddVertexFormat(VertexFormat* format);
// Unregisters and destroys a format.
void DeleteVertexFormat(VertexFormat* format);
// Destroys every format (shut-down).
void FINALIZE_VertexFormats();
// FINALIZE_VertexFormats, and no format under construction.
void ClearVertexFormats();
// Registers the vertex_format_ built-ins.
void InitVertexFormats();
