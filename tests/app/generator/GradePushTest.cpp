// A teacher's grade pushed into a student's course file: only the grade of
// that row changes, rows of older files come back as fourteen values, the
// file is written with "share" true and a fresh stamp and queued under the
// student's account; files that are no course, and rows that are not in
// them, are left alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;
using apptest::Builtin;
using nlohmann::json;
using Texts = std::vector<std::string>;

constexpr int kStudent = 62, kPersistent = 54;
constexpr const char* kRun = R"({"debug": true, "tz": "UTC0"})";
constexpr double kStampAtStart = 202600043200;  // 2026-01-01 12:00 UTC, the harness's clock
const std::string kPath = "kid@school.org/c7.course";

json Row14(const std::string& name, double grade) {
    return json::array({name, name + " notes", 30, 46010, 2, "progress", 46012, 1, "carried", grade, "tasks", 3, 4, 5});
}

json StudentFile(const json& rows, const json& main) {
    json content = json::object();
    for (size_t i = 0; i < rows.size(); ++i) content[std::to_string(i)] = rows[i];
    return {{"sync_time", {202500000001}}, {"share", {false}}, {"content", content}, {"settings", {{"main", main}}}};
}

const json kMain = json::array({"Biology", "Cells", 46000, 46030, 2, "manual", 4, "weekdays", 0.5, 0.75});

struct Pushed {
    Texts queue, messages;
    std::string blankList;
    std::string firstFound;  // the password of the student instance_find finds first
};

using Students = std::vector<std::pair<std::string, std::string>>;

// Pushes the grade for the row of the file at `path`, with the students.
Pushed Push(const std::string& path, const ZVRValue& row, double grade, const std::string& username,
            const Students& students = {{"kid@school.org", "pw9"}}) {
    Pushed out;
    Harness_Run(kRun, [&](const HarnessFrames&) {
        for (const auto& [name, password] : students) {
            const ZVRValue s = Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(kStudent)});
            SetInstanceVariable(s, "username", Text(name));
            SetInstanceVariable(s, "password", Text(password));
        }
        RunScript(ktl_Script_sc_push_grade_to_student, nullptr, {Text(path), row, Num(grade), Text(username)});
        const ZVRValue queue = InstanceVariable(Builtin("instance_find", {Num(kPersistent), Num(0)}), "upload_array");
        for (int i = 0; i < Length(queue); ++i) out.queue.push_back(TextOf(Element(queue, i)));
        out.messages = Harness_Messages();
        out.blankList = TextOf(Global("blank_ds_list_string"));
        if (!students.empty())
            out.firstFound = TextOf(InstanceVariable(Builtin("instance_find", {Num(kStudent), Num(0)}), "password"));
    });
    return out;
}

TEST(GradePush, OnlyTheRowsGradeChangesAndTheFileIsSharedWithAFreshStamp) {
    for (const double grade : {95.0, -1.0, 100.0}) {
        SaveArea area;
        const json before = StudentFile(json::array({Row14("Lab 1", 60), Row14("Lab 2", 70)}), kMain);
        area.Write(kPath, before.dump());
        const Pushed pushed = Push(kPath, Num(1), grade, "kid@school.org");
        const json after = json::parse(area.Read(kPath));
        json expected = before["content"];
        expected["1"][9] = grade;
        EXPECT_EQ(after["content"], expected) << grade;
        EXPECT_EQ(after["share"], json::array({true})) << grade;
        EXPECT_EQ(after["sync_time"], json::array({kStampAtStart})) << grade;
        EXPECT_EQ(after["settings"]["main"], kMain) << "all ten settings stay";
        EXPECT_EQ(pushed.queue, Texts{"kid@school.org(pw9)/c7.course"});
        EXPECT_TRUE(pushed.messages.empty()) << pushed.messages[0];
    }
}

