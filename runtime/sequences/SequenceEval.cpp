// Track evaluation: builtin kinds by name, the value block, the evaluation
// of a track's parameter sub-tracks at a head position, and the track
// transform.
#include "runtime/sequences/SequenceEval.h"

#include <strings.h>

#include <cmath>
#include <vector>

#include "runtime/audio/AudioStructs.h"

#include "runtime/sequences/SequenceParameterTracks.h"

namespace {

// Fills a TrackEval block with a track's values at a head position: EvaluateTrack walks the
// track's direct children, and the builtin kind of each child picks the fields it drives. Children
// are read through a Reader, which leaves its target alone when the link chain does not end in a
// parameter track, so most fields then keep the value of an earlier evaluation. The block is
// therefore state carried from call to call, with `appliedCreationKinds` remembering which
// apply-once children have had their turn. Audio effect and bus kinds write no block fields but
// push values into the effect or bus itself. MultiplyTrackMatrix turns transform values into a
// matrix.
struct BuiltinName {
    const char* name;
    int32_t kind;
};

// In the order names are tried.
constexpr BuiltinName kKindNames[] = {
    {"gain", eBT_Gain},
    {"pitch", eBT_Pitch},
    {"falloff", eBT_Falloff},
    {"rotation", eBT_Rotation},
    {"image_angle", eBT_Rotation},
    {"blend_add", eBT_BlendAdd},
    {"blend_multiply", eBT_BlendMultiply},
    {"image_blend", eBT_BlendMultiply},
    {"mask", eBT_Mask},
    {"subject", eBT_Subject},
    {"position", eBT_Position},
    {"scale", eBT_Scale},
    {"origin", eBT_Origin},
    {"image_speed", eBT_ImageSpeed},
    {"image_index", eBT_ImageIndex},
    {"frameSize", eBT_FrameSize},
    {"frame_size", eBT_FrameSize},
    {"characterSpacing", eBT_CharacterSpacing},
    {"character_spacing", eBT_CharacterSpacing},
    {"lineSpacing", eBT_LineSpacing},
    {"line_spacing", eBT_LineSpacing},
    {"paragraphSpacing", eBT_ParagraphSpacing},
    {"paragraph_spacing", eBT_ParagraphSpacing},
    {"texteffect_thickness", eBT_TextEffectThickness},
    {"texteffect_coreColour", eBT_TextEffectCoreColour},
    {"texteffect_glowStart", eBT_TextEffectGlowStart},
    {"texteffect_glowEnd", eBT_TextEffectGlowEnd},
    {"texteffect_glowColour", eBT_TextEffectGlowColour},
    {"texteffect_outlineDist", eBT_TextEffectOutlineDist},
    {"texteffect_outlineColour", eBT_TextEffectOutlineColour},
    {"textEffect_shadowSoftness", eBT_TextEffectShadowSoftness},
    {"textEffect_shadowOffset", eBT_TextEffectShadowOffset},
    {"textEffect_shadowColour", eBT_TextEffectShadowColour},
    {"audioEffect_bus", eBT_AudioEffectBus},
    {"audioEffect_bitcrusher", 35},
    {"audioEffect_compressor", 36},
    {"audioEffect_delay", 37},
    {"audioEffect_gain", 38},
    {"audioEffect_hishelf", 39},
    {"audioEffect_hpf2", 40},
    {"audioEffect_loshelf", 41},
    {"audioEffect_lpf2", 42},
    {"audioEffect_peakeq", 43},
    {"audioEffect_reverb1", 44},
    {"audioEffect_tremolo", 45},
};

// Taken out of every mask so an applied origin is never remembered. EvaluateTrack zeroes the
// origin on each call, so an apply-once origin that was skipped the second time would be left at
// 0.
constexpr uint32_t kOriginBit = 1u << eBT_Origin;
// Kinds whose bit an evaluation records in `writtenKinds`.
constexpr int32_t kFirstWrittenKind = eBT_Gain;
// Kinds 5 to 33 are recorded; the bus (34) and the effects (35 to 45) are not, so Written() is
// false for them.
constexpr int32_t kLastWrittenKind = eBT_TextEffectShadowColour;
constexpr float kByteScale = 255.0f;

// EvaluateTrack passes over children of other types before it looks at their kind.
bool IsParameterType(int32_t type) {
    return type == SEQ_TRACK_REAL || type == SEQ_TRACK_COLOUR || type == SEQ_TRACK_BOOL || type == SEQ_TRACK_STRING ||
           type == SEQ_TRACK_AUDIOEFFECT;
}

// Kinds that take a sub-track of any type: a bool or string track gives no
// value for them and is passed over.
bool TakesAnyType(int32_t kind) {
    // The switch cases for these kinds in EvaluateTrack read without testing for a real or colour
    // sub-track, so this list and those cases must change together.
    return kind == eBT_Rotation || kind == eBT_BlendAdd || kind == eBT_BlendMultiply || kind == eBT_Position ||
           kind == eBT_Scale || kind == eBT_Origin;
}

// Reads the sub-track's channels through its link chain.
struct Reader {
    CSequenceBaseTrack* track;
    float head, length;
    // On false from a missing parameter track `out` is untouched, so callers load it with the
    // value they want kept before calling.
    bool Get(int32_t channel, void* out) const {
        // The values come from the end of the link chain, while type, tags and kind are taken from
        // the sub-track itself. The cast also gives null for a null end.
        auto* end = dynamic_cast<CSequenceParameterTrack*>(track->GetLinkedEnd());
        return end && end->getValue(channel, head, length, out);
    }
    // Each channel is read on its own and its result ignored, so one that gives nothing keeps its
    // old value while the others change.
    void Floats(float* a, float* b = nullptr, float* c = nullptr) const {
        Get(0, a);
        if (b) Get(1, b);
        if (c) Get(2, c);
    }
};

// Red is the lowest byte: 0xFF0080FF gives red 1, green 128/255 (about 0.502), blue 0 and alpha 1.
void ColourToFloats(uint32_t colour, float* out) {
    for (int32_t i = 0; i < 4; ++i) out[i] = float((colour >> (8 * i)) & 0xFF) / kByteScale;
}

// A text colour kind: the colour and its alpha.
void TextColour(const Reader& r, uint32_t* colour, float* alpha) {
    // Colour and alpha are written together or not at all, so they stay in step when the channel
    // gives nothing.
    uint32_t value = *colour;
    if (!r.Get(0, &value)) return;
    *colour = value;
    *alpha = float(value >> 24) / kByteScale;
}

// Runs every parameter of an audio effect through the sub-track's channels.
void DriveEffect(const Reader& r, AudioEffectStruct* effect) {
    const SequenceAudioEffectHooks& hooks = GetSequenceAudioEffectHooks();
    // Without an effect or with any of the three hooks unset, the sub-track drives nothing.
    if (!effect || !hooks.paramCount || !hooks.getParam || !hooks.setParam) return;
    const int32_t count = hooks.paramCount(effect);
    for (int32_t i = 0; i < count; ++i) {
        // The channel number is the parameter's index. Starting from the current value means a
        // parameter whose channel gives nothing is set back to what it was.
        float value = hooks.getParam(effect, i);
        r.Get(i, &value);
        hooks.setParam(effect, i, value);
    }
}

// Runs the bus's own parameters (bypass, gain) through the sub-track's
// channels, from their current values.
void DriveBus(const Reader& r, AudioBusStruct* bus) {
    if (!bus) return;
    // Copied to floats once, before the first SetParam, because the channels are read into floats
    // and the parameters come as doubles.
    std::vector<float> values;
    for (double v : bus->GetParams()) values.push_back(float(v));
    for (size_t i = 0; i < values.size(); ++i) {
        r.Get(int32_t(i), &values[i]);
        bus->SetParam(int32_t(i), values[i]);
    }
}

}  // namespace

