// The smart-text chip `ob_smart_text` on its own: every Step a detached chip
// looks for a field whose text holds its placeholder (`title`) and links to
// it, single-line fields first; every Draw a linked chip lies over its
// placeholder, clipped to a single-line field's box, and paints into its own
// surface a box previewing the first three values of its `code`. A click on
// the chip opens an editor below it: two counters (`ob_counter`) for the
// start and for the part the code's kind edits; their changes rewrite `code`
// and mark the field changed. The surface is shown by whoever hosts the
// chip's field (the assignment generator).
//
// Our rules: the chip measures and draws in its field's font and leaves the
// main font current; with no generator in the room it takes clicks and hover
// wherever it lies. Invariants: `objects` holds exactly the two counters
// while the editor of a known kind is open and nothing otherwise; a detached
// chip (`parent` -4) is 1 px wide at y -100 and draws nothing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/SmartTextChips.h"
#include "app/ui/Controls.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using tovarin::text::SmartTextFieldFont;

namespace {

constexpr const char* kChipLayer = "la_10";
constexpr double kHidden = -100;
constexpr double kGap = 5;
constexpr double kPanelWidth = 200, kPanelHeight = 60;
constexpr double kPanelRowsExtra = 15;  // the gaps around two rows of counters
constexpr double kCounterLines = 3;     // a counter's width in lines
constexpr double kCounterMin = 1;
constexpr double kWhite = 16777215;
constexpr double kUserBuild = 0;
constexpr int kPreviewItems = 3;
constexpr const char* kStartLabel = "Starting at: ";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The part of the code each kind's second counter edits, and its label.
struct Kind {
    const char* name;
    const char* label;
    int part;
};
constexpr Kind kKinds[] = {{"basic", "Counting by: ", 3}, {"loop", "Loop size: ", 4}, {"range", "# of pages: ", 2}};
constexpr int kStartPart = 1;

// The code without its brackets, split at ",".
std::vector<std::string> Parts(const std::string& code) {
    std::string inner = code;
    if (!inner.empty()) inner.pop_back();
    if (!inner.empty()) inner.erase(0, 1);
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t comma; (comma = inner.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(inner.substr(from, comma - from));
    parts.push_back(inner.substr(from));
    return parts;
}

const Kind* KindOf(const std::vector<std::string>& parts) {
    for (const Kind& k : kKinds)
        if (parts[0] == k.name) return &k;
    return nullptr;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string code = "<";
    for (size_t i = 0; i < parts.size(); ++i) code += (i ? "," : "") + parts[i];
    return code + ">";
}

std::string TrimStart(const std::string& s) { return s.substr(std::min(s.size(), s.find_first_not_of(' '))); }
std::string Trim(const std::string& s) {
    const std::string start = TrimStart(s);
    return start.substr(0, start.find_last_not_of(' ') + 1);
}

double Width(CInstance* self, const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)}, self)); }

// The field's font is current while the chip measures or draws.
class InFieldFont {
public:
    InFieldFont(CInstance* self) : m_self(self) { SetDrawFont(SmartTextFieldFont(FieldOf(self, "parent"_held)), self); }
    ~InFieldFont() { SetDrawFont(Global("font_main"_held), m_self); }
    InFieldFont(const InFieldFont&) = delete;
    InFieldFont& operator=(const InFieldFont&) = delete;

private:
    CInstance* m_self;
};

bool Detached(CInstance* self) { return ZVNumbersEqual(NumberField(self, "parent"_held, kNoInstance), kNoInstance); }

CInstance* ObjectInstance(const ZVRValue& id, int object) {
    CInstance* instance = InstanceOf(id);
    if (!instance || !instance->IsLive()) return nullptr;
    return Number(BuiltinVariable("object_index"_held, instance), -1) == object ? instance : nullptr;
}

void LinkTo(CInstance* self, const ZVRValue& field) {
    Set(self, "parent"_held, field);
    SetInstanceVariable(field, "change"_held, Bool(true));
}

// ---- the editor -------------------------------------------------------------

void CloseEditor(CInstance* self) {
    Set(self, "dropdown"_held, Bool(false));
    const ZVRValue counters = FieldOf(self, "objects"_held);
    for (int i = 0; i < Length(counters); ++i) Call(g_Func_instance_destroy, {Element(counters, i)}, self);
    Set(self, "objects"_held, Array({}));
}

