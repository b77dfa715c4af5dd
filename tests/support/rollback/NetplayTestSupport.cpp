/*
 * Scope objects change process-wide state when constructed and undo it when destroyed, so
 * overlapping ones must end in reverse order. The log capture holds two environment scopes as
 * members, so both variables are set before its constructor's body runs.
 */
#include "tests/support/rollback/NetplayTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "tests/support/core/TestEnvironment.h"

namespace rollback_test {

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change; a variable set to "" is saved as set, not as absent.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value)
        test_env::Set(name, value->c_str());
    else
        test_env::Unset(name);
}

ScopedEnv::~ScopedEnv() {
    if (saved_)
        test_env::Set(name_.c_str(), saved_->c_str());
    else
        test_env::Unset(name_.c_str());
}

FakeClock::FakeClock(uint32_t start) : now_(start) {
    // The callback reads now_ through this object at each call, so later moves of the clock show
    // at once.
    Rollback::RollbackPlatform::SetClockForTesting([this] { return now_; });
}

FakeClock::~FakeClock() { Rollback::RollbackPlatform::SetClockForTesting(nullptr); }

LogCapture::LogCapture() : log_("ggpo_log", "true"), file_("ggpo_log_file", std::nullopt) {
    Rollback::LogResetForTesting();
    testing::internal::CaptureStdout();
}

LogCapture::~LogCapture() {
    // Skipped after take(), which has already ended the capture.
    if (capturing_) testing::internal::GetCapturedStdout();
    Rollback::LogResetForTesting();
}

std::string LogCapture::take() {
    capturing_ = false;
    std::string text = testing::internal::GetCapturedStdout();
    Rollback::LogResetForTesting();
    return text;
}

int CountOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    // Matches don't overlap: "aa" in "aaa" counts once. The needle must not be empty, as its
    // length moves the search on.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) count++;
    return count;
}

}  // namespace rollback_test
