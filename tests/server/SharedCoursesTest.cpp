// A teacher and a student writing one course file, against the real server:
// each write changes only what its writer changed, in whatever order the
// writes arrive, across kill -9 of the server between them; which fields are
// whose when both changed one; files and accounts outside that keep the
// stamp rule.
//
// The two clients behave as the application does: each keeps a local copy,
// takes a downloaded copy only when its stamp is greater (the newer-stamp
// rule of the downloads), and uploads its whole copy with a fresh stamp.
#include "tests/server/ServerProcess.h"

#include "server/CourseMerge.h"
#include "server/Protocol.h"
#include "server/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

using tovarin::server::escapeText;
using tovarin::testing::ServerProcess;
using Json = nlohmann::ordered_json;

namespace {

const std::string kSync = "/php/sync.php?";
const std::string kStudents = "/php/students.php?";
const std::string kFile = "c1.course";
constexpr int kProgress = 5, kDoneDate = 6, kDoneTime = 7, kGrade = 9, kPlanned = 11;

std::string credentialOf(const std::string& list, const std::string& name) {
  const auto at = list.find(name + "(");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 1;
  const auto end = list.find("):", start);
  return end == std::string::npos ? std::string() : list.substr(start, end - start);
}

Json row(const std::string& name, double due) {
  return Json::array({name, "", 30, due, 1, "unticked", -1, 0, "", -1, "tasks", due - 1, 0, 0});
}

// The course as the teacher pushes it: three assignments, nothing done.
Json pushedCourse() {
  Json course = Json::object();
  course["sync_time"] = Json::array({202600000000LL});
  course["share"] = Json::array({true});
  course["content"] = Json::object();
  course["content"]["0"] = row("Lab report", 46010);
  course["content"]["1"] = row("Titration", 46011);
  course["content"]["2"] = row("Periodic table", 46012);
  course["settings"] = Json::object();
  course["settings"]["main"] =
      Json::array({"Chemistry", "", 46000, 46030, 1, "manual", 3, "2F01", 480, 960});
  return course;
}

Json& field(Json& course, int rowIndex, int k) {
  return course["content"][std::to_string(rowIndex)][static_cast<std::size_t>(k)];
}

double stampOf(const Json& course) { return course["sync_time"][0].get<double>(); }

class SharedCourses : public ::testing::Test {
 protected:
  // One side's program: its local copy of the course and how it reaches the service.
  struct Client {
    std::string address;
    Json local;  // null until it has a copy
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1"));
    const std::string created = s.postFields(kStudents, {{"action", "create_student"},
                                                         {"email", "kid@x.com"},
                                                         {"teacher", "t@x.com"},
                                                         {"account", "t@x.com(teach1)"},
                                                         {"welcome", "Hi"},
                                                         {"student_no_email", "FALSE"}});
    const std::string prefix = "CREATE_STUDENT:DONEkid@x.com|";
    ASSERT_EQ(created.rfind(prefix, 0), 0u) << created;
    student.address = "kid@x.com(" + created.substr(prefix.size()) + ")";
    const std::string list = s.postFields(
        kStudents, {{"action", "download_student_files"}, {"account", "t@x.com(teach1)"}});
    teacher.address = "kid@x.com(" + credentialOf(list, "kid@x.com") + ")";
    ASSERT_NE(teacher.address, "kid@x.com()") << list;
  }

  // Uploads the client's copy with a fresh stamp (the same one again with
  // sameSecond, as two programs saving within one second do).
  void put(Client& c, bool sameSecond = false) {
    if (!sameSecond) clock_ += 10;
    c.local["sync_time"] = Json::array({clock_});
    const std::string reply = s.postFields(kSync, {{"action", "upload"},
                                                   {"url", c.address + "/" + kFile},
                                                   {"text", escapeText(c.local.dump())},
                                                   {"sync_id", "run"},
                                                   {"override", "true"}});
    // A student's copy merged into something else comes back at once: the
    // reply asks the program to download that one file, and it takes it.
    if (reply == mergedReply(c)) {
      EXPECT_EQ(&c, &student) << "the teacher's program reads the file again whenever it shows it";
      EXPECT_NE(tovarin::server::courseDistance(stored(), c.local), 0u)
          << "a reply for nothing merged";
      EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", c.address + "/" + kFile}}),
                "DOWNLOAD:" + kFile + ",");
      get(c);
      EXPECT_EQ(tovarin::server::courseDistance(stored(), c.local), 0u)
          << "the merged copy is the newer";
    } else {
      EXPECT_EQ(reply, "UPLOADED:" + kFile);
      if (&c == &student) {
        EXPECT_EQ(tovarin::server::courseDistance(stored(), c.local), 0u)
            << "merged without a word";
      }
    }
  }