ZVRValue MakeCounter(CInstance* self, const std::string& part) {
    const ZVRValue counter =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kChipLayer), Num(kObjectCounter)}, self);
    ZVRValue counters = FieldOf(self, "objects"_held);
    SetElement(counters, Length(counters), counter);
    Set(self, "objects"_held, counters);
    SetInstanceVariable(counter, "number"_held, Call(g_Func_real, {Text(part)}, self));
    SetInstanceVariable(counter, "number_min"_held, Num(kCounterMin));
    SetInstanceVariable(counter, "number_max"_held, Num(std::numeric_limits<double>::infinity()));
    SetInstanceVariable(counter, "w"_held, Num(kCounterLines * Number(Global("event_height_max"_held))));
    SetInstanceVariable(counter, "draw_to_surface"_held, Me(self));
    return counter;
}

void BuildEditor(CInstance* self) {
    const std::vector<std::string> parts = Parts(TextOf(FieldOf(self, "code"_held)));
    const double line = Number(Global("event_height_max"_held));
    if (const Kind* kind = KindOf(parts)) {
        MakeCounter(self, parts.at(kStartPart));
        MakeCounter(self, parts.at(size_t(kind->part)));
    }
    Set(self, "h_dropdown"_held, Num(2 * line + kPanelRowsExtra));
}

// Places the open editor's counters, widens the panel over them and takes
// their changes into the code.
void KeepEditor(CInstance* self) {
    std::vector<std::string> parts = Parts(TextOf(FieldOf(self, "code"_held)));
    const Kind* kind = KindOf(parts);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const ZVRValue counters = FieldOf(self, "objects"_held);
    auto counter = [&](int i) { return ObjectInstance(Element(counters, i), kObjectCounter); };
    if (kind) {
        InFieldFont font(self);
        const double line = Number(Global("event_height_max"_held));
        const double firstY = y + NumberField(self, "h"_held) + kGap;
        if (CInstance* first = counter(0)) {
            Set(first, "x"_held, Num(x + Width(self, kStartLabel) + kGap));
            Set(first, "y"_held, Num(firstY));
        }
        if (CInstance* second = counter(1)) {
            Set(second, "x"_held, Num(x + Width(self, kind->label)));
            Set(second, "y"_held, Num(firstY + line + kGap));
        }
    }
    double panel = NumberField(self, "w"_held);
    bool changed = false;
    for (int i = 0; i < Length(counters); ++i) {
        CInstance* c = counter(i);
        if (!c) continue;
        panel = std::max(panel, NumberField(c, "x"_held) + NumberField(c, "w"_held) - x + kGap);
        if (!FlagField(c, "change"_held)) continue;
        Set(c, "change"_held, Bool(false));
        changed = true;
    }
    Set(self, "w_dropdown"_held, Num(panel));
    if (!changed || !kind) return;
    const std::string first = TextOf(Call(g_Func_string, {FieldOf(counter(0), "number")}, self));
    const std::string second = TextOf(Call(g_Func_string, {FieldOf(counter(1), "number")}, self));
    parts.at(kStartPart) = first;
    parts.at(size_t(kind->part)) = second;
    Set(self, "code"_held, Text(Joined(parts)));
    SetInstanceVariable(FieldOf(self, "parent"_held), "change"_held, Bool(true));
}

// ---- linking and placement --------------------------------------------------

void LinkDetached(CInstance* self) {
    const std::string title = TextOf(FieldOf(self, "title"_held));
    if (title.empty()) return;
    bool linked = false;
    ForEachInstance(kObjectTextLine, [&](const ZVRValue& field) {
        if (linked || TextOf(InstanceVariable(field, "text_actual"_held)).find(title) == std::string::npos) return;
        LinkTo(self, field);
        linked = true;
    });
    if (linked) return;
    // Every multi-line field is visited: the last that holds the title wins.
    const std::string unblanked = TrimStart(title);
    ForEachInstance(kObjectTextMultiline, [&](const ZVRValue& field) {
        const ZVRValue lines = InstanceVariable(field, "line"_held);
        for (int i = 0; i < Length(lines); ++i) {
            const std::string text = TextOf(Element(Element(lines, i), 0));
            if (text.find(title) != std::string::npos || text.rfind(unblanked, 0) == 0) {
                LinkTo(self, field);
                return;
            }
        }
    });
}

