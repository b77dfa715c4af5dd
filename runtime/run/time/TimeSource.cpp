// The time-source tree: nodes, user and call_later sources, the callback
// proxy, the per-frame tick and check passes, and the three roots.
#include "runtime/run/time/TimeSource.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/time/TimeSourceFunctions.h"

// Keeps a tree of timers under three roots and fires their callbacks once a frame.
// TimeSources_FrameStart adds the clock's step to the global and self-destructing roots;
// TimeSources_Update then hands the collected time down all three trees and only afterwards checks
// them for sources that are due. A parent owns its children, so deleting a node deletes its
// subtree. Callbacks may change the tree while it is being walked, which is why child lists carry
// a version and nodes carry ids. Callback methods and argument arrays are held as global objects
// of the garbage collector for as long as a source uses them.
int32_t CTimeSource::idCtr = 0;

// The three roots exist between INITIALIZE_Time_Main and FINALIZE_Time_Main and are null
// otherwise, hence the null tests in the frame functions.
CTimeSource* g_pGlobalTimeSource = nullptr;
CStatefulTimeSource* g_pGameTimeSource = nullptr;
CTimeSource* g_pSDTimeSourceParent = nullptr;

namespace {

// The clock reading of the previous frame start; negative before the first.
int64_t g_lastFrameStart = -1;

// Tests the limit before adding, because signed overflow is undefined: INT64_MAX - 5 plus 10 gives
// INT64_MAX.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
    return a + b;
}

// Guards the downcasts in the state functions; a plain node has no state and is skipped together
// with its subtree.
inline bool IsStateful(const CTimeSource* s) { return s->GetType() != eTimeSourceKind_Plain; }

}  // namespace

// --- CTimeSource --------------------------------------------------------------

CTimeSource::CTimeSource() : m_id(idCtr++) {}

// Takes a fixed id and moves the counter past it, so automatic ids start above. Fixed ids must
// therefore be handed out in rising order, as a lower one might already be taken.
CTimeSource::CTimeSource(eTimeSource id) : m_id(id) {
    assert(id >= idCtr && "_id >= idCtr");
    idCtr = id + 1;
}

CTimeSource::~CTimeSource() { DeleteAllChildren(); }

void CTimeSource::DeleteAllChildren() {
    // Detach the list first: a child's destructor must not see a half-emptied list.
    std::vector<CTimeSource*> children;
    children.swap(m_children);
    // A CheckChildren walk in progress on this node compares this number to learn that its copied
    // pointers may be dead.
    ++m_childrenVersion;
    for (CTimeSource* c : children) delete c;
}

