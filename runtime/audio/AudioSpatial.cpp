/*
 * Passes listener, emitter and engine-wide settings between the runtime and the engine, keeping no
 * state of its own. Setters go through Audio_Call and single-value getters through Audio_Ask,
 * which returns its default when the guard refuses. Calls that fill a struct or an array, or that
 * write their result through the first parameter, do not fit Audio_Ask and repeat the guard and
 * the result check by hand. Listener records are copied into new ds_maps, so later engine changes
 * do not show in a map already handed out.
 */
#include "runtime/audio/AudioSpatial.h"

#include <limits>

#include "runtime/audio/AudioInterface.h"
#include "runtime/data/containers/DsMap.h"

namespace {

// The same value as a play request's default listener mask, so an emitter that cannot be asked
// behaves like a request that names no mask.
constexpr uint32_t kEmitterMaskDefault = 1;

}  // namespace

float Audio_ListenerGetGain(int32_t listener) {
    return Audio_Ask<float>("Audio_ListenerGetGain", 0.0f, ZVAL_ListenerGetGain, listener);
}

void Audio_ListenerSetGain(int32_t listener, float gain) {
    Audio_Call("Audio_ListenerSetGain", ZVAL_ListenerSetGain, listener, gain);
}

void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z) {
    Audio_Call("Audio_ListenerSetPosition", ZVAL_ListenerSetPosition, listener, x, y, z);
}

void Audio_ListenerSetVelocity(int32_t listener, double vx, double vy, double vz) {
    Audio_Call("Audio_ListenerSetVelocity", ZVAL_ListenerSetVelocity, listener, vx, vy, vz);
}

// The six numbers are two vectors, the look-at direction first and the up direction second;
// Audio_ListenerGetData reads them back in the same order.
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ) {
    Audio_Call("Audio_ListenerSetOrientation", ZVAL_ListenerSetOrientation, listener, atX, atY, atZ, upX, upY, upZ);
}

int32_t Audio_ListenerGetData(int32_t listener) {
    if (!Audio_CanCall("Audio_ListenerGetData")) return -1;
    ZVAL_ListenerData data{};
    // Only the OK code yields a map. Any other code gives -1, even one that CheckZVAL lets pass
    // without a message, so a zeroed record is never presented as the listener's data.
    if (CheckZVAL(ZVAL_ListenerGetData(listener, &data)) != ZVAL_RESULT_OK) return -1;
    // The second field holds a text and the third a number; it is null here because all twelve
    // entries are numeric. The orientation array splits into look-at at 0-2 and up at 3-5.
    const DsMapInit entries[] = {
        {"x", nullptr, data.position[0]},           {"y", nullptr, data.position[1]},
        {"z", nullptr, data.position[2]},           {"vx", nullptr, data.velocity[0]},
        {"vy", nullptr, data.velocity[1]},          {"vz", nullptr, data.velocity[2]},
        {"lookat_x", nullptr, data.orientation[0]}, {"lookat_y", nullptr, data.orientation[1]},
        {"lookat_z", nullptr, data.orientation[2]}, {"up_x", nullptr, data.orientation[3]},
        {"up_y", nullptr, data.orientation[4]},     {"up_z", nullptr, data.orientation[5]},
    };
    // The count comes from the array itself, so entries can be added or removed above without
    // changing this line.
    return CreateDsMap(int(std::size(entries)), entries);
}

uint32_t Audio_ListenerGetGlobalMask() {
    return Audio_Ask<uint32_t>("Audio_ListenerGetGlobalMask", 0, ZVAL_ListenerGetGlobalMask);
}

void Audio_ListenerSetGlobalMask(uint32_t mask) {
    Audio_Call("Audio_ListenerSetGlobalMask", ZVAL_ListenerSetGlobalMask, mask);
}

// Takes a position in the engine's list of listeners, and the map's "index" is the value the
// engine reports for it. Every successful call makes another map.
int32_t Audio_ListenerGetInfo(int32_t index) {
    if (!Audio_CanCall("Audio_ListenerGetInfo")) return -1;
    ZVAL_ListenerInfo info{};
    if (CheckZVAL(ZVAL_ListenerGetInfo(index, &info)) != ZVAL_RESULT_OK) return -1;
    // The name may be null in the engine's record, but a null text is what the numeric entries
    // carry, so it is replaced to keep "name" a text entry.
    const DsMapInit entries[] = {
        {"name", info.name != nullptr ? info.name : "", 0.0},
        {"mask", nullptr, double(info.mask)},
        {"index", nullptr, double(info.index)},
    };
    return CreateDsMap(int(std::size(entries)), entries);
}

int32_t Audio_ListenerGetCount() {
    return int32_t(Audio_Ask<uint32_t>("Audio_ListenerGetCount", 0, ZVAL_ListenerGetCount));
}

int32_t Audio_EmitterCreate() {
    // The engine writes an unsigned handle, hence the unsigned variable and the cast. If nothing
    // is written, uint32_t(-1) becomes -1, the value callers test for.
    return int32_t(Audio_Ask<uint32_t>("Audio_EmitterCreate", uint32_t(-1), ZVAL_EmitterCreate));
}

void Audio_EmitterFree(int32_t emitter) { Audio_Call("Audio_EmitterFree", ZVAL_EmitterFree, emitter); }

