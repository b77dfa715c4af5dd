// The user's settings that outlive a run ("host_ip_address_preference", ...):
// "name=value" lines in a private key file of the save area.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// The keys of a key file's text. A line is "name=value", with spaces and tabs
// around the name and the value dropped (a file written by hand as
// "name = value" reads the same); line ends may be CRLF, and a UTF-8 byte
// order mark at the start is skipped. Blank lines and lines whose first
// character is "#" or ";" are comments. A name given twice keeps its last
// value. Any other line (no "=", or no name before it) is ignored and its
// number (from 1) added to `ignoredLines` when given.
std::map<std::string, std::string> UserDefaults_Parse(std::string_view text, std::vector<int>* ignoredLines);
