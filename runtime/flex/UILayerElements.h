// The leaves of a UI layer and the rules that place them: an instance, a
// sprite, a sequence or a text becomes room content on the UI layer's room
// layer (create_element), says how big it wants to be when its container is
// measured (measure_item) and is placed and scaled inside the box that layout
// gave its container (position). The anchor table, the keep-aspect rule and
// the fit rule are shared by all four.
//
// A leaf starts with element id -1, becomes live once (create_element) and
// removes its room element when it is destroyed. It never holds a pointer to
// its room element: it looks the element up by id each time, so an element a
// script removed is simply not found.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/flex/UILayer.h"

struct CLayerElementBase;
class CSprite;

namespace kt::uilayer {

// A point of the plane.
struct ElementPosition {
    float x;
    float y;
};

// The anchor's point of an inclusive box; Custom and values outside 0 to 8
// place as TopLeft.
ElementPosition anchor_point(const tagZVRECT& box, int32_t anchor);
// (x, y) moved to the anchor point of the box.
ElementPosition translate_element_position(const tagZVRECT& box, float x, float y, const InstanceFlexProperties& flex);
// The size a stretching leaf that keeps its aspect asks for, given the
// offered size and its natural size (unchanged for any other leaf, and for a
// natural size with a zero side, which has no aspect).
YGSize stretch_item_size(const YGNode* node, float width, float height, const InstanceFlexProperties& flex,
                         YGSize natural);
// The size a stretching leaf takes in a box: the stretched axes from the box,
// fitted inside it when it keeps its aspect.
YGSize fit_item_size(const tagZVRECT& box, YGSize natural, const InstanceFlexProperties& flex);

// The bounding size of a sprite's rectangle at a scale (absolute), turned by
// -angle about its scaled origin; (0, 0) without a sprite.
YGSize turned_sprite_size(const CSprite* sprite, float xscale, float yscale, float angle);

// Colour words of the records: blend in the low 24 bits, alpha x 255 above.
inline uint32_t ColourBlend(uint32_t colour) { return colour & 0xFFFFFFu; }
inline float ColourAlpha(uint32_t colour) { return float(colour >> 24) / 255.0f; }

class UILayerElement {
public:
    explicit UILayerElement(int32_t creationOrder) : m_creationOrder(creationOrder) {}
    // Removes the room element when the leaf made one.
    virtual ~UILayerElement();
    UILayerElement(const UILayerElement&) = delete;
    UILayerElement& operator=(const UILayerElement&) = delete;

    // Makes the room content on the layer, once.
    virtual void create_element(CLayer* layer, bool createNow) = 0;
    // The size the leaf wants inside the offered size.
    virtual YGSize measure_item(const YGNode* node, float width, float height) const = 0;
    // Places the room content in the inclusive box and applies the clip.
    virtual void position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) = 0;
    // A new struct describing the leaf.
    virtual ZVObjectBase* serialise() const = 0;

    // Shows or hides the leaf's room element when it exists.
    void set_visibility(bool visible);
    int32_t get_creation_order() const { return m_creationOrder; }
    void set_creation_order(int32_t order) { m_creationOrder = order; }
    int32_t get_element_id() const { return m_elementId; }

protected:
    // The leaf's room element in the current room, or null.
    CLayerElementBase* room_element() const;
    // Gives the element the leaf's order and back link, and adds it to the layer.
    void add_room_element(CLayer* layer, CLayerElementBase* element);
    // The element's clip rectangle (made when absent).
    static float* clip_rect(CLayerElementBase* element);

    int32_t m_creationOrder;
    int32_t m_elementId = -1;
};

class UILayerInstance : public UILayerElement {
public:
    class CreationParameters {
    public:
        CreationParameters() = default;
        // From an instance record (its code indices become code entries,
        // creation code first).
        CreationParameters(const uint8_t* record, const uint8_t* flexRecord, int32_t creationOrder);
        // From an element struct: no code, a new id when created.
        explicit CreationParameters(ElementStructReader& reader);
        CreationParameters(CreationParameters&& other) noexcept;
        CreationParameters& operator=(CreationParameters&& other) noexcept;
        CreationParameters(const CreationParameters&) = delete;
        CreationParameters& operator=(const CreationParameters&) = delete;
        // Releases the variables struct.
        ~CreationParameters();
        // Keeps the struct (a global collector root while held; null: none).
        void set_variables(ZVObjectBase* variables);
        void serialise(ZVObjectBase* out) const;

