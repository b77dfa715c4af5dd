// `sc_ai_set_times`: the clock times of planned work. Each day's pieces are
// laid end to end from midnight through the free time, in sidebar order of
// the courses and row order within a course; a day with more work than free
// time is compressed. A row's times are those of its last piece.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/Scripts.h"
#include "app/scheduler/ReplanValues.h"

using namespace tovarin::replan;

namespace {

constexpr double kLastMinute = 1439;

// Appends the busy spans around a day's free intervals, in ascending order.
void AddGaps(const double* free, size_t size, std::vector<std::pair<double, double>>* gaps) {
    if (size == 0) {
        gaps->emplace_back(0, kLastMinute);
        return;
    }
    gaps->emplace_back(0, free[0]);
    for (size_t k = 1; k + 1 < size; k += 2) gaps->emplace_back(free[k], free[k + 1]);
    gaps->emplace_back(free[size - 1], kLastMinute);
}

// Day d of an array of day lists, read in the sweep or, for a day it left
// unread, through the built-ins; `spare` holds what the built-ins read.
std::pair<const double*, size_t> DayOf(const tovarin::scheduler::DayLists& read, const ZVRValue& lists, int d,
                                       std::vector<double>* spare) {
    if (read.Plain(d)) return {read.Begin(d), size_t(read.End(d) - read.Begin(d))};
    *spare = ListNumbers(Element(lists, d));
    return {spare->data(), spare->size()};
}

double FreeMinutes(std::pair<const double*, size_t> day) {
    double sum = 0;
    for (size_t k = 0; k + 1 < day.second; k += 2) sum += day.first[k + 1] - day.first[k];
    return sum;
}

// The day offset of a date, or -1 when it is not a day of the arrays.
int DayOffset(double date, double earliest, int days) {
    const double offset = date - earliest;
    if (std::isnan(offset)) return -1;
    const double whole = std::round(offset);
    if (!Eq(offset, whole) || whole < 0 || whole >= days) return -1;
    return int(whole);
}

// An array of numbers into an instance's variable, the array it holds kept
// when it already holds them.
void PutNumbers(const ZVRValue& who, const char* name, const std::vector<double>& values) {
    if (!tovarin::rt::InstanceOf(who)) return;
    tovarin::scheduler::KeepOrSetNumbers(who, name, Get(who, name), values);
}

void WrongLength(CInstance* self, const char* what, const ZVRValue& course) {
    const std::string text = what + tovarin::rt::TextOf(Get(course, "course_name"));
    tovarin::rt::RunScript(ktl_Script_sc_show_message, self, {Text(text)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_set_times) {
    (void)other, (void)argc, (void)args;
    const ZVRValue events = First(kObjectPersistentEvents);
    if (!tovarin::rt::InstanceOf(events)) return result;
    const double earliest = Real(Get(events, "earliest_course_date"));
    const double latest = Real(Get(events, "latest_course_date"));
    const ZVRValue combined = Get(events, "time_free_array");
    const int days = Length(combined);

    std::vector<ZVRValue> courses;
    tovarin::rt::ForEachInstance(kObjectCourse, [&](const ZVRValue& c) { courses.push_back(c); });

    // Measuring the days.
    std::vector<double> free(size_t(days), 0.0), work(size_t(days), 0.0), multiple(size_t(days), 1.0);
    {
        const tovarin::scheduler::DayLists read(combined, days);
        std::vector<double> spare;
        for (int d = 0; d < days; ++d) free[size_t(d)] = FreeMinutes(DayOf(read, combined, d, &spare));
    }
    // The first and last day of the arrays each course's pieces fall on, by
    // its array of piece days, for the laying out below; kept only while no
    // script ran in between (a course told of a wrong length runs one).
    std::unordered_map<const void*, std::pair<int, int>> spans;
    bool scriptRan = false;
    for (const ZVRValue& course : courses) {
        const ZVRValue percentDays = Get(course, "course_ai_percents_day");
        if (Length(percentDays) < 1) continue;
        if (Length(percentDays) != Length(Get(course, "course_content")))
            for (int d = 0; d < days; ++d) {
                WrongLength(self, "wrong length ", course);
                scriptRan = true;
            }
        const ZVRValue percentTimes = Get(course, "course_ai_percents_time");
        int firstDay = days, lastDay = -1;
        for (int i = 0; i < Length(percentDays); ++i) {
            tovarin::scheduler::FetchRowsAhead(percentDays, i);
            tovarin::scheduler::FetchRowsAhead(percentTimes, i);
            const ZVRValue &dayRow = tovarin::scheduler::ElementIn(percentDays, i),
                           &timeRow = tovarin::scheduler::ElementIn(percentTimes, i);
            for (int j = 0; j < Length(dayRow); ++j) {
                const int d = DayOffset(At(dayRow, j), earliest, days);
                if (d < 0) continue;
                firstDay = std::min(firstDay, d);
                lastDay = std::max(lastDay, d);
                const double minutes = At(timeRow, j);
                if (!std::isnan(minutes)) work[size_t(d)] += minutes;
            }
        }
        spans[percentDays.pRefArray] = {firstDay, lastDay};
    }
    for (int d = 0; d < days; ++d)
        if (!Eq(work[size_t(d)], 0)) multiple[size_t(d)] = std::min(1.0, free[size_t(d)] / work[size_t(d)]);
    PutNumbers(events, "minutes_free", free);
    PutNumbers(events, "minutes_school_work", work);
    PutNumbers(events, "minutes_accelerate_multiple", multiple);

    // Laying the pieces out.
    const int span = std::isnan(latest - earliest) ? 0 : std::max(0, int(latest - earliest + 1));
    std::vector<double> cursor(size_t(span), 0.0);
    for (const ZVRValue& course : SidebarEntries()) {
        if (ObjectOf(course) != kObjectCourse) continue;
        ZVRValue content = Get(course, "course_content");
        bool wrote = false;
        const int rows = Length(content);
        std::vector<double> starts(size_t(rows), 0.0), ends(size_t(rows), 0.0);
        const ZVRValue percentDays = Get(course, "course_ai_percents_day");
        if (Length(percentDays) >= 1) {
            if (Length(percentDays) != rows) {
                WrongLength(self, "wrong length 2 ", course);
                // The message's script may store other rows: ours are stored back over them.
                wrote = true;
            }
            const ZVRValue percentTimes = Get(course, "course_ai_percents_time");
            const ZVRValue ownFree = Get(course, "time_free_array");
            // A day's busy spans, read from its list once: several pieces
            // of a course fall on one day, and no list changes here.
            const int horizon = std::min(span, days);
            // The course's lists from its first to its last planned day,
            // read in one sweep: a course is planned over a part of the
            // horizon. The span measured above holds every piece day within
            // the horizon (the horizon is no longer than the arrays).
            int firstDay = horizon, lastDay = -1;
            if (auto known = spans.find(percentDays.pRefArray); !scriptRan && known != spans.end()) {
                firstDay = std::min(known->second.first, horizon);
                lastDay = std::min(known->second.second, horizon - 1);
            } else {
                for (int i = 0; i < Length(percentDays); ++i) {
                    const ZVRValue& dayRow = tovarin::scheduler::ElementIn(percentDays, i);
                    for (int j = 0; j < Length(dayRow); ++j) {
                        const int d = DayOffset(At(dayRow, j), earliest, horizon);
                        if (d < 0) continue;
                        firstDay = std::min(firstDay, d);
                        lastDay = std::max(lastDay, d);
                    }
                }
            }
            const tovarin::scheduler::DayLists ownRead(ownFree, std::min(firstDay, lastDay + 1),
                                                       lastDay + 1 - std::min(firstDay, lastDay + 1));
            std::vector<double> spare;
            // Day d's busy spans are gaps[gapsFrom[d], gapsFrom[d] + gapsCount[d]), made
            // when a piece first falls on the day.
            std::vector<int> gapsFrom(size_t(std::max(0, lastDay + 1)), -1), gapsCount(gapsFrom.size(), 0);
            std::vector<std::pair<double, double>> gaps;
            for (int i = 0; i < Length(percentDays); ++i) {
                tovarin::scheduler::FetchRowsAhead(percentDays, i);
                tovarin::scheduler::FetchRowsAhead(percentTimes, i);
                tovarin::scheduler::FetchRowsAhead(content, i, 12);
                // Read in place: only the rows of the content change below.
                const ZVRValue &dayRow = tovarin::scheduler::ElementIn(percentDays, i),
                               &timeRow = tovarin::scheduler::ElementIn(percentTimes, i);
                const int pieces = Length(dayRow);
                for (int j = 0; j < pieces; ++j) {
                    // A piece on a day outside the arrays has no clock time.
                    const int d = DayOffset(At(dayRow, j), earliest, std::min(span, days));
                    if (d < 0) continue;
                    if (gapsFrom[size_t(d)] < 0) {
                        const auto [free, size] = DayOf(ownRead, ownFree, d, &spare);
                        gapsFrom[size_t(d)] = int(gaps.size());
                        AddGaps(free, size, &gaps);
                        gapsCount[size_t(d)] = int(gaps.size()) - gapsFrom[size_t(d)];
                    }
                    const std::pair<double, double>* dayGaps = gaps.data() + gapsFrom[size_t(d)];
                    const int gapCount = gapsCount[size_t(d)];
                    double start = cursor[size_t(d)];
                    double end = start + At(timeRow, j) * multiple[size_t(d)];
                    for (int g = 0; g < gapCount; ++g) {
                        const auto [a, b] = dayGaps[g];
                        if (Le(a, start) && Le(start, b)) {
                            end += b - start;
                            start = b;
                        }
                    }
                    for (int g = 0; g < gapCount; ++g) {
                        const auto [a, b] = dayGaps[g];
                        if (Lt(start, b) && Gt(end, a)) end += b - a;
                    }
                    if (j == pieces - 1 && i < rows) {
                        // Planned times are clock times of one day.
                        const double from = std::clamp(std::floor(start), 0.0, kLastMinute);
                        const double to = std::clamp(std::floor(end), 0.0, kLastMinute);
                        starts[size_t(i)] = from;
                        ends[size_t(i)] = to;
                        const ZVRValue& held = tovarin::scheduler::ElementIn(content, i);
                        // A row that already holds these times is left as it is.
                        const bool same =
                            tovarin::scheduler::Holds(held, 12, from) && tovarin::scheduler::Holds(held, 13, to);
                        ZVRValue row = same ? ZVRValue{} : Element(content, i);
                        if (Length(row) > 0) {
                            tovarin::rt::SetElement(row, 12, Num(from));
                            tovarin::rt::SetElement(row, 13, Num(to));
                            tovarin::rt::SetElement(content, i, row);
                            wrote = true;
                        }
                    }
                    if (!std::isnan(end)) cursor[size_t(d)] = std::floor(end);
                }
            }
        }
        PutNumbers(course, "start_times", starts);
        PutNumbers(course, "end_times", ends);
        // Rows stored unchanged would be marked as changed (see CopyPlannedDays).
        if (wrote) Put(course, "course_content", content);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_set_times)
