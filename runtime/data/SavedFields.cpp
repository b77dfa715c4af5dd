// Typed fields of the saved game state.
#include "runtime/data/SavedFields.h"

#include <cmath>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"

namespace saved {

namespace {

// Moves typed fields between C++ values and a byte buffer by way of an RValue, whose kind tells
// the buffer how to take the value. Writers fill an RValue and pass it on with the field type,
// while readers go through Get and touch their output only when the read succeeds. Whole values
// loaded from a save go through Sanitise before use, which walks nested arrays in place.
void PutNumber(IBuffer* b, eBuffer_Type type, double value) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = value;
    b->Write(type, &v);
}

bool Get(IBuffer* b, eBuffer_Type type, RValue& v) {
    // Callers pass an uninitialised RValue, so it gets a defined state before the buffer fills it.
    v.kind = KIND_UNDEFINED;
    v.v64 = 0;
    return b->Read(type, &v) == 0;
}

// Lists the kinds that are kept, so an unknown or damaged kind word falls to the default and is
// dropped.
bool KeepsPayload(uint32_t kind) {
    switch (kind) {
        case KIND_NUMBER:
        case KIND_STRING:
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_UNDEFINED:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
        case KIND_REF:
        case KIND_UNSET:
            return true;
        default:
            return false;
    }
}

void Sanitise(RValue* v, int depth) {
    if (!KeepsPayload(v->kind)) {
        v->kind = KIND_UNDEFINED;
        v->v64 = 0;
        return;
    }
    // A text kind without a text behind it would lead later users to a null pointer.
    if (v->kind == KIND_STRING && !v->pRefString) {
        v->kind = KIND_UNDEFINED;
        return;
    }
    if (v->kind != KIND_ARRAY || !v->pRefArray || depth > 1024) return;
    RefDynamicArrayOfRValue* a = v->pRefArray;
    ArrayRenewStamp(a);
    for (int i = 0; i < a->m_length; ++i) Sanitise(&a->m_items[i], depth + 1);
}

}  // namespace

void PutS32(IBuffer* b, int64_t value) {
    RValue v{};
    v.kind = KIND_INT64;
    v.v64 = value;
    b->Write(eBuffer_S32, &v);
}

void PutS32f(IBuffer* b, double value) { PutNumber(b, eBuffer_S32, value); }
void PutU32(IBuffer* b, uint32_t value) {
    RValue v{};
    // The 64-bit kind keeps large values positive: 4000000000 does not fit a signed 32-bit
    // integer.
    v.kind = KIND_INT64;
    v.v64 = int64_t(value);
    b->Write(eBuffer_U32, &v);
}
void PutF32(IBuffer* b, double value) { PutNumber(b, eBuffer_F32, value); }
void PutF64(IBuffer* b, double value) { PutNumber(b, eBuffer_F64, value); }
void PutText(IBuffer* b, const char* text) { b->Write(text ? text : ""); }

bool GetS32(IBuffer* b, int32_t& out) {
    RValue v;
    if (!Get(b, eBuffer_S32, v)) return false;
    out = v.v32;
    return true;
}

bool GetU32(IBuffer* b, uint32_t& out) {
    RValue v;
    if (!Get(b, eBuffer_U32, v)) return false;
    out = uint32_t(v.v64);
    return true;
}

bool GetF32(IBuffer* b, float& out) {
    RValue v;
    if (!Get(b, eBuffer_F32, v)) return false;
    out = float(v.val);
    return true;
}

bool GetF64(IBuffer* b, double& out) {
    RValue v;
    if (!Get(b, eBuffer_F64, v)) return false;
    out = v.val;
    return true;
}

char* GetText(IBuffer* b) {
    // A memory-manager block, as ZVStrFree expects.
    return b->ReadString();
}

bool GetCount(IBuffer* b, int minBytes, int32_t& out) {
    if (!GetS32(b, out)) return false;
    if (out < 0) return false;
    // Dividing avoids an overflowing product: with 100 bytes left and 12 per entry, 8 is accepted
    // and 9 refused. A `minBytes` of zero or less skips this test. `out` may hold the rejected
    // count when the result is false.
    return minBytes <= 0 || out <= b->Remaining() / minBytes;
}

void SanitiseLoadedValue(RValue* value) {
    if (value) Sanitise(value, 0);
}

// A stored number of -1 gives the same result as an unsupported kind, so callers cannot tell the
// two apart.
int32_t ScriptWord(const RValue* v) {
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_REF:
        case KIND_PTR:
            return INT32_RValue(v);
        default:
            return -1;
    }
}

}  // namespace saved
