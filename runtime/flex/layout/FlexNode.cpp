// Configurations, nodes and the tree: making and freeing them, children and
// parents, contexts, measure functions and dirty marking.
#include <algorithm>
#include <cmath>

#include "runtime/flex/layout/FlexNode.h"

namespace kt::flex {

namespace {

// Undefined lengths are NaN, which does not equal itself. Without the second test, inputs with an
// unknown size would not match their own cache entry.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void ReleaseConfig(YGConfig* config) {
    // The shared configuration is not counted when nodes are made, so it must not be counted down
    // here either.
    if (!config || config == SharedDefaultConfig()) return;
    --config->nodeCount;
    // A configuration freed while nodes still used it is deleted here, when the last of those
    // nodes goes.
    if (config->released && config->nodeCount == 0) delete config;
}

// The child must be in the parent's list, since the result of the search is erased unchecked. Both
// callers rely on the child's parent pointer agreeing with that list.
void Detach(YGNode* parent, YGNode* child) {
    auto& kids = parent->children;
    kids.erase(std::find(kids.begin(), kids.end(), child));
    child->parent = nullptr;
    MarkDirty(parent);
    // The parent link is already cleared, so this walk stops at the child, which is now a root.
    MarkDirty(child);
}

}  // namespace

// Owner sizes and direction count as well as the node's own constraint, because percentages and
// Start or End edges resolve differently when they change.
bool SameInputs(const LayoutInputs& a, const LayoutInputs& b) {
    return a.widthMode == b.widthMode && a.heightMode == b.heightMode && SameFloat(a.width, b.width) &&
           SameFloat(a.height, b.height) && SameFloat(a.ownerWidth, b.ownerWidth) &&
           SameFloat(a.ownerHeight, b.ownerHeight) && a.ownerDirection == b.ownerDirection;
}

void MarkDirty(YGNode* node) {
    // Walk to the root every time: an ancestor already dirty may have cached
    // measurements made since it was marked.
    for (YGNode* n = node; n; n = n->parent) {
        n->dirty = true;
        // Only the flag and counters are reset. The old entries stay in memory but are not read,
        // and the last boxes remain available to the read-back functions.
        n->hasPerformed = false;
        n->measuredCount = 0;
        n->nextMeasured = 0;
    }
}

YGConfig* SharedDefaultConfig() {
    // Built on the first call and shared by nodes made without a configuration; the functions that
    // free or count configurations compare against this address.
    static YGConfig shared;
    return &shared;
}

}  // namespace kt::flex

using kt::flex::MarkDirty;

YGConfig* YGConfigNew() { return new YGConfig(); }

void YGConfigFree(YGConfig* config) {
    // The released flag makes a second call do nothing while nodes still hold the configuration;
    // ReleaseConfig then does the deleting.
    if (!config || config == kt::flex::SharedDefaultConfig() || config->released) return;
    config->released = true;
    if (config->nodeCount == 0) delete config;
}

void YGConfigSetPointScaleFactor(YGConfig* config, float pixelsPerPoint) {
    // A rejected factor leaves the earlier one in place. No node is marked dirty, since the factor
    // is read when a layout is rounded.
    if (!config || !std::isfinite(pixelsPerPoint) || pixelsPerPoint < 0) return;
    // -0 is taken as 0: no rounding.
    config->pointScaleFactor = pixelsPerPoint == 0 ? 0.0f : pixelsPerPoint;
}

float YGConfigGetPointScaleFactor(const YGConfig* config) { return config ? config->pointScaleFactor : 0.0f; }

YGNode* YGNodeNewWithConfig(YGConfig* config) {
    if (!config) config = kt::flex::SharedDefaultConfig();
    // A freed configuration takes no new nodes, so its count can only fall towards deletion; the
    // caller gets null.
    if (config->released) return nullptr;
    auto* node = new YGNode();
    node->config = config;
    if (config != kt::flex::SharedDefaultConfig()) ++config->nodeCount;
    return node;
}

