// What the application's compiled routines share: the built-ins they call
// (bound by name at start-up), and the small value helpers every routine
// needs (texts, arrays, globals by name, instance variables).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/core/HeldFields.h"
#include "app/core/InstanceFields.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

// Every built-in the application calls. Adding a name here declares
// `g_Func_<name>` and hands it to the binder with the rest.
#define TOVARIN_BUILTINS(X)               \
    X(room_goto)                          \
    X(gpu_set_scissor)                    \
    X(gpu_get_scissor)                    \
    X(room_restart)                       \
    X(instance_destroy)                   \
    X(instance_create_layer)              \
    X(instance_number)                    \
    X(instance_find)                      \
    X(variable_global_exists)             \
    X(variable_global_get)                \
    X(variable_global_set)                \
    X(variable_instance_get)              \
    X(variable_instance_set)              \
    X(http_set_request_crossorigin)       \
    X(randomize)                          \
    X(random)                             \
    X(power)                              \
    X(int64)                              \
    X(string)                             \
    X(ceil)                               \
    X(is_array)                           \
    X(array_length)                       \
    X(array_copy)                         \
    X(array_create)                       \
    X(date_current_datetime)              \
    X(date_get_year)                      \
    X(date_get_month)                     \
    X(date_get_day)                       \
    X(date_get_second_of_year)            \
    X(make_color_hsv)                     \
    X(merge_colour)                       \
    X(colour_get_hue)                     \
    X(draw_set_font)                      \
    X(string_height)                      \
    X(layer_background_get_id)            \
    X(layer_background_blend)             \
    X(ds_list_create)                     \
    X(ds_list_add)                        \
    X(ds_list_replace)                    \
    X(ds_list_write)                      \
    X(ds_list_clear)                      \
    X(ds_list_destroy)                    \
    X(show_message)                       \
    X(show_debug_message)                 \
    X(window_set_caption)                 \
    X(window_get_cursor)                  \
    X(file_text_open_write)               \
    X(file_text_open_read)                \
    X(file_text_write_string)             \
    X(file_text_close)                    \
    X(file_text_eof)                      \
    X(file_text_readln)                   \
    X(file_text_read_string)              \
    X(file_exists)                        \
    X(file_delete)                        \
    X(file_rename)                        \
    X(file_copy)                          \
    X(buffer_load)                        \
    X(buffer_base64_encode)               \
    X(buffer_get_size)                    \
    X(buffer_delete)                      \
    X(buffer_base64_decode)               \
    X(buffer_save)                        \
    X(buffer_seek)                        \
    X(json_decode)                        \
    X(json_encode)                        \
    X(ds_map_find_value)                  \
    X(ds_map_destroy)                     \
    X(ds_map_create)                      \
    X(ds_map_add_list)                    \
    X(ds_list_find_value)                 \
    X(ds_list_size)                       \
    X(ds_list_delete)                     \
    X(ds_list_read)                       \
    X(ds_exists)                          \
    X(ds_list_is_list)                    \
    X(ds_list_is_map)                     \
    X(ds_map_add_map)                     \
    X(ds_map_size)                        \
    X(ds_map_is_list)                     \
    X(ds_map_is_map)                      \
    X(sprite_add_ext)                     \
    X(sprite_exists)                      \
    X(sprite_delete)                      \
    X(get_open_filename)                  \
    X(window_get_x)                       \
    X(window_get_y)                       \
    X(window_get_width)                   \
    X(window_get_height)                  \
    X(window_set_rectangle)               \
    X(window_set_position)                \
    X(zip_create)                         \
    X(zip_add_file)                       \
    X(zip_save)                           \
    X(http_post_string)                   \
    X(math_set_epsilon)                   \
    X(game_get_speed)                     \
    X(instance_exists)                    \
    X(date_inc_day)                       \
    X(string_pos)                         \
    X(string_insert)                      \
    X(layer_get_id)                       \
    X(layer_background_sprite)            \
    X(alarm_set)                          \
    X(window_set_cursor)                  \
    X(asset_get_type)                     \
    X(asset_get_index)                    \
    X(room_get_name)                      \
    X(event_user)                         \
    X(sprite_create_from_surface)         \
    X(sprite_get_width)                   \
    X(draw_sprite_ext)                    \
    X(draw_text)                          \
    X(draw_set_halign)                    \
    X(draw_set_valign)                    \
    X(draw_set_alpha)                     \
    X(draw_set_colour)                    \
    X(string_width)                       \
    X(surface_exists)                     \
    X(surface_free)                       \
    X(surface_create)                     \
    X(ds_list_copy)                       \
    X(ds_list_insert)                     \
    X(ds_list_set)                        \
    X(date_get_weekday)                   \
    X(date_get_day_of_year)               \
    X(path_add)                           \
    X(path_add_point)                     \
    X(path_set_kind)                      \
    X(path_set_closed)                    \
    X(path_set_precision)                 \
    X(path_get_y)                         \
    X(path_delete)                        \
    TOVARIN_BUILTINS_LAYOUT(X)            \
    TOVARIN_BUILTINS_CONTROLS(X)          \
    TOVARIN_BUILTINS_TOGGLES(X)           \
    TOVARIN_BUILTINS_TEXT_LINE(X)         \
    TOVARIN_BUILTINS_WINDOWS(X)           \
    TOVARIN_BUILTINS_ICONS(X)             \
    TOVARIN_BUILTINS_PICKERS(X)           \
    TOVARIN_BUILTINS_TEXT_LINKS(X)        \
    TOVARIN_BUILTINS_MENU(X)              \
    TOVARIN_BUILTINS_SYNC(X)              \
    TOVARIN_BUILTINS_SCROLLING(X)         \
    TOVARIN_BUILTINS_SHARING(X)           \
    TOVARIN_BUILTINS_TODAY_VIEW(X)        \
    TOVARIN_BUILTINS_CALENDAR_VIEWS(X)    \
    TOVARIN_BUILTINS_YEAR_AND_PRINT(X)    \
    TOVARIN_BUILTINS_DASHBOARD_INSIGHT(X) \
    TOVARIN_BUILTINS_PROGRESS_VIEW(X)     \
    TOVARIN_BUILTINS_KEPT_PANEL(X)        \
    TOVARIN_BUILTINS_REWARD_EFFECTS(X)

