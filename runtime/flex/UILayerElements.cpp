// The placement rules shared by the leaves, the element base, and the
// sprite, sequence and text leaves.
#include "runtime/flex/UILayerElements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/GraphicsText.h"
#include "runtime/world/Room.h"

namespace kt::uilayer {

namespace {

// Turns sprite, sequence and text leaves into layer elements and fits them to the boxes that flex
// layout gives. A leaf holds its parameters, create_element builds an element from them,
// measure_item reports a wanted size, and position writes place, scale and clip. A text can be
// measured only after create_element, since its measure reads the element. Offsets and base scales
// come from m_params and not from the element, so repeated layouts do not add up. Boxes include
// their right and bottom edges, hence the + 1 in widths and heights.
constexpr int32_t kLastPlacedAnchor = static_cast<int32_t>(Origin::BottomRight);

// w / h, or 0 when the size has no aspect (a zero or unknown side).
float AspectOf(float w, float h) {
    // A zero side gives 0, infinity or NaN, and all of them leave as 0, which callers test for
    // before they use the aspect. A negative aspect passes through.
    const float a = w / h;
    return std::isfinite(a) && a != 0 ? a : 0.0f;
}

// A wrap width as the text measure takes it (whole pixels, never past int).
int WrapWidth(float w) {
    // Written negated so that NaN ends here too, not only zero and negative widths.
    if (!(w > 0)) return 0;
    // float(INT_MAX) rounds up to 2147483648, so the test has to be >=; converting a float that
    // large to int is undefined.
    if (w >= float(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(w);
}

char* CopyName(const char* name) { return name ? ZVStrDup(name) : nullptr; }

}  // namespace

// Anchors run row by row through a 3 by 3 grid. In a box from 10 to 109 both ways, anchor 5 has
// column 2 and row 1 and gives (109, 60): the far edge is the last coordinate inside, while the
// middle is half of the full size, 100.
ElementPosition anchor_point(const tagZVRECT& box, int32_t anchor) {
    if (anchor < 0 || anchor > kLastPlacedAnchor) anchor = static_cast<int32_t>(Origin::TopLeft);
    const float centre = (box.right - box.left + 1) * 0.5f + box.left;
    const float middle = (box.bottom - box.top + 1) * 0.5f + box.top;
    const int32_t column = anchor % 3, row = anchor / 3;
    const float x = column == 0 ? box.left : column == 1 ? centre : box.right;
    const float y = row == 0 ? box.top : row == 1 ? middle : box.bottom;
    return {x, y};
}

ElementPosition translate_element_position(const tagZVRECT& box, float x, float y, const InstanceFlexProperties& flex) {
    const ElementPosition at = anchor_point(box, flex.anchor);
    return {x + at.x, y + at.y};
}

YGSize stretch_item_size(const YGNode* node, float width, float height, const InstanceFlexProperties& flex,
                         YGSize natural) {
    if (!flex.keepAspect || !flex.stretches()) return natural;
    const float a = AspectOf(natural.width, natural.height);
    if (a == 0) return natural;
    // An axis is free when the node's style leaves it auto. For a natural 100 by 50 (aspect 2) and
    // an offer of 200 by 80, both free asks for 100 by 50, only the width free for 160 by 50, and
    // anything else for 100 by 100.
    const bool autoWidth = YGNodeStyleGetWidth(node).unit == YGUnit::Auto;
    const bool autoHeight = YGNodeStyleGetHeight(node).unit == YGUnit::Auto;
    if (autoWidth && autoHeight) return {std::fabs(natural.height * a), natural.height};
    if (autoWidth) return {std::fabs(height * a), std::fabs(natural.width / a)};
    return {natural.width, std::fabs(width / a)};
}

YGSize fit_item_size(const tagZVRECT& box, YGSize natural, const InstanceFlexProperties& flex) {
    const float boxW = box.right - box.left + 1, boxH = box.bottom - box.top + 1;
    float tw = flex.stretchWidth ? boxW : natural.width;
    float th = flex.stretchHeight ? boxH : natural.height;
    const float a = AspectOf(natural.width, natural.height);
    if (flex.keepAspect && a != 0) {
        // Both axes start at the box size, and the one with room to spare is cut. A natural 50 by
        // 50 in a 200 by 100 box has aspect 1, and 1 * 100 < 200 brings the width down to 100.
        if (flex.stretchWidth && flex.stretchHeight) {
            if (a * th < tw)
                tw = a * th;
            else
                th = tw / a;
        } else if (flex.stretchWidth) {
            // The height follows the stretched width and is not held to the box: a natural 40 by
            // 20 in a box 100 wide gives 100 by 50, even if the box is only 30 high.
            th = tw / a;
        } else if (flex.stretchHeight) {
            tw = a * th;
        }
    }
    return {tw, th};
}

// ---- the element base -----------------------------------------------------------

UILayerElement::~UILayerElement() {
    if (m_elementId != -1 && Run_Room) CLayerManager::RemoveElement(Run_Room, m_elementId, false, false, true);
}

void UILayerElement::set_visibility(bool visible) {
    if (CLayerElementBase* e = room_element()) e->m_bEnabled = visible;
}

CLayerElementBase* UILayerElement::room_element() const {
    if (m_elementId == -1 || !Run_Room) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(Run_Room, m_elementId);
    // An element waiting for the frame's removal pass is gone already.
    return e && (e->m_type & LAYER_ELEMENT_REMOVAL_MARK) == 0 ? e : nullptr;
}

void UILayerElement::add_room_element(CLayer* layer, CLayerElementBase* element) {
    // The order is the base's own, which set_creation_order changes, and not the copy in the
    // leaf's parameters.
    element->m_order = m_creationOrder;
    element->m_pUIItem = this;
    m_elementId = CLayerManager::AddNewElement(Run_Room, layer, element, false);
    // The layer did not take the element, so it is freed here. The caller's pointer is dead from
    // then on, and the id stays -1, so a later create_element can try again.
    if (m_elementId == -1) {
        CLayerManager::FreeElement(element);
        return;
    }
    CLayerManager::BuildElementRuntimeData(Run_Room, layer, element);
}

float* UILayerElement::clip_rect(CLayerElementBase* element) {
    // Made once and kept on the element; later layouts overwrite the same four edges: left, top,
    // right, bottom.
    if (!element->m_pClipRect) element->m_pClipRect = new float[4]{0, 0, 0, 0};
    return element->m_pClipRect;
}

namespace {

void SetClip(float* rect, const tagZVRECT& r) {
    rect[0] = r.left;
    rect[1] = r.top;
    rect[2] = r.right;
    rect[3] = r.bottom;
}

}  // namespace

YGSize turned_sprite_size(const CSprite* s, float xscale, float yscale, float angle) {
    if (!s) return {0, 0};
    const float sx = std::fabs(xscale), sy = std::fabs(yscale);
    // The edges are inclusive, so the far ones are size - 1, and the + 1 in the return undoes
    // that: 32 by 16 at scale 2 by 1 becomes (0, 0, 63, 15), which unturned measures 64 by 16.
    const tagZVRECT r{0, 0, float(s->m_width) * sx - 1, float(s->m_height) * sy - 1};
    const tagZVRECT t = RotateRectAroundOrigin(r, float(s->m_xOrigin) * sx, float(s->m_yOrigin) * sy, -angle);
    return {t.right - t.left + 1, t.bottom - t.top + 1};
}

// ---- sprites and sequences ---------------------------------------------------

// The asset's index is at byte 4 and the frame or head position at byte 36.
GraphicLeafParameters::GraphicLeafParameters(const uint8_t* record, const uint8_t* flexRecord, const uint8_t* base,
                                             int32_t order)
    : creationOrder(order),
      name(records::NodeRecord(base, 0).text(records::ReadU32(record))),
      x(float(records::ReadI32(record + 8))),
      y(float(records::ReadI32(record + 12))),
      xscale(records::ReadF32(record + 16)),
      yscale(records::ReadF32(record + 20)),
      colour(records::ReadU32(record + 24)),
      imageSpeed(records::ReadF32(record + 28)),
      speedType(records::ReadI32(record + 32)),
      angle(records::ReadF32(record + 40)),
      flex(flexRecord) {}

UILayerSpriteGraphic::CreationParameters::CreationParameters(const uint8_t* record, const uint8_t* flexRecord,
                                                             const uint8_t* base, int32_t order)
    : GraphicLeafParameters(record, flexRecord, base, order),
      spriteIndex(records::ReadI32(record + 4)),
      imageIndex(records::ReadF32(record + 36)) {}

UILayerSpriteGraphic::UILayerSpriteGraphic(const CreationParameters& params)
    : UILayerElement(params.creationOrder), m_params(params) {}

void UILayerSpriteGraphic::create_element(CLayer* layer, bool) {
    // Without a room or a layer the id stays -1 and the call can be made again later; once an
    // element exists, further calls do nothing.
    if (m_elementId != -1 || !Run_Room || !layer) return;
    const CreationParameters& p = m_params;
    CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
    e->m_spriteIndex = p.spriteIndex;
    e->m_imageIndex = e->m_sequencePos = p.imageIndex;
    e->m_imageSpeed = p.imageSpeed;
    e->m_speedType = p.speedType;
    e->m_imageScaleX = p.xscale;
    e->m_imageScaleY = p.yscale;
    // A stretching sprite stands upright, because position() works out its scales from the
    // unturned sprite size.
    e->m_imageAngle = p.flex.stretches() ? 0.0f : p.angle;
    // One word carries both: 0x80123456 gives blend 0x123456 and alpha 128 / 255, about 0.5.
    e->m_imageBlend = ColourBlend(p.colour);
    e->m_imageAlpha = ColourAlpha(p.colour);
    e->m_x = p.x;
    e->m_y = p.y;
    e->m_pName = CopyName(p.name);
    e->m_htiled = p.flex.tileHorizontal;
    e->m_vtiled = p.flex.tileVertical;
    add_room_element(layer, e);
    if (m_elementId == -1) dbg_csol.Output("Attempting to add a sprite element with an index of -1\n");
}

// Needs no element, only the parameters. The scale is the leaf's own, not the stretched one on the
// element, which would feed one layout's result into the next.
YGSize UILayerSpriteGraphic::measure_item(const YGNode* node, float width, float height) const {
    const YGSize natural =
        turned_sprite_size(Sprite_Data(m_params.spriteIndex), m_params.xscale, m_params.yscale, m_params.angle);
    return stretch_item_size(node, width, height, m_params.flex, natural);
}

void UILayerSpriteGraphic::position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) {
    CLayerElementBase* base = room_element();
    if (!base) return;
    KESTOVA_ASSERT(base->m_type == LAYER_ELEMENT_SPRITE);
    if (base->m_type != LAYER_ELEMENT_SPRITE) return;
    auto* e = static_cast<CLayerSpriteElement*>(base);
    const CreationParameters& p = m_params;
    const ElementPosition at = translate_element_position(box, p.x, p.y, p.flex);
    e->m_x = at.x;
    e->m_y = at.y;
    // A sprite deleted since has no size to scale to: the scales stay.
    if (const CSprite* s = Sprite_Data(p.spriteIndex); p.flex.stretches() && s) {
        // The leaf's scales are part of the natural size, so an axis that does not stretch gets
        // its own scale back. A 64 by 32 sprite at scale 1, stretched in width only to a box 128
        // wide without keeping its aspect, gets 128 / 64 = 2 and 32 / 32 = 1.
        const float w = float(s->m_width), h = float(s->m_height);
        const YGSize fit = fit_item_size(box, {p.xscale * w, p.yscale * h}, p.flex);
        e->m_imageScaleX = fit.width / w;
        e->m_imageScaleY = fit.height / h;
    }
    // This rectangle is left, top, width and height in whole units, unlike the clip rectangle,
    // which holds four edges.
    e->m_tileRect[0] = std::trunc(box.left);
    e->m_tileRect[1] = std::trunc(box.top);
    e->m_tileRect[2] = std::trunc(box.right - box.left + 1);
    e->m_tileRect[3] = std::trunc(box.bottom - box.top + 1);
    if (clipped) {
        float* r = clip_rect(e);
        SetClip(r, clip);
        // A tiled axis is held to the box as well as to the clip: a box from 50 to 149 under a
        // clip from 0 to 99 leaves 50 to 99. An untiled axis keeps the plain clip.
        if (e->m_htiled) {
            r[0] = std::max(box.left, clip.left);
            r[2] = std::min(box.right, clip.right);
        }
        if (e->m_vtiled) {
            r[1] = std::max(box.top, clip.top);
            r[3] = std::min(box.bottom, clip.bottom);
        }
    } else if (e->m_htiled || e->m_vtiled) {
        // Even when the leaf is not clipped, the box bounds a tiled axis; an untiled one takes the
        // edges passed in clip.
        float* r = clip_rect(e);
        r[0] = e->m_htiled ? box.left : clip.left;
        r[2] = e->m_htiled ? box.right : clip.right;
        r[1] = e->m_vtiled ? box.top : clip.top;
        r[3] = e->m_vtiled ? box.bottom : clip.bottom;
    }
}

// ---- sequences -----------------------------------------------------------------

UILayerSequenceGraphic::CreationParameters::CreationParameters(const uint8_t* record, const uint8_t* flexRecord,
                                                               const uint8_t* base, int32_t order)
    : GraphicLeafParameters(record, flexRecord, base, order),
      sequenceIndex(records::ReadI32(record + 4)),
      headPosition(records::ReadF32(record + 36)) {}

UILayerSequenceGraphic::UILayerSequenceGraphic(const CreationParameters& params)
    : UILayerElement(params.creationOrder), m_params(params) {}

void UILayerSequenceGraphic::create_element(CLayer* layer, bool) {
    if (m_elementId != -1 || !Run_Room || !layer) return;
    const CreationParameters& p = m_params;
    CLayerSequenceElement* e = CLayerManager::GetNewSequenceElement();
    e->m_sequenceIndex = p.sequenceIndex;
    e->m_headPosition = p.headPosition;
    e->m_speedType = p.speedType;
    e->m_xscale = p.xscale;
    e->m_yscale = p.yscale;
    e->m_angle = p.flex.stretches() ? 0.0f : p.angle;
    e->m_blend = ColourBlend(p.colour);
    e->m_alpha = ColourAlpha(p.colour);
    e->m_x = p.x;
    e->m_y = p.y;
    e->m_speed = p.imageSpeed;
    e->m_pName = CopyName(p.name);
    add_room_element(layer, e);
}

YGSize UILayerSequenceGraphic::measure_item(const YGNode* node, float width, float height) const {
    const CSequence* s = g_SequenceManager.GetSequenceFromID(m_params.sequenceIndex);
    // A missing sequence measures 0 by 0, which has no aspect, so stretch_item_size returns it
    // unchanged. The leaf's scale and angle play no part in this size.
    const YGSize natural = s ? YGSize{s->m_width, s->m_height} : YGSize{0, 0};
    return stretch_item_size(node, width, height, m_params.flex, natural);
}

void UILayerSequenceGraphic::position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) {
    CLayerElementBase* base = room_element();
    if (!base) return;
    KESTOVA_ASSERT(base->m_type == LAYER_ELEMENT_SEQUENCE);
    if (base->m_type != LAYER_ELEMENT_SEQUENCE) return;
    auto* e = static_cast<CLayerSequenceElement*>(base);
    const CreationParameters& p = m_params;
    const ElementPosition at = translate_element_position(box, p.x, p.y, p.flex);
    e->m_x = at.x;
    e->m_y = at.y;
    // A sequence gone since has no size to scale to: the scales stay.
    if (const CSequence* s = g_SequenceManager.GetSequenceFromID(p.sequenceIndex); p.flex.stretches() && s) {
        const YGSize fit = fit_item_size(box, {s->m_width, s->m_height}, p.flex);
        // Each side is tested by itself to avoid dividing by zero; an axis with a zero side keeps
        // its present scale.
        if (s->m_width != 0) e->m_xscale = fit.width / s->m_width;
        if (s->m_height != 0) e->m_yscale = fit.height / s->m_height;
    }
    if (clipped) SetClip(clip_rect(e), clip);
}

// ---- texts ---------------------------------------------------------------------

UILayerTextItem::CreationParameters::CreationParameters(const uint8_t* record, const uint8_t* flexRecord,
                                                        const uint8_t* base, int32_t order)
    : creationOrder(order),
      name(records::NodeRecord(base, 0).text(records::ReadU32(record))),
      x(float(records::ReadI32(record + 4))),
      y(float(records::ReadI32(record + 8))),
      fontIndex(records::ReadI32(record + 12)),
      xscale(records::ReadF32(record + 16)),
      yscale(records::ReadF32(record + 20)),
      angle(records::ReadF32(record + 24)),
      colour(records::ReadU32(record + 28)),
      originX(records::ReadF32(record + 32)),
      originY(records::ReadF32(record + 36)),
      origin(records::ReadI32(record + 76)),
      alignment(records::ReadI32(record + 44)),
      charSpacing(records::ReadF32(record + 48)),
      lineSpacing(records::ReadF32(record + 52)),
      paragraphSpacing(records::ReadF32(record + 56)),
      frameWidth(records::ReadF32(record + 60)),
      frameHeight(records::ReadF32(record + 64)),
      wrap(records::ReadI32(record + 68) != 0),
      wrapMode(records::ReadI32(record + 72) != 0),
      flex(flexRecord) {
    // A std::string must not be assigned a null pointer, so a record without text leaves the
    // default empty string.
    if (const char* t = records::NodeRecord(base, 0).text(records::ReadU32(record + 40))) text = t;
}

UILayerTextItem::UILayerTextItem(CreationParameters params)
    : UILayerElement(params.creationOrder), m_params(std::move(params)) {}

void UILayerTextItem::create_element(CLayer* layer, bool) {
    if (m_elementId != -1 || !Run_Room || !layer) return;
    const CreationParameters& p = m_params;
    CLayerTextElement* e = CLayerManager::GetNewTextElement();
    e->m_x = p.x;
    e->m_y = p.y;
    e->m_fontIndex = p.fontIndex;
    e->m_xscale = p.xscale;
    e->m_yscale = p.yscale;
    e->m_angle = p.angle;
    e->m_blend = ColourBlend(p.colour);
    e->m_alpha = ColourAlpha(p.colour);
    e->m_xorigin = p.originX;
    e->m_yorigin = p.originY;
    e->m_originAnchor = p.origin;
    e->m_pText = ZVStrDup(p.text.c_str());
    // The low byte is the horizontal alignment and the next one the vertical: 0x0201 gives 1 and
    // 2.
    e->m_halign = uint8_t(p.alignment & 0xFF);
    e->m_valign = uint8_t((p.alignment >> 8) & 0xFF);
    e->m_charSpacing = p.charSpacing;
    e->m_lineSpacing = p.lineSpacing;
    e->m_paragraphSpacing = p.paragraphSpacing;
    e->m_frameWidth = p.frameWidth;
    e->m_frameHeight = p.frameHeight;
    e->m_wrap = p.wrap;
    e->m_wrapMode = p.wrapMode ? 1 : 0;
    e->m_pName = CopyName(p.name);
    add_room_element(layer, e);
}

// Text, font, wrapping and spacing come from the live element, so changes made there count, while
// the scale comes from the parameters. Without a live text element the size is 0 by 0.
YGSize UILayerTextItem::calc_base_text_size(float availableWidth) const {
    const CLayerElementBase* base = room_element();
    if (!base) return {0, 0};
    KESTOVA_ASSERT(base->m_type == LAYER_ELEMENT_TEXT);
    if (base->m_type != LAYER_ELEMENT_TEXT) return {0, 0};
    const auto* e = static_cast<const CLayerTextElement*>(base);
    const CreationParameters& p = m_params;
    const char* text = e->m_pText ? e->m_pText : "";
    float w = 0, h = 0;
    if (e->m_wrap) {
        float wrapAt = e->m_frameWidth;
        // Wrapping is measured in unscaled units: 200 available at x scale 2 wraps at 100, and the
        // return multiplies by 2 again. A zero scale cannot be divided by, so the width is then
        // used as it is.
        if (p.flex.stretchWidth) wrapAt = p.xscale != 0 ? availableWidth / p.xscale : availableWidth;
        GR_Text_Measure_IDEStyleW(text, e->m_fontIndex, WrapWidth(wrapAt), true, e->m_wrapMode, &w,
                                  int(e->m_charSpacing), int(e->m_lineSpacing), int(e->m_paragraphSpacing), &h);
    } else {
        GR_Text_Measure_IDEStyle(text, e->m_fontIndex, int(e->m_charSpacing), int(e->m_lineSpacing),
                                 int(e->m_paragraphSpacing), &w, &h);
    }
    return {w * p.xscale, h * p.yscale};
}

YGSize UILayerTextItem::measure_item(const YGNode* node, float width, float height) const {
    const YGSize base = calc_base_text_size(width);
    // A wrapped text gets its height from where its lines break, so the keep-aspect rule is not
    // applied to it.
    if (m_params.wrap) return base;
    return stretch_item_size(node, width, height, m_params.flex, base);
}

void UILayerTextItem::position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) {
    CLayerElementBase* base = room_element();
    if (!base) return;
    KESTOVA_ASSERT(base->m_type == LAYER_ELEMENT_TEXT);
    if (base->m_type != LAYER_ELEMENT_TEXT) return;
    auto* e = static_cast<CLayerTextElement*>(base);
    const CreationParameters& p = m_params;
    const InstanceFlexProperties& f = p.flex;
    const float boxW = box.right - box.left + 1, boxH = box.bottom - box.top + 1;
    const YGSize measured = calc_base_text_size(boxW);
    const float bw = measured.width, bh = measured.height;
    // A wrapping text answers a stretch by breaking its lines elsewhere, so it keeps the leaf's
    // scale, as does a leaf that does not stretch. Writing both scales again replaces whatever the
    // element held.
    if (p.wrap || !f.stretches()) {
        e->m_xscale = p.xscale;
        e->m_yscale = p.yscale;
    } else if (f.keepAspect) {
        // The measured width already holds the leaf's x scale; the height not.
        const YGSize fit = fit_item_size(box, {bw, bh}, f);
        if (bw != 0) e->m_xscale = fit.width / bw;
        if (bh != 0) e->m_yscale = fit.height * p.yscale / bh;
    } else {
        if (f.stretchWidth && bw != 0) e->m_xscale = boxW / bw;
        if (f.stretchHeight && bh != 0) e->m_yscale = boxH * p.yscale / bh;
    }
    const ElementPosition at = translate_element_position(box, p.x, p.y, f);
    e->m_x = at.x;
    e->m_y = at.y;
    // The frame is in unscaled units, so it has to be set after the scales: a box 300 wide at x
    // scale 2 gives a frame of 150. A zero scale or an axis that does not stretch takes the leaf's
    // own frame size.
    e->m_frameWidth = f.stretchWidth && e->m_xscale != 0 ? boxW / e->m_xscale : p.frameWidth;
    e->m_frameHeight = f.stretchHeight && e->m_yscale != 0 ? boxH / e->m_yscale : p.frameHeight;
    if (clipped) SetClip(clip_rect(e), clip);
}

}  // namespace kt::uilayer
