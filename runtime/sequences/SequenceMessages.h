// Sequence events: the message and moment keyframes a head movement passed,
// queued during the step's sequence phase and delivered after it, and the
// frame messages of sprites that play a frame sequence, delivered after the
// objects' Step. A message goes to every running sequence instance of the
// room (its "event_broadcast_message" method) and to every instance whose
// object has the Broadcast Message event, with a ds_map of its own as
// event_data; a moment calls its function with the sequence instance as self.
//
// Invariants: a queue is only appended to while it is filled and read in
// order while it is delivered; entries added during a delivery are
// delivered in the same pass. The event-data slot holds a map only while
// one message is delivered, else -1.
#pragma once

#include <cstdint>

class CSequence;
class CSequenceInstance;
struct Keyframe;

// The slot event_data reads (the runner's); null: a slot of our own.
void SequenceEvents_SetEventDataSlot(int* slot);
// What event_data holds now (the map being delivered, or -1).
int SequenceEvents_EventData();

void ResetMessageEvents();
void ResetMomentEvents();
void ResetSpriteMessageEvents();
void AddMessageEvent(const Keyframe* keyframe, int32_t elementID);
void AddMomentEvent(const Keyframe* keyframe, CSequenceInstance* instance);
void AddSpriteMessageEvent(const Keyframe* keyframe, int32_t elementID);
int32_t MessageEventCount();
int32_t MomentEventCount();
int32_t SpriteMessageEventCount();

// Queue the message (moment) keyframes the instance's last head movement
// passed, in the order the head passed them.
void HandleMessageEvents(const CSequenceInstance* instance, const CSequence* sequence, int32_t elementID, double fps);
void HandleMomentEvents(CSequenceInstance* instance, const CSequence* sequence, double fps);
// Queue the frame messages of a frame sequence passed from lastPosition to
// position (both in the frame sequence's units).
void HandleSpriteMessageEvents(const CSequence* frameSequence, int32_t elementID, double fps, float rateScale,
                               float direction, float lastPosition, float position);

// Deliver a queue (the message and sprite queues as broadcasts, "sequence
// event" and "sprite event"; the moment queue by calling the functions).
void ProcessMessageEvents();
void ProcessMomentEvents();
void ProcessSpriteMessageEvents();