bool CTimeSource::HasChild(const CTimeSource* child) const {
    return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

// Finds direct children only. The child is unlinked before it is deleted, so its destructor never
// runs while the list still points to it.
bool CTimeSource::DeleteChild(CTimeSource* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return false;
    m_children.erase(it);
    ++m_childrenVersion;
    delete child;
    return true;
}

// A node without a parent cannot remove itself: asked to, it drops its children and stays usable.
// Any other source is deleted only if it is a direct child.
void CTimeSource::Destroy(CTimeSource* source) {
    if (source == this) {
        DeleteAllChildren();
        return;
    }
    DeleteChild(source);
}

CTimeSource* CTimeSource::GetDestroyingSource() { return this; }

// Adds up rather than overwrites, so two frame starts before one update lose nothing: 16000 and
// then 17000 leave 33000 for TickChildren.
void CTimeSource::Tick(int64_t delta) { m_delta = SaturatingAdd(m_delta, delta); }

// Depth-first search for a source whose callback is running; a plain node is never locked itself,
// so only its children are asked.
CTimeSource* CTimeSource::FindLockedSource() {
    for (CTimeSource* c : m_children) {
        if (CTimeSource* found = c->FindLockedSource()) return found;
    }
    return nullptr;
}

// A plain node carries no mark and only passes the request on. Marked sources are deleted later,
// by their parent's CheckChildren.
void CTimeSource::MarkForDestruction(bool recursive) {
    if (!recursive) return;
    for (CTimeSource* c : m_children) c->MarkForDestruction(true);
}

CConfigurableTimeSource* CTimeSource::AddChild(double period, eTimeSourceUnits units, const RValue& callback,
                                               const RValue* args, int64_t repetitions, eTimeSourceExpiryType expiry) {
    auto* child = new CConfigurableTimeSource(this, period, units, callback, args, repetitions, expiry);
    m_children.push_back(child);
    // Tells a running walk that the list changed. The walk goes over its own copy, so a child
    // added meanwhile is first checked in a later pass.
    ++m_childrenVersion;
    return child;
}

CSelfDestructingTimeSource* CTimeSource::AddChild(double period, eTimeSourceUnits units, const RValue& callback,
                                                  bool loop) {
    auto* child = new CSelfDestructingTimeSource(this, period, units, callback, loop);
    m_children.push_back(child);
    ++m_childrenVersion;
    return child;
}

// Looks at the node itself first, then depth-first through its subtree; null when the id is not
// there.
CTimeSource* CTimeSource::FindSourceWithId(int32_t id) {
    if (m_id == id) return this;
    for (CTimeSource* c : m_children) {
        if (CTimeSource* found = c->FindSourceWithId(id)) return found;
    }
    return nullptr;
}

void CTimeSource::TickChildren() {
    const int64_t delta = m_delta;
    for (CTimeSource* c : m_children) c->Tick(delta);
    // The collected time is now handed out; leaving it would count it again in the next update.
    m_delta = 0;
}

void CTimeSource::CheckChildren() {
    if (m_children.empty()) return;
    // Walk a copy: callbacks may add and remove sources, this node's children
    // included. A child still counts as live only when the live list holds
    // the same pointer with the same id (ids are never reused).
    struct Entry {
        CTimeSource* source;
        // The pointer alone is not enough: a new source may be allocated at the address of a
        // deleted one.
        int32_t id;
    };
    std::vector<Entry> copy;
    copy.reserve(m_children.size());
    for (CTimeSource* c : m_children) copy.push_back({c, c->m_id});
    const uint64_t version = m_childrenVersion;
    auto live = [&](const Entry& e) {
        // While nothing was added or removed, the scan of the list is saved.
        if (m_childrenVersion == version) return true;
        for (CTimeSource* c : m_children)
            if (c == e.source && c->m_id == e.id) return true;
        return false;
    };

    for (const Entry& e : copy) {
        if (!live(e)) continue;
        CTimeSource* c = e.source;
        // Kinds below configurable have no period or callback, so only their children are checked.
        // This relies on the order of the enum values.
        if (c->m_kind < eTimeSourceKind_Configurable) {
            c->CheckChildren();
            continue;
        }
        auto* cs = static_cast<CConfigurableTimeSource*>(c);
        if (!cs->IsMarkedForDestruction()) {
            // At most one expiry per source and frame.
            if (cs->IsDue()) cs->HandleExpiry();
            cs->CheckChildren();
        }
        // The mark is read again after the expiry: a one-shot source marks itself in HandleExpiry
        // and is deleted here in the same pass, once its callback has returned. A source marked
        // earlier gets here without firing.
        if (cs->IsMarkedForDestruction() && live(e)) DeleteChild(cs);
    }
}

// --- CStatefulTimeSource ------------------------------------------------------

CStatefulTimeSource::CStatefulTimeSource() { m_kind = eTimeSourceKind_Stateful; }

CStatefulTimeSource::CStatefulTimeSource(eTimeSource id) : CTimeSource(id) { m_kind = eTimeSourceKind_Stateful; }

void CStatefulTimeSource::Start() { PropagateState(eTimeSourceState_Active); }

// Overwrites the state of the whole stateful subtree whatever it was, unlike Pause and Resume,
// which change only matching states.
void CStatefulTimeSource::PropagateState(eTimeSourceState state) {
    m_state = state;
    for (CTimeSource* c : m_children)
        if (IsStateful(c)) static_cast<CStatefulTimeSource*>(c)->PropagateState(state);
}

// Only active nodes become paused, so stopped and initial ones are not woken by a later Resume.
// The children are visited even when this node was not active.
void CStatefulTimeSource::Pause() {
    if (m_state == eTimeSourceState_Active) m_state = eTimeSourceState_Paused;
    for (CTimeSource* c : m_children)
        if (IsStateful(c)) static_cast<CStatefulTimeSource*>(c)->Pause();
}

// No record is kept of who paused a node: a child paused on its own becomes active again when its
// parent is resumed.
void CStatefulTimeSource::Resume() {
    if (m_state == eTimeSourceState_Paused) m_state = eTimeSourceState_Active;
    for (CTimeSource* c : m_children)
        if (IsStateful(c)) static_cast<CStatefulTimeSource*>(c)->Resume();
}

// --- TSCallback_GCProxy -------------------------------------------------------

TSCallback_GCProxy::TSCallback_GCProxy(CScriptRef* method) : ZVObjectBase(0, KIND_UNSET), m_pMethod(method) {
    m_kind = OBJECT_KIND_CONTAINER;
    GCRegisterNewObject(this);
    DeterminePotentialRoot(this, method);
    // Time sources are not collector objects, so the proxy stands in as a global object through
    // which the method is reached.
    AddGlobalObject(this);
}

bool TSCallback_GCProxy::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    AddGCRefObj(m_pMethod, false);
    return true;
}

