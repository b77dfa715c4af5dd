// What the planning passes share: the course holders, the controller
// objects, row columns read with a new row's defaults, the impactful
// calendar events, the school day's breaks made sound, and the day lists.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/HeldFields.h"

class CInstance;

namespace tovarin::scheduler {

// A value's number, or not a number: every comparison with it then fails,
// as the runtime's comparison of a value that is not a number does. A plain
// number is read inline: the passes read every row and day.
double NumOfAnyKind(const ZVRValue& value);
inline double Num(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_NUMBER) return value.val;
    return NumOfAnyKind(value);
}
ZVRValue Val(double number);
// A new array of n zeros, made whole at once: arrays written element by
// element would grow one step per element.
ZVRValue Sized(int n);
// A new array of these numbers, made at its size and filled in place.
ZVRValue NumbersArray(const double* values, int n);
inline ZVRValue NumbersArray(const std::vector<double>& values) {
    return NumbersArray(values.data(), int(values.size()));
}

// A plan's arrays kept from one re-plan to the next: an old array that
// holds exactly the new numbers (plain numbers, bit for bit) is the result
// itself, so an unchanged plan makes no arrays. With copy-on-write on, only
// an array that no value but the expected holders holds (the instance
// variable and the caller's copy read from it; the outer array for a row's
// array) is kept, so no script holding the old plan ever shares the new
// one. With it off (the application's setting) arrays are shared by
// reference anyway, and no script keeps these arrays but the course.
//
// An instance variable's array of numbers: true when `old`, the caller's
// copy of it, already holds `values`; else the variable is set to a new one.
bool KeepOrSetNumbers(const ZVRValue& instance, const char* name, const ZVRValue& old,
                      const std::vector<double>& values);
// An instance variable's array of rows: element r the number 0 where rows[r]
// is null, else an array of *rows[r]. Rows of a kept old array that hold
// their numbers are kept even when others change.
void KeepOrSetRows(const ZVRValue& instance, const char* name, const std::vector<const std::vector<double>*>& rows);
// The same with row r an array of the one number values[r].
void KeepOrSetSingleRows(const ZVRValue& instance, const char* name, const std::vector<double>& values);

// Comparisons of numbers within the runtime's tolerance, as the runtime's
// comparison of two numbers answers them (Ne is true when either side is
// not a number, the others false). Inline: the distributions compare every
// interval of every day.
inline bool Eq(double a, double b) { return ZVCompareNumbers(a, b) == 0; }
inline bool Ne(double a, double b) { return ZVCompareNumbers(a, b) != 0; }
inline bool Lt(double a, double b) { return ZVCompareNumbers(a, b) == -1; }
inline bool Le(double a, double b) {
    const int c = ZVCompareNumbers(a, b);
    return c == -1 || c == 0;
}
inline bool Gt(double a, double b) { return ZVCompareNumbers(a, b) == 1; }
inline bool Ge(double a, double b) { return ZVCompareNumbers(a, b) >= 0; }

// Element i of an array read in place, undefined outside it or for a
// non-array (as Element, without copying the value): valid until the array
// changes. An element within an array is read inline: the passes read
// every row of every course.
const ZVRValue& ElementInOfAnyKind(const ZVRValue& array, int index);
inline const ZVRValue& ElementIn(const ZVRValue& array, int index) {
    if (KIND_OF(&array) == KIND_ARRAY && array.pRefArray && index >= 0 && index < array.pRefArray->m_length)
        return static_cast<const ZVRValue&>(array.pRefArray->m_items[index]);
    return ElementInOfAnyKind(array, index);
}

