// The interpreter's access to the world and to the loaded game data.
#include "runtime/run/startup/InterpreterLinks.h"

#include <cstring>

#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Instance.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/VariableTargets.h"

namespace {

bool GetValue(int target, int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment) {
    return Variable_GetValue(target, slot, arrayIndex, result, prepareArray, forAssignment);
}

bool SetValue(int target, int slot, int arrayIndex, RValue* value) {
    return Variable_SetValue(target, slot, arrayIndex, value);
}

// The active instances of a `with` over `code`, in collection order; -1 when
// the code names no object at all. The iterator can meet an instance twice
// (in its object's list and among those changing object this step): met
// again it moves to the end of the handled list, and is counted once.
int GatherWithTargets(int code, CInstance* self, CInstance* other) {
    int n = 0;
    for (WithObjIterator it(code, self, other, false); *it; it.Next()) {
        auto* inst = static_cast<CInstance*>(*it);
        if (!inst->IsLive()) continue;
        if (!InstanceHandled(inst)) ++n;
    }
    return n;
}

const char* ConstantString(int index) {
    if (index < 0 || index >= g_ZVStringCount || !g_ppZVString || !g_ppZVString[index]) return nullptr;
    // Each entry is a 32-bit length followed by the text.
    return reinterpret_cast<const char*>(g_ppZVString[index] + 4);
}

bool Running() { return Run_Running; }

bool Wallpaper() { return g_fDoWallpaper; }

}  // namespace

void Interpreter_Link() {
    VMWorldAccess access;
    access.getValue = GetValue;
    access.setValue = SetValue;
    access.objectName = Variable_GetObjectName;
    access.gatherWithTargets = GatherWithTargets;
    access.constantString = ConstantString;
    access.running = Running;
    access.wallpaper = Wallpaper;
    VM_SetWorldAccess(access);
    VM_Install();
}
