// A teacher and a student writing one course file, against the real server:
// each write changes only what its writer changed, in whatever order the
// writes arrive, across kill -9 of the server between them; which fields are
// whose when both changed one; files and accounts outside that keep the
// stamp rule.
//
// The two clients behave as the application does: each keeps a local copy,
// takes a downloaded copy only when its stamp is greater (the newer-stamp
// rule of the downloads), and uploads its whole copy with a fresh stamp.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include "server/CourseMerge.h"
#include "server/Protocol.h"
#include "server/Store.h"
#include "shared/ContentDigest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

using tovarin::server::escapeText;
using tovarin::testing::ServerProcess;
using Json = tovarin::server::CourseJson;

namespace {

const std::string kFile = "c1.course";
constexpr int kDescription = 1, kProgress = 5, kDoneDate = 6, kDoneTime = 7, kGrade = 9,
              kPlanned = 11;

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
  // One side's program: its local copy of the course and how it reaches the
  // service. A program that names its base (as today's application does)
  // sends the digest of the copy it last exchanged with the service, that
  // copy whole when the service asks for it, and takes a served copy
  // whenever its own holds nothing unsent; one that does not (as programs
  // before it) takes a served copy only when its stamp is greater.
  struct Client {
    std::string address;
    Json local;  // null until it has a copy
    bool namesBase = false;
    std::string base;     // the bytes of the copy last exchanged with the service
    bool unsent = false;  // the local copy holds a change saved but not sent
    int refusals = 0;     // uploads the service answered by asking for the base
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1"));
    ASSERT_NO_FATAL_FAILURE(s.makeStudent("t@x.com", "teach1", "kid@x.com", &student.address));
    const std::string list = s.postFields(
        kStudents, {{"action", "download_student_files"}, {"account", "t@x.com(teach1)"}});
    teacher.address = "kid@x.com(" + credentialOf(list, "kid@x.com") + ")";
    ASSERT_NE(teacher.address, "kid@x.com()") << list;
    secondTeacher.address = teacher.address;
    secondStudent.address = student.address;
  }

  Client& who(const std::string& name) {
    if (name == "T") return teacher;
    if (name == "T2") return secondTeacher;
    if (name == "S2") return secondStudent;
    return student;
  }
  bool isStudent(const Client& c) const { return &c == &student || &c == &secondStudent; }

  // The upload's reply, the base sent whole when the service asks for it.
  std::string send(Client& c, const std::string& text) {
    std::vector<std::pair<std::string, std::string>> fields = {{"action", "upload"},
                                                               {"url", c.address + "/" + kFile},
                                                               {"text", escapeText(text)},
                                                               {"sync_id", "run"},
                                                               {"override", "true"}};
    if (c.namesBase && !c.base.empty())
      fields.emplace_back("base", tovarin::shared::contentDigest(c.base));
    std::string reply = s.postFields(kSync, fields);
    if (reply == "UPLOADED:BASE UNKNOWN " + kFile) {
      ++c.refusals;
      fields.emplace_back("base_text", escapeText(c.base));
      reply = s.postFields(kSync, fields);
    }
    return reply;
  }

