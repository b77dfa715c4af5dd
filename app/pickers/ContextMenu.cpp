// The shared context menu `ob_context_menu`, as far as the widgets that open
// it need it so far: an opener finds an empty list of rows to push onto and
// no parent until it sets itself. Its layout, drawing and choices come with
// the menu itself.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr double kNoInstance = -4;

}  // namespace

ZVRValue& ktl_Object_ob_context_menu_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "context_menu", Array({}));
    Set(self, "parent", Num(kNoInstance));
    return result;
}
