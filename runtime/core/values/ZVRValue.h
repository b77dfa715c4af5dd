// ZVRValue: the compiled code's value, an RValue that always holds a valid
// value and gives the language its arithmetic, comparisons and indexing.
#pragma once

#include <cstdint>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

class ZVObjectBase;

// The tolerance of the comparison operators.
extern double g_KTLMathEpsilon;
// Pushes a runtime variable's new value into the compiled code (1: the
// tolerance, 0: the global object); null when the code reads the globals itself.
extern void (*g_pSetLLVMVar)(int variable, void* value);

// The second half of an assignment whose old value was already released:
// `oldKind` is the kind the destination had, for the collector's hint.
void COPY_RValue__AfterRelease(RValue* dst, uint32_t oldKind, const RValue* src);

// Out-of-line halves of copying, releasing, assigning and comparing that take
// the values as bits, so that the caller's values need no address.
// The share a raw copy of v takes (v is a string, array or struct).
void ZVRetainBits(RValue v);
// Gives back what v holds (v is a string, array or struct).
void ZVReleaseBits(RValue v);
// dst after the assignment dst = src, dst's old content released.
RValue ZVAssignBits(RValue dst, RValue src);
// ZVCompareOperands over copies of the operands.
int ZVCompareBits(RValue l, RValue r, bool relational);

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
    // Always inlined, also on the unwinding paths: one out-of-line call with
    // the value's address would make the compiler keep the value in memory.
    [[gnu::always_inline]] ~ZVRValue() {
        if (KIND_IN_RELEASE_SET(kind)) ZVReleaseBits(*this);
    }

    static ZVRValue Int32(int32_t i) {
        ZVRValue v;
        v.v64 = 0;
        v.v32 = i;
        v.kind = KIND_INT32;
        return v;
    }
    static ZVRValue Int64(int64_t i) {
        ZVRValue v;
        v.v64 = i;
        v.kind = KIND_INT64;
        return v;
    }
    static ZVRValue Bool(bool b) {
        ZVRValue v;
        v.val = b ? 1.0 : 0.0;
        v.kind = KIND_BOOL;
        return v;
    }

    // This is raw storage: takes v's kind, flags and a shared payload.
    void __localCopy_nodest(const RValue& v) {
        v64 = v.v64;
        flags = v.flags;
        kind = v.kind;
        if (KIND_IN_RELEASE_SET(kind)) ZVRetainBits(v);
    }
    // Assignment after this value's old content was released.
    void __localCopy(const RValue& v) { COPY_RValue__AfterRelease(this, kind, &v); }

    ZVRValue& operator=(const ZVRValue& v) { return *this = static_cast<const RValue&>(v); }
    ZVRValue& operator=(const RValue& v) {
        // Neither side holds anything to share or give back, and no collect
        // hint is due: the assignment is the 16-byte copy.
        if ((((1u << (kind & 31)) & (MASK_KIND_RVALUE | MASK_KIND_GC)) | ((1u << (v.kind & 31)) & MASK_KIND_RVALUE)) ==
            0) {
            v64 = v.v64;
            flags = v.flags;
            kind = v.kind;
            return *this;
        }
        if (&v == this) return *this;
        SetBits(ZVAssignBits(*this, v));
        return *this;
    }
    // A temporary's string record moves over: the count it holds passes to
    // this value, so nothing is shared and then dropped. Other kinds assign.
    ZVRValue& operator=(ZVRValue&& v) {
        if (v.kind != KIND_STRING || &v == this) return *this = static_cast<const RValue&>(v);
        if (KIND_IN_RELEASE_SET(kind)) ZVReleaseBits(*this);
        SetBits(v);
        v.v64 = 0;
        v.flags = 0;
        v.kind = KIND_UNDEFINED;
        return *this;
    }
    // Holds the object as a struct value (flags untouched).
    ZVRValue& operator=(ZVObjectBase* object);

    ZVRValue& operator+=(const RValue& r) {
        if (kind == KIND_NUMBER) {
            if (r.kind == KIND_NUMBER) {
                val += r.val;
                return *this;
            }
            if (r.kind == KIND_INT32) {
                val += static_cast<double>(r.v32);
                return *this;
            }
        }
        return Slow(SlowOp::Add, r);
    }
    ZVRValue& operator-=(const RValue& r) {
        if (kind == KIND_NUMBER) {
            if (r.kind == KIND_NUMBER) {
                val -= r.val;
                return *this;
            }
            if (r.kind == KIND_INT32) {
                val -= static_cast<double>(r.v32);
                return *this;
            }
        }
        return Slow(SlowOp::Sub, r);
    }
    ZVRValue& operator*=(const RValue& r) {
        if (kind == KIND_NUMBER) {
            if (r.kind == KIND_NUMBER) {
                val *= r.val;
                return *this;
            }
            if (r.kind == KIND_INT32) {
                val *= static_cast<double>(r.v32);
                return *this;
            }
        }
        return Slow(SlowOp::Mul, r);
    }
    ZVRValue& operator/=(const RValue& r) {
        if (kind == KIND_NUMBER) {
            if (r.kind == KIND_NUMBER) {
                val /= r.val;
                return *this;
            }
            if (r.kind == KIND_INT32) {
                val /= static_cast<double>(r.v32);
                return *this;
            }
        }
        return Slow(SlowOp::Div, r);
    }
    ZVRValue& operator%=(const RValue& r) {
        if (kind == KIND_NUMBER) {
            double d;
            if (r.kind == KIND_NUMBER)
                d = r.val;
            else if (r.kind == KIND_INT32)
                d = static_cast<double>(r.v32);
            else
                return Slow(SlowOp::Mod, r);
            // Integral operands within 2^53 take the integer remainder, which
            // is exact as fmod is; a zero result keeps the dividend's sign.
            if (d != 0.0 && __builtin_fabs(val) < 9007199254740992.0 && __builtin_fabs(d) < 9007199254740992.0) {
                const int64_t a = static_cast<int64_t>(val);
                const int64_t b = static_cast<int64_t>(d);
                if (static_cast<double>(a) == val && static_cast<double>(b) == d) {
                    const int64_t m = a % b;
                    val = m != 0 ? static_cast<double>(m) : __builtin_copysign(0.0, val);
                    return *this;
                }
            }
        }
        return Slow(SlowOp::Mod, r);
    }
    ZVRValue& operator+=(int n) {
        if (kind == KIND_NUMBER) {
            val += n;
            return *this;
        }
        return Slow(SlowOp::AddInt, ZVRValue::Int32(n));
    }
    ZVRValue& operator+=(double x) {
        if (kind == KIND_NUMBER) {
            val += x;
            return *this;
        }
        return Slow(SlowOp::AddReal, ZVRValue(x));
    }
    ZVRValue& operator++() {
        if (kind == KIND_NUMBER) {
            val += 1.0;
            return *this;
        }
        return Slow(SlowOp::Step, ZVRValue::Int32(1));
    }
    ZVRValue& operator--() {
        if (kind == KIND_NUMBER) {
            val -= 1.0;
            return *this;
        }
        return Slow(SlowOp::Step, ZVRValue::Int32(-1));
    }
    ZVRValue operator++(int) {
        ZVRValue before(*this);
        ++*this;
        return before;
    }
    ZVRValue operator--(int) {
        ZVRValue before(*this);
        --*this;
        return before;
    }

    // Bounds-tested read of element i.
    ZVRValue& operator[](int i) {
        if (kind == KIND_ARRAY && pRefArray != nullptr &&
            static_cast<uint32_t>(i) < static_cast<uint32_t>(pRefArray->m_length))
            return static_cast<ZVRValue&>(pRefArray->m_items[i]);
        return IndexSlow(i);
    }
    // Element i for a store; the array's holder is pushed on the context stack
    // and the compiled code pops it after the store.
    ZVRValue& operator()(int i);

