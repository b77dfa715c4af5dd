// ZVRValue: the compiled code's value, an RValue that always holds a valid
// value and gives the language its arithmetic, comparisons and indexing.
#pragma once

#include <cstdint>
#include <utility>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCRunningRoots.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

class ZVObjectBase;

// The compiled code's allocator (also the argument blocks' past the inline ones).
void* ZVAlloc(size_t size);
void ZVFree(void* block);

// The tolerance of the comparison operators.
extern double g_KTLMathEpsilon;
// Pushes a runtime variable's new value into the compiled code (1: the
// tolerance, 0: the global object); null when the code reads the globals itself.
extern void (*g_pSetLLVMVar)(int variable, void* value);

// The second half of an assignment whose old value was already released:
// `oldKind` is the kind the destination had, for the collector's hint.
void COPY_RValue__AfterRelease(RValue* dst, uint32_t oldKind, const RValue* src);

// Out-of-line halves of copying, releasing, assigning and comparing. The
// inline paths hand them copies made on the slow branch only, never a
// value's own address: a local whose address is never taken can stay in
// registers, and its payload, read and written only as `val`, in a vector
// register (a plain move of a double keeps every bit, pointers included).
// They are declared cold so that the compiler lays the number paths out as
// one straight run and moves these calls aside (measured: loops and fib
// faster, strings and structs unchanged).
//
// None of them raises: an error met on a general path (a script error, or
// anything else thrown there) is held, the routine says so in its result,
// and the inline operator raises it at once through ZVRaiseHeldError, at the
// same point and with the same exception, so that the frame's values are
// released by the unwinding exactly as before. A call that cannot raise has
// no clean-up edge, and the values live across it need not sit in memory
// for one: only the cold raising call has that edge.
// The share a raw copy of *v takes (v is a string, array or struct).
[[gnu::cold]] void ZVRetainCopy(const RValue* v) noexcept;
// Gives back what *v holds (v is a string, array or struct); *v is scratch.
[[gnu::cold]] void ZVReleaseCopy(RValue* v) noexcept;
// The assignment *dst = *src, *dst's old content released; true when an
// error is held (then *dst is to be dropped as it stands, unassigned).
[[gnu::cold]] bool ZVAssignCopy(RValue* dst, const RValue* src) noexcept;
// What ZVCompareCopies gives when an error is held instead of an ordering.
inline constexpr int kZVCompareRaised = -0x7fffffff;
// ZVCompareOperands over the copies, or kZVCompareRaised.
[[gnu::cold]] int ZVCompareCopies(const RValue* l, const RValue* r, bool relational) noexcept;
// Raises the error a general path held (rethrows the very exception).
[[noreturn, gnu::cold]] void ZVRaiseHeldError();
// *out = the real value of *v as the general addition to a number reads it
// (REAL_RValue_Ex); true when an error is held instead (*out untouched).
[[gnu::cold]] bool ZVRealOfCopy(const RValue* v, double* out) noexcept;
// The general path's report of `op` between a number and an operand it
// refuses (a copy of each); true when an error is held. When the report
// does not end the call, the number is left as it was.
[[gnu::cold]] bool ZVNumberOpErrorCopy(const char* op, const RValue* number, const RValue* r) noexcept;

// dst takes src's 16 bytes, the payload moved as a double.
[[gnu::always_inline]] inline void ZVCopyBits(RValue& dst, const RValue& src) {
    dst.val = src.val;
    dst.flags = src.flags;
    dst.kind = src.kind;
}
// Whether dropping a value of `kind` gives anything back: a string's count
// or an array's share. A struct belongs to the collector, and its drop does
// nothing (FREE_RValue__Pre leaves it, and ZVReleaseCopy is that call), so a
// value that ends holding a struct skips the out-of-line call. The low five
// bits are tested, as the release set is: a kind word tagged above them may
// still take the call, which then does nothing, as before.
inline constexpr uint32_t kZVDropGivesBackMask = (1u << KIND_STRING) | (1u << KIND_ARRAY);
[[gnu::always_inline]] inline constexpr bool ZVDropGivesBack(uint32_t kind) {
    return ((1u << (kind & 31)) & kZVDropGivesBackMask) != 0;
}
static_assert((kZVDropGivesBackMask & ~MASK_KIND_RVALUE) == 0, "a drop gives back only within the release set");
[[gnu::always_inline]] inline void ZVReleaseBits(const RValue& v) {
    RValue copy;
    ZVCopyBits(copy, v);
    ZVReleaseCopy(&copy);
}
[[gnu::always_inline]] inline void ZVRetainBits(const RValue& v) {
    RValue copy;
    ZVCopyBits(copy, v);
    ZVRetainCopy(&copy);
}
[[gnu::always_inline]] inline int ZVCompareBits(const RValue& l, const RValue& r, bool relational) {
    RValue lc;
    RValue rc;
    ZVCopyBits(lc, l);
    ZVCopyBits(rc, r);
    const int c = ZVCompareCopies(&lc, &rc, relational);
    if (c == kZVCompareRaised) [[unlikely]]
        ZVRaiseHeldError();
    return c;
}

// x truncated toward zero, INT64_MIN when x is NaN or outside the 64-bit range.
inline int64_t ZVTruncToInt64(double x) {
#if defined(__x86_64__)
    // The instruction itself, in assembly: the compiler folds the conversion
    // intrinsic of a constant by C's rules instead (NaN to 0, 2^63 to
    // INT64_MAX), so a constant operand would take another path than the
    // same value at run time (2^63 % 7 gave 0, not fmod's 1).
    int64_t t;
    __asm__("cvttsd2si %1, %0" : "=r"(t) : "x"(x));
    return t;
#else
    return (x >= -9223372036854775808.0 && x < 9223372036854775808.0) ? static_cast<int64_t>(x) : INT64_MIN;
#endif
}

