#include "app/scheduler/SchedulerData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "app/core/AppIndices.h"
#include "app/core/LocalDate.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"

using namespace tovarin::rt;

namespace tovarin::scheduler {

namespace {

long g_listsMade = 0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A built-in called with its arguments on the stack: the passes make
// hundreds of thousands of list calls in a large re-plan.
ZVRValue Invoke(CompiledFuncRef& function, ZVRValue* values, int count) {
    ZVRValue* pointers[4];
    for (int i = 0; i < count; ++i) pointers[i] = &values[i];
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, count, function.id, count ? pointers : nullptr);
    return result;
}
ZVRValue Invoke(CompiledFuncRef& function, const ZVRValue& a) {
    ZVRValue values[] = {a};
    return Invoke(function, values, 1);
}
ZVRValue Invoke(CompiledFuncRef& function, const ZVRValue& a, const ZVRValue& b) {
    ZVRValue values[] = {a, b};
    return Invoke(function, values, 2);
}
ZVRValue Invoke(CompiledFuncRef& function, const ZVRValue& a, const ZVRValue& b, const ZVRValue& c) {
    ZVRValue values[] = {a, b, c};
    return Invoke(function, values, 3);
}

}  // namespace

double NumOfAnyKind(const ZVRValue& value) {
    double out = kNaN;
    return NumberOf(value, &out) ? out : kNaN;
}

ZVRValue Val(double number) { return ZVRValue{number}; }

ZVRValue Sized(int n) { return Invoke(g_Func_array_create, Val(n), Val(0)); }

const ZVRValue& ElementInOfAnyKind(const ZVRValue& array, int index) { return ElementInPlace(array, index); }

ZVRValue NumbersArray(const double* values, int n) {
    ZVRValue array = Sized(n);
    if (n <= 0 || Length(array) != n) return array;
    // The new array holds the number 0 in every element and is ours alone.
    RValue* items = array.pRefArray->m_items;
    for (int i = 0; i < n; ++i) items[i].val = values[i];
    return array;
}

namespace {

// Whether an array may stand for a new one: with copy-on-write on, only
// while exactly `holders` values hold it.
bool Unshared(const RefDynamicArrayOfRValue* array, int holders) {
    return g_fCopyOnWriteEnabled != 1 || array->m_sharingCount == holders;
}

// Whether an array that may stand for a new one holds exactly these plain numbers.
bool SoleHolderOfNumbers(const RValue& value, int holders, const double* values, size_t n) {
    if (KIND_OF(&value) != KIND_ARRAY || !value.pRefArray) return false;
    const RefDynamicArrayOfRValue* array = value.pRefArray;
    if (!Unshared(array, holders) || (array->m_flags & ARRAY_FLAG_IMMUTABLE) || array->m_length != int(n)) return false;
    for (size_t i = 0; i < n; ++i) {
        const RValue& item = array->m_items[i];
        if (item.kind != KIND_NUMBER || std::bit_cast<uint64_t>(item.val) != std::bit_cast<uint64_t>(values[i]))
            return false;
    }
    return true;
}

// The variable and the caller's copy read from it.
constexpr int kVariableHolders = 2;

}  // namespace

bool KeepOrSetNumbers(const ZVRValue& instance, const char* name, const ZVRValue& old,
                      const std::vector<double>& values) {
    if (SoleHolderOfNumbers(old, kVariableHolders, values.data(), values.size())) return true;
    Set(instance, name, NumbersArray(values));
    return false;
}

namespace {

// Row r's numbers for KeepOrSetRows: absent rows read the number 0.
struct RowNumbers {
    const double* values;
    size_t size;
    bool present;
};

template <class RowAt>
void KeepOrSetRowsOf(const ZVRValue& instance, const char* name, size_t n, RowAt rowAt) {
    const ZVRValue old = Get(instance, name);
    // The old rows may be reused only while the old array is the variable's alone.
    const bool sole = KIND_OF(&old) == KIND_ARRAY && old.pRefArray && Unshared(old.pRefArray, kVariableHolders) &&
                      !(old.pRefArray->m_flags & ARRAY_FLAG_IMMUTABLE);
    const int oldLength = sole ? old.pRefArray->m_length : 0;
    std::vector<uint8_t> same(n, 0);
    bool allSame = sole && oldLength == int(n);
    for (size_t r = 0; r < n && int(r) < oldLength; ++r) {
        FetchRowsAhead(old, int(r));
        const RValue& item = old.pRefArray->m_items[r];
        const RowNumbers row = rowAt(r);
        if (!row.present)
            same[r] = item.kind == KIND_NUMBER && std::bit_cast<uint64_t>(item.val) == 0;
        else
            same[r] = SoleHolderOfNumbers(item, 1, row.values, row.size);
        allSame = allSame && same[r];
    }
    if (allSame) return;
    ZVRValue array = Sized(int(n));
    for (size_t r = 0; r < n; ++r) {
        const RowNumbers row = rowAt(r);
        // A new array holds the number 0 in every element.
        if (!row.present) continue;
        if (same[r])
            SetElement(array, int(r), static_cast<const ZVRValue&>(old.pRefArray->m_items[r]));
        else
            SetElement(array, int(r), NumbersArray(row.values, int(row.size)));
    }
    Set(instance, name, array);
}

}  // namespace

