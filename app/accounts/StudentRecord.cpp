// `ob_student`: the record of one student of a teacher account, made on
// "la_9" by whatever loads the teacher's students and filled by it.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_student_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "color", Num(0));
    Set(self, "name", Text(""));
    Set(self, "username", Text(""));
    Set(self, "password", Text(""));
    Set(self, "show", ZVRValue::Bool(true));
    Set(self, "order", Num(-1));
    Set(self, "courses", Array({}));
    return result;
}
