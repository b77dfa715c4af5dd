// The script face of an evaluation node: what a playing track evaluated to
// this frame, as the 53 properties of class "SequenceEvalNode" (transform,
// colours, audio and image settings, the per-type values, the text effects,
// the node's track, parent and child nodes). A write changes the node at
// once and lasts until its next evaluation, which recomputes every value.
//
// Invariants: a node has at most one face; the face does not own its node
// (the instance's evaluation tree does), and a node that is destroyed leaves
// its face with no node, whose reads give nothing and whose writes do nothing.
// A transform write rebuilds the node's matrix from its transform fields
// before it returns.
#pragma once

#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"

struct GCContext;
struct SharedPrototypeProperty;
struct TrackEvalNode;
struct ZVRValue;

class CSequenceEvalNodeObject : public ZVObjectBase {
public:
    explicit CSequenceEvalNodeObject(TrackEvalNode* node);
    ~CSequenceEvalNodeObject() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    TrackEvalNode* m_pNode;  // not owned; null once the node is gone
};

// The node's face (made when it has none); null for a null node.
CSequenceEvalNodeObject* SequenceEvalNode_Face(TrackEvalNode* node);

// Reads a list of nodes (from `first` along their next links) into
// `result`: whole as a new array of their faces, or the one at args[0]'s index.
void SequenceEvalNode_ListGet(TrackEvalNode* first, ZVRValue& result, ZVRValue** args);

// The property list of class "SequenceEvalNode", in order.
const SharedPrototypeProperty* SequenceEvalNode_Properties(int32_t* count);
// Forgets the prototype (a new runtime makes it again).
void SequenceEvalNode_ForgetPrototype();
