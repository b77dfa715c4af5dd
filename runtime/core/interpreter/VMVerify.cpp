// The check of untrusted bytecode: each opcode's stack effect per operand type
// follows its handler (VMStack.cpp, VMArith.cpp, VMCalls.cpp, VMLoop.cpp).
#include "runtime/core/interpreter/VMVerify.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/interpreter/VMInternal.h"

namespace {

// What a slot of the value stack holds.
enum SlotKind : uint8_t {
    SK_DOUBLE = VMT_DOUBLE,
    SK_FLOAT = VMT_FLOAT,
    SK_INT = VMT_INT,
    SK_LONG = VMT_LONG,
    SK_BOOL = VMT_BOOL,
    SK_VALUE = VMT_VARIABLE,
    SK_STRING = VMT_STRING,
    SK_WITH,  // a `with` record (24 to 40 bytes of saved self, other and targets)
};

struct Slot {
    SlotKind kind = SK_VALUE;
    bool known = false;  // an int whose value the code pushed as a constant
    int32_t value = 0;
    bool operator==(const Slot& o) const { return kind == o.kind && known == o.known && (!known || value == o.value); }
};
using Stack = std::vector<Slot>;

constexpr uint32_t kOperandFlag = 0x40000000u;
constexpr uint32_t kFirstBreakWord = 0xFF000000u;
constexpr uint32_t kLeaveWithType = 0xF0;
constexpr uint32_t kPushEnvFromValue = 0x00800000u;
constexpr uint32_t kDupSwapBit = 0x8000u;
// Variable reference operand bits.
constexpr uint32_t kRefNoIndex = 0x80000000u;
constexpr uint32_t kRefInstanceId = 0x40000000u;
constexpr uint32_t kRefImmediateScope = 0x20000000u;
constexpr uint32_t kRefPrepare = 0x10000000u;
// Scope codes that take values from the stack, and the locals' scope.
constexpr int kScopeStackTop = -9;
constexpr int kScopeContainer = -10;
constexpr int kScopeLocal = -7;
constexpr int kInstanceIdBase = 100000;
// Call ids: built-ins below the first, scripts up to the last, extensions above.
constexpr int32_t kFirstScriptId = 100000;
constexpr int32_t kScriptFromArgumentId = 499999;
// The word the release loop gives its own handler (store to a local).
constexpr uint32_t kPopLocalMask = 0x40FFFFFFu;
constexpr uint32_t kPopLocalForm = 0x4055FFF9u;
// Break sub-operations.
enum BreakOp : uint16_t {
    BK_STOP = 0,
    BK_CHECK_INDEX = 0xFFFF,
    BK_PUSH_ELEMENT = 0xFFFE,
    BK_POP_ELEMENT = 0xFFFD,
    BK_PUSH_CONTAINER = 0xFFFC,
    BK_SET_OWNER = 0xFFFB,
    BK_IS_STATIC_OK = 0xFFFA,
    BK_SET_STATIC = 0xFFF9,
    BK_SAVE_CONTAINER = 0xFFF8,
    BK_RESTORE_CONTAINER = 0xFFF7,
    BK_IS_NULLISH = 0xFFF6,
    BK_PUSH_REF = 0xFFF5,
};
// The most slots the pass keeps copies of at jump targets: code whose
// branches would each carry a deep stack is refused rather than copied.
constexpr size_t kMaxKeptSlots = size_t(1) << 21;
// The deepest stack the pass follows: 1 MiB of 4-byte elements.
constexpr size_t kMaxSlots = size_t(1) << 18;

int SlotBytes(SlotKind k) { return k == SK_WITH ? 0 : ParamSizeOnStack(int(k)); }

// An operand type as its handler reads it from the stack (short reads as int).
bool ReadKind(int type, SlotKind* out) {
    if (type == VMT_SHORT) type = VMT_INT;
    if (type < VMT_DOUBLE || type > VMT_STRING) return false;
    *out = SlotKind(type);
    return true;
}
bool Fits(SlotKind named, SlotKind actual) {
    if (named == actual) return true;
    const bool namedInt = named == SK_INT || named == SK_BOOL;
    const bool actualInt = actual == SK_INT || actual == SK_BOOL;
    return namedInt && actualInt;
}

class Verifier {
public:
    Verifier(const uint8_t* code, size_t size, std::string* why) : m_code(code), m_size(size), m_why(why) {}

