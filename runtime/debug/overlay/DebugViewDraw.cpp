#include "runtime/debug/overlay/DebugViewDraw.h"
#include "runtime/core/values/MadeValues.h"

#include <imgui.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/debug/overlay/OverlayHooks.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

using madevalue::Number;

constexpr const char* kUnable = "Unable to evaluate";
constexpr int kEditBufferBytes = 1024;
constexpr int kDropDownHeightItems = 4;
constexpr float kCopyButtonOffset = 122.0f;
constexpr float kPasteButtonOffset = 60.0f;
constexpr float kClipButtonWidth = 60.0f;
constexpr float kClipButtonHeight = 20.0f;
constexpr double kDropDownEpsilon = 1e-5;
constexpr uint32_t kAlphaMask = 0xff000000u;

// A value slot that releases what it holds.
struct Value {
    RValue v{};
    Value() { v.kind = KIND_UNDEFINED; }
    ~Value() { FREE_RValue(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
};

int32_t IndexOf(const DBGRef* ref) {
    const DBGRef* indexRef = Debug_GetRef(ref->indexRef);
    if (!indexRef) return ref->index;
    Value index;
    if (!DBGRef_Get(indexRef, &index.v)) return ref->index;
    return INT32_RValue(&index.v);
}

std::string ValueText(const RValue* v) {
    ValueTextBuffer text;
    text.Append(v);
    return std::string(text.Text(), text.Length());
}

// Widget ids come from the control's own id, unique over the run.
void WidgetId(char (&buf)[64], const DBGControl& c) { std::snprintf(buf, sizeof buf, "##ctl%d", c.id); }

const char* LabelOf(const DBGControl& c) { return c.label.c_str(); }

void LabelCell(const DBGControl& c) {
    ImGui::TextUnformatted(LabelOf(c));
    ImGui::NextColumn();
}

double AsNumber(const RValue* v) { return KIND_OF(v) == KIND_NUMBER ? v->val : REAL_RValue_Ex(v); }

void DrawSlider(DBGControl& c, const DBGRef* ref) {
    Value value;
    const bool ok = DBGRef_Get(ref, &value.v);
    char id[64];
    WidgetId(id, c);
    if (!ok) ImGui::BeginDisabled();
    const int positions = DbgSlider_Positions(c.minimum, c.maximum, c.step);
    if (c.integer) {
        const int current = ok ? INT32_RValue(&value.v) : 0;
        int changed = current;
        bool edited = false;
        if (positions > 0) {
            int pos = DbgSlider_ValuePosition(c.minimum, c.step, positions, double(current));
            char format[64];
            std::snprintf(format, sizeof format, "%d", current);
            if (ImGui::SliderInt(id, &pos, 0, positions - 1, format)) {
                changed = int(DbgSlider_PositionValue(c.minimum, c.step, pos));
                edited = true;
            }
        } else {
            edited = ImGui::SliderInt(id, &changed, int(c.minimum), int(c.maximum));
        }
        if (ok && edited) {
            RValue n = Number(double(changed));
            DBGRef_Set(ref, &n);
        }
    } else {
        const float current = ok ? float(AsNumber(&value.v)) : 0.0f;
        float changed = current;
        bool edited = false;
        if (positions > 0) {
            int pos = DbgSlider_ValuePosition(c.minimum, c.step, positions, double(current));
            char format[64];
            std::snprintf(format, sizeof format, "%.3f", double(current));
            if (ImGui::SliderInt(id, &pos, 0, positions - 1, format)) {
                changed = float(DbgSlider_PositionValue(c.minimum, c.step, pos));
                edited = true;
            }
        } else {
            edited = ImGui::SliderFloat(id, &changed, float(c.minimum), float(c.maximum), "%.3f");
        }
        if (ok && edited) {
            RValue n = Number(double(changed));
            DBGRef_Set(ref, &n);
        }
    }
    if (!ok) ImGui::EndDisabled();
}

void DrawDropDown(DBGControl& c, const DBGRef* ref) {
    Value value;
    const bool ok = DBGRef_Get(ref, &value.v);
    const bool textForm = c.values.empty() && c.names.empty();
    DbgDropDownElements parsed;
    if (textForm) parsed = DbgDropDown_Parse(c.elements);
    const std::vector<std::string>& names = textForm ? parsed.names : c.names;
    const int selected = ok ? DbgDropDown_Selection(c, &value.v) : 0;
    char id[64];
    WidgetId(id, c);
    if (!ok) ImGui::BeginDisabled();
    int choice = selected;
    auto getter = [](void* data, int i, const char** out) {
        const auto* list = static_cast<const std::vector<std::string>*>(data);
        if (i < 0 || size_t(i) >= list->size()) return false;
        *out = (*list)[size_t(i)].c_str();
        return true;
    };
    if (ImGui::Combo(id, &choice, getter, const_cast<std::vector<std::string>*>(&names), int(names.size()),
                     kDropDownHeightItems) &&
        ok && choice >= 0 && size_t(choice) < names.size()) {
        if (textForm) {
            RValue n = Number(double(parsed.numbers[size_t(choice)]));
            DBGRef_Set(ref, &n);
        } else {
            DBGRef_Set(ref, &c.values[size_t(choice)]);
        }
    }
    if (!ok) ImGui::EndDisabled();
}

void DrawTextInput(DBGControl& c, const DBGRef* ref) {
    Value value;
    const bool ok = DBGRef_Get(ref, &value.v);
    std::string text;
    if (KIND_OF(&value.v) == KIND_UNSET) {
        text = "unset";
    } else if (ok) {
        text = ValueText(&value.v);
    } else {
        RValue zero = Number(0);
        text = ValueText(&zero);
    }
    char buffer[kEditBufferBytes];
    // A longer text is shown cut to what the buffer holds.
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    char id[64];
    WidgetId(id, c);
    if (!ok) ImGui::BeginDisabled();
    if (ImGui::InputText(id, buffer, kEditBufferBytes - 1) && ok) {
        RValue v{};
        if (c.inputKind == DBG_TEXT_INPUT_INTEGER) {
            v.kind = KIND_INT64;
            v.v64 = ConvertStringToInt64(buffer, false, nullptr);
            DBGRef_Set(ref, &v);
        } else if (c.inputKind == DBG_TEXT_INPUT_REAL) {
            v = Number(ConvertStringToDouble(buffer, false, nullptr));
            DBGRef_Set(ref, &v);
        } else {
            Value s;
            ZVCreateString(&s.v, buffer);
            DBGRef_Set(ref, &s.v);
        }
    }
    if (!ok) ImGui::EndDisabled();
}

void DrawCheckBox(DBGControl& c, const DBGRef* ref) {
    Value value;
    const bool ok = DBGRef_Get(ref, &value.v);
    bool state = ok && BOOL_RValue(&value.v);
    char id[64];
    WidgetId(id, c);
    if (!ok) ImGui::BeginDisabled();
    if (ImGui::Checkbox(id, &state) && ok) {
        RValue b{};
        b.kind = KIND_BOOL;
        b.val = state ? 1.0 : 0.0;
        DBGRef_Set(ref, &b);
    }
    if (!ok) ImGui::EndDisabled();
}

void DrawColour(DBGControl& c, const DBGRef* ref) {
    Value value;
    const bool ok = DBGRef_Get(ref, &value.v);
    const uint32_t colour = ok ? uint32_t(INT32_RValue(&value.v)) : 0xffffffffu;
    float rgb[3] = {float(colour & 0xff) / 255.0f, float((colour >> 8) & 0xff) / 255.0f,
                    float((colour >> 16) & 0xff) / 255.0f};
    char id[64];
    WidgetId(id, c);
    if (!ok) ImGui::BeginDisabled();
    if (ImGui::ColorEdit3(id, rgb) && ok) {
        RValue v{};
        v.kind = KIND_INT64;
        v.v64 = int64_t(DbgColour_Compose(rgb, colour));
        DBGRef_Set(ref, &v);
    }
    if (!ok) ImGui::EndDisabled();
}

void DrawButton(DBGControl& c, const DBGRef* ref) {
    Value value;
    const bool callable = ref && DBGRef_Get(ref, &value.v) && RValue_IsCallable(&value.v);
    if (!callable) ImGui::BeginDisabled();
    char label[320];
    std::snprintf(label, sizeof label, "%s##ctl%d", c.label.c_str(), c.id);
    if (ImGui::Button(label, ImVec2(float(c.width), float(c.height))) && callable && Overlay_Hooks().addAsyncMethod) {
        Overlay_Hooks().addAsyncMethod(&value.v);
    }
    if (!callable) ImGui::EndDisabled();
}

void EncodeInto(json_object* target, const DBGRef* ref) {
    if (!ref || !Overlay_Hooks().encodeValue) return;
    Value value;
    if (!DBGRef_Get(ref, &value.v)) return;
    json_object* json = Overlay_Hooks().encodeValue(ref->name.c_str(), &value.v);
    if (json) json_object_object_add(target, ref->name.c_str(), json);
}

void DecodeFrom(const char* key, json_object* json, const DBGRef* ref) {
    if (!ref || ref->name != key || !Overlay_Hooks().parseJson) return;
    Value value;
    const char* text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
    if (!text || !Overlay_Hooks().parseJson(&value.v, text)) return;
    DBGRef_Set(ref, &value.v);
}

// A sprite and its shown frame's entry, or null.
const ZVTPageEntry* SpriteFrame(const RValue* spriteValue, const RValue* frameValue, CSprite** sprite, int* frame) {
    *sprite = Sprite_Data(INT32_RValue(spriteValue));
    if (!*sprite || !(*sprite)->m_ppTPE || (*sprite)->m_numTPE <= 0) return nullptr;
    const int count = (*sprite)->m_numTPE;
    *frame = DbgSprite_Frame(INT32_RValue(frameValue), count);
    return (*sprite)->m_ppTPE[*frame];
}

void EmptyDisabledBlock() {
    ImGui::BeginDisabled();
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndDisabled();
}

void DrawSpriteImage(const DBGControl& c, const ZVTPageEntry& entry, bool button, const char* id) {
    RTexture* page = GR_Texture_Get(entry.texture, false, false, false, true);
    if (!page || !page->pTexture) return;
    const DbgSpriteImage image =
        DbgSprite_Layout(entry, page->texelW, page->texelH, c.width, c.height, button ? c.extra : nullptr);
    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(cursor.x + image.offsetX, cursor.y + image.offsetY));
    const ImVec2 size(image.width, image.height), uv0(image.u0, image.v0), uv1(image.u1, image.v1);
    if (button) {
        ImGui::PushID(id);
        const bool pressed =
            ImGui::ImageButton(page->pTexture, size, uv0, uv1, -1, ImGui::ColorConvertU32ToFloat4(c.background),
                               ImGui::ColorConvertU32ToFloat4(c.tint));
        ImGui::PopID();
        if (pressed) {
            Value callback;
            if (DBGRef_Get(Debug_GetRef(c.ref), &callback.v) && RValue_IsCallable(&callback.v) &&
                Overlay_Hooks().addAsyncMethod) {
                Overlay_Hooks().addAsyncMethod(&callback.v);
            }
        }
    } else {
        ImGui::Image(page->pTexture, size, uv0, uv1);
    }
    ImGui::SetCursorPos(ImVec2(cursor.x + image.width, cursor.y + image.height));
}

void DrawSprite(DBGControl& c) {
    const DBGRef* spriteRef = Debug_GetRef(c.ref);
    const DBGRef* frameRef = Debug_GetRef(c.imageRef);
    if (!spriteRef || !frameRef) return;
    Value sprite, frame;
    if (!DBGRef_Get(spriteRef, &sprite.v)) {
        EmptyDisabledBlock();
        return;
    }
    const bool frameOk = DBGRef_Get(frameRef, &frame.v);
    if (!frameOk) ImGui::BeginDisabled();
    CSprite* data = nullptr;
    int shown = 0;
    const ZVTPageEntry* entry = frameOk ? SpriteFrame(&sprite.v, &frame.v, &data, &shown) : nullptr;
    if (entry) {
        ImGui::Text("%s - frame %d/%d", data->m_pName ? data->m_pName : "", shown, data->m_numTPE);
        char id[64];
        WidgetId(id, c);
        DrawSpriteImage(c, *entry, false, id);
    }
    if (!frameOk) ImGui::EndDisabled();
}

void DrawSpriteButton(DBGControl& c) {
    const DBGRef* callbackRef = Debug_GetRef(c.ref);
    const DBGRef* spriteRef = Debug_GetRef(c.spriteRef);
    const DBGRef* frameRef = Debug_GetRef(c.imageRef);
    if (!callbackRef || !spriteRef || !frameRef) return;
    Value callback, sprite, frame;
    if (!DBGRef_Get(callbackRef, &callback.v) || !RValue_IsCallable(&callback.v) || !DBGRef_Get(spriteRef, &sprite.v)) {
        EmptyDisabledBlock();
        return;
    }
    const bool frameOk = DBGRef_Get(frameRef, &frame.v);
    if (!frameOk) ImGui::BeginDisabled();
    CSprite* data = nullptr;
    int shown = 0;
    const ZVTPageEntry* entry = frameOk ? SpriteFrame(&sprite.v, &frame.v, &data, &shown) : nullptr;
    if (entry) {
        char id[64];
        WidgetId(id, c);
        DrawSpriteImage(c, *entry, true, id);
    }
    if (!frameOk) ImGui::EndDisabled();
}

bool CopiesValue(DBGControlKind kind) {
    switch (kind) {
        case DBGControlKind::Slider:
        case DBGControlKind::DropDown:
        case DBGControlKind::TextInput:
        case DBGControlKind::CheckBox:
        case DBGControlKind::Colour:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool DBGRef_Get(const DBGRef* ref, RValue* out) {
    if (!ref) return false;
    const DBGRef* parent = Debug_GetRef(ref->parent);
    const DBGRef* indexRef = Debug_GetRef(ref->indexRef);
    if (!parent) {
        ZVObjectBase* obj = ref->target ? ref->target->LiveReference() : nullptr;
        if (!obj) return false;
        return Variable_GetValue_Direct(obj, ref->slot, IndexOf(ref), out, false, false);
    }
    Value container;
    if (!DBGRef_Get(parent, &container.v)) return false;
    const uint32_t kind = KIND_OF(&container.v);
    if (indexRef) {
        if (kind != KIND_ARRAY) return false;
        Value index;
        if (!DBGRef_Get(indexRef, &index.v)) return false;
        return GET_RValue(out, &container.v, nullptr, INT32_RValue(&index.v), false, false);
    }
    if (kind == KIND_ARRAY) return GET_RValue(out, &container.v, nullptr, ref->index, false, false);
    if (kind == KIND_STRUCT)
        return Variable_GetValue_Direct(container.v.pObj, ref->slot, ref->index, out, false, false);
    return false;
}

bool DBGRef_Set(const DBGRef* ref, RValue* value) {
    if (!ref) return false;
    const DBGRef* parent = Debug_GetRef(ref->parent);
    const DBGRef* indexRef = Debug_GetRef(ref->indexRef);
    if (!parent) {
        ZVObjectBase* obj = ref->target ? ref->target->LiveReference() : nullptr;
        if (!obj) return false;
        return Variable_SetValue_Direct(obj, ref->slot, IndexOf(ref), value);
    }
    Value container;
    if (!DBGRef_Get(parent, &container.v)) return false;
    const uint32_t kind = KIND_OF(&container.v);
    if (indexRef) {
        if (kind != KIND_ARRAY) return false;
        Value index;
        if (!DBGRef_Get(indexRef, &index.v)) return false;
        SET_RValue(&container.v, value, nullptr, INT32_RValue(&index.v));
        return true;
    }
    if (kind == KIND_ARRAY) {
        SET_RValue(&container.v, value, nullptr, ref->index);
        return true;
    }
    if (kind == KIND_STRUCT) return Variable_SetValue_Direct(container.v.pObj, ref->slot, ref->index, value);
    return false;
}

int DbgSlider_Positions(double minimum, double maximum, double step) {
    if (!(step > 0) || !(maximum >= minimum)) return 0;
    const double span = (maximum - minimum) / step;
    if (!std::isfinite(span) || span > 1e7) return 0;
    // A little slack so that 1 / 0.1 counts ten steps, not nine.
    return int(std::floor(span + 1e-9)) + 1;
}

double DbgSlider_PositionValue(double minimum, double step, int position) { return minimum + double(position) * step; }

int DbgSlider_ValuePosition(double minimum, double step, int positions, double value) {
    if (positions <= 0 || !(step > 0)) return 0;
    const double at = std::round((value - minimum) / step);
    if (!(at > 0)) return 0;
    return at >= double(positions - 1) ? positions - 1 : int(at);
}

DbgDropDownElements DbgDropDown_Parse(const std::string& text) {
    DbgDropDownElements out;
    int64_t next = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t colon = item.find(':');
        int64_t number = next;
        if (colon != std::string::npos) number = std::strtoll(item.c_str() + colon + 1, nullptr, 10);
        out.names.push_back(item.substr(0, colon));
        out.numbers.push_back(number);
        next = number + 1;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

int DbgDropDown_Selection(const DBGControl& c, const RValue* value) {
    if (c.values.empty() && c.names.empty()) {
        const DbgDropDownElements parsed = DbgDropDown_Parse(c.elements);
        const double v = AsNumber(value);
        for (size_t i = 0; i < parsed.numbers.size(); ++i) {
            if (double(parsed.numbers[i]) == v) return int(i);
        }
        return 0;
    }
    for (size_t i = 0; i < c.values.size(); ++i) {
        if (ZVCompareVal(&c.values[i], value, kDropDownEpsilon, false) == 0) return int(i);
    }
    return 0;
}

std::string DbgControl_Text(const DBGControl& c) {
    const DBGRef* ref = Debug_GetRef(c.ref);
    if (!ref) return c.label;
    Value value;
    if (!DBGRef_Get(ref, &value.v)) return kUnable;
    return ValueText(&value.v);
}

int DbgSprite_Frame(int value, int count) {
    if (count <= 0 || value < 0) return 0;
    return value % count;
}

DbgSpriteImage DbgSprite_Layout(const ZVTPageEntry& e, float texelW, float texelH, int width, int height,
                                const int* region) {
    DbgSpriteImage out{};
    const float cw = float(e.crop_width), ch = float(e.crop_height);
    out.width = width > 0 ? float(width) : cw;
    out.height = height > 0 ? float(height) : (cw > 0 ? std::trunc(ch * out.width / cw) : 0.0f);
    out.offsetX = float(e.x_offset);
    out.offsetY = float(e.y_offset);
    if (!region) {
        out.u0 = float(e.x) * texelW;
        out.v0 = float(e.y) * texelH;
        out.u1 = (float(e.x) + cw) * texelW;
        out.v1 = (float(e.y) + ch) * texelH;
        return out;
    }
    const float rx = float(region[0]), ry = float(region[1]);
    float rw = region[2] > 0 ? float(region[2]) : cw;
    float rh = region[3] > 0 ? float(region[3]) : ch;
    if (rx + rw > cw) rw = cw - rx;
    if (ry + rh > ch) rh = ch - ry;
    out.u0 = (float(e.x) + rx) * texelW;
    out.v0 = (float(e.y) + ry) * texelH;
    out.u1 = out.u0 + rw * texelW;
    out.v1 = out.v0 + rh * texelH;
    if (rx <= cw) out.offsetX += rx;
    if (ry <= ch) out.offsetY += ry;
    return out;
}

uint32_t DbgColour_Compose(const float rgb[3], uint32_t old) {
    auto byte = [](float f) { return uint32_t(uint8_t(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f))); };
    return byte(rgb[0]) | (byte(rgb[1]) << 8) | (byte(rgb[2]) << 16) | (old & kAlphaMask);
}

void DBGControl_Render(DBGControl& c) {
    const DBGRef* ref = Debug_GetRef(c.ref);
    switch (c.kind) {
        case DBGControlKind::SameLine:
            ImGui::SameLine();
            return;
        case DBGControlKind::Button:
            if (ref) DrawButton(c, ref);
            return;
        case DBGControlKind::Text:
            ImGui::TextUnformatted(DbgControl_Text(c).c_str());
            return;
        case DBGControlKind::TextSeparator: {
            // This library has no separator with a caption: a rule, then the
            // caption placed by its alignment.
            const std::string text = DbgControl_Text(c);
            ImGui::Separator();
            const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(text.c_str()).x;
            if (room > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room * c.alignment);
            ImGui::TextUnformatted(text.c_str());
            return;
        }
        case DBGControlKind::Sprite:
            LabelCell(c);
            DrawSprite(c);
            ImGui::NextColumn();
            return;
        case DBGControlKind::SpriteButton:
            DrawSpriteButton(c);
            return;
        default:
            break;
    }
    LabelCell(c);
    if (ref) {
        switch (c.kind) {
            case DBGControlKind::Slider:
                DrawSlider(c, ref);
                break;
            case DBGControlKind::DropDown:
                DrawDropDown(c, ref);
                break;
            case DBGControlKind::Watch:
                ImGui::TextUnformatted(DbgControl_Text(c).c_str());
                break;
            case DBGControlKind::CheckBox:
                DrawCheckBox(c, ref);
                break;
            case DBGControlKind::Colour:
                DrawColour(c, ref);
                break;
            case DBGControlKind::TextInput:
                DrawTextInput(c, ref);
                break;
            default:
                break;
        }
    }
    ImGui::NextColumn();
}

void DBGSection_Render(DBGSection& s) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_AllowItemOverlap;
    if (s.open) flags |= ImGuiTreeNodeFlags_DefaultOpen;
    const bool open = ImGui::CollapsingHeader(s.name.c_str(), flags);
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(right - kCopyButtonOffset);
    if (ImGui::Button("Copy##foo", ImVec2(kClipButtonWidth, kClipButtonHeight))) DBGSection_CopyToClipboard(s);
    ImGui::SameLine(right - kPasteButtonOffset);
    if (ImGui::Button("Paste##foo", ImVec2(kClipButtonWidth, kClipButtonHeight))) DBGSection_CopyFromClipboard(s);
    if (!open) return;
    bool single = true;
    for (auto& control : s.controls) {
        ImGui::PushID(control->id);
        if (control->fullWidth != single) ImGui::Columns(control->fullWidth ? 1 : 2);
        single = control->fullWidth;
        DBGControl_Render(*control);
        ImGui::PopID();
    }
    ImGui::Columns(1);
}

void DBGView_Render(DBGView& view) {
    if (!(view.x == -1 && view.y == -1)) {
        ImGui::SetNextWindowPos(ImVec2(float(view.x), float(view.y)), ImGuiCond_FirstUseEver, ImVec2(0, 0));
    }
    ImGui::SetNextWindowSize(ImVec2(float(view.width), float(view.height)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(view.collapsed);
    if (!view.shown) return;
    char title[256];
    std::snprintf(title, sizeof title, "%.200s##%p", view.name.c_str(), static_cast<void*>(&view));
    if (ImGui::Begin(title, &view.shown)) {
        ImGui::BeginChild("##Sections");
        for (auto& section : view.sections) {
            ImGui::PushID(section.get());
            DBGSection_Render(*section);
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    view.collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
}

std::string DBGSection_CopyText(const DBGSection& section) {
    json_object* object = json_object_new_object();
    for (const auto& control : section.controls) {
        if (CopiesValue(control->kind)) EncodeInto(object, Debug_GetRef(control->ref));
    }
    std::string text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY);
    json_object_put(object);
    return text;
}

void DBGSection_PasteText(const DBGSection& section, const char* text) {
    if (!text) return;
    json_object* parsed = json_tokener_parse(text);
    if (!parsed) return;
    if (json_object_is_type(parsed, json_type_object)) {
        json_object_object_foreach(parsed, key, value) {
            for (const auto& control : section.controls) {
                if (CopiesValue(control->kind)) DecodeFrom(key, value, Debug_GetRef(control->ref));
            }
        }
    }
    json_object_put(parsed);
}

void DBGSection_CopyToClipboard(const DBGSection& section) {
    const std::string text = DBGSection_CopyText(section);
    Value arg;
    ZVCreateString(&arg.v, text.c_str());
    Value result;
    F_ClipboardSetText(result.v, nullptr, nullptr, 1, &arg.v);
}

void DBGSection_CopyFromClipboard(const DBGSection& section) {
    Value has;
    F_ClipboardHasText(has.v, nullptr, nullptr, 0, nullptr);
    if (!BOOL_RValue(&has.v)) return;
    Value text;
    F_ClipboardGetText(text.v, nullptr, nullptr, 0, nullptr);
    if (KIND_OF(&text.v) != KIND_STRING) return;
    const std::string copy = ValueText(&text.v);
    DBGSection_PasteText(section, copy.c_str());
}
