// "preferences.info": the user's preference globals, stored enciphered as a
// whole and read back into the globals at every account load. An entry of
// the wrong kind or outside its range keeps the global it would have set, so
// a damaged file never leaves an undefined or unusable preference behind.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using tovarin::shared::decipher;
using tovarin::shared::encipher;

namespace {

constexpr const char* kFile = "preferences.info";
// Minutes of a day count from 0, so the last is 23 * 60 + 59 = 1439.
constexpr int kLastMinute = 1439;
// A break's end is its start plus its length, so one that starts late in the
// evening ends after midnight; the scheduler cuts every break to the school
// day. An end later than the next midnight is no break the program writes.
constexpr int kLatestBreakEnd = 2 * (kLastMinute + 1);

// The range test is written as a negated "inside" so that NaN, for which every comparison is
// false, is refused too. On failure the output keeps its earlier value.
bool NumberIn(const ZVRValue& v, double low, double high, double* out) {
    double n = 0;
    if (!NumberOf(v, &n) || !(n >= low && n <= high)) return false;
    *out = n;
    return true;
}

// A value such as 0.5 passes the range but not the second test, and is then already in the output;
// callers therefore use the output only when the result is true.
bool Flag(const ZVRValue& v, double* out) { return NumberIn(v, 0, 1, out) && (*out == 0 || *out == 1); }

bool Minute(const ZVRValue& v, double* out) { return NumberIn(v, 0, kLastMinute, out); }

// Flattens the rows: [[1, 90], [2, 80]] is stored as 1, 90, 2, 80, which ApplyPairs splits again.
// A global that is not an array writes no member at all, so the load keeps what it finds. The map
// takes the list over and frees it with itself.
void AddRowsOfPairs(const ZVRValue& map, const char* key) {
    const ZVRValue rows = Global(key);
    if (KIND_OF(&rows) != KIND_ARRAY) return;
    const ZVRValue list = NewList();
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        ListAdd(list, Element(row, 0));
        ListAdd(list, Element(row, 1));
    }
    Call(g_Func_ds_map_add_list, {map, Text(key), list});
}

// Rows with the higher lowest mark first; rows of equal marks keep their order.
void SortGradeRanges() {
    const ZVRValue ranges = Global("grade_ranges"_held);
    if (KIND_OF(&ranges) != KIND_ARRAY) return;
    std::vector<ZVRValue> rows;
    for (int i = 0; i < Length(ranges); ++i) rows.push_back(Element(ranges, i));
    // For low marks 90 and 80 the difference is -10, so the 90 row comes first. Sorting a copy
    // leaves the array in the global untouched until the sorted one replaces it.
    std::stable_sort(rows.begin(), rows.end(), [](const ZVRValue& a, const ZVRValue& b) {
        return std::trunc(Number(Element(b, 0)) - Number(Element(a, 0))) < 0;
    });
    ZVRValue sorted = Array({});
    for (size_t i = 0; i < rows.size(); ++i) SetElement(sorted, int(i), rows[i]);
    SetGlobal("grade_ranges", sorted);
}

// Entries are known by place: accent, font size, gamify, dark mode, course word. Each is checked
// by itself, so one bad entry does not hold back the rest.
void ApplyUi(CInstance* self, const ZVRValue& ui) {
    const int n = ListSize(ui);
    double v = 0;
    if (NumberIn(ListItem(ui, 0), 0, 0xFFFFFF, &v)) SetGlobal("accent", Num(v));
    // Only whole sizes are taken, and the fonts are rebuilt only when a size was accepted.
    if (NumberIn(ListItem(ui, 1), kSmallestFontSize, kLargestFontSize, &v) && v == std::floor(v)) {
        SetGlobal("font_size", Num(v));
        RunScript(ktl_Script_sc_fonts_set, self);
    }
    if (Flag(ListItem(ui, 2), &v)) SetGlobal("gamify", Num(v));
    // The layout without dark mode has the course word in its place.
    const int wordAt = n == 4 ? 3 : 4;
    if (n != 4) {
        if (Flag(ListItem(ui, 3), &v)) SetGlobal("dark_mode", Num(v));
        // Runs even when the stored flag was refused, so the display follows whichever value the
        // global now has.
        RunScript(ktl_Script_sc_dark_mode, self);
        const double room = Number(BuiltinVariable("room"_held, self), -1);
        CInstance* selector = FirstInstance(kObjectSidebar);
        if (selector && room == kRoomDashboard) {
            const ZVRValue button = InstanceVariable(BuiltinVariable("id"_held, selector), "add_student_id");
            // The accent is read again here, after the dark mode script, so the button gets the
            // value that holds at this point even if the stored accent was refused.
            if (InstanceExists(button)) SetInstanceVariable(button, "color", Global("accent"_held));
        }
    }
    const ZVRValue word = ListItem(ui, wordAt);
    if (IsText(word)) SetGlobal("terminology_course", word);
}

