// Mapping strings: parsing, printing and the database.
#include "runtime/platform/gamepad/GamepadMapping.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/FileHelpers.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/services/PlatformNumber.h"

// Turns mapping strings into SGamepadMapping objects and back, and keeps the accepted ones in one
// process-wide linked list. A string goes through CreateFromString, which looks up each key in
// this table and hands the value to ParseValue; AddToDatabase then puts the result at the list's
// head. The file and start-up loaders feed that same path one string at a time, so later sources
// end up in front of earlier ones. ToString uses a control id directly as a row number here, so
// the rows must stay in the order of eGPUserId. The list has no lock, and FreeDatabase ends the
// life of all it holds.
const SGPName2Id g_GPName2Id[GP_CONTROL_COUNT + 1] = {
    {"a", GP_A},
    {"b", GP_B},
    {"x", GP_X},
    {"y", GP_Y},
    {"leftshoulder", GP_LEFTSHOULDER},
    {"rightshoulder", GP_RIGHTSHOULDER},
    {"lefttrigger", GP_LEFTTRIGGER},
    {"righttrigger", GP_RIGHTTRIGGER},
    {"guide", GP_GUIDE},
    {"start", GP_START},
    {"leftstick", GP_LEFTSTICK},
    {"rightstick", GP_RIGHTSTICK},
    {"dpup", GP_DPUP},
    {"dpdown", GP_DPDOWN},
    {"dpleft", GP_DPLEFT},
    {"dpright", GP_DPRIGHT},
    {"leftx", GP_LEFTX},
    {"+leftx", GP_LEFTX_POS},
    {"-leftx", GP_LEFTX_NEG},
    {"lefty", GP_LEFTY},
    {"+lefty", GP_LEFTY_POS},
    {"-lefty", GP_LEFTY_NEG},
    {"rightx", GP_RIGHTX},
    {"+rightx", GP_RIGHTX_POS},
    {"-rightx", GP_RIGHTX_NEG},
    {"righty", GP_RIGHTY},
    {"+righty", GP_RIGHTY_POS},
    {"-righty", GP_RIGHTY_NEG},
    {"back", GP_BACK},
    {"misc1", GP_MISC1},
    {"misc2", GP_MISC2},
    {"misc3", GP_MISC3},
    {"misc4", GP_MISC4},
    {"paddle1", GP_PADDLE1},
    {"paddle2", GP_PADDLE2},
    {"paddle3", GP_PADDLE3},
    {"paddle4", GP_PADDLE4},
    {"touchpad", GP_TOUCHPAD},
    {"misc5", GP_MISC5},
    {"misc6", GP_MISC6},
    {nullptr, GP_CONTROL_COUNT},
};

// Head of the chain linked through `next`; null means an empty database. The list owns its
// mappings, so a pointer taken from it is dead after FreeDatabase.
SGamepadMapping* SGamepadMapping::s_pGPDatabaseEntries = nullptr;

namespace {

// Makes a terminated copy that the caller owns. It comes from ZV_ALLOC because the destructor and
// the callers of ToString release such texts with MemoryManager::Free. Empty text still gives a
// one-byte buffer holding just the terminator, not null.
char* Copy(std::string_view text) {
    char* p = static_cast<char*>(ZV_ALLOC(text.size() + 1));
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return p;
}

// The lengths are compared first, so a mere prefix does not match: "left" is not "leftx". It also
// keeps strncasecmp inside `a`, which is a slice of a longer text without a terminator of its own.
bool EqualsIgnoringCase(std::string_view a, const char* b) {
    return std::strlen(b) == a.size() && strncasecmp(a.data(), b, a.size()) == 0;
}

// The run of decimal digits at `at` (leading blanks and one sign allowed);
// `end` is left behind the digits. No digits give 0.
int32_t Number(std::string_view text, size_t at, size_t* end) {
    size_t i = at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t n = 0;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits past the int32_t range are still consumed but no longer added, so the 64-bit sum
        // cannot overflow. For "99999999999" n stops at 9999999999 after ten digits and is cut to
        // 2147483647 below.
        if (n < INT32_MAX) n = n * 10 + (text[i] - '0');
        ++i;
    }
    // Without a digit, blanks and a sign that were passed over are given back, so `end` equals
    // `at`.
    if (i == digits) i = at;
    if (end) *end = i;
    if (n > INT32_MAX) n = INT32_MAX;
    return int32_t(negative ? -n : n);
}

