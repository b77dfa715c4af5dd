// The web service's precompiled headers: the standard ones and the JSON
// library its actions share.
#pragma once

#include <nlohmann/json.hpp>

#include "cmake/pch/Standard.h"
