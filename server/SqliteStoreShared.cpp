// The store's tables for what accounts share: teacher-student links, the
// course library with its audit trail, public calendars and crash reports.
#include "server/SqliteStore.h"

#include "server/Protocol.h"

#include <sodium.h>

namespace tovarin::server {
namespace {

// Columns are read by position, so every SELECT handed to readLinks must list teacher id, student
// id, student name, created flag and nonce in exactly this order.
Store::StudentLink readLink(Statement& s) {
  Store::StudentLink link;
  link.teacherId = s.columnInt(0);
  link.studentId = s.columnInt(1);
  link.studentName = s.columnText(2);
  link.createdStudent = s.columnInt(3) != 0;
  link.nonce = s.columnText(4);
  return link;
}

// The links one statement picks by an account id, in its order.
std::vector<Store::StudentLink> readLinks(Connection& c, const char* sql, std::int64_t accountId) {
  Statement s = c.prepare(sql);
  s.bind(1, accountId);
  std::vector<Store::StudentLink> out;
  while (s.step()) out.push_back(readLink(s));
  return out;
}

// Runs on the caller's connection inside the caller's open transaction, so the audit row and the
// library change it describes are committed or rolled back together.
void audit(Connection& c, std::string_view courseId, std::string_view action,
           std::string_view owner, const std::string& remote, std::int64_t now) {
  c.prepare(
       "INSERT INTO library_audit(course_id, action, owner, remote, time) VALUES(?1, ?2, ?3, ?4, "
       "?5)")
      .bind(1, courseId)
      .bind(2, action)
      .bind(3, owner)
      .bind(4, remote)
      .bind(5, now)
      .run();
}

}  // namespace

// The account and its link are written in one transaction, so a failure while inserting the link
// also takes back the account. When the name is taken, nothing is linked and the result is false.
bool SqliteStore::createStudent(const NewAccount& student, std::int64_t teacherId,
                                std::string_view nonce, std::int64_t now) {
  return transaction([&](Connection& c) {
    if (!insertAccountRow(c, student, now)) return false;
    // Has to be read before the next insert: the row added to links would replace the connection's
    // last insert id.
    const std::int64_t studentId = lastInsertRowId(c);
    c.prepare(
         "INSERT INTO links(teacher_id, student_id, created_student, nonce, created) VALUES(?1, "
         "?2, 1, ?3, ?4)")
        .bind(1, teacherId)
        .bind(2, studentId)
        .bind(3, nonce)
        .bind(4, now)
        .run();
    return true;
  });
}

// The second join on accounts keeps only links whose teacher account still has its teacher flag
// set; without the flag the list is empty although the rows remain in links.
std::vector<Store::StudentLink> SqliteStore::linksOfTeacher(std::int64_t teacherId) {
  Lease c = lease();
  return readLinks(
      *c,
      "SELECT l.teacher_id, l.student_id, a.name, l.created_student, l.nonce FROM links l "
      "JOIN accounts a ON a.id = l.student_id JOIN accounts t ON t.id = l.teacher_id AND t.teacher "
      "<> 0 "
      "WHERE l.teacher_id = ?1 ORDER BY a.name",
      teacherId);
}

// The name joined in is the student's own, as in linksOfTeacher, so every link returned here
// carries the same studentName. The teacher flag is checked here too, and no order is promised.
std::vector<Store::StudentLink> SqliteStore::linksOfStudent(std::int64_t studentId) {
  Lease c = lease();
  return readLinks(
      *c,
      "SELECT l.teacher_id, l.student_id, a.name, l.created_student, l.nonce FROM links l "
      "JOIN accounts a ON a.id = l.student_id JOIN accounts t ON t.id = l.teacher_id AND t.teacher "
      "<> 0 "
      "WHERE l.student_id = ?1",
      studentId);
}

// Removes only the link row; both accounts stay. A pair that isn't linked matches no row and
// passes silently.
void SqliteStore::unlink(std::int64_t teacherId, std::int64_t studentId) {
  transaction([&](Connection& c) {
    c.prepare("DELETE FROM links WHERE teacher_id = ?1 AND student_id = ?2")
        .bind(1, teacherId)
        .bind(2, studentId)
        .run();
  });
}

void SqliteStore::deleteAccount(std::int64_t accountId) {
  transaction([&](Connection& c) {
    // Files, links and reset tokens go with it (foreign keys cascade).
    c.prepare("DELETE FROM accounts WHERE id = ?1").bind(1, accountId).run();
  });
  // Comes after transaction() has returned, thus after the commit; if the delete throws, this is
  // skipped and no change is announced.
  changed(accountId);
}

// Three cases, decided by the row already stored: no row inserts and answers Added, a row of
// another owner answers Denied, and a row of the same owner is overwritten. The read and the write
// share one IMMEDIATE transaction, so no other writer can claim the course id in between.
Store::PublishResult SqliteStore::publishCourse(const Course& course, const std::string& remote,
                                                std::int64_t now) {
  return transaction([&](Connection& c) {
    std::optional<std::string> owner;
    bool deleted = false;
    {
      // The inner block ends the borrowed statement's life, which resets the query before the same
      // table is written.
      Statement s =
          c.prepare("SELECT owner, deleted IS NOT NULL FROM library WHERE course_id = ?1");
      s.bind(1, course.courseId);
      if (s.step()) {
        owner = s.columnText(0);
        deleted = s.columnInt(1) != 0;
      }
    }
    // Owners are compared in canonical form, so two spellings with the same canonical name count
    // as one owner. A removed course still has its owner here, so nobody else can take over its
    // id.
    if (owner && canonicalName(*owner) != canonicalName(course.owner)) {
      // The denial is returned rather than thrown, because a throw would roll back this audit row
      // along with the transaction.
      audit(c, course.courseId, "denied", course.owner, remote, now);
      return PublishResult::Denied;
    }
    if (!owner) {
      c.prepare(
           "INSERT INTO library(course_id, ag_id, owner, name, description, content, generator, "
           "published, updated) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)")
          .bind(1, course.courseId)
          .bind(2, course.agId)
          .bind(3, course.owner)
          .bind(4, course.name)
          .bind(5, course.description)
          .bindBlob(6, course.content)
          .bindBlob(7, course.generator)
          .bind(8, now)
          .run();
      audit(c, course.courseId, "publish", course.owner, remote, now);
      return PublishResult::Added;
    }
    // Leaves owner, published and downloads as they were: a course that comes back keeps its
    // download count and its old place in listCourses, which sorts by published. Clearing deleted
    // does nothing for a course that was not removed.
    c.prepare(
         "UPDATE library SET ag_id = ?2, name = ?3, description = ?4, content = ?5, generator = "
         "?6, updated = ?7, "
         "deleted = NULL WHERE course_id = ?1")
        .bind(1, course.courseId)
        .bind(2, course.agId)
        .bind(3, course.name)
        .bind(4, course.description)
        .bindBlob(5, course.content)
        .bindBlob(6, course.generator)
        .bind(7, now)
        .run();
    audit(c, course.courseId, deleted ? "republish" : "update", course.owner, remote, now);
    // A course its owner had removed comes back as a new entry of the library.
    return deleted ? PublishResult::Added : PublishResult::Updated;
  });
}

// Removed courses are found as well, with deleted set, so a caller that wants only listed ones
// must check that flag.
std::optional<Store::Course> SqliteStore::findCourse(std::string_view courseId) {
  Lease c = lease();
  Statement s = c->prepare(
      "SELECT course_id, ag_id, owner, name, description, content, generator, downloads, deleted "
      "IS NOT NULL "
      "FROM library WHERE course_id = ?1");
  s.bind(1, courseId);
  if (!s.step()) return std::nullopt;
  Course course;
  course.courseId = s.columnText(0);
  course.agId = s.columnText(1);
  course.owner = s.columnText(2);
  course.name = s.columnText(3);
  course.description = s.columnText(4);
  course.content = s.columnBlob(5);
  course.generator = s.columnBlob(6);
  course.downloads = s.columnInt(7);
  course.deleted = s.columnInt(8) != 0;
  return course;
}

// Leaves out the content and generator blobs and ag_id; those fields keep their defaults in the
// result, and findCourse reads them for a single course.
std::vector<Store::Course> SqliteStore::listCourses() {
  Lease c = lease();
  Statement s = c->prepare(
      "SELECT course_id, owner, name, description, downloads FROM library WHERE deleted IS NULL "
      "ORDER BY published, course_id");
  std::vector<Course> out;
  while (s.step()) {
    Course course;
    course.courseId = s.columnText(0);
    course.owner = s.columnText(1);
    course.name = s.columnText(2);
    course.description = s.columnText(3);
    course.downloads = s.columnInt(4);
    out.push_back(std::move(course));
  }
  return out;
}

bool SqliteStore::incrementDownloads(std::string_view courseId) {
  return transaction([&](Connection& c) {
    c.prepare(
         "UPDATE library SET downloads = downloads + 1 WHERE course_id = ?1 AND deleted IS NULL")
        .bind(1, courseId)
        .run();
    // Asks for the rows changed by the last statement on this connection, so nothing may run
    // between the update and this call. Zero means the course is unknown or removed.
    return changedRows(c) > 0;
  });
}

// Only marks the row with the time of removal, which is what lets restoreCourse or a later
// publishCourse bring it back. Deleting it a second time returns false, keeps the first time and
// adds no audit row.
bool SqliteStore::deleteCourse(std::string_view courseId, const std::string& remote,
                               std::int64_t now) {
  return transaction([&](Connection& c) {
    std::string owner;
    {
      Statement s = c.prepare("SELECT owner FROM library WHERE course_id = ?1 AND deleted IS NULL");
      s.bind(1, courseId);
      if (!s.step()) return false;
      owner = s.columnText(0);
    }
    c.prepare("UPDATE library SET deleted = ?2 WHERE course_id = ?1")
        .bind(1, courseId)
        .bind(2, now)
        .run();
    audit(c, courseId, "delete", owner, remote, now);
    return true;
  });
}

// The reverse of deleteCourse, false unless the course is currently removed. The time goes only to
// the audit row; updated is not touched.
bool SqliteStore::restoreCourse(std::string_view courseId, std::int64_t now) {
  return transaction([&](Connection& c) {
    std::string owner;
    {
      Statement s =
          c.prepare("SELECT owner FROM library WHERE course_id = ?1 AND deleted IS NOT NULL");
      s.bind(1, courseId);
      if (!s.step()) return false;
      owner = s.columnText(0);
    }
    c.prepare("UPDATE library SET deleted = NULL WHERE course_id = ?1").bind(1, courseId).run();
    audit(c, courseId, "restore", owner, "operator", now);
    return true;
  });
}

// Each call stores a fresh stamp, even for identical content, so a reader holding the earlier
// stamp fetches the text again.
void SqliteStore::putPublicCalendar(std::string_view userId, std::string_view content,
                                    std::int64_t now) {
  transaction([&](Connection& c) {
    c.prepare(
         "INSERT INTO public_calendars(user_id, content, updated, stamp) VALUES(?1, ?2, ?3, ?4) "
         "ON CONFLICT(user_id) DO UPDATE SET content = excluded.content, updated = "
         "excluded.updated, stamp = excluded.stamp")
        .bind(1, userId)
        .bindBlob(2, content)
        .bind(3, now)
        .bind(4, newContentStamp())
        .run();
  });
}

std::optional<Store::PublicCalendar> SqliteStore::getPublicCalendar(
    std::string_view userId, std::optional<std::int64_t> knownStamp) {
  Lease c = lease();
  // The text's overflow pages are read only when the stamp differs.
  Statement s = c->prepare(
      "SELECT stamp, CASE WHEN stamp = ?2 THEN NULL ELSE content END FROM public_calendars "
      "WHERE user_id = ?1");
  s.bind(1, userId);
  if (knownStamp) {
    s.bind(2, *knownStamp);
  } else {
    // A comparison with NULL is never true in SQL, so the CASE falls through to ELSE and returns
    // the content.
    s.bindNull(2);
  }
  if (!s.step()) return std::nullopt;
  PublicCalendar calendar;
  calendar.stamp = s.columnInt(0);
  // With stamp 7 known and 7 stored, only the stamp is filled in; with 9 stored, the content comes
  // too. No row at all gives nullopt, which is distinct from an unchanged calendar.
  if (!knownStamp || calendar.stamp != *knownStamp) calendar.content = s.columnBlob(1);
  return calendar;
}

// Inserts first and trims afterwards, so the new report counts towards the limit. A report
// received exactly at oldest stays. With ids 1 to 5 left and keep 3, the last delete removes 1 and
// 2.
void SqliteStore::addCrashReport(std::string_view text, std::int64_t now, std::int64_t oldest,
                                 std::int64_t keep) {
  transaction([&](Connection& c) {
    c.prepare("INSERT INTO crash_reports(text, received) VALUES(?1, ?2)")
        .bindBlob(1, text)
        .bind(2, now)
        .run();
    c.prepare("DELETE FROM crash_reports WHERE received < ?1").bind(1, oldest).run();
    c.prepare(
         "DELETE FROM crash_reports WHERE id NOT IN (SELECT id FROM crash_reports ORDER BY id DESC "
         "LIMIT ?1)")
        .bind(1, keep)
        .run();
  });
}

std::int64_t SqliteStore::crashReportCount() {
  Lease c = lease();
  Statement s = c->prepare("SELECT COUNT(*) FROM crash_reports");
  // COUNT(*) yields one row even for an empty table, so the result of step() needs no check.
  s.step();
  return s.columnInt(0);
}

// Creates the value on first use and returns the stored one from then on; bytes matters only at
// creation. Since the transaction takes the write lock before the read, two processes starting
// together can't each insert their own value.
std::string SqliteStore::secret(std::string_view name, std::size_t bytes) {
  return transaction([&](Connection& c) {
    {
      Statement s = c.prepare("SELECT value FROM meta WHERE name = ?1");
      s.bind(1, name);
      if (s.step()) return s.columnBlob(0);
    }
    std::string value(bytes, '\0');
    randombytes_buf(value.data(), value.size());
    c.prepare("INSERT INTO meta(name, value) VALUES(?1, ?2)")
        .bind(1, name)
        .bindBlob(2, value)
        .run();
    return value;
  });
}

}  // namespace tovarin::server
