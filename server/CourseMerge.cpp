#include "server/CourseMerge.h"

#include "server/BoundedJson.h"
#include "server/RowAlignment.h"

#include <algorithm>
#include <string>

namespace tovarin::server {
namespace {

using Json = CourseJson;

constexpr const char* kStamp = "sync_time";
constexpr const char* kContent = "content";
constexpr std::size_t kRowFields = 14;
constexpr std::size_t kNameField = 0;
constexpr std::size_t kGradeField = 9;
// The plan's fields (its date, start and end): the student's program writes
// them again into every row whenever it re-plans.
constexpr std::size_t kFirstPlanField = 11, kLastPlanField = 13;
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
  Merger(Side writer, std::vector<std::string>* doubts) : writer_(writer), doubts_(doubts) {}

  // The merged value, or nothing when it is gone. m is the writer's, t the
  // stored one, b the writer's base.
  std::optional<Json> merge(const Json* b, const Json* m, const Json* t, Where where) const {
    if (same(m, b)) return t ? std::optional<Json>(*t) : std::nullopt;
    if (same(t, b) || same(m, t)) return m ? std::optional<Json>(*m) : std::nullopt;
    if (where == Where::Content && m && t && m->is_object() && t->is_object())
      return rows(b, *m, *t);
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

  // The rows of a "content" object, merged after pairing each side's rows
  // with the base's by what they hold (CourseMerge.h).
  Json rows(const Json* b, const Json& m, const Json& t) const;

  Side writer_;
  std::vector<std::string>* doubts_;
};

// The rows of a "content" object in order (it is numbered without gaps).
using RowRefs = std::vector<const Json*>;
RowRefs rowsOf(const Json* content) {
  RowRefs rows;
  if (!content || !content->is_object()) return rows;
  rows.reserve(content->size());
  for (std::size_t i = 0; i < content->size(); ++i) {
    const auto row = content->find(std::to_string(i));
    if (row != content->end()) rows.push_back(&*row);
  }
  return rows;
}

std::vector<RowPrint> printsOf(const RowRefs& rows) {
  std::vector<RowPrint> prints;
  prints.reserve(rows.size());
  for (const Json* row : rows) prints.push_back(rowPrint(*row));
  return prints;
}

// Whether an edited row holds a change worth keeping against its deletion:
// anything but the plan, which re-planning rewrites in every row.
bool changedBeyondPlan(const Json& base, const Json& edited) {
  if (!base.is_array() || !edited.is_array()) return base != edited;
  const std::size_t n = std::max(base.size(), edited.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (k >= kFirstPlanField && k <= kLastPlanField) continue;
    if (k >= base.size() || k >= edited.size() || base[k] != edited[k]) return true;
  }
  return false;
}

// The base rows that an edit deleted, dragged or changed beyond their plan:
// those another side's deletion would meet.
std::vector<bool> touchedRows(const RowRefs& base, const RowRefs& edited,
                              const RowPairing& pairing) {
  std::vector<bool> touched(pairing.ofBase.size());
  for (std::size_t i = 0; i < touched.size(); ++i) {
    const int e = pairing.ofBase[i];
    touched[i] = e < 0 || pairing.moved[i] ||
                 (pairing.cost[i] > 0 && changedBeyondPlan(*base[i], *edited[e]));
  }
  return touched;
}

// Whether the pairing deletes a row the other side touched.
bool deletesTouched(const RowPairing& pairing, const std::vector<bool>& touched) {
  for (std::size_t i = 0; i < touched.size(); ++i)
    if (pairing.ofBase[i] < 0 && touched[i]) return true;
  return false;
}

// The merged rows of one pairing of each side with the base: the rows both
// sides still hold in place are merged field by field, with the rows each
// side inserted or dragged between them at their places (the stored copy's
// before the writer's where both put rows at one place, one row where both
// inserted the same); a row one side deleted is deleted, unless the other
// side changed more than its plan: a write is never dropped, so it is kept.
class RowAssembly {
 public:
  RowAssembly(const Merger& fields, const RowRefs& b, const RowRefs& m, const RowRefs& t,
              const RowPairing& pm, const RowPairing& pt, std::vector<std::string>* doubts)
      : fields_(fields), b_(b), m_(m), t_(t), pm_(pm), pt_(pt), doubts_(doubts) {}