// Answers false when audio is not running too, so false does not prove that the emitter was freed.
bool Audio_EmitterExists(int32_t emitter) {
    return Audio_Ask<bool>("Audio_EmitterExists", false, ZVAL_EmitterExists, emitter);
}

AudioVector Audio_EmitterGetPosition(int32_t emitter) {
    // The engine fills three floats in place, which Audio_Ask cannot return by value. Zeroing them
    // first makes a refused guard answer the origin.
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (Audio_CanCall("Audio_EmitterGetPosition")) CheckZVAL(ZVAL_EmitterGetPosition(emitter, xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z) {
    Audio_Call("Audio_EmitterSetPosition", ZVAL_EmitterSetPosition, emitter, x, y, z);
}

AudioVector Audio_EmitterGetVelocity(int32_t emitter) {
    // Zeroed for the same reason as the position: without an answer from the engine the emitter
    // counts as standing still.
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (Audio_CanCall("Audio_EmitterGetVelocity")) CheckZVAL(ZVAL_EmitterGetVelocity(emitter, xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

void Audio_EmitterSetVelocity(int32_t emitter, double vx, double vy, double vz) {
    Audio_Call("Audio_EmitterSetVelocity", ZVAL_EmitterSetVelocity, emitter, vx, vy, vz);
}

void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor) {
    Audio_Call("Audio_EmitterSetFalloff", ZVAL_EmitterSetFalloff, emitter, reference, maximum, factor);
}

float Audio_EmitterGetGain(int32_t emitter) {
    return Audio_Ask<float>("Audio_EmitterGetGain", 0.0f, ZVAL_EmitterGetGain, emitter);
}

// As with Audio_SoundSetGain, the engine expects the duration before the gain, so the arguments
// change places on the next line.
void Audio_EmitterSetGain(int32_t emitter, double gain, int32_t milliseconds) {
    Audio_Call("Audio_EmitterSetGain", ZVAL_EmitterSetGain, emitter, milliseconds, gain);
}

// Falls back to the neutral pitch 1, while the gain above falls back to 0.
float Audio_EmitterGetPitch(int32_t emitter) {
    return Audio_Ask<float>("Audio_EmitterGetPitch", 1.0f, ZVAL_EmitterGetPitch, emitter);
}

void Audio_EmitterSetPitch(int32_t emitter, double pitch) {
    Audio_Call("Audio_EmitterSetPitch", ZVAL_EmitterSetPitch, emitter, pitch);
}

uint32_t Audio_EmitterGetListenerMask(int32_t emitter) {
    return Audio_Ask<uint32_t>("Audio_EmitterGetListenerMask", kEmitterMaskDefault, ZVAL_EmitterGetListenerMask,
                               emitter);
}

void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask) {
    Audio_Call("Audio_EmitterSetListenerMask", ZVAL_EmitterSetListenerMask, emitter, mask);
}

int32_t Audio_EmitterGetBusHandle(int32_t emitter) {
    int32_t bus = -1;
    // Stricter than Audio_Ask, which returns whatever the engine left behind: here any code but OK
    // puts the handle back to -1, so a half-finished answer is not taken for a bus. That matters
    // because 0 is a real handle, the main bus. The guard's warning says Audio_EmitterGetBus, not
    // this function's name.
    if (Audio_CanCall("Audio_EmitterGetBus") && CheckZVAL(ZVAL_EmitterGetBus(emitter, &bus)) != ZVAL_RESULT_OK)
        bus = -1;
    return bus;
}

void Audio_EmitterSetBusHandle(int32_t emitter, int32_t bus) {
    Audio_Call("Audio_EmitterSetBus", ZVAL_EmitterSetBus, emitter, bus);
}

void Audio_EngineSetFalloffModel(int32_t model) {
    Audio_Call("Audio_EngineSetFalloffModel", ZVAL_EngineSetFalloffModel, model);
}

void Audio_EngineSetNumVoices(int32_t count) { Audio_Call("Audio_EngineSetNumVoices", ZVAL_EngineSetNumVoices, count); }

// Answers 0 when the rate is unknown, so callers must test for it before dividing by the rate or
// deriving a limit from it.
int32_t Audio_EngineGetSampleRate() {
    return Audio_Ask<int32_t>("Audio_EngineGetSampleRate", 0, ZVAL_DeviceGetSampleRate);
}

// The engine writes the result through its first parameter, so Audio_Ask, which appends the
// pointer last, cannot be used. While audio runs, 1 gives 0 dB and 0.5 about -6.02 dB; when the
// guard refuses, every input gives -infinity, even 1.
double Audio_LinToDb(double linear) {
    double db = -std::numeric_limits<double>::infinity();
    if (Audio_CanCall("Audio_LinToDb")) CheckZVAL(ZVAL_LinToDb(&db, linear));
    return db;
}

// The inverse of Audio_LinToDb, with the result pointer first again. Its default 0 pairs with the
// other's -infinity, so both mean silence without the engine: 0 dB then answers 0, not 1.
double Audio_DbToLin(double db) {
    double linear = 0.0;
    if (Audio_CanCall("Audio_DbToLin")) CheckZVAL(ZVAL_DbToLin(&linear, db));
    return linear;
}