// Rows of older files come back as fourteen values, then the grade goes in.
TEST(GradePush, RowsOfOlderFilesAreWrittenAsFourteenValues) {
    SaveArea area;
    const json nine = json::array({"A QwErTy[AND] B", "d", 30, 46010, 2, "p", 46012, "old 7", 55});
    const json ten = json::array({"T", "d", 30, 46010, 2, "p", 46012, 1, "x", 66});
    const json eleven = json::array({"E", "d", 30, 46010, 2, "p", 46012, 1, "x", 66, "tasks"});
    const json twelve = json::array({"W", "d", 30, 46010, 2, "p", 46012, 1, "x", 66, "tasks", 9});
    const json main = json::array({"Biology", "Cells", 46000, 46030, 2, "manual", 4});
    area.Write(kPath, StudentFile(json::array({nine, ten, eleven, twelve}), main).dump());
    const Pushed pushed = Push(kPath, Num(0), 88, "kid@school.org");
    const json after = json::parse(area.Read(kPath));
    const std::string blank = pushed.blankList;
    EXPECT_EQ(after["content"]["0"],
              json::array({"A & B", "d", 30, 46010, 2, "p", 46012, 0, "old 7", 88, blank, 0, 0, 0}));
    EXPECT_EQ(after["content"]["1"], json::array({"T", "d", 30, 46010, 2, "p", 46012, 1, "x", 66, blank, 0, 0, 0}));
    EXPECT_EQ(after["content"]["2"], json::array({"E", "d", 30, 46010, 2, "p", 46012, 1, "x", 66, "tasks", 0, 0, 0}));
    EXPECT_EQ(after["content"]["3"], json::array({"W", "d", 30, 46010, 2, "p", 46012, 1, "x", 66, "tasks", 9, 0, 0}));
    EXPECT_EQ(after["settings"]["main"], main) << "seven settings stay seven";
}

// The password of the upload path is that of the first student of that
// user name the runtime finds (as `with` and instance_find order them), or
// none.
TEST(GradePush, TheUploadPathCarriesTheFirstMatchingStudentsPassword) {
    struct Case {
        Students students;
        std::string username, upload;  // "*" in place of the first found student's password
    };
    const std::vector<Case> cases = {
        {{{"kid@school.org", "one"}, {"kid@school.org", "two"}}, "kid@school.org", "kid@school.org(*)/c7.course"},
        {{{"other@school.org", "pw"}}, "kid@school.org", "kid@school.org()/c7.course"},
        {{{"Kid@school.org", "pw"}}, "kid@school.org", "kid@school.org()/c7.course"},
    };
    for (const Case& c : cases) {
        SaveArea area;
        area.Write(kPath, StudentFile(json::array({Row14("Lab 1", 60)}), kMain).dump());
        const Pushed pushed = Push(kPath, Num(0), 90, c.username, c.students);
        std::string upload = c.upload;
        if (const size_t star = upload.find('*'); star != std::string::npos) {
            ASSERT_FALSE(pushed.firstFound.empty());
            upload.replace(star, 1, pushed.firstFound);
        }
        EXPECT_EQ(pushed.queue, Texts{upload}) << c.upload;
    }
}

// No course to grade, or no such row: the file stays as it was, nothing
// is queued, and the refusal is reported.
TEST(GradePush, AFileThatIsNoCourseOrARowThatIsNotInItWritesAndQueuesNothing) {
    struct Case {
        std::string name, path, text;
        double row;
    };
    const std::string course = StudentFile(json::array({Row14("Lab 1", 60), Row14("Lab 2", 70)}), kMain).dump();
    const std::vector<Case> cases = {
        {"not JSON", kPath, "not a course", 0},
        {"no content", kPath, R"({"settings":{"main":["x"]}})", 0},
        {"row past the end", kPath, course, 2},
        {"negative row", kPath, course, -1},
        {"fractional row", kPath, course, 0.5},
        {"no file", "kid@school.org/none.course", "", 0},
        {"folder leaves the save area", "../c7.course", course, 0},
        {"no folder", "c7.course", course, 0},
        {"nested folder", "kid@school.org/x/c7.course", course, 0},
        {"not a course file", "kid@school.org/c7.txt", course, 0},
    };
    for (const Case& c : cases) {
        SaveArea area;
        if (!c.text.empty() && c.path.rfind("..", 0) != 0) area.Write(c.path, c.text);
        const Pushed pushed = Push(c.path, Num(c.row), 90, "kid@school.org");
        EXPECT_TRUE(pushed.queue.empty()) << c.name;
        ASSERT_EQ(pushed.messages.size(), 1u) << c.name;
        EXPECT_NE(pushed.messages[0].find("The calendar data is corrupt: "), std::string::npos) << pushed.messages[0];
        if (!c.text.empty() && c.path.rfind("..", 0) != 0) {
            EXPECT_EQ(area.Read(c.path), c.text) << c.name;
        }
        EXPECT_FALSE(area.Has("kid@school.org/.course")) << c.name;
    }
}

}  // namespace
