// Containers, UI layers and panels: building them from records, their
// content on the room layer, measuring childless containers, and placing a
// laid-out tree.
#include "runtime/flex/UILayer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/core/support/Console.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/world/Room.h"

namespace kt::uilayer {

namespace {

// GUI offsets equal to this are not set.
constexpr float kNoGUIOffset = 2147483648.0f;
// What an unconstrained axis offers the leaves.
constexpr float kUnbounded = std::numeric_limits<float>::max();

// Takes undefined as a valid unit that sets nothing, so the node keeps the padding it already has.
// The empty handler still has to be there, because Switch asserts that the unit it meets has one.
void SetPadding(YGNode* node, YGEdge edge, const FlexValue& v) {
    v.if_point([=](float p) { YGNodeStyleSetPadding(node, edge, p); })
        .if_percent([=](float p) { YGNodeStyleSetPaddingPercent(node, edge, p); })
        .if_undefined([] {});
}

// The offsets of the panel record's fields after its name.
constexpr uint32_t kItemSize = sizeof(UILayerFlexPanel::ItemProperties);

}  // namespace

// ---- FlexValue::Switch ----------------------------------------------------------

FlexValue::Switch::Switch(const FlexValue& v) : m_number(v.value), m_unit(v.unit) {}

// Hands over the duty to dispatch along with the handlers. Each if_ call returns a new Switch made
// here, so a chain of three calls passes through several objects, and clearing the source's flag
// keeps all but the last from calling a handler.
FlexValue::Switch::Switch(Switch&& other) noexcept
    : m_number(other.m_number),
      m_unit(other.m_unit),
      m_active(other.m_active),
      m_point(std::move(other.m_point)),
      m_percent(std::move(other.m_percent)),
      m_auto(std::move(other.m_auto)),
      m_undefined(std::move(other.m_undefined)) {
    other.m_active = false;
}

// The dispatch happens here, at the end of the full expression that built the chain. For a value
// of 50 in percent, v.if_point(A).if_percent(B) stores both handlers and then calls B(50) at the
// semicolon, so the effect is in place before the next statement. A handler runs inside a
// destructor, so an exception leaving it would end the program.
FlexValue::Switch::~Switch() {
    if (!m_active) return;
    switch (m_unit) {
        case kUndefined:
            KESTOVA_ASSERT(m_undefined);
            if (m_undefined) m_undefined();
            break;
        case kPoint:
            KESTOVA_ASSERT(m_point);
            if (m_point) m_point(m_number);
            break;
        case kPercent:
            KESTOVA_ASSERT(m_percent);
            if (m_percent) m_percent(m_number);
            break;
        case kAuto:
            KESTOVA_ASSERT(m_auto);
            if (m_auto) m_auto();
            break;
        default:
            break;
    }
}

// Callable on a temporary only, which keeps a chain within one expression. Each unit takes one
// handler per chain, and a second one for the same unit trips the assert. The other three if_
// methods work alike.
FlexValue::Switch FlexValue::Switch::if_point(std::function<void(float)> fn) && {
    KESTOVA_ASSERT(!m_point);
    m_point = std::move(fn);
    return std::move(*this);
}

FlexValue::Switch FlexValue::Switch::if_percent(std::function<void(float)> fn) && {
    KESTOVA_ASSERT(!m_percent);
    m_percent = std::move(fn);
    return std::move(*this);
}

FlexValue::Switch FlexValue::Switch::if_auto(std::function<void()> fn) && {
    KESTOVA_ASSERT(!m_auto);
    m_auto = std::move(fn);
    return std::move(*this);
}

FlexValue::Switch FlexValue::Switch::if_undefined(std::function<void()> fn) && {
    KESTOVA_ASSERT(!m_undefined);
    m_undefined = std::move(fn);
    return std::move(*this);
}

// ---- flex properties -----------------------------------------------------------

ContainerFlexProperties::ContainerFlexProperties(const uint8_t* record) {
    // Copies the record's bytes over the whole object, so the order and size of the fields are the
    // record format itself. Adding, moving or resizing a field, or giving the struct a virtual
    // method, would break the reading of records.
    std::memcpy(static_cast<void*>(this), record, sizeof(ContainerFlexProperties));
}

// Writes the kept properties into the layout node. The layout engine reads its own node style, so
// a later change to these fields has no effect on the children's arrangement until this is called
// again.
void ContainerFlexProperties::apply_flex_properties_to_node(YGNode* node) const {
    YGNodeStyleSetAlignItems(node, YGAlign(alignItems));
    YGNodeStyleSetFlexDirection(node, YGFlexDirection(flexDirection));
    YGNodeStyleSetFlexWrap(node, YGWrap(flexWrap));
    YGNodeStyleSetAlignContent(node, YGAlign(alignContent));
    YGNodeStyleSetGap(node, YGGutter::Row, rowGap);
    YGNodeStyleSetGap(node, YGGutter::Column, columnGap);
    SetPadding(node, YGEdge::Left, paddingLeft);
    SetPadding(node, YGEdge::Right, paddingRight);
    SetPadding(node, YGEdge::Top, paddingTop);
    SetPadding(node, YGEdge::Bottom, paddingBottom);
    YGNodeStyleSetJustifyContent(node, YGJustify(justifyContent));
    YGNodeStyleSetDirection(node, YGDirection(layoutDirection));
}

// Reads seven consecutive 32-bit integers, 28 bytes in all. The flags are compared with zero
// rather than copied, so any non-zero integer counts as true; the anchor is kept as the number it
// is, without a range check.
InstanceFlexProperties::InstanceFlexProperties(const uint8_t* record)
    : visible(records::ReadI32(record) != 0),
      anchor(records::ReadI32(record + 4)),
      stretchWidth(records::ReadI32(record + 8) != 0),
      stretchHeight(records::ReadI32(record + 12) != 0),
      tileHorizontal(records::ReadI32(record + 16) != 0),
      tileVertical(records::ReadI32(record + 20) != 0),
      keepAspect(records::ReadI32(record + 24) != 0) {}

// ---- containers ----------------------------------------------------------------

UILayerContainer::UILayerContainer(UILayerContainer* parent, const records::NodeRecord& record)
    : m_node(FLEXPANEL_Create_Node(this)) {
    KESTOVA_ASSERT(m_node != nullptr);
    // The index is the parent's present child count, so the node goes in last and layout order
    // follows record order. A UI layer passes no parent and its node stays a root.
    if (parent && m_node) YGNodeInsertChild(parent->m_node, m_node, YGNodeGetChildCount(parent->m_node));
    // The subtree is built inside the base constructor, before the body of the UILayer or
    // UILayerFlexPanel constructor runs. Nothing reached from here may rely on the derived part of
    // this object, such as the panel's item style or the layer's name.
    build_children(record);
}

// Pops from the back because std::vector does not promise in which order it destroys its elements,
// and the leaves have to go last to first.
UILayerContainer::~UILayerContainer() {
    while (!m_elements.empty()) m_elements.pop_back();
}

void UILayerContainer::build_children(const records::NodeRecord& record) {
    const uint32_t count = record.child_count();
    for (uint32_t i = 0; i < count; ++i) {
        // A zero offset marks a slot without a child; it is passed over and uses up no creation
        // order.
        if (record.child_offset(i) == 0) continue;
        const records::NodeRecord child = record.child(i);
        const uint8_t* bytes = child.bytes();
        // A reference to the shared counter, not a copy, since panels built in this loop advance
        // it for their own leaves. With a text, a panel holding one sprite, and another text,
        // starting from n, the three leaves get n, n + step and n + 2 * step.
        int32_t& order = g_next_element_creation_order;
        switch (child.type()) {
            case records::kFlexPanel:
                // The node's context owns the panel.
                new UILayerFlexPanel(this, child);
                continue;
            case records::kInstance: {
                UILayerInstance::CreationParameters params(child.element(), bytes + records::kInstanceFlexAt, order);
                // Has to come before the next line, which moves params away together with its
                // creation code.
                UILayers_NoteInstanceCode(child.offset(), params.creationCode);
                add_element(std::make_unique<UILayerInstance>(std::move(params)));
                break;
            }
            case records::kSequence:
                add_element(std::make_unique<UILayerSequenceGraphic>(UILayerSequenceGraphic::CreationParameters(
                    child.element(), bytes + records::kAssetFlexAt, child.base(), order)));
                break;
            case records::kSprite:
                add_element(std::make_unique<UILayerSpriteGraphic>(UILayerSpriteGraphic::CreationParameters(
                    child.element(), bytes + records::kAssetFlexAt, child.base(), order)));
                break;
            case records::kText:
                add_element(std::make_unique<UILayerTextItem>(UILayerTextItem::CreationParameters(
                    child.element(), bytes + records::kTextFlexAt, child.base(), order)));
                break;
            default:
                // An unknown type is reported and left out together with everything below it,
                // while its siblings are still built.
                dbg_csol.Output("Unexpected node type %d in UILR chunk\n", int(child.type()));
                continue;
        }
        // Reached only by the leaf cases: panels and unknown types continue past it, so a panel
        // takes no number for itself.
        order += kElementCreationOrderStep;
    }
}

// Takes ownership. A null element is dropped, which lets the other methods use the entries of
// m_elements without checking them.
void UILayerContainer::add_element(std::unique_ptr<UILayerElement> element) {
    if (element) m_elements.push_back(std::move(element));
}

void UILayerContainer::create_elements(CLayer* layer, bool createNow) {
    // Child panels come before this container's own leaves, whatever their order in the record.
    // The creation order the leaves were given at build time is therefore not the order in which
    // they are created here.
    visit_children([&](UILayerFlexPanel& panel) { panel.create_elements(layer, createNow); });
    // An instance's Create event may add leaves: walk by index.
    for (size_t i = 0; i < m_elements.size(); ++i) m_elements[i]->create_element(layer, createNow);
    // Comes after both loops because hiding works on the content they have just made. It reaches
    // the panels below as well, even those whose own node is displayed.
    if (YGNodeStyleGetDisplay(m_node) == YGDisplay::None) set_visibility(false);
}

void UILayerContainer::set_visibility(bool visible) {
    // A node with display none turns a request to show into a hide, and the result is what goes
    // down to the panels. One undisplayed container thus keeps its whole subtree hidden.
    const bool effective = YGNodeStyleGetDisplay(m_node) == YGDisplay::None ? false : visible;
    visit_children([&](UILayerFlexPanel& panel) { panel.set_visibility(effective); });
    for (const auto& e : m_elements) e->set_visibility(effective);
}

void UILayerContainer::visit_children(const std::function<void(UILayerFlexPanel&)>& fn) const {
    // The count is read again each time: a visit may change the tree.
    for (size_t i = 0; i < YGNodeGetChildCount(m_node); ++i) {
        YGNode* child = YGNodeGetChild(m_node, i);
        KESTOVA_ASSERT(child != nullptr);
        // Only panels hold a container below a node (a UI layer is always a root).
        if (auto* panel = dynamic_cast<UILayerFlexPanel*>(FLEXPANEL_Get_UILayer_Container(child))) fn(*panel);
    }
}

// Adds delta to the present values instead of replacing them, so the leaves keep their order and
// spacing: 100 and 200 with a delta of 50 become 150 and 250. Leaves of child panels are not
// touched.
void UILayerContainer::set_creation_order(int32_t delta) {
    for (const auto& e : m_elements) e->set_creation_order(e->get_creation_order() + delta);
}

int32_t UILayerContainer::get_max_creation_order() const {
    int32_t best = 0;
    for (const auto& e : m_elements) best = std::max(best, e->get_creation_order());
    return best;
}

void UILayerContainer::layout_prepare() {
    visit_children([](UILayerFlexPanel& panel) { panel.layout_prepare(); });
    if (YGNodeGetChildCount(m_node) == 0) {
        // The measure function must be set before the node is marked dirty, as Yoga accepts a
        // manual dirty mark only on a childless node that has one. The mark is needed because Yoga
        // reuses cached sizes and cannot see that a leaf's content has changed.
        YGNodeSetMeasureFunc(m_node, measure_node);
        YGNodeMarkDirty(m_node);
    } else {
        // Yoga allows a measure function only on nodes without children, so a container that has
        // gained panels since the last pass must give it up before the layout is calculated.
        YGNodeSetMeasureFunc(m_node, nullptr);
    }
}

YGSize UILayerContainer::measure_node(const YGNode* node, float width, YGMeasureMode widthMode, float height,
                                      YGMeasureMode heightMode) {
    const UILayerContainer* self = FLEXPANEL_Get_UILayer_Container(node);
    // When the node also has a measure function of its own, its answer replaces the given width
    // and height but the modes stay. Under Exactly that answer becomes the final size, and under
    // AtMost it becomes the upper limit for the leaves.
    if (FLEXPANEL_NodeHasMeasureFunc(node)) {
        const YGSize asked = FLEXPANEL_NodeMeasureFunc(node, width, widthMode, height, heightMode);
        width = asked.width;
        height = asked.height;
    }
    auto offered = [](float given, YGMeasureMode mode) {
        KESTOVA_ASSERT(mode == YGMeasureMode::Undefined || mode == YGMeasureMode::Exactly ||
                       mode == YGMeasureMode::AtMost);
        return mode == YGMeasureMode::Exactly || mode == YGMeasureMode::AtMost ? given : kUnbounded;
    };
    const float offerW = offered(width, widthMode), offerH = offered(height, heightMode);
    float maxW = 0, maxH = 0;
    if (self)
        for (const auto& e : self->m_elements) {
            const YGSize s = e->measure_item(node, offerW, offerH);
            // The maximum and not the sum, since the leaves share one box and overlap instead of
            // stacking. Without leaves both values stay 0.
            maxW = std::max(maxW, s.width);
            maxH = std::max(maxH, s.height);
        }
    // With 200 given and the widest leaf at 120, Exactly yields 200, AtMost yields 120 and
    // Undefined yields 120. With a leaf of 300, AtMost is held to 200 and Undefined grows to 300.
    auto result = [](float given, YGMeasureMode mode, float wanted) {
        if (mode == YGMeasureMode::Exactly) return given;
        if (mode == YGMeasureMode::AtMost) return std::min(given, wanted);
        return wanted;
    };
    return {result(width, widthMode, maxW), result(height, heightMode, maxH)};
}

void UILayerContainer::position(const tagZVRECT& parentBox, const tagZVRECT& clip, bool clipped) {
    tagZVRECT box;
    // Yoga's positions are relative to the parent node, so the parent's corner is added at each
    // level. Only the left and top of parentBox are used; the size comes from the node.
    box.left = parentBox.left + YGNodeLayoutGetLeft(m_node);
    box.top = parentBox.top + YGNodeLayoutGetTop(m_node);
    // The edges are inclusive, hence the minus one: a left of 10 and a width of 100 give a right
    // of 109.
    box.right = box.left + YGNodeLayoutGetWidth(m_node) - 1;
    box.bottom = box.top + YGNodeLayoutGetHeight(m_node) - 1;
    tagZVRECT inner = clip;
    if (m_clipContent) {
        // Narrows the inherited clip to this box, so nested clipping can only shrink. A clip of 0
        // to 199 and a box of 150 to 249 leave 150 to 199. If the two do not meet, right ends up
        // below left, which stands for an empty area.
        inner.left = std::max(clip.left, box.left);
        inner.top = std::max(clip.top, box.top);
        inner.right = std::min(clip.right, box.right);
        inner.bottom = std::min(clip.bottom, box.bottom);
        // Stays set for everything below, so a panel that does not clip still passes on the clip
        // of the ancestor that does.
        clipped = true;
    }
    visit_children([&](UILayerFlexPanel& panel) { panel.position(box, inner, clipped); });
    for (size_t i = 0; i < m_elements.size(); ++i) m_elements[i]->position(box, inner, clipped);
}

// ---- UI layers -----------------------------------------------------------------

UILayer::UILayer(const records::NodeRecord& record)
    : UILayerContainer(nullptr, record), ContainerFlexProperties(record.data() + records::kLayerPropsAt) {
    // The properties are kept in the object as well as on the node, because layout() reads
    // layoutDirection again for each pass.
    apply_flex_properties_to_node(get_flexnode());
    const uint8_t* data = record.data();
    m_name = record.text(records::ReadU32(data));
    m_drawSpace = records::ReadI32(data + 4);
    m_visible = records::ReadI32(data + 8) != 0;
    FLEXPANEL_Set_Name(get_flexnode(), m_name.c_str());
}

UILayer::~UILayer() = default;

// Any draw space other than GUI counts as view.
int32_t UILayer::get_layer_flags() const { return m_drawSpace == kGuiSpace ? LAYER_SPACE_GUI : LAYER_SPACE_VIEW; }

void UILayer::create_layer(int32_t depth) {
    m_layer = CLayerManager::AddLayer(Run_Room, depth, m_name.c_str(), get_layer_flags());
    if (!m_layer) return;
    m_layer->m_visible = m_visible;
    // Relies on m_layer being set. If the room gave no layer, the method has already returned and
    // no content is made.
    create_elements(m_layer, false);
}

void UILayer::destroy_layer() {
    if (m_layer && Run_Room) CLayerManager::RemoveLayer(Run_Room, m_layer->m_id);
    // Cleared even when there is no running room to remove the layer from, so no stale pointer is
    // left for layout() to read.
    m_layer = nullptr;
}

void UILayer::layout(const tagZVRECT& rect, int32_t flags) {
    // A hidden layer keeps its first layout; a layer of another space is not this pass's.
    if (m_layer && (m_layer->m_type != flags || (!m_layer->m_visible && m_laidOut))) return;
    // Recorded only for passes that get this far, so last_rect() and last_flags() describe the
    // last layout that was carried out, not the last one requested.
    m_lastRect = rect;
    m_lastFlags = flags;
    layout_prepare();
    const YGDirection direction = layoutDirection >= 0 && layoutDirection < kYGDirectionCount
                                      ? YGDirection(layoutDirection)
                                      : YGDirection::Inherit;
    // Must follow layout_prepare(), which installs the measure functions this call uses to size
    // childless containers.
    YGNodeCalculateLayout(get_flexnode(), rect.right - rect.left, rect.bottom - rect.top, direction);
    tagZVRECT at = rect;
    // The offsets are added after the sizes are calculated and go to both edges, so they move the
    // tree without resizing it. A rectangle from 0 to 800 with a GUI offset of 50 and an own
    // offset of -10 is placed from 40 to 840.
    if (g_GUI_Xoffset != kNoGUIOffset) {
        at.left += g_GUI_Xoffset;
        at.right += g_GUI_Xoffset;
    }
    if (g_GUI_Yoffset != kNoGUIOffset) {
        at.top += g_GUI_Yoffset;
        at.bottom += g_GUI_Yoffset;
    }
    at.left += m_xoffset;
    at.right += m_xoffset;
    at.top += m_yoffset;
    at.bottom += m_yoffset;
    position(at, at, false);
    m_laidOut = true;
}

// ---- panels --------------------------------------------------------------------

UILayerFlexPanel::UILayerFlexPanel(UILayerContainer* parent, const records::NodeRecord& record)
    : UILayerContainer(parent, record) {
    YGNode* node = get_flexnode();
    const uint8_t* data = record.data();
    // A temporary is enough here: unlike a UI layer, a panel keeps no copy of its container
    // properties, and afterwards they live only on the node.
    ContainerFlexProperties(data + records::kPanelPropsAt).apply_flex_properties_to_node(node);
    if (const uint32_t name = records::ReadU32(data)) FLEXPANEL_Set_Name(node, record.text(name));
    // Copied as raw bytes, so ItemProperties must keep the record's field order. Everything below
    // reads from this copy.
    std::memcpy(static_cast<void*>(&m_item), data + records::kPanelItemAt, kItemSize);
    set_clip_content(records::ReadI32(data + records::kPanelClipAt) != 0);

    const ItemProperties& p = m_item;
    // Width and height accept auto, while the limits and positions further down accept undefined
    // and then leave the node's style alone. Each chain names the units its field may hold.
    p.width.if_point([=](float v) { YGNodeStyleSetWidth(node, v); })
        .if_percent([=](float v) { YGNodeStyleSetWidthPercent(node, v); })
        .if_auto([=] { YGNodeStyleSetWidthAuto(node); });
    p.height.if_point([=](float v) { YGNodeStyleSetHeight(node, v); })
        .if_percent([=](float v) { YGNodeStyleSetHeightPercent(node, v); })
        .if_auto([=] { YGNodeStyleSetHeightAuto(node); });
    auto bound = [node](const FlexValue& v, void (*points)(YGNode*, float), void (*percent)(YGNode*, float)) {
        v.if_point([=](float x) { points(node, x); }).if_percent([=](float x) { percent(node, x); }).if_undefined([] {
        });
    };
    bound(p.minWidth, YGNodeStyleSetMinWidth, YGNodeStyleSetMinWidthPercent);
    bound(p.minHeight, YGNodeStyleSetMinHeight, YGNodeStyleSetMinHeightPercent);
    bound(p.maxWidth, YGNodeStyleSetMaxWidth, YGNodeStyleSetMaxWidthPercent);
    bound(p.maxHeight, YGNodeStyleSetMaxHeight, YGNodeStyleSetMaxHeightPercent);
    auto position = [node](const FlexValue& v, YGEdge edge) {
        v.if_point([=](float x) { YGNodeStyleSetPosition(node, edge, x); })
            .if_percent([=](float x) { YGNodeStyleSetPositionPercent(node, edge, x); })
            .if_undefined([] {});
    };
    position(p.positionLeft, YGEdge::Left);
    position(p.positionRight, YGEdge::Right);
    position(p.positionTop, YGEdge::Top);
    position(p.positionBottom, YGEdge::Bottom);
    YGNodeStyleSetPositionType(node, YGPositionType(p.positionType));
    YGNodeStyleSetAlignSelf(node, YGAlign(p.alignSelf));
    auto margin = [node](const FlexValue& v, YGEdge edge) {
        v.if_point([=](float x) { YGNodeStyleSetMargin(node, edge, x); })
            .if_percent([=](float x) { YGNodeStyleSetMarginPercent(node, edge, x); })
            .if_auto([=] { YGNodeStyleSetMarginAuto(node, edge); });
    };
    margin(p.marginLeft, YGEdge::Left);
    margin(p.marginRight, YGEdge::Right);
    margin(p.marginTop, YGEdge::Top);
    margin(p.marginBottom, YGEdge::Bottom);
    YGNodeStyleSetFlexGrow(node, p.flexGrow);
    YGNodeStyleSetFlexShrink(node, p.flexShrink);
}

}  // namespace kt::uilayer
