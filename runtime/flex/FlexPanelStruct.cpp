// Applying the struct form to flex panel nodes, and describing nodes in it.
#include "runtime/flex/FlexPanelStruct.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/StringNursery.h"
#include "runtime/flex/UILayer.h"
#include "runtime/flex/UILayerStructForm.h"

namespace {

// Turns script structs into layout node styles and back. FLEXPANEL_Handle_Struct accepts a struct
// or JSON text and passes it to FLEXPANEL_Init_From_Struct, which sends each member through
// ApplyMember and then deals with panel, visibility and children, calling itself for each child.
// An unknown key marks the result as failed but does not stop the other members.
// FLEXPANEL_GetStruct goes the other way, also recursively, and leaves out unset lengths and names
// that match fixed defaults. JSON text needs a reader registered through FLEXPANEL_SetJsonReader
// beforehand.
FlexJsonReader g_jsonReader = nullptr;
// Points at the reader's message pointer rather than at a message, so the text is looked up at the
// moment parsing fails.
const char* const* g_jsonError = nullptr;

constexpr const char* kUnknownKey = "unknown flexpanel style key ";

// ---- lengths ---------------------------------------------------------------------

enum class LengthKind { Points, Percent, Auto };
struct Length {
    LengthKind kind;
    float value;
};

// A number is points; a text is "auto..." (where taken), or its leading
// number, a percentage when "%" follows it.
Length ReadLength(RValue* v, bool takesAuto) {
    // Everything that is not a string goes through the number conversion and counts as points.
    if (KIND_OF(v) != KIND_STRING) return {LengthKind::Points, float(ZVGetReal(v, 0))};
    const char* text = RValueStringText(v);
    if (!text) text = "";
    // Compares four characters only, so any text beginning with "auto" matches. Where auto is not
    // taken, the text goes on to strtod, which finds no number and yields 0 points.
    if (takesAuto && std::strncmp(text, "auto", 4) == 0) return {LengthKind::Auto, 0};
    char* end = nullptr;
    const double d = std::strtod(text, &end);
    // The percent sign must follow the number directly: "50%" is 50 percent, while "12px" is 12
    // points. Text with no leading number gives 0.
    return {*end == '%' ? LengthKind::Percent : LengthKind::Points, float(d)};
}

// ---- names -----------------------------------------------------------------------

// The value a name gives in a table, or -1 (the property is then left as it is).
int32_t ReadName(RValue* v, const FlexEnumTable& table) { return FLEXPANEL_StringToEnum(table, ZVGetString(v, 0)); }

// ---- key dispatch ----------------------------------------------------------------

FlexKey KeyOf(int slot) {
    // The index in g_flexpanelKeys is the FlexKey value itself, so the table must stay in the
    // order of the enum. FlexKey::Count stands for no match and ends in the default case of
    // ApplyMember.
    for (int32_t k = 0; k < kFlexKeyCount; ++k)
        if (g_flexpanelKeys[k].slot == slot) return FlexKey(k);
    return FlexKey::Count;
}

struct EdgeKey {
    FlexKey key;
    YGEdge edge;
};
// ApplyMember searches these edge tables before its switch; a key in none of them has to have a
// case there or it is reported as unknown.
constexpr EdgeKey kMarginKeys[] = {
    {FlexKey::MarginLeft, YGEdge::Left},
    {FlexKey::MarginTop, YGEdge::Top},
    {FlexKey::MarginRight, YGEdge::Right},
    {FlexKey::MarginBottom, YGEdge::Bottom},
    {FlexKey::MarginStart, YGEdge::Start},
    {FlexKey::MarginEnd, YGEdge::End},
    {FlexKey::MarginHorizontal, YGEdge::Horizontal},
    {FlexKey::MarginVertical, YGEdge::Vertical},
    {FlexKey::Margin, YGEdge::All},
};
constexpr EdgeKey kPaddingKeys[] = {
    {FlexKey::PaddingLeft, YGEdge::Left},
    {FlexKey::PaddingTop, YGEdge::Top},
    {FlexKey::PaddingRight, YGEdge::Right},
    {FlexKey::PaddingBottom, YGEdge::Bottom},
    {FlexKey::PaddingStart, YGEdge::Start},
    {FlexKey::PaddingEnd, YGEdge::End},
    {FlexKey::PaddingHorizontal, YGEdge::Horizontal},
    {FlexKey::PaddingVertical, YGEdge::Vertical},
    {FlexKey::Padding, YGEdge::All},
};
// Both border and borderWidth set all edges, so if a struct gives both, the one applied later
// wins.
constexpr EdgeKey kBorderKeys[] = {
    {FlexKey::BorderLeft, YGEdge::Left},
    {FlexKey::BorderTop, YGEdge::Top},
    {FlexKey::BorderRight, YGEdge::Right},
    {FlexKey::BorderBottom, YGEdge::Bottom},
    {FlexKey::BorderStart, YGEdge::Start},
    {FlexKey::BorderEnd, YGEdge::End},
    {FlexKey::BorderHorizontal, YGEdge::Horizontal},
    {FlexKey::BorderVertical, YGEdge::Vertical},
    {FlexKey::Border, YGEdge::All},
    {FlexKey::BorderWidth, YGEdge::All},
};
// There is no row for all edges: the key FlexKey::Position selects the position type in the switch
// instead.
constexpr EdgeKey kPositionKeys[] = {
    {FlexKey::Left, YGEdge::Left},
    {FlexKey::Top, YGEdge::Top},
    {FlexKey::Right, YGEdge::Right},
    {FlexKey::Bottom, YGEdge::Bottom},
    {FlexKey::Start, YGEdge::Start},
    {FlexKey::End, YGEdge::End},
    {FlexKey::Horizontal, YGEdge::Horizontal},
    {FlexKey::Vertical, YGEdge::Vertical},
};

template <size_t N>
const EdgeKey* Find(const EdgeKey (&keys)[N], FlexKey key) {
    // The pointer returned is into a constant table, so it stays valid; null means the key belongs
    // to another group.
    for (const EdgeKey& k : keys)
        if (k.key == key) return &k;
    return nullptr;
}

// What a struct gives beside the style, acted on after all its members.
struct Pending {
    // Both pointers borrow members of the struct being read, so that struct must stay alive and
    // unchanged until they have been handled.
    RValue* nodes = nullptr;
    RValue* layerElements = nullptr;
    bool clip = false;
    bool hidden = false;
    // Cleared by an unknown key or by a child that failed, and returned as the result of the whole
    // struct.
    bool ok = true;
};

void SetEnum(YGNode* node, RValue* v, const FlexEnumTable& table, void (*set)(YGNode*, int32_t)) {
    const int32_t value = ReadName(v, table);
    // A name the table does not know leaves the style as it was and raises no error here.
    if (value >= 0) set(node, value);
}

void Unknown(int slot, Pending& p) {
    const char* name = Code_Variable_Find_Name(-1, slot);
    const std::string text = std::string(kUnknownKey) + (name ? name : "");
    dbg_csol.Output("%s\n", text.c_str());
    // The message is copied because g_FLEXPANEL_InitError keeps a bare pointer, and text is
    // destroyed on return.
    char* kept = static_cast<char*>(NurseryAlloc(text.size() + 1));
    // Without room in the arena the message goes without the key's name.
    if (kept != nullptr) std::memcpy(kept, text.c_str(), text.size() + 1);
    // A later unknown key replaces the message of an earlier one, so the error raised at the end
    // names the last.
    g_FLEXPANEL_InitError = kept != nullptr ? kept : kUnknownKey;
    p.ok = false;
}

void ApplyMember(YGNode* node, int slot, RValue* v, Pending& p) {
    const FlexKey key = KeyOf(slot);
    if (const EdgeKey* m = Find(kMarginKeys, key)) {
        SetCSSValueEdge(node, v, m->edge, YGNodeStyleSetMargin, YGNodeStyleSetMarginPercent);
        return;
    }
    if (const EdgeKey* m = Find(kPaddingKeys, key)) {
        SetCSSValueEdge(node, v, m->edge, YGNodeStyleSetPadding, YGNodeStyleSetPaddingPercent);
        return;
    }
    if (const EdgeKey* m = Find(kBorderKeys, key)) {
        // Borders have no percentage form, so the value is read as a plain number.
        YGNodeStyleSetBorder(node, m->edge, float(ZVGetReal(v, 0)));
        return;
    }
    if (const EdgeKey* m = Find(kPositionKeys, key)) {
        SetCSSValueEdge(node, v, m->edge, YGNodeStyleSetPosition, YGNodeStyleSetPositionPercent);
        return;
    }
    switch (key) {
        case FlexKey::AlignContent:
            return SetEnum(node, v, g_alignType,
                           [](YGNode* n, int32_t e) { YGNodeStyleSetAlignContent(n, YGAlign(e)); });
        case FlexKey::AlignItems:
            return SetEnum(node, v, g_alignType, [](YGNode* n, int32_t e) { YGNodeStyleSetAlignItems(n, YGAlign(e)); });
        case FlexKey::AlignSelf:
            return SetEnum(node, v, g_alignType, [](YGNode* n, int32_t e) { YGNodeStyleSetAlignSelf(n, YGAlign(e)); });
        case FlexKey::AspectRatio:
            return YGNodeStyleSetAspectRatio(node, float(ZVGetReal(v, 0)));
        case FlexKey::Display: {
            const int32_t display = ReadName(v, g_displayType);
            if (display < 0) return;
            YGNodeStyleSetDisplay(node, YGDisplay(display));
            // Only noted here: the container to hide may not exist until layerElements or
            // clipContent has made the panel.
            if (display == int32_t(YGDisplay::None)) p.hidden = true;
            return;
        }
        case FlexKey::Flex:
            return YGNodeStyleSetFlex(node, float(ZVGetReal(v, 0)));
        case FlexKey::FlexGrow:
            return YGNodeStyleSetFlexGrow(node, float(ZVGetReal(v, 0)));
        case FlexKey::FlexShrink:
            return YGNodeStyleSetFlexShrink(node, float(ZVGetReal(v, 0)));
        case FlexKey::FlexBasis:
            return SetCSSValue(node, v, YGNodeStyleSetFlexBasis, YGNodeStyleSetFlexBasisPercent,
                               YGNodeStyleSetFlexBasisAuto);
        case FlexKey::FlexDirection:
            return SetEnum(node, v, g_flexDirectionType,
                           [](YGNode* n, int32_t e) { YGNodeStyleSetFlexDirection(n, YGFlexDirection(e)); });
        case FlexKey::FlexWrap:
            return SetEnum(node, v, g_wrapType, [](YGNode* n, int32_t e) { YGNodeStyleSetFlexWrap(n, YGWrap(e)); });
        case FlexKey::GapColumn:
            return YGNodeStyleSetGap(node, YGGutter::Column, float(ZVGetReal(v, 0)));
        case FlexKey::GapRow:
        // Two spellings of one setting; the description writes it back as gapRow.
        case FlexKey::RowGap:
            return YGNodeStyleSetGap(node, YGGutter::Row, float(ZVGetReal(v, 0)));
        case FlexKey::Gap:
            return YGNodeStyleSetGap(node, YGGutter::All, float(ZVGetReal(v, 0)));
        case FlexKey::JustifyContent:
            return SetEnum(node, v, g_justifyType,
                           [](YGNode* n, int32_t e) { YGNodeStyleSetJustifyContent(n, YGJustify(e)); });
        case FlexKey::Direction:
            return SetEnum(node, v, g_directionType,
                           [](YGNode* n, int32_t e) { YGNodeStyleSetDirection(n, YGDirection(e)); });
        // Sets the left and right edges one by one, so the description later shows marginLeft and
        // marginRight.
        case FlexKey::MarginInline:
            SetCSSValueEdge(node, v, YGEdge::Left, YGNodeStyleSetMargin, YGNodeStyleSetMarginPercent);
            return SetCSSValueEdge(node, v, YGEdge::Right, YGNodeStyleSetMargin, YGNodeStyleSetMarginPercent);
        case FlexKey::Position:
        case FlexKey::PositionType:
            return SetEnum(node, v, g_positionType,
                           [](YGNode* n, int32_t e) { YGNodeStyleSetPositionType(n, YGPositionType(e)); });
        case FlexKey::MinWidth:
            // The null last argument makes ReadLength treat "auto" as ordinary text; width, height
            // and flexBasis pass a setter and accept it.
            return SetCSSValue(node, v, YGNodeStyleSetMinWidth, YGNodeStyleSetMinWidthPercent, nullptr);
        case FlexKey::MaxWidth:
            return SetCSSValue(node, v, YGNodeStyleSetMaxWidth, YGNodeStyleSetMaxWidthPercent, nullptr);
        case FlexKey::MinHeight:
            return SetCSSValue(node, v, YGNodeStyleSetMinHeight, YGNodeStyleSetMinHeightPercent, nullptr);
        case FlexKey::MaxHeight:
            return SetCSSValue(node, v, YGNodeStyleSetMaxHeight, YGNodeStyleSetMaxHeightPercent, nullptr);
        case FlexKey::Width:
            return SetCSSValue(node, v, YGNodeStyleSetWidth, YGNodeStyleSetWidthPercent, YGNodeStyleSetWidthAuto);
        case FlexKey::Height:
            return SetCSSValue(node, v, YGNodeStyleSetHeight, YGNodeStyleSetHeightPercent, YGNodeStyleSetHeightAuto);
        case FlexKey::Name:
            return FLEXPANEL_Set_Name(node, ZVGetString(v, 0));
        case FlexKey::Data:
            if (KIND_OF(v) != KIND_STRUCT || !v->pObj) {
                ZVError("flexpanel data must be a struct");
                return;
            }
            return FLEXPANEL_Get_Context(node)->SetData(v->pObj);
        case FlexKey::Nodes:
            // Kept for later so that children are built once the node's own members have all been
            // applied, wherever the key stands in the struct.
            p.nodes = v;
            return;
        case FlexKey::LayerElements:
            p.layerElements = v;
            return;
        case FlexKey::ClipContent:
            p.clip = BOOL_RValue(v);
            return;
        default:
            return Unknown(slot, p);
    }
}

// Gives the node a new UI-layer panel, destroying a panel it had (with its
// room elements), so that no leaf is left without its node. A UI layer's own
// root keeps its layer.
void GivePanel(YGNode* node, RefDynamicArrayOfRValue* elements, bool clip) {
    // The node must have a context; elements may be null, which gives a panel made for clipping
    // alone.
    ZVContext* context = FLEXPANEL_Get_Context(node);
    kt::uilayer::UILayerContainer* old = context->pContainer;
    if (old && old->is_ui_layer()) return;
    auto* panel = new kt::uilayer::UILayerFlexPanel(node, elements, clip);
    delete old;
    // Stored after the old panel is deleted, so the context ends up pointing at the new one
    // whatever the destructor does to this field.
    context->pContainer = panel;
}

// ---- describing ------------------------------------------------------------------

void AddLength(ZVObjectBase* s, const char* key, YGValue v) {
    // Yoga gives an undefined value as NaN, and such a property is left out of the struct.
    if (std::isnan(v.value)) return;
    switch (v.unit) {
        case YGUnit::Point:
            s->Add(key, double(v.value), 0);
            return;
        case YGUnit::Percent: {
            std::string text;
            // Whole percentages are written without decimals, so 50 becomes "50%", and others such
            // as 12.5 go through the engine's number formatting. The bound keeps the cast within
            // the range of int64_t.
            if (v.value == std::trunc(v.value) && std::fabs(v.value) < 1e9f) {
                text = std::to_string(int64_t(v.value));
            } else {
                RValue n{};
                n.kind = KIND_NUMBER;
                n.val = double(v.value);
                ValueTextBuffer buffer;
                buffer.Append(&n);
                text = buffer.Text();
            }
            // Appended directly after the digits, the form ReadLength recognises as a percentage
            // when the struct is read back.
            text += "%";
            s->Add(key, text.c_str(), 0);
            return;
        }
        case YGUnit::Auto:
            s->Add(key, "auto", 0);
            return;
        default:
            return;
    }
}

void AddName(ZVObjectBase* s, const char* key, const FlexEnumTable& table, int32_t value) {
    s->Add(key, FLEXPANEL_EnumToString(table, value), 0);
}

void AddNumberUnlessNaN(ZVObjectBase* s, const char* key, float v) {
    if (!std::isnan(v)) s->Add(key, double(v), 0);
}

struct EdgeName {
    const char* key;
    YGEdge edge;
};
// The edges in the order the description writes them.
constexpr YGEdge kOutputEdges[] = {YGEdge::Left, YGEdge::Right,      YGEdge::Bottom,   YGEdge::Top, YGEdge::Start,
                                   YGEdge::End,  YGEdge::Horizontal, YGEdge::Vertical, YGEdge::All};
// Each name array runs parallel to kOutputEdges, entry i naming edge i, so a change of order must
// be made in all of them together.
constexpr const char* kMarginNames[] = {"marginLeft", "marginRight",      "marginBottom",   "marginTop", "marginStart",
                                        "marginEnd",  "marginHorizontal", "marginVertical", "margin"};
constexpr const char* kPaddingNames[] = {"paddingLeft",       "paddingRight",    "paddingBottom",
                                         "paddingTop",        "paddingStart",    "paddingEnd",
                                         "paddingHorizontal", "paddingVertical", "padding"};
constexpr const char* kPositionNames[] = {"left", "right",      "bottom",   "top",     "start",
                                          "end",  "horizontal", "vertical", "position"};
constexpr const char* kBorderNames[] = {"borderLeft", "borderRight",      "borderBottom",   "borderTop", "borderStart",
                                        "borderEnd",  "borderHorizontal", "borderVertical", "border"};

}  // namespace

