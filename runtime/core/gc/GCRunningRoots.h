// The roots of running code: what a collector step taken inside a call (see
// GCPressure.h) must keep alive beyond the collector's own roots, because
// the code on the script thread's stack still holds it.
//
// - Every word of the script thread's native stack, from the step's own
//   frame to the mark of the code that entered the scripts (or the stack's
//   base where none is set: ScriptStackMark.h), and its callee-saved
//   registers (spilled onto the stack before the scan), is taken as a
//   possible reference: a word that points at or into a live collectable
//   object, or at or into the record of a live array, keeps that object (the
//   array's holder) alive.
//   The scan is conservative: a number that happens to look like such an
//   address only keeps garbage one collection longer. Objects never move in
//   memory (compaction moves slot indices only), so nothing found this way
//   has to be pinned.
// - Blocks of values kept off the stack by native code while it calls
//   further (a compiled script's own copy of more than a few arguments, any
//   std::vector of values, the value an exception carries) are allocated
//   through GC_AllocNativeValues and scanned the same way while they exist.
// - The context stack (the containers compiled code is storing into).
// Values native code keeps anywhere else (a raw object pointer in a heap
// container, a value in a cell of its own) are not seen: such code holds
// pressure steps off (GCPressureHold) while it makes objects.
//
// Invariants.
// - GC_ObjectAt never reads memory that is not a live block of the runtime's
//   pools or an object (or array record) whose memory is indexed: it answers
//   only for objects whose slot table entry is that very object, so an
//   object already freed, parked on a free list or not yet registered is
//   never reported.
// - Objects whose memory is not a block of the pools (made before the pools
//   were set up, with the program's own allocator, or larger than the
//   largest pool) are in the address index from their construction to their
//   destruction; only their exact address (or their array record's) is
//   recognised.
#pragma once

#include <cstddef>
#include <cstdint>

class ZVObjectBase;

// The live collectable object that `word` refers to, as above, or null.
ZVObjectBase* GC_ObjectAt(uintptr_t word);

// Calls `visit` with every live object the running code may hold (the native
// stack and registers of the calling thread, the registered blocks of values
// and the context stack); an object may be visited more than once. Only on
// the script (main) thread.
using GCRootVisitor = void (*)(ZVObjectBase* obj);
void GC_VisitRunningCodeRoots(GCRootVisitor visit);

// Blocks of values kept off the stack: scanned while they exist. Thread-safe;
// GC_FreeNativeValues(nullptr) does nothing.
void* GC_AllocNativeValues(size_t bytes);
void GC_FreeNativeValues(void* block);

// The address index of object memory that is not a pool block (see above).
// Called by the object base's constructor and destructor, and for the record
// of an array holder; cheap for pool memory (one table read).
void GC_IndexObjectMemory(const void* memory);
void GC_IndexArrayRecord(const void* record);
void GC_UnindexObjectMemory(const void* memory);
