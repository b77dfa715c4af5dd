// The course merge on its own: rows paired by what they hold, so that a row
// one side deleted, inserted or dragged leaves every write of the other side
// on the row it was made on; what cannot be paired with certainty keeps
// both sides' writes and is said.
#include "server/CourseMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using tovarin::server::CourseJson;
using tovarin::server::mergeCourse;
using tovarin::server::Side;
using Json = CourseJson;
using Rows = std::vector<Json>;

// Positions in the array that row() builds, where they start out as "unticked", -1, -1 and due -
// 1. The edits below write through these indexes, so a change to the layout in row() must be
// matched here.
constexpr int kProgress = 5, kDoneDate = 6, kGrade = 9, kPlanned = 11;

// A row as the programs write them; rows of one course differ in little
// but their name and due date, as generated ones do.
Json row(const std::string& name, double due) {
  // The planned date is derived from the due date: a row due 46010 is planned for 46009. Two rows
  // given the same name and due date therefore compare equal as whole arrays.
  return Json::array({name, "", 30, due, 1, "unticked", -1, 0, "", -1, "tasks", due - 1, 0, 0});
}

// Rows of one name are equal in every field.
Rows named(const std::vector<std::string>& names) {
  Rows rows;
  for (const std::string& name : names) {
    // The due date comes from the first place a name appears, not from the row's own place. For A,
    // Q, Q, B both Q rows get 46011 and B gets 46013, which is what makes the two Q rows
    // indistinguishable.
    const auto first = std::find(names.begin(), names.end(), name) - names.begin();
    rows.push_back(row(name, 46010 + static_cast<double>(first)));
  }
  return rows;
}

// Every document built here has the same stamp and settings, so base, stored and written copies
// differ only in their rows.
Json course(const Rows& rows) {
  Json c = Json::object();
  c["sync_time"] = Json::array({202600000000LL});
  c["share"] = Json::array({true});
  c["content"] = Json::object();
  for (std::size_t i = 0; i < rows.size(); ++i) c["content"][std::to_string(i)] = rows[i];
  c["settings"] = {{"main", Json::array({"Chemistry", "", 46000, 46030, 1, "manual", 3})}};
  return c;
}

Rows rowsOf(const Json& c) {
  Rows rows;
  // Looks rows up by number instead of iterating, because as text "10" sorts before "2". The keys
  // must run from 0 without a gap: the document is const, so a missing key cannot be created on
  // lookup.
  for (std::size_t i = 0; i < c["content"].size(); ++i)
    rows.push_back(c["content"][std::to_string(i)]);
  return rows;
}

void tick(Json& r) {
  r[kProgress] = "ticked";
  r[kDoneDate] = 46010.5;
}

// Changes a field in every row without any tick or grade, so a row touched only by this holds
// nothing that should save it from the other side's deletion.
void replan(Rows& rows) {
  for (Json& r : rows) r[kPlanned] = r[kPlanned].get<double>() + 100;
}

struct MergeCase {
  const char* name;
  std::vector<std::string> base;
  // What the stored copy's writer and the uploading writer did to the base.
  std::function<void(Rows&)> stored, written;
  // The side that made `written`; check() takes `stored` to be the opposite side's.
  Side writer;
  std::function<Rows(const Rows& base)> expected;
  // False is a requirement too: check() then fails if any doubt is reported.
  bool doubted = false;  // the log is told
};

// Takes the rows by value, so the base passed to `expected` stays whole and can still be read, as
// when a moved row is appended from it.
Rows erase(Rows rows, std::size_t at) {
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
  return rows;
}

