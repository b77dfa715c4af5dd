// The application's scripts: one compiled routine each (`ktl_Script_<name>`),
// with the global wrapper that binds the name (`ktl_GlobalScript_<name>`).
// Routines call one another directly through RunScript.
#pragma once

#include <initializer_list>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

#define TOVARIN_SCRIPT_SIGNATURE(name) \
    ZVRValue& name(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args)

// Every script of the application, as X(name). The code table lists both
// routines of each, and the data file's code list names them in that order.
#define TOVARIN_SCRIPTS_START(X)    \
    X(sc_fonts_set)                 \
    X(sc_dark_mode)                 \
    X(sc_show_message)              \
    X(sc_show_debug_message)        \
    X(sc_array_length)              \
    X(sc_show_bits)                 \
    X(sc_bit_count)                 \
    X(sc_window_set_caption)        \
    X(sc_window_set_cursor)         \
    X(sc_date_to_text)              \
    X(sc_time_to_text)              \
    X(sc_time_duration_to_text)     \
    X(sc_encipher)                  \
    X(sc_decipher)                  \
    X(sc_get_list_of_files)         \
    X(sc_load_accounts_from_file)   \
    X(sc_add_to_list_of_files)      \
    X(sc_remove_from_list_of_files) \
    X(sc_directory_exists)          \
    X(sc_directory_destroy)         \
    X(sc_list_of_files_mistake)     \
    X(sc_file_text_open_write)      \
    X(sc_file_delete)               \
    X(sc_file_rename)               \
    X(sc_file_copy)                 \
    X(sc_file_exists)               \
    X(sc_file_find_first)           \
    X(sc_file_find_next)            \
    X(sc_file_is_newer)             \
    X(sc_file_to_string)            \
    X(sc_string_to_file)            \
    X(sc_corrupt)                   \
    X(sc_save_state)                \
    X(sc_load_state)                \
    X(sc_safe_for_server)           \
    X(sc_safe_for_server_reverse)   \
    X(sc_time_now_utc)              \
    X(sc_upload)                    \
    X(sc_upload_array)              \
    X(sc_download_dashboard)        \
    X(sc_rm_arrange_objects)        \
    X(sc_save_calendars)            \
    X(sc_save_courses)              \
    X(sc_save_view)                 \
    X(sc_load_account)              \
    X(sc_load_image)                \
    X(sc_close_account_now)

// Each later group of scripts keeps a list of its own, so that groups grow
// apart. The order of the lists is the order of the code table.
#define TOVARIN_SCRIPTS_ACCOUNT_FILES(X) \
    X(sc_save_preferences)               \
    X(sc_load_preferences)               \
    X(sc_load_courses)                   \
    X(sc_save_image)                     \
    X(sc_save_account)                   \
    X(sc_get_open_filename)              \
    X(kt_on_file_loaded_buffer)          \
    X(kt_on_file_loaded)                 \
    X(sc_sprite_add_ext)                 \
    X(sc_save_course_for_dashboard)      \
    X(sc_load_course_for_dashboard)
#define TOVARIN_SCRIPTS_CALENDAR_FILES(X) \
    X(sc_load_calendars)                  \
    X(sc_save_icals)                      \
    X(sc_load_icals)                      \
    X(sc_load_view)                       \
    X(sc_save_ccs)                        \
    X(sc_load_ccs)                        \
    X(sc_save_assignment_generator)       \
    X(sc_load_assignment_generator)       \
    X(sc_ical_load)                       \
    X(sc_delete_calendar_events)
#define TOVARIN_SCRIPTS_PLANNING(X)     \
    X(sc_ai_get_courses_max_range)      \
    X(sc_ai_time_left_in_schedule)      \
    X(sc_ai_free_time)                  \
    X(sc_path_setup)                    \
    X(sc_ai_set_course_dates_automatic) \
    X(sc_ai_set_course_dates_manual)
#define TOVARIN_SCRIPTS_REPLANNING(X) \
    X(sc_ai_change)                   \
    X(sc_ai_get_back_on_track)        \
    X(sc_ai_set_times)                \
    X(sc_ai_add_course_events)        \
    X(sc_ai_set_course_dates_old)     \
    X(sc_text_multiline)              \
    X(sc_goto_room_overlay)           \
    X(sc_notification_text)
#define TOVARIN_SCRIPTS_LAYOUT(X)         \
    X(sc_rm_general_arrange_objects)      \
    X(sc_error)                           \
    X(sc_error_soft)                      \
    X(sc_mouse)                           \
    X(sc_mouse_in_surface)                \
    X(sc_get_manual_end_date_text_for_ce) \
    X(sc_draw_back_on_track)              \
    X(sc_text_color)                      \
    X(sc_color_selected_darker)           \
    X(sc_draw_text_links)

// The colour and clipping scripts beside the gestures and the push button.
#define TOVARIN_SCRIPTS_CONTROLS(X) \
    X(sc_color_selected)            \
    X(sc_text_clip)

// The course actions a confirmed question calls.
#define TOVARIN_SCRIPTS_WINDOWS(X)    \
    X(sc_button_import_course)        \
    X(sc_button_generate_assignmnets) \
    X(sc_delete_course)

// The clean-up of accounts marked for deletion, which "Forget Account" runs.
#define TOVARIN_SCRIPTS_PICKERS(X) X(sc_clean_accounts)
// The link drawing's helpers, the smart-text chips' conversion and caret
// skipping, and the generator's sequence numbering and smart codes (the
// word wrap and the link drawing themselves are listed above).
#define TOVARIN_SCRIPTS_TEXT_LINKS(X)     \
    X(sc_draw_text_strikethrough)         \
    X(sc_draw_text_links_old)             \
    X(sc_convert_to_smart_text)           \
    X(sc_smart_text_check_for_duplicates) \
    X(sc_skip_smart_text)                 \
    X(sc_sequential)                      \
    X(sc_assignment_generator_filter_text)
// What a browser host would call to hand typed and clipboard text to the
// text fields (nothing in this build calls them).
#define TOVARIN_SCRIPTS_TEXT_MULTILINE(X) \
    X(kt_callback_on_type)                \
    X(ktcallback_on_type)                 \
    X(ktcallback_on_clipboard)

// The e-mail address rules of the login screen, the stamp rewrite of a
// stored file, and the calendar publishing a drain of the upload queue asks for.
#define TOVARIN_SCRIPTS_SYNC(X)    \
    X(sc_valid_email)              \
    X(sc_valid_email_with_hashtag) \
    X(sc_update_sync_time)         \
    X(sc_ical_save_to_cloud)

// The calendar event store's writes, the days view's layout pass with the
// event layouts it runs, and the month view's course-work chips.
#define TOVARIN_SCRIPTS_CALENDAR_VIEWS(X) \
    X(sc_update_event)                    \
    X(sc_calendar_event_change_calendars) \
    X(sc_ob_day_event_process_single)     \
    X(sc_ob_day_event_process)            \
    X(sc_ob_day_process_drawing)          \
    X(sc_ob_month_course_process_drawing)

// The course editor's row activation and the due-date clamp.
#define TOVARIN_SCRIPTS_COURSE_EDITOR(X) \
    X(sc_course_editor_activate)         \
    X(sc_course_editor_deactivate)       \
    X(sc_due_date_clamp)

// The calendar rooms' own layouts and the month and year views' passes.
#define TOVARIN_SCRIPTS_ROOM_LAYOUTS(X)     \
    X(sc_rm_calendar_days_arrange_objects)  \
    X(sc_rm_calendar_month_arrange_objects) \
    X(sc_rm_calendar_year_arrange_objects)  \
    X(sc_ob_month_process_drawing)          \
    X(sc_ob_year_process_drawing)