void TSCallback_GCProxy::Free(bool) { FreeAndDelete(); }

void TSCallback_GCProxy::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// Only gives up the global hold; the proxy itself is left to the collector.
void TSCallback_GCProxy::Detach() { RemoveGlobalObject(this); }

// --- CConfigurableTimeSource --------------------------------------------------

int64_t CConfigurableTimeSource::ConvertPeriod(double period, eTimeSourceUnits units) {
    // Seconds become whole microseconds, frames stay whole frames: 0.5 seconds gives 500000, 2.9
    // frames give 2. The result is at least 1, which the modulo in AdvanceRepetition needs.
    double p;
    if (units == eTimeSourceUnits_Seconds) {
        // A NaN period counts as too low, like any period under the minimum.
        p = (period >= 1e-6 ? period : 1e-6) * 1000000.0;
    } else {
        p = period >= 1.0 ? period : 1.0;
    }
    // Converting a double beyond the int64_t range is undefined. The bound lies just below 2^63,
    // since INT64_MAX itself would round up to 2^63 as a double.
    if (p > 9.223372036854775e18) p = 9.223372036854775e18;
    return static_cast<int64_t>(p);
}

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent, double period, eTimeSourceUnits units,
                                                 const RValue& callback, const RValue* args, int64_t repetitions,
                                                 eTimeSourceExpiryType expiry)
    : m_period(ConvertPeriod(period, units)),
      m_pParent(parent),
      m_units(units),
      m_repetitions(repetitions),
      m_repsRemaining(repetitions),
      m_expiryType(expiry) {
    m_kind = eTimeSourceKind_Configurable;
    // AttachCallback releases the old value first, so the field must hold a valid unset value
    // before the call.
    m_callback.v64 = 0;
    m_callback.flags = 0;
    m_callback.kind = KIND_UNSET;
    AttachCallback(callback);
    AttachArguments(args);
}

// The parent is not told: whoever deletes a child has already taken it out of the list. The base
// destructor then finds no children left.
CConfigurableTimeSource::~CConfigurableTimeSource() {
    m_pParent = nullptr;
    ReleaseCallback();
    ReleaseArguments();
    DeleteAllChildren();
}

// A struct value must be a CScriptRef, as the cast does not check it. The method is stored as a
// bare pointer kept alive by the proxy; other kinds are copied as ordinary values.
void CConfigurableTimeSource::AttachCallback(const RValue& callback) {
    ReleaseCallback();
    if (KIND_OF(&callback) == KIND_STRUCT && callback.pObj != nullptr) {
        auto* method = static_cast<CScriptRef*>(callback.pObj);
        m_pProxy = new TSCallback_GCProxy(method);
        m_callback.pObj = method;
        m_callback.flags = 0;
        m_callback.kind = KIND_STRUCT;
        return;
    }
    COPY_RValue(&m_callback, &callback);
}

