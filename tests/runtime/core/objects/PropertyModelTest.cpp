// The property model: [[DefineOwnProperty]] on attributes, [[Put]] through
// prototypes and setters, [[Get]] through getters, deletion, descriptors,
// [[HasInstance]] and calls of method objects.
#include <gtest/gtest.h>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/Script.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"

namespace {

// Short names for the three attribute bits, so that the case tables below stay readable. A bit
// that is left out of a combination means the attribute is off.
constexpr uint32_t E = RVALUE_FLAG_ENUMERABLE, C = RVALUE_FLAG_CONFIGURABLE, W = RVALUE_FLAG_WRITABLE;

// The property functions take a descriptor as an ordinary value: the payload holds the property's
// value and the flags field holds its attributes. Real makes the number first, then its flags are
// overwritten as a whole, not merged.
RValue Desc(double value, uint32_t flags) {
    RValue d = Real(value);
    d.flags = flags;
    return d;
}

// Each row defines "p" with value 1 and without C, then redefines it with throw requested. The
// returned code tells the outcome: 1 is accepted, 2 is refused with throw requested, and 0,
// checked after the loop, is refused without it.
TEST(DefineOwnProperty, AttributesOfANonConfigurableProperty) {
    struct Case {
        uint32_t current;  // flags of the existing property (value 1)
        double newValue;
        uint32_t newFlags;
        int result;  // with throw requested on refusal: 2
        // In every refused row these two equal the first definition, because a refusal must change
        // neither the flags nor the value.
        uint32_t flagsAfter;
        double valueAfter;
    };
    // Reading the sixth row: "p" is read-only and holds 1, the new descriptor asks for 2, so the
    // result is 2 and the cell still holds 1 with flags E. The last row makes the same kind of
    // request on writable data, and there the 3 is stored.
    const Case cases[] = {
        {E | W, 1, E | W | C, 2, E | W, 1},  // may not become configurable
        {W, 1, E | W, 2, W, 1},              // may not become enumerable
        {E | W, 1, W, 1, W, 1},              // may become non-enumerable
        {E | W, 1, E | W, 1, E | W, 1},      // the same value and flags: unchanged
        {E, 1, E, 1, E, 1},                  // read-only, same value: accepted
        {E, 2, E, 2, E, 1},                  // read-only, another value: refused
        {E, 1, E | W, 2, E, 1},              // read-only may not become writable
        {E | W, 3, E | W, 1, E | W, 3},      // writable data changes its value
    };
    for (const Case& c : cases) {
        // A fresh object for each row, since a property without C cannot be put back to other
        // attributes for the next one.
        ZVObjectBase* s = JS_NewStandardObject();
        RValue init = Desc(1, c.current);
        ASSERT_EQ(JS_DefineOwnProperty_Internal(s, "p", &init, false), 1);
        RValue q = Desc(c.newValue, c.newFlags);
        EXPECT_EQ(JS_DefineOwnProperty_Internal(s, "p", &q, true), c.result) << c.current << "->" << c.newFlags;
        const RValue* cell = s->FindValue("p");
        EXPECT_EQ(cell->flags, c.flagsAfter) << c.current << "->" << c.newFlags;
        EXPECT_EQ(cell->val, c.valueAfter) << c.current << "->" << c.newFlags;
    }
    ZVObjectBase* s = JS_NewStandardObject();
    RValue init = Desc(1, E);
    JS_DefineOwnProperty_Internal(s, "p", &init, false);
    RValue q = Desc(1, E | C);
    EXPECT_EQ(JS_DefineOwnProperty_Internal(s, "p", &q, false), 0);  // refusal without throw
}

// Both halves ask what counts as an existing property: a cell that holds undefined does not, and a
// name with no cell can only be added while the object is extensible.
TEST(DefineOwnProperty, UndefinedCountsAsAbsentAndNonExtensibleRefusesNewNames) {
    ZVObjectBase* s = JS_NewStandardObject();
    RValue undef = Kind(KIND_UNDEFINED);
    // With no flags set, a cell holding a real value would refuse both the new value 8 and the E
    // bit. The definition below succeeds only because the kind of the old content is undefined.
    undef.flags = 0;  // not configurable, not writable
    JS_DefineOwnProperty_Internal(s, "u", &undef, false);
    RValue q = Desc(8, E);
    EXPECT_EQ(JS_DefineOwnProperty_Internal(s, "u", &q, false), 1);
    EXPECT_EQ(s->FindValue("u")->val, 8.0);
    // The cast gives the complement the width of the flags, so only the extensible bit is cleared.
    // The refusal that follows returns 0 and must leave no cell behind under the new name.
    s->m_flags &= ~uint32_t(ZVOBJ_EXTENSIBLE);
    EXPECT_EQ(JS_DefineOwnProperty_Internal(s, "fresh", &q, false), 0);
    EXPECT_EQ(s->FindValue("fresh"), nullptr);
}

// Shared by the native and the compiled setter. Tests assign {} to it just before the write they
// examine, so that calls counts that write alone.
struct SetterLog {
    ZVObjectBase* self = nullptr;
    double value = 0;
    int calls = 0;
} g_setter;

// Methods receive self as a CInstance pointer, but here it is the struct's own address, so casting
// it back yields the object to compare with. A value of -1 records a call that came without an
// argument.
void RecordingSetter(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    g_setter.self = reinterpret_cast<ZVObjectBase*>(self);
    g_setter.value = argc > 0 ? args[0].val : -1;
    ++g_setter.calls;
}

// The result depends on the x of whichever object is self: x = 4 gives 40, and an object without x
// gives -1. That is how a test can tell that the receiver, not the prototype, was passed.
void ReturnSelfsX(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const RValue* x = reinterpret_cast<ZVObjectBase*>(self)->FindValue("x");
    result.val = x ? x->val * 10 : -1;
    result.kind = KIND_NUMBER;
}

// A filler for places that need a routine but whose tests never look at what it does.
void NoRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Compiled functions differ from native ones in shape: they return the result by reference and
// take an array of pointers to arguments. Adding 1 instead of multiplying by 10 makes this
// getter's answer distinct from the native one's.
ZVRValue& CompiledSelfsXPlusOne(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const RValue* x = reinterpret_cast<ZVObjectBase*>(self)->FindValue("x");
    result.val = x ? x->val + 1 : -1;
    result.kind = KIND_NUMBER;
    return result;
}

ZVRValue& CompiledRecordingSetter(CInstance* self, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    g_setter.self = reinterpret_cast<ZVObjectBase*>(self);
    g_setter.value = argc > 0 && args ? args[0]->val : -1;
    ++g_setter.calls;
    return result;
}

// The application's getters and setters are compiled script functions.
TEST(Get, AccessorsMadeOfCompiledFunctionsRunWithTheObjectAsSelf) {
    // The pair is built with native placeholders, and its two method objects are then switched to
    // compiled functions. Cell 0 holds the getter and cell 1 the setter, which is the order of the
    // array below.
    ZVObjectBase* pair = JS_SetupProperty(NoRoutine, NoRoutine);
    const CScriptRef::CompiledFn compiled[2] = {CompiledSelfsXPlusOne, CompiledRecordingSetter};
    for (int id = 0; id < 2; ++id) {
        auto* m = static_cast<CScriptRef*>(pair->InternalReadZVVar(id)->pObj);
        // Clearing the native pointer matters: with it null, the placeholder cannot be what
        // answers the calls below.
        m->m_pNativeFn = nullptr;
        m->m_pCompiledFn = compiled[id];
    }
    // An accessor property is described by a struct value that points to the pair. W is not given,
    // as whether it can be written depends on the setter.
    RValue accessor = Struct(pair);
    accessor.flags = E | C;
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("x", 4.0, 7);
    ASSERT_EQ(JS_DefineOwnProperty_Internal(s, "size", &accessor, false), 1);
    RValue out;
    // 0 means the read went through, and x = 4 makes the compiled getter return 5.
    EXPECT_EQ(F_JS_Object_Get(s, &out, "size"), 0);
    EXPECT_EQ(KIND_OF(&out), KIND_NUMBER);
    EXPECT_EQ(out.val, 5.0);
    g_setter = {};
    RValue v = Real(42);
    JS_Object_Put(s, &v, "size", false);
    EXPECT_EQ(g_setter.calls, 1);
    EXPECT_EQ(g_setter.self, s);
    EXPECT_EQ(g_setter.value, 42.0);
}

// The accessor lives on the prototype while x lives only on the receiver, so both the recorded
// self and the value read back show which object the methods ran on.
TEST(Put, APrototypesSetterRunsWithTheReceiverAsSelf) {
    ZVObjectBase* proto = JS_NewStandardObject();
    RValue accessor = Struct(JS_SetupProperty(ReturnSelfsX, RecordingSetter));
    accessor.flags = E | C;
    ASSERT_EQ(JS_DefineOwnProperty_Internal(proto, "size", &accessor, false), 1);
    ZVObjectBase* s = JS_NewStandardObject();
    s->m_pPrototype = proto;
    s->Add("x", 4.0, 7);
    g_setter = {};
    RValue v = Real(42);
    EXPECT_TRUE(JS_CanPut(s, "size"));
    JS_Object_Put(s, &v, "size", false);
    EXPECT_EQ(g_setter.calls, 1);
    EXPECT_EQ(g_setter.self, s);
    EXPECT_EQ(g_setter.value, 42.0);
    EXPECT_EQ(s->FindValue("size"), nullptr);  // nothing defined on the receiver

    RValue out;
    EXPECT_EQ(F_JS_Object_Get(s, &out, "size"), 0);
    EXPECT_EQ(out.val, 40.0);  // the getter ran with s as self
}

// Writing over inherited data creates a cell on the receiver and leaves the prototype's value at
// 1, so other objects sharing that prototype keep seeing it.
TEST(Put, APrototypesDataPropertyBecomesAnOwnPropertyWithAllFlags) {
    ZVObjectBase* proto = JS_NewStandardObject();
    proto->Add("hp", 1.0, 7);
    ZVObjectBase* s = JS_NewStandardObject();
    s->m_pPrototype = proto;
    RValue v = Real(5);
    JS_Object_Put(s, &v, "hp", false);
    EXPECT_EQ(s->FindValue("hp")->val, 5.0);
    EXPECT_EQ(s->FindValue("hp")->flags, E | C | W);
    EXPECT_EQ(proto->FindValue("hp")->val, 1.0);
    // A read-only own property is not written; with throw it is an error.
    s->Add("fixed", 1.0, E);
    // "fixed" has E but not W. Without throw the write is dropped silently, so a caller that needs
    // to know must ask JS_CanPut first or request the error.
    EXPECT_FALSE(JS_CanPut(s, "fixed"));
    JS_Object_Put(s, &v, "fixed", false);
    EXPECT_EQ(s->FindValue("fixed")->val, 1.0);
    EXPECT_EQ(ErrorOf([&] { JS_Object_Put(s, &v, "fixed", true); }), "NoMessage");
    // An accessor without a setter cannot be written.
    RValue getterOnly = Struct(JS_SetupProperty(ReturnSelfsX, NoRoutine));
    // Unsetting the kind of the setter's cell turns the complete pair into one that has only a
    // getter.
    getterOnly.pObj->InternalGetZVVar(JS_ACCESSOR_SETTER_ID)->kind = KIND_UNSET;
    JS_DefineOwnProperty_Internal(s, "ro", &getterOnly, false);
    EXPECT_FALSE(JS_CanPut(s, "ro"));
}

// The outcome arrives in the result value, 1 for success and 0 for refusal. Deleting a name that
// does not exist counts as success, and the throw argument turns a refusal into an error.
TEST(Delete, ConfigurableOnly) {
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("soft", 1.0, E | C | W);
    s->Add("hard", 1.0, E | W);
    RValue out;
    JS_DeleteProperty(s, &out, "soft", false);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_FALSE(s->HasValue("soft"));
    JS_DeleteProperty(s, &out, "hard", false);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_TRUE(s->HasValue("hard"));
    EXPECT_EQ(ErrorOf([&] { JS_DeleteProperty(s, &out, "hard", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    JS_DeleteProperty(s, &out, "absent_name", false);
    EXPECT_EQ(out.val, 1.0);
}

// The spec names no "configurable", so the descriptor comes out as E | W. Converting it back
// writes that attribute out explicitly as 0, so a round trip yields more members than the spec
// had.
TEST(Descriptors, ToAndFromPropertyDescriptor) {
    ZVObjectBase* spec = JS_NewStandardObject();
    spec->Add("value", 3.0, 7);
    spec->Add("writable", true, 7);
    spec->Add("enumerable", true, 7);
    RValue specValue = Struct(spec);
    RValue d;
    ASSERT_EQ(F_JS_ToPropertyDescriptor(&d, &specValue), 0);
    EXPECT_TRUE(JS_IsDataDescriptor(&d));
    EXPECT_EQ(d.val, 3.0);
    EXPECT_EQ(d.flags, E | W);

    RValue back;
    F_JS_FromPropertyDescriptor(&back, &d);
    ASSERT_EQ(KIND_OF(&back), KIND_STRUCT);
    EXPECT_EQ(back.pObj->FindValue("value")->val, 3.0);
    EXPECT_EQ(back.pObj->FindValue("writable")->val, 1.0);
    EXPECT_EQ(back.pObj->FindValue("configurable")->val, 0.0);

    // "get" together with "value" is a type error.
    spec->Add("get", JS_SetupFunction(NoRoutine, 0, false), 7);
    // 1 reports a type error. The same spec succeeded before "get" was added, so the mix of "get"
    // and "value" is what fails here.
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &specValue), 1);
    RValue notStruct = Real(1);
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &notStruct), 1);

    ZVObjectBase* accessorSpec = JS_NewStandardObject();
    accessorSpec->Add("get", JS_SetupFunction(NoRoutine, 0, false), 7);
    RValue accessorValue = Struct(accessorSpec);
    ASSERT_EQ(F_JS_ToPropertyDescriptor(&d, &accessorValue), 0);
    EXPECT_TRUE(JS_IsAccessorDescriptor(&d));
    // The getter's cell is marked with the accessor kind, not the struct kind, although it refers
    // to a method object.
    EXPECT_EQ(KIND_OF(d.pObj->InternalReadZVVar(JS_ACCESSOR_GETTER_ID)), KIND_ACCESSOR);
}

// The answer has three states: 1 for an instance, 0 for none and 2 when the function has no
// prototype object to compare with. Code that treats the result as a boolean would take 2 for a
// match.
TEST(HasInstance, PrototypeChainAndTheMissingPrototypeSlot) {
    CScriptRef* f = JS_SetupFunction(NoRoutine, 0, true);
    ZVObjectBase* s = JS_NewStandardObject();
    RValue v = Struct(s);
    EXPECT_EQ(HasInstance(f, &v), 2);  // no prototype object in the hidden slot
    ZVObjectBase* protoObject = JS_NewStandardObject();
    f->Add(JS_HIDDEN_PROTOTYPE_ID, protoObject, 6);
    EXPECT_EQ(HasInstance(f, &v), 0);
    // Only the link from the struct changes between the two checks, which moves the answer from 0
    // to 1.
    s->m_pPrototype = protoObject;
    EXPECT_EQ(HasInstance(f, &v), 1);
    // A value that is not an object is simply no instance; it gives 0 and not the error code.
    RValue number = Real(1);
    EXPECT_EQ(HasInstance(f, &number), 0);
}

struct CallLog {
    ZVObjectBase* self = nullptr;
    ZVObjectBase* other = nullptr;
} g_call;

// Returning the argument count lets the caller's result show how many arguments arrived, without
// another field in the log.
void RecordCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue*) {
    g_call.self = reinterpret_cast<ZVObjectBase*>(self);
    g_call.other = reinterpret_cast<ZVObjectBase*>(other);
    result.val = argc;
    result.kind = KIND_NUMBER;
}

