// Writer of the UI layer chunk.
#include "tools/gamedata/UILayerChunk.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// Writes a tree of UI records in which containers refer to their data and children by offset and
// leaves hold their fields inline. writeUILayerChunk() emits the layer offsets and passes each
// layer to container(), which calls back for the data record and hands each child to node();
// node() calls container() again for panels, so the recursion follows the tree. Everything goes
// through one GameDataWriter, so the order of calls is the file layout, and each label an offset
// refers to has to be placed later. The maker functions below build nodes from defaults plus a few
// chosen fields.
constexpr uint32_t kUILayerType = 0;

// An absent text becomes a zero word in the slot of the string offset, so the fields after it keep
// their positions. A present but empty string still goes through stringOffset().
void optionalText(GameDataWriter& w, const std::optional<std::string>& text) {
    if (text)
        w.stringOffset(*text);
    else
        w.u32(0);
}

// Takes two words even when the unit is undefined: uiPercent(50) gives the float 50 and then the
// word 2.
void flexValue(GameDataWriter& w, const UIFlexValue& v) {
    w.f32(v.value);
    w.u32(v.unit);
}

// Sixteen words, 64 bytes, with no variable part. Layers and panels both end their data record
// with this block, so a change here alters both.
void containerProps(GameDataWriter& w, const UIContainerProps& p) {
    w.i32(p.alignItems);
    w.i32(p.flexDirection);
    w.i32(p.flexWrap);
    w.i32(p.alignContent);
    w.f32(p.rowGap);
    w.f32(p.columnGap);
    flexValue(w, p.paddingLeft);
    flexValue(w, p.paddingRight);
    flexValue(w, p.paddingTop);
    flexValue(w, p.paddingBottom);
    w.i32(p.justifyContent);
    w.i32(p.layoutDirection);
}

// Seven words that close each leaf record; the flags are widened to full words of 1 or 0.
void elementFlex(GameDataWriter& w, const UIElementFlex& f) {
    w.i32(f.visible ? 1 : 0);
    w.i32(f.anchor);
    w.i32(f.stretchWidth ? 1 : 0);
    w.i32(f.stretchHeight ? 1 : 0);
    w.i32(f.tileHorizontal ? 1 : 0);
    w.i32(f.tileVertical ? 1 : 0);
    w.i32(f.keepAspect ? 1 : 0);
}

// A container head: type, data offset, the children's offsets; then the
// data record (written by `data`) and the children.
template <typename DataFn>
void container(GameDataWriter& w, uint32_t type, const std::vector<UINode>& children, DataFn data);

void node(GameDataWriter& w, const UINode& n) {
    switch (n.type) {
        case UINode::kPanel:
            // container() runs this lambda before it returns, so capturing the node and the writer
            // by reference is sound.
            container(w, n.type, n.children, [&] {
                optionalText(w, n.name);
                const UIPanelProps& p = n.item;
                // The list order is the record order: the sizes, then the position edges as left,
                // right, top, bottom.
                for (const UIFlexValue& v : {p.width, p.height, p.minWidth, p.minHeight, p.maxWidth, p.maxHeight,
                                             p.positionLeft, p.positionRight, p.positionTop, p.positionBottom})
                    flexValue(w, v);
                w.i32(p.clipContent ? 1 : 0);
                w.i32(p.positionType);
                w.i32(p.alignSelf);
                for (const UIFlexValue& v : {p.marginLeft, p.marginRight, p.marginTop, p.marginBottom}) flexValue(w, v);
                w.f32(p.flexGrow);
                w.f32(p.flexShrink);
                // The item fields above place the panel within its parent; these govern how it
                // lays out its own children.
                containerProps(w, n.container);
            });
            return;
        case UINode::kInstance: {
            w.u32(n.type);
            // Leaves have no separate data record or children, so zeros stand where container()
            // writes its data offset and child list, and the leaf's fields follow directly.
            w.zeros(8);
            const UIInstanceLeaf& i = n.instance;
            w.i32(i.x);
            w.i32(i.y);
            w.i32(i.objectIndex);
            w.i32(i.instanceId);
            w.i32(i.creationCode);
            w.f32(i.xscale);
            w.f32(i.yscale);
            w.f32(i.imageSpeed);
            w.i32(i.imageIndex);
            w.u32(i.colour);
            w.f32(i.angle);
            w.i32(i.preCreateCode);
            elementFlex(w, n.flex);
            return;
        }
        // Both kinds share one layout, and the type word alone tells them apart.
        case UINode::kSequence:
        case UINode::kSprite: {
            w.u32(n.type);
            w.zeros(8);
            const UIAssetLeaf& a = n.asset;
            optionalText(w, a.name);
            w.i32(a.index);
            w.i32(a.x);
            w.i32(a.y);
            w.f32(a.xscale);
            w.f32(a.yscale);
            w.u32(a.colour);
            w.f32(a.imageSpeed);
            w.i32(a.speedType);
            w.f32(a.frame);
            w.f32(a.angle);
            elementFlex(w, n.flex);
            return;
        }
        case UINode::kText: {
            w.u32(n.type);
            w.zeros(8);
            const UITextLeaf& t = n.text;
            optionalText(w, t.name);
            w.i32(t.x);
            w.i32(t.y);
            w.i32(t.font);
            w.f32(t.xscale);
            w.f32(t.yscale);
            w.f32(t.angle);
            w.u32(t.colour);
            w.f32(t.originX);
            w.f32(t.originY);
            optionalText(w, t.text);
            w.i32(t.alignment);
            w.f32(t.charSpacing);
            w.f32(t.lineSpacing);
            w.f32(t.paragraphSpacing);
            w.f32(t.frameWidth);
            w.f32(t.frameHeight);
            w.i32(t.wrap ? 1 : 0);
            w.i32(t.wrapMode ? 1 : 0);
            w.i32(t.origin);
            elementFlex(w, n.flex);
            return;
        }
        // For an unlisted type the node's children and other fields are ignored; the type and the
        // zeros are all that is written.
        default:
            w.u32(n.type);
            w.zeros(8);
            return;
    }
}

