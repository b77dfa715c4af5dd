// Feeds one byte string to the rollback state reader: as a managed-instance
// block loaded into a fresh room (without and with an instance id list), as
// detached diagnostic copies, and as one preference value. Used by the
// fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes what the reader needs when nothing else did: the variable registry,
// the internal object and a managed object (the fuzzer's entry calls it).
void FuzzRollbackStateSetUp();
// The first byte chooses the reader; the rest is the state. Returns 1 when
// the reader accepted the bytes, 0 when it refused them (a script error
// raised by the reader counts as a refusal). Leaves a fresh, empty running room.
int FuzzRollbackStateOnce(const uint8_t* data, size_t size);
