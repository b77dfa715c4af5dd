// The application's precompiled headers: the standard ones and the tables
// almost every routine of the application includes.
#pragma once

#include "cmake/pch/Standard.h"

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