// The download phase of a sign-in and its end, and the teacher's student
// accounts.
#define TOVARIN_SCRIPTS_SERVER_REPLIES(X) \
    X(sc_download)                        \
    X(sc_done_downloading)                \
    X(sc_load_student_accounts_from_file)

// The login room's layout.
#define TOVARIN_SCRIPTS_LOGIN(X) X(sc_rm_login_arrange_objects)

// The comparison of a course file with a student's copy.
#define TOVARIN_SCRIPTS_COURSE_COMPARISON(X) X(sc_courses_are_identical)

// Registering the typed account, and the Google sign-in callback.
#define TOVARIN_SCRIPTS_ACCOUNTS(X) \
    X(sc_login)                     \
    X(kt_callback_google_login)

// New calendar events made in the open calendar view.
#define TOVARIN_SCRIPTS_EVENT_DETAILS(X) X(sc_ob_calendar_add_new)

// Calendars and accounts across the boundary: the zone table, the published
// calendar's date form, the account type and the account archives.
#define TOVARIN_SCRIPTS_CALENDAR_EXCHANGE(X) \
    X(sc_timezone_text_to_value)             \
    X(sc_date_to_ical_format)                \
    X(sc_account_type)                       \
    X(sc_zip_account)                        \
    X(sc_unzip_account)

// The calendar views' menu, shared by the view picker and the sidebar.
#define TOVARIN_SCRIPTS_SIDEBAR(X) X(sc_calendar_menu_setup)

// The light sign-out and the return from a student's account to the teacher's.
#define TOVARIN_SCRIPTS_ACCOUNT_SELECTOR(X) \
    X(sc_close_account)                     \
    X(sc_return_to_teacher)

// What the course room's pages call of the course actions: a course pushed
// into a student's account, the publish button's text.
#define TOVARIN_SCRIPTS_COURSE_PAGES(X) \
    X(sc_push_course_to_student)        \
    X(sc_publish_course_button_update)

// The rows of the month grid's calendar event spans.
#define TOVARIN_SCRIPTS_MONTH(X) X(sc_ob_month_event_process)

// Sharing with students: the share list's rows, the grade table's letters
// and rows, and a grade pushed into a student's course file.
#define TOVARIN_SCRIPTS_SHARING(X)      \
    X(sc_draw_course_sharewithstudents) \
    X(sc_grade_letter)                  \
    X(sc_grade_array_add_row)           \
    X(sc_push_grade_to_student)

// Printing a view to a PNG, and a surface's hand-over to the sandbox.
#define TOVARIN_SCRIPTS_PRINTING(X) \
    X(sc_print)                     \
    X(surface_save_to_sandbox)

// The account's data files packed into one archive the user saves.
#define TOVARIN_SCRIPTS_EXPORT(X) X(sc_zip_course)

// The dashboard's day view: its data, the panel's timelines and the day
// tooltip.
#define TOVARIN_SCRIPTS_DASHBOARD_TODAY(X) \
    X(sc_dashboard_today_data)             \
    X(sc_draw_dashboard_today)             \
    X(sc_draw_tooltip_details)

// The dashboard screen: its view switch, its room layout, the students'
// course colours and the empty "todo" panel content.
#define TOVARIN_SCRIPTS_DASHBOARD(X)   \
    X(sc_change_dashboard_view)        \
    X(sc_rm_dashboard_arrange_objects) \
    X(sc_dashboard_known_colors)       \
    X(sc_draw_dashboard_todo)

// The dashboard's panels fed directly: the insight sentences and the course
// list.
#define TOVARIN_SCRIPTS_DASHBOARD_INSIGHT(X) \
    X(sc_draw_dashboard_insight)             \
    X(sc_draw_dashboard_courses)

// The dashboard's grades view: its data, the ring chart, the panel's
// circles and the hover box over a course circle.
#define TOVARIN_SCRIPTS_DASHBOARD_GRADES(X) \
    X(sc_dashboard_grades_data)             \
    X(sc_draw_progress_circle)              \
    X(sc_draw_dashboard_grades)             \
    X(sc_draw_dashboard_grades_end)

// The dashboard's progress view: its data, the panel's timelines and the
// hover box over a course strip.
#define TOVARIN_SCRIPTS_DASHBOARD_PROGRESS(X) \
    X(sc_dashboard_progress_data)             \
    X(sc_draw_dashboard_progress)             \
    X(sc_draw_dashboard_progress_end)

// The dashboard's marking view: its rows with their widgets, the filter
// captions, the panel's drawing and its hover box.
#define TOVARIN_SCRIPTS_DASHBOARD_ASSIGNMENTS(X) \
    X(sc_dashboard_assignments_data)             \
    X(sc_dashboard_assignments_button_titles)    \
    X(sc_draw_dashboard_assignments)             \
    X(sc_draw_dashboard_assignments_end)

#define TOVARIN_SCRIPTS(X)                \
    TOVARIN_SCRIPTS_START(X)              \
    TOVARIN_SCRIPTS_ACCOUNT_FILES(X)      \
    TOVARIN_SCRIPTS_CALENDAR_FILES(X)     \
    TOVARIN_SCRIPTS_PLANNING(X)           \
    TOVARIN_SCRIPTS_REPLANNING(X)         \
    TOVARIN_SCRIPTS_LAYOUT(X)             \
    TOVARIN_SCRIPTS_CONTROLS(X)           \
    TOVARIN_SCRIPTS_WINDOWS(X)            \
    TOVARIN_SCRIPTS_PICKERS(X)            \
    TOVARIN_SCRIPTS_TEXT_LINKS(X)         \
    TOVARIN_SCRIPTS_SYNC(X)               \
    TOVARIN_SCRIPTS_TEXT_MULTILINE(X)     \
    TOVARIN_SCRIPTS_CALENDAR_VIEWS(X)     \
    TOVARIN_SCRIPTS_COURSE_EDITOR(X)      \
    TOVARIN_SCRIPTS_ROOM_LAYOUTS(X)       \
    TOVARIN_SCRIPTS_SERVER_REPLIES(X)     \
    TOVARIN_SCRIPTS_LOGIN(X)              \
    TOVARIN_SCRIPTS_COURSE_COMPARISON(X)  \
    TOVARIN_SCRIPTS_ACCOUNTS(X)           \
    TOVARIN_SCRIPTS_EVENT_DETAILS(X)      \
    TOVARIN_SCRIPTS_CALENDAR_EXCHANGE(X)  \
    TOVARIN_SCRIPTS_SIDEBAR(X)            \
    TOVARIN_SCRIPTS_ACCOUNT_SELECTOR(X)   \
    TOVARIN_SCRIPTS_COURSE_PAGES(X)       \
    TOVARIN_SCRIPTS_MONTH(X)              \
    TOVARIN_SCRIPTS_SHARING(X)            \
    TOVARIN_SCRIPTS_PRINTING(X)           \
    TOVARIN_SCRIPTS_EXPORT(X)             \
    TOVARIN_SCRIPTS_DASHBOARD_TODAY(X)    \
    TOVARIN_SCRIPTS_DASHBOARD(X)          \
    TOVARIN_SCRIPTS_DASHBOARD_INSIGHT(X)  \
    TOVARIN_SCRIPTS_DASHBOARD_GRADES(X)   \
    TOVARIN_SCRIPTS_DASHBOARD_PROGRESS(X) \
    TOVARIN_SCRIPTS_DASHBOARD_ASSIGNMENTS(X)

// Object events of the later groups, as X(name) of the routine
// (`ktl_Object_<object>_<event>_<n>`); they follow the start's events in the
// code table, group by group.
#define TOVARIN_EVENTS_ACCOUNT_FILES(X) X(ktl_Object_ob_course_Create_0)
#define TOVARIN_EVENTS_CALENDAR_FILES(X)        \
    X(ktl_Object_ob_persistent_events_Create_0) \
    X(ktl_Object_ob_persistent_events_Other_62)