// An unbound method runs with the caller as self. Once an object is bound, that object becomes
// self and the caller moves to other. A value that cannot be called yields 1 instead of 0.
TEST(Calls, CallRValueBindsSelfToTheBoundObject) {
    CScriptRef* m = JS_SetupFunction(RecordCall, 0, false);
    ZVObjectBase* caller = JS_NewStandardObject();
    ZVObjectBase* bound = JS_NewStandardObject();
    RValue callee = Struct(m);
    RValue args[2] = {Real(1), Real(2)};
    RValue result = Kind(KIND_UNDEFINED);
    EXPECT_EQ(Call_RValue(caller, &result, &callee, 2, args), 0);
    EXPECT_EQ(g_call.self, caller);
    EXPECT_EQ(result.val, 2.0);
    m->m_boundSelf = Struct(bound);
    EXPECT_EQ(Call_RValue(caller, &result, &callee, 0, nullptr), 0);
    EXPECT_EQ(g_call.self, bound);
    EXPECT_EQ(g_call.other, caller);
    RValue notCallable = Real(3);
    EXPECT_EQ(Call_RValue(caller, &result, &notCallable, 0, nullptr), 1);
    EXPECT_TRUE(JS_IsCallable(&callee));
    EXPECT_FALSE(JS_IsCallable(&notCallable));
}

}  // namespace

