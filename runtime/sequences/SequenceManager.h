// The sequence manager: the table of sequences and the table of sequence
// instances (one playing copy of a sequence, shown by a sequence element on
// a layer), their lookups, the instances' events, and playback: each step
// every sequence element of the room advances its head and walks its track
// tree, whose handlers drive instances, sounds, particle systems and nested
// sequences; drawing evaluates an element again only when a script changed it.
//
// Invariants: an instance's id is its slot; the sequence stack is back at its
// depth after every walk; an evaluation node is evaluated only when forced or
// its head moved, and a node's matrix is its own local transform.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"
#include "runtime/graphics/Matrix.h"

class CSequence;
class CRoom;
class DataFileView;
struct TrackEvalNode;
struct CLayerSequenceElement;
class CSequenceBaseTrack;

// The path of nested tracks (and keys) that leads to one track instance: the
// pointers on the sequence stack while that track is drawn or evaluated.
struct CSeqStackSnapshot {
    std::vector<const void*> items;
    bool operator==(const CSeqStackSnapshot& other) const { return items == other.items; }
};
struct CSeqStackSnapshotHash {
    size_t operator()(const CSeqStackSnapshot& s) const;
};

struct CInstanceTrackKey;
struct CParticleTrackKey;

// The instance an instance-track key channel drives under one path: an
// object still to create (`pendingObject`, -1 none), the driven instance
// (-1 none) and whether the sequence made it (and so destroys it).
struct CSeqTrackInstanceInfo {
    const CInstanceTrackKey* keyData = nullptr;
    int32_t pendingObject = -1;
    int32_t drivenInstance = -1;
    bool owned = false;
};
// The voice an audio key channel plays (-1 none) on its own emitter, and the
// direction the head ran when it started.
struct CSeqTrackAudioInfo {
    int32_t soundInstance = -1;
    int32_t playDirection = 1;
    int32_t emitter = -1;
};
// The particle system a particle track runs for the key that started it.
struct CSeqTrackParticleInfo {
    const CParticleTrackKey* keyData = nullptr;
    int32_t particleSystem = -1;
};

// Sequence event indices: the methods a sequence may hold, named "event_"
// and the event's name ("create", "destroy", "clean_up", "step",
// "step_begin", "step_end", "async_system", "broadcast_message").
enum : int32_t {
    SEQ_EVENT_CREATE = 0,
    SEQ_EVENT_DESTROY = 1,
    SEQ_EVENT_CLEANUP = 2,
    SEQ_EVENT_STEP = 3,
    SEQ_EVENT_STEP_BEGIN = 4,
    SEQ_EVENT_STEP_END = 5,
    SEQ_EVENT_ASYNC_SYSTEM = 6,
    SEQ_EVENT_BROADCAST_MESSAGE = 7,
};

// The script face of a sequence asset: a struct that names it by id (made
// when a script first asks for the sequence).
class CSequenceObject : public ZVObjectBase {
public:
    explicit CSequenceObject(int32_t sequenceID);
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    int32_t m_sequenceID;
};

// One playing copy of a sequence. Its three record maps are keyed by the
// path (sequence stack) that leads to the track key they belong to; the
// instances, emitters and particle systems they name are the instance's
// until CleanUpInstances, CleanupAudioEmitters and CleanUpParticles.
class CSequenceInstance : public ZVObjectBase {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // The collector is about to free the instance: its sounds stop.
    void PreFree() override;

