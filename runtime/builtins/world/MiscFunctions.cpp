// The miscellaneous family: the collector, alarm, game-speed and extension
// built-ins, and the registration of the whole family in its order.
#include "runtime/builtins/world/MiscFunctions.h"

#include <string>

#include "runtime/audio/AudioInterface.h"
#include "runtime/builtins/data/GifFunctions.h"
#include "runtime/builtins/values/DateFunctions.h"
#include "runtime/builtins/values/VariableFunctions.h"
#include "runtime/builtins/world/DebugEventFunctions.h"
#include "runtime/builtins/world/EventFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Instance.h"

namespace {

// The generation gc_collect asks for.
constexpr int32_t kForcedGeneration = 3;

// Null until Misc_SetFlexPanelRegistration stores a hook. InitMiscFunctions reads it once, so a
// hook stored after that call is never run.
MiscRegistrationHook g_flexPanelRegistration = nullptr;
// Null until Misc_SetCallStackBuiltin stores a routine; like the hook above, it counts only if it
// is set before InitMiscFunctions runs.
BuiltinFn g_callStackBuiltin = nullptr;

using resultset::SetInt64;
using resultset::SetNumber;

// The null test comes first, so a call with no self answers false instead of reading m_kind
// through a null pointer. Structs fail on their kind.
bool IsInstance(const CInstance* self) { return self && self->m_kind == OBJECT_KIND_INSTANCE; }

// False after raising the count error: while errors are suppressed the raise
// returns, and the built-in must not read the arguments it was not given.
bool CheckExtensionArgs(int argc, int wanted, const char* message) {
    // The count must match exactly: an extra argument is refused just like a missing one.
    if (argc == wanted) return true;
    ZVError("%s", message);
    return false;
}

// The package index for the name in argument 0. The callers take a negative index as "no such
// extension".
int PackageOf(RValue* args) { return Extension_FindName(ZVGetString(args, 0)); }

// Turns an index from PackageOf into its package. A failed look-up (negative) or an index past the
// end gives null, so callers have just one test to make before reading the options.
CExtensionPackage* PackageAt(int index) {
    if (index < 0 || size_t(index) >= g_ExtensionPackages.size()) return nullptr;
    return g_ExtensionPackages[size_t(index)];
}

}  // namespace

// ---- the collector ---------------------------------------------------------------

void F_GCCollect(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Nothing is collected inside this call. It only leaves the request in two globals, the
    // generation first and then the force flag, so objects are still there when the built-in
    // returns.
    g_GenToCollect = kForcedGeneration;
    g_fForceSingleGC = true;
}

// Called without an argument, the switch keeps its state. It is separate from the force flag that
// gc_collect raises, and neither built-in changes the other's global.
void F_GCEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) g_fDoGC = ZVGetBool(args, 0);
}

void F_GCIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, g_fDoGC ? 1 : 0); }

