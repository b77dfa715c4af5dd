// The start-up chunks: header, bytecode, strings, variables, functions, the
// global and game-end script lists, feature flags and textures.
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/TagManager.h"
#include "runtime/flex/UILayers.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Startup.h"

// Turns the raw chunks of a loaded game file into the tables the runtime works from. Header_Load
// has to run first, since the variable, function and bytecode loaders choose their layout by the
// g_wadVersion it sets. Code_Load or Code_Patch then records the bytecode range that VARI_Load and
// FUNC_Load check their writes against. Many of the tables hold pointers into the file's own
// bytes, and several loaders rewrite those bytes in place, so the file must stay in memory until
// GameData_Reset has dropped the pointers.
uint8_t** g_ppZVString = nullptr;
int g_ZVStringCount = 0;
uint8_t* g_ppVariables = nullptr;
int g_VariableCount = 0;

int g_numGlobalScripts = 0;
const int32_t* g_pGlobalScripts = nullptr;
int g_numGameEndScripts = 0;
const int32_t* g_pGameEndScripts = nullptr;
int g_numFeatureFlags = 0;
const char** g_ppFeatureFlags = nullptr;

// Texture id for each position in the file's texture list. Texture-page entries name a texture by
// that position until Texture_Load swaps in the id.
std::vector<int> g_ZVTextures;
int g_NumZVTextures = 0;
// Range of the texture-page list that Texture_Load reads; a length of 0 skips the page step.
uint32_t g_TPageChunkOffset = 0;
uint32_t g_TPageChunkLength = 0;