// The payload read and written as an int32 or a pointer through `val`: a
// value whose payload is only ever touched as `val` is one scalar to the
// compiler, which then keeps a loop's counter or sum in a register; a read of
// the union's other members would pin the whole value to memory.
[[gnu::always_inline]] inline int32_t ZVInt32Of(const RValue& v) {
    return static_cast<int32_t>(static_cast<uint32_t>(__builtin_bit_cast(uint64_t, v.val)));
}
[[gnu::always_inline]] inline int64_t ZVInt64Of(const RValue& v) { return __builtin_bit_cast(int64_t, v.val); }
[[gnu::always_inline]] inline void ZVSetPayload64(RValue& v, int64_t bits) { v.val = __builtin_bit_cast(double, bits); }
[[gnu::always_inline]] inline RefDynamicArrayOfRValue* ZVArrayOf(const RValue& v) {
    return reinterpret_cast<RefDynamicArrayOfRValue*>(__builtin_bit_cast(uintptr_t, v.val));
}

// int32 arithmetic wraps as the processor's does, without undefined behaviour.
[[gnu::always_inline]] inline int32_t ZVWrapAdd32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
[[gnu::always_inline]] inline int32_t ZVWrapSub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
[[gnu::always_inline]] inline int32_t ZVWrapMul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The five arithmetic operators, in the order of the general path's codes.
enum class ZVArith : int { Add, Sub, Mul, Div, Mod };

// The remainder of two numbers where it is exact as an integer one: an
// integral dividend in the 64-bit range and an integral divisor within 2^53,
// not zero. A zero result keeps the dividend's sign. A dividend outside the
// range (or NaN) truncates to INT64_MIN, which converts back to itself only
// for -2^63, a value it holds exactly. False when fmod's path is needed.
[[gnu::always_inline]] inline bool ZVIntegralRemainder(double a, double d, double& out) {
    if (d == 0.0 || !(__builtin_fabs(d) < 9007199254740992.0)) return false;
    const int64_t x = ZVTruncToInt64(a);
    const int64_t y = static_cast<int64_t>(d);
    if (static_cast<double>(x) != a || static_cast<double>(y) != d) return false;
    // Every integer is a multiple of -1; INT64_MIN % -1 would trap.
    const int64_t m = y == -1 ? 0 : x % y;
    // A zero takes the dividend's sign by a multiplication (a is finite here).
    out = m != 0 ? static_cast<double>(m) : a * 0.0;
    return true;
}

// l op= r in place for the operand kinds the inline paths handle: true
// when done, false (l untouched) when the general path is needed. Numbers
// with numbers or int32s, int32s with int32s (32-bit, wrapping; a divisor
// of 0 or -1 for `/` goes to the general path, which reports or wraps) and
// an int32 with a number (a number; `%` general). Only what changes is
// written: a payload, and the kind word when it changes (a copy that reads
// the flags and kind as one word then takes them from one earlier store).
template <ZVArith op>
[[gnu::always_inline]] inline bool ZVArithInline(RValue& l, const RValue& r) {
    if (l.kind == KIND_NUMBER) {
        double b;
        if (r.kind == KIND_NUMBER)
            b = r.val;
        else if (r.kind == KIND_INT32)
            b = static_cast<double>(ZVInt32Of(r));
        else
            return false;
        const double a = l.val;
        double x;
        if constexpr (op == ZVArith::Add)
            x = a + b;
        else if constexpr (op == ZVArith::Sub)
            x = a - b;
        else if constexpr (op == ZVArith::Mul)
            x = a * b;
        else if constexpr (op == ZVArith::Div)
            x = a / b;
        else if (!ZVIntegralRemainder(a, b, x))
            return false;
        l.val = x;
        return true;
    }
    if (l.kind != KIND_INT32) return false;
    if (r.kind == KIND_INT32) {
        const int32_t a = ZVInt32Of(l);
        const int32_t b = ZVInt32Of(r);
        int32_t x;
        if constexpr (op == ZVArith::Add) {
            x = ZVWrapAdd32(a, b);
        } else if constexpr (op == ZVArith::Sub) {
            x = ZVWrapSub32(a, b);
        } else if constexpr (op == ZVArith::Mul) {
            x = ZVWrapMul32(a, b);
        } else if constexpr (op == ZVArith::Div) {
            if (!(b > 0 || b < -1)) return false;
            x = a / b;
        } else {
            // A divisor of 0 or -1 leaves 0, without a report.
            x = b == 0 || b == -1 ? 0 : a % b;
        }
        // The whole payload is written, so that a copy reading it as one
        // 8-byte word takes it straight from the store.
        ZVSetPayload64(l, static_cast<int64_t>(static_cast<uint32_t>(x)));
        return true;
    }
    if (r.kind != KIND_NUMBER || op == ZVArith::Mod) return false;
    const double a = static_cast<double>(ZVInt32Of(l));
    const double b = r.val;
    double x;
    if constexpr (op == ZVArith::Add)
        x = a + b;
    else if constexpr (op == ZVArith::Sub)
        x = a - b;
    else if constexpr (op == ZVArith::Mul)
        x = a * b;
    else
        x = a / b;
    l.val = x;
    l.kind = KIND_NUMBER;
    return true;
}

