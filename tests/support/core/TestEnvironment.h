// Test support: changes the process environment while other threads may be
// reading it.
//
// A test program keeps threads of libraries alive between tests (SDL's audio
// device thread reads the environment through ALSA every second or so).
// glibc's setenv reallocates the variable array when it adds a name and
// frees the old one, so a getenv running on such a thread at that moment
// reads freed memory. Here every change builds a whole new array and
// publishes it with one pointer store; the arrays and texts replaced are
// kept for the rest of the process, so a reader holding an old one still
// reads valid memory.
//
// Changes are made from one thread at a time (the tests' own); readers may be
// on any thread.
#pragma once

#include <optional>
#include <string>

namespace test_env {

// Sets `name` to `value` (adding it when absent).
void Set(const std::string& name, const std::string& value);
// Removes `name`; nothing when absent.
void Unset(const std::string& name);
// The value now, if set.
std::optional<std::string> Get(const std::string& name);

// Sets or removes a variable for a scope and puts the old state back after.
class Scoped {
public:
    Scoped(std::string name, const std::optional<std::string>& value);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace test_env
