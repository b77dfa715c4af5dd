// The in-memory classes of the UI layers: a UI layer is a tree of flex
// panels (containers, each owning one layout node of the node table) whose
// leaves are instances, sprites, sequences and texts placed on the UI layer's
// room layer. This header holds the containers, the UI layer and the panel,
// the flex properties they apply to their nodes and the element base; the
// four leaf kinds are in UILayerElements.h.
//
// Ownership: the global list owns the UI layers; a panel is owned by the
// context of its layout node and destroyed when the node is deleted; a
// container owns its elements and deletes them in reverse order; layout nodes
// are owned by the node table. Containers never free their own node.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Assert.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerRecords.h"
#include "runtime/graphics/ColourConversions.h"

class CLayer;
class ZVObjectBase;
struct RefDynamicArrayOfRValue;

namespace kt::uilayer {

class ElementStructReader;
class UILayerElement;
class UILayerFlexPanel;

// A style length as the records and the layout engine number its unit.
struct FlexValue {
    enum Unit : uint32_t { kUndefined = 0, kPoint = 1, kPercent = 2, kAuto = 3 };
    float value = 0;
    uint32_t unit = kUndefined;

    // Dispatches the value to the handler of its unit when the last switch
    // made from it goes: `v.if_point(...).if_percent(...)`. A unit above 3
    // calls nothing; a unit without a handler is a fault of the data, which
    // the chunk check refuses before anything is built.
    class Switch {
    public:
        explicit Switch(const FlexValue& v);
        Switch(Switch&& other) noexcept;
        Switch(const Switch&) = delete;
        Switch& operator=(const Switch&) = delete;
        Switch& operator=(Switch&&) = delete;
        ~Switch();
        Switch if_point(std::function<void(float)> fn) &&;
        Switch if_percent(std::function<void(float)> fn) &&;
        Switch if_auto(std::function<void()> fn) &&;
        Switch if_undefined(std::function<void()> fn) &&;

    private:
        float m_number;
        uint32_t m_unit;
        bool m_active = true;
        std::function<void(float)> m_point, m_percent;
        std::function<void()> m_auto, m_undefined;
    };
    Switch if_point(std::function<void(float)> fn) const { return Switch(*this).if_point(std::move(fn)); }
    Switch if_percent(std::function<void(float)> fn) const { return Switch(*this).if_percent(std::move(fn)); }
    Switch if_auto(std::function<void()> fn) const { return Switch(*this).if_auto(std::move(fn)); }
    Switch if_undefined(std::function<void()> fn) const { return Switch(*this).if_undefined(std::move(fn)); }
};
static_assert(sizeof(FlexValue) == 8, "a record's FlexValue is 8 bytes");

// How a container lays out its children: the 64 bytes of the record kept as
// they stand (the enumerations in the layout engine's numbering).
struct ContainerFlexProperties {
    int32_t alignItems = 4;
    int32_t flexDirection = 0;
    int32_t flexWrap = 0;
    int32_t alignContent = 1;
    float rowGap = 0;
    float columnGap = 0;
    FlexValue paddingLeft, paddingRight, paddingTop, paddingBottom;
    int32_t justifyContent = 0;
    // Also the direction of the whole layout pass of a UI layer.
    int32_t layoutDirection = 0;

    ContainerFlexProperties() = default;
    explicit ContainerFlexProperties(const uint8_t* record);
    void apply_flex_properties_to_node(YGNode* node) const;
};
static_assert(sizeof(ContainerFlexProperties) == records::kContainerPropsSize, "container properties are 64 bytes");

// The nine anchor points of a box, and Custom (no placement rule: placed as TopLeft).
enum class Origin : int32_t {
    TopLeft = 0,
    TopCentre = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCentre = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCentre = 7,
    BottomRight = 8,
    Custom = 9,
};

// How a leaf sits in its container's box.
struct InstanceFlexProperties {
    bool visible = true;
    int32_t anchor = 0;  // an Origin value
    bool stretchWidth = false;
    bool stretchHeight = false;
    bool tileHorizontal = false;
    bool tileVertical = false;
    bool keepAspect = false;

    InstanceFlexProperties() = default;
    explicit InstanceFlexProperties(const uint8_t* record);
    // From the flex keys of an element struct.
    explicit InstanceFlexProperties(ElementStructReader& reader);
    // Adds the flex keys to a struct.
    void serialise(ZVObjectBase* out) const;
    bool stretches() const { return stretchWidth || stretchHeight; }
};

class UILayerBase {
public:
    virtual ~UILayerBase() = default;
};

// What a UI layer is to the rooms: it makes and removes its room layer and
// lays itself out.
class UILayerRoot : public UILayerBase {
public:
    virtual void create_layer(int32_t depth) = 0;
    virtual void destroy_layer() = 0;
    virtual void layout(const tagZVRECT& rect, int32_t flags) = 0;
};

class UILayerChild : public UILayerBase {};

// A node of the tree with content: its layout node and its own leaves. Child
// panels are the children of the layout node, found through the node table.
class UILayerContainer : public UILayerBase {
public:
    ~UILayerContainer() override;
    UILayerContainer(const UILayerContainer&) = delete;
    UILayerContainer& operator=(const UILayerContainer&) = delete;

