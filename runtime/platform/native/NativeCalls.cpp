/*
 * Finds shared libraries inside the program's folders, opens them and calls their functions with
 * script values. DLL_Define resolves a symbol and appends a record to g_functions; the index of
 * that record is what callers keep and pass to DLL_Call. DLL_Call turns the values into doubles
 * and character pointers, then calls through a function type chosen from the recorded signature.
 * Freeing a library clears the handle in its records but keeps the records, so indexes hold their
 * meaning until DLL_Reset. Load failures leave their reason in DLL_LastDiagText.
 */
#include "runtime/platform/native/NativeCalls.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/native/RunnerInterface.h"

char DLL_LastDiagText[1024];

namespace {

// Owns the records and their two duplicated strings. It only grows until DLL_Reset, because a
// position in it is the index given to callers.
std::vector<DLL_RFunction*> g_functions;
// With no query set, native calls count as enabled.
bool (*g_disabledQuery)() = nullptr;

// Tried in this order on the name without its extension: "foo.dll" leads to "foo.so" and then
// "libfoo.so".
const char* const kPatterns[] = {"%s.so", "lib%s.so"};

// strncpy adds no terminator when the text fills the space, so the last byte is set by hand. With
// size 4, "abcdef" becomes "abc".
void CopyCut(char* out, int size, const char* text) {
    if (!out || size <= 0) return;
    std::strncpy(out, text, static_cast<size_t>(size) - 1);
    out[size - 1] = '\0';
}

// A name that stays inside whatever folder it is joined to.
bool IsContainedName(const char* name) {
    if (!name || !*name || name[0] == '/') return false;
    std::string part;
    for (const char* p = name;; ++p) {
        // The end of the name closes a part just as a slash does, so "lib/.." is caught as well.
        // Only a whole part equal to ".." is refused; "a..b.so" passes.
        if (*p == '/' || *p == '\0') {
            if (part == "..") return false;
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return true;
}

std::string ExeFolder() {
    std::string exe = GetExeName() ? GetExeName() : "";
    auto slash = exe.rfind('/');
    // The slash is kept so that a name can be appended directly: "/opt/game/run" gives
    // "/opt/game/". A path without a slash gives the current folder.
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

// True when `path` exists and its real path lies inside the real `folder`.
bool ExistsInside(const std::string& folder, const std::string& path) {
    struct stat st;
    // Directories, devices and the like are refused; stat follows links, so a link to a regular
    // file goes on to the check below.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char realFolder[PATH_MAX];
    char realFile[PATH_MAX];
    // Resolving both sides exposes a link that sits in the folder but points elsewhere.
    if (!::realpath(folder.c_str(), realFolder) || !::realpath(path.c_str(), realFile)) return false;
    std::string root = realFolder;
    // The closing slash makes the prefix test stop at a folder boundary. Without it
    // "/opt/gamedata/x.so" would count as inside "/opt/game".
    if (root.empty() || root.back() != '/') root += '/';
    return std::strncmp(realFile, root.c_str(), root.size()) == 0;
}

// Lets a library that is already open be used again instead of opened twice. It knows only
// libraries that have at least one record with a handle.
void* HandleOfPath(const char* path) {
    for (DLL_RFunction* f : g_functions)
        if (f->moduleHandle && std::strcmp(f->modulePath, path) == 0) return f->moduleHandle;
    return nullptr;
}

void* LoadResolved(const char* name, char* resolved, int size) {
    // On refusal the buffer is already an empty string, so callers may copy or print it.
    if (!DLL_GetFullPath(name, resolved, size)) {
        std::snprintf(DLL_LastDiagText, sizeof(DLL_LastDiagText), "refused library name outside the program's folders");
        return nullptr;
    }
    if (void* h = HandleOfPath(resolved)) return h;
    return DLL_Load(resolved);
}

// Tries the name as given, then the patterns on its stem. A name without a dot has no stem to work
// with and gets the first attempt only.
void* CommonLoadModule(const char* name, const char* const* patterns, int count, char* pathOut, int size) {
    char first[1024];
    void* handle = LoadResolved(name, first, sizeof(first));
    // Reports the path of the first attempt even if a pattern finds the library later. Records
    // made under that path let the next request for the same name find the open handle at once.
    CopyCut(pathOut, size, first);
    if (handle) return handle;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return nullptr;
    std::string stem(name, static_cast<size_t>(dot - name));
    for (int i = 0; i < count; ++i) {
        char candidate[1024];
        std::snprintf(candidate, sizeof(candidate), patterns[i], stem.c_str());
        char resolved[1024];
        if (void* h = LoadResolved(candidate, resolved, sizeof(resolved))) return h;
    }
    return nullptr;
}

// Builds the C++ symbol of a function that takes the argument list DLL_Call uses for call type 2.
// "Ping" has four letters and gives "_Z4PingR6RValueP9CInstanceS2_iPS_".
std::string BuiltinFormName(const char* name) {
    char buffer[1200];
    std::snprintf(buffer, sizeof(buffer), "_Z%zu%sR6RValueP9CInstanceS2_iPS_", std::strlen(name), name);
    return buffer;
}

std::string KindsText(int argc, const int* kinds) {
    std::string text;
    for (int i = 0; kinds && i < argc; ++i) {
        if (i) text += ", ";
        text += std::to_string(kinds[i]);
    }
    return text;
}

void ExtensionFunctionNotFoundWarning(const char* path, const char* function, int argc, const int* kinds) {
    rel_csol.Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", function, path,
                    KindsText(argc, kinds).c_str());
}

using RegisterCallbacksFn = void (*)(DLL_AsyncEventFn, DLL_CreateMapFn, DLL_MapAddNumberFn, DLL_MapAddTextFn);

// Calls through a function pointer whose type follows the declared kinds: each
// argument position adds a double or a character pointer to the type, so
// every one of the 62 signatures of up to four arguments gets its own call.
template <typename R, typename... A>
R CallByKinds(void* f, int argc, const int32_t* kinds, const double* numbers, const char* const* texts, A... acc) {
    // The number of arguments already placed in the type, which is also the position of the next
    // one.
    constexpr int i = static_cast<int>(sizeof...(A));
    // Must be a compile-time test: without this bound the template would instantiate itself with
    // ever longer argument lists.
    if constexpr (i < 4) {
        if (i < argc) {
            // For two arguments of kinds 0 and 1 the pack grows to double, then to double and
            // const char*. At that point i equals argc and the call below is made with exactly
            // that type.
            if (kinds[i] == 0) return CallByKinds<R>(f, argc, kinds, numbers, texts, acc..., numbers[i]);
            return CallByKinds<R>(f, argc, kinds, numbers, texts, acc..., texts[i]);
        }
    }
    return reinterpret_cast<R (*)(A...)>(f)(acc...);
}

// Maps an index to the type double, so the indexes 0, 1, 2 expand to a function type with three
// double parameters.
template <size_t>
using Double = double;

template <typename R, size_t... I>
R CallDoubles(void* f, const double* numbers, std::index_sequence<I...>) {
    return reinterpret_cast<R (*)(Double<I>...)>(f)(numbers[I]...);
}

// The argument count is known only at run time but the function type needs it at compile time,
// hence one case per count. Counts outside 5 to 15 take the 16-argument call, so the caller must
// check the range first.
template <typename R>
R CallRealCount(void* f, int n, const double* numbers) {
    switch (n) {
        case 5:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<5>());
        case 6:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<6>());
        case 7:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<7>());
        case 8:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<8>());
        case 9:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<9>());
        case 10:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<10>());
        case 11:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<11>());
        case 12:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<12>());
        case 13:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<13>());
        case 14:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<14>());
        case 15:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<15>());
        default:
            return CallDoubles<R>(f, numbers, std::make_index_sequence<16>());
    }
}

