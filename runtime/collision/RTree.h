// A two-dimensional R-tree over float rectangles with quadratic node splits and
// at most six branches a node. Nodes come from a pool of blocks owned by the
// tree, so inserting and removing allocate nothing once the pool has grown to
// the tree's size. Broken invariants stop the program through the assertion hook.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/core/support/Error.h"
#include "runtime/graphics/VertexBatch.h"

// The test does not depend on NDEBUG, so the expression is evaluated in every build. It yields
// void either way, which lets the macro stand as an ordinary statement.
#define RTREE_ASSERT(expression) ((expression) ? static_cast<void>(0) : ZVAssertFailed(#expression, __FILE__, __LINE__))

// Each axis needs min <= max. A rectangle of zero width or height is valid and has area 0.
struct RTreeRect {
    float m_min[2];  // min x, min y
    float m_max[2];  // max x, max y
};

// A segment for `SearchLine`: the start and the way to the end, with the end
// of the smaller x first so that vx is never negative.
struct RTreeLine {
    // The segment from (10, 5) to (4, 9) is stored from its left end: x 4, y 9, vx 6, vy -4. Only
    // vy may be negative.
    float x, y, vx, vy;
};

// Inclusive overlap: rectangles that touch overlap.
inline bool RTreeOverlap(const RTreeRect* a_rectA, const RTreeRect* a_rectB) {
    RTREE_ASSERT(a_rectA && a_rectB);
    // One separated axis is enough to rule out an overlap. (0,0)-(4,4) and (4,4)-(8,8) pass both
    // axes because 4 > 4 is false.
    for (int i = 0; i < 2; ++i)
        if (a_rectA->m_min[i] > a_rectB->m_max[i] || a_rectB->m_min[i] > a_rectA->m_max[i]) return false;
    return true;
}

// A segment meets a rectangle that covers whole pixels up to max + 1 for the
// rejections, while the right-hand clip stops at max x.
inline bool RTreeOverlap(const RTreeLine* a_line, const RTreeRect* a_rect) {
    RTREE_ASSERT(a_line);
    // The clipping below takes x0 as the left end and x1 as the right end, so a segment stored the
    // other way round would be clipped at the wrong sides.
    RTREE_ASSERT(a_line->vx >= 0);
    float x0 = a_line->x, y0 = a_line->y;
    float x1 = x0 + a_line->vx, y1 = y0 + a_line->vy;
    // These two tests compare only the segment's bounding box with the rectangle. A slanted
    // segment can pass both and still miss, which the clipping then settles.
    if (x0 >= a_rect->m_max[0] + 1 || a_rect->m_min[0] > x1) return false;
    if (std::fmin(y0, y1) >= a_rect->m_max[1] + 1 || a_rect->m_min[1] > std::fmax(y0, y1)) return false;
    if (x0 < a_rect->m_min[0]) {
        // The division is sound here: x0 is left of min x and the rejection above ensured that min
        // x <= x1, so x1 - x0 is above zero.
        y0 += (a_rect->m_min[0] - x0) * (y1 - y0) / (x1 - x0);
        x0 = a_rect->m_min[0];
    }
    // A vertical segment has nothing to clip (and no slope to clip with).
    if (x1 > a_rect->m_max[0] && x1 > x0) {
        // y0 and x0 may already be the clipped start. That is still a point on the same line, so
        // the slope taken from it is unchanged.
        y1 = y0 + (a_rect->m_max[0] - x0) * (y1 - y0) / (x1 - x0);
        x1 = a_rect->m_max[0];
    }
    // After clipping, the segment misses only if both ends lie on the same side. From (0,0) with
    // vx 10 and vy 10 against (6,0)-(8,4), the clipped ends have y 6 and 8, both at or past 4 + 1,
    // so the answer is false. Ends on opposite sides mean it crosses the rectangle and count as a
    // hit.
    if (y0 < a_rect->m_min[1] && y1 < a_rect->m_min[1]) return false;
    return y0 < a_rect->m_max[1] + 1 || y1 < a_rect->m_max[1] + 1;
}

// DATATYPE must be default constructible, copyable and comparable with ==: internal branches carry
// a default value, splits copy entries, and removal finds an entry by its data.
template <class DATATYPE>
class RTree {
public:
    // A split shares out 7 branches with at least 2 on each side, so each half ends with 2 to 5
    // and has room for another insert.
    static constexpr int MAXNODES = 6;
    static constexpr int MINNODES = 2;

