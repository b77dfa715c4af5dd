// A course file compared with a student's copy: the differing categories
// are named once each, in column order, then settings, then the count; a
// comparison that cannot be made says so instead of claiming equality.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"

namespace {

using namespace editortest;
using nlohmann::json;

constexpr const char* kHeader = "Differences were found in the following categories:";
constexpr const char* kSoftCrash = "Tovarin encountered a soft crash. We will work on fixing this ASAP.";

json CourseRow(int i) {
    return json::array({"Essay " + std::to_string(i), "Write it", 30, 46010 + i, 2, "progress", -1, 0, "carried", -1,
                        "tasks", 0, 0, 0});
}
// A course file of `rows` rows and its ten settings.
json Course(int rows) {
    json content = json::object();
    for (int i = 0; i < rows; ++i) content[std::to_string(i)] = CourseRow(i);
    return {{"content", content},
            {"settings",
             {{"main", json::array({"Biology", 46000, 46030, "automatic", "1111100", 3, 16711680, false, "", 0})}}}};
}

struct Case {
    const char* name;
    std::function<void(json&)> change;  // applied to the student's copy
    std::string answer;
};

std::string Compare(const std::string& first, const std::string& second, std::vector<std::string>* debug = nullptr) {
    const json fixture = {{"m_height", 16}, {"tz", "UTC0"}, {"save_area", {{"a.course", first}, {"b.course", second}}}};
    std::string answer;
    Harness_Run(fixture.dump(), [&](const HarnessFrames&) {
        apptest::BuiltinSpy spy("show_debug_message", true);
        answer = TextOf(RunScript(ktl_Script_sc_courses_are_identical, nullptr, {Text("a.course"), Text("b.course")}));
        if (debug) *debug = spy.Calls();
    });
    return answer;
}

TEST(CourseComparison, NamesTheDifferingCategoriesOnceInColumnOrder) {
    const std::string header = kHeader;
    const std::vector<Case> cases = {
        {"same file", [](json&) {}, ""},
        {"time in row 0, a task text in row 1",
         [](json& c) {
             c["content"]["0"][2] = 45;
             c["content"]["1"][10] = "other tasks";
         },
         header + "\nEst. Time\nTasks"},
        {"grade in one row, mark weight in another",
         [](json& c) {
             c["content"]["2"][9] = 80;
             c["content"]["0"][4] = 5;
         },
         header + "\nMark Weight\nGrades"},
        {"due date of one row", [](json& c) { c["content"]["1"][3] = 46100; }, header + "\nDue date"},
        {"only a slot that is not named", [](json& c) { c["content"]["1"][8] = "other"; }, header},
        // The plan is each side's own: a student's planning changes no category.
        {"only the planned day and minutes",
         [](json& c) {
             for (int slot : {11, 12, 13}) c["content"]["1"][size_t(slot)] = 99;
         },
         ""},
        {"only the weekday setting", [](json& c) { c["settings"]["main"][4] = "1111111"; }, header + "\nSettings"},
        {"one category in three rows",
         [](json& c) {
             for (const char* row : {"0", "2", "3"}) c["content"][row][0] = "renamed";
         },
         header + "\nAssignment Names"},
        {"a copy with two rows fewer",
         [](json& c) {
             c["content"].erase("3");
             c["content"].erase("2");
         },
         header + "\nNumber of assignments"},
        {"a copy with one row more", [](json& c) { c["content"]["4"] = CourseRow(4); },
         header + "\nNumber of assignments"},
    };
    for (const Case& c : cases) {
        const json teacher = Course(4);
        json student = teacher;
        c.change(student);
        EXPECT_EQ(Compare(teacher.dump(), student.dump()), c.answer) << c.name;
    }
}

// A row stored short compares as undefined in its missing slots, so a
// copy that lost a value is not taken for the same course; a row without
// the plan's three values (as a course was pushed before) lost nothing
// the comparison reads.
TEST(CourseComparison, AShortRowDiffersFromTheFullOneByWhatItLost) {
    const std::vector<std::pair<size_t, std::string>> cases = {
        {13, ""}, {11, ""}, {10, std::string(kHeader) + "\nTasks"}, {9, std::string(kHeader) + "\nGrades\nTasks"}};
    for (const auto& [kept, answer] : cases) {
        const json teacher = Course(2);
        json student = teacher;
        student["content"]["1"].erase(student["content"]["1"].begin() + long(kept), student["content"]["1"].end());
        EXPECT_EQ(Compare(teacher.dump(), student.dump()), answer) << kept << " values";
    }
}

// The end of a course planned by hand is its plan's last day, each side's
// own; the end of a course planned automatically is the teacher's setting.
TEST(CourseComparison, TheEndOfACoursePlannedByHandIsLeftOut) {
    const std::vector<std::pair<const char*, std::string>> cases = {{"manual", ""},
                                                                    {"automatic", std::string(kHeader) + "\nSettings"}};
    for (const auto& [type, answer] : cases) {
        json teacher = Course(2);
        teacher["settings"]["main"] = json::array({"Biology", "", 46000, 46030, 1, type, 3, "weekdays", 540, 960});
        json student = teacher;
        student["settings"]["main"][3] = 46012;
        EXPECT_EQ(Compare(teacher.dump(), student.dump()), answer) << type;
    }
}

TEST(CourseComparison, ACopyThatCannotBeReadIsUnknownAndReportedAsASoftCrash) {
    const std::vector<std::pair<const char*, std::string>> seconds = {
        {"not JSON", "this is not a course"},
        // The row loop reaches past the end of the copy's values.
        {"no content", json({{"settings", Course(0)["settings"]}}).dump()},
    };
    for (const auto& [name, second] : seconds) {
        std::vector<std::string> debug;
        EXPECT_EQ(Compare(Course(3).dump(), second, &debug), "Differences are unknown:") << name;
        EXPECT_NE(std::find(debug.begin(), debug.end(), kSoftCrash), debug.end()) << name;
    }
}

TEST(CourseComparison, AMissingCopyIsUnknown) {
    const json fixture = {{"m_height", 16}, {"tz", "UTC0"}, {"save_area", {{"a.course", Course(1).dump()}}}};
    std::string answer;
    Harness_Run(fixture.dump(), [&](const HarnessFrames&) {
        answer = TextOf(RunScript(ktl_Script_sc_courses_are_identical, nullptr, {Text("a.course"), Text("b.course")}));
    });
    EXPECT_EQ(answer, "Differences are unknown:");
}

}  // namespace