#define TOVARIN_EVENTS_REPLANNING(X)                             \
    X(ktl_Object_ob_persistent_Alarm_6)                          \
    X(ktl_Object_ob_persistent_Draw_75)                          \
    X(ktl_Object_ob_day_course_event_Create_0)                   \
    X(ktl_Object_ob_day_course_event_Destroy_0)                  \
    X(ktl_Object_ob_day_course_event_partial_Create_0)           \
    X(ktl_Object_ob_day_course_event_partial_Destroy_0)          \
    X(ktl_Object_ob_month_course_event_Create_0)                 \
    X(ktl_Object_ob_month_course_event_Destroy_0)                \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Create_0) \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Other_12)
#define TOVARIN_EVENTS_LAYOUT(X)                              \
    X(ktl_Object_ob_persistent_Draw_76)                       \
    X(ktl_Object_ob_persistent_Draw_73)                       \
    X(ktl_Object_ob_persistent_Step_0)                        \
    X(ktl_Object_ob_persistent_Step_2)                        \
    X(ktl_Object_ob_course_editor_Other_14)                   \
    X(ktl_Object_ob_get_back_on_track_course_event_Create_0)  \
    X(ktl_Object_ob_get_back_on_track_course_event_Destroy_0) \
    X(ktl_Object_ob_get_back_on_track_course_event_Other_10)  \
    X(ktl_Object_ob_get_back_on_track_course_event_Draw_72)   \
    X(ktl_Object_ob_surface_scrollable_Create_0)              \
    X(ktl_Object_ob_surface_scrollable_Destroy_0)             \
    X(ktl_Object_ob_surface_scrollable_Draw_72)

// The gesture dispatcher (object 40) and the push button (object 4).
#define TOVARIN_EVENTS_CONTROLS(X)     \
    X(ktl_Object_ob_gestures_Create_0) \
    X(ktl_Object_ob_gestures_Mouse_53) \
    X(ktl_Object_ob_gestures_Mouse_50) \
    X(ktl_Object_ob_gestures_Mouse_56) \
    X(ktl_Object_ob_gestures_Alarm_0)  \
    X(ktl_Object_ob_button_Create_0)   \
    X(ktl_Object_ob_button_Destroy_0)  \
    X(ktl_Object_ob_button_Other_21)   \
    X(ktl_Object_ob_button_Draw_0)     \
    X(ktl_Object_ob_button_Draw_73)

// The check box (object 10), the check-box row (11), the radio group (56)
// and the text list (65).
#define TOVARIN_EVENTS_TOGGLES(X)         \
    X(ktl_Object_ob_checkbox_Create_0)    \
    X(ktl_Object_ob_checkbox_Destroy_0)   \
    X(ktl_Object_ob_checkbox_Other_21)    \
    X(ktl_Object_ob_checkbox_Draw_0)      \
    X(ktl_Object_ob_checkbox_Draw_73)     \
    X(ktl_Object_ob_checkboxes_Create_0)  \
    X(ktl_Object_ob_checkboxes_Destroy_0) \
    X(ktl_Object_ob_checkboxes_Other_21)  \
    X(ktl_Object_ob_checkboxes_Draw_0)    \
    X(ktl_Object_ob_radial_Create_0)      \
    X(ktl_Object_ob_radial_Other_21)      \
    X(ktl_Object_ob_radial_Draw_0)        \
    X(ktl_Object_ob_text_list_Create_0)   \
    X(ktl_Object_ob_text_list_Mouse_53)   \
    X(ktl_Object_ob_text_list_Draw_0)     \
    X(ktl_Object_ob_text_list_Destroy_0)
// The single-line text field (object 64) and the least of the context menu
// (object 14) that the field's right press needs.
#define TOVARIN_EVENTS_TEXT_LINE(X)         \
    X(ktl_Object_ob_text_line_Create_0)     \
    X(ktl_Object_ob_text_line_Destroy_0)    \
    X(ktl_Object_ob_text_line_Alarm_0)      \
    X(ktl_Object_ob_text_line_Step_0)       \
    X(ktl_Object_ob_text_line_Keyboard_1)   \
    X(ktl_Object_ob_text_line_KeyPress_1)   \
    X(ktl_Object_ob_text_line_KeyRelease_1) \
    X(ktl_Object_ob_text_line_Mouse_53)     \
    X(ktl_Object_ob_text_line_Mouse_50)     \
    X(ktl_Object_ob_text_line_Other_22)     \
    X(ktl_Object_ob_text_line_Mouse_54)     \
    X(ktl_Object_ob_text_line_Other_10)     \
    X(ktl_Object_ob_text_line_Draw_0)       \
    X(ktl_Object_ob_text_line_Draw_73)      \
    X(ktl_Object_ob_context_menu_Create_0)
// The message windows (objects 72, 73), the date picker (23), and what the
// question's actions reach of the course editor (16) and the student record (62).
#define TOVARIN_EVENTS_WINDOWS(X)                 \
    X(ktl_Object_ob_window_question_Create_0)     \
    X(ktl_Object_ob_window_question_Destroy_0)    \
    X(ktl_Object_ob_window_question_Other_10)     \
    X(ktl_Object_ob_window_question_Other_11)     \
    X(ktl_Object_ob_window_question_Other_21)     \
    X(ktl_Object_ob_window_question_Other_23)     \
    X(ktl_Object_ob_window_question_Other_24)     \
    X(ktl_Object_ob_window_question_Other_25)     \
    X(ktl_Object_ob_window_question_Draw_72)      \
    X(ktl_Object_ob_window_question_Draw_73)      \
    X(ktl_Object_ob_window_statement_Create_0)    \
    X(ktl_Object_ob_window_statement_Destroy_0)   \
    X(ktl_Object_ob_window_statement_Alarm_0)     \
    X(ktl_Object_ob_window_statement_Step_0)      \
    X(ktl_Object_ob_window_statement_Other_10)    \
    X(ktl_Object_ob_window_statement_Other_21)    \
    X(ktl_Object_ob_window_statement_Other_23)    \
    X(ktl_Object_ob_window_statement_Other_24)    \
    X(ktl_Object_ob_window_statement_Other_25)    \
    X(ktl_Object_ob_window_statement_Draw_72)     \
    X(ktl_Object_ob_window_statement_Draw_73)     \
    X(ktl_Object_ob_window_statement_KeyPress_13) \
    X(ktl_Object_ob_date_picker_Create_0)         \
    X(ktl_Object_ob_date_picker_Destroy_0)        \
    X(ktl_Object_ob_date_picker_Mouse_60)         \
    X(ktl_Object_ob_date_picker_Mouse_61)         \
    X(ktl_Object_ob_date_picker_Other_21)         \
    X(ktl_Object_ob_date_picker_Draw_0)           \
    X(ktl_Object_ob_course_editor_Other_10)       \
    X(ktl_Object_ob_course_editor_Other_13)       \
    X(ktl_Object_ob_student_Create_0)

