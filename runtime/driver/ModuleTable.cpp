// The module table. A module not built yet keeps its row with null entries;
// the module that lands fills its row, and the compiler checks the entries'
// signatures against the row's.
#include "runtime/driver/ModuleTable.h"

#include "runtime/audio/AudioAssets.h"
#include "runtime/audio/AudioInterface.h"
#include "runtime/builtins/assets/CodeConstant.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/assets/ResourceRegistration.h"
#include "runtime/builtins/assets/TagFunctions.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/builtins/data/BufferFunctions.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/data/DsNativeInterface.h"
#include "runtime/builtins/data/FileFunctions.h"
#include "runtime/builtins/data/GifFunctions.h"
#include "runtime/builtins/drawing/Functions3D.h"
#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/builtins/drawing/ShaderFunctions.h"
#include "runtime/builtins/drawing/VertexBufferFunctions.h"
#include "runtime/builtins/layers/CameraFunctions.h"
#include "runtime/builtins/layers/FlexPanelFunctions.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/builtins/particles/ParticleFunctions.h"
#include "runtime/builtins/physics/PhysicsFunctions.h"
#include "runtime/builtins/platform/ExtensionEntries.h"
#include "runtime/builtins/platform/GamepadFunctions.h"
#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/builtins/platform/InteractionFunctions.h"
#include "runtime/builtins/platform/NetworkFunctions.h"
#include "runtime/builtins/platform/PlatformFunctions.h"
#include "runtime/builtins/platform/WallpaperFunctions.h"
#include "runtime/builtins/rollback/RollbackFunctions.h"
#include "runtime/builtins/sprites/SpriteFunctions.h"
#include "runtime/builtins/sprites/SpriteInfoHooks.h"
#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/builtins/variables/BuiltinGlobalVariables.h"
#include "runtime/builtins/variables/BuiltinInstanceVariables.h"
#include "runtime/builtins/world/GameFunctions.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/collision/CollisionLinks.h"
#include "runtime/collision/MotionGrid.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/data/HighScore.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/TagManager.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/debug/DebugLinks.h"
#include "runtime/debug/link/DbgQueries.h"
#include "runtime/effects/Effects.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayers.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroupSprite.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/VertexFormat.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/view/ViewLinks.h"
#include "runtime/layers/LayerLinks.h"
#include "runtime/layers/TilemapDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/layers/TilesetGraphics.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/physics/PhysicsLinks.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/PlatformLinks.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/services/PlatformVariables.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/rollback/RollbackVariables.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/loop/Gestures.h"
#include "runtime/run/loop/RoomDrawLink.h"
#include "runtime/run/startup/DebuggerLinkHost.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/InterpreterLinks.h"
#include "runtime/run/startup/RunLinks.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceLoad.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/script/SequenceInstanceProperties.h"
#include "runtime/sprites/NineSliceStruct.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/sprites/SpriteTextureGroup.h"
#include "runtime/text/FontSDF.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"
#include "runtime/world/Path.h"
#include "runtime/world/SkeletonInstance.h"
#include "runtime/world/SpriteLinks.h"
#include "runtime/world/WorldLinks.h"