private:
    enum class SlowOp : int { Add, Sub, Mul, Div, Mod, AddInt, AddReal, Step };
    // The slow paths are reached through bits passed by value, never through
    // this value's address: a local whose address is never taken can stay in
    // registers on the fast paths. When the slow path throws, the value as it
    // had changed it by then is kept, as the operator in place would have.
    [[gnu::always_inline]] ZVRValue& Slow(SlowOp op, const RValue& r) {
        RValue self = *this;
        const RValue operand = r;
        try {
            self = SlowApply(op, self, operand);
        } catch (...) {
            SetBits(SlowLeft());
            throw;
        }
        SetBits(self);
        return *this;
    }
    void SetBits(const RValue& v) {
        v64 = v.v64;
        flags = v.flags;
        kind = v.kind;
    }
    static RValue SlowApply(SlowOp op, RValue self, RValue r);
    static RValue SlowLeft();

    ZVRValue& AddSlow(const RValue& r);
    ZVRValue& SubSlow(const RValue& r);
    ZVRValue& MulSlow(const RValue& r);
    ZVRValue& DivSlow(const RValue& r);
    ZVRValue& AddScalarSlow(int n, bool isInt, double x);
    ZVRValue& ModSlow(const RValue& r);
    ZVRValue& StepSlow(int by);
    ZVRValue& IndexSlow(int i);
};
static_assert(sizeof(ZVRValue) == 16, "ZVRValue adds no fields");

