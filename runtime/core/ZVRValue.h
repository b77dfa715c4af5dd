// ZVRValue: the compiled code's value, an RValue that always holds a valid
// value and gives back what it holds when it dies.
#pragma once

#include "runtime/core/RValue.h"

// The second half of an assignment whose old value was already released:
// `oldKind` is the kind the destination had, for the collector's hint.
void COPY_RValue__AfterRelease(RValue* dst, uint32_t oldKind, const RValue* src);

struct ZVRValue : public RValue {
    ZVRValue() {
        v64 = 0;
        flags = 0;
        kind = KIND_UNDEFINED;
    }
    explicit ZVRValue(double d) {
        val = d;
        flags = 0;
        kind = KIND_NUMBER;
    }
    ZVRValue(const ZVRValue& v) { __localCopy_nodest(v); }
    ~ZVRValue() {
        if (KIND_IN_RELEASE_SET(kind)) FREE_RValue__Pre(this);
    }

    // This is raw storage: takes v's kind, flags and a shared payload.
    void __localCopy_nodest(const RValue& v) {
        flags = v.flags;
        kind = v.kind;
        if (KIND_IN_RELEASE_SET(v.kind))
            COPY_RValue_do__Post(this, &v);
        else
            v64 = v.v64;
    }
    // Assignment after this value's old content was released.
    void __localCopy(const RValue& v) { COPY_RValue__AfterRelease(this, kind, &v); }

    ZVRValue& operator=(const ZVRValue& v) { return *this = static_cast<const RValue&>(v); }
    ZVRValue& operator=(const RValue& v) {
        if (&v == this) return *this;
        const RValue snapshot = v;
        const uint32_t oldKind = kind;
        if (KIND_IN_RELEASE_SET(oldKind)) FREE_RValue__Pre(this);
        COPY_RValue__AfterRelease(this, oldKind, &snapshot);
        return *this;
    }
};
static_assert(sizeof(ZVRValue) == 16, "ZVRValue adds no fields");
