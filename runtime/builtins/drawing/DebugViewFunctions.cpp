/*
 * Script built-ins that build the debug overlay's views, sections and controls, plus the hooks
 * through which the overlay reaches the runtime. A control built-in reads its optional arguments
 * with defaults, passes one debug reference or an array of them through ForEachRef to a Debug_Add
 * function, and hands the control back as a pointer value through SetPointer. Scripts give those
 * pointers back to the delete, exists and set built-ins, which go through HandleQuery. The
 * references come from F_DebugRef, or from CallbackRef for buttons, which first parks the function
 * in a global variable. DebugOverlay_Link fills the hook tables from the small adapter functions
 * above it.
 */
#include "runtime/builtins/drawing/DebugViewFunctions.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/assets/CodeConstant.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/data/LoadSave.h"
#include "runtime/debug/DebugViews.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/FlexPanelView.h"
#include "runtime/debug/overlay/OverlayBackends.h"
#include "runtime/debug/overlay/OverlayHooks.h"
#include "runtime/flex/FlexPanelStruct.h"
#include "runtime/flex/layout/FlexApi.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"

namespace {

using namespace assetresults;

// Names the callback globals; never reset, so every name is new.
int g_callbackCounter = 0;

// An argument passed as undefined counts as missing, so a script can skip one in the middle and
// still give a later one. The count is tested first so that args is not read past its end.
bool Given(int argc, const RValue* args, int i) { return argc > i && KIND_OF(&args[i]) != KIND_UNDEFINED; }

// A null pointer leaves result as the caller set it up, which is how a built-in answers when no
// control was made. Otherwise the old value is released before its kind is overwritten, since
// FREE_RValue needs the old kind to know what to release.
void SetPointer(RValue& result, const void* pointer) {
    if (!pointer) return;
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_PTR;
    result.ptr = const_cast<void*>(pointer);
}

// A debug reference (or a plain number) at args[i]: negative means none; an
// index past the table's capacity is the converter's error.
int RefAt(RValue* args, int i) {
    const int capacity = Debug_RefCapacity();
    const int id = ZVGetRef(args, i, reftag::kDbgRef, capacity, nullptr, true, false);
    // This second conversion is made for its error alone, and its return value is dropped. With a
    // capacity of 64, id 63 is returned straight away while id 64 comes through here.
    if (id >= capacity) ZVGetRef(args, i, reftag::kDbgRef, capacity, nullptr, false, false);
    return id;
}

// Adds one control per valid reference of args[i] (one reference, or an
// array of them); the last control added, or null.
template <class Add>
DBGControl* ForEachRef(RValue* args, int i, Add add) {
    // A value of array kind with no array behind it falls through to the single-reference path.
    if (KIND_OF(&args[i]) == KIND_ARRAY && args[i].pRefArray) {
        RefDynamicArrayOfRValue* refs = args[i].pRefArray;
        DBGControl* last = nullptr;
        for (int k = 0; k < refs->m_length; ++k) {
            const int ref = RefAt(refs->m_items, k);
            // Elements without a reference are skipped, and an add that gives null does not
            // replace last. For references 4, -1 and 9 two controls are added and the one for 9 is
            // returned; if adding 9 fails, the one for 4 is.
            if (ref < 0) continue;
            if (DBGControl* control = add(ref)) last = control;
        }
        return last;
    }
    const int ref = RefAt(args, i);
    return ref >= 0 ? add(ref) : nullptr;
}

// A missing label stays null rather than becoming an empty string, so the Debug_Add functions can
// tell the two apart.
const char* OptionalText(int argc, RValue* args, int i) {
    return Given(argc, args, i) ? ZVGetString(args, i) : nullptr;
}

// A handle built-in's argument as an address; null (the built-in answers
// false) without one.
const void* Handle(int argc, RValue* args) {
    if (argc < 1 || KIND_OF(&args[0]) != KIND_PTR) return nullptr;
    return args[0].ptr;
}

// Unlike SetPointer, this writes the result in every case: a missing argument, a value of another
// kind or a null address gives false without op being called. The address is not dereferenced
// here, so op has to cope with one whose view, section or control is already gone.
void HandleQuery(RValue& result, int argc, RValue* args, bool (*op)(const void*)) {
    const void* handle = Handle(argc, args);
    SetBool(result, handle && op(handle));
}

// A callback given as a function is kept in a new global variable that the
// button's reference names; a reference is taken as naming a variable that
// holds the function. Anything else gives no callback (-1).
int CallbackRef(RValue* args, int i, const char* notFunction) {
    RValue* callback = &args[i];
    const uint32_t kind = KIND_OF(callback);
    // Plain numbers are let in here because RValue_IsCallable makes the final decision. A
    // reference counts as a function only with the script tag; one with another tag goes to RefAt
    // below, and a string or an array ends at -1 without an error.
    const bool functionKind = kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_STRUCT ||
                              (kind == KIND_REF && RefTag(*callback) == reftag::kScript);
    if (functionKind) {
        if (!RValue_IsCallable(callback)) {
            ZVError("%s", notFunction);
            return -1;
        }
        // Room to spare: 8 characters of prefix, at most 10 digits for a counter that starts at 0,
        // 2 closing characters and the terminator make 21.
        char name[40];
        std::snprintf(name, sizeof name, "@@DbgRef%d@@", g_callbackCounter++);
        const int slot = Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, name);
        // The function is stored before the reference is made, so the reference names a variable
        // that already holds its callback. The global also keeps the function reachable after the
        // script's own variable is gone.
        Variable_SetValue_Direct(g_pGlobal, slot, ARRAY_INDEX_NONE, callback);
        return Debug_CreateRef(name, g_pGlobal, slot, kDbgNoIndex);
    }
    if (kind == KIND_REF) return RefAt(args, i);
    return -1;
}