  static std::string mergedReply(const Client& c) {
    return "SYNC:DOWNLOAD" + c.address + "/" + kFile + ",";
  }

  // Downloads the file and keeps it when it is newer than the local copy.
  void get(Client& c) {
    auto r = s.get("/php/hidden/accounts/" + c.address + "/" + kFile);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    Json served = Json::parse(r->body);
    if (c.local.is_null() || stampOf(served) > stampOf(c.local)) c.local = served;
  }

  // The stored file, read from the store itself (no GET: nobody is handed it).
  Json stored() {
    auto store = s.openStore();
    const auto account = store->findAccount("kid@x.com");
    EXPECT_TRUE(account);
    const auto file = store->getFile(account->id, kFile);
    EXPECT_TRUE(file);
    EXPECT_EQ(file->content.find('\n'), std::string::npos) << "one line of JSON";
    return Json::parse(file->content);
  }

  // The student's program re-plans and saves after every change: the
  // planned days of every row move with it.
  void replan(Client& c) {
    for (int i = 0; i < 3; ++i)
      field(c.local, i, kPlanned) = field(c.local, i, kPlanned).get<double>() + 1;
  }

  // Runs one step of an order: "push", "S get", "T get", "S done 2",
  // "S tick 3", "S grade 1 75", "T grade 1 87", "T grade 1 87 same second", "kill".
  void step(const std::string& what) {
    std::istringstream words(what);
    std::string who, verb;
    words >> who >> verb;
    if (who == "push") {
      teacher.local = pushedCourse();
      put(teacher);
      return;
    }
    if (who == "kill") {
      s.kill();
      s.start();
      return;
    }
    Client& c = who == "T" ? teacher : student;
    if (verb == "get") {
      get(c);
      return;
    }
    int rowNumber = 0;
    words >> rowNumber;
    const int r = rowNumber - 1;
    if (verb == "done" || verb == "tick") {
      field(c.local, r, kProgress) = "ticked";
      if (verb == "done") {
        field(c.local, r, kDoneDate) = 46010.5;
        field(c.local, r, kDoneTime) = 600;
      }
      replan(c);
    } else if (verb == "grade") {
      double grade = 0;
      words >> grade;
      field(c.local, r, kGrade) = grade;
    }
    std::string rest;
    std::getline(words, rest);
    put(c, rest.find("same second") != std::string::npos);
  }

  ServerProcess s;
  Client teacher, student;
  long long clock_ = 202600000000LL;
};

struct Order {
  const char* name;
  std::vector<std::string> steps;
  double grade1, grade2;  // rows 1 and 2
  bool done2, ticked3;    // row 2 completed, row 3 ticked
};

