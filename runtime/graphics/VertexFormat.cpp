// Vertex formats, their registry and the vertex_format_ built-ins.
#include "runtime/graphics/VertexFormat.h"

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/graphics/VertexBatch.h"

// Builds vertex layouts one element at a time for scripts and keeps each ended layout in a hash
// table under its id. A format starts in g_NewFormat, grows through NamedAdd, which gives each
// element its own bit from g_FormatBit, and passes to the registry in vertex_format_end, where its
// native description is built too. GetVertexFormat looks ids up through the one-entry cache
// g_lastVF, so code that destroys formats has to clear it. The open batch refers to its format by
// id, so it is flushed before a script or the shut-down destroys formats.
VertexFormatHash g_vertexformats;
VertexFormat* g_lastVF = nullptr;
VertexFormat* g_NewFormat = nullptr;
uint32_t g_FormatBit = 0;
int32_t g_currVertexFormatID = 0;

// ---- the record -------------------------------------------------------------------

VertexFormat::~VertexFormat() {
    MemoryManager::Free(m_pElements);
    FreeVertexFormat(this);
}

int VertexFormat::GetTypeSize(int type) {
    switch (type) {
        case eVT_Float1:
            return 4;
        case eVT_Float2:
            return 8;
        case eVT_Float3:
            return 12;
        case eVT_Float4:
            return 16;
        case eVT_Colour:
        case eVT_UByte4:
            return 4;
        default:
            return 0;
    }
}

// Counts 4-byte words, not components: Float3 gives 12 / 4 = 3, but a colour gives 1, so
// SwapVertex reverses its four bytes as one word.
int VertexFormat::GetNumElementsInType(int type) { return GetTypeSize(type) / 4; }

int VertexFormat::GetElementSizeInType(int type) { return GetTypeSize(type) != 0 ? 4 : 0; }

// The offset is summed afresh from the sizes of the elements already there. A 3D position, a
// colour and a texcoord land at 0, 12 and 16, with a stride of 16 + 8 = 24. If the resize fails,
// the format stays as it was.
void VertexFormat::Add(int type, int usage, uint32_t bit) {
    if (!MemoryManager::Resize(m_pElements, size_t(m_NumElements + 1), __FILE__, __LINE__)) return;
    uint32_t offset = 0;
    for (int i = 0; i < m_NumElements; ++i) offset += uint32_t(GetTypeSize(int(m_pElements[i].type)));
    m_pElements[m_NumElements] = VertexElement{offset, uint32_t(type), uint32_t(usage), bit};
    ++m_NumElements;
    m_AllElementsMask |= bit;
    m_Stride = offset + uint32_t(GetTypeSize(type));
    // The usage serves as a bit position: usages 1, 2 and 4 give 2 + 4 + 16 = 22.
    m_UsageMask |= 1u << (uint32_t(usage) & 31);
}

bool VertexFormat::Equals(const VertexFormat* other) const {
    if (!other || other->m_NumElements != m_NumElements) return false;
    for (int i = 0; i < m_NumElements; ++i) {
        const VertexElement& a = m_pElements[i];
        const VertexElement& b = other->m_pElements[i];
        if (a.offset != b.offset || a.type != b.type || a.usage != b.usage || a.bit != b.bit) return false;
    }
    return true;
}

namespace {

// Reverses the 4-byte words of every element of one vertex at base, each
// byte position taken modulo size when size > 0.
void SwapVertex(const VertexFormat& f, uint8_t* bytes, int64_t base, int64_t size) {
    for (int e = 0; e < f.m_NumElements; ++e) {
        const VertexElement& el = f.m_pElements[e];
        const int words = VertexFormat::GetNumElementsInType(int(el.type));
        for (int w = 0; w < words; ++w) {
            // The four positions are worked out one by one because a word can straddle the end of
            // a wrapping buffer: with size 26 and a word at 24 they are 24, 25, 0 and 1.
            int64_t at[4];
            for (int k = 0; k < 4; ++k) {
                at[k] = base + int64_t(el.offset) + int64_t(w) * 4 + k;
                if (size > 0) at[k] %= size;
            }
            uint8_t b0 = bytes[at[0]], b1 = bytes[at[1]];
            bytes[at[0]] = bytes[at[3]];
            bytes[at[1]] = bytes[at[2]];
            bytes[at[2]] = b1;
            bytes[at[3]] = b0;
        }
    }
}

}  // namespace