void KeepOrSetRows(const ZVRValue& instance, const char* name, const std::vector<const std::vector<double>*>& rows) {
    KeepOrSetRowsOf(instance, name, rows.size(), [&](size_t r) {
        const std::vector<double>* row = rows[r];
        return row ? RowNumbers{row->data(), row->size(), true} : RowNumbers{nullptr, 0, false};
    });
}

void KeepOrSetSingleRows(const ZVRValue& instance, const char* name, const std::vector<double>& values) {
    KeepOrSetRowsOf(instance, name, values.size(), [&](size_t r) { return RowNumbers{&values[r], 1, true}; });
}

bool Holds(const ZVRValue& array, int index, double value) {
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray || index < 0 || index >= array.pRefArray->m_length)
        return false;
    const RValue& item = array.pRefArray->m_items[index];
    return item.kind == KIND_NUMBER && std::bit_cast<uint64_t>(item.val) == std::bit_cast<uint64_t>(value);
}

bool WritableInPlace(const ZVRValue& old, int n) {
    return KIND_OF(&old) == KIND_ARRAY && old.pRefArray && Unshared(old.pRefArray, kVariableHolders) &&
           !(old.pRefArray->m_flags & ARRAY_FLAG_IMMUTABLE) && old.pRefArray->m_length == n;
}

ZVRValue Get(const ZVRValue& instance, const char* name) { return InstanceVariable(instance, name); }

void Set(const ZVRValue& instance, const char* name, const ZVRValue& value) {
    SetInstanceVariable(instance, name, value);
}

ZVRValue IdOf(CInstance* instance) { return BuiltinVariable("id"_held, instance); }

ZVRValue FirstOf(int object) {
    if (InstanceCount(object) < 1) return Val(-4);
    return FindInstance(object, 0);
}

bool Exists(const ZVRValue& instance) { return InstanceOf(instance) != nullptr; }

std::vector<ZVRValue> Courses() {
    std::vector<ZVRValue> courses;
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) { courses.push_back(course); });
    return courses;
}

std::vector<ZVRValue> CourseHolders() {
    std::vector<ZVRValue> holders;
    if (Number(BuiltinVariable("room"_held), -1) == kRoomCourseEditor) {
        const ZVRValue controller = FirstOf(kObjectPersistent);
        if (Exists(controller)) holders.push_back(controller);
    }
    for (const ZVRValue& course : Courses()) holders.push_back(course);
    return holders;
}

double ColumnOfAnyKind(const ZVRValue& row, int column) {
    if (column < Length(row)) return Num(ElementIn(row, column));
    switch (column) {
        case 2: {
            // A new row's estimated time is the preferences' default weight.
            const double weight = GlobalExists("default_time_weight") ? Num(Global("default_time_weight"_held)) : 30;
            return std::isnan(weight) ? 30 : weight;
        }
        case 3:
        case 6:
        case 9:
        case 11:
            return -1;
        default:
            return 0;
    }
}

int Weekday(double date) { return tovarin::core::WeekdayOf(date); }

bool WeekdayOff(const ZVRValue& weekdays, double date) {
    const int day = Weekday(date);
    if (day < 0 || day >= Length(weekdays)) return false;
    return Truthy(Element(weekdays, day));
}

int Weekdays::Of(double date) { return Weekday(date); }