// The orders in which the two writes (and the student's later one) can reach
// the service. "S" is the student's program, "T" the teacher's; a program
// whose copy was downloaded before the other's write writes from that old copy.
const Order kOrders[] = {
    {"teacher first", {"push", "S get", "T get", "T grade 1 87", "S done 2"}, 87, -1, true, false},
    {"student first: the grade must not undo the completion",
     {"push", "S get", "T get", "S done 2", "T grade 1 87"},
     87,
     -1,
     true,
     false},
    {"the student's copy without the grade, written later",
     {"push", "S get", "T get", "S done 2", "T grade 1 87", "S tick 3"},
     87,
     -1,
     true,
     true},
    {"both from the pushed copy, the student writing twice first",
     {"push", "S get", "S done 2", "S tick 3", "T grade 1 87"},
     87,
     -1,
     true,
     true},
    {"the teacher downloads between the student's writes",
     {"push", "S get", "S done 2", "T get", "T grade 1 87", "S tick 3"},
     87,
     -1,
     true,
     true},
    {"interleaved within one second",
     {"push", "S get", "T get", "S done 2", "T grade 1 87 same second", "S tick 3 same second"},
     87,
     -1,
     true,
     true},
    {"the teacher grades twice from an old copy",
     {"push", "S get", "T get", "T grade 1 87", "S done 2", "T grade 2 90"},
     87,
     90,
     true,
     false},
    {"kill -9 between every write",
     {"push", "kill", "S get", "T get", "S done 2", "kill", "T grade 1 87", "kill", "S tick 3",
      "kill"},
     87,
     -1,
     true,
     true},
    {"kill -9 between the teacher's download and grade",
     {"push", "S get", "S done 2", "T get", "kill", "T grade 1 87", "S tick 3"},
     87,
     -1,
     true,
     true},
    {"both grade one row, the student first: the teacher's grade stands",
     {"push", "S get", "T get", "S grade 1 75", "T grade 1 87"},
     87,
     -1,
     false,
     false},
    {"both grade one row, the teacher first: the teacher's grade stands",
     {"push", "S get", "T get", "T grade 1 87", "S grade 1 75"},
     87,
     -1,
     false,
     false},
    {"a grade changed by the student after it had the teacher's",
     {"push", "S get", "T get", "T grade 1 87", "S get", "S grade 1 60"},
     60,
     -1,
     false,
     false},
};

}  // namespace

TEST_F(SharedCourses, EveryOrderOfTheWritesKeepsBothWritersChanges) {
  for (const Order& order : kOrders) {
    SCOPED_TRACE(order.name);
    // Each order on a file of its own name would need its own account; the
    // file is removed and the clients forget their copies instead.
    ASSERT_EQ(s.postFields(kSync, {{"action", "remove"}, {"url", student.address + "/" + kFile}}),
              "REMOVED:" + kFile);
    teacher.local = Json();
    student.local = Json();
    for (const std::string& what : order.steps) {
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(step(what));
    }
    Json file = stored();
    EXPECT_EQ(field(file, 0, kGrade).get<double>(), order.grade1);
    EXPECT_EQ(field(file, 1, kGrade).get<double>(), order.grade2);
    EXPECT_EQ(field(file, 1, kProgress).get<std::string>(), order.done2 ? "ticked" : "unticked");
    EXPECT_EQ(field(file, 1, kDoneDate).get<double>(), order.done2 ? 46010.5 : -1);
    EXPECT_EQ(field(file, 2, kProgress).get<std::string>(), order.ticked3 ? "ticked" : "unticked");
    EXPECT_EQ(field(file, 2, kGrade).get<double>(), -1);
    EXPECT_EQ(file["settings"]["main"][0], "Chemistry");
    EXPECT_EQ(file["content"].size(), 3u);
    for (const auto& [key, value] : file["content"].items()) EXPECT_EQ(value.size(), 14u);
    // Both programs take the stored file at their next download: it is
    // stamped newer than either copy whenever it differs from them.
    get(teacher);
    get(student);
    EXPECT_EQ(tovarin::server::courseDistance(teacher.local, file), 0u);
    EXPECT_EQ(tovarin::server::courseDistance(student.local, file), 0u);
  }
}

TEST_F(SharedCourses, ALongSessionOfTheStudentStillMergesTheTeachersOldCopy) {
  // The marking view stays open (its copy downloaded once) while the student
  // saves many times: the copy the teacher had is still known.
  step("push");
  step("S get");
  step("T get");
  for (int i = 0; i < 30; ++i) {
    replan(student);
    put(student);
  }
  step("S done 2");
  step("T grade 1 87");
  Json file = stored();
  EXPECT_EQ(field(file, 0, kGrade).get<double>(), 87);
  EXPECT_EQ(field(file, 1, kProgress), "ticked");
  EXPECT_EQ(field(file, 0, kPlanned), field(student.local, 0, kPlanned));
  auto store = s.openStore();
  const auto copies = store->fileCopies(store->findAccount("kid@x.com")->id, kFile);
  EXPECT_LE(copies.size(), 2 * tovarin::server::kCopiesPerSide + 3);
}