void VertexFormat::EndianSwapBuffer(uint8_t* bytes, int n, int offset, int size, bool wrap) const {
    // A wrapping buffer of no bytes has nothing to swap, and no size to wrap by.
    if (!bytes || (size <= 0 && wrap) || m_Stride == 0) return;
    const int64_t stride = m_Stride;
    int64_t count = n;
    // Swapping a vertex twice would restore it, so a wrapping run goes round at most once: 5
    // vertices of 12 bytes in 40 bytes become 40 / 12 = 3.
    if (wrap && count * stride > size) count = size / stride;
    if (!wrap || int64_t(offset) + count * stride <= size) {
        // Only whole vertices inside the bound are swapped: offset 8, size 40, stride 12 and 4
        // vertices leave (40 - 8) / 12 = 2. A negative size skips this limit.
        if (size >= 0 && int64_t(offset) + count * stride > size) count = (int64_t(size) - offset) / stride;
        for (int64_t v = 0; v < count; ++v) SwapVertex(*this, bytes, offset + v * stride, 0);
        return;
    }
    // Only a wrapping run with a positive size gets this far, so the modulo is defined. Offset 24,
    // size 40 and stride 12 give starts of 24, 36 and 8; the vertex at 36 carries on at byte 0.
    int64_t at = offset % size;
    for (int64_t v = 0; v < count; ++v) {
        SwapVertex(*this, bytes, at, size);
        at = (at + stride) % size;
    }
}

// ---- the registry -------------------------------------------------------------------

VertexFormatEntry* VertexFormatHash::Find(int32_t id) const {
    for (VertexFormatEntry* e = m_pFirst[id & (kBuckets - 1)]; e; e = e->m_pNext)
        if (e->m_ID == id) return e;
    return nullptr;
}

// A miss stores null in the cache, so the next call walks the chain again. The registry still owns
// the format, and the pointer is good only until that format is deleted.
VertexFormat* GetVertexFormat(int32_t id) {
    if (g_lastVF && g_lastVF->m_ID == id) return g_lastVF;
    VertexFormatEntry* e = g_vertexformats.Find(id);
    g_lastVF = e ? e->m_pFormat : nullptr;
    return g_lastVF;
}

bool VertexFormatExists(int32_t id) { return GetVertexFormat(id) != nullptr; }

VertexFormat* AddVertexFormat(VertexFormat* format) {
    if (!format) return nullptr;
    // The flag sets custom ids apart from native format values. The first id is 0x1000000, in
    // bucket 0; the 129th is 0x1000080, in bucket 0 again.
    format->m_ID = g_currVertexFormatID | VERTEX_FORMAT_ID_FLAG;
    ++g_currVertexFormatID;
    auto* e =
        static_cast<VertexFormatEntry*>(MemoryManager::Alloc(sizeof(VertexFormatEntry), __FILE__, __LINE__, true));
    if (!e) return format;
    const int bucket = format->m_ID & (VertexFormatHash::kBuckets - 1);
    e->m_ID = format->m_ID;
    e->m_pFormat = format;
    e->m_pPrev = g_vertexformats.m_pLast[bucket];
    e->m_pNext = nullptr;
    if (e->m_pPrev)
        e->m_pPrev->m_pNext = e;
    else
        g_vertexformats.m_pFirst[bucket] = e;
    g_vertexformats.m_pLast[bucket] = e;
    ++g_vertexformats.m_Count;
    return format;
}

namespace {

// Takes the entry out of its chain but leaves freeing it to the caller. Removing a lone entry
// leaves the bucket's first and last pointers null.
void Unlink(VertexFormatEntry* e) {
    const int bucket = e->m_ID & (VertexFormatHash::kBuckets - 1);
    if (e->m_pPrev)
        e->m_pPrev->m_pNext = e->m_pNext;
    else
        g_vertexformats.m_pFirst[bucket] = e->m_pNext;
    if (e->m_pNext)
        e->m_pNext->m_pPrev = e->m_pPrev;
    else
        g_vertexformats.m_pLast[bucket] = e->m_pPrev;
    --g_vertexformats.m_Count;
}

}  // namespace

