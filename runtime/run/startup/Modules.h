// The module table: one row per module of the runtime, in start-up order,
// with the entries start-up, the data file's pass, preparation and shut-down
// reach through it, and the rows each module registers in the built-in
// function and variable tables. The program hands its table to start-up (the
// table lives with the program driver, the one layer that may name every
// module); a module not built yet is a row with null entries.
//
// Start-up calls the modules below it directly; through the table it reaches
// the modules above it (the built-in families, named constants) and the ones
// still to be built. Its sequences name rows; every row a sequence names must
// be in the table (Modules_Install refuses a table without it), so a renamed
// entry cannot be skipped silently.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/core/code/BuiltinVariables.h"

// A chunk loader: the chunk's bytes, their length, and the start of the file
// that offsets inside the chunk count from.
using ChunkLoaderFn = void (*)(uint8_t* data, uint32_t length, uint8_t* base);

struct ModuleChunk {
    const char* tag;  // four letters, e.g. "SPRT"
    ChunkLoaderFn load;
};

struct KestovaModule {
    const char* name;
    // Connects the module to the layers below it (the functions they call
    // back); run once, when the table is installed.
    void (*link)() = nullptr;
    // Start-up (Init), at the module's step of the start-up sequence.
    void (*init)() = nullptr;
    // Shut-down (Quit), in the order of the shut-down sequence.
    void (*quit)() = nullptr;
    // The end of a game, before a restart and before shut-down (Run_EndGame):
    // what the ended game made goes, what the runtime keeps for the next stays.
    void (*endGame)() = nullptr;
    // Room start, once the room's cameras are set up and before its elements
    // get their runtime data; room end, before the room's instances are
    // carried or freed.
    void (*roomStart)() = nullptr;
    void (*roomEnd)() = nullptr;
    // The frame's deferred changes (the active-list update), after the
    // instances' depth changes.
    void (*deferredChanges)() = nullptr;
    // Preparation of the loaded game; false stops the start.
    bool (*prepare)() = nullptr;
    // The part of the module's set-up that needs neither the graphics device
    // nor the game (its back end's own start), run ahead of the rest while a
    // headless start waits for its OpenGL driver. Its prepare step must do
    // the same when this did not run.
    void (*startEarly)() = nullptr;
    // The data file's full pass: set-up before its chunks, and work after them.
    void (*loadBegin)() = nullptr;
    void (*loadEnd)() = nullptr;
    // The chunks this module loads.
    std::span<const ModuleChunk> chunks = {};
    // The module's family of built-in functions (and a second registered
    // right after it), in the order of the family sequence.
    void (*functions)() = nullptr;
    void (*moreFunctions)() = nullptr;
    // The module's rows of the built-in variable table.
    BuiltinVariableRegistrar instanceVariables = nullptr;
    BuiltinVariableRegistrar globalVariables = nullptr;
};

// The rows start-up's sequences name. A row is one module as start-up sees
// it: a subsystem's start-up or shut-down unit, or a family of built-ins.
namespace module {
// The interpreter: its quit forgets, first in the shut-down, what its throw
// state holds of the ended game.
inline constexpr const char* kInterpreter = "Interpreter";
// Start-up steps (table order) and shut-down steps.
inline constexpr const char* kSupportFile = "Support_File";
inline constexpr const char* kGraphicsDraw = "Graphics_Draw";
inline constexpr const char* kCodeConstant = "Code_Constant";
inline constexpr const char* kGraphicsWindow = "Graphics_Window";
inline constexpr const char* kParticleMain = "Particle_Main";
inline constexpr const char* kPath = "Path";
inline constexpr const char* kScore = "Score";
inline constexpr const char* kGestures = "Gestures";
inline constexpr const char* kZuvo = "Zuvo";
inline constexpr const char* kNetworking = "Networking";
inline constexpr const char* kSequenceMain = "Sequence_Main";
inline constexpr const char* kMotionGrid = "Motion_Grid";
inline constexpr const char* kSpriteClass = "Sprite_Class";
inline constexpr const char* kSpriteMain = "Sprite_Main";
inline constexpr const char* kVertexFormats = "VertexFormats";
inline constexpr const char* kGraphicsDisplay = "Graphics_Display";
inline constexpr const char* kTileset = "Tileset";
inline constexpr const char* kGraphicsTexture = "Graphics_Texture";
inline constexpr const char* kFontMain = "Font_Main";
inline constexpr const char* kGraphicsText = "Graphics_Text";
inline constexpr const char* kFunctionFile = "Function_File";
inline constexpr const char* kYoga = "Yoga";
inline constexpr const char* kAudio = "Audio";
inline constexpr const char* kDevice = "GR_D3D";
inline constexpr const char* kDataStructures = "DataStructures";
inline constexpr const char* kGamepad = "Gamepad";
// Loaders of chunks and nothing else yet.
inline constexpr const char* kTags = "Tags";
inline constexpr const char* kShaders = "Shaders";
inline constexpr const char* kTextureGroups = "TextureGroups";
inline constexpr const char* kParticles = "Particles";
inline constexpr const char* kEffects = "Effects";
inline constexpr const char* kUILayers = "UILayers";
inline constexpr const char* kAnimCurves = "AnimCurves";
// The built-in variable rows.
inline constexpr const char* kBuiltinVariables = "BuiltinVariables";
inline constexpr const char* kPlatformVariables = "PlatformVariables";
inline constexpr const char* kRollback = "Rollback";
inline constexpr const char* kWallpaper = "Wallpaper";
}  // namespace module

// An entry of a row that takes no arguments and returns nothing.
using ModuleStep = void (*KestovaModule::*)();

// Installs the program's table (kept by reference: it must outlive the run),
// links every module in table order and hands the variable rows to the
// built-in variable table. Aborts naming the first row a sequence needs and
// the table lacks, or a row named twice.
void Modules_Install(std::span<const KestovaModule> table);
// Forgets the table (tests).
void Modules_Uninstall();
// The installed table; empty before Modules_Install.
std::span<const KestovaModule> Modules_Table();
// The row named `name`, or null.
const KestovaModule* Modules_Find(const char* name);
// Calls entry `step` of row `name` when the row has it.
void Modules_Call(const char* name, ModuleStep step);

// The families of built-in functions, in the family sequence, each announced
// on the start-up console by its label.
void Modules_RegisterFunctions();
// A preparation step of row `name`; true when the row has none or it succeeded.
bool Modules_Prepare(const char* name);
// Every row's early start, in table order.
void Modules_StartEarly();
// The loader of chunk `tag` and the row that owns it (null loader: no row
// loads the tag, or its owner is not built yet; `owner` is then the row named
// for it by the chunk list, or null).
ChunkLoaderFn Modules_ChunkLoader(const char* tag);
