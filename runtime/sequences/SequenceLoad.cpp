// Reading sequence records (message keyframes, tracks, event functions and
// moment keyframes) from the game data, and binding their functions.
#include "runtime/sequences/SequenceLoad.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sprites/Sprite.h"

namespace {

// The least a sequence record can take: Sequence_Load refuses a record with fewer bytes than this
// left before the chunk's end.
constexpr uint32_t kHeaderBytes = 40;
// Five words: key, length, stretch, disabled and the channel count. ReadKeyframeHeader must read
// exactly these.
constexpr uint32_t kKeyframeHeaderBytes = 20;
// Eight words: model name, track name, built-in name, traits, applies-once and the three counts of
// tags, resources and sub-tracks.
constexpr uint32_t kTrackHeaderBytes = 32;
// Four words: name, type, iterations and the point count. The points themselves come on top.
constexpr uint32_t kCurveChannelBytes = 16;
// Six floats. ReadCurveChannels relies on this being the full size of a point, not just a minimum.
constexpr uint32_t kCurvePointBytes = 24;
constexpr uint32_t kEventFunctionBytes = 8;
// Deeper nesting is no sequence an editor makes; it would only use up the stack.
constexpr int32_t kMaxTrackDepth = 256;
// A message keyframe this close below the sequence's end is put on the end.
constexpr float kEndSnap = -0.0002f;
constexpr int32_t kBoundEvents = 7;  // event indices 0 to 6 bind methods
constexpr const char* kEmbeddedCurveModel = "KTAnimCurve";

// Ends the read of one sequence: a track model that selects no class.
struct StopSequence {};

// Ties a model name, without its first two characters, to a track type.
struct ModelName {
    const char* name;
    int32_t type;
};
constexpr ModelName kModels[] = {
    {"RealTrack", SEQ_TRACK_REAL},
    {"GraphicTrack", SEQ_TRACK_GRAPHIC},
    {"InstanceTrack", SEQ_TRACK_INSTANCE},
    {"ParticleTrack", SEQ_TRACK_PARTICLE},
    {"ColourTrack", SEQ_TRACK_COLOUR},
    {"SpriteFramesTrack", SEQ_TRACK_SPRITEFRAMES},
    {"SequenceTrack", SEQ_TRACK_SEQUENCE},
    {"AudioTrack", SEQ_TRACK_AUDIO},
    {"TextTrack", SEQ_TRACK_TEXT},
    {"GroupTrack", SEQ_TRACK_GROUP},
    {"ClipMaskTrack", SEQ_TRACK_CLIPMASK},
    {"ClipMask_Mask", SEQ_TRACK_CLIPMASK_MASK},
    {"ClipMask_Subject", SEQ_TRACK_CLIPMASK_SUBJECT},
    {"StringTrack", SEQ_TRACK_STRING},
    {"BoolTrack", SEQ_TRACK_BOOL},
    {"AudioEffectTrack", SEQ_TRACK_AUDIOEFFECT},
};

// ---- reading ----------------------------------------------------------------------

void Need(const SeqReadPos& pos, uint64_t bytes, const char* what) {
    // The first test keeps the subtraction from wrapping: Align can move the position past the
    // end, as from 101 to 104 when the data ends at 102.
    if (pos.at > pos.end || bytes > pos.end - pos.at)
        throw DataFileError(std::string(what) + " at offset " + std::to_string(pos.at) + " (" + std::to_string(bytes) +
                            " bytes) runs past the end of its sequence data");
    pos.file.Require(pos.at, bytes, what);
}

// The other readers of single words and counts go through here, so bounds are checked in one
// place. The position moves on only after the word was read.
uint32_t U32(SeqReadPos& pos, const char* what) {
    Need(pos, 4, what);
    const uint32_t v = pos.file.U32(pos.at, what);
    pos.at += 4;
    return v;
}

int32_t I32(SeqReadPos& pos, const char* what) { return int32_t(U32(pos, what)); }

// Copies the bits instead of converting the number: the word 0x3F800000 reads as 1.0.
float F32(SeqReadPos& pos, const char* what) {
    const uint32_t bits = U32(pos, what);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The record holds a one-word reference to the text, so the position moves by four however long
// the text is. Callers allow for a null result.
const char* Text(SeqReadPos& pos, const char* what) { return pos.file.Text(U32(pos, what), what); }

// A count of records of at least `bytes` each: negative counts as none, and
// the records must fit in what is left.
int32_t Count(SeqReadPos& pos, uint32_t bytes, const char* what) {
    // The check comes before callers reserve memory, so a damaged count throws instead of asking
    // for a huge block. The product is taken in 64 bits: 0x10000000 records of 20 bytes would wrap
    // round in 32 and seem to fit.
    const int32_t n = I32(pos, what);
    if (n <= 0) return 0;
    Need(pos, uint64_t(n) * bytes, what);
    return n;
}

// Rounds up to a multiple of four, counted from the start of the file: 101 becomes 104, 104 stays.
// The mask must be 64 bits wide to keep the upper half of the offset.
void Align(SeqReadPos& pos) { pos.at = (pos.at + 3) & ~uint64_t(3); }

// ---- curves -----------------------------------------------------------------------

void ReleaseCurve(CAnimCurve* curve, bool inTable) {
    // A table curve has to go back through the manager. One outside the table is freed by hand
    // only with collection off; with it on, it is left to the collector.
    if (inTable)
        g_AnimCurveManager.FreeCurve(curve);
    else if (!g_fGarbageCollection)
        ZVObjectBase::Free(curve, true);
}

// Fills an empty curve from the record. Each channel is attached to the curve before its fields
// are read, so when a later read throws, the channel goes with the curve that the caller releases.
void ReadCurveChannels(SeqReadPos& pos, CAnimCurve* curve) {
    const int32_t channels = Count(pos, kCurveChannelBytes, "embedded curve channels");
    curve->channels.reserve(size_t(channels));
    curve->SignalChange();
    for (int32_t c = 0; c < channels; ++c) {
        auto* channel = new CAnimCurveChannel();
        curve->SetChannel(c, channel);
        channel->SetName(Text(pos, "embedded curve channel name"));
        channel->type = I32(pos, "embedded curve channel");
        channel->iterations = I32(pos, "embedded curve channel");
        // Proves that every point of the channel fits, so the six reads per point below cannot run
        // out while a new point is not yet attached. A field added to the point needs a larger
        // kCurvePointBytes.
        const int32_t points = Count(pos, kCurvePointBytes, "embedded curve points");
        channel->points.reserve(size_t(points));
        channel->SignalChange();
        for (int32_t p = 0; p < points; ++p) {
            auto* point = new CCurvePoint();
            point->posx = F32(pos, "curve point");
            point->value = F32(pos, "curve point");
            point->inHandleX = F32(pos, "curve point");
            point->inHandleY = F32(pos, "curve point");
            point->outHandleX = F32(pos, "curve point");
            point->outHandleY = F32(pos, "curve point");
            point->SignalChange();
            channel->SetPoint(p, point);
        }
    }
}

// ---- keys -------------------------------------------------------------------------

// The bytes one channel record of the type takes at least.
uint32_t ChannelRecordBytes(int32_t type) {
    // Counts the channel number plus what ReadKey takes for the type, so the two must change
    // together. A real key is 4 + 4 for the value + 8 for the curve reference = 16; a text key is
    // 4 + 6 * 4 = 28. An embedded curve comes on top, which is why this is only a minimum.
    switch (type) {
        case SEQ_TRACK_AUDIO:
        case SEQ_TRACK_REAL:
        case SEQ_TRACK_COLOUR:
        case SEQ_TRACK_AUDIOEFFECT:
            return 16;
        case SEQ_TRACK_TEXT:
            return 28;
        default:
            return 8;
    }
}

// Both words are present whether or not a curve is used; the curve's own data follows only when
// the first is not zero. Skipping either word would shift all later reads.
void ReadCurveReference(SeqReadPos& pos, CCurveReferenceKey* key) {
    const int32_t embedded = I32(pos, "keyframe channel");
    const int32_t id = I32(pos, "keyframe channel");
    // Any negative id is stored as -1, the one value that means no curve.
    key->m_curveId = id < 0 ? -1 : id;
    if (embedded != 0) key->KeepEmbeddedCurve(SequenceRealCurve_Load(pos, false));
}

// One channel record's key data (the channel number already read).
CTrackKey* ReadKey(int32_t type, SeqReadPos& pos) {
    // Held here until it is complete, so a read that throws frees the key. The casts below rely on
    // SequenceNewKey making the kind that belongs to the same type.
    std::unique_ptr<CTrackKey> key(SequenceNewKey(type));
    constexpr const char* what = "keyframe channel";
    switch (type) {
        case SEQ_TRACK_GRAPHIC:
            static_cast<CGraphicTrackKey*>(key.get())->m_spriteIndex = I32(pos, what);
            break;
        case SEQ_TRACK_AUDIO: {
            auto* k = static_cast<CAudioTrackKey*>(key.get());
            k->m_soundIndex = I32(pos, what);
            k->m_emitterIndex = I32(pos, what);
            k->m_playbackMode = I32(pos, what);
            break;
        }
        case SEQ_TRACK_REAL:
        case SEQ_TRACK_AUDIOEFFECT: {
            auto* k = static_cast<CRealTrackKey*>(key.get());
            // The plain value is in the record even when a curve is named, and comes before the
            // curve reference.
            k->m_value = F32(pos, what);
            ReadCurveReference(pos, k);
            break;
        }
        case SEQ_TRACK_COLOUR: {
            auto* k = static_cast<CColorTrackKey*>(key.get());
            // Taken as packed, with red in the lowest byte and alpha in the highest: 0xFF0000FF is
            // opaque red.
            k->m_colour = U32(pos, what);
            ReadCurveReference(pos, k);
            break;
        }
        case SEQ_TRACK_BOOL:
            // Only the lowest byte counts.
            static_cast<CBoolTrackKey*>(key.get())->m_value = (U32(pos, what) & 0xFF) != 0;
            break;
        case SEQ_TRACK_STRING: {
            const char* text = Text(pos, what);
            // A std::string cannot be built from null, so a missing text becomes an empty one.
            static_cast<CStringTrackKey*>(key.get())->m_value = text ? text : "";
            break;
        }
        case SEQ_TRACK_SEQUENCE:
            static_cast<CSequenceTrackKey*>(key.get())->m_sequenceID = I32(pos, what);
            break;
        case SEQ_TRACK_SPRITEFRAMES:
            static_cast<CSpriteFramesTrackKey*>(key.get())->m_imageIndex = I32(pos, what);
            break;
        case SEQ_TRACK_INSTANCE:
            static_cast<CInstanceTrackKey*>(key.get())->m_objectIndex = I32(pos, what);
            break;
        // The words come in the record's order, which is not the order of the fields in the key:
        // the wrap mode follows the font.
        case SEQ_TRACK_TEXT: {
            auto* k = static_cast<CTextTrackKey*>(key.get());
            k->SetText(Text(pos, what));
            // Only 1 turns wrapping on; any other number reads as off.
            k->m_wrap = I32(pos, what) == 1;
            // Both alignments in one word: 0x0102 gives horizontal 2 and vertical 1.
            k->m_alignment = I32(pos, what);
            k->m_fontIndex = I32(pos, what);
            k->m_wrapMode = I32(pos, what);
            k->m_origin = I32(pos, what);
            break;
        }
        case SEQ_TRACK_PARTICLE:
            static_cast<CParticleTrackKey*>(key.get())->m_systemIndex = I32(pos, what);
            break;
        default:
            break;
    }
    return key.release();
}

// The channel list holds plain pointers and frees nothing itself, so every path that gives up a
// keyframe must come through here. Clearing the list keeps freed keys from being reached again.
void DeleteKeys(Keyframe::Channels& channels) {
    for (Keyframe::Channel& c : channels) delete c.key;
    channels.clear();
}

// Puts the key under its channel; a later key for a channel replaces the earlier.
void PutKey(Keyframe::Channels& channels, int32_t channel, CTrackKey* key) {
    key->m_channel = channel;
    for (Keyframe::Channel& c : channels)
        if (c.channel == channel) {
            // The list held the only pointer to the earlier key, so it is freed before being
            // overwritten.
            delete c.key;
            c.key = key;
            return;
        }
    channels.push_back({channel, key, 1});
}

struct KeyframeHeader {
    float key, length;
    bool stretch, disabled;
    int32_t channels;
};

// `channelBytes` is the least one channel record takes, so the count is checked before any key is
// made: 3 channels of 16 bytes need 48 bytes left.
KeyframeHeader ReadKeyframeHeader(SeqReadPos& pos, uint32_t channelBytes) {
    KeyframeHeader h;
    h.key = F32(pos, "keyframe");
    h.length = F32(pos, "keyframe");
    h.stretch = I32(pos, "keyframe") != 0;
    h.disabled = I32(pos, "keyframe") != 0;
    h.channels = Count(pos, channelBytes, "keyframe channels");
    return h;
}

// Adds the keyframe, or drops it with its keys when its key is taken.
void AddKeyframe(CKeyFrameStoreBase* store, const KeyframeHeader& h, float key, float length,
                 Keyframe::Channels& channels) {
    // Once the store accepts the keyframe, its keys are no longer the caller's to delete. On
    // refusal they still are.
    if (!store->AddKeyframeCommon(key, length, h.stretch, h.disabled, channels)) DeleteKeys(channels);
}

// The keyframe block of a track with keyframes.
void LoadKeyframes(CSequenceBaseTrack* track, SeqReadPos& pos) {
    Align(pos);
    // A track linked to one read earlier fills that track's store.
    CKeyFrameStoreBase* store = track->GetLinkedEnd()->Keys();
    // The record layout follows this track's own type, even when the store filled belongs to a
    // linked track.
    const int32_t type = track->m_type;
    // Only parameter tracks have this word in their data. Reading it for another class, or leaving
    // it out here, would put every following read four bytes off.
    if (auto* parameter = dynamic_cast<CSequenceParameterTrack*>(track))
        parameter->interpolation = I32(pos, "track interpolation");
    const uint32_t channelBytes = ChannelRecordBytes(type);
    const int32_t count = Count(pos, kKeyframeHeaderBytes, "track keyframes");
    for (int32_t i = 0; i < count; ++i) {
        const KeyframeHeader h = ReadKeyframeHeader(pos, channelBytes);
        Keyframe::Channels channels;
        try {
            for (int32_t c = 0; c < h.channels; ++c) {
                const int32_t channel = I32(pos, "keyframe channel");
                // ReadKey returns only finished keys, and PutKey lists them at once, so the
                // handler below finds every key made so far.
                PutKey(channels, channel, ReadKey(type, pos));
            }
        } catch (...) {
            DeleteKeys(channels);
            throw;
        }
        AddKeyframe(store, h, h.key, h.length, channels);
    }
}

// ---- tracks -----------------------------------------------------------------------

CSequenceBaseTrack* LoadTrack(SeqReadPos& pos);

void ReadTags(SeqReadPos& pos, CSequenceBaseTrack* track, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = I32(pos, "track tag");
        switch (kind) {
            case SEQ_TAG_LINK:
                // A link has a second word after its kind, the other tags have none. A link and an
                // invisible tag together take 12 bytes, so the check of four bytes per tag made in
                // LoadTrack is a lower bound.
                track->SetTag(new TagLink(I32(pos, "track tag")));
                break;
            case SEQ_TAG_INVISIBLE:
                track->SetTag(new TagInvisible());
                break;
            case SEQ_TAG_DISABLE:
                track->SetTag(new TagDisable());
                break;
            default:
                break;  // the kind word alone, no tag
        }
    }
}

void ReadOwnedResources(SeqReadPos& pos, CSequenceBaseTrack* track, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const char* model = Text(pos, "track resource");
        // The full model name is compared here, without skipping two characters as for tracks. The
        // curve gets a place in the curve table and the track lists it in `m_curves`. A resource
        // of another model takes up its name word alone.
        if (model && std::strcmp(model, kEmbeddedCurveModel) == 0)
            track->m_curves.push_back(SequenceRealCurve_Load(pos, true));
    }
}

