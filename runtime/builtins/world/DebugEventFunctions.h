// debug_event: the diagnostics command channel (memory figures, resource
// counts, interpreter and collector switches, instance listing).
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

// The break-on-error switch "BreakOnError" sets; nothing on this platform reads it.
extern uint8_t g_ForceBreakOnError;

BuiltinFunction F_DebugEvent;

// Counts of tables whose modules live elsewhere or are not built yet. Each
// reports the entries in use and fills the highest index in use and the
// table's allocated size; a kind without a counter counts 0.
using TableCounter = int (*)(int& highest, int& size);
using PlainCounter = int (*)();
struct ResourceCounterHooks {
    TableCounter audioEmitters = nullptr;
    TableCounter particleSystems = nullptr;
    PlainCounter particleEmitters = nullptr;
    TableCounter particleTypes = nullptr;
    PlainCounter fonts = nullptr;
    // The OpenGL error state (0: none); without it the check finds nothing.
    PlainCounter glError = nullptr;
};
void DebugEvent_SetResourceCounters(const ResourceCounterHooks& hooks);
// The particle family's counters, kept apart from the hooks above (whichever
// link runs first); a counter given here wins over the same one given there.
void DebugEvent_SetParticleCounters(TableCounter systems, PlainCounter emitters, TableCounter types);