// The object ref_create's target names: a struct itself, else the first
// instance with-iteration over the id gives.
ZVObjectBase* TargetObject(RValue* target, CInstance* self, CInstance* other) {
    // A reference's index is taken as it is because F_DebugRef has already refused tags other than
    // object and instance. An object id with several instances yields only the first, so the debug
    // reference follows that one instance. The caller has to test for null.
    if (KIND_OF(target) == KIND_STRUCT) return target->pObj;
    const int id = KIND_OF(target) == KIND_REF ? RefIndex(*target) : INT32_RValue(target);
    WithObjIterator it(id, self, other, false);
    return *it;
}

// Makes a reference below an existing one, parent, chosen by the kind of the second argument.
// Nothing gives the parent without an index, a string names a member with an optional index after
// it, a debug reference serves as the index itself, and a number is a fixed index.
void RelativeRef(RValue& result, int argc, RValue* args, int parent) {
    int ref = -1;
    if (argc < 2 || KIND_OF(&args[1]) == KIND_UNDEFINED) {
        ref = Debug_CreateRef(parent, kDbgNoIndex);
    } else if (KIND_OF(&args[1]) == KIND_STRING) {
        // The lookup is given no object, because only the parent reference is known here and not
        // the struct or instance it leads to.
        const int slot = Code_Variable_FindAlloc_Slot_From_Name(nullptr, RValueStringText(&args[1]));
        const int index = Given(argc, args, 2) ? ZVGetInt32(args, 2) : kDbgNoIndex;
        ref = Debug_CreateRef(parent, slot, index);
    } else if (KIND_OF(&args[1]) == KIND_REF) {
        // Only a debug reference can stand for an index. Any other tag raises the error and leaves
        // result untouched.
        if (RefTag(args[1]) != reftag::kDbgRef) {
            ZVError("argument 1 invalid handle, expecting dbgref got %s", RefName(RefTag(args[1])));
            return;
        }
        ref = Debug_CreateRef2(parent, RefIndex(args[1]));
    } else {
        int index = ZVGetInt32(args, 1);
        // A third argument replaces the second as the index: 5 alone gives index 5, 5 followed by
        // 2 gives 2. The second is still converted first. A negative index becomes kDbgNoIndex, so
        // -1 refers to the whole value.
        if (Given(argc, args, 2)) index = ZVGetInt32(args, 2);
        ref = Debug_CreateRef(parent, index < 0 ? kDbgNoIndex : index);
    }
    SetRef(result, reftag::kDbgRef, ref);
}

