// The program's hooks (allocator and file reader), owned texts and the event
// record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/sprites/skeleton/KitInternal.h"

namespace {

// Routes the kit's memory and file reads through four replaceable function pointers, and builds
// the texts, event records and float arrays on top of them. The three allocator pointers start at
// the C library, and a null file hook means the built-in reader. Zeroed blocks also come from the
// malloc hook, so a custom allocator supplies no calloc. Each hook is set on its own, and a block
// goes to whichever free hook is installed when it is released, so the hooks must belong together
// and stay unchanged while blocks are live.
void* LibcMalloc(size_t size, const char*, int) { return std::malloc(size); }

spMallocFunc g_malloc = LibcMalloc;
spFreeFunc g_free = std::free;
spReallocFunc g_realloc = std::realloc;
spReadFileFunc g_readFile = nullptr;

char* ReadWithLibc(const char* path, int* length) {
    *length = 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    char* data = nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // The upper bound lets the size fit the int length and leaves room for the terminator. An
    // empty file passes and yields a one-byte block with length 0.
    if (size >= 0 && size < 0x7fffffff && std::fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<char*>(_spMalloc(static_cast<size_t>(size) + 1, __FILE__, __LINE__));
        if (data && std::fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
            // The terminator lets callers treat the data as a C string; the reported length leaves
            // it out.
            data[size] = 0;
            *length = static_cast<int>(size);
        } else {
            _spFree(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    return data;
}

}  // namespace

extern "C" {

void _spSetDebugMalloc(spMallocFunc f) { g_malloc = f ? f : LibcMalloc; }
void _spSetFree(spFreeFunc f) { g_free = f ? f : std::free; }
void _spSetRealloc(spReallocFunc f) { g_realloc = f ? f : std::realloc; }

void* _spMalloc(size_t size, const char* file, int line) { return g_malloc(size, file, line); }

void* _spCalloc(size_t count, size_t size, const char* file, int line) {
    // Refuses a product that would wrap: with a 32-bit size_t and size 8, a count above 536870911
    // returns null. Size 0 skips the division.
    if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
    void* p = g_malloc(count * size, file, line);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* _spRealloc(void* p, size_t size) { return g_realloc(p, size); }

void _spFree(void* p) {
    if (p) g_free(p);
}

void spSetReadFileHook(spReadFileFunc f) { g_readFile = f; }

char* _spUtil_readFile(const char* path, int* length) {
    int ignored = 0;
    if (!length) length = &ignored;
    *length = 0;
    if (!path) return nullptr;
    return g_readFile ? g_readFile(path, length) : ReadWithLibc(path, length);
}

spEvent* spEvent_create(spEventData* data, float time) {
    spEvent* event = skeletonkit::NewZeroed<spEvent>();
    event->data = data;
    event->time = time;
    return event;
}

// Frees the event's own text but not its data, which is borrowed.
void spEvent_dispose(spEvent* event) {
    if (!event) return;
    _spFree(event->stringValue);
    _spFree(event);
}

}  // extern "C"

namespace skeletonkit {

char* CopyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(_spMalloc(length + 1, __FILE__, __LINE__));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

char* CopyText(const char* text) { return text ? CopyText(text, std::strlen(text)) : nullptr; }

// Copies before freeing, so the new text may be the slot's current text or a part of it. Null text
// empties the slot.
void SetText(char** slot, const char* text) {
    char* copy = CopyText(text);
    _spFree(*slot);
    *slot = copy;
}

spFloatArray* FloatArrayCreate() { return NewZeroed<spFloatArray>(); }

void FloatArrayDispose(spFloatArray* array) {
    if (!array) return;
    _spFree(array->items);
    _spFree(array);
}

// Keeps the block and its capacity, so refilling needs no new allocation until it outgrows them.
void FloatArrayClear(spFloatArray* array) { array->size = 0; }

void FloatArrayAdd(spFloatArray* array, float value) { Push(array->items, array->size, array->capacity, value); }

}  // namespace skeletonkit
