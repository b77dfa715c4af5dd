// Drawing of sequence elements: the element's sequence placed with its
// position, scale and rotation, its tracks walked together with the
// instance's evaluation nodes, each track's matrix composed onto the world
// matrix and the track drawn by its type (sprites, nested sequences, clip
// masks through the stencil buffer, instances, texts, particle systems).
#pragma once

#include <cstdint>

class CLayer;
class CSequence;
class CSequenceBaseTrack;
class CSprite;
struct CLayerSequenceElement;
struct Keyframe;
struct TrackEvalNode;
struct zvMatrix;

// The path of pointers that names the track being drawn; instance and
// particle tracks look their records up by it.
struct SeqStack {
    const void** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int64_t pushes = 0;  // every push ever made (statistics)
    void Push(const void* p);
    void Pop();
};
extern SeqStack g_SeqStack;

// Pops what it pushed when the scope ends, also when a script error unwinds.
class SeqStackScope {
public:
    SeqStackScope() : m_depth(g_SeqStack.count) {}
    ~SeqStackScope() {
        while (g_SeqStack.count > m_depth) g_SeqStack.Pop();
    }
    SeqStackScope(const SeqStackScope&) = delete;
    SeqStackScope& operator=(const SeqStackScope&) = delete;
    void Push(const void* p) { g_SeqStack.Push(p); }

private:
    int32_t m_depth;
};

// The stack as it stands: the key of the track instance being drawn or played.
struct CSeqStackSnapshot;
CSeqStackSnapshot SeqStackSnapshot();
// The nesting level of clip masks being drawn.
extern int32_t g_SeqClippingMaskDepth;

void DrawLayerSequenceElement(const float* rect, CLayer* layer, CLayerSequenceElement* element);
void DrawSequence(const float* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node, float head,
                  float prevHead, float direction, const CSequence* sequence, bool noOrigin);
void DrawTrackList(const float* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                   const CSequenceBaseTrack* track, float head, float prevHead, float direction,
                   const CSequence* sequence);
// Saves the world matrix and sets world = node matrix x saved.
void PushTrackMatrix(zvMatrix* saved, const TrackEvalNode* node);

// The frame a graphic track shows of the sprite for keyframe k at the head.
int32_t SequenceGraphicFrame(const CSprite* sprite, const Keyframe* k, int32_t keyIndex, int32_t keyCount,
                             float nextKeyPosition, const TrackEvalNode* node, const CSequence* sequence, float head,
                             float prevHead);
// The colour and alpha a graphic (clampAlphaBelow set), particle or text
// track draws with: the element's colour and alpha times the node's
// multiply plus add, red, green and blue clamped to 0-255.
void SequenceItemColour(const CLayerSequenceElement* element, const TrackEvalNode* node, bool clampAlphaBelow,
                        uint32_t* colour, float* alpha);

// Installs the drawer in the layer walk.
void SequenceDraw_Link();
void SequenceDraw_ResetForTest();
