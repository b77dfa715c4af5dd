/*
 * Turns the extension chunk of the data file into package records and routes calls from scripts to
 * the native functions they describe. Extension_Load checks and reads the chunk, then
 * Extension_PrePrepare opens the libraries and fills tables indexed by function id.
 * Extension_Initialize and Extension_Finalize need those tables, so they run after both. A call
 * arrives through Ext_Call or the core's caller hook, has its id exchanged for the index that
 * DLL_Define gave, and goes on to DLL_Call. The name, version and option queries read the package
 * table alone. Extension_Reset empties everything and is also the first step of each load.
 */
#include "runtime/platform/native/ExtensionPackages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/native/NativeCalls.h"

std::vector<CExtensionPackage*> g_ExtensionPackages;

namespace {

constexpr int kExtensionIdBase = 500000;
constexpr const char* kNoNativeFolder = "ZuvoGames";

// Indexed by extension function id and g_maxFunction + 1 long once prepared. It holds the index
// DLL_Define returned, or -1 when there is no definition.
std::vector<int32_t> g_callList;
// 0 lets a call through, 5 blocks it, and -1 marks an id that no prepared function claimed.
std::vector<int32_t> g_callKind;
// Borrowed pointers into the packages' function vectors, so those vectors must not be resized
// after preparation.
std::vector<CExtensionFunction*> g_callFunctions;
int g_maxFunction = 0;
ZVRunnerInterface g_interface;
ExtensionInstanceMaker g_makeInstance = nullptr;
ExtensionInstanceDisposer g_disposeInstance = nullptr;

// Reads the chunk's little-endian words and texts, refusing anything that
// points outside the data file.
struct ChunkReader {
    const uint8_t* file;
    size_t size;
    // Once false it stays false: later reads return 0 or an empty text. Callers can therefore read
    // a whole record and test this once at the end.
    bool ok = true;