// Builds a struct from three sources: the figures stored for the last collected generation, the
// collector's global counters, and a census of the slot table taken during this call. The first
// two describe past work, the census describes the objects present now, so the numbers need not
// add up.
void F_GCGetStats(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Whatever result held is released before its fields are overwritten, or that reference would
    // be lost.
    FREE_RValue(&result);
    ZVObjectBase* stats = JS_NewStandardObject();
    result.pObj = stats;
    result.flags = 0;
    result.kind = KIND_STRUCT;
    // Read once into a local, so the range test and the three indexed reads below work on the same
    // number.
    const int32_t gen = g_LastGenCollected;
    // Guards the index into g_GCGens. With a value of -1, say, the three figures below are 0,
    // while generation_collected still reports the -1 itself, which lets a script tell "no
    // figures" from a collection that found nothing.
    const bool known = gen >= 0 && gen < GC_NUM_GENERATIONS;
    stats->Add("objects_touched", known ? double(g_GCGens[gen].m_touched) : 0.0, 0);
    stats->Add("objects_collected", known ? double(g_GCGens[gen].m_freed) : 0.0, 0);
    stats->Add("traversal_time", known ? double(g_GCGens[gen].m_prevTime) : 0.0, 0);
    // An atomic, read with an explicit load() and then widened to double like the other members.
    stats->Add("collection_time", double(g_GCThreadExecutionTime.load()), 0);
    stats->Add("gc_frame", double(g_GCframe), 0);
    stats->Add("generation_collected", double(gen), 0);
    stats->Add("num_generations", double(GC_NUM_GENERATIONS), 0);
    int32_t counts[GC_NUM_GENERATIONS] = {};
    int32_t seen = 0;
    // Slots can be empty, so the walk goes by capacity but stops as soon as m_count objects have
    // been seen. With three objects in slots 0, 5 and 9 it ends after slot 9, however large the
    // table is.
    for (int32_t slot = 0; slot < g_slotObjects.m_capacity && seen < g_slotObjects.m_count; ++slot) {
        const ZVObjectBase* obj = g_slotObjects.Get(slot);
        if (!obj) continue;
        // Counted before the generation is tested: an object whose generation is out of range
        // lands in no bucket but must still count towards the early stop.
        ++seen;
        if (obj->m_generation >= 0 && obj->m_generation < GC_NUM_GENERATIONS) ++counts[obj->m_generation];
    }
    RValue array;
    SET_UNDEFINED(&array);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // The new array is marked with the current array owner, as extension_get_option_names does for
    // its own array.
    a->m_owner = g_CurrentArrayOwner;
    // ARRAY_Grow takes the highest index wanted and not a length, hence the minus one; the loop
    // below then fills each item from 0 to that index.
    ARRAY_Grow(a, GC_NUM_GENERATIONS - 1);
    for (int i = 0; i < GC_NUM_GENERATIONS; ++i) {
        // Each item is written field by field as a plain number, with the kind last. Item i holds
        // the object count of generation i.
        a->m_items[i].val = counts[i];
        a->m_items[i].flags = 0;
        a->m_items[i].kind = KIND_NUMBER;
    }
    array.pRefArray = a;
    array.kind = KIND_ARRAY;
    stats->Add("num_objects_in_generation", array, 0);
    // Drops the local hold on the array. This has to follow the Add: released earlier, the struct
    // would be handed an array that is already gone.
    FREE_RValue(&array);
}

void F_GCTargetFrameTime(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Kept as a 64-bit integer, and gc_get_target_frame_time hands it back through SetInt64, so
    // the getter does not turn it into a double. Without an argument the earlier target stays.
    if (argc >= 1) g_GC_opt_targetframeexectime = ZVGetInt64(args, 0);
}

void F_GCGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt64(result, g_GC_opt_targetframeexectime);
}

// ---- alarms ------------------------------------------------------------------------

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    // The raise returns while errors are suppressed: self is then no instance to set.
    if (!IsInstance(self)) return ZVError("alarm_set() can only be called from an instance\n");
    // Tested after the instance check, so a call from a struct raises its error even when
    // arguments are missing too.
    if (argc < 2) return;
    // SetTimer ignores an index outside the instance's alarms.
    self->SetTimer(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // When the raise returns, result is left as the caller set it up; the same goes for a call
    // without an argument.
    if (!IsInstance(self)) return ZVError("alarm_get() can only be called from an instance\n");
    if (argc < 1) return;
    // The index is passed on as given, so the answer for an index outside the alarms is whatever
    // GetTimer returns for it.
    SetNumber(result, self->GetTimer(ZVGetInt32(args, 0)));
}

