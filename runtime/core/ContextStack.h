// The context stack: the objects compiled code is currently storing values
// into; its top is the container the collector's write barrier records.
#pragma once

#include <cstdint>

class ZVObjectBase;

extern ZVObjectBase** g_ContextStack;
extern int32_t g_ContextStackTop;
extern int32_t g_ContextStackMax;

// Pushes only while the collector is on.
void PushContextStack(ZVObjectBase* obj);
// Pops n entries, never below empty.
void PopContextStack(int n);
// The top object, or null when the stack is empty.
ZVObjectBase* GetContextStackTop();