    bool Run() {
        if (m_size % 4 != 0) return Fail("the code is not a whole number of words");
        if (m_size > size_t(INT32_MAX)) return Fail("the code is too large");
        Stack stack;
        bool live = true;  // the instruction at `at` is reached by falling through
        for (size_t at = 0; at < m_size;) {
            m_at = at;
            const uint32_t word = Word(at);
            const size_t length = size_t(VMInstructionLength(word));
            if (at + length > m_size) return Fail("an instruction runs past the end");
            const size_t next = at + length;
            if (!Arrive(at, stack, live)) return false;
            m_next = next;
            if (live) {
                if (!Step(word, stack, &live)) return false;
                if (stack.size() > kMaxSlots) return Fail("the code pushes more than the check follows");
            }
            at = next;
        }
        m_at = m_size;
        if (!Arrive(m_size, stack, live)) return false;
        if (live && !Ends(stack)) return false;
        // Every target at or before the end was met on the way unless it lies inside an instruction.
        if (!m_pending.empty()) return Fail("a jump lands inside an instruction");
        return true;
    }

private:
    uint32_t Word(size_t at) const { return VMLoad<uint32_t>(m_code + at); }

    bool Fail(const char* what) {
        if (m_why) *m_why = std::string(what) + " (at byte " + std::to_string(m_at) + ")";
        return false;
    }

    // Merges what jumps brought to `at` with the fall-through stack.
    bool Arrive(size_t at, Stack& stack, bool& live) {
        auto it = m_pending.find(int64_t(at));
        if (it == m_pending.end()) return true;
        Stack jumped = std::move(it->second);
        m_pending.erase(it);
        if (!live) {
            stack = std::move(jumped);
            live = true;
            return true;
        }
        return Merge(stack, jumped);
    }

    // Two paths meet: the layouts must agree; a constant stays known only where both agree.
    bool Merge(Stack& into, const Stack& from) {
        if (into.size() != from.size()) return Fail("paths meet with stacks of different depth");
        for (size_t i = 0; i < into.size(); ++i) {
            if (into[i].kind != from[i].kind) return Fail("paths meet with different stack layouts");
            if (!(into[i] == from[i])) into[i].known = false;
        }
        return true;
    }

    bool JumpTo(int64_t target, const Stack& stack) {
        if (target <= int64_t(m_at)) return Fail("a jump goes back");
        if (target > int64_t(m_size) || target % 4 != 0) return Fail("a jump lands outside the code");
        m_kept += stack.size();
        if (m_kept > kMaxKeptSlots) return Fail("the code's jumps carry too much stack");
        auto it = m_pending.find(target);
        if (it == m_pending.end()) {
            m_pending.emplace(target, stack);
            return true;
        }
        return Merge(it->second, stack);
    }

    // Where the execution ends its result is taken from the top when there
    // is room for a value, so the top must be a whole value.
    bool Ends(const Stack& stack) {
        if (stack.empty() || stack.back().kind == SK_VALUE) return true;
        return Fail("the code ends without a value on top of the stack");
    }

    bool Pop(Stack& stack, SlotKind named, Slot* out = nullptr) {
        if (stack.empty()) return Fail("an instruction pops more than the code pushed");
        if (!Fits(named, stack.back().kind)) return Fail("an operand's type does not match the stack");
        if (out) *out = stack.back();
        stack.pop_back();
        return true;
    }
    bool PopType(Stack& stack, int type, Slot* out = nullptr) {
        SlotKind k = SK_VALUE;
        if (!ReadKind(type, &k)) return Fail("an instruction names a type it does not handle");
        return Pop(stack, k, out);
    }
    static void Push(Stack& stack, SlotKind k) { stack.push_back(Slot{k}); }
    static void PushConstant(Stack& stack, int32_t value) { stack.push_back(Slot{SK_INT, true, value}); }

    // The items a variable reference takes from the stack (DecodeRef); the
    // final scope code in `code`.
    bool TakeReference(uint32_t word, Stack& stack, int* code) {
        *code = VMImmediate(word);
        if (word & kOperandFlag) {
            const uint32_t ref = VMLoad<uint32_t>(m_code + m_at + 4);
            if (!(ref & kRefNoIndex) || (ref & kRefPrepare))
                if (!Pop(stack, SK_INT)) return false;
            if (!(ref & kRefImmediateScope)) {
                Slot scope;
                if (!Pop(stack, SK_INT, &scope)) return false;
                if (!scope.known) return Fail("a scope code on the stack is not a constant");
                *code = scope.value;
            }
            if (ref & kRefInstanceId) *code += kInstanceIdBase;
        }
        if (*code == kScopeStackTop) return Pop(stack, SK_VALUE);
        if (*code == kScopeContainer) return Pop(stack, SK_VALUE) && Pop(stack, SK_VALUE);
        return true;
    }

