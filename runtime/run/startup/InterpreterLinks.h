// What the bytecode interpreter of the core reaches above it: variables
// through instance targets, the instances a `with` walks, the game data's
// string table and whether the game runs. Installed by the module table.
#pragma once

void Interpreter_Link();
