// The reward animations `ob_gamify_type_1` to `ob_gamify_type_5`, as far as
// a ticked task needs them: each lives for its effect's length and then
// destroys itself when its alarm 0 fires. Their pictures come with the
// rewards' own screen.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// One second at the application's speed.
constexpr double kEffectSteps = 60;

void Arm(CInstance* self) { SetAlarm(self, 0, kEffectSteps); }
void End(CInstance* self) { Call(g_Func_instance_destroy, {Me(self)}, self); }

}  // namespace

#define TOVARIN_REWARD_EVENTS(n)                                         \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Create_0) { \
        (void)other, (void)argc, (void)args;                             \
        Arm(self);                                                       \
        return result;                                                   \
    }                                                                    \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Alarm_0) {  \
        (void)other, (void)argc, (void)args;                             \
        End(self);                                                       \
        return result;                                                   \
    }

TOVARIN_REWARD_EVENTS(1)
TOVARIN_REWARD_EVENTS(2)
TOVARIN_REWARD_EVENTS(3)
TOVARIN_REWARD_EVENTS(4)
TOVARIN_REWARD_EVENTS(5)
