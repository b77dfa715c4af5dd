// The library table `ob_data_viewer`: its data, its search and sorting and
// what a click picks. It keeps every received row in `ds_grid_library`
// (library order: by name), shows the rows that pass the search in
// `ds_grid_displayed`, and in the course room downloads a picked course into
// the preview. The drawing is LibraryTableDrawing.cpp.
//
// Invariants: `ds_grid_library` is -1 while nothing is loaded (the table
// then searches nothing and picks nothing); `ds_grid_displayed` always
// exists while the table does and is as wide as the library grid from the
// moment a list is loaded (the load builds the shown rows); a reply the table cannot read is reported through
// `sc_corrupt` and leaves the table as it was (loading when it was); an
// identifier from a reply enters a request body only escaped by
// `sc_safe_for_server`, so no reply can add a field to a body.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/courseevents/Library.h"
#include "app/storage/AccountFileKit.h"
#include "app/ui/Controls.h"
#include "app/ui/SurfaceKeeping.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using namespace tovarin::courseevents;

namespace {

constexpr double kStartWidth = 300, kStartHeight = 200;
constexpr double kAngleWrap = 365;
constexpr int kAlarmClamp = 0;
// The uploader column is as wide as this sample: an 18-character personal
// name and three digits.
constexpr const char* kUploaderSample = "Jonathan Blackwood111";
constexpr const char* kPromptDashboard = "Filter by tags and content... (To add tags go to settings)";
constexpr const char* kPromptLibrary = "Search published content...";
constexpr const char* kLibraryPath = "/php/library.php?";

// The members of a course row object, in grid column order where they
// land; the uploader and the account both come from "user".
constexpr const char* kCourseMembers[] = {"course_name", "downloads", "user", "course_id", "course_description"};
constexpr const char* kCalendarMembers[] = {"name", "tags", "file"};

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

ZVRValue GridGet(const ZVRValue& grid, int column, int row) {
    return Call(g_Func_ds_grid_get, {grid, Num(column), Num(row)});
}
int GridHeight(const ZVRValue& grid) { return int(Number(Call(g_Func_ds_grid_height, {grid}))); }
int GridWidth(const ZVRValue& grid) { return int(Number(Call(g_Func_ds_grid_width, {grid}))); }

CInstance* SearchField(CInstance* self) { return InstanceOf(FieldOf(self, "search_id"_held)); }

void Report(CInstance* self, const std::string& text) { RunScript(ktl_Script_sc_corrupt, self, {Text(text)}); }

std::string Unescaped(CInstance* self, const ZVRValue& value) {
    return TextOf(RunScript(ktl_Script_sc_safe_for_server_reverse, self, {value}));
}

// The rows of a list reply: the list under the decoded map's first key.
// Undefined (and reported) when the reply holds no such list.
ZVRValue ReplyRows(CInstance* self, const ZVRValue& map) {
    if (Number(map, -1) == -1) return ZVRValue{};
    const ZVRValue first = Call(g_Func_ds_map_find_first, {map}, self);
    if (KIND_OF(&first) != KIND_STRING || !MemberIsList(map, TextOf(first))) return ZVRValue{};
    return Member(map, TextOf(first));
}

// The members of each row object of the list, in the order asked for;
// rows that are no object or lack a member are reported by `what` and
// left out.
template <size_t N>
std::vector<std::vector<ZVRValue>> CompleteRows(CInstance* self, const ZVRValue& rows, const char* const (&members)[N],
                                                const char* what) {
    std::vector<std::vector<ZVRValue>> complete;
    const int count = ListSize(rows);
    complete.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        bool whole = Truthy(Call(g_Func_ds_list_is_map, {rows, Num(i)}, self));
        std::vector<ZVRValue> values;
        if (whole) {
            const ZVRValue row = ListItem(rows, i);
            for (size_t m = 0; whole && m < N; ++m) {
                values.push_back(Member(row, members[m]));
                whole = !IsUndefined(values.back());
            }
        }
        if (whole)
            complete.push_back(std::move(values));
        else
            Report(self, what);
    }
    return complete;
}