// Over the placeholder in a single-line field, cut to the field's box.
bool PlaceInLine(CInstance* self, CInstance* field, const std::string& title) {
    const std::string text = TextOf(FieldOf(field, "text_actual"_held));
    const size_t at = text.find(title);
    if (at == std::string::npos) return false;
    const double left = NumberField(field, "x"_held), right = left + NumberField(field, "w"_held);
    double w = NumberField(self, "w_original"_held);
    double x = NumberField(field, "text_x"_held) + left + Width(self, text.substr(0, at));
    double y = NumberField(field, "y"_held);
    if (ZVNumbersLess(x, left)) {
        w -= left - x;
        x = left;
    } else if (ZVNumbersGreater(x + w, right)) {
        w -= x + w - right;
    }
    if (ZVNumbersLess(w, 1)) {
        w = 1;
        y = kHidden;
    }
    Set(self, "w"_held, Num(w));
    Set(self, "x"_held, Num(x));
    Set(self, "y"_held, Num(y));
    return true;
}

// Over the placeholder in a multi-line field's wrapped lines; a line that
// begins with the placeholder lost its leading blank to the wrap.
bool PlaceInLines(CInstance* self, CInstance* field, const std::string& title) {
    const ZVRValue lines = FieldOf(field, "line"_held);
    const std::string trimmed = Trim(title), unblanked = TrimStart(title);
    const double blank = Width(self, " "), full = NumberField(self, "w_original"_held);
    const double line = Number(Global("event_height_max"_held));
    bool placed = false;
    for (int i = 0; i < Length(lines); ++i) {
        const std::string text = TextOf(Element(Element(lines, i), 0));
        const size_t at = text.find(trimmed);
        if (trimmed.empty() || at == std::string::npos) continue;
        const double w = text.rfind(unblanked, 0) == 0 ? full - blank : full;
        const double x = NumberField(field, "x"_held) + Width(self, text.substr(0, at)) - (w == full ? blank : 0);
        Set(self, "w"_held, Num(w));
        Set(self, "x"_held, Num(x));
        Set(self, "y"_held, Num(NumberField(field, "y"_held) + line * i));
        placed = true;
    }
    return placed;
}

bool Place(CInstance* self) {
    const std::string title = TextOf(FieldOf(self, "title"_held));
    const ZVRValue parent = FieldOf(self, "parent"_held);
    if (title.empty()) return false;
    if (CInstance* field = ObjectInstance(parent, kObjectTextLine)) return PlaceInLine(self, field, title);
    if (CInstance* field = ObjectInstance(parent, kObjectTextMultiline)) return PlaceInLines(self, field, title);
    return false;
}

void Detach(CInstance* self) {
    Set(self, "parent"_held, Num(kNoInstance));
    Set(self, "w"_held, Num(1));
    Set(self, "y"_held, Num(kHidden));
    CloseEditor(self);
}

// ---- pointer ----------------------------------------------------------------

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

bool Between(double v, double lo, double hi) { return ZVNumbersLessEqual(lo, v) && ZVNumbersLessEqual(v, hi); }

// Over the chip and inside the generator that shows it (anywhere when the
// room has no generator).
bool PointerOnChip(CInstance* self) {
    return tovarin::ui::PointerOnWidget(self) && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

bool PointerOnPanel(CInstance* self) {
    const double x = NumberField(self, "x"_held), top = NumberField(self, "y"_held) + NumberField(self, "h"_held);
    return Between(MouseX(self), x, x + NumberField(self, "w_dropdown"_held)) &&
           Between(MouseY(self), top, top + NumberField(self, "h_dropdown"_held));
}

// ---- drawing ----------------------------------------------------------------

std::string Preview(CInstance* self) {
    std::string preview;
    for (int item = 1; item <= kPreviewItems; ++item) {
        const ZVRValue value = RunScript(ktl_Script_sc_assignment_generator_filter_text, self,
                                         {FieldOf(self, "code"_held), Num(item), Bool(true)});
        preview += (item > 1 ? ", " : "") + TextOf(Call(g_Func_string, {value}, self));
    }
    return preview + "...";
}

ZVRValue KeepSurface(CInstance* self, double w, double h) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface) && (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h))) {
        Call(g_Func_surface_free, {surface}, self);
        Set(self, "surface"_held, Num(-1));
    }
    surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(w), Num(h)}, self);
        Set(self, "surface"_held, surface);
    }
    return surface;
}

