// Helpers of the netplay library's tests: environment variables set for one
// scope, a clock the test moves by hand, and the library's log captured as
// text (switched on for the scope, read back at its end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rollback_test {

// Sets (or, with nullopt, unsets) one environment variable; restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Installs itself as the library's clock; now() starts at `start`.
class FakeClock {
public:
    explicit FakeClock(uint32_t start = 10000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    uint32_t now() const { return now_; }
    void set(uint32_t ms) { now_ = ms; }
    void advance(uint32_t ms) { now_ += ms; }

private:
    uint32_t now_;
};

// Switches the log on to standard output for its scope and captures it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged so far; ends the capture (call once).
    std::string take();

private:
    ScopedEnv log_;
    ScopedEnv file_;
    bool capturing_ = true;
};

// How many times needle occurs in text.
int CountOccurrences(const std::string& text, const std::string& needle);

}  // namespace rollback_test