bool Weekdays::Off(const ZVRValue& weekdays, double date) {
    const int day = Of(date);
    // A flag that is a plain number or boolean is read in place (its truth
    // reads nothing else); anything else as WeekdayOff reads it.
    if (KIND_OF(&weekdays) == KIND_ARRAY && weekdays.pRefArray && day >= 0 && day < weekdays.pRefArray->m_length) {
        const RValue& flag = weekdays.pRefArray->m_items[day];
        if (KIND_OF(&flag) == KIND_NUMBER || KIND_OF(&flag) == KIND_BOOL) return flag.val > 0.5;
    }
    if (day < 0 || day >= Length(weekdays)) return false;
    return Truthy(Element(weekdays, day));
}

std::vector<Event> ImpactfulEvents() {
    std::vector<Event> events;
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    if (!Exists(holder)) return events;
    const ZVRValue rows = Get(holder, "calendar_event");
    const int count = Length(rows);
    // Whether each calendar met so far takes time from the plan.
    std::map<double, bool> impactful;
    for (int r = 0; r < count; ++r) {
        const RValue* row = ARRAY_RVAL_RValue(&rows, r);
        if (!row || KIND_OF(row) != KIND_ARRAY || !row->pRefArray || row->pRefArray->m_length < 7) continue;
        const RValue* columns = row->pRefArray->m_items;
        const double startDate = Num(static_cast<const ZVRValue&>(columns[0]));
        if (Eq(startDate, -1)) continue;
        const ZVRValue& calendar = static_cast<const ZVRValue&>(columns[6]);
        double key = 0;
        if (NumberOf(calendar, &key)) {
            auto known = impactful.find(key);
            if (known == impactful.end()) {
                bool takes = true;
                if (Exists(calendar))
                    takes = !Truthy(Get(calendar, "google")) && TextOf(Get(calendar, "unique_id")) != "neutral";
                known = impactful.emplace(key, takes).first;
            }
            if (!known->second) continue;
        }
        events.push_back({startDate, Num(static_cast<const ZVRValue&>(columns[1])),
                          Num(static_cast<const ZVRValue&>(columns[2])),
                          Num(static_cast<const ZVRValue&>(columns[3]))});
    }
    return events;
}

namespace {
const std::vector<Event>* g_lentEvents = nullptr;
}  // namespace

LendEvents::LendEvents(const std::vector<Event>* events) : m_before(g_lentEvents) { g_lentEvents = events; }
LendEvents::~LendEvents() { g_lentEvents = m_before; }
const std::vector<Event>* LentEvents() { return g_lentEvents; }

std::vector<double> SoundBreaks(const ZVRValue& breaks) {
    std::vector<std::pair<double, double>> pairs;
    const int count = Length(breaks);
    for (int i = 0; i + 1 < count; i += 2) {
        const double start = Num(Element(breaks, i));
        const double end = Num(Element(breaks, i + 1));
        // A pair that is not two numbers, or runs backwards, is no break.
        if (!(start < end)) continue;
        pairs.emplace_back(start, end);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> sound;
    for (const auto& [start, end] : pairs) {
        if (!sound.empty() && start <= sound.back()) {
            sound.back() = std::max(sound.back(), end);
            continue;
        }
        sound.push_back(start);
        sound.push_back(end);
    }
    return sound;
}

ZVRValue ListCreate() {
    ++g_listsMade;
    return Invoke(g_Func_ds_list_create, nullptr, 0);
}

void ListDestroy(const ZVRValue& list) { Invoke(g_Func_ds_list_destroy, list); }

int ListSize(const ZVRValue& list) { return int(Number(Invoke(g_Func_ds_list_size, list))); }

double ListAt(const ZVRValue& list, int pos) { return Num(Invoke(g_Func_ds_list_find_value, list, Val(pos))); }

void ListSet(const ZVRValue& list, int pos, double value) { Invoke(g_Func_ds_list_set, list, Val(pos), Val(value)); }

void ListInsert(const ZVRValue& list, int pos, double value) {
    Invoke(g_Func_ds_list_insert, list, Val(pos), Val(value));
}

void ListDelete(const ZVRValue& list, int pos) { Invoke(g_Func_ds_list_delete, list, Val(pos)); }

void ListAdd(const ZVRValue& list, double value) { Invoke(g_Func_ds_list_add, list, Val(value)); }

void ListAddAll(const ZVRValue& list, const std::vector<double>& values) {
    if (values.empty()) return;
    std::vector<ZVRValue> arguments;
    arguments.reserve(values.size() + 1);
    arguments.push_back(list);
    for (double v : values) arguments.push_back(Val(v));
    std::vector<ZVRValue*> pointers;
    pointers.reserve(arguments.size());
    for (ZVRValue& a : arguments) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), g_Func_ds_list_add.id, pointers.data());
}

