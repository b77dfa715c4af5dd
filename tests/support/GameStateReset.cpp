// Test support: puts the loaded game's global state back as before any load.
#include "tests/support/GameStateReset.h"

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayers.h"
#include "runtime/graphics/Texture.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomList.h"

void ResetLoadedGameState() {
    // The UI layers and the flex panel nodes hold instances, structs and
    // functions of the game, and point into its data file.
    UILayers_Unload();
    FLEXPANEL_Reset();
    Room_Free();
    // What the game made goes with it, as at shut-down: without the global
    // object and its container nothing is reachable any more.
    FreeAllObjects();
    if (g_fGarbageCollection) DoFullGC();
    ZVObjectBase::FreeAll();
    // The shared prototypes and cached methods went with every other object.
    Structs_Reset();
    Object_Init();
    FINALIZE_Instance_Class();
    DeleteCollisionTrees();
    Code_ResetEntries();
    Code_ResetSources();
    New_Room = kRoomChangeNone;
    CInstance::ResetCounts();
    Code_Variable_Reset();
    g_fNoErrorWindow = false;
    aborterror = 0;
    g_fInhibitDefaultOutput = false;
}

void StartRoomTablesForTest() {
    Object_Init();
    Room_Init();
    g_DoneFirstRoomCreation = false;
    room_maxid = 100000;
}

void StartGameStateForTest() {
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    g_fNoErrorWindow = true;
    aborterror = 0;
    g_fInhibitDefaultOutput = true;
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
    New_Room = -1;
}

void UseCompiledCode(SLLVMVars& vars, CompiledCodeEntry* entries, int count) {
    vars = SLLVMVars{};
    vars.nZVCode = count;
    vars.pKTLFuncs = entries;
    g_pLLVMVars = &vars;
    g_nZVCode = count;
    g_fZVC = true;
}

void ResetForAStart() {
    DisplayLink_Reset();
    CommandLine_Reset();
    GameData_Reset();
    CLangMan::Clear();
    Option_Init();
    FINALIZE_Graphics_Texture();
    FINALIZE_Runner_Form();
    FINALIZE_Code_Function();
    Variable_BuiltIn_Clear();
    Code_Variable_Init(0, 0, 0);
    INITIALIZE_Run_Global();
}