// Reads one track and, by recursion, everything below it: header, tags, resources, sub-tracks,
// then its own keyframes. The parts lie one after another with no offsets between them, so this
// order is the file's layout and cannot be changed.
CSequenceBaseTrack* LoadTrack(SeqReadPos& pos) {
    if (pos.depth >= kMaxTrackDepth) throw DataFileError("sequence tracks are nested too deeply");
    Need(pos, kTrackHeaderBytes, "track");
    const char* model = Text(pos, "track model name");
    const int32_t type = SequenceTrackTypeFromModel(model);
    // Without a known type the size of the track's data is unknown, so the start of whatever
    // follows cannot be found. That is why the whole sequence stops here and not just this track.
    if (type == 0) {
        rel_csol.Output("Sequence track of unknown model \"%s\": the rest of its sequence is not read\n",
                        model ? model : "");
        throw StopSequence{};
    }
    // Owned here until the end, so a throw from any read below also frees the half-built track.
    std::unique_ptr<CSequenceBaseTrack> track(Sequence_NewTrack(type));
    track->SetName(Text(pos, "track name"));
    track->m_builtinName = I32(pos, "track");
    track->m_traits = I32(pos, "track");
    track->m_appliesOnce = I32(pos, "track") != 0;
    // All three counts stand in the header, ahead of the lists they describe, so they are read
    // together first.
    const int32_t tags = I32(pos, "track tags");
    const int32_t resources = I32(pos, "track resources");
    const int32_t subTracks = I32(pos, "sub-tracks");
    // The test for a positive count matters: a negative one turned into an unsigned number would
    // be huge and throw, whereas it should mean no tags, as ReadTags treats it.
    if (tags > 0) Need(pos, uint64_t(tags) * 4, "track tags");
    ReadTags(pos, track.get(), tags);
    if (resources > 0) Need(pos, uint64_t(resources) * 4, "track resources");
    ReadOwnedResources(pos, track.get(), resources);
    if (subTracks > 0) Need(pos, uint64_t(subTracks) * kTrackHeaderBytes, "sub-tracks");
    ++pos.depth;
    for (int32_t i = 0; i < subTracks; ++i) track->AddTrack(LoadTrack(pos), false);
    --pos.depth;
    // These four kinds have no keyframe block at all, not even a count of zero. Reading one would
    // consume the words of the next track.
    const bool keyless = type == SEQ_TRACK_CLIPMASK || type == SEQ_TRACK_CLIPMASK_MASK ||
                         type == SEQ_TRACK_CLIPMASK_SUBJECT || type == SEQ_TRACK_GROUP;
    if (!keyless) LoadKeyframes(track.get(), pos);
    return track.release();
}

