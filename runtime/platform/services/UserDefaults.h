// The user's settings that outlive a run ("host_ip_address_preference", ...):
// "name=value" lines in a private key file of the save area.
#pragma once

#include <string>

// The key file's name in the save area.
inline constexpr const char* kUserDefaultsFile = "UserDefaults.ini";

// The value of a key, empty when it is not set.
std::string UserDefaults_Get(const char* key);
// Sets a key (kept in memory until UserDefaults_Synchronize).
void UserDefaults_Set(const char* key, const std::string& value);
// Writes the keys to the file; false when it could not be written.
bool UserDefaults_Synchronize();
// Forgets what was read, so the next read comes from the file (tests, new save area).
void UserDefaults_Reset();
