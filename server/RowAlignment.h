// Which row of an edited copy of a course is which row of the copy it was
// edited from. The rows carry no identity of their own (every program
// addresses them by their place), so they are paired by what they hold, as
// a text merge pairs lines: an edit deletes rows, inserts rows, changes the
// fields of rows or drags a row elsewhere, and the pairing is the one that
// explains the edited copy with the least change.
//
// What counts, with the weight that makes it decisive:
// - pairing two rows costs the weighted fields in which they differ: the
//   name most (a row renamed is still itself only when little else
//   changed), then the description, due date and tasks, then the estimate
//   and weight, then each of the fields that progress, grading and planning
//   change;
// - leaving a row unpaired (deleted, or new) costs kGapCost, so that two
//   rows are paired only when that costs less than a deletion and an
//   insertion together, and a run of neighbours is never shifted onto one
//   another to save one deletion;
// - rows that only the pairing's order kept apart (a row dragged elsewhere)
//   are paired afterwards when they are nearly alike.
// Where two pairings cost the same, the caller's preferences decide: base
// rows it names stay paired where that is possible, and then the new row
// comes before or after its like (TieBreak); `tied` says that it mattered.
#pragma once

#include "server/JsonMembers.h"

#include <cstddef>
#include <vector>

namespace tovarin::server {

// The cost of leaving a row unpaired.
inline constexpr int kGapCost = 10;

enum class TieBreak {
  // A new row goes before an equal one (as the course editor inserts a new
  // row, named after its place, in front of the row of that name).
  NewRowFirst,
  NewRowLast,
};

struct RowPairing {
  std::vector<int> ofBase;    // base row -> edited row, or -1 (deleted)
  std::vector<int> ofEdited;  // edited row -> base row, or -1 (new)
  std::vector<bool> moved;    // per base row: paired across the order (dragged)
  std::vector<int> cost;      // per base row: the cost of its pairing (0 unchanged)
  bool tied = false;          // another pairing cost the same
  bool tooLong = false;       // too many rows to weigh: paired by place
};

// A row's fields, hashed once so that rows are weighed without comparing
// their values again.
struct RowPrint {
  std::vector<std::size_t> fields;
};
RowPrint rowPrint(const ServiceJson& row);

// The cost of pairing two rows (kGapCost * 2 or more: they are not paired).
int pairCost(const RowPrint& a, const RowPrint& b);

// `keep`, per base row, asks to keep that row paired where a pairing of the
// same cost allows it (empty: none asked).
RowPairing pairRows(const std::vector<RowPrint>& base, const std::vector<RowPrint>& edited,
                    const std::vector<bool>& keep, TieBreak tie);

}  // namespace tovarin::server
