// The compiled code's value class: the slow paths of its operators, the
// operator error, the text builder and the local argument block.
#include "runtime/core/values/ZVRValue.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ValueCompare.h"

// Carries out value arithmetic, stepping, indexing and comparison for operands of mixed kinds. The
// kind on the left selects a case and the kind on the right decides whether the result stays an
// integer or becomes a real. Several noexcept entry points run such work and, if it throws, park
// the exception in one thread-local slot and report that through a flag, a null pointer or a
// marker. The caller then has to call ZVRaiseHeldError on the same thread, before another failure
// replaces the parked one. The text builder serves the operator error message.
double g_KTLMathEpsilon = 1e-05;
void (*g_pSetLLVMVar)(int variable, void* value) = nullptr;

namespace {

// Drops the bits outside KIND_MASK, so switches and pair tests see the base kind alone.
inline uint32_t K(const RValue& v) { return v.kind & KIND_MASK; }

// Tests the unmasked kind: a plain number is read directly, and everything else takes the general
// conversion.
inline double RealOf(const RValue& r) { return r.kind == KIND_NUMBER ? r.val : REAL_RValue_Ex(&r); }

// The old contents are released before the overwrite, or they would leak. The new number is passed
// by value and so is complete before the release, which lets callers compute it from the very
// string being replaced.
void SetNumber(ZVRValue& v, double d) {
    if (KIND_IN_RELEASE_SET(v.kind)) FREE_RValue__Pre(&v);
    v.val = d;
    v.kind = KIND_NUMBER;
}

void SetInt64(ZVRValue& v, int64_t i) {
    if (KIND_IN_RELEASE_SET(v.kind)) FREE_RValue__Pre(&v);
    v.v64 = i;
    v.kind = KIND_INT64;
}

// Integer arithmetic wraps as the processor's does, without undefined behaviour.
inline int32_t Add32(int32_t a, int32_t b) {
    // Unsigned addition wraps by definition: 2147483647 plus 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t Sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t Mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Division and remainder never trap: a zero divisor is reported (division
// only) and gives 0; the most negative value divided by -1 wraps, and its
// remainder is 0.
int32_t Div32(int32_t a, int32_t b) {
    if (b == 0) {
        ZVError("divide by zero");
        return 0;
    }
    // Dividing by -1 is negation, done in unsigned arithmetic: 7 gives -7, while -2147483648,
    // which has no positive counterpart, comes back as itself.
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}
int64_t Div64(int64_t a, int64_t b) {
    if (b == 0) {
        ZVError("divide by zero");
        return 0;
    }
    if (b == -1) return static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(a));
    return a / b;
}
int32_t Mod32(int32_t a, int32_t b) { return (b == 0 || b == -1) ? 0 : a % b; }
int64_t Mod64(int64_t a, int64_t b) { return (b == 0 || b == -1) ? 0 : a % b; }

// A real divisor for a remainder; exactly 0 is reported and then used.
double ModDivisor(const RValue& r) {
    const double d = RealOf(r);
    // If the report returns, fmod with this divisor yields NaN, and the caller stores that as its
    // result.
    if (d == 0.0) ZVError("unable to mod by 0");
    return d;
}

// The error a general path met, until the inline operator raises it. Only
// the code between the two runs meanwhile (the operator's own copies).
thread_local std::exception_ptr t_heldError;

// Runs a general path's body; an exception it throws is held, not passed on:
// true then.
template <class Body>
bool HoldError(Body&& body) noexcept {
    try {
        body();
        return false;
    } catch (...) {
        // There is one slot per thread, so a second failure before the first is raised replaces
        // it.
        t_heldError = std::current_exception();
        return true;
    }
}

ZVRValue& Scratch() {
    // One value per thread stands in for an element that does not exist. Each call empties it
    // first, so what was written through an earlier reference is gone after the next call.
    static thread_local ZVRValue scratch;
    FREE_RValue(&scratch);
    return scratch;
}

}  // namespace

bool ZVRealOfCopy(const RValue* v, double* out) noexcept {
    // When this returns true, *out has not been written.
    return HoldError([&] { *out = RealOf(*v); });
}

bool ZVNumberOpErrorCopy(const char* op, const RValue* number, const RValue* r) noexcept {
    // Returns true if the report threw; false means it came back and the caller carries on.
    return HoldError([&] { ZVOpError(op, *number, *r); });
}

