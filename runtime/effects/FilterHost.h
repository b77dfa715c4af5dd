// The filter host: the host object of a filter effect instance. Its members
// carry the filter's parameter values (written by the effect instance) and
// its native methods answer the effect events; "layer_end" runs the filter's
// shader over the pixels, either over everything drawn so far into the
// current target (the default mode) or, with "ktAffectsSingleLayerOnly"
// set, over only what the layer drew into a temporary surface taken at
// "layer_begin" and blended back onto the target.
//
// Invariants: the three handle arrays hold one entry per parameter of the
// definition (or are empty without a shader or definition); the temporary
// surface is -1 outside a layer's begin and end in single-layer mode.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/graphics/Matrix.h"

struct EffectInfo;
struct GCContext;

// The common uniforms every filter shader may declare, in handle order.
enum eFilterUniform : int {
    FILTER_UNIFORM_VTIME = 0,
    FILTER_UNIFORM_PTIME = 1,
    FILTER_UNIFORM_SURFACE_DIMENSIONS = 2,
    FILTER_UNIFORM_SURFACE_TEXEL_SIZE = 3,
    FILTER_UNIFORM_CAM_OFFSET = 4,
    FILTER_UNIFORM_PREMULTIPLY_ALPHA = 5,
    FILTER_UNIFORM_COUNT = 6,
};

class CFilterHost : public ZVObjectBase {
public:
    CFilterHost(int32_t shader, const EffectInfo* info);
    ~CFilterHost() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

    void GetCommonShaderConstants();
    void GetCustomShaderConstants();

    // The event methods' work.
    void Cleanup();
    void Step();
    void RoomStart();
    void RoomEnd();
    void LayerBegin(int32_t layerID);
    void LayerEnd(int32_t layerID);

    // Seconds of elapsed time, as the shader sees them.
    double ElapsedSeconds() const { return double(m_elapsed) / 1000000.0; }

    int32_t m_shader;
    const EffectInfo* m_pInfo;
    int32_t m_tempSurface = -1;
    int64_t m_startTime = -1;  // microseconds, at the first "step"
    int64_t m_elapsed = 0;     // microseconds between the first and the latest "step"
    int32_t m_commonHandles[FILTER_UNIFORM_COUNT];
    std::vector<int32_t> m_paramHandles;  // a sampler's stage, else its uniform handle
    std::vector<int32_t> m_dimensionHandles;
    std::vector<int32_t> m_texelSizeHandles;
    zvMatrix m_savedWorld, m_savedView, m_savedProjection;

private:
    bool SingleLayer();
    void SetParameterUniforms();
};

// The value a float parameter sends, time-modulated: with a modulation c > 0
// and a value v other than 0, the phase of t seconds in the period c / |v|
// (from 0 up to just under 1), negated for a negative v; else v itself.
double FilterTimeModulated(double value, double modulation, double seconds);
