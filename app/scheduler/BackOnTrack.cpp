// `sc_ai_get_back_on_track`: finds a course's work that was planned for days
// gone by and is still undone. It reports it to the controller's catch-up
// list and, where the course allows a catch-up window, lays the behind work
// and the next days' work end to end over that window's weighted free time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/scheduler/OwedRows.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/ReplanEntry.h"
#include "app/scheduler/ReplanValues.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsList.h"

using namespace tovarin::replan;
using tovarin::rt::SameValueBits;
using tovarin::rt::SetElement;

namespace {

// Answers by progress text: the same rows are asked about at every re-plan.
constexpr size_t kProgressAnswersMax = 4096;

// Texts are looked up by their bytes in place: a re-plan asks about every
// row behind, and a copy of each text would be an allocation.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// At least one task of the row is not done; a row without tasks is done.
// The text (up to its first zero byte) is read as the list built-ins read
// it, into a list of our own that no script sees; the answer is kept by
// text.
bool UnfinishedByText(const char* bytes) {
    static std::unordered_map<std::string, bool, TextHash, std::equal_to<>> answers;
    const std::string_view text = bytes ? bytes : "";
    if (const auto known = answers.find(text); known != answers.end()) return known->second;
    CDS_List list;
    list.ReadFromString(std::string(text).c_str());
    bool undone = false;
    for (int i = 0; i < list.Size() && !undone; ++i) {
        ZVRValue value;
        if (const RValue* held = list.GetValue(i)) COPY_RValue(&value, held);
        undone = !tovarin::rt::Truthy(value);
    }
    if (answers.size() >= kProgressAnswersMax) answers.clear();
    answers.emplace(std::string(text), undone);
    return undone;
}

// The answer last given for a text record at each of a few places, with a
// copy of the record's bytes: a re-plan asks about the same rows' texts in
// the same order, and comparing the bytes with the copy costs less than
// hashing them. The copy tells a record made anew at a freed one's address
// (or rewritten in place) from the one answered for.
struct RecentAnswer {
    const char* at = nullptr;
    std::string bytes;
    bool undone = false;
};
constexpr size_t kRecentAnswers = 256;
// Text records are allocated on 16-byte boundaries: the bits below say nothing.
constexpr int kRecordAlignmentBits = 4;

// As UnfinishedByText for a string value; false for any other kind.
bool Unfinished(const ZVRValue& progressText) {
    if (KIND_OF(&progressText) != KIND_STRING) return false;
    const RefString* record = progressText.pRefString;
    // Only a record whose text ends where its size says is answered here.
    if (!record || !record->m_thing || record->m_thing[record->size()] != '\0')
        return UnfinishedByText(RValueStringText(&progressText));
    static RecentAnswer recent[kRecentAnswers];
    const char* at = record->m_thing;
    const size_t size = record->size();
    RecentAnswer& slot = recent[(reinterpret_cast<uintptr_t>(at) >> kRecordAlignmentBits) % kRecentAnswers];
    if (slot.at == at && slot.bytes.size() == size && std::memcmp(slot.bytes.data(), at, size) == 0) return slot.undone;
    const bool undone = UnfinishedByText(at);
    slot.at = at;
    slot.bytes.assign(at, size);
    slot.undone = undone;
    return undone;
}

// Whether a value is an entry [course, row] exactly as the pass makes it
// (the same words for the course, the plain number row) that may be taken
// into the new list: with copy-on-write on, only while the replaced list
// alone holds it, so no script holding it shares the new list's entry.
bool SameEntry(const RValue& value, const ZVRValue& course, int row) {
    if (KIND_OF(&value) != KIND_ARRAY || !value.pRefArray) return false;
    const RefDynamicArrayOfRValue* entry = value.pRefArray;
    if (entry->m_length != 2 || (entry->m_flags & ARRAY_FLAG_IMMUTABLE) ||
        (g_fCopyOnWriteEnabled == 1 && entry->m_sharingCount != 1))
        return false;
    const RValue& who = entry->m_items[0];
    const RValue& at = entry->m_items[1];
    const ZVRValue number = Num(row);
    return SameValueBits(who, course) && SameValueBits(at, number);
}

// The replaced list's next entry (or the one after it, for a row no longer
// behind) when it is [course, row] as the pass would make it; else null.
// The entry stays in the replaced list, which the re-plan holds.
const ZVRValue* TakeFormer(const ZVRValue& course, int row) {
    // Only plain course words are compared word for word.
    if (KIND_OF(&course) != KIND_NUMBER && KIND_OF(&course) != KIND_REF) return nullptr;
    tovarin::replan::FormerCatchUp* former = tovarin::replan::LentFormerCatchUp();
    if (!former || KIND_OF(&former->list) != KIND_ARRAY || !former->list.pRefArray) return nullptr;
    const RefDynamicArrayOfRValue* list = former->list.pRefArray;
    for (int at = former->next; at < list->m_length && at <= former->next + 1; ++at) {
        if (!SameEntry(list->m_items[at], course, row)) continue;
        former->next = at + 1;
        return &static_cast<const ZVRValue&>(list->m_items[at]);
    }
    return nullptr;
}

// The rows behind, appended to the controller's catch-up list in the order
// they were found, in one write when the pass over the course ends.
class Reports {
public:
    explicit Reports(const ZVRValue& course) : course_(course) {}
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    ~Reports() {
        if (rows_.empty()) return;
        const ZVRValue controller = First(kObjectPersistent);
        ZVRValue list = Get(controller, names::kListOfTasksToGetBackOnTrack);
        if (KIND_OF(&list) != KIND_ARRAY) list = tovarin::rt::Array({});
        for (int row : rows_) {
            if (const ZVRValue* former = TakeFormer(course_, row)) {
                // Stored straight from the replaced list, unless that is the
                // list written to (whose growth may move its entries).
                if (KIND_OF(&list) == KIND_ARRAY &&
                    list.pRefArray == tovarin::replan::LentFormerCatchUp()->list.pRefArray) {
                    const ZVRValue entry = *former;
                    SetElement(list, Length(list), entry);
                } else {
                    SetElement(list, Length(list), *former);
                }
                continue;
            }
            // Made at its size: an array grown element by element costs
            // two growths for its two elements.
            ZVRValue entry = tovarin::scheduler::Sized(2);
            SetElement(entry, 0, course_);
            SetElement(entry, 1, Num(row));
            SetElement(list, Length(list), entry);
        }
        Put(controller, names::kListOfTasksToGetBackOnTrack, list);
    }
    void Add(int row) { rows_.push_back(row); }

private:
    ZVRValue course_;
    std::vector<int> rows_;
};

struct Item {
    int row;
    double estimate;
};

// Row `row` of a plan array of rows set to an array of these numbers, unless
// it already holds exactly them (the rows this pass wrote at the re-plan
// before, which the distribution owes rather than overwrites). True when
// it wrote.
bool PutRow(ZVRValue& array, int row, const std::vector<double>& numbers) {
    if (tovarin::scheduler::HoldsNumbers(array, row, numbers.data(), numbers.size())) return false;
    SetElement(array, row, NumberArray(numbers));
    return true;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_get_back_on_track) {
    (void)other, (void)argc, (void)args;
    const ZVRValue course = Me(self);
    ZVRValue content = Get(course, names::kCourseContent);
    const int rows = Length(content);
    if (rows >= 1 && Length(Element(content, 0)) < 12) return result;
    const double today = Real(tovarin::rt::Global("today"_held));
    const double catchUpDays = Real(Get(course, names::kDaysToGetBackOnTrack));
    Reports reports(course);

    if (Eq(catchUpDays, 0)) {
        for (int i = 0; i < rows; ++i) {
            // Read in place: nothing here writes the rows.
            const ZVRValue& row = tovarin::scheduler::ElementIn(content, i);
            const double planned = At(row, 11);
            // A row the plan left without a day is not behind.
            if (Eq(planned, -1)) continue;
            if (Lt(planned, today) && Unfinished(tovarin::scheduler::ElementIn(row, 5))) reports.Add(i);
        }
        return result;
    }

    // The window: from today, or from the course's first day when that is
    // later, over the next days that hold free time.
    const double courseStart = Real(Get(course, names::kCourseStart));
    const double courseEnd = Real(Get(course, names::kCourseEnd));
    const double base = Gt(courseStart, today) ? courseStart : today;
    const double earliest = Real(Get(First(kObjectPersistentEvents), names::kEarliestCourseDate));
    const ZVRValue freeDays = Get(course, names::kTimeFreeArray);
    const ZVRValue weights = Get(course, names::kTimeFreeArraySkew);
    auto dayFree = [&](double day) {
        const double offset = std::round(day - earliest);
        if (std::isnan(offset) || offset < 0 || offset >= Length(freeDays)) return std::vector<double>{};
        return ListNumbers(Element(freeDays, int(offset)));
    };
    auto dayWeight = [&](double day) {
        const double offset = std::round(day - earliest);
        if (std::isnan(offset) || offset < 0 || offset >= Length(weights)) return 0.0;
        const double w = At(weights, int(offset));
        return std::isnan(w) ? 0.0 : w;
    };
    double last = courseEnd;
    int counted = 0;
    for (double d = base; Le(d, courseEnd); d += 1) {
        if (!dayFree(d).empty()) ++counted;
        if (Eq(counted, catchUpDays)) {
            last = d;
            break;
        }
    }
    if (Gt(last, courseEnd)) last = courseEnd;
    // The window holds the days base + k with k up to the span: a course
    // ending part way through a day ends it on the last day that begins
    // before that end, never on the next.
    const double span = std::floor(last - base + kEpsilon);
    if (std::isnan(span) || span < 0) return result;

    std::vector<Item> gathered;
    double total = 0;
    for (int i = 0; i < rows; ++i) {
        // Read in place: the rows are written only after this loop.
        const ZVRValue& row = tovarin::scheduler::ElementIn(content, i);
        const double planned = At(row, 11);
        if (Eq(planned, -1) || std::isnan(planned)) continue;
        const bool noDueDate = Eq(At(row, 3), -1);
        bool take = false;
        if (Le(planned, today)) {
            take = noDueDate && Unfinished(tovarin::scheduler::ElementIn(row, 5));
            if (take && Lt(planned, today)) reports.Add(i);
        } else {
            if (Gt(planned, last)) break;
            take = noDueDate;
        }
        if (!take) continue;
        double estimate = At(row, 2);
        if (std::isnan(estimate)) estimate = 0;
        gathered.push_back({i, estimate});
        total += estimate;
    }
    if (gathered.empty()) return result;

    const int windowDays = int(span) + 1;
    std::vector<double> f(static_cast<size_t>(windowDays)), cumulative(static_cast<size_t>(windowDays));
    double freeTotal = 0;
    for (int k = 0; k < windowDays; ++k) {
        f[size_t(k)] = FreeMinutes(dayFree(base + k)) * dayWeight(base + k);
        freeTotal += f[size_t(k)];
        cumulative[size_t(k)] = freeTotal;
    }
    // Work of no length at all fits on the window's first day.
    const double ratio = Eq(total, 0) ? 0 : freeTotal / total;
    const bool automatic = tovarin::rt::TextOf(Get(course, names::kScheduleType)) == "automatic";

    ZVRValue dates = Get(course, names::kCourseAiDates);
    ZVRValue percents = Get(course, names::kCourseAiPercents);
    ZVRValue percentDays = Get(course, names::kCourseAiPercentsDay);
    ZVRValue percentTimes = Get(course, names::kCourseAiPercentsTime);
    tovarin::scheduler::OwedRows* owed = tovarin::scheduler::OwedRowsOf(self);
    // An array none of whose rows was written holds what the course holds.
    bool wrote[3] = {false, false, false};
    double running = 0;
    for (const Item& item : gathered) {
        const double share = item.estimate * ratio;
        running += share;
        int k = windowDays - 1;
        for (int c = 0; c < windowDays; ++c)
            if (Ge(cumulative[size_t(c)], running)) {
                k = c;
                break;
            }
        const double date = base + k;
        std::vector<double> fractions{1}, days{date};
        if (automatic) {
            double t = f[size_t(k)];
            for (int h = k - 1; h >= 0; --h) {
                const double done = 1 - (t - (cumulative[size_t(k)] - running)) / share;
                if (!Gt(done, 0)) break;
                fractions.insert(fractions.begin(), done);
                days.insert(days.begin(), base + h);
                t += f[size_t(h)];
            }
        }
        std::vector<double> minutes(fractions.size());
        for (size_t j = 0; j < fractions.size(); ++j)
            minutes[j] = (fractions[j] - (j ? fractions[j - 1] : 0.0)) * item.estimate;

        SetElement(dates, item.row, Num(date));
        wrote[0] = PutRow(percents, item.row, fractions) || wrote[0];
        wrote[1] = PutRow(percentDays, item.row, days) || wrote[1];
        wrote[2] = PutRow(percentTimes, item.row, minutes) || wrote[2];
        if (owed) owed->Written(item.row);
        ZVRValue row = Element(content, item.row);
        SetElement(row, 11, Num(date));
        SetElement(row, 12, Num(0));
        SetElement(row, 13, Num(0));
        SetElement(content, item.row, row);
    }
    Put(course, names::kCourseAiDates, dates);
    if (wrote[0]) Put(course, names::kCourseAiPercents, percents);
    if (wrote[1]) Put(course, names::kCourseAiPercentsDay, percentDays);
    if (wrote[2]) Put(course, names::kCourseAiPercentsTime, percentTimes);
    Put(course, names::kCourseContent, content);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_get_back_on_track)