// A method is only borrowed, so its proxy is detached and the value is not freed. The field ends
// up unset, which makes a second call harmless.
void CConfigurableTimeSource::ReleaseCallback() {
    if (m_pProxy) {
        m_pProxy->Detach();
        m_pProxy = nullptr;
    } else if (KIND_OF(&m_callback) != KIND_STRUCT && KIND_IN_RELEASE_SET(m_callback.kind)) {
        FREE_RValue(&m_callback);
    }
    m_callback.v64 = 0;
    m_callback.flags = 0;
    m_callback.kind = KIND_UNSET;
}

// Anything but an array leaves the source without arguments. The copy is private, so later changes
// to the caller's array elements do not reach the callback's list.
void CConfigurableTimeSource::AttachArguments(const RValue* args) {
    ReleaseArguments();
    if (args == nullptr || KIND_OF(args) != KIND_ARRAY || args->pRefArray == nullptr) return;
    RefDynamicArrayOfRValue* source = args->pRefArray;
    // The copy takes one share from the source; the caller's value keeps its
    // own, so give that one back first.
    if (g_fCopyOnWriteEnabled) ++source->m_sharingCount;
    m_pArgs = CopyRefArrayAndUnref(source, g_CurrentArrayOwner, 0, ARRAY_COPY_ALL);
    if (m_pArgs == nullptr) return;
    AddGlobalObject(m_pArgs->m_holder);
    m_argCount = m_pArgs->m_length;
    m_argPointers.resize(static_cast<size_t>(m_argCount));
    // The call takes an array of pointers, built once here; they point into the copy and must be
    // dropped whenever it is released.
    for (int32_t i = 0; i < m_argCount; ++i) m_argPointers[size_t(i)] = static_cast<ZVRValue*>(&m_pArgs->m_items[i]);
}

void CConfigurableTimeSource::ReleaseArguments() {
    m_argPointers.clear();
    m_argPointers.shrink_to_fit();
    m_argCount = 0;
    if (m_pArgs) {
        RemoveGlobalObject(m_pArgs->m_holder);
        m_pArgs = nullptr;
    }
}

// Goes through the parent, which unlinks and deletes this object, so no member may be touched
// after that call.
void CConfigurableTimeSource::Destroy(CTimeSource* source) {
    if (source == this) {
        if (m_pParent) m_pParent->Destroy(this);
        return;
    }
    DeleteChild(source);
}

// Overwrites the delta instead of adding, as it is passed on at once and IsDue reads it as the
// length of the last frame. With a delta of 16667 an active source gains 16667 in seconds mode but
// 1 in frames mode. A source that is not active gains nothing, yet its children still tick.
void CConfigurableTimeSource::Tick(int64_t delta) {
    m_delta = delta;
    if (m_state == eTimeSourceState_Active) {
        m_elapsed = m_units == eTimeSourceUnits_Frames ? SaturatingAdd(m_elapsed, 1) : SaturatingAdd(m_elapsed, delta);
    }
    for (CTimeSource* c : m_children) c->Tick(delta);
}

CTimeSource* CConfigurableTimeSource::FindLockedSource() {
    if (m_locked) return this;
    return CTimeSource::FindLockedSource();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive) {
    m_markedForDestruction = true;
    CTimeSource::MarkForDestruction(recursive);
}

// A source with no repetitions left begins anew; any other carries on from its elapsed time, so
// starting a paused source continues it.
void CConfigurableTimeSource::Start() {
    if (m_repsRemaining == 0) {
        m_state = eTimeSourceState_Initial;
        m_elapsed = 0;
        m_repsRemaining = m_repetitions;
    }
    PropagateState(eTimeSourceState_Active);
}

void CConfigurableTimeSource::Stop() {
    // A finished source keeps its elapsed time equal to the period, so its remaining time still
    // reads zero after Stop.
    if (m_state != eTimeSourceState_Initial && m_repsRemaining != 0) {
        m_state = eTimeSourceState_Stopped;
        m_elapsed = 0;
    }
    for (CTimeSource* c : m_children)
        if (c->GetType() >= eTimeSourceKind_Configurable) static_cast<CConfigurableTimeSource*>(c)->Stop();
}

