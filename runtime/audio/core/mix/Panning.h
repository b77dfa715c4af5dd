// The per-period gains of a source: the listener-space transform, the eight
// distance models, the cone, the doppler shift and the panning over the
// device's table, with an ambient share that spreads a source near the
// listener over every speaker. Runs on the render thread under the context
// lock and changes nothing but the parameters it writes.
#pragma once

#include "runtime/audio/core/sources/Source.h"

struct ALCcontext_struct;
struct ALCdevice_struct;

// `gain` is the source's target gain; with `pan` false every slot takes the
// plain gain.
void calcSourceParams(const ALsource* source, const ALCcontext_struct* context, const ALCdevice_struct* device,
                      float gain, SMixingParams* params, bool pan);
// A simpler form without distance and cone (not used by the mix): it writes
// the source's current parameters.
void calcNonAttnSourceParams(ALsource* source, const ALCcontext_struct* context, const ALCdevice_struct* device);
// The table row of a direction in listener space (x right, z behind).
int panningRow(float x, float z);
