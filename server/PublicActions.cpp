// Requests without an account: the ready-made calendar catalogue and its
// files, the update check, crash reports and public (shared) calendars.
#include "server/BoundedJson.h"
#include "server/Log.h"
#include "server/Service.h"

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

namespace tovarin::server {
namespace {

constexpr std::size_t kMaxCrashReport = 256 * 1024;

// A catalogue file name: letters, digits, "_" and "-", then ".ics"; its stem
// becomes the client's calendar id.
bool isCatalogueFile(std::string_view file) {
  if (file.size() < 5 || file.size() > 120 || file.substr(file.size() - 4) != ".ics") return false;
  for (char c : file.substr(0, file.size() - 4)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool isPublicCalendarId(std::string_view id) {
  if (id.empty() || id.size() > 400) return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string readWhole(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream out;
  if (*ok) out << in.rdbuf();
  return out.str();
}

// The valid entries of <dir>/catalogue.json ({"calendars":[{"name","tags","file"}]}).
ServiceJson loadCatalogue(const std::string& dir) {
  ServiceJson entries = ServiceJson::array();
  bool ok = false;
  const std::string text = readWhole(dir + "/catalogue.json", &ok);
  if (!ok) return entries;
  const auto parsed = parseBoundedJson(text);
  if (!parsed || !parsed->is_object() || !parsed->contains("calendars") ||
      !(*parsed)["calendars"].is_array()) {
    logLine("calendar catalogue " + dir + "/catalogue.json is not a catalogue");
    return entries;
  }
  const auto& json = *parsed;
  std::set<std::string> stems;
  for (const auto& item : json["calendars"]) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
        !item.contains("file") || !item["file"].is_string()) {
      continue;
    }
    const std::string file = item["file"].get<std::string>();
    if (!isCatalogueFile(file) || !stems.insert(file.substr(0, file.find('.'))).second) continue;
    ServiceJson entry;
    entry["name"] = item["name"];
    entry["tags"] = item.contains("tags") ? item["tags"] : ServiceJson("");
    entry["file"] = file;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

Reply Service::getCalendars(const FormBody&, const std::string&) {
  ServiceJson reply;
  reply["calendars"] = loadCatalogue(config_.calendarsDir);
  return text("CALENDARS:" + reply.dump(-1, ' ', false, ServiceJson::error_handler_t::replace));
}

Reply Service::getCatalogueFile(std::string_view file) {
  Reply notFound = text("Not found");
  notFound.status = 404;
  if (!isCatalogueFile(file))
    return notFound;  // no "/", no "..", nothing but a catalogued kind of name
  bool listed = false;
  for (const auto& entry : loadCatalogue(config_.calendarsDir)) {
    if (entry["file"] == file) listed = true;
  }
  if (!listed) return notFound;
  bool ok = false;
  Reply reply;
  reply.body = readWhole(config_.calendarsDir + "/" + std::string(file), &ok);
  if (!ok) return notFound;
  reply.contentType = "text/calendar; charset=utf-8";
  return reply;
}

Reply Service::updateCheck(const FormBody& body, const std::string&) {
  // Any operating system name is accepted; the version is the client's number.
  const std::string_view version = body.get("version").value_or("");
  long long number = -1;
  if (!version.empty() && version.size() <= 12 &&
      version.find_first_not_of("0123456789") == std::string_view::npos) {
    number = std::stoll(std::string(version));
  }
  if (number >= 0 && !config_.updateUrl.empty() && number < config_.updateVersion) {
    return text("UPDATE:" + config_.updateUrl);
  }
  return text("UPDATE:NONE");
}

Reply Service::crashReport(const FormBody& body, const std::string& remote) {
  const std::string_view escaped = body.get("text").value_or("");
  if (unescapedSize(escaped) > kMaxCrashReport) return text("REPORT:ERROR too large");
  const std::string report = unescapeText(escaped);
  if (!openActionAllowed(remote)) return text("REPORT:DENIED");
  const std::int64_t now = std::time(nullptr);
  store_->addCrashReport(report, now,
                         now - static_cast<std::int64_t>(config_.crashRetentionDays) * 86400,
                         config_.crashMaxReports);
  return text("REPORT:STORED");
}

Reply Service::uploadPublicCalendar(const FormBody& body, const std::string& remote) {
  const std::string id(body.get("user_id").value_or(""));
  if (!isPublicCalendarId(id)) return text("PUBLIC_CALENDAR:ERROR invalid user id");
  const std::string_view escaped = body.get("calendar_content").value_or("");
  // Sized and checked before it is decoded: a refused text is never copied.
  if (unescapedSize(escaped) > config_.maxFileBytes) return text("PUBLIC_CALENDAR:ERROR too large");
  // The decoded text starts so exactly when the sent one does: no token holds these letters.
  if (escaped.rfind("BEGIN:VCALENDAR", 0) != 0) return text("PUBLIC_CALENDAR:ERROR not a calendar");
  // No credential comes with it: throttle per address and per calendar.
  if (!openActionAllowed(remote, "public:" + id)) return text("PUBLIC_CALENDAR:DENIED");
  const std::string content = unescapeText(escaped);
  store_->putPublicCalendar(id, content, std::time(nullptr));
  return text("PUBLIC_CALENDAR:STORED");
}

Reply Service::getPublicCalendar(std::string_view fileName, const std::string& remote) {
  Reply notFound = text("Not found");
  notFound.status = 404;
  if (fileName.size() < 5 || fileName.substr(fileName.size() - 4) != ".ics") return notFound;
  const std::string_view id = fileName.substr(0, fileName.size() - 4);
  if (!isPublicCalendarId(id)) return notFound;
  if (!publicGetsByAddress_.tryCount("addr:" + remote)) {
    Reply busy = text("ERROR:BUSY");
    busy.status = 503;
    return busy;
  }
  // The store is asked for the stamp; the text (up to max_file_bytes) is
  // read only when it is not the one of the copy at hand.
  const std::string key(id);
  const auto known = publicCalendars_.find(key);
  auto read = store_->getPublicCalendar(
      id, known ? std::optional<std::int64_t>(known->stamp) : std::nullopt);
  if (!read) {
    publicCalendars_.forget(key);
    return notFound;
  }
  Reply reply;
  reply.sharedBody = read->content
                         ? publicCalendars_.keep(key, read->stamp, std::move(*read->content))
                         : known->text;
  reply.contentType = "text/calendar; charset=utf-8";
  return reply;
}

}  // namespace tovarin::server
