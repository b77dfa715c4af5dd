// Printing: `sc_print` writes the window's picture of the view area (from the
// view's left edge, below the top band) to a PNG the save panel names and enters
// the print room; every print first takes the controller's capture of the
// window, so the print room shows the view that was printed (a capture
// taken from the dashboard only would show a month or year print as a blank
// page, or as an older dashboard). The print view `ob_print` shows the last
// capture through the print filter (shader asset 5), fitted to its box. `surface_save_to_sandbox`
// hands a surface's pixels, as Base64, to its caller's method.
//
// Invariants: a cancelled panel or a path without the path separator writes
// nothing and changes no room; a PNG that cannot be written shows a statement
// and the view stays; a new capture frees the buffer it replaces; the print
// view frees the three surfaces it made and never the capture.
#include <algorithm>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kPrintFilter = 5;
constexpr int kEdgeFilter = 3;
constexpr double kEdgeThreshold = 0.2;
constexpr double kWhite = 0xFFFFFF;
constexpr double kBufferGrow = 1;
// A view lies this far left of `x_start` (the views' layouts place it there).
constexpr double kViewMargin = 5;
constexpr const char* kPrintTitle = "Print";

bool Exists(const ZVRValue& surface) { return SurfaceExists(surface); }

void FreeSurface(CInstance* self, const char* field) {
    const ZVRValue surface = FieldOf(self, field);
    if (Exists(surface)) Call(g_Func_surface_free, {surface});
}

// The window's picture replaces the capture the controller keeps.
void TakeCapture(CInstance* self) {
    CInstance* persistent = FirstInstance(kObjectPersistent);
    if (!persistent) return;
    const ZVRValue app = BuiltinVariable("application_surface"_held, self);
    const ZVRValue old = FieldOf(persistent, "print_surface_buffer"_held);
    if (Truthy(Call(g_Func_buffer_exists, {old}))) Call(g_Func_buffer_delete, {old});
    SetField(persistent, "print_surface_buffer_w", Call(g_Func_surface_get_width, {app}));
    SetField(persistent, "print_surface_buffer_h", Call(g_Func_surface_get_height, {app}));
    const ZVRValue buffer = Call(g_Func_buffer_create, {Num(1), Num(kBufferGrow), Num(1)});
    SetField(persistent, "print_surface_buffer", buffer);
    Call(g_Func_buffer_get_surface, {buffer, app, Num(0)});
}

void SaveViewSurface(int object, const std::string& path) {
    CInstance* view = FirstInstance(object);
    const ZVRValue surface = FieldOf(view, "surface"_held);
    if (view && Exists(surface)) Call(g_Func_surface_save, {surface, Text(path)});
}

