// The CSV loader: a file of comma-separated fields (quoted sections may hold
// commas, line breaks and doubled quotes) becomes a grid of strings.
#pragma once

#include <cstddef>
#include <cstdint>

class CDS_Grid;

// The index of a new grid holding the file's fields as strings, or -1. The
// file is read from the save area when it is there, else from the bundle.
int LoadCSV(const char* fileName);
// The same over text in memory (the loader's second half).
int LoadCSVFromMemory(const uint8_t* data, size_t length);
// Stores a text into a cell; bad positions, a null grid and a null text are ignored.
void AddStringToGrid(CDS_Grid* grid, int column, int row, const char* text);

// The number of lines of a text: line breaks inside quoted sections and runs
// of line breaks (empty lines) do not end a line.
int _CountLinesInText(const char* text, size_t length);
