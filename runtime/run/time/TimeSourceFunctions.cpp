// The id registry and id-based operations of the time sources, and the
// time-source built-ins scripts call.
#include "runtime/run/time/TimeSourceFunctions.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/run/time/TimeSource.h"

namespace {

// Maps script-visible ids to live time sources and checks each built-in's request before passing
// it to the source tree. A script call reads its arguments, an id-based operation looks up the
// source and checks its kind, and the source object does the work. The map owns nothing: the tree
// deletes the sources, so an id has to leave the map before its source can be deleted. Sources
// made by call_later never enter the map and are found by searching under their own parent, so the
// time_source_* calls do not see them.
std::unordered_map<int32_t, CTimeSource*>* g_pTimeSourceRegistry = nullptr;

void IndexError(int32_t id) { dbg_csol.Output("Error: Index %d does not correspond to an existing time source\n", id); }

// The registered source of `id`, or null after the index error.
CTimeSource* Lookup(int32_t id) {
    // An unknown id only writes a console line and execution goes on, so callers have to test for
    // null themselves.
    CTimeSource* s = TimeSource_Find(id);
    if (!s) IndexError(id);
    return s;
}

// Relies on the order of eTimeSourceKind: Configurable (2) and SelfDestructing (3) pass, Plain (0)
// and Stateful (1) do not. The downcasts to CConfigurableTimeSource in this code rest on this
// test, so a new kind placed after 2 must derive from that class.
inline bool IsConfigurable(const CTimeSource* s) { return s->GetType() >= eTimeSourceKind_Configurable; }
// Narrower than the class tree: a self-destructing source derives from CStatefulTimeSource too,
// but its kind (3) is refused here. The game source and user sources pass; the global source does
// not.
inline bool IsStatefulKind(const CTimeSource* s) {
    return s->GetType() == eTimeSourceKind_Stateful || s->GetType() == eTimeSourceKind_Configurable;
}

// The two built-in entries stay whatever the caller asks, because UnregisterTree may start at a
// root. Erasing an id that is not in the map does nothing.
void Unregister(int32_t id) {
    if (g_pTimeSourceRegistry && id != eTimeSource_Global && id != eTimeSource_Game) g_pTimeSourceRegistry->erase(id);
}

// Walks the child lists through live pointers, so it has to finish before any part of the subtree
// is deleted.
void UnregisterTree(CTimeSource* s) {
    Unregister(s->GetId());
    for (CTimeSource* c : s->GetChildren()) UnregisterTree(c);
}

// Deletes a source now, or marks it when its callback is running.
void DestroyOrMark(CTimeSource* s) {
    // A source whose callback is on the stack can't be deleted under it, as happens when a
    // callback destroys its own source. Marking leaves the deletion to a later check pass. The
    // flag is non-recursive because this handles one source; TimeSource_DestroyTree marks whole
    // subtrees.
    if (IsConfigurable(s) && static_cast<CConfigurableTimeSource*>(s)->IsLocked()) {
        s->MarkForDestruction(false);
        return;
    }
    // Deletion goes through the parent, so the child also leaves the parent's list and no dangling
    // pointer stays there.
    s->GetDestroyingSource()->Destroy(s);
}

}  // namespace

// --- registry -----------------------------------------------------------------

void TimeSource_RegistryInit() {
    // A repeated call keeps the existing map and its entries and only rewrites the root entries.
    if (!g_pTimeSourceRegistry) g_pTimeSourceRegistry = new std::unordered_map<int32_t, CTimeSource*>();
    // The roots have to exist before this runs, since a null root is skipped and its id then stays
    // unknown. The call_later parent is not entered, so scripts can't reach it by id 2 through the
    // lookups here.
    if (g_pGlobalTimeSource) (*g_pTimeSourceRegistry)[eTimeSource_Global] = g_pGlobalTimeSource;
    if (g_pGameTimeSource) (*g_pTimeSourceRegistry)[eTimeSource_Game] = g_pGameTimeSource;
}