    struct Node;
    // Internal nodes use m_child and leaves use m_data; m_rect is meaningful in both. The walks
    // never read m_child in a leaf.
    struct Branch {
        RTreeRect m_rect;
        Node* m_child;
        DATATYPE m_data;
    };
    // Only the first m_count branches are valid; later slots keep stale copies. While the node is
    // on the free list its leading bytes hold the list link, so nothing in it may be read until
    // AllocNode hands it out again.
    struct Node {
        int32_t m_count;
        int32_t m_level;  // 0 for a leaf
        Branch m_branch[MAXNODES];
        bool IsLeaf() const { return m_level == 0; }
        bool IsInternalNode() const { return m_level > 0; }
    };
    // Answers false to stop the search.
    using Callback = bool (*)(DATATYPE data, void* context);

    explicit RTree(int capacity = 1024) : m_nodesPerBlock(capacity > 0 ? capacity : 1) {
        // The pool fields have their default values before this body runs, so AllocNode can be
        // called here. It leaves the level at -1, hence the explicit 0 that makes the empty root a
        // leaf.
        m_root = AllocNode();
        m_root->m_level = 0;
    }
    virtual ~RTree() {
        // Nodes are never deleted one by one. Dropping the blocks frees those in the tree and
        // those on the free list alike, and every Node pointer held elsewhere dangles afterwards.
        for (int i = 0; i < m_blockCount; ++i) delete[] m_blocks[i];
        delete[] m_blocks;
    }
    // A copy would share the block pointers and both destructors would delete them.
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Inserts the branch at `level` (0 for data); true when the root split.
    bool InsertRect(const Branch& a_branch, Node** a_root, int a_level) {
        RTREE_ASSERT(a_root && *a_root);
        // A branch can only go into a level that exists. Reinsertion relies on this too: a
        // gathered node always lay below the root.
        RTREE_ASSERT(a_level >= 0 && a_level <= (*a_root)->m_level);
        Node* newNode = nullptr;
        if (!InsertRectRec(a_branch, *a_root, &newNode, a_level)) return false;
        // The tree grows only at the top. The old root and its new half become the two children of
        // a node one level higher, so all leaves stay at the same depth.
        Node* newRoot = AllocNode();
        newRoot->m_level = (*a_root)->m_level + 1;
        Branch branch;
        branch.m_rect = NodeCover(*a_root);
        branch.m_child = *a_root;
        branch.m_data = DATATYPE();
        // Passing null for the split result is allowed because the new root holds at most one
        // branch at this point and cannot be full.
        AddBranch(&branch, newRoot, nullptr);
        branch.m_rect = NodeCover(newNode);
        branch.m_child = newNode;
        AddBranch(&branch, newRoot, nullptr);
        *a_root = newRoot;
        return true;
    }

    // Removes the leaf entry holding `a_id`, looking only under `a_rect`.
    // False when it was removed, true when it was not found.
    bool RemoveRect(const RTreeRect* a_rect, const DATATYPE& a_id, Node** a_root) {
        RTREE_ASSERT(a_rect && a_root);
        RTREE_ASSERT(*a_root);
        // One under-filled node at most per level is gathered: the height bounds the list.
        Node* gathered[kMaxHeight];
        int gatheredCount = 0;
        // A failed search leaves the tree unchanged, so returning here needs no cleanup.
        if (RemoveRectRec(a_rect, a_id, *a_root, gathered, &gatheredCount)) return true;
        // Most recently gathered first.
        while (gatheredCount > 0) {
            Node* tempNode = gathered[--gatheredCount];
            RTREE_ASSERT(tempNode);
            // Each branch goes back at the level of the node it came from: leaf entries at 0, and
            // a branch of a level 1 node at 1 with its leaf still attached. A reinsertion may
            // split the root, which is why a_root is handed on and re-read each time.
            for (int i = 0; i < tempNode->m_count; ++i) InsertRect(tempNode->m_branch[i], a_root, tempNode->m_level);
            // The node may be freed only after its branches are reinserted. A split during
            // InsertRect takes nodes from the free list and could otherwise overwrite the branches
            // still being read.
            FreeNode(tempNode);
        }
        // An internal root with a single child is a useless level, so the child takes its place. A
        // leaf root stays, even with one entry or none.
        if ((*a_root)->m_count == 1 && (*a_root)->IsInternalNode()) {
            Node* child = (*a_root)->m_branch[0].m_child;
            RTREE_ASSERT(child);
            FreeNode(*a_root);
            *a_root = child;
        }
        return false;
    }

