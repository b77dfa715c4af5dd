// The question window `ob_window_question`: the modal yes-or-no panel with
// two buttons ("Ok" and "Cancel" until its creator relabels them) that
// draw into its surface, and, for a "Shift all dates" question, the
// day-count field with the course's dates as the shift would make them.
// Its answer event (QuestionAnswers.cpp) carries out what a confirmation
// stands for; every click that answers it goes through there.
//
// Invariants: the window owns `button_0`, `button_1` and the field in
// `shift_amount_id` (-4 when none) and destroys them with itself; after
// every lay-out the buttons stand side by side in the bottom-right corner,
// 5 px from the edges and from each other, "Ok" on the left.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/pickers/MessageWindow.h"
#include "app/pickers/QuestionWindow.h"
#include "app/pickers/ShiftAmount.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

// The user events of the question window: its answer and its lay-out.
constexpr double kUserAnswer = 0;
constexpr double kUserLayout = 1;
// The field stands this far above the buttons' row.
constexpr double kFieldAboveButtons = 10;
constexpr double kTextInset = 5;

double G(const char* name) { return Number(Global(name)); }

bool Exists(CInstance* self, const ZVRValue& instance) {
    return Number(instance, kNoInstance) != kNoInstance && InstanceExists(instance, self);
}

// "Shift " + the course word in lower case + what follows it.
std::string ShiftLabel(CInstance* self, const char* tail) {
    return "Shift " + TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, self)) + tail;
}

// "Jan 5, 2025": the short month name, the day and the year of a date.
std::string DateText(double date) {
    const tovarin::core::LocalDate day = tovarin::core::LocalDateOf(date);
    return TextOf(Element(Global("month_3"_held), day.month - 1)) + " " + std::to_string(day.day) + ", " +
           std::to_string(day.year);
}

// Elements 6 and 7: the shift label beside the field, and after the field
// the course's first and last day moved by the amount typed so far.
void DrawShiftRows(CInstance* self, const ZVRValue& field) {
    CInstance* f = InstanceOf(field);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double top = std::floor(NumberField(f, "y"_held) - y);
    Call(g_Func_draw_text, {Num(kTextInset), Num(top), Text(ShiftLabel(self, ":"))}, self);
    CInstance* editor = FirstInstance(kObjectCourseEditor);
    if (!editor) return;
    double days = 0;
    if (!ShiftAmountOf(TextOf(FieldOf(f, "text_actual"_held)), &days)) days = 0;
    const std::string preview = "(" + DateText(NumberField(editor, "course_start"_held) + days) + " - " +
                                DateText(NumberField(editor, "course_end"_held) + days) + ")";
    const double left = std::floor(NumberField(f, "x"_held) - x + NumberField(f, "w"_held) + kTextInset);
    Call(g_Func_draw_text, {Num(left), Num(top), Text(preview)}, self);
}

}  // namespace

namespace tovarin::pickers {

bool ShiftFieldOf(CInstance* window, ZVRValue* field) {
    *field = FieldOf(window, "shift_amount_id"_held);
    return Exists(window, *field);
}

}  // namespace tovarin::pickers

ZVRValue& ktl_Object_ob_window_question_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetFrameDefaults(self);
    Set(self, "dragging"_held, ZVRValue::Bool(false));
    Set(self, "x_offset"_held, Num(0));
    Set(self, "y_offset"_held, Num(0));
    Set(self, "button_0"_held, MakeWindowButton(self, "Ok"));
    Set(self, "button_1"_held, MakeWindowButton(self, "Cancel"));
    Set(self, "type"_held, Text(""));
    Set(self, "surface"_held, MakeWindowSurface(self));
    Set(self, "draw_to_surface"_held, Num(kNoInstance));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "shift_amount_id"_held, Num(kNoInstance));
    Call(g_Func_event_user, {Num(kUserLayout)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_window_question_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    FreeWindowSurface(self);
    DestroyIfExists(self, FieldOf(self, "button_0"_held));
    DestroyIfExists(self, FieldOf(self, "button_1"_held));
    DestroyIfExists(self, FieldOf(self, "shift_amount_id"_held));
    return result;
}

// The buttons in the bottom-right corner, then the day-count field right
// of its label, one text line above the buttons' row.
ZVRValue& ktl_Object_ob_window_question_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const ZVRValue colour = FieldOf(self, "color"_held);
    CInstance* ok = InstanceOf(FieldOf(self, "button_0"_held));
    CInstance* cancel = InstanceOf(FieldOf(self, "button_1"_held));
    if (ok && cancel) {
        const double okW = NumberField(ok, "w"_held), cancelW = NumberField(cancel, "w"_held);
        const double top = y + h - kButtonMargin - NumberField(ok, "h"_held);
        Set(ok, "x"_held, Num(x + w - 2 * kButtonMargin - okW - cancelW));
        Set(ok, "y"_held, Num(top));
        Set(ok, "color"_held, colour);
        Set(cancel, "x"_held, Num(x + w - kButtonMargin - okW));
        Set(cancel, "y"_held, Num(top));
        Set(cancel, "color"_held, colour);
    }
    ZVRValue field;
    if (ShiftFieldOf(self, &field)) {
        const double label = Number(Call(g_Func_string_width, {Text(ShiftLabel(self, ": "))}, self));
        SetInstanceVariable(field, "x"_held, Num(std::floor(x + kTextInset + label)));
        SetInstanceVariable(field, "y"_held,
                            Num(std::floor(y + h - G("height_mid") - kFieldAboveButtons - G("event_height_max"))));
    }
    return result;
}

// The close box and both buttons answer; "Yes" to an update ends the
// application once the answer has run.
ZVRValue& ktl_Object_ob_window_question_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (PointerOnCloseBox(self)) {
        Call(g_Func_event_user, {Num(kUserAnswer)}, self);
        return result;
    }
    CInstance* ok = InstanceOf(FieldOf(self, "button_0"_held));
    CInstance* cancel = InstanceOf(FieldOf(self, "button_1"_held));
    if (ok && FlagField(ok, "pressed"_held)) {
        // Read before the answer, which destroys the window.
        const bool update = TextOf(FieldOf(self, "type"_held)) == kTypeUpdate;
        Call(g_Func_event_user, {Num(kUserAnswer)}, self);
        if (update) Call(g_Func_game_end, {}, self);
    } else if (cancel && FlagField(cancel, "pressed"_held)) {
        Call(g_Func_event_user, {Num(kUserAnswer)}, self);
    }
    return result;
}

ZVRValue& ktl_Object_ob_window_question_Other_23(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    StartTitleDrag(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_question_Other_24(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MoveDraggedWindow(self)) Call(g_Func_event_user, {Num(kUserLayout)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_window_question_Other_25(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    EndDrag(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_question_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!BeginWindowRedraw(self, G("height_mid") + kTextInset)) return result;
    ZVRValue field;
    if (ShiftFieldOf(self, &field)) DrawShiftRows(self, field);
    EndWindowRedraw(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_question_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    DimAndPresent(self);
    return result;
}