// ---- game speed --------------------------------------------------------------------

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Both the value and its unit are needed; with fewer arguments the speed stays as it is.
    if (argc < 2) return;
    const double value = ZVGetReal(args, 0);
    const int type = ZVGetInt32(args, 1);
    // Refused before the unit is looked at, since a negative value makes no sense as a rate or as
    // a frame length.
    if (value < 0) return ZVError("game_set_speed() - game time can't run backwards");
    // Zero is taken out before the unit is used, because as a frame length it would divide 1000000
    // by 0. It sets the rate to 0 whatever the type is, even one that is not handled below.
    if (value == 0) {
        g_GameTimer.SetFrameRate(0);
        return;
    }
    // Type 0 is a rate in frames per second, type 1 a frame length in microseconds. A length of
    // 20000 gives 1000000 / 20000 = 50 frames per second. Another type changes nothing.
    if (type == 0)
        g_GameTimer.SetFrameRate(value);
    else if (type == 1)
        g_GameTimer.SetFrameRate(1000000.0 / value);
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // With no argument the answer is in frames per second.
    const int type = argc >= 1 ? ZVGetInt32(args, 0) : 0;
    const double rate = g_GameTimer.GetFrameRate();
    // The inverse of game_set_speed: a rate of 50 reads back as 1000000 / 50 = 20000 microseconds.
    // Here each type other than 0 means the frame length, while the setter accepts only 1 for it.
    if (type == 0)
        SetNumber(result, rate);
    else
        // A rate of 0 (allowed by game_set_speed) has no frame length.
        SetNumber(result, rate > 0 ? 1000000.0 / rate : 0.0);
}

// ---- extensions ---------------------------------------------------------------------

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckExtensionArgs(argc, 1, "extension_exists() - requires one argument to be passed in")) return;
    // Index 0 is a valid package, so the test is for zero or above and not for a non-zero index.
    SetNumber(result, PackageOf(args) >= 0 ? 1 : 0);
}

void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckExtensionArgs(argc, 1, "extension_get_version() - requires one argument to be passed in")) return;
    // The look-up's index goes straight on, found or not, and Extension_GetVersion writes the
    // answer into result itself.
    Extension_GetVersion(PackageOf(args), &result);
}

void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckExtensionArgs(argc, 1, "extension_get_options() - requires one argument to be passed in")) return;
    // Both forms are needed: the package to list the option names, the index to ask for each
    // value.
    const int index = PackageOf(args);
    const CExtensionPackage* package = PackageAt(index);
    // Cleared before the package is tested, so an unknown extension answers undefined and not what
    // result held before.
    FREE_RValue(&result);
    SET_UNDEFINED(&result);
    if (!package) return;
    ZVObjectBase* options = JS_NewStandardObject();
    result.pObj = options;
    result.kind = KIND_STRUCT;
    // Only the name is taken from the option record. The value comes through the same call as
    // extension_get_option_value, so the two built-ins agree on it. An extension without options
    // gives an empty struct.
    for (const CExtensionOption& o : package->options) {
        RValue v;
        // Gives the local a defined kind first, so the free at the end of the round is valid even
        // if the call writes nothing to it.
        SET_UNDEFINED(&v);
        Extension_Option_GetValue(index, o.name.c_str(), &v);
        options->Add(o.name.c_str(), v, 0);
        // Released once per round, after the struct has been given the value; otherwise a string
        // value would keep one reference too many.
        FREE_RValue(&v);
    }
}

void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckExtensionArgs(argc, 1, "extension_get_option_count() - requires one argument to be passed in")) return;
    Extension_Option_GetCount(PackageOf(args), &result);
}

void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckExtensionArgs(argc, 1, "extension_get_option_names() - requires one argument to be passed in")) return;
    // Names need no look-up by index, so only the package is kept. As in extension_get_options, an
    // unknown extension answers undefined.
    const CExtensionPackage* package = PackageAt(PackageOf(args));
    FREE_RValue(&result);
    SET_UNDEFINED(&result);
    if (!package) return;
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    // Three options grow the array to index 2. With none the sum would be -1, so the growth is
    // skipped and the result is an empty array, which a script can tell from the undefined of an
    // unknown extension.
    if (!package->options.empty()) ARRAY_Grow(a, int32_t(package->options.size()) - 1);
    for (size_t i = 0; i < package->options.size(); ++i) {
        // The item gets a defined kind before the string is created in it.
        SET_UNDEFINED(&a->m_items[i]);
        ZVCreateString(&a->m_items[i], package->options[i].name.c_str());
    }
    result.pRefArray = a;
    result.kind = KIND_ARRAY;
}