  // Uploads the client's copy with a fresh stamp (the same one again with
  // sameSecond, as two programs saving within one second do).
  void put(Client& c, bool sameSecond = false) {
    stamp(c, sameSecond);
    sendLocal(c);
  }
  void stamp(Client& c, bool sameSecond) {
    if (!sameSecond) clock_ += 10;
    c.local["sync_time"] = Json::array({clock_});
  }
  // Uploads the local copy as it stands (a copy saved earlier keeps its stamp).
  void sendLocal(Client& c) {
    const std::string text = c.local.dump();
    const std::string reply = send(c, text);
    const bool acknowledged = reply == mergedReply(c) || reply == "UPLOADED:" + kFile;
    if (acknowledged) {
      c.base = text;
      c.unsent = false;
    }
    // A student's copy merged into something else (or stamped anew, newer
    // than the stored one) comes back at once: the reply asks the program to
    // download that one file, and it takes it.
    if (reply == mergedReply(c)) {
      EXPECT_TRUE(isStudent(c))
          << "the teacher's program reads the file again whenever it shows it";
      EXPECT_NE(stored().dump(), text) << "a reply for nothing merged";
      EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", c.address + "/" + kFile}}),
                "DOWNLOAD:" + kFile + ",");
      get(c);
      EXPECT_EQ(tovarin::server::courseDistance(stored(), c.local), 0u)
          << "the merged copy is the newer";
    } else {
      EXPECT_EQ(reply, "UPLOADED:" + kFile);
      if (isStudent(c)) {
        EXPECT_EQ(tovarin::server::courseDistance(stored(), c.local), 0u)
            << "merged without a word";
      }
    }
  }

  static std::string mergedReply(const Client& c) {
    return "SYNC:DOWNLOAD" + c.address + "/" + kFile + ",";
  }

  // Downloads the file and keeps it as the program would.
  void get(Client& c) {
    auto r = s.get("/php/hidden/accounts/" + c.address + "/" + kFile);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    Json served = Json::parse(r->body);
    if (c.namesBase) {
      // What the service holds now is newer than any copy exchanged before
      // it; a local copy with changes of its own stays until they are sent.
      if (!c.unsent && (c.base.empty() || stampOf(served) >= stampOf(Json::parse(c.base)))) {
        c.local = served;
        c.base = r->body;
      }
      return;
    }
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

  // Runs one step of an order: "push", "kill", then a program ("S", "T", or
  // a second program of either side, "S2", "T2") and what it does: "get",
  // "done 2", "tick 3", "untick 3", "grade 1 87", "clear 1" (no grade),
  // "note 2 text" (the description), "plan 5" (every row planned on day
  // 5, as both programs plan alike), "send" (a copy saved earlier). An edit
  // is saved and sent at once; "held" saves it only (the program is killed,
  // or its upload is late); "same second" saves it in the second of the
  // one before.
  void step(const std::string& what) {
    std::istringstream words(what);
    std::string name, verb;
    words >> name >> verb;
    if (name == "push") {
      teacher.local = pushedCourse();
      put(teacher);
      return;
    }
    if (name == "kill") {
      s.kill();
      s.start();
      return;
    }
    Client& c = who(name);
    if (verb == "get") {
      get(c);
      return;
    }
    if (verb == "send") {
      sendLocal(c);
      return;
    }
    int number = 0;
    words >> number;
    const int r = number - 1;
    if (verb == "done" || verb == "tick" || verb == "untick") {
      field(c.local, r, kProgress) = verb == "untick" ? "unticked" : "ticked";
      if (verb == "done") {
        field(c.local, r, kDoneDate) = 46010.5;
        field(c.local, r, kDoneTime) = 600;
      }
      if (!c.namesBase) replan(c);
    } else if (verb == "grade" || verb == "clear") {
      double grade = -1;
      if (verb == "grade") words >> grade;
      field(c.local, r, kGrade) = grade;
    } else if (verb == "note") {
      std::string note;
      words >> note;
      field(c.local, r, kDescription) = note;
    } else if (verb == "plan") {
      for (int i = 0; i < 3; ++i) field(c.local, i, kPlanned) = 46000 + number;
    } else {
      ADD_FAILURE() << "unknown step " << what;
      return;
    }
    std::string rest;
    std::getline(words, rest);
    stamp(c, rest.find("same second") != std::string::npos);
    if (rest.find("held") != std::string::npos) {
      c.unsent = true;
      return;
    }
    sendLocal(c);
  }

  ServerProcess s;
  Client teacher, student, secondTeacher, secondStudent;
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

namespace {

// A field of the stored file a case checks: row (from 1) and field.
struct Held {
  int row, field;
  Json value;
};

struct NamedBaseCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<Held> stored;
  bool refused = false;  // a program had to send its base whole
};

std::vector<std::string> repeated(std::vector<std::string> steps, int times,
                                  const std::vector<std::string>& more,
                                  const std::vector<std::string>& last) {
  for (int i = 0; i < times; ++i) steps.insert(steps.end(), more.begin(), more.end());
  steps.insert(steps.end(), last.begin(), last.end());
  return steps;
}

// Programs that name the copy their edits began from: every write that was
// acknowledged is in the stored file, whatever the order, whoever wrote it,
// however often a field went back to what it was.
const NamedBaseCase kNamedBaseCases[] = {
    {"the student unticks: the untick is kept",
     {"push", "S get", "S tick 2", "S untick 2"},
     {{2, kProgress, "unticked"}}},
    {"the student unticks after the teacher graded from an old copy",
     {"push", "S get", "T get", "S tick 2", "T grade 1 87", "S untick 2"},
     {{2, kProgress, "unticked"}, {1, kGrade, 87}}},
    {"the teacher's grade is cleared while the student works",
     {"push", "T get", "S get", "T grade 1 87", "S tick 3", "T clear 1"},
     {{1, kGrade, -1}, {3, kProgress, "ticked"}}},
    {"a grade goes 87, 90, 87",
     {"push", "T get", "S get", "T grade 1 87", "S tick 2", "T grade 1 90", "T grade 1 87"},
     {{1, kGrade, 87}, {2, kProgress, "ticked"}}},
    {"the student's note goes a, b, a while the teacher grades",
     {"push", "S get", "T get", "S note 1 a", "T grade 2 70", "S note 1 b", "S note 1 a"},
     {{1, kDescription, "a"}, {2, kGrade, 70}}},
    {"both programs plan alike, the student ticks, then the teacher grades from its own copy",
     {"push", "S get", "T get", "T grade 3 70 held", "S plan 5", "S tick 1", "T get", "T plan 5",
      "T grade 2 87"},
     {{1, kProgress, "ticked"}, {2, kGrade, 87}, {3, kGrade, 70}, {1, kPlanned, 46005}}},
    {"both programs plan alike, the teacher grades, then the student ticks from its old copy",
     {"push", "S get", "T get", "S plan 5", "T plan 5", "T grade 2 87", "S tick 1"},
     {{1, kProgress, "ticked"}, {2, kGrade, 87}, {1, kPlanned, 46005}}},
    {"the teacher on two computers: the later save arrives first",
     {"push", "T get", "T2 get", "T2 grade 2 80 held", "T grade 1 87", "T2 send"},
     {{1, kGrade, 87}, {2, kGrade, 80}}},
    {"the teacher on two computers, both in one second",
     {"push", "T get", "T2 get", "T grade 1 87", "T2 grade 2 80 same second"},
     {{1, kGrade, 87}, {2, kGrade, 80}}},
    {"the student on two computers: the later save arrives first",
     {"push", "S get", "S2 get", "S2 note 2 b held", "S tick 1", "S2 send"},
     {{1, kProgress, "ticked"}, {2, kDescription, "b"}}},
    {"the student on two computers puts a tick back that the other made",
     {"push", "S get", "S2 get", "S tick 1", "S2 get", "S2 untick 1", "S tick 3"},
     {{1, kProgress, "unticked"}, {3, kProgress, "ticked"}}},
    {"both grade one row: the teacher's grade stands",
     {"push", "S get", "T get", "T grade 1 87", "S grade 1 75"},
     {{1, kGrade, 87}}},
    {"the teacher downloads between the student's tick and untick",
     {"push", "S get", "S tick 2", "T get", "T grade 1 87", "S untick 2"},
     {{1, kGrade, 87}, {2, kProgress, "unticked"}}},
    {"kill -9 between every write",
     {"push", "kill", "S get", "T get", "kill", "S tick 2", "kill", "T grade 1 87", "kill",
      "S untick 2", "kill", "T clear 1", "kill"},
     {{1, kGrade, -1}, {2, kProgress, "unticked"}}},
    {"kill -9 while a save waits to be sent",
     {"push", "S get", "T get", "T grade 1 87 held", "kill", "S tick 2", "kill", "T send"},
     {{1, kGrade, 87}, {2, kProgress, "ticked"}}},
    {"a base the service no longer holds is sent whole",
     repeated({"push", "S get", "S2 get", "T get", "S2 note 2 b held"}, 6,
              {"S tick 1", "T grade 3 60", "S untick 1", "T clear 3"}, {"S2 send"}),
     {{1, kProgress, "unticked"}, {2, kDescription, "b"}, {3, kGrade, -1}},
     true},
};

}  // namespace

