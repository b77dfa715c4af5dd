// A full re-plan of the three measured accounts (typical, stress, large)
// gives the same plan, value for value, as the recorded one: each course's
// `course_ai_dates`, `course_ai_percents` (and the days and minutes of its
// pieces), its rows with their planned days and clock times, its day
// lists, and the day lists all courses share. Numbers are written exactly
// (whole numbers as integers, the rest in hexadecimal floating point), so a
// faster re-plan that rounds differently shows here. The recorded plans are
// kept compressed; setting TOVARIN_RECORD_REPLAN=1 writes them from the
// current build instead of comparing.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {

using namespace tovarin::rt;
using replanaccounts::Exact;
using replanaccounts::N;

// One line per day: the list's values, exactly.
void DumpLists(std::ostream& out, const char* label, const ZVRValue& lists) {
    out << label << " " << Length(lists) << "\n";
    for (int d = 0; d < Length(lists); ++d) {
        const ZVRValue list = Element(lists, d);
        const int size = int(Number(Call(g_Func_ds_list_size, {list}), -1));
        out << d << ":";
        for (int k = 0; k < size; ++k) out << " " << Exact(Call(g_Func_ds_list_find_value, {list, N(k)}));
        out << "\n";
    }
}

std::string PlanOf(const replanaccounts::Account& account) {
    std::ostringstream out;
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    Harness_Run(replanaccounts::kFixture, [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(6)});
        frames(2);
        replanaccounts::Build(account);
        RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
        // A second re-plan reuses the first one's lists: it must give the same.
        RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
        const ZVRValue holder = Call(g_Func_instance_find, {N(kObjectPersistentEvents), N(0)});
        DumpLists(out, "shared", InstanceVariable(holder, "time_free_array"));
        const int courses = int(Number(Call(g_Func_instance_number, {N(kObjectCourse)})));
        for (int c = 0; c < courses; ++c) {
            const ZVRValue course = Call(g_Func_instance_find, {N(kObjectCourse), N(c)});
            out << "course " << c << "\n";
            for (const char* name :
                 {"course_ai_dates", "course_ai_percents", "course_ai_percents_day", "course_ai_percents_time",
                  "time_free_array_skew", "start_times", "end_times", "course_content"})
                out << name << " " << Exact(InstanceVariable(course, name)) << "\n";
            DumpLists(out, "time_free_array", InstanceVariable(course, "time_free_array"));
        }
    });
    return out.str();
}

std::string RecordedPath(const char* name) {
    return std::string(TOVARIN_REPLAN_RECORDED) + "/replan-" + name + ".txt.gz";
}

bool WriteCompressed(const std::string& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb9");
    if (!file) return false;
    const bool written = gzwrite(file, text.data(), unsigned(text.size())) == int(text.size());
    return gzclose(file) == Z_OK && written;
}

// The whole file, or false when it cannot be read.
bool ReadCompressed(const std::string& path, std::string* text) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[1 << 16];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) text->append(chunk, size_t(got));
    return gzclose(file) == Z_OK && got == 0;
}

class ReplanResult : public testing::TestWithParam<replanaccounts::Account> {};

TEST_P(ReplanResult, MatchesTheRecordedPlanValueByValue) {
    const replanaccounts::Account& account = GetParam();
    const std::string plan = PlanOf(account);
    ASSERT_NE(plan.find("course 0\n"), std::string::npos);
    const char* record = std::getenv("TOVARIN_RECORD_REPLAN");
    if (record && std::string(record) == "1") {
        ASSERT_TRUE(WriteCompressed(RecordedPath(account.name), plan));
        GTEST_SKIP() << "recorded " << RecordedPath(account.name);
    }
    std::string recorded;
    ASSERT_TRUE(ReadCompressed(RecordedPath(account.name), &recorded)) << RecordedPath(account.name);
    // Line by line, so a difference names its course and day.
    std::istringstream now(plan), then(recorded);
    std::string a, b, where;
    int line = 0;
    while (true) {
        const bool moreNow = bool(std::getline(now, a)), moreThen = bool(std::getline(then, b));
        ++line;
        if (!moreNow || !moreThen) {
            EXPECT_EQ(moreNow, moreThen) << "the plans differ in length at line " << line;
            break;
        }
        if (a.rfind("course ", 0) == 0 || a.rfind("shared", 0) == 0) where = a;
        ASSERT_EQ(a, b) << "line " << line << " (in " << where << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, ReplanResult,
                         testing::Values(replanaccounts::kTypical, replanaccounts::kStress, replanaccounts::kLarge),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
