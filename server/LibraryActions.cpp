// The published-course library. Its requests carry no password, so ids are
// bound to their first publisher, writes are throttled per address and per
// id, and removal only hides an entry (restorable, with an audit record).
#include "server/JsonMembers.h"
#include "server/Log.h"
#include "server/Service.h"

#include <ctime>

namespace tovarin::server {
namespace {

// Stands between content and generator in every download reply, so a changed value changes the
// reply format.
constexpr std::string_view kCourseSeparator = "KfAwJf[ZGGC_QNFR]";

// The size test must come first: the subtraction is unsigned and would wrap for a text shorter
// than the tail. Equal lengths can match, so ".ag" ends with ".ag".
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isCourseId(std::string_view id) {
  return fileNameProblem(id).empty() && endsWith(id, ".course");
}

}  // namespace

Reply Service::getLibrary(const FormBody&, const std::string&) {
  // Starts as an array so that an empty library is sent as [] and not as null.
  ServiceJson list = ServiceJson::array();
  for (const auto& course : store_->listCourses()) {
    ServiceJson entry;
    entry["course_name"] = course.name;  // escaped, as received at publication
    entry["downloads"] = course.downloads;
    entry["user"] = course.owner;
    entry["course_id"] = course.courseId;
    entry["course_description"] = course.description;
    list.push_back(std::move(entry));
  }
  ServiceJson reply;
  reply["courses"] = std::move(list);
  // Names and descriptions are kept as received and may hold invalid UTF-8. The replace handler
  // puts U+FFFD in its place, where the default handler would throw and lose the whole list.
  return text("LIBRARY:CONTENTS:" +
              reply.dump(-1, ' ', false, ServiceJson::error_handler_t::replace));
}

Reply Service::downloadCourse(const FormBody& body, const std::string&) {
  const std::string id = unescapeText(body.get("course_id").value_or(""));
  // The id is checked before the lookup, so a malformed one never reaches the store and gets the
  // same answer as an unknown or deleted course.
  const auto course = isCourseId(id) ? store_->findCourse(id) : std::nullopt;
  if (!course || course->deleted) return text("LIBRARY:NOTFOUND");
  // The separator is always there, also before an empty generator.
  std::string reply = "LIBRARY:DOWNLOAD:";
  reply += course->content;
  reply += kCourseSeparator;
  reply += course->generator;
  return text(std::move(reply));
}

Reply Service::incrementCourse(const FormBody& body, const std::string& remote) {
  const std::string id = unescapeText(body.get("course_id").value_or(""));
  // One download counted per address and course in a window.
  if (isCourseId(id) && openActionAllowed(remote, "count:" + remote + ":" + id) &&
      incrementsByAddress_.tryCount(remote + ":" + id)) {
    // The tests before this stop at the first failure, so a malformed id uses up no allowance
    // under either limit.
    store_->incrementDownloads(id);
  }
  // The reply is the same whether or not the download was counted.
  return text("LIBRARY:INCREMENTED");
}

Reply Service::courseStatus(const FormBody& body, const std::string&) {
  const std::string id = unescapeText(body.get("course_id").value_or(""));
  const auto course = isCourseId(id) ? store_->findCourse(id) : std::nullopt;
  return text(course && !course->deleted ? "LIBRARY:STATUS:TRUE" : "LIBRARY:STATUS:FALSE");
}

Reply Service::publishCourse(const FormBody& body, const std::string& remote) {
  Store::Course course;
  course.courseId = unescapeText(body.get("course_id").value_or(""));
  course.agId = unescapeText(body.get("ag_id").value_or(""));
  course.owner = unescapeText(body.get("account").value_or(""));
  course.name = std::string(body.get("course_name").value_or(""));
  course.description = std::string(body.get("course_description").value_or(""));
  // The generator is sent unescaped and may hold "&" and "=": it runs from its
  // field to the "&key=" that ends every body.
  const std::string_view raw = body.raw();
  const auto start = raw.find("&ag_content=");
  // Searching from the end lets the generator itself contain "&key=": only the last one closes it.
  const auto end = raw.rfind("&key=");
  // An end before the start means the last "&key=" precedes the generator, and the length computed
  // from the two would wrap.
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
    return text("LIBRARY:ERROR missing generator");
  }
  // The large texts are sized before they are copied.
  const std::string_view content = body.get("course_content").value_or("");
  // 12 is the length of "&ag_content=". With start 100 and end 150 the generator begins at 112 and
  // has 38 bytes. The end cannot fall inside the marker, whose only "&" is its first character, so
  // the length is never negative; 0 means an empty generator.
  const std::string_view generator = raw.substr(start + 12, end - start - 12);
  if (unescapedSize(content) > config_.maxFileBytes || generator.size() > config_.maxFileBytes)
    return text("LIBRARY:ERROR too large");
  course.content = unescapeText(content);
  course.generator = std::string(generator);

  if (!isCourseId(course.courseId) || !fileNameProblem(course.agId).empty() ||
      !endsWith(course.agId, ".ag")) {
    return text("LIBRARY:ERROR invalid course id");
  }
  if (!isValidEmail(course.owner, true)) return text("LIBRARY:ERROR invalid account");
  // Name and description are measured in their escaped form, since they are stored that way. Sizes
  // equal to a limit still pass.
  if (course.content.size() > config_.maxFileBytes ||
      course.generator.size() > config_.maxFileBytes || course.name.size() > 4096 ||
      course.description.size() > 65536) {
    return text("LIBRARY:ERROR too large");
  }
  // deleteCourse uses the same "course:" key, so publishing and removing one id draw on the same
  // allowance. Asking only after the checks above keeps rejected bodies from using it up.
  if (!openActionAllowed(remote, "course:" + course.courseId)) return text("LIBRARY:DENIED");
  switch (store_->publishCourse(course, remote, std::time(nullptr))) {
    case Store::PublishResult::Added:
      return text("LIBRARY:ADDED_TO");
    case Store::PublishResult::Updated:
      return text("LIBRARY:UPDATED");
    case Store::PublishResult::Denied:
      // The publisher gets the same reply as when throttled; this log line tells the two apart.
      logLine("library: refused " + course.courseId + " to a publisher other than its owner");
      return text("LIBRARY:DENIED");
  }
  // The switch returns for each listed result; anything else is answered as a refusal.
  return text("LIBRARY:DENIED");
}

Reply Service::deleteCourse(const FormBody& body, const std::string& remote) {
  const std::string id = unescapeText(body.get("course_id").value_or(""));
  if (!isCourseId(id)) return text("LIBRARY:NOTFOUND");
  if (!openActionAllowed(remote, "course:" + id)) return text("LIBRARY:DENIED");
  if (!store_->deleteCourse(id, remote, std::time(nullptr))) return text("LIBRARY:NOTFOUND");
  // Logged only once the store has confirmed the removal.
  logLine("library: " + id + " removed from " + remote + " (restorable)");
  return text("LIBRARY:DELETED");
}

}  // namespace tovarin::server