TEST_F(SharedCourses, ProgramsNamingTheirBaseKeepEveryAcknowledgedWrite) {
  for (const NamedBaseCase& c : kNamedBaseCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(s.postFields(kSync, {{"action", "remove"}, {"url", student.address + "/" + kFile}}),
              "REMOVED:" + kFile);
    for (Client* program : {&teacher, &student, &secondTeacher, &secondStudent}) {
      const std::string address = program->address;
      *program = Client{};
      program->address = address;
      program->namesBase = true;
    }
    for (const std::string& what : c.steps) {
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(step(what));
    }
    Json file = stored();
    for (const Held& h : c.stored) {
      SCOPED_TRACE("row " + std::to_string(h.row) + " field " + std::to_string(h.field));
      EXPECT_EQ(field(file, h.row - 1, h.field), h.value);
    }
    EXPECT_EQ(file["settings"]["main"][0], "Chemistry");
    EXPECT_EQ(file["content"].size(), 3u);
    int refusals = 0;
    for (Client* program : {&teacher, &student, &secondTeacher, &secondStudent}) {
      refusals += program->refusals;
      // Every program holds the stored file at its next download.
      if (program->local.is_null()) continue;
      get(*program);
      EXPECT_EQ(tovarin::server::courseDistance(program->local, file), 0u) << program->address;
    }
    EXPECT_EQ(refusals > 0, c.refused);
  }
}