// The caller owns the copies and must pass each one to FREE_RValue. Working on copies keeps the
// script's own array out of the conversions and calls that follow.
std::vector<RValue> CopiedElements(const RefDynamicArrayOfRValue* array) {
    std::vector<RValue> values;
    for (int i = 0; i < array->m_length; ++i) {
        RValue copy{};
        // The copy starts as undefined so that COPY_RValue writes over a value that holds nothing.
        copy.kind = KIND_UNDEFINED;
        COPY_RValue(&copy, &array->m_items[i]);
        values.push_back(copy);
    }
    return values;
}

}  // namespace

// Takes either an existing debug reference, which RelativeRef extends, or a struct, object or
// instance plus a variable. The variable may be given by name or by slot number; both are worked
// out, since Debug_CreateRef takes the two together.
void F_DebugRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) {
        ZVError("Unable to create a ref");
        return;
    }
    RValue* target = &args[0];
    if (KIND_OF(target) == KIND_REF) {
        const uint32_t tag = RefTag(*target);
        if (tag == reftag::kDbgRef) {
            RelativeRef(result, argc, args, RefIndex(*target));
            return;
        }
        // Of the remaining references only objects and instances can own a variable, so an asset
        // reference such as a sprite stops here with an error.
        if (tag != reftag::kObject && tag != reftag::kInstance) {
            ZVError("argument 0 invalid handle, expecting dbgref got %s", RefName(tag));
            return;
        }
    }
    ZVObjectBase* object = TargetObject(target, self, other);
    // Without a variable or an object there is nothing to refer to.
    if (!object || argc < 2) {
        ZVError("Unable to create a ref");
        return;
    }
    std::string name;
    int slot = -1;
    if (KIND_OF(&args[1]) == KIND_STRING) {
        name = RValueStringText(&args[1]);
        slot = Code_Variable_FindAlloc_Slot_From_Name(object, name.c_str());
    } else {
        slot = ZVGetInt32(args, 1);
        name = Code_Variable_Find_Name(0, slot);
    }
    // The third argument decides the index: absent means none, a debug reference is passed on as a
    // reference rather than resolved to a number now, and anything else is read as a fixed number.
    int ref = -1;
    if (argc < 3)
        ref = Debug_CreateRef(name.c_str(), object, slot, kDbgNoIndex);
    else if (KIND_OF(&args[2]) == KIND_REF)
        ref = Debug_CreateRefDBIndex(name.c_str(), object, slot, RefAt(args, 2));
    else
        ref = Debug_CreateRef(name.c_str(), object, slot, ZVGetInt32(args, 2));
    SetRef(result, reftag::kDbgRef, ref);
}

// Each argument falls back on its own default, so a name, undefined and 10 give a visible view
// with x 10, y -1 and a size of 500 by 400. A missing name becomes an empty string here, while the
// controls pass null for a missing label.
void F_DebugView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = Given(argc, args, 0) ? ZVGetString(args, 0) : "";
    const bool visible = Given(argc, args, 1) ? ZVGetBool(args, 1) : true;
    const int x = Given(argc, args, 2) ? ZVGetInt32(args, 2) : -1;
    const int y = Given(argc, args, 3) ? ZVGetInt32(args, 3) : -1;
    const int width = Given(argc, args, 4) ? ZVGetInt32(args, 4) : 500;
    const int height = Given(argc, args, 5) ? ZVGetInt32(args, 5) : 400;
    SetPointer(result, Debug_AddView(name, visible, x, y, width, height));
}

void F_DebugSection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = Given(argc, args, 0) ? ZVGetString(args, 0) : "";
    const bool open = Given(argc, args, 1) ? ZVGetBool(args, 1) : true;
    SetPointer(result, Debug_AddSection(name, open));
}