    uint32_t Word(size_t offset) {
        // The offset is compared first so that size - offset cannot wrap around. In a file of 100
        // bytes, offset 98 leaves 2 bytes and is refused.
        if (!ok || offset > size || size - offset < 4) {
            ok = false;
            return 0;
        }
        const uint8_t* p = file + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // Offset 0 means no text.
    std::string Text(uint32_t offset) {
        if (!ok || offset == 0) return {};
        // The terminating zero must lie inside the file, because the string built below reads
        // until it finds one.
        if (offset >= size || !std::memchr(file + offset, 0, size - offset)) {
            ok = false;
            return {};
        }
        return reinterpret_cast<const char*>(file + offset);
    }
    // A count whose `stride`-byte entries must fit the file after `offset`.
    uint32_t Count(size_t offset, size_t stride) {
        uint32_t n = Word(offset);
        // Dividing the remaining bytes avoids the overflow that multiplying n by the stride could
        // cause. With 100 bytes, offset 20 and stride 4, (100 - 20 - 4) / 4 = 19, so a count of 20
        // fails.
        if (ok && (size - offset - 4) / stride < n) ok = false;
        return ok ? n : 0;
    }
};

void ReadFunction(ChunkReader& r, uint32_t at, CExtensionFunction& f) {
    f.name = r.Text(r.Word(at));
    f.id = static_cast<int32_t>(r.Word(at + 4));
    f.kind = static_cast<int32_t>(r.Word(at + 8));
    f.resultType = static_cast<int32_t>(r.Word(at + 12));
    f.externalName = r.Text(r.Word(at + 16));
    uint32_t count = r.Count(at + 20, 4);
    f.argumentCount = static_cast<int32_t>(count);
    // Only 16 types have room here, while argumentCount keeps the full number so that DLL_Define
    // can refuse a longer list.
    for (uint32_t i = 0; i < count && i < 16; ++i) f.argumentTypes[i] = static_cast<int32_t>(r.Word(at + 24 + 4 * i));
}

void ReadFile(ChunkReader& r, uint32_t at, CExtensionFile& f) {
    f.fileName = r.Text(r.Word(at));
    f.finalFunction = r.Text(r.Word(at + 4));
    f.initFunction = r.Text(r.Word(at + 8));
    f.kind = static_cast<int32_t>(r.Word(at + 12));
    uint32_t count = r.Count(at + 16, 4);
    // The count has already been checked against the file size, so a damaged one arrives as 0 and
    // cannot ask for a huge allocation. An entry whose offset is 0 keeps its default values.
    f.functions.resize(count);
    for (uint32_t i = 0; r.ok && i < count; ++i)
        if (uint32_t fo = r.Word(at + 20 + 4 * i)) ReadFunction(r, fo, f.functions[i]);
}

void ReadPackage(ChunkReader& r, uint32_t at, CExtensionPackage& p) {
    p.folder = r.Text(r.Word(at));
    p.name = r.Text(r.Word(at + 4));
    p.version = r.Text(r.Word(at + 8));
    p.className = r.Text(r.Word(at + 12));
    // Both lists are optional: offset 0 leaves the vector empty and is no error.
    uint32_t files = r.Word(at + 16);
    uint32_t options = r.Word(at + 20);
    if (files) {
        uint32_t count = r.Count(files, 4);
        p.files.resize(count);
        for (uint32_t i = 0; r.ok && i < count; ++i)
            if (uint32_t fo = r.Word(files + 4 + 4 * i)) ReadFile(r, fo, p.files[i]);
    }
    if (options) {
        uint32_t count = r.Count(options, 4);
        p.options.resize(count);
        for (uint32_t i = 0; r.ok && i < count; ++i) {
            uint32_t oo = r.Word(options + 4 + 4 * i);
            if (!oo) continue;
            CExtensionOption& o = p.options[i];
            o.name = r.Text(r.Word(oo));
            o.value = r.Text(r.Word(oo + 4));
            o.kind = static_cast<int32_t>(r.Word(oo + 8));
        }
    }
}

// Looks at up to three characters after the last dot. "a.so" is native, "a.ktl" is script source,
// and a name without a dot is not native either.
bool IsNativeFile(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot + 1, 3, "ktl") != 0;
}

void FillInterface() { RunnerInterface_Fill(&g_interface); }

// For each file a script of that name is tried first, then a native function. The first failure
// ends the whole run, so later files and packages are not reached.
bool RunFileFunctions(bool finalisation) {
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p) continue;
        for (CExtensionFile& file : p->files) {
            const std::string& name = finalisation ? file.finalFunction : file.initFunction;
            if (name.empty()) continue;
            int script = Script_Find_Id(("ktl_Script_" + name).c_str());
            if (script >= 0) {
                // The script's self and other: a temporary instance, given
                // back also when the script raises an error.
                struct TemporaryInstance {
                    CInstance* instance;
                    ~TemporaryInstance() {
                        if (g_disposeInstance && instance) g_disposeInstance(instance);
                    }
                } temporary{g_makeInstance ? g_makeInstance(finalisation) : nullptr};
                RValue result{};
                // Indexes below 100000 are moved up by that amount before the call, so script 12
                // is performed as 100012. The temporary instance serves as both self and other.
                bool ran = Script_Perform(script < 100000 ? script + 100000 : script, temporary.instance,
                                          temporary.instance, 0, &result, nullptr);
                // Released before the outcome is tested, so the failure path gives the value back
                // too.
                FREE_RValue(&result);
                if (!ran) {
                    // The message goes through "%s" so that a percent sign in it is not read as a
                    // format.
                    ZVError("%s", Code_Error_String ? Code_Error_String->get() : "");
                    return false;
                }
                continue;
            }
            // The file's own functions take precedence, then those of the same package's other
            // files; other packages are not searched. Either the script name or the library symbol
            // may match.
            CExtensionFunction* found = nullptr;
            for (CExtensionFunction& f : file.functions)
                if (f.externalName == name || f.name == name) {
                    found = &f;
                    break;
                }
            if (!found) {
                for (CExtensionFile& other : p->files)
                    for (CExtensionFunction& f : other.functions)
                        if (!found && (f.externalName == name || f.name == name)) found = &f;
            }
            if (!found) {
                ZVError(finalisation ? "Could not locate finalization function %s"
                                     : "Could not locate initialization function %s",
                        name.c_str());
                return false;
            }
            // A function that is blocked or was never prepared is passed over without an error;
            // only an unknown name counts as a failure.
            if (found->id >= 0 && found->id <= g_maxFunction && g_callKind[size_t(found->id)] == 0) {
                RValue result{};
                DLL_Call(nullptr, nullptr, g_callList[size_t(found->id)], 0, nullptr, &result);
                FREE_RValue(&result);
            }
        }
    }
    return true;
}

