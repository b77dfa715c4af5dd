#include "server/CourseMerge.h"

#include "server/BoundedJson.h"

#include <algorithm>
#include <string>

namespace tovarin::server {
namespace {

using Json = CourseJson;

constexpr const char* kStamp = "sync_time";
constexpr const char* kContent = "content";
constexpr std::size_t kRowFields = 14;
constexpr std::size_t kGradeField = 9;
// The written form of an empty list (the task list an older row lacks).
constexpr const char* kEmptyListText = "2F01000000000000";

// Where a value sits in the document: what decides its owner.
enum class Where { Top, Content, Row, Grade, Inside };

Where childOf(Where parent, const std::string& key, std::size_t index) {
  switch (parent) {
    case Where::Top:
      return key == kContent ? Where::Content : Where::Inside;
    case Where::Content:
      return Where::Row;
    case Where::Row:
      return index == kGradeField ? Where::Grade : Where::Inside;
    default:
      return Where::Inside;
  }
}

Side ownerOf(Where where) { return where == Where::Grade ? Side::Teacher : Side::Student; }

// A stored row of an older, shorter form as the fourteen fields of today's.
Json fullRow(const Json& row) {
  const std::size_t n = row.size();
  if (n < 9 || n > 12) return row;
  Json out = Json::array();
  for (std::size_t k = 0; k < 7; ++k) out.push_back(row[k]);
  if (n == 9) {
    out.push_back(0);
    out.push_back(row[7]);
    out.push_back(row[8]);
  } else {
    for (std::size_t k = 7; k < 10; ++k) out.push_back(row[k]);
  }
  out.push_back(n >= 11 ? row[10] : Json(kEmptyListText));
  out.push_back(n >= 12 ? row[11] : Json(0));
  while (out.size() < kRowFields) out.push_back(0);
  return out;
}

// The document with its rows as the readers see them: keys "0", "1", ... up
// to the number of members, a missing or damaged row left out, the rest
// numbered again in order and each read as fourteen fields.
Json normalized(const Json& doc) {
  Json out = doc;
  const auto content = doc.find(kContent);
  if (content == doc.end() || !content->is_object()) return out;
  Json rows = Json::object();
  std::size_t next = 0;
  for (std::size_t i = 0; i < content->size(); ++i) {
    const auto row = content->find(std::to_string(i));
    if (row == content->end() || !row->is_array()) continue;
    rows[std::to_string(next++)] = fullRow(*row);
  }
  out[kContent] = std::move(rows);
  return out;
}

bool same(const Json* a, const Json* b) {
  if (!a || !b) return a == b;
  return *a == *b;
}

const Json* member(const Json* object, const std::string& key) {
  if (!object || !object->is_object()) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

const Json* element(const Json* array, std::size_t index) {
  if (!array || !array->is_array() || index >= array->size()) return nullptr;
  return &(*array)[index];
}

std::size_t leaves(const Json& j) {
  if (j.is_structured() && !j.empty()) {
    std::size_t n = 0;
    for (const auto& child : j) n += leaves(child);
    return n;
  }
  return 1;
}

std::size_t distance(const Json* a, const Json* b) {
  if (!a && !b) return 0;
  if (!a) return leaves(*b);
  if (!b) return leaves(*a);
  if (a->is_object() && b->is_object()) {
    std::size_t n = 0;
    for (const auto& [key, value] : a->items()) n += distance(&value, member(b, key));
    for (const auto& [key, value] : b->items())
      if (!a->contains(key)) n += leaves(value);
    return n;
  }
  if (a->is_array() && b->is_array()) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::max(a->size(), b->size()); ++i)
      n += distance(element(a, i), element(b, i));
    return n;
  }
  return *a == *b ? 0 : 1;
}

class Merger {
 public:
  explicit Merger(Side writer) : writer_(writer) {}

  // The merged value, or nothing when it is gone. m is the writer's, t the
  // stored one, b the writer's base.
  std::optional<Json> merge(const Json* b, const Json* m, const Json* t, Where where) const {
    if (same(m, b)) return t ? std::optional<Json>(*t) : std::nullopt;
    if (same(t, b) || same(m, t)) return m ? std::optional<Json>(*m) : std::nullopt;
    if (m && t && m->is_object() && t->is_object()) return objects(b, *m, *t, where);
    if (m && t && m->is_array() && t->is_array()) return arrays(b, *m, *t, where);
    const Json* won = winner(m, t, where);
    return won ? std::optional<Json>(*won) : std::nullopt;
  }