void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CheckExtensionArgs(argc, 2, "extension_get_option_value() - requires two arguments to be passed in")) return;
    const int index = PackageOf(args);
    // The option name is argument 1; the value is written straight into result without a local in
    // between.
    Extension_Option_GetValue(index, ZVGetString(args, 1), &result);
}

// Does nothing and leaves result untouched. It is still registered, so scripts that use the name
// find a built-in behind it.
void F_WindowPostMessage(RValue&, CInstance*, CInstance*, int, RValue*) {}

// ---- registration ------------------------------------------------------------------

namespace {

// Instance copies take deep copies of the variables, as deep as a clone goes
// by default.
constexpr int kInstanceCopyDepth = 128;

// Fits the four-argument copy to the two-argument callback that ZVObjectBase takes. The target
// comes first and the source second in both.
void CopyInstanceVariables(ZVObjectBase* target, ZVObjectBase* source) {
    InstanceCopyAllVariables(target, source, kInstanceCopyDepth, nullptr);
}

}  // namespace

void MiscFunctions_Link() {
    // The objects layer holds only this callback, so it can copy variables without depending on
    // the built-ins above it.
    ZVObjectBase::SetVariableCopier(CopyInstanceVariables);
    // Debug output reaches a connected debugger as pending tags.
    Misc_SetDebugTagHook([](int kind, const char* text) { Debug_AddTag(kind, "%s", text); });
    // debug_event counts the fonts in use and reads the device's error state;
    // the engine's emitter table is counted through the sound interface; the
    // particle tables count themselves when they exist.
    ResourceCounterHooks counters;
    // The counters are set on a local and handed over in one call at the end. The device is tested
    // on each call, as there may be none yet, and then the error state reads 0.
    counters.fonts = CountFonts;
    counters.audioEmitters = [](int& highest, int& size) { return int(Audio_EngineGetNumEmitters(&highest, &size)); };
    counters.glError = [] { return g_pGraphicsDevice ? int(g_pGraphicsDevice->GetError()) : 0; };
    DebugEvent_SetResourceCounters(counters);
}

// Only stores the hook; nothing is registered until InitMiscFunctions runs.
void Misc_SetFlexPanelRegistration(MiscRegistrationHook hook) { g_flexPanelRegistration = hook; }

void Misc_SetCallStackBuiltin(BuiltinFn routine) { g_callStackBuiltin = routine; }

// Asked once, while the family registers. A change of the flag after that neither adds nor removes
// the native-call names.
bool Misc_WorkshopMode() { return g_SteamWorkshop; }