// Drops the int result to fit the core's hook, and takes the id without the 500000 base that
// Ext_Call subtracts.
void CallerForCore(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result) {
    Extension_Call_DLL_Function(self, other, index, argc, args, result);
}

}  // namespace

int Extension_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkLength) {
    Extension_Reset();
    ChunkReader r{file, fileSize};
    // A chunk must hold at least the 4-byte package count. The offsets read later count from the
    // start of the file, not from the start of the chunk.
    if (chunkOffset > fileSize || fileSize - chunkOffset < chunkLength || chunkLength < 4) r.ok = false;
    uint32_t count = r.ok ? r.Count(chunkOffset, 4) : 0;
    std::vector<CExtensionPackage*> table(count, nullptr);
    for (uint32_t i = 0; r.ok && i < count; ++i) {
        uint32_t at = r.Word(chunkOffset + 4 + 4 * i);
        if (!at) continue;
        auto* p = new CExtensionPackage;
        p->folder = "temp" + std::to_string(static_cast<int>(ZVRandom(999)));
        // Stored before it is filled, so the cleanup below also deletes a package whose reading
        // failed halfway.
        table[i] = p;
        ReadPackage(r, at, *p);
    }
    if (!r.ok) {
        for (CExtensionPackage* p : table) delete p;
        rel_csol.Output("Extension_Load: the EXTN chunk points outside the data file; no extension is loaded\n");
        return -1;
    }
    // The shared table changes only after the whole chunk has been read, so a damaged file never
    // leaves part of its packages behind.
    g_ExtensionPackages = std::move(table);
    ExtensionFunctionLookups lookups;
    lookups.findId = Extension_Function_GetId;
    lookups.getArguments = Extension_Function_GetArguments;
    lookups.getName = Extension_Function_GetName;
    Function_SetExtensionLookups(lookups);
    return 0;
}