    // Counts each leaf entry overlapping the rectangle and hands it to the
    // callback; false when the callback stopped the search.
    bool Search(Node* a_node, const RTreeRect* a_rect, int& a_foundCount, Callback a_callback, void* a_context) {
        RTREE_ASSERT(a_node);
        RTREE_ASSERT(a_node->m_level >= 0);
        RTREE_ASSERT(a_rect);
        // A branch rectangle covers everything beneath it, so a subtree whose rectangle misses the
        // query is skipped whole. False from a deeper call is passed straight up and ends the
        // walk.
        if (a_node->IsInternalNode()) {
            for (int i = 0; i < a_node->m_count; ++i)
                if (RTreeOverlap(a_rect, &a_node->m_branch[i].m_rect) &&
                    !Search(a_node->m_branch[i].m_child, a_rect, a_foundCount, a_callback, a_context))
                    return false;
        } else {
            for (int i = 0; i < a_node->m_count; ++i)
                if (RTreeOverlap(a_rect, &a_node->m_branch[i].m_rect)) {
                    // The entry is counted before the callback runs, so the one that stops the
                    // search is included. The count is added to, never reset, so the caller sets
                    // it to zero first. A null callback just counts.
                    ++a_foundCount;
                    if (a_callback && !a_callback(a_node->m_branch[i].m_data, a_context)) return false;
                }
        }
        return true;
    }

    // Works like Search, with the segment test in place of the rectangle test. The callback must
    // not insert or remove in this tree, as the loops read the nodes' branches and counts
    // directly.
    bool SearchLine(Node* a_node, const RTreeLine* a_line, int& a_foundCount, Callback a_callback, void* a_context) {
        RTREE_ASSERT(a_node);
        RTREE_ASSERT(a_node->m_level >= 0);
        RTREE_ASSERT(a_line);
        if (a_node->IsInternalNode()) {
            for (int i = 0; i < a_node->m_count; ++i)
                if (RTreeOverlap(a_line, &a_node->m_branch[i].m_rect) &&
                    !SearchLine(a_node->m_branch[i].m_child, a_line, a_foundCount, a_callback, a_context))
                    return false;
        } else {
            for (int i = 0; i < a_node->m_count; ++i)
                if (RTreeOverlap(a_line, &a_node->m_branch[i].m_rect)) {
                    ++a_foundCount;
                    if (a_callback && !a_callback(a_node->m_branch[i].m_data, a_context)) return false;
                }
        }
        return true;
    }

    // Outlines the tree for debugging: internal branches grown by their node's
    // level in the colour of that level, leaf entries in colour -1; only the
    // parts that overlap the view are visited. Lines go into the vertex batch.
    void Draw(Node* a_node, const RTreeRect* a_view, const uint32_t* a_colours, int a_colourCount) {
        RTREE_ASSERT(a_node);
        if (a_node->IsInternalNode()) {
            // Growing by the level keeps a parent's outline apart from those nested in it: level 1
            // branches are drawn 1 unit larger on each side, level 3 branches 3 units.
            const float g = static_cast<float>(a_node->m_level);
            // Internal levels start at 1, so a_colours[0] is never read. Levels past the end of
            // the table fall back to the leaf colour.
            const uint32_t colour = a_node->m_level < a_colourCount ? a_colours[a_node->m_level] : 0xFFFFFFFFu;
            // Every branch of a visited node is outlined, including those outside the view; the
            // view test only decides which children are descended into.
            for (int i = 0; i < a_node->m_count; ++i) {
                const RTreeRect& r = a_node->m_branch[i].m_rect;
                OutlineRect(RTreeRect{{r.m_min[0] - g, r.m_min[1] - g}, {r.m_max[0] + g, r.m_max[1] + g}}, colour);
            }
            for (int i = 0; i < a_node->m_count; ++i)
                if (RTreeOverlap(a_view, &a_node->m_branch[i].m_rect))
                    Draw(a_node->m_branch[i].m_child, a_view, a_colours, a_colourCount);
        } else {
            for (int i = 0; i < a_node->m_count; ++i)
                if (RTreeOverlap(a_view, &a_node->m_branch[i].m_rect))
                    OutlineRect(a_node->m_branch[i].m_rect, 0xFFFFFFFFu);
        }
    }