const MergeCase kCases[] = {
    {"a row dragged by one side keeps the other's tick",
     {"A", "B", "C", "D", "E"},
     [](Rows& r) { std::swap(r[1], r[2]); },
     [](Rows& r) { tick(r[2]); },
     Side::Student,
     [](const Rows& b) {
       Rows r = b;
       tick(r[2]);
       // The tick is set before the swap so that it travels with C: the result is A, ticked C, B,
       // D, E.
       std::swap(r[1], r[2]);
       return r;
     }},
    {"a row dragged to the end keeps the other's grade",
     {"A", "B", "C", "D", "E"},
     [](Rows& r) {
       // Copied, not referenced, because the erase on the next line shifts the later rows into
       // this slot.
       const Json moved = r[1];
       r.erase(r.begin() + 1);
       r.push_back(moved);
     },
     [](Rows& r) { r[1][kGrade] = 80; },
     Side::Teacher,
     [](const Rows& b) {
       Rows r = erase(b, 1);
       r.push_back(b[1]);
       r.back()[kGrade] = 80;
       return r;
     }},
    {"a deleted row only re-planned by the other side is deleted",
     {"A", "B", "C", "D", "E"},
     [](Rows& r) { r.erase(r.begin() + 2); },
     [](Rows& r) { replan(r); },
     Side::Student,
     [](const Rows& b) {
       Rows r = erase(b, 2);
       replan(r);
       return r;
     }},
    {"a deleted row ticked by the other side is kept, and said",
     {"A", "B", "C", "D", "E"},
     [](Rows& r) { r.erase(r.begin() + 2); },
     [](Rows& r) { tick(r[2]); },
     Side::Student,
     [](const Rows& b) {
       // The stored copy is A, B, D, E, yet C must return at its old place with its tick, not at
       // the end.
       Rows r = b;
       tick(r[2]);
       return r;
     },
     true},
    {"a row the student deleted keeps the teacher's grade",
     {"A", "B", "C", "D", "E"},
     [](Rows& r) { r.erase(r.begin() + 4); },
     [](Rows& r) { r[4][kGrade] = 91; },
     Side::Teacher,
     [](const Rows& b) {
       Rows r = b;
       r[4][kGrade] = 91;
       return r;
     },
     true},
    {"a renamed row keeps the other's grade",
     {"A", "B", "C", "D", "E"},
     [](Rows& r) { r[2][0] = "C revised"; },
     [](Rows& r) { r[2][kGrade] = 75; },
     Side::Teacher,
     [](const Rows& b) {
       Rows r = b;
       // The result joins the two writes on one row: the name from the stored copy, the grade from
       // the upload. Failing to pair them would leave two rows or lose one write.
       r[2][0] = "C revised";
       r[2][kGrade] = 75;
       return r;
     },
     true},
    {"both sides insert the same row at one place: it is there once",
     {"A", "B", "C"},
     [](Rows& r) { r.insert(r.begin() + 2, row("New", 46020)); },
     [](Rows& r) {
       r.insert(r.begin() + 2, row("New", 46020));
       tick(r[0]);
     },
     Side::Student,
     [](const Rows& b) {
       Rows r = b;
       r.insert(r.begin() + 2, row("New", 46020));
       tick(r[0]);
       return r;
     }},
    {"each side inserts a row of its own: both are there",
     {"A", "B", "C"},
     [](Rows& r) { r.insert(r.begin() + 1, row("Theirs", 46020)); },
     [](Rows& r) { r.push_back(row("Mine", 46021)); },
     Side::Student,
     [](const Rows& b) {
       Rows r = b;
       r.insert(r.begin() + 1, row("Theirs", 46020));
       r.push_back(row("Mine", 46021));
       return r;
     }},
    {"both delete one row and each writes another",
     {"A", "B", "C", "D"},
     [](Rows& r) {
       r.erase(r.begin() + 1);
       r[2][kGrade] = 60;
     },
     [](Rows& r) {
       r.erase(r.begin() + 1);
       tick(r[0]);
     },
     Side::Student,
     [](const Rows& b) {
       Rows r = erase(b, 1);
       tick(r[0]);
       // Indexes here count after B is gone: in A, C, D the grade goes to D, which was row 3 of
       // the base.
       r[2][kGrade] = 60;
       return r;
     }},
    {"one of two equal rows deleted, the other side ticks the second: the tick stays",
     {"A", "Q", "Q", "B"},
     [](Rows& r) { r.erase(r.begin() + 1); },
     [](Rows& r) { tick(r[2]); },
     Side::Student,
     [](const Rows& b) {
       // Erasing either Q leaves the same A, Q, B, so the stored copy cannot show which one went.
       // Here and in the next case the surviving Q must carry the tick.
       Rows r = erase(b, 1);
       tick(r[1]);
       return r;
     }},
    {"one of two equal rows deleted, the other side ticks the first: the tick stays",
     {"A", "Q", "Q", "B"},
     [](Rows& r) { r.erase(r.begin() + 2); },
     [](Rows& r) { tick(r[1]); },
     Side::Student,
     [](const Rows& b) {
       Rows r = erase(b, 2);
       tick(r[1]);
       return r;
     }},
};