void ShowStatement(CInstance* self, const char* title, const char* text) {
    const ZVRValue window =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)}, self);
    SetInstanceVariable(window, "title", Text(title));
    SetInstanceVariable(window, "text", Text(text));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_print) {
    (void)other, (void)argc, (void)args;
    const std::string path = TextOf(Call(g_Func_get_save_filename, {Text("PNG|*.png"), Text("Tovarin_Print")}, self));
    const std::string slash = TextOf(Global("slash"_held));
    if (path.empty() || slash.empty() || path.find(slash) == std::string::npos) return result;
    // The file is written anew, so that a write that fails cannot pass for
    // one that succeeded.
    if (Truthy(Call(g_Func_file_exists, {Text(path)}))) Call(g_Func_file_delete, {Text(path)});
    TakeCapture(self);
    ZVRValue daysPreview;
    switch (int(Number(BuiltinVariable("room"_held, self), -1))) {
        case kRoomYear:
            SaveViewSurface(kObjectYear, path);
            break;
        case kRoomMonth:
            SaveViewSurface(kObjectMonth, path);
            break;
        case kRoomDays:
            daysPreview = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectPrint)}, self);
            SetInstanceVariable(daysPreview, "path_filename", Text(path));
            break;
        default:
            break;
    }
    // The picture starts at the view's own left edge (`x_start` less its
    // margin, where every view places itself): at the sidebar's width + 10
    // while the sidebar stands beside the view, at the window's edge while it
    // is hidden. Cut at the sidebar's width whether or not it was on screen,
    // the print of a window without it lost the view's first days.
    const double left = std::max(0.0, Number(Global("x_start"_held)) - kViewMargin),
                 e = Number(Global("event_height_max"_held));
    const double roomW = Number(BuiltinVariable("room_width"_held, self)),
                 roomH = Number(BuiltinVariable("room_height"_held, self));
    Call(g_Func_surface_save_part, {BuiltinVariable("application_surface"_held, self), Text(path), Num(left), Num(e),
                                    Num(roomW - left), Num(roomH - e)});
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}))) {
        if (InstanceOf(daysPreview)) Call(g_Func_instance_destroy, {daysPreview});
        ShowStatement(self, "Print", "The image could not be saved.");
        return result;
    }
    // The print room's window takes its title and colour from the controller
    // as every dialog does: without these it showed the last dialog's (a
    // print after the course editor stood in "Course Editor: (New course)").
    if (CInstance* controller = FirstInstance(kObjectPersistent)) {
        SetField(controller, "window_title", Text(kPrintTitle));
        SetField(controller, "window_color", Global("accent"_held));
    }
    Call(g_Func_room_goto, {Num(kRoomPrint)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_print)

// Copies the surface's pixels into a buffer and hands them, as Base64 with
// the name, to the method the caller keeps in `js_save_to_sandbox`.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_surface_save_to_sandbox) {
    (void)other;
    if (argc < 2) return result;
    const ZVRValue buffer = Call(g_Func_buffer_create, {Num(1), Num(kBufferGrow), Num(1)});
    Call(g_Func_buffer_get_surface, {buffer, *args[0], Num(0)});
    const ZVRValue encoded =
        Call(g_Func_buffer_base64_encode, {buffer, Num(0), Call(g_Func_buffer_get_size, {buffer})});
    const ZVRValue method = FieldOf(self, "js_save_to_sandbox"_held);
    if (Truthy(Call(g_Func_is_method, {method}))) Call(g_Func_method_call, {method, Array({encoded, *args[1]})});
    Call(g_Func_buffer_delete, {buffer});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(surface_save_to_sandbox)

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_print_Create_0) {
    (void)other, (void)argc, (void)args;
    ForEachWith(Num(kObjectDialogWindow),
                [](CInstance* window) { SetField(window, "resizable", ZVRValue::Bool(true)); });
    Set(self, "w", Num(1));
    Set(self, "h", Num(1));
    Set(self, "path_filename", Text("print.png"));
    CInstance* persistent = FirstInstance(kObjectPersistent);
    const ZVRValue w = FieldOf(persistent, "print_surface_buffer_w"_held);
    const ZVRValue h = FieldOf(persistent, "print_surface_buffer_h"_held);
    Set(self, "print_surface", Call(g_Func_surface_create, {w, h}));
    Set(self, "print_surface_modified", Call(g_Func_surface_create, {w, h}));
    const ZVRValue buffer = FieldOf(persistent, "print_surface_buffer"_held);
    if (Truthy(Call(g_Func_buffer_exists, {buffer})))
        Call(g_Func_buffer_set_surface, {buffer, FieldOf(self, "print_surface"_held), Num(0)});
    const ZVRValue edges = Num(kEdgeFilter);
    const bool filters = Truthy(Call(g_Func_shader_is_compiled, {edges}));
    Set(self, "u_texel_size", filters ? Call(g_Func_shader_get_uniform, {edges, Text("u_texelSize")}) : Num(-1));
    Set(self, "u_threshold", filters ? Call(g_Func_shader_get_uniform, {edges, Text("u_threshold")}) : Num(-1));
    Set(self, "threshold", Num(kEdgeThreshold));
    Set(self, "surface", Num(-1));
    return result;
}

// Draw End: the capture through the print filter, stretched into the box.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_print_Draw_73) {
    (void)other, (void)argc, (void)args;
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (Exists(surface) && (SurfaceWidth(surface) != w || SurfaceHeight(surface) != h)) {
        Call(g_Func_surface_free, {surface});
        Set(self, "surface", Num(-1));
    }
    if (!Exists(FieldOf(self, "surface"_held))) {
        Set(self, "surface", Call(g_Func_surface_create, {Num(w), Num(h)}));
        Set(self, "update", ZVRValue::Bool(true));
    }
    if (!FlagField(self, "update"_held)) return result;
    surface = FieldOf(self, "surface"_held);
    const ZVRValue capture = FieldOf(self, "print_surface"_held),
                   filtered = FieldOf(self, "print_surface_modified"_held);
    if (!Exists(capture) || !Exists(filtered)) return result;
    Call(g_Func_surface_set_target, {filtered});
    Call(g_Func_draw_clear, {Num(kWhite)});
    const bool filter = Truthy(Call(g_Func_shader_is_compiled, {Num(kPrintFilter)}));
    if (filter) Call(g_Func_shader_set, {Num(kPrintFilter)});
    Call(g_Func_draw_surface, {capture, Num(0), Num(0)});
    if (filter) Call(g_Func_shader_reset, {});
    Call(g_Func_surface_reset_target, {});
    Call(g_Func_surface_set_target, {surface});
    Call(g_Func_draw_clear, {Num(kWhite)});
    Call(g_Func_draw_surface_stretched, {filtered, Num(0), Num(0), Num(w), Num(h)});
    Call(g_Func_surface_reset_target, {});
    Call(g_Func_draw_surface, {surface, FieldOf(self, "x"_held), FieldOf(self, "y"_held)});
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_print_Destroy_0) {
    (void)other, (void)argc, (void)args;
    FreeSurface(self, "surface");
    FreeSurface(self, "print_surface");
    FreeSurface(self, "print_surface_modified");
    return result;
}
