// The course preview `ob_course_preview` of the Import page: it reads a
// course downloaded from the library (course text, the separator, the
// generator text) into rows of eleven values, and opens, closes and selects
// rows on clicks, double clicks and the page's expand-all and collapse-all
// buttons. The drawing is CoursePreviewDrawing.cpp.
//
// Invariants: `list` is 0 until a course with "content" is loaded, then an
// array of rows of eleven values with no gaps (a row the load cannot read
// is reported through `sc_corrupt` and left out); `dropdown` has one height
// per row (0 closed); `loaded_assignment_generator` always belongs to the
// course on view (a new course without a generator part clears it); every
// load ends with `update` set, whatever it could read.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/Library.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using namespace tovarin::courseevents;

namespace {

constexpr const char* kSeparator = "KfAwJf[ZGGC_QNFR]";
constexpr double kStartWidth = 300, kStartHeight = 540;
constexpr double kOpenLines = 5, kOpenExtra = 60;
constexpr int kStoredRowMin = 9;
constexpr int kPreviewRowValues = 11;
constexpr int kTasksValue = 10;
constexpr int kEscapedValue = 8;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

void Report(CInstance* self, const std::string& text) { RunScript(ktl_Script_sc_corrupt, self, {Text(text)}); }

// The `unique_id` of the course open in the editor, for the reports.
std::string OpenCourseId() {
    CInstance* controller = FirstInstance(kObjectPersistent);
    CInstance* course = controller ? InstanceOf(FieldOf(controller, "course_id"_held)) : nullptr;
    return course ? CellText(controller, FieldOf(course, "unique_id"_held)) : "";
}

ZVRValue Unescaped(CInstance* self, const ZVRValue& value) {
    if (KIND_OF(&value) != KIND_STRING) return value;
    return RunScript(ktl_Script_sc_safe_for_server_reverse, self, {value});
}

std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    const std::string separator = kSeparator;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + separator.size();
    }
}

// Row i of "content" as the preview holds it, or undefined when the stored
// row is missing, not a list or shorter than a stored row can be.
ZVRValue PreviewRow(CInstance* self, const ZVRValue& content, int i) {
    const std::string key = std::to_string(i);
    if (!MemberIsList(content, key)) return ZVRValue{};
    const ZVRValue stored = Member(content, key);
    const int size = ListSize(stored);
    if (size < kStoredRowMin) return ZVRValue{};
    ZVRValue row = Array({});
    for (int c = 0; c < kTasksValue; ++c) {
        const ZVRValue value = c < size ? ListItem(stored, c) : ZVRValue{};
        const bool escaped = c <= 1 || c == kEscapedValue;
        SetElement(row, c, escaped ? Unescaped(self, value) : value);
    }
    SetElement(row, kTasksValue,
               size >= kPreviewRowValues ? ListItem(stored, kTasksValue) : Global("blank_ds_list_string"_held));
    return row;
}

// True when the rows were replaced by the course's.
bool LoadRows(CInstance* self, const ZVRValue& course, const std::string& u) {
    if (!MemberIsMap(course, "content")) {
        Report(self, "course " + u + " load main");
        return false;
    }
    const ZVRValue content = Member(course, "content");
    const int members = int(Number(Call(g_Func_ds_map_size, {content}, self)));
    ZVRValue rows = Array({}), dropdown = Array({});
    int n = 0;
    for (int i = 0; i < members; ++i) {
        const ZVRValue row = PreviewRow(self, content, i);
        if (IsUndefined(row)) {
            Report(self, "course " + u + " load event");
            continue;
        }
        SetElement(rows, n, row);
        SetElement(dropdown, n, Num(0));
        ++n;
    }
    Set(self, "list", rows);
    Set(self, "dropdown", dropdown);
    return true;
}

void LoadSettings(CInstance* self, const ZVRValue& course, const std::string& u) {
    const ZVRValue settings = MemberIsMap(course, "settings") ? Member(course, "settings") : ZVRValue{};
    const ZVRValue main =
        !IsUndefined(settings) && MemberIsList(settings, "main") ? Member(settings, "main") : ZVRValue{};
    if (IsUndefined(main) || ListSize(main) < 2) {
        Report(self, "course settings " + u + " load main");
        return;
    }
    Set(self, "course_name", Unescaped(self, ListItem(main, 0)));
    Set(self, "course_description", Unescaped(self, ListItem(main, 1)));
}

