// The other subsystems' module entries that start-up and shut-down call in
// their fixed order. Each is called when its subsystem is linked into the
// program; a subsystem not built yet is skipped. Moving an entry's subsystem
// in makes it called with no change here.
#pragma once

#define KESTOVA_MODULE_HOOK(name) void name() __attribute__((weak))

// Initialisers (Init).
KESTOVA_MODULE_HOOK(INITIALIZE_Support_File);
KESTOVA_MODULE_HOOK(INITIALIZE_Graphics_Draw);
KESTOVA_MODULE_HOOK(INITIALIZE_Code_Constant);
KESTOVA_MODULE_HOOK(INITIALIZE_Graphics_Window);
KESTOVA_MODULE_HOOK(INITIALIZE_Particle_Main);
KESTOVA_MODULE_HOOK(INITIALIZE_Time_Main);
KESTOVA_MODULE_HOOK(INITIALIZE_Variable_BuiltIn);
KESTOVA_MODULE_HOOK(INITIALIZE_Path);
KESTOVA_MODULE_HOOK(INITIALIZE_Score);
KESTOVA_MODULE_HOOK(InitFastCRC);

// Built-in function families (InitKTLFunctions), in registration order.
KESTOVA_MODULE_HOOK(InitGameFunctions);
KESTOVA_MODULE_HOOK(InitMathFunctions);
KESTOVA_MODULE_HOOK(InitGraphicFunctions);
KESTOVA_MODULE_HOOK(InitFileFunctions);
KESTOVA_MODULE_HOOK(InitResourceFunctions);
KESTOVA_MODULE_HOOK(InitInteractionFunctions);
KESTOVA_MODULE_HOOK(Init3DFunctions);
KESTOVA_MODULE_HOOK(InitParticlesFunctions);
KESTOVA_MODULE_HOOK(InitMiscFunctions);
KESTOVA_MODULE_HOOK(InitTimeFunctions);
KESTOVA_MODULE_HOOK(InitDataStructuresFunctions);
KESTOVA_MODULE_HOOK(InitSoundFunctions);
KESTOVA_MODULE_HOOK(InitPhysicsFunctions);
KESTOVA_MODULE_HOOK(InitGamepadFunctions);
KESTOVA_MODULE_HOOK(InitBufferFunctions);
KESTOVA_MODULE_HOOK(InitBufferVertexFunctions);
KESTOVA_MODULE_HOOK(InitNetworkingFunctions);
KESTOVA_MODULE_HOOK(InitShaderFunctions);
KESTOVA_MODULE_HOOK(InitVertexFormats);
KESTOVA_MODULE_HOOK(InitZuvoFunctions);
KESTOVA_MODULE_HOOK(InitMetroFunctions);

// Preparation of the loaded game (PrepareGame).
KESTOVA_MODULE_HOOK(Audio_Init);
KESTOVA_MODULE_HOOK(GamepadInitM);
KESTOVA_MODULE_HOOK(Game_Prepare);
bool Script_Prepare() __attribute__((weak));
bool TimeLine_Prepare() __attribute__((weak));
bool Sequence_Prepare() __attribute__((weak));
KESTOVA_MODULE_HOOK(Variable_Global_Init);

// Shut-down (Quit), in order.
KESTOVA_MODULE_HOOK(CleanGestures);
KESTOVA_MODULE_HOOK(QuitZuvoFunctions);
KESTOVA_MODULE_HOOK(QuitNetworkingFunctions);
KESTOVA_MODULE_HOOK(FINALIZE_Sequence_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Score);
KESTOVA_MODULE_HOOK(FINALIZE_Code_Constant);
KESTOVA_MODULE_HOOK(FINALIZE_Code_Function);
KESTOVA_MODULE_HOOK(FINALIZE_Code_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Motion_Grid);
KESTOVA_MODULE_HOOK(FINALIZE_Particle_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Sprite_Class);
KESTOVA_MODULE_HOOK(FINALIZE_Sprite_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Support_File);
KESTOVA_MODULE_HOOK(FINALIZE_VertexFormats);
KESTOVA_MODULE_HOOK(FINALIZE_Graphics_Display);
KESTOVA_MODULE_HOOK(FINALIZE_Tileset);
KESTOVA_MODULE_HOOK(FINALIZE_Script_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Variable_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Font_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Graphics_Text);
KESTOVA_MODULE_HOOK(FINALIZE_Function_File);
KESTOVA_MODULE_HOOK(FINALIZE_Timeline_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Time_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Yoga);
KESTOVA_MODULE_HOOK(Audio_Quit);
KESTOVA_MODULE_HOOK(GR_D3D_End);
KESTOVA_MODULE_HOOK(FreeAllBuffers);
KESTOVA_MODULE_HOOK(FreeAllDataStructures);
KESTOVA_MODULE_HOOK(IO_Init);
KESTOVA_MODULE_HOOK(IO_Quit);

// Calls a hook when its subsystem is present.
#define KESTOVA_CALL_HOOK(name) \
    do {                        \
        if (name) name();       \
    } while (0)
