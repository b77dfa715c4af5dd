// What a pass kept from its last run for each course instance, so that a
// re-plan which finds a course's inputs unchanged can reuse it. Kept by
// instance, but a pass reuses an entry only while the inputs it stored read
// the same: an instance gone and another made at the same address is no
// hazard. A bound keeps the entries of gone instances from piling up.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>

class CInstance;

namespace tovarin::scheduler {

template <class Kept>
class KeptByCourse {
public:
    const Kept* Find(const CInstance* course) const {
        const auto found = m_byCourse.find(course);
        return found == m_byCourse.end() ? nullptr : &found->second;
    }
    void Remember(const CInstance* course, Kept kept) {
        if (m_byCourse.size() >= kMostCourses && !m_byCourse.count(course)) m_byCourse.clear();
        m_byCourse[course] = std::move(kept);
    }
    void Forget(const CInstance* course) { m_byCourse.erase(course); }
    void ForgetAll() { m_byCourse.clear(); }

private:
    static constexpr size_t kMostCourses = 4096;
    std::unordered_map<const CInstance*, Kept> m_byCourse;
};

}  // namespace tovarin::scheduler
