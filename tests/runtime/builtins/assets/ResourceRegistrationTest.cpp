// Registration of the resource family: every name once, in the family's
// order with its argument count, and a second registration refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

// One expected row of the function table. Its position in the list counts too, as it is compared
// with the id the built-in receives, so a new built-in has to be entered at the matching place.
struct Row {
    // Held as a std::string so that comparing it with the table's name compares the characters and
    // not two addresses.
    std::string name;
    // The count given at registration, with -1 for built-ins that take a varying number. It is not
    // an upper limit: asset_add_tags stands here with 2, yet it accepts an asset type as a third
    // argument.
    int argc;
};

// Every row of the family, in order.
const std::vector<Row> kRows = {
    {"sprite_exists", 1},
    {"sprite_get_name", 1},
    {"sprite_get_number", 1},
    {"sprite_get_width", 1},
    {"sprite_get_height", 1},
    {"sprite_get_xoffset", 1},
    {"sprite_get_yoffset", 1},
    {"sprite_get_bbox_mode", 1},
    {"sprite_get_bbox_left", 1},
    {"sprite_get_bbox_right", 1},
    {"sprite_get_bbox_top", 1},
    {"sprite_get_bbox_bottom", 1},
    {"sprite_collision_mask", 9},
    {"sprite_set_cache_size", 2},
    {"sprite_set_cache_size_ext", 3},
    {"font_set_cache_size", 2},
    {"sprite_get_tpe", 2},
    {"sprite_set_offset", 3},
    {"sprite_set_bbox_mode", 2},
    {"sprite_set_bbox", 5},
    {"sprite_set_alpha_from_sprite", 2},
    {"sprite_add", 6},
    {"sprite_add_ext", 5},
    {"sprite_create_from_surface", 9},
    {"sprite_add_from_surface", 8},
    {"sprite_replace", 7},
    {"sprite_save_strip", 2},
    {"sprite_delete", 1},
    {"sprite_duplicate", 1},
    {"sprite_assign", 2},
    {"sprite_merge", 2},
    {"sprite_save", 3},
    {"sprite_prefetch", 1},
    {"sprite_prefetch_multi", 1},
    {"sprite_flush", 1},
    {"sprite_flush_multi", 1},
    {"sprite_set_speed", 3},
    {"sprite_get_speed_type", 1},
    {"sprite_get_speed", 1},
    {"sprite_get_nineslice", 1},
    {"sprite_set_nineslice", 2},
    {"sprite_nineslice_create", 0},
    {"texture_is_ready", 1},
    {"texture_prefetch", 1},
    {"texture_flush", 1},
    {"texturegroup_get_textures", 1},
    {"texturegroup_get_sprites", 1},
    {"texturegroup_get_fonts", 1},
    {"texturegroup_get_tilesets", 1},
    {"texturegroup_get_names", 0},
    {"texturegroup_load", -1},
    {"texturegroup_unload", 1},
    {"texturegroup_get_status", 1},
    {"texturegroup_set_mode", -1},
    {"texturegroup_exists", 1},
    {"texture_debug_messages", 1},
    {"font_exists", 1},
    {"font_get_name", 1},
    {"font_get_fontname", 1},
    {"font_get_size", 1},
    {"font_get_bold", 1},
    {"font_get_italic", 1},
    {"font_get_first", 1},
    {"font_get_last", 1},
    {"font_add_enable_aa", 1},
    {"font_add_get_enable_aa", 0},
    {"font_add", 6},
    {"font_add_sprite", 4},
    {"font_add_sprite_ext", 4},
    {"font_replace_sprite", 5},
    {"font_replace_sprite_ext", 5},
    {"font_delete", 1},
    {"script_exists", 1},
    {"script_get_name", 1},
    {"script_execute", -1},
    {"script_execute_ext", -1},
    {"path_exists", 1},
    {"path_get_name", 1},
    {"path_get_length", 1},
    {"path_get_kind", 1},
    {"path_get_closed", 1},
    {"path_get_precision", 1},
    {"path_get_number", 1},
    {"path_get_point_x", 2},
    {"path_get_point_y", 2},
    {"path_get_point_speed", 2},
    {"path_get_x", 2},
    {"path_get_y", 2},
    {"path_get_speed", 2},
    {"path_set_kind", 2},
    {"path_set_closed", 2},
    {"path_set_precision", 2},
    {"path_add", 0},
    {"path_duplicate", 1},
    {"path_assign", 2},
    {"path_append", 2},
    {"path_delete", 1},
    {"path_add_point", 4},
    {"path_insert_point", 5},
    {"path_change_point", 5},
    {"path_delete_point", 2},
    {"path_clear_points", 1},
    {"path_reverse", 1},
    {"path_mirror", 1},
    {"path_flip", 1},
    {"path_rotate", 2},
    {"path_rescale", 3},
    {"path_shift", 3},
    {"timeline_exists", 1},
    {"timeline_get_name", 1},
    {"timeline_add", 0},
    {"timeline_delete", 1},
    {"timeline_moment_clear", 2},
    {"timeline_clear", 1},
    {"timeline_moment_add_script", 3},
    {"timeline_size", 1},
    {"timeline_max_moment", 1},
    {"object_exists", 1},
    {"object_get_name", 1},
    {"object_get_sprite", 1},
    {"object_get_solid", 1},
    {"object_get_visible", 1},
    {"object_get_persistent", 1},
    {"object_get_mask", 1},
    {"object_get_parent", 1},
    {"object_get_physics", 1},
    {"object_is_ancestor", 2},
    {"object_set_sprite", 2},
    {"object_set_solid", 2},
    {"object_set_visible", 2},
    {"object_set_persistent", 2},
    {"object_set_mask", 2},
    {"room_exists", 1},
    {"room_get_name", 1},
    {"room_get_info", 1},
    {"room_set_width", 2},
    {"room_set_height", 2},
    {"room_set_persistent", 2},
    {"room_set_background_color", 3},
    {"room_set_background_colour", 3},
    {"room_set_viewport", 7},
    {"room_get_viewport", 2},
    {"room_set_view_enabled", 2},
    {"room_add", 0},
    {"room_duplicate", 1},
    {"room_assign", 2},
    {"room_instance_add", 4},
    {"room_instance_clear", 1},
    {"room_get_camera", 2},
    {"room_set_camera", 3},
    {"asset_get_index", 1},
    {"asset_get_type", 1},
    {"asset_get_ids", 1},
    {"animcurve_get", 1},
    {"animcurve_get_channel", 2},
    {"animcurve_get_channel_index", 2},
    {"animcurve_channel_evaluate", 2},
    {"sequence_create", 0},
    {"sequence_destroy", 1},
    {"sequence_get", 1},
    {"sequence_exists", 1},
    {"animcurve_create", 0},
    {"animcurve_destroy", 1},
    {"animcurve_exists", 1},
    {"animcurve_channel_new", 0},
    {"animcurve_point_new", 0},
    {"sequence_keyframe_new", 1},
    {"sequence_keyframedata_new", 1},
    {"sequence_track_new", 1},
    {"sequence_get_objects", 1},
    {"sequence_instance_override_object", 3},
    {"fx_create", 1},
    {"fx_get_name", 1},
    {"fx_get_parameter_names", 1},
    {"fx_get_parameter", 2},
    {"fx_get_parameters", 1},
    {"fx_get_single_layer", 1},
    {"fx_set_parameter", -1},
    {"fx_set_parameters", 2},
    {"fx_set_single_layer", 2},
    {"layer_set_fx", 2},
    {"layer_get_fx", 1},
    {"layer_clear_fx", 1},
    {"layer_enable_fx", 2},
    {"layer_fx_is_enabled", 1},
    {"tag_get_asset_ids", 2},
    {"tag_get_assets", 1},
    {"asset_get_tags", 1},
    {"asset_add_tags", 2},
    {"asset_remove_tags", 2},
    {"asset_has_tags", 2},
    {"asset_has_any_tag", 2},
    {"asset_clear_tags", 1},
};