void DeleteVertexFormat(VertexFormat* format) {
    if (!format) return;
    // Without this the next GetVertexFormat with the same id would read a destroyed format.
    if (g_lastVF == format) g_lastVF = nullptr;
    MemoryManager::Free(format->m_pElements);
    // The destructor frees this array too, so the pointer must be null by then.
    format->m_pElements = nullptr;
    VertexFormatEntry* e = g_vertexformats.Find(format->m_ID);
    // Find goes by id alone; the pointer check keeps a format that isn't registered from taking
    // out another one's entry.
    if (e && e->m_pFormat == format) {
        Unlink(e);
        MemoryManager::Free(e);
    }
    delete format;
}

void FINALIZE_VertexFormats() {
    Graphics::Flush();
    for (VertexFormatEntry* first : g_vertexformats.m_pFirst)
        for (VertexFormatEntry* e = first; e; e = e->m_pNext)
            if (e->m_pFormat) FreeVertexFormat(e->m_pFormat);
    for (int bucket = VertexFormatHash::kBuckets - 1; bucket >= 0; --bucket) {
        // Unlink moves the bucket's first pointer on, so reading it afresh each time empties the
        // chain. The entry is freed last because the delete still needs its format pointer.
        while (VertexFormatEntry* e = g_vertexformats.m_pFirst[bucket]) {
            Unlink(e);
            delete e->m_pFormat;
            MemoryManager::Free(e);
        }
    }
    if (g_vertexformats.m_Count != 0) ZVAssertFailed("m_Count == 0", __FILE__, __LINE__);
    g_lastVF = nullptr;
}

// The format under construction isn't in the registry, so it needs its own delete. The id counter
// is left as it is, and later formats carry on the numbering.
void ClearVertexFormats() {
    FINALIZE_VertexFormats();
    delete g_NewFormat;
    g_NewFormat = nullptr;
    g_FormatBit = 0;
}

// ---- the built-ins ------------------------------------------------------------------