// The built-ins of the layouts, the window, the cursor and the crash report.
#define TOVARIN_BUILTINS_LAYOUT(X) \
    X(window_get_fullscreen)       \
    X(window_set_fullscreen)       \
    X(window_set_min_width)        \
    X(window_set_min_height)       \
    X(surface_resize)              \
    X(room_set_width)              \
    X(room_set_height)             \
    X(room_next)                   \
    X(display_mouse_get_x)         \
    X(display_mouse_get_y)         \
    X(point_in_triangle)           \
    X(point_in_circle)             \
    X(os_get_info)                 \
    X(file_text_open_append)       \
    X(date_set_timezone)           \
    X(date_get_hour)               \
    X(date_get_minute)             \
    X(date_get_second)             \
    X(exception_unhandled_handler) \
    X(instance_activate_object)    \
    X(instance_deactivate_object)  \
    X(draw_surface)                \
    X(variable_instance_exists)    \
    X(colour_get_red)              \
    X(colour_get_green)            \
    X(colour_get_blue)             \
    X(colour_get_saturation)       \
    X(colour_get_value)            \
    X(draw_clear)                  \
    X(draw_rectangle)              \
    X(draw_sprite_stretched_ext)   \
    X(surface_set_target)          \
    X(surface_reset_target)        \
    X(surface_get_width)           \
    X(surface_get_height)          \
    X(sqrt)

// The built-ins of the gesture dispatcher, the push button and the text clip.
#define TOVARIN_BUILTINS_CONTROLS(X) \
    X(get_timer)                     \
    X(point_distance)                \
    X(event_perform)                 \
    X(string_length)                 \
    X(string_copy)

// The built-ins of the check box, the check-box row and the radio group.
#define TOVARIN_BUILTINS_TOGGLES(X) \
    X(draw_line_width)              \
    X(draw_circle)                  \
    X(draw_clear_alpha)
// The built-ins of the single-line text field: keys, clipboard, text cuts
// and filters, and its drawing.
#define TOVARIN_BUILTINS_TEXT_LINE(X) \
    X(keyboard_check)                 \
    X(keyboard_clear)                 \
    X(mouse_check_button)             \
    X(clipboard_get_text)             \
    X(clipboard_set_text)             \
    X(extension_stubfunc_string)      \
    X(string_char_at)                 \
    X(string_delete)                  \
    X(string_replace_all)             \
    X(string_repeat)                  \
    X(string_letters)                 \
    X(string_digits)                  \
    X(string_lettersdigits)           \
    X(real)                           \
    X(array_push)                     \
    X(surface_copy_part)