// Only the two pointers are kept, so what error points at must remain valid for as long as the
// reader is registered.
void FLEXPANEL_SetJsonReader(FlexJsonReader reader, const char* const* error) {
    g_jsonReader = reader;
    g_jsonError = error;
}

void SetCSSValue(YGNode* node, RValue* value, FlexPointSetter points, FlexPointSetter percent,
                 FlexAutoSetter automatic) {
    // ReadLength is told whether an automatic setter exists, so the Auto case below is reached
    // only when there is one to call.
    const Length l = ReadLength(value, automatic != nullptr);
    switch (l.kind) {
        case LengthKind::Auto:
            automatic(node);
            return;
        case LengthKind::Percent:
            percent(node, l.value);
            return;
        case LengthKind::Points:
            points(node, l.value);
            return;
    }
}

void SetCSSValueEdge(YGNode* node, RValue* value, YGEdge edge, FlexEdgeSetter points, FlexEdgeSetter percent) {
    // Edges have no automatic setter, so the only question left is percent or points.
    const Length l = ReadLength(value, false);
    if (l.kind == LengthKind::Percent)
        percent(node, edge, l.value);
    else
        points(node, edge, l.value);
}

bool FLEXPANEL_Init_From_Struct(YGNode* node, RValue* value) {
    // A null node or a value that is not a filled struct counts as success with nothing applied,
    // so the caller raises no error for it.
    if (!node || KIND_OF(value) != KIND_STRUCT || !value->pObj || !value->pObj->m_zvvarsMap) return true;
    // Comes before any member is read, because KeyOf compares against the slots in
    // g_flexpanelKeys.
    FLEXPANEL_InitHashes();
    ZVObjectBase* s = value->pObj;
    Pending p;
    // Members are applied in the order ForEachMember gives them; those whose effect depends on
    // others are collected in p and handled below in a fixed order.
    kt::uilayer::ForEachMember(s, [&](int slot, RValue* v) { ApplyMember(node, slot, v, p); });
    if (p.layerElements) {
        if (KIND_OF(p.layerElements) != KIND_ARRAY) {
            ZVError("'layerElements' property in flexpanel data must be an array");
            return false;
        }
        // By now clipContent has been read too, so the panel gets the right clip flag whichever of
        // the two keys came first.
        GivePanel(node, p.layerElements->pRefArray, p.clip);
    } else if (p.clip) {
        // Clipping alone also needs a panel. With neither key the node keeps the panel it had.
        GivePanel(node, nullptr, true);
    }
    // Done after GivePanel, so that a newly made panel is the one hidden, not the one it replaced.
    if (p.hidden)
        if (kt::uilayer::UILayerContainer* c = FLEXPANEL_Get_UILayer_Container(node)) c->set_visibility(false);
    if (p.nodes) {
        if (KIND_OF(p.nodes) != KIND_ARRAY) {
            ZVError("'nodes' property in flexpanel data must be an array");
            return false;
        }
        // The list replaces the children the node had, so an empty array leaves it with none.
        YGNodeRemoveAllChildren(node);
        RefDynamicArrayOfRValue* a = p.nodes->pRefArray;
        const int32_t count = a ? a->m_length : 0;
        // A node given children is laid out from them: the layout engine takes
        // no child under a measured node, so its callback goes (the stored
        // function stays, as when a child is inserted).
        if (count > 0) YGNodeSetMeasureFunc(node, nullptr);
        for (int32_t i = 0; i < count; ++i) {
            YGNode* child = FLEXPANEL_Create_Node(nullptr);
            if (!child) continue;
            YGNodeInsertChild(node, child, size_t(i));
            // A failing child marks the whole struct as failed, yet its siblings are still built.
            // An array item that is not a struct gives a child with no style applied, and counts
            // as success.
            if (!FLEXPANEL_Init_From_Struct(child, &a->m_items[i])) p.ok = false;
        }
    }
    return p.ok;
}