TEST_F(SharedCourses, AnUnknownBaseStoresNothingUntilTheBaseIsSentWhole) {
  student.namesBase = teacher.namesBase = true;
  step("push");
  step("S get");
  step("T get");
  step("T grade 1 87");
  const Json before = stored();
  field(student.local, 1, kProgress) = "ticked";
  stamp(student, false);
  const Json notHeld = Json::parse(student.base);
  std::vector<std::pair<std::string, std::string>> fields = {
      {"action", "upload"},
      {"url", student.address + "/" + kFile},
      {"text", escapeText(student.local.dump())},
      {"base", tovarin::shared::contentDigest("a copy the service never had")}};
  EXPECT_EQ(s.postFields(kSync, fields), "UPLOADED:BASE UNKNOWN " + kFile);
  EXPECT_EQ(stored(), before);
  // The copy sent whole is the base, whatever digest is named beside it.
  fields.emplace_back("base_text", escapeText(notHeld.dump()));
  EXPECT_EQ(s.postFields(kSync, fields), mergedReply(student));
  Json file = stored();
  EXPECT_EQ(field(file, 0, kGrade).get<double>(), 87);
  EXPECT_EQ(field(file, 1, kProgress), "ticked");
  // A base sent whole that is no course document leaves the base guessed.
  field(student.local, 2, kProgress) = "ticked";
  stamp(student, false);
  EXPECT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", student.address + "/" + kFile},
                                 {"text", escapeText(student.local.dump())},
                                 {"base_text", escapeText("not a course")}}),
            mergedReply(student));
  file = stored();
  EXPECT_EQ(field(file, 0, kGrade).get<double>(), 87);
  EXPECT_EQ(field(file, 2, kProgress), "ticked");
}

namespace {

// One program deletes or inserts rows; the other, from the copy it had
// before, writes rows before and after them. The rows are given as the
// edited copy holds them: "3" is row 3 of the copy both had, "+" a new row
// as the course editor makes it (named after its place, so often after a
// row that is still there) and "+Quiz" a new row of that name.
struct RowsCase {
  const char* name;
  std::string editor;         // "T" or "S": the program that deletes or inserts
  std::string edit;           // the rows after its edit
  std::vector<int> written;   // the rows the other program ticks (or grades)
  bool replans = false;       // the student's program also re-plans every row
  std::string expected = {};  // the stored rows at the end, when not the edit's
  bool said = false;          // the service's log says what it kept
};

const RowsCase kRowsCases[] = {
    {"the teacher deletes the first row", "T", "2 3 4 5", {2, 4}},
    {"the teacher deletes a middle row", "T", "1 2 4 5", {2, 4, 5}, true},
    {"the teacher deletes the last row", "T", "1 2 3 4", {1, 4}},
    {"the teacher deletes two rows", "T", "1 3 5", {1, 3, 5}, true},
    {"the teacher inserts a first row", "T", "+ 1 2 3 4 5", {1, 3}},
    {"the teacher inserts a row in the middle", "T", "1 2 + 3 4 5", {2, 3, 4}},
    {"the teacher inserts a last row", "T", "1 2 3 4 5 +", {4, 5}, true},
    {"the teacher pushes the course again without a row and with a new one",
     "T",
     "1 3 4 5 +Quiz",
     {1, 4},
     true},
    {"the student deletes the first row", "S", "2 3 4 5", {1, 3}, false, "1 2 3 4 5", true},
    {"the student deletes a middle row", "S", "1 2 4 5", {2, 4}},
    {"the student deletes two rows", "S", "1 3 5", {1, 5}},
    {"the student inserts a row in the middle", "S", "1 2 + 3 4 5", {2, 3}},
    {"the student inserts a last row", "S", "1 2 3 4 5 +", {1, 5}},
    {"a row the teacher deleted and the student ticked is kept",
     "T",
     "1 2 4 5",
     {3, 4},
     false,
     "1 2 3 4 5",
     true},
};

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The course as the teacher pushes it: five assignments alike but for
// their names and due dates, nothing done.
Json fiveRowCourse() {
  Json course = pushedCourse();
  course["content"] = Json::object();
  for (int i = 0; i < 5; ++i)
    course["content"][std::to_string(i)] = row("Assignment " + std::to_string(i + 1), 46010 + i);
  return course;
}

// The rows of `spec` made from `from`, each base row through `write`.
Json rowsAs(const std::string& spec, const Json& from,
            const std::function<void(Json&, int)>& write) {
  Json rows = Json::object();
  for (const std::string& w : words(spec)) {
    const std::size_t place = rows.size();
    Json r;
    if (w[0] == '+') {
      // A new row as the course editor makes it.
      const std::string name =
          w.size() > 1 ? w.substr(1) : "Assignment " + std::to_string(place + 1);
      r = Json::array({name, "", 30, -1, 1, "unticked", -1, 0, "", -1, "tasks", 0, 0, 0});
    } else {
      const int number = std::stoi(w);
      r = from["content"][std::to_string(number - 1)];
      write(r, number);
    }
    rows[std::to_string(place)] = r;
  }
  return rows;
}

}  // namespace

