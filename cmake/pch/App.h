// The application's precompiled headers: the standard ones and the tables
// almost every routine of the application includes. Nothing that declares
// names at namespace scope that a source's own `using namespace` could make
// ambiguous (the object and room indices stay out).
#pragma once

#include "cmake/pch/Standard.h"

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
