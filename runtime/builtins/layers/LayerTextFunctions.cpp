// The built-ins on text elements of layers: creating, destroying and finding
// them, and every property. Text placed by a UI layer is moved and scaled
// through its UI item, which the layout applies. Missing elements are
// silent: setters change nothing and getters give their defaults.
#include <strings.h>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/LayerElementFamilies.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;
using namespace elementrefs;

using elementargs::ElementArg;
using elementargs::WrongCount;

// Null when the argument names no text element. Every caller tests for it, which is what keeps a
// missing element silent.
CLayerTextElement* TextArg(RValue* args) { return ElementArg<CLayerTextElement>(args, LAYER_ELEMENT_TEXT); }

// The UI item of text that a UI layer placed, or null.
kt::uilayer::UILayerTextItem* UIItem(const CLayerTextElement* e) {
    // Null sends the caller to the element's own fields. That is the case for text in room space,
    // and for text on a UI layer that has no item.
    if (!e->m_layer || e->m_layer->m_type == LAYER_SPACE_ROOM || !e->m_pUIItem) return nullptr;
    // The item may be of another class than a text item; the dynamic cast then gives null instead
    // of a wrong pointer.
    return dynamic_cast<kt::uilayer::UILayerTextItem*>(static_cast<kt::uilayer::UILayerElement*>(e->m_pUIItem));
}

// Shared by layer creation and layer_text_font, so both read a font argument in the same way.
int32_t FontArg(RValue* args, int i) { return ZVGetRef(args, i, kFontRefTag, Font_Number(), nullptr, false, false); }

void ReplaceText(CLayerTextElement* e, const char* text) {
    // The copy is made before the old text is freed, so this still works when the new text points
    // into the old one.
    char* copy = ZVStrDup(text);
    // Texts of room records lie in the game data and are never freed.
    if (!MemoryInWad(e->m_pText)) ZVStrFree(e->m_pText);
    // From here on the element owns the copy, and the next replacement frees it.
    e->m_pText = copy;
}

// Common body of most setters. The preset is the result in every case, success included. The store
// function receives all arguments and converts the value itself, so nothing is converted when the
// element is missing.
template <typename Fn>
void Set(RValue& result, int argc, RValue* args, const char* name, double preset, Fn store) {
    SetNumber(result, preset);
    if (WrongCount(argc, 2, name)) return;
    if (CLayerTextElement* e = TextArg(args)) store(e, args);
}

// Common body of most getters, with two separate defaults: one for a wrong argument count and one
// for a missing element. For the x scale two arguments give -1, while an id that names no text
// gives 1.
template <typename Fn>
void Get(RValue& result, int argc, RValue* args, const char* name, double wrong, double fallback, Fn read) {
    SetNumber(result, wrong);
    if (WrongCount(argc, 1, name)) return;
    const CLayerTextElement* e = TextArg(args);
    SetNumber(result, e ? read(e) : fallback);
}

// layer_text_x and layer_text_y: UI text moves its item by the distance from
// where the layout put it.
void Move(RValue& result, RValue* args, bool x) {
    SetNumber(result, 0);
    CLayerTextElement* e = TextArg(args);
    if (!e) return;
    if (kt::uilayer::UILayerTextItem* item = UIItem(e)) {
        // The layout is brought up to date first, because the distance below is measured from the
        // position it gave the element. An outdated position would make the move too long or too
        // short.
        UILayer_UpdateLayout(UILayers_Get_By_Layer(e->m_layer));
        const float want = ZVGetFloat(args, 1);
        // The item's parameter is an offset, so the distance is added and not assigned. If the
        // layout put the text at 120 with an offset of 10, asking for 150 makes the offset 40. The
        // element's own position is left for the layout to write.
        if (x)
            item->params().x += want - e->m_x;
        else
            item->params().y += want - e->m_y;
        return;
    }
    (x ? e->m_x : e->m_y) = ZVGetFloat(args, 1);
}