    // The rectangle covering every branch of the node.
    static RTreeRect NodeCover(const Node* a_node) {
        RTREE_ASSERT(a_node);
        // The node must have at least one branch, since slot 0 is read without looking at the
        // count.
        RTreeRect rect = a_node->m_branch[0].m_rect;
        for (int i = 1; i < a_node->m_count; ++i) rect = CombineRect(&rect, &a_node->m_branch[i].m_rect);
        return rect;
    }

    static RTreeRect CombineRect(const RTreeRect* a_rectA, const RTreeRect* a_rectB) {
        RTREE_ASSERT(a_rectA && a_rectB);
        // The result is built in a local and returned by value, so a caller may assign it over one
        // of the two inputs.
        RTreeRect r;
        for (int i = 0; i < 2; ++i) {
            r.m_min[i] = std::fmin(a_rectA->m_min[i], a_rectB->m_min[i]);
            r.m_max[i] = std::fmax(a_rectA->m_max[i], a_rectB->m_max[i]);
        }
        return r;
    }

    static float RectVolume(const RTreeRect* a_rect) {
        RTREE_ASSERT(a_rect);
        const float volume = (a_rect->m_max[0] - a_rect->m_min[0]) * (a_rect->m_max[1] - a_rect->m_min[1]);
        // Zero passes, but a rectangle inverted on one axis gives a negative product and stops
        // here, as does a NaN.
        RTREE_ASSERT(volume >= (float)0);
        return volume;
    }

    // Checks the structure under the root: levels falling by one towards the
    // leaves (so every leaf at one depth), 2 to 6 branches in every node but
    // the root, and every branch rectangle covering its child. Empty when sound,
    // else what is wrong.
    std::string Check() const {
        // The checks do nothing once this string is filled, so it describes the first problem met.
        std::string why;
        CheckNode(m_root, true, &why);
        return why;
    }

    // Entries under the root (walks the tree).
    int Count() const { return CountNode(m_root); }
    // Blocks of the node pool (a new block means the pool grew).
    int PoolBlockCount() const { return m_blockCount; }

    bool m_locked = false;
    // Check and Count start here, so inserts and removals should be given the address of this
    // field; both may replace the root.
    Node* m_root;

private:
    // With at least two branches in each internal node, the number of entries doubles per level,
    // so a tree this high could not fit in memory.
    static constexpr int kMaxHeight = 64;
    // The six branches of a full node plus the one that did not fit.
    static constexpr int kTotal = MAXNODES + 1;

    // Working data of a single split, kept on the stack. m_partition holds -1 for a branch not yet
    // placed, else its group, 0 or 1; m_cover and m_area follow each group as it grows.
    struct PartitionVars {
        int m_partition[kTotal];
        int m_total;
        int m_minFill;
        int m_count[2];
        RTreeRect m_cover[2];
        float m_area[2];
        Branch m_branchBuf[kTotal];
        RTreeRect m_coverSplit;
        float m_coverSplitArea;
    };

    bool InsertRectRec(const Branch& a_branch, Node* a_node, Node** a_newNode, int a_level) {
        RTREE_ASSERT(a_node && a_newNode);
        RTREE_ASSERT(a_level >= 0 && a_level <= a_node->m_level);
        // The descent stops at the requested level, and true from here on means that this node was
        // split and *a_newNode holds the other half.
        if (a_node->m_level == a_level) return AddBranch(&a_branch, a_node, a_newNode);
        const int index = PickBranch(&a_branch.m_rect, a_node);
        Node* otherNode = nullptr;
        if (!InsertRectRec(a_branch, a_node->m_branch[index].m_child, &otherNode, a_level)) {
            // Without a split the child only gained something, so widening the old rectangle by
            // the new one is enough and no rescan is needed.
            a_node->m_branch[index].m_rect = CombineRect(&a_branch.m_rect, &a_node->m_branch[index].m_rect);
            return false;
        }
        // After a split the child has given branches away, so its rectangle is rebuilt and may
        // shrink. The other half then becomes a branch of this node, which may fill up and split
        // in turn.
        a_node->m_branch[index].m_rect = NodeCover(a_node->m_branch[index].m_child);
        Branch branch;
        branch.m_child = otherNode;
        branch.m_rect = NodeCover(otherNode);
        branch.m_data = DATATYPE();
        return AddBranch(&branch, a_node, a_newNode);
    }

