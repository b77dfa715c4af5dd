// The CSV loader: lines, quoted sections, the BOM and the grid it fills.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/CSV.h"
#include "runtime/data/containers/DsGrid.h"

namespace {

// Feeds texts to the CSV loader from memory and checks the resulting grid cell by cell. Load gives
// a grid index or -1, Grid looks the index up in the shared grid table, and Cell turns a cell into
// text, marking numbers with # so that an untouched 0 differs from a loaded "0". A grid made by
// the loader stays in that table until DestroyGrid, so a test that loads one destroys it by its
// index.
CDS_Grid* Grid(int index) {
    int count = 0;
    CDS_Grid** grids = GetTheGrids(count);
    return index >= 0 && index < count ? grids[index] : nullptr;
}

int Load(const std::string& text) {
    return LoadCSVFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string Cell(CDS_Grid* g, int column, int row) {
    RValue* v = g->Get(column, row);
    if (!v) return "<outside>";
    if ((v->kind & KIND_MASK) == KIND_NUMBER) return "#" + std::to_string(int(v->val));
    return RValueStringText(v);
}

}  // namespace

TEST(Csv, BomQuotedCommaAndTrailingLineEnd) {
    const int index = Load("\xEF\xBB\xBFname,age\r\n\"a,b\",7\r\n");
    ASSERT_GE(index, 0);
    CDS_Grid* g = Grid(index);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_Width, 2);
    EXPECT_EQ(g->m_Height, 2);         // the final CR LF adds no row
    EXPECT_EQ(Cell(g, 0, 0), "name");  // the BOM does not reach the first cell
    EXPECT_EQ(Cell(g, 0, 1), "a,b");
    EXPECT_EQ(Cell(g, 1, 1), "7");
    DestroyGrid(index);
}

TEST(Csv, BlankLinesQuotesAndLineBreaksInsideQuotes) {
    const int index = Load("x,y,z\n\n\n\"say \"\"hi\"\"\",\"two\nlines\"\rq,r,s,extra\nonly\n");
    ASSERT_GE(index, 0);
    CDS_Grid* g = Grid(index);
    // The width matches the first line's three fields, not the four of the longest line.
    EXPECT_EQ(g->m_Width, 3);
    // Blank lines add no row, a lone CR ends a line, and the LF inside quotes does not.
    EXPECT_EQ(g->m_Height, 4);
    EXPECT_EQ(Cell(g, 0, 1), "say \"hi\"");
    EXPECT_EQ(Cell(g, 1, 1), "two\nlines");
    EXPECT_EQ(Cell(g, 2, 1), "#0");  // a missing field leaves the cell as the grid made it
    EXPECT_EQ(Cell(g, 2, 2), "s");   // the extra field is dropped
    EXPECT_EQ(Cell(g, 0, 3), "only");
    EXPECT_EQ(Cell(g, 1, 3), "#0");
    DestroyGrid(index);
}

// Only lines with content count: "a\n\r\n\nb\n" has two. A quote that never closes takes the rest
// of the text into its line, which leaves one.
TEST(Csv, LineCounting) {
    struct Case {
        const char* text;
        int lines;
    } cases[] = {
        {"", 0},
        {"\r\n\r\n", 0},
        {"a", 1},
        {"a\r\nb", 2},
        {"a\n\r\n\nb\n", 2},
        {"\"a\nb\"\nc", 2},
        {"\"open\nnever closed", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(_CountLinesInText(c.text, std::strlen(c.text)), c.lines) << c.text;
}

TEST(Csv, NothingToLoad) {
    EXPECT_EQ(Load(""), -1);
    // After the BOM only a blank line remains, which leaves no row to make a grid from.
    EXPECT_EQ(Load("\xEF\xBB\xBF\r\n"), -1);
    EXPECT_EQ(LoadCSVFromMemory(nullptr, 4), -1);
    EXPECT_EQ(LoadCSV("no-such-file-anywhere.csv"), -1);
}

TEST(Csv, ScriptNamesStayInsideTheFileAreas) {
    for (const char* name : {"/etc/passwd", "../secret.csv", "a/../../b.csv", "a\\b.csv", "", "..", "x/.."})
        EXPECT_EQ(LoadCSV(name), -1) << name;
    EXPECT_EQ(LoadCSV(nullptr), -1);
}

TEST(Csv, AddStringToGridIgnoresBadInput) {
    CDS_Grid g(2, 2);
    AddStringToGrid(&g, 1, 1, "ok");
    // With a width of 2 the valid columns are 0 and 1, so 2 is the first one outside.
    AddStringToGrid(&g, 2, 0, "outside");
    AddStringToGrid(&g, -1, 0, "outside");
    AddStringToGrid(&g, 0, 0, nullptr);
    AddStringToGrid(nullptr, 0, 0, "nothing");
    EXPECT_EQ(Cell(&g, 1, 1), "ok");
    EXPECT_EQ(Cell(&g, 0, 0), "#0");
    EXPECT_EQ(g.m_pProxy, nullptr);  // strings need no collector proxy
}

TEST(Csv, GridGetsAProxyForCollectableValues) {
    RValue array{};
    array.kind = KIND_ARRAY;
    array.pRefArray = ARRAY_RefAlloc();
    // Fetched while the array is certain to exist, because the release below may free it.
    GCArrayThing* holder = array.pRefArray->m_holder;
    {
        // The inner scope destroys the grid while the test still holds its own reference to the
        // array.
        CDS_Grid g(1, 1);
        g.Set(0, 0, &array);
        ASSERT_NE(g.m_pProxy, nullptr);
        EXPECT_EQ(g.m_pProxy->m_dsKind, 5);
        EXPECT_EQ(g.m_pProxy->m_pDataStructure, &g);
        EXPECT_EQ(g.Get(0, 0)->pRefArray, array.pRefArray);
    }
    FREE_RValue(&array);
    delete holder;  // arrays belong to the collector, which this test does not run
}