namespace {

// The interpreter's entry in this test program: records what a bytecode
// method receives.
struct BytecodeCall {
    // The counts start at -1, which no real call reports, so a runner that was never reached
    // cannot pass for a call with no arguments.
    int argc = -1;
    int passed = -1;
    uint32_t lastKind = 0;
    double first = 0;
} g_bytecode;

// The interpreter's entry as the test installs it: records what it was handed.
void RecordBytecodeCall(ZVObjectBase*, ZVObjectBase*, RValue*, CScriptRef*, int argc, RValue* args, int passed) {
    // The two counts differ when the call was padded: argc is the length of args, while passed is
    // how many the caller supplied. The last argument's kind is read only when argc is above 0, as
    // args[-1] would lie outside the array.
    g_bytecode.argc = argc;
    g_bytecode.passed = passed;
    g_bytecode.lastKind = argc > 0 ? KIND_OF(&args[argc - 1]) : 0;
    g_bytecode.first = argc > 0 ? args[0].val : 0;
}

// What a native routine that takes two arguments read of them, reading both
// without testing the count it is told, as a built-in registered with a
// fixed count does.
struct TwoRead {
    int calls = 0;
    int argc = -1;
    uint32_t kinds[2] = {0, 0};
} g_twoRead;

void ReadsTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_twoRead.calls;
    g_twoRead.argc = argc;
    // Both cells are read whatever argc says, so whoever calls this must provide two readable
    // values even when it reports one or none.
    for (int i = 0; i < 2; ++i) g_twoRead.kinds[i] = KIND_OF(&args[i]);
    result = Real(argc);
}

