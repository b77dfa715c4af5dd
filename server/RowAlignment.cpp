#include "server/RowAlignment.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace tovarin::server {
namespace {

using Json = ServiceJson;
using Score = std::int64_t;

// The weight of a difference in each of a row's fourteen fields: name,
// description, estimate, due date, mark weight, progress, completion date
// and time, the carried text, grade, tasks, and the plan's three.
constexpr int kRowFieldWeights[] = {15, 3, 2, 3, 2, 1, 1, 1, 1, 1, 3, 1, 1, 1};
constexpr std::size_t kWeighedFields = std::size(kRowFieldWeights);
constexpr int kLaterFieldWeight = 1;
// Rows are paired only below the cost of deleting one and inserting the other.
constexpr int kMostPairCost = 2 * kGapCost;
// A row left unpaired by the order is taken as dragged only when it is
// nearly the same row: its identity unchanged.
constexpr int kMostMoveCost = kGapCost;
// How far the pairing may stray from the diagonal beyond what the rows'
// numbers differ by: edits seldom delete and insert more rows than this
// between two uploads, and the band keeps a long course's pairing linear.
constexpr std::ptrdiff_t kBandMargin = 64;
// The most cells weighed; past it the rows are paired by their place.
constexpr std::size_t kMostCells = std::size_t(1) << 21;
constexpr Score kNever = std::numeric_limits<Score>::max() / 4;

enum class Step : std::uint8_t { Pair, Delete, Insert };

struct Band {
  std::ptrdiff_t low = 0, high = 0;  // j - i
  std::size_t width() const { return static_cast<std::size_t>(high - low + 1); }
  bool holds(std::ptrdiff_t i, std::ptrdiff_t j) const { return j - i >= low && j - i <= high; }
  std::size_t cell(std::ptrdiff_t i, std::ptrdiff_t j) const {
    return static_cast<std::size_t>(i) * width() + static_cast<std::size_t>(j - i - low);
  }
};

void pair(RowPairing& out, std::size_t b, std::size_t e, int cost) {
  out.ofBase[b] = static_cast<int>(e);
  out.ofEdited[e] = static_cast<int>(b);
  out.cost[b] = cost;
}

// Rows still unpaired that are nearly alike: a row dragged to another place.
void pairDragged(const std::vector<RowPrint>& base, const std::vector<RowPrint>& edited,
                 RowPairing& out) {
  std::vector<std::size_t> gone, added;
  for (std::size_t b = 0; b < base.size(); ++b)
    if (out.ofBase[b] < 0) gone.push_back(b);
  for (std::size_t e = 0; e < edited.size(); ++e)
    if (out.ofEdited[e] < 0) added.push_back(e);
  if (gone.empty() || added.empty() || gone.size() * added.size() > kMostCells) return;
  std::vector<std::tuple<int, std::size_t, std::size_t>> likely;
  for (const std::size_t b : gone)
    for (const std::size_t e : added)
      if (const int cost = pairCost(base[b], edited[e]); cost < kMostMoveCost)
        likely.emplace_back(cost, b, e);
  std::sort(likely.begin(), likely.end());
  for (std::size_t k = 0; k < likely.size(); ++k) {
    const auto [cost, b, e] = likely[k];
    if (out.ofBase[b] >= 0 || out.ofEdited[e] >= 0) continue;
    // Another unpaired row alike at the same cost: which went where is a guess.
    for (std::size_t l = k + 1; l < likely.size() && std::get<0>(likely[l]) == cost; ++l) {
      const auto [c2, b2, e2] = likely[l];
      if ((b2 == b && out.ofEdited[e2] < 0) || (e2 == e && out.ofBase[b2] < 0)) out.tied = true;
    }
    pair(out, b, e, cost);
    out.moved[b] = true;
  }
}

}  // namespace

RowPrint rowPrint(const Json& row) {
  RowPrint print;
  const std::hash<Json> hash;
  if (!row.is_array()) {
    print.fields.push_back(hash(row));
    return print;
  }
  print.fields.reserve(row.size());
  for (const Json& field : row) print.fields.push_back(hash(field));
  return print;
}

int pairCost(const RowPrint& a, const RowPrint& b) {
  const std::size_t na = a.fields.size(), nb = b.fields.size();
  const std::size_t common = std::min(na, nb), weighed = std::min(common, kWeighedFields);
  const std::size_t* x = a.fields.data();
  const std::size_t* y = b.fields.data();
  int cost = 0;
  for (std::size_t k = 0; k < weighed; ++k) cost += (x[k] != y[k]) * kRowFieldWeights[k];
  for (std::size_t k = weighed; k < common; ++k) cost += (x[k] != y[k]) * kLaterFieldWeight;
  // A field only one of them has differs.
  for (std::size_t k = common; k < std::max(na, nb); ++k)
    cost += k < kWeighedFields ? kRowFieldWeights[k] : kLaterFieldWeight;
  return cost;
}

