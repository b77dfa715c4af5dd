// The object-model built-ins: registration order, typeof, instanceof, the
// literal text of the test-harness functions, delete, and array objects,
// array literals and arguments objects.
#include <gtest/gtest.h>

#include "runtime/core/values/String.h"

#include <string>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ArrayObjects.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"

namespace {

// A native function with no effect, for tests that need a method object but not its result.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST(Registration, EveryNameInItsOrder) {
    // The table may already hold rows, so positions are checked relative to this count: with 4
    // earlier rows, "@@This@@" would be at index 6.
    const int before = the_numb;
    InitJavaScriptFunctions();
    const char* const order[] = {"@@NewKTLObject@@",
                                 "@@NewKTLArray@@",
                                 "@@This@@",
                                 "@@Global@@",
                                 "@@try_hook@@",
                                 "@@try_unhook@@",
                                 "@@throw@@",
                                 "@@finish_catch@@",
                                 "@@finish_finally@@",
                                 "$PRINT",
                                 "$FAIL",
                                 "$ERROR",
                                 "ERROR",
                                 "testFailed",
                                 "@@typeof@@",
                                 "@@new@@",
                                 "@@delete@@",
                                 "exception_unhandled_handler",
                                 "@@instanceof@@",
                                 "@@Null@@",
                                 "@@NullObject@@",
                                 "@@Other@@",
                                 "@@GetInstance@@",
                                 "@@GlobalScope@@",
                                 "@@NewObject@@",
                                 "@@NewProperty@@",
                                 "@@CopyStatic@@",
                                 "@@SetStatic@@"};
    // Checked fatally, because the loop below uses the same difference to index the order array.
    ASSERT_EQ(the_numb - before, int(sizeof order / sizeof order[0]));
    for (int i = 0; i < the_numb - before; ++i) {
        EXPECT_STREQ(the_functions[before + i].f_name, order[i]);
        // Reset for each name, so a lookup that succeeds without writing the index is noticed.
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(order[i], &id));
        EXPECT_EQ(id, before + i);
    }
    EXPECT_EQ(the_functions[before + 4].f_argnumb, 2);   // try_hook
    EXPECT_EQ(the_functions[before + 18].f_argnumb, 2);  // instanceof
}

// Returns the typeof text of a value as a std::string. The built-in's result string is released
// here; the argument is not, so a caller that passes a string frees it itself.
std::string TypeOf(RValue v) {
    RValue out = Kind(KIND_UNDEFINED);
    F_JSTypeof(out, nullptr, nullptr, 1, &v);
    std::string text = Text(out);
    FREE_RValue(&out);
    return text;
}

TEST(Typeof, KindNames) {
    EXPECT_EQ(TypeOf(Struct(JS_SetupFunction(Nothing, 0, false))), "function");
    EXPECT_EQ(TypeOf(Struct(JS_NewStandardObject())), "object");
    // The kind decides, not the pointer: a struct value holding a null object is still "object",
    // just like the null kind below.
    EXPECT_EQ(TypeOf(Struct(nullptr)), "object");
    EXPECT_EQ(TypeOf(Kind(KIND_NULL)), "object");
    EXPECT_EQ(TypeOf(Kind(KIND_INT64, 5)), "number");
    // A reference kind counts as a number too.
    EXPECT_EQ(TypeOf(Kind(KIND_REF, 5)), "number");
    EXPECT_EQ(TypeOf(Kind(KIND_UNSET)), "undefined");
    EXPECT_EQ(TypeOf(Kind(KIND_UNDEFINED)), "undefined");
    RValue b = Kind(KIND_BOOL);
    EXPECT_EQ(TypeOf(b), "boolean");
    RValue s = Str("x");
    EXPECT_EQ(TypeOf(s), "string");
    FREE_RValue(&s);
    // A kind with no script type name gives this marker text instead of an error.
    EXPECT_EQ(TypeOf(Kind(KIND_VEC4)), "[[unknown]]");
}

std::string g_printed;
// Appends rather than assigns, so output that arrives in several pieces is still collected whole.
void Capture(const char* text) { g_printed += text; }

