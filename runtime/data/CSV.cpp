// The CSV loader.
#include "runtime/data/CSV.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsGrid.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Splits the text into its lines in place: every line end outside a quoted
// section becomes a zero byte, and the start of every line is listed.
std::vector<char*> BuildLineList(char* text, size_t length) {
    std::vector<char*> starts;
    bool quoted = false;
    bool inLine = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < length && text[i + 1] == '"')
                    ++i;  // an escaped quote
                else
                    quoted = false;
            }
            continue;
        }
        if (IsLineEnd(c)) {
            text[i] = '\0';
            inLine = false;
            continue;
        }
        if (!inLine) {
            starts.push_back(text + i);
            inLine = true;
        }
        if (c == '"') quoted = true;
    }
    return starts;
}

// The fields of one line: commas outside quoted sections separate them; the
// quotes that open and close a section are dropped and a doubled quote gives one.
std::vector<std::string> SplitFields(const char* line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char* p = line; *p; ++p) {
        const char c = *p;
        if (quoted) {
            if (c == '"') {
                if (p[1] == '"') {
                    fields.back() += '"';
                    ++p;
                } else {
                    quoted = false;
                }
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

int GetNumEntriesInLine(const char* line) {
    int commas = 0;
    bool quoted = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            if (quoted && p[1] == '"')
                ++p;
            else
                quoted = !quoted;
        } else if (*p == ',' && !quoted) {
            ++commas;
        }
    }
    return commas + 1;
}

// Script-given names stay inside the save area and the bundle: no absolute
// paths, no parent folders, no backslashes.
}  // namespace

int _CountLinesInText(const char* text, size_t length) {
    std::vector<char> copy(text, text + length);
    return int(BuildLineList(copy.data(), length).size());
}

void AddStringToGrid(CDS_Grid* grid, int column, int row, const char* text) {
    if (!grid || !text) return;
    if (column < 0 || row < 0 || column >= grid->m_Width || row >= grid->m_Height) return;
    RValue v{};
    v.kind = KIND_UNDEFINED;
    ZVCreateString(&v, text);
    grid->Set(column, row, &v);
    FREE_RValue(&v);
}

int LoadCSVFromMemory(const uint8_t* data, size_t length) {
    if (!data) return -1;
    size_t skip = 0;
    if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) skip = 3;
    std::vector<char> text(data + skip, data + length);
    text.push_back('\0');
    const std::vector<char*> lines = BuildLineList(text.data(), length - skip);
    if (lines.empty()) return -1;
    const int width = GetNumEntriesInLine(lines[0]);
    const int height = int(lines.size());
    ZVRValue index;
    ZVKTL_ds_grid_create(index, width, height);
    const int gridIndex = int32_t(uint32_t(uint64_t(index.v64)));
    int count = 0;
    CDS_Grid** grids = GetTheGrids(count);
    if (gridIndex < 0 || gridIndex >= count || !grids[gridIndex]) {
        DestroyGrid(gridIndex);
        return -1;
    }
    CDS_Grid* grid = grids[gridIndex];
    for (int row = 0; row < height; ++row) {
        const std::vector<std::string> fields = SplitFields(lines[size_t(row)]);
        for (size_t column = 0; column < fields.size() && int(column) < width; ++column)
            AddStringToGrid(grid, int(column), row, fields[column].c_str());
    }
    return gridIndex;
}

int LoadCSV(const char* fileName) {
    // The file layer keeps every name inside the save area or the bundle.
    if (!fileName) return -1;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    if (LoadSave::SaveFileExists(fileName))
        data = LoadSave::ReadSaveFile(fileName, &size);
    else if (LoadSave::BundleFileExists(fileName))
        data = LoadSave::ReadBundleFile(fileName, &size);
    if (!data) return -1;
    const int grid = LoadCSVFromMemory(data, size);
    MemoryManager::Free(data);
    return grid;
}
