// Time sources: a tree of timers counted in seconds or frames under three
// built-in roots, ticked each frame and running script callbacks on expiry.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"

class CScriptRef;
struct RefDynamicArrayOfRValue;
struct ZVRValue;

// The built-in roots' ids.
enum eTimeSource : int32_t {
    eTimeSource_Global = 0,
    eTimeSource_Game = 1,
    eTimeSource_SelfDestructingParent = 2,
};

enum eTimeSourceKind : int32_t {
    eTimeSourceKind_Plain = 0,
    eTimeSourceKind_Stateful = 1,
    eTimeSourceKind_Configurable = 2,
    eTimeSourceKind_SelfDestructing = 3,
};

enum eTimeSourceState : int32_t {
    eTimeSourceState_Initial = 0,
    eTimeSourceState_Active = 1,
    eTimeSourceState_Paused = 2,
    eTimeSourceState_Stopped = 3,
};

enum eTimeSourceUnits : int32_t {
    eTimeSourceUnits_Seconds = 0,
    eTimeSourceUnits_Frames = 1,
};

enum eTimeSourceExpiryType : int32_t {
    eTimeSourceExpiryType_Nearest = 0,  // the frame nearest to the exact expiry
    eTimeSourceExpiryType_After = 1,    // the first check after the period has run out
};

class CConfigurableTimeSource;
class CSelfDestructingTimeSource;

// A plain node: accumulates time handed to it and owns its children.
class CTimeSource {
public:
    static int32_t idCtr;  // the next free id, shared by every source

    CTimeSource();
    explicit CTimeSource(eTimeSource id);  // a built-in root
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // Given itself: deletes every child. Given a child: deletes that child with
    // its subtree. Anything else is ignored.
    virtual void Destroy(CTimeSource* source);
    // The node that deletes this one (a root deletes its own children).
    virtual CTimeSource* GetDestroyingSource();
    virtual void Tick(int64_t delta);
    // The first source whose callback is running, depth first, or null.
    virtual CTimeSource* FindLockedSource();
    virtual void MarkForDestruction(bool recursive);

    // A user source under this node, not started.
    CConfigurableTimeSource* AddChild(double period, eTimeSourceUnits units, const RValue& callback, const RValue* args,
                                      int64_t repetitions, eTimeSourceExpiryType expiry);
    // A one-shot (or looping) source under this node, active at once.
    CSelfDestructingTimeSource* AddChild(double period, eTimeSourceUnits units, const RValue& callback, bool loop);

    const std::vector<CTimeSource*>& GetChildren() const { return m_children; }
    int GetNumChildren() const { return static_cast<int>(m_children.size()); }
    int32_t GetId() const { return m_id; }
    eTimeSourceKind GetType() const { return m_kind; }
    int64_t GetPendingDelta() const { return m_delta; }

    CTimeSource* FindSourceWithId(int32_t id);
    // Passes the pending delta to every child and clears it.
    void TickChildren();
    // Runs the expiries of the children due now and deletes marked children.
    void CheckChildren();

protected:
    // Removes `child` from the list and deletes it; false when not a child.
    bool DeleteChild(CTimeSource* child);
    void DeleteAllChildren();
    bool HasChild(const CTimeSource* child) const;

    int64_t m_delta = 0;
    std::vector<CTimeSource*> m_children;
    uint64_t m_childrenVersion = 0;  // bumped by every change to the list
    eTimeSourceKind m_kind = eTimeSourceKind_Plain;
    int32_t m_id = -1;
};

// A node with a state: the game source.
class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource();
    explicit CStatefulTimeSource(eTimeSource id);

    virtual void Start();
    eTimeSourceState GetState() const { return m_state; }
    // Sets the state here and on every descendant.
    void PropagateState(eTimeSourceState state);
    void Pause();
    void Resume();

protected:
    eTimeSourceState m_state = eTimeSourceState_Initial;
};

// Keeps a method callback alive as a root of the collector.
class TSCallback_GCProxy : public ZVObjectBase {
public:
    explicit TSCallback_GCProxy(CScriptRef* method);
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // Lets the collector free the proxy.
    void Detach();