// The info icon, the delete icon and the placeholders, the check-box grid,
// the sliders and the video panel.
#define TOVARIN_EVENTS_ICONS(X)             \
    X(ktl_Object_ob_info_Create_0)          \
    X(ktl_Object_ob_info_Destroy_0)         \
    X(ktl_Object_ob_info_Mouse_10)          \
    X(ktl_Object_ob_info_Mouse_11)          \
    X(ktl_Object_ob_info_Draw_0)            \
    X(ktl_Object_ob_info_Draw_73)           \
    X(ktl_Object_ob_info_Draw_74)           \
    X(ktl_Object_ob_delete_Create_0)        \
    X(ktl_Object_ob_delete_Other_21)        \
    X(ktl_Object_ob_delete_Draw_0)          \
    X(ktl_Object_ob_files_Create_0)         \
    X(ktl_Object_ob_folders_Create_0)       \
    X(ktl_Object_ob_find_replace_Create_0)  \
    X(ktl_Object_ob_find_replace_Draw_0)    \
    X(ktl_Object_ob_checkboxgrid_Create_0)  \
    X(ktl_Object_ob_checkboxgrid_Other_10)  \
    X(ktl_Object_ob_checkboxgrid_Other_11)  \
    X(ktl_Object_ob_checkboxgrid_Mouse_53)  \
    X(ktl_Object_ob_checkboxgrid_Draw_0)    \
    X(ktl_Object_ob_checkboxgrid_Destroy_0) \
    X(ktl_Object_ob_slider_big_Create_0)    \
    X(ktl_Object_ob_slider_big_Mouse_53)    \
    X(ktl_Object_ob_slider_big_Mouse_50)    \
    X(ktl_Object_ob_slider_big_Mouse_56)    \
    X(ktl_Object_ob_slider_big_Draw_0)      \
    X(ktl_Object_ob_slider_normal_Create_0) \
    X(ktl_Object_ob_slider_normal_Mouse_53) \
    X(ktl_Object_ob_slider_normal_Mouse_50) \
    X(ktl_Object_ob_slider_normal_Mouse_56) \
    X(ktl_Object_ob_slider_normal_Draw_0)   \
    X(ktl_Object_ob_video_Create_0)         \
    X(ktl_Object_ob_video_Draw_0)           \
    X(ktl_Object_ob_video_Destroy_0)
// The curve editor (object 52), the colour picker (13), the icon toolbar
// (68) and the text toolbar (69).
#define TOVARIN_EVENTS_PICKERS(X)              \
    X(ktl_Object_ob_path_Create_0)             \
    X(ktl_Object_ob_path_Destroy_0)            \
    X(ktl_Object_ob_path_Other_10)             \
    X(ktl_Object_ob_path_Mouse_53)             \
    X(ktl_Object_ob_path_Mouse_50)             \
    X(ktl_Object_ob_path_Mouse_56)             \
    X(ktl_Object_ob_path_Other_22)             \
    X(ktl_Object_ob_path_Draw_0)               \
    X(ktl_Object_ob_color_picker_Create_0)     \
    X(ktl_Object_ob_color_picker_Destroy_0)    \
    X(ktl_Object_ob_color_picker_Step_0)       \
    X(ktl_Object_ob_color_picker_Mouse_50)     \
    X(ktl_Object_ob_color_picker_Mouse_53)     \
    X(ktl_Object_ob_color_picker_Mouse_56)     \
    X(ktl_Object_ob_color_picker_Draw_0)       \
    X(ktl_Object_ob_toolbar_icons_Create_0)    \
    X(ktl_Object_ob_toolbar_icons_Keyboard_17) \
    X(ktl_Object_ob_toolbar_icons_Mouse_53)    \
    X(ktl_Object_ob_toolbar_icons_Other_10)    \
    X(ktl_Object_ob_toolbar_icons_Draw_0)      \
    X(ktl_Object_ob_toolbar_icons_Draw_73)     \
    X(ktl_Object_ob_toolbar_text_Create_0)     \
    X(ktl_Object_ob_toolbar_text_Alarm_0)      \
    X(ktl_Object_ob_toolbar_text_Mouse_53)     \
    X(ktl_Object_ob_toolbar_text_Other_10)     \
    X(ktl_Object_ob_toolbar_text_Draw_73)

// The rest of the text fields' context menu (object 14) with its numbering
// entries, and the time picker (object 67).
#define TOVARIN_EVENTS_MENU(X)              \
    X(ktl_Object_ob_context_menu_Other_10)  \
    X(ktl_Object_ob_context_menu_Step_0)    \
    X(ktl_Object_ob_context_menu_Alarm_0)   \
    X(ktl_Object_ob_context_menu_Mouse_53)  \
    X(ktl_Object_ob_context_menu_Mouse_54)  \
    X(ktl_Object_ob_context_menu_Mouse_55)  \
    X(ktl_Object_ob_context_menu_Draw_74)   \
    X(ktl_Object_ob_context_menu_Destroy_0) \
    X(ktl_Object_ob_time_picker_Create_0)   \
    X(ktl_Object_ob_time_picker_Destroy_0)  \
    X(ktl_Object_ob_time_picker_Mouse_53)   \
    X(ktl_Object_ob_time_picker_Other_21)   \
    X(ktl_Object_ob_time_picker_Other_23)   \
    X(ktl_Object_ob_time_picker_Other_24)   \
    X(ktl_Object_ob_time_picker_Other_25)   \
    X(ktl_Object_ob_time_picker_Draw_0)     \
    X(ktl_Object_ob_time_picker_Draw_73)
// The multi-line text field (object 66).
#define TOVARIN_EVENTS_TEXT_MULTILINE(X)         \
    X(ktl_Object_ob_text_multiline_Create_0)     \
    X(ktl_Object_ob_text_multiline_Destroy_0)    \
    X(ktl_Object_ob_text_multiline_Alarm_0)      \
    X(ktl_Object_ob_text_multiline_Keyboard_1)   \
    X(ktl_Object_ob_text_multiline_KeyPress_1)   \
    X(ktl_Object_ob_text_multiline_KeyRelease_1) \
    X(ktl_Object_ob_text_multiline_Mouse_53)     \
    X(ktl_Object_ob_text_multiline_Mouse_50)     \
    X(ktl_Object_ob_text_multiline_Mouse_54)     \
    X(ktl_Object_ob_text_multiline_Other_10)     \
    X(ktl_Object_ob_text_multiline_Other_22)     \
    X(ktl_Object_ob_text_multiline_Draw_0)       \
    X(ktl_Object_ob_text_multiline_Draw_73)

// The counter (object 15), the scroll bar (57), the smart-text chip (60)
// and the rest of the scrollable panel (63).
#define TOVARIN_EVENTS_SCROLLING(X)             \
    X(ktl_Object_ob_counter_Create_0)           \
    X(ktl_Object_ob_counter_Destroy_0)          \
    X(ktl_Object_ob_counter_Mouse_53)           \
    X(ktl_Object_ob_counter_Mouse_50)           \
    X(ktl_Object_ob_counter_Draw_0)             \
    X(ktl_Object_ob_scrollbar_Create_0)         \
    X(ktl_Object_ob_scrollbar_Mouse_53)         \
    X(ktl_Object_ob_scrollbar_Mouse_50)         \
    X(ktl_Object_ob_scrollbar_Mouse_56)         \
    X(ktl_Object_ob_scrollbar_Mouse_60)         \
    X(ktl_Object_ob_scrollbar_Mouse_61)         \
    X(ktl_Object_ob_scrollbar_Other_10)         \
    X(ktl_Object_ob_scrollbar_Draw_0)           \
    X(ktl_Object_ob_scrollbar_Draw_73)          \
    X(ktl_Object_ob_smart_text_Create_0)        \
    X(ktl_Object_ob_smart_text_Step_0)          \
    X(ktl_Object_ob_smart_text_Other_10)        \
    X(ktl_Object_ob_smart_text_Other_21)        \
    X(ktl_Object_ob_smart_text_Draw_0)          \
    X(ktl_Object_ob_smart_text_Destroy_0)       \
    X(ktl_Object_ob_surface_scrollable_Alarm_0) \
    X(ktl_Object_ob_surface_scrollable_Draw_73)

