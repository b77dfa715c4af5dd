// `sc_ai_set_course_dates_old`: the earlier automatic distribution, kept
// callable by name. Rows with a due or completion date keep that date; the
// other rows are spread in order over the combined free time of the whole
// course at one rate.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/scheduler/ReplanValues.h"

using namespace tovarin::replan;

namespace {

// A point in time taken from a code of day * 10000 + minute. Minutes of a day stay below 10000, so
// the two parts do not overlap.
struct Moment {
    double day, minute;
};
// Both parts are floored, which drops the row fraction added for sorting: 450000900.007 gives day
// 45000 and minute 900.
Moment Decode(double code) {
    const double day = std::floor(code / 10000);
    return {day, std::floor(code - day * 10000)};
}

using Rows = std::vector<std::optional<std::vector<double>>>;

// Rows written so far as a script array; rows never written read 0.
ZVRValue RowsValue(const Rows& rows, const ZVRValue& none) {
    // Rows after the last written one are left out rather than filled with 0, so the array can be
    // shorter than the content.
    int last = -1;
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r]) last = int(r);
    if (last < 0) return none;
    ZVRValue array = tovarin::rt::Array({});
    for (int r = 0; r <= last; ++r)
        tovarin::rt::SetElement(array, r, rows[size_t(r)] ? NumberArray(*rows[size_t(r)]) : Num(0));
    return array;
}

}  // namespace