// Frees only the map, not the sources in it. Afterwards TimeSource_Find answers null for every id
// until the map is built again.
void TimeSource_RegistryFree() {
    delete g_pTimeSourceRegistry;
    g_pTimeSourceRegistry = nullptr;
}

// Silent on a miss, unlike Lookup, which lets TimeSource_Exists ask about an unknown id without
// printing an error.
CTimeSource* TimeSource_Find(int32_t id) {
    if (!g_pTimeSourceRegistry) return nullptr;
    auto it = g_pTimeSourceRegistry->find(id);
    return it == g_pTimeSourceRegistry->end() ? nullptr : it->second;
}

bool TimeSource_Exists(int32_t id) { return TimeSource_Find(id) != nullptr; }

// --- validation ---------------------------------------------------------------

bool TimeSource_Validate(double period, int32_t units, const RValue& callback, const RValue* args, int64_t repetitions,
                         int32_t expiry) {
    // Comes first because the period limits below depend on the unit.
    if (units != eTimeSourceUnits_Seconds && units != eTimeSourceUnits_Frames) {
        ZVError("Illegal time source unit type: %d", units);
        return false;
    }
    if (units == eTimeSourceUnits_Seconds) {
        // Written as a negated comparison so that NaN also gets the warning. A low period is not a
        // failure: validation goes on, and the value is clipped when it is converted.
        if (!(period >= 1e-6))
            dbg_csol.Output("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    } else if (units == eTimeSourceUnits_Frames) {
        // With frames, 0.5 gives the minimum warning and 2.5 the non-integral one, while 3.0
        // passes silently. Neither warning rejects the call.
        if (!(period >= 1.0))
            dbg_csol.Output("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (period != std::floor(period))
            dbg_csol.Output(
                "Warning: Non-integral period for a frame-based time source will be converted to an "
                "integer.\n");
    } else {
        dbg_csol.Output("Error: Time source units were invalid and so the period could not be validated.\n");
        ZVError("Illegal time source unit type: %d", units);
        return false;
    }
    if (!RValue_IsCallable(&callback)) {
        ZVError("Time source callback must be a method or function");
        return false;
    }
    // Null means no arguments were given and is accepted. The kind is tested before pRefArray is
    // read, since that field is only meaningful for an array. An empty array may have no item
    // storage, but one with a positive length must have it.
    if (args != nullptr && (KIND_OF(args) != KIND_ARRAY || args->pRefArray == nullptr ||
                            (args->pRefArray->m_length > 0 && args->pRefArray->m_items == nullptr))) {
        ZVError("Time source callback arguments must be an array");
        return false;
    }
    // -1 is the one negative count let through; CallLater uses it for a looping source. So -1, 1
    // and 5 pass, while 0 and -2 are refused.
    if (repetitions == 0 || repetitions < -1) {
        ZVError("Illegal time source repetition value: %d", static_cast<int>(repetitions));
        return false;
    }
    if (expiry != eTimeSourceExpiryType_Nearest && expiry != eTimeSourceExpiryType_After) {
        ZVError("Illegal time source expiry type: %d", expiry);
        return false;
    }
    return true;
}

// --- operations by id ---------------------------------------------------------

int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue& callback, const RValue* args,
                          int64_t repetitions, int32_t expiry) {
    // The parent has to be in the map: the global source, the game source or a user source. A
    // call_later source can't be a parent, because its id is not found here.
    CTimeSource* parent = Lookup(parentId);
    if (!parent) return -1;
    if (!TimeSource_Validate(period, units, callback, args, repetitions, expiry)) return -1;
    // The casts are sound because validation has limited units and expiry to their enum values.
    // The new source is not started, so a script has to start it separately. The map entry written
    // below needs no null test, since a successful Lookup shows the map exists.
    CConfigurableTimeSource* child = parent->AddChild(period, static_cast<eTimeSourceUnits>(units), callback, args,
                                                      repetitions, static_cast<eTimeSourceExpiryType>(expiry));
    if (!child) {
        dbg_csol.Output("Error: Failed to create the time source\n");
        return -1;
    }
    (*g_pTimeSourceRegistry)[child->GetId()] = child;
    return child->GetId();
}

void TimeSource_Destroy(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsConfigurable(s)) {
        dbg_csol.Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    // Refused before anything is changed, so a source with children keeps both its id and its
    // place in the tree. TimeSource_DestroyTree is the way to remove it together with them.
    if (s->GetNumChildren() > 0) {
        dbg_csol.Output("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                        id);
        return;
    }
    // The id goes first because DestroyOrMark may free the source at once or leave it marked for
    // later. In both cases scripts stop finding it from here on.
    Unregister(id);
    DestroyOrMark(s);
}

// Accepts a built-in root as well: the root keeps its map entry and acts as its own destroying
// source, so destroying it removes its children and not the root itself.
void TimeSource_DestroyTree(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    UnregisterTree(s);
    // One running callback anywhere in the subtree puts off the whole deletion, since deleting an
    // ancestor would also delete the source that is running. The ids are already gone from the map
    // by then.
    if (s->FindLockedSource()) {
        s->MarkForDestruction(true);
        return;
    }
    s->GetDestroyingSource()->Destroy(s);
}

void TimeSource_Start(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsStatefulKind(s)) {
        dbg_csol.Output("Error: Cannot change the state of a stateless built-in time source\n");
        return;
    }
    // Start is virtual, so a user source runs its own override while the game source runs the base
    // version.
    static_cast<CStatefulTimeSource*>(s)->Start();
}

void TimeSource_Stop(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsConfigurable(s)) {
        dbg_csol.Output("Error: Cannot stop a built-in time source\n");
        return;
    }
    static_cast<CConfigurableTimeSource*>(s)->Stop();
}

