// Values to and from byte buffers: a kind word, then a payload chosen by the
// kind; arrays write their length and nest.
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"

namespace {

// Deeper nesting than this in a saved value is taken as damage.
constexpr int kMaxDepth = 512;

void WriteNumber(IBuffer* b, eBuffer_Type type, double d) {
    FREE_RValue(&b->m_Temp);
    b->m_Temp.kind = KIND_NUMBER;
    b->m_Temp.val = d;
    b->Write(type, &b->m_Temp);
}

void WriteBits(IBuffer* b, int64_t bits) {
    FREE_RValue(&b->m_Temp);
    b->m_Temp.kind = KIND_INT64;
    b->m_Temp.v64 = bits;
    b->Write(eBuffer_U64, &b->m_Temp);
}

void SerialiseValue(RValue* v, IBuffer* b) {
    WriteNumber(b, eBuffer_U32, double(v->kind));
    switch (v->kind) {  // the whole word: flag bits above the kind write nothing more
        case KIND_NUMBER:
        case KIND_BOOL:
            WriteNumber(b, eBuffer_F64, v->val);
            break;
        case KIND_STRING:
            b->Write(v->pRefString ? RValueStringText(v) : nullptr);
            break;
        case KIND_ARRAY: {
            // An array without a record writes a length of 0 so that the reader,
            // which always reads one, stays in step.
            RefDynamicArrayOfRValue* a = v->pRefArray;
            const int n = a ? a->m_length : 0;
            WriteNumber(b, eBuffer_S32, n);
            for (int i = 0; i < n; ++i) SerialiseValue(&a->m_items[i], b);
            break;
        }
        case KIND_PTR:
        case KIND_INT64:
        case KIND_REF:
            WriteBits(b, v->v64);
            break;
        case KIND_INT32:
            WriteNumber(b, eBuffer_S32, v->v32);
            break;
        default:
            break;
    }
}

bool ReadInt32(IBuffer* b, eBuffer_Type type, int32_t& out) {
    if (b->Read(type, &b->m_Temp) != 0) return false;
    out = ZVGetInt32(&b->m_Temp, 0);
    return true;
}

bool DeSerialiseValue(RValue* v, IBuffer* b, int depth) {
    v->v64 = 0;
    int32_t kind = 0;
    if (!ReadInt32(b, eBuffer_S32, kind)) {
        v->kind = KIND_UNDEFINED;
        return false;
    }
    v->kind = uint32_t(kind);
    switch (v->kind) {
        case KIND_NUMBER:
        case KIND_BOOL:
            if (b->Read(eBuffer_F64, &b->m_Temp) != 0) break;
            v->val = b->m_Temp.val;
            return true;
        case KIND_STRING: {
            char* text = b->ReadString();
            v->kind = KIND_UNDEFINED;
            if (!text) break;
            ZVCreateString(v, text);
            MemoryManager::Free(text);
            return true;
        }
        case KIND_ARRAY: {
            RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
            v->pRefArray = a;
            int32_t n = 0;
            // Every element takes at least its 4-byte kind word: a longer length
            // cannot be real and would only make a huge allocation.
            if (depth >= kMaxDepth || !ReadInt32(b, eBuffer_S32, n) || n < 0 || n > b->Remaining() / 4) break;
            if (n > 0) {
                ARRAY_Grow(a, n - 1);
                if (a->m_length != n) break;
                for (int i = 0; i < n; ++i) {
                    a->m_items[i].kind = KIND_UNDEFINED;
                    a->m_items[i].v64 = 0;
                }
                for (int i = 0; i < n; ++i)
                    if (!DeSerialiseValue(&a->m_items[i], b, depth + 1)) return false;
            }
            return true;
        }
        case KIND_PTR:
        case KIND_INT64:
        case KIND_REF:
            if (b->Read(eBuffer_U64, &b->m_Temp) != 0) break;
            v->v64 = b->m_Temp.v64;
            return true;
        case KIND_INT32: {
            int32_t n = 0;
            if (!ReadInt32(b, eBuffer_S32, n)) break;
            v->v32 = n;
            return true;
        }
        default:
            return true;
    }
    // Damaged: leave a valid value (an array keeps the elements read so far).
    if (v->kind != KIND_ARRAY) {
        v->kind = KIND_UNDEFINED;
        v->v64 = 0;
    }
    return false;
}

}  // namespace

void RValue::Serialise(IBuffer* buffer) { SerialiseValue(this, buffer); }

bool RValue::DeSerialise(IBuffer* buffer) { return DeSerialiseValue(this, buffer, 0); }