void ListClear(const ZVRValue& list) { Invoke(g_Func_ds_list_clear, list); }

namespace {

// The slot of a day list a script holds, read as the list built-ins read it
// without a word (a list reference or a plain whole number); -1 otherwise.
inline int ListSlotOf(const ZVRValue& list) { return DsQuietSlot(list, DS_TAG_LIST, true); }

// What ListValues reads through the built-ins, one call per element.
std::vector<double> ListValuesByCalls(const ZVRValue& list) {
    std::vector<double> values;
    const int size = ListSize(list);
    values.reserve(size_t(std::max(0, size)));
    for (int k = 0; k < size; ++k) values.push_back(ListAt(list, k));
    return values;
}

}  // namespace

bool ListPlainNumbers(const ZVRValue& list, std::vector<double>* values, std::vector<int>* others) {
    values->clear();
    others->clear();
    const int slot = ListSlotOf(list);
    if (slot < 0) return false;
    DS_AutoMutex lock;
    const CDS_List* held = GetDsList(slot);
    if (!held) return false;
    values->resize(size_t(std::max(0, held->m_Count)));
    for (size_t i = 0; i < values->size(); ++i) {
        const RValue& item = held->m_pItems[i];
        // The whole kind word: a number marked as a nested container reads otherwise.
        if (item.kind == KIND_NUMBER)
            (*values)[i] = item.val;
        else
            others->push_back(int(i));
    }
    return true;
}

std::vector<double> ListValues(const ZVRValue& list) {
    std::vector<double> values;
    std::vector<int> others;
    if (!ListPlainNumbers(list, &values, &others)) return ListValuesByCalls(list);
    // Read after the lock is let go, through the built-in, which converts as it does.
    for (int k : others) values[size_t(k)] = ListAt(list, k);
    return values;
}

bool ListHolds(const ZVRValue& list, const std::vector<double>& values) {
    const int slot = ListSlotOf(list);
    if (slot < 0) return false;
    DS_AutoMutex lock;
    const CDS_List* held = GetDsList(slot);
    if (!held || held->m_Count != int(values.size())) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const RValue& item = held->m_pItems[i];
        // The whole kind word: a value marked as a nested container differs.
        if (item.kind != KIND_NUMBER || std::bit_cast<uint64_t>(item.val) != std::bit_cast<uint64_t>(values[i]))
            return false;
    }
    return true;
}

namespace {

bool HoldsExactly(const CDS_List& held, const std::vector<double>& values) {
    if (held.m_Count != int(values.size())) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const RValue& item = held.m_pItems[i];
        // The whole kind word: a value marked as a nested container differs.
        if (item.kind != KIND_NUMBER || std::bit_cast<uint64_t>(item.val) != std::bit_cast<uint64_t>(values[i]))
            return false;
    }
    return true;
}

// The day lists known to hold given numbers: by list slot, the stamp the
// list had when it was found holding them and their content number. The
// stamp changes with any write to the list and is never the same for two
// lists, so a list whose stamp is the remembered one holds exactly those
// numbers. The contents are kept once each, numbered in the order met.
class KnownLists {
public:
    struct Entry {
        uint64_t stamp = 0;
        uint32_t content = 0;
    };

    uint32_t Content(const std::vector<double>& values) {
        // Days in a row mostly hold the same numbers.
        if (m_last < m_contents.size() && SameBits(m_contents[m_last], values)) return m_last;
        const uint64_t hash = Hash(values);
        auto [first, last] = m_byHash.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (SameBits(m_contents[it->second], values)) return m_last = it->second;
        const uint32_t content = uint32_t(m_contents.size());
        m_contents.push_back(values);
        m_byHash.emplace(hash, content);
        return m_last = content;
    }
    // A content's numbers. They stay where they are until the contents are
    // forgotten (a vector of them moves its elements' blocks as it grows),
    // so a reading may point at them.
    const std::vector<double>& ContentOf(uint32_t content) const { return m_contents[content]; }

