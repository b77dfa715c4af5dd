// Native routines called with fewer arguments than they read get undefined
// values for the rest.
#include "runtime/core/code/PaddedCalls.h"

#include <cstring>
#include <vector>

namespace {

// Registered counts are small; a padded call within this many values needs
// no heap.
constexpr int kInlinePaddedValues = 16;

}  // namespace

void CallPaddedSlow(PaddedRoutine routine, int reads, RValue& result, CInstance* self, CInstance* other, int argc,
                    RValue* args) {
    const int passed = argc > 0 ? argc : 0;
    RValue inlineValues[kInlinePaddedValues];
    std::vector<RValue> heapValues;
    RValue* padded = inlineValues;
    if (reads > kInlinePaddedValues) {
        heapValues.resize(static_cast<size_t>(reads));
        padded = heapValues.data();
    }
    // Views of the caller's values, as a direct call hands them: no
    // reference counts move.
    if (passed > 0) std::memcpy(padded, args, sizeof(RValue) * static_cast<size_t>(passed));
    for (int i = passed; i < reads; ++i) SET_UNDEFINED(&padded[i]);
    // Also when the routine raises: the caller releases its arguments from
    // its own slots, and nothing may stay behind in the padding.
    struct WriteBack {
        RValue* padded;
        RValue* args;
        int passed;
        int reads;
        ~WriteBack() {
            if (passed > 0) std::memcpy(args, padded, sizeof(RValue) * static_cast<size_t>(passed));
            for (int i = passed; i < reads; ++i) FREE_RValue(&padded[i]);
        }
    } writeBack{padded, args, passed, reads};
    routine(result, self, other, argc, padded);
}