// ---- sequences --------------------------------------------------------------------

float SnapToEnd(float key, float length) {
    // With a length of 10 the limit is 9.9998: a key at 9.9999 moves to 10, one at 9.99 stays, and
    // keys on or past the end are left alone.
    const float near = length + kEndSnap;
    return key > near && key < length ? length : key;
}

// `m_length` must be set before this runs, because keys near the end are snapped to it.
void LoadMessageKeyframes(CSequence* sequence, SeqReadPos& pos) {
    const int32_t count = Count(pos, kKeyframeHeaderBytes, "message keyframes");
    CKeyFrameStoreBase* store = count > 0 ? Sequence_MessageEvents(sequence) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const KeyframeHeader h = ReadKeyframeHeader(pos, 8);
        Keyframe::Channels channels;
        try {
            for (int32_t c = 0; c < h.channels; ++c) {
                const int32_t channel = I32(pos, "message keyframe channel");
                const int32_t n = Count(pos, 4, "message keyframe events");
                auto* key = new CMessageEventKey();
                // Listed before its texts are read, so a throw in the loop below frees it through
                // DeleteKeys.
                PutKey(channels, channel, key);
                key->m_events.reserve(size_t(n));
                for (int32_t e = 0; e < n; ++e) {
                    // A missing text stays an (empty) entry of its own.
                    const char* text = Text(pos, "message event");
                    key->m_events.emplace_back(text ? text : "");
                }
            }
        } catch (...) {
            DeleteKeys(channels);
            throw;
        }
        // The length word of the header is read to keep the position right, but the keyframe is
        // stored with length 0.
        AddKeyframe(store, h, SnapToEnd(h.key, sequence->m_length), 0, channels);
    }
}

