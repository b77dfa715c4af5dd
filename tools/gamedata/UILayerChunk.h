// Writer of the UI layer chunk ("UILR"): a list of UI layer records, each a
// tree of panel records whose leaves are instance, sequence, sprite and text
// records. Every record lies inside the chunk; names and texts go to the
// string chunk. The defaults are the layout engine's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

// A length: unit 0 undefined, 1 point, 2 percent, 3 auto.
struct UIFlexValue {
    float value = 0;
    uint32_t unit = 0;
};
inline UIFlexValue uiPoints(float v) { return {v, 1}; }
inline UIFlexValue uiPercent(float v) { return {v, 2}; }
inline UIFlexValue uiAuto() { return {0, 3}; }

// How a container lays out its children (enumerations as the layout engine numbers them).
struct UIContainerProps {
    int32_t alignItems = 4;     // stretch
    int32_t flexDirection = 0;  // column
    int32_t flexWrap = 0;
    int32_t alignContent = 1;  // flex-start
    float rowGap = 0;
    float columnGap = 0;
    UIFlexValue paddingLeft, paddingRight, paddingTop, paddingBottom;
    int32_t justifyContent = 0;
    int32_t layoutDirection = 0;
};

// A panel's own style (edges in the record's order: left, right, top, bottom).
struct UIPanelProps {
    UIFlexValue width = uiAuto(), height = uiAuto();
    UIFlexValue minWidth, minHeight, maxWidth, maxHeight;
    UIFlexValue positionLeft, positionRight, positionTop, positionBottom;
    bool clipContent = false;
    int32_t positionType = 1;  // relative
    int32_t alignSelf = 0;     // auto
    UIFlexValue marginLeft = uiPoints(0), marginRight = uiPoints(0), marginTop = uiPoints(0),
                marginBottom = uiPoints(0);
    float flexGrow = 0;
    float flexShrink = 0;
};

// How a leaf sits in its box.
struct UIElementFlex {
    bool visible = true;
    int32_t anchor = 0;
    bool stretchWidth = false, stretchHeight = false;
    bool tileHorizontal = false, tileVertical = false;
    bool keepAspect = false;
};

struct UIInstanceLeaf {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t instanceId = -1;
    int32_t creationCode = -1;
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
    int32_t preCreateCode = -1;
};

// A sprite or a sequence leaf.
struct UIAssetLeaf {
    std::optional<std::string> name;
    int32_t index = 0;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float frame = 0;  // image index, or head position
    float angle = 0;
};

struct UITextLeaf {
    std::optional<std::string> name;
    int32_t x = 0, y = 0;
    int32_t font = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float originX = 0, originY = 0;
    std::optional<std::string> text;
    int32_t alignment = 0;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    float frameWidth = 0, frameHeight = 0;
    bool wrap = false;
    bool wrapMode = false;
    int32_t origin = 0;
};

// A child record of a container.
struct UINode {
    enum Type : uint32_t { kPanel = 1, kInstance = 3, kSequence = 4, kSprite = 5, kText = 6 };
    uint32_t type = kPanel;  // any other type writes a bare head
    // Panels.
    std::optional<std::string> name;
    UIPanelProps item;
    UIContainerProps container;
    std::vector<UINode> children;
    // Leaves.
    UIInstanceLeaf instance;
    UIAssetLeaf asset;
    UITextLeaf text;
    UIElementFlex flex;
};

struct UILayerRecord {
    std::optional<std::string> name = std::string("UILayer");
    uint32_t drawSpace = 1;  // 1 GUI, 2 view
    bool visible = true;
    UIContainerProps container;
    std::vector<UINode> children;
};

struct UILayerChunk {
    std::vector<UILayerRecord> layers;
};

// Leaf and panel makers for fixtures.
UINode uiPanel(std::vector<UINode> children, UIPanelProps item = {}, UIContainerProps container = {});
UINode uiSprite(int32_t sprite, UIElementFlex flex = {});
UINode uiSequence(int32_t sequence, UIElementFlex flex = {});
UINode uiText(const std::string& text, int32_t font = 0, UIElementFlex flex = {});
UINode uiInstance(int32_t object, UIElementFlex flex = {});

// Writes the whole "UILR" chunk.
void writeUILayerChunk(GameDataWriter& w, const UILayerChunk& chunk);

}  // namespace gamedata