ZVRValue& ZVRValue::operator=(ZVObjectBase* object) {
    // The old contents go first, while kind and payload still describe them. The collector is told
    // about the object once it is stored, together with the current top of the context stack, so
    // the right context must have been pushed before.
    if (KIND_IN_RELEASE_SET(kind)) FREE_RValue__Pre(this);
    kind = KIND_STRUCT;
    pObj = object;
    DeterminePotentialRoot(GetContextStackTop(), object);
    return *this;
}

// An integer is widened by its operand: int32 5 plus a number 0.5 becomes the number 5.5, and plus
// an int64 becomes an int64. Other operands are converted to the integer type already held. A
// string accepts just another string. Kinds without a case report an error and leave the value
// unchanged if the report returns.
ZVRValue& ZVRValue::AddSlow(const RValue& r) {
    const uint32_t rk = K(r);
    switch (K(*this)) {
        case KIND_STRING:
            if (rk == KIND_STRING)
                ZVKTL_AddString(*this, static_cast<const ZVRValue&>(r));
            else
                ZVError("unable to add a number to string");
            return *this;
        case KIND_INT32:
            if (rk == KIND_INT64)
                SetInt64(*this, Add64(v32, r.v64));
            else if (rk == KIND_NUMBER)
                SetNumber(*this, v32 + r.val);
            else
                v32 = Add32(v32, INT32_RValue(&r));
            return *this;
        case KIND_INT64:
            if (rk == KIND_NUMBER)
                SetNumber(*this, static_cast<double>(v64) + r.val);
            else
                v64 = Add64(v64, INT64_RValue(&r));
            return *this;
        case KIND_BOOL:
            // A boolean already stores its value as a real, so changing the kind is the whole
            // conversion.
            kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            val += RealOf(r);
            return *this;
        default:
            ZVOpError("+=", *this, r);
            return *this;
    }
}

// Unlike addition, a string on the left is converted to a number and the result replaces it.
// Integers widen by the same rules as in AddSlow.
ZVRValue& ZVRValue::SubSlow(const RValue& r) {
    const uint32_t rk = K(r);
    switch (K(*this)) {
        case KIND_STRING:
            SetNumber(*this, REAL_RValue_Ex(this) - RealOf(r));
            return *this;
        case KIND_INT32:
            if (rk == KIND_INT64)
                SetInt64(*this, Sub64(v32, r.v64));
            else if (rk == KIND_NUMBER)
                SetNumber(*this, v32 - r.val);
            else
                v32 = Sub32(v32, INT32_RValue(&r));
            return *this;
        case KIND_INT64:
            if (rk == KIND_NUMBER)
                SetNumber(*this, static_cast<double>(v64) - r.val);
            else
                v64 = Sub64(v64, INT64_RValue(&r));
            return *this;
        case KIND_BOOL:
            kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            val -= RealOf(r);
            return *this;
        default:
            ZVOpError("-=", *this, r);
            return *this;
    }
}

ZVRValue& ZVRValue::MulSlow(const RValue& r) {
    const uint32_t rk = K(r);
    // This comes before the switch because it depends on the right operand. The string has to be
    // on the right: with a string on the left the switch ends in the operator error.
    if ((kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL) && rk == KIND_STRING) {
        // A number times a string repeats the string.
        ZVDuplicateMultiply(this, &r);
        return *this;
    }
    switch (K(*this)) {
        case KIND_INT32:
            if (rk == KIND_INT64)
                SetInt64(*this, Mul64(v32, r.v64));
            else if (rk == KIND_INT32)
                v32 = Mul32(v32, r.v32);
            else
                SetNumber(*this, v32 * RealOf(r));
            return *this;
        case KIND_INT64:
            if (rk == KIND_INT64)
                v64 = Mul64(v64, r.v64);
            else if (rk == KIND_INT32)
                v64 = Mul64(v64, r.v32);
            else
                SetNumber(*this, static_cast<double>(v64) * RealOf(r));
            return *this;
        case KIND_BOOL:
            kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            val *= RealOf(r);
            return *this;
        default:
            ZVOpError("*=", *this, r);
            return *this;
    }
}

