// The free minutes of each day of the shared day lists, handed from the
// free-time pass to the time-left pass it runs straight after it, so the
// lists just found holding their days are not read once more.
//
// Invariant: while a LendMinutes lives, the array record `lists` (compared,
// never followed) holds the shared day lists, and day d's list holds
// numbers whose free minutes, summed pair by pair in order as the time-left
// pass sums them, are minutes[d], bit for bit; nothing writes those lists
// while it lives.
#pragma once

#include <vector>

struct RefDynamicArrayOfRValue;

namespace tovarin::scheduler {

struct LentMinutes {
    const RefDynamicArrayOfRValue* lists = nullptr;
    std::vector<double> minutes;
};

inline const LentMinutes*& LentMinutesSlot() {
    static const LentMinutes* lent = nullptr;
    return lent;
}
// The minutes lent, or null.
inline const LentMinutes* LentFreeMinutes() { return LentMinutesSlot(); }

// Lends the minutes while it lives (null lends none); lendings nest.
class LendMinutes {
public:
    explicit LendMinutes(const LentMinutes* minutes) : m_before(LentMinutesSlot()) { LentMinutesSlot() = minutes; }
    ~LendMinutes() { LentMinutesSlot() = m_before; }
    LendMinutes(const LendMinutes&) = delete;
    LendMinutes& operator=(const LendMinutes&) = delete;

private:
    const LentMinutes* m_before;
};

// A day's free minutes: the lengths of its (start, end) pairs summed in order.
inline double PairMinutes(const double* times, size_t size) {
    double minutes = 0;
    for (size_t k = 0; k + 1 < size; k += 2) minutes += times[k + 1] - times[k];
    return minutes;
}

}  // namespace tovarin::scheduler
