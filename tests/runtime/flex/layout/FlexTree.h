// A tree of named flex nodes for the layout tests: nodes are made on a
// configuration of the test's own rounding scale, added under a parent by
// name, and freed with the tree.
#pragma once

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

}  // namespace kt::flex::test