// The course record's Destroy, the course editor (object 16), and what it
// relies on of the task checklist (9), the view tabs (71) and the dialog
// window (74).
#define TOVARIN_EVENTS_COURSE_EDITOR(X)         \
    X(ktl_Object_ob_course_Destroy_0)           \
    X(ktl_Object_ob_course_editor_Create_0)     \
    X(ktl_Object_ob_course_editor_Destroy_0)    \
    X(ktl_Object_ob_course_editor_Alarm_0)      \
    X(ktl_Object_ob_course_editor_Alarm_1)      \
    X(ktl_Object_ob_course_editor_Step_0)       \
    X(ktl_Object_ob_course_editor_Other_11)     \
    X(ktl_Object_ob_course_editor_Other_12)     \
    X(ktl_Object_ob_course_editor_Draw_72)      \
    X(ktl_Object_ob_ce_list_of_tasks_Create_0)  \
    X(ktl_Object_ob_ce_list_of_tasks_Destroy_0) \
    X(ktl_Object_ob_ce_list_of_tasks_Other_10)  \
    X(ktl_Object_ob_ce_list_of_tasks_Other_11)  \
    X(ktl_Object_ob_ce_list_of_tasks_Other_12)  \
    X(ktl_Object_ob_view_picker_Create_0)       \
    X(ktl_Object_ob_view_picker_Alarm_0)        \
    X(ktl_Object_ob_window_Create_0)            \
    X(ktl_Object_ob_window_Other_13)

#define TOVARIN_EVENTS(X)            \
    TOVARIN_EVENTS_ACCOUNT_FILES(X)  \
    TOVARIN_EVENTS_CALENDAR_FILES(X) \
    TOVARIN_EVENTS_REPLANNING(X)     \
    TOVARIN_EVENTS_LAYOUT(X)         \
    TOVARIN_EVENTS_CONTROLS(X)       \
    TOVARIN_EVENTS_TOGGLES(X)        \
    TOVARIN_EVENTS_TEXT_LINE(X)      \
    TOVARIN_EVENTS_WINDOWS(X)        \
    TOVARIN_EVENTS_ICONS(X)          \
    TOVARIN_EVENTS_PICKERS(X)        \
    TOVARIN_EVENTS_MENU(X)           \
    TOVARIN_EVENTS_TEXT_MULTILINE(X) \
    TOVARIN_EVENTS_SCROLLING(X)      \
    TOVARIN_EVENTS_COURSE_EDITOR(X)

// Object events that follow the scripts in the code table (groups added
// after the scripts' lists keep their events here, so that both land at
// the end of the data file's code list).
// The sidebar (object 6): its rows, row widgets, view list and saved state.
#define TOVARIN_EVENTS_CALENDAR_VIEWS(X)                \
    X(ktl_Object_ob_calendar_course_selector_Create_0)  \
    X(ktl_Object_ob_calendar_course_selector_Destroy_0) \
    X(ktl_Object_ob_calendar_course_selector_Other_10)  \
    X(ktl_Object_ob_calendar_course_selector_Other_11)  \
    X(ktl_Object_ob_calendar_course_selector_Other_12)  \
    X(ktl_Object_ob_calendar_course_selector_Other_3)   \
    X(ktl_Object_ob_calendar_course_selector_Draw_0)
// The days view controller with its title and header, its two strips, and
// the view picker, month view and year view as far as the room layouts go.
#define TOVARIN_EVENTS_ROOM_LAYOUTS(X)    \
    X(ktl_Object_ob_days_Create_0)        \
    X(ktl_Object_ob_days_Destroy_0)       \
    X(ktl_Object_ob_days_Alarm_10)        \
    X(ktl_Object_ob_days_Other_10)        \
    X(ktl_Object_ob_days_Draw_0)          \
    X(ktl_Object_ob_days_top_Create_0)    \
    X(ktl_Object_ob_days_bottom_Create_0) \
    X(ktl_Object_ob_month_Create_0)       \
    X(ktl_Object_ob_year_Create_0)
// The view tabs' input, drawing and user events.
#define TOVARIN_EVENTS_VIEW_TABS(X)       \
    X(ktl_Object_ob_view_picker_Mouse_53) \
    X(ktl_Object_ob_view_picker_Draw_73)  \
    X(ktl_Object_ob_view_picker_Other_10) \
    X(ktl_Object_ob_view_picker_Other_12)

// The calendar event strip and the course-work area with their drawing,
// and the days view controller's Step.
#define TOVARIN_EVENTS_DAYS_STRIPS(X)      \
    X(ktl_Object_ob_days_top_Destroy_0)    \
    X(ktl_Object_ob_days_top_Alarm_9)      \
    X(ktl_Object_ob_days_top_Alarm_10)     \
    X(ktl_Object_ob_days_top_Step_0)       \
    X(ktl_Object_ob_days_top_Mouse_56)     \
    X(ktl_Object_ob_days_top_Other_10)     \
    X(ktl_Object_ob_days_top_Draw_72)      \
    X(ktl_Object_ob_days_top_Draw_0)       \
    X(ktl_Object_ob_days_top_Draw_73)      \
    X(ktl_Object_ob_days_bottom_Destroy_0) \
    X(ktl_Object_ob_days_bottom_Alarm_0)   \
    X(ktl_Object_ob_days_bottom_Draw_72)   \
    X(ktl_Object_ob_days_bottom_Draw_73)   \
    X(ktl_Object_ob_days_Step_0)

// The login screen (object 46).
#define TOVARIN_EVENTS_LOGIN(X)        \
    X(ktl_Object_ob_login_Create_0)    \
    X(ktl_Object_ob_login_Destroy_0)   \
    X(ktl_Object_ob_login_Alarm_0)     \
    X(ktl_Object_ob_login_Alarm_1)     \
    X(ktl_Object_ob_login_Step_0)      \
    X(ktl_Object_ob_login_Other_10)    \
    X(ktl_Object_ob_login_Other_11)    \
    X(ktl_Object_ob_login_Other_21)    \
    X(ktl_Object_ob_login_Other_60)    \
    X(ktl_Object_ob_login_Other_4)     \
    X(ktl_Object_ob_login_Other_5)     \
    X(ktl_Object_ob_login_KeyPress_13) \
    X(ktl_Object_ob_login_KeyPress_9)  \
    X(ktl_Object_ob_login_Draw_0)      \
    X(ktl_Object_ob_login_Draw_73)
// The student's first-login wizard (object 61) and the account icon (object 1).
#define TOVARIN_EVENTS_STUDENT_WIZARD(X)      \
    X(ktl_Object_ob_student_wizard_Create_0)  \
    X(ktl_Object_ob_student_wizard_Step_0)    \
    X(ktl_Object_ob_student_wizard_Other_21)  \
    X(ktl_Object_ob_student_wizard_Other_60)  \
    X(ktl_Object_ob_student_wizard_Draw_0)    \
    X(ktl_Object_ob_student_wizard_Destroy_0) \
    X(ktl_Object_ob_account_Create_0)         \
    X(ktl_Object_ob_account_Mouse_10)         \
    X(ktl_Object_ob_account_Mouse_11)         \
    X(ktl_Object_ob_account_Draw_73)