// A new grid in place of the loaded one (if any).
ZVRValue NewLibraryGrid(CInstance* self, int width, int height) {
    const ZVRValue old = FieldOf(self, "ds_grid_library"_held);
    if (Number(old, kNoGrid) != kNoGrid) Call(g_Func_ds_grid_destroy, {old}, self);
    const ZVRValue grid = Call(g_Func_ds_grid_create, {Num(width), Num(height)}, self);
    Set(self, "ds_grid_library", grid);
    return grid;
}

double TextWidth(CInstance* self, const char* text) { return Number(Call(g_Func_string_width, {Text(text)}, self)); }

// q occurs in the cell's text, both in lower case (q already is).
bool CellHas(CInstance* self, const ZVRValue& grid, int column, int row, const std::string& q) {
    if (q.empty()) return true;
    std::string text = CellText(self, GridGet(grid, column, row));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text.find(q) != std::string::npos;
}

// The column besides the shown ones that the search also reads: the
// description in the course room, the tags in the calendars page.
int ExtraSearchColumn(CInstance* self) {
    const double room = RoomOf(self);
    if (room == kRoomCourseEditor) return kLibDescription;
    if (room == kRoomAddCalendars) return kCalTags;
    return -1;
}

void Search(CInstance* self) {
    const ZVRValue library = FieldOf(self, "ds_grid_library"_held);
    const ZVRValue displayed = FieldOf(self, "ds_grid_displayed"_held);
    SetField(SearchField(self), "change", Bool(false));
    const int rows = GridHeight(library), width = GridWidth(library);
    const int shown = Length(FieldOf(self, "columns"_held));
    const int extra = ExtraSearchColumn(self);
    std::string q = TextOf(Call(g_Func_string_lower, {FieldOf(SearchField(self), "text_actual")}, self));
    ZVRValue keep = Array({});
    std::vector<int> kept;
    for (int r = 0; r < rows; ++r) {
        bool found = false;
        for (int c = 0; c < shown && !found; ++c) found = CellHas(self, library, c, r, q);
        if (!found && extra >= 0 && extra < width) found = CellHas(self, library, extra, r, q);
        SetElement(keep, r, Bool(found));
        if (found) kept.push_back(r);
    }
    Set(self, "rows_to_keep", keep);
    Call(g_Func_ds_grid_clear, {displayed, Text("")}, self);
    if (!kept.empty()) {
        Call(g_Func_ds_grid_resize, {displayed, Num(width), Num(double(kept.size()))}, self);
        // Each run of neighbouring kept rows is copied whole.
        for (size_t k = 0; k < kept.size();) {
            size_t end = k + 1;
            while (end < kept.size() && kept[end] == kept[end - 1] + 1) ++end;
            Call(g_Func_ds_grid_set_grid_region,
                 {displayed, library, Num(0), Num(kept[k]), Num(width - 1), Num(kept[end - 1]), Num(0), Num(double(k))},
                 self);
            k = end;
        }
    }
    Set(self, "no_search_results", Bool(kept.empty()));
    Set(self, "update", Bool(true));
    SetAlarm(self, kAlarmClamp, 1);
}

// What both loads end with: a redraw, the library order (by the first
// column, ascending) and the shown rows built from it at once. The reply
// arrives in the step's asynchronous events and the same frame draws the
// table: left for the next Step's search, that drawing would read the rows
// of the one-cell grid the table starts with (or of the list before) by the
// new list's columns, past the grid's end.
void Loaded(CInstance* self, const ZVRValue& grid) {
    Set(self, "update", Bool(true));
    Call(g_Func_ds_grid_sort, {grid, Num(0), Bool(true)}, self);
    if (SearchField(self)) Search(self);
}

