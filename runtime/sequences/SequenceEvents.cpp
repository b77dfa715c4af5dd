// A sequence's event stores and its event-to-function bindings.
#include "runtime/sequences/SequenceEvents.h"

#include "runtime/core/code/FunctionTable.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Makes a sequence's message and moment event stores on first request and keeps its event bindings
// as a list of event and function id pairs. Making a store also installs the function that frees
// it, so the sequence can delete it later even if SequenceEvents_Link has not run.
void FreeStore(CKeyFrameStoreBase* store) { delete store; }

CKeyFrameStoreBase* Made(CKeyFrameStoreBase*& store) {
    // Whoever makes a store makes sure the sequence can free it.
    CSequence::ms_freeStore = FreeStore;
    if (!store) store = new CKeyFrameStoreBase();
    return store;
}

}  // namespace

CKeyFrameStoreBase* Sequence_MessageEvents(CSequence* sequence) {
    return sequence ? Made(sequence->m_pMessageEvents) : nullptr;
}

CKeyFrameStoreBase* Sequence_MomentEvents(CSequence* sequence) {
    return sequence ? Made(sequence->m_pMomentEvents) : nullptr;
}

void Sequence_AddEventToFunctionPair(CSequence* sequence, const CSequenceEvent& pair) {
    if (!sequence || pair.event == -1 || !pair.functionName) return;
    int id = -1;
    // The name is resolved once, here, so the function must already be in the table; only its id
    // is kept.
    if (!Code_Function_Find(pair.functionName, &id) || id < 0) return;
    for (auto& binding : sequence->m_eventFunctions)
        if (binding.first == pair.event) {
            binding.second = id;
            return;
        }
    // Reached only when the event has no pair yet, which keeps one pair per event.
    sequence->m_eventFunctions.emplace_back(pair.event, id);
}

int32_t Sequence_GetEventFunction(const CSequence* sequence, int32_t event) {
    if (!sequence) return -1;
    for (const auto& binding : sequence->m_eventFunctions)
        if (binding.first == event) return binding.second;
    return -1;
}

void SequenceEvents_Link() { CSequence::ms_freeStore = FreeStore; }