namespace {

using resultset::SetNumber;

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // The result is -1 on success too; a script gets its format from vertex_format_end.
    SetNumber(result, -1.0);
    if (argc != 0) {
        ZVError("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (g_NewFormat) {
        ZVError("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    g_NewFormat = new VertexFormat();
    g_FormatBit = 1;
}

// A named add: the built-in's name for its messages, and the element.
void NamedAdd(const char* name, int type, int usage) {
    if (!g_NewFormat) {
        ZVError("%s(): haven't started a new format.", name);
        return;
    }
    if (g_FormatBit == 0) {
        ZVError("%s(): Too many elements", name);
        return;
    }
    g_NewFormat->Add(type, usage, g_FormatBit);
    // Starting from 1, the 32nd shift pushes the bit out and leaves 0, which the check above takes
    // as full.
    g_FormatBit <<= 1;
}

void F_VertexFormatAddPosition(RValue&, CInstance*, CInstance*, int, RValue*) {
    NamedAdd("vertex_format_add_position", eVT_Float2, eVU_Position);
}
void F_VertexFormatAddPosition3D(RValue&, CInstance*, CInstance*, int, RValue*) {
    NamedAdd("vertex_format_add_position_3d", eVT_Float3, eVU_Position);
}
void F_VertexFormatAddColour(RValue&, CInstance*, CInstance*, int, RValue*) {
    NamedAdd("vertex_format_add_colour", eVT_Colour, eVU_Colour);
}
void F_VertexFormatAddNormal(RValue&, CInstance*, CInstance*, int, RValue*) {
    NamedAdd("vertex_format_add_normal", eVT_Float3, eVU_Normal);
}
void F_VertexFormatAddTexcoord(RValue&, CInstance*, CInstance*, int, RValue*) {
    NamedAdd("vertex_format_add_textcoord", eVT_Float2, eVU_TexCoord);
}

// With nothing begun the custom add raises the named
// adds' message and touches no format; a 33rd element (it would get bit 0) is refused.
void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t type = ZVGetInt32(args, 0);
    int32_t usage = ZVGetInt32(args, 1);
    if (type < 1 || type > 6) {
        ZVError("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        ZVError("vertex_format_add_custom(): illegal usage");
        return;
    }
    // Usages 5 and 6 are stored as texture coordinates, so vertex_format_get_info reports 4 for
    // them.
    if (usage == 5 || usage == 6) usage = eVU_TexCoord;
    NamedAdd("vertex_format_add_custom", type, usage);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!g_NewFormat) {
        ZVError("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    // The registry owns the format from here on, so g_NewFormat is cleared below without a delete.
    VertexFormat* format = AddVertexFormat(g_NewFormat);
    CreateNativeVertexFormat(format);
    FREE_RValue(&result);
    // The tag fills the high 32 bits and the id the low ones: id 0x1000000 gives
    // 0x0800000301000000.
    result.v64 = int64_t((uint64_t(REFTAG_VERTEX_FORMAT) << 32) | uint32_t(format->m_ID));
    result.flags = 0;
    result.kind = KIND_REF;
    g_NewFormat = nullptr;
    g_FormatBit = 0;
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = int32_t(ZVGetUint32(args, 0));
    Graphics::Flush();
    VertexFormatEntry* e = g_vertexformats.Find(id);
    if (!e || !e->m_pFormat) return;
    VertexFormat* format = e->m_pFormat;
    // The destructor calls FreeVertexFormat again for the same format, so that function must cope
    // with a description already gone.
    FreeVertexFormat(format);
    DeleteVertexFormat(format);
}

void AddNumber(ZVObjectBase* obj, const char* name, double d) { obj->Add(name, d, 0); }

void F_VertexFormatGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = ZVGetRef(args, 0, REFTAG_VERTEX_FORMAT, nullptr, true, false);
    VertexFormatEntry* e = g_vertexformats.Find(id);
    if (!e || !e->m_pFormat) return;
    const VertexFormat* format = e->m_pFormat;
    RValue info;
    SET_UNDEFINED(&info);
    JS_StandardBuiltInObjectConstructor(info, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = info.pObj;
    AddNumber(obj, "stride", double(format->m_Stride));
    AddNumber(obj, "num_elements", double(format->m_NumElements));
    RValue elements;
    SET_UNDEFINED(&elements);
    elements.pRefArray = ARRAY_RefAlloc();
    elements.kind = KIND_ARRAY;
    // A 2D position followed by a colour is reported with offsets 0 and 8, sizes 8 and 4, and a
    // stride of 12.
    for (int i = 0; i < format->m_NumElements; ++i) {
        const VertexElement& el = format->m_pElements[i];
        RValue item;
        SET_UNDEFINED(&item);
        JS_StandardBuiltInObjectConstructor(item, nullptr, nullptr, 0, nullptr);
        AddNumber(item.pObj, "usage", double(el.usage));
        AddNumber(item.pObj, "type", double(el.type));
        AddNumber(item.pObj, "size", double(VertexFormat::GetTypeSize(int(el.type))));
        AddNumber(item.pObj, "offset", double(el.offset));
        SET_RValue_Array(&elements, &item, obj, i);
        FREE_RValue(&item);
    }
    obj->Add("elements", elements, 0);
    FREE_RValue(&elements);
    FREE_RValue(&result);
    result = info;
}

void F_VertexFormatExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = int32_t(ZVGetUint32(args, 0));
    const VertexFormatEntry* e = g_vertexformats.Find(id);
    FREE_RValue(&result);
    result.val = (e && e->m_pFormat) ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = KIND_BOOL;
}

}  // namespace

void InitVertexFormats() {
    // The number after each function matches the count of arguments its code reads. Both spellings
    // of colour and texcoord share one function, so error messages name add_colour and
    // add_textcoord whichever was called.
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, true);
    Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, true);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, true);
    Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, true);
    Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0, true);
    Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, true);
    Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0, true);
    Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, true);
    Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, true);
    Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, true);
    Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, true);
    Function_Add("vertex_format_get_info", F_VertexFormatGetInfo, 1, true);
    Function_Add("vertex_format_exists", F_VertexFormatExists, 1, true);
}
