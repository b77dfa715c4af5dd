// The containers' text form. Counts and lengths in a text are checked against
// the bytes that are really there before anything is allocated for them.
#include "runtime/data/containers/DsText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsMap.h"

namespace {

// Deeper nesting than this is written as an empty array and read as damage.
constexpr int kMaxDepth = 256;

int64_t Remaining(CStream* s) {
    const int64_t left = int64_t(s->GetSize()) - s->GetPosition();
    return left > 0 ? left : 0;
}

// A count of records that the remaining bytes could hold.
bool PlausibleCount(CStream* s, int32_t n) { return n >= 0 && n <= Remaining(s) / kDsMinRecordBytes; }

void WriteRecord(CStream* s, const RValue* v, std::vector<const void*>& path) {
    const uint32_t kind = v->kind & KIND_MASK;
    s->WriteInteger(int(kind));
    switch (kind) {
        case KIND_NUMBER:
        case KIND_BOOL:
            s->WriteReal(v->val);
            break;
        case KIND_STRING:
            s->WriteString(v->pRefString ? v->pRefString->m_thing : nullptr);
            break;
        case KIND_ARRAY: {
            const RefDynamicArrayOfRValue* a = v->pRefArray;
            // An array that holds itself (directly or deeper) is written once;
            // where it comes again it is written empty.
            bool cycle = path.size() >= size_t(kMaxDepth);
            for (const void* p : path) cycle = cycle || p == a;
            if (!a || cycle) {
                s->WriteInteger(0);
                break;
            }
            s->WriteInteger(a->m_length);
            path.push_back(a);
            for (int i = 0; i < a->m_length; ++i) WriteRecord(s, &a->m_items[i], path);
            path.pop_back();
            break;
        }
        case KIND_PTR:
        case KIND_INT64:
        case KIND_REF:
            s->WriteInteger64(v->v64);
            break;
        case KIND_UNDEFINED:
            break;
        case KIND_INT32:
            s->WriteInteger(v->v32);
            break;
        default:
            dbg_csol.Output("Attempting to WriteValue for unsupported type %d\n", int(v->kind));
            break;
    }
}

void ReadText(RValue* v, CStream* s, bool emptyHasText) {
    char* text = s->ReadString();
    if (text || emptyHasText) {
        ZVSetString(v, text ? text : "");
    } else {
        v->kind = KIND_STRING;
        v->pRefString = nullptr;
    }
    MemoryManager::Free(text);
}

bool ReadRecord(RValue* v, CStream* s, int layout, int depth);

// n elements into a new array held by v, each read by `element`. Storage
// grows with the elements really read, and every element must begin within
// the data: a count that the bytes cannot back is damage, and nested counts
// cannot make large blocks out of a small text.
template <typename ReadElement>
bool ReadArray(RValue* v, CStream* s, int depth, int32_t n, ReadElement element) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    v->kind = KIND_ARRAY;
    v->pRefArray = a;
    if (!PlausibleCount(s, n) || depth >= kMaxDepth) return false;
    bool ok = true;
    PushContextStack(a->m_holder);
    for (int32_t i = 0; i < n && ok; ++i) {
        if (Remaining(s) < kDsMinRecordBytes) {
            ok = false;
            break;
        }
        if (i >= a->m_capacity) {
            const int32_t capacity = std::min<int64_t>(n, std::max<int64_t>(8, int64_t(a->m_capacity) * 2));
            ARRAY_Grow(a, capacity - 1);
            if (a->m_capacity < capacity) {
                a->m_length = i;
                ok = false;
                break;
            }
        }
        a->m_length = i + 1;
        SET_UNDEFINED(&a->m_items[i]);
        ok = element(&a->m_items[i]);
    }
    PopContextStack(1);
    return ok;
}

// n records into a new flat array held by v.
bool ReadFlatArray(RValue* v, CStream* s, int layout, int depth, int32_t n) {
    return ReadArray(v, s, depth, n, [&](RValue* item) { return ReadRecord(item, s, layout, depth + 1); });
}

// n rows, each a length and that many records, into an array of arrays.
bool ReadRows(RValue* v, CStream* s, int layout, int depth, int32_t rows) {
    return ReadArray(v, s, depth, rows,
                     [&](RValue* row) { return ReadFlatArray(row, s, layout, depth + 1, s->ReadInteger()); });
}