void TimeSource_Pause(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsStatefulKind(s)) {
        dbg_csol.Output("Error: Cannot change the state of a stateless built-in time source\n");
        return;
    }
    static_cast<CStatefulTimeSource*>(s)->Pause();
}

void TimeSource_Resume(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsStatefulKind(s)) {
        dbg_csol.Output("Error: Cannot change the state of a stateless built-in time source\n");
        return;
    }
    static_cast<CStatefulTimeSource*>(s)->Resume();
}

void TimeSource_Reset(int32_t id) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsConfigurable(s)) {
        dbg_csol.Output("Error: Cannot reset a built-in time source\n");
        return;
    }
    static_cast<CConfigurableTimeSource*>(s)->Reset();
}

void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue& callback, const RValue* args,
                            int64_t repetitions, int32_t expiry) {
    CTimeSource* s = Lookup(id);
    if (!s) return;
    if (!IsConfigurable(s)) {
        dbg_csol.Output("Error: Cannot reset a built-in time source\n");
        return;
    }
    // Validation comes before the source is touched, so a refused set of values leaves the old
    // configuration in place.
    if (!TimeSource_Validate(period, units, callback, args, repetitions, expiry)) return;
    static_cast<CConfigurableTimeSource*>(s)->Reconfigure(period, static_cast<eTimeSourceUnits>(units), callback, args,
                                                          repetitions, static_cast<eTimeSourceExpiryType>(expiry));
}

namespace {

// The configurable source of a registered id; null (with the index error for
// unknown ids) otherwise.
CConfigurableTimeSource* ConfigurableOrNull(int32_t id) {
    CTimeSource* s = Lookup(id);
    return s && IsConfigurable(s) ? static_cast<CConfigurableTimeSource*>(s) : nullptr;
}

}  // namespace

// This getter and the similar ones below answer -1 both for an unknown id and for a built-in
// source, but only the unknown id prints an error. The script wrappers turn -1 into undefined.
double TimeSource_GetPeriod(int32_t id) {
    CConfigurableTimeSource* s = ConfigurableOrNull(id);
    return s ? s->GetPeriod() : -1.0;
}

int64_t TimeSource_GetRepsCompleted(int32_t id) {
    CConfigurableTimeSource* s = ConfigurableOrNull(id);
    return s ? s->GetRepsCompleted() : -1;
}

