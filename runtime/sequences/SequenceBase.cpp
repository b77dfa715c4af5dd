// The change counter and the dirtiness protocol of sequence objects.
#include "runtime/sequences/SequenceBase.h"

#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/values/RValue.h"

// Hands out increasing stamps from one counter and answers whether an object changed, pulling in
// held objects' stamps first when the counter has moved.
int32_t g_CurrSeqObjChangeIndex = 1;

int32_t GetCurrSeqObjChangeIndex() { return g_CurrSeqObjChangeIndex; }

int32_t GetNextSeqObjChangeIndex() { return g_CurrSeqObjChangeIndex++; }

// With the counter at 5 both stamps become 5 and the counter 6, so the first IsDirty call still
// runs UpdateDirtiness.
CSeqChangeStamps::CSeqChangeStamps()
    : changeIndex(g_CurrSeqObjChangeIndex), dirtinessCheckIndex(g_CurrSeqObjChangeIndex) {
    ++g_CurrSeqObjChangeIndex;
}

void CSeqChangeStamps::SignalChange() { changeIndex = GetNextSeqObjChangeIndex(); }

bool CSeqChangeStamps::IsDirty(int32_t since) {
    if (dirtinessCheckIndex < g_CurrSeqObjChangeIndex) {
        UpdateDirtiness();
        dirtinessCheckIndex = g_CurrSeqObjChangeIndex;
    }
    return changeIndex > since;
}

CSequenceBaseClass::CSequenceBaseClass(int32_t kind) : ZVObjectBase(0, KIND_UNSET) {
    m_kind = kind;
    GCRegisterNewObject(this);
}