    // The entry of a slot, made empty when new (stamps start at 1).
    Entry& At(int slot) {
        if (size_t(slot) >= m_bySlot.size()) m_bySlot.resize(std::max<size_t>(size_t(slot) + 1, m_bySlot.size() * 2));
        return m_bySlot[size_t(slot)];
    }
    // The entry of a slot when one was recorded, else null.
    const Entry* Find(int slot) const {
        return size_t(slot) < m_bySlot.size() && m_bySlot[size_t(slot)].stamp ? &m_bySlot[size_t(slot)] : nullptr;
    }

    void ForgetIfMany() {
        if (m_contents.size() < kMostContents) return;
        ++m_forgotten;
        m_contents.clear();
        m_byHash.clear();
        m_bySlot.clear();
        m_last = 0;
    }

private:
    static constexpr size_t kMostContents = size_t(1) << 18;

    static bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
    }
    static uint64_t Hash(const std::vector<double>& values) {
        uint64_t hash = 0x9e3779b97f4a7c15ULL ^ values.size();
        for (double v : values) {
            hash ^= std::bit_cast<uint64_t>(v);
            hash *= 0xff51afd7ed558ccdULL;
            hash ^= hash >> 32;
        }
        return hash;
    }

    std::vector<std::vector<double>> m_contents;
    std::unordered_multimap<uint64_t, uint32_t> m_byHash;
    std::vector<Entry> m_bySlot;
    uint32_t m_last = 0;

public:
    // How many times the contents were forgotten.
    uint64_t m_forgotten = 0;
};

KnownLists& Known() {
    static KnownLists known;
    return known;
}

}  // namespace

uint32_t DayContent(const std::vector<double>& values) { return Known().Content(values); }

void ForgetListsIfMany() { Known().ForgetIfMany(); }

uint64_t ListsForgotten() { return Known().m_forgotten; }

std::vector<uint8_t> ListsHold(const ZVRValue& array, const std::vector<WantedDay>& wanted) {
    std::vector<uint8_t> holds(wanted.size(), 0);
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) return holds;
    KnownLists& known = Known();
    DS_AutoMutex lock;
    const int length = int(std::min(wanted.size(), size_t(std::max(0, array.pRefArray->m_length))));
    const RValue* elements = array.pRefArray->m_items;
    // First every day the record tells, touching no list: in a re-plan that
    // changed little that is nearly every day. The others are read after.
    std::vector<int> unread;
    for (int d = 0; d < length; ++d) {
        const ZVRValue& element = static_cast<const ZVRValue&>(elements[d]);
        uint8_t day = IsHandle(element) ? kDayHandle : 0;
        const int slot = ListSlotOf(element);
        if (slot >= 0) {
            const KnownLists::Entry* entry = known.Find(slot);
            if (entry && entry->stamp == DsListSlotStamp(slot)) {
                // Content numbers differ exactly when the numbers do.
                if (entry->content == wanted[size_t(d)].content) day |= kDayHolds;
            } else {
                unread.push_back(d);
            }
        }
        holds[size_t(d)] = day;
    }
    // The rest read from their lists, each list and its items fetched some
    // days ahead. A list the record now tells (the same list met at an
    // earlier day) is compared all the same: the answer is the same.
    const auto listOf = [&](size_t u) {
        return thelists.Get(ListSlotOf(static_cast<const ZVRValue&>(elements[unread[u]])));
    };
    constexpr size_t kListAhead = 16, kItemsAhead = 8;
    for (size_t u = 0; u < unread.size(); ++u) {
        if (u + kListAhead < unread.size())
            if (const CDS_List* ahead = listOf(u + kListAhead)) __builtin_prefetch(ahead);
        if (u + kItemsAhead < unread.size())
            if (const CDS_List* ahead = listOf(u + kItemsAhead)) __builtin_prefetch(ahead->m_pItems);
        const int d = unread[u];
        const int slot = ListSlotOf(static_cast<const ZVRValue&>(elements[d]));
        const WantedDay& want = wanted[size_t(d)];
        if (const CDS_List* list = thelists.Get(slot); list && HoldsExactly(*list, *want.values)) {
            holds[size_t(d)] |= kDayHolds;
            known.At(slot) = {list->Stamp(), want.content};
        }
    }
    return holds;
}

int DayListSlot(const ZVRValue& list) { return ListSlotOf(list); }

