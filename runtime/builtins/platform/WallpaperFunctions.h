// The live-wallpaper built-ins: the configuration definition a game declares
// (with the values it starts from), its subscriptions, the two read-only
// variables that show the current values and subscription data, and the
// meaning of the host's messages. The bytes travel through the link in the
// platform layer; nothing is sent unless the program runs with "-wallpaper".
//
// Invariants: the configuration and subscription structs are held as global
// roots while they are current; every JSON text kept is the encoding of what
// it names at the time it was made.
#pragma once

#include <string>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/values/RValue.h"

constexpr int kOtherWallpaperConfig = 79;
constexpr int kOtherWallpaperSubscriptionData = 81;

namespace Wallpaper {

// wallpaper_set_config and wallpaper_set_subscriptions.
void InitWallpaperFunctions();
// wallpaper_config and wallpaper_subscription_data.
void InitWallpaperVariables();
// Connects the link's message handler and the frame's processing phase.
void WallpaperFunctions_Link();
// Start-up in wallpaper mode: the link and its connection.
void WallpaperFunctions_Init();
// Forgets every definition, value and text (shut-down and tests).
void WallpaperFunctions_Reset();
// Shut-down: the link closes and the state is forgotten.
void WallpaperFunctions_Quit();

BuiltinFunction wallpaper_set_config;
BuiltinFunction wallpaper_set_subscriptions;
void wallpaper_enable_mouse_input();
void wallpaper_disable_mouse_input();

// Applying a host's value, resetting, sending.
void WallpaperUpdateConfig(RValue* value);
void WallpaperUpdateConfig(const char* json);
void WallpaperUpdateSubscriptionData(RValue* value);
void WallpaperUpdateSubscriptionData(const char* json);
void WallpaperResetConfig();
void WallpaperSendCurrentConfigDefinition();
void WallpaperSendCurrentConfig();
void WallpaperSendCurrentSubscriptions();
// One message of the host.
void HandleHostMessage(const std::string& text);

// The texts kept for sending (tests).
const std::string& ConfigDefinitionJson();
const std::string& SubscriptionsJson();

}  // namespace Wallpaper

// Entry points for hosts that call into the runtime with JSON text.
void wallpaper_update_config(const char* json);
void wallpaper_update_subscription_data(const char* json);
void wallpaper_reset_config();