int64_t TimeSource_GetRepsRemaining(int32_t id) {
    CConfigurableTimeSource* s = ConfigurableOrNull(id);
    return s ? s->GetRepsRemaining() : -1;
}

int32_t TimeSource_GetUnits(int32_t id) {
    CConfigurableTimeSource* s = ConfigurableOrNull(id);
    return s ? s->GetUnits() : -1;
}

double TimeSource_GetTimeRemaining(int32_t id) {
    CConfigurableTimeSource* s = ConfigurableOrNull(id);
    return s ? s->GetTimeRemaining() : -1.0;
}

int32_t TimeSource_GetState(int32_t id) {
    CTimeSource* s = Lookup(id);
    // The game source has a state and gets a real answer here, unlike in the getters that need a
    // configurable source. The global source gives -1.
    if (!s || !IsStatefulKind(s)) return -1;
    return static_cast<CStatefulTimeSource*>(s)->GetState();
}

int32_t TimeSource_GetParent(int32_t id) {
    CConfigurableTimeSource* s = ConfigurableOrNull(id);
    // The id 0 is a real answer, meaning the global source is the parent, so callers have to
    // compare with -1 and not with zero.
    return s && s->GetParent() ? s->GetParent()->GetId() : -1;
}

const std::vector<CTimeSource*>* TimeSource_GetChildren(int32_t id) {
    CTimeSource* s = Lookup(id);
    // Points at the source's own list, not a copy. It is good only until that list changes or the
    // source is deleted, so read it at once.
    return s ? &s->GetChildren() : nullptr;
}

// --- call_later ---------------------------------------------------------------

int32_t CallLater(double period, int32_t units, const RValue& callback, bool loop) {
    if (!g_pSDTimeSourceParent) {
        dbg_csol.Output("Error: Failed to find the self-destructing time source parent\n");
        return -1;
    }
    // A call_later source takes no arguments and uses the After expiry. The loop flag becomes a
    // repetition count here: -1 when looping, otherwise 1.
    if (!TimeSource_Validate(period, units, callback, nullptr, loop ? -1 : 1, eTimeSourceExpiryType_After)) return -1;
    CSelfDestructingTimeSource* s =
        g_pSDTimeSourceParent->AddChild(period, static_cast<eTimeSourceUnits>(units), callback, loop);
    if (!s) {
        dbg_csol.Output("Error: Failed to create the time source\n");
        return -1;
    }
    // The id is not added to the map, so only CallCancel can act on it.
    return s->GetId();
}

