// The three event queues of sequences and their delivery.
#include "runtime/sequences/SequenceMessages.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"

namespace {

// The Broadcast Message event of objects (Other 76).
constexpr int kOtherBroadcastMessage = 76;

// A passed keyframe waiting for delivery, with the layer element it came from. The element is held
// by id, which only ends up in the event data. The keyframe is held by pointer, so it must stay
// alive until the queue has been delivered or reset.
struct MessageEntry {
    const Keyframe* keyframe;
    int32_t elementID;
};
// A moment concerns only the instance whose head passed it, so that instance is held directly and
// must still exist when the moments are processed.
struct MomentEntry {
    const Keyframe* keyframe;
    CSequenceInstance* instance;
};

std::vector<MessageEntry> g_messages;
std::vector<MomentEntry> g_moments;
std::vector<MessageEntry> g_spriteMessages;

int g_ownSlot = -1;
int* g_pEventDataSlot = nullptr;
// Until a slot is supplied from outside, the event data id is kept in this file's own variable, so
// delivery works either way.
int& EventDataSlot() { return g_pEventDataSlot ? *g_pEventDataSlot : g_ownSlot; }

// The keyframes of `store` a head movement passed, in passing order.
template <typename Add>
void CollectPassed(const CKeyFrameStoreBase* store, const CSequence* sequence, float scale, double fps, float from,
                   float to, float direction, bool wrapped, Add add) {
    if (!store || store->Count() == 0 || !sequence) return;
    float base = sequence->m_playbackSpeed;
    // A speed of type 0 counts per second and is turned into a step's worth: 30 at 60 fps becomes
    // 0.5. Other types are used as they are.
    if (sequence->m_playbackSpeedType == 0) base = float(double(base) / fps);
    // A scale of 0 leaves the base speed unscaled. Otherwise the two multiply: 0.5 with a scale of
    // 2 gives 1.
    const float rate = scale == 0 ? base : scale * base;
    int32_t firsts[2], lasts[2];
    // The inverse of the rate's size: 0.5 gives 2. A rate of 0 gives 0 and avoids a division by
    // zero. A negative rate turns the direction round in the call below, so a negative speed with
    // direction 1 is searched as direction -1.
    const float reflection = rate != 0 ? 1.0f / std::fabs(rate) : 0.0f;
    if (!store->GetKeyframeIndexRanges(sequence->m_loopmode, reflection, sequence->m_length, from, to,
                                       rate < 0 ? -direction : direction, firsts, lasts, true, wrapped))
        return;
    // There can be two ranges of keyframes, and a first index of -1 marks an unused one.
    for (int r = 0; r < 2; ++r) {
        if (firsts[r] == -1) continue;
        // A range may run downwards when the head moves back: first 5 and last 3 gives 5, 4, 3.
        // Both ends belong to it, so the loop tests for the end after adding; a range of one
        // keyframe adds it once.
        const int32_t step = firsts[r] > lasts[r] ? -1 : 1;
        for (int32_t i = firsts[r];; i += step) {
            add(store->At(i));
            if (i == lasts[r]) break;
        }
    }
}

// One message to every receiver, with a map of its own.
void Broadcast(const char* eventType, int32_t elementID, const char* message) {
    // The map lives for this one message. Its id sits in the event data slot while the receivers
    // run, sequence instances first and objects after them.
    const DsMapInit entries[] = {
        {"event_type", eventType, 0}, {"element_id", nullptr, double(elementID)}, {"message", message, 0}};
    const int map = CreateDsMap(3, entries);
    int& slot = EventDataSlot();
    slot = map;
    if (CRoom* room = Run_Room) {
        // The list may change while methods run: it is copied first.
        const std::vector<int32_t> elements = room->m_seqInstances;
        for (int32_t id : elements) {
            auto* e = static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(room, id));
            // Each id is looked up afresh, since a method run earlier in this loop may have
            // removed the element or its instance.
            if (!e || e->m_type != LAYER_ELEMENT_SEQUENCE) continue;
            CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
            if (!inst || inst->m_paused || inst->m_finished) continue;
            g_SequenceManager.CallEventMethod(inst, SEQ_EVENT_BROADCAST_MESSAGE);
        }
    }
    // Instances made by a receiver of this message do not receive it.
    const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
    for (int k = 0; k < obj_numb_event[EVENT_OTHER][kOtherBroadcastMessage]; ++k) {
        CObjectKT* obj = Object_Data(obj_has_event[EVENT_OTHER][kOtherBroadcastMessage].m_pObjects[k]);
        if (!obj) continue;
        for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
            // Read before the event runs, because the event may take the node out of the list.
            SInstanceListNode* next = node->m_pNext;
            CInstance* inst = node->m_pInstance;
            if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= stamp)
                Perform_Event(inst, inst, EVENT_OTHER, kOtherBroadcastMessage);
            node = next;
        }
    }
    {
        // The lock is held only while the map is destroyed and not while methods run. A receiver
        // that kept the map's id cannot use it after this message.
        DS_AutoMutex lock;
        DestroyDsMap(map, false);
    }
    // Outside a delivery the event data reads -1, so no script is led to a map that has been
    // destroyed.
    EventDataSlot() = -1;
}