// A scale is absolute, so unlike a move it needs no layout update and simply replaces the old
// value on the one axis.
void Scale(RValue& result, RValue* args, bool x) {
    SetNumber(result, 0);
    CLayerTextElement* e = TextArg(args);
    if (!e) return;
    const float s = ZVGetFloat(args, 1);
    // For UI text only the item is changed; the element's own scale keeps its value until the
    // layout is applied.
    if (kt::uilayer::UILayerTextItem* item = UIItem(e))
        (x ? item->params().xscale : item->params().yscale) = s;
    else
        (x ? e->m_xscale : e->m_yscale) = s;
}

}  // namespace

void F_LayerTextCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 5) {
        ZVError("layer_textitem_create() - wrong number of arguments");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = room ? LayerFunctions_LayerArg(room, args, 0) : nullptr;
    // Layer and room are settled before any argument is converted, so a failed lookup allocates
    // nothing.
    if (!room || !layer) {
        ZVError("layer_textitem_create() - could not find specified layer in current room\n");
        return;
    }
    // Converted before the record is taken, so a bad font takes nothing from the pool.
    const int32_t font = FontArg(args, 3);
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    // The element needs its own copy, since ReplaceText later frees whatever m_pText holds unless
    // it lies in the game data.
    char* text = ZVStrDup(ZVGetString(args, 4));
    CLayerTextElement* e = CLayerManager::GetNewTextElement();
    e->m_fontIndex = font;
    e->m_x = x;
    e->m_y = y;
    e->m_pText = text;
    // The counter is shared with the sequence elements, so ids do not repeat between the two
    // kinds.
    e->m_id = CLayerManager::m_CurrentElementID++;
    // The fields are filled in before the element is linked, so nothing that walks the layer meets
    // a text without its string or font.
    CLayerManager::AddElementToLayer(room, layer, e, false);
    // Only the running room gets runtime data at once, and this comes after linking, as with
    // sequences.
    if (room == Run_Room) CLayerManager::BuildElementRuntimeData(room, layer, e);
    SetNumber(result, e->m_id);
}

void F_LayerTextDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_text_destroy")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    // The id is passed on without a look at the element's kind, and the result is -1 whether or
    // not something was destroyed.
    CLayerManager::DestroyElement(room, ZVGetInt32(args, 0));
}

void F_LayerTextExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 2, "layer_text_exists")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = room ? LayerFunctions_LayerArg(room, args, 0) : nullptr;
    if (!layer) return;
    const int32_t id = ZVGetInt32(args, 1);
    // Searches the one layer only. A text with this id on another layer gives 0.
    for (const CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) {
            // Ids are compared before kinds, so an id that belongs to, say, a sequence ends the
            // search with 0.
            SetNumber(result, e->m_type == LAYER_ELEMENT_TEXT ? 1 : 0);
            return;
        }
}

void F_LayerTextGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The search by name is shared with other element kinds; the type passed here limits it to
    // text.
    elementargs::ElementIdByName(result, argc, args, "layer_text_get_id", LAYER_ELEMENT_TEXT);
}

// Both axes share one body, and the flag selects x or y. The other axis is not touched.
void F_LayerTextX(RValue& result, CInstance*, CInstance*, int, RValue* args) { Move(result, args, true); }
void F_LayerTextY(RValue& result, CInstance*, CInstance*, int, RValue* args) { Move(result, args, false); }
void F_LayerTextXscale(RValue& result, CInstance*, CInstance*, int, RValue* args) { Scale(result, args, true); }
void F_LayerTextYscale(RValue& result, CInstance*, CInstance*, int, RValue* args) { Scale(result, args, false); }

