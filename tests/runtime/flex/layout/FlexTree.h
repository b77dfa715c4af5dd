// A tree of named flex nodes for the layout tests: nodes are made on a
// configuration of the test's own rounding scale, added under a parent by
// name, and freed with the tree; and the table form of the layout tests, a
// tree with the boxes its layout must give.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/flex/layout/FlexApi.h"

namespace kt::flex::test {

class FlexTree {
public:
    explicit FlexTree(float scale = 1.0f) : config_(YGConfigNew()) { YGConfigSetPointScaleFactor(config_, scale); }
    ~FlexTree() {
        for (YGNode* n : nodes_) YGNodeFree(n);
        YGConfigFree(config_);
    }
    FlexTree(const FlexTree&) = delete;
    FlexTree& operator=(const FlexTree&) = delete;

    // A new node, appended to `parent`'s children when one is named.
    YGNode* Add(const std::string& name, const std::string& parent = "") {
        YGNode* n = YGNodeNewWithConfig(config_);
        nodes_.push_back(n);
        named_[name] = n;
        if (!parent.empty()) {
            YGNode* p = named_.at(parent);
            YGNodeInsertChild(p, n, YGNodeGetChildCount(p));
        }
        return n;
    }
    YGNode* operator[](const std::string& name) const { return named_.at(name); }
    YGConfig* config() const { return config_; }

private:
    YGConfig* config_;
    std::vector<YGNode*> nodes_;
    std::map<std::string, YGNode*> named_;
};

struct Box {
    float left, top, width, height;
    bool operator==(const Box&) const = default;
};

inline Box BoxOf(const YGNode* n) {
    return Box{YGNodeLayoutGetLeft(n), YGNodeLayoutGetTop(n), YGNodeLayoutGetWidth(n), YGNodeLayoutGetHeight(n)};
}

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}

inline constexpr float kNone = NAN;

struct Expected {
    const char* node;
    Box box;
};

struct BoxCase {
    const char* name;
    void (*build)(FlexTree&);
    std::vector<Expected> boxes;
    float width = kNone;  // given to the layout of "root"
    float height = kNone;
    float scale = 1;
};

inline void Row(YGNode* n) { YGNodeStyleSetFlexDirection(n, YGFlexDirection::Row); }
inline void Size(YGNode* n, float w, float h) {
    if (!std::isnan(w)) YGNodeStyleSetWidth(n, w);
    if (!std::isnan(h)) YGNodeStyleSetHeight(n, h);
}
// A row root of the given size holding leaves of the given widths.
inline YGNode* RowOfWidths(FlexTree& t, float w, float h, std::vector<float> widths) {
    YGNode* root = t.Add("root");
    Row(root);
    Size(root, w, h);
    const char* names[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < widths.size(); ++i) Size(t.Add(names[i], "root"), widths[i], kNone);
    return root;
}

// Lays the case's tree out from "root" and compares each listed box.
inline void ExpectBoxes(const BoxCase& c) {
    FlexTree tree(c.scale);
    c.build(tree);
    YGNodeCalculateLayout(tree["root"], c.width, c.height, YGDirection::LTR);
    for (const Expected& e : c.boxes) {
        SCOPED_TRACE(e.node);
        const Box got = BoxOf(tree[e.node]);
        EXPECT_NEAR(got.left, e.box.left, 1e-3);
        EXPECT_NEAR(got.top, e.box.top, 1e-3);
        EXPECT_NEAR(got.width, e.box.width, 1e-3);
        EXPECT_NEAR(got.height, e.box.height, 1e-3);
    }
}

// The test's name: the case's.
inline std::string BoxCaseName(const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; }

}  // namespace kt::flex::test
