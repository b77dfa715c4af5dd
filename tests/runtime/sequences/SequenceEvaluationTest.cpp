// Parameter tracks (cached points, lookups with and without interpolation,
// curves, colours, audio-effect defaults, the distance under a speed
// channel), sprite-frames lookups, clip-mask part replacement, and track
// evaluation: builtin names, the creation-only rule, disabled sub-tracks,
// image speed and the track transform.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceEval.h"
#include "runtime/sequences/SequenceParameterTracks.h"

namespace {

// The sequence length handed to every lookup and evaluation here. The stretched case that looks up
// at head 100 relies on it being exactly the end.
constexpr float kLength = 100;

// Adds a keyframe with one key per channel (channel i gets values[i]).
void AddReal(CSequenceBaseTrack* track, float key, float length, std::vector<float> values, bool stretch = false,
             int32_t curve = -1) {
    Keyframe::Channels channels;
    for (size_t c = 0; c < values.size(); ++c) {
        // The factory is asked for the key type that suits the track, so an audio-effect track
        // gets its own kind of key. Both kinds are then filled in through CRealTrackKey, and a
        // caller needs only this one helper.
        auto* k = static_cast<CRealTrackKey*>(
            SequenceNewKey(track->m_type == SEQ_TRACK_AUDIOEFFECT ? SEQ_TRACK_AUDIOEFFECT : SEQ_TRACK_REAL));
        k->m_channel = int32_t(c);
        k->m_value = values[c];
        k->m_curveId = curve;
        channels.push_back({int32_t(c), k, 1});
    }
    // The track's keyframe list holds the raw key pointers from here on; the helper keeps none of
    // them.
    track->Keys()->AddKeyframeCommon(key, length, stretch, false, channels);
}

void AddColour(CSequenceBaseTrack* track, float key, float length, uint32_t colour) {
    auto* k = new CColorTrackKey();
    k->m_channel = 0;
    k->m_colour = colour;
    Keyframe::Channels channels{{0, k, 1}};
    track->Keys()->AddKeyframeCommon(key, length, false, false, channels);
}

// A parameter sub-track of the kind under `owner`.
template <typename T = CSequenceRealTrack>
T* Sub(CSequenceBaseTrack* owner, int32_t kind, bool once = false) {
    // T decides which lookup the evaluation can use, while the kind says which parameter it feeds.
    // The two are set independently, so a test can pair a colour kind with a real track on
    // purpose.
    auto* t = new T();
    t->m_builtinName = kind;
    t->m_appliesOnce = once;
    t->interpolation = 1;
    // Sub-tracks are appended, so the order of the Sub calls is the order of the owner's children.
    // The tests on which sub-track wins depend on that.
    owner->AddTrack(t, true);
    return t;
}

// Console output captured for the running test. It sits at namespace scope because the output hook
// is a lambda that captures nothing.
std::vector<std::string> g_lines;

class SequenceEvaluation : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = [](const char* text) { g_lines.emplace_back(text); };
        g_lines.clear();
    }
    // Output hook, audio-effect hooks and curves are all global state, so each is reset here;
    // otherwise one test's hooks or curves would reach the next.
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        SetSequenceAudioEffectHooks({});
        FINALIZE_AnimCurves();
    }
};

