// The instance built-ins: finding, counting, creating, destroying and
// (de)activating instances, and testing places and positions against them.
#pragma once

class CInstance;

// Destroys one instance: with `runDestroyEvent` its Destroy and Clean Up
// events, else Clean Up alone. Removed and deactivated instances are left alone.
void DoDestroy(CInstance* inst, bool runDestroyEvent, bool force);
// DoDestroy on every instance the target (-1 self, -2 other, -3 all, an object
// or an instance id) names.
void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runDestroyEvent, bool force);
bool ZVKTL_instance_exists(CInstance* self, CInstance* other, int target);
int ZVKTL_instance_number(CInstance* self, CInstance* other, int target);

// Registers the built-ins and hands the layer manager its instance destroyer.
void InitInstanceFunctions();