 private:
  const Json* winner(const Json* m, const Json* t, Where where) const {
    return ownerOf(where) == writer_ ? m : t;
  }

  Json objects(const Json* b, const Json& m, const Json& t, Where where) const {
    Json out = Json::object();
    auto one = [&](const std::string& key) {
      auto merged = merge(member(b, key), member(&m, key), member(&t, key), childOf(where, key, 0));
      if (merged) out[key] = std::move(*merged);
    };
    for (const auto& [key, value] : t.items()) one(key);
    for (const auto& [key, value] : m.items())
      if (!t.contains(key)) one(key);
    return out;
  }

  Json arrays(const Json* b, const Json& m, const Json& t, Where where) const {
    const std::size_t lb = b && b->is_array() ? b->size() : 0;
    std::size_t length = 0;
    if (m.size() == lb) {
      length = t.size();
    } else if (t.size() == lb) {
      length = m.size();
    } else {
      length = ownerOf(where) == writer_ ? m.size() : t.size();
    }
    const Json* first = ownerOf(where) == writer_ ? &m : &t;
    const Json* second = first == &m ? &t : &m;
    Json out = Json::array();
    for (std::size_t i = 0; i < length; ++i) {
      auto merged =
          merge(element(b, i), element(&m, i), element(&t, i), childOf(where, std::string(), i));
      if (!merged) {
        // Gone in the middle of a list that keeps its length: the value of
        // whichever copy still has one stands in, so places do not shift.
        const Json* fill = element(first, i) ? element(first, i) : element(second, i);
        if (!fill) fill = element(b, i);
        merged = fill ? *fill : Json();
      }
      out.push_back(std::move(*merged));
    }
    return out;
  }

  Side writer_;
};

Json withoutStamp(const Json& doc) {
  Json out = normalized(doc);
  out.erase(kStamp);
  return out;
}

}  // namespace

std::optional<CourseJson> parseCourse(std::string_view text) {
  // Held to a depth: the merge copies, compares and writes recursively.
  auto json = parseBoundedJson(text);
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

std::size_t courseDistance(const CourseJson& a, const CourseJson& b) {
  const Json left = withoutStamp(a), right = withoutStamp(b);
  return distance(&left, &right);
}

std::optional<std::size_t> closestBase(const CourseJson& written,
                                       const std::vector<CourseJson>& candidates) {
  std::optional<std::size_t> best;
  std::size_t bestDistance = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::size_t d = courseDistance(written, candidates[i]);
    if (!best || d <= bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

CourseJson mergeCourse(const CourseJson& base, const CourseJson& written, const CourseJson& stored,
                       Side writer) {
  const Json b = withoutStamp(base), m = withoutStamp(written), t = withoutStamp(stored);
  auto merged = Merger(writer).merge(&b, &m, &t, Where::Top);
  Json out = merged && merged->is_object() ? std::move(*merged) : t;
  // Rows numbered again in order, without gaps, as the readers expect.
  if (auto content = out.find(kContent); content != out.end() && content->is_object()) {
    std::vector<std::pair<long, Json>> rows;
    for (auto& [key, value] : content->items()) rows.emplace_back(std::stol(key), std::move(value));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    Json renumbered = Json::object();
    for (std::size_t i = 0; i < rows.size(); ++i)
      renumbered[std::to_string(i)] = std::move(rows[i].second);
    *content = std::move(renumbered);
  }
  // The stamp keeps its place in the stored copy's order of members.
  if (const auto stamp = stored.find(kStamp); stamp != stored.end()) {
    Json ordered = Json::object();
    for (const auto& [key, value] : stored.items()) {
      if (key == kStamp) {
        ordered[key] = *stamp;
      } else if (out.contains(key)) {
        ordered[key] = out[key];
      }
    }
    for (const auto& [key, value] : out.items())
      if (!ordered.contains(key)) ordered[key] = value;
    out = std::move(ordered);
  }
  return out;
}

std::string courseText(const CourseJson& course) {
  return course.dump(-1, ' ', false, CourseJson::error_handler_t::replace);
}

}  // namespace tovarin::server