// An unknown word counts as Windows, the same fallback PlatformWord uses for numbers it has no
// word for.
int32_t PlatformOf(std::string_view value) {
    if (EqualsIgnoringCase(value, "windows")) return GP_PLATFORM_WINDOWS;
    if (EqualsIgnoringCase(value, "mac os x")) return GP_PLATFORM_MACOSX;
    if (EqualsIgnoringCase(value, "linux")) return GP_PLATFORM_LINUX;
    if (EqualsIgnoringCase(value, "android")) return GP_PLATFORM_ANDROID;
    return GP_PLATFORM_WINDOWS;
}

const char* PlatformWord(int32_t platform) {
    switch (platform) {
        case GP_PLATFORM_MACOSX:
            return "Mac OS X";
        case GP_PLATFORM_ANDROID:
            return "android";
        case GP_PLATFORM_LINUX:
            return "linux";
        default:
            return "Windows";
    }
}

// A value such as "b2", "+a4", "a1~" or "h0.4"; false for an unknown letter.
// The number is read whole, so the "~" behind a two-digit axis and the mask
// behind a two-digit hat are found too.
bool ParseValue(std::string_view value, SGamepadEntry* out) {
    // Filled in a local and copied out on success only, so a failed parse leaves `out` untouched.
    // Fields a kind does not use keep their defaults; a button, for example, has hatMask -1.
    SGamepadEntry e;
    e.modifiers = 0;
    size_t i = 0;
    if (i < value.size() && value[i] == '+') {
        e.modifiers |= GP_MOD_POSITIVE;
        ++i;
    } else if (i < value.size() && value[i] == '-') {
        e.modifiers |= GP_MOD_NEGATIVE;
        ++i;
    }
    // An empty value or a lone sign has no letter to read.
    if (i >= value.size()) return false;
    const char letter = value[i++];
    size_t end = i;
    switch (letter) {
        case 'b':
            e.type = GP_ENTRY_BUTTON;
            e.index = Number(value, i, &end);
            break;
        case 'a':
            e.type = GP_ENTRY_AXIS;
            e.index = Number(value, i, &end);
            // `end` stands just behind the number: for "a10~" the index is 10 and value[end] is
            // the "~". Only axes look for this mark.
            if (end < value.size() && value[end] == '~') e.modifiers |= GP_MOD_INVERT;
            break;
        case 'h':
            e.type = GP_ENTRY_HAT;
            e.index = Number(value, i, &end);
            // "h0.4" gives hat 0 with mask 4. A hat without a dot gets mask 0, which differs from
            // the -1 of entries that are no hats.
            e.hatMask = (end < value.size() && value[end] == '.') ? Number(value, end + 1, nullptr) : 0;
            break;
        default:
            return false;
    }
    *out = e;
    return true;
}

// Takes over ownership of the mapping. `next` must be set before the head is replaced, or the rest
// of the list would be lost.
void AddToHead(SGamepadMapping* m) {
    m->databaseFlag = 1;
    m->next = SGamepadMapping::s_pGPDatabaseEntries;
    SGamepadMapping::s_pGPDatabaseEntries = m;
}

}  // namespace

// Linear search that stops at the row with the null name. The length is passed separately because
// the parser hands in a slice of the mapping string, where the key is followed by a colon and not
// by a terminator.
int32_t GamepadControlId(const char* name, int length) {
    const std::string_view key(name, size_t(length));
    for (const SGPName2Id* row = g_GPName2Id; row->name; ++row)
        if (EqualsIgnoringCase(key, row->name)) return row->id;
    return -1;
}

