// The service's request paths as the client sends them, up to the "?" that
// starts the query: one spelling for every test that speaks to a real server.
#pragma once

#include <string>

inline const std::string kLogin = "/php/login.php?";
inline const std::string kSync = "/php/sync.php?";
inline const std::string kStudents = "/php/students.php?";
inline const std::string kLibrary = "/php/library.php?";