    // Appends the branch; a full node is split and the new half handed back.
    bool AddBranch(const Branch* a_branch, Node* a_node, Node** a_newNode) {
        RTREE_ASSERT(a_branch);
        RTREE_ASSERT(a_node);
        if (a_node->m_count < MAXNODES) {
            a_node->m_branch[a_node->m_count++] = *a_branch;
            return false;
        }
        // Null is acceptable only from callers that know the node has room.
        RTREE_ASSERT(a_newNode);
        SplitNode(a_node, a_branch, a_newNode);
        return true;
    }

    // The last branch moves into the slot of the one taken out.
    static void DisconnectBranch(Node* a_node, int a_index) {
        RTREE_ASSERT(a_node && (a_index >= 0) && (a_index < MAXNODES));
        RTREE_ASSERT(a_node->m_count > 0);
        // With 5 branches, taking out index 1 moves branch 4 into slot 1 and leaves 4. Branch
        // order is not kept, so a loop over the node must not simply carry on after this call.
        a_node->m_branch[a_index] = a_node->m_branch[a_node->m_count - 1];
        --a_node->m_count;
    }

    // The branch needing the least growth to take the rectangle, the smaller
    // area winning a tie.
    static int PickBranch(const RTreeRect* a_rect, Node* a_node) {
        RTREE_ASSERT(a_rect && a_node);
        bool first = true;
        float bestIncr = 0, bestArea = 0;
        int best = 0;
        for (int i = 0; i < a_node->m_count; ++i) {
            const RTreeRect* cur = &a_node->m_branch[i].m_rect;
            const float area = RectVolume(cur);
            const RTreeRect combined = CombineRect(a_rect, cur);
            const float increase = RectVolume(&combined) - area;
            // Inserting (12,0)-(13,1) next to A (0,0)-(10,10) and B (20,0)-(22,2): A would grow
            // from 100 to 130, B from 4 to 20, so B wins with 16 against 30. If growth and area
            // both tie, the earlier branch stays.
            if (first || increase < bestIncr || (increase == bestIncr && area < bestArea)) {
                best = i;
                bestArea = area;
                bestIncr = increase;
                first = false;
            }
        }
        return best;
    }

    void SplitNode(Node* a_node, const Branch* a_branch, Node** a_newNode) {
        RTREE_ASSERT(a_node);
        RTREE_ASSERT(a_branch);
        PartitionVars localVars;
        PartitionVars* parVars = &localVars;
        // All seven branches are copied out first, because the node is emptied and refilled in
        // place below.
        GetBranches(a_node, a_branch, parVars);
        ChoosePartition(parVars, MINNODES);
        *a_newNode = AllocNode();
        (*a_newNode)->m_level = a_node->m_level;
        a_node->m_count = 0;
        LoadNodes(a_node, *a_newNode, parVars);
        RTREE_ASSERT((a_node->m_count + (*a_newNode)->m_count) == parVars->m_total);
    }

    static void GetBranches(Node* a_node, const Branch* a_branch, PartitionVars* a_parVars) {
        RTREE_ASSERT(a_node);
        RTREE_ASSERT(a_branch);
        RTREE_ASSERT(a_node->m_count == MAXNODES);
        for (int i = 0; i < MAXNODES; ++i) a_parVars->m_branchBuf[i] = a_node->m_branch[i];
        a_parVars->m_branchBuf[MAXNODES] = *a_branch;
        // The cover of all seven gives PickSeeds its starting bound.
        a_parVars->m_coverSplit = a_parVars->m_branchBuf[0].m_rect;
        for (int i = 1; i < kTotal; ++i)
            a_parVars->m_coverSplit = CombineRect(&a_parVars->m_coverSplit, &a_parVars->m_branchBuf[i].m_rect);
        a_parVars->m_coverSplitArea = RectVolume(&a_parVars->m_coverSplit);
    }

