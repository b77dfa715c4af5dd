// Text tracks hand the text item what their key and evaluation node hold:
// the frame size and spacings only where the node sets them, the key's font,
// alignment and wrapping, and the element's colour times the node's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/graphics/Primitives.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerText.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceTracks.h"

namespace {

// Installs replacement text hooks that record each layout call in g_laid, then compares the
// recorded values with what the key and node held. SetUp builds a text track with one keyframe, a
// test changes the node or the key, and Draw sends the track through DrawTrackList. Font and
// colour reach the record through globals, so both must be set before the layout hook runs.
struct Laid {
    std::string text;
    int32_t font, frameWidth, frameHeight, alignment, wrapMode;
    bool wrap;
    float charSpacing, lineSpacing, paragraphSpacing;
    uint32_t colour;
};
std::vector<Laid> g_laid;
int32_t g_font = -1;

class TextTrack : public ::testing::Test {
protected:
    void SetUp() override {
        g_laid.clear();
        LayerTextHooks hooks;
        hooks.getFont = [] { return g_font; };
        hooks.setFont = [](int32_t f) { g_font = f; };
        hooks.layout = [](const char* text, int32_t fw, int32_t fh, int32_t alignment, bool wrap, int32_t wrapMode,
                          float cs, float ls, float ps, float* w, float* h) -> void* {
            // Layout gets no font or colour argument, so they are read here from g_font, which the
            // setFont hook writes, and from Draw_Color.
            g_laid.push_back({text, g_font, fw, fh, alignment, wrapMode, wrap, cs, ls, ps, Draw_Color});
            *w = *h = 0;
            return nullptr;
        };
        hooks.drawLines = [](void*, float, float, float, int32_t, const void*, bool) {};
        LayerText_SetHooks(hooks);
        sequence.m_length = 20;
        track = new CSequenceBaseTrack(SEQ_TRACK_TEXT);
        auto* k = new Keyframe();
        k->m_length = 20;
        key = new CTextTrackKey();
        key->SetText("due friday");
        key->m_fontIndex = 3;
        // Two different nonzero bytes, so a dropped or swapped byte would show.
        key->m_alignment = 0x0102;
        key->m_wrap = true;
        key->m_wrapMode = 2;
        k->AddKey(0, key);
        track->Keys()->Add(k);
        element.m_blend = 0xFFFFFF;
    }
    void TearDown() override {
        LayerText_ResetForTest();
        delete track;
    }
    void Draw() {
        // Position 5 lies inside the keyframe's length of 20.
        DrawTrackList(nullptr, nullptr, &element, &node, track, 5, 5, 1, &sequence);
        // Drawing must leave the sequence stack as empty as it found it.
        EXPECT_EQ(g_SeqStack.count, 0);
    }
    CSequence sequence;
    CSequenceBaseTrack* track = nullptr;
    CTextTrackKey* key = nullptr;
    CLayerSequenceElement element;
    TrackEvalNode node;
};

TEST_F(TextTrack, WithoutNodeParametersThereIsNoFrameAndNoSpacing) {
    Draw();
    ASSERT_EQ(g_laid.size(), 1u);
    const Laid& l = g_laid[0];
    EXPECT_EQ(l.text, "due friday");
    EXPECT_EQ(l.font, 3);
    // -1 means no frame size, as opposed to a frame of width 0.
    EXPECT_EQ(l.frameWidth, -1);
    EXPECT_EQ(l.frameHeight, -1);
    EXPECT_EQ(l.alignment, 0x0102);
    EXPECT_TRUE(l.wrap);
    EXPECT_EQ(l.wrapMode, 2);
    EXPECT_EQ(l.charSpacing, 0);
    EXPECT_EQ(l.lineSpacing, 0);
    EXPECT_EQ(l.paragraphSpacing, 0);
}

TEST_F(TextTrack, TheNodeSetsTheFrameAndEachSpacingItFlags) {
    // A value counts only when its kind's bit is set: characterSpacing below holds 3, yet the
    // layout gets 0.
    node.writtenKinds = (uint64_t(1) << eBT_FrameSize) | (uint64_t(1) << eBT_LineSpacing);
    node.frameSizeX = 100.7f;
    node.frameSizeY = 40.2f;
    node.characterSpacing = 3;  // not flagged
    node.lineSpacing = 4;
    node.colourmultiply[1] = 0;  // no green
    Draw();
    ASSERT_EQ(g_laid.size(), 1u);
    const Laid& l = g_laid[0];
    // The fraction is cut, not rounded: 100.7 gives 100, not 101.
    EXPECT_EQ(l.frameWidth, 100);
    EXPECT_EQ(l.frameHeight, 40);
    EXPECT_EQ(l.charSpacing, 0);
    EXPECT_EQ(l.lineSpacing, 4);
    // White times a multiplier without green leaves red and blue, 0xFF00FF.
    EXPECT_EQ(l.colour & 0xFFFFFFu, 0xFF00FFu);
}

TEST_F(TextTrack, AKeyWithoutTextOrOutsideItsWindowDrawsNothing) {
    key->SetText(nullptr);
    Draw();
    // The text is put back so that only position 25, past the length of 20, can stop the second
    // draw.
    key->SetText("x");
    DrawTrackList(nullptr, nullptr, &element, &node, track, 25, 25, 1, &sequence);
    EXPECT_TRUE(g_laid.empty());
    EXPECT_EQ(g_SeqStack.count, 0);
}

}  // namespace