bool MessageWindowOpen() {
    return InstanceExists(Num(kObjectWindowQuestion)) || InstanceExists(Num(kObjectWindowStatement));
}

// A click on the header band: the covered column sorts the shown rows.
void HeaderClick(CInstance* self, double mx) {
    ZVRValue widths = FieldOf(self, "columns_width"_held);
    ZVRValue ascending = FieldOf(self, "columns_ascending"_held);
    double cx = NumberField(self, "x"_held);
    for (int i = 0; i < Length(widths); ++i) {
        const double cw = Number(Element(widths, i));
        if (cx <= mx && mx < cx + cw) {
            if (NumberField(self, "columns_ascending_current"_held) != i) {
                Set(self, "columns_ascending_current", Num(i));
            } else {
                SetElement(ascending, i, Bool(!Truthy(Element(ascending, i))));
                Set(self, "columns_ascending", ascending);
            }
            Call(g_Func_ds_grid_sort,
                 {FieldOf(self, "ds_grid_displayed"_held), Num(i), Bool(Truthy(Element(ascending, i)))}, self);
            Set(self, "update", Bool(true));
            return;
        }
        cx += cw;
    }
}

// The page bar's delete button follows the picked course's owner: enabled
// for the signed-in account's own course, or the teacher's own while a
// teacher works in a student's account.
void FollowOwner(const std::string& owner) {
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (!tabs) return;
    const ZVRValue button = FieldOf(tabs, "delete_button_id"_held);
    if (!InstanceOf(button)) return;
    bool disabled = owner != TextOf(AccountField(0, 3));
    if (disabled && Truthy(Global("loaded_student_from_teacher"_held)))
        disabled = owner != TextOf(Global("loaded_teacher_username"_held));
    SetInstanceVariable(button, "disabled", Bool(disabled));
}

// A course of the library asked for: its course and generator files.
void Download(CInstance* self, const std::string& id) {
    std::string generator = id;
    const size_t at = generator.find(".course");
    if (at != std::string::npos) generator.replace(at, 7, ".ag");
    const auto safe = [&](const std::string& text) {
        return TextOf(RunScript(ktl_Script_sc_safe_for_server, self, {Text(text)}));
    };
    Call(g_Func_http_post_string,
         {Text(tovarin::core::ServiceAddress() + kLibraryPath),
          Text("action=download_course_files_content&course_id=" + safe(id) + "&generate_id=" + safe(generator) +
               "&key=" + tovarin::core::ServiceAccessKey())},
         self);
}

void RowClick(CInstance* self, double my) {
    const ZVRValue displayed = FieldOf(self, "ds_grid_displayed"_held);
    const double line = Number(Global("event_height_max"_held), 1);
    const double r = std::floor((my - NumberField(self, "y"_held) - NumberField(self, "draw_y_offset"_held)) / line);
    // While loading the shown grid holds no course (nothing to pick).
    if (Number(FieldOf(self, "ds_grid_library"_held), kNoGrid) == kNoGrid || FlagField(self, "no_search_results"_held))
        return;
    if (r < 0 || r >= GridHeight(displayed)) return;
    const int row = int(r);
    const double room = RoomOf(self);
    if (room == kRoomAddCalendars) {
        Set(self, "selection_id_text", GridGet(displayed, kCalFile, row));
    } else if (room == kRoomCourseEditor) {
        const ZVRValue id = GridGet(displayed, kLibId, row);
        Set(self, "selection_id_text", id);
        Set(self, "update", Bool(true));
        Download(self, TextOf(id));
        ForEachInstance(kObjectCoursePreview, [&](const ZVRValue& preview) {
            SetInstanceVariable(preview, "course_server_name_for_increment", id);
        });
        FollowOwner(CellText(self, GridGet(displayed, kLibAccount, row)));
    }
}

}  // namespace

