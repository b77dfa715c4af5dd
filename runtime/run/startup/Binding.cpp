// Finding and reading the game, binding the compiled tables, preparing the game.
#include "runtime/run/startup/Binding.h"

#include "runtime/sprites/SpriteTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/IniFile.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/layers/Tileset.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/run/startup/Script.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"

char* g_pGameFileName = nullptr;
char* g_pOrigName = nullptr;
uint8_t* g_pGameFileBuffer = nullptr;
uint32_t g_GameFileLength = 0;
uint32_t g_GameFileSize = 0;
char* g_pGameININame = nullptr;
IniFile* g_pGameINI = nullptr;
int g_MajorVersion = 0, g_MinorVersion = 0, g_BuildVersion = 0;
bool g_OrientLandscape = true, g_OrientLandscapeFlipped = true, g_OrientPortrait = true, g_OrientPortraitFlipped = true;
int g_UnboundFunctionCount = 0;

namespace {

bool g_fileInBundle = false;
// The game file buffer came from the compiled application, not from us.
bool g_bufferIsWAD = false;

char* CopyText(const std::string& s) {
    char* p = static_cast<char*>(MemoryManager::Alloc(s.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

void ReplaceText(char*& target, const std::string& s) {
    char* old = target;
    target = CopyText(s);
    MemoryManager::Free(old);
}

size_t LastSeparator(const std::string& name) {
    size_t p = name.rfind('/');
    if (p == std::string::npos) p = name.rfind('\\');
    return p;
}

int DecimalInt(const std::string& s) { return std::atoi(s.c_str()); }

// "True" is true, "False" false, anything else true when its decimal value is non-zero.
bool IniBool(const std::string& v) {
    if (v == "True") return true;
    if (v == "False") return false;
    return DecimalInt(v) != 0;
}

}  // namespace

std::string Runner_OptionsPath(const std::string& gameFile) {
    const size_t sep = LastSeparator(gameFile);
    if (sep == std::string::npos) return {};
    if (gameFile[sep] == '/') return (std::filesystem::path(gameFile.substr(0, sep + 1)) / "options.ini").string();
    return gameFile.substr(0, sep + 1) + "options.ini";
}

std::string Runner_DebugPath(const std::string& gameFile) {
    // The extension is replaced only in the last component: a dot in a folder name stays.
    const size_t sep = LastSeparator(gameFile);
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = gameFile.rfind('.');
    if (dot == std::string::npos || dot < start || dot == start) return gameFile + ".zvdebug";
    return gameFile.substr(0, dot) + ".zvdebug";
}

namespace {
// The compiled application handed to the runner, or null for none.
InitLLVMFn g_initCompiledApplication = nullptr;
// The record this module allocated for the compiled application. Only it is
// freed at the end: a record a program or harness installed itself is not
// ours to free.
SLLVMVars* g_ownedVars = nullptr;
}  // namespace

namespace {

// The regular file the name names as given (an absolute path, or a relative
// one in the working folder), as a full path; empty when there is none. The
// command line's file is taken as it stands: the bundle's own name mapping
// (lower case, "_" for spaces) would miss a file such as "my game.ios".
std::string GivenFile(const std::string& name) {
    if (name.empty() || name[0] == '~') return std::string();
    std::error_code ec;
    const std::filesystem::path path =
        name[0] == '/' ? std::filesystem::path(name) : std::filesystem::current_path(ec) / name;
    if (ec || !std::filesystem::is_regular_file(path, ec) || ec) return std::string();
    return path.lexically_normal().string();
}

// The places a game file was looked for, for the message that it is missing.
std::string LookedFor(const std::string& given, const std::string& fileName) {
    std::string text = fileName;
    if (!given.empty() && given[0] != '/' && given[0] != '~') {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec && (cwd / given).lexically_normal().string() != fileName)
            text = (cwd / given).lexically_normal().string() + " and " + fileName;
    }
    return text;
}

}  // namespace

void Binding_SetCompiledApplication(InitLLVMFn initLLVM) { g_initCompiledApplication = initLLVM; }

std::string Runner_FindGameFile(const std::string& name, std::vector<std::string>* lookedIn) {
    namespace fs = std::filesystem;
    if (name.empty()) return std::string();
    std::vector<fs::path> places;
    if (name[0] == '/') {
        places.emplace_back(name);
    } else if (name[0] == '~' && (name.size() == 1 || name[1] == '/')) {
        const char* home = std::getenv("HOME");
        places.emplace_back(std::string(home ? home : "") + name.substr(1));
    } else {
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        if (!ec) places.push_back(cwd / name);
        places.push_back(fs::path(GetBundlePrePend()) / name);
    }
    std::vector<std::string> tried;
    for (const fs::path& p : places) {
        const std::string path = p.lexically_normal().string();
        if (std::find(tried.begin(), tried.end(), path) != tried.end()) continue;
        tried.push_back(path);
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            if (lookedIn) lookedIn->insert(lookedIn->end(), tried.begin(), tried.end());
            return path;
        }
    }
    if (lookedIn) lookedIn->insert(lookedIn->end(), tried.begin(), tried.end());
    return std::string();
}

std::string Runner_MissingGameMessage(const std::string& name, const std::vector<std::string>& lookedIn) {
    std::string places;
    for (size_t i = 0; i < lookedIn.size(); ++i) places += (i ? " and " : "") + lookedIn[i];
    return "Unable to find game!!: " + name + " (looked for " + (places.empty() ? name : places) + ")";
}

bool RunnerLoadGame() {
    init_csol.Output("RunnerLoadGame: %s\n", g_pGameName ? g_pGameName : "");
    const std::string givenName = g_pGameName ? g_pGameName : "";
    g_pLLVMVars = static_cast<SLLVMVars*>(MemoryManager::Alloc(sizeof(SLLVMVars), __FILE__, __LINE__, true));
    g_ownedVars = g_pLLVMVars;
    if (g_initCompiledApplication) g_initCompiledApplication(g_pLLVMVars);
    // An application that compiled no code runs the data file's own bytecode.
    if (g_initCompiledApplication && (g_pLLVMVars->nZVCode > 0 || g_pLLVMVars->pWAD)) {
        g_nZVCode = g_pLLVMVars->nZVCode;
        g_ppZVStackTrace = g_pLLVMVars->ppStackTrace;
        g_fZVC = true;
    } else {
        // No compiled application: the registries come from the "VARI" chunk alone.
        MemoryManager::Free(g_pLLVMVars);
        g_pLLVMVars = nullptr;
        g_ownedVars = nullptr;
    }

    std::string fileName;
    if (g_pLLVMVars && g_pLLVMVars->pWAD) {
        fileName = GetExeName();
        g_fileInBundle = true;
    } else if (g_pGameName && g_pGameName[0]) {
        fileName = g_pGameName;
        Platform_ResetPrePends();
        const std::string given = GivenFile(fileName);
        if (!given.empty()) {
            // A name given on the command line is first the file of that name
            // (a relative one where the program was started).
            fileName = given;
            g_fileInBundle = true;
        } else if (LoadSave::BundleFileExists(fileName)) {
            fileName = LoadSave::_GetBundleFileName(fileName);
            g_fileInBundle = true;
        } else {
            // A name the save area refuses stays as given (and is found nowhere).
            const std::string saved = LoadSave::_GetSaveFileName(fileName);
            if (!saved.empty()) fileName = saved;
            g_fileInBundle = false;
            init_csol.Output("not in bundle\n");
        }
        init_csol.Output("RunnerLoadGame() - %s\n", fileName.c_str());
    } else {
        // Headless or not, this platform has no file chooser: there is nothing to run.
        ShowMessage("No game to run: name its data file with -game FILE");
        return false;
    }
    ReplaceText(g_pGameFileName, fileName);
    ReplaceText(g_pGameName, fileName);
    Platform_ResetPrePends();

    init_csol.Output("ZVG Game launching. Game file: %s\n", fileName.c_str());
    const std::string iniPath = Runner_OptionsPath(fileName);
    delete g_pGameINI;
    g_pGameINI = nullptr;
    if (!iniPath.empty()) {
        init_csol.Output("Checking if INIFile exists at %s\n", iniPath.c_str());
        if (LoadSave::BundleFileExists(iniPath)) {
            init_csol.Output("INIFile %s Exists, loading....\n", iniPath.c_str());
            g_pGameINI = new IniFile(LoadSave::_GetBundleFileName(iniPath));
        }
    }
    LoadSave::SetUp(g_pGameINI);
    Platform_Setup(g_pGameINI);
    MemoryManager::Free(g_pGameININame);
    g_pGameININame = iniPath.empty() ? nullptr : CopyText(iniPath);

    const std::string debugPath = Runner_DebugPath(fileName);
    if (LoadSave::BundleFileExists(debugPath)) {
        MemoryManager::Free(g_pDebugFile);
        g_pDebugFile = LoadSave::ReadBundleFile(debugPath, &g_DebugFileSize);
        if (g_pDebugFile) LoadDebugInfo(g_pDebugFile, g_DebugFileSize);
    }

    const int64_t start = Timing_Time();
    if (g_pLLVMVars && g_pLLVMVars->pWAD) {
        g_pGameFileBuffer = g_pLLVMVars->pWAD;
        g_GameFileLength = g_pLLVMVars->nWADFileLength;
        g_bufferIsWAD = true;
    } else if (!g_pGameFileBuffer) {
        g_pGameFileBuffer = g_fileInBundle ? LoadSave::ReadBundleFile(fileName, &g_GameFileLength)
                                           : LoadSave::ReadSaveFile(fileName, &g_GameFileLength);
        if (g_pGameFileBuffer) {
            rel_csol.Output("Loaded File %s(%d)\n", fileName.c_str(), static_cast<int>(g_GameFileLength));
            g_GameFileSize = g_GameFileLength + 128;
        } else {
            rel_csol.Output("FAILED to load File %s\n", fileName.c_str());
        }
    }
    rel_csol.Output("Reading File %s took %d ms\n", fileName.c_str(), static_cast<int>((Timing_Time() - start) / 1000));
    if (g_pGameFileBuffer) {
        std::string reason;
        if (!GameData_CheckContainer(g_pGameFileBuffer, g_GameFileLength, &reason)) {
            ShowMessage(("The data file " + fileName + " cannot be run: " + reason).c_str());
            if (!g_bufferIsWAD) MemoryManager::Free(g_pGameFileBuffer);
            g_pGameFileBuffer = nullptr;
            g_GameFileLength = 0;
            g_bufferIsWAD = false;
            return false;
        }
    }
    if (!g_pGameFileBuffer) {
        char message[1024];
        // Say where the file was looked for: the name as given and where it led.
        std::snprintf(message, sizeof message, "Unable to find game!!: %s (looked for %s)", givenName.c_str(),
                      LookedFor(givenName, fileName).c_str());
        ShowMessage(message);
        return false;
    }
    if (!g_pOrigName) g_pOrigName = CopyText(g_pGameName ? g_pGameName : "");
    return true;
}

bool RunnerLoadWad() {
    init_csol.Output("LoadGameData()\n");
    return LoadGameData(g_pGameFileBuffer, g_GameFileLength);
}

void Binding_BeforeChunks() {
    int globals = 0;
    int instances = 0;
    if (g_pLLVMVars) {
        SLLVMVars& v = *g_pLLVMVars;
        globals = v.nGlobalVariables > 0 ? v.nGlobalVariables : 0;
        instances = v.nInstanceVariables > 0 ? v.nInstanceVariables : 0;
        Code_Variable_Init(globals, instances, 0);
        if (v.ppVars) {
            for (int i = 0; i < globals && v.ppVars[i]; ++i) {
                CompiledVarRef* ref = v.ppVars[i];
                ref->slot = Code_Variable_Find_Set(ref->name, 0, 0);
                Code_Variable_AddGlobalName(ref->name);
            }
        }
    }
    // The collector: generations numbered, loaded objects old, the global
    // object with its object container as a root, and the collector thread.
    GC_BindGlobalObject(static_cast<uint32_t>(globals > instances ? globals : instances));
}

void Binding_AfterChunks() {
    if (!g_pLLVMVars) return;
    SLLVMVars& v = *g_pLLVMVars;
    const int64_t t0 = Timing_Time();
    int vars = 0;
    Code_Variable_SetVarNames(v.nInstanceVariables > 0 ? v.nInstanceVariables : 0);
    if (v.ppVars) {
        for (CompiledVarRef** p = v.ppVars; *p; ++p, ++vars) {
            CompiledVarRef* ref = *p;
            if (ref->slot < 100000) {
                ref->slot = Code_Variable_Find(ref->name);
            } else {
                Code_Variable_SetVarName(ref->slot - 100000, ref->name);
                InsertToInstanceVarLookup(ref->name, ref->slot);
            }
        }
    }
    const int64_t t1 = Timing_Time();
    int funcs = 0;
    g_UnboundFunctionCount = 0;
    if (v.ppFuncs) {
        for (CompiledFuncRef** p = v.ppFuncs; *p; ++p, ++funcs) {
            CompiledFuncRef* ref = *p;
            int id = -1;
            if (!Code_Function_Find(ref->name, &id)) {
                id = -1;
                ++g_UnboundFunctionCount;
                // A call through this reference raises an error instead of indexing the table.
                dbg_csol.Output("unknown built-in function %s\n", ref->name ? ref->name : "");
            }
            ref->id = id;
        }
    }
    const int64_t t2 = Timing_Time();
    if (v.pKTLFuncs) {
        for (int i = 0; i < v.nZVCode; ++i) {
            CompiledCodeEntry& e = v.pKTLFuncs[i];
            if (!e.reference) continue;
            int id = -1;
            if (Code_Function_Find(e.name, &id) && id > 0) e.reference->id = id;
        }
    }
    const int64_t t3 = Timing_Time();
    rel_csol.Output("ZVC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
                    static_cast<int>((t3 - t0) / 1000), static_cast<int>((t1 - t0) / 1000),
                    static_cast<int>((t2 - t1) / 1000), static_cast<int>((t3 - t2) / 1000), v.nZVCode, funcs, vars);
}

void Platform_Setup(IniFile* ini) {
    if (!ini) return;
    // Section "Mac" keeps its name: it is the options file's platform section.
    if (const IniFile::Key* k = ini->GetKey("Mac", "DisplayName")) PropagateGameName(k->value.c_str());
    if (const IniFile::Key* k = ini->GetKey("Mac", "Copyright")) PropagateCopyright(k->value.c_str());
    if (const IniFile::Key* k = ini->GetKey("Mac", "MajorVersion")) g_MajorVersion = DecimalInt(k->value);
    if (const IniFile::Key* k = ini->GetKey("Mac", "MinorVersion")) g_MinorVersion = DecimalInt(k->value);
    if (const IniFile::Key* k = ini->GetKey("Mac", "BuildVersion")) g_BuildVersion = DecimalInt(k->value);
    // Native pre-graphics initialisation named by the options file is not run:
    // this program loads no native code chosen by a data file.
    for (const IniFile::Section& s : ini->Sections())
        for (const IniFile::Key& k : s.keys)
            if (k.name == "PreGraphicsInitFile")
                dbg_csol.Output("Ignoring PreGraphicsInitFile %s: native extensions are disabled\n", k.value.c_str());
    struct Orientation {
        const char* key;
        bool* flag;
    };
    const Orientation orientations[] = {{"OrientLandscape", &g_OrientLandscape},
                                        {"OrientLandscapeFlipped", &g_OrientLandscapeFlipped},
                                        {"OrientPortrait", &g_OrientPortrait},
                                        {"OrientPortraitFlipped", &g_OrientPortraitFlipped}};
    for (const Orientation& o : orientations)
        if (const IniFile::Key* k = ini->GetKey("Mac", o.key)) *o.flag = IniBool(k->value);
    RestrictOrientation(g_OrientLandscape, g_OrientPortrait, g_OrientLandscapeFlipped, g_OrientPortraitFlipped);
    if (const IniFile::Key* k = ini->GetKey("Mac", "Debug")) {
        if (DecimalInt(k->value) != 0) {
            DebugMode = true;
            GraphicsPerf::ms_DisplayFlags = 0x40000002;
        } else {
            DebugMode = false;
        }
    }
    if (const IniFile::Key* k = ini->GetKey("Mac", "Trace")) g_fVMTrace = DecimalInt(k->value) != 0;
}

bool InitGraphics() {
    init_csol.Output("GR_D3D_Init()\n");
    int width = g_InitialScreenSizeX > 0 ? g_InitialScreenSizeX : 1024;
    int height = g_InitialScreenSizeY > 0 ? g_InitialScreenSizeY : 768;
    // Without a screen (headless) the off-screen buffer drawing goes to is the
    // display: it takes the window's size.
    if (g_DisplayWidth <= 0 || g_DisplayHeight <= 0) {
        g_DisplayWidth = width;
        g_DisplayHeight = height;
    }
    // The view's own context when there is a window; otherwise the back end
    // makes a headless one.
    if (!GR_D3D_Init(g_pGLView, width, height, static_cast<int>(g_InitialScreenFlags))) {
        dbg_csol.Output("Unable to start the drawing layer\n");
        return false;
    }
    init_csol.Output("Tileset_InitTextures()\n");
    Tileset_InitTextures();
    init_csol.Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    Graphics::EndInit();
    return true;
}

bool PrepareGame() {
    rel_csol.Output("Audio_Init()\n");
    Modules_Prepare(module::kAudio);
    Modules_Prepare(module::kGamepad);
    rel_csol.Output("Game_Prepare()\n");
    Game_Prepare();
    struct Step {
        const char* text;
        bool (*prepare)();
        const char* failure;
    };
    const Step steps[] = {
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, "Failed to prepare the rooms."},
        {nullptr, [] { return Modules_Prepare(module::kSequenceMain); }, "Failed to prepare Sequences"},
    };
    for (const Step& step : steps) {
        if (step.text) rel_csol.Output("%s", step.text);
        if (step.prepare && !step.prepare()) {
            ShowMessage(step.failure);
            return false;
        }
    }
    // The states after preparation are the ones every game start goes back to.
    g_States.SaveStates();
    rel_csol.Output("Finished PrepareGame() \n");
    return true;
}

void FINALIZE_Runner_Form() {
    if (!g_bufferIsWAD) MemoryManager::Free(g_pGameFileBuffer);
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    g_GameFileSize = 0;
    g_bufferIsWAD = false;
    if (g_pLLVMVars == g_ownedVars) g_pLLVMVars = nullptr;
    MemoryManager::Free(g_ownedVars);
    g_ownedVars = nullptr;
    MemoryManager::Free(g_pDebugFile);
    g_pDebugFile = nullptr;
    g_DebugFileSize = 0;
    DebugInfo_Clear();
    delete g_pGameINI;
    g_pGameINI = nullptr;
}
