// The sidebar's arrangement: ccs.info for the calendar and course rows of
// the calendar views (order, colours, bars-only mode, visibility), ss.info
// for the student rows of the dashboard (order, colours, display names,
// visibility). Loading reorders the rows the sidebar has just built; rows
// the file does not name follow the named ones.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountJson.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

bool InDashboard() { return Number(BuiltinVariable("room"_held), -1) == kRoomDashboard; }

std::vector<ZVRValue> Rows(const ZVRValue& selector) {
    const ZVRValue list = InstanceVariable(selector, "list");
    std::vector<ZVRValue> rows;
    for (int i = 0; i < Length(list); ++i) rows.push_back(Element(list, i));
    return rows;
}

ZVRValue RecordOf(const ZVRValue& row) { return Element(row, 2); }

// Text that is no JSON object decodes to a map holding only "default" (the
// text, or the value it parsed to); a state file never is one.
bool NoStateIn(const ZVRValue& map) {
    return Number(map, -1) == -1 ||
           (Number(Call(g_Func_ds_map_size, {map})) == 1 && Truthy(Call(g_Func_ds_map_exists, {map, Text("default")})));
}

// The identities of a row and of a file entry compare as the script
// language compares them: texts by text, numbers by value, else unequal.
bool SameIdentity(const ZVRValue& a, const ZVRValue& b) {
    if (KIND_OF(&a) == KIND_STRING || KIND_OF(&b) == KIND_STRING)
        return KIND_OF(&a) == KIND_STRING && KIND_OF(&b) == KIND_STRING && TextOf(a) == TextOf(b);
    double x = 0, y = 0;
    return NumberOf(a, &x) && NumberOf(b, &y) && x == y;
}

ZVRValue Reversed(CInstance* self, const ZVRValue& value) {
    return RunScript(ktl_Script_sc_safe_for_server_reverse, self, {value});
}

void Save(CInstance* self, const std::vector<ZVRValue>& rows, bool students) {
    StoredDocument file(self);
    const char* third = students ? "name" : "bars";
    const char* fields[4] = {students ? "username" : "unique_id", "color", students ? "name" : "bars_only", "show"};
    const char* members[4] = {"order", "colors", third, "visible"};
    for (int m = 0; m < 4; ++m) {
        const ZVRValue list = NewList();
        for (const ZVRValue& row : rows) {
            ZVRValue value = InstanceVariable(RecordOf(row), fields[m]);
            // Flags are stored as JSON booleans, whatever a load left in them.
            if (m == 3 || (m == 2 && !students)) value = ZVRValue::Bool(Truthy(value));
            Call(g_Func_ds_list_add, {list, value});
        }
        file.AddList(members[m], list);
    }
    const std::string name = students ? "ss.info" : "ccs.info";
    std::string path;
    if (AccountFilePath(self, name, &path) && WriteStoredFile(self, path, file.Encode(), "failed settings save event"))
        UploadAccountFile(self, name);
}