// Works in two passes, since the tables must be sized by the largest id before any slot is filled.
// Ids 3 and 7 give g_maxFunction 7 and eight slots. Packages with the kNoNativeFolder folder are
// left out of both passes, though lookups by name still find them.
void Extension_PrePrepare() {
    g_maxFunction = 0;
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p || p->folder == kNoNativeFolder) continue;
        for (CExtensionFile& file : p->files)
            for (CExtensionFunction& f : file.functions)
                if (f.id > g_maxFunction) g_maxFunction = f.id;
    }
    g_callList.assign(size_t(g_maxFunction) + 1, -1);
    g_callKind.assign(size_t(g_maxFunction) + 1, -1);
    g_callFunctions.assign(size_t(g_maxFunction) + 1, nullptr);
    // Set before the loading loop, so functions defined before an early return below can still be
    // called.
    Extension_SetFunctionCaller(CallerForCore);
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p || p->folder == kNoNativeFolder) continue;
        if (p->folder.empty()) {
            rel_csol.Output("ext_package_folder != NULL: extension %s has no folder; extensions stop loading\n",
                            p->name.c_str());
            return;
        }
        for (CExtensionFile& file : p->files) {
            if (file.fileName.empty()) {
                rel_csol.Output("ext_file_name != NULL: a file of extension %s has no name; extensions stop loading\n",
                                p->name.c_str());
                return;
            }
            if (!IsNativeFile(file.fileName)) continue;
            char path[1024] = "";
            // While native calls are disabled no load is tried and no load error is printed. The
            // definitions below then get a null handle and each yields -1.
            void* handle = DLL_Disabled() ? nullptr : DLL_TryLoadModule(file.fileName.c_str(), path, sizeof path);
            for (CExtensionFunction& f : file.functions) {
                f.package = p;
                if (f.id < 0 || f.id > g_maxFunction) continue;
                g_callFunctions[size_t(f.id)] = &f;
                int argc = f.argumentCount < 0 ? 0 : f.argumentCount;
                int flags[16] = {};
                // Reduces the declared types to the two kinds DLL_Define knows: types 1, 2 become
                // flags 1, 0, text then number.
                for (int i = 0; i < argc && i < 16; ++i) flags[i] = f.argumentTypes[i] == 1 ? 1 : 0;
                // argc is passed uncut, although only 16 flags are filled, so that DLL_Define sees
                // and rejects the real count. If two functions share an id, the later one takes
                // the slot.
                g_callList[size_t(f.id)] = DLL_Define(handle, path, f.externalName.c_str(), f.kind == 12 ? 0 : 1, argc,
                                                      flags, f.resultType == 1 ? 1 : 0);
                g_callKind[size_t(f.id)] = file.kind == 5 ? 5 : 0;
            }
            if (!handle) continue;
            // Passing null for the kinds keeps DLL_Define from printing a warning when a library
            // lacks this entry point. The index is then -1, for which DLL_GetFunc returns null.
            int entry = DLL_Define(handle, path, kExtensionEntryPoint, 0, 0, nullptr, 0);
            if (DLL_RFunction* rec = DLL_GetFunc(entry)) {
                FillInterface();
                using EntryPoint = void (*)(const ZVRunnerInterface*, size_t);
                // The library receives the address of a global, which remains valid after this
                // call returns.
                reinterpret_cast<EntryPoint>(rec->functionAddress)(&g_interface, sizeof g_interface);
            }
        }
    }
}

bool Extension_Initialize() { return RunFileFunctions(false); }
bool Extension_Finalize() { return RunFileFunctions(true); }

// Leaves the instance hooks in place, and does not close libraries or drop the native-call
// records; DLL_Reset does that.
void Extension_Reset() {
    for (CExtensionPackage* p : g_ExtensionPackages) delete p;
    g_ExtensionPackages.clear();
    g_callList.clear();
    g_callKind.clear();
    g_callFunctions.clear();
    g_maxFunction = 0;
    Function_SetExtensionLookups(ExtensionFunctionLookups{});
    Extension_SetFunctionCaller(nullptr);
}

int Extension_Call_DLL_Function(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result) {
    // After a reset g_maxFunction is 0 and the tables are empty, so id 0 passes the first two
    // tests and only the size test stops it. On a return of 0 the result is left untouched.
    if (id < 0 || id > g_maxFunction || size_t(id) >= g_callKind.size() || g_callKind[size_t(id)] != 0) return 0;
    DLL_Call(self, other, g_callList[size_t(id)], argc, args, result);
    return 1;
}

void Ext_Call(CInstance* self, CInstance* other, int functionId, int argc, RValue* args, RValue* result) {
    // Function id 500007 becomes extension id 7. An id below the base turns negative and is
    // rejected by the callee.
    Extension_Call_DLL_Function(self, other, functionId - kExtensionIdBase, argc, args, result);
}

int Extension_Function_GetId(const char* name) {
    if (!name) return -1;
    // The conditional yields a copy of the file list, which is fine for returning an id but would
    // leave a returned pointer dangling.
    for (CExtensionPackage* p : g_ExtensionPackages)
        for (const CExtensionFile& file : p ? p->files : std::vector<CExtensionFile>{})
            for (const CExtensionFunction& f : file.functions)
                if (f.externalName == name || f.name == name) return f.id;
    return -1;
}