// The built-ins of the message windows, the date picker and the question's actions.
#define TOVARIN_BUILTINS_WINDOWS(X) \
    X(draw_text_ext)                \
    X(string_height_ext)            \
    X(draw_get_font)                \
    X(date_inc_month)               \
    X(ds_grid_width)                \
    X(ds_grid_height)               \
    X(ds_grid_get)                  \
    X(ds_grid_set)                  \
    X(ds_grid_resize)               \
    X(ds_grid_value_y)              \
    X(ds_grid_set_grid_region)      \
    X(url_open_ext)                 \
    X(game_end)                     \
    X(string_lower)                 \
    X(array_delete)
// The built-ins of the link drawing, the smart-text chips and the
// generator's codes (with those of the groups above).
#define TOVARIN_BUILTINS_TEXT_LINKS(X) \
    X(draw_get_colour)                 \
    X(mouse_check_button_pressed)      \
    X(string_trim_start)               \
    X(chr)                             \
    X(string_upper)

// The built-ins of the info icon, the check-box grid, the sliders and the video panel.
#define TOVARIN_BUILTINS_ICONS(X) \
    X(draw_surface_stretched)     \
    X(round)                      \
    X(video_draw)                 \
    X(video_close)
// The built-ins of the curve editor, the colour picker, the toolbars and
// the account clean-up.
#define TOVARIN_BUILTINS_PICKERS(X) \
    X(path_clear_points)            \
    X(path_get_number)              \
    X(path_get_point_x)             \
    X(path_get_point_y)             \
    X(draw_path)                    \
    X(draw_line)                    \
    X(draw_circle_colour)           \
    X(draw_rectangle_colour)        \
    X(draw_text_transformed)        \
    X(ds_grid_sort)                 \
    X(ds_grid_destroy)              \
    X(directory_destroy)

// The built-ins of the context menu and the time picker.
#define TOVARIN_BUILTINS_MENU(X)   \
    X(mouse_check_button_released) \
    X(point_direction)             \
    X(lengthdir_x)                 \
    X(lengthdir_y)
// The built-ins of the counter, the scroll bar, the smart-text chip and the
// scrollable panel.
#define TOVARIN_BUILTINS_SCROLLING(X) X(draw_triangle)

// The built-ins of the upload queue's posts in flight and the stamp rewrite,
// and those of the reply event (below).
#define TOVARIN_BUILTINS_SYNC(X) \
    X(ds_map_set)                \
    X(ds_map_exists)             \
    X(ds_map_delete)             \
    TOVARIN_BUILTINS_SERVER_REPLIES(X)

// The built-ins of the days view controller and its header.
#define TOVARIN_BUILTINS_ROOM_LAYOUTS(X) X(ds_grid_create)

// The built-ins of the calendar records, the days and month-chip layout
// passes and the sidebar's rows (with the groups that follow them).
#define TOVARIN_BUILTINS_CALENDAR_VIEWS(X) X(ds_grid_clear) TOVARIN_BUILTINS_ROOM_LAYOUTS(X)

// The built-ins of the reply event's downloads, the login screen's
// pictures, the student records and the teacher's download.
#define TOVARIN_BUILTINS_SERVER_REPLIES(X) \
    X(http_get_file)                       \
    X(ds_list_find_index)                  \
    X(buffer_set_surface)                  \
    X(random_range)                        \
    X(directory_create)                    \
    X(os_is_network_connected)             \
    TOVARIN_BUILTINS_LOGIN(X)

// The built-ins of the login screen (with the group after it).
#define TOVARIN_BUILTINS_LOGIN(X) \
    X(draw_set_circle_precision)  \
    X(layer_get_depth)            \
    X(buffer_create)              \
    X(buffer_get_surface)         \
    X(matrix_get)                 \
    X(matrix_set)                 \
    X(draw_surface_part_ext)      \
    TOVARIN_BUILTINS_ACCOUNTS(X)  \
    TOVARIN_BUILTINS_CALENDAR_EXCHANGE(X)

// The built-ins of the student wizard and the Google sign-in callback.
#define TOVARIN_BUILTINS_ACCOUNTS(X) \
    X(draw_sprite_stretched)         \
    X(buffer_read)                   \
    TOVARIN_BUILTINS_ACCOUNT_SELECTOR(X)