namespace {

// The stamps of whole arrays of day lists read lately, by array record, so
// that a reading of an array met before costs a look at its runs of slots,
// not a look at every slot. While the record is the same one, unchanged
// since the seal taken before its elements were read (so it names the same
// slots), and no run of those slots has seen a change since the stamps'
// clock then (DsListRunLatest, which moves on when a list of the run
// changes, is made or is destroyed), each slot's stamp is what was read.
class KeptStampReadings {
public:
    // The kept stamps of the array, or null. The caller holds "DsMutex".
    const std::vector<uint64_t>* Find(const RefDynamicArrayOfRValue* array) const {
        for (const Reading& reading : m_readings) {
            if (reading.array != array) continue;
            if (!ArrayUnchangedSince(reading.array, reading.seal)) return nullptr;
            for (int run : reading.runs)
                if (DsListRunLatest(run) > reading.clock) return nullptr;
            return &reading.stamps;
        }
        return nullptr;
    }
    // Keeps what was read from `array` after `seal`, the stamps' clock being
    // `clock` before the slots' stamps were read.
    void Keep(const RefDynamicArrayOfRValue* array, uint64_t seal, uint64_t clock,
              const std::vector<uint64_t>& stamps) {
        Forget(array);
        if (m_readings.size() >= kMostReadings) m_readings.erase(m_readings.begin());
        Reading reading{array, seal, clock, {}, stamps};
        const RValue* elements = array->m_items;
        for (size_t d = 0; d < stamps.size(); ++d) {
            const int run = DsListRunOf(DsQuietSlot(elements[d], DS_TAG_LIST, true));
            if (reading.runs.empty() || reading.runs.back() != run) reading.runs.push_back(run);
        }
        std::sort(reading.runs.begin(), reading.runs.end());
        reading.runs.erase(std::unique(reading.runs.begin(), reading.runs.end()), reading.runs.end());
        m_readings.push_back(std::move(reading));
    }
    void Forget(const RefDynamicArrayOfRValue* array) {
        std::erase_if(m_readings, [&](const Reading& reading) { return reading.array == array; });
    }

    static KeptStampReadings& Get() {
        static KeptStampReadings kept;
        return kept;
    }

private:
    // Enough for every course's array and the shared one of a large account.
    static constexpr size_t kMostReadings = 64;
    struct Reading {
        // Compared, never followed, until the seal says it is the same record.
        const RefDynamicArrayOfRValue* array;
        uint64_t seal;
        uint64_t clock;
        std::vector<int> runs;
        std::vector<uint64_t> stamps;
    };
    std::vector<Reading> m_readings;
};

}  // namespace

bool DayListStamps(const ZVRValue& array, std::vector<uint64_t>* stamps) {
    stamps->clear();
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) return false;
    const int length = array.pRefArray->m_length;
    const RValue* elements = array.pRefArray->m_items;
    KeptStampReadings& kept = KeptStampReadings::Get();
    DS_AutoMutex lock;
    if (const std::vector<uint64_t>* known = kept.Find(array.pRefArray)) {
        *stamps = *known;
        return true;
    }
    // Sealed before the elements are read: a change after it stamps the array above it.
    const uint64_t seal = ArrayStampSeal();
    // Taken first: a change of a list after it takes a later stamp.
    const uint64_t clock = DsListStampClock();
    stamps->resize(size_t(std::max(0, length)));
    for (int d = 0; d < length; ++d) {
        const int slot = ListSlotOf(static_cast<const ZVRValue&>(elements[d]));
        // Stamps start at 1: 0 is a free slot or one the record does not keep.
        const uint64_t stamp = slot >= 0 ? DsListSlotStamp(slot) : 0;
        if (stamp == 0) {
            kept.Forget(array.pRefArray);
            return false;
        }
        (*stamps)[size_t(d)] = stamp;
    }
    kept.Keep(array.pRefArray, seal, clock, *stamps);
    return true;
}

bool DayListStampsAt(const ZVRValue& array, const std::vector<int>& days, std::vector<uint64_t>* stamps) {
    stamps->clear();
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) return false;
    const int length = array.pRefArray->m_length;
    const RValue* elements = array.pRefArray->m_items;
    stamps->reserve(days.size());
    DS_AutoMutex lock;
    for (int d : days) {
        const int slot = d >= 0 && d < length ? ListSlotOf(static_cast<const ZVRValue&>(elements[d])) : -1;
        const uint64_t stamp = slot >= 0 ? DsListSlotStamp(slot) : 0;
        if (stamp == 0) return false;
        stamps->push_back(stamp);
    }
    return true;
}