void ApplyTime(const ZVRValue& time) {
    // The present days are the base and each valid flag replaces its own day, so a damaged entry
    // costs only that day. Places 7 to 9 hold school start, school end and the slot length.
    ZVRValue days = Global("weekday_off_default"_held);
    double v = 0;
    for (int d = 0; d < 7; ++d)
        if (Flag(ListItem(time, d), &v)) SetElement(days, d, Num(v));
    SetGlobal("weekday_off_default", days);
    if (Minute(ListItem(time, 7), &v)) SetGlobal("school_start_time_default", Num(v));
    if (Minute(ListItem(time, 8), &v)) SetGlobal("school_end_time_default", Num(v));
    // Zero is excluded, since a slot must have some length; the upper end, 1440, is a slot of a
    // whole day.
    if (NumberIn(ListItem(time, 9), 1, kLastMinute + 1, &v)) SetGlobal("min_time_slot", Num(v));
}

// The list's numbers, when every entry is one within the range.
bool Numbers(const ZVRValue& list, double low, double high, std::vector<double>* out) {
    // An empty list passes and gives no numbers. On failure the output may already hold the
    // entries before the bad one, so callers drop it.
    for (int i = 0; i < ListSize(list); ++i) {
        double v = 0;
        if (!NumberIn(ListItem(list, i), low, high, &v)) return false;
        out->push_back(v);
    }
    return true;
}

// All or nothing, unlike the single preferences: the entries belong together, and dropping one
// would shift the others out of place. An empty list is valid and clears the breaks.
void ApplyBreaks(const ZVRValue& list) {
    std::vector<double> times;
    if (!Numbers(list, 0, kLatestBreakEnd, &times)) return;
    ZVRValue breaks = Array({});
    for (size_t i = 0; i < times.size(); ++i) SetElement(breaks, int(i), Num(times[i]));
    SetGlobal("breaks", breaks);
}

// Pairs become rows; a last value without its pair is dropped, and an empty
// list leaves the curve unset (the number 0).
void ApplyPairs(const char* key, const ZVRValue& list) {
    std::vector<double> values;
    // The wide limits accept any ordinary number but refuse infinities and NaN.
    if (!Numbers(list, -1e300, 1e300, &values)) return;
    ZVRValue rows = Num(0);
    // Testing i + 1 against the size, rather than i against size minus one, avoids unsigned
    // wrap-round on an empty list. The values 1, 90, 2 give the single row [1, 90].
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        if (KIND_OF(&rows) != KIND_ARRAY) rows = Array({});
        SetElement(rows, int(i / 2), Array({Num(values[i]), Num(values[i + 1])}));
    }
    SetGlobal(key, rows);
}

void ApplyGrades(const ZVRValue& list) {
    // Integer division cuts the count to full triples: 7 entries give 7 / 3 * 3 = 6, and the
    // seventh is ignored.
    const int n = ListSize(list) / 3 * 3;
    ZVRValue ranges = Array({});
    for (int i = 0; i < n; i += 3) {
        double low = 0, high = 0;
        const ZVRValue letter = ListItem(list, i + 2);
        // One bad triple abandons the whole table. The rows built so far are only local, so the
        // global keeps its former ranges.
        if (!NumberOf(ListItem(list, i), &low) || !NumberOf(ListItem(list, i + 1), &high) || !IsText(letter)) return;
        SetElement(ranges, i / 3, Array({Num(low), Num(high), letter}));
    }
    SetGlobal("grade_ranges", ranges);
}

// Lays the defaults over the present permissions first, then the stored flags over those. A bad
// entry thus falls back to its default. With three permissions and defaults, the stored list 1,
// "x", 0, "y" gives 1, the second default, 0 and false.
void ApplyPermissions(const ZVRValue& list) {
    ZVRValue permissions = Global("permissions"_held);
    if (KIND_OF(&permissions) != KIND_ARRAY) permissions = Array({});
    const ZVRValue defaults = Global("permissions_default"_held);
    for (int i = 0; i < Length(defaults); ++i) SetElement(permissions, i, Element(defaults, i));
    for (int i = 0; i < ListSize(list); ++i) {
        double v = 0;
        if (Flag(ListItem(list, i), &v))
            SetElement(permissions, i, Num(v));
        else if (i >= Length(permissions))
            SetElement(permissions, i, ZVRValue::Bool(false));
    }
    SetGlobal("permissions", permissions);
}

}  // namespace

