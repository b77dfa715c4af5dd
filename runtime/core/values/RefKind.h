// Typed references: the tag table that names what a reference's id indexes
// (assets, data structures, run-time instances and handles).
#pragma once

#include <cstdint>

struct RefNameEntry {
    const char* name;
    uint32_t tag;
};

// The 32 tags in lookup order.
extern const RefNameEntry g_name2ref[32];

// The name of the first row with that tag, or "unknown".
const char* RefName(uint32_t tag);
// The tag of the first row whose name is byte-equal to `name`, or 0xFFFFFFFF.
uint32_t Name2Ref(const char* name);