bool ReadRecord(RValue* v, CStream* s, int layout, int depth) {
    FREE_RValue(v);
    // A text never carries nested-container marks: only the kind is taken.
    const uint32_t kind = uint32_t(s->ReadInteger()) & KIND_MASK;
    if (layout == DS_LAYOUT_LEGACY) {
        s->ReadReal();
        ReadText(v, s, false);
        return true;
    }
    if (layout == DS_LAYOUT_OLDEST) {
        switch (kind) {
            case KIND_NUMBER:
                v->kind = KIND_NUMBER;
                v->val = s->ReadReal();
                return true;
            case KIND_STRING:
                ReadText(v, s, false);
                return true;
            case KIND_ARRAY:
                return ReadRows(v, s, layout, depth, s->ReadInteger());
            case KIND_PTR:
            case KIND_UNDEFINED:
            case KIND_INT32:
            case KIND_INT64:
            case KIND_NULL:
            case KIND_BOOL:
            case KIND_REF:
                // The kind stays, with a zero payload.
                v->kind = kind;
                return true;
            default:
                // Kinds whose payload must point at something read as undefined.
                return true;
        }
    }
    switch (kind) {
        case KIND_NUMBER:
        case KIND_BOOL:
            v->kind = kind;
            v->val = s->ReadReal();
            return true;
        case KIND_STRING:
            ReadText(v, s, true);
            return true;
        case KIND_ARRAY: {
            const int32_t n = s->ReadInteger();
            if (layout == DS_LAYOUT_ROWARRAY) {
                if (n == 1) return ReadFlatArray(v, s, layout, depth, s->ReadInteger());
                return ReadRows(v, s, layout, depth, n);
            }
            return ReadFlatArray(v, s, layout, depth, n);
        }
        case KIND_PTR:
        case KIND_INT64:
        case KIND_REF:
            v->kind = kind;
            v->v64 = s->ReadInteger64();
            return true;
        case KIND_UNDEFINED:
            return true;
        case KIND_INT32:
            v->kind = KIND_INT32;
            v->v64 = 0;
            v->v32 = s->ReadInteger();
            return true;
        default:
            dbg_csol.Output("Attempting to ReadValue for unsupported type %d\n", int(kind));
            return true;
    }
}

// The bytes of a legacy map field: pairs of digits up to `end`. Both digits
// of a pair decode either case alike, as every other hexadecimal text here
// does: a lower-case second digit read any other way gives a wrong byte.
std::vector<uint8_t> FieldBytes(const char* from, const char* end) {
    std::vector<uint8_t> bytes;
    for (const char* p = from; p + 1 < end; p += 2) bytes.push_back(uint8_t((Hex2Int(p[0]) << 4) | Hex2Int(p[1])));
    return bytes;
}

const char* Terminator(const char* p) {
    while (*p && *p != ':' && *p != ',') ++p;
    return p;
}

// A legacy field as a string or as a number (most significant byte first;
// digits past the eighth byte are ignored).
void LegacyField(RValue* v, const char* from, const char* end, bool text) {
    const std::vector<uint8_t> bytes = FieldBytes(from, end);
    if (text) {
        const std::string s(bytes.begin(), bytes.end());
        ZVSetString(v, s.c_str());
        return;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * (7 - i));
    v->kind = KIND_NUMBER;
    std::memcpy(&v->val, &bits, sizeof bits);
}

}  // namespace

void WriteValue(CStream* stream, const RValue* value) {
    std::vector<const void*> path;
    WriteRecord(stream, value, path);
}

bool ReadValue(RValue* value, CStream* stream, int layout) { return ReadRecord(value, stream, layout, 0); }

bool ReadValues(CStream* stream, int layout, int32_t count, RValue*& items) {
    items = nullptr;
    if (!PlausibleCount(stream, count)) return false;
    if (count == 0) return true;
    items = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(count), __FILE__, __LINE__, true));
    if (!items) return false;
    bool ok = true;
    int32_t read = 0;
    for (; read < count && ok; ++read) {
        SET_UNDEFINED(&items[read]);
        ok = ReadValue(&items[read], stream, layout);
    }
    if (ok) return true;
    for (int32_t i = 0; i < read; ++i) FREE_RValue(&items[i]);
    MemoryManager::Free(items);
    items = nullptr;
    return false;
}

int DsLayoutOfVersion(int version, int base, bool legacy) {
    if (version < base + 1 || version > base + 3) return -1;
    if (legacy) return DS_LAYOUT_LEGACY;
    if (version == base + 3) return DS_LAYOUT_CURRENT;
    return version == base + 2 ? DS_LAYOUT_ROWARRAY : DS_LAYOUT_OLDEST;
}

int DsDecodeText(CStream* stream, const char* text) {
    stream->ConvertFromString(text ? text : "");
    stream->SetPosition(0);
    return stream->ReadInteger();
}

const char* DsEncodeText(CStream* stream) {
    const char* text = nullptr;
    stream->ConvertToString(text);
    return text;
}

void ReadLegacyMapText(CDS_Map* map, const char* text) {
    const char* p = text;
    while (p[0] && p[1]) {
        const int flags = p[0];
        const char* key = p + 2;
        const char* keyEnd = Terminator(key);
        const char* value = *keyEnd ? keyEnd + 1 : keyEnd;
        const char* valueEnd = Terminator(value);
        RValue k{}, v{};
        LegacyField(&k, key, keyEnd, flags & 1);
        LegacyField(&v, value, valueEnd, flags & 2);
        map->AddAppend(&k, &v);
        FREE_RValue(&k);
        FREE_RValue(&v);
        if (!*valueEnd || !valueEnd[1]) break;
        p = valueEnd + 1;
    }
}

const char* DsCountedText(int version, const RValue* items, int32_t count) {
    CStream s(0);
    s.WriteInteger(version);
    s.WriteInteger(count);
    for (int i = 0; i < count; ++i) WriteValue(&s, &items[i]);
    return DsEncodeText(&s);
}

bool DsReadCountedText(const char* text, int base, bool legacy, RValue*& items, int32_t& count) {
    CStream s(0);
    const int layout = DsLayoutOfVersion(DsDecodeText(&s, text), base, legacy);
    if (layout < 0) return false;
    const int32_t read = s.ReadInteger();
    RValue* values = nullptr;
    if (!ReadValues(&s, layout, read, values)) return false;
    items = values;
    count = read;
    return true;
}