using ResourceRegistration = builtincall::WithFamilies<builtincall::BuiltinCallTest>;

// The list holds no name twice, so a table that matches it row by row and in length cannot hold
// one twice either. That is why there is no separate search for duplicates.
TEST_F(ResourceRegistration, EveryNameOnceInOrderWithItsCount) {
    // The fixture is given no families to register, so the table is empty until this call and the
    // first resource built-in gets id 0.
    InitResourceFunctions();
    // Checked with an assertion that ends the test, because the loop uses table ids to index the
    // expected list and a longer table would read past its end. Equal sizes also show that nothing
    // outside the list was registered.
    ASSERT_EQ(the_numb, int32_t(kRows.size()));
    // The loop goes on after a mismatch. One row inserted in the middle shifts all the later ones,
    // so the first id reported is the place to look.
    for (int i = 0; i < the_numb; ++i) {
        // A failure prints the id, since the name is the very thing in doubt; the two checks below
        // print the expected name.
        EXPECT_EQ(the_functions[i].f_name, kRows[size_t(i)].name) << i;
        // The count is read through the function that looks it up by id rather than from the table
        // row, so that lookup is covered as well.
        EXPECT_EQ(Function_GetArguments(i), kRows[size_t(i)].argc) << kRows[size_t(i)].name;
        // A row can have the right name and count and still have nothing to call, so the routine
        // is checked on its own.
        EXPECT_NE(the_functions[i].f_routine, nullptr) << kRows[size_t(i)].name;
    }
}

// sprite_exists is the first row of the family, so its name in the message shows that the second
// run was refused at its first entry and not part of the way through.
TEST_F(ResourceRegistration, ASecondRegistrationStopsAtTheFirstName) {
    // This first run has to succeed. It stands outside the try block, so an error from it is not
    // mistaken for the expected one.
    InitResourceFunctions();
    // Written as a try block and not as a plain check that something is thrown, because the text
    // of the error is compared too.
    try {
        InitResourceFunctions();
        // Reached only if the second registration raises nothing; it fails the test and leaves it.
        FAIL() << "no error";
    } catch (const ZVKTLException& e) {
        // Turned into a std::string so that the texts are compared. An exception of another type
        // is not caught here and fails the test by itself.
        EXPECT_EQ(std::string(e.message()), "Function_Add being called twice for the same function name sprite_exists");
    }
}

}  // namespace