template <typename DataFn>
void container(GameDataWriter& w, uint32_t type, const std::vector<UINode>& children, DataFn data) {
    // The data offset comes before the child list, whose length varies, so a label holds its place
    // until the list is out.
    const Label dataLabel = w.newLabel();
    w.u32(type);
    w.offset(dataLabel);
    const std::vector<Label> labels = writeOffsetList(w, children.size());
    w.place(dataLabel);
    data();
    // Depth first: a child's whole subtree is written before its next sibling, and the offsets in
    // the head let a reader skip from one to the next.
    for (size_t i = 0; i < children.size(); ++i) {
        w.place(labels[i]);
        node(w, children[i]);
    }
}

}  // namespace

// The panel's name stays unset and is therefore written as a zero word; set it on the returned
// node if needed.
UINode uiPanel(std::vector<UINode> children, UIPanelProps item, UIContainerProps props) {
    UINode n;
    n.type = UINode::kPanel;
    n.children = std::move(children);
    n.item = item;
    n.container = props;
    return n;
}

UINode uiSprite(int32_t sprite, UIElementFlex flex) {
    UINode n;
    n.type = UINode::kSprite;
    n.asset.index = sprite;
    n.flex = flex;
    return n;
}

UINode uiSequence(int32_t sequence, UIElementFlex flex) {
    UINode n;
    n.type = UINode::kSequence;
    n.asset.index = sequence;
    n.flex = flex;
    return n;
}

// The text is set even when empty, while the leaf's own name stays absent.
UINode uiText(const std::string& text, int32_t font, UIElementFlex flex) {
    UINode n;
    n.type = UINode::kText;
    n.text.text = text;
    n.text.font = font;
    n.flex = flex;
    return n;
}

UINode uiInstance(int32_t object, UIElementFlex flex) {
    UINode n;
    n.type = UINode::kInstance;
    n.instance.objectIndex = object;
    n.flex = flex;
    return n;
}

void writeUILayerChunk(GameDataWriter& w, const UILayerChunk& chunk) {
    w.beginChunk("UILR");
    w.u32(static_cast<uint32_t>(chunk.layers.size()));
    // All layer offsets must stand together after the count, so the labels are kept for the second
    // loop. With no layers the chunk body is the count alone.
    std::vector<Label> labels;
    for (size_t i = 0; i < chunk.layers.size(); ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    for (size_t i = 0; i < chunk.layers.size(); ++i) {
        const UILayerRecord& layer = chunk.layers[i];
        w.place(labels[i]);
        // A layer uses the same head as a panel, but its data record is shorter: name, draw space,
        // visibility and container properties.
        container(w, kUILayerType, layer.children, [&] {
            optionalText(w, layer.name);
            w.u32(layer.drawSpace);
            w.i32(layer.visible ? 1 : 0);
            containerProps(w, layer.container);
        });
    }
    w.endChunk();
}

}  // namespace gamedata
