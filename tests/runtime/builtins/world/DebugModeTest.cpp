// The debug mode switches the families with checking and plain variants:
// the grid accessors and the vertex writers follow it both ways.
#include <gtest/gtest.h>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/drawing/VertexBufferFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/run/startup/Startup.h"

namespace {

BuiltinFn Routine(const char* name) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id >= 0 ? the_functions[id].f_routine : nullptr;
}

TEST(DebugMode, SwitchesTheGridAccessorsAndTheVertexWriters) {
    FINALIZE_Code_Function();
    InitDataStructuresFunctions();
    InitBufferVertexFunctions();
    const BuiltinFn vertexDebug = Routine("vertex_position");
    SetDebugMode(false);
    EXPECT_EQ(Routine("ds_grid_set"), &F_DsGridSetRelease);
    EXPECT_NE(Routine("vertex_position"), vertexDebug);
    SetDebugMode(true);
    EXPECT_EQ(Routine("ds_grid_set"), &F_DsGridSetDebug);
    EXPECT_EQ(Routine("vertex_position"), vertexDebug);
    FINALIZE_Code_Function();
}

}  // namespace