int Extension_Function_GetArguments(int id) {
    // -100 means that the id is unknown. A negative stored count is remembered while the search
    // goes on for a record with a real one.
    int last = -100;
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p) continue;
        for (const CExtensionFile& file : p->files)
            for (const CExtensionFunction& f : file.functions) {
                if (f.id != id) continue;
                if (f.argumentCount >= 0) return f.argumentCount;
                last = f.argumentCount;
            }
    }
    return last;
}

const char* Extension_Function_GetName(int id) {
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p) continue;
        for (const CExtensionFile& file : p->files)
            for (const CExtensionFunction& f : file.functions)
                if (f.id == id && !f.name.empty()) return f.name.c_str();
    }
    return nullptr;
}

int Extension_Function_GetKind(int id) {
    return id >= 0 && size_t(id) < g_callKind.size() ? g_callKind[size_t(id)] : -1;
}

int Extension_FindName(const char* name) {
    // The returned index is a slot number with null slots counted, and it is what the version and
    // option queries expect. The first of several equal names wins.
    for (size_t i = 0; name && i < g_ExtensionPackages.size(); ++i)
        if (g_ExtensionPackages[i] && g_ExtensionPackages[i]->name == name) return static_cast<int>(i);
    return -1;
}

void Extension_GetVersion(int index, RValue* result) {
    FREE_RValue(result);
    if (index < 0 || size_t(index) >= g_ExtensionPackages.size() || !g_ExtensionPackages[size_t(index)]) return;
    ZVCreateString(result, g_ExtensionPackages[size_t(index)]->version.c_str());
}

void Extension_Option_GetCount(int index, RValue* result) {
    FREE_RValue(result);
    if (index < 0 || size_t(index) >= g_ExtensionPackages.size() || !g_ExtensionPackages[size_t(index)]) return;
    // Slots whose record offset was 0 in the data are counted as well.
    result->val = double(g_ExtensionPackages[size_t(index)]->options.size());
    result->kind = KIND_NUMBER;
}

void Extension_Option_GetValue(int index, const char* option, RValue* result) {
    FREE_RValue(result);
    if (!option || index < 0 || size_t(index) >= g_ExtensionPackages.size() || !g_ExtensionPackages[size_t(index)])
        return;
    for (const CExtensionOption& o : g_ExtensionPackages[size_t(index)]->options) {
        if (o.name != option) continue;
        // Base64 turns four characters into at most three bytes. A value of 8 characters gives 24
        // / 4 + 4 = 10 bytes for at most 6 decoded ones, and the zeros left over end the text.
        const int size = int(3 * o.value.size()) / 4 + 4;
        std::vector<uint8_t> bytes(size_t(size), 0);
        base64_decode(o.value.c_str(), size, bytes.data(), true);
        const char* text = reinterpret_cast<const char*>(bytes.data());
        switch (o.kind) {
            case 2:
                ZVCreateString(result, text);
                break;
            case 1:
                // The value passes through single precision, so "0.1" comes back as about
                // 0.1000000015. Text that does not start with a number gives 0.
                result->val = double(std::strtof(text, nullptr));
                result->kind = KIND_NUMBER;
                break;
            case 0:
                // The comparison is exact: "true" and "1" both count as false.
                result->val = std::strcmp(text, "True") == 0 ? 1 : 0;
                result->kind = KIND_BOOL;
                break;
            default:
                break;
        }
        return;
    }
}

int Extension_MaxFunction() { return g_maxFunction; }
const ZVRunnerInterface& Extension_RunnerInterface() {
    // Refills the same table that the libraries hold a pointer to, so they see the refreshed
    // entries too.
    FillInterface();
    return g_interface;
}

// Either hook may be null. Without a disposer the instance that was made is not given back here.
void Extension_SetInstanceHooks(ExtensionInstanceMaker maker, ExtensionInstanceDisposer disposer) {
    g_makeInstance = maker;
    g_disposeInstance = disposer;
}