TEST_F(SharedCourses, TheStudentsOlderUploadIsKeptOutAsBefore) {
  step("push");
  step("S get");
  step("S done 2");
  Json older = student.local;
  older["sync_time"] = Json::array({clock_ - 5});
  field(older, 1, kProgress) = "unticked";
  EXPECT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", student.address + "/" + kFile},
                                 {"text", escapeText(older.dump())}}),
            "UPLOADED:ERROR a newer copy of " + kFile + " is stored");
  Json file = stored();
  EXPECT_EQ(field(file, 1, kProgress), "ticked");
}

TEST_F(SharedCourses, OtherFilesAndAccountsWithoutATeacherKeepTheStampRule) {
  // A linked student's preferences: the newer stamp wins whole, whoever sent it.
  const auto upload = [&](const std::string& address, const std::string& file,
                          const std::string& text) {
    return s.postFields(
        kSync, {{"action", "upload"}, {"url", address + "/" + file}, {"text", escapeText(text)}});
  };
  EXPECT_EQ(upload(teacher.address, "view.info", R"({"sync_time":[300],"a":1,"b":1})"),
            "UPLOADED:view.info");
  EXPECT_EQ(upload(student.address, "view.info", R"({"sync_time":[200],"a":2,"b":1})"),
            "UPLOADED:ERROR a newer copy of view.info is stored");
  EXPECT_EQ(upload(student.address, "view.info", R"({"sync_time":[400],"a":1,"b":2})"),
            "UPLOADED:view.info");
  auto r = s.get("/php/hidden/accounts/" + student.address + "/view.info");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"sync_time":[400],"a":1,"b":2})");

  // An account without a teacher: its own course files are replaced whole.
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  Json course = pushedCourse();
  EXPECT_EQ(upload("ann@x.com(secret1)", kFile, course.dump()), "UPLOADED:" + kFile);
  Json other = course;
  other["sync_time"] = Json::array({202600000100LL});
  field(other, 0, kGrade) = 50;
  field(other, 1, kProgress) = "ticked";
  EXPECT_EQ(upload("ann@x.com(secret1)", kFile, other.dump()), "UPLOADED:" + kFile);
  r = s.get("/php/hidden/accounts/ann@x.com(secret1)/" + kFile);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, other.dump());
  auto store = s.openStore();
  EXPECT_TRUE(store->fileCopies(store->findAccount("ann@x.com")->id, kFile).empty());
}

TEST_F(SharedCourses, AMergedStudentCopyIsAskedForByItsFileAlone) {
  step("push");
  step("S get");
  step("T get");
  step("T grade 1 87");
  // The student's program, its copy from before the grade, completes row 2:
  // put() follows the reply's download and checks the copy it takes.
  field(student.local, 1, kProgress) = "ticked";
  clock_ += 10;
  student.local["sync_time"] = Json::array({clock_});
  const std::string sent = student.local.dump();
  EXPECT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", student.address + "/" + kFile},
                                 {"text", escapeText(sent)}}),
            mergedReply(student));
  // The download of a file address lists that file and no other of the
  // account; a file it does not hold lists nothing; a wrong password none.
  ASSERT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", student.address + "/view.info"},
                                 {"text", escapeText(R"({"sync_time":[1]})")}}),
            "UPLOADED:view.info");
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", student.address + "/" + kFile}}),
            "DOWNLOAD:" + kFile + ",");
  EXPECT_EQ(
      s.postFields(kSync, {{"action", "download"}, {"url", student.address + "/none.course"}}),
      "DOWNLOAD:");
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", "kid@x.com(wrong)/" + kFile}}),
            "SYNC:NO ACCOUNT");
  const std::string listed =
      s.postFields(kSync, {{"action", "download"}, {"url", student.address}});
  EXPECT_NE(listed.find(kFile + ","), std::string::npos) << listed;
  EXPECT_NE(listed.find("view.info,"), std::string::npos) << listed;
  // What the program downloads holds the grade and the completion, stamped
  // newer than the copy it sent.
  auto r = s.get("/php/hidden/accounts/" + student.address + "/" + kFile);
  ASSERT_TRUE(r);
  Json served = Json::parse(r->body);
  EXPECT_EQ(field(served, 0, kGrade).get<double>(), 87);
  EXPECT_EQ(field(served, 1, kProgress), "ticked");
  EXPECT_GT(stampOf(served), clock_);
  // The teacher's merged write is answered as before.
  field(teacher.local, 1, kGrade) = 90;
  clock_ += 10;
  teacher.local["sync_time"] = Json::array({clock_});
  EXPECT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", teacher.address + "/" + kFile},
                                 {"text", escapeText(teacher.local.dump())}}),
            "UPLOADED:" + kFile);
}