// This and the seven built-ins after it differ only in the function given to HandleQuery, so a new
// handle operation needs just a bool function that takes the address.
void F_DebugViewDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_DeleteView);
}
void F_DebugViewExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_ViewExists);
}
void F_DebugSetView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_SetView);
}
void F_DebugSectionDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_DeleteSection);
}
void F_DebugSectionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_SectionExists);
}
void F_DebugSetSection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_SetSection);
}
// When a control built-in was given an array of references, its result is only the last control
// added. Deleting by that handle removes that one; the script holds no handle for the earlier
// ones.
void F_DebugControlDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_DeleteControl);
}
void F_DebugControlExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HandleQuery(result, argc, args, Debug_ControlExists);
}

void F_DebugSlider(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Without a minimum the range starts at the smallest positive double.
    const double minimum = Given(argc, args, 1) ? ZVGetReal(args, 1) : DBL_MIN;
    const double maximum = Given(argc, args, 2) ? ZVGetReal(args, 2) : DBL_MAX;
    const char* label = OptionalText(argc, args, 3);
    const double step = Given(argc, args, 4) ? ZVGetReal(args, 4) : -1.0;
    // Label, range and step are read once and shared by all the controls when the first argument
    // is an array. Capturing them by reference is sound because ForEachRef calls the lambda before
    // it returns.
    SetPointer(result,
               ForEachRef(args, 0, [&](int ref) { return Debug_AddSlider(label, ref, minimum, maximum, step); }));
}

// Bounds and step are read as reals and cut towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
// Bounds that are left out are both passed as 0, unlike the wide range of F_DebugSlider.
void F_DebugSliderInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int minimum = Given(argc, args, 1) ? int(std::trunc(ZVGetReal(args, 1))) : 0;
    const int maximum = Given(argc, args, 2) ? int(std::trunc(ZVGetReal(args, 2))) : 0;
    const char* label = OptionalText(argc, args, 3);
    const int step = Given(argc, args, 4) ? int(std::trunc(ZVGetReal(args, 4))) : -1;
    SetPointer(result,
               ForEachRef(args, 0, [&](int ref) { return Debug_AddSliderInt(label, ref, minimum, maximum, step); }));
}

// Has two forms. With a string as second argument, the choices are described by that specifier,
// which is passed on unread. With an array, each element is a choice, named by an optional array
// of labels or by its own text.
void F_DebugDropDown(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const bool valueArray = KIND_OF(&args[1]) == KIND_ARRAY && args[1].pRefArray;
    const char* specifier = valueArray ? nullptr : ZVGetString(args, 1);
    // The label is the fourth argument unless the third is text, which then replaces it below. So
    // a reference, values and "Mode" uses "Mode" as the label, and a reference, values, names and
    // "Mode" does too.
    const char* label = OptionalText(argc, args, 3);
    RefDynamicArrayOfRValue* nameArray = nullptr;
    if (Given(argc, args, 2)) {
        if (KIND_OF(&args[2]) == KIND_ARRAY) {
            // Names are matched to values by position, so an array of names means nothing beside a
            // specifier string.
            if (!valueArray) {
                ZVError("dbg_drop_down :: when value array is not provided, label array is not supported.");
                return;
            }
            nameArray = args[2].pRefArray;
        } else {
            label = ZVGetString(args, 2);
        }
    }
    if (!valueArray) {
        SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddDropDown(label, ref, specifier); }));
        return;
    }
    std::vector<RValue> values = CopiedElements(args[1].pRefArray);
    // The names: the given ones as far as they go (the rest empty), else
    // the values themselves as text.
    std::vector<std::string> names;
    // With values 1, 2, 3 and names "one" and "two", the list becomes "one", "two" and an empty
    // string. Names beyond the last value are ignored.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!nameArray)
            names.emplace_back(ZVGetString(values.data(), int(i)));
        else if (int(i) < nameArray->m_length)
            names.emplace_back(ZVGetString(nameArray->m_items, int(i)));
        else
            names.emplace_back();
    }
    // The pointers are collected only once names is complete: growing the vector can move its
    // strings and leave earlier c_str results dangling. Names, pointers and values all end with
    // this call, so Debug_AddDropDown must copy whatever it keeps.
    std::vector<const char*> pointers;
    for (const std::string& n : names) pointers.push_back(n.c_str());
    DBGControl* last = nullptr;
    // Reading a reference can raise a script error in the middle of the loop. The copied values
    // are released on that path too, and the error then travels on to the script.
    try {
        last = ForEachRef(args, 0, [&](int ref) {
            return Debug_AddDropDown(label, ref, int(values.size()), pointers.data(), values.data());
        });
    } catch (...) {
        for (RValue& v : values) FREE_RValue(&v);
        throw;
    }
    for (RValue& v : values) FREE_RValue(&v);
    SetPointer(result, last);
}