// l op= r for a number l and an operand the inline arithmetic declined,
// exactly as the general path does it for a number on the left: `+`, `-`
// and `/` take the operand's real value, and a pointer divisor is reported
// with the number left as it was; an error is raised with the number
// unchanged. So a number stays a number on every path of these operators,
// and the compiler knows that a value which starts as a number (a loop's
// running sum) holds nothing to release when a later operation raises: it
// is not live into the raise's clean-up and stays in a vector register
// across the loop (measured: a loop of `s += a[i]` about 1.8 times as fast,
// `s += (i % 7) * 0.5` 2.3 times). False, with l untouched, when l is no
// number or `op` has no such rule: `*` (the general path repeats a string
// operand) and `%`.
template <ZVArith op>
[[gnu::always_inline]] inline bool ZVNumberWithAnyKind(RValue& l, const RValue& r) {
    if constexpr (op == ZVArith::Add || op == ZVArith::Sub || op == ZVArith::Div) {
        if (l.kind != KIND_NUMBER) return false;
        RValue operand;
        ZVCopyBits(operand, r);
        if constexpr (op == ZVArith::Div) {
            if ((r.kind & KIND_MASK) == KIND_PTR) {
                RValue number;
                ZVCopyBits(number, l);
                if (ZVNumberOpErrorCopy("/=", &number, &operand)) [[unlikely]]
                    ZVRaiseHeldError();
                return true;
            }
        }
        double x;
        if (ZVRealOfCopy(&operand, &x)) [[unlikely]]
            ZVRaiseHeldError();
        if constexpr (op == ZVArith::Add)
            l.val += x;
        else if constexpr (op == ZVArith::Sub)
            l.val -= x;
        else
            l.val /= x;
        return true;
    } else {
        return false;
    }
}

// The general path of a two-operand operator: *v, a value it owns, gets the
// compound operator `op` (a ZVArith) applied with *r. On an error *v is
// given back (left undefined) and the error held: true.
[[gnu::cold]] bool ZVBinaryApply(int op, RValue* v, const RValue* r) noexcept;

// The operators below handle on their inline paths the operands that
// integral and real arithmetic meet most: two numbers, a number and an
// int32, and two int32s (integral values as the built-ins return them and
// integer constants make them). Each inline path does exactly what the
// general path does for those kinds; everything else (other kinds, a zero
// or -1 int32 divisor, a kind word with bits above the kind) goes to the
// general path. The kind word is tested whole, so a value tagged above the
// kind's 24 bits always takes the general path.
//
// The number, int32, int64 and bool constructors and the destructor can be
// evaluated at compile time, so a unit's number, integer and bool constants
// can be made when the unit is compiled (`constexpr ZVRValue`): their kinds
// and payloads are then known to the compiler wherever they are read, and a
// value that starts from one (a sum from zero, a counter from one) has a
// known kind until an operation's general path may change it. (The default
// constructor stays a plain one: made constexpr, it led GCC to warn that
// members of aggregates built from values, beside a `ZVRValue()`, might be
// read uninitialized.)
struct ZVRValue : public RValue {
    ZVRValue() {
        val = 0.0;
        flags = 0;
        kind = KIND_UNDEFINED;
    }
    constexpr explicit ZVRValue(double d) {
        val = d;
        flags = 0;
        kind = KIND_NUMBER;
    }
    ZVRValue(const ZVRValue& v) { __localCopy_nodest(v); }
    // Always inlined, also on the unwinding paths: one out-of-line call with
    // the value's address would make the compiler keep the value in memory.
    // A constant of the unit holds nothing to release.
    [[gnu::always_inline]] constexpr ~ZVRValue() {
        if (ZVDropGivesBack(kind)) ZVReleaseBits(*this);
    }

    static constexpr ZVRValue Int32(int32_t i) {
        return ZVRValue(ScalarBits{}, static_cast<int64_t>(static_cast<uint32_t>(i)), KIND_INT32);
    }
    static constexpr ZVRValue Int64(int64_t i) { return ZVRValue(ScalarBits{}, i, KIND_INT64); }
    static constexpr ZVRValue Bool(bool b) {
        return ZVRValue(ScalarBits{}, __builtin_bit_cast(int64_t, b ? 1.0 : 0.0), KIND_BOOL);
    }

    // This is raw storage: takes v's kind, flags and a shared payload.
    // Payloads are copied through `val` (a plain move keeps every bit): the
    // compiler then keeps a number in a vector register instead of moving it
    // between integer and vector registers on every operation.
    void __localCopy_nodest(const RValue& v) {
        ZVCopyBits(*this, v);
        if (KIND_IN_RELEASE_SET(kind)) ZVRetainBits(v);
    }
    // Assignment after this value's old content was released.
    void __localCopy(const RValue& v) { COPY_RValue__AfterRelease(this, kind, &v); }