// Each line binds a script name to its routine and its argument count, where -1 leaves the count
// open and the routine must look at argc itself. Hooks and the workshop mode must be settled
// before this runs, since their answers are used here and not asked for again.
void InitMiscFunctions() {
    if (g_flexPanelRegistration) g_flexPanelRegistration();
    Function_Add("event_inherited", F_EventInherited, 0, false);
    Function_Add("event_perform", F_EventPerform, 2, false);
    Function_Add("event_perform_async", F_EventPerformAsync, 2, false);
    Function_Add("event_user", F_EventUser, 1, false);
    Function_Add("event_perform_object", F_EventPerformObject, 3, false);
    // In workshop mode these three names are left out altogether, so the routines need no check of
    // their own.
    if (!Misc_WorkshopMode()) {
        Function_Add("external_define", F_ExternalDefine, -1, false);
        Function_Add("external_call", F_ExternalCall, -1, false);
        Function_Add("external_free", F_ExternalFree, 1, false);
    }
    Function_Add("window_handle", F_WindowHandle, 0, false);
    Function_Add("window_device", F_WindowD3DDevice, 0, false);
    Function_Add("window_post_message", F_WindowPostMessage, 1, false);
    Function_Add("show_debug_message", F_ShowDebugMessage, -1, false);
    Function_Add("show_debug_message_ext", F_ShowDebugMessageExt, 2, false);
    Function_Add("show_debug_overlay", F_ShowDebugOverlay, -1, false);
    Function_Add("is_debug_overlay_open", F_IsDebugOverlayOpen, 0, false);
    Function_Add("show_debug_log", F_ShowDebugLog, 1, false);
    Function_Add("debug_event", F_DebugEvent, -1, false);
    // Skipped while no routine has been handed over, so the table never receives a null routine
    // from here.
    if (g_callStackBuiltin) Function_Add("debug_get_callstack", g_callStackBuiltin, 0, false);
    Function_Add("gif_add_surface", F_GifAddSurface, 3, false);
    Function_Add("gif_save", F_GifSave, 2, false);
    Function_Add("gif_save_buffer", F_GifSaveBuffer, 1, false);
    Function_Add("gif_open", F_GifOpen, -1, false);
    Function_Add("alarm_set", F_AlarmSet, 2, false);
    Function_Add("alarm_get", F_AlarmGet, 1, false);
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, false);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, false);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, false);
    Function_Add("variable_instance_exists", F_VariableInstanceExists, 2, false);
    Function_Add("variable_instance_get", F_VariableInstanceGet, 2, false);
    Function_Add("variable_instance_set", F_VariableInstanceSet, 3, false);
    Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1, false);
    Function_Add("variable_instance_names_count", F_VariableInstanceNamesCount, 1, false);
    // The struct names share the instance routines: exists, get, set, get_names and names_count
    // each run the same code as their variable_instance_ forms, so those routines must cope with
    // both kinds of target.
    Function_Add("variable_struct_exists", F_VariableInstanceExists, 2, false);
    Function_Add("variable_struct_get", F_VariableInstanceGet, 2, false);
    Function_Add("variable_struct_set", F_VariableInstanceSet, 3, false);
    Function_Add("variable_struct_set_pre", F_VariableStructSetPre, 3, false);
    Function_Add("variable_struct_set_post", F_VariableStructSetPost, 3, false);
    Function_Add("variable_struct_get_names", F_VariableInstanceGetNames, 1, false);
    Function_Add("variable_struct_names_count", F_VariableInstanceNamesCount, 1, false);
    Function_Add("variable_struct_remove", F_VariableStructRemove, 2, false);
    Function_Add("variable_clone", F_VariableClone, -1, false);
    Function_Add("variable_get_hash", F_VariableGetHash, 1, false);
    // A third set of names for the same routines. A change to F_VariableInstanceGet, for one,
    // shows in variable_instance_get, variable_struct_get and struct_get alike. The _from_hash
    // forms have routines of their own.
    Function_Add("struct_exists", F_VariableInstanceExists, 2, false);
    Function_Add("struct_exists_from_hash", F_StructExistsFromHash, 2, false);
    Function_Add("struct_get", F_VariableInstanceGet, 2, false);
    Function_Add("struct_get_from_hash", F_StructGetFromHash, 2, false);
    Function_Add("struct_set", F_VariableInstanceSet, 3, false);
    Function_Add("struct_set_from_hash", F_StructSetFromHash, 3, false);
    Function_Add("struct_get_names", F_VariableInstanceGetNames, 1, false);
    Function_Add("struct_names_count", F_VariableInstanceNamesCount, 1, false);
    Function_Add("struct_remove", F_VariableStructRemove, 2, false);
    Function_Add("struct_remove_from_hash", F_StructRemoveFromHash, 2, false);
    Function_Add("struct_foreach", F_StructForeach, 2, false);
    Function_Add("static_get", F_StaticGet, 1, false);
    Function_Add("static_set", F_StaticSet, 2, false);
    Function_Add("gc_collect", F_GCCollect, 0, false);
    Function_Add("gc_enable", F_GCEnable, 1, false);
    Function_Add("gc_is_enabled", F_GCIsEnabled, 0, false);
    Function_Add("gc_get_stats", F_GCGetStats, 0, false);
    Function_Add("gc_target_frame_time", F_GCTargetFrameTime, 1, false);
    Function_Add("gc_get_target_frame_time", F_GCGetTargetFrameTime, 1, false);
    Function_Add("clipboard_has_text", F_ClipboardHasText, 0, false);
    Function_Add("clipboard_set_text", F_ClipboardSetText, 1, false);
    Function_Add("clipboard_get_text", F_ClipboardGetText, 0, false);
    Function_Add("date_current_datetime", F_DateCurrentDateTime, 0, false);
    Function_Add("date_create_datetime", F_DateCreateDateTime, 6, false);
    Function_Add("date_valid_datetime", F_DateValidDateTime, 6, false);
    Function_Add("date_inc_year", F_DateIncYear, 2, false);
    Function_Add("date_inc_month", F_DateIncMonth, 2, false);
    Function_Add("date_inc_week", F_DateIncWeek, 2, false);
    Function_Add("date_inc_day", F_DateIncDay, 2, false);
    Function_Add("date_inc_hour", F_DateIncHour, 2, false);
    Function_Add("date_inc_minute", F_DateIncMinute, 2, false);
    Function_Add("date_inc_second", F_DateIncSecond, 2, false);
    Function_Add("date_get_year", F_DateGetYear, 1, false);
    Function_Add("date_get_month", F_DateGetMonth, 1, false);
    Function_Add("date_get_week", F_DateGetWeek, 1, false);
    Function_Add("date_get_day", F_DateGetDay, 1, false);
    Function_Add("date_get_hour", F_DateGetHour, 1, false);
    Function_Add("date_get_minute", F_DateGetMinute, 1, false);
    Function_Add("date_get_second", F_DateGetSecond, 1, false);
    Function_Add("date_get_weekday", F_DateGetWeekday, 1, false);
    Function_Add("date_get_day_of_year", F_DateGetDayOfYear, 1, false);
    Function_Add("date_get_hour_of_year", F_DateGetHourOfYear, 1, false);
    Function_Add("date_get_minute_of_year", F_DateGetMinuteOfYear, 1, false);
    Function_Add("date_get_second_of_year", F_DateGetSecondOfYear, 1, false);
    Function_Add("date_year_span", F_DateYearSpan, 2, false);
    Function_Add("date_month_span", F_DateMonthSpan, 2, false);
    Function_Add("date_week_span", F_DateWeekSpan, 2, false);
    Function_Add("date_day_span", F_DateDaySpan, 2, false);
    Function_Add("date_hour_span", F_DateHourSpan, 2, false);
    Function_Add("date_minute_span", F_DateMinuteSpan, 2, false);
    Function_Add("date_second_span", F_DateSecondSpan, 2, false);
    Function_Add("date_compare_datetime", F_DateCompareDateTime, 2, false);
    Function_Add("date_compare_date", F_DateCompareDate, 2, false);
    Function_Add("date_compare_time", F_DateCompareTime, 2, false);
    Function_Add("date_date_of", F_DateDateOf, 1, false);
    Function_Add("date_time_of", F_DateTimeOf, 1, false);
    Function_Add("date_datetime_string", F_DateDateTimeString, 1, false);
    Function_Add("date_date_string", F_DateDateString, 1, false);
    Function_Add("date_time_string", F_DateTimeString, 1, false);
    Function_Add("date_days_in_month", F_DateDaysInMonth, 1, false);
    Function_Add("date_days_in_year", F_DateDaysInYear, 1, false);
    Function_Add("date_leap_year", F_DateLeapYear, 1, false);
    Function_Add("date_is_today", F_DateIsToday, 1, false);
    Function_Add("date_set_timezone", F_DateSetTimezone, 1, false);
    Function_Add("date_get_timezone", F_DateGetTimezone, 0, false);
    Function_Add("game_set_speed", F_GameSetSpeed, 2, false);
    Function_Add("game_get_speed", F_GameGetSpeed, 2, false);
    // The extension routines test their argument count again through CheckExtensionArgs, so the
    // counts here (1, and 2 for the option value) must stay in step with the ones written there.
    Function_Add("extension_exists", F_ExtensionExists, 1, false);
    Function_Add("extension_get_version", F_ExtensionGetVersion, 1, false);
    Function_Add("extension_get_options", F_ExtensionGetOptions, 1, false);
    Function_Add("extension_get_option_count", F_ExtensionGetOptionCount, 1, false);
    Function_Add("extension_get_option_names", F_ExtensionGetOptionNames, 1, false);
    Function_Add("extension_get_option_value", F_ExtensionGetOptionValue, 2, false);
}