// A row made equal in every field to the one after it: the course editor's
// new row, named after its place, in front of an untouched one of that name.
const MergeCase kEqualRowCase = {
    "a new row equal to the one it pushes down: the tick stays on the old row, and it is said",
    {"Assignment 1", "Assignment 2", "Assignment 3"},
    [](Rows& r) { r.insert(r.begin() + 1, r[1]); },
    [](Rows& r) { tick(r[1]); },
    Side::Student,
    [](const Rows& b) {
      Rows r = b;
      r.insert(r.begin() + 1, b[1]);
      // The stored copy holds Assignment 1, 2, 2, 3. The tick was made on base row 1, which the
      // insertion pushed down to index 2.
      tick(r[2]);
      return r;
    },
    true};

void check(const MergeCase& c, bool storedFirst) {
  SCOPED_TRACE(std::string(c.name) + (storedFirst ? "" : " (the other order of arrival)"));
  const Rows baseRows = named(c.base);
  Rows stored = baseRows, written = baseRows;
  c.stored(stored);
  c.written(written);
  // Needed for the reversed order, where the stored copy is passed as the upload and the side
  // argument must name its writer.
  const Side other = c.writer == Side::Student ? Side::Teacher : Side::Student;
  std::vector<std::string> doubts;
  // Either copy may have reached the service first: the other is then
  // merged into it.
  const Json merged =
      storedFirst
          ? mergeCourse(course(baseRows), course(written), course(stored), c.writer, &doubts)
          : mergeCourse(course(baseRows), course(stored), course(written), other, &doubts);
  // The same expectation serves both orders, so the outcome may not depend on which copy arrived
  // first.
  const Rows expected = c.expected(baseRows);
  const Rows got = rowsOf(merged);
  // Stops this case before the loop could index past the shorter list; the caller still goes on to
  // the next case.
  ASSERT_EQ(got.size(), expected.size()) << merged["content"].dump();
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "row " << i;
  EXPECT_EQ(merged["settings"], course(baseRows)["settings"]);
  EXPECT_EQ(!doubts.empty(), c.doubted) << (doubts.empty() ? "" : doubts.front());
}

TEST(CourseMerge, RowsArePairedByWhatTheyHoldInEitherOrderOfArrival) {
  for (const MergeCase& c : kCases) {
    check(c, true);
    check(c, false);
  }
}

// Run in one order only, with the inserted row in the stored copy and the tick in the upload; the
// reverse order is not asserted.
TEST(CourseMerge, ANewRowEqualToItsNeighbourIsTakenAsComingBeforeIt) { check(kEqualRowCase, true); }

TEST(CourseMerge, TooManyRowsToWeighArePairedByPlaceAndSaid) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("Row " + std::to_string(i));
  const Rows base = named(names);
  // The stored copy keeps only the first 1000 of 3000 rows, and replan() then makes each of them
  // differ from its base row.
  Rows stored(base.begin(), base.begin() + 1000), written = base;
  replan(stored);
  tick(written[0]);
  std::vector<std::string> doubts;
  const Json merged =
      mergeCourse(course(base), course(written), course(stored), Side::Student, &doubts);
  EXPECT_FALSE(doubts.empty());
  const Rows got = rowsOf(merged);
  ASSERT_FALSE(got.empty());
  // Row 0 stands at the same place in all three copies, so pairing by place must still carry its
  // tick over. What becomes of the rows after it is not asserted.
  EXPECT_EQ(got[0][kProgress], "ticked");
}

}  // namespace