void YGNodeFree(YGNode* node) {
    if (!node) return;
    // Leaving the parent first keeps its child list from holding a pointer to a deleted node.
    if (node->parent) kt::flex::Detach(node->parent, node);
    // Children are not freed with the node. They become roots of their own, and the caller still
    // has to free them.
    for (YGNode* child : node->children) {
        child->parent = nullptr;
        MarkDirty(child);
    }
    node->children.clear();
    kt::flex::ReleaseConfig(node->config);
    delete node;
}

void YGNodeSetContext(YGNode* node, void* context) {
    if (node) node->context = context;
}

void* YGNodeGetContext(const YGNode* node) { return node ? node->context : nullptr; }

bool YGNodeInsertChild(YGNode* parent, YGNode* child, size_t index) {
    // A child that has a parent must be removed from it first, and a node with a measure function
    // stays a leaf. An index equal to the child count appends.
    if (!parent || !child || child->parent || parent->measure || index > parent->children.size()) return false;
    // The child may not be the parent or above it: that would close a cycle.
    for (const YGNode* n = parent; n; n = n->parent)
        if (n == child) return false;
    parent->children.insert(parent->children.begin() + std::ptrdiff_t(index), child);
    child->parent = parent;
    // The child's own caches are kept: they depend on its style, its subtree and the inputs, which
    // are compared on look-up.
    MarkDirty(parent);
    return true;
}

void YGNodeRemoveChild(YGNode* parent, YGNode* child) {
    if (!parent || !child || child->parent != parent) return;
    kt::flex::Detach(parent, child);
}

void YGNodeRemoveAllChildren(YGNode* node) {
    if (!node || node->children.empty()) return;
    for (YGNode* child : node->children) {
        // Clearing the link before marking stops the walk at the child, so the ancestors are
        // walked once, after the loop, rather than once per child.
        child->parent = nullptr;
        MarkDirty(child);
    }
    node->children.clear();
    MarkDirty(node);
}

size_t YGNodeGetChildCount(const YGNode* node) { return node ? node->children.size() : 0; }

YGNode* YGNodeGetChild(const YGNode* node, size_t index) {
    return node && index < node->children.size() ? node->children[index] : nullptr;
}

YGNode* YGNodeGetParent(const YGNode* node) { return node ? node->parent : nullptr; }

// Without a function this counts levels: a leaf gives 1 and a chain of three nodes gives 3. With
// one it returns the largest value found in the subtree.
int32_t YGNodeGetDepthRecursive(const YGNode* node, YGNodeValueFunc value) {
    if (!node) return 0;
    if (!value) {
        int32_t levels = 0;
        for (const YGNode* child : node->children) levels = std::max(levels, YGNodeGetDepthRecursive(child, nullptr));
        return levels + 1;
    }
    // Starting from the node's own value rather than 0 keeps negative results: values of -3 and -5
    // give -3.
    int32_t best = value(node);
    for (const YGNode* child : node->children) best = std::max(best, YGNodeGetDepthRecursive(child, value));
    return best;
}

void YGNodeMarkDirty(YGNode* node) {
    if (node) MarkDirty(node);
}

bool YGNodeIsDirty(const YGNode* node) { return node && node->dirty; }

bool YGNodeSetMeasureFunc(YGNode* node, YGMeasureFunc measure) {
    if (!node) return false;
    // The counterpart of the check in YGNodeInsertChild: a node has children or a measure
    // function, not both. Clearing the function is allowed either way.
    if (measure && !node->children.empty()) return false;
    // Setting the same function again keeps the caches. If the function would now return something
    // else, the node has to be marked dirty by hand.
    if (node->measure != measure) {
        node->measure = measure;
        MarkDirty(node);
    }
    return true;
}

bool YGNodeHasMeasureFunc(const YGNode* node) { return node && node->measure; }