    // Pauses playback (and the instance's sounds) and lets go of the
    // instances the tracks drive; nothing when already paused.
    void Pause();
    // Resumes playback and the sounds Pause paused; nothing when playing.
    void Play();
    // Takes the evaluation tree (the old one is freed).
    void SetEvalTree(TrackEvalNode* root);
    // Creates or overrides the instances the instance tracks under `tracks`
    // drive; the sequence being set up is on the sequence stack. With
    // `filterObject` the object an override replaces (-3 every object), else
    // -1; `replacement` an object index, or an instance id (10000 and up)
    // that is driven and never destroyed. New instances go on the layer
    // `layerID` (-1: at depth 0).
    void SetupInstances(const CSequenceBaseTrack* tracks, int32_t filterObject, int32_t replacement, int32_t layerID);
    // One emitter per audio key channel (with a sound) under `tracks`.
    void SetupAudioEmitters(const CSequenceBaseTrack* tracks);
    // Marks (or releases) the driven instances as in this sequence.
    void SetInstanceInSequenceStatus(bool on);
    // Releases the driven instances, destroying those the sequence made.
    void CleanUpInstances();
    // Stops every voice and frees every emitter; the records stay.
    void CleanupAudioEmitters();
    // Destroys the particle systems the tracks run; the map ends empty.
    void CleanUpParticles();
    // Stops every voice and frees every emitter; the map ends empty.
    void StopAllSounds();
    // Stops every voice; the emitters stay for the next play.
    void StopAllSoundsAndKeepEmitters();

    int32_t m_id = -1;
    TrackEvalNode* m_pActiveTracks = nullptr;  // owned
    int32_t m_sequence = -1;
    float m_headPosition = 0;
    float m_lastHeadPosition = 0;
    float m_headDirection = 1;
    float m_speedScale = 1;
    float m_volume = 1;
    bool m_paused = false;
    bool m_finished = false;
    bool m_tracksSetUp = false;  // set by the first evaluation, never cleared
    bool m_wrapped = false;
    int32_t m_elementID = -1;
    std::unordered_map<CSeqStackSnapshot, CSeqTrackAudioInfo, CSeqStackSnapshotHash> m_audioInfoMap;
    std::unordered_map<CSeqStackSnapshot, CSeqTrackInstanceInfo, CSeqStackSnapshotHash> m_instanceInfoMap;
    std::unordered_map<CSeqStackSnapshot, CSeqTrackParticleInfo, CSeqStackSnapshotHash> m_particleInfoMap;
};

// The script class of sequence instances: the shared prototype every
// instance uses, made by the first.
void SequenceInstance_Setup(ZVObjectBase* obj);

class CSequenceManager {
public:
    CSequenceManager() = default;
    CSequenceManager(const CSequenceManager&) = delete;
    CSequenceManager& operator=(const CSequenceManager&) = delete;
    ~CSequenceManager();

    // A new empty sequence in the first free slot (its id), or null.
    CSequence* GetNewSequence();
    void FreeSequence(CSequence* sequence);
    // Puts a sequence read from the game data into its slot (the table grows
    // to hold it; one already there is freed). Such sequences are marked.
    void PlaceGameDataSequence(int32_t id, CSequence* sequence);
    bool IsFromGameData(const CSequence* sequence) const { return m_gameData.count(sequence) != 0; }
    CSequenceInstance* GetNewInstance();
    // Releases (and destroys, when the tracks made them) the instances the
    // tracks drive, stops and frees the emitters, destroys the particle
    // systems, takes it out of the table and releases it (to the collector
    // when collection is on, whose PreFree lets go of the sounds).
    void FreeInstance(CSequenceInstance* instance);
    bool IsLiveSequence(const CSequence* sequence) const;
    CSequence* GetSequenceFromID(int32_t id) const;
    CSequence* GetSequenceFromName(const char* name) const;
    CSequenceInstance* GetInstanceFromID(int32_t id) const;
    int32_t NumSequences() const { return m_numSequences; }
    int32_t SequenceCapacity() const { return int32_t(m_sequences.size()); }
    int32_t InstanceCapacity() const { return int32_t(m_instances.size()); }
    // The script struct of a live sequence (made on first use), or null.
    CSequenceObject* GetSequenceObject(int32_t id);

