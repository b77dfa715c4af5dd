// One run of the controller mapping readers over arbitrary bytes.
#include "tools/fuzz/gamepad/FuzzGamepad.h"

#include <cstring>
#include <memory>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/platform/gamepad/GamepadMapping.h"

namespace {

struct MappingFree {
    void operator()(SGamepadMapping* m) const { delete m; }
};
using MappingPtr = std::unique_ptr<SGamepadMapping, MappingFree>;

// ToString hands over a block from MemoryManager, so it is copied and then given back there, not
// to delete or free.
std::string Print(const SGamepadMapping& m) {
    char* text = m.ToString();
    std::string printed(text);
    MemoryManager::Free(text);
    return printed;
}

// A printed mapping reads back as the same mapping: every control, the
// platform, the GUID and the name.
void CheckRoundTrip(const SGamepadMapping& first) {
    const std::string printed = Print(first);
    MappingPtr again(SGamepadMapping::CreateFromString(printed.c_str()));
    if (!again) __builtin_trap();
    // Equal prints alone would not show a field that ToString leaves out, since both prints would
    // lack it; the field checks below catch that.
    if (Print(*again) != printed) __builtin_trap();
    if (again->platform != first.platform) __builtin_trap();
    if (std::strcmp(again->guid, first.guid) != 0 || std::strcmp(again->name, first.name) != 0) __builtin_trap();
    for (int id = 0; id < GP_CONTROL_COUNT; ++id) {
        const SGamepadEntry& a = first.entries[id];
        const SGamepadEntry& b = again->entries[id];
        if (a.type != b.type) __builtin_trap();
        // An unmapped control has to agree only in its type; whatever its other fields hold is
        // ignored.
        if (a.type == GP_ENTRY_UNMAPPED) continue;
        if (a.index != b.index || a.modifiers != b.modifiers) __builtin_trap();
        if (a.type == GP_ENTRY_HAT && a.hatMask != b.hatMask) __builtin_trap();
    }
}

}  // namespace

int FuzzGamepadOnce(const uint8_t* data, size_t size) {
    static const bool s_quiet = (g_fInhibitDefaultOutput = true);
    (void)s_quiet;
    // Inputs over 65536 bytes are skipped, which also keeps the cast to int below in range.
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int mapping = 0;
    if (MappingPtr m{SGamepadMapping::CreateFromString(text.c_str())}) {
        CheckRoundTrip(*m);
        mapping = 1;
    }
    // Unlike the string reader, this one gets the raw bytes with their length, so a zero byte does
    // not cut the input short.
    SGamepadMapping::CreateFromFileAsString(data, static_cast<int>(size));
    // These mappings belong to the database list, so they are only borrowed here and must be
    // checked before FreeDatabase, which also keeps one input's entries from reaching the next.
    for (SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->next) CheckRoundTrip(*m);
    SGamepadMapping::FreeDatabase();
    return mapping;
}
