// The network built-ins: client sockets of every kind, servers, connects,
// sends, resolving and the sockets' settings. Everything that comes back is raised
// as the networking event by the manager's per-frame step.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

BuiltinFunction F_NETWORK_Create_Socket;
BuiltinFunction F_NETWORK_Create_Socket_Ext;
BuiltinFunction F_NETWORK_Create_Server;
BuiltinFunction F_NETWORK_Create_Server_Raw;
BuiltinFunction F_NETWORK_Connect;
BuiltinFunction F_NETWORK_Connect_ex;
BuiltinFunction F_NETWORK_Connect_ASync;
BuiltinFunction F_NETWORK_Connect_ASync_ex;
BuiltinFunction F_NETWORK_Send_Packet;
BuiltinFunction F_NETWORK_Send_Raw;
BuiltinFunction F_NETWORK_Send_Broadcast;
BuiltinFunction F_NETWORK_Send_UDP;
BuiltinFunction F_NETWORK_Send_UDP_Raw;
BuiltinFunction F_NETWORK_Resolve;
BuiltinFunction F_NETWORK_Destroy_Socket;
BuiltinFunction F_NETWORK_Set_Timeout;
BuiltinFunction F_NETWORK_Set_Config;

// Puts the manager's per-frame step in the frame loop's networking phase.
void NetworkFunctions_Link();
// Clears every socket slot and registers the network built-ins.
void InitNetworkingFunctions();
// Shut-down: releases every slot (servers release their clients first).
void QuitNetworkingFunctions();
