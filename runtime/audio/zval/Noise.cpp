#include "runtime/audio/zval/Noise.h"

int32_t g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
uint32_t g_GlobalListenerMask = 1;