// Several spellings can share a kind: "rotation" and "Image_Angle" both give 8.
int32_t BuiltinTrackKindFromName(const char* name) {
    if (!name) return eBT_None;
    for (const BuiltinName& k : kKindNames)
        if (strcasecmp(k.name, name) == 0) return k.kind;
    return eBT_None;
}

// EvaluateTrack dereferences the text record without a null check, so it has to exist from
// construction on.
TrackEval::TrackEval() : textEffects(new TextEffectParams()) {}

TrackEval::~TrackEval() { delete textEffects; }

// With row vectors the leftmost step acts first: origin, scale, rotation, translation. For x 100,
// y 50, scale 2, rotation 0 and origin (8, 8), the point (10, 8) becomes (2, 0), then (4, 0), then
// (104, 50). Swapping scale and rotation would skew a turned track whose scales differ.
void MultiplyTrackMatrix(zvMatrix& m, float x, float y, float scalex, float scaley, float rotation, float xorigin,
                         float yorigin) {
    // Only the elements that matter are set here and below, which relies on a new zvMatrix being
    // the identity.
    zvMatrix a;
    // A NaN origin counts as set.
    if (!(xorigin == 0) || !(yorigin == 0)) {
        a.m[12] = -xorigin;
        a.m[13] = -yorigin;
    }
    zvMatrix s;
    s.m[0] = scalex;
    s.m[5] = scaley;
    a.Multiply(a, s);
    zvMatrix r;
    zvMatrix::SetZRotation(&r, rotation);
    a.Multiply(a, r);
    zvMatrix t;
    t.m[12] = x;
    t.m[13] = y;
    a.Multiply(a, t);
    m.Multiply(m, a);
}

