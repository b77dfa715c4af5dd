/*
 * Moves the launch variables out of the process environment into private copies, which later code
 * reads and then forgets one by one.
 */
#include "runtime/platform/LaunchVariables.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kCount = int(LaunchVariable::kCount);

// Indexed by the enum's values, so both must keep the same order.
constexpr const char* kNames[kCount] = {
    "KESTOVA_INITIAL_LAUNCH_PARAMETERS", "KESTOVA_INITIAL_WINDOW_WIDTH",         "KESTOVA_INITIAL_WINDOW_HEIGHT",
    "KESTOVA_INITIAL_WINDOW_FS",         "KESTOVA_INITIAL_WINDOW_FS_BORDERLESS", "KESTOVA_EXEC_NOTIFY_PIPE",
};

std::optional<std::string>& Taken(LaunchVariable variable) {
    static std::optional<std::string> s_taken[kCount];
    return s_taken[int(variable)];
}

}  // namespace

void LaunchVariables_Take() {
    for (int i = 0; i < kCount; ++i) {
        std::optional<std::string>& taken = Taken(LaunchVariable(i));
        // Taking again drops old values first.
        taken.reset();
        if (const char* value = std::getenv(kNames[i])) {
            // Copied before unsetenv, which may invalidate getenv's pointer.
            taken = value;
            unsetenv(kNames[i]);
        }
    }
}

const char* LaunchVariables_Get(LaunchVariable variable) {
    const std::optional<std::string>& taken = Taken(variable);
    // A variable set to empty text gives "", not null.
    return taken ? taken->c_str() : nullptr;
}

void LaunchVariables_Forget(LaunchVariable variable) { Taken(variable).reset(); }