    static void ChoosePartition(PartitionVars* a_parVars, int a_minFill) {
        RTREE_ASSERT(a_parVars);
        InitParVars(a_parVars, kTotal, a_minFill);
        PickSeeds(a_parVars);
        // The loop ends when everything is placed or one group reaches 7 - 2 = 5, at which point
        // the rest is owed to the other group.
        while (((a_parVars->m_count[0] + a_parVars->m_count[1]) < a_parVars->m_total) &&
               (a_parVars->m_count[0] < (a_parVars->m_total - a_parVars->m_minFill)) &&
               (a_parVars->m_count[1] < (a_parVars->m_total - a_parVars->m_minFill))) {
            // Differences are made non-negative below, so -1 lets the first unplaced branch be
            // taken.
            float biggestDiff = -1;
            int chosen = 0, betterGroup = 0;
            for (int index = 0; index < a_parVars->m_total; ++index) {
                if (a_parVars->m_partition[index] != -1) continue;
                const RTreeRect* curRect = &a_parVars->m_branchBuf[index].m_rect;
                const RTreeRect rect0 = CombineRect(curRect, &a_parVars->m_cover[0]);
                const RTreeRect rect1 = CombineRect(curRect, &a_parVars->m_cover[1]);
                const float growth0 = RectVolume(&rect0) - a_parVars->m_area[0];
                const float growth1 = RectVolume(&rect1) - a_parVars->m_area[1];
                // Growths of 4 and 10 give 6 and group 0; growths of 9 and 2 give -7, turned into
                // 7 and group 1. The branch with the largest difference goes first, since placing
                // it badly would cost the most.
                float diff = growth1 - growth0;
                int group = 0;
                if (diff < 0) {
                    group = 1;
                    diff = -diff;
                }
                if (diff > biggestDiff) {
                    biggestDiff = diff;
                    chosen = index;
                    betterGroup = group;
                } else if (diff == biggestDiff && a_parVars->m_count[group] < a_parVars->m_count[betterGroup]) {
                    // On an equal difference the candidate whose preferred group is smaller so far
                    // takes over, which evens out the halves.
                    chosen = index;
                    betterGroup = group;
                }
            }
            Classify(chosen, betterGroup, a_parVars);
        }
        if ((a_parVars->m_count[0] + a_parVars->m_count[1]) < a_parVars->m_total) {
            // With groups of 5 and 1, the last branch goes to group 1 whatever it costs, giving 5
            // and 2 and keeping the minimum fill.
            const int group = a_parVars->m_count[0] >= a_parVars->m_total - a_parVars->m_minFill ? 1 : 0;
            for (int index = 0; index < a_parVars->m_total; ++index)
                if (a_parVars->m_partition[index] == -1) Classify(index, group, a_parVars);
        }
        RTREE_ASSERT((a_parVars->m_count[0] + a_parVars->m_count[1]) == a_parVars->m_total);
        RTREE_ASSERT((a_parVars->m_count[0] >= a_parVars->m_minFill) &&
                     (a_parVars->m_count[1] >= a_parVars->m_minFill));
    }

    static void InitParVars(PartitionVars* a_parVars, int a_maxRects, int a_minFill) {
        RTREE_ASSERT(a_parVars);
        // Only the counts need clearing for the covers: a count of 0 tells Classify to set a cover
        // instead of widening it.
        a_parVars->m_count[0] = a_parVars->m_count[1] = 0;
        a_parVars->m_area[0] = a_parVars->m_area[1] = 0;
        a_parVars->m_total = a_maxRects;
        a_parVars->m_minFill = a_minFill;
        for (int index = 0; index < a_maxRects; ++index) a_parVars->m_partition[index] = -1;
    }

    // The pair wasting the most area when combined seeds the two groups; the
    // first of equal pairs wins.
    static void PickSeeds(PartitionVars* a_parVars) {
        int seed0 = 0, seed1 = 1;
        float area[kTotal];
        for (int index = 0; index < a_parVars->m_total; ++index)
            area[index] = RectVolume(&a_parVars->m_branchBuf[index].m_rect);
        // Waste can be negative: two identical unit squares give 1 - 1 - 1 = -1. The bound
        // therefore starts below minus the whole cover's area instead of at 0.
        float worst = -a_parVars->m_coverSplitArea - 1;
        for (int indexA = 0; indexA < a_parVars->m_total - 1; ++indexA)
            for (int indexB = indexA + 1; indexB < a_parVars->m_total; ++indexB) {
                const RTreeRect oneRect =
                    CombineRect(&a_parVars->m_branchBuf[indexA].m_rect, &a_parVars->m_branchBuf[indexB].m_rect);
                // Unit squares at (0,0) and (9,0) combine to an area of 10 and waste 10 - 1 - 1 =
                // 8, so far-apart branches end up as seeds of different groups.
                const float waste = RectVolume(&oneRect) - area[indexA] - area[indexB];
                if (waste > worst) {
                    worst = waste;
                    seed0 = indexA;
                    seed1 = indexB;
                }
            }
        Classify(seed0, 0, a_parVars);
        Classify(seed1, 1, a_parVars);
    }

