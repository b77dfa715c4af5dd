#include "runtime/audio/AudioSpatial.h"

#include <limits>

#include "runtime/audio/AudioInterface.h"
#include "runtime/data/containers/DsMap.h"

namespace {

constexpr uint32_t kEmitterMaskDefault = 1;

}  // namespace

float Audio_ListenerGetGain(int32_t listener) {
    float gain = 0.0f;
    if (Audio_CanCall("Audio_ListenerGetGain")) CheckZVAL(ZVAL_ListenerGetGain(listener, &gain));
    return gain;
}

void Audio_ListenerSetGain(int32_t listener, float gain) {
    if (Audio_CanCall("Audio_ListenerSetGain")) CheckZVAL(ZVAL_ListenerSetGain(listener, gain));
}

void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z) {
    if (Audio_CanCall("Audio_ListenerSetPosition")) CheckZVAL(ZVAL_ListenerSetPosition(listener, x, y, z));
}

void Audio_ListenerSetVelocity(int32_t listener, double vx, double vy, double vz) {
    if (Audio_CanCall("Audio_ListenerSetVelocity")) CheckZVAL(ZVAL_ListenerSetVelocity(listener, vx, vy, vz));
}

void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ) {
    if (Audio_CanCall("Audio_ListenerSetOrientation"))
        CheckZVAL(ZVAL_ListenerSetOrientation(listener, atX, atY, atZ, upX, upY, upZ));
}

int32_t Audio_ListenerGetData(int32_t listener) {
    if (!Audio_CanCall("Audio_ListenerGetData")) return -1;
    ZVAL_ListenerData data{};
    if (CheckZVAL(ZVAL_ListenerGetData(listener, &data)) != ZVAL_RESULT_OK) return -1;
    const DsMapInit entries[] = {
        {"x", nullptr, data.position[0]},           {"y", nullptr, data.position[1]},
        {"z", nullptr, data.position[2]},           {"vx", nullptr, data.velocity[0]},
        {"vy", nullptr, data.velocity[1]},          {"vz", nullptr, data.velocity[2]},
        {"lookat_x", nullptr, data.orientation[0]}, {"lookat_y", nullptr, data.orientation[1]},
        {"lookat_z", nullptr, data.orientation[2]}, {"up_x", nullptr, data.orientation[3]},
        {"up_y", nullptr, data.orientation[4]},     {"up_z", nullptr, data.orientation[5]},
    };
    return CreateDsMap(int(std::size(entries)), entries);
}

uint32_t Audio_ListenerGetGlobalMask() {
    uint32_t mask = 0;
    if (Audio_CanCall("Audio_ListenerGetGlobalMask")) CheckZVAL(ZVAL_ListenerGetGlobalMask(&mask));
    return mask;
}

void Audio_ListenerSetGlobalMask(uint32_t mask) {
    if (Audio_CanCall("Audio_ListenerSetGlobalMask")) CheckZVAL(ZVAL_ListenerSetGlobalMask(mask));
}

int32_t Audio_ListenerGetInfo(int32_t index) {
    if (!Audio_CanCall("Audio_ListenerGetInfo")) return -1;
    ZVAL_ListenerInfo info{};
    if (CheckZVAL(ZVAL_ListenerGetInfo(index, &info)) != ZVAL_RESULT_OK) return -1;
    const DsMapInit entries[] = {
        {"name", info.name != nullptr ? info.name : "", 0.0},
        {"mask", nullptr, double(info.mask)},
        {"index", nullptr, double(info.index)},
    };
    return CreateDsMap(int(std::size(entries)), entries);
}

int32_t Audio_ListenerGetCount() {
    uint32_t count = 0;
    if (Audio_CanCall("Audio_ListenerGetCount")) CheckZVAL(ZVAL_ListenerGetCount(&count));
    return int32_t(count);
}

int32_t Audio_EmitterCreate() {
    uint32_t index = uint32_t(-1);
    if (Audio_CanCall("Audio_EmitterCreate")) CheckZVAL(ZVAL_EmitterCreate(&index));
    return int32_t(index);
}

void Audio_EmitterFree(int32_t emitter) {
    if (Audio_CanCall("Audio_EmitterFree")) CheckZVAL(ZVAL_EmitterFree(emitter));
}

bool Audio_EmitterExists(int32_t emitter) {
    bool exists = false;
    if (Audio_CanCall("Audio_EmitterExists")) CheckZVAL(ZVAL_EmitterExists(emitter, &exists));
    return exists;
}