TEST_F(SharedCourses, ADeletedOrInsertedRowLeavesEveryWriteOnItsOwnRow) {
  for (const RowsCase& c : kRowsCases) {
    for (const bool editFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (editFirst ? ", the edit first" : ", the writes first"));
      ASSERT_EQ(s.postFields(kSync, {{"action", "remove"}, {"url", student.address + "/" + kFile}}),
                "REMOVED:" + kFile);
      for (Client* program : {&teacher, &student}) {
        const std::string address = program->address;
        *program = Client{};
        program->address = address;
        program->namesBase = true;
      }
      teacher.local = fiveRowCourse();
      put(teacher);
      get(student);
      get(teacher);
      const Json pushed = teacher.local;
      Client& editor = who(c.editor);
      Client& writer = c.editor == "T" ? student : teacher;
      // The other program's writes: a tick by the student (with the plan of
      // every row moved when it re-plans), a grade by the teacher.
      const auto write = [&](Json& r, int number) {
        const bool written = std::count(c.written.begin(), c.written.end(), number) > 0;
        if (&writer == &student) {
          if (written) {
            r[kProgress] = "ticked";
            r[kDoneDate] = 46010.5;
            r[kDoneTime] = 600;
          }
          if (c.replans) r[kPlanned] = r[kPlanned].get<double>() + 100;
        } else if (written) {
          r[kGrade] = 80 + number;
        }
      };
      Json edited = editor.local;
      edited["content"] = rowsAs(c.edit, pushed, [](Json&, int) {});
      Json written = writer.local;
      for (int number = 1; number <= 5; ++number)
        write(written["content"][std::to_string(number - 1)], number);
      const std::size_t logBefore = tovarin::testing::readFile(s.logPath()).size();
      if (editFirst) {
        editor.local = edited;
        put(editor);
        s.kill();
        s.start();
        writer.local = written;
        put(writer);
      } else {
        writer.local = written;
        put(writer);
        s.kill();
        s.start();
        editor.local = edited;
        put(editor);
      }
      const Json file = stored();
      const Json expected = rowsAs(c.expected.empty() ? c.edit : c.expected, pushed, write);
      ASSERT_EQ(file["content"].size(), expected.size()) << file["content"].dump();
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(file["content"][std::to_string(i)], expected[std::to_string(i)])
            << "row " << i + 1;
      }
      EXPECT_EQ(file["settings"], pushed["settings"]);
      EXPECT_EQ(file["share"], pushed["share"]);
      // Both programs hold the stored file at their next download.
      get(teacher);
      get(student);
      EXPECT_EQ(tovarin::server::courseDistance(teacher.local, file), 0u);
      EXPECT_EQ(tovarin::server::courseDistance(student.local, file), 0u);
      if (c.said) {
        EXPECT_TRUE(tovarin::testing::waitUntil([&] {
          return tovarin::testing::readFile(s.logPath())
                     .find("merged " + kFile + " of kid@x.com: row ", logBefore) !=
                 std::string::npos;
        })) << tovarin::testing::readFile(s.logPath()).substr(logBefore);
      }
    }
  }
}

