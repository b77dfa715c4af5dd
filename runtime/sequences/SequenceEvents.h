// A sequence's own events: the message-event and moment-event keyframes it
// keeps beside its tracks, and the functions its sequence events call (event
// index to function id, one function per event).
#pragma once

#include <cstdint>

class CSequence;
class CKeyFrameStoreBase;

// A sequence event bound by name to a function.
struct CSequenceEvent {
    int32_t event = -1;
    const char* functionName = nullptr;
};

// The sequence's message-event and moment-event stores, made when missing.
CKeyFrameStoreBase* Sequence_MessageEvents(CSequence* sequence);
CKeyFrameStoreBase* Sequence_MomentEvents(CSequence* sequence);

// Binds the event to the function of that name, replacing an earlier binding
// of the event; nothing for event -1, no name, or a name no function has.
void Sequence_AddEventToFunctionPair(CSequence* sequence, const CSequenceEvent& pair);
// The function id bound to the event, or -1.
int32_t Sequence_GetEventFunction(const CSequence* sequence, int32_t event);

// Installs how a sequence frees its event stores (the sequence module's link).
void SequenceEvents_Link();