    virtual bool is_ui_layer() const = 0;

    YGNode* get_flexnode() const { return m_node; }
    bool get_clip_content() const { return m_clipContent; }
    const std::vector<std::unique_ptr<UILayerElement>>& elements() const { return m_elements; }
    void add_element(std::unique_ptr<UILayerElement> element);

    // Every child panel first (depth first), then the own leaves, on the room
    // layer; a container whose node has display none is then hidden.
    void create_elements(CLayer* layer, bool createNow);
    // Shows or hides the room content of the subtree (a node with display
    // none stays hidden).
    void set_visibility(bool visible);
    // Calls fn with each child panel, in child order.
    void visit_children(const std::function<void(UILayerFlexPanel&)>& fn) const;
    // A new array value (released first) of the own leaves' structs, in order.
    void serialise_elements(RValue* out) const;
    // Shifts the creation order of every own leaf.
    void set_creation_order(int32_t delta);
    // The largest creation order of the own leaves; 0 when none is above 0.
    int32_t get_max_creation_order() const;
    // Childless nodes are measured from their leaves at every layout; nodes
    // with children are sized by them.
    void layout_prepare();
    // Places the subtree inside the parent's box (inclusive rectangles).
    void position(const tagZVRECT& parentBox, const tagZVRECT& clip, bool clipped);
    // The measure callback of a childless container's node.
    static YGSize measure_node(const YGNode* node, float width, YGMeasureMode widthMode, float height,
                               YGMeasureMode heightMode);

protected:
    // Builds from a record: a new registered node, appended last under the
    // parent's node when there is a parent, then the children.
    UILayerContainer(UILayerContainer* parent, const records::NodeRecord& record);
    // Adopts an existing node and builds one leaf per element struct.
    UILayerContainer(YGNode* node, RefDynamicArrayOfRValue* elements);

    void set_clip_content(bool clip) { m_clipContent = clip; }

private:
    void build_children(const records::NodeRecord& record);

    std::vector<std::unique_ptr<UILayerElement>> m_elements;
    YGNode* m_node = nullptr;
    bool m_clipContent = false;
};

class UILayer : public UILayerRoot, public UILayerContainer, public ContainerFlexProperties {
public:
    // Draw spaces of the record, and the room layer flags they give.
    static constexpr int32_t kGuiSpace = 1;
    static constexpr int32_t kViewSpace = 2;

    // Builds the layer and its whole subtree from a node record of type 0.
    explicit UILayer(const records::NodeRecord& record);
    ~UILayer() override;

    void create_layer(int32_t depth) override;
    void destroy_layer() override;
    void layout(const tagZVRECT& rect, int32_t flags) override;
    bool is_ui_layer() const override { return true; }

    YGNode* get_flexpanel_node() const { return get_flexnode(); }
    const std::string& get_name() const { return m_name; }
    // 1 GUI space, 2 view space.
    int32_t get_drawspace() const { return m_drawSpace; }
    // The draw-space flags of its room layer (4 GUI, 2 view).
    int32_t get_layer_flags() const;
    CLayer* get_layer() const { return m_layer; }
    bool is_visible() const { return m_visible; }
    bool is_laid_out() const { return m_laidOut; }
    const tagZVRECT& last_rect() const { return m_lastRect; }
    int32_t last_flags() const { return m_lastFlags; }
    float get_xoffset() const { return m_xoffset; }
    float get_yoffset() const { return m_yoffset; }
    void set_xoffset(float x) { m_xoffset = x; }
    void set_yoffset(float y) { m_yoffset = y; }

private:
    std::string m_name;
    int32_t m_drawSpace = kGuiSpace;
    bool m_visible = false;
    bool m_laidOut = false;
    CLayer* m_layer = nullptr;
    tagZVRECT m_lastRect{0, 0, 0, 0};
    int32_t m_lastFlags = 0;
    float m_xoffset = 0, m_yoffset = 0;
};

// A panel of a UI layer: a container under a parent, with its own item style.
class UILayerFlexPanel : public UILayerChild, public UILayerContainer {
public:
    // The panel's item style from the record, in record order.
    struct ItemProperties {
        FlexValue width, height, minWidth, minHeight, maxWidth, maxHeight;
        FlexValue positionLeft, positionRight, positionTop, positionBottom;
        int32_t clipContent = 0;
        int32_t positionType = 0;
        int32_t alignSelf = 0;
        FlexValue marginLeft, marginRight, marginTop, marginBottom;
        float flexGrow = 0;
        float flexShrink = 0;
    };
    static_assert(sizeof(ItemProperties) == 132, "a panel record's item properties are bytes 4 to 135");

    // Builds a panel under the parent from a node record of type 1; only the
    // layout tree holds it.
    UILayerFlexPanel(UILayerContainer* parent, const records::NodeRecord& record);
    // Wraps a node the flexpanel built-ins made, with leaves from element
    // structs (null: none) and a clip flag; the caller links the node to it.
    UILayerFlexPanel(YGNode* node, RefDynamicArrayOfRValue* elements, bool clip);

    bool is_ui_layer() const override { return false; }
    const ItemProperties& item_properties() const { return m_item; }

private:
    ItemProperties m_item{};
};

}  // namespace kt::uilayer