namespace {

constexpr ModuleChunk kTagChunks[] = {{"TAGS", Tags_Load}};
constexpr ModuleChunk kPathChunks[] = {{"PATH", Path_Load}};

// The families with checking and plain variants follow the debug mode.
void DataStructureFunctions_Link() {
    SetDebugMode_AddHandler(Setup_SetupDataStructureFunctions);
    DsNativeInterface_Link();
}
// The debugger link: the run layer's flags and its routine of
// debug_get_callstack, which the misc family registers once handed over.
void DebuggerLinkModule_Link() {
    DebuggerLink_Link();
    Misc_SetCallStackBuiltin(F_VMGetCallStack);
}
void BufferFunctions_Link() { SetDebugMode_AddHandler(Setup_VertexBufferFunctions); }
// What the ended game made of its data: its containers, and the GIFs it
// opened and never saved.
void DataEndGame() {
    FreeGameDataStructures();
    Gif_DiscardAll();
}
// The world's sprite hooks, and the load manager's for sprites loaded in the background.
// The nine-slice script struct the sprite built-ins hand out and take back.
void SpriteClass_Link() { SpriteFunctions_SetNineSliceHooks({NineSliceScript_ToValue, NineSliceScript_FromValue}); }

void SpriteMain_Link() {
    Sprite_Link();
    SpriteRuntime_Link();
}

// Skeletal sprites, and the event_data of their animation events.
void Skeleton_LinkAll() {
    Skeleton_Link();
    SkeletonInstance_SetEventDataSlot(&g_EventDataMap);
}

// event_data reads the map of the gesture event being delivered, and of
// the sequence message being broadcast; a sequence instance's async_load
// reads the map of the asynchronous event being delivered.
void Gestures_Link() {
    Gestures_SetEventDataSlot(&g_EventDataMap);
    SequenceEvents_SetEventDataSlot(&g_EventDataMap);
    SequenceInstance_SetAsyncLoadSlot(&g_HTTP_AsyncLoad);
}

// display_aa reads the device's antialiasing levels.
void GraphicsDisplay_Link() { g_PendingVariableSources.antialiasLevels = GR_D3D_Get_AA_Levels; }

// A run-time texture group's sprites are made by the sprite module; when the
// group is deleted its sprites, fonts and tilesets go back to their owners.
void TextureGroups_Link() {
    TexGroupSprite_SetBuilder(Sprite_BuildFromTextureGroup);
    TextureGroupAssetFunctions assets;
    Sprite_FillTextureGroupFunctions(assets);
    Font_FillTextureGroupFunctions(assets);
    assets.gameDataTilesetCount = Tileset_Original_Number;
    assets.resetTileset = Tileset_Reset_to_Original;
    assets.deleteTileset = [](int index) { Tileset_Delete(index); };
    TextureGroupInfo_SetAssetFunctions(assets);
}

// UI layers are laid out by room drawing; the debugger's game structure
// names their instances from the debug chunk's names.
void UILayersModule_Link() {
    UILayers_Link();
    UILayers_SetDebugNames([] { return UILayerDebugNames{g_ppDebugInstNames, g_DebugInstNameCount}; });
}

// The particle module's chunks: a damaged one is refused whole (the loaders
// say why on the console) and the game goes on without it.
void Particles_EmbeddedImagesChunk(uint8_t*, uint32_t, uint8_t*) { Part_SetupEmbeddedImages(); }
void Particles_EmitterChunk(uint8_t* data, uint32_t length, uint8_t* base) {
    ParticleSystem_Emitters_Load(data, length, base);
}
void Particles_SystemChunk(uint8_t* data, uint32_t length, uint8_t* base) { ParticleSystems_Load(data, length, base); }
// A new data file's assets replace the last one's.
void Particles_LoadBegin() {
    CParticleSystem::DeleteAll();
    Part_ClearEmbeddedImages();
}

// The chunks of modules still to be built, each in the row of its owner.
constexpr ModuleChunk kTilesetChunks[] = {{"BGND", Tileset_Load}};
constexpr ModuleChunk kSpriteChunks[] = {{"SPRT", Sprite_Load}};
constexpr ModuleChunk kFontChunks[] = {{"FONT", Font_Load}};
constexpr ModuleChunk kShaderChunks[] = {{"SHDR", Shader_Load}};
constexpr ModuleChunk kTextureGroupChunks[] = {{"TGIN", nullptr}};
// The particle module picks its shape images among the embedded images
// once "EMBI" is read (the run layer reads the chunk itself).
constexpr ModuleChunk kParticleChunks[] = {
    {"EMBI", Particles_EmbeddedImagesChunk}, {"PSEM", Particles_EmitterChunk}, {"PSYS", Particles_SystemChunk}};
constexpr ModuleChunk kEffectChunks[] = {{"FEDS", EffectDefs_Load}};
constexpr ModuleChunk kUILayerChunks[] = {{"UILR", UILayers_LoadChunk}};
constexpr ModuleChunk kSequenceChunks[] = {{"SEQN", Sequence_Load}};
constexpr ModuleChunk kAnimCurveChunks[] = {{"ACRV", AnimCurve_Load}};
// The sound chunks reach the engine through the sound interface; a failed
// audio start does not stop the game (it runs silent).
void SoundChunk(uint8_t* data, uint32_t length, uint8_t* base) { Audio_WADLoadAssets(data, length, base); }
void AudioGroupChunk(uint8_t* data, uint32_t length, uint8_t* base) { Audio_WADLoadGroups(data, length, base); }
void AudioDataChunk(uint8_t* data, uint32_t length, uint8_t* base) { Audio_WADLoadAudioData(data, length, base); }
bool Audio_Prepare() {
    Audio_Init();
    return true;
}
// An error that aborts the program shuts the audio down (the platform's Terminate).
void AudioModule_Link() { Platform_SetTerminateHandler(Audio_Shutdown); }

constexpr ModuleChunk kAudioChunks[] = {{"SOND", SoundChunk}, {"AGRP", AudioGroupChunk}, {"AUDO", AudioDataChunk}};

const KestovaModule kModules[] = {
    // The files find their folders through the platform.
    {.name = "Platform", .link = Platform_Link},
    // The platform's window holds the view the back end draws through, and
    // the panels drawn over it, through what this hands it.
    {.name = "WindowView", .link = View_Link},
    // The layers below the run layer call back into the world and the run layer.
    {.name = "World", .link = World_Link},
    // The world reaches the folders above it through what these hand it:
    // the rooms' layers and cameras, the collision trees and the motion
    // rules' tests, the rooms' physics worlds and the instances' bodies.
    {.name = "Layers", .link = Layers_Link},
    {.name = "Collision", .link = Collision_Link},
    {.name = "Physics", .link = Physics_Link},
    {.name = "Run", .link = Run_Link},
    {.name = "RoomDraw", .link = RoomDraw_Link},
    {.name = "TilemapDraw", .link = TilemapDraw_Link},
    {.name = module::kInterpreter, .link = Interpreter_Link, .init = VM::Init, .quit = VM::Quit},
    {.name = "DebuggerLink", .link = DebuggerLinkModule_Link},
    // The overlay's timing bars and audio window, and the tag of a modal message.
    {.name = "Debug", .link = Debug_Link},
    // The native extension interface's entries that the built-ins hold.
    {.name = "ExtensionEntries", .link = ExtensionEntries_Link},
    // Start-up, in order.
    {.name = module::kSupportFile, .init = INITIALIZE_Support_File, .quit = FINALIZE_Support_File},
    {.name = module::kGraphicsDraw, .init = INITIALIZE_Graphics_Draw},
    {.name = module::kCodeConstant, .init = INITIALIZE_Code_Constant, .quit = FINALIZE_Code_Constant},
    {.name = module::kGraphicsWindow, .link = GraphicsWindow_Link, .init = INITIALIZE_Graphics_Window},
    {.name = module::kParticleMain,
     .link = Particles_Link,
     .init = INITIALIZE_Particle_Main,
     .quit = FINALIZE_Particle_Main,
     .roomStart = ParticleSystem_RoomStart,
     .roomEnd = ParticleSystem_RemoveAllFromLayers,
     .deferredChanges = ParticleSystem_ApplyDepthChanges},
    {.name = module::kPath, .init = INITIALIZE_Path, .quit = Path_Quit, .loadBegin = Path_Init, .chunks = kPathChunks},
    {.name = module::kScore, .init = INITIALIZE_Score, .quit = FINALIZE_Score},
    // Shut-down, the data file's pass and preparation.
    {.name = module::kGestures, .link = Gestures_Link, .quit = CleanGestures},
    {.name = module::kZuvo, .quit = QuitZuvoFunctions},
    {.name = module::kNetworking, .quit = QuitNetworkingFunctions},
    {.name = module::kSequenceMain,
     .link = Sequences_Link,
     .quit = FINALIZE_Sequence_Main,
     .prepare = Sequence_Prepare,
     .chunks = kSequenceChunks},
    {.name = module::kMotionGrid, .quit = FINALIZE_Motion_Grid},
    {.name = module::kSpriteClass, .link = SpriteClass_Link, .quit = FINALIZE_Sprite_Class},
    {.name = module::kSpriteMain,
     .link = SpriteMain_Link,
     .quit = FINALIZE_Sprite_Main,
     .loadBegin = Sprite_Init,
     .chunks = kSpriteChunks},
    // Skeletal sprites: the kit's allocator, file and page hooks, the sprite table's skeleton hooks.
    {.name = "Skeleton", .link = Skeleton_LinkAll},
    {.name = module::kVertexFormats, .quit = FINALIZE_VertexFormats},
    {.name = module::kGraphicsDisplay, .link = GraphicsDisplay_Link, .quit = FINALIZE_Graphics_Display},
    {.name = module::kTileset,
     .link = Tileset_LinkGraphics,
     .quit = FINALIZE_Tileset,
     .loadBegin = Tileset_Init,
     .chunks = kTilesetChunks},
    {.name = module::kGraphicsTexture, .quit = FINALIZE_Graphics_Texture, .loadEnd = SetupFallbackTexture},
    {.name = module::kFontMain,
     .quit = FINALIZE_Font_Main,
     .loadBegin = Font_Init,
     .loadEnd = Font_Setup_SDF_Shader,
     .chunks = kFontChunks},
    {.name = module::kGraphicsText, .link = GraphicsText_Link, .quit = FINALIZE_Graphics_Text},
    {.name = module::kFunctionFile, .quit = FINALIZE_Function_File},
    // The flexpanel built-ins register first in the miscellaneous family.
    {.name = module::kYoga, .link = FlexPanelFunctions_Link, .quit = FINALIZE_Yoga},
    {.name = module::kAudio,
     .link = AudioModule_Link,
     .quit = Audio_Shutdown,
     .prepare = Audio_Prepare,
     .startEarly = Audio_StartOutputEarly,
     .chunks = kAudioChunks},
    {.name = module::kDevice},
    {.name = module::kDataStructures,
     .link = DataStructures_Link,
     .quit = FreeAllDataStructures,
     .endGame = DataEndGame},
    {.name = module::kGamepad, .link = Gamepad_Link, .prepare = Gamepad_Prepare, .startEarly = GamepadStartEarlyM},
    {.name = module::kTags, .link = Tags_Link, .quit = FINALIZE_TagManager, .chunks = kTagChunks},
    {.name = module::kShaders, .chunks = kShaderChunks},
    {.name = module::kTextureGroups, .link = TextureGroups_Link, .chunks = kTextureGroupChunks},
    {.name = module::kParticles, .loadBegin = Particles_LoadBegin, .chunks = kParticleChunks},
    {.name = module::kEffects, .link = Effects_Link, .quit = FINALIZE_Effects, .chunks = kEffectChunks},
    {.name = module::kUILayers, .link = UILayersModule_Link, .chunks = kUILayerChunks},
    {.name = module::kAnimCurves, .quit = FINALIZE_AnimCurves, .chunks = kAnimCurveChunks},
    // The families of built-in functions.
    {.name = "GameFunctions", .functions = InitGameFunctions},
    {.name = "MathFunctions", .functions = InitMathFunctions},
    // The camera built-ins, then the graphics table (the texture group rows among them).
    {.name = "GraphicFunctions",
     .link = SpriteInfoHooks_Install,
     .functions = InitCameraFunctions,
     .moreFunctions = InitGraphicFunctions},
    // The file family registers its http rows among its own.
    {.name = "FileFunctions", .link = FileFunctions_Link, .functions = InitFileFunctions},
    {.name = "ResourceFunctions", .link = ResourceFamily_Link, .functions = InitResourceFunctions},
    {.name = "InteractionFunctions", .functions = InitInteractionFunctions},
    {.name = "3DFunctions", .functions = Init3DFunctions},
    {.name = "ParticleFunctions", .link = ParticleFunctions_Link, .functions = InitParticlesFunctions},
    {.name = "MiscFunctions",
     .link = MiscFunctions_Link,
     .functions = InitMiscFunctions,
     .moreFunctions = InitJavaScriptFunctions},
    {.name = "TimeFunctions", .functions = InitTimeFunctions},
    {.name = "DataStructureFunctions", .link = DataStructureFunctions_Link, .functions = InitDataStructuresFunctions},
    {.name = "SoundFunctions", .functions = InitSoundFunctions},
    {.name = "PhysicsFunctions", .functions = InitPhysicsFunctions},
    {.name = "GamepadFunctions", .functions = InitGamepadFunctions},
    {.name = "BufferFunctions",
     .link = BufferFunctions_Link,
     .functions = InitBufferFunctions,
     .moreFunctions = InitBufferVertexFunctions},
    {.name = "NetworkingFunctions", .link = NetworkFunctions_Link, .functions = InitNetworkingFunctions},
    {.name = "ShaderFunctions", .functions = InitShaderFunctions, .moreFunctions = InitVertexFormats},
    {.name = "ZuvoFunctions", .functions = InitZuvoFunctions, .moreFunctions = InitMetroFunctions},
    {.name = "LayerFunctions", .link = LayerFunctions_Link, .functions = InitLayerFunctions},
    {.name = "MultiplayerFunctions", .functions = Rollback::InitMultiplayerFunctions},
    // The rows of the built-in variable table.
    {.name = module::kBuiltinVariables,
     .instanceVariables = InitInstanceBuiltinVariables,
     .globalVariables = InitGlobalBuiltinVariables},
    {.name = module::kPlatformVariables, .globalVariables = InitZuvoBuiltInVariables},
    {.name = module::kRollback, .globalVariables = Rollback::InitMultiplayerVariables},
    {.name = module::kWallpaper,
     .link = Wallpaper::WallpaperFunctions_Link,
     .init = Wallpaper::WallpaperFunctions_Init,
     .quit = Wallpaper::WallpaperFunctions_Quit,
     .functions = Wallpaper::InitWallpaperFunctions,
     .globalVariables = Wallpaper::InitWallpaperVariables},
};

}  // namespace

std::span<const KestovaModule> ModuleTable() { return kModules; }

void ModuleTable_Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Modules_Install(kModules);
}