void LoadEventFunctions(CSequence* sequence, SeqReadPos& pos) {
    const int32_t count = Count(pos, kEventFunctionBytes, "sequence event functions");
    for (int32_t i = 0; i < count; ++i) {
        CSequenceEvent pair;
        pair.event = I32(pos, "sequence event function");
        pair.functionName = Text(pos, "sequence event function name");
        // Tested after both words were read, so dropping a nameless pair leaves the position at
        // the next one.
        if (!pair.functionName || !*pair.functionName) continue;
        Sequence_AddEventToFunctionPair(sequence, pair);
    }
}

void LoadMomentKeyframes(CSequence* sequence, SeqReadPos& pos) {
    const int32_t count = Count(pos, kKeyframeHeaderBytes, "moment keyframes");
    CKeyFrameStoreBase* store = count > 0 ? Sequence_MomentEvents(sequence) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const KeyframeHeader h = ReadKeyframeHeader(pos, 8);
        Keyframe::Channels channels;
        try {
            for (int32_t c = 0; c < h.channels; ++c) {
                const int32_t channel = I32(pos, "moment keyframe channel");
                // Read without Count, because this number does not tell how many words follow: 3
                // is followed by one name, and 0 or less by none.
                const int32_t n = I32(pos, "moment keyframe");
                auto* key = new CMomentEventKey();
                PutKey(channels, channel, key);
                // However many functions the count says, one name follows.
                if (n > 0) {
                    const char* name = Text(pos, "moment function name");
                    // Kept as a name for now; Sequence_Prepare turns it into a method later.
                    key->m_eventName = name ? name : "";
                }
            }
        } catch (...) {
            DeleteKeys(channels);
            throw;
        }
        AddKeyframe(store, h, SnapToEnd(h.key, sequence->m_length), 0, channels);
    }
}

