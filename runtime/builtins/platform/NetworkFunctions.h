// The network built-ins: client sockets of every kind, servers, connects,
// sends, resolving and the sockets' settings. Everything that comes back is raised
// as the networking event by the manager's per-frame step.
#pragma once

#include "runtime/core/code/FunctionTable.h"

void F_NETWORK_Create_Socket(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Socket_Ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Server(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Server_Raw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Connect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Connect_ex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Connect_ASync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Connect_ASync_ex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_Packet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_Raw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_Broadcast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_UDP(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_UDP_Raw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Resolve(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Destroy_Socket(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Set_Timeout(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Set_Config(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Puts the manager's per-frame step in the frame loop's networking phase.
void NetworkFunctions_Link();
// Clears every socket slot and registers the network built-ins.
void InitNetworkingFunctions();
// Shut-down: releases every slot (servers release their clients first).
void QuitNetworkingFunctions();