    [[gnu::always_inline]] ZVRValue& operator=(const ZVRValue& v) { return *this = static_cast<const RValue&>(v); }
    // Neither side holds anything to share or give back, and no collect hint
    // is due: the assignment of v to this is the 16-byte copy. Two tests of
    // one bit each, rather than one test of two shifted masks: each becomes a
    // bit test of the kind, and a side whose kind is known folds away.
    [[gnu::always_inline]] bool IsPlainAssignment(const RValue& v) const {
        if (((1u << (kind & 31)) & (MASK_KIND_RVALUE | MASK_KIND_GC)) != 0) return false;
        return !KIND_IN_RELEASE_SET(v.kind);
    }
    [[gnu::always_inline]] ZVRValue& operator=(const RValue& v) {
        if (IsPlainAssignment(v)) {
            ZVCopyBits(*this, v);
            return *this;
        }
        if (&v == this) return *this;
        RValue dst;
        RValue src;
        ZVCopyBits(dst, *this);
        ZVCopyBits(src, v);
        if (ZVAssignCopy(&dst, &src)) [[unlikely]]
            ZVRaiseHeldError();
        SetBits(dst);
        return *this;
    }
    // A temporary's string record moves over: the count it holds passes to
    // this value, so nothing is shared and then dropped. Other kinds assign.
    [[gnu::always_inline]] ZVRValue& operator=(ZVRValue&& v) {
        // The plain case first, with no comparison of addresses before it.
        if (IsPlainAssignment(v)) {
            ZVCopyBits(*this, v);
            return *this;
        }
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

    // A number stays a number whatever is added to it, taken from it or
    // divides it (ZVNumberWithAnyKind).
    [[gnu::always_inline]] ZVRValue& operator+=(const RValue& r) {
        if (ZVArithInline<ZVArith::Add>(*this, r)) return *this;
        if (ZVNumberWithAnyKind<ZVArith::Add>(*this, r)) return *this;
        return Slow(SlowOp::Add, r);
    }
    [[gnu::always_inline]] ZVRValue& operator-=(const RValue& r) {
        if (ZVArithInline<ZVArith::Sub>(*this, r)) return *this;
        if (ZVNumberWithAnyKind<ZVArith::Sub>(*this, r)) return *this;
        return Slow(SlowOp::Sub, r);
    }
    [[gnu::always_inline]] ZVRValue& operator*=(const RValue& r) {
        if (ZVArithInline<ZVArith::Mul>(*this, r)) return *this;
        return Slow(SlowOp::Mul, r);
    }
    [[gnu::always_inline]] ZVRValue& operator/=(const RValue& r) {
        if (ZVArithInline<ZVArith::Div>(*this, r)) return *this;
        if (ZVNumberWithAnyKind<ZVArith::Div>(*this, r)) return *this;
        return Slow(SlowOp::Div, r);
    }
    [[gnu::always_inline]] ZVRValue& operator%=(const RValue& r) {
        if (ZVArithInline<ZVArith::Mod>(*this, r)) return *this;
        return Slow(SlowOp::Mod, r);
    }
    [[gnu::always_inline]] ZVRValue& operator+=(int n) {
        if (kind == KIND_NUMBER) {
            val += n;
            return *this;
        }
        if (kind == KIND_INT32) {
            SetInt32Bits(ZVWrapAdd32(ZVInt32Of(*this), n));
            return *this;
        }
        return Slow(SlowOp::AddInt, ZVRValue::Int32(n));
    }
    [[gnu::always_inline]] ZVRValue& operator+=(double x) {
        if (kind == KIND_NUMBER) {
            val += x;
            return *this;
        }
        if (kind == KIND_INT32) {
            SetNumberBits(static_cast<double>(ZVInt32Of(*this)) + x);
            return *this;
        }
        return Slow(SlowOp::AddReal, ZVRValue(x));
    }
    [[gnu::always_inline]] ZVRValue& operator++() {
        if (kind == KIND_NUMBER) {
            val += 1.0;
            return *this;
        }
        if (kind == KIND_INT32) {
            SetInt32Bits(ZVWrapAdd32(ZVInt32Of(*this), 1));
            return *this;
        }
        return Slow(SlowOp::Step, ZVRValue::Int32(1));
    }
    [[gnu::always_inline]] ZVRValue& operator--() {
        if (kind == KIND_NUMBER) {
            val -= 1.0;
            return *this;
        }
        if (kind == KIND_INT32) {
            SetInt32Bits(ZVWrapSub32(ZVInt32Of(*this), 1));
            return *this;
        }
        return Slow(SlowOp::Step, ZVRValue::Int32(-1));
    }
    // The postfix forms: a number or an int32 hands back its bits with no
    // value kept alive across the step, so nothing needs a clean-up there.
    [[gnu::always_inline]] ZVRValue operator++(int) {
        if (kind == KIND_NUMBER || kind == KIND_INT32) {
            RValue bits;
            ZVCopyBits(bits, *this);
            ++*this;
            return Adopt(bits);
        }
        ZVRValue before(*this);
        ++*this;
        return before;
    }
    [[gnu::always_inline]] ZVRValue operator--(int) {
        if (kind == KIND_NUMBER || kind == KIND_INT32) {
            RValue bits;
            ZVCopyBits(bits, *this);
            --*this;
            return Adopt(bits);
        }
        ZVRValue before(*this);
        --*this;
        return before;
    }

    // A value made of bits whose share it takes over (nothing is counted).
    [[gnu::always_inline]] static ZVRValue Adopt(const RValue& bits) { return ZVRValue(AdoptedBits{}, bits); }

    // The general path of a two-operand operator on this, its result: the
    // value passes to the out-of-line routine and comes back, so that this
    // holds nothing to give back while a call that may raise runs (its
    // clean-up is then empty, and the result need not be kept in memory).
    [[gnu::always_inline]] void HandToGeneralPath(int op, const RValue& r) {
        RValue held;
        RValue operand;
        ZVCopyBits(held, *this);
        ZVCopyBits(operand, r);
        kind = KIND_UNDEFINED;
        const bool raised = ZVBinaryApply(op, &held, &operand);
        SetBits(held);
        if (raised) [[unlikely]]
            ZVRaiseHeldError();
    }

    // Bounds-tested read of element i. A read of the element after the one
    // this operator took last also asks for the line kReadAhead elements
    // further on: a loop over an array larger than the core's own cache
    // otherwise waits for each line in turn (16-byte elements are twice the
    // traffic of plain numbers, more than the processor's own prefetching
    // keeps ahead of). Reads in any other order ask for nothing more, as a
    // request ahead of every read would compete with their own misses. A
    // prefetch never faults, so past the end of the block it is only a
    // wasted request. Always inlined: in a unit that reads elements in many
    // places the compiler otherwise splits the slow half off into a local
    // function of its own, and the loops around the read then kept their
    // counters in integer registers, moved to and from the vector ones on
    // every step (a summing loop a sixth slower).
    [[gnu::always_inline]] ZVRValue& operator[](int i) {
        RefDynamicArrayOfRValue* const a = ZVArrayOf(*this);
        if (kind == KIND_ARRAY && a != nullptr && static_cast<uint32_t>(i) < static_cast<uint32_t>(a->m_length)) {
            RValue* items = a->m_items;
            if (i == __atomic_load_n(&a->m_lastRead, __ATOMIC_RELAXED) + 1)
                __builtin_prefetch(reinterpret_cast<const char*>(items) +
                                   (static_cast<size_t>(static_cast<uint32_t>(i)) + kReadAhead) * sizeof(RValue));
            __atomic_store_n(&a->m_lastRead, i, __ATOMIC_RELAXED);
            return static_cast<ZVRValue&>(items[i]);
        }
        ZVRValue* element = IndexSlow(i);
        if (element == nullptr) [[unlikely]]
            ZVRaiseHeldError();
        return *element;
    }
    // 1 KB ahead: about as far as a summing loop's reads get in the time one
    // line takes to come from the shared cache.
    static constexpr size_t kReadAhead = 64;
    // Element i for a store; the array's holder is pushed on the context stack
    // and the compiled code pops it after the store. An array this frame may
    // write without copying, writable, with i inside its store (an in-order
    // fill between growths included) takes the element here, exactly as the
    // general path would: the length covers i and the element is left as the
    // store holds it (cleared when the store grew, or as a shrink left it).
    ZVRValue& operator()(int i) {
        RefDynamicArrayOfRValue* const a = ZVArrayOf(*this);
        if (kind == KIND_ARRAY && a != nullptr) {
            if (static_cast<uint32_t>(i) < static_cast<uint32_t>(a->m_capacity) &&
                (a->m_flags & ARRAY_FLAG_IMMUTABLE) == 0 &&
                (g_fCopyOnWriteEnabled != 1 || a->m_owner == g_CurrentArrayOwner || a->m_sharingCount == 1)) {
                if (i >= a->m_length) a->m_length = i + 1;
                ArrayRenewStamp(a);
                PushContextStack(a->m_holder);
                return static_cast<ZVRValue&>(a->m_items[i]);
            }
        }
        ZVRValue* element = StoreSlow(i);
        if (element == nullptr) [[unlikely]]
            ZVRaiseHeldError();
        return *element;
    }

private:
    // Made straight from the bits, read before anything is written: built
    // as undefined first, the value's stores could not be dropped, as the
    // source might be the value itself to the compiler.
    struct AdoptedBits {};
    // A scalar of the given kind, its whole payload written (an int32 as its
    // 32 bits, zero above).
    struct ScalarBits {};
    constexpr ZVRValue(ScalarBits, int64_t payload, uint32_t scalarKind) {
        val = __builtin_bit_cast(double, payload);
        flags = 0;
        kind = scalarKind;
    }
    [[gnu::always_inline]] ZVRValue(AdoptedBits, const RValue& bits) {
        const double payload = bits.val;
        const uint32_t bitsFlags = bits.flags;
        const uint32_t bitsKind = bits.kind;
        val = payload;
        flags = bitsFlags;
        kind = bitsKind;
    }
    enum class SlowOp : int { Add, Sub, Mul, Div, Mod, AddInt, AddReal, Step };
    // The slow paths work on copies made on the slow branch, never on this
    // value's address: a local whose address is never taken can stay in
    // registers on the fast paths. When the slow path meets an error, the
    // value as it had changed it by then is kept, as the operator in place
    // would have, and the error is raised here.
    [[gnu::always_inline]] ZVRValue& Slow(SlowOp op, const RValue& r) {
        RValue self;
        RValue operand;
        ZVCopyBits(self, *this);
        ZVCopyBits(operand, r);
        const bool raised = SlowApply(op, &self, &operand);
        SetBits(self);
        if (raised) [[unlikely]]
            ZVRaiseHeldError();
        return *this;
    }
    void SetBits(const RValue& v) { ZVCopyBits(*this, v); }
    // The payload becomes the int32 x with the whole 8 bytes written, so
    // that a copy reading them as one word takes them straight from the
    // store (a 4-byte store under an 8-byte read stalls the read).
    [[gnu::always_inline]] void SetInt32Bits(int32_t x) {
        ZVSetPayload64(*this, static_cast<int64_t>(static_cast<uint32_t>(x)));
    }
    // This int32 becomes the number d (an int32 holds nothing to release).
    [[gnu::always_inline]] void SetNumberBits(double d) {
        val = d;
        kind = KIND_NUMBER;
    }
    // True when an error is held (see ZVRaiseHeldError).
    [[gnu::cold]] static bool SlowApply(SlowOp op, RValue* self, const RValue* r) noexcept;
    static void ApplyGeneral(SlowOp op, RValue* self, const RValue* r);

    ZVRValue& AddSlow(const RValue& r);
    ZVRValue& SubSlow(const RValue& r);
    ZVRValue& MulSlow(const RValue& r);
    ZVRValue& DivSlow(const RValue& r);
    ZVRValue& AddScalarSlow(int n, bool isInt, double x);
    ZVRValue& ModSlow(const RValue& r);
    ZVRValue& StepSlow(int by);
    // The element, or null when an error is held.
    [[gnu::cold]] ZVRValue* IndexSlow(int i) noexcept;
    [[gnu::cold]] ZVRValue* StoreSlow(int i) noexcept;
};
static_assert(sizeof(ZVRValue) == 16, "ZVRValue adds no fields");
// Containers of values register their blocks with the collector.
KESTOVA_NATIVE_VALUE_ALLOCATOR(ZVRValue)

// Reports "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void ZVOpError(const char* op, const RValue& l, const RValue& r);

// Two-operand operators: a copy of the left operand with the compound
// operator applied; scalars become temporaries of the kind their side takes.
// The inline kinds build the result directly; the others go to the general
// path whole, so that no value is alive across a call that may raise and
// the result can stay in registers.
//
// The copy starts as the left operand's bare bits, and takes its share of a
// string, array or struct only once the inline paths (which take none of
// those kinds, and change nothing when they decline) have declined: the
// inline result then carries no test of its kind for a share, and the
// compiler knows it is a number or an int32 when it is assigned and ends
// (a loop of `t = t * x` ran in 0.6 of the time).
template <ZVArith op>
[[gnu::always_inline]] inline ZVRValue ZVBinary(const ZVRValue& l, const RValue& r) {
    ZVRValue v = ZVRValue::Adopt(l);
    if (ZVArithInline<op>(v, r)) return v;
    if (ZVNumberWithAnyKind<op>(v, r)) return v;
    if (KIND_IN_RELEASE_SET(v.kind)) ZVRetainBits(v);
    v.HandToGeneralPath(static_cast<int>(op), r);
    return v;
}
// A scalar as the temporary its side of the operator takes.
[[gnu::always_inline]] inline ZVRValue ZVScalarBits(double d) { return ZVRValue(d); }
[[gnu::always_inline]] inline ZVRValue ZVScalarBits(int32_t i) { return ZVRValue::Int32(i); }
[[gnu::always_inline]] inline ZVRValue operator+(const ZVRValue& l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Add>(l, r);
}
[[gnu::always_inline]] inline ZVRValue operator-(const ZVRValue& l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Sub>(l, r);
}
[[gnu::always_inline]] inline ZVRValue operator*(const ZVRValue& l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Mul>(l, r);
}
[[gnu::always_inline]] inline ZVRValue operator/(const ZVRValue& l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Div>(l, r);
}
[[gnu::always_inline]] inline ZVRValue operator%(const ZVRValue& l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Mod>(l, r);
}
[[gnu::always_inline]] inline ZVRValue operator+(const ZVRValue& l, int r) {
    return ZVBinary<ZVArith::Add>(l, ZVScalarBits(static_cast<int32_t>(r)));
}
[[gnu::always_inline]] inline ZVRValue operator-(const ZVRValue& l, int r) {
    return ZVBinary<ZVArith::Sub>(l, ZVScalarBits(static_cast<int32_t>(r)));
}
[[gnu::always_inline]] inline ZVRValue operator*(const ZVRValue& l, int r) {
    return ZVBinary<ZVArith::Mul>(l, ZVScalarBits(static_cast<int32_t>(r)));
}
[[gnu::always_inline]] inline ZVRValue operator%(const ZVRValue& l, int r) {
    return ZVBinary<ZVArith::Mod>(l, ZVScalarBits(static_cast<int32_t>(r)));
}
[[gnu::always_inline]] inline ZVRValue operator-(const ZVRValue& l, long long r) {
    ZVRValue v(l);
    v -= ZVRValue::Int64(r);
    return v;
}
[[gnu::always_inline]] inline ZVRValue operator+(const ZVRValue& l, double r) {
    return ZVBinary<ZVArith::Add>(l, ZVScalarBits(r));
}
[[gnu::always_inline]] inline ZVRValue operator-(const ZVRValue& l, double r) {
    return ZVBinary<ZVArith::Sub>(l, ZVScalarBits(r));
}
[[gnu::always_inline]] inline ZVRValue operator*(const ZVRValue& l, double r) {
    return ZVBinary<ZVArith::Mul>(l, ZVScalarBits(r));
}
[[gnu::always_inline]] inline ZVRValue operator/(const ZVRValue& l, double r) {
    return ZVBinary<ZVArith::Div>(l, ZVScalarBits(r));
}
[[gnu::always_inline]] inline ZVRValue operator%(const ZVRValue& l, double r) {
    return ZVBinary<ZVArith::Mod>(l, ZVScalarBits(r));
}
[[gnu::always_inline]] inline ZVRValue operator+(const ZVRValue& l, float r) {
    ZVRValue v(l);
    v += static_cast<double>(r);
    return v;
}
[[gnu::always_inline]] inline ZVRValue operator+(int l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Add>(ZVScalarBits(static_cast<double>(l)), r);
}
[[gnu::always_inline]] inline ZVRValue operator-(int l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Sub>(ZVScalarBits(static_cast<double>(l)), r);
}
[[gnu::always_inline]] inline ZVRValue operator*(int l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Mul>(ZVScalarBits(static_cast<double>(l)), r);
}
[[gnu::always_inline]] inline ZVRValue operator+(long long l, const ZVRValue& r) {
    ZVRValue v = ZVRValue::Int64(l);
    v += r;
    return v;
}
[[gnu::always_inline]] inline ZVRValue operator+(double l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Add>(ZVScalarBits(l), r);
}
[[gnu::always_inline]] inline ZVRValue operator*(double l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Mul>(ZVScalarBits(l), r);
}
[[gnu::always_inline]] inline ZVRValue operator/(double l, const ZVRValue& r) {
    return ZVBinary<ZVArith::Div>(ZVScalarBits(l), r);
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
// The six orderings of two numbers, each true exactly when ZVCompareNumbers'
// result passes the operator's test, for every tolerance (zero, negative and
// NaN ones included). Each decides the usual outcome with one comparison of
// the difference; a NaN difference falls through every ordered test to the
// infinities' rule. Where the difference is not above 0, it is -|d|.
inline bool ZVNumbersUnorderedEqual(double l, double r) { return __builtin_isinf(l) && __builtin_isinf(r); }
inline bool ZVNumbersEqual(double l, double r) {
    const double d = l - r;
    if (__builtin_fabs(d) <= g_KTLMathEpsilon) return true;
    return d != d && ZVNumbersUnorderedEqual(l, r);
}
inline bool ZVNumbersLess(double l, double r) {
    const double d = l - r;
    return d <= 0.0 && !(-d <= g_KTLMathEpsilon);
}
inline bool ZVNumbersLessEqual(double l, double r) {
    const double d = l - r;
    if (d <= 0.0 || d <= g_KTLMathEpsilon) return true;
    return d != d && ZVNumbersUnorderedEqual(l, r);
}
inline bool ZVNumbersGreater(double l, double r) {
    const double d = l - r;
    return d > 0.0 && !(d <= g_KTLMathEpsilon);
}
inline bool ZVNumbersGreaterEqual(double l, double r) {
    const double d = l - r;
    if (d > 0.0 || -d <= g_KTLMathEpsilon) return true;
    return d != d && ZVNumbersUnorderedEqual(l, r);
}
inline bool ZVBothNumbers(const RValue& l, const RValue& r) { return l.kind == KIND_NUMBER && r.kind == KIND_NUMBER; }
// Two int32s compare exactly, with no tolerance, as ZVCompareVal compares them.
inline bool ZVBothInt32(const RValue& l, const RValue& r) { return l.kind == KIND_INT32 && r.kind == KIND_INT32; }
// A number and an int32 compare as ZVCompareVal compares them: both as
// floats, within the tolerance, a NaN difference counting as greater.
inline bool ZVNumberAndInt32(const RValue& l, const RValue& r) {
    return (l.kind == KIND_NUMBER && r.kind == KIND_INT32) || (l.kind == KIND_INT32 && r.kind == KIND_NUMBER);
}
inline int ZVCompareNumberInt32(const RValue& l, const RValue& r) {
    const float a = l.kind == KIND_NUMBER ? static_cast<float>(l.val) : static_cast<float>(ZVInt32Of(l));
    const float b = r.kind == KIND_NUMBER ? static_cast<float>(r.val) : static_cast<float>(ZVInt32Of(r));
    const double d = static_cast<double>(a - b);
    if (d != d) return 1;
    if (__builtin_fabs(d) <= g_KTLMathEpsilon) return 0;
    return d > 0 ? 1 : -1;
}
[[gnu::always_inline]] inline bool operator==(const ZVRValue& l, const ZVRValue& r) {
    if (ZVBothNumbers(l, r)) return ZVNumbersEqual(l.val, r.val);
    if (ZVBothInt32(l, r)) return ZVInt32Of(l) == ZVInt32Of(r);
    if (ZVNumberAndInt32(l, r)) return ZVCompareNumberInt32(l, r) == 0;
    return ZVCompareBits(l, r, false) == 0;
}
[[gnu::always_inline]] inline bool operator!=(const ZVRValue& l, const ZVRValue& r) { return !(l == r); }
[[gnu::always_inline]] inline bool operator<(const ZVRValue& l, const ZVRValue& r) {
    if (ZVBothNumbers(l, r)) return ZVNumbersLess(l.val, r.val);
    if (ZVBothInt32(l, r)) return ZVInt32Of(l) < ZVInt32Of(r);
    if (ZVNumberAndInt32(l, r)) return ZVCompareNumberInt32(l, r) < 0;
    const int c = ZVCompareBits(l, r, true);
    return c < 0 && c != -2;
}
[[gnu::always_inline]] inline bool operator<=(const ZVRValue& l, const ZVRValue& r) {
    if (ZVBothNumbers(l, r)) return ZVNumbersLessEqual(l.val, r.val);
    if (ZVBothInt32(l, r)) return ZVInt32Of(l) <= ZVInt32Of(r);
    if (ZVNumberAndInt32(l, r)) return ZVCompareNumberInt32(l, r) <= 0;
    const int c = ZVCompareBits(l, r, true);
    return c <= 0 && c != -2;
}
[[gnu::always_inline]] inline bool operator>(const ZVRValue& l, const ZVRValue& r) {
    if (ZVBothNumbers(l, r)) return ZVNumbersGreater(l.val, r.val);
    if (ZVBothInt32(l, r)) return ZVInt32Of(l) > ZVInt32Of(r);
    if (ZVNumberAndInt32(l, r)) return ZVCompareNumberInt32(l, r) > 0;
    return ZVCompareBits(l, r, true) > 0;
}
[[gnu::always_inline]] inline bool operator>=(const ZVRValue& l, const ZVRValue& r) {
    if (ZVBothNumbers(l, r)) return ZVNumbersGreaterEqual(l.val, r.val);
    if (ZVBothInt32(l, r)) return ZVInt32Of(l) >= ZVInt32Of(r);
    if (ZVNumberAndInt32(l, r)) return ZVCompareNumberInt32(l, r) >= 0;
    return ZVCompareBits(l, r, true) >= 0;
}
[[gnu::always_inline]] inline bool operator==(const ZVRValue& l, double r) { return l == ZVRValue(r); }
[[gnu::always_inline]] inline bool operator!=(const ZVRValue& l, double r) { return l != ZVRValue(r); }
[[gnu::always_inline]] inline bool operator<(const ZVRValue& l, double r) { return l < ZVRValue(r); }
[[gnu::always_inline]] inline bool operator<=(const ZVRValue& l, double r) { return l <= ZVRValue(r); }
[[gnu::always_inline]] inline bool operator>(const ZVRValue& l, double r) { return l > ZVRValue(r); }
[[gnu::always_inline]] inline bool operator>=(const ZVRValue& l, double r) { return l >= ZVRValue(r); }
[[gnu::always_inline]] inline bool operator==(double l, const ZVRValue& r) { return ZVRValue(l) == r; }
[[gnu::always_inline]] inline bool operator!=(double l, const ZVRValue& r) { return ZVRValue(l) != r; }
[[gnu::always_inline]] inline bool operator<(double l, const ZVRValue& r) { return ZVRValue(l) < r; }
[[gnu::always_inline]] inline bool operator<=(double l, const ZVRValue& r) { return ZVRValue(l) <= r; }
[[gnu::always_inline]] inline bool operator>(double l, const ZVRValue& r) { return ZVRValue(l) > r; }
[[gnu::always_inline]] inline bool operator>=(double l, const ZVRValue& r) { return ZVRValue(l) >= r; }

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

// A compiled script's own copy of its arguments, the ones past the given
// arguments undefined. The first kInlineArgs values live in the object
// itself at fixed places, whatever the count, so that the script reads a
// declared argument (`Arg(i)`) at a constant offset of its own frame: one
// load after a call, where reading it through its pointer took the pointer
// back from memory first and then the value. `Args()` is the array of
// `count` pointers the general reads use (`argument[i]`, the count): in the
// object too for up to kInlineArgs values, filled when first asked for (a
// script that reads only its declared arguments never writes it); past
// that an allocated block holds the pointers and the values from
// kInlineArgs on, so the common call allocates nothing.
struct ZVLocalArgs {
    static constexpr int kInlineArgs = 6;

    int32_t m_count;

    // Always inlined: out of line, the script would read its block back
    // from memory after the call.
    [[gnu::always_inline]] ZVLocalArgs(int argc, int slots, ZVRValue** args) {
        // The usual call passes exactly the arguments the script declares.
        // The slot count is a constant of the compiled script, so this copy
        // has a fixed trip count the compiler unrolls.
        if (argc == slots && slots > 0 && slots <= kInlineArgs) {
            m_count = slots;
            for (int i = 0; i < slots; ++i) InlineValue(i)->__localCopy_nodest(*args[i]);
            return;
        }
        m_count = argc > slots ? argc : slots;
        if (m_count <= 0) return;
        ZVRValue** pointers = nullptr;
        ZVRValue* past = nullptr;
        if (m_count > kInlineArgs) {
            // A block of its own is scanned by a collector step inside the call.
            unsigned char* block = static_cast<unsigned char*>(GC_AllocNativeValues(
                static_cast<size_t>(m_count) * 8 + static_cast<size_t>(m_count - kInlineArgs) * 16));
            m_heap = block;
            pointers = reinterpret_cast<ZVRValue**>(block);
            past = reinterpret_cast<ZVRValue*>(block + static_cast<size_t>(m_count) * 8);
        }
        for (int i = 0; i < m_count; ++i) {
            ZVRValue* value = i < kInlineArgs ? InlineValue(i) : &past[i - kInlineArgs];
            if (i < argc)
                value->__localCopy_nodest(*args[i]);
            else
                SET_UNDEFINED(value);
            if (pointers != nullptr) pointers[i] = value;
        }
    }
    // Each value is released through a copy; the values are not reset, as
    // nothing reads them again. Each count up to kInlineArgs has a case of
    // its own that reads its values at constant offsets: the usual script
    // takes one argument, and that case is tested straight away. Always
    // inlined: as a call the compiler treated the block as handed out
    // before the body was inlined.
    [[gnu::always_inline]] ~ZVLocalArgs() {
        const int n = m_count;
        if (m_heap == nullptr) {
            if (n == 1) [[likely]] {
                ReleaseInline(std::make_integer_sequence<int, 1>{});
                return;
            }
            switch (n) {
                case 2:
                    ReleaseInline(std::make_integer_sequence<int, 2>{});
                    break;
                case 3:
                    ReleaseInline(std::make_integer_sequence<int, 3>{});
                    break;
                case 4:
                    ReleaseInline(std::make_integer_sequence<int, 4>{});
                    break;
                case 5:
                    ReleaseInline(std::make_integer_sequence<int, 5>{});
                    break;
                case 6:
                    ReleaseInline(std::make_integer_sequence<int, 6>{});
                    break;
                default:
                    break;
            }
            return;
        }
        ReleaseInline(std::make_integer_sequence<int, kInlineArgs>{});
        const ZVRValue* past =
            reinterpret_cast<const ZVRValue*>(static_cast<unsigned char*>(m_heap) + static_cast<size_t>(n) * 8);
        for (int i = 0; i < n - kInlineArgs; ++i)
            if (ZVDropGivesBack(past[i].kind)) ZVReleaseBits(past[i]);
        GC_FreeNativeValues(m_heap);
    }
    ZVLocalArgs(const ZVLocalArgs&) = delete;
    ZVLocalArgs& operator=(const ZVLocalArgs&) = delete;

    // The pointers to the `count` values (null for none).
    ZVRValue** Args() {
        if (m_heap != nullptr) return static_cast<ZVRValue**>(m_heap);
        if (m_count <= 0) return nullptr;
        for (int i = 0; i < m_count; ++i) m_inlinePointers[i] = InlineValue(i);
        return m_inlinePointers;
    }
    // Declared argument `i` (below the script's slot count): in the object
    // at a constant offset for the first kInlineArgs.
    [[gnu::always_inline]] ZVRValue& Arg(int i) {
        return i < kInlineArgs ? *InlineValue(i) : *static_cast<ZVRValue**>(m_heap)[i];
    }

private:
    [[gnu::always_inline]] ZVRValue* InlineValue(int i) {
        return reinterpret_cast<ZVRValue*>(m_inlineValues + static_cast<size_t>(i) * 16);
    }
    // The object's first N values, each read at a constant offset.
    template <int... I>
    [[gnu::always_inline]] void ReleaseInline(std::integer_sequence<int, I...>) const {
        (ReleaseAt(*reinterpret_cast<const ZVRValue*>(m_inlineValues + I * 16)), ...);
    }
    [[gnu::always_inline]] static void ReleaseAt(const ZVRValue& v) {
        if (ZVDropGivesBack(v.kind)) ZVReleaseBits(v);
    }

    // The allocated block, else null.
    void* m_heap = nullptr;
    alignas(16) unsigned char m_inlineValues[kInlineArgs * 16];
    ZVRValue* m_inlinePointers[kInlineArgs];
};