    bool Step(uint32_t word, Stack& stack, bool* live) {
        if (word >= kFirstBreakWord) return Break(word, stack);
        const int op = int((word >> 24) & 31);
        const int t1 = VMType1(word);
        const int t2 = VMType2(word);
        const bool operand = (word & kOperandFlag) != 0;
        switch (op) {
            case VMO_PUSH:
                return PushOp(word, t1, operand, stack);
            case VMO_PUSHLOCAL:
            case VMO_PUSHGLOBAL:
            case VMO_PUSHBUILTIN:
                if (!operand) return Fail("a variable push has no operand");
                Push(stack, SK_VALUE);
                return true;
            case VMO_PUSHIMMEDIATE:
                PushConstant(stack, VMImmediate(word));
                return true;
            case VMO_POP:
                return PopOp(word, t1, t2, stack);
            case VMO_DUP:
                return Dup(word, t1, stack);
            case VMO_CONV:
                return Conv(t1, t2, stack);
            case VMO_MUL:
            case VMO_DIV:
            case VMO_REM:
            case VMO_MOD:
            case VMO_ADD:
            case VMO_SUB:
            case VMO_AND:
            case VMO_OR:
            case VMO_XOR:
            case VMO_SHL:
            case VMO_SHR:
                return Binary(op, t1, t2, stack);
            case VMO_NEG:
            case VMO_NOT: {
                SlotKind k = SK_VALUE;
                if (t1 == VMT_SHORT || !ReadKind(t1, &k) || k == SK_STRING)
                    return Fail("a unary operation names a type it does not handle");
                Slot s;
                if (!Pop(stack, k, &s)) return false;
                Push(stack, s.kind);
                return true;
            }
            case VMO_SET: {
                if (!PopType(stack, t1) || !PopType(stack, t2)) return false;
                Push(stack, SK_BOOL);
                return true;
            }
            case VMO_BRANCH:
                *live = false;
                return JumpTo(int64_t(m_at) + 4 * int64_t(VMJumpWords(word)), stack);
            case VMO_BRANCHTRUE:
            case VMO_BRANCHFALSE:
                if (!Pop(stack, SK_INT)) return false;
                return JumpTo(int64_t(m_at) + 4 * int64_t(VMJumpWords(word)), stack);
            case VMO_CALL:
                return Call(word, t1, operand, stack);
            case VMO_PUSHENV:
                return PushEnv(word, stack);
            case VMO_POPENV:
                return PopEnv(word, stack);
            case VMO_RET:
            case VMO_EXIT:
                // The code's own frame is the outermost: both end it here.
                *live = false;
                return Ends(stack);
            default:  // VMO_POPNULL and the same entry below the break words
                return PopNull(t1, stack);
        }
    }

    bool PushOp(uint32_t word, int type, bool operand, Stack& stack) {
        if (type == VMT_VARIABLE) {
            int code = 0;
            if (!TakeReference(word, stack, &code)) return false;
            Push(stack, SK_VALUE);
            return true;
        }
        if (type == VMT_SHORT) {
            PushConstant(stack, VMImmediate(word));
            return true;
        }
        if (type > VMT_PATCHSTRING) return Fail("a push names a type it does not handle");
        // The handler reads the constant after the word whether or not the word declares it.
        if (!operand) return Fail("a push has no operand");
        if (type == VMT_INT) {
            PushConstant(stack, VMLoad<int32_t>(m_code + m_at + 4));
            return true;
        }
        Push(stack, type == VMT_PATCHSTRING ? SK_STRING : SlotKind(type));
        return true;
    }

