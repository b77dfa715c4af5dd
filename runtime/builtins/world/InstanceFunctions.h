// The instance built-ins: finding, counting, creating, destroying and
// (de)activating instances, and testing places and positions against them.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;

// The present instances of the running room on a collision domain (and the
// deactivated ones), cached until the room's lists change or another domain
// is asked for; a visitor forces a fresh walk and sees each one collected.
using InstanceVisitor = void (*)(CInstance* inst);
const std::vector<CInstance*>& GetActiveList(int domain, InstanceVisitor visitor);
const std::vector<CInstance*>& GetDeactiveList(int domain, InstanceVisitor visitor);

// Destroys one instance: with `runDestroyEvent` its Destroy and Clean Up
// events, else Clean Up alone. Removed and deactivated instances are left alone.
void DoDestroy(CInstance* inst, bool runDestroyEvent, bool force);
// DoDestroy on every instance the target (-1 self, -2 other, -3 all, an object
// or an instance id) names.
void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runDestroyEvent, bool force);
bool ZVKTL_instance_exists(CInstance* self, CInstance* other, int target);
// The instance_exists built-in, by name for callers that answer it straight
// while the function table still holds this routine for it.
void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
int ZVKTL_instance_number(CInstance* self, CInstance* other, int target);
// instance_find's answer for an integer target and position (the n-th
// present instance the target names, or noone), as the built-in leaves it in
// its result: for callers that would otherwise make two argument values and
// go through the function table for each of many look-ups.
void ZVKTL_instance_find(RValue& result, CInstance* self, CInstance* other, int target, int n);
// The same answer as the id alone (noone, -4, when there is none), for
// callers that want the instance and not a value naming it.
int32_t ZVKTL_instance_find_id(CInstance* self, CInstance* other, int target, int n);
// The place test of an instance moved to (x, y) against a target value (an
// integer target, an instance, object or tilemap reference, or an array of
// them): the reference payload met first, or -1.
int64_t PerformColTest(CInstance* inst, float x, float y, RValue& target);

// The typed forms compiled code calls directly.
bool ZVKTL_position_meeting(CInstance* self, CInstance* other, int target, float x, float y);
void ZVKTL_instance_activate_object(CInstance* self, CInstance* other, int target, int domain);
void ZVKTL_instance_destroy(CInstance* self, CInstance* other, int argc, RValue* args);
void ZVKTL_instance_change(CInstance* self, int object, bool runEvents);
// The new instance's id, or -1.
int ZVKTL_instance_create(float x, float y, int object);
// Whether a present instance of the object (or a descendant) waits in the
// pending activation set.
bool ZVKTL_instance_waiting_for_activation(int object);

// Registers the built-ins and hands the layer manager its instance destroyer.
void InitInstanceFunctions();