TEST_F(SequenceEvaluation, RealTracksLookUpCachedPointsWithAndWithoutInterpolation) {
    struct Case {
        const char* what;
        bool stretch;
        int32_t interpolation;
        float head;
        float want;
    };
    // Two keys, 10 at frame 0 and 30 at frame 20. At head 5 interpolation gives 10 + 20 * 5 / 20 =
    // 15. The stretched rows also ask for interpolation, yet they hold the earlier value until the
    // next key is reached.
    const Case cases[] = {
        {"between, interpolated", false, 1, 5, 15},
        {"between, held", false, 0, 5, 10},
        {"before the first", false, 1, -1, 10},
        {"after the last", false, 1, 40, 30},
        {"stretched: held up to the next key", true, 1, 5, 10},
        {"stretched: still held just before it", true, 1, 19.5f, 10},
        {"stretched: the next key's value from its key", true, 1, 20, 30},
        {"stretched: the last holds to the end", true, 1, 100, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSequenceRealTrack track;
        track.interpolation = c.interpolation;
        AddReal(&track, 0, 1, {10}, c.stretch);
        AddReal(&track, 20, 1, {30}, c.stretch);
        // A value no case expects, so a lookup that returns true without writing its result still
        // fails.
        float v = -99;
        ASSERT_TRUE(track.getValue(0, c.head, kLength, &v));
        EXPECT_FLOAT_EQ(v, c.want);
    }
}

TEST_F(SequenceEvaluation, NoValueFromADisabledOrEmptyTrackAndANewKeyframeRebuildsTheCache) {
    CSequenceRealTrack track;
    track.interpolation = 1;
    float v = 7;
    EXPECT_FALSE(track.getValue(0, 5, kLength, &v));
    AddReal(&track, 0, 1, {10});
    ASSERT_TRUE(track.getValue(0, 5, kLength, &v));
    // A single key gives its value at any head, even though its keyframe covers only one frame.
    EXPECT_EQ(v, 10);
    // The lookup above has already filled the cache with one point. The new key must invalidate
    // it: 10 at 0 and 20 at 10 give 15 at 5, where a stale cache would still give 10.
    AddReal(&track, 10, 1, {20});
    ASSERT_TRUE(track.getValue(0, 5, kLength, &v));
    EXPECT_FLOAT_EQ(v, 15);
    track.SetTag(new TagDisable());
    // A failed lookup must leave the caller's variable alone, so it is given a known value first.
    v = 7;
    EXPECT_FALSE(track.getValue(0, 5, kLength, &v));
    EXPECT_EQ(v, 7);
}

TEST_F(SequenceEvaluation, ColourChannelsAreAlphaRedGreenBlue) {
    CSequenceColorTrack track;
    // The packed colour has alpha in the top byte and red in the lowest: 0x40 is alpha 64, 0x80 is
    // red 128, and the bytes between are zero. Channels come back scaled to 0..1, in the order
    // alpha, red, green, blue.
    AddColour(&track, 0, 1, 0x40000080u);
    float alpha = 0, red = 0, blue = 1;
    ASSERT_TRUE(track.getCachedChannelVal(0, 0, kLength, &alpha));
    ASSERT_TRUE(track.getCachedChannelVal(1, 0, kLength, &red));
    ASSERT_TRUE(track.getCachedChannelVal(3, 0, kLength, &blue));
    EXPECT_FLOAT_EQ(alpha, 64 / 255.0f);
    EXPECT_FLOAT_EQ(red, 128 / 255.0f);
    EXPECT_EQ(blue, 0);
    CSequenceColorTrack whole;
    AddColour(&whole, 0, 1, 0xFF00FF00u);
    uint32_t colour = 0;
    ASSERT_TRUE(whole.getValue(5, 3, kLength, &colour));  // the channel is not used
    EXPECT_EQ(colour, 0xFF00FF00u);
}

// The curve is a straight line from (0, 0) to (1, 1), stretched over the keyframe's span of 2 to
// 5. Head 3.5 is (3.5 - 2) / 3 = 0.5 of the way, so it reads 0.5.
TEST_F(SequenceEvaluation, KeysNamingCurvesAddTheCurvesSamplesOverTheirSpan) {
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    auto* channel = new CAnimCurveChannel();
    curve->SetChannel(0, channel);
    for (int i = 0; i < 2; ++i) {
        auto* p = new CCurvePoint();
        p->posx = p->value = float(i);
        channel->SetPoint(i, p);
    }
    CSequenceRealTrack track;
    track.interpolation = 1;
    AddReal(&track, 2, 3, {0}, false, curve->id);
    float v = 0;
    ASSERT_TRUE(track.getValue(0, 3.5f, kLength, &v));
    EXPECT_FLOAT_EQ(v, 0.5f);
    // The curve's points end up in the track's cache in track frames: curve position 0 becomes
    // frame 2, and position 1 becomes frame 2 + 3 = 5.
    const std::vector<CachedPoint>* points = track.CachedPoints(0);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->size(), 2u);
    EXPECT_EQ((*points)[0].x, 2);
    EXPECT_EQ((*points)[0].value, 0);
    EXPECT_EQ((*points)[1].x, 5);
    EXPECT_EQ((*points)[1].value, 1);
    EXPECT_TRUE(g_lines.empty());

    CSequenceRealTrack missing;
    // No curve has this id. The lookup then fails instead of falling back to the key's own value
    // of 4, and it reports the problem once.
    AddReal(&missing, 0, 3, {4}, false, 42);
    EXPECT_FALSE(missing.getValue(0, 1, kLength, &v));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "Could not find anim curve.\n");
}

