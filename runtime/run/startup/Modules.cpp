// The installed module table and the phases that walk it.
#include "runtime/run/startup/Modules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"

namespace {

std::span<const KestovaModule> g_table;
// The row found last: the frame asks for the same row by the same name
// constant every frame (the particles' deferred changes), which needs no
// walk of the table comparing names. A row of the installed table only.
const KestovaModule* g_lastFound = nullptr;

// The families of built-in functions in registration order: the start-up
// console's label and the row that registers them.
struct Family {
    const char* label;
    const char* row;
    const char* alsoRow = nullptr;  // a second module registering under the same label
};
constexpr Family kFamilies[] = {
    {"Game..", "GameFunctions"},
    {"Math..", "MathFunctions"},
    {"Graphic..", "GraphicFunctions"},
    {"File..", "FileFunctions"},
    {"Resource..", "ResourceFunctions"},
    {"Interaction..", "InteractionFunctions"},
    {"3D..", "3DFunctions"},
    {"Particle..", "ParticleFunctions"},
    // The language constructs' internal built-ins ("@@...@@", typeof, $PRINT)
    // register with the miscellaneous family.
    {"Misc..", "MiscFunctions"},
    {"Time..", "TimeFunctions"},
    {"DS..", "DataStructureFunctions"},
    {"Sound..", "SoundFunctions"},
    {"Physics..", "PhysicsFunctions"},
    {"Gamepad..", "GamepadFunctions"},
    {"Buffers..", "BufferFunctions"},
    {"Networking..", "NetworkingFunctions"},
    {"Shaders..", "ShaderFunctions"},
    // The layer built-ins register with the platform family.
    {"Zuvo..", "ZuvoFunctions", "LayerFunctions"},
    // The live-wallpaper built-ins are the last family.
    {"Multiplayer..", "MultiplayerFunctions", module::kWallpaper},
};

// The built-in variable rows: instance rows and then global rows, each in this order.
constexpr const char* kVariableRows[] = {module::kBuiltinVariables, module::kPlatformVariables, module::kRollback,
                                         module::kWallpaper};

// Every row start-up names somewhere.
constexpr const char* kNamedRows[] = {
    module::kSupportFile,    module::kGraphicsDraw,
    module::kCodeConstant,   module::kGraphicsWindow,
    module::kParticleMain,   module::kPath,
    module::kScore,          module::kGestures,
    module::kZuvo,           module::kNetworking,
    module::kSequenceMain,   module::kMotionGrid,
    module::kSpriteClass,    module::kSpriteMain,
    module::kVertexFormats,  module::kGraphicsDisplay,
    module::kTileset,        module::kGraphicsTexture,
    module::kFontMain,       module::kGraphicsText,
    module::kFunctionFile,   module::kYoga,
    module::kAudio,          module::kDevice,
    module::kDataStructures, module::kGamepad,
    module::kTags,           module::kShaders,
    module::kTextureGroups,  module::kParticles,
    module::kEffects,        module::kUILayers,
    module::kAnimCurves,     module::kInterpreter,
};

[[noreturn]] void Refuse(const char* what, const char* name) {
    std::fprintf(stderr, "module table: %s \"%s\"\n", what, name);
    std::abort();
}

void RequireRow(std::span<const KestovaModule> table, const char* name) {
    for (const KestovaModule& m : table)
        if (std::strcmp(m.name, name) == 0) return;
    Refuse("has no row", name);
}

}  // namespace

void Modules_Install(std::span<const KestovaModule> table) {
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            if (std::strcmp(table[i].name, table[j].name) == 0) Refuse("names a row twice:", table[i].name);
    for (const char* name : kNamedRows) RequireRow(table, name);
    for (const Family& f : kFamilies) RequireRow(table, f.row);
    for (const char* name : kVariableRows) RequireRow(table, name);
    g_table = table;
    g_lastFound = nullptr;
    std::vector<BuiltinVariableRegistrar> instanceRows, globalRows;
    for (const char* name : kVariableRows) {
        const KestovaModule* m = Modules_Find(name);
        if (m->instanceVariables) instanceRows.push_back(m->instanceVariables);
        if (m->globalVariables) globalRows.push_back(m->globalVariables);
    }
    Variable_BuiltIn_SetRegistrars(std::move(instanceRows), std::move(globalRows));
    for (const KestovaModule& m : g_table)
        if (m.link) m.link();
}

void Modules_Uninstall() {
    g_table = {};
    g_lastFound = nullptr;
    Variable_BuiltIn_SetRegistrars({}, {});
}

std::span<const KestovaModule> Modules_Table() { return g_table; }

const KestovaModule* Modules_Find(const char* name) {
    // The same text at the same address as the row's own name: that row
    // (a caller's buffer at another address is compared as text).
    if (g_lastFound && g_lastFound->name == name) return g_lastFound;
    for (const KestovaModule& m : g_table)
        if (m.name == name || std::strcmp(m.name, name) == 0) return g_lastFound = &m;
    return nullptr;
}

void Modules_Call(const char* name, ModuleStep step) {
    const KestovaModule* m = Modules_Find(name);
    if (m && m->*step) (m->*step)();
}

void Modules_RegisterFunctions() {
    for (const Family& f : kFamilies) {
        init_csol.Output("%s", f.label);
        for (const char* row : {f.row, f.alsoRow}) {
            const KestovaModule* m = row ? Modules_Find(row) : nullptr;
            if (!m) continue;
            if (m->functions) m->functions();
            if (m->moreFunctions) m->moreFunctions();
        }
    }
    init_csol.Output("Fini\n");
}

void Modules_StartEarly() {
    for (const KestovaModule& m : g_table)
        if (m.startEarly) m.startEarly();
}

bool Modules_Prepare(const char* name) {
    const KestovaModule* m = Modules_Find(name);
    return !m || !m->prepare || m->prepare();
}

ChunkLoaderFn Modules_ChunkLoader(const char* tag) {
    for (const KestovaModule& m : g_table)
        for (const ModuleChunk& c : m.chunks)
            if (std::strncmp(c.tag, tag, 4) == 0) return c.load;
    return nullptr;
}