namespace tovarin::courseevents {

double RoomOf(CInstance* self) { return RoomSeenBy(self); }
double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

std::string CellText(CInstance* self, const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_STRING) return TextOf(value);
    return TextOf(Call(g_Func_string, {value}, self));
}

bool Alive(const ZVRValue& id) {
    if (Number(id, kNoInstance) == kNoInstance || !InstanceOf(id)) return false;
    Call(g_Func_instance_activate_object, {id});
    return InstanceExists(id);
}

void DestroyWidget(CInstance* self, const ZVRValue& id) {
    if (Alive(id)) Call(g_Func_instance_destroy, {id}, self);
}

ZVRValue KeepSurface(CInstance* self) {
    if (tovarin::ui::KeepSurfaceAt(self, NumberField(self, "w"_held), NumberField(self, "h"_held)))
        Set(self, "update", ZVRValue::Bool(true));
    return FieldOf(self, "surface"_held);
}

double ClampScroll(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

}  // namespace tovarin::courseevents

ZVRValue& ktl_Object_ob_data_viewer_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "update", Bool(true));
    Set(self, "surface", Num(kNoSurface));
    Set(self, "draw_y_offset", Num(0));
    Set(self, "surface_total_h", Num(0));
    Set(self, "raw_content", Num(-1));
    Set(self, "ds_grid_library", Num(kNoGrid));
    Set(self, "ds_grid_displayed", Call(g_Func_ds_grid_create, {Num(1), Num(1)}, self));
    Set(self, "columns", Array({}));
    Set(self, "columns_width", Num(0));
    Set(self, "columns_ascending", Num(0));
    Set(self, "columns_ascending_current", Num(0));
    Set(self, "no_search_results", Bool(false));
    Set(self, "hover", Bool(false));
    Set(self, "selection_id_text", Text(""));
    Set(self, "rows_to_keep", Array({}));

    const ZVRValue bar =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectScrollbar)}, self);
    SetInstanceVariable(bar, "parent_id", Me(self));
    SetInstanceVariable(bar, "update", Bool(true));
    Set(self, "scrollbar_id", bar);

    const ZVRValue search =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectTextLine)}, self);
    SetInstanceVariable(search, "w", Num(kStartWidth));
    SetInstanceVariable(search, "text_actual", Text(""));
    SetInstanceVariable(search, "text_initial",
                        Text(RoomOf(self) == kRoomDashboard ? kPromptDashboard : kPromptLibrary));
    SetInstanceVariable(search, "color_accent", Global("accent"_held));
    Set(self, "search_id", search);
    return result;
}

ZVRValue& ktl_Object_ob_data_viewer_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    DestroyWidget(self, FieldOf(self, "search_id"_held));
    DestroyWidget(self, FieldOf(self, "scrollbar_id"_held));
    const ZVRValue library = FieldOf(self, "ds_grid_library"_held);
    if (Number(library, kNoGrid) != kNoGrid) Call(g_Func_ds_grid_destroy, {library}, self);
    Call(g_Func_ds_grid_destroy, {FieldOf(self, "ds_grid_displayed"_held)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_data_viewer_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (tovarin::ui::PointerOnWidget(self)) Set(self, "hover", Bool(true));
    double angle = Number(Global("angle"_held)) + Number(Global("angle_increment"_held));
    if (angle > kAngleWrap) angle -= kAngleWrap;
    SetGlobal("angle", Num(angle));
    CInstance* search = SearchField(self);
    if (search && FlagField(search, "change"_held) && Number(FieldOf(self, "ds_grid_library"_held), kNoGrid) != kNoGrid)
        Search(self);
    return result;
}

// One step after a search, once the new rows are drawn and measured.
ZVRValue& ktl_Object_ob_data_viewer_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double h = NumberField(self, "h"_held), total = NumberField(self, "surface_total_h"_held);
    Set(self, "draw_y_offset", Num(std::floor(ClampScroll(NumberField(self, "draw_y_offset"_held), h - total, 0))));
    Set(self, "update", Bool(true));
    if (CInstance* bar = InstanceOf(FieldOf(self, "scrollbar_id"_held)))
        Call(g_Func_event_user, {Num(kEventLoad)}, bar);
    return result;
}