// The built-ins of the account selector's drawing and the account clean-up.
#define TOVARIN_BUILTINS_ACCOUNT_SELECTOR(X) \
    X(draw_get_alpha)                        \
    X(directory_exists)

// The built-ins of the published calendar's dates and user id, and of the
// account archives (the save panel and the unpacking).
#define TOVARIN_BUILTINS_CALENDAR_EXCHANGE(X) \
    X(date_create_datetime)                   \
    X(base64_encode)                          \
    X(get_save_filename)                      \
    X(zip_unzip)                              \
    TOVARIN_BUILTINS_LIBRARY(X)

// The built-ins of the course library's table and preview, and of the walk
// over the uploads on their way.
#define TOVARIN_BUILTINS_LIBRARY(X) \
    X(ds_map_find_first)            \
    X(ds_map_find_next)

// The built-ins of the share-with-students list.
#define TOVARIN_BUILTINS_SHARING(X) X(sprite_get_height)

// The built-ins of the year view's year change and of printing: the files,
// the capture's buffer, the print filter and the sandbox hand-over.
#define TOVARIN_BUILTINS_YEAR_AND_PRINT(X) \
    X(date_inc_year)                       \
    X(surface_save)                        \
    X(surface_save_part)                   \
    X(buffer_exists)                       \
    X(buffer_fill)                         \
    X(shader_is_compiled)                  \
    X(shader_set)                          \
    X(shader_reset)                        \
    X(shader_get_uniform)                  \
    X(is_method)                           \
    X(method_call)

// The built-ins of the dashboard's day tooltip.
#define TOVARIN_BUILTINS_TODAY_VIEW(X) X(string_width_ext)

// The built-ins of the dashboard's insight sentences: the schedule phrase's
// day comparison and count.
#define TOVARIN_BUILTINS_DASHBOARD_INSIGHT(X) \
    X(date_compare_date)                      \
    X(date_day_span)

// The trim of the dashboard's shortened progress labels.
#define TOVARIN_BUILTINS_PROGRESS_VIEW(X) X(string_trim)

// The blending a kept panel picture starts from.
#define TOVARIN_BUILTINS_KEPT_PANEL(X) X(gpu_get_blendmode)

// The built-ins of the reward effects: particle systems, types and emitters,
// and the first effect's picture.
#define TOVARIN_BUILTINS_REWARD_EFFECTS(X) \
    X(part_system_create)                  \
    X(part_system_draw_order)              \
    X(part_system_position)                \
    X(part_system_drawit)                  \
    X(part_system_destroy)                 \
    X(part_type_create)                    \
    X(part_type_destroy)                   \
    X(part_type_shape)                     \
    X(part_type_sprite)                    \
    X(part_type_size)                      \
    X(part_type_scale)                     \
    X(part_type_speed)                     \
    X(part_type_direction)                 \
    X(part_type_gravity)                   \
    X(part_type_orientation)               \
    X(part_type_colour3)                   \
    X(part_type_alpha3)                    \
    X(part_type_blend)                     \
    X(part_type_life)                      \
    X(part_emitter_create)                 \
    X(part_emitter_region)                 \
    X(part_emitter_burst)                  \
    X(part_emitter_stream)                 \
    X(part_emitter_interval)               \
    X(part_emitter_destroy_all)            \
    X(draw_sprite)                         \
    X(gpu_get_blendenable)                 \
    X(gpu_set_blendenable)

#define TOVARIN_DECLARE_BUILTIN(name) extern CompiledFuncRef g_Func_##name;
TOVARIN_BUILTINS(TOVARIN_DECLARE_BUILTIN)
#undef TOVARIN_DECLARE_BUILTIN

// The references above, null-terminated, for the binder.
CompiledFuncRef** Tovarin_BuiltinRefs();

namespace tovarin::rt {

// Calls a built-in with the given instance as self and other.
ZVRValue Call(CompiledFuncRef& function, std::initializer_list<ZVRValue> args, CInstance* self = nullptr);

// A number as a value.
inline ZVRValue Num(double v) { return ZVRValue{v}; }
ZVRValue Text(std::string_view text);
// The text of a string value; "" for every other kind.
std::string TextOf(const ZVRValue& value);
// TextOf(value).empty(), without making the text.
bool TextIsEmpty(const ZVRValue& value);
// A value's number (reals, integers, booleans and references), else the fallback.
bool NumberOf(const ZVRValue& value, double* out);
double Number(const ZVRValue& value, double fallback = 0);
// A value as a number: numbers as they are, a text that is wholly a number
// as that number, anything else 0 (rows that come from the service).
double NumberIn(const ZVRValue& value);
// A value is true when its number is above this.
inline constexpr double kTruthyAbove = 0.5;
bool Truthy(const ZVRValue& value);
// `text` with every `from` replaced by `to`, left to right; an empty `from`
// replaces nothing.
std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to);