void CallCancel(int32_t id) {
    if (!g_pSDTimeSourceParent) {
        dbg_csol.Output("Error: Failed to find the self-destructing time source parent\n");
        return;
    }
    // Searches the call_later tree instead of the map, so the id of a user source made by
    // time_source_create ends in the index error.
    CTimeSource* s = g_pSDTimeSourceParent->FindSourceWithId(id);
    if (!s) {
        IndexError(id);
        return;
    }
    // The search can answer with the parent itself, which must not be deleted because later
    // call_later calls add their sources to it.
    if (s == g_pSDTimeSourceParent || !IsConfigurable(s)) {
        dbg_csol.Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    // No unregistering is needed, as the source was never in the map. A callback that cancels its
    // own call is marked instead of deleted.
    DestroyOrMark(s);
}

double Time_SecondsToBPM(double x) { return x > 0 ? 60.0 / x : std::numeric_limits<double>::infinity(); }
double Time_BPMToSeconds(double x) { return x > 0 ? 60.0 / x : std::numeric_limits<double>::infinity(); }

int CountTimeSources() {
    const int sd = g_pSDTimeSourceParent ? g_pSDTimeSourceParent->GetNumChildren() : 0;
    const int registered = g_pTimeSourceRegistry ? static_cast<int>(g_pTimeSourceRegistry->size()) : 0;
    // Takes off the global and game entries, which sit in the map but were not made by scripts.
    // With 3 call_later sources and 5 map entries the answer is 6.
    return sd + registered - 2;
}

// --- built-ins ----------------------------------------------------------------

namespace {

using resultset::SetNumber;

// Packs the reference type into the high 32 bits and the id into the low 32. The id passes through
// uint32_t first so that a negative one is not sign-extended over the type: -1 fills only the low
// half with 0xFFFFFFFF.
void SetRef(RValue& result, int32_t id) {
    FREE_RValue(&result);
    result.v64 = static_cast<int64_t>((static_cast<uint64_t>(REF_TIME_SOURCE) << 32) | static_cast<uint32_t>(id));
    result.kind = KIND_REF;
}

// A number, or undefined when the operation answered -1.
void SetNumberOrUndefined(RValue& result, double d) {
    // The exact comparison works because -1 converts from the integer getters without rounding.
    if (d == -1.0)
        FREE_RValue(&result);
    else
        SetNumber(result, d);
}

// References from time_source_create and call_later carry the same type tag, so this reads both;
// which of them is valid is decided by the later lookup.
int32_t ReadId(RValue* args, int i) { return ZVGetRef(args, i, REF_TIME_SOURCE, nullptr, true, false); }

// The optional trailing arguments of create and reconfigure.
struct Config {
    double period;
    int32_t units;
    const RValue* callback;
    const RValue* args = nullptr;
    int64_t repetitions = 1;
    int32_t expiry = eTimeSourceExpiryType_After;
};

// Callers have to make sure of at least 4 arguments first, since indices 1 to 3 are read without a
// check. The callback and args pointers refer into the caller's argument array, so a Config must
// not outlive the call.
Config ReadConfig(int argc, RValue* args) {
    Config c;
    c.period = ZVGetReal(args, 1);
    c.units = ZVGetInt32(args, 2);
    c.callback = &args[3];
    if (argc > 4) c.args = &args[4];
    if (argc > 5) c.repetitions = ZVGetInt64(args, 5);
    if (argc > 6) c.expiry = ZVGetInt32(args, 6);
    return c;
}

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4 || argc > 7) {
        ZVError("time_source_create: 4-7 arguments are required");
        SetNumber(result, -1.0);
        return;
    }
    const int32_t parent = ReadId(args, 0);
    const Config c = ReadConfig(argc, args);
    SetRef(result, TimeSource_Create(parent, c.period, c.units, *c.callback, c.args, c.repetitions, c.expiry));
}

void F_TimeSourceDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        ZVError("time_source_destroy: 1-2 arguments are required");
        return;
    }
    const int32_t id = ReadId(args, 0);
    // Without a true second argument only the single source is destroyed, and that is refused
    // while it has children.
    if (argc > 1 && ZVGetBool(args, 1))
        TimeSource_DestroyTree(id);
    else
        TimeSource_Destroy(id);
}

void F_TimeSourceStart(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Start(ReadId(args, 0)); }
void F_TimeSourceStop(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Stop(ReadId(args, 0)); }
void F_TimeSourcePause(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Pause(ReadId(args, 0)); }
void F_TimeSourceResume(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Resume(ReadId(args, 0)); }
void F_TimeSourceReset(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Reset(ReadId(args, 0)); }

void F_TimeSourceReconfigure(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4 || argc > 7) {
        ZVError("time_source_reconfigure: 4-7 arguments are required");
        return;
    }
    const int32_t id = ReadId(args, 0);
    // Optional arguments left out go back to the Config defaults, not to the source's current
    // values: no callback arguments, one repetition and the After expiry.
    const Config c = ReadConfig(argc, args);
    TimeSource_Reconfigure(id, c.period, c.units, *c.callback, c.args, c.repetitions, c.expiry);
}

