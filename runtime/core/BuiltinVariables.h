// The built-in variable table: names backed by native getters and setters,
// with small dense ids below 100,000 handed out in registration order.
#pragma once

struct RValue;
class CInstance;

using BuiltinVarFn = bool (*)(CInstance* self, int arrayIndex, RValue* value);

struct RBuiltinVar {
    const char* f_name = nullptr;
    BuiltinVarFn getter = nullptr;
    BuiltinVarFn setter = nullptr;
    unsigned char canSet = 0;
};

// Registers a built-in variable; returns its id, or -1 when the name is taken or the table is full.
int Variable_BuiltIn_Add(const char* name, BuiltinVarFn getter, BuiltinVarFn setter);
// The id of a built-in variable's name, or -1.
int Variable_BuiltIn_Find(const char* name);
// The name of a built-in id, or null.
const char* Variable_BuiltIn_Find_Name(int id);
extern int builtin_numb;
// Empties the table (shut-down and tests).
void Variable_BuiltIn_Clear();