    bool PopOp(uint32_t word, int t1, int t2, Stack& stack) {
        if (t1 == VMT_SHORT) return Shuffle(word, t2, stack);
        if (t1 != VMT_INT && t1 != VMT_VARIABLE) return Fail("a store names a type it does not handle");
        if ((word & kPopLocalMask) == kPopLocalForm) {
            // The release loop stores to a local with its own handler, which
            // neither reads the scope from the stack nor takes an index for a
            // prepared array without one: only forms both handlers agree on run.
            const uint32_t ref = VMLoad<uint32_t>(m_code + m_at + 4);
            if (!(ref & kRefImmediateScope) || ((ref & kRefNoIndex) && (ref & kRefPrepare)))
                return Fail("a store to a local has a form its handlers disagree on");
        }
        const bool isDelete = t1 == VMT_VARIABLE && t2 == VMT_DELETE;
        const bool valueType = t2 == VMT_DOUBLE || t2 == VMT_INT || t2 == VMT_LONG || t2 == VMT_BOOL ||
                               t2 == VMT_STRING || t2 == VMT_VARIABLE;
        if (!isDelete && !valueType) return Fail("a store names a value type it does not handle");
        if (t1 == VMT_INT && !Pop(stack, SlotKind(t2))) return false;
        int code = 0;
        if (!TakeReference(word, stack, &code)) return false;
        if (isDelete) {
            if (code == kScopeLocal) Push(stack, SK_VALUE);  // whether the local was there
            return true;
        }
        if (t1 == VMT_VARIABLE) return Pop(stack, SlotKind(t2));
        return true;
    }

    // Splits off the top `bytes` bytes of the stack as whole slots; false
    // when a slot straddles the edge. `count` receives how many slots.
    static bool WholeSlots(const Stack& stack, size_t from, int bytes, size_t* count) {
        size_t n = 0;
        int64_t left = bytes;
        while (left > 0) {
            if (from + n >= stack.size()) return false;
            const Slot& s = stack[stack.size() - 1 - from - n];
            if (s.kind == SK_WITH) return false;
            left -= SlotBytes(s.kind);
            ++n;
        }
        *count = n;
        return left == 0;
    }

    // Moves the top `topSlots` slots below the `belowSlots` under them.
    static void Rotate(Stack& stack, size_t topSlots, size_t belowSlots) {
        auto first = stack.end() - std::ptrdiff_t(topSlots + belowSlots);
        std::rotate(first, first + std::ptrdiff_t(belowSlots), stack.end());
    }

    bool Shuffle(uint32_t word, int t2, Stack& stack) {
        const int s = ParamSizeOnStack(t2);
        const int n = 4 * int(int8_t(word & 0xFF));
        const int drop = 4 * int(int8_t((word >> 8) & 0xFF));
        if (s > 0 && n > 0) {
            if (stack.empty() || !Fits(SlotKind(t2), stack.back().kind))
                return Fail("a shuffle's element does not match the stack");
            size_t below = 0;
            if (!WholeSlots(stack, 1, n, &below)) return Fail("a shuffle splits the stack's elements");
            Rotate(stack, 1, below);
        }
        if (drop < 0) return Fail("a shuffle grows the stack with what is not there");
        size_t dropped = 0;
        if (!WholeSlots(stack, 0, drop, &dropped)) return Fail("a shuffle drops part of an element");
        for (size_t i = 0; i < dropped; ++i) {
            const SlotKind k = stack[stack.size() - 1 - i].kind;
            // Dropped without being released: only what owns nothing may go.
            if (k == SK_VALUE || k == SK_STRING) return Fail("a shuffle drops what holds something");
        }
        stack.resize(stack.size() - dropped);
        return true;
    }

    bool Dup(uint32_t word, int type, Stack& stack) {
        const uint32_t imm = word & 0xFFFFu;
        if (!(imm & kDupSwapBit)) {
            SlotKind k = SK_VALUE;
            if (type == VMT_SHORT || !ReadKind(type, &k)) return Fail("a duplicate names a type it does not handle");
            const size_t count = size_t(imm & 0x7FFFu) + 1;
            if (stack.size() < count) return Fail("a duplicate copies more than the code pushed");
            for (size_t i = stack.size() - count; i < stack.size(); ++i)
                if (!Fits(k, stack[i].kind)) return Fail("a duplicate's type does not match the stack");
            const size_t base = stack.size() - count;
            for (size_t i = 0; i < count; ++i) stack.push_back(stack[base + i]);
            return true;
        }
        if (((word >> 16) & 0xFF) > 15) return Fail("a rotation names a type it does not handle");
        const size_t n = imm & 0x7FFu;
        const size_t m = (imm >> 11) & 0xFu;
        SlotKind k = SK_VALUE;
        size_t topSlots = 0, belowSlots = 0;
        switch (type) {
            case VMT_INT:
                k = SK_INT;
                topSlots = n;
                belowSlots = m;
                break;
            case VMT_VARIABLE:
                k = SK_VALUE;
                topSlots = n;
                belowSlots = m;
                break;
            case VMT_SHORT:
                k = SK_VALUE;
                topSlots = m;
                belowSlots = n;
                break;
            default:
                return Fail("a rotation names a type it does not handle");
        }
        if (stack.size() < topSlots + belowSlots) return Fail("a rotation reaches below what the code pushed");
        for (size_t i = stack.size() - topSlots - belowSlots; i < stack.size(); ++i)
            if (!Fits(k, stack[i].kind)) return Fail("a rotation's type does not match the stack");
        Rotate(stack, topSlots, belowSlots);
        return true;
    }