// The event details panel (object 7), the strip's input, the days view's
// wheel, and the month view's event item and deferred re-layout.
#define TOVARIN_EVENTS_EVENT_DETAILS(X)              \
    X(ktl_Object_ob_calendar_event_details_Create_0) \
    X(ktl_Object_ob_calendar_event_details_Alarm_0)  \
    X(ktl_Object_ob_calendar_event_details_Step_0)   \
    X(ktl_Object_ob_calendar_event_details_Mouse_53) \
    X(ktl_Object_ob_calendar_event_details_Draw_0)   \
    X(ktl_Object_ob_calendar_event_details_Draw_73)  \
    X(ktl_Object_ob_calendar_event_details_Other_10) \
    X(ktl_Object_ob_calendar_event_details_Other_11) \
    X(ktl_Object_ob_calendar_event_details_Other_12) \
    X(ktl_Object_ob_calendar_event_details_Other_13) \
    X(ktl_Object_ob_calendar_event_details_Other_14) \
    X(ktl_Object_ob_calendar_event_details_Other_21) \
    X(ktl_Object_ob_calendar_event_details_Other_23) \
    X(ktl_Object_ob_calendar_event_details_Other_24) \
    X(ktl_Object_ob_calendar_event_details_Other_25) \
    X(ktl_Object_ob_days_top_Other_21)               \
    X(ktl_Object_ob_days_top_Other_23)               \
    X(ktl_Object_ob_days_top_Other_24)               \
    X(ktl_Object_ob_days_Mouse_60)                   \
    X(ktl_Object_ob_days_Mouse_61)                   \
    X(ktl_Object_ob_month_calendar_event_Create_0)   \
    X(ktl_Object_ob_month_Alarm_10)

// The days view's calendar event boxes (object 24): hover, click, drag and
// painting; and the event details panel (object 7) as far as they open it.
#define TOVARIN_EVENTS_EVENT_BOXES(X)             \
    X(ktl_Object_ob_day_calendar_event_Create_0)  \
    X(ktl_Object_ob_day_calendar_event_Destroy_0) \
    X(ktl_Object_ob_day_calendar_event_Step_0)    \
    X(ktl_Object_ob_day_calendar_event_Other_21)  \
    X(ktl_Object_ob_day_calendar_event_Other_23)  \
    X(ktl_Object_ob_day_calendar_event_Other_24)  \
    X(ktl_Object_ob_day_calendar_event_Other_25)  \
    X(ktl_Object_ob_day_calendar_event_Draw_72)

// The dialog window (object 74): its end, the controls of every dialog, and
// moving and resizing it.
#define TOVARIN_EVENTS_DIALOG_WINDOW(X) \
    X(ktl_Object_ob_window_Destroy_0)   \
    X(ktl_Object_ob_window_Other_10)    \
    X(ktl_Object_ob_window_Other_23)    \
    X(ktl_Object_ob_window_Other_24)    \
    X(ktl_Object_ob_window_Other_25)

// The controller's save-load event: an account import goes on once its
// backup archive has been written.
#define TOVARIN_EVENTS_ACCOUNT_IMPORT(X) X(ktl_Object_ob_persistent_Other_72)

// The sidebar's input and drawing (object 6), its rows' settings pop-up
// (object 5), and the dashboard's start as far as the sidebar needs it.
#define TOVARIN_EVENTS_SIDEBAR(X)                                \
    X(ktl_Object_ob_calendar_course_selector_Step_0)             \
    X(ktl_Object_ob_calendar_course_selector_Mouse_53)           \
    X(ktl_Object_ob_calendar_course_selector_Other_23)           \
    X(ktl_Object_ob_calendar_course_selector_Other_24)           \
    X(ktl_Object_ob_calendar_course_selector_Other_25)           \
    X(ktl_Object_ob_calendar_course_selector_Draw_72)            \
    X(ktl_Object_ob_calendar_course_selector_Draw_73)            \
    X(ktl_Object_ob_calendar_course_selector_settings_Create_0)  \
    X(ktl_Object_ob_calendar_course_selector_settings_Destroy_0) \
    X(ktl_Object_ob_calendar_course_selector_settings_Step_0)    \
    X(ktl_Object_ob_calendar_course_selector_settings_Mouse_53)  \
    X(ktl_Object_ob_calendar_course_selector_settings_Other_10)  \
    X(ktl_Object_ob_calendar_course_selector_settings_Draw_72)   \
    X(ktl_Object_ob_calendar_course_selector_settings_Draw_73)   \
    X(ktl_Object_ob_dashboard_Create_0)

// The account selector (object 0).
#define TOVARIN_EVENTS_ACCOUNT_SELECTOR(X)      \
    X(ktl_Object_ob_account_selector_Create_0)  \
    X(ktl_Object_ob_account_selector_Destroy_0) \
    X(ktl_Object_ob_account_selector_Step_0)    \
    X(ktl_Object_ob_account_selector_Mouse_53)  \
    X(ktl_Object_ob_account_selector_Other_10)  \
    X(ktl_Object_ob_account_selector_Other_11)  \
    X(ktl_Object_ob_account_selector_Other_12)  \
    X(ktl_Object_ob_account_selector_Other_60)  \
    X(ktl_Object_ob_account_selector_Draw_72)   \
    X(ktl_Object_ob_account_selector_Draw_73)

// The course room's pages: the view tabs' page build and polling, the
// library's table (22) and course preview (19), the assignment generator
// (3) and its preview (2).
#define TOVARIN_EVENTS_COURSE_PAGES(X)                      \
    X(ktl_Object_ob_view_picker_Other_11)                   \
    X(ktl_Object_ob_view_picker_Step_0)                     \
    X(ktl_Object_ob_data_viewer_Create_0)                   \
    X(ktl_Object_ob_data_viewer_Destroy_0)                  \
    X(ktl_Object_ob_data_viewer_Other_10)                   \
    X(ktl_Object_ob_course_preview_Create_0)                \
    X(ktl_Object_ob_assignment_generator_Create_0)          \
    X(ktl_Object_ob_assignment_generator_Destroy_0)         \
    X(ktl_Object_ob_assignment_generator_Other_11)          \
    X(ktl_Object_ob_assignment_generator_preview_Create_0)  \
    X(ktl_Object_ob_assignment_generator_preview_Destroy_0) \
    X(ktl_Object_ob_assignment_generator_preview_Other_10)
// The days view's course-work blocks (object 26) and partial blocks
// (object 25): the corner button, the due-date drag and their painting.
#define TOVARIN_EVENTS_COURSE_BLOCKS(X)        \
    X(ktl_Object_ob_day_course_event_Alarm_0)  \
    X(ktl_Object_ob_day_course_event_Other_21) \
    X(ktl_Object_ob_day_course_event_Other_23) \
    X(ktl_Object_ob_day_course_event_Other_24) \
    X(ktl_Object_ob_day_course_event_Other_25) \
    X(ktl_Object_ob_day_course_event_Draw_72)  \
    X(ktl_Object_ob_day_course_event_partial_Draw_72)

// The month view's controller (object 51), its day window (50), its calendar
// event spans (48, inherited by their day-window copies) and the course event
// details panel (18) as far as the month view reads it.
#define TOVARIN_EVENTS_MONTH(X)                     \
    X(ktl_Object_ob_month_Destroy_0)                \
    X(ktl_Object_ob_month_Alarm_9)                  \
    X(ktl_Object_ob_month_Mouse_53)                 \
    X(ktl_Object_ob_month_Mouse_56)                 \
    X(ktl_Object_ob_month_Other_10)                 \
    X(ktl_Object_ob_month_day_window_Create_0)      \
    X(ktl_Object_ob_month_day_window_Other_10)      \
    X(ktl_Object_ob_month_day_window_Other_21)      \
    X(ktl_Object_ob_month_day_window_Other_23)      \
    X(ktl_Object_ob_month_day_window_Other_24)      \
    X(ktl_Object_ob_month_day_window_Other_25)      \
    X(ktl_Object_ob_month_day_window_Draw_0)        \
    X(ktl_Object_ob_month_calendar_event_Destroy_0) \
    X(ktl_Object_ob_month_calendar_event_Step_0)    \
    X(ktl_Object_ob_month_calendar_event_Other_21)  \
    X(ktl_Object_ob_month_calendar_event_Other_23)  \
    X(ktl_Object_ob_month_calendar_event_Other_25)  \
    X(ktl_Object_ob_course_event_details_Create_0)

