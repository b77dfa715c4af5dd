// Layer effects: the definitions of effect kinds (from the "FEDS" chunk, a
// global "<kind>_info" variable, or a default by name), effect instances
// that scripts hold as structs, and the hosts whose members carry the
// parameter values: a filter host over the kind's shader, or a struct made
// by the kind's constructor script.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/effects/FilterHost.h"

struct GCContext;
struct RValue;
struct RefDynamicArrayOfRValue;

enum : int32_t {
    FX_PARAM_NONE = 0,
    FX_PARAM_FLOAT = 1,
    FX_PARAM_INT = 2,
    FX_PARAM_BOOL = 3,
    FX_PARAM_SAMPLER = 4,
};

enum : int32_t { FX_KIND_NONE = 0, FX_KIND_FILTER = 1, FX_KIND_EFFECT = 2 };

// The raw values of a parameter: 4-byte floats, 4-byte ints, 1-byte bools,
// or sprite names (samplers), `count` of them.
struct EffectValues {
    std::vector<float> f;
    std::vector<int32_t> i;
    std::vector<uint8_t> b;
    std::vector<std::string> s;
    bool empty = true;  // no buffer at all
    void Reset(int32_t type, int32_t count);
};

struct EffectParameterInfo {
    std::string name;
    std::string displayName;
    float timeModulation = 0;
    int32_t type = FX_PARAM_NONE;
    int32_t elements = 0;
    int32_t arraySize = 0;
    EffectValues defaults, minimum, maximum;
    bool repeat = false;
    bool filter = false;
    // elements x max(array size, 1)
    int32_t ValueCount() const { return elements * (arraySize > 1 ? arraySize : 1); }
};

struct EffectInfo {
    bool hasName = false;
    std::string name;
    std::string displayName;
    std::string implementation;  // the shader of a filter, the constructor script of an effect
    int32_t kind = FX_KIND_NONE;
    std::vector<EffectParameterInfo> parameters;

    // Fills a new definition from its JSON text; raises "JSON parse error"
    // for text that does not parse.
    void SetupFromJson(const char* text);
};

class EffectInstance : public ZVObjectBase {
public:
    EffectInstance(ZVObjectBase* host, const EffectInfo* info);
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    void PreFree() override;

    // Writes one host member from raw values (one value, or an array of them).
    void SetParam(const char* name, int32_t type, int32_t count, const EffectValues& values);
    void SetDefaultValues();
    // The host member, or null when the host has none.
    RValue* GetVar(const char* name);
    // A parameter's host member (made undefined when absent); null for any other name.
    RValue* GetParamVar(const char* name);
    // A new struct of every parameter's value; false (result untouched) when
    // there is nothing to show.
    bool GetParamVars(RValue& result);
    // A new array of the parameter names; false when there are none.
    bool GetParamNames(RValue& result);
    bool SetParamVar(const char* name, const RValue* value);
    bool SetParamVars(ZVObjectBase* values);

    const char* KindName() const { return m_pInfo ? m_pInfo->name.c_str() : ""; }

    ZVObjectBase* m_pHost;
    const EffectInfo* m_pInfo;
    int32_t m_id;
    int32_t m_lastStepFrame = -1;
};

class CInstance;
class CLayer;
class CRoom;

class EffectsManager {
public:
    // The definition of a kind (made from a global "<kind>_info" text or by
    // name on first request); never null.
    EffectInfo* GetEffectInfo(const char* name);
    void AddEffectInfo(const char* name, const char* json);
    // A new instance with its host and default values, or null when the kind
    // has no shader or constructor script.
    EffectInstance* CreateNewEffectInstance(const char* name, bool unused);
    static bool IsRValueAnEffect(const RValue* value);
    static ZVObjectBase* GetEffectFromRValue(const RValue* value);
    // Forgets every definition.
    void Clear();

    // Game start: the dummy instance that constructs scripted effects, and
    // the effects of every room's layers. Nothing when already done.
    void Init();
    // Game end: every room's layers lose their effects; the definitions stay.
    void Clean();
    // A layer's effect from its room-data description, or by its name
    // ("effect_..." or "filter_..." layers get the kind "_" + name).
    void SetupLayerEffect(CRoom* room, CLayer* layer);
    void SetupRoomEffects(CRoom* room);
    void SetupEffectInfo();
    void CleanLayerEffect(CRoom* room, CLayer* layer);
    void CleanRoomEffects(CRoom* room);
    void ClearEffectsFromRooms();
    // One step: the layers' requested switches take effect and every enabled
    // effect on a visible layer runs its "step" once, however many layers share it.
    void StepEffectsForRoom(CRoom* room);
    // Runs the named method of the effect of every effect layer of the room.
    void ExecuteEffectEventsForRoom(const char* event, CRoom* room, bool onlyVisible);

    // The pool of temporary surfaces filters draw through. Acquire gives the
    // first free surface of that size that still exists (else a new one) and
    // marks it in use; release marks it free as of this frame; the clean-up
    // (once per step) frees a surface nobody took since the frame after its
    // release, and returns the records left.
    int32_t AcquireTempSurface(int32_t width, int32_t height);
    void ReleaseTempSurface(int32_t surface);
    int32_t CleanupOldTempSurfaces();
    // Frees every temporary surface and its record (game end).
    void FreeTempSurfaces();

    struct TempSurface {
        int32_t width;
        int32_t height;
        int32_t surface;
        int32_t releaseFrame;  // the frame of the latest release, -1 before it
        bool inUse;
    };
    std::vector<std::unique_ptr<TempSurface>> m_tempSurfaces;

    CInstance* m_pDummyInstance = nullptr;
    int32_t m_frame = 0;
    bool m_initialised = false;

    // Puts a definition under a name. One it replaces is kept until Clear:
    // instances of the old definition still read it.
    void Insert(const std::string& name, std::unique_ptr<EffectInfo> info);

    std::map<std::string, std::unique_ptr<EffectInfo>> m_definitions;
    std::vector<std::unique_ptr<EffectInfo>> m_retired;
};

extern EffectsManager g_EffectsManager;

// Calls the member `name` of the object when it holds a function, with the
// object as self; false (nothing called) otherwise.
bool CallObjectFunc(ZVObjectBase* obj, const char* name, int argc, RValue* args);

// Struct member access. `found`, when given, tells whether the member exists.
// The member, or null.
RValue* GetObjectVar(ZVObjectBase* obj, const char* name, bool* found);
// result becomes a copy of the member, or undefined when there is none.
void GetObjectVar(RValue* result, ZVObjectBase* obj, const char* name);
// The member read as text, number or integer; the default when it is absent.
const char* GetObjectString(ZVObjectBase* obj, const char* name, const char* defaultValue, bool* found);
int32_t GetObjectInt(ZVObjectBase* obj, const char* name, int32_t defaultValue, bool* found);
float GetObjectFloat(ZVObjectBase* obj, const char* name, float defaultValue, bool* found);
// The member's array record, or null when it is absent or holds no array.
RefDynamicArrayOfRValue* GetObjectArray(ZVObjectBase* obj, const char* name, bool* found);

// Connects the layer drawing to effects: the "layer_begin" and "layer_end"
// methods around a layer's elements.
void Effects_Link();

// The "FEDS" chunk: named definitions, each a JSON text.
void EffectDefs_Load(uint8_t* data, uint32_t length, uint8_t* base);
void FINALIZE_Effects();