    static void Classify(int a_index, int a_group, PartitionVars* a_parVars) {
        RTREE_ASSERT(a_parVars);
        // A branch placed twice would be counted twice and upset the totals that end the loop in
        // ChoosePartition.
        RTREE_ASSERT(a_parVars->m_partition[a_index] == -1);
        a_parVars->m_partition[a_index] = a_group;
        if (a_parVars->m_count[a_group] == 0)
            a_parVars->m_cover[a_group] = a_parVars->m_branchBuf[a_index].m_rect;
        else
            a_parVars->m_cover[a_group] =
                CombineRect(&a_parVars->m_branchBuf[a_index].m_rect, &a_parVars->m_cover[a_group]);
        // Stored so that the growth of each candidate is measured against the group's current
        // area.
        a_parVars->m_area[a_group] = RectVolume(&a_parVars->m_cover[a_group]);
        ++a_parVars->m_count[a_group];
    }

    void LoadNodes(Node* a_nodeA, Node* a_nodeB, PartitionVars* a_parVars) {
        RTREE_ASSERT(a_nodeA);
        RTREE_ASSERT(a_nodeB);
        RTREE_ASSERT(a_parVars);
        for (int index = 0; index < a_parVars->m_total; ++index) {
            const int p = a_parVars->m_partition[index];
            RTREE_ASSERT(a_parVars->m_partition[index] == 0 || a_parVars->m_partition[index] == 1);
            // Both nodes start empty and get at most 5 branches, so AddBranch never has to split
            // and null is enough.
            AddBranch(&a_parVars->m_branchBuf[index], p == 0 ? a_nodeA : a_nodeB, nullptr);
        }
    }

    // False when found and removed. Under-filled nodes on the way are taken
    // out of the tree and gathered for reinsertion.
    bool RemoveRectRec(const RTreeRect* a_rect, const DATATYPE& a_id, Node* a_node, Node** a_gathered,
                       int* a_gatheredCount) {
        RTREE_ASSERT(a_rect && a_node && a_gathered);
        RTREE_ASSERT(a_node->m_level >= 0);
        if (a_node->IsInternalNode()) {
            for (int index = 0; index < a_node->m_count; ++index) {
                // The rectangle only steers the descent; in the leaf the data alone decides. A
                // rectangle that no longer overlaps the branches above the entry leaves it
                // unfound.
                if (!RTreeOverlap(a_rect, &a_node->m_branch[index].m_rect)) continue;
                Node* child = a_node->m_branch[index].m_child;
                // Sibling rectangles may overlap, so a miss in one child does not end the search
                // and the next candidate is tried.
                if (RemoveRectRec(a_rect, a_id, child, a_gathered, a_gatheredCount)) continue;
                if (child->m_count >= MINNODES) {
                    // The cover is rebuilt on the way back up, so the rectangles shrink with the
                    // removal and later searches can skip more.
                    a_node->m_branch[index].m_rect = NodeCover(child);
                } else {
                    RTREE_ASSERT(*a_gatheredCount < kMaxHeight);
                    // A child left with fewer than 2 branches is unhooked with what remains in it.
                    // This node may then fall short as well and be gathered by its own parent; the
                    // root is exempt.
                    a_gathered[(*a_gatheredCount)++] = child;
                    DisconnectBranch(a_node, index);
                }
                return false;
            }
            return true;
        }
        for (int index = 0; index < a_node->m_count; ++index)
            if (a_node->m_branch[index].m_data == a_id) {
                // Only the first match goes; another entry with the same data in this tree stays.
                DisconnectBranch(a_node, index);
                return false;
            }
        return true;
    }