// The four blocks follow each other without offsets, so each must be read in full for the next to
// be found. An unknown track therefore also leaves the event functions and moment keyframes
// unread.
void LoadContents(CSequence* sequence, SeqReadPos& pos) {
    LoadMessageKeyframes(sequence, pos);
    const int32_t tracks = Count(pos, kTrackHeaderBytes, "sequence tracks");
    for (int32_t i = 0; i < tracks; ++i) Sequence_AddTrack(sequence, LoadTrack(pos), false);
    LoadEventFunctions(sequence, pos);
    LoadMomentKeyframes(sequence, pos);
}

}  // namespace

int32_t SequenceTrackTypeFromModel(const char* model) {
    // The length test keeps `model + 2` inside the text. The first two characters may be anything:
    // "xxRealTrack" gives SEQ_TRACK_REAL. Zero is free to mean unknown, as the track types start
    // at 1.
    if (!model || std::strlen(model) < 2) return 0;
    for (const ModelName& m : kModels)
        if (std::strcmp(model + 2, m.name) == 0) return m.type;
    return 0;
}

CAnimCurve* SequenceRealCurve_Load(SeqReadPos& pos, bool inTable) {
    // The first word is not used, but must be read to reach the channel count. No curve exists
    // yet, so a throw here leaves nothing to release.
    I32(pos, "embedded curve");
    CAnimCurve* curve = inTable ? g_AnimCurveManager.GetNewCurve() : new CAnimCurve();
    if (!curve) throw DataFileError("no room for another curve");
    try {
        ReadCurveChannels(pos, curve);
    } catch (...) {
        // Must get the same `inTable` the curve was made with, since that decides how it is let
        // go.
        ReleaseCurve(curve, inTable);
        throw;
    }
    return curve;
}