// Works in two passes over the same segments, which run from the course start through each
// anchored row to the course end. The first sums the weighted free time and so fixes the rate; the
// second walks the free time again and hands it to the loose rows in row order.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_set_course_dates_old) {
    (void)other, (void)argc, (void)args;
    const ZVRValue course = Me(self);
    const ZVRValue content = Get(course, "course_content");
    const int n = Length(content);
    const double schoolEnd = Real(tovarin::rt::Global("school_end_time_default"_held));
    Put(course, "course_ai_dates", tovarin::rt::Array({}));
    Put(course, "course_ai_percents_day", tovarin::rt::Array({}));
    Put(course, "course_ai_percents", Num(0));

    // Classify the rows; with nothing to spread nothing is planned.
    std::vector<int> loose;
    std::vector<std::pair<double, int>> anchored;
    for (int i = 0; i < n; ++i) {
        const ZVRValue row = Element(content, i);
        const double completed = At(row, 6), due = At(row, 3);
        // Completion wins over a due date. The added i / 1000 sorts rows that share a moment by
        // row; a row that is only due counts at the end of the school day.
        if (!Eq(completed, -1))
            anchored.emplace_back(completed * 10000 + At(row, 7) + i / 1000.0, i);
        else if (!Eq(due, -1))
            anchored.emplace_back(due * 10000 + schoolEnd + i / 1000.0, i);
        else
            loose.push_back(i);
    }
    if (loose.empty()) return result;

    std::vector<double> dates;
    Rows percents(static_cast<size_t>(n)), percentDays(static_cast<size_t>(n));
    auto setDate = [&](int row, double day) {
        // Growing fills skipped rows with 0, and the length ends at the highest row dated, which
        // the check after the layout relies on.
        if (int(dates.size()) <= row) dates.resize(size_t(row) + 1, 0.0);
        dates[size_t(row)] = day;
    };
    auto append = [&](int row, double fraction, double day) {
        if (!percents[size_t(row)]) percents[size_t(row)].emplace();
        if (!percentDays[size_t(row)]) percentDays[size_t(row)].emplace();
        percents[size_t(row)]->push_back(fraction);
        percentDays[size_t(row)]->push_back(day);
    };

    std::sort(anchored.begin(), anchored.end());
    std::vector<double> bounds{Real(Get(course, "course_start")) * 10000};
    for (const auto& a : anchored) bounds.push_back(a.first);
    // n / 1000 is above every row's i / 1000, so the end bound lies after a row due on the last
    // day.
    bounds.push_back(Real(Get(course, "course_end")) * 10000 + schoolEnd + n / 1000.0);

    const ZVRValue events = First(kObjectPersistentEvents);
    const double earliest = Real(Get(events, "earliest_course_date"));
    const ZVRValue freeDays = Get(events, "time_free_array");
    const ZVRValue weights = Get(course, "time_free_array_skew");
    // A day outside the arrays has no free time.
    auto dayFree = [&](double day) {
        const double offset = std::round(day - earliest);
        if (std::isnan(offset) || offset < 0 || offset >= Length(freeDays)) return std::vector<double>{};
        return ListNumbers(Element(freeDays, int(offset)));
    };
    auto weight = [&](double day) {
        const double offset = std::round(day - earliest);
        if (std::isnan(offset) || offset < 0 || offset >= Length(weights)) return 0.0;
        return At(weights, int(offset));
    };

    const int segments = int(bounds.size()) - 1;
    double total = 0;
    for (int k = 0; k < segments; ++k) {
        const Moment s = Decode(bounds[size_t(k)]), e = Decode(bounds[size_t(k) + 1]);
        double capacity = 0;
        for (double d = s.day; Le(d, e.day); d += 1) {
            const std::vector<double> list = dayFree(d);
            for (size_t j = 0; j + 1 < list.size(); j += 2) {
                const double a = list[j], b = list[j + 1];
                const bool first = Eq(d, s.day), last = Eq(d, e.day);
                if (first && last) {
                    if (Lt(a, e.minute) && Gt(b, s.minute))
                        capacity += (std::min(e.minute, b) - std::max(s.minute, a)) * weight(d);
                } else if (first) {
                    if (Gt(b, s.minute)) capacity += (b - std::max(s.minute, a)) * weight(d);
                } else if (last) {
                    if (Lt(a, e.minute)) capacity += (std::min(e.minute, b) - a) * weight(d);
                } else {
                    capacity += (b - a) * weight(d);
                }
            }
        }
        // A row completed at 1000 on the last day, when school ends at 900, makes a final segment
        // that runs backwards; free time from 480 to 1100 would add 900 - 1000 = -100 before
        // weighting, so the sum is cut to 0.
        total += std::max(0.0, capacity);
    }
    double looseTime = 0;
    for (int r : loose) looseTime += At(Element(content, r), 2);
    // Estimated minutes per weighted free minute. With 300 loose minutes over 600 free ones the
    // rate is 0.5, and a 30-minute row takes up 30 / 0.5 = 60 of the free time.
    const double rate = looseTime / total;

    size_t current = 0;
    double dayCounter = 0;
    bool allDone = false;
    auto estimate = [&](size_t k) { return At(Element(content, loose[k]), 2); };
    for (int k = 0; k < segments && !allDone; ++k) {
        const Moment s = Decode(bounds[size_t(k)]), e = Decode(bounds[size_t(k) + 1]);
        double need = estimate(current) / rate, accumulated = 0;
        for (dayCounter = s.day; Le(dayCounter, e.day) && !allDone; dayCounter += 1) {
            const double day = dayCounter;
            const std::vector<double> list = dayFree(day);
            for (size_t j = 0; j + 1 < list.size() && !allDone; j += 2) {
                double from = list[j], to = list[j + 1];
                if (Eq(day, s.day)) {
                    if (Gt(to, s.minute))
                        from = std::max(s.minute, from);
                    else
                        from = to = 0;
                }
                const double slot = (to - from) * weight(day);
                // One slot may finish several rows. At rate 0.5, rows of 30 and 20 minutes need
                // 60, then 100 in total. With slots of 40 and 80, the first leaves 40 < 60,
                // recorded as 1 - 20 / 60 = 0.67; the second reaches 120, past both 60 and 100, so
                // both rows finish in it. A fraction is the share of the row done so far, not the
                // piece's own share.
                while (true) {
                    accumulated += slot;
                    if (Lt(accumulated, need)) {
                        append(loose[current], 1 - (need - accumulated) / (estimate(current) / rate), day);
                        break;
                    }
                    // Otherwise the row finishes here, also when the need is
                    // no number (rows of no estimated time: 0 / 0).
                    setDate(loose[current], day);
                    append(loose[current], 1, day);
                    if (current + 1 == loose.size()) {
                        // Every loose row is placed: the rest of the free time stays unused.
                        allDone = true;
                        break;
                    }
                    ++current;
                    // The head of the loop adds the slot again for the next row, so it is taken
                    // back first; otherwise it would count twice.
                    accumulated -= slot;
                    need += estimate(current) / rate;
                }
            }
            if (allDone) break;
        }
    }
    for (const auto& a : anchored) setDate(a.second, Decode(a.first).day);
    // One entry short means the last row was given no date. A day loop that runs out leaves its
    // counter one past the last day it visited, hence the - 1.
    if (int(dates.size()) + 1 == n) setDate(int(dates.size()), dayCounter - 1);

    Put(course, "course_ai_dates", NumberArray(dates));
    Put(course, "course_ai_percents", RowsValue(percents, Num(0)));
    Put(course, "course_ai_percents_day", RowsValue(percentDays, tovarin::rt::Array({})));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_set_course_dates_old)
