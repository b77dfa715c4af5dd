/*
 * Answers from the globals at each call, so a change of account or permissions counts at once.
 */
#include "app/core/Permissions.h"

#include "app/core/Calls.h"

using namespace tovarin::rt;

namespace tovarin::core {
namespace {

constexpr int kAccountIsStudent = 2;
constexpr int kPermissionChangeDueDates = 2;

}  // namespace

bool MayChangeDueDates() {
    const ZVRValue first = Element(Global("accounts"_held), 0);
    // An account row too short to hold the student entry counts as not a student.
    const bool student = Length(first) > kAccountIsStudent && Truthy(Element(first, kAccountIsStudent));
    if (!student || Truthy(Global("loaded_student_from_teacher"_held))) return true;
    const ZVRValue permissions = Global("permissions"_held);
    // A list without this entry refuses.
    return Length(permissions) > kPermissionChangeDueDates && Truthy(Element(permissions, kPermissionChangeDueDates));
}

}  // namespace tovarin::core
