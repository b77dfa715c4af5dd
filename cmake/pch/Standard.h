// The standard headers most sources of the runtime include, precompiled once
// per library (KESTOVA_PCH): parsing them is most of a source's compile time.
// Only the standard library: a project header here would let a source use it
// without including it, which the layer check could not see.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