    bool Conv(int from, int to, Stack& stack) {
        if (to > VMT_STRING || (from == VMT_VARIABLE && to == VMT_VARIABLE))
            return Fail("a conversion names types it does not handle");
        if (!PopType(stack, from)) return false;
        Push(stack, SlotKind(to));
        return true;
    }

    // The result of two raw operands, as the handlers compute it; false for
    // pairs they refuse.
    static bool RawResult(int op, SlotKind left, SlotKind right, SlotKind* out) {
        auto num = [](SlotKind k) { return k == SK_DOUBLE || k == SK_INT || k == SK_LONG; };
        auto wider = [](SlotKind a, SlotKind b) {
            if (a == SK_DOUBLE || b == SK_DOUBLE) return SK_DOUBLE;
            if (a == SK_LONG || b == SK_LONG) return SK_LONG;
            return SK_INT;
        };
        const bool arith =
            op == VMO_ADD || op == VMO_SUB || op == VMO_MUL || op == VMO_DIV || op == VMO_REM || op == VMO_MOD;
        // Strings read as numbers except where adding or multiplying takes them as strings.
        if (!(op == VMO_ADD || op == VMO_MUL)) {
            if (left == SK_STRING) left = SK_DOUBLE;
            if (right == SK_STRING) right = SK_DOUBLE;
        }
        if (arith) {
            if (num(left) && num(right)) {
                *out = wider(left, right);
                return true;
            }
            if (op == VMO_ADD && left == SK_STRING && right == SK_STRING) {
                *out = SK_STRING;
                return true;
            }
            if (op == VMO_ADD && num(left) && right == SK_STRING) {
                *out = left;
                return true;
            }
            if (op == VMO_MUL && (left == SK_DOUBLE || left == SK_INT) && right == SK_STRING) {
                *out = SK_STRING;
                return true;
            }
            return false;
        }
        if (op == VMO_SHL || op == VMO_SHR) {
            if (!num(left) || !num(right)) return false;
            *out = wider(left, right);
            return true;
        }
        if (left == SK_BOOL && right == SK_BOOL) {
            *out = SK_BOOL;
            return true;
        }
        if (op != VMO_XOR && ((left == SK_DOUBLE && right == SK_BOOL) || (left == SK_BOOL && right == SK_DOUBLE))) {
            *out = SK_DOUBLE;
            return true;
        }
        if (num(left) && num(right)) {
            // Bitwise operations widen to a long before a double.
            *out = left == SK_LONG || right == SK_LONG ? SK_LONG : wider(left, right);
            return true;
        }
        return false;
    }

    bool Binary(int op, int t1, int t2, Stack& stack) {
        Slot right, left;
        if (!PopType(stack, t1, &right) || !PopType(stack, t2, &left)) return false;
        if (right.kind == SK_VALUE || left.kind == SK_VALUE) {
            Push(stack, SK_VALUE);
            return true;
        }
        // The handler goes by the named types; an int named where a bool lies reads the same bytes.
        SlotKind l = SK_VALUE, r = SK_VALUE, result = SK_VALUE;
        ReadKind(t2, &l);
        ReadKind(t1, &r);
        if (!RawResult(op, l, r, &result)) return Fail("an operation names a pair of types it does not handle");
        Push(stack, result);
        return true;
    }

    bool Call(uint32_t word, int type, bool operand, Stack& stack) {
        size_t argc = word & 0xFFFFu;
        if (type == VMT_VARIABLE) {
            argc += 2;  // the callee and the value that chooses self
        } else if (type == VMT_INT) {
            if (!operand) return Fail("a call has no function");
            const int32_t id = VMLoad<int32_t>(m_code + m_at + 4);
            if (id >= 0 && id < kFirstScriptId && id < the_numb && the_functions &&
                the_functions[id].f_routine == F_JSTryHook)
                return Fail("the code registers an exception handler");
            // A built-in reads as many arguments as it takes, whatever the call
            // passes: the ones missing would be read past the arguments.
            if (id >= 0 && id < kFirstScriptId && id < the_numb && the_functions &&
                the_functions[id].f_argnumb > int32_t(argc))
                return Fail("a call passes a built-in fewer arguments than it takes");
            if (id == kScriptFromArgumentId && argc == 0) return Fail("a call takes its script from no argument");
        } else {
            return Fail("a call names a type it does not handle");
        }
        if (stack.size() < argc) return Fail("a call takes more arguments than the code pushed");
        for (size_t i = 0; i < argc; ++i)
            if (!Pop(stack, SK_VALUE)) return false;
        Push(stack, SK_VALUE);
        return true;
    }