// The whole stateful subtree returns to the initial state, but the elapsed time and counters
// cleared are this node's own.
void CConfigurableTimeSource::Reset() {
    PropagateState(eTimeSourceState_Initial);
    m_elapsed = 0;
    m_repsRemaining = m_repetitions;
    m_repsCompleted = 0;
}

// Ends like Reset, so the source has to be started again before it can fire with the new settings.
void CConfigurableTimeSource::Reconfigure(double period, eTimeSourceUnits units, const RValue& callback,
                                          const RValue* args, int64_t repetitions, eTimeSourceExpiryType expiry) {
    m_period = ConvertPeriod(period, units);
    m_units = units;
    m_repetitions = repetitions;
    m_expiryType = expiry;
    AttachCallback(callback);
    AttachArguments(args);
    PropagateState(eTimeSourceState_Initial);
    m_elapsed = 0;
    m_repsRemaining = m_repetitions;
    m_repsCompleted = 0;
}

bool CConfigurableTimeSource::IsDue() const {
    if (m_state != eTimeSourceState_Active) return false;
    if (m_elapsed >= m_period) return true;
    if (m_units != eTimeSourceUnits_Seconds || m_expiryType != eTimeSourceExpiryType_Nearest) return false;
    // Fire early when this frame is closer to the exact expiry than the next one.
    const int64_t remaining = m_period - m_elapsed;
    const int64_t d = m_delta;
    // With a delta of 16000, 7000 remaining fires now, since waiting would overshoot by 9000; 9000
    // remaining waits. An exact tie at 8000 also waits.
    return remaining <= d && remaining < d - remaining;
}

double CConfigurableTimeSource::GetPeriod() const {
    return m_units == eTimeSourceUnits_Seconds ? double(m_period) / 1000000.0 : double(m_period);
}

// An elapsed time past the period reads as zero, not as a negative time.
double CConfigurableTimeSource::GetTimeRemaining() const {
    const int64_t left = m_period - m_elapsed > 0 ? m_period - m_elapsed : 0;
    return m_units == eTimeSourceUnits_Seconds ? double(left) / 1000000.0 : double(left);
}

// Returns false when no repetition is left, and then the caller sets the elapsed time. A count of
// -1 is never lowered and so repeats without end.
bool CConfigurableTimeSource::AdvanceRepetition() {
    ++m_repsCompleted;
    if (m_repsRemaining > 0) --m_repsRemaining;
    if (m_repsRemaining == 0) return false;
    // With a period of 100, firing early at 93 leaves -7, so the next expiry is not drawn forward;
    // firing at 250 leaves 50 and skips the second expiry.
    if (m_elapsed < m_period)
        m_elapsed -= m_period;  // fired early: the early part counts toward the next period
    else
        m_elapsed %= m_period;  // keep the overshoot, drop whole extra periods
    return true;
}

void CConfigurableTimeSource::RunCallback() {
    // The callback may reconfigure or destroy this source: call through local
    // copies of the callee and the argument list, and clear the lock even when
    // the callback raises.
    struct Lock {
        bool& flag;
        explicit Lock(bool& f) : flag(f) { flag = true; }
        ~Lock() { flag = false; }
    } lock(m_locked);
    // A shallow copy of the callee: the method stays held by the proxy, and
    // the local never gives it back.
    ZVRValue callee;
    callee.v64 = m_callback.v64;
    callee.flags = m_callback.flags;
    callee.kind = m_callback.kind;
    // Declared after the callee, so it runs first and empties the value before the callee's own
    // destructor sees it.
    struct Forget {
        ZVRValue& v;
        ~Forget() { SET_UNDEFINED(&v); }
    } forget{callee};
    // Reconfiguring from inside the callback clears m_argPointers, so the call must not use that
    // vector's storage.
    std::vector<ZVRValue*> args = m_argPointers;
    ZVRValue result;
    ZVKTL_CallMethod(reinterpret_cast<CInstance*>(g_pGlobal), reinterpret_cast<CInstance*>(g_pGlobal), result,
                     static_cast<int>(args.size()), callee, args.data());
}