void F_LayerTextAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Written to the element directly, even for UI text; only position and scale take the way
    // through the UI item.
    Set(result, argc, args, "layer_text_angle", -1, [](auto* e, RValue* a) { e->m_angle = ZVGetFloat(a, 1); });
}
void F_LayerTextBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The bits are kept and the sign is dropped, so -1 is stored as 4294967295 and reads back as
    // that number.
    Set(result, argc, args, "layer_text_blend", -1,
        [](auto* e, RValue* a) { e->m_blend = uint32_t(ZVGetInt32(a, 1)); });
}
void F_LayerTextAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Stored without a clamp, so values outside 0 to 1 are kept and read back unchanged.
    Set(result, argc, args, "layer_text_alpha", -1, [](auto* e, RValue* a) { e->m_alpha = ZVGetFloat(a, 1); });
}
void F_LayerTextFont(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The field holds the bare font index; layer_text_get_font turns it back into a reference.
    Set(result, argc, args, "layer_text_font", 0, [](auto* e, RValue* a) { e->m_fontIndex = FontArg(a, 1); });
}
void F_LayerTextXorigin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_xorigin", -1, [](auto* e, RValue* a) { e->m_xorigin = ZVGetFloat(a, 1); });
}
void F_LayerTextYorigin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_yorigin", -1, [](auto* e, RValue* a) { e->m_yorigin = ZVGetFloat(a, 1); });
}
void F_LayerTextOrigin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The anchor is a field of its own. Setting it changes neither the x origin nor the y origin,
    // and they don't change it.
    Set(result, argc, args, "layer_text_origin", -1, [](auto* e, RValue* a) { e->m_originAnchor = ZVGetInt32(a, 1); });
}
void F_LayerTextText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Goes through ReplaceText and not a plain assignment, because the element owns its string and
    // the old one may have to be freed.
    Set(result, argc, args, "layer_text_text", 0, [](auto* e, RValue* a) { ReplaceText(e, ZVGetString(a, 1)); });
}
void F_LayerTextHalign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_halign", 0,
        [](auto* e, RValue* a) { e->m_halign = uint8_t(ZVGetInt32(a, 1) & 0xFF); });
}
void F_LayerTextValign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_valign", 0,
        [](auto* e, RValue* a) { e->m_valign = uint8_t(ZVGetInt32(a, 1) & 0xFF); });
}
void F_LayerTextCharspacing(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_charspacing", -1,
        [](auto* e, RValue* a) { e->m_charSpacing = ZVGetFloat(a, 1); });
}
void F_LayerTextLinespacing(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_linespacing", -1,
        [](auto* e, RValue* a) { e->m_lineSpacing = ZVGetFloat(a, 1); });
}
void F_LayerTextParagraphspacing(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_paragraphspacing", -1,
        [](auto* e, RValue* a) { e->m_paragraphSpacing = ZVGetFloat(a, 1); });
}
void F_LayerTextFramew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // No range is checked, so the -1 that the getter gives for a missing element can also be
    // stored as a width.
    Set(result, argc, args, "layer_text_framew", -1, [](auto* e, RValue* a) { e->m_frameWidth = ZVGetFloat(a, 1); });
}
void F_LayerTextFrameh(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_text_frameh", -1, [](auto* e, RValue* a) { e->m_frameHeight = ZVGetFloat(a, 1); });
}
void F_LayerTextWrap(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Switches wrapping only; the mode is held separately and survives turning it off and on.
    Set(result, argc, args, "layer_text_wrap", -1, [](auto* e, RValue* a) { e->m_wrap = ZVGetBool(a, 1); });
}
void F_LayerTextWrapMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The mode is stored unchecked and does not switch wrapping on by itself.
    Set(result, argc, args, "layer_text_wrapmode", -1, [](auto* e, RValue* a) { e->m_wrapMode = ZVGetInt32(a, 1); });
}