void SetReal(RValue* result, double value) {
    FREE_RValue(result);
    result->val = value;
    result->kind = KIND_NUMBER;
}

void StoreText(RValue* result, const char* text) {
    FREE_RValue(result);
    // A null text leaves a string with no characters.
    ZVCreateString(result, text ? text : "");
}

// The common gate before a native call. A record outlives its library, so the handle is tested as
// well as the address, which stays set after the library is closed.
DLL_RFunction* CallableRecord(int index) {
    if (DLL_Disabled()) return nullptr;
    DLL_RFunction* f = DLL_GetFunc(index);
    if (!f || !f->moduleHandle || !f->functionAddress) return nullptr;
    return f;
}

// Closes the library recorded under `path` once, and forgets its handle in
// every record that shares it (a name pattern can record one library under
// two paths), so no handle is ever closed twice.
void FreeResolved(const char* path) {
    void* handle = HandleOfPath(path);
    if (!handle) return;
    // The handle is saved in a local first, because the loop that follows erases it from the
    // records through which it was found.
    DLL_Unload(handle);
    for (DLL_RFunction* f : g_functions)
        if (f->moduleHandle == handle) f->moduleHandle = nullptr;
}

bool ExistsAsProgramFile(const char* name) {
    char path[1024];
    struct stat st;
    // The stat call is needed because DLL_GetFullPath also succeeds for a file that does not exist
    // yet.
    return DLL_GetFullPath(name, path, sizeof(path)) && ::stat(path, &st) == 0;
}

}  // namespace