TEST_F(SequenceEvaluation, APointMovedAfterTheTrackSampledTheCurveReachesTheTrack) {
    // The track asks its keys' curve whether it changed before anything
    // samples the curve again: the curve must see the moved point itself.
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    auto* channel = new CAnimCurveChannel();
    curve->SetChannel(0, channel);
    std::vector<CCurvePoint*> points;
    for (int i = 0; i < 2; ++i) {
        points.push_back(new CCurvePoint());
        points.back()->posx = points.back()->value = float(i);
        channel->SetPoint(i, points.back());
    }
    CSequenceRealTrack track;
    track.interpolation = 1;
    AddReal(&track, 2, 4, {0}, false, curve->id);
    float v = 0;
    // This first lookup makes the track cache the curve's samples; without it the later changes
    // would have nothing stale to replace.
    ASSERT_TRUE(track.getValue(0, 4, kLength, &v));
    ASSERT_FLOAT_EQ(v, 0.5f);

    points[1]->value = 3;
    // The field is written directly, so the point has to be told that it changed; that signal is
    // what must travel up to the track.
    points[1]->SignalChange();
    for (float head : {4.0f, 5.0f}) {  // the next frames too
        ASSERT_TRUE(track.getValue(0, head, kLength, &v));
        EXPECT_FLOAT_EQ(v, 3 * (head - 2) / 4) << head;
    }
    // Now the curve runs from (0.5, 0) to (1, 3). Head 5 is 0.75 of the way through the span,
    // halfway between the two points, hence 1.5.
    points[0]->posx = 0.5f;
    points[0]->SignalChange();
    ASSERT_TRUE(track.getValue(0, 5, kLength, &v));
    EXPECT_FLOAT_EQ(v, 1.5f);
}

TEST_F(SequenceEvaluation, TheDistanceUnderASpeedChannel) {
    CSequenceRealTrack constant;
    AddReal(&constant, 0, 1, {1});
    float d = -1;
    ASSERT_TRUE(constant.calculateAnimDistance(0, 2, 5, 0, &d));
    EXPECT_FLOAT_EQ(d, 3);
    // A range that runs backwards succeeds and gives 0, not a negative distance.
    ASSERT_TRUE(constant.calculateAnimDistance(0, 5, 2, 0, &d));
    EXPECT_EQ(d, 0);
    // A speed rising from 0 to 10 over 10 frames covers 50, and 25 more at 10 after it.
    CSequenceRealTrack rising;
    rising.interpolation = 1;
    AddReal(&rising, 0, 1, {0});
    AddReal(&rising, 10, 1, {10});
    ASSERT_TRUE(rising.calculateAnimDistance(0, 0, 10, 0, &d));
    EXPECT_FLOAT_EQ(d, 50);
    // The range crosses the last point: from 5 to 10 the mean speed is 7.5, giving 37.5, and the
    // remaining 2.5 frames at 10 give 25.
    ASSERT_TRUE(rising.calculateAnimDistance(0, 5, 12.5f, 0, &d));
    EXPECT_FLOAT_EQ(d, 37.5f + 25);
    // Measured from past the last point, only what lies after `from` counts.
    ASSERT_TRUE(rising.calculateAnimDistance(0, 20, 23, 0, &d));
    EXPECT_FLOAT_EQ(d, 30);
}

TEST_F(SequenceEvaluation, AudioEffectParametersTakeTheirDefaultBeforeTheFirstKey) {
    SequenceAudioEffectHooks hooks;
    // Every parameter gets the default 0.5, and only parameter 2 is declared an integer.
    hooks.describeParam = [](AudioEffectStruct*, int32_t param, float* value, bool* integer) {
        *value = 0.5f;
        *integer = param == 2;
        return true;
    };
    SetSequenceAudioEffectHooks(hooks);
    CSequenceAudioEffectTrack track;
    track.m_builtinName = 38;
    track.m_pEffect = reinterpret_cast<AudioEffectStruct*>(&track);  // any effect: the hooks describe it
    track.interpolation = 1;
    AddReal(&track, 10, 1, {1, 1, 3.5f});
    AddReal(&track, 20, 1, {0, 0, 5});
    struct Case {
        int32_t channel;
        float head, want;
    };
    // The default acts as a point at frame 0. Channel 1 interpolates from it, so head 5 gives
    // halfway from 0.5 to 1, which is 0.75. Channel 0 is held despite the interpolation setting:
    // 0.5 until frame 10, then 1 until frame 20. Channel 2 is halfway from 3.5 to 5 at head 15,
    // and 4.25 comes back as the whole number 4.
    for (const Case c : {Case{0, 5, 0.5f}, Case{1, 5, 0.75f}, Case{1, -2, 0.5f}, Case{0, 15, 1}, Case{1, 15, 0.5f},
                         Case{2, 15, 4}, Case{1, 30, 0}}) {
        SCOPED_TRACE(::testing::Message() << "channel " << c.channel << " head " << c.head);
        float v = -1;
        ASSERT_TRUE(track.getValue(c.channel, c.head, kLength, &v));
        EXPECT_FLOAT_EQ(v, c.want);
    }
}