    // Runs the method the sequence has for the event (SEQ_EVENT_*) on the
    // instance, paused or not.
    void HandleInstanceEvent(CSequenceInstance* instance, int32_t event, int32_t argument);
    // Runs the sequence method of an object event (type 3 numbers 0-2 for
    // the step events, type 7 numbers 75 and 76) on every running instance
    // of the room's sequence elements, in the room's order; paused and
    // finished instances are skipped.
    void PerformInstanceEvents(CRoom* room, int32_t type, int32_t number);
    // Calls the event method (by index) of the instance's sequence with the
    // instance as self; false when there is none.
    bool CallEventMethod(CSequenceInstance* instance, int32_t event);
    // Calls a stored method with the instance as self, whatever self the
    // method is bound to (the method itself is left as it is); a value that
    // is no method is ignored and gives false.
    static bool CallMethodOn(CSequenceInstance* instance, const RValue& stored);
    // The method a sequence runs for an event (a copy is kept; undefined
    // removes it). Called with the sequence instance as self.
    void SetEventMethod(int32_t sequenceID, int32_t event, const RValue* method);
    // The method bound to the event, or null (the event property then reads -1).
    const RValue* GetEventMethod(int32_t sequenceID, int32_t event) const;

    // The step's sequence phase: empties the message and moment queues,
    // evaluates every sequence element of the room (head advance, wrap,
    // tracks) and delivers the queued messages, then moments.
    void UpdateInstancesForRoom(CRoom* room);
    // Advances (unless `drawPass`, paused or finished) and evaluates the
    // element's instance. Works only when the element changed, or from the
    // step when the instance is neither finished nor paused (a paused one is
    // still set up once); the element's change flags end cleared.
    void EvaluateLayerSequenceElement(CLayerSequenceElement* element, bool drawPass);
    // The recursive track walk: one node per node-taking track at `cursor`,
    // evaluated when forced or the head moved since its last evaluation,
    // parameters inherited, the track handlers run with the accumulated
    // transform (row vectors: `transform` applies after the node's own).
    void HandleUpdateTracks(CLayerSequenceElement* element, const CSequence* sequence, CSequenceInstance* instance,
                            TrackEvalNode** cursor, TrackEvalNode* owner, float head, float lastHead, float direction,
                            const zvMatrix& transform, const CSequenceBaseTrack* parentTrack,
                            const CSequenceBaseTrack* firstTrack, bool force);

    // The room's "Sequence" layer with one sequence element per listed
    // sequence that exists (record: a count and that many sequence ids).
    void BuildRoomSequences(CRoom* room, const DataFileView& file, uint32_t record);
    void BuildRoomSequences(CRoom* room, const int32_t* ids, int32_t count);

    // Releases every sequence and instance; both tables end empty.
    void Clean();

private:
    std::vector<CSequence*> m_sequences;
    std::vector<CSequenceInstance*> m_instances;
    std::vector<CSequenceObject*> m_sequenceObjects;
    int32_t m_numSequences = 0;
    int32_t m_numInstances = 0;
    std::unordered_map<int64_t, RValue> m_eventMethods;  // (sequence << 8 | event) -> method
    std::unordered_set<const CSequence*> m_gameData;     // read from the game data: never destroyed by scripts
};

extern CSequenceManager g_SequenceManager;

// The sequence table as an asset kind: a live sequence's slot, its name (null
// for none or a sequence without a name), the first slot in slot order whose
// sequence has exactly the name (-1 when none), and every live slot in order.
bool Sequence_Exists(int32_t id);
const char* Sequence_Name(int32_t id);
int32_t Sequence_Find(const char* name);
void Sequence_List(std::vector<int>& ids);

// The node at the cursor (made when the slot is empty, its parent the
// owner) with its track set; the cursor moves to that node's next slot.
TrackEvalNode* GetOrEmplaceTrackEvalNode(TrackEvalNode* owner, TrackEvalNode**& cursor);
// The keyframes of the track (end of its link chain) that the head's move
// from lastHead to head touched, as GetKeyframeIndexRanges gives them;
// false when the track or the sequence is missing or nothing was touched.
bool GetTrackKeyRanges(float head, float lastHead, float direction, float speedScale, const CSequenceBaseTrack* track,
                       const CSequence* sequence, int32_t firsts[2], int32_t lasts[2]);
// Whether the track takes an evaluation node: not a parameter track, not
// switched off, no disable tag.
bool SequenceTrackTakesNode(const CSequenceBaseTrack* track);

// Connects the layer system to sequences: runtime data of sequence elements
// and their drawing.
void Sequences_Link();
void FINALIZE_Sequence_Main();