void F_LayerTextGetX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CLayerTextElement* e = TextArg(args);
    // Reads the element's position. For UI text that is where the layout last put it, so a move
    // made just before shows up only once the layout has been applied.
    SetNumber(result, e ? double(e->m_x) : 0);
}
void F_LayerTextGetY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CLayerTextElement* e = TextArg(args);
    SetNumber(result, e ? double(e->m_y) : 0);
}
void F_LayerTextGetXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A missing text counts as unscaled and gives 1. For UI text a scale set just before is still
    // in the item and not yet in this field.
    Get(result, argc, args, "layer_text_get_xscale", -1, 1, [](auto* e) { return double(e->m_xscale); });
}
void F_LayerTextGetYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_yscale", -1, 1, [](auto* e) { return double(e->m_yscale); });
}
void F_LayerTextGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_angle", -1, 0, [](auto* e) { return double(e->m_angle); });
}
void F_LayerTextGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The default for a missing element is 0xFFFFFF, while -1 marks a wrong argument count.
    Get(result, argc, args, "layer_text_get_blend", -1, 16777215, [](auto* e) { return double(e->m_blend); });
}
void F_LayerTextGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_alpha", -1, 1, [](auto* e) { return double(e->m_alpha); });
}
void F_LayerTextGetXorigin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_xorigin", -1, 0, [](auto* e) { return double(e->m_xorigin); });
}
void F_LayerTextGetYorigin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_yorigin", -1, 0, [](auto* e) { return double(e->m_yorigin); });
}
void F_LayerTextGetorigin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Returns the anchor and not the two origin offsets, which have getters of their own.
    Get(result, argc, args, "layer_text_get_origin", -1, 0, [](auto* e) { return double(e->m_originAnchor); });
}
void F_LayerTextGetCharspacing(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_charspacing", -1, 0, [](auto* e) { return double(e->m_charSpacing); });
}
void F_LayerTextGetLinespacing(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_linespacing", -1, 0, [](auto* e) { return double(e->m_lineSpacing); });
}
void F_LayerTextGetParagraphspacing(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_paragraphspacing", -1, 0,
        [](auto* e) { return double(e->m_paragraphSpacing); });
}
void F_LayerTextGetFramew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Both defaults are -1 here, so a wrong argument count and a missing element give the same
    // answer.
    Get(result, argc, args, "layer_text_get_framew", -1, -1, [](auto* e) { return double(e->m_frameWidth); });
}
void F_LayerTextGetFrameh(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_frameh", -1, -1, [](auto* e) { return double(e->m_frameHeight); });
}
void F_LayerTextGetWrap(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A missing element reads as 0, the same as a text with wrapping turned off.
    Get(result, argc, args, "layer_text_get_wrap", -1, 0, [](auto* e) { return e->m_wrap ? 1.0 : 0.0; });
}
void F_LayerTextGetWrapMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_text_get_wrapmode", -1, 0, [](auto* e) { return double(e->m_wrapMode); });
}

void F_LayerTextGetFont(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_text_get_font")) return;
    // A font reference is returned only when the element is found; otherwise the result stays the
    // plain number 0.
    if (const CLayerTextElement* e = TextArg(args)) SetRef(result, kFontRefTag, e->m_fontIndex);
}

void F_LayerTextGetText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_text_get_text")) return;
    // Failure leaves the number 0 and not an empty string, so callers can tell a missing element
    // from an empty text.
    if (const CLayerTextElement* e = TextArg(args)) SetText(result, e->m_pText);
}

void F_LayerTextGetHalign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_text_get_halign")) return;
    // The result changes kind with the outcome: an integer from the element, or the preset number
    // 0. Values run from 0 to 255, as the setter keeps one byte.
    if (const CLayerTextElement* e = TextArg(args)) SetInt32(result, e->m_halign);
}

void F_LayerTextGetValign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 1, "layer_text_get_valign")) return;
    // Works like the horizontal getter, so a 0 may be the stored alignment or a missing element.
    if (const CLayerTextElement* e = TextArg(args)) SetInt32(result, e->m_valign);
}