void Deliver(std::vector<MessageEntry>& queue, const char* eventType) {
    // The count is read again after each entry: messages queued while
    // delivering are delivered in the same pass.
    for (size_t i = 0; i < queue.size(); ++i) {
        // Copied, because a receiver that queues another message can make the vector move its
        // entries. The queue is not emptied afterwards: the reset functions do that, and without a
        // reset the next pass would deliver the same entries again.
        const MessageEntry entry = queue[i];
        const auto* key = CKeyFrameStore<const CMessageEventKey*>::KeyOf(entry.keyframe);
        if (!key) continue;
        const std::vector<std::string> messages = key->m_events;  // a receiver may edit the key
        for (const std::string& m : messages) Broadcast(eventType, entry.elementID, m.c_str());
    }
}

}  // namespace

// The pointer itself is kept, so the variable must outlive its use here; null goes back to the
// slot inside this file.
void SequenceEvents_SetEventDataSlot(int* slot) { g_pEventDataSlot = slot; }

int SequenceEvents_EventData() { return EventDataSlot(); }

void ResetMessageEvents() { g_messages.clear(); }
void ResetMomentEvents() { g_moments.clear(); }
void ResetSpriteMessageEvents() { g_spriteMessages.clear(); }
void AddMessageEvent(const Keyframe* keyframe, int32_t elementID) { g_messages.push_back({keyframe, elementID}); }
void AddMomentEvent(const Keyframe* keyframe, CSequenceInstance* instance) {
    g_moments.push_back({keyframe, instance});
}
void AddSpriteMessageEvent(const Keyframe* keyframe, int32_t elementID) {
    g_spriteMessages.push_back({keyframe, elementID});
}
int32_t MessageEventCount() { return int32_t(g_messages.size()); }
int32_t MomentEventCount() { return int32_t(g_moments.size()); }
int32_t SpriteMessageEventCount() { return int32_t(g_spriteMessages.size()); }

// Works from the instance's last and present head positions, so it belongs after the head has
// advanced and before the last position is overwritten. It only queues; no script runs until
// ProcessMessageEvents.
void HandleMessageEvents(const CSequenceInstance* instance, const CSequence* sequence, int32_t elementID, double fps) {
    if (!instance || !sequence) return;
    CollectPassed(sequence->m_pMessageEvents, sequence, instance->m_speedScale, fps, instance->m_lastHeadPosition,
                  instance->m_headPosition, instance->m_headDirection, instance->m_wrapped,
                  [&](const Keyframe* k) { AddMessageEvent(k, elementID); });
}

void HandleMomentEvents(CSequenceInstance* instance, const CSequence* sequence, double fps) {
    if (!instance || !sequence) return;
    CollectPassed(sequence->m_pMomentEvents, sequence, instance->m_speedScale, fps, instance->m_lastHeadPosition,
                  instance->m_headPosition, instance->m_headDirection, instance->m_wrapped,
                  [&](const Keyframe* k) { AddMomentEvent(k, instance); });
}

// A sprite's own sequence has no sequence instance here, so the caller hands in the positions,
// direction and rate. The wrap flag is always false for it.
void HandleSpriteMessageEvents(const CSequence* frameSequence, int32_t elementID, double fps, float rateScale,
                               float direction, float lastPosition, float position) {
    if (!frameSequence) return;
    CollectPassed(frameSequence->m_pMessageEvents, frameSequence, rateScale, fps, lastPosition, position, direction,
                  false, [&](const Keyframe* k) { AddSpriteMessageEvent(k, elementID); });
}

void ProcessMessageEvents() { Deliver(g_messages, "sequence event"); }
void ProcessSpriteMessageEvents() { Deliver(g_spriteMessages, "sprite event"); }

// Each moment runs on its own instance only, with no event data map. The size is read again on
// every turn, so moments queued by a method are handled in the same pass. CallMethodOn ignores a
// key whose event is not a method.
void ProcessMomentEvents() {
    for (size_t i = 0; i < g_moments.size(); ++i) {
        const MomentEntry entry = g_moments[i];
        if (!entry.keyframe || !entry.instance) continue;
        const auto* key = CKeyFrameStore<const CMomentEventKey*>::KeyOf(entry.keyframe);
        if (key) CSequenceManager::CallMethodOn(entry.instance, key->m_event);
    }
}

void CSequenceManager::PerformInstanceEvents(CRoom* room, int32_t type, int32_t number) {
    if (!room) return;
    // Event numbers are translated to sequence events: step number 2, for example, becomes
    // SEQ_EVENT_STEP_END. A pair with no counterpart stays at -1 and ends the call before the room
    // is walked.
    int32_t event = -1;
    if (type == EVENT_STEP && number >= 0 && number <= 2) {
        constexpr int32_t kStepEvents[] = {SEQ_EVENT_STEP, SEQ_EVENT_STEP_BEGIN, SEQ_EVENT_STEP_END};
        event = kStepEvents[number];
    } else if (type == EVENT_OTHER && number == 75) {
        event = SEQ_EVENT_ASYNC_SYSTEM;
    } else if (type == EVENT_OTHER && number == kOtherBroadcastMessage) {
        event = SEQ_EVENT_BROADCAST_MESSAGE;
    }
    if (event == -1) return;
    // A method may add or remove elements while this runs, so a copy of the list is walked and
    // each id is checked again. An element added meanwhile waits for the next event.
    const std::vector<int32_t> elements = room->m_seqInstances;
    for (int32_t id : elements) {
        auto* e = static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(room, id));
        if (!e || e->m_type != LAYER_ELEMENT_SEQUENCE) continue;
        CSequenceInstance* inst = GetInstanceFromID(e->m_instanceIndex);
        if (!inst || inst->m_paused || inst->m_finished || !GetSequenceFromID(inst->m_sequence)) continue;
        CallEventMethod(inst, event);
    }
}
