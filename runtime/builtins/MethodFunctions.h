// The method built-in: `method` turns a function index or a script method
// into a method value, bound to a struct or an instance, or unbound.
#pragma once

#include "runtime/core/code/Methods.h"
#include "runtime/core/values/RValue.h"

class CInstance;

// `method` (target, function): target undefined gives an unbound method, a
// struct binds to it, anything else is an instance designator; function is a
// built-in, script or extension index, or a method whose script is rebound.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