ZVRValue Global(const char* name);
// The same through a held name (`Global("primary"_held)`).
ZVRValue Global(const FieldName& name);
void SetGlobal(const char* name, const ZVRValue& value);
bool GlobalExists(const char* name);

// A new array of the values, in order.
ZVRValue Array(std::initializer_list<ZVRValue> items);
// Element i of an array, undefined outside it or for a non-array.
ZVRValue Element(const ZVRValue& array, int index);
// The same element read in place, without the copy (which retains and
// releases an array or a string): valid until the array changes.
const ZVRValue& ElementInPlace(const ZVRValue& array, int index);
// The number of elements of an array, 0 for any other value.
int Length(const ZVRValue& value);
// The array record a value holds (its change stamp tells whether it
// changed since), or null for any other value.
inline const RefDynamicArrayOfRValue* ArrayIn(const ZVRValue& value) {
    return KIND_OF(&value) == KIND_ARRAY ? value.pRefArray : nullptr;
}
// Stores the value at index i of the array held in `array` (made when absent).
void SetElement(ZVRValue& array, int index, const ZVRValue& value);

// A built-in variable (`debug_mode`, `room`) as seen from the instance. An
// instance's built-in (`x`, `id`) asked for without an instance is undefined.
ZVRValue BuiltinVariable(const char* name, CInstance* self = nullptr);
// The same through a held name, which keeps the variable's id between reads.
ZVRValue BuiltinVariable(const FieldName& name, CInstance* self = nullptr);
// `mouse_x`, `mouse_y` and `room` as numbers, as seen from the instance (the
// pointer's place in the room, or on the GUI layer for an instance on it):
// the widgets ask for them every frame, each of hundreds of them.
double MouseXSeenBy(CInstance* self);
double MouseYSeenBy(CInstance* self);
// Both at once, for the many widgets that test the pointer against a box.
struct MousePoint {
    double x = 0, y = 0;
};
MousePoint MouseSeenBy(CInstance* self);
// -1 when there is no room.
double RoomSeenBy(CInstance* self);

// instance_number and instance_find as the built-ins answer them, with no
// self or other, called directly: the passes ask for the first instance of
// their holders and walk the courses many times a re-plan.
int InstanceCount(int object);
ZVRValue FindInstance(int object, int n);

// Every instance of an object, in the runtime's order, as instance ids.
template <typename F>
void ForEachInstance(int object, F body) {
    const int count = InstanceCount(object);
    for (int i = 0; i < count; ++i) body(FindInstance(object, i));
}
// Every live instance a `with` over the value visits (an instance id, or
// every instance of an object and of its children), in the same order and in
// one pass, where ForEachInstance asks for each instance by position.
void ForEachWith(const ZVRValue& target, const std::function<void(CInstance*)>& body);
void SetInstanceVariable(const ZVRValue& instance, const char* name, const ZVRValue& value);
// The running instance as a value (its `id` through a held name, which keeps
// the built-in's id between the many calls a frame makes), and a field of it
// set by name.
inline ZVRValue Me(CInstance* self) { return BuiltinVariable("id"_held, self); }
inline void Set(CInstance* self, const char* name, const ZVRValue& value) {
    SetInstanceVariable(Me(self), name, value);
}
// The same through a held name (`"name"_held`), which keeps the name's slot.
inline void Set(CInstance* self, const FieldName& name, const ZVRValue& value) {
    SetInstanceVariable(Me(self), name, value);
}
// The instance an id or reference names, or null.
CInstance* InstanceOf(const ZVRValue& instance);
// The first instance of an object, or null.
CInstance* FirstInstance(int object);
// An alarm of an instance (steps; -1 off).
void SetAlarm(CInstance* instance, int alarm, double steps);
int Alarm(CInstance* instance, int alarm);
ZVRValue InstanceVariable(const ZVRValue& instance, const char* name);

}  // namespace tovarin::rt