// Copies both texts, so the caller's string may go away afterwards. The lengths allow slices of a
// longer string; for a null pointer the length is ignored and the text is empty. The platform
// starts as the running one and stays so unless the string has a "platform" field. The entries all
// start unmapped.
SGamepadMapping::SGamepadMapping(const char* g, int guidLength, const char* n, int nameLength)
    : guid(Copy(std::string_view(g ? g : "", g ? size_t(guidLength) : 0))),
      name(Copy(std::string_view(n ? n : "", n ? size_t(nameLength) : 0))),
      platform(Zuvo_GetPlatform_DoWork()) {}

// Does not unlink the mapping: one that is still in the database must be taken off the list first,
// as FreeDatabase does.
SGamepadMapping::~SGamepadMapping() {
    MemoryManager::Free(guid);
    MemoryManager::Free(name);
}

SGamepadMapping* SGamepadMapping::CreateFromString(const char* text) {
    if (!text) return nullptr;
    const std::string_view all(text);
    const size_t first = all.find(',');
    if (first == std::string_view::npos) return nullptr;
    const size_t second = all.find(',', first + 1);
    if (second == std::string_view::npos) return nullptr;
    // The name is what lies between the first two commas. In "g,Pad,a:b0" they are at 1 and 5, so
    // the GUID has length 1 and the name starts at 2 with length 5 - 1 - 1 = 3. Either may be
    // empty, and the GUID's form is not checked.
    auto* m = new SGamepadMapping(text, int(first), text + first + 1, int(second - first - 1));

    size_t pos = second + 1;
    while (pos < all.size()) {
        size_t comma = all.find(',', pos);
        if (comma == std::string_view::npos) comma = all.size();
        const std::string_view field = all.substr(pos, comma - pos);
        // Moved on before any `continue` below, so each pass makes progress. After a last field
        // without a comma it lies past the end and stops the loop; a trailing comma leaves it
        // exactly at the end, so no empty field is read.
        pos = comma + 1;
        const size_t colon = field.find(':');
        // A field without a colon, an empty one between two commas included, ends the parse; the
        // mapping keeps what was read up to there. In "a:b0,junk,b:b1" only "a" is mapped.
        if (colon == std::string_view::npos) break;
        const std::string_view key = field.substr(0, colon);
        const std::string_view value = field.substr(colon + 1);
        // Handled ahead of the look-up because "platform" is no control and has no row in the name
        // table.
        if (EqualsIgnoringCase(key, "platform")) {
            m->platform = PlatformOf(value);
            continue;
        }
        if (value.empty()) continue;
        const int32_t id = GamepadControlId(key.data(), int(key.size()));
        // Keys that name no control are skipped without a message, and the fields behind them
        // still count.
        if (id < 0) continue;
        SGamepadEntry entry;
        if (ParseValue(value, &entry)) {
            // A key that occurs twice keeps its last valid value.
            m->entries[id] = entry;
        } else {
            // The slice has no terminator, so %s needs this copy. A bad value costs just its own
            // control; the mapping is still returned.
            const std::string shown(value);
            rel_csol.Output("Unable to parse gamepad mapping value - %s", shown.c_str());
        }
    }
    return m;
}