// Whether element i of an array is already the plain number `value`, bit
// for bit: writing it again would change nothing.
bool Holds(const ZVRValue& array, int index, double value);
// Whether element i of an array is already an array of exactly these plain
// numbers, bit for bit, that may stand for a new one (as KeepOrSetRows
// keeps a row: not immutable and, with copy-on-write on, held by that
// element alone): writing a new array of them would change nothing.
// Inline: the distribution asks for every row of every course.
inline bool HoldsNumbers(const ZVRValue& array, int index, const double* values, size_t n) {
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray || index < 0 || index >= array.pRefArray->m_length)
        return false;
    const RValue& item = array.pRefArray->m_items[index];
    if (KIND_OF(&item) != KIND_ARRAY || !item.pRefArray) return false;
    const RefDynamicArrayOfRValue* row = item.pRefArray;
    if ((g_fCopyOnWriteEnabled == 1 && row->m_sharingCount != 1) || (row->m_flags & ARRAY_FLAG_IMMUTABLE) ||
        row->m_length != int(n))
        return false;
    for (size_t i = 0; i < n; ++i) {
        const RValue& number = row->m_items[i];
        if (number.kind != KIND_NUMBER || std::bit_cast<uint64_t>(number.val) != std::bit_cast<uint64_t>(values[i]))
            return false;
    }
    return true;
}
// Whether an instance variable's array, read into `old`, may be written in
// place where a new array of n elements would be set: an array of length n,
// not immutable and, with copy-on-write on, held by the variable and `old`
// alone.
bool WritableInPlace(const ZVRValue& old, int n);

// Variables of an instance given by its id, and the id of an instance.
ZVRValue Get(const ZVRValue& instance, const char* name);
void Set(const ZVRValue& instance, const char* name, const ZVRValue& value);
// The same through a held name: the passes read the same few variables of
// every course each re-plan, and a held name keeps its slot and the entry
// it was found at.
inline ZVRValue Get(const ZVRValue& instance, const rt::FieldName& name) {
    return rt::InstanceVariable(instance, name);
}
inline void Set(const ZVRValue& instance, const rt::FieldName& name, const ZVRValue& value) {
    rt::SetInstanceVariable(instance, name, value);
}
ZVRValue IdOf(CInstance* instance);

// The first instance of the object as an id, or -4 when there is none.
ZVRValue FirstOf(int object);
bool Exists(const ZVRValue& instance);

// Every course in instance order; in the course editor the controller,
// which carries the edited course, comes first.
std::vector<ZVRValue> CourseHolders();
std::vector<ZVRValue> Courses();

// Column c of a course row; a row too short for it (or not a row) reads what
// a new row holds there. A plain number is read inline: the passes read
// every row several times.
double ColumnOfAnyKind(const ZVRValue& row, int column);
inline double Column(const ZVRValue& row, int column) {
    if (KIND_OF(&row) == KIND_ARRAY && row.pRefArray && column >= 0 && column < row.pRefArray->m_length) {
        const RValue& item = row.pRefArray->m_items[column];
        if (KIND_OF(&item) == KIND_NUMBER) return item.val;
    }
    return ColumnOfAnyKind(row, column);
}

// Fetches ahead, for a loop going through an array of rows (each row its own
// array) in order at row i, the row kRowsAhead rows on and, of the row half
// as far on (whose header the call before fetched), the items from column
// `column` on: each row is a cache miss or two, and the passes go through
// every row of every course. A fetch reads nothing the loop relies on and
// changes nothing.
constexpr int kRowsAhead = 4;
inline void FetchRowsAhead(const ZVRValue& rows, int i, int column = 0) {
    if (KIND_OF(&rows) != KIND_ARRAY || !rows.pRefArray) return;
    const int length = rows.pRefArray->m_length;
    const RValue* items = rows.pRefArray->m_items;
    if (i + kRowsAhead < length && KIND_OF(&items[i + kRowsAhead]) == KIND_ARRAY && items[i + kRowsAhead].pRefArray)
        __builtin_prefetch(items[i + kRowsAhead].pRefArray);
    const int half = i + kRowsAhead / 2;
    if (half < length && KIND_OF(&items[half]) == KIND_ARRAY && items[half].pRefArray)
        __builtin_prefetch(items[half].pRefArray->m_items + column);
}

// The weekday of a day number, 0 Sunday to 6 Saturday: the calendar date's,
// the same in every zone.
int Weekday(double date);
// Whether the course's weekday flags keep the date free of work.
bool WeekdayOff(const ZVRValue& weekdays, double date);