// Two integers divide as integers, so 7 / 2 gives 3, while 7 / 2.0 gives 3.5. A zero integer
// divisor is reported by Div32 or Div64 and yields 0; a zero real divisor follows floating-point
// rules and gives an infinity or NaN.
ZVRValue& ZVRValue::DivSlow(const RValue& r) {
    const uint32_t rk = K(r);
    switch (K(*this)) {
        case KIND_STRING:
            SetNumber(*this, REAL_RValue_Ex(this) / RealOf(r));
            return *this;
        case KIND_INT32:
            if (rk == KIND_INT64)
                SetInt64(*this, Div64(v32, r.v64));
            else if (rk == KIND_INT32)
                v32 = Div32(v32, r.v32);
            else
                SetNumber(*this, v32 / RealOf(r));
            return *this;
        case KIND_INT64:
            // Pointers are refused by name, since the last branch would otherwise pass them to the
            // conversion to a real.
            if (rk == KIND_PTR)
                ZVOpError("/=", *this, r);
            else if (rk == KIND_INT64)
                v64 = Div64(v64, r.v64);
            else if (rk == KIND_INT32)
                v64 = Div64(v64, r.v32);
            else
                SetNumber(*this, static_cast<double>(v64) / RealOf(r));
            return *this;
        case KIND_BOOL:
            kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            if (rk == KIND_PTR)
                ZVOpError("/=", *this, r);
            else
                val /= RealOf(r);
            return *this;
        default:
            ZVOpError("/=", *this, r);
            return *this;
    }
}

// Both the integer remainder and fmod take the sign of the left operand: -7 by 3 gives -1. An
// integer pair with a zero divisor gives 0 without a report, whereas a divisor read as a real goes
// through ModDivisor and is reported.
ZVRValue& ZVRValue::ModSlow(const RValue& r) {
    const uint32_t rk = K(r);
    switch (K(*this)) {
        case KIND_STRING: {
            // The divisor is read first, so its errors appear before those of converting the
            // string on the left.
            const double d = ModDivisor(r);
            SetNumber(*this, std::fmod(REAL_RValue_Ex(this), d));
            return *this;
        }
        case KIND_INT32:
            if (rk == KIND_PTR) {
                ZVOpError("%=", *this, r);
            } else if (rk == KIND_INT64) {
                SetInt64(*this, Mod64(v32, r.v64));
            } else if (rk == KIND_INT32) {
                v32 = Mod32(v32, r.v32);
            } else {
                const double d = ModDivisor(r);
                SetNumber(*this, std::fmod(static_cast<double>(v32), d));
            }
            return *this;
        case KIND_INT64:
            if (rk == KIND_PTR) {
                ZVOpError("%=", *this, r);
            } else if (rk == KIND_INT64) {
                v64 = Mod64(v64, r.v64);
            } else if (rk == KIND_INT32) {
                v64 = Mod64(v64, r.v32);
            } else {
                const double d = ModDivisor(r);
                SetNumber(*this, std::fmod(static_cast<double>(v64), d));
            }
            return *this;
        case KIND_BOOL:
            kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            if (rk == KIND_PTR) {
                ZVOpError("%=", *this, r);
            } else {
                const double d = ModDivisor(r);
                val = std::fmod(val, d);
            }
            return *this;
        default:
            ZVOpError("%=", *this, r);
            return *this;
    }
}

// Adds a plain C++ scalar: isInt chooses n, otherwise x counts and n is ignored. An integer value
// keeps its type for n and becomes a number for x.
ZVRValue& ZVRValue::AddScalarSlow(int n, bool isInt, double x) {
    switch (K(*this)) {
        case KIND_STRING:
            ZVError("unable to add a number to string");
            return *this;
        case KIND_INT32:
            if (isInt)
                v32 = Add32(v32, n);
            else
                SetNumber(*this, v32 + x);
            return *this;
        case KIND_INT64:
            if (isInt)
                v64 = Add64(v64, n);
            else
                SetNumber(*this, static_cast<double>(v64) + x);
            return *this;
        case KIND_BOOL:
            kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            val += isInt ? n : x;
            return *this;
        default:
            // The scalar is wrapped as a number value, because the error message needs two values
            // to print.
            ZVOpError("+=", *this, ZVRValue(isInt ? static_cast<double>(n) : x));
            return *this;
    }
}

namespace {

// Adds by in place, keeping integers integral and wrapping at their limits. A string is replaced
// by its numeric value plus by, although AddScalarSlow refuses to add a number to a string.
ZVRValue& Step(ZVRValue& v, int by, const char* op) {
    switch (K(v)) {
        case KIND_STRING:
            SetNumber(v, REAL_RValue_Ex(&v) + by);
            break;
        case KIND_INT32:
            v.v32 = Add32(v.v32, by);
            break;
        case KIND_INT64:
            v.v64 = Add64(v.v64, by);
            break;
        case KIND_BOOL:
            v.kind = KIND_NUMBER;
            [[fallthrough]];
        case KIND_NUMBER:
            v.val += by;
            break;
        default:
            // A step has no second operand, so the message shows the value on both sides.
            ZVOpError(op, v, v);
            break;
    }
    return v;
}

}  // namespace