TEST_F(SequenceEvaluation, SpriteFramesRunBetweenKeyframesAndStopWhereNoneCovers) {
    CSequenceSpriteFramesTrack track;
    EXPECT_EQ(track.getValue(0), -1);
    // Image 2 covers frames 0 to 6 and image 5 covers 6 to 12. Head 3 is halfway from 2 to 5,
    // giving 3.5. The last keyframe has no successor and runs on to the next image, so head 9
    // gives 5.5. The end is exclusive: head 12 already gives -1.
    for (auto [key, image] : {std::pair{0.0f, 2}, std::pair{6.0f, 5}}) {
        auto* k = new CSpriteFramesTrackKey();
        k->m_imageIndex = image;
        Keyframe::Channels channels{{0, k, 1}};
        track.Keys()->AddKeyframeCommon(key, 6, false, false, channels);
    }
    EXPECT_FLOAT_EQ(track.getValue(3), 3.5f);
    EXPECT_FLOAT_EQ(track.getValue(9), 5.5f);
    EXPECT_EQ(track.getValue(12), -1);
}

// ReplaceTrack unlinks the old part and hands it back, so the caller must delete it; the
// unique_ptrs do that here. The new part takes the old one's place in the child list.
TEST_F(SequenceEvaluation, AClipMaskReplacesAppendsAndRemovesItsParts) {
    CSequenceClipMaskTrack clip;
    auto* mask = clip.AddTrack(new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_MASK), true);
    auto* subject = clip.AddTrack(new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_SUBJECT), true);
    auto* newMask = new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_MASK);
    std::unique_ptr<CSequenceBaseTrack> old(clip.ReplaceTrack(newMask, SEQ_TRACK_CLIPMASK_MASK));
    EXPECT_EQ(old.get(), mask);
    EXPECT_EQ(old->m_pParentTrack, nullptr);
    EXPECT_EQ(old->m_pNext, nullptr);
    EXPECT_EQ(clip.m_pChildren, newMask);
    EXPECT_EQ(newMask->m_pNext, subject);
    // A null replacement only removes the part.
    std::unique_ptr<CSequenceBaseTrack> removed(clip.ReplaceTrack(nullptr, SEQ_TRACK_CLIPMASK_SUBJECT));
    EXPECT_EQ(removed.get(), subject);
    EXPECT_EQ(newMask->m_pNext, nullptr);
    auto* second = new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_SUBJECT);
    // With no part of that type left there is nothing to return, and the new one goes to the end
    // of the list.
    EXPECT_EQ(clip.ReplaceTrack(second, SEQ_TRACK_CLIPMASK_SUBJECT), nullptr);
    EXPECT_EQ(newMask->m_pNext, second);
}

TEST_F(SequenceEvaluation, BuiltinKindsComeFromNamesWithoutRegardToCase) {
    struct Case {
        const char* name;
        int32_t kind;
    };
    for (const Case c : {Case{"IMAGE_ANGLE", 8}, Case{"Image_Blend", 10}, Case{"position", 14}, Case{"frame_size", 20},
                         Case{"PARAGRAPHSPACING", 23}, Case{"textEffect_shadowColour", 33},
                         Case{"audioEffect_reverb1", 44}, Case{"nothing", 0}, Case{nullptr, 0}}) {
        CSequenceBaseTrack track(SEQ_TRACK_REAL);
        // Starting from a value that is no expected kind proves that an unknown or null name is
        // written as 0, not merely left alone.
        track.m_builtinName = -5;
        track.SetName(c.name);
        track.AssignBuiltinTrackName();
        EXPECT_EQ(track.m_builtinName, c.kind) << (c.name ? c.name : "(none)");
    }
}

