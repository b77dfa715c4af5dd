// Writers of the curve, sequence and effect definition chunks.
#include "tools/gamedata/CurveSequenceEffectChunks.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// Appends curves, sequences and effect definitions to the writer field by field, so the order of
// the calls is the file layout. A sequence goes from its header to writeSequenceContents, then to
// its tracks, which recurse into sub-tracks and end in keyframes; a keyframe's channel record may
// carry a whole curve. Lists are led by their counts, and names are stored as offsets into the
// writer's string pool, whose text is written separately. The only shared state is the writer,
// whose current position moves with each call.
void curveChannels(GameDataWriter& w, const std::vector<CurveChannelRecord>& channels) {
    for (const CurveChannelRecord& ch : channels) {
        w.stringOffsetOrZero(ch.name);
        w.i32(ch.type);
        w.i32(ch.iterations);
        w.i32(static_cast<int32_t>(ch.points.size()));
        for (const CurvePointRecord& p : ch.points) {
            w.f32(p.posx);
            w.f32(p.value);
            w.f32(p.inHandleX);
            w.f32(p.inHandleY);
            w.f32(p.outHandleX);
            w.f32(p.outHandleY);
        }
    }
}

// A curve inside a sequence record: an unread word, the channel count, the channels.
void embeddedCurve(GameDataWriter& w, const CurveRecord& c) {
    w.i32(0);
    w.i32(static_cast<int32_t>(c.channels.size()));
    curveChannels(w, c.channels);
}

// The held type picks the encoding and no type mark is written, so a reader has to know the field
// order from the track type. Each alternative takes four bytes; the integer 0, an empty string and
// a null all come out as a zero word.
void field(GameDataWriter& w, const SequenceField& f) {
    if (const auto* i = std::get_if<int32_t>(&f))
        w.i32(*i);
    else if (const auto* v = std::get_if<float>(&f))
        w.f32(*v);
    else if (const auto* t = std::get_if<std::string>(&f))
        w.stringOffsetOrZero(*t);
    else
        w.u32(0);
}

void keyframes(GameDataWriter& w, const std::vector<SequenceKeyframeRecord>& list) {
    w.i32(static_cast<int32_t>(list.size()));
    for (const SequenceKeyframeRecord& k : list) {
        w.f32(k.key);
        w.f32(k.length);
        w.i32(k.stretch);
        w.i32(k.disabled);
        w.i32(static_cast<int32_t>(k.channels.size()));
        for (const SequenceChannelRecord& c : k.channels) {
            w.i32(c.channel);
            // The number of fields is not written, so one field too many or too few shifts
            // everything after it for a reader.
            for (const SequenceField& f : c.fields) field(w, f);
            // The curve flag among the fields is not compared with this; whoever fills the record
            // must keep the two in step.
            if (c.embeddedCurve) embeddedCurve(w, *c.embeddedCurve);
        }
    }
}

// What the model name says of the keyframe block: 0 none, 1 keyframes, 2
// the interpolation word and keyframes.
int keyframeBlock(const std::string& model) {
    // Drops the two prefix characters without checking them: "KTRealTrack" becomes "RealTrack" and
    // gives 2, "KTGraphicTrack" gives 1. A name shorter than two characters becomes empty and
    // gives 0.
    const std::string m = model.size() >= 2 ? model.substr(2) : std::string();
    if (m == "RealTrack" || m == "ColourTrack" || m == "AudioEffectTrack") return 2;
    for (const char* keyed : {"GraphicTrack", "InstanceTrack", "ParticleTrack", "SpriteFramesTrack", "SequenceTrack",
                              "AudioTrack", "TextTrack", "StringTrack", "BoolTrack"})
        if (m == keyed) return 1;
    return 0;
}

