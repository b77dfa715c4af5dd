// What the debug overlay needs of the layers above it (the constants, the
// objects and the game's strings for the command line; the asynchronous
// dispatch for buttons; the JSON forms of values for the clipboard). The
// built-ins register them at start-up; an entry left null means "nothing of
// that kind" and the overlay does without it.
#pragma once

struct RValue;
struct json_object;

struct OverlayHooks {
    bool (*constantFind)(const char* name, RValue* value) = nullptr;
    int (*objectCount)() = nullptr;
    const char* (*objectName)(int index) = nullptr;
    int (*stringCount)() = nullptr;
    const char* (*stringAt)(int index) = nullptr;
    // Queues a callable for the next asynchronous dispatch.
    void (*addAsyncMethod)(const RValue* callable) = nullptr;
    // A value's JSON form (a new object the caller releases), or null.
    json_object* (*encodeValue)(const char* name, RValue* value) = nullptr;
    // JSON text back into a runtime value; false when it is not JSON.
    bool (*parseJson)(RValue* out, const char* text) = nullptr;
};

void Overlay_SetHooks(const OverlayHooks& hooks);
const OverlayHooks& Overlay_Hooks();
