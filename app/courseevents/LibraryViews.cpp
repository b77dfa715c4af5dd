// The Import page's two views of the course library, as far as the page
// and the service's reply need them: the table of published courses
// (`ob_data_viewer`), which fills its grid from the reply handed to it in
// `raw_content`, and the preview of the chosen course (`ob_course_preview`),
// empty (`list` 0) until a course is loaded into it. Their drawing,
// searching, choosing and downloading come with the library's own screen.
//
// Invariants: the grid has one row per course of the last reply, its
// columns in the order of kColumns (the course id in column 3, where the
// removal looks for it); a reply that is not a JSON object with a
// "courses" list leaves the grid empty; the grid goes with the table.
#include <iterator>
#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr double kNoInstance = -4;
constexpr double kDsTypeGrid = 5;
// The grid's columns: the members of each course of the reply.
constexpr const char* kColumns[] = {"course_name", "downloads", "user", "course_id", "course_description"};
constexpr int kColumnCount = int(std::size(kColumns));

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

}  // namespace

ZVRValue& ktl_Object_ob_data_viewer_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "raw_content", Text(""));
    Set(self, "ds_grid_library", Call(g_Func_ds_grid_create, {Num(kColumnCount), Num(0)}, self));
    Set(self, "selection_id_text", Text(""));
    Set(self, "search_id", Num(kNoInstance));
    Set(self, "update", Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_data_viewer_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue grid = FieldOf(self, "ds_grid_library");
    if (Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)}, self))) Call(g_Func_ds_grid_destroy, {grid}, self);
    return result;
}

// User event 0: the library's reply (without its keyword) in `raw_content`.
ZVRValue& ktl_Object_ob_data_viewer_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue grid = FieldOf(self, "ds_grid_library");
    if (!Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)}, self))) return result;
    Call(g_Func_ds_grid_resize, {grid, Num(kColumnCount), Num(0)}, self);
    const ZVRValue reply = DecodeJson(TextOf(FieldOf(self, "raw_content")));
    if (Number(reply, -1) == -1) return result;
    if (MemberIsList(reply, "courses")) {
        const ZVRValue courses = Member(reply, "courses");
        int rows = 0;
        for (int i = 0; i < ListSize(courses); ++i) {
            if (!Truthy(Call(g_Func_ds_list_is_map, {courses, Num(i)}, self))) continue;
            const ZVRValue course = ListItem(courses, i);
            Call(g_Func_ds_grid_resize, {grid, Num(kColumnCount), Num(rows + 1)}, self);
            for (int c = 0; c < kColumnCount; ++c) {
                const ZVRValue value = Member(course, kColumns[c]);
                Call(g_Func_ds_grid_set, {grid, Num(c), Num(rows), IsUndefined(value) ? Text("") : value}, self);
            }
            ++rows;
        }
    }
    DestroyMap(reply);
    Set(self, "update", Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_course_preview_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "list", Num(0));
    Set(self, "dropdown", Num(0));
    Set(self, "library_download", Text(""));
    Set(self, "course_name", Text(""));
    Set(self, "course_description", Text(""));
    Set(self, "course_server_name_for_increment", Text(""));
    Set(self, "loaded_assignment_generator", Text(""));
    Set(self, "update", Bool(true));
    return result;
}