// Both sub-tracks set the position. Normally the second overwrites the first, giving (3, 4); when
// the second is creation-only, the first one's (1, 2) stays.
TEST_F(SequenceEvaluation, TheLaterSubTrackWinsUnlessItIsCreationOnly) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once);
        CSequenceBaseTrack graphic(SEQ_TRACK_GRAPHIC);
        AddReal(Sub(&graphic, eBT_Position), 0, 1, {1, 2});
        AddReal(Sub(&graphic, eBT_Position, once), 0, 1, {3, 4});
        TrackEval eval;
        graphic.EvaluateTrack(0, kLength, &eval, ~0u);
        EXPECT_EQ(eval.posx, once ? 1 : 3);
        EXPECT_EQ(eval.posy, once ? 2 : 4);
        EXPECT_TRUE(eval.Written(eBT_Position));
        // The remapped parameter is the first sub-track of the kind in both rounds, even when the
        // later one supplies the value.
        EXPECT_EQ(graphic.GetRemappedParameter(eBT_Position), graphic.m_pChildren);
    }
}

TEST_F(SequenceEvaluation, CreationOnlyScaleAppliesOnceAndOriginEveryTime) {
    CSequenceBaseTrack graphic(SEQ_TRACK_GRAPHIC);
    AddReal(Sub(&graphic, eBT_Scale, true), 0, 1, {2, 3});
    CSequenceRealTrack* origin = Sub(&graphic, eBT_Origin, true);
    AddReal(origin, 0, 1, {5, 6});
    // The same TrackEval is passed to every evaluation below because it carries the record of
    // creation-only kinds already applied.
    TrackEval eval;
    graphic.EvaluateTrack(0, kLength, &eval, ~0u);
    EXPECT_EQ(eval.scalex, 2);
    EXPECT_EQ(eval.xorigin, 5);
    // Only the scale is recorded. The origin is creation-only as well but leaves no bit, so it is
    // applied again each time.
    EXPECT_EQ(eval.appliedCreationKinds, uint64_t(1) << eBT_Scale);
    // Overwritten by hand, so that a second application would show as 2.
    eval.scalex = 7;
    graphic.EvaluateTrack(0, kLength, &eval, ~0u);
    EXPECT_EQ(eval.scalex, 7);   // applied already: skipped
    EXPECT_EQ(eval.yorigin, 6);  // the origin is never kept
    // A mask without the kind lets it apply again.
    graphic.EvaluateTrack(0, kLength, &eval, ~(uint32_t(1) << eBT_Scale));
    EXPECT_EQ(eval.scalex, 2);
    // With nothing setting it, the origin is back at 0.
    origin->SetTag(new TagDisable());
    graphic.EvaluateTrack(0, kLength, &eval, ~0u);
    EXPECT_EQ(eval.xorigin, 0);
    EXPECT_EQ(eval.yorigin, 0);
}

TEST_F(SequenceEvaluation, ADisabledPositionLeavesThePosition) {
    CSequenceBaseTrack graphic(SEQ_TRACK_GRAPHIC);
    CSequenceRealTrack* position = Sub(&graphic, eBT_Position);
    AddReal(position, 0, 1, {1, 2});
    position->SetTag(new TagDisable());
    TrackEval eval;
    // A non-default value shows that the evaluation does not reset the position when nothing sets
    // it, unlike the origin.
    eval.posx = 9;
    graphic.EvaluateTrack(0, kLength, &eval, ~0u);
    EXPECT_EQ(eval.posx, 9);
    EXPECT_EQ(eval.posy, 0);
    EXPECT_FALSE(eval.Written(eBT_Position));
    // A bool track gives no position either: it is passed over.
    auto* flag = new CSequenceBaseTrack(SEQ_TRACK_BOOL);
    flag->m_builtinName = eBT_Position;
    graphic.AddTrack(flag, true);
    graphic.EvaluateTrack(0, kLength, &eval, ~0u);
    EXPECT_FALSE(eval.Written(eBT_Position));
}

