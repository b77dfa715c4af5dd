// Runs one handler on a value stack of its own: the operands are pushed as
// the instruction's types say, and the outcome is the error the handler
// raised, or the value it left and where.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/vm/VMTestSupport.h"

// An operand or an expected result of a given stack type.
struct Val {
    int type = VMT_DOUBLE;
    double d = 0;
    int64_t l = 0;  // int, long and bool payloads
    std::string s;
    RValue v{};             // a variable
    bool nan = false;       // an expected NaN
    bool noRecord = false;  // a string variable pushed with no record at all
};

inline Val D(double d) {
    Val x;
    x.type = VMT_DOUBLE;
    x.d = d;
    x.nan = std::isnan(d);
    return x;
}
inline Val F(float f) {
    Val x;
    x.type = VMT_FLOAT;
    x.d = f;
    return x;
}
inline Val I(int64_t i) {
    Val x;
    x.type = VMT_INT;
    x.l = i;
    return x;
}
inline Val L(int64_t l) {
    Val x;
    x.type = VMT_LONG;
    x.l = l;
    return x;
}
inline Val B(int64_t b) {
    Val x;
    x.type = VMT_BOOL;
    x.l = b;
    return x;
}
inline Val S(const char* text) {
    Val x;
    x.type = VMT_STRING;
    x.s = text;
    return x;
}
inline Val V(RValue v) {
    Val x;
    x.type = VMT_VARIABLE;
    x.v = v;
    return x;
}
inline Val VNum(double d) { return V(Number(d)); }
inline Val VBool(double d) {
    RValue v = Number(d);
    v.kind = KIND_BOOL;
    return V(v);
}
inline Val VInt(int32_t i) {
    RValue v = Kind(KIND_INT32);
    v.v32 = i;
    return V(v);
}
inline Val VLong(int64_t l) { return V(Kind(KIND_INT64, l)); }
// A string variable; the text is made when the value is pushed.
inline Val VStr(const char* text) {
    Val x = V(Kind(KIND_STRING));
    x.s = text;
    return x;
}
// A string variable whose record is null, as some containers hand them out.
inline Val VStrNoRecord() {
    Val x = V(Kind(KIND_STRING));
    x.noRecord = true;
    return x;
}

struct Outcome {
    std::string error;
    Val value;
    int depth = 0;  // bytes from the result to the end of the stack
};

class OpcodeHarness {
public:
    // Pushes the operands (left first) and runs handler `op` with `word`.
    Outcome Run(uint32_t word, const std::vector<Val>& operands, int expectedType) {
        uint8_t* end = m_stack + sizeof m_stack;
        uint8_t* sp = end;
        std::vector<std::pair<uint8_t*, int>> pushed;
        for (const Val& x : operands) {
            sp = Push(sp, x);
            pushed.emplace_back(sp, x.type);
        }
        VMExec e{};
        e.pStack = m_stack;
        e.stackSize = int32_t(sizeof m_stack);
        e.pBP = end;
        e.bufferSize = 1 << 20;
        Outcome out;
        try {
            uint8_t* r = g_instructions[(word >> 24) & 31](word, sp, nullptr, &e);
            out.depth = int(end - r);
            out.value = Read(r, expectedType);
        } catch (const ZVKTLException& ex) {
            out.error = ex.message();
            // A handler that reports leaves its operands where they were.
            for (auto& [p, type] : pushed) Release(p, type);
        }
        return out;
    }

private:
    static uint8_t* Push(uint8_t* sp, const Val& x) {
        switch (x.type) {
            case VMT_DOUBLE:
                sp -= 8;
                VMStore<double>(sp, x.d);
                break;
            case VMT_FLOAT:
                sp -= 4;
                VMStore<float>(sp, float(x.d));
                break;
            case VMT_INT:
            case VMT_BOOL:
                sp -= 4;
                VMStore<int32_t>(sp, int32_t(x.l));
                break;
            case VMT_LONG:
                sp -= 8;
                VMStore<int64_t>(sp, x.l);
                break;
            case VMT_STRING:
                sp -= 8;
                VMStore<RefString*>(sp, new RefString(x.s.c_str()));
                break;
            default: {
                RValue v = x.v;
                if (KIND_OF(&v) == KIND_STRING && !v.pRefString && !x.noRecord) ZVCreateString(&v, x.s.c_str());
                sp -= 16;
                VMStoreValue(sp, v);
                break;
            }
        }
        return sp;
    }
    static void Release(uint8_t* p, int type) {
        if (type == VMT_STRING) {
            if (RefString* s = VMLoad<RefString*>(p)) s->dec();
        } else if (type == VMT_VARIABLE) {
            RValue v = VMLoadValue(p);
            FREE_RValue(&v);
        }
    }
    static Val Read(uint8_t* p, int type) {
        Val x;
        x.type = type;
        switch (type) {
            case VMT_DOUBLE:
                x.d = VMLoad<double>(p);
                break;
            case VMT_FLOAT:
                x.d = VMLoad<float>(p);
                break;
            case VMT_INT:
            case VMT_BOOL:
                x.l = VMLoad<int32_t>(p);
                break;
            case VMT_LONG:
                x.l = VMLoad<int64_t>(p);
                break;
            case VMT_STRING: {
                RefString* s = VMLoad<RefString*>(p);
                x.s = s && s->get() ? s->get() : "";
                if (s) s->dec();
                break;
            }
            default: {
                RValue v = VMLoadValue(p);
                x.v = v;
                if (KIND_OF(&v) == KIND_STRING) x.s = RValueStringText(&v);
                FREE_RValue(&v);
                break;
            }
        }
        return x;
    }

    alignas(16) uint8_t m_stack[512] = {};
};

// Compares an outcome with the expected error or value.
inline void ExpectOutcome(const Outcome& out, const std::string& error, const Val& expected, const std::string& what) {
    if (!error.empty()) {
        EXPECT_EQ(out.error, error) << what;
        return;
    }
    ASSERT_EQ(out.error, "") << what;
    EXPECT_EQ(out.depth, ParamSizeOnStack(expected.type)) << what << ": the result's place";
    const Val& got = out.value;
    switch (expected.type) {
        case VMT_DOUBLE:
        case VMT_FLOAT:
            if (expected.nan)
                EXPECT_TRUE(std::isnan(got.d)) << what;
            else
                EXPECT_EQ(got.d, expected.d) << what;
            break;
        case VMT_STRING:
            EXPECT_EQ(got.s, expected.s) << what;
            break;
        case VMT_VARIABLE:
            EXPECT_EQ(KIND_OF(&got.v), KIND_OF(&expected.v)) << what << ": kind";
            switch (KIND_OF(&expected.v)) {
                case KIND_NUMBER:
                case KIND_BOOL:
                    EXPECT_EQ(got.v.val, expected.v.val) << what;
                    break;
                case KIND_INT32:
                    EXPECT_EQ(got.v.v32, expected.v.v32) << what;
                    break;
                case KIND_STRING:
                    EXPECT_EQ(got.s, expected.s) << what;
                    break;
                default:
                    EXPECT_EQ(got.v.v64, expected.v.v64) << what;
                    break;
            }
            break;
        default:
            EXPECT_EQ(got.l, expected.l) << what;
            break;
    }
}