// Writes the platform first and then the mapped controls in id order, whatever order the parsed
// string had. Each field ends in a comma, the last one too, which CreateFromString accepts, so the
// output can be read back.
char* SGamepadMapping::ToString() const {
    std::string out;
    if (guid) out += guid;
    out += ',';
    if (name) out += name;
    out += ",platform:";
    out += PlatformWord(platform);
    out += ',';
    for (int id = 0; id < GP_CONTROL_COUNT; ++id) {
        const SGamepadEntry& e = entries[id];
        // Unmapped controls must be left out: the switch below would print them as hats.
        if (e.type == GP_ENTRY_UNMAPPED) continue;
        out += g_GPName2Id[id].name;
        out += ':';
        if (e.modifiers & GP_MOD_POSITIVE)
            out += '+';
        else if (e.modifiers & GP_MOD_NEGATIVE)
            out += '-';
        switch (e.type) {
            case GP_ENTRY_BUTTON:
                out += 'b' + std::to_string(e.index);
                break;
            case GP_ENTRY_AXIS:
                out += 'a' + std::to_string(e.index);
                if (e.modifiers & GP_MOD_INVERT) out += '~';
                break;
            default:
                // The mask is always written, so an entry read from "h0" comes out as "h0.0",
                // which parses to the same entry.
                out += 'h' + std::to_string(e.index) + '.' + std::to_string(e.hatMask);
                break;
        }
        out += ',';
    }
    return Copy(out);
}

// Does not look for an existing mapping with the same GUID: adding one twice keeps both, the newer
// nearer the head.
bool SGamepadMapping::AddToDatabase(const char* text) {
    SGamepadMapping* m = CreateFromString(text);
    if (!m) return false;
    AddToHead(m);
    return true;
}

int SGamepadMapping::CreateFromFileAsString(const uint8_t* bytes, int length) {
    if (!bytes || length <= 0) return 0;
    // The bytes come with a length and need not end in a zero, so they are copied into a string
    // before they are searched.
    const std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
    int added = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // Skips a whole run of line ends, so "\r\n" and blank lines make no empty lines. An empty
        // line can thus arise only when the text starts with a line end.
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) pos = text.size();
        // A comment line must have its "#" in the first column.
        if (line.empty() || line[0] == '#') continue;
        if (AddToDatabase(line.c_str()))
            ++added;
        else
            dbg_csol.Output("Unable to parse mapping string - %s\n", line.c_str());
    }
    return added;
}

int SGamepadMapping::CreateFromFile(const char* fileName) {
    if (!fileName || !*fileName) return 0;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    // A file in the save area replaces the bundled one entirely; the two are not merged, and the
    // bundle is not tried when reading the saved file gives null.
    if (LoadSave::SaveFileExists(fileName))
        data = LoadSave::ReadSaveFile(fileName, &size);
    else if (LoadSave::BundleFileExists(fileName))
        data = LoadSave::ReadBundleFile(fileName, &size);
    if (!data) return 0;
    const int added = CreateFromFileAsString(data, int(size));
    // The buffer can go now because each mapping holds its own copies of its texts.
    MemoryManager::Free(data);
    return added;
}

void SGamepadMapping::FreeDatabase() {
    while (SGamepadMapping* m = s_pGPDatabaseEntries) {
        // The head moves on before the delete because `next` lies inside the mapping being freed.
        // The loop leaves the head null, so the database can be filled again.
        s_pGPDatabaseEntries = m->next;
        delete m;
    }
}

// The order sets the precedence for a reader who takes the first match from the head: the
// variable, then the file, then the built-in rows. A row that does not parse is reported and the
// rest still load. Calling it again without FreeDatabase adds everything a second time.
void GamepadMapping_FillDatabase() {
    for (int i = 0; i < g_GamepadBuiltinMappingCount; ++i)
        if (!SGamepadMapping::AddToDatabase(g_GamepadBuiltinMappings[i]))
            dbg_csol.Output("Unable to parse mapping string - %s\n", g_GamepadBuiltinMappings[i]);
    SGamepadMapping::CreateFromFile("gamecontrollerdb.txt");
    if (char* value = EnvironmentGetVariable("SDL_GAMECONTROLLERCONFIG")) {
        if (!SGamepadMapping::AddToDatabase(value)) dbg_csol.Output("Unable to parse mapping string - %s\n", value);
        MemoryManager::Free(value);
    }
}