void DLL_SetDisabledQuery(bool (*query)()) { g_disabledQuery = query; }
bool DLL_Disabled() { return g_disabledQuery && g_disabledQuery(); }

void* DLL_Load(const char* path) {
    if (DLL_Disabled()) {
        std::snprintf(DLL_LastDiagText, sizeof(DLL_LastDiagText), "native libraries are disabled (-ext)");
        return nullptr;
    }
    // Lazy binding resolves functions when they are first called, and local scope keeps one
    // library's symbols from satisfying another's references.
    void* handle = ::dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which must not reach strncpy.
        const char* error = ::dlerror();
        CopyCut(DLL_LastDiagText, sizeof(DLL_LastDiagText), error ? error : "unknown error");
    }
    return handle;
}

void DLL_Unload(void* handle) {
    if (handle) ::dlclose(handle);
}

// Searches the bundle folder, the executable's folder and its sibling "lib", and the first match
// wins. For "/opt/game/bin/run" the last candidate of "foo.so" is "/opt/game/bin/../lib/foo.so".
bool DLL_GetFullPath(const char* name, char* buffer, int size) {
    // Emptied first so that a failing return leaves a valid empty string.
    CopyCut(buffer, size, "");
    if (!IsContainedName(name)) return false;
    std::string bundle = GetBundlePrePend() ? GetBundlePrePend() : "";
    std::string exe = ExeFolder();
    const std::string folders[] = {bundle, exe, exe + "../lib/"};
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::string path = folder + name;
        if (ExistsInside(folder, path)) {
            CopyCut(buffer, size, path.c_str());
            return true;
        }
    }
    // Nothing there yet: the bundle path, which fails to load unless it is a
    // plain file inside the bundle.
    std::string path = (bundle.empty() ? exe : bundle) + name;
    struct stat st;
    // lstat does not follow links, so a broken link counts as present and is refused here as well,
    // as is a directory of that name.
    if (::lstat(path.c_str(), &st) == 0) return false;  // present but leaves the folder
    CopyCut(buffer, size, path.c_str());
    return true;
}

void* DLL_TryLoadModule(const char* name, char* pathOut, int size) {
    void* handle = CommonLoadModule(name, kPatterns, 2, pathOut, size);
    // The path printed is that of the first attempt, while the reason comes from the last
    // candidate tried.
    if (!handle) rel_csol.Output("dlopen(%s) failed with error: \"%s\"\n", pathOut, DLL_LastDiagText);
    return handle;
}

// The plain name has priority. Only the C++ form changes callType, setting it to 2, so the
// caller's own choice stands in the other cases.
void* DLL_GetFunctionAddress(void* handle, const char* name, int* callType) {
    if (!handle || !name) return nullptr;
    if (void* address = ::dlsym(handle, name)) return address;
    if (void* address = ::dlsym(handle, BuiltinFormName(name).c_str())) {
        if (callType) *callType = 2;
        return address;
    }
    return nullptr;
}

int DLL_Define(const char* library, const char* function, int callType, int argc, const int* argKinds, int resultKind) {
    if (!library || !function) return -1;
    char path[1024];
    void* handle = DLL_TryLoadModule(library, path, sizeof(path));
    return DLL_Define(handle, path, function, callType, argc, argKinds, resultKind);
}

