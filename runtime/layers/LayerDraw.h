// The layer walk of room drawing: every visible layer of the running room
// drawn element by element, the draw events run over the same layers, the
// layers' begin and end scripts, effect methods and shaders, and the drawers
// of the simple element kinds.
#pragma once

#include <cstdint>

struct RValue;
class CLayer;
struct CLayerElementBase;
struct CLayerTilemapElement;
struct CLayerSequenceElement;
struct CLayerParticleElement;

// What the layer walk reaches in subsystems built above or beside it
// (effects, particles, tilemaps, sequences, UI layers). Every entry may be
// null: that kind of work is then skipped.
struct LayerDrawHooks {
    // Calls method "layer_begin" or "layer_end" of the effect the value names,
    // with the layer id as its one argument; false when the value names no effect.
    bool (*callEffect)(const RValue* effect, const char* method, int32_t layerID) = nullptr;
    // Draws a particle system with its own matrix as the world matrix when it
    // exists and draws itself automatically.
    void (*drawParticleSystem)(int32_t systemID, uint32_t colour, float alpha) = nullptr;
    void (*drawTilemap)(const float* rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                        float depth) = nullptr;
    void (*drawSequence)(const float* rect, CLayer* layer, CLayerSequenceElement* element) = nullptr;
    // Lays out the UI layers of a draw space inside the rectangle.
    void (*layoutUILayers)(const float* rect, int32_t space) = nullptr;
};
void LayerDraw_SetHooks(const LayerDrawHooks& hooks);
const LayerDrawHooks& LayerDraw_Hooks();

// Draws every visible layer whose draw space shares a bit with the mask.
void DrawRoomLayers(const float* rect, int32_t spaceMask);
// Runs a draw event for the instances on visible layers whose draw space
// shares a bit with the mask.
void ExecuteDrawEvent(const float* rect, int32_t type, int32_t number, int32_t spaceMask);
// The Pre-Draw form: every visible layer, and the window cleared once to the
// window colour before the first event runs when clearFirst; whether it cleared.
bool ExecutePreDrawEvent(const float* rect, int32_t type, int32_t number, bool clearFirst);
void ExecuteLayerScript(int32_t layerID, RValue* script, int32_t type, int32_t number);
void ExecuteEffectFunction(CLayer* layer, const char* method, int32_t type, int32_t number);
void SetLayerShader(int32_t shaderID);
void ResetLayerShader(int32_t shaderID);

void DrawLayerBackgroundElement(const float* rect, CLayer* layer, CLayerElementBase* element);
void DrawLayerInstanceElement(const float* rect, CLayer* layer, CLayerElementBase* element);
void DrawLayerOldTilemapElement(const float* rect, CLayer* layer, CLayerElementBase* element);
void DrawLayerSpriteElement(const float* rect, CLayer* layer, CLayerElementBase* element);
void DrawLayerParticleElement(const float* rect, CLayer* layer, CLayerElementBase* element);
void DrawLayerTileElement(const float* rect, CLayer* layer, CLayerElementBase* element);

// Scissor changes made for clipped elements (statistics).
extern int64_t g_LayerScissorChanges;

// Back to the start: hooks, statistics and the layer script instance (tests).
void LayerDraw_ResetForTest();