// Applies a decoded file to the rows and puts them in their new order.
void Apply(CInstance* self, const ZVRValue& map, std::vector<ZVRValue>& rows, bool students) {
    const ZVRValue order = MemberList(map, "order");
    if (!Present(order)) return;
    const ZVRValue colors = MemberList(map, "colors"), visible = MemberList(map, "visible");
    const ZVRValue bars = students ? ZVRValue{} : MemberList(map, "bars");
    const ZVRValue names = students ? MemberList(map, "name") : ZVRValue{};
    const char* identity = students ? "username" : "unique_id";

    for (const ZVRValue& row : rows) SetInstanceVariable(RecordOf(row), "order", Num(-1));
    double next = 0;
    const int entries = ListLength(order);
    for (int j = 0; j < entries; ++j) {
        const ZVRValue wanted = students ? Reversed(self, ListItem(order, j)) : ListItem(order, j);
        auto match = std::find_if(rows.begin(), rows.end(), [&](const ZVRValue& row) {
            const ZVRValue record = RecordOf(row);
            return Number(InstanceVariable(record, "order"), 0) == -1 &&
                   SameIdentity(InstanceVariable(record, identity), wanted);
        });
        if (match == rows.end()) continue;
        const ZVRValue record = RecordOf(*match);
        SetInstanceVariable(record, "order", Num(next++));
        // Lists shorter than "order" leave the entries past their end alone.
        if (j < ListLength(visible)) SetInstanceVariable(record, "show", ListItem(visible, j));
        if (j < ListLength(colors)) SetInstanceVariable(record, "color", ListItem(colors, j));
        if (j < ListLength(bars)) {
            const bool barsOnly = Number(ListItem(bars, j), 0) == 1;
            SetInstanceVariable(record, "bars_only", ZVRValue::Bool(barsOnly));
            SetInstanceVariable(record, "event_height",
                                InstanceVariable(record, barsOnly ? "event_height_bar" : "event_height_original"));
        }
        if (j < ListLength(names)) {
            std::string name = TextOf(Reversed(self, ListItem(names, j)));
            if (name.empty()) {
                const std::string username = TextOf(InstanceVariable(record, "username"));
                const size_t hash = username.find('#');
                name = hash == std::string::npos ? username : username.substr(hash + 1);
            }
            SetInstanceVariable(record, "name", Text(name));
            SetElement(*match, 0, Text(name));
        }
    }
    for (const ZVRValue& row : rows)
        if (Number(InstanceVariable(RecordOf(row), "order"), 0) == -1)
            SetInstanceVariable(RecordOf(row), "order", Num(next++));

    // Row k takes the record whose order is k; a record listed in two rows
    // keeps both rows, one after the other.
    std::vector<std::pair<double, ZVRValue>> placed;
    for (const ZVRValue& row : rows) placed.emplace_back(Number(InstanceVariable(RecordOf(row), "order"), 0), row);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < rows.size(); ++k) rows[k] = placed[k].second;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_ccs) {
    (void)other, (void)argc, (void)args;
    const ZVRValue selector = Call(g_Func_instance_find, {Num(kObjectSidebar), Num(0)});
    if (!InstanceOf(selector)) return result;
    // A row whose record is gone (or that holds none) has nothing to save.
    std::vector<ZVRValue> rows = Rows(selector);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const ZVRValue& row) { return !InstanceOf(RecordOf(row)); }),
               rows.end());
    const bool students = InDashboard();
    // An empty student list is one not fetched yet: the saved order stays.
    if (students && rows.empty()) return result;
    Save(self, rows, students);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_ccs)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_ccs) {
    (void)other, (void)argc, (void)args;
    const ZVRValue selector = Call(g_Func_instance_find, {Num(kObjectSidebar), Num(0)});
    const bool students = InDashboard();
    const ZVRValue held = InstanceOf(selector) ? InstanceVariable(selector, "list") : ZVRValue{};
    const bool hasRows = Length(held) > 0;
    std::string path;
    if (InstanceOf(selector) && AccountFilePath(self, students ? "ss.info" : "ccs.info", &path) &&
        Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) {
        const ZVRValue map = ReadStoredMap(path);
        if (NoStateIn(map)) {
            if (Number(map, -1) != -1) Call(g_Func_ds_map_destroy, {map});
            RunScript(ktl_Script_sc_corrupt, self, {Text("failed settings load event")});
        } else {
            std::vector<ZVRValue> rows = Rows(selector);
            Apply(self, map, rows, students);
            ZVRValue list = Array({});
            for (size_t k = 0; k < rows.size(); ++k) SetElement(list, int(k), rows[k]);
            if (!rows.empty()) SetInstanceVariable(selector, "list", list);
            Call(g_Func_ds_map_destroy, {map});
        }
    }
    if (students && !hasRows)
        ForEachInstance(kObjectDashboard, [](const ZVRValue& dashboard) {
            SetInstanceVariable(dashboard, "calendar_course_selector_is_empty", ZVRValue::Bool(true));
        });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_ccs)