// Like the check box and colour built-ins below, this takes a reference or an array of them and
// one optional label, which every control made by the call shares.
void F_DebugWatch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* label = OptionalText(argc, args, 1);
    SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddWatch(label, ref); }));
}

void F_DebugCheckBox(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* label = OptionalText(argc, args, 1);
    SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddCheckBox(label, ref); }));
}

void F_DebugColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* label = OptionalText(argc, args, 1);
    SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddColour(label, ref); }));
}

void F_DebugTextInput(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* label = OptionalText(argc, args, 1);
    // The kind is "s" when left out and is handed on as text without being checked here.
    const char* kind = Given(argc, args, 2) ? ZVGetString(args, 2) : "s";
    SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddTextInput(label, ref, kind); }));
}

void F_DebugText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // A string is shown as it stands, with -1 in place of a reference. Otherwise the text is null
    // and the reference supplies it, so only one of the two is ever given.
    if (KIND_OF(&args[0]) == KIND_STRING) {
        SetPointer(result, Debug_AddText(RValueStringText(&args[0]), -1));
        return;
    }
    SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddText(nullptr, ref); }));
}

void F_DebugTextSeparator(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Read before the branch because both the literal text and the referenced text use it.
    const int alignment = Given(argc, args, 1) ? ZVGetInt32(args, 1) : 0;
    if (KIND_OF(&args[0]) == KIND_STRING) {
        SetPointer(result, Debug_AddTextSeparator(RValueStringText(&args[0]), -1, alignment));
        return;
    }
    SetPointer(result, ForEachRef(args, 0, [&](int ref) { return Debug_AddTextSeparator(nullptr, ref, alignment); }));
}

void F_DebugSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const char* label = OptionalText(argc, args, 2);
    const int width = Given(argc, args, 3) ? ZVGetInt32(args, 3) : -1;
    const int height = Given(argc, args, 4) ? ZVGetInt32(args, 4) : -1;
    const bool spriteArray = KIND_OF(&args[0]) == KIND_ARRAY && args[0].pRefArray;
    const bool frameArray = KIND_OF(&args[1]) == KIND_ARRAY && args[1].pRefArray;
    if (!spriteArray && !frameArray) {
        // Without arrays both references are needed; if either is negative, no control is made and
        // result stays as it was.
        const int sprite = RefAt(args, 0), frame = RefAt(args, 1);
        if (sprite >= 0 && frame >= 0) SetPointer(result, Debug_AddSprite(label, sprite, frame, width, height));
        return;
    }
    // Pairs up to the shorter array; a single reference pairs with every element.
    const int sprites = spriteArray ? args[0].pRefArray->m_length : INT32_MAX;
    const int frames = frameArray ? args[1].pRefArray->m_length : INT32_MAX;
    // At least one side is an array here, so count never comes out as INT32_MAX. Three sprites
    // with two frames give 2 controls, and three sprites with a single frame reference give 3.
    const int count = sprites < frames ? sprites : frames;
    DBGControl* last = nullptr;
    for (int i = 0; i < count; ++i) {
        const int sprite = spriteArray ? RefAt(args[0].pRefArray->m_items, i) : RefAt(args, 0);
        const int frame = frameArray ? RefAt(args[1].pRefArray->m_items, i) : RefAt(args, 1);
        // A pair with one side missing is skipped without shifting the rest, so sprite 2 still
        // goes with frame 2.
        if (sprite < 0 || frame < 0) continue;
        if (DBGControl* control = Debug_AddSprite(label, sprite, frame, width, height)) last = control;
    }
    SetPointer(result, last);
}

