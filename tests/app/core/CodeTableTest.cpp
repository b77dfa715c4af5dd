// The fixture loads the packed data file with the application's tables, and
// every code entry the description names is a routine of the application.
#include <set>
#include <string>

#include "app/core/CoreEvents.h"
#include "app/core/TovarinApp.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/run/startup/Binding.h"
#include "tests/app/harness/AppFixture.h"

namespace {

using AppFixture = AppTest;

TEST_F(AppFixture, TheDescriptionPacksAndLoadsWithTheApplicationsTables) {
    ASSERT_TRUE(LoadTovarin());
    // Every built-in the application's routines call is one the runtime has.
    EXPECT_EQ(g_UnboundFunctionCount, 0);
    EXPECT_GE(g_Func_room_goto.id, 0);
    EXPECT_GE(g_Func_instance_destroy.id, 0);
}

TEST(AppCodeTable, EveryCodeEntryTheDescriptionNamesIsInTheTableAtItsIndex) {
    // The data file names code entries by position, so name and position must both agree.
    int count = 0;
    const CompiledCodeEntry* table = Tovarin_CodeTable(&count);
    const std::string text = App_Description();
    const size_t at = text.find("\"code\"");
    ASSERT_NE(at, std::string::npos);
    const std::string list = text.substr(at, text.find(']', at) - at);
    int index = 0;
    std::set<std::string> seen;
    for (size_t q = list.find('"', 6); q != std::string::npos; q = list.find('"', list.find('"', q + 1) + 1)) {
        const std::string name = list.substr(q + 1, list.find('"', q + 1) - q - 1);
        ASSERT_LT(index, count) << name << " has no routine";
        EXPECT_EQ(name, table[index].name) << "at " << index;
        EXPECT_NE(table[index].function, nullptr) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
        ++index;
    }
    EXPECT_EQ(index, count) << "routines the data file never names";
}

}  // namespace