TEST(Calls, ANativeMethodHandedFewerArgumentsThanItTakesReadsUndefinedForTheRest) {
    CScriptRef* m = JS_SetupFunction(ReadsTwo, 2, false);
    RValue callee = Struct(m);
    // The 99 lies directly behind the passed argument. If the caller's array were handed on as it
    // is, the second kind read would be a number and not undefined.
    RValue passed[2] = {Real(1), Real(99)};  // only the first is passed
    RValue result = Kind(KIND_UNDEFINED);
    g_twoRead = {};
    EXPECT_EQ(Call_RValue(JS_NewStandardObject(), &result, &callee, 1, passed), 0);
    EXPECT_EQ(g_twoRead.argc, 1) << "told the count passed";
    EXPECT_EQ(g_twoRead.kinds[0], uint32_t(KIND_NUMBER));
    EXPECT_EQ(g_twoRead.kinds[1], uint32_t(KIND_UNDEFINED));
    // A script can make such a method an accessor: the getter gets no
    // arguments at all, the setter one.
    ZVObjectBase* pair = JS_SetupProperty(NoRoutine, NoRoutine);
    // Both methods of the pair get the routine and its declared count of 2. The pair was made from
    // placeholders, so the count has to be set along with the pointer for the missing arguments to
    // be filled in.
    for (int id = 0; id < 2; ++id) {
        auto* accessorMethod = static_cast<CScriptRef*>(pair->InternalReadZVVar(id)->pObj);
        accessorMethod->m_pNativeFn = ReadsTwo;
        accessorMethod->m_nativeArgc = 2;
    }
    RValue accessor = Struct(pair);
    accessor.flags = E | C;
    ZVObjectBase* s = JS_NewStandardObject();
    ASSERT_EQ(JS_DefineOwnProperty_Internal(s, "size", &accessor, false), 1);
    // The log is cleared before the read and again before the write, so that each must show
    // exactly one call: the getter is told 0 arguments, the setter 1.
    g_twoRead = {};
    RValue out;
    EXPECT_EQ(F_JS_Object_Get(s, &out, "size"), 0);
    EXPECT_EQ(g_twoRead.calls, 1);
    EXPECT_EQ(g_twoRead.argc, 0);
    EXPECT_EQ(g_twoRead.kinds[0], uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(g_twoRead.kinds[1], uint32_t(KIND_UNDEFINED));
    g_twoRead = {};
    RValue v = Real(42);
    JS_Object_Put(s, &v, "size", false);
    EXPECT_EQ(g_twoRead.calls, 1);
    EXPECT_EQ(g_twoRead.argc, 1);
    EXPECT_EQ(g_twoRead.kinds[0], uint32_t(KIND_NUMBER));
    EXPECT_EQ(g_twoRead.kinds[1], uint32_t(KIND_UNDEFINED));
}

// With length 3 and one argument passed, the runner gets three cells holding 4, then undefined for
// the rest, and is told that 1 was passed. Four arguments exceed the length and go through without
// padding or cutting.
TEST(Calls, ABytecodeMethodSeesAtLeastItsLengthInArguments) {
    JS_SetBytecodeMethodRunner(RecordBytecodeCall);
    CScript script;
    CScriptRef* m = JS_SetupFunction(NoRoutine, 3, false);  // length 3
    // The method is made into a bytecode one by removing its native routine and giving it a
    // script.
    m->m_pNativeFn = nullptr;
    m->m_pScript = &script;
    RValue callee = Struct(m);
    RValue one = Real(4);
    RValue result = Kind(KIND_UNDEFINED);
    Call_RValue(JS_NewStandardObject(), &result, &callee, 1, &one);
    EXPECT_EQ(g_bytecode.argc, 3);
    EXPECT_EQ(g_bytecode.passed, 1) << "the arguments object counts what was passed";
    EXPECT_EQ(g_bytecode.first, 4.0);
    EXPECT_EQ(g_bytecode.lastKind, KIND_UNDEFINED);
    RValue four[4] = {Real(1), Real(2), Real(3), Real(4)};
    Call_RValue(JS_NewStandardObject(), &result, &callee, 4, four);
    EXPECT_EQ(g_bytecode.argc, 4);  // more than length: passed as they are
    // The script is a local of this test, so the method must drop its pointer before the script
    // goes away. The runner is global and is removed as well, so that later tests do not call into
    // this recorder.
    m->m_pScript = nullptr;
    JS_SetBytecodeMethodRunner(nullptr);
}

}  // namespace
