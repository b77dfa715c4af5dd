// The flex layout of whole trees: 100, 200 and 1,000 nodes of rows and
// columns nested four wide, with fixed, percent and growing sizes, laid out
// cold (every cache emptied) and again after one leaf changed. The UI layers
// lay a tree of about 200 nodes out every frame; the aim is under 0.3 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/flex/layout/FlexApi.h"

namespace {

constexpr int32_t kFanOut = 4;
constexpr float kRootWidth = 1280;
constexpr float kRootHeight = 720;

// A tree of `count` nodes made breadth first: every container gets up to
// kFanOut children; rows and columns alternate by depth.
class BenchTree {
public:
    explicit BenchTree(int32_t count) : config_(YGConfigNew()) {
        root_ = Make();
        YGNodeStyleSetFlexDirection(root_, YGFlexDirection::Row);
        std::deque<std::pair<YGNode*, int32_t>> open{{root_, 0}};
        while (int32_t(nodes_.size()) < count && !open.empty()) {
            auto [parent, depth] = open.front();
            open.pop_front();
            for (int32_t i = 0; i < kFanOut && int32_t(nodes_.size()) < count; ++i) {
                YGNode* n = Make();
                Style(n, int32_t(nodes_.size()), depth + 1);
                YGNodeInsertChild(parent, n, YGNodeGetChildCount(parent));
                open.emplace_back(n, depth + 1);
            }
        }
        for (YGNode* n : nodes_)
            if (YGNodeGetChildCount(n) == 0) leaves_.push_back(n);
    }
    ~BenchTree() {
        for (YGNode* n : nodes_) YGNodeFree(n);
        YGConfigFree(config_);
    }
    BenchTree(const BenchTree&) = delete;
    BenchTree& operator=(const BenchTree&) = delete;

    YGNode* root() const { return root_; }
    const std::vector<YGNode*>& leaves() const { return leaves_; }
    void Layout() const { YGNodeCalculateLayout(root_, kRootWidth, kRootHeight, YGDirection::LTR); }
    // Empties every cache (each leaf marks its path to the root).
    void MakeCold() const {
        for (YGNode* n : leaves_) YGNodeMarkDirty(n);
    }

private:
    YGNode* Make() {
        YGNode* n = YGNodeNewWithConfig(config_);
        nodes_.push_back(n);
        return n;
    }
    static void Style(YGNode* n, int32_t index, int32_t depth) {
        YGNodeStyleSetFlexDirection(n, depth % 2 ? YGFlexDirection::Column : YGFlexDirection::Row);
        YGNodeStyleSetPadding(n, YGEdge::All, 2);
        switch (index % 4) {
            case 0:
                YGNodeStyleSetFlexGrow(n, 1);
                break;
            case 1:
                YGNodeStyleSetWidthPercent(n, 20);
                YGNodeStyleSetHeightPercent(n, 30);
                break;
            case 2:
                YGNodeStyleSetWidth(n, 40);
                YGNodeStyleSetHeight(n, 24);
                YGNodeStyleSetMargin(n, YGEdge::All, 3);
                break;
            default:
                YGNodeStyleSetFlexBasisPercent(n, 25);
                YGNodeStyleSetFlexShrink(n, 1);
                YGNodeStyleSetMinWidth(n, 10);
                break;
        }
    }

    YGConfig* config_;
    YGNode* root_ = nullptr;
    std::vector<YGNode*> nodes_;
    std::vector<YGNode*> leaves_;
};

void BM_LayoutCold(benchmark::State& state) {
    BenchTree tree(int32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        tree.MakeCold();
        state.ResumeTiming();
        tree.Layout();
    }
    state.counters["nodes"] = double(state.range(0));
}
BENCHMARK(BM_LayoutCold)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LayoutOneDirtyLeaf(benchmark::State& state) {
    BenchTree tree(int32_t(state.range(0)));
    tree.Layout();
    YGNode* leaf = tree.leaves().back();
    float width = 30;
    for (auto _ : state) {
        width = width == 30 ? 31 : 30;
        YGNodeStyleSetWidth(leaf, width);
        tree.Layout();
    }
}
BENCHMARK(BM_LayoutOneDirtyLeaf)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LayoutClean(benchmark::State& state) {
    BenchTree tree(int32_t(state.range(0)));
    tree.Layout();
    for (auto _ : state) tree.Layout();
}
BENCHMARK(BM_LayoutClean)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