    Node* AllocNode() {
        Node* node;
        if (m_freeList) {
            node = m_freeList;
            // The link to the next free node was stored in the node's own bytes by FreeNode and
            // must be read before the count and level are reset.
            std::memcpy(&m_freeList, static_cast<const void*>(node), sizeof m_freeList);
        } else {
            if (m_blockCount == 0 || m_usedInLastBlock == m_nodesPerBlock) {
                // Only the array of block pointers is reallocated. The nodes themselves never
                // move, so child pointers and the root stay valid as the pool grows.
                Node** blocks = new Node*[m_blockCount + 1];
                for (int i = 0; i < m_blockCount; ++i) blocks[i] = m_blocks[i];
                blocks[m_blockCount] = new Node[m_nodesPerBlock];
                delete[] m_blocks;
                m_blocks = blocks;
                ++m_blockCount;
                m_usedInLastBlock = 0;
            }
            node = &m_blocks[m_blockCount - 1][m_usedInLastBlock++];
        }
        node->m_count = 0;
        // The caller has to set a real level; -1 trips the level assertions if that is forgotten.
        node->m_level = -1;
        return node;
    }

    // Back to the free list, linked through the node's first word.
    void FreeNode(Node* a_node) {
        RTREE_ASSERT(a_node);
        // This overwrites the start of the node, including its count, so the caller must have
        // finished reading it.
        std::memcpy(static_cast<void*>(a_node), &m_freeList, sizeof m_freeList);
        m_freeList = a_node;
    }

    void OutlineRect(const RTreeRect& r, uint32_t colour) {
        struct V {
            float x, y, z;
            uint32_t colour;
        };
        // Four edges of two vertices each make the 8, and the 16 matches the size of V, so a
        // change to V has to be carried over here.
        V* v = static_cast<V*>(Graphics::AllocVerts(PRIM_LINELIST, nullptr, 16, 8));
        // Without vertex space this outline is left out.
        if (!v) return;
        const float xs[4] = {r.m_min[0], r.m_max[0], r.m_max[0], r.m_min[0]};
        const float ys[4] = {r.m_min[1], r.m_min[1], r.m_max[1], r.m_max[1]};
        for (int i = 0; i < 4; ++i) {
            // The modulo closes the loop: the last edge runs from corner 3 back to corner 0.
            const int j = (i + 1) % 4;
            v[2 * i] = V{xs[i], ys[i], 0.0f, colour};
            v[2 * i + 1] = V{xs[j], ys[j], 0.0f, colour};
        }
    }

    static bool Covers(const RTreeRect& outer, const RTreeRect& inner) {
        // Exact comparison works because covers are made by picking existing minimum and maximum
        // values, with no arithmetic that could round.
        return outer.m_min[0] <= inner.m_min[0] && outer.m_min[1] <= inner.m_min[1] &&
               outer.m_max[0] >= inner.m_max[0] && outer.m_max[1] >= inner.m_max[1];
    }

    static void CheckNode(const Node* node, bool isRoot, std::string* why) {
        if (!why->empty()) return;
        if (node->m_count < 0 || node->m_count > MAXNODES)
            *why = "node with " + std::to_string(node->m_count) + " branches";
        else if (!isRoot && node->m_count < MINNODES)
            *why = "non-root node with " + std::to_string(node->m_count) + " branches";
        else if (isRoot && node->IsInternalNode() && node->m_count < 2)
            *why = "internal root with fewer than two branches";
        // An empty leaf root is sound and ends here.
        if (!why->empty() || node->IsLeaf()) return;
        for (int i = 0; i < node->m_count && why->empty(); ++i) {
            const Node* child = node->m_branch[i].m_child;
            if (!child) {
                *why = "internal branch without child";
            } else if (child->m_level != node->m_level - 1) {
                *why = "child at level " + std::to_string(child->m_level) + " under level " +
                       std::to_string(node->m_level);
            } else if (child->m_count > 0 && !Covers(node->m_branch[i].m_rect, NodeCover(child))) {
                *why = "branch rectangle does not cover its child";
            } else {
                // Reached only when the child is exactly one level lower, so the recursion is
                // bound to end at level 0 even in a damaged tree.
                CheckNode(child, false, why);
            }
        }
    }

    static int CountNode(const Node* node) {
        if (node->IsLeaf()) return node->m_count;
        int n = 0;
        for (int i = 0; i < node->m_count; ++i) n += CountNode(node->m_branch[i].m_child);
        return n;
    }

    int m_nodesPerBlock;
    Node** m_blocks = nullptr;
    int m_blockCount = 0;
    // Earlier blocks are fully handed out, so this one counter is enough to find the next unused
    // node.
    int m_usedInLastBlock = 0;
    // Nodes given back by removals, reused before any block is touched; the most recently freed
    // comes out first.
    Node* m_freeList = nullptr;
};