TEST_F(SequenceEvaluation, ImageSpeedMeasuresFromTheSpriteKeyframeOrGivesMinusOne) {
    // Builds an owner with a keyframe over frames 2 to 12 and a constant image speed of 2. The
    // owner is a temporary in the calls below and is gone after each statement; only the values in
    // eval remain.
    auto build = [](int32_t type) {
        auto* owner = new CSequenceBaseTrack(type);
        auto* key = new CGraphicTrackKey();
        Keyframe::Channels channels{{0, key, 1}};
        owner->Keys()->AddKeyframeCommon(2, 10, false, false, channels);
        AddReal(Sub(owner, eBT_ImageSpeed), 0, 1, {2});
        return std::unique_ptr<CSequenceBaseTrack>(owner);
    };
    TrackEval eval;
    build(SEQ_TRACK_GRAPHIC)->EvaluateTrack(5, kLength, &eval, ~0u);
    EXPECT_EQ(eval.imagespeed, 2);
    EXPECT_TRUE(eval.valueFlags & TrackEval::kImageSpeedSet);
    EXPECT_FLOAT_EQ(eval.animDistance, 6);  // speed 2 from the keyframe at 2 to the head at 5
    // The eval still holds the 6 from the previous call, so this also shows that -1 is written
    // over an old distance.
    build(SEQ_TRACK_GRAPHIC)->EvaluateTrack(20, kLength, &eval, ~0u);
    EXPECT_EQ(eval.animDistance, -1);  // no keyframe at the head
    // A group has the same keyframe and speed, but its keyframe is no starting point for the
    // distance.
    build(SEQ_TRACK_GROUP)->EvaluateTrack(5, kLength, &eval, ~0u);
    EXPECT_EQ(eval.animDistance, -1);
}

TEST_F(SequenceEvaluation, ColourKindsFillTheBlendsAndTextColoursTheirAlpha) {
    CSequenceBaseTrack text(SEQ_TRACK_TEXT);
    // The packed colour is split into red, green, blue, alpha order: 0xFF00FF00 gives red 0, green
    // 1 and alpha 1. The additive colour stays at 0.
    AddColour(Sub<CSequenceColorTrack>(&text, eBT_BlendMultiply), 0, 1, 0xFF00FF00u);
    // Text colours are kept packed as given, with the alpha byte also stored apart as a fraction;
    // here that byte is 0.
    AddColour(Sub<CSequenceColorTrack>(&text, eBT_TextEffectGlowColour), 0, 1, 0x00FFFFFFu);
    AddReal(Sub(&text, eBT_ParagraphSpacing), 0, 1, {12});
    // A colour kind on a real track is not taken.
    AddReal(Sub(&text, eBT_TextEffectCoreColour), 0, 1, {1});
    TrackEval eval;
    text.EvaluateTrack(0, kLength, &eval, ~0u);
    EXPECT_EQ(eval.colourmultiply[0], 0);
    EXPECT_EQ(eval.colourmultiply[1], 1);
    EXPECT_EQ(eval.colourmultiply[3], 1);
    EXPECT_EQ(eval.colouradd[1], 0);
    EXPECT_EQ(eval.textEffects->glowColour, 0x00FFFFFFu);
    EXPECT_EQ(eval.textEffects->glowAlpha, 0);
    EXPECT_EQ(eval.textEffects->coreColour, 0xFFFFFFFFu);
    EXPECT_EQ(eval.paragraphSpacing, 12);
    EXPECT_EQ(eval.lineSpacing, 0);
}

TEST_F(SequenceEvaluation, TheTrackTransformMovesByTheOriginScalesTurnsAndPlaces) {
    zvMatrix m;
    // Position (64, 32), scale (2, 1), angle 90, origin (8, 8). The origin point itself must land
    // exactly on the position, whatever the scale and angle are.
    MultiplyTrackMatrix(m, 64, 32, 2, 1, 90, 8, 8);
    // Points are row vectors: the translation is in elements 12 and 13, and x is multiplied by
    // elements 0 and 1.
    auto apply = [&](float x, float y) {
        return std::pair{x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
    };
    const auto [ox, oy] = apply(8, 8);
    EXPECT_NEAR(ox, 64, 1e-4);
    EXPECT_NEAR(oy, 32, 1e-4);
    // (9, 8) is 1 right of the origin: scaled to 2, turned by 90 degrees.
    const auto [rx, ry] = apply(9, 8);
    EXPECT_NEAR(rx, 64, 1e-4);
    EXPECT_NEAR(ry, 30, 1e-4);
    // The matrix it is given applies first.
    zvMatrix shifted;
    // The shift moves everything 1 to the right before the track's own transform. That step is
    // scaled to 2 and turned like the point above, so the final translation differs by (0, -2);
    // applied last, it would have differed by (1, 0).
    shifted.m[12] = 1;
    MultiplyTrackMatrix(shifted, 64, 32, 2, 1, 90, 8, 8);
    EXPECT_NEAR(shifted.m[12] - m.m[12], 0, 1e-4);
    EXPECT_NEAR(shifted.m[13] - m.m[13], -2, 1e-4);
}

}  // namespace