// The weekdays of the dates the passes ask about, for a pass that asks of
// many: a flag that is a plain number or boolean is read in place.
class Weekdays {
public:
    int Of(double date);
    // As WeekdayOff.
    bool Off(const ZVRValue& weekdays, double date);
};

// The calendar events that take time from the plan: not deleted, not read
// from a public address, not in the neutral calendar.
struct Event {
    double startDate, endDate, startTime, endTime;
};
std::vector<Event> ImpactfulEvents();
// The impactful events a pass has read, lent to the passes it runs while
// nothing changes them (5,000 calendar rows are read once a re-plan, not
// once per pass): while a LendEvents lives, LentEvents() is its events, else
// null. Lendings nest.
class LendEvents {
public:
    explicit LendEvents(const std::vector<Event>* events);
    ~LendEvents();
    LendEvents(const LendEvents&) = delete;
    LendEvents& operator=(const LendEvents&) = delete;

private:
    const std::vector<Event>* m_before;
};
const std::vector<Event>* LentEvents();

// `breaks` as whole, forward pairs, sorted and with overlaps merged.
std::vector<double> SoundBreaks(const ZVRValue& breaks);

// ds list operations through the runtime's built-ins.
ZVRValue ListCreate();
void ListDestroy(const ZVRValue& list);
int ListSize(const ZVRValue& list);
double ListAt(const ZVRValue& list, int pos);
void ListSet(const ZVRValue& list, int pos, double value);
void ListInsert(const ZVRValue& list, int pos, double value);
void ListDelete(const ZVRValue& list, int pos);
void ListAdd(const ZVRValue& list, double value);
void ListCopy(const ZVRValue& destination, const ZVRValue& source);
void ListClear(const ZVRValue& list);
// Appends the values in one call.
void ListAddAll(const ZVRValue& list, const std::vector<double>& values);
// Reads a list without a built-in call: true when `list` is a plain list
// reference or whole number naming a live list; `values` then holds its
// elements and `others` the positions whose element is not a plain number
// (their entry in `values` is left for the caller to read through
// ds_list_find_value, which converts as it does). False for anything else,
// which the caller reads through the built-ins.
bool ListPlainNumbers(const ZVRValue& list, std::vector<double>* values, std::vector<int>* others);
// The list's values as the built-ins read them: plain numbers straight from
// the list, anything else (and a handle that is not a plain list reference)
// through ds_list_find_value.
std::vector<double> ListValues(const ZVRValue& list);
// Whether the list holds exactly these numbers, read without a built-in
// call; false for anything it cannot tell (no such list, other kinds of
// values), so a caller that then rewrites the list stays correct.
bool ListHolds(const ZVRValue& list, const std::vector<double>& values);
// What a day list should hold: its numbers and their content number
// (DayContent), which lets a list known to hold them be told without
// reading it.
struct WantedDay {
    const std::vector<double>* values;
    uint32_t content;
};
// A number for a day's numbers, the same for the same numbers bit for bit
// and different for any others, for as long as the remembered lists are
// kept (ForgetListsIfMany forgets both).
uint32_t DayContent(const std::vector<double>& values);
// Lets go of the content numbers and remembered lists when they have grown
// past a bound; only between passes, while no one holds a content number.
void ForgetListsIfMany();
// How many times ForgetListsIfMany has forgotten: a content number kept
// from before a forgetting means nothing after it.
uint64_t ListsForgotten();
// For each element d of an array of day lists, d below wanted.size(): the
// bit kDayHandle when it is a list handle (as IsHandle tells), and kDayHolds
// when it names a live list holding exactly `wanted[d]` (compared as
// ListHolds compares); 0 past the array's end. One hold of the lock for the
// whole array, the lists' memory fetched ahead: a re-plan compares hundreds
// of thousands. A list found holding its day is remembered with its stamp
// (which any change of the list renews): while the stamp is the same the
// list is told from the record without reading its elements, and the
// DayLists readings take its numbers from the record too.
constexpr uint8_t kDayHandle = 1, kDayHolds = 2;
std::vector<uint8_t> ListsHold(const ZVRValue& array, const std::vector<WantedDay>& wanted);
// The same with the content numbers made here.
std::vector<uint8_t> ListsHold(const ZVRValue& array, const std::vector<const std::vector<double>*>& wanted);