int DLL_Define(void* handle, const char* modulePath, const char* function, int callType, int argc, const int* argKinds,
               int resultKind) {
    if (!handle || !modulePath || !function) return -1;
    // Path and function name together identify a record. Defining the same pair again returns the
    // same index and overwrites the signature below.
    int index = GetExtensionFunctionId(modulePath, function);
    if (index < 0) {
        void* address = DLL_GetFunctionAddress(handle, function, &callType);
        // Call type 2 receives its arguments as one array, so the limits on count and kinds do not
        // apply to it.
        if (callType != 2) {
            if (argc > 16) {
                dbg_csol.Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n",
                                function, argc);
                return -1;
            }
            bool anyText = false;
            for (int i = 0; argKinds && i < argc; ++i) anyText = anyText || argKinds[i] != 0;
            // CallByKinds mixes numbers and texts for up to four arguments; longer calls go
            // through CallRealCount, which passes doubles only.
            if (argc > 4 && anyText) {
                dbg_csol.Output(
                    "ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n",
                    function);
                return -1;
            }
        }
        if (!address) {
            // A caller that passes no kinds is probing for an optional function and gets -1
            // without a warning.
            if (argKinds) ExtensionFunctionNotFoundWarning(modulePath, function, argc, argKinds);
            return -1;
        }
        auto* f = new DLL_RFunction{};
        f->modulePath = ::strdup(modulePath);
        f->functionName = ::strdup(function);
        f->moduleHandle = handle;
        f->functionAddress = address;
        f->callType = callType;
        g_functions.push_back(f);
        index = static_cast<int>(g_functions.size()) - 1;
    } else if (argc > 16 || argc < 0) {
        return -1;
    }
    DLL_RFunction* f = g_functions[static_cast<size_t>(index)];
    f->argumentCount = argc < 0 ? 0 : argc;
    // Positions past argc are cleared, so no kind from an earlier definition of the same function
    // remains.
    for (int i = 0; i < 16; ++i) f->argumentKinds[i] = (argKinds && i < argc) ? argKinds[i] : 0;
    f->resultKind = resultKind;
    // A function with this text anywhere in its name is called right here, during its definition,
    // and again each time it is redefined. The library thus gets its event and map callbacks
    // before any script call.
    if (std::strstr(function, "RegisterCallbacks") && !DLL_Disabled() && f->moduleHandle) {
        reinterpret_cast<RegisterCallbacksFn>(f->functionAddress)(CreateAsynEventWithDSMap, ExtCreateDsMap,
                                                                  ExtDsMapAddNumber, ExtDsMapAddText);
    }
    return index;
}

DLL_RFunction* DLL_GetFunc(int index) {
    // Accepts -1, so the result of a failed definition can be passed in unchecked.
    if (index < 0 || index >= static_cast<int>(g_functions.size())) return nullptr;
    return g_functions[static_cast<size_t>(index)];
}

int DLL_FunctionCount() { return static_cast<int>(g_functions.size()); }