void F_TimeSourceGetPeriod(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, TimeSource_GetPeriod(ReadId(args, 0)));
}
void F_TimeSourceGetRepsCompleted(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, double(TimeSource_GetRepsCompleted(ReadId(args, 0))));
}
void F_TimeSourceGetRepsRemaining(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, double(TimeSource_GetRepsRemaining(ReadId(args, 0))));
}
void F_TimeSourceGetUnits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, double(TimeSource_GetUnits(ReadId(args, 0))));
}
void F_TimeSourceGetTimeRemaining(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, TimeSource_GetTimeRemaining(ReadId(args, 0)));
}
void F_TimeSourceGetState(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, double(TimeSource_GetState(ReadId(args, 0))));
}
void F_TimeSourceGetParent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumberOrUndefined(result, double(TimeSource_GetParent(ReadId(args, 0))));
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::vector<CTimeSource*>* children = TimeSource_GetChildren(ReadId(args, 0));
    // For an unknown id the result is left as it came in.
    if (!children) return;
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // The result takes the array before it is grown, so the early return below still hands back a
    // valid, empty array.
    result.pRefArray = a;
    result.kind = KIND_ARRAY;
    const int32_t n = static_cast<int32_t>(children->size());
    if (n > 0) {
        // Takes the highest index wanted, not a count, hence n - 1; the length is then compared
        // with n to see whether the growth worked.
        ARRAY_Grow(a, n - 1);
        if (a->m_length != n) return;  // out of memory: an empty array
        for (int32_t i = 0; i < n; ++i) {
            // Children are listed as plain numbers, not as the tagged references that
            // time_source_create returns.
            a->m_items[i].val = double((*children)[size_t(i)]->GetId());
            a->m_items[i].flags = 0;
            a->m_items[i].kind = KIND_NUMBER;
        }
    }
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = ZVGetRef(args, 0, REF_TIME_SOURCE, nullptr, true, true);
    FREE_RValue(&result);
    // False for a call_later source even while it is pending, and for a source destroyed inside
    // its own callback, because neither is in the map.
    result.val = TimeSource_Exists(id) ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}

void F_TimeSecondsToBPM(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Time_SecondsToBPM(ZVGetReal(args, 0)));
}

void F_TimeBPMToSeconds(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Time_BPMToSeconds(ZVGetReal(args, 0)));
}

void F_CallLater(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) {
        ZVError("call_later: 3-4 arguments are required");
        return;
    }
    const double period = ZVGetReal(args, 0);
    const int32_t units = ZVGetInt32(args, 1);
    // The argument count is tested before args[3] is read, so a call with three arguments runs
    // once.
    const bool loop = argc >= 4 ? ZVGetBool(args, 3) : false;
    SetRef(result, CallLater(period, units, args[2], loop));
}

void F_CallCancel(RValue&, CInstance*, CInstance*, int, RValue* args) { CallCancel(ReadId(args, 0)); }

}  // namespace

void InitTimeFunctions() {
    struct Entry {
        const char* name;
        BuiltinFn routine;
        int argc;
    };
    // The entries with -1 are those whose functions check argc themselves. The others read args[0]
    // without looking at argc, so their count of 1 has to stay in step with what they read.
    static const Entry kEntries[] = {
        {"time_source_create", F_TimeSourceCreate, -1},
        {"time_source_destroy", F_TimeSourceDestroy, -1},
        {"time_source_start", F_TimeSourceStart, 1},
        {"time_source_stop", F_TimeSourceStop, 1},
        {"time_source_pause", F_TimeSourcePause, 1},
        {"time_source_resume", F_TimeSourceResume, 1},
        {"time_source_reset", F_TimeSourceReset, 1},
        {"time_source_reconfigure", F_TimeSourceReconfigure, -1},
        {"time_source_get_period", F_TimeSourceGetPeriod, 1},
        {"time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1},
        {"time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1},
        {"time_source_get_units", F_TimeSourceGetUnits, 1},
        {"time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1},
        {"time_source_get_state", F_TimeSourceGetState, 1},
        {"time_source_get_parent", F_TimeSourceGetParent, 1},
        {"time_source_get_children", F_TimeSourceGetChildren, 1},
        {"time_source_exists", F_TimeSourceExists, 1},
        {"time_seconds_to_bpm", F_TimeSecondsToBPM, 1},
        {"time_bpm_to_seconds", F_TimeBPMToSeconds, 1},
        {"call_later", F_CallLater, -1},
        {"call_cancel", F_CallCancel, 1},
    };
    for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argc, true);
}