// The day lists an array holds, read for a pass under one hold of the lock.
// A day whose element is no plain handle of a live list, or whose list
// holds anything but plain numbers, is left unread: `Plain` is false and the
// caller reads it its own way (through the built-ins, which convert and
// report as they do). A list the record knows unchanged (see ListsHold) is
// not copied: its day points at the record's numbers, which stay put until
// ForgetListsIfMany, between passes. Other lists are copied into one block.
// The lists must not change while the reading is in use. A reading moves
// but is not copied: its days may point into its own block.
class DayLists {
public:
    DayLists() = default;
    // Elements 0 to count-1 of `array`, fewer when it is shorter.
    DayLists(const ZVRValue& array, int count) : DayLists(array, 0, count) {}
    // Elements first to first+count-1 of `array`, fewer when it is shorter.
    DayLists(const ZVRValue& array, int first, int count);
    DayLists(DayLists&&) = default;
    DayLists& operator=(DayLists&&) = default;
    DayLists(const DayLists&) = delete;
    DayLists& operator=(const DayLists&) = delete;
    // The days read or left unread: first to first+Count()-1.
    int Count() const { return int(m_days.size()); }
    bool Plain(int d) const { return d >= m_first && d - m_first < Count() && m_days[size_t(d - m_first)].plain; }
    // A plain day's numbers, in order.
    const double* Begin(int d) const { return m_days[size_t(d - m_first)].begin; }
    const double* End(int d) const {
        const Day& day = m_days[size_t(d - m_first)];
        return day.begin + day.size;
    }

private:
    // A day left unread is all zeros.
    struct Day {
        const double* begin;
        uint32_t size;
        bool plain;
        // Copied into m_values: `begin` is set once the block is whole.
        bool copied;
    };
    int m_first = 0;
    std::vector<Day> m_days;
    // The numbers of the lists the record did not know, day after day.
    std::vector<double> m_values;
};

// Whether a value is a list handle a pass stored. A plain number or a
// reference (whose number is its index) is told inline: a re-plan asks for
// every day list of every course.
bool IsHandleOfAnyKind(const ZVRValue& value);
inline bool IsHandle(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_NUMBER) return value.val >= 0;
    if (KIND_OF(&value) == KIND_REF) return value.v32 >= 0;
    return IsHandleOfAnyKind(value);
}
// The slot of the list table a day list's handle names (as ListsHold reads
// it), or -1 for a value that names none.
int DayListSlot(const ZVRValue& list);
// The stamps (see DsListSlotStamp) of the lists an array of day lists
// names, element by element: false when an element names no list whose stamp
// the record keeps, so what the lists hold cannot be vouched for by stamps.
bool DayListStamps(const ZVRValue& array, std::vector<uint64_t>* stamps);
// The same for the elements `days` of the array only (each within it):
// false when one names no list whose stamp the record keeps.
bool DayListStampsAt(const ZVRValue& array, const std::vector<int>& days, std::vector<uint64_t>* stamps);
// Whether the elements `days` of the array name lists with these stamps.
bool DayListStampsAre(const ZVRValue& array, const std::vector<int>& days, const std::vector<uint64_t>& stamps);
// Forgets every course plan the automatic distribution kept and every
// course's clock times the clock-time pass kept, so the next re-plan plans
// each course anew (what a re-plan from scratch does).
void ForgetKeptPlans();
// Forgets the kept clock times alone.
void ForgetKeptTimes();
// Destroys every list an array of lists holds.
void DestroyLists(const ZVRValue& array);
// The lists made by the passes since the count was last read (for the bench).
long ListsMade();

}  // namespace tovarin::scheduler
