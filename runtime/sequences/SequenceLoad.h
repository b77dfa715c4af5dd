// The "SEQN" chunk: sequence slots whose records hold message keyframes,
// tracks (with tags, owned curves, sub-tracks and keyframes), event
// functions and moment keyframes; the same record describes a sprite's own
// sequence. After every chunk is loaded, the sequences' event functions and
// moment keys are bound to methods.
//
// Invariants: every read is checked against the record's bounds (the chunk,
// or the file for a sprite's sequence) and texts must end inside the file; a
// damaged chunk throws DataFileError and leaves the sequence and curve tables
// as they were. A track whose model names no class ends its sequence's read
// with one console line; what was read before it is kept.
#pragma once

#include <cstdint>

class CAnimCurve;
class CSequence;
class CSequenceBaseTrack;
class DataFileView;

// The read position over a record and the end it may not pass.
struct SeqReadPos {
    const DataFileView& file;
    uint64_t at;
    uint64_t end;
    int32_t depth = 0;  // track nesting
};

// The chunk: sequence slots, each sequence marked as the game's own.
void Sequence_Load(uint8_t* data, uint32_t length, uint8_t* base);
// Everything after the 40-byte header of a sequence record at `at`.
void Sequence_LoadContents(CSequence* sequence, const DataFileView& file, uint64_t at, uint64_t end);
// One track record with its sub-tracks and keyframes; null, with an error
// line, for a model name that selects no class (nothing more can be read).
CSequenceBaseTrack* SequenceBaseTrack_Load(SeqReadPos& pos);
// An embedded curve record: in the curve table (owned resources) or outside it (curves of keys).
CAnimCurve* SequenceRealCurve_Load(SeqReadPos& pos, bool inTable);

// Binds event functions (as the sequences' event methods) and moment keys
// (their "event") of every sequence in the table; the names are dropped.
bool Sequence_Prepare();

// The track type a model name selects (its first two characters are not
// compared), or 0.
int32_t SequenceTrackTypeFromModel(const char* model);