void F_DebugAddButton(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const char* label = ZVGetString(args, 0);
    const int width = Given(argc, args, 2) ? ZVGetInt32(args, 2) : 150;
    const int height = Given(argc, args, 3) ? ZVGetInt32(args, 3) : 25;
    // A fifth argument is accepted and has no use.
    const int callback = CallbackRef(args, 1, "argument 1 needs to be function");
    // A refused callback adds no button and leaves result untouched. The button itself holds only
    // the reference number, so the function is found through the variable that the reference
    // names.
    if (callback < 0) return;
    SetPointer(result, Debug_AddButton(label, callback, width, height));
}

void F_DebugAddSpriteButton(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    // Filled from the fourth to the ninth argument in order: values[0] comes from args[3] and
    // values[5] from args[8]. Those left out stay 0, and the two colours follow at args[9] and
    // args[10].
    int values[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        if (Given(argc, args, 3 + i)) values[i] = ZVGetInt32(args, 3 + i);
    // Colours are read whole: a colour with its alpha byte set does not fit
    // a signed 32-bit integer as a number.
    const uint32_t background = Given(argc, args, 9) ? uint32_t(ZVGetInt64(args, 9)) : 0xFF000000u;
    const uint32_t tint = Given(argc, args, 10) ? uint32_t(ZVGetInt64(args, 10)) : 0xFFFFFFFFu;
    // The references are read first so that a refused one leaves no callback global behind.
    const int sprite = RefAt(args, 1), frame = RefAt(args, 2);
    const int callback = CallbackRef(args, 0, "argument 0 needs to be function");
    if (callback < 0) return;
    SetPointer(result, Debug_AddSpriteButton(nullptr, callback, sprite, frame, values[0], values[1], values[2],
                                             values[3], values[4], values[5], background, tint));
}

void F_DebugSameLine(RValue& result, CInstance*, CInstance*, int, RValue*) { SetPointer(result, Debug_AddSameLine()); }

// Loads a font file whole, passes its bytes to the overlay and gives the script no result.
void F_DebugAddFont(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const std::string name = ZVGetString(args, 0);
    const int size = Given(argc, args, 1) ? ZVGetInt32(args, 1) : 8;
    const int range = Given(argc, args, 2) ? ZVGetInt32(args, 2) : -1;
    uint32_t length = 0;
    uint8_t* data = nullptr;
    // The save area is searched first, so a file there takes the place of a bundled one with the
    // same name.
    if (LoadSave::SaveFileExists(name))
        data = LoadSave::ReadSaveFile(name, &length);
    else if (LoadSave::BundleFileExists(name))
        data = LoadSave::ReadBundleFile(name, &length);
    // Covers both a name found in neither place and a read that gave nothing; the script gets no
    // error for either.
    if (!data) return;
    Debug_AddFont(data, int(length), size, range);
    // The buffer belongs to this function once it has been read and is released straight after the
    // call, so Debug_AddFont must not keep a pointer into it.
    MemoryManager::Free(data);
}

void F_DebugGetGamepadInput(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!GraphicsPerf::ms_debugGamepadEnable) {
        SetNumber(result, -1);
        return;
    }
    // -1 is the answer for "off", so "any gamepad" reads as -3.
    const int index = GraphicsPerf::ms_debugGamepadIndex;
    SetNumber(result, index == -1 ? -3 : index);
}

void F_IsMouseOverDebugOverlay(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, GraphicsPerf::IsMouseOverDebugOverlay());
}

void F_IsKeyboardUsedDebugOverlay(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, GraphicsPerf::IsKeyboardDebugOverlay());
}

