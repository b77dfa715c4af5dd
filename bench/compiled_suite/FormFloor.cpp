// Yardsticks for two of the compiled suite's workloads: the least their
// compiled form can cost, with nothing of the runtime but what that form and
// the value rules require.
//
// fib: a 16-byte tagged number with a destructor that tests its kind, the
// argument read where the caller holds it (the script writes none of its
// arguments; an argument not passed reads as undefined), the script's calls
// of itself made straight to its body with the result made a number first
// (the outer call by id through the table of compiled scripts, slot
// checked), comparison with the tolerance, assignment that tests both kinds
// for a reference to release, and an out-of-line slow path behind every
// operation, which may raise an error as an exception. No context stack, no
// general call, no collector.
//
// loops and arrays: the loop's counter and sum kept in memory across the
// body, as a number live into an exception's clean-up is (no call-preserved
// vector register exists to keep it in), with the body's arithmetic done on
// plain doubles and integers: no kind tests, no slow paths. The arrays'
// elements are plain doubles written once into a block of their final size
// (no growth at all, which no array filled in order can better).
#include "bench/compiled_suite/FormFloor.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kNumber = 0;
constexpr uint32_t kUndefined = 5;
// Kinds whose values hold a reference to release (as the runtime's set).
constexpr uint32_t kReleaseMask = 0x846;
// A kind no value here takes: the slow paths raise on it, so the compiler
// must keep every value where an exception's clean-up can find it.
constexpr uint32_t kRaising = 7;

struct Value {
    double d = 0;
    uint32_t flags = 0;
    uint32_t kind = kUndefined;

    Value() = default;
    explicit Value(double x) : d(x), kind(kNumber) {}
    // Field by field, as the runtime's values copy: a copy as one 16-byte
    // block would make the kind's read wait on a store it cannot forward.
    Value(const Value& o) : d(o.d), flags(o.flags), kind(o.kind) {}
    Value& operator=(const Value& o) {
        if ((((kReleaseMask >> (kind & 31)) | (kReleaseMask >> (o.kind & 31))) & 1) != 0) return Assign(o);
        d = o.d;
        flags = o.flags;
        kind = o.kind;
        return *this;
    }
    [[gnu::noinline, gnu::cold]] Value& Assign(const Value& o);
    ~Value() {
        if ((kReleaseMask >> (kind & 31)) & 1) Release(*this);
    }
    [[gnu::noinline, gnu::cold]] static void Release(const Value& v) noexcept;
};

Value& Value::Assign(const Value& o) {
    if (o.kind == kRaising) throw std::runtime_error("assign");
    d = o.d;
    flags = o.flags;
    kind = o.kind;
    return *this;
}

// A value's reference released (here: nothing to release).
void Value::Release(const Value& v) noexcept {
    if (v.kind == kRaising) v.Release(v);
}

[[gnu::noinline, gnu::cold]] bool SlowLess(const Value& a, double b) {
    if (a.kind == kRaising) throw std::runtime_error("compare");
    return a.d < b;
}
[[gnu::noinline, gnu::cold]] Value SlowSub(const Value& a, double b) {
    if (a.kind == kRaising) throw std::runtime_error("subtract");
    return Value(a.d - b);
}
[[gnu::noinline, gnu::cold]] Value SlowAdd(const Value& a, const Value& b) {
    if (a.kind == kRaising) throw std::runtime_error("add");
    return Value(a.d + b.d);
}

double g_epsilon = 1e-5;
// Less by more than the comparison tolerance.
inline bool Less(const Value& a, double b) {
    if (a.kind != kNumber) return SlowLess(a, b);
    const double d = a.d - b;
    return d < 0.0 && !(-d <= g_epsilon);
}
inline Value Sub(const Value& a, double b) { return a.kind == kNumber ? Value(a.d - b) : SlowSub(a, b); }
inline Value Add(const Value& a, const Value& b) {
    return (a.kind | b.kind) == kNumber ? Value(a.d + b.d) : SlowAdd(a, b);
}

using Function = Value& (*)(Value& result, int argc, Value** argv);
Function g_functions[1];
uint32_t g_functionCount = 1;
constexpr int kFirstId = 100000;
int g_fibId = kFirstId;

[[gnu::noinline, gnu::cold]] Value& SlowCall(Value& result, int, int, Value**) {
    throw std::runtime_error("call");
    return result;
}

// A call straight to a known body: the result made a number first.
inline Value& CallBody(Function body, Value& result, int argc, Value** argv) {
    if ((kReleaseMask >> (result.kind & 31)) & 1) Value::Release(result);
    result.d = 0;
    result.flags = 0;
    result.kind = kNumber;
    body(result, argc, argv);
    return result;
}

// A call by id: the table's slot checked, then the call of its body.
inline Value& Call(Value& result, int argc, int id, Value** argv) {
    const uint32_t slot = static_cast<uint32_t>(id) - static_cast<uint32_t>(kFirstId);
    if (slot < g_functionCount) {
        const Function body = g_functions[slot];
        if (body != nullptr) return CallBody(body, result, argc, argv);
    }
    return SlowCall(result, argc, id, argv);
}

const Value g_undefined;

Value& Fib(Value& result, int argc, Value** argv) {
    const Value& n = argc > 0 ? *argv[0] : g_undefined;
    if (Less(n, 2)) {
        result = n;
        return result;
    }
    Value t0;
    Value t1;
    Value a0 = Sub(n, 1);
    Value* args0[1] = {&a0};
    CallBody(&Fib, t0, 1, args0);
    Value a1 = Sub(n, 2);
    Value* args1[1] = {&a1};
    CallBody(&Fib, t1, 1, args1);
    result = Add(t0, t1);
    return result;
}

}  // namespace

double FibFormFloor(int n) {
    g_functions[0] = &Fib;
    Value result;
    Value a(static_cast<double>(n));
    Value* args[1] = {&a};
    Call(result, 1, g_fibId, args);
    return result.d;
}

// for (i = 1; i <= n; i++) s += (i % 7) * 0.5, with `i` and `s` in memory.
double LoopsFormFloor(int n) {
    double s = 0;
    double i = 1;
    const double limit = n;
    for (;;) {
        asm volatile("" : "+m"(i), "+m"(s));
        if (!(i <= limit)) break;
        s += static_cast<double>(static_cast<int64_t>(i) % 7) * 0.5;
        asm volatile("" : "+m"(i), "+m"(s));
        i += 1;
    }
    return s;
}

// a[i] = (i + 1) * 2 for i < n, then s += a[i] ten times over, with the
// loops' counters and `s` in memory.
double ArraysFormFloor(int n) {
    std::vector<double> a;
    a.reserve(static_cast<size_t>(n));
    for (double i = 0; i < n; i += 1) a.push_back((i + 1) * 2);
    double s = 0;
    for (double r = 0; r < 10; r += 1) {
        for (double i = 0;;) {
            asm volatile("" : "+m"(i), "+m"(s));
            if (!(i < n)) break;
            s += a[static_cast<size_t>(i)];
            asm volatile("" : "+m"(i), "+m"(s));
            i += 1;
        }
    }
    return s;
}