AudioVector Audio_EmitterGetPosition(int32_t emitter) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (Audio_CanCall("Audio_EmitterGetPosition")) CheckZVAL(ZVAL_EmitterGetPosition(emitter, xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z) {
    if (Audio_CanCall("Audio_EmitterSetPosition")) CheckZVAL(ZVAL_EmitterSetPosition(emitter, x, y, z));
}

AudioVector Audio_EmitterGetVelocity(int32_t emitter) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (Audio_CanCall("Audio_EmitterGetVelocity")) CheckZVAL(ZVAL_EmitterGetVelocity(emitter, xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

void Audio_EmitterSetVelocity(int32_t emitter, double vx, double vy, double vz) {
    if (Audio_CanCall("Audio_EmitterSetVelocity")) CheckZVAL(ZVAL_EmitterSetVelocity(emitter, vx, vy, vz));
}

void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor) {
    if (Audio_CanCall("Audio_EmitterSetFalloff"))
        CheckZVAL(ZVAL_EmitterSetFalloff(emitter, reference, maximum, factor));
}

float Audio_EmitterGetGain(int32_t emitter) {
    float gain = 0.0f;
    if (Audio_CanCall("Audio_EmitterGetGain")) CheckZVAL(ZVAL_EmitterGetGain(emitter, &gain));
    return gain;
}

void Audio_EmitterSetGain(int32_t emitter, double gain, int32_t milliseconds) {
    if (Audio_CanCall("Audio_EmitterSetGain")) CheckZVAL(ZVAL_EmitterSetGain(emitter, milliseconds, gain));
}

float Audio_EmitterGetPitch(int32_t emitter) {
    float pitch = 1.0f;
    if (Audio_CanCall("Audio_EmitterGetPitch")) CheckZVAL(ZVAL_EmitterGetPitch(emitter, &pitch));
    return pitch;
}

void Audio_EmitterSetPitch(int32_t emitter, double pitch) {
    if (Audio_CanCall("Audio_EmitterSetPitch")) CheckZVAL(ZVAL_EmitterSetPitch(emitter, pitch));
}

uint32_t Audio_EmitterGetListenerMask(int32_t emitter) {
    uint32_t mask = kEmitterMaskDefault;
    if (Audio_CanCall("Audio_EmitterGetListenerMask")) CheckZVAL(ZVAL_EmitterGetListenerMask(emitter, &mask));
    return mask;
}

void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask) {
    if (Audio_CanCall("Audio_EmitterSetListenerMask")) CheckZVAL(ZVAL_EmitterSetListenerMask(emitter, mask));
}

int32_t Audio_EmitterGetBusHandle(int32_t emitter) {
    int32_t bus = -1;
    if (Audio_CanCall("Audio_EmitterGetBus") && CheckZVAL(ZVAL_EmitterGetBus(emitter, &bus)) != ZVAL_RESULT_OK)
        bus = -1;
    return bus;
}

void Audio_EmitterSetBusHandle(int32_t emitter, int32_t bus) {
    if (Audio_CanCall("Audio_EmitterSetBus")) CheckZVAL(ZVAL_EmitterSetBus(emitter, bus));
}

void Audio_EngineSetFalloffModel(int32_t model) {
    if (Audio_CanCall("Audio_EngineSetFalloffModel")) CheckZVAL(ZVAL_EngineSetFalloffModel(model));
}

void Audio_EngineSetNumVoices(int32_t count) {
    if (Audio_CanCall("Audio_EngineSetNumVoices")) CheckZVAL(ZVAL_EngineSetNumVoices(count));
}

int32_t Audio_EngineGetSampleRate() {
    int32_t rate = 0;
    if (Audio_CanCall("Audio_EngineGetSampleRate")) CheckZVAL(ZVAL_DeviceGetSampleRate(&rate));
    return rate;
}

double Audio_LinToDb(double linear) {
    double db = -std::numeric_limits<double>::infinity();
    if (Audio_CanCall("Audio_LinToDb")) CheckZVAL(ZVAL_LinToDb(&db, linear));
    return db;
}

double Audio_DbToLin(double db) {
    double linear = 0.0;
    if (Audio_CanCall("Audio_DbToLin")) CheckZVAL(ZVAL_DbToLin(&linear, db));
    return linear;
}
