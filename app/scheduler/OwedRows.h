// The rows of a course's plan arrays that the automatic distribution owes.
//
// In a re-plan's pass over one course the automatic distribution writes its
// plan into every row of the course's three arrays of rows, and the
// catch-up pass straight after writes its window's plan over the rows
// behind: at each re-plan the two passes write the same rows in turn, so
// each finds the other's rows there and makes new arrays for them. While
// an OwedRows lives for a course, the distribution leaves a row that does
// not hold its plan as it stands and owes it instead; the catch-up pass
// tells each row it writes; when the OwedRows ends, every owed row that
// the catch-up pass did not write gets the distribution's numbers. Only the
// two passes run in between, and neither reads these arrays' rows, so the
// arrays end holding exactly what the distribution writing every row and
// then the catch-up pass leave; a row both write and that already holds
// the catch-up pass's numbers is not written at all.
//
// The owed numbers stay valid while the OwedRows lives: the distribution
// hands over a holder that keeps them alive. OwedRows do not nest for one
// course; an inner one for another course hides the outer one meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CInstance;

namespace tovarin::scheduler {

// The plan arrays of rows, in the order OwedRows numbers them.
constexpr int kPlanRowArrays = 3;
extern const char* const kPlanRowArrayNames[kPlanRowArrays];

class OwedRows {
public:
    explicit OwedRows(CInstance* course);
    // Settles: writes every owed row the catch-up pass did not write.
    ~OwedRows();
    OwedRows(const OwedRows&) = delete;
    OwedRows& operator=(const OwedRows&) = delete;

    // Keeps the owed numbers alive while the OwedRows lives.
    void Keep(std::shared_ptr<const void> keep) { m_keep.push_back(std::move(keep)); }
    // Row `row` of plan array `array` is owed `numbers` (null: the number
    // 0), kept alive (Keep) by the caller's holder.
    void Owe(int array, int row, const std::vector<double>* numbers) { m_owed[array].push_back({row, numbers}); }
    // The catch-up pass wrote row `row` of every plan array.
    void Written(int row);

private:
    struct Owed {
        int row;
        const std::vector<double>* numbers;
    };
    CInstance* m_course;
    OwedRows* m_before;
    std::vector<Owed> m_owed[kPlanRowArrays];
    std::vector<std::shared_ptr<const void>> m_keep;
    std::vector<uint8_t> m_written;
};

// The OwedRows of the pass over this course, or null outside one.
OwedRows* OwedRowsOf(const CInstance* course);

}  // namespace tovarin::scheduler