    CScriptRef* m_pMethod;
};

// A user source: period, units, callback, arguments, repetitions.
class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    CConfigurableTimeSource(CTimeSource* parent, double period, eTimeSourceUnits units, const RValue& callback,
                            const RValue* args, int64_t repetitions, eTimeSourceExpiryType expiry);
    ~CConfigurableTimeSource() override;

    void Destroy(CTimeSource* source) override;
    CTimeSource* GetDestroyingSource() override { return m_pParent; }
    void Tick(int64_t delta) override;
    CTimeSource* FindLockedSource() override;
    void MarkForDestruction(bool recursive) override;
    void Start() override;
    virtual void HandleExpiry();

    void Stop();
    void Reset();
    void Reconfigure(double period, eTimeSourceUnits units, const RValue& callback, const RValue* args,
                     int64_t repetitions, eTimeSourceExpiryType expiry);

    // Whether the check pass now due should run the expiry.
    bool IsDue() const;

    CTimeSource* GetParent() const { return m_pParent; }
    // Frames, or seconds for seconds-based sources.
    double GetPeriod() const;
    double GetTimeRemaining() const;
    eTimeSourceUnits GetUnits() const { return m_units; }
    int64_t GetRepsCompleted() const { return m_repsCompleted; }
    int64_t GetRepsRemaining() const { return m_repsRemaining; }
    int64_t GetElapsed() const { return m_elapsed; }
    int64_t GetPeriodTicks() const { return m_period; }
    int32_t GetArgCount() const { return m_argCount; }
    bool IsLocked() const { return m_locked; }
    bool IsMarkedForDestruction() const { return m_markedForDestruction; }
    const RValue& GetCallback() const { return m_callback; }

    // Period in microseconds or whole frames, clipped to its range.
    static int64_t ConvertPeriod(double period, eTimeSourceUnits units);

protected:
    // Counts one repetition and carries the elapsed time; false when that was the last.
    bool AdvanceRepetition();
    // Runs the callback with the locked flag set.
    void RunCallback();
    void AttachCallback(const RValue& callback);
    void AttachArguments(const RValue* args);
    void ReleaseCallback();
    void ReleaseArguments();

    int64_t m_elapsed = 0;
    int64_t m_period = 1;
    bool m_markedForDestruction = false;
    CTimeSource* m_pParent = nullptr;
    TSCallback_GCProxy* m_pProxy = nullptr;
    RValue m_callback;
    RefDynamicArrayOfRValue* m_pArgs = nullptr;
    std::vector<ZVRValue*> m_argPointers;
    int32_t m_argCount = 0;
    eTimeSourceUnits m_units = eTimeSourceUnits_Seconds;
    int64_t m_repetitions = 1;
    int64_t m_repsRemaining = 1;
    int64_t m_repsCompleted = 0;
    eTimeSourceExpiryType m_expiryType = eTimeSourceExpiryType_After;
    bool m_locked = false;
};

// The source `call_later` makes: deleted after its last repetition.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    CSelfDestructingTimeSource(CTimeSource* parent, double period, eTimeSourceUnits units, const RValue& callback,
                               bool loop);
    void HandleExpiry() override;
};

extern CTimeSource* g_pGlobalTimeSource;
extern CStatefulTimeSource* g_pGameTimeSource;
extern CTimeSource* g_pSDTimeSourceParent;

void INITIALIZE_Time_Main();
void FINALIZE_Time_Main();
// Frame start: the real time since the previous frame start goes to the
// global source and the call_later parent. The first call adds nothing.
void TimeSources_FrameStart(int64_t now);
// The step's time-source phase (the frame loop's HandleTimeSources calls it):
// hand the time down, tick the game source with the frame delta time, then
// check global, call_later parent and game.
void TimeSource_TickAll();
// The same with an explicit game delta (microseconds).
void TimeSources_Update(int64_t gameDelta);
// Game end: every call_later source goes.
void TimeSources_EndGame();
