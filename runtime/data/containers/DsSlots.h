// Slot storage shared by the sequence containers: arrays of values from the
// memory manager whose new slots read as the number 0.
#pragma once

#include <cstdint>

struct RValue;
class DS_GCProxy;

// Resizes the slot array to `capacity` slots (zero bytes in the new ones);
// false, with the array unchanged, when it cannot be had. The caller has
// released the slots that a smaller array drops.
bool DsResizeSlots(RValue*& items, int64_t capacity);
// Releases slots [from, to) and leaves them undefined.
void DsReleaseSlots(RValue* items, int from, int to);
// Stores a copy of value into slot, the proxy (when there is one) on the
// collector's context stack meanwhile; the proxy is made first when the value
// is collectable and the container has none.
// Moves a slot's value into out (out's old value released first; a null out
// just releases it) and leaves the slot the number 0. What a container hands
// out this way it no longer holds: its spent slots lie outside the live range
// the collector marks, so a reference left there would outlive the object.
void DsTakeSlot(RValue* slot, RValue* out);
void DsStoreSlot(RValue* slot, const RValue* value, DS_GCProxy*& proxy, int proxyKind, void* container);
