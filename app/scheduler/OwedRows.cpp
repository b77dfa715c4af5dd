/*
 * Keeps the chain of living OwedRows and settles the innermost one when it ends. The constructor
 * makes itself current together with its course, the passes find it through OwedRowsOf, and the
 * destructor puts its predecessor back before it writes the rows still owed. Because of that
 * restoring, they must end in the reverse order of their making.
 */
#include "app/scheduler/OwedRows.h"

#include "app/core/Calls.h"
#include "app/scheduler/SchedulerData.h"

namespace tovarin::scheduler {

const char* const kPlanRowArrayNames[kPlanRowArrays] = {"course_ai_percents", "course_ai_percents_day",
                                                        "course_ai_percents_time"};

namespace {

OwedRows*& Current() {
    static OwedRows* current = nullptr;
    return current;
}
const CInstance*& CurrentCourse() {
    static const CInstance* course = nullptr;
    return course;
}

}  // namespace

OwedRows::OwedRows(CInstance* course) : m_course(course), m_before(Current()) {
    Current() = this;
    CurrentCourse() = course;
}

OwedRows::~OwedRows() {
    Current() = m_before;
    CurrentCourse() = m_before ? m_before->m_course : nullptr;
    const ZVRValue course = IdOf(m_course);
    // A course that no longer resolves to an instance gets nothing written.
    if (!rt::InstanceOf(course)) return;
    for (int a = 0; a < kPlanRowArrays; ++a) {
        if (m_owed[a].empty()) continue;
        ZVRValue array = Get(course, kPlanRowArrayNames[a]);
        bool wrote = false;
        for (const Owed& owed : m_owed[a]) {
            // m_written reaches only to the highest row reported, so a row past its end counts as
            // not written.
            if (size_t(owed.row) < m_written.size() && m_written[size_t(owed.row)]) continue;
            if (owed.numbers) {
                // A row already holding its numbers keeps its array.
                if (HoldsNumbers(array, owed.row, owed.numbers->data(), owed.numbers->size())) continue;
                rt::SetElement(array, owed.row, NumbersArray(*owed.numbers));
            } else {
                if (Holds(array, owed.row, 0)) continue;
                rt::SetElement(array, owed.row, Val(0));
            }
            wrote = true;
        }
        // With copy-on-write on, the writes may have gone to a copy.
        if (wrote) Set(course, kPlanRowArrayNames[a], array);
    }
}

void OwedRows::Written(int row) {
    if (row < 0) return;
    if (size_t(row) >= m_written.size()) m_written.resize(size_t(row) + 1);
    m_written[size_t(row)] = 1;
}

OwedRows* OwedRowsOf(const CInstance* course) { return Current() && CurrentCourse() == course ? Current() : nullptr; }

}  // namespace tovarin::scheduler