void track(GameDataWriter& w, const SequenceTrackRecord& t) {
    w.stringOffsetOrZero(t.model);
    w.stringOffsetOrZero(t.name);
    w.i32(t.builtinName);
    w.i32(t.traits);
    w.i32(t.appliesOnce);
    // The three counts stand together before the first list, so the lists must follow in the same
    // order: tags, resources, sub-tracks.
    w.i32(static_cast<int32_t>(t.tags.size()));
    w.i32(static_cast<int32_t>(t.resources.size()));
    w.i32(static_cast<int32_t>(t.subTracks.size()));
    for (const SequenceTagRecord& tag : t.tags) {
        w.i32(tag.kind);
        // A tag of kind 0 takes eight bytes and one of another kind four; the target of the latter
        // is dropped.
        if (tag.kind == 0) w.i32(tag.target);
    }
    for (const SequenceResourceRecord& r : t.resources) {
        w.stringOffsetOrZero(r.model);
        if (r.model == "KTAnimCurve") embeddedCurve(w, r.curve);
    }
    // A sub-track is written whole, with its own keyframe block, before the block of this track.
    for (const SequenceTrackRecord& sub : t.subTracks) track(w, sub);
    const int block = keyframeBlock(t.model);
    // Not even a zero count is written here, so keyframes held by such a track do not reach the
    // file.
    if (block == 0) return;
    w.align(4);
    if (block == 2) w.i32(t.interpolation);
    keyframes(w, t.keyframes);
}

}  // namespace

void writeSequenceContents(GameDataWriter& w, const SequenceRecord& s) {
    // Messages and moments share the keyframe layout of the tracks and differ just in their
    // channel fields. An empty list still writes its zero count, which keeps the following parts
    // findable.
    keyframes(w, s.messages);
    w.i32(static_cast<int32_t>(s.tracks.size()));
    for (const SequenceTrackRecord& t : s.tracks) track(w, t);
    w.i32(static_cast<int32_t>(s.eventFunctions.size()));
    for (const SequenceEventFunctionRecord& e : s.eventFunctions) {
        w.i32(e.event);
        w.stringOffsetOrZero(e.function);
    }
    keyframes(w, s.moments);
}

void writeAnimCurveChunk(GameDataWriter& w, const std::vector<CurveRecord>& curves) {
    // The callback runs for present curves only; an absent one keeps its slot as offset 0, so the
    // indices of later curves do not move.
    writeVersionedRecordChunk(w, "ACRV", curves, [&](const CurveRecord& c) {
        w.stringOffsetOrZero(c.name);
        w.i32(0);
        w.i32(static_cast<int32_t>(c.channels.size()));
        curveChannels(w, c.channels);
    });
}

void writeSequenceChunk(GameDataWriter& w, const std::vector<SequenceRecord>& sequences) {
    writeVersionedRecordChunk(w, "SEQN", sequences, [&](const SequenceRecord& s) {
        w.stringOffsetOrZero(s.name);
        w.i32(s.loopmode);
        w.f32(s.playbackSpeed);
        w.i32(s.playbackSpeedType);
        w.f32(s.length);
        w.i32(s.xorigin);
        w.i32(s.yorigin);
        w.f32(s.volume);
        w.f32(s.width);
        w.f32(s.height);
        writeSequenceContents(w, s);
    });
}

void writeEffectChunk(GameDataWriter& w, const std::vector<EffectDefinitionRecord>& effects) {
    w.beginChunk("FEDS");
    w.u32(1);
    w.u32(static_cast<uint32_t>(effects.size()));
    std::vector<Label> labels;
    // The offsets must form one unbroken list, so the records wait for a second loop. With two
    // effects the version, count and offsets fill 16 bytes; the records, 8 bytes each, then start
    // 16 and 24 bytes into the chunk's data.
    for (size_t i = 0; i < effects.size(); ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    for (size_t i = 0; i < effects.size(); ++i) {
        w.place(labels[i]);
        w.stringOffsetOrZero(effects[i].name);
        w.stringOffsetOrZero(effects[i].json);
    }
    w.endChunk();
}

}  // namespace gamedata