// The dialog window's drawing: its frame, title, close box, page texts and grip.
#define TOVARIN_EVENTS_DIALOG_DRAWING(X) X(ktl_Object_ob_window_Draw_0)

// The course editor's input and upkeep: the task checklist's icons (9),
// the editor's row gestures, its Tab key, widths, widget teardown and
// its surface on the screen (16).
#define TOVARIN_EVENTS_COURSE_EDITOR_INPUT(X)  \
    X(ktl_Object_ob_ce_list_of_tasks_Mouse_53) \
    X(ktl_Object_ob_ce_list_of_tasks_Draw_0)   \
    X(ktl_Object_ob_course_editor_Other_21)    \
    X(ktl_Object_ob_course_editor_Other_23)    \
    X(ktl_Object_ob_course_editor_Other_24)    \
    X(ktl_Object_ob_course_editor_Other_25)    \
    X(ktl_Object_ob_course_editor_KeyPress_9)  \
    X(ktl_Object_ob_course_editor_Other_15)    \
    X(ktl_Object_ob_course_editor_Other_17)    \
    X(ktl_Object_ob_course_editor_Draw_73)

// The generator's preview list (2): the page buttons' collapse and expand,
// and its tasks copied into the course's rows.
#define TOVARIN_EVENTS_GENERATOR_PREVIEW(X)              \
    X(ktl_Object_ob_assignment_generator_preview_Step_0) \
    X(ktl_Object_ob_assignment_generator_preview_Other_11)

// The month view's spans: their day-window copies, drag moves and painting
// (48, the copy 47 with its end step), and the month view's navigation,
// clicks and drags on days (51).
#define TOVARIN_EVENTS_MONTH_SPANS(X)                       \
    X(ktl_Object_ob_month_calendar_event_Other_10)          \
    X(ktl_Object_ob_month_calendar_event_Other_24)          \
    X(ktl_Object_ob_month_calendar_event_Draw_72)           \
    X(ktl_Object_ob_month_calendar_event_Draw_0)            \
    X(ktl_Object_ob_month_calendar_event_day_window_Step_2) \
    X(ktl_Object_ob_month_Step_0)                           \
    X(ktl_Object_ob_month_Mouse_60)                         \
    X(ktl_Object_ob_month_Mouse_61)                         \
    X(ktl_Object_ob_month_Other_21)                         \
    X(ktl_Object_ob_month_Other_23)                         \
    X(ktl_Object_ob_month_Other_24)

// The dialog window's live settings (its step), the preferences' page
// navigation and recolouring (user events 1 and 2) and its clicks (user
// event 11).
#define TOVARIN_EVENTS_DIALOG_ACTIONS(X) \
    X(ktl_Object_ob_window_Step_0)       \
    X(ktl_Object_ob_window_Other_11)     \
    X(ktl_Object_ob_window_Other_12)     \
    X(ktl_Object_ob_window_Other_21)

// The course library: the table's search, sorting, picking and drawing
// (22) and the course preview's loading, clicks and drawing (19).
#define TOVARIN_EVENTS_LIBRARY(X)             \
    X(ktl_Object_ob_data_viewer_Step_0)       \
    X(ktl_Object_ob_data_viewer_Alarm_0)      \
    X(ktl_Object_ob_data_viewer_Other_11)     \
    X(ktl_Object_ob_data_viewer_Other_21)     \
    X(ktl_Object_ob_data_viewer_Draw_0)       \
    X(ktl_Object_ob_course_preview_Destroy_0) \
    X(ktl_Object_ob_course_preview_Step_0)    \
    X(ktl_Object_ob_course_preview_Other_10)  \
    X(ktl_Object_ob_course_preview_Other_21)  \
    X(ktl_Object_ob_course_preview_Other_22)  \
    X(ktl_Object_ob_course_preview_Draw_72)   \
    X(ktl_Object_ob_course_preview_Draw_73)

// The month view's course chips (object 49: hover, unpin, window depth,
// click, drag, drop, painting) and the grid's drawing (object 51).
#define TOVARIN_EVENTS_MONTH_CHIPS(X)            \
    X(ktl_Object_ob_month_course_event_Step_0)   \
    X(ktl_Object_ob_month_course_event_Alarm_0)  \
    X(ktl_Object_ob_month_course_event_Other_10) \
    X(ktl_Object_ob_month_course_event_Other_21) \
    X(ktl_Object_ob_month_course_event_Other_23) \
    X(ktl_Object_ob_month_course_event_Other_24) \
    X(ktl_Object_ob_month_course_event_Other_25) \
    X(ktl_Object_ob_month_course_event_Draw_72)  \
    X(ktl_Object_ob_month_course_event_Draw_0)   \
    X(ktl_Object_ob_month_Draw_72)               \
    X(ktl_Object_ob_month_Draw_0)

// The course-work task checklist (17) of the details panel, the days view's
// blocks and the catch-up rows: its rebuild, ticks, layout and drawing; and
// the month view's course event details panel (18).
#define TOVARIN_EVENTS_COURSE_EVENTS(X)                           \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Destroy_0) \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Other_10)  \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Other_11)  \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Other_21)  \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Draw_72)   \
    X(ktl_Object_ob_course_event_details_list_of_tasks_Draw_0)    \
    X(ktl_Object_ob_course_event_details_Step_0)                  \
    X(ktl_Object_ob_course_event_details_Alarm_0)                 \
    X(ktl_Object_ob_course_event_details_Mouse_53)                \
    X(ktl_Object_ob_course_event_details_Other_10)                \
    X(ktl_Object_ob_course_event_details_Other_11)                \
    X(ktl_Object_ob_course_event_details_Other_13)                \
    X(ktl_Object_ob_course_event_details_Other_21)                \
    X(ktl_Object_ob_course_event_details_Other_23)                \
    X(ktl_Object_ob_course_event_details_Other_24)                \
    X(ktl_Object_ob_course_event_details_Other_25)                \
    X(ktl_Object_ob_course_event_details_Draw_0)

// The reward effects (34 to 39): set-up, the first one's fading picture,
// the streams' stop, the end, drawing over the room and freeing.
#define TOVARIN_EVENTS_REWARD_EFFECTS(X)     \
    X(ktl_Object_ob_gamify_type_1_Create_0)  \
    X(ktl_Object_ob_gamify_type_1_Step_0)    \
    X(ktl_Object_ob_gamify_type_1_Alarm_0)   \
    X(ktl_Object_ob_gamify_type_1_Draw_73)   \
    X(ktl_Object_ob_gamify_type_1_Destroy_0) \
    X(ktl_Object_ob_gamify_type_1_CleanUp_0) \
    X(ktl_Object_ob_gamify_type_2_Create_0)  \
    X(ktl_Object_ob_gamify_type_2_Alarm_1)   \
    X(ktl_Object_ob_gamify_type_2_Alarm_0)   \
    X(ktl_Object_ob_gamify_type_2_Draw_73)   \
    X(ktl_Object_ob_gamify_type_2_Destroy_0) \
    X(ktl_Object_ob_gamify_type_2_CleanUp_0) \
    X(ktl_Object_ob_gamify_type_3_Create_0)  \
    X(ktl_Object_ob_gamify_type_3_Alarm_1)   \
    X(ktl_Object_ob_gamify_type_3_Alarm_0)   \
    X(ktl_Object_ob_gamify_type_3_Draw_73)   \
    X(ktl_Object_ob_gamify_type_3_Destroy_0) \
    X(ktl_Object_ob_gamify_type_3_CleanUp_0) \
    X(ktl_Object_ob_gamify_type_4_Create_0)  \
    X(ktl_Object_ob_gamify_type_4_Alarm_1)   \
    X(ktl_Object_ob_gamify_type_4_Alarm_0)   \
    X(ktl_Object_ob_gamify_type_4_Draw_73)   \
    X(ktl_Object_ob_gamify_type_4_Destroy_0) \
    X(ktl_Object_ob_gamify_type_4_CleanUp_0) \
    X(ktl_Object_ob_gamify_type_5_Create_0)  \
    X(ktl_Object_ob_gamify_type_5_Alarm_0)   \
    X(ktl_Object_ob_gamify_type_5_Draw_73)   \
    X(ktl_Object_ob_gamify_type_5_Destroy_0) \
    X(ktl_Object_ob_gamify_type_5_CleanUp_0) \
    X(ktl_Object_ob_gamify_type_6_Create_0)  \
    X(ktl_Object_ob_gamify_type_6_Alarm_0)   \
    X(ktl_Object_ob_gamify_type_6_Draw_73)   \
    X(ktl_Object_ob_gamify_type_6_Destroy_0) \
    X(ktl_Object_ob_gamify_type_6_CleanUp_0)