// Gathers the globals into one map of flat lists, turns it into a single enciphered text, and
// uploads the file once it is written. The order within each list is the file format that the
// Apply functions read by index.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_preferences) {
    (void)other, (void)argc, (void)args;
    std::string path;
    // Tested before the map is created, so this early return leaves nothing to free.
    if (!AccountFilePath(self, kFile, &path)) return result;
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {map, Text("sync_time"), NewList({RunScript(ktl_Script_sc_time_now_utc, self)})});
    Call(g_Func_ds_map_add_list, {map, Text("ui"),
                                  NewList({Global("accent"_held), Global("font_size"_held), Global("gamify"_held),
                                           Global("dark_mode"_held), Global("terminology_course"_held)})});
    const ZVRValue days = Global("weekday_off_default"_held);
    const ZVRValue time = NewList();
    for (int d = 0; d < 7; ++d) ListAdd(time, Element(days, d));
    ListAdd(time, Global("school_start_time_default"_held));
    ListAdd(time, Global("school_end_time_default"_held));
    ListAdd(time, Global("min_time_slot"_held));
    Call(g_Func_ds_map_add_list, {map, Text("time"), time});
    const ZVRValue breaks = Global("breaks"_held);
    const ZVRValue breakList = NewList();
    for (int i = 0; i < Length(breaks); ++i) ListAdd(breakList, Element(breaks, i));
    Call(g_Func_ds_map_add_list, {map, Text("breaks"), breakList});
    for (const char* key : {"skew_year", "skew_course", "skew_week"}) AddRowsOfPairs(map, key);
    // Must come before the ranges are read below. It sorts the global itself, so a save also
    // reorders the table the running program uses.
    SortGradeRanges();
    const ZVRValue ranges = Global("grade_ranges"_held);
    const ZVRValue grades = NewList();
    // Each row becomes three entries in a row: low mark, high mark, letter. ApplyGrades steps
    // through them by three.
    for (int i = 0; i < Length(ranges); ++i)
        for (int k = 0; k < 3; ++k) ListAdd(grades, Element(Element(ranges, i), k));
    Call(g_Func_ds_map_add_list, {map, Text("grade_ranges"), grades});
    const ZVRValue permissions = Global("permissions"_held);
    const ZVRValue permissionList = NewList();
    for (int i = 0; i < Length(permissions); ++i) ListAdd(permissionList, Element(permissions, i));
    Call(g_Func_ds_map_add_list, {map, Text("permissions"), permissionList});

    // Characters the cipher cannot carry travel as JSON escapes.
    const std::string text = tovarin::sync::SafeForServer(encipher(JsonInPrintable(EncodeJson(map))));
    DestroyMap(map);
    if (WriteStoredFile(self, path, text, "failed settings save event")) UploadAccountFile(self, kFile);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_preferences)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_preferences) {
    (void)other, (void)argc, (void)args;
    std::string path, line;
    // A missing or unreadable file keeps every preference without a report; only text that was
    // read but does not decode counts as corrupt.
    if (!AccountFilePath(self, kFile, &path) || !ReadStoredFile(path, &line)) return result;
    const ZVRValue map = DecodeJson(decipher(tovarin::sync::SafeForServerReverse(line)));
    if (Number(map, -1) == -1) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed settings load event")});
        return result;
    }
    // A member that is missing or not a list is skipped, so each section stands by itself, and the
    // skew keys that a save left out keep their globals.
    if (MemberIsList(map, "ui")) ApplyUi(self, Member(map, "ui"));
    if (MemberIsList(map, "time")) ApplyTime(Member(map, "time"));
    if (MemberIsList(map, "breaks")) ApplyBreaks(Member(map, "breaks"));
    for (const char* key : {"skew_year", "skew_course", "skew_week"})
        if (MemberIsList(map, key)) ApplyPairs(key, Member(map, key));
    if (MemberIsList(map, "grade_ranges")) ApplyGrades(Member(map, "grade_ranges"));
    if (MemberIsList(map, "permissions")) ApplyPermissions(Member(map, "permissions"));
    // The Apply functions read from lists inside this map, so it can be freed only after the last
    // of them.
    DestroyMap(map);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_preferences)
