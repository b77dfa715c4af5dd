// The "tracks" property of sequences and tracks: reading the list of
// tracks (whole, as a new array of their faces, or one entry by index) and
// writing it (one entry by index through ReplaceTrack or AddTrack, or the
// whole list). A write is validated in full before anything changes.
//
// Invariants: a track leaves a list only detached and with a face, which
// then owns it (so the collector frees it once scripts let go), unless the
// collector is off, when a track a whole-list write leaves out is destroyed.
#pragma once

class CSequence;
class CSequenceBaseTrack;
class CInstance;
struct ZVRValue;

// The owner of a track list: a sequence or a track (exactly one is set).
struct TrackListOwner {
    CSequence* sequence = nullptr;
    CSequenceBaseTrack* track = nullptr;
};

// Reads the owner's list into `result`; args[0] is the index.
void TrackList_Get(const TrackListOwner& owner, ZVRValue& result, ZVRValue** args);
// Writes args[0] to the owner's list; args[1] is the index.
void TrackList_Set(const TrackListOwner& owner, ZVRValue** args);

// The "tracks" accessors of a track's face.
ZVRValue& SequenceTrack_prop_GetTracks(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& SequenceTrack_prop_SetTracks(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