TEST_F(SharedCourses, ADemotedTeachersLinkCredentialsAreRefused) {
  step("push");
  const auto list = [&] {
    return s.postFields(kStudents,
                        {{"action", "download_student_files"}, {"account", "t@x.com(teach1)"}});
  };
  const auto upload = [&](const std::string& address, long long stamp) {
    Json course = pushedCourse();
    course["sync_time"] = Json::array({stamp});
    return s.postFields(kSync, {{"action", "upload"},
                                {"url", address + "/" + kFile},
                                {"text", escapeText(course.dump())}});
  };
  std::string output;
  ASSERT_EQ(s.runCommand({"admin", "make-student", "t@x.com"}, &output), 0) << output;
  EXPECT_EQ(list(), "DOWNLOAD_STUDENT_FILES:");
  EXPECT_EQ(upload(teacher.address, 202600000500LL), "SYNC:NO ACCOUNT");
  auto r = s.get("/php/hidden/accounts/" + teacher.address + "/" + kFile);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(s.postFields(kStudents, {{"action", "remove_student"},
                                     {"teacher_url", "t@x.com(teach1)"},
                                     {"student_url", teacher.address}}),
            "ERROR:STUDENT");
  // The student's own password still opens the account, whose course files
  // now follow the stamp rule alone.
  EXPECT_EQ(upload(student.address, 202600000600LL), "UPLOADED:" + kFile);
  EXPECT_EQ(stampOf(stored()), 202600000600LL);
  // Made a teacher again, the links work as before.
  ASSERT_EQ(s.runCommand({"admin", "make-teacher", "t@x.com"}, &output), 0) << output;
  EXPECT_NE(list().find("kid@x.com(" + credentialOf(list(), "kid@x.com") + "):"),
            std::string::npos);
  EXPECT_EQ(teacher.address, "kid@x.com(" + credentialOf(list(), "kid@x.com") + ")");
  r = s.get("/php/hidden/accounts/" + teacher.address + "/" + kFile);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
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

// Both sides writing at once, each upload one change from the copy pushed
// first: every acknowledged change is in the stored file however the writes
// met. (A store may decide a merge from a read of the file and store it only
// if nothing wrote the file meanwhile; a lost write shows here.)
TEST_F(SharedCourses, WritesSentAtOnceByBothSidesAllLand) {
  constexpr int kRows = 16;
  Json pushed = pushedCourse();
  for (int i = 3; i < kRows; ++i) pushed["content"][std::to_string(i)] = row("More", 46013 + i);
  teacher.local = pushed;
  put(teacher);
  const std::string base = Json(stored()).dump();
  auto writes = [&](const Client& c, int k, const Json& value, const std::string& from) {
    tovarin::testing::RawConnection connection(s.port(), from);
    std::vector<std::string> replies;
    for (int i = 0; i < kRows; ++i) {
      Json changed = Json::parse(base);
      field(changed, i, k) = value;
      changed["sync_time"] = Json::array({202600000100LL + i});
      const std::string body =
          "action=upload&url=" + c.address + "/" + kFile + "&text=" + escapeText(changed.dump()) +
          "&base_text=" + escapeText(base) + "&key=" + tovarin::testing::accessKey();
      if (!connection.send(tovarin::testing::rawPost(kSync, body))) break;
      replies.push_back(tovarin::testing::bodyOf(connection.readReply()));
    }
    return replies;
  };
  std::vector<std::string> graded, ticked;
  std::thread teacherWrites([&] { graded = writes(teacher, kGrade, Json(80), "127.0.0.20"); });
  std::thread studentWrites(
      [&] { ticked = writes(student, kProgress, Json("ticked"), "127.0.0.21"); });
  teacherWrites.join();
  studentWrites.join();
  ASSERT_EQ(graded.size(), static_cast<std::size_t>(kRows));
  ASSERT_EQ(ticked.size(), static_cast<std::size_t>(kRows));
  for (const std::string& reply : graded) EXPECT_EQ(reply, "UPLOADED:" + kFile);
  for (const std::string& reply : ticked)
    EXPECT_TRUE(reply == "UPLOADED:" + kFile || reply == mergedReply(student)) << reply;
  Json file = stored();
  for (int i = 0; i < kRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(field(file, i, kGrade), 80);
    EXPECT_EQ(field(file, i, kProgress), "ticked");
  }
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
