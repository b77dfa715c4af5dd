// The room built-ins: existence and names, sizes, persistence, views and
// cameras, new and copied rooms, stored instances, and a whole room read as
// a nested struct (room_get_info).
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;

#define KESTOVA_ROOM_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_ROOM_BUILTIN(F_RoomExists);
KESTOVA_ROOM_BUILTIN(F_RoomGetName);
KESTOVA_ROOM_BUILTIN(F_RoomGetInfo);
KESTOVA_ROOM_BUILTIN(F_RoomSetWidth);
KESTOVA_ROOM_BUILTIN(F_RoomSetHeight);
KESTOVA_ROOM_BUILTIN(F_RoomSetPersistent);
KESTOVA_ROOM_BUILTIN(F_RoomSetBackgroundColour);
KESTOVA_ROOM_BUILTIN(F_RoomSetViewport);
KESTOVA_ROOM_BUILTIN(F_RoomGetViewport);
KESTOVA_ROOM_BUILTIN(F_RoomSetViewEnabled);
KESTOVA_ROOM_BUILTIN(F_RoomAdd);
KESTOVA_ROOM_BUILTIN(F_RoomDuplicate);
KESTOVA_ROOM_BUILTIN(F_RoomAssign);
KESTOVA_ROOM_BUILTIN(F_RoomInstanceAdd);
KESTOVA_ROOM_BUILTIN(F_RoomInstanceClear);
KESTOVA_ROOM_BUILTIN(F_RoomGetCamera);
KESTOVA_ROOM_BUILTIN(F_RoomSetCamera);

#undef KESTOVA_ROOM_BUILTIN

// Registers the room built-ins in the resource family's order.
void InitRoomFunctions();