// The year view (object 75: its input, timer, clean-up and drawing) and the
// print view (55).
#define TOVARIN_EVENTS_YEAR_AND_PRINT(X) \
    X(ktl_Object_ob_year_Step_0)         \
    X(ktl_Object_ob_year_Mouse_60)       \
    X(ktl_Object_ob_year_Mouse_61)       \
    X(ktl_Object_ob_year_Other_21)       \
    X(ktl_Object_ob_year_Alarm_9)        \
    X(ktl_Object_ob_year_Destroy_0)      \
    X(ktl_Object_ob_year_Draw_0)         \
    X(ktl_Object_ob_print_Create_0)      \
    X(ktl_Object_ob_print_Draw_73)       \
    X(ktl_Object_ob_print_Destroy_0)

// The assignment type editor (3): its scroll alarm, the End Step copying
// edits, layout, deleting a type, the panel's drawing; the preview's (2)
// drawing and type boxes.
#define TOVARIN_EVENTS_TYPE_EDITOR(X)              \
    X(ktl_Object_ob_assignment_generator_Alarm_0)  \
    X(ktl_Object_ob_assignment_generator_Step_2)   \
    X(ktl_Object_ob_assignment_generator_Other_10) \
    X(ktl_Object_ob_assignment_generator_Other_12) \
    X(ktl_Object_ob_assignment_generator_Draw_72)  \
    X(ktl_Object_ob_assignment_generator_Draw_73)  \
    X(ktl_Object_ob_assignment_generator_preview_Draw_0)

// The grade ranges editor of the preferences: its rows, the range rule
// (step), layout (user event 0), icon clicks (user event 11) and icons.
#define TOVARIN_EVENTS_GRADE_RANGES(X)      \
    X(ktl_Object_ob_grade_ranges_Create_0)  \
    X(ktl_Object_ob_grade_ranges_Destroy_0) \
    X(ktl_Object_ob_grade_ranges_Step_0)    \
    X(ktl_Object_ob_grade_ranges_Other_10)  \
    X(ktl_Object_ob_grade_ranges_Other_21)  \
    X(ktl_Object_ob_grade_ranges_Draw_0)

// The dashboard screen's controller (21): its step, its layout event and
// its drawing.
#define TOVARIN_EVENTS_DASHBOARD(X)     \
    X(ktl_Object_ob_dashboard_Step_0)   \
    X(ktl_Object_ob_dashboard_Other_10) \
    X(ktl_Object_ob_dashboard_Draw_0)   \
    X(ktl_Object_ob_dashboard_Draw_73)
#define TOVARIN_EVENTS_AFTER_SCRIPTS(X)   \
    TOVARIN_EVENTS_CALENDAR_VIEWS(X)      \
    TOVARIN_EVENTS_ROOM_LAYOUTS(X)        \
    TOVARIN_EVENTS_VIEW_TABS(X)           \
    TOVARIN_EVENTS_DAYS_STRIPS(X)         \
    TOVARIN_EVENTS_LOGIN(X)               \
    TOVARIN_EVENTS_STUDENT_WIZARD(X)      \
    TOVARIN_EVENTS_EVENT_DETAILS(X)       \
    TOVARIN_EVENTS_EVENT_BOXES(X)         \
    TOVARIN_EVENTS_DIALOG_WINDOW(X)       \
    TOVARIN_EVENTS_ACCOUNT_IMPORT(X)      \
    TOVARIN_EVENTS_SIDEBAR(X)             \
    TOVARIN_EVENTS_ACCOUNT_SELECTOR(X)    \
    TOVARIN_EVENTS_COURSE_PAGES(X)        \
    TOVARIN_EVENTS_COURSE_BLOCKS(X)       \
    TOVARIN_EVENTS_MONTH(X)               \
    TOVARIN_EVENTS_DIALOG_DRAWING(X)      \
    TOVARIN_EVENTS_COURSE_EDITOR_INPUT(X) \
    TOVARIN_EVENTS_GENERATOR_PREVIEW(X)   \
    TOVARIN_EVENTS_MONTH_SPANS(X)         \
    TOVARIN_EVENTS_DIALOG_ACTIONS(X)      \
    TOVARIN_EVENTS_LIBRARY(X)             \
    TOVARIN_EVENTS_MONTH_CHIPS(X)         \
    TOVARIN_EVENTS_COURSE_EVENTS(X)       \
    TOVARIN_EVENTS_REWARD_EFFECTS(X)      \
    TOVARIN_EVENTS_YEAR_AND_PRINT(X)      \
    TOVARIN_EVENTS_TYPE_EDITOR(X)         \
    TOVARIN_EVENTS_GRADE_RANGES(X)        \
    TOVARIN_EVENTS_DASHBOARD(X)

#define TOVARIN_DECLARE_SCRIPT(name)             \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Script_##name); \
    TOVARIN_SCRIPT_SIGNATURE(ktl_GlobalScript_##name);
TOVARIN_SCRIPTS(TOVARIN_DECLARE_SCRIPT)
#undef TOVARIN_DECLARE_SCRIPT

#define TOVARIN_DECLARE_EVENT(name) TOVARIN_SCRIPT_SIGNATURE(name);
TOVARIN_EVENTS(TOVARIN_DECLARE_EVENT)
TOVARIN_EVENTS_AFTER_SCRIPTS(TOVARIN_DECLARE_EVENT)
#undef TOVARIN_DECLARE_EVENT

// Routines whose table name is no C++ name (a script's inner function), as
// X(routine, "table name"); they follow the events in the code table.
#define TOVARIN_NAMED_ROUTINES(X) X(ktl_Script_anon_31_sc_error, "ktl_Script_anon@31@sc_error")

#define TOVARIN_DECLARE_NAMED(name, text) TOVARIN_SCRIPT_SIGNATURE(name);
TOVARIN_NAMED_ROUTINES(TOVARIN_DECLARE_NAMED)
#undef TOVARIN_DECLARE_NAMED

// The global wrapper of a script: the same routine under the name the
// runtime binds scripts by.
#define TOVARIN_GLOBAL_SCRIPT(name) \
    TOVARIN_SCRIPT_SIGNATURE(ktl_GlobalScript_##name) { return ktl_Script_##name(self, other, result, argc, args); }

namespace tovarin::rt {

using ScriptFn = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);

// Runs a script routine with the instance as self and other; its result.
ZVRValue RunScript(ScriptFn script, CInstance* self, std::initializer_list<ZVRValue> args = {});

// Argument i of a script call, undefined when absent.
inline const ZVRValue& Argument(int argc, ZVRValue** args, int i) {
    static const ZVRValue kUndefined;
    return i < argc && args && args[i] ? *args[i] : kUndefined;
}

// Stores a script's result and hands it back.
inline ZVRValue& Return(ZVRValue& result, const ZVRValue& value) {
    result = value;
    return result;
}

}  // namespace tovarin::rt
