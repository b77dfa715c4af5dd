// "zip_unzip" and "load_csv" as scripts call them: names resolve into the save
// area (the bundle for a missing archive), refused entries never land, and
// load_csv refuses a parameter that is not a file name.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/data/ZipFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/LoadSave.h"
#include "runtime/run/startup/Options.h"
#include "tests/support/builtins/BuiltinFileArea.h"

namespace fs = std::filesystem;

namespace {
namespace ZipFunctionsTestLocal {

// Entry names go in exactly as given, so a name such as "../evil.txt" reaches the unzip code
// unaltered. An archive already at the path is replaced. The ASSERT macros return from this helper
// only; the calling test carries on after a failure here.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(fs::path(path).parent_path());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, body] : entries) {
        // The source borrows the bytes (last argument 0: no freeing by libzip) and they are read
        // only in zip_close, so the entries must stay alive until then. Binding by reference keeps
        // them so; a per-iteration copy would dangle.
        zip_source_t* s = zip_source_buffer(z, body.data(), body.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_RAW), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::string Read(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZipBuiltins : public BuiltinFileArea {
protected:
    void SetUp() override { BuiltinFileArea::SetUp(); }
    void TearDown() override {
        // Releases the grid that the load_csv test leaves behind.
        FreeAllDataStructures();
        BuiltinFileArea::TearDown();
    }
    static RValue Call(BuiltinFn fn, std::vector<RValue> args, std::string* error = nullptr) {
        return Run(fn, std::move(args), error);
    }
};

TEST_F(ZipBuiltins, UnzipOfAMissingArchiveGivesZeroAndSaysSo) {
    RValue r = Call(F_ZipUnzip, {Str("missing.zip"), Str("d")});
    EXPECT_EQ(KIND_OF(&r), KIND_NUMBER);
    EXPECT_EQ(r.val, 0);
    // The message names the save-area path even though the bundle is a possible source too.
    EXPECT_EQ(s_output(),
              "Unable to open " + LoadSave::_GetSaveFileName(std::string("missing.zip")) + " for decompression\n");
}

TEST_F(ZipBuiltins, UnzipReadsTheBundleArchiveIntoTheSaveArea) {
    WriteZip(m_root + "/bundle/pack.zip", {{"a.txt", "alpha"}, {"x/b.txt", "beta"}, {"../evil.txt", "evil"}});
    RValue r = Call(F_ZipUnzip, {Str("pack.zip"), Str("d")});
    // The result counts refused entries as well: three are in the archive, but only two land on
    // disk.
    EXPECT_EQ(r.val, 3);
    const std::string d = LoadSave::_GetSaveFileName(std::string("d"));
    EXPECT_EQ(Read(d + "/a.txt"), "alpha");
    EXPECT_EQ(Read(d + "/x/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(fs::path(d).parent_path() / "evil.txt"));
    // The reported path is the folder and the raw entry name joined, with ".." left unresolved.
    EXPECT_NE(s_output().find("UNZIP: Suspicious zip entry file will be ignored: " + d + "/../evil.txt\n"),
              std::string::npos);
    // A save-area archive of the same name wins over the bundle's.
    WriteZip(LoadSave::_GetSaveFileName(std::string("pack.zip")), {{"a.txt", "saved"}});
    // Both the count (1, not 3) and the new text in a.txt show which archive was read, as the
    // first unzip left "alpha" there.
    r = Call(F_ZipUnzip, {Str("pack.zip"), Str("d")});
    EXPECT_EQ(r.val, 1);
    EXPECT_EQ(Read(d + "/a.txt"), "saved");
}

TEST_F(ZipBuiltins, LoadCsvMakesAGridOrRefusesANonName) {
    ASSERT_TRUE(LoadSave::WriteFile("t.csv", "a,b\n1,\"x,y\"\n", 13));
    RValue r = Call(F_LoadCSV, {Str("t.csv")});
    ASSERT_EQ(KIND_OF(&r), KIND_REF);
    // The reference carries the type tag in its upper 32 bits and the grid index in its lower 32.
    EXPECT_EQ(uint32_t(r.v64 >> 32), DS_TAG_GRID);
    const int grid = int32_t(uint32_t(r.v64));
    ASSERT_GE(grid, 0);
    ZVRValue cell;
    // Column 1, row 1 is the quoted field: its comma does not split the cell, and the quotes are
    // dropped.
    ZVKTL_ds_grid_get(cell, grid, 1, 1);
    EXPECT_STREQ(RValueStringText(&cell), "x,y");

    r = Call(F_LoadCSV, {Str("absent.csv")});
    // A missing file raises no error. The low half, read as signed, is -1 instead of an index.
    EXPECT_EQ(int32_t(uint32_t(r.v64)), -1);

    std::string error;
    // A number is refused outright, not turned into the file name "5".
    r = Call(F_LoadCSV, {Num(5)}, &error);
    EXPECT_EQ(error, "load_csv - parameter should be a filename");
}

}  // namespace ZipFunctionsTestLocal
}  // namespace
