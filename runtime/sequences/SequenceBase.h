// Change stamps shared by every sequence object. One global counter hands
// out stamps: a change takes the counter's value and advances it, so an
// aggregate (a store, a keyframe, a curve) is out of date against a reader's
// remembered stamp exactly when it, or something it holds, was stamped later.
//
// Invariants: `changeIndex` only rises; `UpdateDirtiness` (which pulls the
// stamps of held objects up into this one) runs at most once per counter
// value, so asking `IsDirty` again while nothing was made or signalled costs
// one comparison.
#pragma once

#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"

extern int32_t g_CurrSeqObjChangeIndex;

// The counter's current value.
int32_t GetCurrSeqObjChangeIndex();
// The counter's current value; the counter then advances.
int32_t GetNextSeqObjChangeIndex();

// The two stamps and the dirtiness protocol, apart from the object base so
// that plain records (keyframes, key data) can take part too.
class CSeqChangeStamps {
public:
    // Both stamps take the counter, which then advances.
    CSeqChangeStamps();
    virtual ~CSeqChangeStamps() = default;

    // Stamps a change of this object.
    void SignalChange();
    // Whether this object (or what it holds) changed after `since`.
    bool IsDirty(int32_t since);
    // Raises `changeIndex` from what the object holds; nothing by default.
    virtual void UpdateDirtiness() {}

    int32_t changeIndex;
    int32_t dirtinessCheckIndex;
};

// The common base of the collectable sequence objects (curves, channels,
// points and the objects built over them): a script object with stamps.
class CSequenceBaseClass : public ZVObjectBase, public CSeqChangeStamps {
public:
    // Registers the object with the collector under the object kind given.
    explicit CSequenceBaseClass(int32_t kind);
};