// An unknown model, here or in any sub-track, gives null. Damaged data still throws DataFileError
// to the caller.
CSequenceBaseTrack* SequenceBaseTrack_Load(SeqReadPos& pos) {
    try {
        return LoadTrack(pos);
    } catch (const StopSequence&) {
        return nullptr;
    }
}

void Sequence_LoadContents(CSequence* sequence, const DataFileView& file, uint64_t at, uint64_t end) {
    if (!sequence) return;
    SeqReadPos pos{file, at, end};
    // Only the stop for an unknown model is caught; data errors go on to the caller. An unknown
    // sub-track costs the whole top-level track it lies in, while top-level tracks already added
    // stay.
    try {
        LoadContents(sequence, pos);
    } catch (const StopSequence&) {
        // What was read before the unknown track stays; the rest cannot be found.
    }
}

// Works in two passes: all records are read into a local list, and only when every one has
// succeeded are they given to the manager. A damaged record thus places no sequence at all.
void Sequence_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    // The count is the chunk's second word and the record offsets start at the third, byte 8. A
    // negative count is taken as none.
    const int32_t n = std::max(int32_t(chunk.Word(1, "sequence list")), 0);
    chunk.Require(8, uint64_t(n) * 4, "sequence list");
    const uint64_t chunkStart = chunk.offset(), chunkEnd = uint64_t(chunk.offset()) + length;
    // Records follow each other: each ends where the next one starts.
    std::vector<uint32_t> starts;
    for (int32_t i = 0; i < n; ++i)
        if (const uint32_t record = chunk.Word(2 + uint32_t(i))) starts.push_back(record);
    // The list need not be in file order, and the search in `recordEnd` needs sorted starts.
    std::sort(starts.begin(), starts.end());
    auto recordEnd = [&](uint32_t record) {
        // Looks for the first start strictly above this one, so two entries naming the same record
        // do not give it an empty range. With starts 100, 300 and 700 in a chunk ending at 1000,
        // record 300 ends at 700 and record 700 at 1000.
        const auto next = std::upper_bound(starts.begin(), starts.end(), record);
        return next == starts.end() ? chunkEnd : uint64_t(*next);
    };
    std::vector<CSequence*> loaded(size_t(n), nullptr);
    try {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(2 + uint32_t(i));
            if (record == 0) continue;
            if (record < chunkStart || uint64_t(record) + kHeaderBytes > chunkEnd)
                throw DataFileError("sequence record at offset " + std::to_string(record) + " lies outside its chunk");
            // Put in the list before it is filled, so the handler below also deletes a sequence
            // whose read failed halfway.
            loaded[size_t(i)] = new CSequence();
            LoadSequence(loaded[size_t(i)], f, record, recordEnd(record));
        }
    } catch (...) {
        // Their tracks take the curves they brought into the table with them.
        for (CSequence* s : loaded) delete s;
        throw;
    }
    // The position in the list is the sequence's index, so an empty entry leaves a gap and the
    // later ones keep their numbers.
    for (int32_t i = 0; i < n; ++i)
        if (loaded[size_t(i)]) g_SequenceManager.PlaceGameDataSequence(i, loaded[size_t(i)]);
}

