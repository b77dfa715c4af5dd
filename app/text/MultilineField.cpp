#include "app/text/MultilineField.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace tovarin::text {

std::vector<Row> Rows(CInstance* self) {
    const ZVRValue lines = FieldOf(self, "line"_held);
    std::vector<Row> rows;
    const int count = Length(lines);
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const ZVRValue line = Element(lines, i);
        Row row;
        row.text = Element(line, 0);
        row.start = Number(Element(line, 1));
        row.length = TextLength(row.text);
        rows.push_back(row);
    }
    return rows;
}

void Rewrap(CInstance* self) {
    RunScript(ktl_Script_sc_text_multiline, self,
              {FieldOf(self, "text"_held), FieldOf(self, "w"_held), ZVRValue::Bool(false)});
}

int RowHolding(const std::vector<Row>& rows, double position) {
    for (int k = int(rows.size()) - 1; k >= 0; --k) {
        const Row& r = rows[size_t(k)];
        if (ZVNumbersLessEqual(r.start, position) && ZVNumbersLessEqual(position, r.start + r.length)) return k;
    }
    return int(rows.size()) - 1;
}

double ColumnOf(CInstance* self, double position) {
    const std::vector<Row> rows = Rows(self);
    const int k = RowHolding(rows, position);
    return k < 0 ? position : position - rows[size_t(k)].start;
}

double LineHeight(CInstance* self) { return Number(Call(g_Func_string_height, {Text("M")}, self)); }

bool MessageWindowOpen() { return Exists(Num(kObjectWindowQuestion)) || Exists(Num(kObjectWindowStatement)); }

// The line under the pointer (clamped to the lines), then the column in
// front of the first character whose middle lies right of the pointer. At
// the end of a line that runs on into the next one with no character
// dropped, the caret stays in front of the line's last character, so that
// it is drawn on the line that was pressed.
double PositionOnLines(CInstance* self) {
    const std::vector<Row> rows = Rows(self);
    if (rows.empty()) return SkipSmartText(self, 0);
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)) - NumberField(self, "x"_held);
    const double my = Number(BuiltinVariable("mouse_y"_held, self)) - NumberField(self, "y"_held);
    const double lh = LineHeight(self);
    const int last = int(rows.size()) - 1;
    const int index = lh > 0 ? int(std::clamp(std::floor(my / lh), 0.0, double(last))) : 0;
    const Row& row = rows[size_t(index)];
    double c = 0;
    while (c < row.length) {
        const double middle =
            TextWidth(Prefix(row.text, c)) + TextWidth(Call(g_Func_string_char_at, {row.text, Num(c + 1)})) / 2;
        if (!ZVNumbersLessEqual(middle, mx)) break;
        ++c;
    }
    if (index < last && c > 0 && ZVNumbersEqual(row.start + c, rows[size_t(index) + 1].start)) --c;
    Set(self, "column_ideal"_held, Num(c));
    return SkipSmartText(self, row.start + c);
}

}  // namespace tovarin::text