// `mask` names the kinds whose applied bit may survive from earlier evaluations. With mask 0 the
// first apply-once sub-track of each kind is read afresh; with its bit in the mask it is skipped
// once it has been applied.
void CSequenceBaseTrack::EvaluateTrack(float head, float length, TrackEval* eval, uint32_t mask) {
    if (!eval) return;
    const uint32_t keep = mask & ~kOriginBit;
    // Without an origin sub-track the origin is 0, whereas position, scale and rotation keep their
    // last values.
    eval->xorigin = eval->yorigin = 0;
    eval->writtenKinds = 0;
    eval->valueFlags = 0;
    // The cast drops kinds of 32 and above, so an apply-once shadow offset (32) is read again at
    // each evaluation.
    uint64_t applied = uint32_t(eval->appliedCreationKinds) & keep;
    eval->appliedCreationKinds = applied;
    TextEffectParams& text = *eval->textEffects;
    for (CSequenceBaseTrack* sub = m_pChildren; sub; sub = sub->m_pNext) {
        if (!IsParameterType(sub->m_type) || sub->GetTag(SEQ_TAG_DISABLE)) continue;
        const int32_t kind = sub->m_builtinName;
        const bool valueless = sub->m_type == SEQ_TRACK_BOOL || sub->m_type == SEQ_TRACK_STRING;
        // Skipped before the bits are touched, so such a sub-track neither uses up nor clears the
        // kind's applied state.
        if (valueless && TakesAnyType(kind)) continue;
        // The & 63 keeps the shift defined for any kind, including a negative one.
        const uint64_t bit = uint64_t(1) << (uint32_t(kind) & 63);
        // For an apply-once position (kind 14) the first evaluation sets bit 0x4000 and reads the
        // value; the next finds the bit, if the mask keeps it, and leaves the position as it
        // stands.
        if (sub->m_appliesOnce) {
            if (applied & bit) continue;
            // When an earlier sub-track has already handled the kind in this evaluation, this one
            // is passed over below and so must not count as applied.
            if (!(eval->writtenKinds & bit)) applied |= bit;
        } else {
            // An ordinary sub-track takes the kind over and clears the bit, so an apply-once one
            // can have its turn in a later evaluation.
            applied &= ~bit;
        }
        const bool recorded = kind >= kFirstWrittenKind && kind <= kLastWrittenKind;
        if (sub->m_appliesOnce && recorded && (eval->writtenKinds & bit)) continue;
        const Reader r{sub, head, length};
        const bool real = sub->m_type == SEQ_TRACK_REAL;
        const bool colour = sub->m_type == SEQ_TRACK_COLOUR;
        switch (kind) {
            case eBT_Gain:
                if (real) r.Floats(&eval->gain);
                break;
            case eBT_Pitch:
                if (real) r.Floats(&eval->pitch);
                break;
            case eBT_Falloff:
                if (real) r.Floats(&eval->falloffRef, &eval->falloffMax, &eval->falloffFactor);
                break;
            case eBT_Rotation:
                r.Floats(&eval->rotation);
                break;
            case eBT_BlendAdd:
            case eBT_BlendMultiply: {
                // Unlike the other kinds, a channel that gives nothing resets the colour to
                // neutral: add 0, multiply 1.
                uint32_t value = kind == eBT_BlendAdd ? 0 : 0xFFFFFFFF;
                r.Get(0, &value);
                ColourToFloats(value, kind == eBT_BlendAdd ? eval->colouradd : eval->colourmultiply);
                break;
            }
            case eBT_Position:
                r.Floats(&eval->posx, &eval->posy);
                break;
            case eBT_Scale:
                r.Floats(&eval->scalex, &eval->scaley);
                break;
            case eBT_Origin:
                r.Floats(&eval->xorigin, &eval->yorigin);
                break;
            case eBT_ImageSpeed: {
                if (!real) break;
                r.Floats(&eval->imagespeed);
                eval->valueFlags |= TrackEval::kImageSpeedSet;
                // Stays -1 when no distance can be worked out: another track type, no keyframe at
                // the head, or no parameter track at the end of the chain.
                eval->animDistance = -1;
                if (m_type != SEQ_TRACK_GRAPHIC && m_type != SEQ_TRACK_INSTANCE) break;
                // The keyframe is the parent track's, not the speed sub-track's: for a key
                // starting at 30 and the head at 45, the distance is asked for from 30 to 45.
                const CKeyFrameStoreBase* store = GetLinkedKeyframes();
                const Keyframe* k = store ? store->GetKeyframeAtFrame(head, length) : nullptr;
                auto* speed = dynamic_cast<CSequenceParameterTrack*>(sub->GetLinkedEnd());
                if (k && speed) speed->calculateAnimDistance(0, k->m_key, head, 0, &eval->animDistance);
                break;
            }
            case eBT_ImageIndex:
                if (!real) break;
                r.Floats(&eval->imageindex);
                eval->valueFlags |= TrackEval::kImageIndexSet;
                break;
            case eBT_FrameSize:
                if (real) r.Floats(&eval->frameSizeX, &eval->frameSizeY);
                break;
            case eBT_CharacterSpacing:
                if (real) r.Floats(&eval->characterSpacing);
                break;
            case eBT_LineSpacing:
                if (real) r.Floats(&eval->lineSpacing);
                break;
            case eBT_ParagraphSpacing:
                if (real) r.Floats(&eval->paragraphSpacing);
                break;
            // The text effect cases write values only and leave the enabled flags as they are.
            case eBT_TextEffectThickness:
                if (real) r.Floats(&text.thickness);
                break;
            case eBT_TextEffectCoreColour:
                // The value lands in a packed uint32_t, so only a colour sub-track may supply it.
                if (colour) TextColour(r, &text.coreColour, &text.coreAlpha);
                break;
            case eBT_TextEffectGlowStart:
                if (real) r.Floats(&text.glowStart);
                break;
            case eBT_TextEffectGlowEnd:
                if (real) r.Floats(&text.glowEnd);
                break;
            case eBT_TextEffectGlowColour:
                if (colour) TextColour(r, &text.glowColour, &text.glowAlpha);
                break;
            case eBT_TextEffectOutlineDist:
                if (real) r.Floats(&text.outlineDist);
                break;
            case eBT_TextEffectOutlineColour:
                if (colour) TextColour(r, &text.outlineColour, &text.outlineAlpha);
                break;
            case eBT_TextEffectShadowSoftness:
                if (real) r.Floats(&text.shadowSoftness);
                break;
            case eBT_TextEffectShadowOffset:
                if (real) r.Floats(&text.shadowOffsetX, &text.shadowOffsetY);
                break;
            case eBT_TextEffectShadowColour:
                if (colour) TextColour(r, &text.shadowColour, &text.shadowAlpha);
                break;
            // The type test comes before InstantiateBus, so a sub-track of another type does not
            // ask for a bus.
            case eBT_AudioEffectBus:
                // The bus belongs to this (the parent audio) track; its own
                // parameters are driven, not those of an effect in a slot.
                if (sub->m_type == SEQ_TRACK_AUDIOEFFECT) DriveBus(r, InstantiateBus());
                break;
            default:
                // Kinds with no case, such as mask and subject, fall through here without a value.
                if (kind >= eBT_AudioEffectFirst && kind <= eBT_AudioEffectLast) {
                    auto* effects = dynamic_cast<CSequenceAudioEffectTrack*>(sub);
                    if (!effects) break;
                    // Has to run before `m_pEffect` is read; DriveEffect copes with a null effect.
                    effects->InstantiateEffect();
                    DriveEffect(r, effects->m_pEffect);
                }
                break;
        }
        // The bit says the kind was handled, even when its channel gave nothing. Later apply-once
        // sub-tracks of the same kind are passed over because of it.
        if (recorded) eval->writtenKinds |= bit;
    }
    // Trimmed again because the loop may have set the origin's bit or one of kind 32 or above.
    eval->appliedCreationKinds = uint32_t(applied) & keep;
}
