#include "runtime/builtins/ZipFunctions.h"

#include <string>

#include "runtime/builtins/DataStructureFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/CSV.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/ZipUnzip.h"

namespace {

void SetReal(RValue& v, double d) {
    FREE_RValue(&v);
    v.kind = KIND_NUMBER;
    v.val = d;
}

void SetRef(RValue& v, uint32_t tag, int32_t slot) {
    FREE_RValue(&v);
    v.kind = KIND_REF;
    v.v64 = (int64_t(tag) << 32) | int64_t(uint32_t(slot));
}

// The archive is read from the save area when it is there, else from the
// bundle; a name found in neither keeps its save-area path, where the open
// then fails.
std::string ArchivePath(const std::string& name) {
    if (LoadSave::SaveFileExists(name)) return LoadSave::_GetSaveFileName(name);
    if (LoadSave::BundleFileExists(name)) return LoadSave::_GetBundleFileName(name);
    return LoadSave::_GetSaveFileName(name);
}

}  // namespace

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc < 2 || KIND_OF(&args[0]) != KIND_STRING || KIND_OF(&args[1]) != KIND_STRING) return;
    const std::string archive = ArchivePath(RValueStringText(&args[0]));
    // Extraction always lands in the save area; a destination the save area
    // refuses gets nothing.
    const std::string destination = LoadSave::_GetSaveFileName(std::string(RValueStringText(&args[1])));
    if (destination.empty()) return;
    SetReal(result, Command_Unzip(archive.c_str(), destination.c_str()));
}

void F_LoadCSV(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, DS_TAG_GRID, -1);
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING) {
        ZVError("load_csv - parameter should be a filename");
        return;
    }
    SetRef(result, DS_TAG_GRID, LoadCSV(RValueStringText(&args[0])));
}

void InitZipFunctions() {
    Function_Add("zip_unzip", F_ZipUnzip, 2, false);
    Function_Add("load_csv", F_LoadCSV, 1, false);
}
