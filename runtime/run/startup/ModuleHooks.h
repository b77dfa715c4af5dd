// The module entries of subsystems not built yet that start-up and shut-down
// call in their fixed order. Each is called when its subsystem is linked into
// the program and skipped otherwise; once a subsystem exists, its entries are
// declared in its own header and called directly.
#pragma once

#define KESTOVA_MODULE_HOOK(name) void name() __attribute__((weak))

// Initialisers (Init).
KESTOVA_MODULE_HOOK(INITIALIZE_Support_File);
KESTOVA_MODULE_HOOK(INITIALIZE_Graphics_Draw);
KESTOVA_MODULE_HOOK(INITIALIZE_Graphics_Window);
KESTOVA_MODULE_HOOK(INITIALIZE_Particle_Main);
KESTOVA_MODULE_HOOK(INITIALIZE_Path);
KESTOVA_MODULE_HOOK(INITIALIZE_Score);

// Built-in function families (InitKTLFunctions), in registration order.
KESTOVA_MODULE_HOOK(InitGameFunctions);
KESTOVA_MODULE_HOOK(InitGraphicFunctions);
KESTOVA_MODULE_HOOK(InitFileFunctions);
KESTOVA_MODULE_HOOK(InitResourceFunctions);
KESTOVA_MODULE_HOOK(InitInteractionFunctions);
KESTOVA_MODULE_HOOK(Init3DFunctions);
KESTOVA_MODULE_HOOK(InitParticlesFunctions);
KESTOVA_MODULE_HOOK(InitMiscFunctions);
KESTOVA_MODULE_HOOK(InitDataStructuresFunctions);
KESTOVA_MODULE_HOOK(InitSoundFunctions);
KESTOVA_MODULE_HOOK(InitPhysicsFunctions);
KESTOVA_MODULE_HOOK(InitGamepadFunctions);
KESTOVA_MODULE_HOOK(InitBufferFunctions);
KESTOVA_MODULE_HOOK(InitBufferVertexFunctions);
KESTOVA_MODULE_HOOK(InitNetworkingFunctions);
KESTOVA_MODULE_HOOK(InitShaderFunctions);
KESTOVA_MODULE_HOOK(InitVertexFormats);
KESTOVA_MODULE_HOOK(InitMetroFunctions);

// Preparation of the loaded game (PrepareGame).
KESTOVA_MODULE_HOOK(Audio_Init);
KESTOVA_MODULE_HOOK(GamepadInitM);
bool Sequence_Prepare() __attribute__((weak));

// Shut-down (Quit), in order.
KESTOVA_MODULE_HOOK(CleanGestures);
KESTOVA_MODULE_HOOK(QuitZuvoFunctions);
KESTOVA_MODULE_HOOK(QuitNetworkingFunctions);
KESTOVA_MODULE_HOOK(FINALIZE_Sequence_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Score);
KESTOVA_MODULE_HOOK(FINALIZE_Motion_Grid);
KESTOVA_MODULE_HOOK(FINALIZE_Particle_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Sprite_Class);
KESTOVA_MODULE_HOOK(FINALIZE_Sprite_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Support_File);
KESTOVA_MODULE_HOOK(FINALIZE_VertexFormats);
KESTOVA_MODULE_HOOK(FINALIZE_Graphics_Display);
KESTOVA_MODULE_HOOK(FINALIZE_Tileset);
KESTOVA_MODULE_HOOK(FINALIZE_Font_Main);
KESTOVA_MODULE_HOOK(FINALIZE_Graphics_Text);
KESTOVA_MODULE_HOOK(FINALIZE_Function_File);
KESTOVA_MODULE_HOOK(FINALIZE_Yoga);
KESTOVA_MODULE_HOOK(Audio_Quit);
KESTOVA_MODULE_HOOK(GR_D3D_End);
KESTOVA_MODULE_HOOK(FreeAllDataStructures);

// Calls a hook when its subsystem is present.
#define KESTOVA_CALL_HOOK(name) \
    do {                        \
        if (name) name();       \
    } while (0)