        int32_t creationOrder = 0;
        int32_t objectIndex = -1;
        int32_t instanceId = -1;  // negative: a new id when created
        ZVObjectBase* variables = nullptr;
        int32_t preCreateCode = -1;  // code entries; -1 none
        int32_t creationCode = -1;
        float x = 0, y = 0;
        float xscale = 1, yscale = 1;
        float imageSpeed = 1;
        float imageIndex = 0;
        uint32_t colour = 0xFFFFFFFFu;
        float angle = 0;
        InstanceFlexProperties flex;
    };

    explicit UILayerInstance(CreationParameters&& params);
    void create_element(CLayer* layer, bool createNow) override;
    YGSize measure_item(const YGNode* node, float width, float height) const override;
    void position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) override;
    ZVObjectBase* serialise() const override;

    const CreationParameters& params() const { return m_params; }
    int32_t get_instance_id() const { return m_instanceId; }

private:
    CreationParameters m_params;
    int32_t m_instanceId = -1;
};

// What a sprite leaf and a sequence leaf are made from alike: the fields
// their records hold at the same places (name, place, scale, colour, speed
// and angle) and the flex properties.
struct GraphicLeafParameters {
    GraphicLeafParameters() = default;
    GraphicLeafParameters(const uint8_t* record, const uint8_t* flexRecord, const uint8_t* base, int32_t creationOrder);
    int32_t creationOrder = 0;
    const char* name = nullptr;  // in the game data
    float x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float angle = 0;
    InstanceFlexProperties flex;
};

class UILayerSpriteGraphic : public UILayerElement {
public:
    struct CreationParameters : GraphicLeafParameters {
        CreationParameters() = default;
        CreationParameters(const uint8_t* record, const uint8_t* flexRecord, const uint8_t* base,
                           int32_t creationOrder);
        explicit CreationParameters(ElementStructReader& reader);
        void serialise(ZVObjectBase* out) const;
        int32_t spriteIndex = -1;
        float imageIndex = 0;
    };

    explicit UILayerSpriteGraphic(const CreationParameters& params);
    void create_element(CLayer* layer, bool createNow) override;
    YGSize measure_item(const YGNode* node, float width, float height) const override;
    void position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) override;
    ZVObjectBase* serialise() const override;
    // The layer sprite built-ins move the sprite through its leaf.
    CreationParameters& params() { return m_params; }
    const CreationParameters& params() const { return m_params; }

private:
    CreationParameters m_params;
};

class UILayerSequenceGraphic : public UILayerElement {
public:
    struct CreationParameters : GraphicLeafParameters {
        CreationParameters() = default;
        CreationParameters(const uint8_t* record, const uint8_t* flexRecord, const uint8_t* base,
                           int32_t creationOrder);
        explicit CreationParameters(ElementStructReader& reader);
        void serialise(ZVObjectBase* out) const;
        int32_t sequenceIndex = -1;
        float headPosition = 0;
    };

    explicit UILayerSequenceGraphic(const CreationParameters& params);
    void create_element(CLayer* layer, bool createNow) override;
    YGSize measure_item(const YGNode* node, float width, float height) const override;
    void position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) override;
    ZVObjectBase* serialise() const override;
    const CreationParameters& params() const { return m_params; }

private:
    CreationParameters m_params;
};

class UILayerTextItem : public UILayerElement {
public:
    struct CreationParameters {
        CreationParameters() = default;
        CreationParameters(const uint8_t* record, const uint8_t* flexRecord, const uint8_t* base,
                           int32_t creationOrder);
        explicit CreationParameters(ElementStructReader& reader);
        void serialise(ZVObjectBase* out) const;
        int32_t creationOrder = 0;
        const char* name = nullptr;  // in the game data
        float x = 0, y = 0;
        int32_t fontIndex = -1;
        float xscale = 1, yscale = 1;
        float angle = 0;
        uint32_t colour = 0xFFFFFFFFu;
        float originX = 0, originY = 0;
        int32_t origin = 0;
        std::string text;  // a record without text gives ""
        int32_t alignment = 0;
        float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
        float frameWidth = 0, frameHeight = 0;
        bool wrap = false;
        bool wrapMode = false;
        InstanceFlexProperties flex;
    };

    explicit UILayerTextItem(CreationParameters params);
    void create_element(CLayer* layer, bool createNow) override;
    YGSize measure_item(const YGNode* node, float width, float height) const override;
    void position(const tagZVRECT& box, const tagZVRECT& clip, bool clipped) override;
    ZVObjectBase* serialise() const override;

    // The measured size of the text times the leaf's scale, wrapping at the
    // available width when it stretches in width.
    YGSize calc_base_text_size(float availableWidth) const;
    const std::string& get_text() const { return m_params.text; }
    // The layer text built-ins move and scale text through its leaf.
    CreationParameters& params() { return m_params; }
    const CreationParameters& params() const { return m_params; }

private:
    CreationParameters m_params;
};

}  // namespace kt::uilayer
