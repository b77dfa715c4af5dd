// The flex layout of whole trees: 100, 200 and 1,000 nodes of rows and
// columns nested four wide, with fixed, percent and growing sizes, laid out
// cold (every cache emptied) and again after one leaf changed; and the same
// trees wrapping into lines, with gaps and every seventh node out of the flow.
// The UI layers lay a tree of about 200 nodes out every frame; the aim is
// under 0.3 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/flex/layout/FlexApi.h"

namespace {

constexpr int32_t kFanOut = 4;
constexpr float kRootWidth = 1280;
constexpr float kRootHeight = 720;
constexpr int32_t kAbsoluteEvery = 7;

enum class Shape { Nested, Wrapping };

// A tree of `count` nodes made breadth first: every container gets up to
// kFanOut children; rows and columns alternate by depth.
class BenchTree {
public:
    BenchTree(int32_t count, Shape shape) : config_(YGConfigNew()) {
        root_ = Make();
        YGNodeStyleSetFlexDirection(root_, YGFlexDirection::Row);
        if (shape == Shape::Wrapping) Wrap(root_, 0);
        std::deque<std::pair<YGNode*, int32_t>> open{{root_, 0}};
        while (int32_t(nodes_.size()) < count && !open.empty()) {
            auto [parent, depth] = open.front();
            open.pop_front();
            for (int32_t i = 0; i < kFanOut && int32_t(nodes_.size()) < count; ++i) {
                YGNode* n = Make();
                Style(n, int32_t(nodes_.size()), depth + 1);
                if (shape == Shape::Wrapping) Wrap(n, int32_t(nodes_.size()));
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
    static void Wrap(YGNode* n, int32_t index) {
        YGNodeStyleSetFlexWrap(n, YGWrap::Wrap);
        YGNodeStyleSetGap(n, YGGutter::All, 4);
        YGNodeStyleSetAlignContent(n, YGAlign::SpaceBetween);
        if (index % kAbsoluteEvery == 0) {
            YGNodeStyleSetPositionType(n, YGPositionType::Absolute);
            YGNodeStyleSetPositionPercent(n, YGEdge::Left, 10);
            YGNodeStyleSetPosition(n, YGEdge::Bottom, 8);
        }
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

void LayoutCold(benchmark::State& state, Shape shape) {
    BenchTree tree(int32_t(state.range(0)), shape);
    for (auto _ : state) {
        state.PauseTiming();
        tree.MakeCold();
        state.ResumeTiming();
        tree.Layout();
    }
}

void LayoutOneDirtyLeaf(benchmark::State& state, Shape shape) {
    BenchTree tree(int32_t(state.range(0)), shape);
    tree.Layout();
    YGNode* leaf = tree.leaves().back();
    float width = 30;
    for (auto _ : state) {
        width = width == 30 ? 31 : 30;
        YGNodeStyleSetWidth(leaf, width);
        tree.Layout();
    }
}

void BM_LayoutCold(benchmark::State& state) { LayoutCold(state, Shape::Nested); }
BENCHMARK(BM_LayoutCold)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
void BM_LayoutOneDirtyLeaf(benchmark::State& state) { LayoutOneDirtyLeaf(state, Shape::Nested); }
BENCHMARK(BM_LayoutOneDirtyLeaf)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
void BM_WrappingCold(benchmark::State& state) { LayoutCold(state, Shape::Wrapping); }
BENCHMARK(BM_WrappingCold)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
void BM_WrappingOneDirtyLeaf(benchmark::State& state) { LayoutOneDirtyLeaf(state, Shape::Wrapping); }
BENCHMARK(BM_WrappingOneDirtyLeaf)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LayoutClean(benchmark::State& state) {
    BenchTree tree(int32_t(state.range(0)), Shape::Nested);
    tree.Layout();
    for (auto _ : state) tree.Layout();
}
BENCHMARK(BM_LayoutClean)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