  std::vector<Json> run() {
    const auto n = static_cast<std::ptrdiff_t>(b_.size());
    std::ptrdiff_t previous = -1;
    for (std::ptrdiff_t i = 0; i <= n; ++i) {
      if (i < n && !heldInPlaceByBoth(i)) continue;
      between(previous, i);
      if (i < n) out_.push_back(mergedRow(i));
      previous = i;
    }
    return std::move(out_);
  }

 private:
  // A row one side inserted or dragged, placed after base row `anchor`
  // (-1: before the first).
  struct Placed {
    std::ptrdiff_t anchor;
    std::size_t row;
    bool inserted;
  };

  bool heldInPlaceByBoth(std::ptrdiff_t i) const {
    return pm_.ofBase[i] >= 0 && pt_.ofBase[i] >= 0 && !pm_.moved[i] && !pt_.moved[i];
  }

  std::vector<Placed> placedBetween(const RowPairing& p, const RowRefs& rows,
                                    std::ptrdiff_t previous, std::ptrdiff_t next) const {
    const auto n = static_cast<std::ptrdiff_t>(b_.size());
    const std::size_t from = previous < 0 ? 0 : static_cast<std::size_t>(p.ofBase[previous] + 1);
    const std::size_t to = next == n ? rows.size() : static_cast<std::size_t>(p.ofBase[next]);
    std::vector<Placed> placed;
    std::ptrdiff_t anchor = previous;
    for (std::size_t j = from; j < to; ++j) {
      const int b = p.ofEdited[j];
      if (b >= 0 && !p.moved[b]) {
        anchor = b;
        continue;
      }
      placed.push_back({anchor, j, b < 0});
    }
    return placed;
  }

  // Everything between two base rows both sides hold in place.
  void between(std::ptrdiff_t previous, std::ptrdiff_t next) {
    const auto fromStored = placedBetween(pt_, t_, previous, next);
    const auto fromWriter = placedBetween(pm_, m_, previous, next);
    std::size_t kt = 0, km = 0;
    for (std::ptrdiff_t p = previous; p < next; ++p) {
      if (p > previous) baseRow(p);
      std::vector<const Json*> insertedByStored;
      for (; kt < fromStored.size() && fromStored[kt].anchor == p; ++kt) {
        const Placed& item = fromStored[kt];
        if (item.inserted) {
          insertedByStored.push_back(t_[item.row]);
          out_.push_back(*t_[item.row]);
        } else {
          dragged(static_cast<std::size_t>(pt_.ofEdited[item.row]), false);
        }
      }
      for (; km < fromWriter.size() && fromWriter[km].anchor == p; ++km) {
        const Placed& item = fromWriter[km];
        if (!item.inserted) {
          dragged(static_cast<std::size_t>(pm_.ofEdited[item.row]), true);
          continue;
        }
        const auto twin = std::find_if(insertedByStored.begin(), insertedByStored.end(),
                                       [&](const Json* row) { return *row == *m_[item.row]; });
        if (twin != insertedByStored.end()) {
          insertedByStored.erase(twin);
          continue;
        }
        out_.push_back(*m_[item.row]);
      }
    }
  }

  // A base row that one side no longer holds in place.
  void baseRow(std::ptrdiff_t p) {
    if (pm_.moved[p] || pt_.moved[p]) return;  // placed where it was dragged
    if (pm_.ofBase[p] >= 0) keepIfChanged(p, *m_[pm_.ofBase[p]], true);
    if (pt_.ofBase[p] >= 0) keepIfChanged(p, *t_[pt_.ofBase[p]], false);
  }

  // A base row that a side dragged elsewhere, at the place it was dragged to
  // (the writer's place, where both dragged it).
  void dragged(std::size_t b, bool byWriter) {
    const RowPairing& mine = byWriter ? pm_ : pt_;
    const RowPairing& other = byWriter ? pt_ : pm_;
    if (other.moved[b] && !byWriter) return;
    if (other.ofBase[b] >= 0) {
      out_.push_back(mergedRow(static_cast<std::ptrdiff_t>(b)));
      return;
    }
    keepIfChanged(static_cast<std::ptrdiff_t>(b), *(byWriter ? m_ : t_)[mine.ofBase[b]], byWriter);
  }