void Paint(CInstance* self, const ZVRValue& surface) {
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double line = Number(Global("event_height_max"_held));
    const ZVRValue accent = Global("accent"_held), primary = Global("primary"_held);
    const bool open = FlagField(self, "dropdown"_held);
    InFieldFont font(self);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {Num(kWhite), Num(0)}, self);
    const ZVRValue box =
        open || PointerOnChip(self)
            ? Call(g_Func_merge_colour, {accent, primary, Num(2 * Number(Global("alpha_highlight"_held)))}, self)
            : accent;
    Call(g_Func_draw_set_colour, {box}, self);
    Call(g_Func_draw_rectangle, {Num(1), Num(2), Num(w - 2), Num(h - 2), Bool(false)}, self);
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {accent})}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    const ZVRValue clipped = RunScript(ktl_Script_sc_text_clip, self, {Text(Preview(self)), Num(w - line)});
    Call(g_Func_draw_text, {Num(std::floor(w / 2)), Num(0), clipped}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    if (open) {
        const double pw = NumberField(self, "w_dropdown"_held), ph = NumberField(self, "h_dropdown"_held);
        Call(g_Func_draw_set_colour, {primary}, self);
        Call(g_Func_draw_rectangle, {Num(0), Num(h), Num(pw), Num(h + ph), Bool(false)}, self);
        Call(g_Func_draw_set_colour, {accent}, self);
        Call(g_Func_draw_rectangle, {Num(1), Num(h), Num(pw - 2), Num(h + ph - 2), Bool(true)}, self);
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
        Call(g_Func_draw_text, {Num(kGap), Num(h + kGap), Text(kStartLabel)}, self);
        const Kind* kind = KindOf(Parts(TextOf(FieldOf(self, "code"_held))));
        if (kind) Call(g_Func_draw_text, {Num(kGap), Num(h + line + 2 * kGap), Text(kind->label)}, self);
    }
    Call(g_Func_surface_reset_target, {}, self);
}

}  // namespace

ZVRValue& ktl_Object_ob_smart_text_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double line = Number(Global("event_height_max"_held));
    Set(self, "w_original"_held, Num(1));
    Set(self, "w"_held, Num(1));
    Set(self, "h"_held, Num(line));
    Set(self, "w_dropdown"_held, Num(kPanelWidth));
    Set(self, "h_dropdown"_held, Num(kPanelHeight));
    Set(self, "w_total"_held, Num(std::max(1.0, kPanelWidth)));
    Set(self, "h_total"_held, Num(line + kPanelHeight));
    Set(self, "dropdown"_held, Bool(false));
    Set(self, "surface"_held, Num(-1));
    Set(self, "parent"_held, Num(kNoInstance));
    Set(self, "title"_held, Text(""));
    Set(self, "code"_held, Text(""));
    Set(self, "draw_to_surface"_held, Num(kObjectGenerator));  // the host object, by its index
    Set(self, "objects"_held, Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_smart_text_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Detached(self)) LinkDetached(self);
    if (FlagField(self, "dropdown"_held)) KeepEditor(self);
    return result;
}

// User event 0: the editor's two counters from the current code.
ZVRValue& ktl_Object_ob_smart_text_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    BuildEditor(self);
    return result;
}

// A click inside the open panel belongs to the counters; one on the chip
// opens or closes the editor, one anywhere else closes it.
ZVRValue& ktl_Object_ob_smart_text_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (PointerOnPanel(self)) return result;
    if (!PointerOnChip(self)) {
        CloseEditor(self);
        return result;
    }
    if (FlagField(self, "dropdown"_held)) {
        CloseEditor(self);
    } else {
        Set(self, "dropdown"_held, Bool(true));
        Call(g_Func_event_user, {Num(kUserBuild)}, self);
    }
    return result;
}

ZVRValue& ktl_Object_ob_smart_text_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Detached(self)) return result;
    bool placed = false;
    {
        InFieldFont font(self);
        placed = Place(self);
    }
    if (!placed) {
        Detach(self);
        return result;
    }
    const double wTotal = std::max(NumberField(self, "w"_held), NumberField(self, "w_dropdown"_held));
    const double hTotal = NumberField(self, "h"_held) + NumberField(self, "h_dropdown"_held);
    Set(self, "w_total"_held, Num(wTotal));
    Set(self, "h_total"_held, Num(hTotal));
    Paint(self, KeepSurface(self, wTotal, hTotal));
    if (!FlagField(self, "dropdown"_held)) return result;
    const ZVRValue counters = FieldOf(self, "objects"_held);
    for (int i = 0; i < Length(counters); ++i)
        if (CInstance* c = ObjectInstance(Element(counters, i), kObjectCounter))
            Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, c);
    return result;
}

ZVRValue& ktl_Object_ob_smart_text_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CloseEditor(self);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}
