// The container walk, the header pass and the full pass with its chunk table.
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Modules.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/Script.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"

namespace {

DataFileView g_file;
// Set when the header pass found the file damaged: the full pass then refuses it.
bool g_headerPassFailed = false;

struct Chunk {
    uint32_t tag;
    uint32_t offset;  // of the data
    uint32_t length;
};

constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

std::string TagName(uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s[i] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Reads the chunk header at `pos` and checks the container: 4-byte alignment
// and a length inside the file.
Chunk ReadChunk(uint32_t pos) {
    if ((pos & 0x3) != 0) throw DataFileError("(offset&0x3) == 0");
    if (uint64_t(pos) + 8 > g_file.size()) throw DataFileError("chunk header runs past the end of the file");
    Chunk c{g_file.U32(pos), pos + 8, g_file.U32(pos + 4)};
    if (uint64_t(c.offset) + c.length > g_file.size())
        throw DataFileError("chunk " + TagName(c.tag) + " of " + std::to_string(c.length) +
                            " bytes runs past the end of the file");
    return c;
}

// Walks the chunks from offset 8, calling `visit` for each; stops at damage.
template <typename Visit>
void WalkChunks(Visit visit) {
    if (g_file.size() < 9) return;
    uint64_t pos = 8;
    while (pos < g_file.size()) {
        Chunk c{0, 0, 0};
        try {
            c = ReadChunk(static_cast<uint32_t>(pos));
        } catch (const DataFileError& e) {
            std::string tag = pos + 4 <= g_file.size() ? TagName(g_file.U32(pos)) : std::string("????");
            throw DataFileError("chunk " + tag + ": " + e.what());
        }
        try {
            visit(c);
        } catch (const DataFileError& e) {
            throw DataFileError("chunk " + TagName(c.tag) + ": " + e.what());
        }
        pos = uint64_t(c.offset) + c.length;
    }
}

void NineSlice(const ChunkView&) { dbg_csol.Output("Nine-slice resource type not handled yet\n"); }
void Nothing(const ChunkView&) {}
void RememberTPag(const ChunkView& chunk) {
    g_TPageChunkOffset = chunk.offset();
    g_TPageChunkLength = chunk.length();
}
void OptionChunk(const ChunkView& chunk) {
    if (!Option_Load(chunk)) dbg_csol.Output("OPTN chunk of an unknown layout version: options keep their defaults\n");
}
void LanguageChunk(const ChunkView& chunk) { CLangMan::Language_Load(chunk); }
void TextureGroupChunk(const ChunkView& chunk) {
    if (!TextureGroupInfo_Load(chunk)) dbg_csol.Output("TGIN chunk of a later version ignored: no texture groups\n");
}
void EmbeddedImageChunk(const ChunkView& chunk) {
    if (!EmbeddedImages_Load(chunk)) dbg_csol.Output("EMBI chunk of another version ignored: no embedded images\n");
    // Other modules pick their images among them (the particle shapes).
    if (ChunkLoaderFn load = Modules_ChunkLoader("EMBI")) load(chunk.data(), chunk.length(), g_file.base());
}
// The script table follows its records' offsets from the start of the file
// unchecked: every record and name it will read is checked here first.
void ScriptChunk(const ChunkView& chunk) {
    if (chunk.length() >= 4) {
        const uint32_t n = std::min(chunk.Word(0, "script count"), (chunk.length() - 4) / 4);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(1 + i, "script offset");
            if (record == 0) continue;
            g_file.Require(record, 8, "script record");
            g_file.Text(g_file.U32(record, "script name"), "script name");
        }
    }
    Script_Load(chunk.data(), chunk.length(), g_file.base());
}

using Loader = void (*)(const ChunkView&);
// The loader of a chunk whose records another subsystem owns.
using ForeignLoader = void (*)(uint8_t* data, uint32_t length, uint8_t* base);
struct Entry {
    uint32_t tag;
    Loader load;
    ForeignLoader foreign;
    const char* owner;  // the foreign loader's name, for the skip line while it is not linked in
};

}  // namespace