// User event 0: the library's list (the reply without its keyword).
ZVRValue& ktl_Object_ob_data_viewer_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue map = DecodeJson(TextOf(FieldOf(self, "raw_content"_held)));
    const ZVRValue rows = ReplyRows(self, map);
    if (IsUndefined(rows)) {
        Report(self, "failed library load");
        if (Number(map, -1) != -1) DestroyMap(map);
        return result;
    }
    const auto courses = CompleteRows(self, rows, kCourseMembers, "failed library load row");
    const ZVRValue grid = NewLibraryGrid(self, kLibraryColumns, int(courses.size()));
    for (size_t i = 0; i < courses.size(); ++i) {
        const std::vector<ZVRValue>& course = courses[i];  // in the order of kCourseMembers
        const ZVRValue& user = course[2];
        const std::string account = CellText(self, user);
        const size_t at = account.find('@');
        const auto put = [&](int column, const ZVRValue& value) {
            Call(g_Func_ds_grid_set, {grid, Num(column), Num(double(i)), value}, self);
        };
        put(kLibName, Text(Unescaped(self, course[0])));
        put(kLibDownloads, course[1]);
        put(kLibUploader, Text(at == std::string::npos ? "" : account.substr(0, at)));
        put(kLibId, course[3]);
        put(kLibAccount, user);
        put(kLibDescription, Text(Unescaped(self, course[4])));
    }
    DestroyMap(map);
    Set(self, "columns", Array({Text("Course"), Text("Downloads"), Text("Uploader")}));
    const double line = Number(Global("event_height_max"_held));
    const double downloads = TextWidth(self, "Downloads") + line, uploader = TextWidth(self, kUploaderSample);
    Set(self, "columns_width",
        Array({Num(NumberField(self, "w"_held) - downloads - uploader), Num(downloads), Num(uploader)}));
    Set(self, "columns_ascending", Array({Bool(true), Bool(true), Bool(true)}));
    Loaded(self, grid);
    return result;
}

// User event 1: the ready-made calendars' list.
ZVRValue& ktl_Object_ob_data_viewer_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue map = DecodeJson(TextOf(FieldOf(self, "raw_content"_held)));
    const ZVRValue rows = ReplyRows(self, map);
    if (IsUndefined(rows)) {
        Report(self, "failed calendar list load");
        if (Number(map, -1) != -1) DestroyMap(map);
        return result;
    }
    const auto calendars = CompleteRows(self, rows, kCalendarMembers, "failed calendar list row");
    const ZVRValue grid = NewLibraryGrid(self, kCalendarColumns, int(calendars.size()));
    for (size_t i = 0; i < calendars.size(); ++i)
        for (int c = 0; c < kCalendarColumns; ++c)
            Call(g_Func_ds_grid_set, {grid, Num(c), Num(double(i)), calendars[i][size_t(c)]}, self);
    DestroyMap(map);
    Set(self, "columns", Array({Text("Name")}));
    Set(self, "columns_width", Array({FieldOf(self, "w"_held)}));
    Set(self, "columns_ascending", Array({Bool(true)}));
    Loaded(self, grid);
    return result;
}

// User event 11: a click sorts by a header or picks a row.
ZVRValue& ktl_Object_ob_data_viewer_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    const double mx = MouseX(self), my = MouseY(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double line = Number(Global("event_height_max"_held));
    if (x <= mx && mx <= x + w && y - line <= my && my < y) {
        HeaderClick(self, mx);
        return result;
    }
    if (tovarin::ui::PointerOnWidget(self)) RowClick(self, my);
    return result;
}