namespace {

// These vectors own the pointer arrays behind g_ppZVCode, g_ppZVString and g_ppFeatureFlags, so
// whoever resizes one must set its public pointer again.
std::vector<uint8_t*> g_codeList;
std::vector<uint8_t*> g_stringList;
std::vector<const char*> g_featureList;
// The "CODE" chunk's range, once seen: use chains must stay inside it.
uint32_t g_codeChunkOffset = 0;
// While this is 0, RequireInCode can only check against the whole file.
uint32_t g_codeChunkLength = 0;

// An operand word that a use chain rewrites must lie inside the bytecode.
void RequireInCode(const DataFileView& f, uint64_t offset, const char* what) {
    // The sums are done in 64 bits so that an offset near 4 GB cannot wrap round and pass. With a
    // chunk at 1000 of length 100, offset 1096 is the last one accepted, because its word ends
    // exactly at 1100.
    if (g_codeChunkLength != 0) {
        if (offset < g_codeChunkOffset || offset + 4 > uint64_t(g_codeChunkOffset) + g_codeChunkLength)
            throw DataFileError(std::string(what) + " at offset " + std::to_string(offset) +
                                " lies outside the CODE chunk");
    }
    f.Require(offset, 4, what);
}

// A use count may not exceed the operand words the file could hold.
void RequireUseCount(const DataFileView& f, uint32_t uses, const char* name) {
    // Bounds the patch loops, which follow distances read from the file and could otherwise circle
    // for up to four billion steps. A file of 4000 bytes allows at most 1000 uses.
    if (uses > f.size() / 4)
        throw DataFileError(std::string("use count of ") + (name ? name : "?") + " is larger than the file");
}

int32_t SignExtend(uint32_t v, int bits) {
    // Flipping the sign bit and then subtracting it spreads it upwards: for 28 bits, 0x0FFFFFFC
    // becomes 0x07FFFFFC, and taking away 0x08000000 leaves -4.
    const uint32_t m = 1u << (bits - 1);
    v &= (bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<int32_t>((v ^ m) - m);
}

// A moment as an ISO date and time in UTC ("1970-01-01 00:00:00 UTC").
void PrintTime(const char* label, time_t t) {
    std::tm tm{};
    // A time that has no calendar form prints no line at all.
    if (!gmtime_r(&t, &tm)) return;
    init_csol.Output("%s - %04d-%02d-%02d %02d:%02d:%02d UTC\n", label, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// A span of time as days, hours, minutes and seconds ("-2d 03:04:05").
void PrintSpan(const char* label, int64_t seconds) {
    const char* sign = seconds < 0 ? "-" : "";
    // The negation is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart. For example, -183845 gives s = 183845, printed as -2d 03:04:05.
    const uint64_t s = seconds < 0 ? uint64_t(0) - uint64_t(seconds) : uint64_t(seconds);
    init_csol.Output("%s - %s%llud %02u:%02u:%02u\n", label, sign, static_cast<unsigned long long>(s / 86400),
                     unsigned(s / 3600 % 24), unsigned(s / 60 % 60), unsigned(s % 60));
}

int ParamSize(int type) {
    // Operand bytes by type number: 8 for types 0 and 3, 4 for the others up to 6. An unknown type
    // gives 0, so its instruction is stepped over as a lone word.
    static const int kSizes[] = {8, 4, 4, 8, 4, 4, 4};
    return (type >= 0 && type <= 6) ? kSizes[type] : 0;
}

// Rewrites one old-numbering instruction at `pos` in place; returns the next position.
uint32_t RewriteOldCodeInstruction(const DataFileView& f, uint32_t pos) {
    uint32_t w = f.U32(pos, "instruction");
    // The operation is the low 5 bits of the top byte. 0 and 31 keep their number, 1 to 16 move up
    // by 4, 17 to 22 all become 21, and 23 to 30 move down by 1. The mapping must be applied once
    // only: 3 becomes 7, but a second pass would turn that into 11.
    const uint32_t op = (w >> 24) & 0x1F;
    uint32_t nop;
    if (op == 0)
        nop = 0;
    else if (op <= 16)
        nop = op + 4;
    else if (op <= 22)
        nop = 21;
    else if (op <= 30)
        nop = op - 1;
    else
        nop = 31;
    const uint32_t oldTop = w >> 24;
    uint32_t nw = (w & ~(0x1Fu << 24)) | (nop << 24);
    // The six operations merged into 21 are told apart by bits 8 to 15, which receive the whole
    // old top byte less 16: a top byte of 0x12 stores 2.
    if (nop == 21) {
        nw = (nw & ~0xFF00u) | (((oldTop - 16) & 0xFF) << 8);
        nw &= ~((1u << 25) | (1u << 27));
    }
    f.PutU32(pos, nw, "instruction");
    uint32_t size = 4;
    // Bit 30 marks an operand that follows the instruction, with its type in bits 16 to 23. Type 0
    // adds 8 bytes, so the next instruction starts 12 bytes on.
    if (w & (1u << 30)) size += static_cast<uint32_t>(ParamSize(static_cast<int>((w >> 16) & 0xFF)));
    return pos + size;
}

}  // namespace

void Header_Load(const ChunkView& chunk) {
    const DataFileView& f = chunk.file();
    g_pZVHeader = chunk.data();
    // The low byte is the debug setting and the byte above it the format version: 0x00000F01 means
    // version 15 with g_DebugBuild 1.
    const uint32_t w0 = chunk.Word(0, "header");
    g_DebugBuild = static_cast<uint8_t>(w0 & 0xFF);
    const int version = static_cast<int>((w0 >> 8) & 0xFF);
    if (version <= 5)
        throw DataFileError(
            "format version " + std::to_string(version) +
            " refused: (version >= WAD_VERSION_NUMBER) || (version == WAD_VERSION_NUMBER_PREV) || (version == "
            "WAD_VERSION_NUMBER_PREV_PREV) || (version == WAD_VERSION_NUMBER_LAST_PREV) || (version == "
            "WAD_VERSION_NUMBER_6)");
    g_wadVersion = version;
    Game_Id = chunk.Word(5, "header");
    chunk.Require(24, 16, "game GUID");
    std::memcpy(Game_GUID, chunk.data() + 24, 16);
    g_HeaderMaxInstanceId = chunk.Word(3, "header");
    g_HeaderMaxTileId = chunk.Word(4, "header");
    // Only version 8 and later have these words read as window settings. When g_fInAWindow is set,
    // bit 0 of the file's flags is dropped before they are stored.
    if (version >= 8) {
        uint32_t flags = chunk.Word(17, "header flags");
        if (g_fInAWindow) flags &= ~1u;
        g_InitialScreenSizeX = static_cast<int>(chunk.Word(15, "window width"));
        g_InitialScreenSizeY = static_cast<int>(chunk.Word(16, "window height"));
        g_InitialScreenFlags = flags;
    }
    // The 28 bytes are a checksum word at 72, sixteen MD5 bytes at 76 and an 8-byte time at 92.
    // They end at byte 100, which is word 25, where versions 8 and 9 keep the room count.
    chunk.Require(72, 28, "checksums and build time");
    g_MD5CRC = chunk.Word(18);
    std::memcpy(g_MD5, chunk.data() + 76, 16);
    uint64_t buildTime;
    std::memcpy(&buildTime, chunk.data() + 92, 8);
    g_WadDateTime = static_cast<int64_t>(buildTime);
    init_csol.Output("crc=%08lx md5=%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n",
                     static_cast<unsigned long>(g_MD5CRC), g_MD5[0], g_MD5[1], g_MD5[2], g_MD5[3], g_MD5[4], g_MD5[5],
                     g_MD5[6], g_MD5[7], g_MD5[8], g_MD5[9], g_MD5[10], g_MD5[11], g_MD5[12], g_MD5[13], g_MD5[14],
                     g_MD5[15]);
    const time_t written = static_cast<int32_t>(buildTime & 0xFFFFFFFFu);
    const time_t now = std::time(nullptr);
    PrintTime("written", written);
    PrintTime("now    ", now);
    PrintSpan("diff   ", int64_t(now) - int64_t(written));

    // Room order: at word 11 up to version 7, 25 for 8 and 9, then right after the last field.
    uint32_t roomWord = 32;
    if (version <= 7)
        roomWord = 11;
    else if (version <= 9)
        roomWord = 25;
    else if (version <= 13)
        roomWord = static_cast<uint32_t>(version == 10 ? 26 : version == 11 ? 28 : version == 12 ? 30 : 31);
    const uint32_t count = chunk.Count(roomWord, "room order");
    g_RoomOrderCount = count;
    // The room ids start one word after their count and are not copied, so this pointer lives only
    // as long as the chunk's bytes.
    g_pRoomOrder = reinterpret_cast<const uint32_t*>(chunk.data() + 4 * (roomWord + 1));
    g_WadDateTime2 = 0;
    if (version >= 14) {
        // The tail follows the last room id, so its place depends on the count: with the count at
        // word 32 and 3 rooms it starts at byte 144. Its 44 bytes are five 8-byte values and then
        // the speed, here at byte 184.
        const uint64_t tail = 4ull * (roomWord + 1 + count);
        chunk.Require(tail, 44, "game speed");
        // Folds the build time, the checksum and the five values into one number, rotating left by
        // 7 bits before each XOR, so the order of the values matters as well as their content.
        uint64_t check = static_cast<uint64_t>(g_WadDateTime) ^ g_MD5CRC;
        for (int i = 0; i < 5; ++i) {
            uint64_t v;
            // Copied bytewise because the tail is aligned to 4 bytes only, not to the 8 a direct
            // read would need.
            std::memcpy(&v, chunk.data() + tail + 8 * i, 8);
            check = (check << 7 | check >> 57) ^ v;
        }
        g_WadDateTime2 = check;
        float speed;
        std::memcpy(&speed, chunk.data() + tail + 40, 4);
        // Rooms and the frame loop take the speed as a whole number of frames.
        (void)TruncatedFloat(speed, "game speed");
        g_WadGameSpeed = speed;
        g_GameTimer.SetFrameRate(speed);
    }
    (void)f;
}

void Code_Load(const ChunkView& chunk) {
    g_fCompiledToVM = true;
    // The range is recorded before the early return below, because the use chains of variables and
    // functions are checked against it even when no code table is built.
    g_codeChunkOffset = chunk.offset();
    g_codeChunkLength = chunk.length();
    if (g_fZVC) return;
    const uint32_t n = chunk.Count(0, "code list");
    g_codeList.assign(n, nullptr);
    // Each entry needs at least its 8 leading bytes; Code_Patch reads the bytecode length from the
    // second word and finds the bytecode right after them.
    for (uint32_t i = 0; i < n; ++i) g_codeList[i] = chunk.file().At(chunk.Word(1 + i), 8, "code entry");
    g_nZVCode = static_cast<int>(n);
    g_ppZVCode = g_codeList.data();
}

void STRG_Load(const ChunkView& chunk) {
    const DataFileView& f = chunk.file();
    const uint32_t n = chunk.Count(0, "string list");
    g_stringList.assign(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t off = chunk.Word(1 + i);
        // An absent string keeps its null slot, so the indexes of the strings after it do not
        // shift.
        if (off == 0) continue;
        const uint32_t len = f.U32(off, "string length");
        // The extra byte is the terminator, which the length does not count: an empty string still
        // needs one zero byte after its length word.
        f.Require(uint64_t(off) + 4, uint64_t(len) + 1, "string");
        if (f.base()[uint64_t(off) + 4 + len] != 0)
            throw DataFileError("string " + std::to_string(i) + " is not terminated");
        // The entry points at the length word, not at the text, so readers must skip 4 bytes.
        g_stringList[i] = f.base() + off;
    }
    g_ppZVString = g_stringList.data();
    g_ZVStringCount = static_cast<int>(n);
}

void VARI_Load(const ChunkView& chunk) {
    const DataFileView& f = chunk.file();
    // 32 bytes is the new layout's 12-byte head plus one 20-byte record; anything shorter sets up
    // empty variable tables.
    if (chunk.length() < 32) {
        Code_Variable_Init(0, 0, 0);
        return;
    }
    const bool newLayout = g_wadVersion >= 15;
    uint32_t pos = 0;
    uint32_t recordSize = 12;
    if (newLayout) {
        const uint32_t globals = chunk.Word(0);
        const int locals = static_cast<int>(chunk.Word(2));
        // The global count sizes a table: each global has a record here, so a
        // count the chunk cannot hold is damage, refused before anything is allocated.
        chunk.Require(12, uint64_t(globals) * 20, "global variable records");
        // The second argument is the number of records the chunk has room for, (length - 12) / 20
        // rounded up: 52 bytes give 2, and 53 give 3.
        Code_Variable_Init(static_cast<int>(globals), static_cast<int>((chunk.length() + 7) / 20), locals);
        pos = 12;
        recordSize = 20;
    }
    while (chunk.Has(pos, recordSize)) {
        const uint32_t nameOffset = chunk.Word(pos / 4);
        // A record without a name ends the list, even if bytes remain in the chunk.
        if (nameOffset == 0) break;
        const char* name = f.Text(nameOffset, "variable name");
        // New records have two more words between the name and the use count, hence words 3 and 4
        // in place of 1 and 2.
        const uint32_t uses = chunk.Word(pos / 4 + (newLayout ? 3 : 1));
        uint32_t use = chunk.Word(pos / 4 + (newLayout ? 4 : 2));
        RequireUseCount(f, uses, name);
        const int slot = newLayout ? Code_Variable_Find_Set(name, 0, 0) : Code_Variable_Find(name);
        if (slot < 0 && newLayout) throw DataFileError(std::string("Error on load\nUnable to find variable ") + name);
        // The uses form a chain through the bytecode, each operand holding the distance from its
        // instruction to the next. A use at 1000 with distance 24 patches the word at 1004 and
        // moves on to 1024.
        for (uint32_t i = 0; i < uses; ++i) {
            const uint64_t operand = uint64_t(use) + 4;
            RequireInCode(f, operand, "variable use");
            // The old word must be saved before the write, which replaces the distance with the
            // slot number. The top 5 bits are kept and the slot takes the low 27.
            const uint32_t old = f.U32(operand);
            f.PutU32(operand, (old & 0xF8000000u) | (static_cast<uint32_t>(slot) & 0x07FFFFFFu));
            use = static_cast<uint32_t>(use + (newLayout ? SignExtend(old, 28) : SignExtend(old, 29)));
        }
        pos += recordSize;
    }
}

void FUNC_Load(const ChunkView& chunk) {
    const DataFileView& f = chunk.file();
    const bool newLayout = g_wadVersion >= 15;
    uint32_t count;
    uint32_t pos;
    if (newLayout) {
        count = chunk.Word(0, "function count");
        pos = 4;
        // Checked once for the whole list; each record is three words: name, use count and first
        // use.
        chunk.Require(4, uint64_t(count) * 12, "function records");
    } else {
        count = chunk.length() / 12;
        pos = 0;
    }
    char message[1024];
    for (uint32_t r = 0; r < count; ++r, pos += 12) {
        const char* name = f.Text(chunk.Word(pos / 4), "function name");
        const uint32_t uses = chunk.Word(pos / 4 + 1);
        uint32_t use = chunk.Word(pos / 4 + 2);
        RequireUseCount(f, uses, name);
        int id = -1;
        // An unknown function stops the load, since its calls would otherwise be left holding
        // chain distances in place of an id.
        if (!name || !Code_Function_Find(name, &id)) {
            std::snprintf(message, sizeof message, "Error on load\nUnable to find function %s\n", name ? name : "");
            throw DataFileError(message);
        }
        for (uint32_t i = 0; i < uses; ++i) {
            // The new layout's chain points straight at the operand; the old one points at the
            // instruction, with the operand 4 bytes on.
            const uint64_t operand = newLayout ? uint64_t(use) : uint64_t(use) + 4;
            RequireInCode(f, operand, "function use");
            const uint32_t old = f.U32(operand);
            uint32_t value = static_cast<uint32_t>(id);
            if (newLayout) {
                RequireInCode(f, operand - 4, "function call");
                // The id is tagged with 0x5000000 when the low half of the word before the operand
                // is 0xFFF5, so id 12 is stored as 0x500000C.
                if ((f.U32(operand - 4) & 0xFFFF) == 0xFFF5) value |= 0x5000000;
            }
            f.PutU32(operand, value);
            // Here the whole old word is the signed distance, unlike the variable chain, which
            // shares its word with other bits.
            use = static_cast<uint32_t>(use + static_cast<int32_t>(old));
        }
    }
}

void Code_Patch(const ChunkView& chunk) {
    const DataFileView& f = chunk.file();
    g_codeChunkOffset = chunk.offset();
    g_codeChunkLength = chunk.length();
    // Needs g_wadVersion from the header. The bytecode range is already recorded above, so use
    // chains are checked for both layouts.
    if (g_wadVersion >= 15) return;  // the new layout is used as it stands
    const uint32_t n = chunk.Count(0, "code list");
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t entry = chunk.Word(1 + i);
        if (entry == 0) continue;
        const uint32_t length = f.U32(uint64_t(entry) + 4, "code entry");
        // The length is tested as a signed number, so an entry with its top bit set is skipped
        // along with the empty ones.
        if (static_cast<int32_t>(length) <= 0) continue;
        const uint64_t start = uint64_t(entry) + 8;
        f.Require(start, length, "bytecode");
        uint64_t pos = start;
        while (pos < start + length) {
            // Both checks keep the walk on instruction boundaries. In a 8-byte entry whose first
            // instruction takes 12 bytes, next passes the end and the load stops.
            if (pos + 4 > start + length) throw DataFileError("bytecode ends inside an instruction");
            const uint64_t next = RewriteOldCodeInstruction(f, static_cast<uint32_t>(pos));
            if (next > start + length) throw DataFileError("an operand runs past the end of its bytecode");
            pos = next;
        }
    }
}

namespace {

void ScriptList(const ChunkView& chunk, int& count, const int32_t*& list) {
    const uint32_t n = chunk.Count(0, "script list");
    count = static_cast<int>(n);
    // The list starts right after the count and stays in the chunk's bytes. It is set even when
    // the count is 0, so readers must go by the count, not by a null test.
    list = reinterpret_cast<const int32_t*>(chunk.data() + 4);
}

}  // namespace

void GLOB_Load(const ChunkView& chunk) { ScriptList(chunk, g_numGlobalScripts, g_pGlobalScripts); }
void GMEN_Load(const ChunkView& chunk) { ScriptList(chunk, g_numGameEndScripts, g_pGameEndScripts); }

void FEAT_Load(const ChunkView& chunk) {
    const uint32_t n = chunk.Count(0, "feature list");
    g_featureList.assign(n, nullptr);
    // Only the array of pointers is owned here; the names stay in the file.
    for (uint32_t i = 0; i < n; ++i) g_featureList[i] = chunk.file().Text(chunk.Word(1 + i), "feature name");
    g_numFeatureFlags = static_cast<int>(n);
    g_ppFeatureFlags = g_featureList.data();
}

bool IsFeatureEnabled(const char* name) {
    if (!name) return false;
    // Names match exactly, case included. Before a load or after a reset the count is 0, so every
    // feature reads as off.
    for (int i = 0; i < g_numFeatureFlags; ++i)
        if (g_ppFeatureFlags[i] && std::strcmp(g_ppFeatureFlags[i], name) == 0) return true;
    return false;
}

void Texture_Load(const ChunkView& chunk) {
    const DataFileView& f = chunk.file();
    const uint32_t n = chunk.Count(0, "texture list");
    g_ZVTextures.assign(n, -1);
    g_NumZVTextures = static_cast<int>(n);
    std::map<uint32_t, int> filesInGroup;  // a slot's file index is its number within its group
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t rec = chunk.Word(1 + i);
        // A record is seven words: flags, mip count, data size, width, height, group and data
        // offset. Only the low 16 bits of width and height are used.
        f.Require(rec, 28, "texture record");
        const uint32_t flags = f.U32(rec), mips = f.U32(rec + 4), size = f.U32(rec + 8);
        const uint32_t width = f.U32(rec + 12) & 0xFFFF, height = f.U32(rec + 16) & 0xFFFF;
        const uint32_t group = f.U32(rec + 20), dataOffset = f.U32(rec + 24);
        const uint8_t* data = f.At(dataOffset, size, "texture image data");
        // No bytes: the texture lives in an external file.
        const int id = GR_Texture_Create(size ? data : nullptr, static_cast<int>(size), false, (flags & 1) != 0);
        g_ZVTextures[i] = id;
        RTexture* t = GR_Texture_Get_NoLoad(id);
        if (!t) continue;
        t->listIndex = static_cast<int>(i);
        t->groupIndex = static_cast<int>(group);
        t->mipCount = static_cast<int>(mips);
        // Numbers start at 0 in each group: textures listed in groups 2, 5, 2 get file indexes 0,
        // 0, 1.
        t->fileIndex = filesInGroup[group]++;
        // An image whose header gives no size (not decodable) keeps the listed size too.
        if (!t->pTexture || t->textureWidth <= 0 || t->textureHeight <= 0) {
            t->width = static_cast<int16_t>(width);
            t->height = static_cast<int16_t>(height);
            // The size of one texel in texture coordinates, 0.00390625 for a width of 256; a width
            // of 0 gives 0 instead of a division by zero.
            t->texelW = width ? 1.0f / static_cast<float>(width) : 0.0f;
            t->texelH = height ? 1.0f / static_cast<float>(height) : 0.0f;
        } else if (mips != 0) {
            // Mipmaps are requested only here, where the image exists and gave its own size.
            t->pTexture->flags |= TEX_WANTS_MIPS;
            t->pTexture->mipCount = static_cast<int>(mips);
        }
    }
    // This has to follow the texture loop, because it looks up the ids stored there.
    if (g_TPageChunkLength != 0) {
        ChunkView tpag(f, g_TPageChunkOffset, g_TPageChunkLength);
        const uint32_t pages = tpag.Count(0, "texture-page list");
        for (uint32_t i = 0; i < pages; ++i) {
            uint8_t* entry = f.At(tpag.Word(1 + i), sizeof(ZVTPageEntry), "texture-page entry");
            if (!entry) continue;
            ZVTPageEntry e;
            // The entry is copied out and back instead of being used in place, so its alignment in
            // the file does not matter.
            std::memcpy(&e, entry, sizeof e);
            // An entry naming a texture outside the list is neither rewritten nor registered.
            if (e.texture < 0 || e.texture >= g_NumZVTextures) {
                dbg_csol.Output("what!!!!\n");
                continue;
            }
            // The list position gives way to the texture id: position 2 becomes 7 if that texture
            // got id 7. A second run over the same bytes would take the 7 for a position.
            e.texture = static_cast<int16_t>(g_ZVTextures[static_cast<size_t>(e.texture)] & 0xFFFF);
            std::memcpy(entry, &e, sizeof e);
            TexturePageEntry_Register(entry);
        }
    }
    // Left to the end, when the texture ids and page entries have been settled.
    TextureGroupInfo_RemapIndices();
    TextureGroupInfo_UpdateTextureGroupIDs();
}

void GameData_Reset() {
    // The tags, the UI layers and the shader records loaded from the file
    // point into it: a name looked up after the file is gone would be read
    // from freed memory.
    FINALIZE_TagManager();
    UILayers_Unload();
    Shader_FreeAll();
    g_pZVHeader = nullptr;
    g_wadVersion = 0;
    g_DebugBuild = 0;
    g_pZuvoConfig = "Default";
    g_pGameProjectName = "";
    g_pGameDisplayName = nullptr;
    g_IDE_Version = 3;
    g_FunctionClassifications = ~0ull;
    g_LicensedTargets = 0;
    g_SteamAppId = 0;
    g_DebuggerServerPort = 6502;
    g_RoomOrderCount = 0;
    g_pRoomOrder = nullptr;
    g_fCompiledToVM = false;
    // Clearing a vector does not null the public pointer into its storage, so the pointers and
    // counts below must be reset along with it.
    g_codeList.clear();
    g_stringList.clear();
    g_featureList.clear();
    g_ppZVCode = nullptr;
    g_ppZVString = nullptr;
    g_ZVStringCount = 0;
    g_ppVariables = nullptr;
    g_VariableCount = 0;
    g_numGlobalScripts = g_numGameEndScripts = g_numFeatureFlags = 0;
    g_pGlobalScripts = g_pGameEndScripts = nullptr;
    g_ppFeatureFlags = nullptr;
    g_ZVTextures.clear();
    g_NumZVTextures = 0;
    // Stale ranges would make the next load read pages from, or check use chains against, the
    // previous file's offsets.
    g_TPageChunkOffset = g_TPageChunkLength = 0;
    g_codeChunkOffset = g_codeChunkLength = 0;
    g_WadGameSpeed = 0;
}