namespace {

int OverlayObjectCount() { return g_ObjectNumber; }
void OverlayAddAsync(const RValue* callable) { AddAsyncMethod(callable, nullptr); }
// The game data's string table for the command line's completion: each
// entry's text follows its 4-byte length.
constexpr size_t kStringLengthBytes = 4;
// Zero without a table, so a loop over the strings simply does nothing.
int OverlayStringCount() { return g_ppZVString ? g_ZVStringCount : 0; }
// Gives null for an index out of range or an empty entry, which the overlay has to allow for even
// below the count. The text is not copied; the pointer leads into the game data.
const char* OverlayStringAt(int index) {
    if (!g_ppZVString || index < 0 || index >= g_ZVStringCount || !g_ppZVString[index]) return nullptr;
    return reinterpret_cast<const char*>(g_ppZVString[index] + kStringLengthBytes);
}

// The flex panel view's reach into the flex panels.
void* FlexViewCreateNode() { return FLEXPANEL_Create_Node(nullptr); }
// Rebuilds a node from JSON typed into the view. On false, error points at a message: the
// parser's, the initialiser's or that of a raised script error. Those texts live in shared storage
// that a later failure can overwrite, so they should be shown or copied at once.
bool FlexViewApply(void* node, const char* text, const char** error) {
    RValue value{};
    if (!JsonParse(&value, text)) {
        *error = g_pJsonParseError;
        return false;
    }
    // Stays false when the initialiser raises, so the parsed value is released below and the
    // failure reported on every path after a successful parse.
    bool ok = false;
    try {
        ok = FLEXPANEL_Init_From_Struct(static_cast<YGNode*>(node), &value);
        if (!ok) *error = g_FLEXPANEL_InitError;
    } catch (const ZVKTLException& e) {
        // A wrong kind of "nodes" or "data" raises; the view shows it instead.
        static std::string s_raised;
        // The message is copied into a static string because the exception, and the text it owns,
        // end with the catch block.
        s_raised = e.what();
        *error = s_raised.c_str();
    }
    FREE_RValue(&value);
    return ok;
}
// Must run after a change to the tree and before FlexViewRect, which only reads the positions
// worked out here.
void FlexViewLayout(void* node, float width, float height) {
    YGNodeCalculateLayout(static_cast<YGNode*>(node), width, height, YGDirection::LTR);
}
int FlexViewChildCount(void* node) { return int(YGNodeGetChildCount(static_cast<YGNode*>(node))); }
// The index must lie between 0 and the child count less one; a negative value would turn into a
// huge size_t.
void* FlexViewChild(void* node, int index) { return YGNodeGetChild(static_cast<YGNode*>(node), size_t(index)); }
// Fills out as left, top, width, height. Yoga gives left and top relative to the parent, so a
// child at 10 inside a parent at 50 lies at 60, and whoever draws the tree has to add up the
// offsets on the way down.
void FlexViewRect(void* node, float out[4]) {
    const YGNode* n = static_cast<const YGNode*>(node);
    out[0] = YGNodeLayoutGetLeft(n);
    out[1] = YGNodeLayoutGetTop(n);
    out[2] = YGNodeLayoutGetWidth(n);
    out[3] = YGNodeLayoutGetHeight(n);
}

}  // namespace

// Connects the overlay to the runtime through function pointers, and has to run before the overlay
// calls any of them. The three tables are locals that end with this function, so the setters must
// keep copies.
void DebugOverlay_Link() {
    FlexPanelViewHooks flex;
    flex.createNode = FlexViewCreateNode;
    flex.apply = FlexViewApply;
    flex.layout = FlexViewLayout;
    flex.childCount = FlexViewChildCount;
    flex.child = FlexViewChild;
    flex.rect = FlexViewRect;
    FlexPanelView_SetHooks(flex);
    OverlayHooks hooks;
    hooks.constantFind = Code_Constant_Find;
    hooks.objectCount = OverlayObjectCount;
    hooks.objectName = Object_Name;
    hooks.addAsyncMethod = OverlayAddAsync;
    hooks.stringCount = OverlayStringCount;
    hooks.stringAt = OverlayStringAt;
    hooks.encodeValue = EncodeValue;
    hooks.parseJson = JsonParse;
    Overlay_SetHooks(hooks);
    // The opposite direction: the input code asks the overlay whether it has taken the mouse or
    // keyboard, and passes typed characters on to ImGui.
    IO_OverlayInput input;
    input.mouseTaken = GraphicsPerf::IsMouseOverDebugOverlay;
    input.keyboardTaken = GraphicsPerf::IsKeyboardDebugOverlay;
    input.typed = ImGui_ImplKT_AddChar;
    IO_SetOverlayInput(input);
}
