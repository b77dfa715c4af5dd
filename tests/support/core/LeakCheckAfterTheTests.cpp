// In sanitizer builds, the leak check runs once every test and environment of
// the program is done, but before the program's own globals are destroyed.
//
// A leak is memory nothing points to any more. What a global table still
// holds when the tests end (the collector's slot table and the objects in it,
// the instance lists, the cameras) is owned, not lost: checked after the
// globals' destructors had run, it would all look lost, and real leaks would
// drown among it. Checked here, only memory that no live pointer reaches is
// reported, and the program fails as it would at exit.
#if defined(__SANITIZE_ADDRESS__)
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>

namespace {

// Told when the whole run starts and ends: at the end after the last test and
// the environments' tear-downs, before main returns.
class LeakCheckAfterTheTests : public ::testing::EmptyTestEventListener {
public:
    // A child that a death test forks leaves through exit(): the check then
    // runs first among the exit handlers, before the globals made earlier
    // are destroyed. Only the first check runs.
    void OnTestProgramStart(const ::testing::UnitTest&) override { std::atexit(Check); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { Check(); }

private:
    static void Check() { __lsan_do_leak_check(); }
};

[[maybe_unused]] const bool g_leakCheck =
    (::testing::UnitTest::GetInstance()->listeners().Append(new LeakCheckAfterTheTests), true);

}  // namespace
#endif