void FLEXPANEL_Handle_Struct(YGNode* node, RValue* value) {
    RValue parsed{};
    // Starts as undefined so that the guard below can release it even when the reader never filled
    // it.
    SET_UNDEFINED(&parsed);
    // Frees the parsed value on each return, including the one after a parsing error.
    struct Release {
        RValue* v;
        ~Release() { FREE_RValue(v); }
    } release{&parsed};
    RValue* target = value;
    // Anything other than a struct is taken as JSON text, with a null string read as empty.
    if (KIND_OF(value) != KIND_STRUCT) {
        const char* text = ZVGetString(value, 0);
        if (!g_jsonReader || !g_jsonReader(&parsed, text ? text : "")) {
            const char* why = g_jsonError && *g_jsonError ? *g_jsonError : "no JSON reader";
            ZVError("json parsing error - %s", why);
            return;
        }
        // parsed is declared outside this block because Pending holds pointers into it while the
        // node is being set up.
        target = &parsed;
    }
    // The error comes after the whole struct has been gone through, so the keys that were
    // recognised have already taken effect.
    if (!FLEXPANEL_Init_From_Struct(node, target))
        ZVError("%s", g_FLEXPANEL_InitError ? g_FLEXPANEL_InitError : kUnknownKey);
}

void FLEXPANEL_GetStruct(YGNode* node, RValue* result) {
    // Releases what the result held, so callers must pass an initialised value; the recursion
    // below sets each child to undefined first.
    FREE_RValue(result);
    ZVObjectBase* s = kt::uilayer::NewStruct();
    result->kind = KIND_STRUCT;
    result->flags = 0;
    result->pObj = s;
    const ZVContext* c = FLEXPANEL_Get_Context(node);
    if (c && c->name) s->Add("name", c->name, 0);
    if (c && c->data) s->Add("data", c->data, 0);
    // Each of these names is written only when it differs from the value it is compared with, so a
    // missing key stands for that value: no alignItems means stretch.
    if (YGNodeStyleGetAlignContent(node) != YGAlign::FlexStart)
        AddName(s, "alignContent", g_alignType, int32_t(YGNodeStyleGetAlignContent(node)));
    if (YGNodeStyleGetAlignItems(node) != YGAlign::Stretch)
        AddName(s, "alignItems", g_alignType, int32_t(YGNodeStyleGetAlignItems(node)));
    if (YGNodeStyleGetAlignSelf(node) != YGAlign::Auto)
        AddName(s, "alignSelf", g_alignType, int32_t(YGNodeStyleGetAlignSelf(node)));
    // NaN marks a number that was never set, so 0 is written here, while flexGrow and flexShrink
    // below are left out at 0.
    AddNumberUnlessNaN(s, "aspectRatio", YGNodeStyleGetAspectRatio(node));
    if (YGNodeStyleGetDisplay(node) != YGDisplay::Flex)
        AddName(s, "display", g_displayType, int32_t(YGNodeStyleGetDisplay(node)));
    AddNumberUnlessNaN(s, "flex", YGNodeStyleGetFlex(node));
    if (const float g = YGNodeStyleGetFlexGrow(node); g != 0) s->Add("flexGrow", double(g), 0);
    if (const float k = YGNodeStyleGetFlexShrink(node); k != 0) s->Add("flexShrink", double(k), 0);
    AddLength(s, "flexBasis", YGNodeStyleGetFlexBasis(node));
    if (YGNodeStyleGetFlexDirection(node) != YGFlexDirection::Column)
        AddName(s, "flexDirection", g_flexDirectionType, int32_t(YGNodeStyleGetFlexDirection(node)));
    if (YGNodeStyleGetFlexWrap(node) != YGWrap::NoWrap)
        AddName(s, "flexWrap", g_wrapType, int32_t(YGNodeStyleGetFlexWrap(node)));
    // The three gutters are reported separately under their own keys: a struct read with rowGap 8
    // comes back with gapRow 8.
    AddNumberUnlessNaN(s, "gapColumn", YGNodeStyleGetGap(node, YGGutter::Column));
    AddNumberUnlessNaN(s, "gapRow", YGNodeStyleGetGap(node, YGGutter::Row));
    AddNumberUnlessNaN(s, "gap", YGNodeStyleGetGap(node, YGGutter::All));
    if (YGNodeStyleGetJustifyContent(node) != YGJustify::FlexStart)
        AddName(s, "justifyContent", g_justifyType, int32_t(YGNodeStyleGetJustifyContent(node)));
    if (YGNodeStyleGetDirection(node) != YGDirection::Inherit)
        AddName(s, "direction", g_directionType, int32_t(YGNodeStyleGetDirection(node)));
    // Every edge is asked for as it was set, so a margin given as marginHorizontal comes back
    // under that key and is not split into left and right.
    for (size_t i = 0; i < std::size(kOutputEdges); ++i)
        AddLength(s, kMarginNames[i], YGNodeStyleGetMargin(node, kOutputEdges[i]));
    for (size_t i = 0; i < std::size(kOutputEdges); ++i)
        AddLength(s, kPaddingNames[i], YGNodeStyleGetPadding(node, kOutputEdges[i]));
    for (size_t i = 0; i < std::size(kOutputEdges); ++i)
        AddLength(s, kPositionNames[i], YGNodeStyleGetPosition(node, kOutputEdges[i]));
    // Borders carry no unit, so they are written as plain numbers, unlike the three groups above.
    for (size_t i = 0; i < std::size(kOutputEdges); ++i)
        AddNumberUnlessNaN(s, kBorderNames[i], YGNodeStyleGetBorder(node, kOutputEdges[i]));
    if (YGNodeStyleGetPositionType(node) != YGPositionType::Relative)
        AddName(s, "positionType", g_positionType, int32_t(YGNodeStyleGetPositionType(node)));
    AddLength(s, "minWidth", YGNodeStyleGetMinWidth(node));
    AddLength(s, "maxWidth", YGNodeStyleGetMaxWidth(node));
    AddLength(s, "minHeight", YGNodeStyleGetMinHeight(node));
    AddLength(s, "maxHeight", YGNodeStyleGetMaxHeight(node));
    AddLength(s, "width", YGNodeStyleGetWidth(node));
    AddLength(s, "height", YGNodeStyleGetHeight(node));
    // A node without children gets no nodes key at all, rather than an empty array.
    if (const size_t n = YGNodeGetChildCount(node)) {
        RValue children{};
        children.kind = KIND_ARRAY;
        children.pRefArray = ARRAY_RefAlloc();
        for (size_t i = 0; i < n; ++i) {
            RValue child{};
            SET_UNDEFINED(&child);
            FLEXPANEL_GetStruct(YGNodeGetChild(node, i), &child);
            // Stored at the child's own index, so reading the struct back inserts the children in
            // the same order.
            SET_RValue_Array(&children, &child, nullptr, int32_t(i));
        }
        s->Add("nodes", children, 0);
        // Gives up the local hold on the array once the struct has been given it.
        FREE_RValue(&children);
    }
    // Both keys depend on the container: without a context or a panel neither is written, and with
    // one clipContent appears even when it is false.
    if (const kt::uilayer::UILayerContainer* container = c ? c->pContainer : nullptr) {
        RValue elements{};
        SET_UNDEFINED(&elements);
        container->serialise_elements(&elements);
        s->Add("layerElements", elements, 0);
        FREE_RValue(&elements);
        s->Add("clipContent", container->get_clip_content(), 0);
    }
}

void FLEXPANEL_GetStructForNodeId(int32_t index, RValue* result) {
    FREE_RValue(result);
    // Reset by hand before the lookup, so an index that matches no node leaves the result unset
    // instead of holding the value just freed.
    result->v64 = 0;
    result->flags = 0;
    result->kind = KIND_UNSET;
    if (YGNode* node = FLEXPANEL_Get_Node(index)) FLEXPANEL_GetStruct(node, result);
}