CInstance* Tabs() { return FirstInstance(kObjectViewPicker); }
CInstance* TabsButton(const char* field) {
    CInstance* tabs = Tabs();
    return tabs ? InstanceOf(FieldOf(tabs, field)) : nullptr;
}
bool Pressed(const char* field) {
    CInstance* button = TabsButton(field);
    return button && FlagField(button, "pressed"_held);
}
void Release(const char* field) {
    if (CInstance* button = TabsButton(field)) SetField(button, "pressed", Bool(false));
}

bool PointerInPanel(CInstance* self, double mx, double my) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    return x <= mx && mx <= x + NumberField(self, "w"_held) && y <= my && my <= y + NumberField(self, "h"_held);
}

double Height(const ZVRValue& dropdown, int i) { return Number(Element(dropdown, i)); }

// Opens row i, whose top in the room is t; unless every row is opened at
// once, a body that ends below the panel scrolls into view (never past the
// end of the content).
void Open(CInstance* self, ZVRValue& dropdown, int i, double t, bool all) {
    const double open = NumberField(self, "dropdown_height"_held);
    SetElement(dropdown, i, Num(open));
    const double ih = NumberField(self, "item_height"_held), y = NumberField(self, "y"_held),
                 h = NumberField(self, "h"_held);
    if (all || t + ih + open <= y + h) return;
    const double offset = NumberField(self, "draw_y_offset"_held) - (t + ih + open - (y + h));
    Set(self, "draw_y_offset", Num(ClampScroll(offset, h - NumberField(self, "surface_total_h"_held) - open, 0)));
}

void Close(CInstance* self, ZVRValue& dropdown, int i) {
    const double h = NumberField(self, "h"_held);
    Set(self, "draw_y_offset",
        Num(ClampScroll(NumberField(self, "draw_y_offset"_held),
                        h - NumberField(self, "surface_total_h"_held) + Height(dropdown, i), 0)));
    SetElement(dropdown, i, Num(0));
}

}  // namespace

ZVRValue& ktl_Object_ob_course_preview_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "library_download", Text(""));
    Set(self, "list", Num(0));
    Set(self, "dropdown", Num(0));
    Set(self, "course_name", Text(""));
    Set(self, "course_description", Text(""));
    Set(self, "course_server_name_for_increment", Text(""));
    Set(self, "loaded_assignment_generator", Text(""));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "item_height", Global("height_mid"_held));
    Set(self, "dropdown_height", Num(Number(Global("event_height_max"_held)) * kOpenLines + kOpenExtra));
    Set(self, "draw_y_offset", Num(0));
    Set(self, "surface_total_h", Num(0));
    Set(self, "surface", Num(kNoSurface));
    Set(self, "update", Bool(true));
    Set(self, "line", Array({}));
    Set(self, "selected", Num(0));
    const ZVRValue bar = Call(
        g_Func_instance_create_layer,
        {Num(NumberField(self, "x"_held) + kStartWidth), FieldOf(self, "y"_held), Text("la_10"), Num(kObjectScrollbar)},
        self);
    SetInstanceVariable(bar, "h", Num(kStartHeight));
    SetInstanceVariable(bar, "parent_id", Me(self));
    Set(self, "scrollbar_id", bar);
    return result;
}

ZVRValue& ktl_Object_ob_course_preview_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    DestroyWidget(self, FieldOf(self, "scrollbar_id"_held));
    return result;
}

// The page's expand-all and collapse-all buttons; the last choice is
// remembered on the page bar for the next course.
ZVRValue& ktl_Object_ob_course_preview_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    struct Choice {
        const char* button;
        bool expand;
    };
    for (const Choice c : {Choice{"expand_all_button_id", true}, Choice{"collapse_all_button_id", false}}) {
        if (!Pressed(c.button)) continue;
        Call(g_Func_event_user, {Num(kEventClick)}, self);
        Release(c.button);
        if (CInstance* tabs = Tabs()) SetField(tabs, "expand_all_import_preview", Bool(c.expand));
    }
    return result;
}

