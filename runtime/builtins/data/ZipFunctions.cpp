/*
 * Connects script calls to the zip and CSV code: each handler checks its arguments, resolves paths
 * where needed and passes the work to an unzip command, a zip object or the CSV loader. A failure
 * value goes into the result before any check, so an early return, or a raise that returns while
 * errors are suppressed, still leaves a defined answer. An archive is built by creating an object,
 * adding files to it one at a time and then saving it. Adding and saving both refuse while the
 * object's saving flag is set.
 */
#include "runtime/builtins/data/ZipFunctions.h"

#include <string>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/CSV.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/ZipUnzip.h"
#include "runtime/platform/async/BufferAsync.h"
#include "runtime/platform/async/ZipFile.h"
#include "runtime/platform/async/ZipUnzipAsync.h"

namespace {

using resultset::SetNumber;

// Puts the tag in the upper 32 bits and the slot in the lower. The slot goes through uint32_t
// first because a plain -1 would sign-extend and fill the tag with ones; this way it gives
// FFFFFFFF in the lower half alone.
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

// Bad arguments answer 0 without raising an error. Otherwise the result is the command's own
// value, with both paths resolved before the call.
void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (argc < 2 || KIND_OF(&args[0]) != KIND_STRING || KIND_OF(&args[1]) != KIND_STRING) return;
    const std::string archive = ArchivePath(RValueStringText(&args[0]));
    // Extraction always lands in the save area; a destination the save area
    // refuses gets nothing.
    const std::string destination = LoadSave::_GetSaveFileName(std::string(RValueStringText(&args[1])));
    if (destination.empty()) return;
    SetNumber(result, Command_Unzip(archive.c_str(), destination.c_str()));
}

// Answers 0 for missing or non-string arguments and -1 for a refused destination. The archive name
// is handed on as given, unlike in the blocking form; only the destination is resolved here.
void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (argc < 2 || KIND_OF(&args[0]) != KIND_STRING || KIND_OF(&args[1]) != KIND_STRING) return;
    const std::string destination = LoadSave::_GetSaveFileName(std::string(RValueStringText(&args[1])));
    // A destination the save area refuses starts nothing.
    if (destination.empty()) {
        SetNumber(result, -1);
        return;
    }
    SetNumber(result, Command_Unzip_Async(RValueStringText(&args[0]), destination.c_str()));
}

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    int level = 0;
    if (argc >= 1) {
        level = ZVGetInt32(args, 0);
        // The unsigned cast tests both ends at once: -1 becomes 4294967295 and is turned down just
        // as 10 is.
        if (uint32_t(level) > 9) {
            dbg_csol.Output(
                "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting to "
                "default\n",
                level);
            level = 0;
        }
    }
    auto* zip = new ZVZipFile(level);
    FREE_RValue(&result);
    result.pObj = zip;
    result.flags = 0;
    result.kind = KIND_STRUCT;
    // A new object reaching whatever holds the result: the collector's barrier.
    DeterminePotentialRoot(GetContextStackTop(), zip);
}

// The order of the checks matters: the count comes before any indexing of args, and the object is
// looked up before its saving flag is read.
void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 3) {
        ZVError("zip_add_file() - wrong number of arguments passed to function");
        return;
    }
    ZVZipFile* zip = ZipFile_FromValue(&args[0]);
    if (!zip) {
        ZVError("zip_add_file() - first argument should be zip file object");
        return;
    }
    if (KIND_OF(&args[1]) != KIND_STRING) {
        ZVError("zip_add_file() - second argument should be path to destination location in zip file");
        return;
    }
    if (KIND_OF(&args[2]) != KIND_STRING) {
        ZVError("zip_add_file() - third argument should be path to source file");
        return;
    }
    if (zip->m_saving.load()) {
        ZVError("zip_add_file() - can't add new file as specified zip file is currently being saved");
        return;
    }
    // The count is at least 3 here, so anything else than 3 means there is a fourth argument to
    // read.
    const int value = argc != 3 ? ZVGetInt32(args, 3) : 0;
    zip->AddFile(RValueStringText(&args[1]), RValueStringText(&args[2]), value);
    SetNumber(result, 0);
}

// The group check comes first, so inside an async group that is the error raised, whatever the
// arguments are.
void F_ZipSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (IsInBufferGroupOperation()) {
        ZVError("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return;
    }
    if (argc != 2) {
        ZVError("zip_save() - wrong number of arguments passed to function");
        return;
    }
    ZVZipFile* zip = ZipFile_FromValue(&args[0]);
    if (!zip) {
        ZVError("zip_save() - first argument should be zip file object");
        return;
    }
    if (KIND_OF(&args[1]) != KIND_STRING) {
        ZVError("zip_save() - second argument should be output path");
        return;
    }
    if (zip->m_saving.load()) {
        ZVError("zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
        return;
    }
    SetNumber(result, zip->Save(RValueStringText(&args[1])));
}

// The failure answer is a grid reference with slot -1, so the result has the reference kind on
// every path.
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
    Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2, false);
    // The count of -1 goes with a handler that works out for itself whether a level was passed.
    Function_Add("zip_create", F_ZipCreate, -1, false);
    Function_Add("zip_add_file", F_ZipAddFile, 3, false);
    Function_Add("zip_save", F_ZipSave, 2, false);
    Function_Add("load_csv", F_LoadCSV, 1, false);
}