  void keepIfChanged(std::ptrdiff_t b, const Json& row, bool byWriter) {
    if (!changedBeyondPlan(*b_[b], row)) return;
    out_.push_back(row);
    doubt("row " + std::to_string(b + 1) + " of the base, deleted by " +
          (byWriter ? "the stored copy" : "the upload") + " and changed by " +
          (byWriter ? "the upload" : "the stored copy") + ", is kept");
  }

  Json mergedRow(std::ptrdiff_t b) {
    const Json& base = *b_[b];
    const Json& m = *m_[pm_.ofBase[b]];
    const Json& t = *t_[pt_.ofBase[b]];
    const bool renamed = base.is_array() && m.is_array() && t.is_array() && !base.empty() &&
                         !m.empty() && !t.empty() &&
                         (m[kNameField] != base[kNameField] || t[kNameField] != base[kNameField]);
    if (renamed && m != base && t != base && m != t) {
      doubt("row " + std::to_string(b + 1) +
            " of the base, renamed by one side and changed by the other, is taken as one row");
    }
    return fields_.merge(&base, &m, &t, Where::Row).value_or(t);
  }

  void doubt(std::string text) {
    if (doubts_) doubts_->push_back(std::move(text));
  }

  const Merger& fields_;
  const RowRefs &b_, &m_, &t_;
  const RowPairing &pm_, &pt_;
  std::vector<std::string>* doubts_;
  std::vector<Json> out_;
};

Json Merger::rows(const Json* b, const Json& m, const Json& t) const {
  const RowRefs base = rowsOf(b), mine = rowsOf(&m), theirs = rowsOf(&t);
  const std::vector<RowPrint> pb = printsOf(base), pmPrints = printsOf(mine),
                              ptPrints = printsOf(theirs);
  // Where pairings cost the same, each side's deletion is taken from rows
  // the other side left alone, so that no write meets a deletion it need not.
  RowPairing pm = pairRows(pb, pmPrints, {}, TieBreak::NewRowFirst);
  RowPairing pt = pairRows(pb, ptPrints, {}, TieBreak::NewRowFirst);
  // (A pairing that deletes no such row is already the one asked for.)
  const std::vector<bool> keepForWriter = touchedRows(base, theirs, pt),
                          keepForStored = touchedRows(base, mine, pm);
  if (deletesTouched(pm, keepForWriter))
    pm = pairRows(pb, pmPrints, keepForWriter, TieBreak::NewRowFirst);
  if (deletesTouched(pt, keepForStored))
    pt = pairRows(pb, ptPrints, keepForStored, TieBreak::NewRowFirst);
  std::vector<Json> merged = RowAssembly(*this, base, mine, theirs, pm, pt, doubts_).run();
  if (doubts_ && (pm.tooLong || pt.tooLong))
    doubts_->push_back("too many rows changed to pair them by what they hold: paired by place");
  if (doubts_ && (pm.tied || pt.tied)) {
    // Rows alike enough that the other preference pairs them otherwise:
    // said in the log when that would have merged anything differently.
    const RowPairing pm2 = pairRows(pb, pmPrints, keepForWriter, TieBreak::NewRowLast);
    const RowPairing pt2 = pairRows(pb, ptPrints, keepForStored, TieBreak::NewRowLast);
    if (RowAssembly(*this, base, mine, theirs, pm2, pt2, nullptr).run() != merged)
      doubts_->push_back(
          "rows alike could be paired in more than one way: new rows taken as "
          "coming before their like");
  }
  Json out = Json::object();
  for (std::size_t i = 0; i < merged.size(); ++i) out[std::to_string(i)] = std::move(merged[i]);
  return out;
}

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
                       Side writer, std::vector<std::string>* doubts) {
  const Json b = withoutStamp(base), m = withoutStamp(written), t = withoutStamp(stored);
  auto merged = Merger(writer, doubts).merge(&b, &m, &t, Where::Top);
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