    bool PushEnv(uint32_t word, Stack& stack) {
        if (word & kPushEnvFromValue) {
            if (!Pop(stack, SK_VALUE)) return false;
        } else {
            Slot code;
            if (!Pop(stack, SK_INT, &code)) return false;
            if (!code.known) return Fail("a with block's code on the stack is not a constant");
            if (code.value == kScopeStackTop && !Pop(stack, SK_VALUE)) return false;
        }
        Push(stack, SK_WITH);
        // The body starts with this stack and its closing word comes back to it;
        // with no instances the opening word jumps to that closing word.
        m_bodies[int64_t(m_next)] = stack;
        m_kept += stack.size();
        return JumpTo(int64_t(m_at) + 4 * int64_t(VMJumpWords(word)), stack);
    }

    bool PopEnv(uint32_t word, Stack& stack) {
        if (stack.empty() || stack.back().kind != SK_WITH) return Fail("a with block ends without its record on top");
        if (((word >> 16) & 0xFF) != kLeaveWithType) {
            const int64_t target = int64_t(m_at) + 4 * int64_t(VMJumpWords(word));
            if (target > int64_t(m_at)) {
                if (!JumpTo(target, stack)) return false;
            } else {
                auto body = m_bodies.find(target);
                if (body == m_bodies.end()) return Fail("a with block closes back to no opening word");
                if (body->second != stack) return Fail("a with body changes the stack it loops over");
            }
        }
        stack.pop_back();
        return true;
    }

    bool PopNull(int type, Stack& stack) {
        SlotKind k = SK_VALUE;
        if (type == VMT_SHORT || !ReadKind(type, &k)) return Fail("a discard names a type it does not handle");
        return Pop(stack, k);
    }

    bool Break(uint32_t word, Stack& stack) {
        switch (uint16_t(word & 0xFFFFu)) {
            case BK_CHECK_INDEX:
                if (stack.empty() || !Fits(SK_INT, stack.back().kind)) return Fail("an index check finds no index");
                return true;
            case BK_PUSH_ELEMENT:
            case BK_PUSH_CONTAINER:
                if (!Pop(stack, SK_INT) || !Pop(stack, SK_VALUE)) return false;
                Push(stack, SK_VALUE);
                return true;
            case BK_POP_ELEMENT:
                return Pop(stack, SK_INT) && Pop(stack, SK_VALUE) && Pop(stack, SK_VALUE);
            case BK_SET_OWNER:
                return Pop(stack, SK_INT);
            case BK_SAVE_CONTAINER:
            case BK_RESTORE_CONTAINER:
                return true;
            case BK_IS_NULLISH:
                if (stack.empty() || stack.back().kind != SK_VALUE) return Fail("a nullish test finds no value");
                Push(stack, SK_BOOL);
                return true;
            case BK_PUSH_REF:
                // The handler reads a reference after the word: the word's type must give it room.
                if (g_paramSize[VMType1(word)] < 4) return Fail("a reference push has no operand");
                Push(stack, SK_VALUE);
                return true;
            case BK_STOP:
                return Fail("the code holds a breakpoint or single-step word");
            case BK_IS_STATIC_OK:
            case BK_SET_STATIC:
                return Fail("the code uses static variables");
            default:
                return Fail("the code holds a break word the interpreter does not handle");
        }
    }

    const uint8_t* m_code;
    size_t m_size;
    std::string* m_why;
    size_t m_at = 0;
    size_t m_next = 0;
    size_t m_kept = 0;
    std::map<int64_t, Stack> m_pending;  // stacks jumps bring to offsets ahead
    std::map<int64_t, Stack> m_bodies;   // `with` bodies: start -> the stack there
};

}  // namespace

bool VM_VerifyUntrusted(const uint8_t* code, size_t size, std::string* why) {
    if (!code && size > 0) return false;
    Verifier v(code, size, why);
    return v.Run();
}
