// Objects the collector never frees because they hold no slot of its table
// (made off the main thread, or when the table could not grow): their owner
// deletes them. Before it does, the collector must let go of every mention
// of them it may still hold, or a later step would reach freed memory.
#pragma once

class ZVObjectBase;

// Drops the stores recorded off the main thread that name `obj` and removes
// it from the root maps; call it right before the owner deletes `obj`.
void GC_ForgetUncollected(ZVObjectBase* obj);