// Needs the sequences to be placed in the manager first, as it goes through them by id. It returns
// true even when some names find no function.
bool Sequence_Prepare() {
    // Event indices 0 to 6: "event_create", "event_destroy", "event_clean_up",
    // "event_step", "event_step_begin", "event_step_end", "event_async_system".
    for (int32_t id = 0; id < g_SequenceManager.SequenceCapacity(); ++id) {
        CSequence* sequence = g_SequenceManager.GetSequenceFromID(id);
        if (!sequence) continue;
        for (const auto& [event, function] : sequence->m_eventFunctions) {
            // Pairs with any other event index stay in the sequence's list, but no method is bound
            // for them here.
            if (event < 0 || event >= kBoundEvents) continue;
            RValue method{};
            if (Method_MakeUnbound(function, &method)) g_SequenceManager.SetEventMethod(id, event, &method);
            // Runs whether or not a method was made, so the local value is let go on both paths.
            FREE_RValue(&method);
        }
        CKeyFrameStoreBase* moments = sequence->m_pMomentEvents;
        for (int32_t i = 0; moments && i < moments->Count(); ++i) {
            // Only the first key of each moment keyframe is bound. The cast relies on the moment
            // store holding nothing but moment keys, which is what LoadMomentKeyframes puts there.
            auto* key = static_cast<CMomentEventKey*>(moments->At(i)->FirstKey());
            // An empty name means there was none or it has been dealt with, so running this again
            // leaves such a key alone.
            if (!key || key->m_eventName.empty()) continue;
            int function = -1;
            if (Code_Function_Find(key->m_eventName.c_str(), &function) && function >= 0) {
                RValue method{};
                if (Method_MakeUnbound(function, &method)) key->SetEvent(&method);
                FREE_RValue(&method);
            }
            // Cleared even when no function was found, so a failed lookup is not tried again and
            // the key's event stays as it was.
            key->m_eventName.clear();
        }
    }
    return true;
}
