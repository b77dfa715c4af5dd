// The read-back boxes: each node's computed box with its edges' absolute
// positions rounded to the pixel grid. Sizes follow from the rounded edges,
// so boxes that touched still touch and boxes apart do not come to overlap.
#include <cmath>

#include "runtime/flex/layout/FlexAlgorithm.h"

namespace kt::flex {

namespace {

// Edges that are equal in exact arithmetic can differ in their last bits
// after different sums; within this many pixels below a half pixel an edge
// rounds as the half does, so such edges round alike. A power of two, so that
// no edge a layout of round numbers gives lies on the line itself.
constexpr double kHalfPixelSlack = 1.0 / 4096;

double RoundToGrid(double v, double scale) {
    const double x = v * scale;
    const double whole = std::floor(x);
    return (x - whole >= 0.5 - kHalfPixelSlack ? whole + 1 : whole) / scale;
}

struct ParentFrame {
    double left;  // absolute, unrounded
    double top;
    double roundedLeft;
    double roundedTop;
    float roundedWidth;
    float roundedHeight;
};

void RoundNode(YGNode* node, const ParentFrame& parent, double scale) {
    const LayoutBox& c = node->computed;
    LayoutBox& out = node->layout;
    out = c;
    const double left = parent.left + c.position[kLeft];
    const double top = parent.top + c.position[kTop];
    const double roundedLeft = RoundToGrid(left, scale);
    const double roundedTop = RoundToGrid(top, scale);
    out.width = float(RoundToGrid(left + c.width, scale) - roundedLeft);
    out.height = float(RoundToGrid(top + c.height, scale) - roundedTop);
    out.position[kLeft] = float(roundedLeft - parent.roundedLeft);
    out.position[kTop] = float(roundedTop - parent.roundedTop);
    out.position[kRight] = parent.roundedWidth - out.position[kLeft] - out.width;
    out.position[kBottom] = parent.roundedHeight - out.position[kTop] - out.height;
    const ParentFrame frame{left, top, roundedLeft, roundedTop, out.width, out.height};
    for (YGNode* child : node->children) RoundNode(child, frame, scale);
}

void CopyNode(YGNode* node) {
    node->layout = node->computed;
    for (YGNode* child : node->children) CopyNode(child);
}

}  // namespace

void RoundLayout(YGNode* root, float scale) {
    if (!(scale > 0)) {
        CopyNode(root);
        return;
    }
    // The root's owner box spans its margins and the room around it.
    const LayoutBox& c = root->computed;
    const double s = scale;
    const ParentFrame owner{0,
                            0,
                            0,
                            0,
                            float(RoundToGrid(double(c.position[kLeft]) + c.width + c.position[kRight], s)),
                            float(RoundToGrid(double(c.position[kTop]) + c.height + c.position[kBottom], s))};
    RoundNode(root, owner, s);
}

}  // namespace kt::flex