ZVRValue& ZVRValue::StepSlow(int by) { return Step(*this, by, by > 0 ? "++" : "--"); }

// A null result means an error is held and must be raised. Otherwise the pointer leads to the
// array's own storage, to the scratch value, or to this value itself when it is no array and the
// report returned.
ZVRValue* ZVRValue::IndexSlow(int i) noexcept {
    ZVRValue* element = nullptr;
    const bool raised = HoldError([&] {
        if (K(*this) == KIND_ARRAY && pRefArray != nullptr) {
            RefDynamicArrayOfRValue* a = pRefArray;
            // Valid indexes run from 0 to m_length - 1: in an array of length 3, index 3 is
            // already out of bounds.
            if (i >= 0 && i < a->m_length) {
                element = static_cast<ZVRValue*>(&a->m_items[i]);
                return;
            }
            ZVError("index out of bounds request %d maximum size is %d", i, a->m_length);
            // When the report does not end the call the read yields undefined.
            element = &Scratch();
            return;
        }
        ZVError("trying to index variable that is not an array");
        element = this;
    });
    return raised ? nullptr : element;
}

ZVRValue* ZVRValue::StoreSlow(int i) noexcept {
    ZVRValue* element = nullptr;
    const bool raised = HoldError([&] {
        RValue* stored = ARRAY_LVAL_RValue(this, i);
        // pRefArray is read after ARRAY_LVAL_RValue, so the holder pushed belongs to the array as
        // that call left it. The entry is pushed even when the store was refused, and it stays on
        // the context stack when this returns, so the caller has to balance it.
        PushContextStack(pRefArray ? pRefArray->m_holder : nullptr);
        // A store the array refuses (negative index, immutable array) goes to a scratch value.
        element = stored ? static_cast<ZVRValue*>(stored) : &Scratch();
    });
    return raised ? nullptr : element;
}

// An error must be held on this thread, since rethrowing a null exception_ptr is undefined. The
// local keeps the exception alive while the slot is cleared, and clearing must come before the
// rethrow because nothing after it runs.
void ZVRaiseHeldError() {
    std::exception_ptr error = std::move(t_heldError);
    t_heldError = nullptr;
    std::rethrow_exception(error);
}

// Works in place: v is both the left operand and the result. On failure v is emptied to undefined
// and true is returned, whereas SlowApply leaves its value as the failed operation left it. An op
// outside the listed ones changes nothing and returns false.
bool ZVBinaryApply(int op, RValue* v, const RValue* r) noexcept {
    ZVRValue& value = static_cast<ZVRValue&>(*v);
    try {
        switch (static_cast<ZVArith>(op)) {
            case ZVArith::Add:
                value += *r;
                break;
            case ZVArith::Sub:
                value -= *r;
                break;
            case ZVArith::Mul:
                value *= *r;
                break;
            case ZVArith::Div:
                value /= *r;
                break;
            case ZVArith::Mod:
                value %= *r;
                break;
        }
    } catch (...) {
        t_heldError = std::current_exception();
        // The result is dropped: what the value holds goes back here.
        if (KIND_IN_RELEASE_SET(value.kind)) FREE_RValue__Pre(&value);
        // Payload and kind are both overwritten, so no pointer to the released contents stays
        // behind.
        value.v64 = 0;
        value.kind = KIND_UNDEFINED;
        return true;
    }
    return false;
}

void ZVOpError(const char* op, const RValue& l, const RValue& r) {
    // The builders own the operand texts and free them in their destructors, also when ZVError
    // leaves by an exception.
    ZVStrBuilder lhs;
    ZVStrBuilder rhs;
    lhs << l;
    rhs << r;
    ZVError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, lhs.c_str(),
            static_cast<int>(l.kind & KIND_MASK), rhs.c_str(), static_cast<int>(r.kind & KIND_MASK));
}

// Uses the math epsilon rather than the data-structure precision. With 1e-05, the values 1.0 and
// 1.000005 compare equal. A relational operator passes true, which turns impossible comparisons
// into errors.
int ZVCompareOperands(const RValue& l, const RValue& r, bool relational) {
    return ZVCompareVal(&l, &r, g_KTLMathEpsilon, relational);
}