// Reports "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void ZVOpError(const char* op, const RValue& l, const RValue& r);

// Two-operand operators: a copy of the left operand with the compound
// operator applied; scalars become temporaries of the kind their side takes.
inline ZVRValue operator+(const ZVRValue& l, const ZVRValue& r) {
    ZVRValue v(l);
    v += r;
    return v;
}
inline ZVRValue operator-(const ZVRValue& l, const ZVRValue& r) {
    ZVRValue v(l);
    v -= r;
    return v;
}
inline ZVRValue operator*(const ZVRValue& l, const ZVRValue& r) {
    ZVRValue v(l);
    v *= r;
    return v;
}
inline ZVRValue operator/(const ZVRValue& l, const ZVRValue& r) {
    ZVRValue v(l);
    v /= r;
    return v;
}
inline ZVRValue operator%(const ZVRValue& l, const ZVRValue& r) {
    ZVRValue v(l);
    v %= r;
    return v;
}
inline ZVRValue operator+(const ZVRValue& l, int r) {
    ZVRValue v(l);
    v += ZVRValue::Int32(r);
    return v;
}
inline ZVRValue operator-(const ZVRValue& l, int r) {
    ZVRValue v(l);
    v -= ZVRValue::Int32(r);
    return v;
}
inline ZVRValue operator*(const ZVRValue& l, int r) {
    ZVRValue v(l);
    v *= ZVRValue::Int32(r);
    return v;
}
inline ZVRValue operator%(const ZVRValue& l, int r) {
    ZVRValue v(l);
    v %= ZVRValue::Int32(r);
    return v;
}
inline ZVRValue operator-(const ZVRValue& l, long long r) {
    ZVRValue v(l);
    v -= ZVRValue::Int64(r);
    return v;
}
inline ZVRValue operator+(const ZVRValue& l, double r) {
    ZVRValue v(l);
    v += ZVRValue(r);
    return v;
}
inline ZVRValue operator-(const ZVRValue& l, double r) {
    ZVRValue v(l);
    v -= ZVRValue(r);
    return v;
}
inline ZVRValue operator*(const ZVRValue& l, double r) {
    ZVRValue v(l);
    v *= ZVRValue(r);
    return v;
}
inline ZVRValue operator/(const ZVRValue& l, double r) {
    ZVRValue v(l);
    v /= ZVRValue(r);
    return v;
}
inline ZVRValue operator%(const ZVRValue& l, double r) {
    ZVRValue v(l);
    v %= ZVRValue(r);
    return v;
}
inline ZVRValue operator+(const ZVRValue& l, float r) {
    ZVRValue v(l);
    v += static_cast<double>(r);
    return v;
}
inline ZVRValue operator+(int l, const ZVRValue& r) {
    ZVRValue v(static_cast<double>(l));
    v += r;
    return v;
}
inline ZVRValue operator-(int l, const ZVRValue& r) {
    ZVRValue v(static_cast<double>(l));
    v -= r;
    return v;
}
inline ZVRValue operator*(int l, const ZVRValue& r) {
    ZVRValue v(static_cast<double>(l));
    v *= r;
    return v;
}
inline ZVRValue operator+(long long l, const ZVRValue& r) {
    ZVRValue v = ZVRValue::Int64(l);
    v += r;
    return v;
}
inline ZVRValue operator+(double l, const ZVRValue& r) {
    ZVRValue v(l);
    v += r;
    return v;
}
inline ZVRValue operator*(double l, const ZVRValue& r) {
    ZVRValue v(l);
    v *= r;
    return v;
}
inline ZVRValue operator/(double l, const ZVRValue& r) {
    ZVRValue v(l);
    v /= r;
    return v;
}

