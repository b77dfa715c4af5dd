// The texts the flat interface reports its failures with, each with its
// code, so that every function words the same failure the same way.
#pragma once

#include "runtime/audio/zval/Result.h"

namespace zval::fail {

inline zval_result_t NullArgument() { return error::set(ZVAL_RESULT_NULL_ARGUMENT, "A given parameter was nullptr\n"); }
inline zval_result_t NoAsset() {
    return error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio asset\n");
}
inline zval_result_t NoVoice() {
    return error::set(ZVAL_RESULT_NO_SUCH_VOICE, "Index did not map to an existing sound instance\n");
}
inline zval_result_t VoiceWithoutSound() {
    return error::set(ZVAL_RESULT_FAILED, "Sound instance did not map to a valid audio asset\n");
}
inline zval_result_t NoGroup() {
    return error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio group\n");
}
inline zval_result_t NoSyncGroup() {
    return error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio sync group\n");
}
inline zval_result_t QueueNoLoops() {
    return error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Audio queues do not support looping operations\n");
}

inline zval_result_t NoMixer() {
    return error::set(ZVAL_RESULT_NOT_INITIALISED, "Audio mixer has not been initialised\n");
}
inline zval_result_t NoBus() {
    return error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Handle did not map to an existing audio bus\n");
}

}  // namespace zval::fail
