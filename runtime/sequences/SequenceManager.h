// The sequence manager: the table of sequences and the table of sequence
// instances (one playing copy of a sequence, shown by a sequence element on
// a layer), their lookups, the instances' events and the evaluation of a
// sequence element for drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"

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

struct CSeqTrackInstanceInfo {
    int32_t instanceID = -1;
};
struct CSeqTrackParticleInfo {
    int32_t systemID = -1;
};

// Sequence events.
enum : int32_t { SEQ_EVENT_CREATE = 0, SEQ_EVENT_DESTROY = 1, SEQ_EVENT_CLEANUP = 2 };

// The script face of a sequence asset: a struct that names it by id (made
// when a script first asks for the sequence).
class CSequenceObject : public ZVObjectBase {
public:
    explicit CSequenceObject(int32_t sequenceID);
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    int32_t m_sequenceID;
};

class CSequenceInstance : public ZVObjectBase {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

    // Pauses playback and lets go of the instances the tracks drive.
    void Pause();
    void Play();
    // Takes the evaluation tree (the old one is freed).
    void SetEvalTree(TrackEvalNode* root);
    // Makes this instance drive the instance `instanceID` wherever the tracks
    // (and the tracks below them) would create an instance of `objectIndex`;
    // the sequence being set up is on the sequence stack. `parent` is unused.
    void SetupInstances(const CSequenceBaseTrack* tracks, int32_t objectIndex, int32_t instanceID, int32_t parent);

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
    bool m_wrapped = false;
    int32_t m_elementID = -1;
    std::unordered_map<CSeqStackSnapshot, CSeqTrackInstanceInfo, CSeqStackSnapshotHash> m_instanceInfoMap;
    std::unordered_map<CSeqStackSnapshot, CSeqTrackParticleInfo, CSeqStackSnapshotHash> m_particleInfoMap;
};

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
    // Frees the instance's particle systems, takes it out of the table and
    // releases it (to the collector when collection is on).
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

    // Runs the method the sequence has for the event on the instance.
    void HandleInstanceEvent(CSequenceInstance* instance, int32_t event, int32_t argument);
    // The method a sequence runs for an event (a copy is kept; undefined
    // removes it). Called with the sequence instance as self.
    void SetEventMethod(int32_t sequenceID, int32_t event, const RValue* method);
    // The method bound to the event, or null (the event property then reads -1).
    const RValue* GetEventMethod(int32_t sequenceID, int32_t event) const;

    // Evaluates the element's instance for drawing: when the instance has no
    // evaluation tree, one is built from the tracks and evaluated at the head
    // (each node's values from its parameter sub-tracks, its matrix from
    // them); the element's change flags are cleared.
    void EvaluateLayerSequenceElement(CLayerSequenceElement* element, bool forDrawing);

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

// Frees the particle systems an instance's tracks made (installed by the
// particle module; null: nothing to free).
extern void (*g_SequenceDestroyParticleSystem)(int32_t systemID);

// Connects the layer system to sequences: runtime data of sequence elements
// and their drawing.
void Sequences_Link();
void FINALIZE_Sequence_Main();