namespace {

// A chunk whose loader the run layer calls directly.
#define FOREIGN(tag, fn) \
    { Tag(tag), nullptr, fn, #fn }
// A chunk loaded by a module the run layer reaches through the module table;
// the name is the loader's, for the skip line while it is not built yet.
#define MODULE(tag, fn) \
    { Tag(tag), nullptr, nullptr, #fn }

// The chunk table of the full pass, in the order of the file format's list.
const Entry kChunks[] = {
    {Tag("GEN8"), Header_Load, nullptr, nullptr},
    {Tag("GLOB"), GLOB_Load, nullptr, nullptr},
    {Tag("GMEN"), GMEN_Load, nullptr, nullptr},
    {Tag("FUNC"), FUNC_Load, nullptr, nullptr},
    {Tag("CODE"), Code_Patch, nullptr, nullptr},
    {Tag("TPAG"), RememberTPag, nullptr, nullptr},
    {Tag("TXTR"), Texture_Load, nullptr, nullptr},
    {Tag("FEAT"), FEAT_Load, nullptr, nullptr},
    {Tag("OPTN"), OptionChunk, nullptr, nullptr},
    {Tag("LANG"), LanguageChunk, nullptr, nullptr},
    MODULE("TAGS", Tags_Load),
    {Tag("SCPT"), ScriptChunk, nullptr, nullptr},
    FOREIGN("TMLN", TimeLine_Load),
    MODULE("BGND", Tileset_Load),
    MODULE("SPRT", Sprite_Load),
    MODULE("FONT", Font_Load),
    FOREIGN("OBJT", Object_Load),
    FOREIGN("ROOM", Room_Load),
    MODULE("PATH", Path_Load),
    MODULE("SHDR", Shader_Load),
    {Tag("TGIN"), TextureGroupChunk, nullptr, nullptr},
    {Tag("EMBI"), EmbeddedImageChunk, nullptr, nullptr},
    MODULE("PSEM", ParticleSystem_Emitters_Load),
    MODULE("PSYS", ParticleSystems_Load),
    MODULE("FEDS", EffectDefs_Load),
    MODULE("UILR", UILayers_Load),
    MODULE("SEQN", Sequence_Load),
    MODULE("ACRV", AnimCurve_Load),
    MODULE("SOND", Audio_WADLoadAssets),
    MODULE("AGRP", Audio_WADLoadGroups),
    MODULE("AUDO", Audio_WADLoadAudioData),
    {Tag("NINE"), NineSlice, nullptr, nullptr},
    {Tag("STRG"), Nothing, nullptr, nullptr},
    {Tag("VARI"), Nothing, nullptr, nullptr},
    {Tag("DAFL"), Nothing, nullptr, nullptr},
    {Tag("EXTN"), Nothing, nullptr, nullptr},
    {Tag("HELP"), Nothing, nullptr, nullptr},
    {Tag("RASP"), Nothing, nullptr, nullptr},
    {Tag("PSPS"), Nothing, nullptr, nullptr},
    {Tag("STAT"), Nothing, nullptr, nullptr},
};

const Entry* FindEntry(uint32_t tag) {
    for (const Entry& e : kChunks)
        if (e.tag == tag) return &e;
    return nullptr;
}

void OpenFile(uint8_t* file, uint32_t length) {
    g_file = DataFileView(file, file ? length : 0);
    g_pWADBaseAddress = file;
    g_pWADEndAddress = file ? file + length : nullptr;
}

void ReadHeaderForResolution(const ChunkView& chunk);

}  // namespace

const DataFileView& GameData_File() { return g_file; }

bool GameData_CheckContainer(const uint8_t* file, uint32_t length, std::string* reason) {
    constexpr uint32_t kHeaderBytes = 8;
    auto refuse = [reason](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    auto u32 = [file](uint64_t at) {
        uint32_t v;
        std::memcpy(&v, file + at, 4);
        return v;
    };
    if (!file || length == 0) return refuse("the file is empty");
    if (length < kHeaderBytes || u32(0) != Tag("FORM"))
        return refuse("it is not a game data file (it does not begin with FORM and its size)");
    if (u32(4) != length - kHeaderBytes)
        return refuse("its FORM header gives " + std::to_string(u32(4)) + " bytes of chunks but the file holds " +
                      std::to_string(length - kHeaderBytes));
    bool header = false;
    for (uint64_t pos = kHeaderBytes; pos < length;) {
        if ((pos & 0x3) != 0 || pos + 8 > length)
            return refuse("its chunks end in a broken chunk at offset " + std::to_string(pos));
        const uint32_t tag = u32(pos);
        const uint32_t size = u32(pos + 4);
        if (pos + 8 + size > length)
            return refuse("chunk " + TagName(tag) + " of " + std::to_string(size) +
                          " bytes runs past the end of the file");
        if (tag == Tag("GEN8") && size > 0) header = true;
        pos += 8 + uint64_t(size);
    }
    if (!header) return refuse("it has no GEN8 chunk (the game's header)");
    return true;
}

bool GetResolution(uint8_t* file, uint32_t length) {
    OpenFile(file, length);
    g_headerPassFailed = false;
    if (!file) return true;
    // The header registers every built-in, which can happen once: a second
    // header chunk (of any of the three tags) is damage like any other.
    bool headerRead = false;
    try {
        WalkChunks([&headerRead](const Chunk& c) {
            if (c.length == 0) return;
            ChunkView chunk(g_file, c.offset, c.length);
            switch (c.tag) {
                case Tag("GEN7"):
                case Tag("GEN8"):
                case Tag("GENL"):
                    if (headerRead) throw DataFileError("a second header chunk (the file holds one header)");
                    headerRead = true;
                    init_csol.Output("Get Header Information\n");
                    ReadHeaderForResolution(chunk);
                    break;
                case Tag("CODE"):
                    init_csol.Output("Code_Load()\n");
                    Code_Load(chunk);
                    break;
                case Tag("STRG"):
                    init_csol.Output("ID_STRG\n");
                    STRG_Load(chunk);
                    break;
                case Tag("VARI"):
                    init_csol.Output("VARI_Load()\n");
                    VARI_Load(chunk);
                    g_ppVariables = chunk.data();
                    g_VariableCount = static_cast<int>(chunk.length() / 4);
                    break;
                case Tag("EXTN"):
                    init_csol.Output("Extension_Load()\n");
                    if (Extension_Load(g_file.base(), g_file.size(), c.offset, c.length) == 0) Extension_PrePrepare();
                    break;
                default:
                    break;
            }
        });
    } catch (const DataFileError& e) {
        rel_csol.Output("Error loading the game data file: %s\n", e.what());
        g_headerPassFailed = true;
        return false;
    }
    return true;
}

bool LoadGameData(uint8_t* file, uint32_t length) {
    init_csol.Output("initialise everything! %p, %u\n", static_cast<void*>(file), length);
    Modules_Call(module::kSpriteMain, &KestovaModule::loadBegin);
    Modules_Call(module::kTileset, &KestovaModule::loadBegin);
    Modules_Call(module::kPath, &KestovaModule::loadBegin);
    Script_Init();
    Modules_Call(module::kFontMain, &KestovaModule::loadBegin);
    Modules_Call(module::kParticles, &KestovaModule::loadBegin);
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();
    Binding_BeforeChunks();
    if (!file) return false;
    if (g_headerPassFailed) return false;
    OpenFile(file, length);
    bool unknown = false;
    try {
        WalkChunks([&](const Chunk& c) {
            const std::string name = TagName(c.tag);
            init_csol.Output("Process Chunk: %s   %u  (%4.2fMB)\n", name.c_str(), c.length,
                             static_cast<double>(c.length) / 1048576.0);
            if (c.length == 0) return;
            const Entry* e = FindEntry(c.tag);
            if (!e) {
                dbg_csol.Output("unknown Chunk %s:%d\n", name.c_str(), static_cast<int>(c.tag));
                unknown = true;
                return;
            }
            ChunkView chunk(g_file, c.offset, c.length);
            if (e->load) {
                e->load(chunk);
                if (c.tag == Tag("GEN8")) {
                    Room_LoadOrder(chunk.data(), chunk.length(), g_wadVersion);
                    Room_Set_maxid(static_cast<int>(g_HeaderMaxInstanceId));
                    Room_Set_maxtileid(static_cast<int>(g_HeaderMaxTileId));
                }
            } else if (e->foreign) {
                e->foreign(chunk.data(), chunk.length(), g_file.base());
            } else if (ChunkLoaderFn load = Modules_ChunkLoader(name.c_str())) {
                load(chunk.data(), chunk.length(), g_file.base());
            } else {
                dbg_csol.Output("Skipping chunk %s: %s is not built yet\n", name.c_str(), e->owner);
            }
        });
    } catch (const DataFileError& e) {
        rel_csol.Output("Error loading the game data file: %s\n", e.what());
        return false;
    }
    // After the rooms' view cameras, which keep the slots below the first run-time one.
    CreateDefaultCamera();
    Modules_Call(module::kGraphicsTexture, &KestovaModule::loadEnd);
    Modules_Call(module::kFontMain, &KestovaModule::loadEnd);
    Binding_AfterChunks();
    // Loading is over: new objects start young.
    GC_EndGameData();
    return !unknown;
}

namespace {

// The header as the header pass needs it: window, version, names and flags.
void ReadHeaderForResolution(const ChunkView& chunk) {
    g_pZVHeader = chunk.data();
    const uint32_t w0 = chunk.Word(0, "header");
    g_DebugBuild = static_cast<uint8_t>(w0 & 0xFF);
    g_wadVersion = static_cast<int>((w0 >> 8) & 0xFF);
    const DataFileView& f = chunk.file();
    const char* config = f.Text(chunk.Word(2, "header"), "configuration name");
    g_pZuvoConfig = config ? config : "Default";
    Game_Id = chunk.Word(5, "header");
    const char* project = f.Text(chunk.Word(10, "header"), "game name");
    g_pGameProjectName = project ? project : "";
    if (g_wadVersion >= 8) {
        const uint32_t flags = chunk.Word(17, "header flags");
        const bool g200 = flags & 0x200, g400 = flags & 0x400, g800 = flags & 0x800;
        if (g200 && g400)
            g_IDE_Version = 4;
        else if (g200)
            g_IDE_Version = 1;
        else if (g400)
            g_IDE_Version = 2;
        else if (g800)
            g_IDE_Version = 3;
        if (flags & 0x1000) g_SteamWorkshop = true;
        g_IsRunningFromIDE = flags & 0x10000;
        g_TransparentBackground = flags & 0x20000;
        uint32_t screenFlags = flags;
        if (g_fInAWindow) screenFlags &= ~1u;
        g_InitialScreenSizeX = static_cast<int>(chunk.Word(15, "window width"));
        g_InitialScreenSizeY = static_cast<int>(chunk.Word(16, "window height"));
        g_InitialScreenFlags = screenFlags;
        g_ApplicationWidth = g_InitialScreenSizeX;
        g_ApplicationHeight = g_InitialScreenSizeY;
    }
    if (g_wadVersion < 12) g_FunctionClassifications = ~0ull;
    if (g_wadVersion >= 10 && (g_IDE_Version == 2 || g_IDE_Version == 3))
        g_pGameDisplayName = f.Text(chunk.Word(25, "display name"), "display name");
    if (g_wadVersion >= 11)
        g_LicensedTargets = uint64_t(chunk.Word(26, "targets")) | uint64_t(chunk.Word(27, "targets")) << 32;
    if (g_wadVersion >= 12)
        g_FunctionClassifications =
            uint64_t(chunk.Word(28, "classifications")) | uint64_t(chunk.Word(29, "classifications")) << 32;
    if (g_wadVersion >= 13) g_SteamAppId = chunk.Word(30, "application id");
    if (g_wadVersion >= 14) g_DebuggerServerPort = chunk.Word(31, "debugger port");
    g_subFunctionsOption = g_wadVersion >= 15;
    init_csol.Output("InitKTLFunctions\n");
    InitKTLFunctions();
}

}  // namespace