// User event 0: the download in `library_download`.
ZVRValue& ktl_Object_ob_course_preview_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const std::string u = OpenCourseId();
    const std::vector<std::string> parts = Parts(TextOf(FieldOf(self, "library_download"_held)));
    const ZVRValue course = DecodeJson(parts.front());
    bool replaced = false;
    if (Number(course, -1) == -1) {
        Report(self, "failed course load event 2");
    } else {
        replaced = LoadRows(self, course, u);
        LoadSettings(self, course, u);
        DestroyMap(course);
    }
    if (parts.size() == 2)
        Set(self, "loaded_assignment_generator", Text(parts[1]));
    else if (parts.size() == 1 && replaced)
        // A new course without a generator: the previous course's must not
        // be imported with it (a course left on view keeps its own).
        Set(self, "loaded_assignment_generator", Text(""));
    CInstance* tabs = Tabs();
    if (tabs && FlagField(tabs, "expand_all_import_preview"_held)) {
        if (CInstance* expand = TabsButton("expand_all_button_id")) {
            SetField(expand, "pressed", Bool(true));
            Call(g_Func_event_user, {Num(kEventClick)}, self);
            SetField(expand, "pressed", Bool(false));
        }
    }
    Set(self, "update", Bool(true));
    return result;
}

// User event 11: a click selects a row and toggles it from its square; with
// the expand-all or collapse-all button pressed every row opens or closes.
ZVRValue& ktl_Object_ob_course_preview_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double mx = MouseX(self), my = MouseY(self);
    const bool anyAll = Pressed("expand_all_button_id") || Pressed("collapse_all_button_id");
    if (!anyAll && !PointerInPanel(self, mx, my)) return result;
    ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    const int rows = Length(FieldOf(self, "list"_held));
    const double ih = NumberField(self, "item_height"_held);
    const double x = NumberField(self, "x"_held), w = NumberField(self, "w"_held);
    double t = NumberField(self, "y"_held) + NumberField(self, "draw_y_offset"_held);
    for (int i = 0; i < rows; ++i) {
        const bool ea = Pressed("expand_all_button_id"), ca = Pressed("collapse_all_button_id");
        const bool all = ea || ca;
        if (all || (my >= t && my <= t + ih + Height(dropdown, i))) {
            Set(self, "selected", Num(i));
            if (all || !(mx < x + w - ih || my > t + ih)) {
                const bool open = Height(dropdown, i) > 0;
                if (ea || (!ca && !open))
                    Open(self, dropdown, i, t, ea);
                else
                    Close(self, dropdown, i);
                Set(self, "dropdown", dropdown);
            }
            Set(self, "update", Bool(true));
        }
        t += ih + Height(dropdown, i);
    }
    // A click on the button itself reaches the preview before its Step
    // does, so the choice is remembered here as well.
    if (CInstance* tabs = anyAll ? Tabs() : nullptr)
        SetField(tabs, "expand_all_import_preview", Bool(Pressed("expand_all_button_id")));
    Release("expand_all_button_id");
    Release("collapse_all_button_id");
    return result;
}

// User event 12: a double click selects a row and toggles it from its header.
ZVRValue& ktl_Object_ob_course_preview_Other_22(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double mx = MouseX(self), my = MouseY(self);
    if (!PointerInPanel(self, mx, my)) return result;
    ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    const int rows = Length(FieldOf(self, "list"_held));
    const double ih = NumberField(self, "item_height"_held);
    const double x = NumberField(self, "x"_held), w = NumberField(self, "w"_held);
    double t = NumberField(self, "y"_held) + NumberField(self, "draw_y_offset"_held);
    for (int i = 0; i < rows; ++i) {
        if (t <= my && my <= t + ih + Height(dropdown, i)) {
            Set(self, "selected", Num(i));
            if (mx <= x + w - ih && my <= t + ih) {
                if (Height(dropdown, i) > 0)
                    Close(self, dropdown, i);
                else
                    Open(self, dropdown, i, t, false);
                Set(self, "dropdown", dropdown);
            }
            Set(self, "update", Bool(true));
            return result;
        }
        t += ih + Height(dropdown, i);
    }
    return result;
}