int GetExtensionFunctionId(const char* modulePath, const char* function) {
    for (size_t i = 0; i < g_functions.size(); ++i) {
        const DLL_RFunction* f = g_functions[i];
        if (std::strcmp(f->modulePath, modulePath) == 0 && std::strcmp(f->functionName, function) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void DLL_Call(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result) {
    // Set before any check, so each early return leaves the number 0 as the result.
    SetReal(result, 0);
    DLL_RFunction* f = CallableRecord(index);
    if (!f) return;
    if (f->callType == 2) {
        using BuiltinForm = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
        // This form reads the script values itself and writes the result in place; the argument
        // count is not compared with the definition.
        reinterpret_cast<BuiltinForm>(f->functionAddress)(*result, self, other, argc, args);
        return;
    }
    // A call with the wrong number of arguments is dropped without a message, because the function
    // type is built from the recorded count.
    if (argc != f->argumentCount || argc < 0 || argc > 16) return;
    // Both arrays start zeroed and each argument fills at most one of them. A text given for a
    // number therefore arrives as 0, and a number given for a text as a null pointer.
    double numbers[17] = {};
    const char* texts[17] = {};
    for (int i = 0; i < argc; ++i) {
        RValue* a = &args[i];
        switch (KIND_OF(a)) {
            case KIND_NUMBER:
            case KIND_INT32:
            case KIND_INT64:
            case KIND_BOOL:
            case KIND_REF:
                numbers[i] = ZVGetReal(args, i);
                break;
            default:
                break;
        }
        if (a->kind == KIND_PTR) {
            // A raw pointer value is handed over as it is in the text position.
            texts[i] = static_cast<const char*>(a->ptr);
        } else if (KIND_OF(a) == KIND_STRING && a->pRefString && a->pRefString->m_thing) {
            // Borrowed from the argument without a copy, so it is valid only while that string
            // lives.
            texts[i] = a->pRefString->m_thing;
        }
    }
    // Up to four arguments may mix kinds; from five on only the numbers are passed.
    if (argc < 5) {
        if (f->callType == 1)
            Call_Normal_std(index, numbers, texts, result);
        else
            Call_Normal(index, numbers, texts, result);
    } else if (f->callType == 1) {
        Call_Real_std(index, numbers, result);
    } else {
        Call_Real(index, numbers, result);
    }
}

void Call_Normal(int index, const double* numbers, const char* const* texts, RValue* result) {
    DLL_RFunction* f = CallableRecord(index);
    // Returns without touching the result, which DLL_Call has already set to 0.
    if (!f || f->argumentCount > 4 || (f->resultKind != 0 && f->resultKind != 1)) return;
    if (f->resultKind == 0) {
        SetReal(result, CallByKinds<double>(f->functionAddress, f->argumentCount, f->argumentKinds, numbers, texts));
    } else {
        StoreText(result,
                  CallByKinds<const char*>(f->functionAddress, f->argumentCount, f->argumentKinds, numbers, texts));
    }
}

// Forwards unchanged, so call types 0 and 1 lead to the same native call.
void Call_Normal_std(int index, const double* numbers, const char* const* texts, RValue* result) {
    Call_Normal(index, numbers, texts, result);
}

void Call_Real(int index, const double* numbers, RValue* result) {
    DLL_RFunction* f = CallableRecord(index);
    // The upper and lower bounds matter because CallRealCount treats an unexpected count as 16.
    if (!f || f->argumentCount < 5 || f->argumentCount > 16) return;
    if (f->resultKind == 0)
        SetReal(result, CallRealCount<double>(f->functionAddress, f->argumentCount, numbers));
    else if (f->resultKind == 1)
        StoreText(result, CallRealCount<const char*>(f->functionAddress, f->argumentCount, numbers));
}

void Call_Real_std(int index, const double* numbers, RValue* result) { Call_Real(index, numbers, result); }

void DLL_Free(const char* library) {
    char path[1024];
    // The path need not exist on disk: a library found through a pattern may be recorded under the
    // path of the name first asked for.
    if (!library || !DLL_GetFullPath(library, path, sizeof(path))) return;
    FreeResolved(path);
    // A library loaded through a name pattern is recorded under that path.
    if (const char* dot = std::strrchr(library, '.')) {
        std::string stem(library, static_cast<size_t>(dot - library));
        for (const char* pattern : kPatterns) {
            char candidate[1024];
            std::snprintf(candidate, sizeof(candidate), pattern, stem.c_str());
            if (DLL_GetFullPath(candidate, path, sizeof(path))) FreeResolved(path);
        }
    }
}

void DLL_Free_All() {
    for (DLL_RFunction* f : g_functions)
        if (f->moduleHandle) FreeResolved(f->modulePath);
}

// Closes the libraries before the records that hold their handles are deleted. Indexes then start
// again from 0, so a table that stores old ones, such as the one Extension_PrePrepare fills, must
// be rebuilt.
void DLL_Reset() {
    DLL_Free_All();
    for (DLL_RFunction* f : g_functions) {
        // free matches the strdup in DLL_Define; the record itself came from new.
        std::free(f->modulePath);
        std::free(f->functionName);
        delete f;
    }
    g_functions.clear();
}

// Makes a single call without adding a record, so this function gives DLL_Free nothing by which to
// find the library. It returns 0 once the call was made, whatever the function did.
int DLL_CallInitFunction(const char* library, const char* function, const char* text) {
    if (!library || !function || DLL_Disabled()) return -1;
    char path[1024];
    void* handle = CommonLoadModule(library, kPatterns, 2, path, sizeof(path));
    if (!handle) {
        rel_csol.Output("dlopen(%s) failed with error: \"%s\"\n", path, DLL_LastDiagText);
        return -1;
    }
    int callType = 0;
    void* address = DLL_GetFunctionAddress(handle, function, &callType);
    if (!address) {
        const int kinds[1] = {1};
        ExtensionFunctionNotFoundWarning(path, function, 1, kinds);
        return -1;
    }
    reinterpret_cast<void (*)(const char*)>(address)(text ? text : "");
    return 0;
}

int DLL_CallInitFunctionMulti(const char* list, const char* function, const char* text) {
    if (!list) return -1;
    std::string names = list;
    size_t start = 0;
    // The bound includes the end of the text, so a trailing bar yields one last empty name, which
    // is skipped. In "a.so|b.so" the parts start at 0 and 5.
    while (start <= names.size()) {
        size_t bar = names.find('|', start);
        std::string name = names.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // The first file that exists decides the result. If its function fails, the names after it
        // are not tried.
        if (!name.empty() && ExistsAsProgramFile(name.c_str()))
            return DLL_CallInitFunction(name.c_str(), function, text);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    dbg_csol.Output("Failed to initialized extension, tried files: %s.\n", list);
    return -1;
}