RowPairing pairRows(const std::vector<RowPrint>& base, const std::vector<RowPrint>& edited,
                    const std::vector<bool>& keep, TieBreak tie) {
  const std::size_t n = base.size(), m = edited.size();
  RowPairing out;
  out.ofBase.assign(n, -1);
  out.ofEdited.assign(m, -1);
  out.moved.assign(n, false);
  out.cost.assign(n, 0);

  // Rows the same at either end are themselves. The end taken first decides
  // between a new row and an equal one beside it, as the tie-break asks;
  // when the other end first would pair them otherwise, that is a tie.
  auto same = [&](std::size_t b, std::size_t e) { return base[b].fields == edited[e].fields; };
  auto ends = [&](bool backFirst) {
    std::size_t f = 0, k = 0;
    auto fronts = [&] {
      while (f + k < n && f + k < m && same(f, f)) ++f;
    };
    auto backs = [&] {
      while (f + k < n && f + k < m && same(n - 1 - k, m - 1 - k)) ++k;
    };
    if (backFirst) {
      backs();
      fronts();
    } else {
      fronts();
      backs();
    }
    return std::make_pair(f, k);
  };
  // Rows asked to stay paired are weighed whole: a row taken off an end
  // could be the one the deletion of its twin had to spare.
  const bool keeps = std::find(keep.begin(), keep.end(), true) != keep.end();
  const auto trimmed =
      keeps ? std::make_pair(std::size_t(0), std::size_t(0)) : ends(tie == TieBreak::NewRowFirst);
  const std::size_t front = trimmed.first, back = trimmed.second;
  if (!keeps && ends(tie != TieBreak::NewRowFirst) != trimmed) out.tied = true;
  for (std::size_t k = 0; k < front; ++k) pair(out, k, k, 0);
  for (std::size_t k = 0; k < back; ++k) pair(out, n - 1 - k, m - 1 - k, 0);

  const auto nb = static_cast<std::ptrdiff_t>(n - front - back);
  const auto mb = static_cast<std::ptrdiff_t>(m - front - back);
  if (nb > 0 && mb > 0) {
    Band band;
    band.low = std::max(-nb, std::min<std::ptrdiff_t>(0, mb - nb) - kBandMargin);
    band.high = std::min(mb, std::max<std::ptrdiff_t>(0, mb - nb) + kBandMargin);
    if (static_cast<std::size_t>(nb + 1) * band.width() > kMostCells) {
      // Too many to weigh: paired by place, as every program addresses them.
      out.tooLong = true;
      for (std::ptrdiff_t k = 0; k < std::min(nb, mb); ++k) {
        const std::size_t b = front + k, e = front + k;
        pair(out, b, e, pairCost(base[b], edited[e]));
      }
    } else {
      // Costs scaled so that the preferences below only ever part pairings
      // of the same cost: at most one unit per base row.
      const Score scale = nb + mb + 2;
      auto cost = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        return pairCost(base[front + i], edited[front + j]);
      };
      auto kept = [&](std::ptrdiff_t i) {
        return !keep.empty() && keep[front + static_cast<std::size_t>(i)];
      };
      std::vector<Score> d(static_cast<std::size_t>(nb + 1) * band.width(), kNever);
      auto at = [&](std::ptrdiff_t i, std::ptrdiff_t j) -> Score {
        return band.holds(i, j) && j >= 0 && j <= mb ? d[band.cell(i, j)] : kNever;
      };
      // The score of reaching (i, j) by each step, kNever where it cannot.
      auto by = [&](Step step, std::ptrdiff_t i, std::ptrdiff_t j) -> Score {
        switch (step) {
          case Step::Pair: {
            if (i == 0 || j == 0 || at(i - 1, j - 1) >= kNever) return kNever;
            const int c = cost(i - 1, j - 1);
            return c < kMostPairCost ? at(i - 1, j - 1) + c * scale : kNever;
          }
          case Step::Delete:
            if (i == 0 || at(i - 1, j) >= kNever) return kNever;
            return at(i - 1, j) + kGapCost * scale + (kept(i - 1) ? 1 : 0);
          case Step::Insert:
            if (j == 0 || at(i, j - 1) >= kNever) return kNever;
            return at(i, j - 1) + kGapCost * scale;
        }
        return kNever;
      };
      // The same steps as `by`, over neighbouring cells of the band: (i-1,
      // j-1) is one band row up, (i-1, j) one further right, (i, j-1) one left.
      const auto width = static_cast<std::ptrdiff_t>(band.width());
      const Score gap = kGapCost * scale;
      d[band.cell(0, 0)] = 0;
      for (std::ptrdiff_t i = 0; i <= nb; ++i) {
        const Score deleting = gap + (i > 0 && kept(i - 1) ? 1 : 0);
        for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, i + band.low);
             j <= std::min(mb, i + band.high); ++j) {
          if (i == 0 && j == 0) continue;
          const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(band.cell(i, j));
          Score best = kNever;
          if (i > 0 && j > 0 && d[c - width] < kNever) {
            const int pc = cost(i - 1, j - 1);
            if (pc < kMostPairCost) best = d[c - width] + pc * scale;
          }
          if (i > 0 && j - i + 1 <= band.high && d[c - width + 1] < kNever)
            best = std::min(best, d[c - width + 1] + deleting);
          if (j > 0 && j - i - 1 >= band.low && d[c - 1] < kNever)
            best = std::min(best, d[c - 1] + gap);
          d[c] = best;
        }
      }
      // Back from the end, the preferred of the steps that reach each cell
      // at its score: pairing first puts a new row before its like.
      const Step first[] = {Step::Pair, Step::Delete, Step::Insert};
      const Step last[] = {Step::Insert, Step::Delete, Step::Pair};
      const Step* order = tie == TieBreak::NewRowFirst ? first : last;
      std::ptrdiff_t i = nb, j = mb;
      while (i > 0 || j > 0) {
        const Score here = at(i, j);
        int ways = 0;
        std::optional<Step> taken;
        for (int k = 0; k < 3; ++k) {
          if (by(order[k], i, j) != here) continue;
          ++ways;
          if (!taken) taken = order[k];
        }
        if (ways > 1) out.tied = true;
        if (!taken) break;  // cannot happen: every cell was reached by one
        if (*taken == Step::Pair) {
          pair(out, front + i - 1, front + j - 1, cost(i - 1, j - 1));
          --i;
          --j;
        } else if (*taken == Step::Delete) {
          --i;
        } else {
          --j;
        }
      }
    }
  }
  pairDragged(base, edited, out);
  return out;
}

}  // namespace tovarin::server
