// Test support: the per-frame string arena full, so that its next request
// needs a spill block; with blocks above a megabyte refused, that block
// (half as much again as a two-megabyte target) cannot be had. The arena
// is emptied and its target put back when the guard ends.
#pragma once

#include <cstddef>

#include "runtime/core/values/StringNursery.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"

class FullNursery {
public:
    FullNursery() : m_target(g_nStringNurseryTargetSize) {
        NurseryReset();
        NurseryAlloc(g_nStringNurseryFree);
        g_nStringNurseryTargetSize = 2 * kOneMegabyte;
    }
    ~FullNursery() {
        g_nStringNurseryTargetSize = m_target;
        NurseryReset();
    }
    FullNursery(const FullNursery&) = delete;
    FullNursery& operator=(const FullNursery&) = delete;

private:
    size_t m_target;
};
