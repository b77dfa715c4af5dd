#include "server/SharedCourseFiles.h"

#include "shared/ContentDigest.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tovarin::server {
namespace {

constexpr std::string_view kCourseEnding = ".course";

FileCopy copyOf(std::string_view content, std::optional<double> stamp, int seen, int sent) {
  FileCopy copy;
  copy.content = std::string(content);
  copy.stamp = stamp;
  copy.seen = seen;
  copy.sent = sent;
  return copy;
}

// The stamp rule every other file keeps: the upload is stored unless the
// stored copy carries a greater stamp.
SharedPut byStamp(int side, std::string_view content, std::optional<double> stamp,
                  const std::optional<StoredFile>& current) {
  SharedPut put;
  if (current && current->stamp && stamp && *current->stamp > *stamp) return put;
  put.result = PutResult::Stored;
  put.content = std::string(content);
  put.stamp = stamp;
  put.remember.push_back(copyOf(content, stamp, side, side));
  return put;
}

// A stamp newer than both: whole, one past the greater.
std::optional<double> newerThan(std::optional<double> a, std::optional<double> b) {
  if (!a && !b) return std::nullopt;
  const double greater = std::max(a.value_or(0), b.value_or(0));
  return std::floor(greater) + 1;
}

}  // namespace

bool isSharedFileName(std::string_view name) {
  return name.size() > kCourseEnding.size() &&
         name.substr(name.size() - kCourseEnding.size()) == kCourseEnding;
}

int copySide(Side side) {
  return side == Side::Teacher ? CopySides::kTeacher : CopySides::kStudent;
}

std::vector<std::int64_t> copiesToForget(const std::vector<FileCopy>& copies) {
  std::set<std::int64_t> kept;
  std::size_t seenStudent = 0, seenTeacher = 0;
  bool sentStudent = false, sentTeacher = false;
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
    bool keep = it == copies.rbegin();
    if ((it->seen & CopySides::kStudent) && seenStudent < kCopiesPerSide) {
      ++seenStudent;
      keep = true;
    }
    if ((it->seen & CopySides::kTeacher) && seenTeacher < kCopiesPerSide) {
      ++seenTeacher;
      keep = true;
    }
    if ((it->sent & CopySides::kStudent) && !sentStudent) sentStudent = keep = true;
    if ((it->sent & CopySides::kTeacher) && !sentTeacher) sentTeacher = keep = true;
    if (keep) kept.insert(it->seq);
  }
  std::vector<std::int64_t> forget;
  for (const FileCopy& copy : copies)
    if (!kept.count(copy.seq)) forget.push_back(copy.seq);
  return forget;
}

void rememberCopies(std::vector<FileCopy> copies, const std::vector<FileCopy>& added,
                    const std::function<void(std::int64_t seq)>& forget,
                    const std::function<void(const FileCopy&)>& insert) {
  std::int64_t seq = copies.empty() ? 0 : copies.back().seq;
  for (FileCopy copy : added) {
    for (auto it = copies.begin(); it != copies.end(); ++it) {
      if (it->content != copy.content) continue;
      copy.seen |= it->seen;
      copy.sent |= it->sent;
      if (!copy.stamp) copy.stamp = it->stamp;
      forget(it->seq);
      copies.erase(it);
      break;
    }
    copy.seq = ++seq;
    insert(copy);
    copies.push_back(std::move(copy));
  }
  for (const std::int64_t drop : copiesToForget(copies)) forget(drop);
}

namespace {

// The copy a named base is, parsed: the stored copy or a remembered one
// whose bytes have the digest. Nothing when none has.
std::optional<CourseJson> namedBase(const std::string& digest,
                                    const std::optional<StoredFile>& current,
                                    const std::vector<FileCopy>& copies) {
  if (current && shared::contentDigest(current->content) == digest)
    return parseCourse(current->content);
  for (auto it = copies.rbegin(); it != copies.rend(); ++it)
    if (shared::contentDigest(it->content) == digest) return parseCourse(it->content);
  return std::nullopt;
}

// The stored copy with the writer's changes from base to written merged in.
SharedPut mergedPut(Side writer, std::string_view content, std::optional<double> stamp,
                    const CourseJson& base, const CourseJson& written, const CourseJson& stored,
                    const StoredFile& current) {
  const int side = copySide(writer);
  SharedPut put;
  CourseJson merged = mergeCourse(base, written, stored, writer, &put.doubts);
  put.result = PutResult::Stored;
  put.remember.push_back(copyOf(content, stamp, side, side));
  const bool asWritten = courseDistance(merged, written) == 0;
  const bool notOlder = !current.stamp || !stamp || *stamp >= *current.stamp;
  // Stored as written, also when it holds what is stored already under a
  // newer stamp (a save that changed nothing): the writer's copy, which is
  // its base from now on, is then the stored bytes, so that its program's
  // beat does not find the file changed.
  if (asWritten && notOlder) {
    put.content = std::string(content);
    put.stamp = stamp;
    return put;
  }
  // An older copy of what is stored already: the stored file stays.
  if (asWritten && courseDistance(merged, stored) == 0) return put;
  put.stamp = newerThan(stamp, current.stamp);
  if (put.stamp) {
    auto it = merged.find("sync_time");
    if (it != merged.end() && it->is_array() && !it->empty()) {
      (*it)[0] = static_cast<std::int64_t>(*put.stamp);
    } else {
      merged["sync_time"] = CourseJson::array({static_cast<std::int64_t>(*put.stamp)});
    }
  }
  put.content = courseText(merged);
  put.remember.push_back(copyOf(*put.content, put.stamp, 0, 0));
  return put;
}

}  // namespace

SharedPut decideSharedUpload(Side writer, std::string_view content, std::optional<double> stamp,
                             const UploadBase& base, const std::optional<StoredFile>& current,
                             const std::vector<FileCopy>& copies) {
  const int side = copySide(writer);
  const bool named = base.digest || base.text;
  if (!named) {
    // An older copy than one this side already sent is kept out.
    for (const FileCopy& copy : copies) {
      if ((copy.sent & side) && copy.stamp && stamp && *copy.stamp > *stamp) return SharedPut{};
    }
  }
  if (!current) return byStamp(side, content, stamp, current);
  const auto written = parseCourse(content);
  const auto stored = parseCourse(current->content);
  if (!written || !stored) return byStamp(side, content, stamp, current);

  if (named) {
    // The copy sent whole is the base even when its digest names another:
    // it is what the writer holds. One that is no course document leaves
    // the base to be guessed, as for a writer that names none.
    std::optional<CourseJson> known = base.text ? parseCourse(*base.text) : std::nullopt;
    if (!known && !base.text) {
      known = namedBase(*base.digest, current, copies);
      if (!known) {
        SharedPut refused;
        refused.result = PutResult::BaseUnknown;
        return refused;
      }
    }
    if (known) return mergedPut(writer, content, stamp, *known, *written, *stored, *current);
  }

  std::vector<CourseJson> had;
  for (const FileCopy& copy : copies) {
    if (!(copy.seen & side)) continue;
    if (auto parsed = parseCourse(copy.content)) had.push_back(std::move(*parsed));
  }
  const auto guessed = closestBase(*written, had);
  if (!guessed) return byStamp(side, content, stamp, current);
  return mergedPut(writer, content, stamp, had[*guessed], *written, *stored, *current);
}

}  // namespace tovarin::server