TEST(HarnessFunctions, TextIsUsedLiterally) {
    // The percent sequences are the point of the test: used as a format string, this text would
    // ask for arguments that nobody passed.
    RValue text = Str("100%d %s");
    RValue unused = Kind(KIND_UNDEFINED);
    g_printed.clear();
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = Capture;
    F_JSPrint(unused, nullptr, nullptr, 1, &text);
    // Put back before the expectations, so console output goes to its usual place again whatever
    // they find.
    g_pOutputFunc = saved;
    EXPECT_EQ(g_printed, "100%d %s");
    EXPECT_EQ(ErrorOf([&] { F_JSError(unused, nullptr, nullptr, 1, &text); }), "100%d %s");
    FREE_RValue(&text);
}

TEST(Delete, LeavesTheArgumentUndefined) {
    RValue arg = Str("gone");
    // Starts as a number, so the undefined expected below has to have been written by the call.
    RValue result = Real(3);
    F_JSDelete(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(KIND_OF(&arg), KIND_UNDEFINED);
    EXPECT_EQ(KIND_OF(&result), KIND_UNDEFINED);
}

// Compiled code's "@@delete@@" leaves the caller's own value undefined and
// gives back its reference once, also when the result is that same value.
TEST(Delete, ACompiledCallReleasesTheCallersValueOnce) {
    int id = -1;
    // ctest runs each test in a process of its own: register the rows here
    // unless an earlier test of this process has.
    if (!Code_Function_Find("@@delete@@", &id)) InitJavaScriptFunctions();
    ASSERT_TRUE(Code_Function_Find("@@delete@@", &id));
    // The first pass gives the call a separate result, the second lets the result be the argument
    // itself.
    for (const bool resultIsTheArgument : {false, true}) {
        ZVRValue x;
        ZVCreateString(&x, "gone");
        // The copy holds a second reference, which keeps the text alive and its count readable
        // after x has given up its own. The count goes from 1 to 2 here and back to 1 in the call;
        // releasing twice would bring it to 0.
        const ZVRValue watch = x;
        RefString* text = x.pRefString;
        ZVRValue result;
        ZVRValue* args[1] = {&x};
        // Both operands are lvalues of one type, so the conditional yields x or result itself and
        // not a copy; the aliasing in the second pass depends on this.
        ZVKTL_CallLegacyFunction(nullptr, nullptr, resultIsTheArgument ? x : result, 1, id, args);
        EXPECT_EQ(KIND_OF(&x), uint32_t(KIND_UNDEFINED)) << resultIsTheArgument;
        EXPECT_EQ(text->m_refCount, 1) << "only `watch` holds the text";
        // In the second pass result is not handed to the call, so this then sees only its
        // default-constructed state.
        EXPECT_EQ(KIND_OF(&result), uint32_t(KIND_UNDEFINED));
    }
}

TEST(InstanceOf, ResultAndErrors) {
    CScriptRef* f = JS_SetupFunction(Nothing, 0, true);
    ZVObjectBase* protoObject = JS_NewStandardObject();
    ZVObjectBase* s = JS_NewStandardObject();
    // The function comes first and the tested object second, the reverse of how instanceof is
    // written in a script.
    RValue args[2] = {Struct(f), Struct(s)};
    RValue result = Kind(KIND_UNDEFINED);
    // The function has no prototype entry yet, and that is what raises this error, although the
    // text speaks of the left-hand side.
    EXPECT_EQ(ErrorOf([&] { F_JSInstanceOf(result, nullptr, nullptr, 2, args); }),
              "Left-hand side of instanceof is not an object");
    // The prototype is looked up under this hidden id on the function; from here on the call gives
    // an answer instead of an error.
    f->Add(JS_HIDDEN_PROTOTYPE_ID, protoObject, 6);
    F_JSInstanceOf(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(KIND_OF(&result), KIND_BOOL);
    EXPECT_EQ(result.val, 0.0);
    // Puts the function's prototype on the object's chain, the one change that turns the answer
    // from false to true.
    s->m_pPrototype = protoObject;
    F_JSInstanceOf(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.val, 1.0);

    RValue notObject[2] = {Real(1), Struct(s)};
    EXPECT_EQ(ErrorOf([&] { F_JSInstanceOf(result, nullptr, nullptr, 2, notObject); }),
              "Trying to look for instances of something which isn't an object");
    // A plain object is a struct but not a function, so it passes the first check and fails the
    // next one, with its own number in the text.
    RValue notFunction[2] = {Struct(JS_NewStandardObject()), Struct(s)};
    EXPECT_EQ(ErrorOf([&] { F_JSInstanceOf(result, nullptr, nullptr, 2, notFunction); }),
              "Trying to find instances of something which isn't a function (2)");
    // Without the hook even a real function is refused. This has to come after the true and false
    // answers above, because f stays without its hook from here on.
    f->m_hasInstanceHook = nullptr;
    EXPECT_EQ(ErrorOf([&] { F_JSInstanceOf(result, nullptr, nullptr, 2, args); }),
              "Trying to find instances of something which isn't a function (1)");
    // f has lost its hook by now, yet the unset left-hand side is what gets reported: that check
    // comes before the one on the hook.
    RValue missing[2] = {Struct(f), Kind(KIND_UNSET)};
    // Searched for rather than compared, since a thrown reference error arrives wrapped in a
    // longer text about the missing handler.
    EXPECT_NE(
        ErrorOf([&] { F_JSInstanceOf(result, nullptr, nullptr, 2, missing); }).find("lhs of instanceof does not exist"),
        std::string::npos);
    RValue nullFunction[2] = {Struct(nullptr), Struct(s)};
    // A null function is answered with false and not with an error; the last successful call left
    // 1, so the 0 is new.
    F_JSInstanceOf(result, nullptr, nullptr, 2, nullFunction);
    EXPECT_EQ(result.val, 0.0);
}

TEST(ArrayLiterals, ValuesInOrder) {
    ZVRValue a = ZVRValue(1.0), b, c = ZVRValue(3.0);
    ZVCreateString(&b, "two");
    ZVRValue result;
    // The count tells how many pointers follow; each points to a value, and they fill the array
    // from index 0.
    ZVKTL_CreateConstantArray(result, nullptr, 3, &a, &b, &c);
    ASSERT_EQ(KIND_OF(&result), KIND_ARRAY);
    ASSERT_EQ(result.pRefArray->m_length, 3);
    EXPECT_EQ(result.pRefArray->m_items[0].val, 1.0);
    EXPECT_EQ(Text(result.pRefArray->m_items[1]), "two");
    EXPECT_EQ(result.pRefArray->m_items[2].val, 3.0);
    ZVRValue empty;
    // A count of zero with no pointers still has to create an array, as the next line reads its
    // length through the pointer.
    ZVKTL_CreateConstantArray(empty, nullptr, 0);
    EXPECT_EQ(empty.pRefArray->m_length, 0);

    RValue args[2] = {Real(5), Real(6)};
    ZVRValue viaBuiltin;
    // The built-in makes the same kind of array but takes its values as one contiguous argument
    // list instead of separate pointers.
    F_NewKTLArray(viaBuiltin, nullptr, nullptr, 2, args);
    ASSERT_EQ(viaBuiltin.pRefArray->m_length, 2);
    EXPECT_EQ(viaBuiltin.pRefArray->m_items[1].val, 6.0);
}

TEST(ArgumentsObjects, LengthElementsAndCallee) {
    CScriptRef* callee = JS_SetupFunction(Nothing, 3, false);  // length 3
    RValue passed[1] = {Real(7)};
    RValue out = Kind(KIND_UNDEFINED);
    // Callee length 3 and one passed value differ on purpose, so the checks can tell which of them
    // sets the length. The last argument selects the strict form.
    CreateArgumentsObject(&out, callee, 1, passed, false);
    ZVObjectBase* obj = out.pObj;
    EXPECT_EQ(std::string(obj->m_className), "Arguments");
    RValue len;
    F_JS_Object_Get(obj, &len, "length");
    EXPECT_EQ(len.val, 1.0);  // the number actually passed
    RValue got;
    F_JS_Object_Get(obj, &got, "0");
    EXPECT_EQ(got.val, 7.0);
    // Index 2 is below the callee's declared 3 parameters but was not passed.
    F_JS_Object_Get(obj, &got, "2");
    EXPECT_EQ(KIND_OF(&got), KIND_UNDEFINED);  // missing, seen as undefined
    RValue f;
    F_JS_Object_Get(obj, &f, "callee");
    EXPECT_EQ(f.pObj, callee);

    // Writing beyond the element count creates the element; reading finds
    // it only below the count.
    RValue nine = Real(9);
    JS_Argument_Put(obj, &nine, "5");
    RValue beyond;
    // Preset to unset, so a lookup that finds nothing leaves a kind that differs from undefined.
    beyond.kind = KIND_UNSET;
    JS_Argument_Get(obj, &beyond, "5");
    EXPECT_EQ(KIND_OF(&beyond), KIND_UNSET);
    // Index 1 is outside the single passed element as well, yet a value stored by the general put
    // is found by the general get.
    JS_Object_Put(obj, &nine, "1", false);
    F_JS_Object_Get(obj, &got, "1");
    EXPECT_EQ(got.val, 9.0);

    RValue deleted;
    // The answer comes back as a number: 1 for the element that was there, 0 below for index 40,
    // which never was.
    JS_DeleteProperty(obj, &deleted, "0", false);
    EXPECT_EQ(deleted.val, 1.0);
    F_JS_Object_Get(obj, &got, "0");
    EXPECT_EQ(KIND_OF(&got), KIND_UNDEFINED);
    JS_DeleteProperty(obj, &deleted, "40", false);
    EXPECT_EQ(deleted.val, 0.0);

    RValue strict = Kind(KIND_UNDEFINED);
    // The strict form is made without the callee member.
    CreateArgumentsObject(&strict, callee, 1, passed, true);
    EXPECT_FALSE(JS_HasProperty(strict.pObj, "callee"));
}

TEST(ArrayObjects, AnIndexPastTheElementsReadsUndefinedAndHidesThePrototypes) {
    ZVObjectBase* proto = JS_NewStandardObject();
    proto->Add("5", 1.0, 7);
    ZVObjectBase* array = JS_NewStandardObject();
    array->m_className = "Array";
    array->m_pPrototype = proto;
    array->m_getOwnPropertyHook = JS_Array_GetOwnProperty;
    // The elements live in a separate object under a hidden id. It has two cells here, so index 5
    // lies past the end.
    array->Add(JS_HIDDEN_ELEMENTS_ID, ZVObjectBase::Alloc(2, KIND_UNDEFINED, OBJECT_KIND_STRUCT), 0);
    RValue own = Kind(KIND_UNSET);
    // The hook answers undefined rather than leaving unset. For the general lookup that counts as
    // found, so it stops before the prototype, whose "5" holds 1.
    JS_Array_GetOwnProperty(array, &own, "5");
    EXPECT_EQ(KIND_OF(&own), KIND_UNDEFINED);
    RValue got = Kind(KIND_UNSET);
    F_JS_Object_Get(array, &got, "5");
    EXPECT_EQ(KIND_OF(&got), KIND_UNDEFINED) << "the prototype's member of that name is not reached";
}

TEST(ArrayObjects, IndexedAccessThroughTheElementStore) {
    ZVObjectBase* array = JS_NewStandardObject();
    array->m_className = "Array";
    array->m_getOwnPropertyHook = JS_Array_GetOwnProperty;
    // Both hooks are needed here: this one for storing an element, the one above for finding it.
    array->m_defineOwnPropertyHook = JS_Array_DefineOwnProperty;
    array->Add(JS_HIDDEN_ELEMENTS_ID, ZVObjectBase::Alloc(0, KIND_UNDEFINED, OBJECT_KIND_STRUCT), 0);
    RValue arrayValue = Struct(array);
    RValue key = Real(2), value = Real(42);
    // Index 2 is stored into an empty element store, so the length becomes 2 + 1 = 3.
    EXPECT_TRUE(JSArrayPut(&arrayValue, &key, &value));
    RValue length = Kind(KIND_UNDEFINED);
    // The array accessors take the array as their self instance, hence the cast; the value
    // arguments stay empty for the getter.
    F_JS_Array_getLength(length, reinterpret_cast<CInstance*>(array), nullptr, 0, nullptr);
    EXPECT_EQ(length.val, 3.0);  // the length follows the stored element
    RValue got = Kind(KIND_UNDEFINED);
    EXPECT_TRUE(JSArrayGet(&arrayValue, &key, &got));
    EXPECT_EQ(got.val, 42.0);
    RValue isArray = Kind(KIND_UNDEFINED);
    F_JS_Array_isArray(isArray, nullptr, nullptr, 1, &arrayValue);
    EXPECT_EQ(isArray.val, 1.0);
    RValue newLength = Real(1);
    RValue unused = Kind(KIND_UNDEFINED);
    // Shortening the length to 1 drops the element at index 2. Reading it afterwards still
    // succeeds but gives undefined where 42 was.
    F_JS_Array_setLength(unused, reinterpret_cast<CInstance*>(array), nullptr, 1, &newLength);
    F_JS_Array_getLength(length, reinterpret_cast<CInstance*>(array), nullptr, 0, nullptr);
    EXPECT_EQ(length.val, 1.0);
    EXPECT_TRUE(JSArrayGet(&arrayValue, &key, &got));
    EXPECT_EQ(KIND_OF(&got), KIND_UNDEFINED);
    // A struct that is not an array takes only string keys.
    RValue plain = Struct(JS_NewStandardObject());
    EXPECT_EQ(ErrorOf([&] { JSArrayGet(&plain, &key, &got); }), "struct members can only be read with a string name");
}

}  // namespace

namespace {

TEST(NewProperty, TheSecondArgumentIsTheGetterAndTheFirstTheSetter) {
    CScriptRef* setter = JS_SetupFunction(Nothing, 1, false);
    CScriptRef* getter = JS_SetupFunction(Nothing, 0, false);
    RValue args[2] = {Struct(setter), Struct(getter)};
    RValue result = Kind(KIND_UNDEFINED);
    // The result is a descriptor object that keeps the two methods under separate hidden ids,
    // which is where the order of the arguments can be checked.
    F_JSNewProperty(result, nullptr, nullptr, 2, args);
    ASSERT_TRUE(JS_IsAccessorDescriptor(&result));
    const RValue* g = result.pObj->InternalReadZVVar(JS_ACCESSOR_GETTER_ID);
    const RValue* s = result.pObj->InternalReadZVVar(JS_ACCESSOR_SETTER_ID);
    EXPECT_EQ(KIND_OF(g), KIND_ACCESSOR);
    EXPECT_EQ(g->pObj, getter);
    EXPECT_EQ(s->pObj, setter);
}

// Reached by index (script_execute) the built-in can be handed anything: only
// a method becomes a getter or setter, so reading the property never calls a
// number's bits as a method.
TEST(NewProperty, OnlyAMethodBecomesAGetterOrASetter) {
    // A cell never written may not exist at all.
    auto kindAt = [](ZVObjectBase* pair, int id) {
        // A missing cell is mapped to unset, so both ways of having no getter or setter compare
        // alike.
        const RValue* cell = pair->InternalReadZVVar(id);
        return cell ? KIND_OF(cell) : KIND_UNSET;
    };
    CScriptRef* getter = JS_SetupFunction(Nothing, 0, false);
    // The number is in the setter's place: it must be dropped without costing the valid getter
    // beside it.
    RValue args[2] = {Real(5), Struct(getter)};
    RValue result = Kind(KIND_UNDEFINED);
    F_JSNewProperty(result, nullptr, nullptr, 2, args);
    ASSERT_TRUE(JS_IsAccessorDescriptor(&result));
    EXPECT_EQ(result.pObj->InternalReadZVVar(JS_ACCESSOR_GETTER_ID)->pObj, getter);
    EXPECT_EQ(kindAt(result.pObj, JS_ACCESSOR_SETTER_ID), KIND_UNSET);
    // The same with the places exchanged: now the setter is a method and the getter is not.
    RValue swapped[2] = {Struct(getter), Real(6)};
    RValue other = Kind(KIND_UNDEFINED);
    F_JSNewProperty(other, nullptr, nullptr, 2, swapped);
    EXPECT_EQ(kindAt(other.pObj, JS_ACCESSOR_GETTER_ID), KIND_UNSET);
    // Starts as a number, so the undefined below shows that reading a pair without a getter writes
    // a result.
    RValue got = Real(1);
    Call_Accessor_Get(other.pObj, &got, &other);
    EXPECT_EQ(KIND_OF(&got), KIND_UNDEFINED);
}

}  // namespace