TEST_F(SharedCourses, AnUploadThatMergesToItselfIsStoredByteForByte) {
  step("push");
  step("S get");
  step("S done 2");
  auto r = s.get("/php/hidden/accounts/" + student.address + "/" + kFile);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, student.local.dump());
}

TEST_F(SharedCourses, AGradeLandsInTheRightFieldOfAnOlderShorterRow) {
  // A file of rows of nine values (the grade is their value 8): the teacher's
  // program writes its rows as fourteen values, with the grade at 9.
  Json old = Json::object();
  old["sync_time"] = Json::array({202600000000LL});
  old["content"] = Json::object();
  for (int i = 0; i < 2; ++i)
    old["content"][std::to_string(i)] =
        Json::array({"Essay", "", 30, 46010, 1, "unticked", -1, "", -1});
  old["settings"] = {{"main", Json::array({"English", "", 46000, 46030, 1, "manual", 3})}};
  teacher.local = old;
  put(teacher);
  step("S get");
  step("T get");
  // The student's program ticks row 2 in the old form...
  student.local["content"]["1"][5] = "ticked";
  put(student);
  // ...and the teacher's grades row 1 in the new.
  Json graded = teacher.local;
  for (int i = 0; i < 2; ++i) {
    Json r9 = graded["content"][std::to_string(i)];
    graded["content"][std::to_string(i)] =
        Json::array({r9[0], r9[1], r9[2], r9[3], r9[4], r9[5], r9[6], 0, r9[7], r9[8],
                     "2F01000000000000", 0, 0, 0});
  }
  graded["content"]["0"][kGrade] = 70;
  teacher.local = graded;
  put(teacher);
  Json file = stored();
  EXPECT_EQ(field(file, 0, kGrade).get<double>(), 70);
  EXPECT_EQ(field(file, 1, kProgress), "ticked");
  EXPECT_EQ(field(file, 1, kGrade).get<double>(), -1);
  EXPECT_EQ(file["content"]["1"].size(), 14u);
}

TEST(CourseMerge, RowsAddedByOneSideStayAndAreNumberedWithoutGaps) {
  using tovarin::server::mergeCourse;
  using tovarin::server::Side;
  Json base = pushedCourse();
  Json student = base;
  field(student, 0, kProgress) = "ticked";
  Json teacher = base;
  teacher["content"]["3"] = row("Extra", 46020);
  field(teacher, 1, kGrade) = 80;
  const Json merged = mergeCourse(base, teacher, student, Side::Teacher);
  ASSERT_EQ(merged["content"].size(), 4u);
  EXPECT_EQ(merged["content"]["3"][0], "Extra");
  EXPECT_EQ(merged["content"]["0"][kProgress], "ticked");
  EXPECT_EQ(merged["content"]["1"][kGrade], 80);
  // A student's change to a course field and the teacher's to the same one:
  // the student's stands (everything but the grade is the student's).
  Json renamedByStudent = base;
  renamedByStudent["settings"]["main"][0] = "Chem";
  Json renamedByTeacher = base;
  renamedByTeacher["settings"]["main"][0] = "Chemistry II";
  EXPECT_EQ(
      mergeCourse(base, renamedByTeacher, renamedByStudent, Side::Teacher)["settings"]["main"][0],
      "Chem");
  EXPECT_EQ(
      mergeCourse(base, renamedByStudent, renamedByTeacher, Side::Student)["settings"]["main"][0],
      "Chem");
}
