// The gpu_* built-ins: blending, depth, stencil, culling, colour mask, fog,
// alpha test and the sampler states of the eight stages, read and changed
// through the pending values of the render state cache (a change reaches the
// device at the next batch flush); the state stack, the whole state as a
// ds_map and back, the scissor, and the two flush built-ins.
#pragma once

// draw_texture_flush and draw_flush, which the family registers between the
// matrix built-ins and the matrix stack.
void InitDrawFlushFunctions();
// The setters, the getters, the state stack, the state map and the scissor.
void InitGpuStateFunctions();

// The script's blend equation values and the cache's, both ways.
int BlendEquationToState(int script);
int BlendEquationFromState(int state);