// Comparisons through ZVCompareVal with g_KTLMathEpsilon; -2 (unordered)
// makes every ordering false.
int ZVCompareOperands(const RValue& l, const RValue& r, bool relational);
// Two numbers compared as ZVCompareVal compares them: within the tolerance
// they are equal; a NaN difference is unordered (-2) unless both are
// infinities, which are equal.
inline int ZVCompareNumbers(double l, double r) {
    const double d = l - r;
    if (d != d) return (__builtin_isinf(l) && __builtin_isinf(r)) ? 0 : -2;
    if (__builtin_fabs(d) <= g_KTLMathEpsilon) return 0;
    return d > 0 ? 1 : -1;
}
inline int ZVCompareFast(const RValue& l, const RValue& r, bool relational) {
    if (l.kind == KIND_NUMBER && r.kind == KIND_NUMBER) return ZVCompareNumbers(l.val, r.val);
    return ZVCompareBits(l, r, relational);
}
inline bool operator==(const ZVRValue& l, const ZVRValue& r) { return ZVCompareFast(l, r, false) == 0; }
inline bool operator!=(const ZVRValue& l, const ZVRValue& r) { return ZVCompareFast(l, r, false) != 0; }
inline bool operator<(const ZVRValue& l, const ZVRValue& r) {
    const int c = ZVCompareFast(l, r, true);
    return c < 0 && c != -2;
}
inline bool operator<=(const ZVRValue& l, const ZVRValue& r) {
    const int c = ZVCompareFast(l, r, true);
    return c <= 0 && c != -2;
}
inline bool operator>(const ZVRValue& l, const ZVRValue& r) { return ZVCompareFast(l, r, true) > 0; }
inline bool operator>=(const ZVRValue& l, const ZVRValue& r) { return ZVCompareFast(l, r, true) >= 0; }
inline bool operator==(const ZVRValue& l, double r) { return l == ZVRValue(r); }
inline bool operator!=(const ZVRValue& l, double r) { return l != ZVRValue(r); }
inline bool operator<(const ZVRValue& l, double r) { return l < ZVRValue(r); }
inline bool operator<=(const ZVRValue& l, double r) { return l <= ZVRValue(r); }
inline bool operator>(const ZVRValue& l, double r) { return l > ZVRValue(r); }
inline bool operator>=(const ZVRValue& l, double r) { return l >= ZVRValue(r); }
inline bool operator==(double l, const ZVRValue& r) { return ZVRValue(l) == r; }
inline bool operator!=(double l, const ZVRValue& r) { return ZVRValue(l) != r; }
inline bool operator<(double l, const ZVRValue& r) { return ZVRValue(l) < r; }
inline bool operator<=(double l, const ZVRValue& r) { return ZVRValue(l) <= r; }
inline bool operator>(double l, const ZVRValue& r) { return ZVRValue(l) > r; }
inline bool operator>=(double l, const ZVRValue& r) { return ZVRValue(l) >= r; }

// The compiled code's text builder for error messages.
struct ZVStrBuilder {
    char* m_buffer = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;

    ZVStrBuilder() = default;
    ~ZVStrBuilder();
    ZVStrBuilder(const ZVStrBuilder&) = delete;
    ZVStrBuilder& operator=(const ZVStrBuilder&) = delete;

    ZVStrBuilder& operator<<(const RValue& v);
    // Room for n more bytes and the terminator; the address at the current length.
    char* ensureSpace(int n);
    const char* c_str() const { return m_buffer ? m_buffer : ""; }
};

// A compiled script's own copy of its arguments: `count` pointers followed by
// `count` values, the ones past the given arguments undefined. A block of up
// to kInlineArgs entries lives in the object itself, so the common call
// allocates nothing.
struct ZVLocalArgs {
    static constexpr int kInlineArgs = 6;

    int32_t m_count;
    void* m_block;

    ZVLocalArgs(int argc, int slots, ZVRValue** args) : m_count(argc > slots ? argc : slots), m_block(nullptr) {
        if (m_count <= 0) return;
        if (m_count > kInlineArgs) {
            Allocate(argc, args);
            return;
        }
        m_block = m_inline;
        Fill(argc, args);
    }
    ~ZVLocalArgs() {
        if (m_block == nullptr) return;
        ZVRValue* values = reinterpret_cast<ZVRValue*>(static_cast<char*>(m_block) + static_cast<size_t>(m_count) * 8);
        for (int i = 0; i < m_count; ++i) FREE_RValue(&values[i]);
        if (m_block != static_cast<void*>(m_inline)) Release();
    }
    ZVLocalArgs(const ZVLocalArgs&) = delete;
    ZVLocalArgs& operator=(const ZVLocalArgs&) = delete;

    ZVRValue** Args() const { return static_cast<ZVRValue**>(m_block); }

private:
    // The pointers and the copies of the arguments in the block.
    void Fill(int argc, ZVRValue** args) {
        ZVRValue** pointers = static_cast<ZVRValue**>(m_block);
        ZVRValue* values = reinterpret_cast<ZVRValue*>(static_cast<char*>(m_block) + static_cast<size_t>(m_count) * 8);
        for (int i = 0; i < m_count; ++i) {
            RValue* v = &values[i];
            if (i < argc) {
                v->flags = args[i]->flags;
                v->kind = args[i]->kind;
                if (KIND_IN_RELEASE_SET(v->kind))
                    COPY_RValue_do__Post(v, args[i]);
                else
                    v->v64 = args[i]->v64;
            } else {
                SET_UNDEFINED(v);
            }
            pointers[i] = &values[i];
        }
    }
    void Allocate(int argc, ZVRValue** args);
    void Release();

    alignas(16) unsigned char m_inline[kInlineArgs * 24];
};