bool DayListStampsAre(const ZVRValue& array, const std::vector<int>& days, const std::vector<uint64_t>& stamps) {
    if (KIND_OF(&array) != KIND_ARRAY || !array.pRefArray || days.size() != stamps.size()) return false;
    const int length = array.pRefArray->m_length;
    const RValue* elements = array.pRefArray->m_items;
    DS_AutoMutex lock;
    for (size_t k = 0; k < days.size(); ++k) {
        const int d = days[k];
        const int slot = d >= 0 && d < length ? ListSlotOf(static_cast<const ZVRValue&>(elements[d])) : -1;
        if (slot < 0 || DsListSlotStamp(slot) != stamps[k]) return false;
    }
    return true;
}

std::vector<uint8_t> ListsHold(const ZVRValue& array, const std::vector<const std::vector<double>*>& wanted) {
    std::vector<WantedDay> days;
    days.reserve(wanted.size());
    for (const std::vector<double>* values : wanted) days.push_back({values, DayContent(*values)});
    return ListsHold(array, days);
}

DayLists::DayLists(const ZVRValue& array, int first, int count) : m_first(std::max(0, first)) {
    const int64_t end = std::min(int64_t(first) + std::max(0, count), int64_t(Length(array)));
    const size_t days = size_t(std::max<int64_t>(0, end - m_first));
    if (days == 0 || KIND_OF(&array) != KIND_ARRAY || !array.pRefArray) return;
    m_days.resize(days);
    const RValue* elements = array.pRefArray->m_items + m_first;
    const KnownLists& known = Known();
    DS_AutoMutex lock;
    // First every day the record tells, touching no list: in a re-plan
    // that changed little that is nearly every day. The others are read
    // after, each list and its items fetched some days ahead.
    std::vector<std::pair<uint32_t, int>> unread;
    for (size_t d = 0; d < days; ++d) {
        const int slot = ListSlotOf(static_cast<const ZVRValue&>(elements[d]));
        if (slot < 0) continue;
        const KnownLists::Entry* entry = known.Find(slot);
        if (entry && entry->stamp == DsListSlotStamp(slot)) {
            // Unchanged since it was found holding these plain numbers.
            const std::vector<double>& values = known.ContentOf(entry->content);
            m_days[d] = {values.data(), uint32_t(values.size()), true, false};
        } else {
            unread.emplace_back(uint32_t(d), slot);
        }
    }
    if (unread.empty()) return;
    // Where each copied day starts in m_values: the block may move as it
    // grows, so its days are pointed at once it is whole.
    std::vector<uint32_t> copiedFrom(unread.size());
    constexpr size_t kListAhead = 16, kItemsAhead = 8;
    for (size_t u = 0; u < unread.size(); ++u) {
        if (u + kListAhead < unread.size())
            if (const CDS_List* ahead = thelists.Get(unread[u + kListAhead].second)) __builtin_prefetch(ahead);
        if (u + kItemsAhead < unread.size())
            if (const CDS_List* ahead = thelists.Get(unread[u + kItemsAhead].second))
                __builtin_prefetch(ahead->m_pItems);
        const CDS_List* list = thelists.Get(unread[u].second);
        if (!list) continue;
        const size_t from = m_values.size();
        bool plain = true;
        for (int i = 0; i < list->m_Count; ++i) {
            const RValue& item = list->m_pItems[i];
            // The whole kind word: a number marked as a nested container reads otherwise.
            if (item.kind != KIND_NUMBER) {
                plain = false;
                break;
            }
            m_values.push_back(item.val);
        }
        if (!plain) {
            m_values.resize(from);
            continue;
        }
        copiedFrom[u] = uint32_t(from);
        m_days[unread[u].first] = {nullptr, uint32_t(m_values.size() - from), true, true};
    }
    for (size_t u = 0; u < unread.size(); ++u)
        if (Day& day = m_days[unread[u].first]; day.copied) day.begin = m_values.data() + copiedFrom[u];
}

void ListCopy(const ZVRValue& destination, const ZVRValue& source) { Invoke(g_Func_ds_list_copy, destination, source); }

bool IsHandleOfAnyKind(const ZVRValue& value) {
    double handle = -1;
    return NumberOf(value, &handle) && handle >= 0;
}

void DestroyLists(const ZVRValue& array) {
    const int count = Length(array);
    for (int i = 0; i < count; ++i) {
        const ZVRValue list = Element(array, i);
        if (IsHandle(list)) ListDestroy(list);
    }
}

long ListsMade() { return g_listsMade; }

}  // namespace tovarin::scheduler
