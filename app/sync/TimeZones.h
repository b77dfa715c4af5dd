// Time-zone names to fixed offsets: the table calendar files are read with.
// Invariant: every name has exactly one offset, in minutes east of UTC from
// -720 to 840; a name the table does not hold (another case, a trailing
// blank) gives 0, as UTC does.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tovarin::sync {

struct ZoneRow {
    std::string_view name;
    int minutes;
};

// Every row of the table, in its order.
std::span<const ZoneRow> ZoneRows();

// The offset of a zone name, byte for byte; 0 for any other text.
int ZoneOffsetMinutes(std::string_view name);

}  // namespace tovarin::sync