ZVStrBuilder::~ZVStrBuilder() {
    ZVFree(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_length = 0;
}

// Returns the write position with room for at least n bytes, in which the caller must count its
// terminating zero. It does not advance m_length, and the pointer holds until the buffer grows
// again. An empty builder asked for 11 bytes allocates 11 * 3 / 2 = 16.
char* ZVStrBuilder::ensureSpace(int n) {
    if (m_capacity - m_length - 1 < n) {
        int64_t grown = int64_t{m_capacity ? m_capacity : n} * 3 / 2;
        // Growing by half may not cover a long append: with capacity 16, length 10 and n = 40, 24
        // is below 50, so the new size becomes 75.
        if (grown < int64_t{n} + m_length) grown = (int64_t{n} + m_length) * 3 / 2;
        char* block = static_cast<char*>(ZVAlloc(static_cast<size_t>(grown)));
        if (m_buffer) {
            std::memcpy(block, m_buffer, static_cast<size_t>(m_capacity));
            ZVFree(m_buffer);
        } else {
            block[0] = '\0';
        }
        m_buffer = block;
        m_capacity = static_cast<int32_t>(grown);
    }
    return m_buffer + m_length;
}

ZVStrBuilder& ZVStrBuilder::operator<<(const RValue& v) {
    ValueTextBuffer text(256);
    text.Append(&v);
    const int len = static_cast<int>(text.Length());
    char* at = ensureSpace(len + 1);
    // The zero is copied along but not counted in m_length, so the text stays terminated and the
    // next append starts on top of that zero.
    std::memcpy(at, text.Text(), static_cast<size_t>(len) + 1);
    m_length += len;
    return *this;
}

void ZVRetainCopy(const RValue* v) noexcept {
    // The assignment copies the bits alone; the post-copy step then runs on the local, so the
    // const source is not written through.
    RValue copy = *v;
    COPY_RValue_do__Post(&copy, &copy);
}

// Makes no KIND_IN_RELEASE_SET test of its own, unlike the other release points here, so the
// caller should pass just a kind that needs releasing.
void ZVReleaseCopy(RValue* v) noexcept { FREE_RValue__Pre(v); }

bool ZVAssignCopy(RValue* dst, const RValue* src) noexcept {
    return HoldError([&] {
        // The kind is saved before the release because the copy step needs to know what dst used
        // to be. src is read after that release, so it has to remain readable once the old
        // contents of dst are gone.
        const uint32_t oldKind = dst->kind;
        if (KIND_IN_RELEASE_SET(oldKind)) FREE_RValue__Pre(dst);
        COPY_RValue__AfterRelease(dst, oldKind, src);
    });
}

int ZVCompareCopies(const RValue* l, const RValue* r, bool relational) noexcept {
    int c = 0;
    // The marker shares the return value with real orderings, so callers test for it before using
    // the sign.
    if (HoldError([&] { c = ZVCompareVal(l, r, g_KTLMathEpsilon, relational); })) return kZVCompareRaised;
    // An ordering that happens to read as the marker keeps its sign.
    return c == kZVCompareRaised ? -1 : c;
}

// The single noexcept entry to the slow operators: true means an error is held, and the result is
// otherwise found in self.
bool ZVRValue::SlowApply(SlowOp op, RValue* self, const RValue* operand) noexcept {
    return HoldError([&] { ApplyGeneral(op, self, operand); });
}

// Unpacks the operand according to op. The arithmetic operations take it as a full value, while
// AddInt and Step read just its v32 and AddReal just its val, without looking at its kind. The
// returned references are ignored, as each operation changes self in place.
void ZVRValue::ApplyGeneral(SlowOp op, RValue* self, const RValue* operand) {
    ZVRValue& v = static_cast<ZVRValue&>(*self);
    const RValue& r = *operand;
    switch (op) {
        case SlowOp::Add:
            v.AddSlow(r);
            break;
        case SlowOp::Sub:
            v.SubSlow(r);
            break;
        case SlowOp::Mul:
            v.MulSlow(r);
            break;
        case SlowOp::Div:
            v.DivSlow(r);
            break;
        case SlowOp::Mod:
            v.ModSlow(r);
            break;
        case SlowOp::AddInt:
            v.AddScalarSlow(r.v32, true, 0.0);
            break;
        case SlowOp::AddReal:
            v.AddScalarSlow(0, false, r.val);
            break;
        case SlowOp::Step:
            v.StepSlow(r.v32);
            break;
    }
}