// Counters and state are settled before the callback runs, so a callback that restarts its own
// finished source is not overruled afterwards.
void CConfigurableTimeSource::HandleExpiry() {
    if (!AdvanceRepetition()) {
        m_elapsed = m_period;
        m_state = eTimeSourceState_Stopped;
    }
    RunCallback();
}

// --- CSelfDestructingTimeSource -----------------------------------------------

CSelfDestructingTimeSource::CSelfDestructingTimeSource(CTimeSource* parent, double period, eTimeSourceUnits units,
                                                       const RValue& callback, bool loop)
    : CConfigurableTimeSource(parent, period, units, callback, nullptr, loop ? -1 : 1, eTimeSourceExpiryType_After) {
    m_kind = eTimeSourceKind_SelfDestructing;
    // Runs from the moment it is created, with no call to Start: once, or without end when
    // looping.
    m_state = eTimeSourceState_Active;
}

// On the last repetition it marks itself instead of stopping; CheckChildren deletes it after the
// callback.
void CSelfDestructingTimeSource::HandleExpiry() {
    if (!AdvanceRepetition()) {
        m_elapsed = m_period;
        m_markedForDestruction = true;
    }
    RunCallback();
}

// --- the roots and the frame --------------------------------------------------

void INITIALIZE_Time_Main() {
    // Existing roots are kept. The creation order matters, because each fixed id must not be below
    // the counter left by the one before.
    if (!g_pGlobalTimeSource) g_pGlobalTimeSource = new CTimeSource(eTimeSource_Global);
    if (!g_pGameTimeSource) {
        g_pGameTimeSource = new CStatefulTimeSource(eTimeSource_Game);
        g_pGameTimeSource->Start();
    }
    if (!g_pSDTimeSourceParent) g_pSDTimeSourceParent = new CTimeSource(eTimeSource_SelfDestructingParent);
    TimeSource_RegistryInit();
    g_lastFrameStart = -1;
}

void FINALIZE_Time_Main() {
    delete g_pGlobalTimeSource;
    delete g_pGameTimeSource;
    delete g_pSDTimeSourceParent;
    g_pGlobalTimeSource = nullptr;
    g_pGameTimeSource = nullptr;
    g_pSDTimeSourceParent = nullptr;
    TimeSource_RegistryFree();
    // The roots take their fixed ids again at the next initialisation, which the id check allows
    // only with the counter back at its start.
    CTimeSource::idCtr = 0;
    g_lastFrameStart = -1;
}

void TimeSources_FrameStart(int64_t now) {
    int64_t delta = 0;
    // The first frame and a clock that stood still or went back count as no time.
    if (g_lastFrameStart >= 0 && now > g_lastFrameStart) delta = now - g_lastFrameStart;
    g_lastFrameStart = now;
    if (g_pGlobalTimeSource) g_pGlobalTimeSource->Tick(delta);
    if (g_pSDTimeSourceParent) g_pSDTimeSourceParent->Tick(delta);
}

// Every tree is ticked before any callback runs, so a callback sees all three trees at the same
// frame. The game root gets its time here, from the caller, and not at the frame start.
void TimeSources_Update(int64_t gameDelta) {
    if (g_pGlobalTimeSource) g_pGlobalTimeSource->TickChildren();
    if (g_pSDTimeSourceParent) g_pSDTimeSourceParent->TickChildren();
    if (g_pGameTimeSource) {
        g_pGameTimeSource->Tick(gameDelta);
        g_pGameTimeSource->TickChildren();
    }
    if (g_pGlobalTimeSource) g_pGlobalTimeSource->CheckChildren();
    if (g_pSDTimeSourceParent) g_pSDTimeSourceParent->CheckChildren();
    if (g_pGameTimeSource) g_pGameTimeSource->CheckChildren();
}

void TimeSource_TickAll() { TimeSources_Update(g_KTL_DeltaTime); }

void TimeSources_EndGame() {
    // Passing the root to itself deletes all its sources but keeps the root for later use; the
    // other two trees are untouched.
    if (g_pSDTimeSourceParent) g_pSDTimeSourceParent->Destroy(g_pSDTimeSourceParent);
}
